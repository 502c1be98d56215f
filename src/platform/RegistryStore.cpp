/*
 * Maps a tree of keys and named values onto one INI file. A key path, stripped of outer
 * backslashes and percent-escaped, becomes a section name, and subkeys are found by prefix over
 * all section names. Each read loads and parses the whole file again. Each change goes through
 * Modify, which locks a side file, reloads, applies the change and writes the file atomically with
 * mode 0600. Values carry a type prefix: "s:" for escaped text and "i:" for integers. A damaged
 * file reads as empty and is never written over.
 */
#include "platform/RegistryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>

#include "platform/AsciiText.h"
#include "platform/Folders.h"
#include "platform/IniDocument.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"
#include "log/Exception.h"
#include "log/Log.h"

namespace qm {

namespace {

// Percent-escapes what the INI form cannot hold: '%', control characters,
// blanks at either end and, for value names, '=' and a leading '[' or ';'.
enum class EscapeFor { Section, ValueName, Value };

// Length of the well-formed UTF-8 sequence that starts at s[i] (a byte of
// 0x80 or above), 0 when the bytes there are not UTF-8.
size_t Utf8SequenceAt(const std::string& s, size_t i) {
  // Lead bytes C2–DF, E0–EF and F0–F4 give lengths 2, 3 and 4; any other byte gives 0. A sequence
  // cut off by the string's end also gives 0, before IsValidUtf8 checks the whole run. Example: é
  // is C3 A9, so 2.
  const auto c = static_cast<unsigned char>(s[i]);
  size_t n = 0;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3;
  else if (c >= 0xF0 && c <= 0xF4) n = 4;
  else return 0;
  if (i + n > s.size()) return 0;
  return IsValidUtf8(std::string_view(s).substr(i, n)) ? n : 0;
}

// Each escape is '%' and two upper-case hex digits, which Unescape reverses. Example: as a value
// name, "a=b " becomes "a%3Db%20"; as a value, " x%" becomes " x%25" and keeps its leading blank,
// since values are always written after a type prefix.
std::string Escape(const std::string& s, EscapeFor what) {
  static const char* hex = "0123456789ABCDEF";
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      // Well-formed UTF-8 is kept as it is; any other byte (a Latin-1 file
      // name, say) is escaped, so that the file stays UTF-8 text.
      if (const size_t n = Utf8SequenceAt(s, i)) {
        r.append(s, i, n);
        i += n - 1;
        continue;
      }
    }
    bool esc = c < 0x20 || c == '%' || c == 0x7F || c >= 0x80;
    if ((c == ' ' || c == '\t') && (i + 1 == s.size() || (i == 0 && what != EscapeFor::Value))) esc = true;
    // In a value name, '=' would end the key early, and a leading '[' or ';' would read as a
    // section header or a comment. A section name needs only its leading ';' escaped.
    if (what == EscapeFor::ValueName && (c == '=' || (i == 0 && (c == '[' || c == ';')))) esc = true;
    if (what == EscapeFor::Section && i == 0 && c == ';') esc = true;
    if (esc) {
      r += '%';
      r += hex[c >> 4];
      r += hex[c & 15];
    } else {
      r += static_cast<char>(c);
    }
  }
  return r;
}

// A '%' followed by two hex digits of either case becomes that byte. A '%' without two full hex
// digits after it stays as it is, so hand-written "50%" survives. Example: "a%3Db" gives "a=b".
std::string Unescape(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      unsigned v = 0;
      auto res = std::from_chars(s.data() + i + 1, s.data() + i + 3, v, 16);
      if (res.ec == std::errc() && res.ptr == s.data() + i + 3) {
        r += static_cast<char>(v);
        i += 2;
        continue;
      }
    }
    r += s[i];
  }
  return r;
}

std::string NormalizePath(const std::string& keyPath) {
  size_t b = 0, e = keyPath.size();
  while (b < e && keyPath[b] == '\\') ++b;
  while (e > b && keyPath[e - 1] == '\\') --e;
  return keyPath.substr(b, e - b);
}

