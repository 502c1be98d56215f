/*
 * Carries out the logon of one database side. The constructor builds the kind's provider, the
 * connection, the SSH tunnel object and the logon options, and lets the options prepare the
 * connection before any logon. Every logon path first copies the options into both connections
 * through ApplyToConnections, then may open the tunnel and point the connection at its local port,
 * and then connects. Section and parameter logons connect through ConnectCreatingWhenAsked and
 * call AfterConnect on success. The message handler and the dialog factory are process-wide and
 * share one mutex.
 */
#include "db/DBLogon.h"

#include <algorithm>
#include <mutex>

#include "db/DBHelper.h"
#include "db/Messages.h"
#include "log/Log.h"
#include "base/DBKind.h"
#include "access/UniProvider.h"
#include "access/UniQuery.h"

namespace qm {
namespace {

// Guards both gMessageHandler and gLogonFormFactory below.
std::mutex gMessageMutex;
std::function<void(const std::string&)> gMessageHandler;
TDBLogon::TLogonFormFactory gLogonFormFactory;

// The handler is copied under the lock and called after releasing it, so a handler that calls
// SetMessageHandler does not block on this non-recursive mutex.
void ShowMessage(const std::string& text) {
  std::function<void(const std::string&)> h;
  {
    std::lock_guard<std::mutex> lock(gMessageMutex);
    h = gMessageHandler;
  }
  if (h)
    h(text);
  else
    GlobalLogger().Error(text);
}

}  // namespace

void TDBLogon::SetMessageHandler(std::function<void(const std::string&)> handler) {
  std::lock_guard<std::mutex> lock(gMessageMutex);
  gMessageHandler = std::move(handler);
}

void TDBLogon::SetLogonFormFactory(TLogonFormFactory factory) {
  std::lock_guard<std::mutex> lock(gMessageMutex);
  gLogonFormFactory = std::move(factory);
}

TDBLogon::TDBLogon(const DatabaseKind& kind) : DBType(kind.Name()) {
  Provider = kind.NewProvider();
  Connection = std::make_unique<TUniConnection>();
  Connection->LoginPrompt = false;
  Connection->SetKind(kind);
  SSHConnection = std::make_unique<TSSHConnection>();
  LogonOption = kind.NewLogonOption();
  LogonOption->PrepareConnection(*Connection);
}

// The dialog goes first because it holds non-owning pointers to the connection, the tunnel and the
// options. The connection is closed and freed last.
TDBLogon::~TDBLogon() {
  LogonForm.reset();
  LogonOption.reset();
  if (SSHConnection) SSHConnection->Close();
  SSHConnection.reset();
  Provider.reset();
  if (Connection) Connection->Close();
  Connection.reset();
}

// The factory runs only once, and logon, tunnel and options are handed over only then. The
// connection is handed over again on every call. A missing factory, or one that returns null,
// raises NoLogonDialog.
TDBLogonForm* TDBLogon::GetLogonForm() {
  if (!LogonForm) {
    TLogonFormFactory factory;
    {
      std::lock_guard<std::mutex> lock(gMessageMutex);
      factory = gLogonFormFactory;
    }
    if (factory) LogonForm = factory(DBType);
    if (!LogonForm) throw Exception(dbmsg::NoLogonDialog(DBType));
    LogonForm->SetLogon(this);
    LogonForm->SetSSHConnection(SSHConnection.get());
    LogonForm->SetLogonOption(LogonOption.get());
  }
  LogonForm->SetConnection(Connection.get());
  return LogonForm.get();
}

void TDBLogon::ConnectCreatingWhenAsked() {
  if (ReadOnly)
    Connection->SpecificOptions.SetValue("ReadOnly", "True");
  else
    Connection->SpecificOptions.Remove("ReadOnly");
  // This clears the member itself, so the flag stays off for later calls on this logon.
  if (ReadOnly) CreateMissingDatabase = false;
  if (CreateMissingDatabase) LogonOption->PrepareTargetConnection(*Connection);
  if (!CreateMissingDatabase) {
    Connection->Connect();
    return;
  }
  // Only this connect may create the file; later reconnects must not create
  // one for a path that vanished.
  Connection->SpecificOptions.SetValue("ForceCreateDatabase", "True");
  // The option is removed on both the failure and the success path. Otherwise a later Connect,
  // such as the one in EnsureConnected, would still carry it.
  try {
    Connection->Connect();
  } catch (...) {
    Connection->SpecificOptions.Remove("ForceCreateDatabase");
    throw;
  }
  Connection->SpecificOptions.Remove("ForceCreateDatabase");
}

bool TDBLogon::LogonFromIni(const std::string& fileName, const std::string& section) {
  LogonOption->LoadFromIni(fileName, section);
  // The flag is recomputed on every logon, so it always describes the latest one.
  PasswordFromFallback = LogonOption->Password.empty() && !FallbackPassword.empty();
  if (PasswordFromFallback) LogonOption->Password = FallbackPassword;
  LogonOption->ApplyToConnections(*Connection, *SSHConnection);
  if (LogonOption->UseSSH) {
    try {
      // The tunnel's destination must be taken from Port before Port is replaced by the tunnel's
      // local port.
      SSHConnection->DestPort = Connection->Port;
      SSHConnection->Open();
      Connection->Server = "127.0.0.1";
      Connection->Port = SSHConnection->LocalPort;
    } catch (const std::exception& e) {
      throw Exception(dbmsg::kIniLogonFailed + Connection->Database + dbmsg::kAtSSHConnect + e.what());
    }
  }
  try {
    ConnectCreatingWhenAsked();
  } catch (const std::exception& e) {
    throw Exception(dbmsg::kIniLogonFailed + Connection->Database + ". " + e.what());
  }
  // Any failure has already thrown, so AfterConnect runs only after a connect that did not raise.
  const bool ok = Connection->Connected();
  LogonOption->AfterConnect(*Connection);
  return ok;
}

bool TDBLogon::LogonFromParams(const TParamList& params) {
  LogonOption->LoadFromParams(params);
  PasswordFromFallback = LogonOption->Password.empty() && !FallbackPassword.empty();
  if (PasswordFromFallback) LogonOption->Password = FallbackPassword;
  LogonOption->ApplyToConnections(*Connection, *SSHConnection);
  try {
    ConnectCreatingWhenAsked();
  } catch (const std::exception& e) {
    throw Exception(dbmsg::kCmdLogonFailed + Connection->Database + ". " + e.what());
  }
  const bool ok = Connection->Connected();
  LogonOption->AfterConnect(*Connection);
  return ok;
}

bool TDBLogon::LogonFromDialog(const std::string& role, const std::function<void(TUniConnection&)>& connect) {
  if (!ConnectFromDialog(connect)) return false;
  RememberDialogLogon(role);
  return true;
}

// Unlike the section and parameter logons, this path uses no fallback password and no
// create-on-connect, and it raises errors unwrapped.
bool TDBLogon::ConnectFromDialog(const std::function<void(TUniConnection&)>& connect) {
  LogonOption->ApplyToConnections(*Connection, *SSHConnection);
  if (LogonOption->UseSSH) {
    SSHConnection->DestPort = Connection->Port;
    SSHConnection->Open();
    Connection->Server = "127.0.0.1";
    Connection->Port = SSHConnection->LocalPort;
  }
  if (connect)
    connect(*Connection);
  else
    Connection->Connect();
  return Connection->Connected();
}

void TDBLogon::RememberDialogLogon(const std::string& role) {
  // The key comes from the connection's current Username, Server, Port and Database.
  const std::string key = GetConnectionKey();
  try {
    LogonOption->SaveToRegistry(key);
    LogonOption->SetLastLogon(key, role);
  } catch (const std::exception& e) {
    // The logon stands; only remembering it failed (a damaged settings
    // store is never written over), and the user is told why.
    GlobalLogger().Error(dbmsg::kLogonNotRemembered + std::string(e.what()));
  }
  GlobalLogger().Debug(LogonOption->GetDescription());
}

// The dialect is asked for its test statement. When that statement is not empty, a successful Open
// counts as working; otherwise the connected state decides. Any error from the dialect lookup or
// from the reconnect is shown rather than raised.
bool TDBLogon::EnsureConnected() {
  bool working = false;
  try {
    auto helper = NewDBHelperFor(Connection.get());
    const std::string test = helper->GetTestSql();
    if (!test.empty()) {
      try {
        TUniQuery q(Connection.get());
        q.SetSQL(test);
        q.Open();
        working = true;
      } catch (const std::exception&) {
        // The answer itself: a connection that cannot run the test query is
        // not working and is opened again by the caller.
        working = false;
      }
    } else {
      working = Connection->Connected();
    }
    if (!working) Connection->Connect();
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
  return Connection->Connected();
}

// The connection is closed before the tunnel it may run through.
void TDBLogon::Disconnect() {
  Connection->Close();
  SSHConnection->Close();
}

bool TDBLogon::IsConnected() const { return Connection->Connected(); }

std::string TDBLogon::GetConnectionKey() const { return LogonOption->GetConnectionKey(*Connection); }

}  // namespace qm
