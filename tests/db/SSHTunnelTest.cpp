// The SSH tunnel against a real sshd started on a loopback port with a
// throw-away host key and user, forwarding to a small TCP echo server.
//
// The user exists only inside a private mount namespace (copies of
// /etc/passwd and /etc/shadow bind-mounted over the originals), so the
// system's account files are never changed. Needs root and util-linux
// "unshare"; otherwise the tests are skipped.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "db/Messages.h"
#include "db/SSHConnection.h"
#include "log/Exception.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

// The account exists only inside sshd's private mount namespace. The same password goes to openssl
// for the shadow hash and to the tunnel as its login.
constexpr const char* kUser = "qmtunnel";
constexpr const char* kPassword = "Tunnel-pw-1";

// Runs a shell command through popen and returns everything it printed to stdout. The exit status
// is ignored and stderr is not captured, so an empty result is how a missing tool is detected.
std::string RunCapture(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// Binding to port 0 makes the kernel choose a free loopback port. The number is read back and the
// socket closed, so sshd can bind that port later.
int FreeLoopbackPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

// Returns a connected socket, or -1 when nothing listens on the port. Several tests rely on -1 to
// show that a listener is gone.
int ConnectLoopback(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

// Listens on a loopback port; echoes every connection's bytes back.
class EchoServer {
 public:
  // Binds to port 0 with a backlog of 8 and records the chosen port. The accept thread hands each
  // connection to a detached thread that echoes bytes until the peer closes or an error occurs.
  EchoServer() {
    sock_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(sock_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(sock_, 8);
    socklen_t len = sizeof a;
    ::getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        const int c = ::accept(sock_, nullptr, nullptr);
        // stop_ is checked after accept returns, so a connection accepted while stopping is closed
        // and ends the loop instead of being echoed.
        if (c < 0 || stop_) {
          if (c >= 0) ::close(c);
          return;
        }
        std::thread([c] {
          char buf[8192];
          ssize_t n;
          while ((n = ::recv(c, buf, sizeof buf, 0)) > 0) ::send(c, buf, size_t(n), MSG_NOSIGNAL);
          ::close(c);
        }).detach();
      }
    });
  }
  // The destructor sets stop_, shuts down and closes the listening socket, then connects once
  // more, so an accept still blocked in the thread returns. Only after that is the thread joined.
  ~EchoServer() {
    stop_ = true;
    ::shutdown(sock_, SHUT_RDWR);
    ::close(sock_);
    const int c = ConnectLoopback(port_);
    if (c >= 0) ::close(c);
    thread_.join();
  }
  int Port() const { return port_; }

 private:
  int sock_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class SshdFixture : public ::testing::Test {
 protected:
  // sshd is started once for the whole suite. A non-empty reason in skip_ makes every test skip in
  // SetUp.
  static void SetUpTestSuite() {
    skip_ = StartSshd();
  }
  // unshare runs without --fork and the script ends in exec, so pid_ is the sshd listener itself.
  // Waiting on it prevents a zombie, and deleting dir_ removes the keys, account copies and log.
  static void TearDownTestSuite() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    delete dir_;
    dir_ = nullptr;
  }

  // Empty when sshd runs; otherwise why it could not be started.
  static std::string StartSshd() {
    // Root is needed because UsePAM is off, so sshd reads the shadow hash directly. Each missing
    // prerequisite returns its reason.
    if (::geteuid() != 0) return "sshd needs root to check passwords";
    if (!std::filesystem::exists("/usr/sbin/sshd")) return "/usr/sbin/sshd is not installed";
    if (RunCapture("command -v unshare").empty()) return "unshare is not available";
    dir_ = new test::TempDir();
    const std::string d = dir_->Path();
    // The directory doubles as the account's home and holds the host key, so it must be readable
    // by sshd's other processes.
    std::filesystem::permissions(d, std::filesystem::perms(0755));
    if (std::system(("ssh-keygen -q -t ed25519 -N '' -f " + d + "/hostkey >/dev/null 2>&1").c_str()) != 0)
      return "ssh-keygen failed";
    // "-6" gives a SHA-512 crypt hash. Trailing line ends are stripped so the shadow entry stays
    // on one line.
    std::string hash = RunCapture(std::string("openssl passwd -6 '") + kPassword + "'");
    while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();
    if (hash.empty()) return "openssl passwd failed";
    std::string passwd, shadow;
    try {
      passwd = test::ReadFileBytes("/etc/passwd");
      shadow = test::ReadFileBytes("/etc/shadow");
    } catch (const std::exception& e) {
      return e.what();
    }
    // Existing files get a final newline so the appended account line does not join the last line.
    if (!passwd.empty() && passwd.back() != '\n') passwd += "\n";
    if (!shadow.empty() && shadow.back() != '\n') shadow += "\n";
    test::WriteFileBytes(d + "/passwd", passwd + kUser + ":x:4242:4242::" + d + ":/bin/sh\n");
    test::WriteFileBytes(d + "/shadow", shadow + kUser + ":" + hash + ":19000:0:99999:7:::\n");
    // The port is chosen now and written into sshd_config. Only the later poll shows whether sshd
    // really got it.
    port_ = FreeLoopbackPort();
    // The config allows password login only, for kUser only, on loopback only, with TCP forwarding
    // on, which is what the tunnel needs.
    test::WriteFileBytes(d + "/sshd_config",
                         "Port " + std::to_string(port_) +
                             "\nListenAddress 127.0.0.1\nHostKey " + d +
                             "/hostkey\nUsePAM no\nPasswordAuthentication yes\nKbdInteractiveAuthentication no\n"
                             "PubkeyAuthentication no\nAuthorizedKeysFile none\nAllowTcpForwarding yes\n"
                             "PermitRootLogin no\nStrictModes no\nAllowUsers " +
                             kUser + "\nPidFile " + d + "/sshd.pid\nLogLevel VERBOSE\n");
    // Inside the new namespace, the copies are bind-mounted over the account files and a tmpfs on
    // /run supplies /run/sshd without touching the real /run. exec keeps the process id.
    const std::string script = "mount --bind " + d + "/passwd /etc/passwd && mount --bind " + d +
                               "/shadow /etc/shadow && mount -t tmpfs tmpfs /run && mkdir -p /run/sshd && "
                               "exec /usr/sbin/sshd -D -e -f " + d + "/sshd_config";
    const std::string log = d + "/sshd.log";
    pid_ = ::fork();
    // The child sends its stdout and stderr to the log so a failed start can be reported. It exits
    // with 127 if execlp fails.
    if (pid_ == 0) {
      FILE* f = std::fopen(log.c_str(), "w");
      if (f) {
        ::dup2(fileno(f), 1);
        ::dup2(fileno(f), 2);
      }
      ::execlp("unshare", "unshare", "-m", "--propagation", "private", "sh", "-c", script.c_str(),
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The loop polls up to 100 times, 100 ms apart (10 seconds). A successful connect means sshd
    // listens. If the child has already exited, its log becomes the skip reason.
    for (int i = 0; i < 100; ++i) {
      const int s = ConnectLoopback(port_);
      if (s >= 0) {
        ::close(s);
        return std::string();
      }
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        std::string text;
        try {
          text = test::ReadFileBytes(log);
        } catch (...) {
        }
        return "sshd did not start: " + text;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "sshd did not listen within 10 seconds";
  }

  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
  }

  // Cuts the "SHA256:..." word from ssh-keygen's listing of the host key. It returns "?" when the
  // word is missing, and that value never matches.
  std::string HostFingerprint() {
    const std::string out = RunCapture("ssh-keygen -lf " + dir_->Path() + "/hostkey.pub");
    const auto b = out.find("SHA256:");
    return b == std::string::npos ? std::string("?") : out.substr(b, out.find(' ', b) - b);
  }

  void Configure(TSSHConnection& ssh, const std::string& knownHosts, int destPort) {
    ssh.Host = "127.0.0.1";
    ssh.Port = port_;
    ssh.UserName = kUser;
    ssh.Password = kPassword;
    ssh.DestPort = destPort;
    ssh.KnownHostsFile = knownHosts;
  }

  // A separate writer thread sends while this thread reads, so a large payload cannot stall with
  // both directions' buffers full. Reading stops at the sent size or at close or error, so a short
  // result shows lost bytes.
  static std::string RoundTrip(int port, const std::string& data) {
    const int s = ConnectLoopback(port);
    if (s < 0) return "<connect failed>";
    std::thread writer([&] {
      size_t off = 0;
      while (off < data.size()) {
        const ssize_t n = ::send(s, data.data() + off, data.size() - off, MSG_NOSIGNAL);
        if (n <= 0) break;
        off += size_t(n);
      }
    });
    std::string got;
    char buf[8192];
    while (got.size() < data.size()) {
      const ssize_t n = ::recv(s, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, size_t(n));
    }
    writer.join();
    ::close(s);
    return got;
  }

  test::ScopedHome home_;
  static inline std::string skip_;
  static inline test::TempDir* dir_ = nullptr;
  static inline pid_t pid_ = -1;
  static inline int port_ = 0;
};

TEST_F(SshdFixture, CarriesBytesBothWaysAndStoresAcceptedKey) {
  EchoServer echo;
  TSSHConnection ssh;
  Configure(ssh, "", echo.Port());  // default store in the application-data folder
  std::string question;
  ssh.OnConfirmHostKey = [&](const std::string& q) {
    question = q;
    return true;
  };
  ssh.Open();
  EXPECT_TRUE(ssh.IsChannelConnected());
  EXPECT_GE(ssh.LocalPort, TSSHConnection::kFirstLocalPort);
  // The question is built by HostKeyQuestion from the fingerprint and the key length; an ed25519
  // key has 256 bits.
  EXPECT_EQ(question, TSSHConnection::HostKeyQuestion(HostFingerprint(), 256));
  EXPECT_NE(question.find("Key length: 256 bits."), std::string::npos);

  // The 2 MiB payload varies its bytes by multiplying the index by 7919, so a lost, repeated or
  // reordered chunk changes the result. It runs alongside a 5000-byte exchange to use two tunnel
  // connections at once.
  std::string big(2 * 1024 * 1024, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) & 0xFF);
  EXPECT_EQ(RoundTrip(ssh.LocalPort, "hello through the tunnel"), "hello through the tunnel");
  std::string r1, r2;
  std::thread t1([&] { r1 = RoundTrip(ssh.LocalPort, big); });
  std::thread t2([&] { r2 = RoundTrip(ssh.LocalPort, std::string(5000, 'x')); });
  t1.join();
  t2.join();
  EXPECT_TRUE(r1 == big) << "received " << r1.size() << " of " << big.size() << " bytes";
  EXPECT_EQ(r2, std::string(5000, 'x'));
  ssh.Close();
  EXPECT_FALSE(ssh.IsChannelConnected());
  // After Close, the local listening port is gone.
  EXPECT_LT(ConnectLoopback(ssh.LocalPort), 0);

  // The key is now known: no question the second time, even without a handler.
  EXPECT_TRUE(test::FileExists(home_.DataHome() + "/Quernmill/ssh_known_hosts"));
  TSSHConnection again;
  Configure(again, "", echo.Port());
  // No OnConfirmHostKey is set here, so Open succeeds only because the key stored by the first
  // connection is found.
  ASSERT_NO_THROW(again.Open());
  EXPECT_EQ(RoundTrip(again.LocalPort, "again"), "again");
  again.Close();
}

TEST_F(SshdFixture, UnknownKeyWithoutHandlerIsRefusedWithFingerprint) {
  TSSHConnection ssh;
  // The test uses its own known-hosts file. Port 9 is never reached, because the host key is
  // refused before forwarding starts.
  Configure(ssh, home_.Home() + "/kh", 9);
  try {
    ssh.Open();
    FAIL() << "opened";
  } catch (const Exception& e) {
    const std::string m = e.what();
    // The error starts with kSSHPrefix and names host:port, the fingerprint and an ssh-keyscan
    // command to fetch the key.
    EXPECT_EQ(m.rfind(dbmsg::kSSHPrefix, 0), 0u) << m;
    EXPECT_NE(m.find("127.0.0.1:" + std::to_string(port_)), std::string::npos) << m;
    EXPECT_NE(m.find(HostFingerprint()), std::string::npos) << m;
    EXPECT_NE(m.find("ssh-keyscan -p " + std::to_string(port_) + " 127.0.0.1"), std::string::npos) << m;
  }
  EXPECT_FALSE(ssh.IsChannelConnected());
  // A refused key is not written to the known-hosts file.
  EXPECT_FALSE(test::FileExists(home_.Home() + "/kh"));

  // Declining in the dialog refuses too.
  ssh.OnConfirmHostKey = [](const std::string&) { return false; };
  EXPECT_THROW(ssh.Open(), Exception);
  EXPECT_FALSE(test::FileExists(home_.Home() + "/kh"));
}

TEST_F(SshdFixture, ChangedKeyIsAlwaysRefused) {
  // A different key stored for this host.
  const std::string other = home_.Home() + "/other";
  ASSERT_EQ(std::system(("ssh-keygen -q -t ed25519 -N '' -f " + other + " >/dev/null 2>&1").c_str()), 0);
  const std::string pub = test::ReadFileBytes(other + ".pub");
  const std::string kh = home_.Home() + "/kh";
  test::WriteFileBytes(kh, "[127.0.0.1]:" + std::to_string(port_) + " " + pub.substr(0, pub.rfind(' ')) + "\n");
  TSSHConnection ssh;
  Configure(ssh, kh, 9);
  bool asked = false;
  // The handler records whether it was called. A changed key must be refused without asking.
  ssh.OnConfirmHostKey = [&](const std::string&) { return asked = true; };
  try {
    ssh.Open();
    FAIL() << "opened";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("has changed"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(asked);
}

TEST_F(SshdFixture, WrongPasswordAndBusyPorts) {
  EchoServer echo;
  TSSHConnection ssh;
  Configure(ssh, home_.Home() + "/kh", echo.Port());
  ssh.OnConfirmHostKey = [](const std::string&) { return true; };
  ssh.Password = "wrong";
  EXPECT_THROW(ssh.Open(), Exception);
  ssh.Password = kPassword;

  // Twenty busy ports from the start port: no listener can be bound.
  int base = 0;
  std::vector<int> socks;
  // Up to 20 base ports, 97 apart from 40000, are tried until 20 consecutive ports all bind and
  // listen. Any failure drops that base and tries the next.
  for (int attempt = 0; attempt < 20 && socks.size() < 20; ++attempt) {
    for (int s : socks) ::close(s);
    socks.clear();
    base = 40000 + attempt * 97;
    for (int p = base; p < base + 20; ++p) {
      const int s = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(p));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 1) != 0) {
        ::close(s);
        break;
      }
      socks.push_back(s);
    }
  }
  ASSERT_EQ(socks.size(), 20u);
  // LocalPort is the first port the tunnel tries. With all 20 ports from it busy, Open throws
  // kBindListenPortError.
  ssh.LocalPort = base;
  try {
    ssh.Open();
    FAIL() << "opened";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), dbmsg::kBindListenPortError);
  }
  EXPECT_FALSE(ssh.IsChannelConnected());
  // The twentieth port free: the tunnel takes it.
  ::close(socks.back());
  ssh.LocalPort = base;
  ASSERT_NO_THROW(ssh.Open());
  EXPECT_EQ(ssh.LocalPort, base + 19);
  EXPECT_EQ(RoundTrip(ssh.LocalPort, "last port"), "last port");
  ssh.Close();
  // The closed socket is removed so it is not closed a second time.
  socks.pop_back();
  for (int s : socks) ::close(s);
}

