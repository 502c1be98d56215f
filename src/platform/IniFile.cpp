/*
 * Reads and writes an INI file through a shared State that caches a TIniDocument and re-reads it
 * when the file's device, inode, size or modification time change. A write made while no update is
 * open goes to disk at once through Flush. BeginUpdate, TIniUpdate and TIniFileBatch raise
 * updateDepth, so writes gather in memory and are written when the depth returns to zero, or are
 * dropped when an update ends without commit. While a batch is open, each TMyIniFile built in that
 * thread for the same normalised path shares its State.
 */
#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
  // Two stamps of a missing file compare equal, so a file that stays missing is not re-read on
  // every access.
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
  // A replaced file usually has a new inode or modification time even at the same size, and any
  // differing field triggers a reload.
  s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return s;
}

bool ParseInt64(std::string_view t, int64_t* out) {
  t = TIniDocument::Trim(t);
  bool neg = false;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    neg = t.front() == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  // "0x" and "$" both select base 16; "0x" alone is too short to count as a prefix and then fails
  // in base 10.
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
  // from_chars accepts no sign and must consume every character, so "12a" and "--5" are refused.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  // "$FFFFFFFFFFFFFFFF" gives -1, while "-$10" takes the negative path below and gives -16.
  if (base == 16 && !neg) {
    *out = static_cast<int64_t>(v);  // hexadecimal text may give a two's-complement value
    return true;
  }
  if (neg) {
    // A negative magnitude may reach 2^63, so "-9223372036854775808" gives INT64_MIN and anything
    // larger fails.
    if (v > static_cast<uint64_t>(INT64_MAX) + 1) return false;
    *out = static_cast<int64_t>(0 - v);
    return true;
  }
  if (v > static_cast<uint64_t>(INT64_MAX)) return false;
  *out = static_cast<int64_t>(v);
  return true;
}

}  // namespace

struct TMyIniFile::State {
  std::string fileName;
  TIniDocument doc;
  FileStamp stamp;
  bool loaded = false;
  std::string readError;  // why an existing file could not be read
  int updateDepth = 0;
  bool dirty = false;
  bool inBatch = false;

  void Load() {
    doc.Clear();
    readError.clear();
    stamp = StampOf(fileName);
    loaded = true;
    // A missing file leaves an empty document and no error, so the first write creates the file.
    if (!stamp.exists) return;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
      // The document stays empty, and readError makes Flush refuse every write, so an unreadable
      // file is never replaced by an empty one.
      readError = std::strerror(errno);
      return;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TTextEncoding enc;
    std::string text = DecodeText(bytes, &enc);
    doc.Parse(text);
    // The mark found in the file is kept for the next write.
    doc.Utf8Bom = enc == TTextEncoding::Utf8Bom;
  }

  // Re-reads when the file changed on disk (not while an update is open).
  void Fresh() {
    // While an update is open, the cached document holds pending writes, so a changed file is not
    // re-read over them.
    if (updateDepth > 0 && loaded) return;
    if (!loaded || !(StampOf(fileName) == stamp)) Load();
  }

  // Forgets every write not yet in the file: the next read loads it again.
  void Drop() {
    loaded = false;
    dirty = false;
  }

  void Flush() {
    if (!readError.empty()) throw Exception(msg::CannotOpenFile(fileName, readError));
    try {
      if (HoldsPassword())
        AtomicWriteFile(fileName, doc.Serialize(), 0600, true);
      else
        AtomicWriteFile(fileName, doc.Serialize());
    } catch (...) {
      Drop();  // memory no longer matches the file: re-read next time
      throw;
    }
    // The stamp is taken after writing, so this write does not later count as an outside change.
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
    // Fresh runs first, so the edit applies to the current file rather than to a stale copy.
    Fresh();
    if (updateDepth == 0) {
      f(doc);
      dirty = true;
      // When f throws here, nothing is marked dirty or written.
      Flush();
      return;
    }
    try {
      f(doc);
    } catch (...) {
      // A refused write inside an update fails the whole update.
      Drop();
      throw;
    }
    dirty = true;
  }
};

