/*
 * Implements the access layer's Oracle provider on top of the OCI wrapper.
 * TOracleProviderConnection opens and closes one OCI session and hands out TOracleCursor objects
 * through Prepare, PrepareFirst and GetMetaData. A cursor binds the layer's parameter values, with
 * KindFor choosing per batch how each parameter travels. It then runs either a single-row query
 * that is fetched afterwards or an array DML execution. OCI failures become EUniConnectionLost for
 * a lost session, EUniTargetFailed for errors of the database as a whole, or per-row errors.
 * SplitFirstOracleStatement cuts scripts into statements (";" ends SQL, a lone "/" line ends
 * PL/SQL) and OracleMetaDataSql supplies the catalogue queries.
 */
#include "kinds/oracle/OracleUniProvider.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/Config.h"
#include "kinds/oracle/Messages.h"
#include "kinds/oracle/OciLoader.h"
#include "kinds/oracle/OracleClient.h"
#include "log/Log.h"
#include "base/ClassName.h"
#include "access/Messages.h"

namespace qm {

using namespace qm::oci;

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Skips blanks, then reads one identifier word upper-cased and leaves i just after it. Punctuation
// stops it at once and yields an empty word.
std::string UpperWord(std::string_view s, size_t& i) {
  while (i < s.size() && IsSpace(s[i])) ++i;
  std::string w;
  while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) {
    w += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    ++i;
  }
  return w;
}

// PL/SQL holds ";" inside it, so such a statement ends only at a "/" line. Example: "create or
// replace editionable package p" is PL/SQL; "create table t" is not.
bool IsPlSqlStart(std::string_view s) {
  size_t i = 0;
  std::string w = UpperWord(s, i);
  if (w == "BEGIN" || w == "DECLARE") return true;
  if (w != "CREATE") return false;
  w = UpperWord(s, i);
  if (w == "OR") {
    // The word after OR is passed over without being checked.
    UpperWord(s, i);  // REPLACE
    w = UpperWord(s, i);
  }
  if (w == "EDITIONABLE" || w == "NONEDITIONABLE") w = UpperWord(s, i);
  return w == "PROCEDURE" || w == "FUNCTION" || w == "PACKAGE" || w == "TRIGGER" || w == "TYPE" ||
         w == "LIBRARY";
}

// Position after a comment or quoted text starting at i, or i when none.
size_t SkipQuoted(std::string_view s, size_t i) {
  char c = s[i];
  // A line comment ends before its newline, so the caller still sees the line break.
  if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
    size_t e = s.find('\n', i);
    return e == std::string_view::npos ? s.size() : e;
  }
  if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
    size_t e = s.find("*/", i + 2);
    return e == std::string_view::npos ? s.size() : e + 2;
  }
  // Alternative quoting q'<x>...<x>' takes a bracket pair or any repeated character as delimiter.
  // The q must not end an identifier, so the q in "seq'a'" does not start one.
  if ((c == 'q' || c == 'Q') && i + 2 < s.size() && s[i + 1] == '\'' &&
      (i == 0 || !(std::isalnum(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '_'))) {
    char open = s[i + 2];
    char close = open == '[' ? ']' : open == '{' ? '}' : open == '(' ? ')' : open == '<' ? '>' : open;
    for (size_t j = i + 3; j + 1 < s.size(); ++j)
      if (s[j] == close && s[j + 1] == '\'') return j + 2;
    return s.size();
  }
  if (c == '\'' || c == '"') {
    for (size_t j = i + 1; j < s.size(); ++j) {
      if (s[j] == c) {
        // Two single quotes inside single-quoted text stand for one and do not end it.
        // Unterminated text or an unterminated comment runs to the end of s.
        if (c == '\'' && j + 1 < s.size() && s[j + 1] == '\'') {
          ++j;
          continue;
        }
        return j + 1;
      }
    }
    return s.size();
  }
  return i;
}

