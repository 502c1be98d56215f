#pragma once
// Writing a file so that readers see the old contents or the new, never a
// part: the bytes go to a new file with a unique name in the same folder,
// which is synced, renamed over the target, and the folder synced after.
// A file that already exists keeps its mode unless an exact mode is asked
// for; a new file gets the mode less the process's umask (the system applies
// it when the file is created; the umask is never read or changed here).
// Every failure raises EFileWriteError naming the target, and leaves the
// target as it was and no temporary file behind.
#include <string>
#include <string_view>

#include "log/Exception.h"

namespace qm {

// What the helpers below raise: the message names the file; Reason is the
// system's text alone, for callers that word the message themselves.
class EFileWriteError : public Exception {
 public:
  EFileWriteError(const std::string& message, std::string reason)
      : Exception(message), Reason(std::move(reason)) {}
  std::string Reason;
};

// Creates an empty file with a unique name beside `path` (".<name>.tmp-…"
// in its folder), opened for writing with O_EXCL, `mode` less the umask.
// Returns the descriptor and sets *tempPath. Raises qm::Exception naming
// `path` when no such file can be made.
int CreateFileBeside(const std::string& path, unsigned mode, std::string* tempPath);

// Renames `from` over `to` and syncs the folder of `to`.
void RenameDurably(const std::string& from, const std::string& to);

class TAtomicFile {
 public:
  // forceMode: the file gets exactly `mode`, new or not (the temporary file
  // is private until then, so a private file is never readable by others).
  explicit TAtomicFile(const std::string& path, unsigned mode = 0644, bool forceMode = false);
  // Without Commit the temporary file is removed and the target untouched.
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  void Write(std::string_view bytes);
  void Commit();
  const std::string& Path() const { return path_; }

 private:
  [[noreturn]] void Fail(int err);
  std::string path_;    // as given (for messages)
  std::string target_;  // the file renamed over (a symbolic link is followed)
  std::string temp_;
  int fd_ = -1;
  unsigned finalMode_ = 0;
  bool setMode_ = false;
};

// The whole file in one call.
void AtomicWriteFile(const std::string& path, std::string_view bytes, unsigned mode = 0644,
                     bool forceMode = false);

}  // namespace qm
