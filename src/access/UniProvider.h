#pragma once
// The provider interface under the data-access layer.
//
// A provider is the part of the layer that talks to one database engine.
// Each database kind makes its provider (DatabaseKind::NewProvider); a
// connection gets it from the kind it was given.
//
// Contract for every provider object below:
//  - Errors are raised as qm::Exception with a message a user can act on
//    (the engine's message; for file databases it names the file).
//  - Objects are used by one thread at a time.
//  - The per-row path (Execute of a prepared statement, Fetch, reading a
//    value) allocates nothing it can reuse and never prepares again.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/NameValueList.h"
#include "log/Exception.h"
#include "base/ClassName.h"
#include "base/FieldType.h"
#include "access/UniParam.h"

namespace qm {

// One failed row of an array execution: its array row and the engine's
// message for it.
struct TUniRowError {
  int Row = 0;
  std::string Message;
  // The row could not run because another connection held the database
  // locked for longer than the connection waits (EUniBusy).
  bool Busy = false;
  // The row could not run because of the database as a whole, not its
  // values (EUniTargetFailed, Busy included): no further row can run.
  bool TargetFailed = false;
};

// Raised when the session with the engine is gone (not merely one statement
// or row failed): nothing since the last commit survives. The message is the
// engine's own text.
class EUniConnectionLost : public Exception {
 public:
  using Exception::Exception;
};

// Raised when a statement could not run because of the database as a whole
// rather than the statement's values: the file or its folder is read-only,
// a disk I/O error, a full disk, a damaged file. Every further row would
// fail the same way.
class EUniTargetFailed : public Exception {
 public:
  using Exception::Exception;
};

// Raised when a statement could not run because another connection held the
// database locked for longer than the connection's busy timeout. Nothing is
// wrong with the statement or its values; the transaction stays open.
class EUniBusy : public EUniTargetFailed {
 public:
  using EUniTargetFailed::EUniTargetFailed;
};

// The row error of a statement that failed with e.
inline TUniRowError RowErrorOf(int row, const std::exception& e) {
  TUniRowError r;
  r.Row = row;
  r.Message = e.what();
  r.Busy = dynamic_cast<const EUniBusy*>(&e) != nullptr;
  r.TargetFailed = dynamic_cast<const EUniTargetFailed*>(&e) != nullptr;
  return r;
}

// What a provider connection is opened with (copied from TUniConnection).
struct TUniConnectParams {
  std::string Server;
  int Port = 0;
  std::string Username;
  std::string Password;
  std::string Database;
  // Provider-specific options, name=value texts ("ForceCreateDatabase"="True", ...).
  TNameValueList SpecificOptions;
};

// A forward-only row source: the rows of an executed statement or of a
// metadata list.
//
// Before the first Fetch there is no current row. The field list is known
// as soon as the cursor exists (for a statement: after Prepare).
class TUniProviderCursor {
 public:
  virtual ~TUniProviderCursor() = default;

  virtual int FieldCount() const = 0;
  virtual const std::string& FieldName(int i) const = 0;
  virtual TFieldType FieldType(int i) const = 0;

  // Moves to the next row; false (and no current row) at the end.
  virtual bool Fetch() = 0;

  // Values of the current row. The views stay valid until the next Fetch,
  // Execute or destruction. A NULL reads as the empty text.
  virtual bool IsNull(int i) = 0;
  // The value as text. For the bytes kinds (ftBytes, ftVarBytes) binary
  // values read as upper-case hexadecimal, two digits per byte; for all
  // other kinds (ftBlob included) a binary value reads as its bytes.
  virtual std::string_view GetText(int i) = 0;
  // The value's bytes (for a non-binary value: the same as GetText).
  virtual std::string_view GetBytes(int i) = 0;
  // True when GetText gives the raw bytes of a binary value (not its hex).
  virtual bool IsRawBinary(int i) { return false; }

  // The kind the engine stores value i of the current row in: Null,
  // Integer, Float, Text or Bytes. Providers that hand every value over as
  // text keep the default (Null, Bytes for a raw binary value, else Text).
  virtual TUniValueKind StoredKind(int i) {
    if (IsNull(i)) return TUniValueKind::Null;
    return IsRawBinary(i) ? TUniValueKind::Bytes : TUniValueKind::Text;
  }
  // The stored number of a value whose StoredKind is Integer or Float
  // (exact: all 64 bits, every bit of the double); 0 for other kinds.
  virtual int64_t GetInteger(int i) { return 0; }
  virtual double GetFloat(int i) { return 0; }
};

// One prepared statement. It is prepared once and may be executed any
// number of times with new parameter values.
class TUniProviderStatement : public TUniProviderCursor {
 public:
  // Binds params (the statement's parameters, in the order of the names
  // given to Prepare) and runs the statement.
  //
  // rowCount is the number of array rows: parameter values are column-wise,
  // params[p]->Value(r) for r in [0, rowCount). A provider that cannot bind
  // arrays natively runs the statement once per row. A statement that
  // returns rows must be run with rowCount 1 and is then positioned before
  // its first row (Fetch walks it). An error of row r is raised after the
  // rows before it have been applied.
  virtual void Execute(const std::vector<TUniParam*>& params, int rowCount) = 0;