// A line holding only "/" starts at i (i is a line start): its end (after
// the line break), else npos.
size_t SlashLineEnd(std::string_view s, size_t i) {
  size_t j = i;
  while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
  if (j >= s.size() || s[j] != '/') return std::string_view::npos;
  if (j + 1 < s.size() && s[j + 1] == '*') return std::string_view::npos;
  ++j;
  while (j < s.size() && (s[j] == ' ' || s[j] == '\t' || s[j] == '\r')) ++j;
  // Example: " / \r\n" is a slash line ending after the "\n"; "/ x" is not one. A "/" that is the
  // last text of s ends at s.size().
  if (j < s.size() && s[j] != '\n') return std::string_view::npos;
  return j < s.size() ? j + 1 : j;
}

std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsSpace(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

// Parameter kinds of one parameter from its data kind and values of rows
// [from, from + rows).
TOciParamKind KindFor(const TUniParam& p, int from, int rows) {
  // LOB kinds follow the declared data type, whatever the values are.
  if (IsTextLobFieldType(p.DataType)) return TOciParamKind::TextLob;
  if (IsBinaryLobFieldType(p.DataType)) return TOciParamKind::BytesLob;
  bool text = false, dec = false, integer = false, flt = false, bytes = false, special = false;
  for (int r = from; r < from + rows; ++r) {
    switch (p.Value(r).Kind()) {
      case TUniValueKind::Text:
        text = true;
        break;
      case TUniValueKind::Decimal:
        dec = true;
        break;
      case TUniValueKind::Integer:
      case TUniValueKind::Boolean:
        integer = true;
        break;
      case TUniValueKind::Float:
        flt = true;
        if (!std::isfinite(p.Value(r).Float())) special = true;
        break;
      case TUniValueKind::Bytes:
        bytes = true;
        break;
      case TUniValueKind::Null:
        break;
    }
  }
  // Counts how many different non-NULL value kinds the batch's rows hold.
  int kinds = text + dec + integer + flt + bytes;
  if (kinds == 1) {
    if (dec) return TOciParamKind::Decimal;
    if (integer) return TOciParamKind::Int64;
    // A double travels as its shortest exact decimal text, so that the
    // server stores 0.1 and not the binary neighbour of 0.1; infinities and
    // NaN (which only BINARY_DOUBLE and BINARY_FLOAT hold) as binary doubles.
    if (flt) return special ? TOciParamKind::Double : TOciParamKind::Decimal;
    if (bytes) return TOciParamKind::Bytes;
    return TOciParamKind::Text;
  }
  if (kinds == 0) return TOciParamKind::Text;          // NULLs only: a NULL text converts to every type
  // Example: Integer and Float rows give Decimal, Integer and Text rows give Text, and Bytes
  // together with any other kind gives Text.
  if (!text && !bytes) return TOciParamKind::Decimal;  // numbers of several kinds
  return TOciParamKind::Text;
}

// Errors of the database as a whole rather than of a row's values: no
// space in a tablespace or quota, a read-only database or tablespace,
// missing privileges, an archiver that is stuck, a damaged or unreadable
// data file.
bool IsTargetWideError(std::string_view message) {
  // ORA-01013: the call was broken (a stop); no further row runs either.
  static const char* const kCodes[] = {"ORA-01013", "ORA-00257", "ORA-01031", "ORA-01114", "ORA-01115", "ORA-01536",
                                       "ORA-01578", "ORA-01652", "ORA-01653", "ORA-01654", "ORA-01688",
                                       "ORA-01691", "ORA-01950", "ORA-16000", "ORA-30036", "ORA-00372"};
  // A plain substring search, so a code quoted anywhere in the message counts.
  for (const char* code : kCodes)
    if (message.find(code) != std::string_view::npos) return true;
  return false;
}

// Runs f; a lost session leaves as EUniConnectionLost, the layer's signal
// for it, whichever call noticed it.
template <class F>
decltype(auto) LostAware(F&& f) {
  try {
    // decltype(auto) hands back f's result unchanged, and a void f works too.
    return f();
  } catch (const EOciError& e) {
    if (e.ConnectionLost) throw EUniConnectionLost(e.what());
    // Other OCI errors leave as they came.
    throw;
  }
}

// config.ini [Oracle] BatchMemoryMB: the bound of one array execution's bind
// buffers, in megabytes (a batch over it runs as several executions).
size_t MaxBindBytes(const TAppConfig& config) {
  const std::string text = config.Value("Oracle", "BatchMemoryMB", "");
  size_t mb = 0;
  // from_chars reads leading digits only, so "12MB" counts as 12.
  auto r = std::from_chars(text.data(), text.data() + text.size(), mb);
  if (text.empty() || r.ec != std::errc() || mb == 0) return kDefaultMaxBindBytes;
  // Capped at 65536 MB, then converted to bytes: "256" gives 256 << 20 = 268435456.
  return std::min<size_t>(mb, 65536) << 20;
}

// Doubles get their shortest round-trip text, since to_chars runs without a format; Booleans
// become 1 or 0. out's buffer is reused.
void NumberText(const TUniValue& v, std::string& out) {
  char buf[64];
  std::to_chars_result r{};
  if (v.Kind() == TUniValueKind::Integer)
    r = std::to_chars(buf, buf + sizeof buf, v.Integer());
  else if (v.Kind() == TUniValueKind::Boolean)
    r = std::to_chars(buf, buf + sizeof buf, v.Boolean() ? 1 : 0);
  else
    r = std::to_chars(buf, buf + sizeof buf, v.Float());
  out.assign(buf, r.ptr);
}

// A prepared OCI statement seen through the layer's statement and cursor interfaces. One object
// serves either a query fetched row by row or DML executed as arrays, and its column types, open
// flag and row count belong to the last execution.
class TOracleCursor : public TUniProviderStatement {
 public:
  TOracleCursor(TOciConnection& conn, std::string_view sql, const std::vector<std::string>& paramNames,
                size_t maxBindBytes)
      : stmt_(conn, std::string(sql)), names_(paramNames) {
    stmt_.MaxBindBytes = maxBindBytes;
  }

  // -------- cursor
  int FieldCount() const override { return static_cast<int>(stmt_.Columns().size()); }
  const std::string& FieldName(int i) const override { return stmt_.Columns()[static_cast<size_t>(i)].Name; }
  // types_ is filled only when a query executes; before that FieldType has nothing to return.
  TFieldType FieldType(int i) const override { return types_[static_cast<size_t>(i)]; }
  bool Fetch() override {
    if (!open_) return false;
    // Running out of rows closes the cursor, so later Fetch calls return false without calling
    // OCI.
    if (!LostAware([&] { return stmt_.Fetch(); })) {
      open_ = false;
      return false;
    }
    return true;
  }
  bool IsNull(int i) override { return stmt_.IsNull(static_cast<size_t>(i)); }
  std::string_view GetText(int i) override { return stmt_.TextView(static_cast<size_t>(i)); }
  // The returned view points into bytes_ and holds only until the next GetBytes call.
  std::string_view GetBytes(int i) override {
    std::string_view t = stmt_.TextView(static_cast<size_t>(i));
    if (types_[static_cast<size_t>(i)] != TFieldType::ftBytes &&
        types_[static_cast<size_t>(i)] != TFieldType::ftVarBytes)
      return t;
    // RAW columns arrive as hexadecimal text.
    bytes_.clear();
    // Decodes two hex digits per byte in either case, so "4A" and "4a" both give byte 0x4A. A
    // trailing odd digit is ignored.
    for (size_t k = 0; k + 1 < t.size(); k += 2) {
      auto hex = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
      bytes_ += static_cast<char>(hex(t[k]) * 16 + hex(t[k + 1]));
    }
    return bytes_;
  }

  // -------- statement
  void Execute(const std::vector<TUniParam*>& params, int rowCount) override {
    // A count below 1 runs once.
    if (rowCount < 1) rowCount = 1;
    Bind(params, rowCount);
    if (stmt_.IsQuery()) {
      // A query runs with one row of binds only, and its column types are taken after execution.
      if (rowCount != 1) throw Exception(uni_msg::kArrayWithResult);
      LostAware([&] { stmt_.Execute(); });
      types_.clear();
      for (const auto& c : stmt_.Columns()) types_.push_back(OracleFieldType(c));
      open_ = true;
      rows_ = 0;
      return;
    }
    std::vector<TOciRowError> errors;
    try {
      errors = stmt_.ExecuteArray(static_cast<ub4>(rowCount));
    } catch (const EOciError& e) {
      if (e.ConnectionLost) throw EUniConnectionLost(e.what());
      throw;
    }
    rows_ = static_cast<int64_t>(stmt_.RowCount());
    // The affected row count is stored first. Then the first failing row is raised as an error,
    // and every failing row stays in LastRowErrors.
    if (!errors.empty()) {
      LastRowErrors = errors;
      throw EOciError(errors.front().Message, errors.front().Code, false);
    }
    LastRowErrors.clear();
  }

  // One array execution with batch errors for rows [first, first + count),
  // bound as array rows [0, count); a single row is bound alone (as the only
  // array row), so that going row by row through an array costs one row's
  // binding per row.
  int ExecuteRows(const std::vector<TUniParam*>& params, int first, int count,
                  std::vector<TUniRowError>& errors) override {
    if (count <= 0) return 0;
    if (stmt_.IsQuery()) throw Exception(uni_msg::kArrayWithResult);
    Bind(params, count, first);
    std::vector<TOciRowError> rowErrors;
    try {
      rowErrors = stmt_.ExecuteArray(static_cast<ub4>(count));
    } catch (const EOciError& e) {
      if (e.ConnectionLost) throw EUniConnectionLost(e.what());
      if (IsTargetWideError(e.what())) throw EUniTargetFailed(e.what());
      throw;
    }
    rows_ = static_cast<int64_t>(stmt_.RowCount());
    for (auto& e : rowErrors) {
      // Maps the array row back to the caller's row: first 100, count 50 and array row 7 give row
      // 107. With a single row the array row is taken as 0.
      const int row = first + (count == 1 ? 0 : static_cast<int>(e.Row));
      TUniRowError err;
      err.Row = row;
      err.TargetFailed = IsTargetWideError(e.Message);
      err.Message = e.Message;
      // Appends, keeping the errors the caller already holds.
      errors.push_back(std::move(err));
    }
    LastRowErrors = std::move(rowErrors);
    // Returns the number of rows sent, failed ones included.
    return count;
  }
  bool ReturnsRows() const override { return stmt_.IsQuery(); }
  int64_t RowsAffected() const override { return rows_; }
  void Reset() override { open_ = false; }

  // Every failed row of the last array execution (the first one was raised).
  std::vector<TOciRowError> LastRowErrors;

  TOciStatement& Statement() { return stmt_; }

  // Binds values of rows [from, from + rows) as array rows [0, rows).
  void Bind(const std::vector<TUniParam*>& params, int rows, int from = 0) {
    // OCI parameters are created on the first bind and again only when the parameter count
    // changes. They start as text and get their kind on each bind.
    if (ociParams_.size() != params.size()) {
      ociParams_.clear();
      for (size_t i = 0; i < params.size(); ++i) {
        // A name given to Prepare takes precedence over the parameter's own name, position by
        // position.
        std::string name = i < names_.size() ? names_[i] : params[i]->Name();
        ociParams_.push_back(&stmt_.AddParam(name, TOciParamKind::Text));
      }
    }
    for (size_t i = 0; i < params.size(); ++i) {
      const TUniParam& p = *params[i];
      TOciParam& o = *ociParams_[i];
      // The kind is chosen again for each batch, so one batch may send a column as Int64 and the
      // next as text.
      o.Kind = KindFor(p, from, rows);
      o.National = p.National;
      for (int r = 0; r < rows; ++r) {
        const TUniValue& v = p.Value(from + r);
        switch (v.Kind()) {
          case TUniValueKind::Null:
            o.SetNull(static_cast<size_t>(r));
            break;
          case TUniValueKind::Integer:
          case TUniValueKind::Boolean:
            // Booleans go as 0 or 1.
            if (o.Kind == TOciParamKind::Int64) {
              o.SetInt64(static_cast<size_t>(r),
                         v.Kind() == TUniValueKind::Integer ? v.Integer() : v.Boolean());
            } else {
              NumberText(v, scratch_);
              o.SetText(static_cast<size_t>(r), scratch_);
            }
            break;
          case TUniValueKind::Float:
            if (o.Kind == TOciParamKind::Double) {
              o.SetDouble(static_cast<size_t>(r), v.Float());
            } else {
              NumberText(v, scratch_);
              o.SetText(static_cast<size_t>(r), scratch_);
            }
            break;
          // Text, decimal and bytes values are sent from their buffers.
          default:
            o.SetText(static_cast<size_t>(r), v.Buffer());
        }
      }
    }
  }

 protected:
  TOciStatement stmt_;
  std::vector<std::string> names_;
  std::vector<TOciParam*> ociParams_;
  std::vector<TFieldType> types_;
  // True from a query's execution until the fetch runs out or Reset is called.
  bool open_ = false;
  // Rows affected by the last DML execution.
  int64_t rows_ = 0;
  std::string bytes_;
  // Reused text for numbers sent as text.
  std::string scratch_;
};

class TOracleProviderConnection : public TUniProviderConnection {
 public:
  explicit TOracleProviderConnection(const TOracleProviderSettings& settings) : settings_(settings) {}
  void Open(const TUniConnectParams& params) override {
    // Reopening drops the previous session first.
    Close();
    const TOciLibrary& lib = OciClient(settings_.ClientLibrary);
    TOciConnectParams p;
    p.Username = params.Username;
    p.Password = params.Password;
    // The server name, if given, forms the connect string; otherwise the database name does.
    p.ConnectString = OracleConnectString(params.Server.empty() ? params.Database : params.Server);
    // The ConnectMode option picks SYSDBA or SYSOPER; any other value connects normally.
    const std::string& mode = params.SpecificOptions.Value("ConnectMode");
    p.Mode = mode == "cmSysDBA"    ? TOciConnectMode::SysDba
             : mode == "cmSysOper" ? TOciConnectMode::SysOper
                                   : TOciConnectMode::Normal;
    // Known before it connects, so that Interrupt can stop a connect that
    // hangs; a failed connect has freed its handles again.
    {
      std::lock_guard<std::mutex> lock(interruptMutex_);
      conn_ = std::make_unique<TOciConnection>(lib);
    }
    try {
      // On failure conn_ is dropped under the lock, so Interrupt never reaches a half-made
      // connection and Conn reports not connected.
      conn_->Connect(p);
    } catch (...) {
      std::lock_guard<std::mutex> lock(interruptMutex_);
      conn_.reset();
      throw;
    }
  }
  void Close() override {
    if (!conn_) return;
    try {
      conn_->Disconnect();
    } catch (const std::exception& e) {
      // The session is gone either way; what the server said is logged.
      GlobalLogger().Error(std::string(oramsg::kDisconnectFailed) + e.what());
    }
    // The lock keeps Interrupt from breaking a connection while it is being freed.
    std::lock_guard<std::mutex> lock(interruptMutex_);
    conn_.reset();
  }
  std::string ServerVersion() override { return Conn().ServerVersion(); }
  // From another thread, also while Open runs.
  void Interrupt() override {
    std::lock_guard<std::mutex> lock(interruptMutex_);
    // Without a session there is nothing to break.
    if (conn_) conn_->Break();
  }
  bool InterruptsOpen() const override { return true; }
  void StartTransaction() override { Conn().StartTransaction(); }
  void Commit() override {
    try {
      Conn().Commit();
    } catch (const EOciError& e) {
      if (e.ConnectionLost) throw EUniConnectionLost(e.what());
      throw;
    }
  }
  void Rollback() override { Conn().Rollback(); }

  std::unique_ptr<TUniProviderStatement> Prepare(std::string_view sql,
                                                 const std::vector<std::string>& paramNames) override {
    return LostAware([&] { return std::make_unique<TOracleCursor>(Conn(), sql, paramNames, settings_.MaxBindBytes); });
  }

  TUniScriptPiece PrepareFirst(std::string_view script) override {
    TUniScriptPiece out;
    TOracleScriptPiece piece = SplitFirstOracleStatement(script);
    out.Length = piece.Length;
    // A piece with no statement (blanks, comments, a lone ";" or "/") gives only the length to
    // skip.
    if (piece.Statement.empty()) return out;
    try {
      out.Statement = std::make_unique<TOracleCursor>(Conn(), piece.Statement, std::vector<std::string>{},
                                                    settings_.MaxBindBytes);
    } catch (const EOciError& e) {
      if (e.ConnectionLost) throw EUniConnectionLost(e.what());
      // A statement that fails to prepare comes back in Error rather than being raised; only a
      // lost session is raised.
      out.Error = e.what();
    }
    return out;
  }

  std::unique_ptr<TUniProviderCursor> GetMetaData(const std::string& kind,
                                                  const TNameValueList& restrictions) override {
    std::string sql = OracleMetaDataSql(kind);
    if (sql.empty()) throw Exception(uni_msg::kUnknownMetaDataKind + kind);
    // These names are bound to the SQL's placeholders and extended per kind; each takes the
    // restriction of the same name.
    std::vector<std::string> names = {"TABLE_SCHEMA", "TABLE_NAME"};
    if (kind == "Tables") names.push_back("TABLE_TYPE");
    if (kind == "Columns") names.push_back("COLUMN_NAME");
    if (kind == "Indexes" || kind == "IndexColumns") names.push_back("INDEX_NAME");
    auto cursor = std::make_unique<TOracleCursor>(Conn(), sql, names, settings_.MaxBindBytes);
    std::vector<std::unique_ptr<TUniParam>> owned;
    std::vector<TUniParam*> params;
    for (const auto& n : names) {
      owned.push_back(std::make_unique<TUniParam>(n));
      const std::string& v = restrictions.Value(n);
      // An empty restriction binds NULL, which the SQL reads as no filter, and a NULL schema as
      // the current schema.
      if (v.empty())
        owned.back()->SetNull();
      else
        owned.back()->SetAsString(v);
      params.push_back(owned.back().get());
    }
    cursor->Execute(params, 1);
    return cursor;
  }

  bool TransactionActive() override { return conn_ && conn_->InTransaction(); }

 private:
  TOciConnection& Conn() {
    if (!conn_ || !conn_->Connected()) {
      // A session that was lost is reported as EUniConnectionLost, and any other missing session
      // as not connected.
      if (conn_ && conn_->Lost())
        throw EUniConnectionLost(std::string(oramsg::kConnectionLost) + "not connected");
      throw Exception(uni_msg::kNotConnected);
    }
    return *conn_;
  }
  const TOracleProviderSettings settings_;
  std::unique_ptr<TOciConnection> conn_;
  // conn_ is changed on the connection's thread only; this keeps Interrupt
  // from another thread away while it changes.
  std::mutex interruptMutex_;
};

}  // namespace

