#pragma once
// An ordered list of name=value entries whose names compare without regard
// to case (ASCII). An absent name reads as the empty text; storing an empty
// value removes the entry. Entries are held as pairs, so names may contain
// "=". Lookups go through a case-folded index.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qm {

class TNameValueList {
 public:
  using Entry = std::pair<std::string, std::string>;

  // Value of name, "" when absent.
  const std::string& Value(const std::string& name) const;
  // Sets (appends when new, replaces in place otherwise); an empty value removes the entry.
  void SetValue(const std::string& name, const std::string& value);
  // Appends without checking for an existing name (first one wins on lookup).
  void Add(const std::string& name, const std::string& value);
  bool Contains(const std::string& name) const { return IndexOf(name) >= 0; }
  int IndexOf(const std::string& name) const;
  void Remove(const std::string& name);
  void Clear();

  int Count() const { return static_cast<int>(entries_.size()); }
  bool Empty() const { return entries_.empty(); }
  const std::string& Name(int i) const { return entries_[i].first; }
  const std::string& ValueAt(int i) const { return entries_[i].second; }
  const std::vector<Entry>& Entries() const { return entries_; }
  std::vector<std::string> Names() const;

  // "name=value" lines joined by CR LF (each line followed by CR LF), as a
  // string list's text prints.
  std::string Text() const;

  static std::string FoldCase(const std::string& s);

 private:
  void Reindex();
  std::vector<Entry> entries_;
  std::unordered_map<std::string, int> index_;  // folded name -> first index
};

}  // namespace qm