  // Runs array rows [first, first + count) of a statement without a result
  // and reports every failed row in errors (appended, ascending Row, Row
  // being the array row) instead of raising; the other rows are applied.
  // Returns the number of rows attempted: count, or fewer when a failed row
  // also ended the engine's transaction (that row is the last error; the
  // rows after it were not run). A row that met a lock outlasting the busy
  // timeout, or that failed because of the database as a whole, is recorded
  // with Busy or TargetFailed set and ends the call like such a row.
  // Raises EUniConnectionLost when the session
  // is gone and an Exception for an error that concerns the statement rather
  // than a row. Providers without row-level results run one row per call
  // (count 1) and raise otherwise.
  virtual int ExecuteRows(const std::vector<TUniParam*>& params, int first, int count,
                          std::vector<TUniRowError>& errors);

  // True when the statement returns rows (a field list).
  virtual bool ReturnsRows() const = 0;
  // False when running the statement would change the database (a change
  // of TEMP tables included); providers that cannot tell answer true.
  virtual bool IsReadOnly() const { return true; }
  // Rows changed by the last Execute (summed over array rows).
  virtual int64_t RowsAffected() const = 0;
  // Ends the current result early (the remaining rows are dropped) so that
  // the statement can run again; harmless when there is no result.
  virtual void Reset() = 0;
};

// One piece cut from the front of a script (see PrepareFirst).
struct TUniScriptPiece {
  // Bytes of the script this piece covers, its terminator included; 0 only
  // when the script text is empty.
  size_t Length = 0;
  // The prepared statement; null for a piece without a statement (blanks,
  // comments, a lone ";") or when preparing failed.
  std::unique_ptr<TUniProviderStatement> Statement;
  // The prepare error's message; empty when preparing succeeded.
  std::string Error;
};

// One open session with the engine.
//
// Outside StartTransaction .. Commit/Rollback every statement commits on
// its own (autocommit).
class TUniProviderConnection {
 public:
  virtual ~TUniProviderConnection() = default;

  // Opens the session; raises on failure and leaves nothing open then.
  virtual void Open(const TUniConnectParams& params) = 0;
  // Closes the session; an open transaction is rolled back. Never raises.
  virtual void Close() = 0;
  virtual std::string ServerVersion() = 0;
  // True when the last Open created the database (a file that did not exist).
  virtual bool CreatedDatabase() const { return false; }

  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // False when the engine ended a transaction by itself (some engines roll
  // back on certain errors). Providers that cannot tell keep the default.
  virtual bool TransactionActive() { return true; }

  // Prepares one statement. paramNames are the distinct ":name" parameter
  // names of sql (ParseSqlParamNames); Execute receives the values in
  // this order.
  virtual std::unique_ptr<TUniProviderStatement> Prepare(std::string_view sql,
                                                         const std::vector<std::string>& paramNames) = 0;

  // Cuts the first statement off a script, using the engine's own notion of
  // where a statement ends, and prepares it (without parameters). The
  // caller runs it and then calls PrepareFirst again with the rest, so a
  // statement may depend on the ones before it. A piece that fails to
  // prepare still has its Length (the caller reports Error and may go on).
  virtual TUniScriptPiece PrepareFirst(std::string_view script) = 0;

  // A metadata list ("Tables", "Columns", "Indexes", "IndexColumns") with
  // the named restrictions ("TABLE_NAME", "TABLE_TYPE", ...; an absent or
  // empty restriction does not restrict). Values are bound, never pasted
  // into SQL. Raises "Unknown metadata kind: <kind>" for other kinds.
  virtual std::unique_ptr<TUniProviderCursor> GetMetaData(const std::string& kind,
                                                          const TNameValueList& restrictions) = 0;

  // Asks the statement running on this session to stop as soon as it can;
  // it then fails with the engine's message. Safe from another thread and
  // from the progress handler; does nothing when no statement runs.
  virtual void Interrupt() {}
  // True when Interrupt may also be called while Open runs on another
  // thread, and stops a connect that hangs (an unreachable server): Open
  // then fails with the engine's message.
  virtual bool InterruptsOpen() const { return false; }
  // Calls handler now and then while a statement runs inside the engine (a
  // long query, a recursive CTE); a handler returning true interrupts that
  // statement. An empty handler removes it. False when the engine cannot
  // call back during a statement (the handler is then never called).
  virtual bool SetProgressHandler(std::function<bool()> handler) { return false; }
  // Calls handler now and then while a statement waits for a lock another
  // connection holds; a handler returning true ends the wait at once (the
  // statement then fails as it does when the wait times out). False when
  // the engine does not wait that way.
  virtual bool SetWaitHandler(std::function<bool()> handler) { return false; }
  // A transaction that writes a great deal at once (a whole table) is about
  // to start (on) or has ended (off), outside any transaction. An engine
  // whose cheapest journal for that differs from the one it keeps for many
  // small commits switches between them; others do nothing.
  virtual void SetBulkWrite(bool on) {}

  // The statement that counts the rows of query sql (given without a
  // trailing ";"; it may end in a line comment, hence the line break).
  virtual std::string CountSql(std::string_view sql) {
    return "select count(*) from (" + std::string(sql) + "\n) quernmill_count";
  }
};

// A provider: creates connections to its engine; the object itself holds no
// connection state.
class TUniProvider {
 public:
  virtual ~TUniProvider() = default;
  // The class's own name, as logs and messages show it.
  virtual std::string ClassName() const = 0;
  // "SQLite", "Oracle": the ProviderName that selects this provider.
  virtual std::string GetProviderName() const = 0;
  virtual std::unique_ptr<TUniProviderConnection> CreateConnection() = 0;
};

}  // namespace qm