// Reads the client library and the bind buffer bound from the [Oracle] section.
TOracleProviderSettings OracleProviderSettings(const TAppConfig& config) {
  TOracleProviderSettings s;
  s.ClientLibrary = config.Value("Oracle", "ClientLibrary", "");
  s.MaxBindBytes = MaxBindBytes(config);
  return s;
}

std::unique_ptr<TUniProviderConnection> TOracleUniProvider::CreateConnection() {
  return std::make_unique<TOracleProviderConnection>(settings_);
}

// Maps an OCI column's data type code to a layer field type; unlisted codes give ftString.
TFieldType OracleFieldType(const TOciColumn& c) {
  switch (c.DataType) {
    case 1:   // VARCHAR2, NVARCHAR2
    case 96:  // CHAR, NCHAR
      return TFieldType::ftWideString;
    case 2:  // NUMBER
      // Example: number(5) gives ftInteger, number(12) gives ftLargeint and number(10,2) gives
      // ftFMTBcd.
      if (c.Scale == 0 && c.Precision > 0 && c.Precision <= 9) return TFieldType::ftInteger;
      if (c.Scale == 0 && c.Precision > 9 && c.Precision <= 18) return TFieldType::ftLargeint;
      if (c.Scale == -127) return TFieldType::ftFloat;  // FLOAT
      return TFieldType::ftFMTBcd;
    case 100:
    case 101:
      return TFieldType::ftFloat;
    case 12:
      return TFieldType::ftDateTime;
    case 180:
    case 231:
      return TFieldType::ftTimeStamp;
    case 181:
      return TFieldType::ftTimeStampOffset;
    case 23:
      return TFieldType::ftVarBytes;
    case 8:
      return TFieldType::ftMemo;
    case 24:
      return TFieldType::ftBlob;
    case 112:
      return TFieldType::ftOraClob;
    case 113:
      return TFieldType::ftOraBlob;
    default:
      return TFieldType::ftString;
  }
}

