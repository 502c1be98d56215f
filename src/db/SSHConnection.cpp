/*
 * Opens a password-authenticated libssh session, checks the server's host key against a
 * known-hosts file, binds a loopback listener and starts a thread that relays bytes between each
 * accepted local socket and a direct-tcpip channel. Open runs these steps in order: connect,
 * host-key check, authentication, port search, then thread start. Any failure before the thread
 * starts frees the session and throws. While the pump thread runs, it alone uses the session and
 * the forward list. Close sets the stop flag and joins the thread before it closes the listener
 * and frees the session.
 */
#include "db/SSHConnection.h"

#include <arpa/inet.h>
#include <libssh/libssh.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/Folders.h"
#include "db/Messages.h"
#include "log/Exception.h"
#include "log/Log.h"

namespace qm {
namespace {

// Guards gHandler, which any thread may set or read. The getter returns a copy, so a caller keeps
// its handler even if another one is installed meanwhile.
std::mutex gHandlerMutex;
THostKeyConfirm gHandler;

// Replaces occurrences left to right and resumes after the inserted text, so a replacement that
// contains the pattern is not expanded again.
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
  return s;
}

// Reads one SSH wire "string" (uint32 length + bytes) from blob at pos.
bool ReadWireString(const unsigned char* data, size_t len, size_t& pos, const unsigned char** out, size_t* outLen) {
  // The length is a big-endian 32-bit value. Both the length field and the body must fit inside
  // the blob; otherwise false is returned and out and outLen are left untouched.
  if (pos + 4 > len) return false;
  const size_t n = (size_t(data[pos]) << 24) | (size_t(data[pos + 1]) << 16) | (size_t(data[pos + 2]) << 8) |
                   size_t(data[pos + 3]);
  pos += 4;
  if (pos + n > len) return false;
  *out = data + pos;
  *outLen = n;
  pos += n;
  return true;
}

// Characters outside the base64 alphabet, such as '=' padding, are skipped. For example, "QQ=="
// gives Q=16, then acc=16<<6|16=1040 with 12 bits pending; the byte emitted is (1040>>4)&0xFF =
// 65, and the padding adds nothing.
std::string Base64Decode(const char* text) {
  std::string out;
  unsigned acc = 0;
  int nbits = 0;
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else continue;
    // Only the low nbits bits of acc are still pending. Older bits shifted out of the unsigned
    // value simply wrap away, because each byte taken is masked with 0xFF.
    acc = (acc << 6) | unsigned(v);
    nbits += 6;
    if (nbits >= 8) {
      nbits -= 8;
      out.push_back(static_cast<char>((acc >> nbits) & 0xFF));
    }
  }
  return out;
}

// Bits of an mpint (leading zero bytes dropped).
int MpintBits(const unsigned char* p, size_t n) {
  while (n > 0 && *p == 0) ++p, --n;
  if (n == 0) return 0;
  // Example: the bytes 00 80 lose the leading zero, leaving one byte; 0*8 plus the 8 significant
  // bits of 0x80 gives 8.
  int bits = static_cast<int>(n - 1) * 8;
  for (unsigned v = *p; v; v >>= 1) ++bits;
  return bits;
}

