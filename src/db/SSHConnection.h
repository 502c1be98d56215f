#pragma once
// The SSH tunnel of a logon: an SSH client authenticated by password, a
// local listener on 127.0.0.1 and, for every connection accepted there, a
// direct-tcpip channel to DestPort on the SSH host. A background thread
// carries the bytes while the tunnel is open.
//
// Host keys are checked against a known-hosts file in the application-data
// folder. An unknown key is shown to the host-key confirmation handler (the
// window run installs one); without a handler the tunnel is refused with a
// message naming the host, the fingerprint and how to accept the key. A key
// that differs from the stored one is always refused.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace qm {

// Receives the confirmation question; returns true to accept the key.
using THostKeyConfirm = std::function<bool(const std::string& question)>;
// The process-wide handler (none by default: the command-line run).
void SetHostKeyConfirmHandler(THostKeyConfirm handler);
THostKeyConfirm GetHostKeyConfirmHandler();

class TSSHConnection {
 public:
  static constexpr int kFirstLocalPort = 4217;
  static constexpr int kPortTries = 20;
  static constexpr int kTimeoutSeconds = 15;

  TSSHConnection();
  ~TSSHConnection();
  TSSHConnection(const TSSHConnection&) = delete;
  TSSHConnection& operator=(const TSSHConnection&) = delete;

  std::string Host;
  int Port = 22;
  std::string UserName;
  std::string AuthenticationKind = "Password";
  std::string Password;
  int LocalPort = kFirstLocalPort;
  int DestPort = 0;
  // Overrides the process-wide handler for this connection when set.
  THostKeyConfirm OnConfirmHostKey;
  // Known-hosts file; the application-data folder's "ssh_known_hosts" when empty.
  std::string KnownHostsFile;

  // Connects, checks the host key, authenticates, listens on the first free
  // local port from LocalPort and starts forwarding. Raises qm::Exception.
  void Open();
  // Stops forwarding, then disconnects the client. Safe when not open.
  void Close();
  bool IsChannelConnected() const;
  int GetLocalPort() const { return LocalPort; }
  std::string GetKnownHostsFile() const;

  // "The authenticity of server can not be verified. ..." for a key.
  static std::string HostKeyQuestion(const std::string& fingerprint, int bits);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm
