/*
 * Wraps POSIX file, process, socket and system-information calls in string-based helpers that
 * report failure either as returned error text or as a thrown qm::Exception built from msg::
 * texts. The two process runners both spawn with posix_spawnp over close-on-exec pipes but wire
 * the streams differently: RunConsoleCommand joins standard output and error and reads them to end
 * of file, while RunProgram feeds standard input and drains both outputs in one poll loop. Both
 * reap the child with waitpid, retried on EINTR, so the child is not left unreaped. The version
 * texts are built from compile-time macros.
 */
#include "platform/SysUtils.h"

#include <filesystem>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "Version.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/TextCodec.h"
#include "log/Exception.h"

// The process environment, passed unchanged to every spawned child.
extern char** environ;

namespace qm {

// The exclusive create (O_EXCL) tells a file made here from one that was already there: only a new
// file gets the CR LF written, while an existing file is just opened for append and closed, so its
// contents are never touched.
std::string CheckWritableFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) {
    // A new file holds one empty line.
    const bool ok = ::write(fd, "\r\n", 2) == 2;
    // errno is saved here because close may change it before strerror reads it.
    const int err = errno;
    ::close(fd);
    return ok ? std::string() : msg::CannotCreateFile(path, std::strerror(err));
  }
  // EEXIST means the file already exists and is tested by the second open; any other error, such
  // as a missing folder or no permission, is final.
  if (errno != EEXIST) return msg::CannotCreateFile(path, std::strerror(errno));
  const int fd2 = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd2 < 0) return msg::CannotCreateFile(path, std::strerror(errno));
  ::close(fd2);
  return {};
}

// The stored text always ends in CR LF, so "abc" becomes the bytes "abc\r\n".
void WriteTextFile(const std::string& text, const std::string& path) { AtomicWriteFile(path, text + "\r\n"); }

// The file is read in binary mode so no line-end translation happens, and DecodeText then picks
// the encoding from a byte-order mark or by UTF-8 validity.
std::string LoadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception(msg::CannotOpenFile(path, std::strerror(errno)));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // bad() marks a read error part-way through; reaching end of file alone only sets eof and fail,
  // which is normal here.
  if (in.bad()) throw Exception(msg::CannotOpenFile(path, std::strerror(errno)));
  return DecodeText(bytes);
}

// Each prefix up to a separator is passed to mkdir with EEXIST ignored, and stat then checks that
// the whole path is a directory, because EEXIST also comes back when a plain file sits there.
// Example: "a\b/c/" becomes "a/b/c", and mkdir runs on "a", "a/b" and "a/b/c". For an absolute
// path the first prefix is empty and skipped.
void ForceFolders(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.empty()) return;
  size_t pos = 0;
  // The <= lets the last component, which has no slash after it, be created; pos then becomes size
  // + 1 and the loop ends.
  while (pos <= p.size()) {
    size_t next = p.find('/', pos);
    if (next == std::string::npos) next = p.size();
    const std::string part = p.substr(0, next);
    if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
      throw Exception(msg::CannotCreateFolder(part));
    pos = next + 1;
  }
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw Exception(msg::CannotCreateFolder(p));
}

