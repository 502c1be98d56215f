#include "platform/IniFile.h"

#include "log/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/IniDocument.h"
#include "platform/Messages.h"
#include "platform/TextCodec.h"
#include "log/Exception.h"

namespace qm {

namespace {

struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long long mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path) {
  FileStamp s;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return s;
}

mode_t ProcessUmask() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      const std::string v(TIniDocument::Trim(std::string_view(line).substr(6)));
      unsigned m = 0;
      auto r = std::from_chars(v.data(), v.data() + v.size(), m, 8);
      if (r.ec == std::errc()) return static_cast<mode_t>(m);
    }
  }
  return 022;
}

bool ParseInt64(std::string_view t, int64_t* out) {
  t = TIniDocument::Trim(t);
  bool neg = false;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    neg = t.front() == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  } else if (!t.empty() && t[0] == '$') {
    base = 16;
    t.remove_prefix(1);
  }
  if (t.empty()) return false;
  uint64_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v, base);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  if (base == 16 && !neg) {
    *out = static_cast<int64_t>(v);  // hexadecimal text may give a two's-complement value
    return true;
  }
  if (neg) {
    if (v > static_cast<uint64_t>(INT64_MAX) + 1) return false;
    *out = static_cast<int64_t>(0 - v);
    return true;
  }
  if (v > static_cast<uint64_t>(INT64_MAX)) return false;
  *out = static_cast<int64_t>(v);
  return true;
}

}  // namespace

struct TMyIniFile::Impl {
  std::string fileName;
  TIniDocument doc;
  FileStamp stamp;
  bool loaded = false;
  std::string readError;  // why an existing file could not be read
  int updateDepth = 0;
  bool dirty = false;

  void Load() {
    doc.Clear();
    readError.clear();
    stamp = StampOf(fileName);
    loaded = true;
    if (!stamp.exists) return;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
      readError = std::strerror(errno);
      return;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TTextEncoding enc;
    std::string text = DecodeText(bytes, &enc);
    doc.Parse(text);
    doc.Utf8Bom = enc == TTextEncoding::Utf8Bom;
  }

  // Re-reads when the file changed on disk (not while an update is open).
  void Fresh() {
    if (updateDepth > 0 && loaded) return;
    if (!loaded || !(StampOf(fileName) == stamp)) Load();
  }

  void Flush() {
    if (!readError.empty()) throw Exception(msg::CannotOpenFile(fileName, readError));
    try {
      if (HoldsPassword())
        AtomicWriteFile(fileName, doc.Serialize(), 0600, true);
      else
        AtomicWriteFile(fileName, doc.Serialize());
    } catch (...) {
      loaded = false;  // memory no longer matches the file: re-read next time
      dirty = false;
      throw;
    }
    stamp = StampOf(fileName);
    dirty = false;
  }

  bool HoldsPassword() const {
    for (const auto& section : doc.Sections())
      for (const auto& [key, value] : doc.Entries(section))
        if (IsPasswordKey(key) && !TIniDocument::Trim(value).empty()) return true;
    return false;
  }

  template <class F>
  void Change(F&& f) {
    Fresh();
    f(doc);
    if (updateDepth > 0)
      dirty = true;
    else
      Flush();
  }
};

TMyIniFile::TMyIniFile(std::string fileName) : impl_(std::make_unique<Impl>()) {
  impl_->fileName = std::move(fileName);
}
TMyIniFile::~TMyIniFile() {
  if (impl_->dirty) {
    try {
      impl_->Flush();
    } catch (const std::exception& e) {
      // A destructor cannot raise: the lost write is an error line.
      GlobalLogger().Error(impl_->fileName + ": " + e.what());
    }
  }
}

const std::string& TMyIniFile::FileName() const { return impl_->fileName; }

std::string TMyIniFile::ReadString(const std::string& section, const std::string& key,
                                   const std::string& def) const {
  impl_->Fresh();
  bool found = false;
  std::string v = impl_->doc.Value(section, key, &found);
  return found ? v : def;
}

