/*
 * Implements the test helpers: a temporary folder made with mkdtemp and removed with its content
 * on destruction, and environment overrides that put back the earlier value on destruction.
 * ScopedHome combines the two into a fake home. The file also has whole-file reads and writes that
 * throw on failure, and a check of whether a comma-decimal locale loads. ScopedHome's members are
 * built in declaration order, so its folder exists before the variables point into it.
 */
#include "support/TestSupport.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace qm::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qmtest-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so the template needs a writable, NUL-terminated buffer.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // The earlier value is copied before setenv can replace it; when the variable was unset, old_
  // stays empty and the destructor unsets it again.
  if (const char* v = std::getenv(name_.c_str())) old_ = v;
  if (value)
    setenv(name_.c_str(), value->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    setenv(name_.c_str(), old_->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

ScopedHome::ScopedHome()
    : home_("HOME", dir_.Path()),
      config_("XDG_CONFIG_HOME", dir_.Path() + "/.config"),
      data_("XDG_DATA_HOME", dir_.Path() + "/.local/share"),
      docs_("XDG_DOCUMENTS_DIR", std::nullopt) {}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

namespace {

bool LocaleLoads(const char* name) {
  // The name returned for the current locale may be overwritten by the next setlocale call, so it
  // is copied into keep first.
  const char* saved = std::setlocale(LC_NUMERIC, nullptr);
  const std::string keep = saved ? saved : "C";
  const bool ok = std::setlocale(LC_NUMERIC, name) != nullptr;
  std::setlocale(LC_NUMERIC, keep.c_str());
  return ok;
}

}  // namespace

bool CommaDecimalLocaleAvailable() {
  // A function-local static, so the locale is probed once per process.
  static const bool available = LocaleLoads("de_DE.UTF-8");
  return available;
}

}  // namespace qm::test
