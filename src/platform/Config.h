#pragma once
// config.ini in GetAppDataDir("Quernmill"): read once at start-up, only when
// it exists; the program never writes it.
#include <map>
#include <string>

namespace qm {

struct TAppConfig {
  std::string DefaultFieldType;  // "DBImport" / "DefaultFieldType"
  int ReadBuffer = 50;           // "DBRead" / "ReadBuffer", or "Unload" when DBRead gives 50
  // Any other key, for the parts that read their own settings
  // ("Security"/"PasswordKey", "Oracle"/"ClientLibrary", "DBImport"/"WriteMethod").
  std::string Value(const std::string& section, const std::string& key, const std::string& def) const;

  std::string FileName;  // empty when no file was read

  // Every key of the file, by folded "section" + '\x1f' + "key" (first
  // duplicate wins). Tests fill it through SetValue.
  std::map<std::string, std::string> Values;
  void SetValue(const std::string& section, const std::string& key, const std::string& value);
};

// Reads the given file (or the default location when empty). A missing file
// gives the built-in defaults. The application reads it once at start-up and
// hands it to the kinds and windows it builds; nothing reads it behind their
// backs.
TAppConfig LoadAppConfig(const std::string& fileName = "");
// The built-in defaults, as if no file existed.
const TAppConfig& DefaultAppConfig();
// ReadBuffer outside 1..65,535 becomes 50.
int EffectiveReadBuffer(int readBuffer);

// How long an SQLite connection waits for a lock held by another connection
// before its statement fails: "Sqlite" / "BusyTimeout" in seconds (decimals
// allowed), default 10; a value that is not a number >= 0 means 10; at most
// one day.
inline constexpr const char* kBusyTimeoutSection = "Sqlite";
inline constexpr const char* kBusyTimeoutKey = "BusyTimeout";
inline constexpr int kDefaultBusyTimeoutMs = 10000;
int SqliteBusyTimeoutMs(const TAppConfig& config);

}  // namespace qm
