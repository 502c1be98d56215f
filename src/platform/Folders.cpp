/*
 * Works out per-user folders from the XDG environment variables, HOME or the password database,
 * and creates the application data folder and the product documents folder when they are missing.
 * Each returned folder passes through StripTrailingSlashes, and only GetAppDataDir adds a closing
 * "/". GetAppName returns a name set for tests, guarded by a mutex, before it falls back to the
 * executable's file name read from /proc.
 */
#include "platform/Folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/AsciiText.h"
#include "platform/Messages.h"
#include "platform/SysUtils.h"
#include "log/Exception.h"

namespace qm {

namespace {
// Function-local statics are built on first use, so the lock and the override exist before any
// caller needs them, whatever the order of static initialisation.
std::mutex& NameLock() {
  static std::mutex m;
  return m;
}
std::string& AppNameOverride() {
  static std::string name;
  return name;
}

// A value that is unset or does not start with "/" counts as absent, so a relative XDG setting
// falls back to the default folder.
std::string EnvAbsolute(const char* name) {
  const char* v = std::getenv(name);
  if (v && v[0] == '/') return v;
  return {};
}

// At least one character is kept, so "/" stays "/" while "/home/u//" becomes "/home/u".
std::string StripTrailingSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Creates folder and its parents (mode 0700 for new ones); true on success.
bool MakeFolders(const std::string& folder) {
  std::string path;
  size_t pos = 0;
  // Creates each prefix that ends before a "/", e.g. "/a/b" tries "/a" and then "/a/b"; the empty
  // prefix before a leading slash is skipped, and EEXIST lets existing parents pass.
  while (pos <= folder.size()) {
    size_t next = folder.find('/', pos);
    if (next == std::string::npos) next = folder.size();
    path = folder.substr(0, next);
    if (!path.empty()) {
      if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    pos = next + 1;
  }
  struct stat st {};
  // EEXIST also comes back when a plain file holds the name, so this stat confirms the path is
  // really a directory.
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Value of XDG_DOCUMENTS_DIR in user-dirs.dirs ("$HOME/..." or an absolute path).
std::string DocumentsFromUserDirs() {
  std::ifstream in(GetConfigHome() + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string key = "XDG_DOCUMENTS_DIR=";
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos || line.compare(b, key.size(), key) != 0) continue;
    std::string v = line.substr(b + key.size());
    // Surrounding quotes are removed and each backslash keeps only the character after it.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i] == '\\' && i + 1 < v.size()) {
        out += v[++i];
      } else {
        out += v[i];
      }
    }
    // A leading "$HOME" is replaced by the home folder. Other values must be absolute, and a
    // relative or empty value is skipped so a later line can still supply the folder.
    if (out.rfind("$HOME", 0) == 0)
      out = GetHomeFolder() + out.substr(5);
    else if (out.empty() || out[0] != '/')
      continue;
    return StripTrailingSlashes(out);
  }
  return {};
}
}  // namespace

std::string GetHomeFolder() {
  if (const char* h = std::getenv("HOME"); h && *h) return StripTrailingSlashes(h);
  // HOME is used when it is set and non-empty, then the password database entry, and "/tmp" when
  // both fail.
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return StripTrailingSlashes(pw->pw_dir);
  return "/tmp";
}

std::string GetConfigHome() {
  std::string v = EnvAbsolute("XDG_CONFIG_HOME");
  return v.empty() ? GetHomeFolder() + "/.config" : StripTrailingSlashes(v);
}

std::string GetDataHome() {
  std::string v = EnvAbsolute("XDG_DATA_HOME");
  return v.empty() ? GetHomeFolder() + "/.local/share" : StripTrailingSlashes(v);
}

std::string GetAppDataDir(const std::string& name) {
  // Empty, ".", "..", a "/" or a NUL byte would name a different or nested folder, so such names
  // are refused before anything is created.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos)
    throw Exception(msg::InvalidFolderName(name));
  const std::string folder = GetDataHome() + "/" + name;
  if (!MakeFolders(folder)) throw Exception(msg::CannotCreateFolder(folder));
  return folder + "/";
}

std::string GetExceptionLogPath(const std::string& name) {
  // The program file is lower-case on Linux ("quernmill"): named after the
  // product, it shares the product's folder, whatever the letter case.
  std::string folder = name;
  // For example, "quernmill" and "QUERNMILL" both give ".../Quernmill/exception.log", while any
  // other name keeps its own folder.
  if (EqualNoCaseAscii(name, kProductName)) folder = kProductName;
  return GetAppDataDir(folder) + "exception.log";
}

std::string GetUserDocumentsFolder() {
  if (std::string v = EnvAbsolute("XDG_DOCUMENTS_DIR"); !v.empty()) return StripTrailingSlashes(v);
  if (std::string v = DocumentsFromUserDirs(); !v.empty()) return v;
  return GetHomeFolder() + "/Documents";
}

std::string GetProductDocumentsFolder() {
  const std::string folder = GetUserDocumentsFolder() + "/" + kProductName;
  MakeFolders(folder);  // no error when this fails
  return folder;
}

std::string GetProgramPath() {
  std::string buf(4096, '\0');
  // readlink adds no terminating NUL, so the buffer is cut to the n bytes it returned; a failure
  // gives an empty path.
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0) return {};
  buf.resize(static_cast<size_t>(n));
  return buf;
}

std::string GetAppName() {
  {
    std::lock_guard<std::mutex> g(NameLock());
    if (!AppNameOverride().empty()) return AppNameOverride();
  }
  std::string name = GetProgramPath();
  const auto slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  // The first ".exe" found anywhere in the name is removed, so "quernmill.exe" gives "quernmill";
  // an empty result falls back to the product name.
  if (const auto exe = name.find(".exe"); exe != std::string::npos) name.erase(exe, 4);
  return name.empty() ? std::string(kProductName) : name;
}

void SetAppNameForTesting(const std::string& name) {
  std::lock_guard<std::mutex> g(NameLock());
  AppNameOverride() = name;
}

}  // namespace qm