// Curve keys have fixed sizes by type, while RSA and DSS sizes are read from the public-key blob.
// Unlisted types, and blobs that cannot be exported or parsed, give 0.
int KeyBits(ssh_key key) {
  switch (ssh_key_type(key)) {
    case SSH_KEYTYPE_ED25519:
      return 256;
    case SSH_KEYTYPE_ECDSA_P256:
      return 256;
    case SSH_KEYTYPE_ECDSA_P384:
      return 384;
    case SSH_KEYTYPE_ECDSA_P521:
      return 521;
    case SSH_KEYTYPE_RSA:
    case SSH_KEYTYPE_DSS: {
      // RSA: string type, mpint e, mpint n. DSS: string type, mpint p, ...
      char* b64 = nullptr;
      // The exported text is the base64 form of the SSH public-key blob, so decoding it yields the
      // wire strings read below.
      if (ssh_pki_export_pubkey_base64(key, &b64) != SSH_OK || !b64) return 0;
      const std::string blob = Base64Decode(b64);
      ssh_string_free_char(b64);
      const auto* data = reinterpret_cast<const unsigned char*>(blob.data());
      const size_t len = blob.size();
      size_t pos = 0;
      const unsigned char* part = nullptr;
      size_t partLen = 0;
      int bits = 0;
      // The first read skips the type name and the second yields the first mpint. For DSS that is
      // p, whose size is the key size; for RSA it is e, so a third read fetches the modulus n.
      if (ReadWireString(data, len, pos, &part, &partLen) && ReadWireString(data, len, pos, &part, &partLen)) {
        if (ssh_key_type(key) == SSH_KEYTYPE_DSS)
          bits = MpintBits(part, partLen);
        else if (ReadWireString(data, len, pos, &part, &partLen))
          bits = MpintBits(part, partLen);
      }
      return bits;
    }
    default:
      return 0;
  }
}

// Returns the SHA-256 fingerprint in libssh's text form, or "?" when hashing or formatting fails.
// Both libssh buffers are released before returning.
std::string Fingerprint(ssh_key key) {
  unsigned char* hash = nullptr;
  size_t hlen = 0;
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hlen) != 0) return "?";
  char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hlen);
  std::string fp = text ? text : "?";
  ssh_string_free_char(text);
  ssh_clean_pubkey_hash(&hash);
  return fp;
}

// One accepted local connection and its channel.
struct Forward {
  // Becomes -1 once CloseForward runs; the pump removes such entries at the end of its pass.
  int sock = -1;
  ssh_channel channel = nullptr;
  bool sockEof = false;  // local side finished sending
};

}  // namespace

void SetHostKeyConfirmHandler(THostKeyConfirm handler) {
  std::lock_guard<std::mutex> lock(gHandlerMutex);
  gHandler = std::move(handler);
}

THostKeyConfirm GetHostKeyConfirmHandler() {
  std::lock_guard<std::mutex> lock(gHandlerMutex);
  return gHandler;
}

// Holds the state the pump thread works on. destHost, destPort and localPort are copies taken by
// Open, so the thread never reads the public fields.
struct TSSHConnection::Impl {
  ssh_session session = nullptr;
  int listenSock = -1;
  std::thread pump;
  // stop is set by Close and checked every poll round. running is true from just before the thread
  // starts until Pump returns, and is what IsChannelConnected reports.
  std::atomic<bool> stop{false};
  std::atomic<bool> running{false};
  std::vector<Forward> forwards;  // used by the pump thread only
  std::string destHost;
  int destPort = 0;
  int localPort = 0;

  void Pump();
  // Closes the channel before freeing it, then closes the local socket, resetting both handles so
  // a second call does nothing.
  void CloseForward(Forward& f) {
    if (f.channel) {
      if (ssh_channel_is_open(f.channel)) ssh_channel_close(f.channel);
      ssh_channel_free(f.channel);
      f.channel = nullptr;
    }
    if (f.sock >= 0) {
      ::close(f.sock);
      f.sock = -1;
    }
  }
};

