/*
 * Replaces files whole. TAtomicFile writes to a uniquely named temporary file beside the target,
 * and Commit then sets the mode, syncs, closes, renames the file over the target and syncs the
 * folder. Any failure after creation goes through Fail, which closes and removes the temporary
 * file before raising. The destructor does the same cleanup when Commit never ran.
 * CreateFileBeside and RenameDurably offer the two steps on their own.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "log/Exception.h"
#include "platform/Messages.h"

namespace qm {

namespace {

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  // The pid, a process-wide counter and six random base-36 characters keep names apart across
  // processes, threads and repeated calls. The engine is per thread, so drawing from it needs no
  // lock.
  thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s = std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + "-";
  for (int i = 0; i < 6; ++i) s += kDigits[random() % 36];
  return s;
}

[[noreturn]] void Raise(const std::string& path, int err) {
  throw EFileWriteError(msg::CannotWriteFile(path, std::strerror(err)), std::strerror(err));
}

}  // namespace

namespace {

// -1 and *err on failure.
int TryCreateBeside(const std::string& path, unsigned mode, std::string* tempPath, int* err) {
  const std::string prefix = FolderOf(path) + "/." + NameOf(path) + ".tmp-";
  // With O_EXCL, an existing name fails with EEXIST and is retried under a new suffix, up to 100
  // times. Any other error ends the loop at once. O_NOFOLLOW refuses to open through a symbolic
  // link at the temporary name.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = prefix + UniqueSuffix();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(mode & 07777));
    if (fd >= 0) {
      *tempPath = std::move(temp);
      return fd;
    }
    if (errno != EEXIST) break;
  }
  *err = errno;
  return -1;
}

// 0 or the error.
int TryRenameDurably(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return errno;
  const int dfd = ::open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) {
    // A folder that may be written but not read cannot be synced; the
    // rename itself has been done.
    return errno == EACCES ? 0 : errno;
  }
  // errno is captured right after each call because close may overwrite it. A sync error is
  // reported in preference to a close error.
  const int synced = ::fsync(dfd);
  const int syncErr = errno;
  const int closed = ::close(dfd);
  const int closeErr = errno;
  // Some file systems cannot sync a folder at all (EINVAL).
  if (synced != 0 && syncErr != EINVAL) return syncErr;
  return closed != 0 ? closeErr : 0;
}

}  // namespace

int CreateFileBeside(const std::string& path, unsigned mode, std::string* tempPath) {
  int err = 0;
  const int fd = TryCreateBeside(path, mode, tempPath, &err);
  if (fd < 0) Raise(path, err);
  return fd;
}

void RenameDurably(const std::string& from, const std::string& to) {
  if (const int err = TryRenameDurably(from, to)) Raise(to, err);
}

TAtomicFile::TAtomicFile(const std::string& path, unsigned mode, bool forceMode) : path_(path), target_(path) {
  struct stat st {};
  // For a symbolic link, the temporary file and the rename go to the real file, so the link itself
  // stays a link. If realpath fails, the link path is used.
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    }
  }
  unsigned createMode = mode;
  // When a final mode is applied later by fchmod, the temporary file starts as 0600 so others
  // cannot read it before Commit. An existing target keeps its mode this way.
  if (forceMode) {
    finalMode_ = mode & 07777;
    setMode_ = true;
    createMode = 0600;
  } else if (::stat(target_.c_str(), &st) == 0) {
    finalMode_ = st.st_mode & 07777;
    setMode_ = true;
    createMode = 0600;
  }
  int err = 0;
  fd_ = TryCreateBeside(target_, createMode, &temp_, &err);
  if (fd_ < 0) Raise(path_, err);
}

TAtomicFile::~TAtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

void TAtomicFile::Fail(int err) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  Raise(path_, err);
}

void TAtomicFile::Write(std::string_view bytes) {
  if (fd_ < 0) Raise(path_, EBADF);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    done += static_cast<size_t>(n);
  }
}

void TAtomicFile::Commit() {
  if (fd_ < 0) Raise(path_, EBADF);
  if (setMode_ && ::fchmod(fd_, static_cast<mode_t>(finalMode_)) != 0) Fail(errno);
  if (::fsync(fd_) != 0) Fail(errno);
  const int fd = fd_;
  // fd_ is cleared before close, so Fail and the destructor never close the same descriptor a
  // second time.
  fd_ = -1;
  if (::close(fd) != 0) Fail(errno);
  const int err = TryRenameDurably(temp_, target_);
  if (err != 0) Fail(err);  // renamed or not, no temporary file stays behind
  temp_.clear();
}

void AtomicWriteFile(const std::string& path, std::string_view bytes, unsigned mode, bool forceMode) {
  TAtomicFile file(path, mode, forceMode);
  file.Write(bytes);
  file.Commit();
}

}  // namespace qm
