#pragma once
// TMyIniFile: the INI reader/writer of session files, logon sections and
// config.ini.
//
// Reading: sections and keys compare without regard to case; the first of
// duplicate sections or keys wins; values are trimmed of blanks and tabs but
// quotes are kept; values of any length are read whole. A byte-order mark
// selects UTF-8, UTF-16 LE or UTF-16 BE; without one the text is UTF-8,
// except that a file that is not valid UTF-8 is read as Windows-1252. CR LF
// and LF line ends are both accepted. Lines starting with ';' are comments.
//
// Writing: every Write*/Erase*/Delete* call updates the file at once (as the
// platform's private-profile functions do) and keeps every other section,
// key, comment and their order; inside a TIniUpdate or a TIniFileBatch the
// writes are gathered and the file is written once at the end, or not at
// all when the scope is left without Commit (by an exception). Files are written as UTF-8 with CR LF line
// ends, atomically (temporary file in the same folder + rename), so a failed
// write never leaves a half-written file. A missing file reads as empty and
// is created by the first write. A line break in a section, key or value, or
// "=" in a key, would change the file's structure: such a write raises
// qm::Exception and changes nothing (callers encode line breaks themselves).
// A file that holds a password (a non-empty "Password" or "SSHPassword"
// key in any section, scrambled or not) is written mode 0600, also over an
// existing file with a wider mode; the temporary file it is renamed from is
// created 0600, so the password is never readable by others.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"  // AtomicWriteFile, for the writers of INI text

namespace qm {

class TMyIniFile {
 public:
  explicit TMyIniFile(std::string fileName);
  ~TMyIniFile();
  TMyIniFile(const TMyIniFile&) = delete;
  TMyIniFile& operator=(const TMyIniFile&) = delete;

  const std::string& FileName() const;

  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  // Lenient integer: decimal text (optionally "0x" hex); anything else gives def.
  int64_t ReadInteger(const std::string& section, const std::string& key, int64_t def) const;
  // Lenient boolean: any non-zero integer is true, "0" false, the words
  // true/false in any case; empty or unreadable gives def.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::vector<std::string> ReadSections() const;
  // Key names of a section, in file order.
  std::vector<std::string> ReadSection(const std::string& section) const;
  // "key=value" entries of a section, in file order.
  std::vector<std::string> ReadSectionValues(const std::string& section) const;

  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int64_t value);
  // Writes "1" or "0".
  void WriteBool(const std::string& section, const std::string& key, bool value);
  void DeleteKey(const std::string& section, const std::string& key);
  // A comment line first in the section (see TIniDocument::AddComment).
  void WriteComment(const std::string& section, const std::string& text);
  void EraseSection(const std::string& section);

  // Re-reads the file from disk. (Reads also re-read the file on their own
  // when it changed on disk since it was last read or written.)
  void Reload();

  // True when the file holds a password (see above).
  bool HoldsPassword() const;

  // Between BeginUpdate and the matching EndUpdate writes only change the
  // text in memory; EndUpdate writes the file once. Calls may nest. Writes
  // of an update that is never ended are dropped when the object ends.
  // Prefer TIniUpdate, which also drops them when an exception leaves it.
  void BeginUpdate();
  void EndUpdate();

  struct State;

 private:
  friend class TIniUpdate;
  friend class TIniFileBatch;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A scoped update of one TMyIniFile: the writes made while it is open stay
// in memory; Commit writes the file once (when no outer update or batch is
// open). Left without Commit, the scope puts the text back as it was when
// it opened, so nothing of a failed save reaches the file. A write refused
// inside any update (see above) drops every write not yet in the file.
class TIniUpdate {
 public:
  explicit TIniUpdate(TMyIniFile& ini);
  ~TIniUpdate();
  TIniUpdate(const TIniUpdate&) = delete;
  TIniUpdate& operator=(const TIniUpdate&) = delete;
  void Commit();

 private:
  struct Snapshot;
  TMyIniFile& ini_;
  std::unique_ptr<Snapshot> before_;
};

// A scoped save of a whole file by several parts: every TMyIniFile opened
// on the same path (in this thread) while the batch is open shares its
// text, and Commit writes the file once, atomically. Left without Commit,
// nothing is written and the file stays as it was.
class TIniFileBatch {
 public:
  explicit TIniFileBatch(const std::string& fileName);
  ~TIniFileBatch();
  TIniFileBatch(const TIniFileBatch&) = delete;
  TIniFileBatch& operator=(const TIniFileBatch&) = delete;
  void Commit();

 private:
  TMyIniFile ini_;
  bool done_ = false;
};

// The keys whose non-empty value makes an INI file private (mode 0600).
bool IsPasswordKey(const std::string& key);

}  // namespace qm
