#pragma once
// What the Help menu, the about box and the log viewer show, without the
// windows: the manual's files, the libraries with their licences, the
// program's folders, and the run logs.
#include <cstdint>
#include <string>
#include <vector>

namespace qm {

struct TLibraryNotice {
  std::string Name;
  std::string Version;  // of the library the program runs with
  std::string Licence;
};
// The libraries the program links, with their licences.
std::vector<TLibraryNotice> LibraryNotices();

struct TAboutFolders {
  std::string DataFolder;       // config.ini, run logs, scheduled runs
  std::string DocumentsFolder;  // session files, bad-records files, reports
  std::string SettingsFile;     // the settings store
  std::string ConfigFile;       // config.ini (it may not exist)
  std::string ExceptionLog;
};
TAboutFolders AboutFolders();
// The about box as text: name and version, the libraries, the folders.
std::string AboutText();

// The manual: README.md and then the other documents (*.md, by name) of the
// documentation folder installed beside the program
// (<prefix>/share/doc/quernmill for <prefix>/bin/quernmill), else of
// /usr/share/doc/quernmill. Empty when neither holds a README.md.
std::vector<std::string> ManualFiles(const std::string& programPath);

struct TLogFile {
  std::string Path;
  int64_t Size = 0;
  int64_t Modified = 0;  // seconds since 1970
};
// The *.log files directly in the given folders, newest first.
std::vector<TLogFile> ListLogFiles(const std::vector<std::string>& folders);
// The end of a log file, at most maxBytes, starting at a line (the whole
// file when it is smaller); raises qm::Exception when it cannot be read.
std::string ReadLogTail(const std::string& path, size_t maxBytes = 1024 * 1024);

}  // namespace qm