namespace {

// The batches open in this thread, innermost last.
thread_local std::vector<std::shared_ptr<TMyIniFile::State>> t_batches;

// Paths compare absolute and lexically normalised, so "./a.ini" and "a.ini" match; symbolic links
// are not resolved.
std::string BatchKey(const std::string& fileName) {
  std::error_code ec;
  auto p = std::filesystem::absolute(fileName, ec);
  return (ec ? std::filesystem::path(fileName) : p).lexically_normal().string();
}

}  // namespace

struct TMyIniFile::Impl {
  std::string fileName;
  std::shared_ptr<State> state;
  int ownDepth = 0;  // BeginUpdate calls of this object not yet ended
};

TMyIniFile::TMyIniFile(std::string fileName) : impl_(std::make_unique<Impl>()) {
  impl_->fileName = std::move(fileName);
  // Only batches open in this thread are searched, innermost first; without a match, the object
  // gets a State of its own.
  if (!t_batches.empty()) {
    const std::string key = BatchKey(impl_->fileName);
    for (auto it = t_batches.rbegin(); it != t_batches.rend(); ++it)
      if (BatchKey((*it)->fileName) == key) {
        impl_->state = *it;
        return;
      }
  }
  impl_->state = std::make_shared<State>();
  impl_->state->fileName = impl_->fileName;
}

TMyIniFile::~TMyIniFile() {
  // An update begun and never ended leaves its writes out of the file.
  if (impl_->ownDepth > 0) {
    // Only this object's own open updates are subtracted, and pending writes are dropped when the
    // state is dirty.
    impl_->state->updateDepth -= impl_->ownDepth;
    if (impl_->state->dirty) impl_->state->Drop();
  }
}

const std::string& TMyIniFile::FileName() const { return impl_->fileName; }

std::string TMyIniFile::ReadString(const std::string& section, const std::string& key,
                                   const std::string& def) const {
  impl_->state->Fresh();
  bool found = false;
  std::string v = impl_->state->doc.Value(section, key, &found);
  return found ? v : def;
}

int64_t TMyIniFile::ReadInteger(const std::string& section, const std::string& key, int64_t def) const {
  // A missing key and text that ParseInt64 rejects both give def.
  const std::string t = ReadString(section, key, "");
  int64_t v = 0;
  return ParseInt64(t, &v) ? v : def;
}

bool TMyIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  const std::string t = ReadString(section, key, "");
  int64_t v = 0;
  // Any integer counts, with non-zero as true; otherwise "true" or "false" in any letter case;
  // anything else gives def.
  if (ParseInt64(t, &v)) return v != 0;
  const std::string f = TIniDocument::Fold(t);
  if (f == "true") return true;
  if (f == "false") return false;
  return def;
}

bool TMyIniFile::SectionExists(const std::string& section) const {
  impl_->state->Fresh();
  return impl_->state->doc.SectionExists(section);
}

bool TMyIniFile::ValueExists(const std::string& section, const std::string& key) const {
  impl_->state->Fresh();
  bool found = false;
  impl_->state->doc.Value(section, key, &found);
  return found;
}

std::vector<std::string> TMyIniFile::ReadSections() const {
  impl_->state->Fresh();
  return impl_->state->doc.Sections();
}

std::vector<std::string> TMyIniFile::ReadSection(const std::string& section) const {
  impl_->state->Fresh();
  return impl_->state->doc.Keys(section);
}

std::vector<std::string> TMyIniFile::ReadSectionValues(const std::string& section) const {
  impl_->state->Fresh();
  std::vector<std::string> r;
  for (auto& [k, v] : impl_->state->doc.Entries(section)) r.push_back(k + "=" + v);
  return r;
}

void TMyIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  impl_->state->Change([&](TIniDocument& d) { d.Set(section, key, value); });
}

void TMyIniFile::WriteInteger(const std::string& section, const std::string& key, int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void TMyIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  // Written as "1" or "0", which ReadBool reads back as integers.
  WriteString(section, key, value ? "1" : "0");
}