TEST_F(SshdFixture, LostSSHConnectionStopsTheTunnel) {
  EchoServer echo;
  TSSHConnection ssh;
  Configure(ssh, home_.Home() + "/kh", echo.Port());
  ssh.OnConfirmHostKey = [](const std::string&) { return true; };
  ssh.Open();
  ASSERT_EQ(RoundTrip(ssh.LocalPort, "before"), "before");
  // End the server side of this session: every descendant of the sshd
  // listener (the per-connection monitor and its unprivileged child).
  std::vector<long> parents{pid_};
  std::vector<long> victims;
  for (size_t k = 0; k < parents.size(); ++k)
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::ifstream in(entry.path() / "stat");
      std::string line;
      if (!std::getline(in, line)) continue;
      const auto close = line.rfind(')');  // the command name may hold blanks
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 1));
      std::string state;
      long ppid = 0;
      if (rest >> state >> ppid && ppid == parents[k]) {
        // std::stol reads the process id at the start of the stat line.
        parents.push_back(std::stol(line));
        victims.push_back(std::stol(line));
      }
    }
  int killed = 0;
  for (long v : victims) killed += ::kill(static_cast<pid_t>(v), SIGKILL) == 0;
  ASSERT_GT(killed, 0);
  // The test waits up to 5 seconds (100 × 50 ms) for the tunnel to notice the lost session.
  for (int i = 0; i < 100 && ssh.IsChannelConnected(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(ssh.IsChannelConnected());
  // The tunnel closes its local listener by itself once the session is lost. Close is then still
  // called on the dead tunnel.
  EXPECT_LT(ConnectLoopback(ssh.LocalPort), 0);
  ssh.Close();
}

}  // namespace
}  // namespace qm