// Returns the first piece of a script. Length is how much of s the piece covers, and Statement is
// the statement in it without its terminator, empty when the piece holds none.
TOracleScriptPiece SplitFirstOracleStatement(std::string_view s) {
  TOracleScriptPiece out;
  size_t i = 0;
  bool lineStart = true;
  // Leading blanks, comments, lone ";" and lone "/" lines hold no statement.
  while (i < s.size()) {
    // A lone "/" line before any statement is a piece of its own with no statement.
    if (lineStart) {
      size_t e = SlashLineEnd(s, i);
      if (e != std::string_view::npos) {
        out.Length = e;
        return out;
      }
    }
    if (IsSpace(s[i])) {
      lineStart = s[i] == '\n';
      ++i;
      continue;
    }
    size_t q = SkipQuoted(s, i);
    // Only comments are skipped here; a quote starts a statement.
    if (q != i && (s[i] == '-' || s[i] == '/')) {
      i = q;
      lineStart = false;
      continue;
    }
    break;
  }
  if (i >= s.size()) {
    out.Length = s.size();
    return out;
  }
  // A lone ";" is consumed as an empty piece.
  if (s[i] == ';') {
    out.Length = i + 1;
    return out;
  }
  size_t start = i;
  // Example: "select 1 from dual;\nselect 2 from dual;" gives Statement "select 1 from dual" and
  // Length 19. "begin x; end;\n/\n" gives "begin x; end;" and Length 16, because its inner
  // semicolons belong to PL/SQL.
  bool plsql = IsPlSqlStart(s.substr(start));
  lineStart = false;
  while (i < s.size()) {
    if (lineStart) {
      // A slash line ends SQL and PL/SQL alike.
      size_t e = SlashLineEnd(s, i);
      if (e != std::string_view::npos) {
        out.Statement = TrimRight(s.substr(start, i - start));
        out.Length = e;
        return out;
      }
    }
    char c = s[i];
    size_t q = SkipQuoted(s, i);
    // Semicolons and slashes inside quotes or comments are passed over.
    if (q != i) {
      i = q;
      lineStart = false;
      continue;
    }
    if (c == ';' && !plsql) {
      out.Statement = TrimRight(s.substr(start, i - start));
      out.Length = i + 1;
      return out;
    }
    lineStart = c == '\n';
    ++i;
  }
  // A last statement without a terminator runs to the end of the script.
  std::string text = TrimRight(s.substr(start));
  out.Statement = text;
  out.Length = s.size();
  return out;
}

