#pragma once
// A connection and its statements over the Oracle Call Interface.
//
// Every text crossing the interface is UTF-8 (the environment is created
// with AL32UTF8 as character set and national character set). Statements are
// prepared once through the client's statement cache and bound by name;
// parameter values are held column-wise, one array per parameter, so that
// one execution writes one row or many (with batch errors).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kinds/oracle/OciApi.h"
#include "log/Exception.h"

namespace qm::oci {

class TOciLibrary;
struct TOciFunctions;

// An error reported by the client or the server. Message is Oracle's own
// text ("ORA-00942: table or view does not exist"). ConnectionLost is set for
// the dead-session errors (kDeadSessionCodes: a killed session, an idle
// timeout, a lost network or instance): the session is gone, not the row.
class EOciError : public Exception {
 public:
  EOciError(const std::string& message, int code, bool connectionLost)
      : Exception(message), Code(code), ConnectionLost(connectionLost) {}
  int Code;
  bool ConnectionLost;
};

bool IsConnectionLostCode(int code);

enum class TOciConnectMode { Normal, SysDba, SysOper };

struct TOciConnectParams {
  std::string Username;
  std::string Password;
  // A TNS alias, an Easy Connect text or a full connect descriptor.
  std::string ConnectString;
  TOciConnectMode Mode = TOciConnectMode::Normal;
  // Session settings after logon: dates and time stamps as fixed ISO-like
  // texts ("YYYY-MM-DD HH24:MI:SS").
  bool IsoDateTimeText = true;
  unsigned StatementCacheSize = 32;
};

// The mode word OCISessionBegin receives for a connect mode.
ub4 SessionModeFor(TOciConnectMode mode);

class TOciConnection {
 public:
  explicit TOciConnection(const TOciLibrary& library);
  ~TOciConnection();
  TOciConnection(const TOciConnection&) = delete;
  TOciConnection& operator=(const TOciConnection&) = delete;

  // Creates the environment, attaches, begins the session, then sets the
  // session's numeric characters to ".," and the date language to American.
  // On failure everything allocated is freed again and the error raised.
  void Connect(const TOciConnectParams& params);
  void Disconnect();
  bool Connected() const { return session_ != nullptr && !lost_; }
  // True after an error that means the session is gone.
  bool Lost() const { return lost_; }
  // The server's banner (OCIServerVersion).
  std::string ServerVersion();
  // A round trip; false when the server cannot be reached.
  bool Ping();
  // Stops the call now running on this connection (OCIBreak): it fails with
  // ORA-01013. Meant for another thread, at any time: during Connect it
  // breaks on the server handle (a hanging attach or logon); does nothing
  // when no handle exists.
  void Break();

  // Explicit transactions. Outside one, every statement commits on success.
  void StartTransaction() { inTransaction_ = true; }
  void Commit();
  void Rollback();
  bool InTransaction() const { return inTransaction_; }

  // Runs one statement without parameters and without result.
  void ExecuteDirect(const std::string& sql);

  const TOciFunctions& Api() const;
  OCIEnv* Env() const { return env_; }
  OCIError* Err() const { return err_; }
  OCISvcCtx* SvcCtx() const { return svc_; }
  // Raises EOciError for a failed call (status other than success).
  void Check(sword status, const char* what) const;
  // The error text and code of the error handle after a failed call.
  std::string ErrorText(void* errorHandle, ub4 handleType, int* code) const;
  // Marks the connection closed when a lost-connection error came through.
  void NoteError(const EOciError& e);

 private:
  void FreeAll();