int64_t TMyIniFile::ReadInteger(const std::string& section, const std::string& key, int64_t def) const {
  const std::string t = ReadString(section, key, "");
  int64_t v = 0;
  return ParseInt64(t, &v) ? v : def;
}

bool TMyIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  const std::string t = ReadString(section, key, "");
  int64_t v = 0;
  if (ParseInt64(t, &v)) return v != 0;
  const std::string f = TIniDocument::Fold(t);
  if (f == "true") return true;
  if (f == "false") return false;
  return def;
}

bool TMyIniFile::SectionExists(const std::string& section) const {
  impl_->Fresh();
  return impl_->doc.SectionExists(section);
}

bool TMyIniFile::ValueExists(const std::string& section, const std::string& key) const {
  impl_->Fresh();
  bool found = false;
  impl_->doc.Value(section, key, &found);
  return found;
}

std::vector<std::string> TMyIniFile::ReadSections() const {
  impl_->Fresh();
  return impl_->doc.Sections();
}

std::vector<std::string> TMyIniFile::ReadSection(const std::string& section) const {
  impl_->Fresh();
  return impl_->doc.Keys(section);
}

std::vector<std::string> TMyIniFile::ReadSectionValues(const std::string& section) const {
  impl_->Fresh();
  std::vector<std::string> r;
  for (auto& [k, v] : impl_->doc.Entries(section)) r.push_back(k + "=" + v);
  return r;
}

void TMyIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  impl_->Change([&](TIniDocument& d) { d.Set(section, key, value); });
}

void TMyIniFile::WriteInteger(const std::string& section, const std::string& key, int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void TMyIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TMyIniFile::DeleteKey(const std::string& section, const std::string& key) {
  impl_->Change([&](TIniDocument& d) { d.DeleteKey(section, key); });
}

void TMyIniFile::WriteComment(const std::string& section, const std::string& text) {
  impl_->Change([&](TIniDocument& d) { d.AddComment(section, text); });
}

void TMyIniFile::EraseSection(const std::string& section) {
  impl_->Change([&](TIniDocument& d) { d.EraseSection(section); });
}

void TMyIniFile::Reload() { impl_->Load(); }

void TMyIniFile::BeginUpdate() {
  impl_->Fresh();
  ++impl_->updateDepth;
}

void TMyIniFile::EndUpdate() {
  if (impl_->updateDepth == 0) return;
  if (--impl_->updateDepth == 0 && impl_->dirty) impl_->Flush();
}

bool IsPasswordKey(const std::string& key) {
  const std::string k = TIniDocument::Fold(TIniDocument::Trim(key));
  return k == TIniDocument::Fold("Password") || k == TIniDocument::Fold("SSHPassword");
}

bool TMyIniFile::HoldsPassword() const {
  impl_->Fresh();
  return impl_->HoldsPassword();
}

void AtomicWriteFile(const std::string& path, const std::string& bytes, unsigned mode, bool forceMode) {
  std::string target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  mode_t fileMode;
  if (forceMode)
    fileMode = static_cast<mode_t>(mode) & 07777;
  else if (::stat(target.c_str(), &st) == 0)
    fileMode = st.st_mode & 07777;
  else
    fileMode = static_cast<mode_t>(mode) & ~ProcessUmask() & 07777;

  const auto slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string tmpl = dir + "/." + base + ".tmp-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  const int fd = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) throw Exception(msg::CannotWriteFile(path, std::strerror(errno)));
  const std::string tmp = buf.data();
  auto fail = [&](int err) {
    ::unlink(tmp.c_str());
    throw Exception(msg::CannotWriteFile(path, std::strerror(err)));
  };
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      fail(err);
    }
    done += static_cast<size_t>(n);
  }
  if (::fchmod(fd, fileMode) != 0 || ::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    fail(err);
  }
  if (::close(fd) != 0) fail(errno);
  if (::rename(tmp.c_str(), target.c_str()) != 0) fail(errno);
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace qm
