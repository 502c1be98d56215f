/*
 * Wraps the Oracle Call Interface, reached through the function table of a loaded library, in a
 * connection, bind parameters and statements. TOciConnection owns the environment, error, server,
 * service-context and session handles; every failing call goes through Check, which turns the
 * error record into an EOciError and sets the shared lost_ flag when the code marks a dead
 * session. TOciParam keeps one value per row and, per execution, lays a range of rows out as a
 * bind array. TOciStatement prepares SQL, binds all parameters, runs DML in chunks that stay under
 * MaxBindBytes and collects per-row errors, or executes a query, defines each column as text or a
 * LOB locator and fetches row by row. Whether an execution commits by itself depends on the
 * connection's inTransaction_ flag, and breakMutex_ guards the handles that Break reads.
 */
#include "kinds/oracle/OciConnection.h"

#include <algorithm>
#include <cstring>

#include "kinds/oracle/Messages.h"
#include "kinds/oracle/OciLoader.h"
#include "log/Log.h"

namespace qm::oci {

namespace {

// Internal data type codes reported by OCI_ATTR_DATA_TYPE of a described
// column (Guide, "Data Types", table "Internal Oracle Data Types").
constexpr ub2 kIntVarchar2 = 1, kIntNumber = 2, kIntLong = 8, kIntRowid = 11, kIntDate = 12, kIntRaw = 23,
              kIntLongRaw = 24, kIntChar = 96, kIntBinaryFloat = 100, kIntBinaryDouble = 101, kIntClob = 112,
              kIntBlob = 113, kIntBfile = 114, kIntTimestamp = 180, kIntTimestampTz = 181,
              kIntIntervalYm = 182, kIntIntervalDs = 183, kIntUrowid = 208, kIntTimestampLtz = 231;

// Decides between a bind with ub2 lengths and one with a 4-byte length prefix, and caps each
// define buffer; for example 70000 bytes of Bytes data exceeds it and is bound length-prefixed.
constexpr size_t kMaxShortValue = 65535;  // the largest length an ub2 length word holds

// Normalises a bind name to its placeholder form: "id" becomes ":id", ":id" is kept, and an empty
// name becomes ":".
std::string PlaceholderName(const std::string& name) {
  if (!name.empty() && name[0] == ':') return name;
  return ":" + name;
}

// Byte-wise comparison that ignores ASCII case, so ":ID" and ":id" name the same parameter;
// different lengths never match.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

// The single test that Check, Ping, MakeError, ExecuteChunk and Execute use to decide that the
// session is gone.
bool IsConnectionLostCode(int code) {
  for (sb4 dead : kDeadSessionCodes)
    if (code == dead) return true;
  return false;
}

// SYSDBA and SYSOPER map to their OCI credentials and every other mode maps to OCI_DEFAULT;
// Connect ORs the result with OCI_STMT_CACHE.
ub4 SessionModeFor(TOciConnectMode mode) {
  switch (mode) {
    case TOciConnectMode::SysDba:
      return OCI_SYSDBA;
    case TOciConnectMode::SysOper:
      return OCI_SYSOPER;
    default:
      return OCI_DEFAULT;
  }
}

// ---------------------------------------------------------------- connection

TOciConnection::TOciConnection(const TOciLibrary& library) : lib_(library) {}

// Disconnect rolls back any open transaction, so destroying a connection never commits pending
// rows.
TOciConnection::~TOciConnection() { Disconnect(); }

const TOciFunctions& TOciConnection::Api() const { return lib_.Api(); }

// Reads only the first error record of the handle. The buffer is one byte longer than the size
// passed and its last byte is forced to zero, so the text stays terminated even when cut. Trailing
// newlines, carriage returns and spaces are trimmed. A null handle yields empty text and code 0,
// and the code is stored only when a pointer is given.
std::string TOciConnection::ErrorText(void* errorHandle, ub4 handleType, int* code) const {
  sb4 errcode = 0;
  OraText buf[OCI_ERROR_MAXMSG_SIZE2 + 1];
  buf[0] = 0;
  if (errorHandle) Api().OCIErrorGet(errorHandle, 1, nullptr, &errcode, buf, sizeof(buf) - 1, handleType);
  buf[sizeof(buf) - 1] = 0;
  std::string text(reinterpret_cast<char*>(buf));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (code) *code = errcode;
  return text;
}

// Success with info counts as success. OCI_INVALID_HANDLE throws at once with code 0, because no
// error record can be read. Otherwise the text comes from err_, falling back to the status number
// when it is empty, and a dead-session code both sets lost_ and prefixes the message.
void TOciConnection::Check(sword status, const char* what) const {
  if (status == OCI_SUCCESS || status == OCI_SUCCESS_WITH_INFO) return;
  if (status == OCI_INVALID_HANDLE) throw EOciError(std::string("OCI_INVALID_HANDLE in ") + what, 0, false);
  int code = 0;
  std::string text = err_ ? ErrorText(err_, OCI_HTYPE_ERROR, &code) : std::string();
  if (text.empty()) text = std::string("OCI error ") + std::to_string(status) + " in " + what;
  bool lost = IsConnectionLostCode(code);
  if (lost) {
    lost_ = true;
    text = std::string(oramsg::kConnectionLost) + text;
  }
  throw EOciError(text, code, lost);
}

// Only sets lost_ and never clears it; Connect and Disconnect are the places that reset it.
void TOciConnection::NoteError(const EOciError& e) {
  if (e.ConnectionLost) lost_ = true;
}

// Disconnect runs first, so a reused object drops its old session before building a new one. The
// environment is threaded and uses AL32UTF8 for both the database and national character sets, so
// all text in and out is UTF-8. Any failure along the way ends in FreeAll, which leaves the object
// empty again.
void TOciConnection::Connect(const TOciConnectParams& p) {
  Disconnect();
  const auto& api = Api();
  try {
    sword st = api.OCIEnvNlsCreate(&env_, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                   AL32UTF8_CHARSET_ID, AL32UTF8_CHARSET_ID);
    if (st != OCI_SUCCESS && st != OCI_SUCCESS_WITH_INFO) {
      int code = 0;
      // err_ does not exist yet at this point, so the error is read from the environment handle
      // itself.
      std::string text = env_ ? ErrorText(env_, OCI_HTYPE_ENV, &code) : std::string();
      if (text.empty())
        text = "Cannot create the Oracle client environment (OCIEnvNlsCreate " + std::to_string(st) + ")";
      throw EOciError(text, code, false);
    }
    // Each handle is stored under breakMutex_, so Break never sees a half-written pointer. A
    // failed allocation has no error handle to read, which is why the message is generic.
    auto alloc = [&](void** h, ub4 type, const char* what) {
      std::lock_guard<std::mutex> lock(breakMutex_);
      sword s = api.OCIHandleAlloc(env_, h, type, 0, nullptr);
      if (s != OCI_SUCCESS) throw EOciError(std::string("Cannot allocate the ") + what + " handle", 0, false);
    };
    alloc(reinterpret_cast<void**>(&err_), OCI_HTYPE_ERROR, "error");
    alloc(reinterpret_cast<void**>(&breakErr_), OCI_HTYPE_ERROR, "error");
    alloc(reinterpret_cast<void**>(&server_), OCI_HTYPE_SERVER, "server");
    alloc(reinterpret_cast<void**>(&svc_), OCI_HTYPE_SVCCTX, "service context");
    // The session stays local until logon succeeds. FreeAll only frees session_, so the catch
    // blocks below free this handle themselves when attach or logon fails.
    OCISession* session = nullptr;
    alloc(reinterpret_cast<void**>(&session), OCI_HTYPE_SESSION, "session");

    const auto* cs = reinterpret_cast<const OraText*>(p.ConnectString.data());
    try {
      Check(api.OCIServerAttach(server_, err_, cs, static_cast<sb4>(p.ConnectString.size()), OCI_DEFAULT),
            "OCIServerAttach");
    } catch (...) {
      api.OCIHandleFree(session, OCI_HTYPE_SESSION);
      throw;
    }
    // Set right after a successful attach, so FreeAll detaches even when logon fails later.
    attached_ = true;
    try {
      Check(api.OCIAttrSet(svc_, OCI_HTYPE_SVCCTX, server_, 0, OCI_ATTR_SERVER, err_), "OCIAttrSet(SERVER)");
      Check(api.OCIAttrSet(session, OCI_HTYPE_SESSION, const_cast<char*>(p.Username.data()),
                           static_cast<ub4>(p.Username.size()), OCI_ATTR_USERNAME, err_),
            "OCIAttrSet(USERNAME)");
      Check(api.OCIAttrSet(session, OCI_HTYPE_SESSION, const_cast<char*>(p.Password.data()),
                           static_cast<ub4>(p.Password.size()), OCI_ATTR_PASSWORD, err_),
            "OCIAttrSet(PASSWORD)");
      // OCI_STMT_CACHE enables the session statement cache that OCIStmtPrepare2 and OCIStmtRelease
      // use; its size is set just below.
      Check(api.OCISessionBegin(svc_, err_, session, OCI_CRED_RDBMS, SessionModeFor(p.Mode) | OCI_STMT_CACHE),
            "OCISessionBegin");
    } catch (...) {
      api.OCIHandleFree(session, OCI_HTYPE_SESSION);
      throw;
    }
    {
      // The session becomes visible to Break and FreeAll only after logon has succeeded.
      std::lock_guard<std::mutex> lock(breakMutex_);
      session_ = session;
    }
    lost_ = false;
    Check(api.OCIAttrSet(svc_, OCI_HTYPE_SVCCTX, session_, 0, OCI_ATTR_SESSION, err_), "OCIAttrSet(SESSION)");
    ub4 cacheSize = p.StatementCacheSize;
    Check(api.OCIAttrSet(svc_, OCI_HTYPE_SVCCTX, &cacheSize, 0, OCI_ATTR_STMTCACHESIZE, err_),
          "OCIAttrSet(STMTCACHESIZE)");

    // Fixes '.' as the decimal separator and ',' as the group separator, and American date names.
    // Values are fetched as text, so these settings shape what callers read; the optional formats
    // make dates and timestamps ISO-like.
    std::string alter = "ALTER SESSION SET NLS_NUMERIC_CHARACTERS='.,' NLS_DATE_LANGUAGE='AMERICAN'";
    if (p.IsoDateTimeText)
      alter +=
          " NLS_DATE_FORMAT='YYYY-MM-DD HH24:MI:SS' NLS_TIMESTAMP_FORMAT='YYYY-MM-DD HH24:MI:SS.FF'"
          " NLS_TIMESTAMP_TZ_FORMAT='YYYY-MM-DD HH24:MI:SS.FF TZH:TZM'";
    ExecuteDirect(alter);
  } catch (...) {
    FreeAll();
    throw;
  }
}

// Runs under breakMutex_. A lost session is not ended on the server, but its handle is still
// freed. Child handles are freed before the environment, and every pointer is nulled, so a second
// call does nothing. lost_ is left for Disconnect to reset.
void TOciConnection::FreeAll() {
  std::lock_guard<std::mutex> lock(breakMutex_);
  const auto& api = Api();
  if (session_) {
    if (!lost_) api.OCISessionEnd(svc_, err_, session_, OCI_DEFAULT);
    api.OCIHandleFree(session_, OCI_HTYPE_SESSION);
    session_ = nullptr;
  }
  if (attached_) {
    api.OCIServerDetach(server_, err_, OCI_DEFAULT);
    attached_ = false;
  }
  if (svc_) api.OCIHandleFree(svc_, OCI_HTYPE_SVCCTX);
  if (server_) api.OCIHandleFree(server_, OCI_HTYPE_SERVER);
  if (err_) api.OCIHandleFree(err_, OCI_HTYPE_ERROR);
  if (breakErr_) api.OCIHandleFree(breakErr_, OCI_HTYPE_ERROR);
  if (env_) api.OCIHandleFree(env_, OCI_HTYPE_ENV);
  breakErr_ = nullptr;
  svc_ = nullptr;
  server_ = nullptr;
  err_ = nullptr;
  env_ = nullptr;
  inTransaction_ = false;
}

// Does nothing when no environment exists, so it can be called repeatedly and from the destructor.
void TOciConnection::Disconnect() {
  if (!env_) return;
  // Rows of an open transaction are rolled back, never committed by the
  // end of the session.
  if (session_ && !lost_) Api().OCITransRollback(svc_, err_, OCI_DEFAULT);
  FreeAll();
  lost_ = false;
}

// The last byte is forced to zero in case the server fills the whole buffer.
std::string TOciConnection::ServerVersion() {
  if (!Connected()) throw Exception(oramsg::kNotConnected);
  OraText buf[512];
  buf[0] = 0;
  Check(Api().OCIServerVersion(svc_, err_, buf, sizeof(buf), static_cast<ub1>(OCI_HTYPE_SVCCTX)),
        "OCIServerVersion");
  buf[sizeof(buf) - 1] = 0;
  return reinterpret_cast<char*>(buf);
}

// Returns false instead of throwing; the error is read only to learn whether the code marks a dead
// session and to set lost_ if so.
bool TOciConnection::Ping() {
  if (!Connected()) return false;
  sword st = Api().OCIPing(svc_, err_, OCI_DEFAULT);
  if (st == OCI_SUCCESS || st == OCI_SUCCESS_WITH_INFO) return true;
  int code = 0;
  ErrorText(err_, OCI_HTYPE_ERROR, &code);
  if (IsConnectionLostCode(code)) lost_ = true;
  return false;
}

// Reports into breakErr_ and leaves err_ to the call being interrupted. It takes the same lock as
// the handle setup and FreeAll, so it never breaks on a handle that is being freed.
void TOciConnection::Break() {
  std::lock_guard<std::mutex> lock(breakMutex_);
  if (!server_ || !breakErr_) return;
  // The outcome shows in the interrupted call; a break that finds nothing
  // running has nothing to report. Before the session exists (attach,
  // logon) the server handle is the one to break on.
  Api().OCIBreak(session_ ? static_cast<void*>(svc_) : static_cast<void*>(server_), breakErr_);
}

// inTransaction_ is cleared only after the commit succeeds.
void TOciConnection::Commit() {
  if (!Connected()) throw Exception(oramsg::kNotConnected);
  Check(Api().OCITransCommit(svc_, err_, OCI_DEFAULT), "OCITransCommit");
  inTransaction_ = false;
}

// inTransaction_ is cleared before the call, so it is reset even when the rollback throws, for
// example on a lost session.
void TOciConnection::Rollback() {
  if (!Connected()) throw Exception(oramsg::kNotConnected);
  inTransaction_ = false;
  Check(Api().OCITransRollback(svc_, err_, OCI_DEFAULT), "OCITransRollback");
}

// The statement is prepared, run and released within this scope; a statement that is not a query
// runs as a one-row ExecuteArray and commits unless a transaction is open.
void TOciConnection::ExecuteDirect(const std::string& sql) {
  TOciStatement st(*this, sql);
  st.Execute();
}

// ---------------------------------------------------------------- parameters

void TOciParam::Ensure(size_t row) {
  // The kind may change between executions: the store of the current kind
  // is sized on every call.
  if (nulls_.size() <= row) nulls_.resize(row + 1, 1);
  // nulls_ grows with 1 entries, so a row that was never set binds as NULL. Ensure(4) on an empty
  // parameter gives five NULL rows. Only the store of the current Kind grows, and all text-like
  // kinds share texts_.
  if (Kind == TOciParamKind::Int64) {
    if (ints_.size() <= row) ints_.resize(row + 1, 0);
  } else if (Kind == TOciParamKind::Double) {
    if (doubles_.size() <= row) doubles_.resize(row + 1, 0.0);
  } else if (texts_.size() <= row) {
    texts_.resize(row + 1);
  }
}

// Numeric stores keep their old value; the null flag hides it. Text is cleared so that an emptied
// row carries no stale bytes.
void TOciParam::SetNull(size_t row) {
  Ensure(row);
  nulls_[row] = 1;
  if (!texts_.empty() && row < texts_.size()) texts_[row].clear();
}

// Ensure runs before the kind check, so a refused call still extends nulls_. Text kinds take the
// raw bytes unchanged.
void TOciParam::SetText(size_t row, std::string_view text) {
  Ensure(row);
  if (Kind == TOciParamKind::Int64 || Kind == TOciParamKind::Double)
    throw Exception("Parameter " + Name + " does not take text");
  texts_[row].assign(text.data(), text.size());
  nulls_[row] = 0;
}

// Converts to suit the kind: Double gets the value as a double, text kinds get its decimal form,
// for example 42 becomes "42".
void TOciParam::SetInt64(size_t row, int64_t value) {
  Ensure(row);
  if (Kind == TOciParamKind::Int64) {
    ints_[row] = value;
  } else if (Kind == TOciParamKind::Double) {
    doubles_[row] = static_cast<double>(value);
  } else {
    texts_[row] = std::to_string(value);
  }
  nulls_[row] = 0;
}

// Only Double parameters take a double; Int64 and text kinds throw.
void TOciParam::SetDouble(size_t row, double value) {
  Ensure(row);
  if (Kind != TOciParamKind::Double) throw Exception("Parameter " + Name + " does not take a double");
  doubles_[row] = value;
  nulls_[row] = 0;
}

// Estimates how many bytes one row adds to the bind buffer, which ExecuteArray uses to cut chunks.
// Numbers cost 8 and NULL text costs 1. Text or Decimal over kMaxVarchar2Bind costs one LOB
// locator pointer. A LOB-kind value over maxBytes is counted as maxBytes. Length-prefixed forms
// add 4: TextLob "abc" gives 7, and Bytes of 70000 bytes gives 70004.
size_t TOciParam::ElementBytes(size_t row, size_t maxBytes) const {
  if (Kind == TOciParamKind::Int64 || Kind == TOciParamKind::Double) return 8;
  if (row >= nulls_.size() || nulls_[row]) return 1;
  const size_t len = texts_[row].size();
  if ((Kind == TOciParamKind::Text || Kind == TOciParamKind::Decimal) && len > kMaxVarchar2Bind)
    return sizeof(OCILobLocator*);
  const bool lob = Kind == TOciParamKind::TextLob || Kind == TOciParamKind::BytesLob;
  if (lob && len > maxBytes) return maxBytes;
  return len + (lob || len > kMaxShortValue ? 4 : 0);
}

// True when this row of a Text or Decimal parameter would travel as a temporary CLOB; NULL rows
// are never long.
bool TOciParam::IsLongText(size_t row) const {
  return (Kind == TOciParamKind::Text || Kind == TOciParamKind::Decimal) && row < nulls_.size() && !nulls_[row] &&
         texts_[row].size() > kMaxVarchar2Bind;
}

// Frees the temporary LOBs of the last Prepare. The server copy is freed only while connected; the
// local descriptor is always freed. Slots left null by NULL rows are skipped.
void TOciParam::FreeTemps(TOciConnection& conn) {
  const auto& api = conn.Api();
  for (OCILobLocator* lob : temps_) {
    if (!lob) continue;
    if (conn.Connected()) api.OCILobFreeTemporary(conn.SvcCtx(), conn.Err(), lob);
    api.OCIDescriptorFree(lob, OCI_DTYPE_LOB);
  }
  temps_.clear();
}

// Lays out rows [from, from + rows) for one execution and returns the SQL type, the element size
// and whether a ub2 length array is used. A count of zero is treated as one row. There are four
// layouts: 8-byte numbers, temporary LOB locators, 4-byte length-prefixed text, and fixed-width
// text with separate lengths.
void TOciParam::Prepare(TOciConnection& conn, size_t from, ub4 rows, size_t maxBytes, ub2& dty,
                        sb4& elementSize, bool& useLengths) {
  if (rows == 0) rows = 1;
  Ensure(from + rows - 1);
  indicators_.assign(rows, OCI_IND_NOTNULL);
  for (ub4 r = 0; r < rows; ++r)
    if (nulls_[from + r]) indicators_[r] = OCI_IND_NULL;
  useLengths = false;
  if (Kind == TOciParamKind::Int64 || Kind == TOciParamKind::Double) {
    dty = Kind == TOciParamKind::Int64 ? SQLT_INT : SQLT_BDOUBLE;
    elementSize = 8;
    buffer_.resize(size_t(rows) * 8);
    for (ub4 r = 0; r < rows; ++r) {
      if (Kind == TOciParamKind::Int64)
        std::memcpy(buffer_.data() + size_t(r) * 8, &ints_[from + r], 8);
      else
        std::memcpy(buffer_.data() + size_t(r) * 8, &doubles_[from + r], 8);
    }
    return;
  }
  // Starts at 1, so an all-NULL or all-empty range still gets a one-byte element width rather than
  // zero.
  size_t maxLen = 1;
  for (ub4 r = 0; r < rows; ++r)
    if (!nulls_[from + r]) maxLen = std::max(maxLen, texts_[from + r].size());
  bool bytes = Kind == TOciParamKind::Bytes || Kind == TOciParamKind::BytesLob;
  const bool lobKind = Kind == TOciParamKind::TextLob || Kind == TOciParamKind::BytesLob;
  // The element size is passed as an sb4, and the length-prefixed form adds 4 bytes to each
  // element.
  const size_t maxElement = size_t(INT32_MAX) - 4;  // an element's size is an sb4
  if ((!lobKind && !bytes && maxLen > kMaxVarchar2Bind) ||
      (lobKind && (maxLen > maxBytes || maxLen > maxElement))) {
    // Text too long for a VARCHAR2 bind: every value of this execution is a
    // temporary CLOB, which the server converts to the column's type; a value
    // too long for its column then fails its own row (ORA-12899). A large
    // object over the memory bound (it runs alone) needs no bind buffer of
    // its size either.
    const auto& api = conn.Api();
    // BLOBs always use the implicit form; CLOBs use NCHAR when the parameter is National. Plain
    // Bytes never reach this branch, because the first test excludes them.
    const ub1 form = bytes ? SQLCS_IMPLICIT : National ? SQLCS_NCHAR : SQLCS_IMPLICIT;
    dty = bytes ? SQLT_BLOB : SQLT_CLOB;
    elementSize = static_cast<sb4>(sizeof(OCILobLocator*));
    buffer_.assign(size_t(rows) * sizeof(OCILobLocator*), 0);
    // NULL rows keep a null locator in both arrays and rely on their NULL indicator.
    temps_.assign(rows, nullptr);
    for (ub4 r = 0; r < rows; ++r) {
      if (nulls_[from + r]) continue;
      OCILobLocator* lob = nullptr;
      conn.Check(api.OCIDescriptorAlloc(conn.Env(), reinterpret_cast<void**>(&lob), OCI_DTYPE_LOB, 0, nullptr),
                 "OCIDescriptorAlloc(LOB)");
      temps_[r] = lob;
      conn.Check(api.OCILobCreateTemporary(conn.SvcCtx(), conn.Err(), lob, 0, form,
                                           bytes ? OCI_TEMP_BLOB : OCI_TEMP_CLOB, 0, OCI_DURATION_SESSION),
                 "OCILobCreateTemporary");
      std::string& t = texts_[from + r];
      if (!t.empty()) {
        // The amount is given in bytes, with the character amount 0, and the data is written in
        // one piece in the parameter's form.
        oraub8 byteAmount = t.size();
        oraub8 charAmount = 0;
        conn.Check(api.OCILobWrite2(conn.SvcCtx(), conn.Err(), lob, &byteAmount, &charAmount, 1, t.data(),
                                    t.size(), OCI_ONE_PIECE, nullptr, nullptr, 0, form),
                   "OCILobWrite2");
      }
      std::memcpy(buffer_.data() + size_t(r) * sizeof(OCILobLocator*), &lob, sizeof(lob));
    }
    return;
  }
  // LOB kinds always use the prefixed form, even when short; other kinds use it only when a value
  // is longer than a ub2 length can hold.
  bool longForm =
      Kind == TOciParamKind::TextLob || Kind == TOciParamKind::BytesLob || maxLen > kMaxShortValue;
  if (longForm) {
    if (maxLen > maxElement)
      throw EOciError("A value of " + std::to_string(maxLen) + " bytes is too large to bind (" + Name + ")", 0,
                      false);
    // Each element: a 4-byte length, then the bytes.
    dty = bytes ? SQLT_LVB : SQLT_LVC;
    // For example, Bytes rows of up to 70000 bytes give SQLT_LVB elements of 70004 bytes. Each
    // starts with a native-order sb4 length, and NULL rows carry length 0.
    elementSize = static_cast<sb4>(maxLen + 4);
    buffer_.assign(size_t(rows) * (maxLen + 4), 0);
    for (ub4 r = 0; r < rows; ++r) {
      char* e = buffer_.data() + size_t(r) * (maxLen + 4);
      sb4 len = nulls_[from + r] ? 0 : static_cast<sb4>(texts_[from + r].size());
      std::memcpy(e, &len, 4);
      if (len) std::memcpy(e + 4, texts_[from + r].data(), size_t(len));
    }
    return;
  }
  // Fixed-width slots of maxLen bytes with the true lengths in lengths_. For example, rows "ab"
  // and "xyz" give maxLen 3, the buffer "ab\0xyz" and lengths 2 and 3.
  dty = bytes ? SQLT_BIN : SQLT_CHR;
  elementSize = static_cast<sb4>(maxLen);
  useLengths = true;
  buffer_.assign(size_t(rows) * maxLen, 0);
  lengths_.assign(rows, 0);
  for (ub4 r = 0; r < rows; ++r) {
    if (nulls_[from + r]) continue;
    const std::string& t = texts_[from + r];
    lengths_[r] = static_cast<ub2>(t.size());
    if (!t.empty()) std::memcpy(buffer_.data() + size_t(r) * maxLen, t.data(), t.size());
  }
}

// ---------------------------------------------------------------- statement

TOciStatement::TOciStatement(TOciConnection& connection, const std::string& sql)
    : conn_(connection), sql_(sql) {
  // OCIStmtPrepare2 may hand back a handle from the session cache. The statement type is read at
  // once, because Execute and ExecuteChunk branch on it. If that read fails, the handle is
  // released with cache deletion so it is not reused.
  if (!conn_.Connected()) throw Exception(oramsg::kNotConnected);
  const auto& api = conn_.Api();
  conn_.Check(
      api.OCIStmtPrepare2(conn_.SvcCtx(), &stmt_, conn_.Err(), reinterpret_cast<const OraText*>(sql.data()),
                          static_cast<ub4>(sql.size()), nullptr, 0, OCI_NTV_SYNTAX, OCI_DEFAULT),
      "OCIStmtPrepare2");
  try {
    conn_.Check(api.OCIAttrGet(stmt_, OCI_HTYPE_STMT, &type_, nullptr, OCI_ATTR_STMT_TYPE, conn_.Err()),
                "OCIAttrGet(STMT_TYPE)");
  } catch (...) {
    api.OCIStmtRelease(stmt_, conn_.Err(), nullptr, 0, OCI_STRLS_CACHE_DELETE);
    stmt_ = nullptr;
    throw;
  }
}

// Releases to the cache unless an execution marked the statement broken, in which case it is
// dropped from the cache. The release is skipped once the connection has no error handle, because
// FreeAll has already freed everything.
TOciStatement::~TOciStatement() {
  FreeDefines();
  if (stmt_ && conn_.Err())
    conn_.Api().OCIStmtRelease(stmt_, conn_.Err(), nullptr, 0,
                               broken_ ? OCI_STRLS_CACHE_DELETE : OCI_DEFAULT);
}

// An existing parameter with the same name, ignoring case, is reused: only its Kind changes and
// its stored values stay. Parameters live behind unique_ptr, so the returned reference survives
// later additions.
TOciParam& TOciStatement::AddParam(const std::string& name, TOciParamKind kind) {
  std::string n = PlaceholderName(name);
  if (auto* p = FindParam(n)) {
    p->Kind = kind;
    return *p;
  }
  params_.push_back(std::make_unique<TOciParam>(n, kind));
  return *params_.back();
}

TOciParam* TOciStatement::FindParam(const std::string& name) {
  std::string n = PlaceholderName(name);
  for (auto& p : params_)
    if (SameName(p->Name, n)) return p.get();
  return nullptr;
}

// Every parameter is prepared and bound again for each execution, because Prepare rebuilds its
// buffers and their addresses may change. Binding is by the colon-prefixed name.
void TOciStatement::BindAll(size_t from, ub4 rows) {
  const auto& api = conn_.Api();
  for (auto& p : params_) {
    ub2 dty = 0;
    sb4 size = 0;
    bool useLengths = false;
    p->Prepare(conn_, from, rows, MaxBindBytes, dty, size, useLengths);
    conn_.Check(api.OCIBindByName(
                    stmt_, &p->bind_, conn_.Err(), reinterpret_cast<const OraText*>(p->Name.data()),
                    static_cast<sb4>(p->Name.size()), p->buffer_.data(), size, dty, p->indicators_.data(),
                    useLengths ? p->lengths_.data() : nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
                "OCIBindByName");
    // National columns take their text in the national character set form
    // (else the server converts it through the database character set).
    const bool national = p->National && dty != SQLT_INT && dty != SQLT_BDOUBLE && dty != SQLT_BIN &&
                          dty != SQLT_LVB && dty != SQLT_BLOB;
    // The bind handle is reused across executions. When an earlier bind set NCHAR and this one is
    // not national, the form is set back to implicit explicitly; formSet_ records whether NCHAR is
    // currently set.
    if (national || p->formSet_) {
      ub1 form = national ? SQLCS_NCHAR : SQLCS_IMPLICIT;
      conn_.Check(api.OCIAttrSet(p->bind_, OCI_HTYPE_BIND, &form, 0, OCI_ATTR_CHARSET_FORM, conn_.Err()),
                  "OCIAttrSet(CHARSET_FORM)");
      p->formSet_ = national;
    }
  }
}

void TOciStatement::FreeTemps() {
  for (auto& p : params_)
    if (!p->temps_.empty()) p->FreeTemps(conn_);
}

// DML runs with batch errors, so one bad row does not stop the others. With no open transaction,
// the execution also commits itself.
ub4 TOciStatement::ExecuteMode(bool dml) const {
  ub4 mode = dml ? OCI_BATCH_ERRORS : OCI_DEFAULT;
  if (!conn_.InTransaction()) mode |= OCI_COMMIT_ON_SUCCESS;
  return mode;
}

// Builds the exception and records a lost session on the connection; the caller throws the
// returned value.
EOciError TOciStatement::MakeError(sword status, void* errHandle) {
  int code = 0;
  std::string text = conn_.ErrorText(errHandle, OCI_HTYPE_ERROR, &code);
  if (text.empty()) text = "OCI error " + std::to_string(status);
  bool lost = IsConnectionLostCode(code);
  if (lost) text = std::string(oramsg::kConnectionLost) + text;
  EOciError e(text, code, lost);
  conn_.NoteError(e);
  return e;
}

// Executes rows as one array, so the iteration count is the row count. commit false strips the
// automatic commit, so that ExecuteArray can commit or roll back several chunks together.
std::vector<TOciRowError> TOciStatement::ExecuteChunk(size_t from, ub4 rows, bool commit) {
  const auto& api = conn_.Api();
  bool dml = type_ == OCI_STMT_INSERT || type_ == OCI_STMT_UPDATE || type_ == OCI_STMT_DELETE ||
             type_ == OCI_STMT_MERGE;
  TempLobScope temps(*this);
  BindAll(from, rows);
  ub4 mode = ExecuteMode(dml);
  if (!commit) mode &= ~OCI_COMMIT_ON_SUCCESS;
  sword st = api.OCIStmtExecute(conn_.SvcCtx(), stmt_, conn_.Err(), rows, 0, nullptr, nullptr, mode);
  std::vector<TOciRowError> errors;
  // With batch errors, OCI_ERROR may only mean that some rows failed, and the DML error count
  // tells the cases apart. No row errors, or a dead-session code, makes it a statement error.
  // broken_ is set only when a code was read.
  if (st == OCI_ERROR || st == OCI_INVALID_HANDLE) {
    int code = 0;
    conn_.ErrorText(conn_.Err(), OCI_HTYPE_ERROR, &code);
    ub4 count = 0;
    if (dml) api.OCIAttrGet(stmt_, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_NUM_DML_ERRORS, conn_.Err());
    if (count == 0 || IsConnectionLostCode(code)) {
      broken_ = broken_ || code != 0;
      throw MakeError(st, conn_.Err());
    }
  }
  if (dml) {
    ub4 count = 0;
    conn_.Check(api.OCIAttrGet(stmt_, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_NUM_DML_ERRORS, conn_.Err()),
                "OCIAttrGet(NUM_DML_ERRORS)");
    // Row offsets are relative to this chunk, so from is added: offset 3 in a chunk starting at
    // 1000 reports row 1003.
    if (count > 0) {
      // The records are read through rowErr (each record in turn) and the
      // row offsets through a third handle, localErr: a call that reports
      // into the statement's error handle would reset the records being
      // read from it.
      OCIError* rowErr = nullptr;
      OCIError* localErr = nullptr;
      auto freeHandles = [&] {
        if (rowErr) api.OCIHandleFree(rowErr, OCI_HTYPE_ERROR);
        if (localErr) api.OCIHandleFree(localErr, OCI_HTYPE_ERROR);
      };
      try {
        conn_.Check(
            api.OCIHandleAlloc(conn_.Env(), reinterpret_cast<void**>(&rowErr), OCI_HTYPE_ERROR, 0, nullptr),
            "OCIHandleAlloc(ERROR)");
        conn_.Check(
            api.OCIHandleAlloc(conn_.Env(), reinterpret_cast<void**>(&localErr), OCI_HTYPE_ERROR, 0, nullptr),
            "OCIHandleAlloc(ERROR)");
        for (ub4 i = 0; i < count; ++i) {
          void* h = rowErr;
          // Copies the i-th error record of the statement's error handle into rowErr.
          conn_.Check(api.OCIParamGet(conn_.Err(), OCI_HTYPE_ERROR, conn_.Err(), &h, i),
                      "OCIParamGet(ERROR)");
          ub4 offset = 0;
          sword got = api.OCIAttrGet(h, OCI_HTYPE_ERROR, &offset, nullptr, OCI_ATTR_DML_ROW_OFFSET, localErr);
          if (got != OCI_SUCCESS && got != OCI_SUCCESS_WITH_INFO) throw MakeError(got, localErr);
          int code = 0;
          std::string text = conn_.ErrorText(h, OCI_HTYPE_ERROR, &code);
          // A dead session found in a single row's record ends the whole execution instead of
          // being reported as a row error.
          if (IsConnectionLostCode(code)) throw MakeError(OCI_ERROR, h);
          errors.push_back({static_cast<ub4>(from + offset), code, text});
        }
      } catch (...) {
        freeHandles();
        throw;
      }
      freeHandles();
      // The rows that did succeed are committed like a whole success.
      if (commit && !conn_.InTransaction()) conn_.Commit();
    }
  }
  return errors;
}

// Runs rows first to first + rows - 1. chunkedRowCount_ -1 means RowCount reads the statement's
// own count; it is set only after a multi-chunk run succeeds.
std::vector<TOciRowError> TOciStatement::ExecuteArray(ub4 rows, ub4 first) {
  if (!conn_.Connected()) throw Exception(oramsg::kNotConnected);
  chunkedRowCount_ = -1;
  if (rows == 0) return {};
  // Cut the rows so that no execution's bind buffers (each parameter's
  // longest element times the rows) exceed MaxBindBytes, and so that text
  // over a VARCHAR2 bind (a temporary LOB each) does not share an execution
  // with short text of the same parameter (which would become LOBs too).
  const size_t end = size_t(first) + rows;
  size_t start = first;
  size_t next = start;
  // Grows the chunk greedily from start. total charges each parameter its widest element so far
  // times the rows taken. The first row is always taken, even when it alone exceeds the budget.
  // For example, one parameter whose rows each need 100 bytes stops at the last k with 100·k ≤
  // MaxBindBytes.
  auto cut = [&] {
    chunkMax_.assign(params_.size(), 0);
    size_t e = start;
    while (e < end) {
      size_t total = 0;
      bool formChanges = false;
      for (size_t i = 0; i < params_.size(); ++i) {
        total += std::max(chunkMax_[i], params_[i]->ElementBytes(e, MaxBindBytes)) * (e - start + 1);
        if (params_[i]->IsLongText(e) != params_[i]->IsLongText(start)) formChanges = true;
      }
      if (e > start && (total > MaxBindBytes || formChanges)) break;
      for (size_t i = 0; i < params_.size(); ++i)
        chunkMax_[i] = std::max(chunkMax_[i], params_[i]->ElementBytes(e, MaxBindBytes));
      ++e;
    }
    return e;
  };
  next = cut();
  // Everything fits in one execution, which commits by itself unless a transaction is open.
  if (next >= end) return ExecuteChunk(start, rows, true);
  // Several executions: outside a transaction they commit together at the
  // end, as one execution would; a statement error undoes them all.
  const bool own = !conn_.InTransaction();
  std::vector<TOciRowError> errors;
  uint64_t written = 0;
  try {
    while (start < end) {
      auto part = ExecuteChunk(start, static_cast<ub4>(next - start), false);
      // chunkedRowCount_ is still -1 here, so RowCount returns the count of the execution just
      // run.
      written += RowCount();
      errors.insert(errors.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
      start = next;
      if (start < end) next = cut();
    }
    if (own) conn_.Commit();
  } catch (...) {
    // The rollback also undoes the earlier chunks; it is skipped when the connection is already
    // gone.
    if (own && conn_.Connected()) conn_.Api().OCITransRollback(conn_.SvcCtx(), conn_.Err(), OCI_DEFAULT);
    throw;
  }
  chunkedRowCount_ = static_cast<int64_t>(written);
  return errors;
}

// A non-query runs as one row, and its first row error becomes the exception. A query drops its
// old defines, binds row 0, sets prefetch, and executes with an iteration count of 0 so that rows
// are fetched later; any failure marks the handle broken.
void TOciStatement::Execute() {
  if (!conn_.Connected()) throw Exception(oramsg::kNotConnected);
  const auto& api = conn_.Api();
  if (!IsQuery()) {
    auto errors = ExecuteArray(1);
    if (!errors.empty()) {
      bool lost = IsConnectionLostCode(errors[0].Code);
      throw EOciError(errors[0].Message, errors[0].Code, lost);
    }
    return;
  }
  chunkedRowCount_ = -1;
  FreeDefines();
  TempLobScope temps(*this);
  BindAll(0, 1);
  conn_.Check(api.OCIAttrSet(stmt_, OCI_HTYPE_STMT, &prefetchRows_, 0, OCI_ATTR_PREFETCH_ROWS, conn_.Err()),
              "OCIAttrSet(PREFETCH_ROWS)");
  sword st = api.OCIStmtExecute(conn_.SvcCtx(), stmt_, conn_.Err(), 0, 0, nullptr, nullptr, OCI_DEFAULT);
  if (st != OCI_SUCCESS && st != OCI_SUCCESS_WITH_INFO) {
    broken_ = true;
    throw MakeError(st, conn_.Err());
  }
  DescribeAndDefine();
}

// After a chunked run, returns the sum of its chunks; otherwise returns the statement's row-count
// attribute, or 0 if that read fails.
uint64_t TOciStatement::RowCount() const {
  if (chunkedRowCount_ >= 0) return static_cast<uint64_t>(chunkedRowCount_);
  ub4 n = 0;
  conn_.Api().OCIAttrGet(stmt_, OCI_HTYPE_STMT, &n, nullptr, OCI_ATTR_ROW_COUNT, conn_.Err());
  return n;
}

// Frees the LOB locators of the defines and clears both column lists, which leaves TextView seeing
// every column as NULL.
void TOciStatement::FreeDefines() {
  for (auto& d : defines_)
    if (d.lob) conn_.Api().OCIDescriptorFree(d.lob, OCI_DTYPE_LOB);
  defines_.clear();
  columns_.clear();
}

// Describes each column (OCI positions start at 1) and defines a buffer for it. Name, type and
// size must be read; the other attributes are optional and keep their defaults on failure. Every
// non-LOB column is fetched as SQLT_CHR text in the session's formats, while CLOB and BLOB columns
// get locators that Fetch reads.
void TOciStatement::DescribeAndDefine() {
  const auto& api = conn_.Api();
  ub4 count = 0;
  conn_.Check(api.OCIAttrGet(stmt_, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, conn_.Err()),
              "OCIAttrGet(PARAM_COUNT)");
  columns_.resize(count);
  defines_.resize(count);
  for (ub4 i = 0; i < count; ++i) {
    void* param = nullptr;
    conn_.Check(api.OCIParamGet(stmt_, OCI_HTYPE_STMT, conn_.Err(), &param, i + 1), "OCIParamGet");
    TOciColumn& c = columns_[i];
    OraText* name = nullptr;
    ub4 nameLen = 0;
    ub2 type = 0, dataSize = 0, charSize = 0;
    sb2 precision = 0;
    sb1 scale = 0;
    ub1 isNull = 1;
    ub1 form = SQLCS_IMPLICIT;
    try {
      conn_.Check(api.OCIAttrGet(param, OCI_DTYPE_PARAM, &name, &nameLen, OCI_ATTR_NAME, conn_.Err()),
                  "OCIAttrGet(NAME)");
      conn_.Check(api.OCIAttrGet(param, OCI_DTYPE_PARAM, &type, nullptr, OCI_ATTR_DATA_TYPE, conn_.Err()),
                  "OCIAttrGet(DATA_TYPE)");
      conn_.Check(api.OCIAttrGet(param, OCI_DTYPE_PARAM, &dataSize, nullptr, OCI_ATTR_DATA_SIZE, conn_.Err()),
                  "OCIAttrGet(DATA_SIZE)");
      api.OCIAttrGet(param, OCI_DTYPE_PARAM, &charSize, nullptr, OCI_ATTR_CHAR_SIZE, conn_.Err());
      api.OCIAttrGet(param, OCI_DTYPE_PARAM, &precision, nullptr, OCI_ATTR_PRECISION, conn_.Err());
      api.OCIAttrGet(param, OCI_DTYPE_PARAM, &scale, nullptr, OCI_ATTR_SCALE, conn_.Err());
      api.OCIAttrGet(param, OCI_DTYPE_PARAM, &isNull, nullptr, OCI_ATTR_IS_NULL, conn_.Err());
      api.OCIAttrGet(param, OCI_DTYPE_PARAM, &form, nullptr, OCI_ATTR_CHARSET_FORM, conn_.Err());
      // The name belongs to the descriptor: copied before it is freed.
      c.Name.assign(name ? reinterpret_cast<char*>(name) : "", name ? nameLen : 0);
    } catch (...) {
      api.OCIDescriptorFree(param, OCI_DTYPE_PARAM);
      throw;
    }
    api.OCIDescriptorFree(param, OCI_DTYPE_PARAM);
    c.DataType = type;
    c.DataSize = dataSize;
    c.CharSize = charSize;
    c.Precision = precision;
    c.Scale = scale;
    c.Nullable = isNull != 0;

    Define& d = defines_[i];
    OCIDefine* def = nullptr;
    if (type == kIntClob || type == kIntBlob) {
      d.isLob = true;
      d.isBlob = type == kIntBlob;
      // An NCLOB is read in the national form (the form must match the LOB's).
      d.form = form == SQLCS_NCHAR ? SQLCS_NCHAR : SQLCS_IMPLICIT;
      conn_.Check(
          api.OCIDescriptorAlloc(conn_.Env(), reinterpret_cast<void**>(&d.lob), OCI_DTYPE_LOB, 0, nullptr),
          "OCIDescriptorAlloc(LOB)");
      conn_.Check(
          api.OCIDefineByPos(stmt_, &def, conn_.Err(), i + 1, &d.lob, sizeof(d.lob),
                             d.isBlob ? SQLT_BLOB : SQLT_CLOB, &d.indicator, nullptr, nullptr, OCI_DEFAULT),
          "OCIDefineByPos");
      continue;
    }
    size_t size;
    switch (type) {
      case kIntVarchar2:
      case kIntChar:
        // Allows 4 UTF-8 bytes per character plus 4, taking the larger of the byte and character
        // sizes: a size of 100 gives 404.
        size = size_t(std::max<ub4>(dataSize, charSize)) * 4 + 4;
        break;
      case kIntNumber:
      case kIntBinaryFloat:
      case kIntBinaryDouble:
        size = 256;
        break;
      case kIntDate:
      case kIntTimestamp:
      case kIntTimestampTz:
      case kIntTimestampLtz:
      case kIntIntervalYm:
      case kIntIntervalDs:
        size = 128;
        break;
      case kIntRaw:
        // RAW arrives as hex text, two characters per byte: RAW(16) gives 34.
        size = size_t(dataSize) * 2 + 2;
        break;
      case kIntRowid:
      case kIntUrowid:
        size = 4000;
        break;
      case kIntLong:
      case kIntLongRaw:
        size = kMaxShortValue;
        break;
      case kIntBfile:
        size = 0;
        break;
      default:
        size = 16000;
    }
    // BFILE columns get no define and always read as NULL.
    if (size == 0) {
      d.indicator = OCI_IND_NULL;
      continue;  // not fetched: reads as NULL
    }
    // Capped at kMaxShortValue; unlisted types get 16000. A value longer than its buffer sets
    // rcode 1406, which Fetch turns into an error.
    d.buffer.assign(std::min(size, kMaxShortValue), 0);
    conn_.Check(api.OCIDefineByPos(stmt_, &def, conn_.Err(), i + 1, d.buffer.data(),
                                   static_cast<sb4>(d.buffer.size()), SQLT_CHR, &d.indicator, &d.length,
                                   &d.rcode, OCI_DEFAULT),
                "OCIDefineByPos");
  }
}

// Fetches one row per call, and OCI_NO_DATA ends the rows. The text views of the previous row are
// overwritten.
bool TOciStatement::Fetch() {
  const auto& api = conn_.Api();
  sword st = api.OCIStmtFetch2(stmt_, conn_.Err(), 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
  if (st == OCI_NO_DATA) return false;
  if (st != OCI_SUCCESS && st != OCI_SUCCESS_WITH_INFO) throw MakeError(st, conn_.Err());
  // A value longer than its buffer would be cut silently: refused instead.
  for (size_t i = 0; i < defines_.size(); ++i)
    if (!defines_[i].isLob && defines_[i].indicator != OCI_IND_NULL && defines_[i].rcode == 1406)
      throw EOciError("ORA-01406: fetched column value was truncated (" + columns_[i].Name + ")", 1406,
                      false);
  for (auto& d : defines_) {
    if (!d.isLob) continue;
    d.lobText.clear();
    if (d.indicator == OCI_IND_NULL) continue;
    oraub8 len = 0;
    conn_.Check(api.OCILobGetLength2(conn_.SvcCtx(), conn_.Err(), d.lob, &len), "OCILobGetLength2");
    if (len == 0) continue;
    // CLOB lengths are characters: a UTF-8 character takes at most 4 bytes.
    oraub8 bufLen = d.isBlob ? len : len * 4;
    d.lobText.resize(bufLen);
    // BLOB amounts are in bytes and CLOB amounts in characters; afterwards, bytes holds what was
    // actually read. A 10-character CLOB gets a 40-byte buffer, and reading 20 bytes trims it to
    // 20.
    oraub8 bytes = d.isBlob ? len : 0;
    oraub8 chars = d.isBlob ? 0 : len;
    conn_.Check(api.OCILobRead2(conn_.SvcCtx(), conn_.Err(), d.lob, &bytes, &chars, 1, d.lobText.data(),
                                bufLen, OCI_ONE_PIECE, nullptr, nullptr, 0, d.form),
                "OCILobRead2");
    d.lobText.resize(std::min<oraub8>(bytes, bufLen));
  }
  return true;
}

// Columns past the end read as NULL, as do BFILE columns and columns before the first Fetch.
bool TOciStatement::IsNull(size_t column) const {
  if (column >= defines_.size()) return true;
  return defines_[column].indicator == OCI_IND_NULL;
}

// The view points into the define buffers and stays valid only until the next Fetch, Execute or
// FreeDefines. The reported length is clamped to the buffer size.
std::string_view TOciStatement::TextView(size_t column) const {
  if (IsNull(column)) return std::string_view();
  const Define& d = defines_[column];
  if (d.isLob) return d.lobText;
  return std::string_view(d.buffer.data(), std::min<size_t>(d.length, d.buffer.size()));
}

}  // namespace qm::oci