  const TOciLibrary& lib_;
  // Break runs on another thread: handles are created, published and freed
  // under this lock, and Break uses an error handle of its own.
  mutable std::mutex breakMutex_;
  OCIError* breakErr_ = nullptr;
  OCIEnv* env_ = nullptr;
  OCIError* err_ = nullptr;
  OCIServer* server_ = nullptr;
  OCISvcCtx* svc_ = nullptr;
  OCISession* session_ = nullptr;
  bool attached_ = false;
  bool inTransaction_ = false;
  mutable bool lost_ = false;
};

// How a parameter's values travel.
enum class TOciParamKind {
  Text,      // UTF-8 bytes (SQLT_CHR); a value over 4,000 bytes makes the
             // parameter a temporary CLOB (SQLT_CLOB) for that execution
  Int64,     // 64-bit signed integer (SQLT_INT, 8 bytes)
  Double,    // native double (SQLT_BDOUBLE)
  Decimal,   // exact decimal text with '.', converted by the server (SQLT_CHR)
  Bytes,     // raw bytes (SQLT_BIN; SQLT_LVB when a value exceeds 65,535 bytes)
  TextLob,   // text into a CLOB column through the LOB data interface (SQLT_LVC);
             // a value over the statement's MaxBindBytes as a temporary CLOB
  BytesLob,  // bytes into a BLOB column through the LOB data interface (SQLT_LVB);
             // a value over the statement's MaxBindBytes as a temporary BLOB
};

// The longest text a VARCHAR2 bind holds: a longer SQLT_CHR value is a LONG
// bind to the server (ORA-01461 for a VARCHAR2 column, ORA-24816 after a
// LOB bind), so such values go as temporary LOBs instead.
inline constexpr size_t kMaxVarchar2Bind = 4000;

// The default bound of an array execution's bind buffers, in bytes.
inline constexpr size_t kDefaultMaxBindBytes = size_t(64) << 20;

// One parameter: a name and one value per row of the current array.
class TOciParam {
 public:
  TOciParam(std::string name, TOciParamKind kind) : Name(std::move(name)), Kind(kind) {}
  void SetNull(size_t row);
  void SetText(size_t row, std::string_view text);
  void SetInt64(size_t row, int64_t value);
  void SetDouble(size_t row, double value);
  bool IsNull(size_t row) const { return row < nulls_.size() ? nulls_[row] != 0 : true; }

  std::string Name;
  TOciParamKind Kind;
  // The target column holds national characters (NVARCHAR2, NCHAR, NCLOB):
  // the text is bound in the national character set form (SQLCS_NCHAR).
  bool National = false;

 private:
  friend class TOciStatement;
  void Ensure(size_t row);
  // The bind buffer's bytes for the value of one row; a large-object value
  // over maxBytes counts as maxBytes (it runs alone, as a temporary LOB).
  size_t ElementBytes(size_t row, size_t maxBytes) const;
  // Text too long for a VARCHAR2 bind (it travels as a temporary CLOB).
  bool IsLongText(size_t row) const;
  // Builds the bind buffers for rows [from, from + rows); temporary LOBs
  // (text over kMaxVarchar2Bind bytes, large objects over maxBytes) are
  // created through the connection and kept in temps_ until FreeTemps.
  void Prepare(TOciConnection& conn, size_t from, ub4 rows, size_t maxBytes, ub2& dty, sb4& elementSize,
               bool& useLengths);
  void FreeTemps(TOciConnection& conn);
  std::vector<std::string> texts_;  // Text, Decimal, Bytes, lobs
  std::vector<int64_t> ints_;       // Int64
  std::vector<double> doubles_;     // Double
  std::vector<char> nulls_;
  // Contiguous bind buffers, rebuilt at each execution; capacity is kept.
  std::vector<char> buffer_;
  std::vector<sb2> indicators_;
  std::vector<ub2> lengths_;
  std::vector<OCILobLocator*> temps_;
  bool formSet_ = false;  // the last bind set the national form
  OCIBind* bind_ = nullptr;
};

// One failed row of an array execution.
struct TOciRowError {
  ub4 Row;
  int Code;
  std::string Message;
};

// Column of a query result.
struct TOciColumn {
  std::string Name;
  ub2 DataType = 0;  // SQLT code of the column as described
  ub4 DataSize = 0;
  ub4 CharSize = 0;
  int Precision = 0;
  int Scale = 0;
  bool Nullable = true;
};

class TOciStatement {
 public:
  // Prepares through the statement cache (OCIStmtPrepare2).
  TOciStatement(TOciConnection& connection, const std::string& sql);
  // Releases the statement to the cache (OCIStmtRelease).
  ~TOciStatement();
  TOciStatement(const TOciStatement&) = delete;
  TOciStatement& operator=(const TOciStatement&) = delete;