// Section names compare without regard to case, except the parts of a key
// path that hold a file path (those with a "/"): on Linux /data/Sales.db
// and /data/sales.db are two files, and their remembered logons stay apart.
std::string PathAwareFold(std::string_view s) {
  // Each backslash-separated part is folded unless a '/' occurs in it. Example:
  // "Software\Logons\/data/Sales.db" folds the first two parts and keeps the third as it is. The
  // loop ends once start passes the string's end.
  std::string r(TIniDocument::Trim(s));
  size_t start = 0;
  while (start <= r.size()) {
    size_t end = r.find('\\', start);
    if (end == std::string::npos) end = r.size();
    if (r.find('/', start) >= end)
      for (size_t i = start; i < end; ++i) r[i] = FoldAscii(r[i]);
    start = end + 1;
  }
  return r;
}

std::string SectionOf(const std::string& keyPath) {
  return Escape(NormalizePath(keyPath), EscapeFor::Section);
}

std::mutex& WarnLock() {
  static std::mutex m;
  return m;
}

// Each damaged path is logged only once per process. The lock guards only the set, and the log
// call runs after the lock is released.
void WarnDamaged(const std::string& path, const std::string& reason) {
  static std::set<std::string> warned;
  {
    std::lock_guard<std::mutex> g(WarnLock());
    if (!warned.insert(path).second) return;
  }
  GlobalLogger().Debug(msg::DamagedRegistryFile(path, reason));
}

// Reads the store; a damaged file reads as empty (returns false).
bool LoadDoc(const std::string& path, TIniDocument& doc, std::string* whyDamaged = nullptr) {
  doc.SectionFold = &PathAwareFold;
  doc.Clear();
  std::ifstream in(path, std::ios::binary);
  // A missing or unopenable file counts as good and empty: reads see defaults, and Modify creates
  // the file.
  if (!in) return true;  // missing (or unreadable): defaults
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string reason;
  std::string_view body = bytes;
  // A leading UTF-8 byte-order mark is skipped. Then a NUL byte, invalid UTF-8 and unparsable
  // lines are tested in that order, and the reason names the first one found.
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  if (body.find('\0') != std::string_view::npos)
    reason = "binary content";
  else if (!IsValidUtf8(body))
    reason = "not UTF-8 text";
  if (reason.empty()) {
    doc.Parse(body);
    const auto bad = doc.MalformedLines();
    if (!bad.empty()) reason = "unreadable line " + std::to_string(bad.front() + 1);
  }
  if (reason.empty()) return true;
  doc.Clear();
  WarnDamaged(path, reason);
  if (whyDamaged) *whyDamaged = reason;
  return false;
}

class FileLock {
 public:
  // An exclusive flock on "<path>.lock" blocks until any other holder, in this process or another,
  // releases it. When the side file cannot be opened, the caller goes on unlocked.
  explicit FileLock(const std::string& path) {
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }

 private:
  int fd_ = -1;
};

template <class F>
void Modify(const std::string& path, F&& change) {
  // A missing parent folder is created and made private (0700) before the lock file is opened in
  // it; an existing folder keeps its mode.
  const auto slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    const std::string dir = path.substr(0, slash);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
      ForceFolders(dir);
      ::chmod(dir.c_str(), 0700);
    }
  }
  FileLock lock(path);
  TIniDocument doc;
  std::string reason;
  // The file is re-read under the lock, so changes another process wrote since any earlier read
  // are kept and only this change is added.
  if (!LoadDoc(path, doc, &reason)) {
    // Never save over a store that could not be read: what it holds (every
    // remembered logon and list) would be lost. A copy is kept beside it
    // once, for repair; the first copy is never replaced by a later one.
    const std::string copy = path + ".damaged";
    struct stat st {};
    if (::stat(copy.c_str(), &st) != 0) {
      std::ifstream in(path, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      AtomicWriteFile(copy, bytes, 0600);
    }
    throw Exception(msg::RegistryNotSaved(path, reason));
  }
  change(doc);
  AtomicWriteFile(path, doc.Serialize(), 0600);
}

std::string Folded(const std::string& s) { return PathAwareFold(s); }

}  // namespace

TRegistryStore TRegistryStore::User() { return TRegistryStore(DefaultFileName()); }