std::string OracleMetaDataSql(const std::string& kind) {
  // Placeholders bound by GetMetaData: a NULL schema means the current schema and a NULL name
  // means any table.
  static const char* const kOwner =
      "OWNER = nvl(:TABLE_SCHEMA, SYS_CONTEXT('USERENV','CURRENT_SCHEMA')) and (:TABLE_NAME is null or "
      "TABLE_NAME = :TABLE_NAME)";
  // Tables whose DROPPED flag is NO, plus views, each tagged by TABLE_TYPE.
  if (kind == "Tables")
    return std::string(
               "select cast(null as varchar2(1)) TABLE_CATALOG, OWNER TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE "
               "from ("
               "select OWNER, TABLE_NAME, 'TABLE' TABLE_TYPE from ALL_TABLES where DROPPED = 'NO' "
               "union all select OWNER, VIEW_NAME, 'VIEW' from ALL_VIEWS) where ") +
           kOwner + " and (:TABLE_TYPE is null or TABLE_TYPE = :TABLE_TYPE) order by TABLE_NAME";
  // DATA_LENGTH takes CHAR_LENGTH when CHAR_USED is B or C, and the catalogue's DATA_LENGTH
  // otherwise.
  if (kind == "Columns")
    return std::string(
               "select cast(null as varchar2(1)) TABLE_CATALOG, OWNER TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, "
               "COLUMN_ID POSITION, DATA_TYPE, case when CHAR_USED in ('B','C') then CHAR_LENGTH else "
               "DATA_LENGTH "
               "end DATA_LENGTH, DATA_PRECISION, DATA_SCALE, decode(NULLABLE,'N',0,1) NULLABLE, DATA_DEFAULT "
               "DEFAULT_VALUE from ALL_TAB_COLUMNS where ") +
           kOwner +
           " and (:COLUMN_NAME is null or COLUMN_NAME = :COLUMN_NAME) order by TABLE_NAME, COLUMN_ID";
  // Both index kinds filter on the owner of the indexed table, and they also bind :INDEX_NAME.
  static const char* const kTableOwner =
      "TABLE_OWNER = nvl(:TABLE_SCHEMA, SYS_CONTEXT('USERENV','CURRENT_SCHEMA')) and (:TABLE_NAME is null or "
      "TABLE_NAME = :TABLE_NAME) and (:INDEX_NAME is null or INDEX_NAME = :INDEX_NAME)";
  // UNIQUE is a reserved word, hence the quoted alias.
  if (kind == "Indexes")
    return std::string(
               "select cast(null as varchar2(1)) TABLE_CATALOG, TABLE_OWNER TABLE_SCHEMA, TABLE_NAME, "
               "cast(null as varchar2(1)) INDEX_CATALOG, OWNER INDEX_SCHEMA, INDEX_NAME, "
               "decode(UNIQUENESS,'UNIQUE',1,0) \"UNIQUE\" from ALL_INDEXES where ") +
           kTableOwner + " order by TABLE_NAME, INDEX_NAME";
  if (kind == "IndexColumns")
    return std::string(
               "select cast(null as varchar2(1)) TABLE_CATALOG, TABLE_OWNER TABLE_SCHEMA, TABLE_NAME, "
               "cast(null as varchar2(1)) INDEX_CATALOG, INDEX_OWNER INDEX_SCHEMA, INDEX_NAME, COLUMN_NAME, "
               "COLUMN_POSITION, DESCEND SORT_ORDER from ALL_IND_COLUMNS where ") +
           kTableOwner + " order by TABLE_NAME, INDEX_NAME, COLUMN_POSITION";
  // Unknown kinds give empty text, which GetMetaData raises as an error.
  return std::string();
}

}  // namespace qm