void TMyIniFile::DeleteKey(const std::string& section, const std::string& key) {
  impl_->state->Change([&](TIniDocument& d) { d.DeleteKey(section, key); });
}

void TMyIniFile::WriteComment(const std::string& section, const std::string& text) {
  impl_->state->Change([&](TIniDocument& d) { d.AddComment(section, text); });
}

void TMyIniFile::EraseSection(const std::string& section) {
  impl_->state->Change([&](TIniDocument& d) { d.EraseSection(section); });
}

// Re-reads even while an update is open, which discards pending writes in memory.
void TMyIniFile::Reload() { impl_->state->Load(); }

void TMyIniFile::BeginUpdate() {
  // Refreshes before raising the depth, so the update starts from the file's current contents.
  impl_->state->Fresh();
  ++impl_->state->updateDepth;
  ++impl_->ownDepth;
}

void TMyIniFile::EndUpdate() {
  // An EndUpdate with no matching BeginUpdate on this object does nothing.
  if (impl_->ownDepth == 0) return;
  --impl_->ownDepth;
  State& st = *impl_->state;
  // Only the outermost end writes the file, and only when something changed.
  if (--st.updateDepth == 0 && st.dirty) st.Flush();
}

struct TIniUpdate::Snapshot {
  TIniDocument doc;
  bool dirty = false;
  bool loaded = false;
};

// The snapshot is taken after BeginUpdate has refreshed the document.
TIniUpdate::TIniUpdate(TMyIniFile& ini) : ini_(ini), before_(std::make_unique<Snapshot>()) {
  ini_.BeginUpdate();
  const TMyIniFile::State& st = *ini_.impl_->state;
  before_->doc = st.doc;
  before_->dirty = st.dirty;
  before_->loaded = st.loaded;
}

TIniUpdate::~TIniUpdate() {
  if (!before_) return;
  TMyIniFile::State& st = *ini_.impl_->state;
  --ini_.impl_->ownDepth;
  --st.updateDepth;
  if (!st.loaded) return;  // already dropped: the next read loads the file
  // Without Commit, an outermost update, or one begun before anything was loaded, drops all
  // pending writes; a nested update restores the document and dirty flag it started with.
  if (st.updateDepth == 0 || !before_->loaded) {
    st.Drop();
  } else {
    st.doc = std::move(before_->doc);
    st.dirty = before_->dirty;
  }
}

void TIniUpdate::Commit() {
  if (!before_) return;
  // before_ is cleared first, so the destructor does nothing after a commit.
  before_.reset();
  ini_.EndUpdate();
}

TIniFileBatch::TIniFileBatch(const std::string& fileName) : ini_(fileName) {
  TMyIniFile::State& st = *ini_.impl_->state;
  st.Fresh();
  ++st.updateDepth;
  st.inBatch = true;
  // Registering the state lets TMyIniFile objects built for this file during the batch share it.
  t_batches.push_back(ini_.impl_->state);
}

TIniFileBatch::~TIniFileBatch() {
  if (done_) return;
  TMyIniFile::State& st = *ini_.impl_->state;
  std::erase(t_batches, ini_.impl_->state);
  st.inBatch = false;
  --st.updateDepth;
  // A batch destroyed without Commit discards every write made through it.
  st.Drop();
}

void TIniFileBatch::Commit() {
  if (done_) return;
  done_ = true;
  TMyIniFile::State& st = *ini_.impl_->state;
  std::erase(t_batches, ini_.impl_->state);
  st.inBatch = false;
  // The file is written once, and only when no other update on the state is still open.
  if (--st.updateDepth == 0 && st.dirty) st.Flush();
}

bool IsPasswordKey(const std::string& key) {
  const std::string k = TIniDocument::Fold(TIniDocument::Trim(key));
  // Matches after trimming and ASCII folding, so " password " and "SSHPASSWORD" both count.
  return k == TIniDocument::Fold("Password") || k == TIniDocument::Fold("SSHPassword");
}

bool TMyIniFile::HoldsPassword() const {
  impl_->state->Fresh();
  return impl_->state->HoldsPassword();
}

}  // namespace qm
