#pragma once
// In-memory INI text that keeps every line as it was read, so that changing
// one key rewrites that line only. Shared by TMyIniFile and the settings
// store. Names compare without regard to ASCII case; the first of duplicate
// sections or keys wins.
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qm {

class TIniDocument {
 public:
  // Splits UTF-8 text into lines (LF or CR LF).
  void Parse(std::string_view text);
  // The lines joined with CR LF (and a UTF-8 mark when Utf8Bom).
  std::string Serialize() const;
  void Clear();

  bool Utf8Bom = false;

  // nullptr-free lookups: found is set to whether the key exists.
  std::string Value(const std::string& section, const std::string& key, bool* found) const;
  bool SectionExists(const std::string& section) const;
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(const std::string& section) const;
  std::vector<std::pair<std::string, std::string>> Entries(const std::string& section) const;

  // Raise qm::Exception for names or values that would change the file's
  // structure (line breaks; "=" or a leading "[" / ";" in a key).
  void Set(const std::string& section, const std::string& key, const std::string& value);
  // Adds an empty section when missing.
  void AddSection(const std::string& section);
  // Puts the comment line "; text" first in the section (added when
  // missing), unless the section already holds that line.
  void AddComment(const std::string& section, const std::string& text);
  // Removes every occurrence of the key in the first section of that name.
  void DeleteKey(const std::string& section, const std::string& key);
  // Removes every section of that name with its lines.
  void EraseSection(const std::string& section);

  // Lines that are neither blank, comment, section header nor key=value.
  std::vector<size_t> MalformedLines() const;
  const std::vector<std::string>& Lines() const { return lines_; }

  static std::string Fold(std::string_view s);
  static std::string_view Trim(std::string_view s);

  // How section names are compared: the folded form of each must be equal.
  // Fold by default; the settings store compares the parts of a key path
  // that hold file paths case-sensitively. Set before Parse.
  using TFoldFn = std::string (*)(std::string_view);
  TFoldFn SectionFold = &Fold;

 private:
  struct Section {
    std::string name;
    size_t header = 0;  // line of "[name]"
    size_t end = 0;     // one past its last line
    std::vector<size_t> keyLines;
    std::unordered_map<std::string, size_t> keyIndex;  // folded key -> first line
  };
  void Index();
  const Section* FindSection(const std::string& name) const;
  static void CheckName(const std::string& name, bool isKey);

  std::vector<std::string> lines_;
  bool finalEol_ = true;
  std::vector<Section> sections_;
  std::unordered_map<std::string, size_t> sectionIndex_;  // folded name -> first section
};

}  // namespace qm
