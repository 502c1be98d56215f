#pragma once
// The per-user settings store (recent files, remembered logons, choices of
// the windows): one INI-format file, ${XDG_CONFIG_HOME:-~/.config}/Brelvane/registry.ini, with a
// section per key path ("Software\Brelvane\Quernmill",
// "Software\Brelvane\SqliteList\<escaped name>"). Values are typed on write
// ("s:" text, "i:" integer, "b:" boolean is stored as text) and read back as
// text or number. The file is created with mode 0600 and written atomically;
// a missing file gives defaults, a damaged one gives defaults and one warning
// on the global logger at debug level, never a crash.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qm {

class TRegistryStore {
 public:
  // The store of the current user (path resolved from the environment on
  // every call, so tests can point XDG_CONFIG_HOME elsewhere).
  static TRegistryStore User();
  explicit TRegistryStore(std::string fileName);

  const std::string& FileName() const { return fileName_; }
  static std::string DefaultFileName();

  bool KeyExists(const std::string& keyPath) const;
  void CreateKey(const std::string& keyPath);
  // Deletes the key and every subkey below it.
  void DeleteKey(const std::string& keyPath);
  // Names of the direct subkeys, in stored order.
  std::vector<std::string> SubKeys(const std::string& keyPath) const;
  std::vector<std::string> ValueNames(const std::string& keyPath) const;

  std::optional<std::string> ReadString(const std::string& keyPath, const std::string& name) const;
  std::optional<int64_t> ReadInteger(const std::string& keyPath, const std::string& name) const;
  void WriteString(const std::string& keyPath, const std::string& name, const std::string& value);
  void WriteInteger(const std::string& keyPath, const std::string& name, int64_t value);
  void DeleteValue(const std::string& keyPath, const std::string& name);
  // Replaces every value of the key by the given text values, in one write.
  void ReplaceValues(const std::string& keyPath, const std::vector<std::pair<std::string, std::string>>& values);

 private:
  std::string fileName_;
};

// Reads a string value; when it is missing, creates the key, writes the
// value as empty text and returns "".
std::string ReadUserRegString(const std::string& keyPath, const std::string& name);
void WriteUserRegString(const std::string& keyPath, const std::string& name, const std::string& text);

// Boolean held as text: written "-1"/"0"; read leniently ("True"/"False" in
// any case, any non-zero number); empty or unreadable gives def.
bool TextToBool(const std::string& text, bool def);
std::string BoolToRegText(bool value);

// Most-recently-used file list kept under a key: at most 10 names, newest
// first; adding a name again moves it to the front.
class TRecentFileList {
 public:
  static constexpr int kMaxItems = 10;
  explicit TRecentFileList(std::string keyPath, TRegistryStore store = TRegistryStore::User());
  std::vector<std::string> Items() const;
  void Add(const std::string& fileName);
  void Remove(const std::string& fileName);
  void Clear();

 private:
  std::string keyPath_;
  TRegistryStore store_;
};

// Registry paths used across the program.
inline constexpr const char* kAppRegKey = "Software\\Brelvane\\Quernmill";

}  // namespace qm
