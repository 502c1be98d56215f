/*
 * Keeps entries in insertion order in a vector, plus a map from each folded name to its position.
 * Add appends to both. Remove erases the entry and rebuilds the map, because every later position
 * shifts down by one.
 */
#include "base/NameValueList.h"

#include "platform/AsciiText.h"

namespace qm {

std::string TNameValueList::FoldCase(const std::string& s) { return LowerAscii(s); }

int TNameValueList::IndexOf(const std::string& name) const {
  auto it = index_.find(FoldCase(name));
  return it == index_.end() ? -1 : it->second;
}

const std::string& TNameValueList::Value(const std::string& name) const {
  static const std::string empty;
  const int i = IndexOf(name);
  // A function-local static serves absent names, so the returned reference stays valid.
  return i < 0 ? empty : entries_[i].second;
}

void TNameValueList::SetValue(const std::string& name, const std::string& value) {
  const int i = IndexOf(name);
  // An empty value means removal; an empty value for an absent name does nothing.
  if (value.empty()) {
    if (i >= 0) Remove(name);
    return;
  }
  if (i >= 0)
    entries_[i].second = value;
  else
    Add(name, value);
}

void TNameValueList::Add(const std::string& name, const std::string& value) {
  entries_.emplace_back(name, value);
  // emplace keeps an existing key, so with duplicate names the map points at the first one.
  index_.emplace(FoldCase(name), static_cast<int>(entries_.size()) - 1);
}

void TNameValueList::Remove(const std::string& name) {
  const int i = IndexOf(name);
  if (i < 0) return;
  // Only the first matching entry is erased. Reindex then lets a later duplicate become visible.
  entries_.erase(entries_.begin() + i);
  Reindex();
}

void TNameValueList::Clear() {
  entries_.clear();
  index_.clear();
}

std::vector<std::string> TNameValueList::Names() const {
  std::vector<std::string> r;
  r.reserve(entries_.size());
  for (const auto& e : entries_) r.push_back(e.first);
  return r;
}

std::string TNameValueList::Text() const {
  std::string r;
  for (const auto& e : entries_) {
    r += e.first;
    r += '=';
    r += e.second;
    // Every line, the last included, ends in CR LF; an empty list gives "".
    r += "\r\n";
  }
  return r;
}

void TNameValueList::Reindex() {
  index_.clear();
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) index_.emplace(FoldCase(entries_[i].first), i);
}

}  // namespace qm