TRegistryStore::TRegistryStore(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TRegistryStore::DefaultFileName() { return GetConfigHome() + "/Brelvane/registry.ini"; }

// A key also exists through its subkeys alone: with only section "A\B\C" in the file, "A\B"
// exists.
bool TRegistryStore::KeyExists(const std::string& keyPath) const {
  TIniDocument doc;
  LoadDoc(fileName_, doc);
  const std::string section = SectionOf(keyPath);
  if (doc.SectionExists(section)) return true;
  const std::string prefix = Folded(section) + "\\";
  for (const auto& s : doc.Sections())
    if (Folded(s).rfind(prefix, 0) == 0) return true;
  return false;
}

void TRegistryStore::CreateKey(const std::string& keyPath) {
  if (KeyExists(keyPath)) return;
  Modify(fileName_, [&](TIniDocument& d) { d.AddSection(SectionOf(keyPath)); });
}

void TRegistryStore::DeleteKey(const std::string& keyPath) {
  if (!KeyExists(keyPath)) return;
  Modify(fileName_, [&](TIniDocument& d) {
    // Sections below the key match on the folded key plus a backslash, so "A\B" removes "a\b\c"
    // but not "A\BC".
    const std::string section = SectionOf(keyPath);
    const std::string prefix = Folded(section) + "\\";
    d.EraseSection(section);
    for (const auto& s : d.Sections())
      if (Folded(s).rfind(prefix, 0) == 0) d.EraseSection(s);
  });
}

std::vector<std::string> TRegistryStore::SubKeys(const std::string& keyPath) const {
  TIniDocument doc;
  LoadDoc(fileName_, doc);
  const std::string section = SectionOf(keyPath);
  // An empty key path gives an empty prefix, which lists the top-level keys. Example: for key "A"
  // with sections "A\x\1", "a\X\2" and "A\y", the first part after the prefix is taken and
  // de-duplicated by its folded form. This gives x and y, each as first spelled.
  const std::string prefix = section.empty() ? std::string() : Folded(section) + "\\";
  std::vector<std::string> r;
  std::set<std::string> seen;
  for (const auto& s : doc.Sections()) {
    if (Folded(s).rfind(prefix, 0) != 0) continue;
    std::string rest = s.substr(prefix.size());
    rest = rest.substr(0, rest.find('\\'));
    if (rest.empty() || !seen.insert(Folded(rest)).second) continue;
    r.push_back(Unescape(rest));
  }
  return r;
}

std::vector<std::string> TRegistryStore::ValueNames(const std::string& keyPath) const {
  TIniDocument doc;
  LoadDoc(fileName_, doc);
  std::vector<std::string> r;
  for (const auto& k : doc.Keys(SectionOf(keyPath))) r.push_back(Unescape(k));
  return r;
}

std::optional<std::string> TRegistryStore::ReadString(const std::string& keyPath,
                                                      const std::string& name) const {
  TIniDocument doc;
  LoadDoc(fileName_, doc);
  bool found = false;
  // The name is escaped as it was on writing, so the lookup finds it. The prefix then chooses the
  // decoding: "s:a%25" reads "a%", "i:7" reads "7", and a value without a prefix is unescaped as
  // text.
  const std::string v = doc.Value(SectionOf(keyPath), Escape(name, EscapeFor::ValueName), &found);
  if (!found) return std::nullopt;
  if (v.rfind("s:", 0) == 0) return Unescape(std::string_view(v).substr(2));
  if (v.rfind("i:", 0) == 0) return v.substr(2);
  return Unescape(v);  // untyped (edited by hand): text
}

std::optional<int64_t> TRegistryStore::ReadInteger(const std::string& keyPath,
                                                   const std::string& name) const {
  const auto text = ReadString(keyPath, name);
  if (!text) return std::nullopt;
  // Blanks around the number and one leading '+' are allowed; from_chars must then use up the
  // rest. " +42 " gives 42, while "42x", "" or a number beyond int64 give nullopt.
  std::string_view t = TIniDocument::Trim(*text);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  int64_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

void TRegistryStore::WriteString(const std::string& keyPath, const std::string& name,
                                 const std::string& value) {
  Modify(fileName_, [&](TIniDocument& d) {
    d.Set(SectionOf(keyPath), Escape(name, EscapeFor::ValueName), "s:" + Escape(value, EscapeFor::Value));
  });
}

void TRegistryStore::WriteInteger(const std::string& keyPath, const std::string& name, int64_t value) {
  Modify(fileName_, [&](TIniDocument& d) {
    d.Set(SectionOf(keyPath), Escape(name, EscapeFor::ValueName), "i:" + std::to_string(value));
  });
}

void TRegistryStore::DeleteValue(const std::string& keyPath, const std::string& name) {
  Modify(fileName_,
         [&](TIniDocument& d) { d.DeleteKey(SectionOf(keyPath), Escape(name, EscapeFor::ValueName)); });
}

void TRegistryStore::ReplaceValues(const std::string& keyPath,
                                   const std::vector<std::pair<std::string, std::string>>& values) {
  Modify(fileName_, [&](TIniDocument& d) {
    const std::string section = SectionOf(keyPath);
    d.AddSection(section);
    // The section is added first, so the key is present even with no values. Old values are
    // deleted before the new ones are set, all within one locked write.
    for (const auto& k : d.Keys(section)) d.DeleteKey(section, k);
    for (const auto& [n, v] : values)
      d.Set(section, Escape(n, EscapeFor::ValueName), "s:" + Escape(v, EscapeFor::Value));
  });
}

std::string ReadUserRegString(const std::string& keyPath, const std::string& name) {
  TRegistryStore store = TRegistryStore::User();
  if (auto v = store.ReadString(keyPath, name)) return *v;
  try {
    // Writing the empty default makes the value exist from now on. A failed write, such as on a
    // damaged store where Modify throws, is only logged.
    store.WriteString(keyPath, name, "");
  } catch (const std::exception& e) {
    // Only the empty default could not be stored; the value reads as empty
    // and the store's message names the file and why.
    GlobalLogger().Error(e.what());
  }
  return "";
}

void WriteUserRegString(const std::string& keyPath, const std::string& name, const std::string& text) {
  TRegistryStore::User().WriteString(keyPath, name, text);
}

// Example: "-1" and "2" give true, " FALSE " and "0" give false, and "yes" and "1.5" give def.
bool TextToBool(const std::string& text, bool def) {
  std::string_view t = TIniDocument::Trim(text);
  if (t.empty()) return def;
  const std::string f = TIniDocument::Fold(t);
  if (f == "true") return true;
  if (f == "false") return false;
  if (t.front() == '+') t.remove_prefix(1);
  int64_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return def;
  return v != 0;
}

std::string BoolToRegText(bool value) { return value ? "-1" : "0"; }

TRecentFileList::TRecentFileList(std::string keyPath, TRegistryStore store)
    : keyPath_(std::move(keyPath)), store_(std::move(store)) {}

std::vector<std::string> TRecentFileList::Items() const {
  std::vector<std::string> r;
  for (int i = 1; i <= kMaxItems; ++i) {
    auto v = store_.ReadString(keyPath_, "File" + std::to_string(i));
    if (v && !v->empty()) r.push_back(*v);
  }
  return r;
}

namespace {
// Renumbers from File1 and keeps at most kMaxItems. ReplaceValues also drops slots left over from
// a longer list.
void Store(TRegistryStore& store, const std::string& key, const std::vector<std::string>& items) {
  std::vector<std::pair<std::string, std::string>> values;
  for (size_t i = 0; i < items.size() && i < static_cast<size_t>(TRecentFileList::kMaxItems); ++i)
    values.emplace_back("File" + std::to_string(i + 1), items[i]);
  store.ReplaceValues(key, values);
}
}  // namespace

void TRecentFileList::Add(const std::string& fileName) {
  if (fileName.empty()) return;
  auto items = Items();
  // The match is exact, case included. The name moves to the front, and the oldest name beyond
  // kMaxItems falls off.
  items.erase(std::remove(items.begin(), items.end(), fileName), items.end());
  items.insert(items.begin(), fileName);
  if (items.size() > static_cast<size_t>(kMaxItems)) items.resize(kMaxItems);
  Store(store_, keyPath_, items);
}

void TRecentFileList::Remove(const std::string& fileName) {
  auto items = Items();
  const auto n = items.size();
  items.erase(std::remove(items.begin(), items.end(), fileName), items.end());
  if (items.size() != n) Store(store_, keyPath_, items);
}

void TRecentFileList::Clear() { Store(store_, keyPath_, {}); }

}  // namespace qm