  const std::string& Sql() const { return sql_; }
  ub2 StatementType() const { return type_; }
  bool IsQuery() const { return type_ == OCI_STMT_SELECT; }

  // Parameters: declared once by name (a leading ':' is optional); the same
  // name may occur several times in the text, it is bound once.
  TOciParam& AddParam(const std::string& name, TOciParamKind kind);
  TOciParam* FindParam(const std::string& name);
  std::vector<std::unique_ptr<TOciParam>>& Params() { return params_; }

  // Executes a DML statement for rows [0, rows) of the parameter arrays.
  // Rows that fail are returned (batch errors); the others are written.
  // A statement error that concerns no single row, and a lost connection,
  // raise EOciError. With rows = 1 this is the one-row execution.
  // first: the array row to start at (OCI's row offset); the arrays hold
  // first + rows rows.
  // The execution is cut into several when the bind buffers of all rows
  // would exceed MaxBindBytes (a large object larger than that runs alone,
  // as a temporary LOB, which needs no bind buffer of its size) and where
  // text over a VARCHAR2 bind starts or ends (it travels as temporary LOBs,
  // short text stays a VARCHAR2 bind); the
  // outcome of every row is the same as in one execution, and outside a
  // transaction the rows are committed together at the end.
  std::vector<TOciRowError> ExecuteArray(ub4 rows, ub4 first = 0);
  size_t MaxBindBytes = kDefaultMaxBindBytes;
  // Executes once (queries: opens the cursor and describes the columns).
  void Execute();
  // Rows affected by the last execution.
  uint64_t RowCount() const;

  // Query results: each column is read as text.
  const std::vector<TOciColumn>& Columns() const { return columns_; }
  bool Fetch();
  bool IsNull(size_t column) const;
  // Texts stay valid until the next Fetch or Execute. BLOB values are
  // their bytes; RAW values are hexadecimal text as the server prints them.
  std::string_view TextView(size_t column) const;
  std::string Text(size_t column) const { return std::string(TextView(column)); }
  void SetPrefetchRows(ub4 rows) { prefetchRows_ = rows; }

 private:
  void BindAll(size_t from, ub4 rows);
  void FreeTemps();
  // Frees the temporary LOBs of an execution when the execution is over.
  struct TempLobScope {
    explicit TempLobScope(TOciStatement& s) : stmt(s) {}
    ~TempLobScope() { stmt.FreeTemps(); }
    TempLobScope(const TempLobScope&) = delete;
    TempLobScope& operator=(const TempLobScope&) = delete;
    TOciStatement& stmt;
  };
  // One execution of rows [from, from + rows); row numbers of the errors
  // are array rows.
  std::vector<TOciRowError> ExecuteChunk(size_t from, ub4 rows, bool commit);
  void DescribeAndDefine();
  void FreeDefines();
  ub4 ExecuteMode(bool dml) const;
  EOciError MakeError(sword status, void* errHandle);

  TOciConnection& conn_;
  std::string sql_;
  OCIStmt* stmt_ = nullptr;
  ub2 type_ = 0;
  ub4 prefetchRows_ = 500;
  bool broken_ = false;
  int64_t chunkedRowCount_ = -1;  // rows written by a cut execution
  std::vector<size_t> chunkMax_;  // per parameter, while cutting
  std::vector<std::unique_ptr<TOciParam>> params_;

  struct Define {
    std::vector<char> buffer;
    sb2 indicator = 0;
    ub2 length = 0;
    ub2 rcode = 0;
    OCILobLocator* lob = nullptr;
    bool isLob = false;
    bool isBlob = false;
    ub1 form = SQLCS_IMPLICIT;  // SQLCS_NCHAR for NCLOB
    std::string lobText;
  };
  std::vector<TOciColumn> columns_;
  std::vector<Define> defines_;
};

}  // namespace qm::oci
