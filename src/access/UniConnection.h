#pragma once
// A database connection of the data-access layer.
//
//   TUniConnection c;
//   c.SetKind(SqliteKind());
//   c.Database = "/data/shop.db";
//   c.Connect();                 // raises qm::Exception on failure
//   c.StartTransaction(); ... c.Commit();
//
// The connection's database kind makes its provider when connecting; the
// kind also gives the dialect and dictionary of whoever works on the
// connection. Settings are read at Connect; changing them later takes effect
// at the next Connect.
//
// Queries, scripts and metadata lists bound to a connection are told when it
// closes: their open cursors and prepared statements are released, so they
// never outlive the engine session. Destroying the connection first is
// allowed; bound objects then have no connection.
//
// Not thread-safe: one thread uses a connection and its queries. The one
// exception is Interrupt, which another thread may call at any time.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/DatabaseKind.h"
#include "base/NameValueList.h"
#include "access/UniProvider.h"
#include "access/WriteTurn.h"

namespace qm {

class TUniConnection;

// Something bound to a connection (query, script, metadata list).
class TUniConnectionClient {
 public:
  virtual ~TUniConnectionClient();
  TUniConnection* Connection() const { return connection_; }
  // Binds to connection (nullptr unbinds); closes what was open.
  void SetConnection(TUniConnection* connection);

 protected:
  // The connection is about to close: release cursors and statements.
  virtual void ConnectionClosing() = 0;

 private:
  friend class TUniConnection;
  TUniConnection* connection_ = nullptr;
};

class TUniConnection {
 public:
  TUniConnection() = default;
  ~TUniConnection();
  TUniConnection(const TUniConnection&) = delete;
  TUniConnection& operator=(const TUniConnection&) = delete;

  // The database kind; also sets ProviderName to the kind's provider name.
  void SetKind(const DatabaseKind& kind);
  // Null until SetKind.
  const DatabaseKind* Kind() const { return kind_; }

  std::string ProviderName;  // "SQLite", "Oracle": set by SetKind
  std::string Server;
  int Port = 0;
  std::string Username;
  std::string Password;
  std::string Database;
  // Provider-specific options as name=value texts, in the order set.
  TNameValueList SpecificOptions;
  // Kept for callers that set it; the layer never asks for a login.
  bool LoginPrompt = false;

  // Opens the connection (closing it first when open). Raises:
  //  - "Provider name is not defined" when no kind was set,
  //  - the provider's error.
  void Connect();
  void Open() { Connect(); }
  // Closes; rolls back an open transaction; never raises. Called from the
  // progress handler, that is under a statement that runs now, it closes
  // nothing: the statement is stopped instead (it fails with the engine's
  // message) and the connection stays open, so the caller sees Connected()
  // and tries again once the statement has ended.
  void Close();
  bool Connected() const { return conn_ != nullptr; }
  // The connection is open and its Connect created the database.
  bool DatabaseCreated() const { return conn_ && conn_->CreatedDatabase(); }

  // Explicit transaction; outside one each statement commits by itself.
  // StartTransaction raises "Transaction is already active" when one is
  // open; Commit and Rollback raise "Transaction is not active" without one.
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return inTransaction_ && conn_ && conn_->TransactionActive(); }

  // The engine's version text; raises when not connected.
  std::string ServerVersion();

  // Runs one statement without parameters and returns the rows it changed.
  int64_t ExecSQL(std::string_view sql);

  // Asks the statement now running on this connection to stop; it fails
  // with the engine's message. Safe from another thread or from the
  // progress handler; does nothing when closed or idle. SQLite: while a
  // result is still open (not read to its end nor closed) the interrupt
  // also hits statements started before that result closes, so a caller on
  // the connection's own thread stops a statement by returning true from
  // the progress handler instead. While Connect runs on another thread, an
  // engine that can stop a connect (Oracle: an unreachable server, a logon
  // that hangs) is stopped too and Connect fails with its message; the
  // others finish the connect.
  void Interrupt();
  // Installs (empty: removes) a handler called now and then while a
  // statement runs inside the engine, also across a later Connect; a
  // handler returning true interrupts the statement. False when the
  // connection is closed or its provider cannot call back during a
  // statement (SQLite can, Oracle cannot: there a statement is stopped only
  // by Interrupt).
  bool SetProgressHandler(std::function<bool()> handler);
  // Installs (empty: removes) a handler called while a statement waits for
  // a lock of another connection, also across a later Connect; true ends
  // the wait (see TUniProviderConnection::SetWaitHandler).
  bool SetWaitHandler(std::function<bool()> handler);
  // See TUniProviderConnection::SetBulkWrite; nothing when closed.
  void SetBulkWrite(bool on) {
    if (conn_) conn_->SetBulkWrite(on);
  }
  // True while a statement runs and its progress handler is being called
  // (the only way code on the connection's thread runs meanwhile).
  bool InStatement() const { return inProgress_ > 0; }

  // The provider's session; raises "Connection is not active" when closed.
  TUniProviderConnection& ProviderConnection();
  // Connections of one database file that take turns writing (items run at
  // once into one SQLite file): each transaction holds the turn from
  // StartTransaction until it ends, so no connection of the turn ever
  // finds the file locked by another at a write; turns are taken in the
  // order they are asked for. Null: no turns.
  void SetWriteTurn(std::shared_ptr<TWriteTurn> turn) { writeTurn_ = std::move(turn); }

 private:
  friend class TUniConnectionClient;
  void Attach(TUniConnectionClient* client);
  void Detach(TUniConnectionClient* client);

  const DatabaseKind* kind_ = nullptr;
  const DatabaseKind* providerKind_ = nullptr;
  std::unique_ptr<TUniProvider> provider_;
  std::unique_ptr<TUniProviderConnection> conn_;
  // Guards conn_ and connecting_ against Interrupt from another thread
  // (the connection's own thread only takes it to change them).
  std::mutex interruptMutex_;
  TUniProviderConnection* connecting_ = nullptr;  // during Connect's open
  bool inTransaction_ = false;
  std::function<bool()> progress_;
  std::function<bool()> wait_;
  // What the provider calls: progress_, counted in inProgress_, and the
  // stop that a Close under the statement asked for.
  std::function<bool()> ProgressCall();
  int inProgress_ = 0;
  bool stopStatement_ = false;
  std::vector<TUniConnectionClient*> clients_;
  std::shared_ptr<TWriteTurn> writeTurn_;
  bool turnHeld_ = false;
  // Gives the turn back once no transaction is open.
  void ReleaseWriteTurn();
};

}  // namespace qm
