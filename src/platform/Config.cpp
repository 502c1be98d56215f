/*
 * Loads the application's INI settings into TAppConfig, whose values are keyed by section and key
 * folded with TIniDocument::Fold and joined by a 0x1F byte. A missing or non-regular file, or a
 * data folder that cannot be found, yields default settings. The helpers bound the read buffer and
 * turn the busy-timeout text into milliseconds.
 */
#include "platform/Config.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "platform/Folders.h"
#include "platform/IniDocument.h"
#include "platform/IniFile.h"
#include "log/Log.h"

namespace qm {

namespace {
std::string ValueKey(const std::string& section, const std::string& key) {
  return TIniDocument::Fold(section) + '\x1f' + TIniDocument::Fold(key);
}
}  // namespace

std::string TAppConfig::Value(const std::string& section, const std::string& key,
                              const std::string& def) const {
  auto it = Values.find(ValueKey(section, key));
  return it == Values.end() ? def : it->second;
}

void TAppConfig::SetValue(const std::string& section, const std::string& key, const std::string& value) {
  Values[ValueKey(section, key)] = value;
}

TAppConfig LoadAppConfig(const std::string& fileName) {
  TAppConfig config;
  std::string path = fileName;
  if (path.empty()) {
    try {
      path = GetAppDataDir(kProductName) + "config.ini";
    } catch (const std::exception& e) {
      GlobalLogger().Error(e.what());
      return config;
    }
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    TMyIniFile ini(path);
    config.FileName = path;
    for (const auto& section : ini.ReadSections())
      for (const auto& entry : ini.ReadSectionValues(section)) {
        // An entry with no '=' gives npos, so the whole entry becomes the key. Since npos + 1
        // wraps to 0, the whole entry also becomes the value.
        const auto eq = entry.find('=');
        config.SetValue(section, entry.substr(0, eq), entry.substr(eq + 1));
      }
    config.DefaultFieldType = ini.ReadString("DBImport", "DefaultFieldType", "");
    config.ReadBuffer = static_cast<int>(
        std::clamp<int64_t>(ini.ReadInteger("DBRead", "ReadBuffer", 50), INT32_MIN, INT32_MAX));
    // A DBRead value of exactly 50, whether set or defaulted, falls back to the Unload section's
    // ReadBuffer.
    if (config.ReadBuffer == 50)
      config.ReadBuffer = static_cast<int>(
          std::clamp<int64_t>(ini.ReadInteger("Unload", "ReadBuffer", 50), INT32_MIN, INT32_MAX));
  }
  return config;
}

const TAppConfig& DefaultAppConfig() {
  static const TAppConfig defaults;
  return defaults;
}

// Values outside 1..65535, such as 0 or 70000, become 50.
int EffectiveReadBuffer(int readBuffer) { return readBuffer < 1 || readBuffer > 65535 ? 50 : readBuffer; }

int SqliteBusyTimeoutMs(const TAppConfig& config) {
  const std::string text = config.Value(kBusyTimeoutSection, kBusyTimeoutKey, "");
  const char* begin = text.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  if (!*begin) return kDefaultBusyTimeoutMs;
  // Read the same way under every locale.
  const char* last = text.c_str() + text.size();
  while (last > begin && (last[-1] == ' ' || last[-1] == '\t')) --last;
  double seconds = -1;
  const auto r = std::from_chars(begin, last, seconds);
  // Text such as "2.5" gives 2500 ms. A negative, NaN, partly numeric or unparsable value gives
  // the default, and anything over a day (infinity included) is capped at 86,400,000.
  if (r.ec != std::errc() || r.ptr != last || !(seconds >= 0)) return kDefaultBusyTimeoutMs;
  const double ms = seconds * 1000.0;
  return ms > 86400000.0 ? 86400000 : static_cast<int>(ms + 0.5);
}

}  // namespace qm
