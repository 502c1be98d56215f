/*
 * Implements the connection, the binding of its clients and the one-row fallback for array
 * execution. Clients register through SetConnection, which calls Attach and Detach. Close tells
 * each client through ConnectionClosing before the provider session is dropped. Connect builds a
 * provider for the current kind and opens a new session. It publishes that session under
 * interruptMutex_, so Interrupt from another thread reaches either the connecting or the open
 * session. Progress calls are wrapped to count into inProgress_, which makes Close and Connect
 * hold back under a running statement. Transactions take and give back an optional shared write
 * turn.
 */
#include "access/UniConnection.h"

#include <algorithm>
#include <utility>

#include "log/Exception.h"
#include "log/Log.h"
#include "access/Messages.h"

namespace qm {

// Fallback for providers without row-level results: only a single row at index 0 is run. Its
// failure becomes row error 0 and still counts as one row executed, while a lost connection
// propagates. For example, count 3 raises kRowErrorsNotSupported.
int TUniProviderStatement::ExecuteRows(const std::vector<TUniParam*>& params, int first, int count,
                                       std::vector<TUniRowError>& errors) {
  if (count <= 0) return 0;
  if (count != 1 || first != 0) throw Exception(uni_msg::kRowErrorsNotSupported);
  try {
    Execute(params, 1);
  } catch (const EUniConnectionLost&) {
    throw;
  } catch (const std::exception& e) {
    errors.push_back(RowErrorOf(0, e));
  }
  return 1;
}

// ---- TUniConnectionClient ----

TUniConnectionClient::~TUniConnectionClient() {
  if (connection_) connection_->Detach(this);
}

void TUniConnectionClient::SetConnection(TUniConnection* connection) {
  if (connection_ == connection) return;
  // Lets the client release what it holds on the old connection before it is unbound.
  ConnectionClosing();
  if (connection_) connection_->Detach(this);
  connection_ = connection;
  if (connection_) connection_->Attach(this);
}

// ---- TUniConnection ----

TUniConnection::~TUniConnection() {
  Close();
  // Clients still attached keep pointers to this object; clearing them makes their destructor skip
  // Detach.
  for (TUniConnectionClient* c : clients_) c->connection_ = nullptr;
}

void TUniConnection::Attach(TUniConnectionClient* client) { clients_.push_back(client); }

void TUniConnection::Detach(TUniConnectionClient* client) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

void TUniConnection::SetKind(const DatabaseKind& kind) {
  kind_ = &kind;
  ProviderName = kind.ProviderName();
}

void TUniConnection::Connect() {
  // A new connection would replace the one a statement runs on.
  if (InStatement()) throw Exception(uni_msg::kBusy);
  Close();
  if (!kind_) throw Exception(uni_msg::kProviderNotDefined);
  // The provider is kept across Connects and rebuilt only when SetKind has changed the kind.
  if (!provider_ || providerKind_ != kind_) {
    provider_.reset();
    provider_ = kind_->NewProvider();
    providerKind_ = kind_;
  }
  TUniConnectParams params;
  params.Server = Server;
  params.Port = Port;
  params.Username = Username;
  params.Password = Password;
  params.Database = Database;
  params.SpecificOptions = SpecificOptions;
  auto conn = provider_->CreateConnection();
  // Only a session whose open can be interrupted is published before Open, so Interrupt can reach
  // it while Open blocks.
  if (conn->InterruptsOpen()) {
    std::lock_guard<std::mutex> lock(interruptMutex_);
    connecting_ = conn.get();
  }
  // Clears connecting_ on every way out of Open, including an exception, before conn is destroyed
  // at the end of Connect.
  struct TConnectingEnd {
    TUniConnection& c;
    ~TConnectingEnd() {
      std::lock_guard<std::mutex> lock(c.interruptMutex_);
      c.connecting_ = nullptr;
    }
  };
  {
    TConnectingEnd end{*this};
    conn->Open(params);
  }
  // Handlers installed earlier, even while closed, are carried over to the new session.
  if (progress_) conn->SetProgressHandler(ProgressCall());
  if (wait_) conn->SetWaitHandler(wait_);
  {
    std::lock_guard<std::mutex> lock(interruptMutex_);
    conn_ = std::move(conn);
  }
  inTransaction_ = false;
}

void TUniConnection::Interrupt() {
  std::lock_guard<std::mutex> lock(interruptMutex_);
  // The lock keeps Connect and Close from replacing or resetting the pointer while its Interrupt
  // runs.
  if (connecting_)
    connecting_->Interrupt();
  else if (conn_)
    conn_->Interrupt();
}

bool TUniConnection::SetWaitHandler(std::function<bool()> handler) {
  wait_ = std::move(handler);
  // The handler is kept even when closed and is installed at the next Connect.
  return conn_ ? conn_->SetWaitHandler(wait_) : false;
}

bool TUniConnection::SetProgressHandler(std::function<bool()> handler) {
  progress_ = std::move(handler);
  return conn_ ? conn_->SetProgressHandler(ProgressCall()) : false;
}

std::function<bool()> TUniConnection::ProgressCall() {
  if (!progress_) return {};
  // The wrapper holds its own copy of the handler; SetProgressHandler installs a new wrapper after
  // each change.
  return [this, handler = progress_] {
    // Raises inProgress_ for the length of the handler call, also when the handler throws;
    // InStatement reads this count.
    struct TCount {
      int& n;
      explicit TCount(int& count) : n(count) { ++n; }
      ~TCount() { --n; }
    } count(inProgress_);
    // A stop asked for by Close is used up by the statement it stops.
    const bool stop = handler();
    // The handler is always called. std::exchange clears the stop asked for by Close, so that stop
    // ends a single statement. For example, after a Close under a statement, the next call returns
    // true and later calls depend only on the handler.
    return std::exchange(stopStatement_, false) || stop;
  };
}

void TUniConnection::Close() {
  if (!conn_) return;
  if (InStatement()) {
    // Closing under the running statement would free what the engine is
    // working with: the statement is stopped and the connection stays.
    stopStatement_ = true;
    GlobalLogger().Info(uni_msg::kCloseWhileBusy);
    return;
  }
  stopStatement_ = false;
  // Copy: a client may detach itself while being told.
  const std::vector<TUniConnectionClient*> clients = clients_;
  for (TUniConnectionClient* c : clients) {
    try {
      c->ConnectionClosing();
    } catch (const std::exception& e) {
      // The connection is closed anyway, and the query with it.
      GlobalLogger().Error(std::string(uni_msg::kClientCloseFailed) + e.what());
    }
  }
  // The session is closed before conn_ is reset under the lock, so Interrupt never sees a freed
  // session.
  conn_->Close();
  {
    std::lock_guard<std::mutex> lock(interruptMutex_);
    conn_.reset();
  }
  inTransaction_ = false;
  // Gives back a turn held by a transaction that the close ended.
  ReleaseWriteTurn();
}

void TUniConnection::ReleaseWriteTurn() {
  // The turn stays held while the session still reports an open transaction.
  if (turnHeld_ && !(conn_ && conn_->TransactionActive())) {
    turnHeld_ = false;
    writeTurn_->Give();
  }
}

TUniProviderConnection& TUniConnection::ProviderConnection() {
  if (!conn_) throw Exception(uni_msg::kNotConnected);
  return *conn_;
}

void TUniConnection::StartTransaction() {
  auto& c = ProviderConnection();
  if (InTransaction()) throw Exception(uni_msg::kTransactionActive);
  // Another connection of the file writes until its transaction ends.
  if (writeTurn_ && !turnHeld_) {
    writeTurn_->Take();
    turnHeld_ = true;
  }
  try {
    c.StartTransaction();
  } catch (...) {
    ReleaseWriteTurn();
    throw;
  }
  inTransaction_ = true;
}

void TUniConnection::Commit() {
  auto& c = ProviderConnection();
  // InTransaction also asks the session, so the local flag is cleared when the engine has already
  // ended the transaction.
  if (!InTransaction()) {
    inTransaction_ = false;
    throw Exception(uni_msg::kTransactionNotActive);
  }
  c.Commit();
  inTransaction_ = false;
  ReleaseWriteTurn();
}

void TUniConnection::Rollback() {
  auto& c = ProviderConnection();
  if (!InTransaction()) {
    inTransaction_ = false;
    throw Exception(uni_msg::kTransactionNotActive);
  }
  // The flag is cleared before the rollback, so a failing rollback still leaves no transaction
  // marked. Commit clears it only after it succeeds.
  inTransaction_ = false;
  c.Rollback();
  ReleaseWriteTurn();
}

std::string TUniConnection::ServerVersion() { return ProviderConnection().ServerVersion(); }

int64_t TUniConnection::ExecSQL(std::string_view sql) {
  auto& c = ProviderConnection();
  auto stmt = c.Prepare(sql, {});
  static const std::vector<TUniParam*> kNoParams;
  stmt->Execute(kNoParams, 1);
  const int64_t n = stmt->RowsAffected();
  // RowsAffected is read before Reset, which may clear it.
  stmt->Reset();
  return n;
}

}  // namespace qm