void TSSHConnection::Impl::Pump() {
  // A single 32 KiB buffer serves both directions; each recv or channel read fills it at most once
  // before the data is passed on.
  std::vector<char> buf(32 * 1024);
  std::vector<pollfd> fds;
  int idleTicks = 0;
  while (!stop.load()) {
    fds.clear();
    // fds[0] is the listener, fds[1] the session and fds[2..] the forwards in list order. poll
    // ignores a descriptor of -1, which is how the idle session and forwards whose local side has
    // ended are left out.
    fds.push_back({listenSock, POLLIN, 0});
    // While no channel is open nobody drains the session, so it is not
    // polled then; a peek every half second notices a closed connection.
    const bool idle = forwards.empty();
    const int sessionFd = ssh_get_fd(session);
    fds.push_back({idle ? -1 : sessionFd, POLLIN, 0});
    for (auto& f : forwards) fds.push_back({f.sockEof ? -1 : f.sock, POLLIN, 0});
    ::poll(fds.data(), fds.size(), 20);
    if (stop.load()) break;
    // Once a channel is open the session descriptor is polled, so a hang-up or error on it shows
    // the link is gone.
    bool lost = !ssh_is_connected(session) || (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL));
    if (idle && !lost && ++idleTicks >= 25) {
      idleTicks = 0;
      char c;
      // MSG_PEEK leaves the byte for libssh to read. A result of 0 means the server closed the
      // connection, while EAGAIN-like errors only mean nothing is waiting.
      const ssize_t r = ::recv(sessionFd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
      lost = r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }
    if (lost) {
      // The SSH connection is gone: refuse new local connections from now on.
      GlobalLogger().Error(dbmsg::kSSHLost);
      ::close(listenSock);
      // Resetting the descriptor keeps Close from closing it again; leaving the loop then closes
      // every forward.
      listenSock = -1;
      break;
    }

    // Taken before accept can append a forward, so the loop below touches only entries that have
    // an fds slot.
    const size_t polled = fds.size() - 2;  // forwards that were polled
    if (fds[0].revents & POLLIN) {
      const int s = ::accept(listenSock, nullptr, nullptr);
      if (s >= 0) {
        Forward f;
        f.sock = s;
        f.channel = ssh_channel_new(session);
        if (f.channel &&
            ssh_channel_open_forward(f.channel, destHost.c_str(), destPort, "127.0.0.1", localPort) == SSH_OK) {
          forwards.push_back(f);
        } else {
          GlobalLogger().Error(std::string(dbmsg::kSSHChannelFailed) +
                               ssh_get_error(session));
          CloseForward(f);
        }
      }
    }
    // Local socket -> channel
    for (size_t i = 0; i < polled; ++i) {
      auto& f = forwards[i];
      const auto& p = fds[2 + i];
      // Skips forwards closed earlier in this pass or whose local side already ended. POLLHUP and
      // POLLERR also lead to recv, so the end of the socket is detected there.
      if (f.sock < 0 || f.sockEof || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::recv(f.sock, buf.data(), buf.size(), 0);
      if (n > 0) {
        if (ssh_channel_write(f.channel, buf.data(), static_cast<uint32_t>(n)) == SSH_ERROR) CloseForward(f);
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        f.sockEof = true;
        ssh_channel_send_eof(f.channel);
      }
    }
    // Channel -> local socket
    for (auto& f : forwards) {
      if (!f.channel) continue;
      for (;;) {
        // Drains everything the channel holds right now without blocking; 0 means nothing is
        // waiting.
        const int n = ssh_channel_read_nonblocking(f.channel, buf.data(), static_cast<uint32_t>(buf.size()), 0);
        if (n > 0) {
          size_t off = 0;
          while (off < size_t(n)) {
            // MSG_NOSIGNAL makes a send to a closed local peer fail with an error instead of
            // raising SIGPIPE. Any send that cannot complete closes the forward.
            const ssize_t w = ::send(f.sock, buf.data() + off, size_t(n) - off, MSG_NOSIGNAL);
            if (w <= 0) break;
            off += size_t(w);
          }
          if (off < size_t(n)) {
            CloseForward(f);
            break;
          }
          continue;
        }
        // The far side is done (or failed): everything it sent was passed on.
        if (n == SSH_ERROR || ssh_channel_is_eof(f.channel) || !ssh_channel_is_open(f.channel)) CloseForward(f);
        break;
      }
    }
    // Closed forwards are removed only here, after both loops, so fds indexes and forward
    // positions stay aligned throughout the pass.
    std::erase_if(forwards, [](const Forward& f) { return f.sock < 0; });
  }
  for (auto& f : forwards) CloseForward(f);
  forwards.clear();
  // Cleared last, after every forward is closed, so IsChannelConnected turns false only once
  // forwarding has fully ended.
  running = false;
}

TSSHConnection::TSSHConnection() : impl_(std::make_unique<Impl>()) {}

TSSHConnection::~TSSHConnection() { Close(); }

// An explicit KnownHostsFile takes precedence; otherwise "ssh_known_hosts" is appended directly to
// the application-data folder path.
std::string TSSHConnection::GetKnownHostsFile() const {
  if (!KnownHostsFile.empty()) return KnownHostsFile;
  return GetAppDataDir(kProductName) + "ssh_known_hosts";
}

// Joins the head, the fingerprint, the key length in bits and the tail, with CRLF line ends, into
// the text given to the confirmation handler.
std::string TSSHConnection::HostKeyQuestion(const std::string& fingerprint, int bits) {
  return std::string(dbmsg::kHostKeyQuestionHead) + fingerprint + ".\r\n" + dbmsg::kHostKeyQuestionLength +
         std::to_string(bits) + " bits.\r\n" + dbmsg::kHostKeyQuestionTail;
}

bool TSSHConnection::IsChannelConnected() const { return impl_->running.load(); }

// Close runs first, so reopening releases an earlier session and thread before a new one is made.
void TSSHConnection::Open() {
  Close();
  // Frees the session before throwing, so a failed step leaves no session behind. It never
  // returns, so code after a call to it runs only on success.
  auto fail = [this](const std::string& text) {
    if (impl_->session) {
      ssh_disconnect(impl_->session);
      ssh_free(impl_->session);
      impl_->session = nullptr;
    }
    throw Exception(std::string(dbmsg::kSSHPrefix) + text);
  };
  // Fills message placeholders: %host% becomes Host, a colon and Port, while %hostname% and %port%
  // give those parts separately.
  auto fill = [this](std::string text, const std::string& fp) {
    const std::string& keyName = Host;
    text = ReplaceAll(text, "%host%", keyName + ":" + std::to_string(Port));
    text = ReplaceAll(text, "%hostname%", keyName);
    text = ReplaceAll(text, "%port%", std::to_string(Port));
    text = ReplaceAll(text, "%fp%", fp);
    text = ReplaceAll(text, "%user%", UserName);
    return ReplaceAll(text, "%file%", GetKnownHostsFile());
  };

  GlobalLogger().Debug(dbmsg::kSSHOpening + UserName + "@" + Host + ":" + std::to_string(Port));
  ssh_session s = ssh_new();
  if (!s) throw Exception(std::string(dbmsg::kSSHPrefix) + "out of memory");
  impl_->session = s;
  const std::string knownHosts = GetKnownHostsFile();
  const unsigned int port = static_cast<unsigned int>(Port);
  long timeout = kTimeoutSeconds;
  bool no = false;
  // Turns off reading of SSH configuration files, so only the options set here apply. libssh takes
  // the port as unsigned int and the timeout as long, hence the local copies.
  ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &no);
  ssh_options_set(s, SSH_OPTIONS_HOST, Host.c_str());
  ssh_options_set(s, SSH_OPTIONS_PORT, &port);
  ssh_options_set(s, SSH_OPTIONS_USER, UserName.c_str());
  ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeout);
  // The same file serves as both the user and the global known-hosts file, so the host-key check
  // consults only that file.
  ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str());
  ssh_options_set(s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, knownHosts.c_str());
  if (ssh_connect(s) != SSH_OK) fail(ssh_get_error(s));

  ssh_key key = nullptr;
  if (ssh_get_server_publickey(s, &key) != SSH_OK || !key) fail(ssh_get_error(s));
  // The fingerprint and bit count are taken before the key is freed, and they are used in every
  // later message.
  const std::string fp = Fingerprint(key);
  const int bits = KeyBits(key);
  ssh_key_free(key);
  // A stored key that differs, or a stored key of another type, is refused. An unknown host is
  // accepted only when a handler answers yes, and its key is then written to the known-hosts file.
  switch (ssh_session_is_known_server(s)) {
    case SSH_KNOWN_HOSTS_OK:
      break;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
      fail(fill(dbmsg::kHostKeyChanged, fp));
      break;
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN: {
      // The connection's own handler takes precedence over the process-wide one.
      THostKeyConfirm ask = OnConfirmHostKey ? OnConfirmHostKey : GetHostKeyConfirmHandler();
      if (!ask) fail(fill(dbmsg::kHostKeyUnknownNoAsk, fp));
      if (!ask(HostKeyQuestion(fp, bits))) fail(fill(dbmsg::kHostKeyRejected, fp));
      if (ssh_session_update_known_hosts(s) != SSH_OK) fail(ssh_get_error(s));
      GlobalLogger().Info(dbmsg::kSSHKeyStored + Host + dbmsg::kSSHKeyStored2 + fp);
      break;
    }
    case SSH_KNOWN_HOSTS_ERROR:
    default:
      fail(ssh_get_error(s));
  }

  // A null user name makes libssh use the user set with SSH_OPTIONS_USER. The libssh detail goes
  // only to the debug log; the user sees the filled message.
  if (ssh_userauth_password(s, nullptr, Password.c_str()) != SSH_AUTH_SUCCESS) {
    GlobalLogger().Debug(std::string(dbmsg::kSSHAuthDetail) + ssh_get_error(s));
    fail(fill(dbmsg::kSSHAuthFailed, fp));
  }

  // The first free local port from LocalPort, at most kPortTries ports.
  const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) fail(std::strerror(errno));
  int found = -1;
  // The same socket is tried on LocalPort, LocalPort+1 and so on, for up to kPortTries ports,
  // stopping past 65535. For example, with 4217 taken, 4218 is used if free. Only the loopback
  // address is bound, so only local processes can connect.
  for (int i = 0; i < kPortTries && found < 0; ++i) {
    const int candidate = LocalPort + i;
    if (candidate > 65535) break;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(candidate));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(sock, 16) == 0)
      found = candidate;
  }
  if (found < 0) {
    ::close(sock);
    if (impl_->session) {
      ssh_disconnect(impl_->session);
      ssh_free(impl_->session);
      impl_->session = nullptr;
    }
    throw Exception(dbmsg::kBindListenPortError);
  }
  // LocalPort is rewritten with the port actually bound, which GetLocalPort then reports.
  LocalPort = found;
  impl_->listenSock = sock;
  impl_->destHost = Host;
  impl_->destPort = DestPort;
  impl_->localPort = LocalPort;
  // Both flags are set before the thread starts, so IsChannelConnected is already true when Open
  // returns.
  impl_->stop = false;
  impl_->running = true;
  impl_->pump = std::thread([this] { impl_->Pump(); });
  GlobalLogger().Debug(dbmsg::kSSHListening + std::to_string(LocalPort) + " for port " +
                       std::to_string(DestPort));
}

// The pump is stopped and joined before the listener and session it uses are released. Each step
// checks its handle first, so Close on an unopened connection changes nothing.
void TSSHConnection::Close() {
  if (impl_->pump.joinable()) {
    impl_->stop = true;
    impl_->pump.join();
  }
  impl_->running = false;
  if (impl_->listenSock >= 0) {
    ::close(impl_->listenSock);
    impl_->listenSock = -1;
  }
  if (impl_->session) {
    ssh_disconnect(impl_->session);
    ssh_free(impl_->session);
    impl_->session = nullptr;
  }
}

}  // namespace qm
