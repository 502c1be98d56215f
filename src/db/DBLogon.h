#pragma once
// TDBLogon: the logon of one database side. Owns the connection, the kind's
// logon options, the SSH tunnel, the kind's data-access provider object and
// (created when first asked for) the kind's logon dialog.
#include <functional>
#include <memory>
#include <string>

#include "db/DBLogonForm.h"
#include "base/DatabaseKind.h"
#include "db/LogonOption.h"
#include "db/SSHConnection.h"
#include "access/UniConnection.h"
#include "access/UniProvider.h"

namespace qm {

class TDBLogon {
 public:
  // Makes the kind's provider and logon options; the kind outlives the logon.
  explicit TDBLogon(const DatabaseKind& kind);
  ~TDBLogon();
  TDBLogon(const TDBLogon&) = delete;
  TDBLogon& operator=(const TDBLogon&) = delete;

  // Logon from a session-file section; raises "Can not via ini login
  // database <db>. <message>" (". At SSH connect: " for tunnel errors).
  bool LogonFromIni(const std::string& fileName, const std::string& section);
  // Logon from command-line parameters (never opens the tunnel); raises
  // "Can not via cmd login database <db>. <message>".
  bool LogonFromParams(const TParamList& params);
  // The option side of a logon through the dialog, after the dialog copied
  // its controls into the options: ApplyToConnections; when UseSSH, open the
  // tunnel to the connection's port and point the connection at it; connect
  // (through connect when given, as a kind's dialog may, else Connect);
  // when connected, remember the logon under its connection key in the
  // recent-logons list and as the last logon of role, and log the options'
  // description. Errors propagate; nothing is remembered then.
  bool LogonFromDialog(const std::string& role, const std::function<void(TUniConnection&)>& connect = {});
  // The same in two halves, for a dialog that connects on a worker thread
  // and may give up waiting: ConnectFromDialog applies the options, opens
  // the tunnel and connects, and writes no settings; RememberDialogLogon,
  // called on the window's thread after a connect that stands (not
  // cancelled), remembers it and logs the options' description.
  bool ConnectFromDialog(const std::function<void(TUniConnection&)>& connect = {});
  void RememberDialogLogon(const std::string& role);
  // Checks the connection (the kind's test statement, else the connected
  // state) and reopens it when needed. Never raises: a failed reopen is
  // shown through the message handler and false returned.
  bool EnsureConnected();
  // Closes the connection and stops the SSH tunnel.
  void Disconnect();
  bool IsConnected() const;
  // The kind's dialog (created on first use), handed the connection, the
  // SSH connection and the options.
  TDBLogonForm* GetLogonForm();
  TDBLogonOption* GetLogonOption() const { return LogonOption.get(); }
  TUniConnection* GetConnection() const { return Connection.get(); }
  TSSHConnection* GetSSHConnection() const { return SSHConnection.get(); }
  std::string GetConnectionKey() const;
  const std::string& GetDBType() const { return DBType; }

  // Connect, with "ForceCreateDatabase" for this connect only when
  // CreateMissingDatabase is set (a load target: the kind's
  // PrepareTargetConnection runs first).
  void ConnectCreatingWhenAsked();

  // Makes the logon dialog of a kind (by its name). The desktop installs one
  // at start; without it a logon has no dialog.
  using TLogonFormFactory = std::function<std::unique_ptr<TDBLogonForm>(const std::string& kind)>;
  static void SetLogonFormFactory(TLogonFormFactory factory);

  // Shows an error to the user (the window run installs a message box);
  // by default the text goes to the global logger at error level.
  static void SetMessageHandler(std::function<void(const std::string&)> handler);

  // Logons from a session section or parameters create a database that
  // does not exist yet, where the kind can (an SQLite target file); the
  // connection's DatabaseCreated tells whether it did.
  bool CreateMissingDatabase = false;
  // The logon only reads (a check, plan or verify): the database is opened
  // read-only where the kind can, and nothing is created or changed.
  bool ReadOnly = false;
  // The password of a logon from a session section or parameters that
  // brings none of its own (the command line fills it from the
  // environment). Never stored or shown.
  std::string FallbackPassword;
  // The last logon's password is FallbackPassword (it came from outside the
  // logon's own values): it is never written to a file.
  bool PasswordFromFallback = false;

  std::string DBType;
  std::unique_ptr<TUniProvider> Provider;
  std::unique_ptr<TSSHConnection> SSHConnection;
  std::unique_ptr<TDBLogonForm> LogonForm;
  std::unique_ptr<TDBLogonOption> LogonOption;
  std::unique_ptr<TUniConnection> Connection;
};

}  // namespace qm
