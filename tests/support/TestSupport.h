#pragma once
// Helpers shared by the test executables: temporary folders, environment
// overrides and whole-file reads. No test touches the real home folder.
#include <optional>
#include <string>

namespace qm::test {

// A fresh folder under $TMPDIR, removed with its content at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  // Path() + "/" + name
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

// Sets (or unsets, with nullopt) one environment variable for its lifetime.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_DOCUMENTS_DIR at
// folders inside a temporary folder.
class ScopedHome {
 public:
  ScopedHome();
  const std::string& Home() const { return dir_.Path(); }
  std::string ConfigHome() const { return dir_.Path() + "/.config"; }
  std::string DataHome() const { return dir_.Path() + "/.local/share"; }

 private:
  TempDir dir_;
  ScopedEnv home_, config_, data_, docs_;
};

// True when the comma-decimal locale "de_DE.UTF-8" is installed (the test
// set-up of the quick start generates it).
bool CommaDecimalLocaleAvailable();

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

}  // namespace qm::test