// Example: "dir/a.b.txt" gives "a.b"; a name without a dot is returned whole, and ".profile" gives
// an empty string.
std::string FileNameWithoutExt(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

// An empty part counts as absent, so both functions return "" for it. Example:
// TextBefore("key=val", "=") is "key" and TextAfter gives "val".
std::string TextBefore(const std::string& text, const std::string& part) {
  const auto at = part.empty() ? std::string::npos : text.find(part);
  return at == std::string::npos ? std::string() : text.substr(0, at);
}

std::string TextAfter(const std::string& text, const std::string& part) {
  const auto at = part.empty() ? std::string::npos : text.find(part);
  return at == std::string::npos ? std::string() : text.substr(at + part.size());
}

// Standard input is /dev/null, so a program that asks for input sees end of file instead of
// waiting. Standard output and error are both duplicated onto the pipe's write end. The parent
// must close its own copy of that end before reading, or read would never return 0 and the loop
// would not end.
std::string RunConsoleCommand(const std::vector<std::string>& argv, const std::string& folder) {
  if (argv.empty()) throw Exception(msg::CannotRunProgram("", "No program given"));
  int fds[2];
  // O_CLOEXEC keeps the original pipe descriptors out of the child; the dup2 copies on descriptors
  // 1 and 2 carry no such flag, so they survive exec.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw Exception(msg::CannotRunProgram(argv[0], std::strerror(errno)));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // posix_spawnp takes a char* array ending in a null pointer, hence the const_cast and this
  // terminator.
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  // posix_spawnp returns its error number instead of setting errno, so rc is what strerror gets.
  if (rc != 0) {
    ::close(fds[0]);
    throw Exception(msg::CannotRunProgram(argv[0], std::strerror(rc)));
  }
  std::string out;
  char buf[4096];
  // Everything the program writes is gathered in memory until end of file or a read error other
  // than EINTR.
  for (;;) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // posix_spawnp reports a failed chdir or exec as exit status 127.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && out.empty())
    throw Exception(msg::CannotRunProgram(argv[0], "The program or folder was not found"));
  return out;
}

// The child reads in[0] and writes out[1] and err[1]. The parent closes those ends after spawning,
// so its reads see end of file once the child has exited. ENOENT from posix_spawnp becomes
// EProgramNotFound, which lets callers tell a missing program from other start failures.
TProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input) {
  if (argv.empty()) throw Exception(msg::CannotRunProgram("", "No program given"));
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0) throw Exception(msg::CannotRunProgram(argv[0], std::strerror(errno)));
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    const int e = errno;
    for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    throw Exception(msg::CannotRunProgram(argv[0], std::strerror(e)));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    for (int fd : {in[1], out[0], err[0]}) ::close(fd);
    if (rc == ENOENT) throw EProgramNotFound(msg::CannotRunProgram(argv[0], "The program was not found"));
    throw Exception(msg::CannotRunProgram(argv[0], std::strerror(rc)));
  }
  // Feed the input and drain both outputs together, so that a program that
  // writes before it has read everything never blocks either side.
  TProgramResult result;
  size_t written = 0;
  int inFd = in[1];
  // Our end only: a full pipe makes write return EAGAIN instead of blocking.
  ::fcntl(inFd, F_SETFL, ::fcntl(inFd, F_GETFL) | O_NONBLOCK);
  // With no input, standard input is closed at once, so the child sees end of file straight away
  // and poll never waits to write.
  if (input.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  int outFd = out[0], errFd = err[0];
  char buf[4096];
  // A closed descriptor is set to -1, which poll ignores, and the loop runs until all three are
  // closed. The -1 timeout waits without limit.
  while (inFd >= 0 || outFd >= 0 || errFd >= 0) {
    pollfd fds[3] = {{inFd, POLLOUT, 0}, {outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (inFd >= 0 && fds[0].revents) {
      // MSG_NOSIGNAL does not apply to pipes: a reader that quits early
      // must not kill us with SIGPIPE, so write only what poll allows and
      // treat EPIPE as the end of the input.
      sigset_t block, old;
      sigemptyset(&block);
      sigaddset(&block, SIGPIPE);
      // SIGPIPE is blocked only around this write, on this thread. On EPIPE the signal raised by
      // the write is still pending, so sigtimedwait with a zero timeout takes it before the old
      // mask is restored and it is never delivered.
      pthread_sigmask(SIG_BLOCK, &block, &old);
      // At most 4096 bytes are written per round. Example: 10000 bytes of input go as 4096, 4096
      // and 1808.
      const ssize_t n = ::write(inFd, input.data() + written, std::min<size_t>(input.size() - written, 4096));
      // errno is saved before the signal-mask calls can change it.
      const int e = errno;
      if (n < 0 && e == EPIPE) {
        timespec zero{};
        siginfo_t info;
        while (sigtimedwait(&block, &info, &zero) > 0) {
        }
      }
      pthread_sigmask(SIG_SETMASK, &old, nullptr);
      if (n > 0) written += static_cast<size_t>(n);
      // The input end is closed when all of it has been written or after a hard error such as
      // EPIPE; the close gives the child end of file.
      if ((n < 0 && e != EINTR && e != EAGAIN) || written == input.size()) {
        ::close(inFd);
        inFd = -1;
      }
    }
    // i = 1 is standard output and i = 2 is standard error. fd is a reference, so setting it to -1
    // closes that slot for the outer loop. After the writer closes, poll reports a hang-up, read
    // returns 0 and the descriptor is closed.
    for (int i = 1; i < 3; ++i) {
      int& fd = i == 1 ? outFd : errFd;
      if (fd < 0 || !fds[i].revents) continue;
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) {
        (i == 1 ? result.Output : result.Errors).append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fd);
        fd = -1;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A normal exit gives its code; death by signal 9 gives 137; any other ending gives 1.
  result.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
  return result;
}

// A blocking TCP connect to the loopback address: only an accepted connection gives true, while a
// refusal or any other error gives false. Ports outside 1..65535 are rejected before htons could
// cut them down.
bool IsLocalPortListening(int port) {
  if (port < 1 || port > 65535) return false;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } while (rc != 0 && errno == EINTR);
  ::close(fd);
  return rc == 0;
}

// Takes PRETTY_NAME from /etc/os-release, with its matching outer quotes removed, and adds the
// uname fields in parentheses. If the file is missing it falls back to the uname text alone, and
// to "Linux" when uname fails too.
std::string GetOSDescription() {
  std::string pretty;
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    // rfind with position 0 is a starts-with test.
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    pretty = line.substr(12);
    if (pretty.size() >= 2 && (pretty.front() == '"' || pretty.front() == '\'') &&
        pretty.back() == pretty.front())
      pretty = pretty.substr(1, pretty.size() - 2);
    break;
  }
  utsname u{};
  std::string kernel;
  if (::uname(&u) == 0) kernel = std::string(u.sysname) + " " + u.release + " " + u.version + " " + u.machine;
  if (pretty.empty()) return kernel.empty() ? "Linux" : kernel;
  return kernel.empty() ? pretty : pretty + " (" + kernel + ")";
}

// The answer is "x64" whenever "64" appears anywhere in the description text, for example in a
// machine field such as x86_64.
std::string GetOSBitness() { return GetOSDescription().find("64") != std::string::npos ? "x64" : "x86"; }

// The suffix comes from the pointer size of this build, not from the running system.
std::string GetAppVersionText() { return GetFileVersionText() + (sizeof(void*) == 8 ? " (x64)" : " (x86)"); }

std::string GetFileVersionText() { return std::string(QM_VERSION_TEXT) + ".0"; }

std::string GetFixedVersionText() {
  return "v" + std::to_string(QM_VERSION_MAJOR) + "." + std::to_string(QM_VERSION_MINOR) + "." +
         std::to_string(QM_VERSION_PATCH) + " build 0";
}

// Byte 4 of an ELF header is its class, and 2 means 64-bit. A file that cannot be opened, is
// shorter than five bytes or lacks the ELF magic gives "x86".
std::string GetExeBitness(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[5] = {};
  if (!in.read(head, 5)) return "x86";
  if (std::memcmp(head,
                  "\x7F"
                  "ELF",
                  4) != 0)
    return "x86";
  return head[4] == 2 ? "x64" : "x86";
}

// Normalised absolute paths are compared first, so "a/../b" and "b" match without touching the
// disk. fs::equivalent then catches links and other paths to the same file; its error (for example
// a missing file) makes the answer false.
bool IsSameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path pa = fs::absolute(fs::path(a), ec).lexically_normal();
  const fs::path pb = fs::absolute(fs::path(b), ec).lexically_normal();
  if (pa == pb) return true;
  std::error_code ec2;
  return fs::equivalent(pa, pb, ec2) && !ec2;
}

}  // namespace qm
