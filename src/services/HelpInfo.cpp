/*
 * Gathers what the Help menu, the about box and the log viewer show: the versions of the linked
 * libraries, the program's folders, the manual's Markdown files and the run logs. AboutText
 * formats LibraryNotices and AboutFolders into one text. ManualFiles and ListLogFiles use the
 * error_code overloads of std::filesystem, so a missing or unreadable folder gives fewer entries
 * instead of an exception. ReadLogTail raises when the file cannot be opened.
 */
#include "services/HelpInfo.h"

// PCRE2 needs the code-unit width before pcre2.h is included; 8 selects the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <curl/curl.h>
#include <libssh/libssh.h>
#include <nettle/version.h>
#include <pcre2.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "Version.h"
#include "log/Exception.h"
#include "platform/Folders.h"
#include "platform/Messages.h"
#include "platform/RegistryStore.h"
#include "platform/TextUtil.h"

namespace qm {
namespace fs = std::filesystem;

std::vector<TLibraryNotice> LibraryNotices() {
  char pcre[64] = {};
  // pcre2_config writes the version into the buffer as zero-terminated text.
  pcre2_config(PCRE2_CONFIG_VERSION, pcre);
  const std::string nettle = std::to_string(nettle_version_major()) + "." + std::to_string(nettle_version_minor());
  // The JSON library is header-only, so its version is the one compiled in and not queried at run
  // time.
  const std::string json = std::to_string(NLOHMANN_JSON_VERSION_MAJOR) + "." +
                           std::to_string(NLOHMANN_JSON_VERSION_MINOR) + "." +
                           std::to_string(NLOHMANN_JSON_VERSION_PATCH);
  // The ssh_version result is tested, so a null result gives an empty version instead of a null
  // string.
  return {
      {"SQLite", sqlite3_libversion(), "Public domain"},
      {"PCRE2", pcre, "BSD-3-Clause WITH PCRE2-exception"},
      {"Nettle", nettle, "LGPL-3.0-or-later OR GPL-2.0-or-later"},
      {"libssh", ssh_version(0) ? ssh_version(0) : "", "LGPL-2.1-or-later"},
      {"libcurl", curl_version_info(CURLVERSION_NOW)->version, "curl"},
      {"JSON for Modern C++", json, "MIT"},
  };
}

TAboutFolders AboutFolders() {
  TAboutFolders f;
  f.DataFolder = GetAppDataDir(kProductName);
  f.DocumentsFolder = GetProductDocumentsFolder();
  f.SettingsFile = TRegistryStore::DefaultFileName();
  f.ConfigFile = f.DataFolder + "config.ini";
  f.ExceptionLog = GetExceptionLogPath(GetAppName());
  return f;
}

std::string AboutText() {
  std::string out = std::string(kProductName) + " " + QM_VERSION_TEXT + "\n\nLibraries:\n";
  for (const auto& lib : LibraryNotices()) out += "  " + lib.Name + " " + lib.Version + " (" + lib.Licence + ")\n";
  const TAboutFolders f = AboutFolders();
  out += "\nFolders:\n";
  out += "  Data: " + f.DataFolder + "\n";
  out += "  Documents: " + f.DocumentsFolder + "\n";
  out += "  Settings: " + f.SettingsFile + "\n";
  out += "  config.ini: " + f.ConfigFile + "\n";
  out += "  exception.log: " + f.ExceptionLog + "\n";
  return out;
}

std::vector<std::string> ManualFiles(const std::string& programPath) {
  std::vector<fs::path> folders;
  const fs::path program(programPath);
  // For "/opt/qm/bin/quernmill" this gives "/opt/qm/share/doc/quernmill"; a bare program name
  // without a folder skips this candidate.
  if (program.has_parent_path())
    folders.push_back(program.parent_path().parent_path() / "share" / "doc" / "quernmill");
  folders.emplace_back("/usr/share/doc/quernmill");
  std::error_code ec;
  // The first folder that holds a README.md wins, even when it has no other documents; later
  // folders are not looked at.
  for (const auto& folder : folders) {
    if (!fs::is_regular_file(folder / "README.md", ec)) continue;
    std::vector<std::string> files{(folder / "README.md").string()};
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (entry.path().extension() == ".md" && entry.path().filename() != "README.md" &&
          entry.is_regular_file(ec))
        others.push_back(entry.path().string());
    // Sorted by full path; all entries are in one folder, so this is their name order.
    std::sort(others.begin(), others.end());
    files.insert(files.end(), others.begin(), others.end());
    return files;
  }
  return {};
}

std::vector<TLogFile> ListLogFiles(const std::vector<std::string>& folders) {
  std::vector<TLogFile> logs;
  std::error_code ec;
  for (const auto& folder : folders) {
    // A folder that cannot be listed sets ec and yields an empty range, so the remaining folders
    // are still listed.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      if (entry.path().extension() != ".log" || !entry.is_regular_file(ec)) continue;
      TLogFile log;
      log.Path = entry.path().string();
      log.Size = static_cast<int64_t>(entry.file_size(ec));
      const auto time = entry.last_write_time(ec);
      // file_clock::to_sys converts to system time, so Modified counts seconds since 1970 as
      // TLogFile promises.
      log.Modified = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::file_clock::to_sys(time).time_since_epoch())
                         .count();
      logs.push_back(std::move(log));
    }
  }
  // Newest first; files with the same time are ordered by path, so the order does not change
  // between calls.
  std::stable_sort(logs.begin(), logs.end(), [](const TLogFile& a, const TLogFile& b) {
    return a.Modified != b.Modified ? a.Modified > b.Modified : a.Path < b.Path;
  });
  return logs;
}

std::string ReadLogTail(const std::string& path, size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception(msg::CannotOpenFile(path, std::strerror(errno)));
  in.seekg(0, std::ios::end);
  // tellg gives -1 on failure; clamping it to 0 keeps size from wrapping to a huge value.
  const auto size = static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0));
  // One byte more than wanted: whether the tail begins at a line start.
  const size_t start = size > maxBytes ? size - maxBytes - 1 : 0;
  in.seekg(static_cast<std::streamoff>(start));
  std::string text(size - start, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A short read, for example of a file that shrank, shortens the text instead of leaving zero
  // bytes in it.
  text.resize(static_cast<size_t>(in.gcount()));
  if (start > 0) {
    const size_t nl = text.find('\n');
    // Drops everything up to and including the first newline so the text starts at a line; a read
    // part with no newline gives an empty result.
    text.erase(0, nl == std::string::npos ? text.size() : nl + 1);
  }
  return text;
}

}  // namespace qm
