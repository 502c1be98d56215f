#include "kinds/sqlite/SQLiteUniProvider.h"

#include "platform/AsciiText.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "platform/Config.h"
#include "kinds/sqlite/SQLiteUniCipher.h"
#include "kinds/sqlite/SQLiteUniMessages.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "access/Messages.h"
#include "access/UniRowSet.h"

namespace qm {

namespace {

namespace msg = sqlite_uni_msg;

bool OptionIsTrue(const TNameValueList& options, const char* name) {
  const std::string v = TNameValueList::FoldCase(options.Value(name));
  if (v == "true") return true;
  if (v.empty() || v == "false") return false;
  int n = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  return ec == std::errc() && p == v.data() + v.size() && n != 0;
}

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string_view Trim(std::string_view s) {
  const char* ws = " \t\r\n";
  const size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// A declared type split into its base name and the numbers in parentheses.
struct TDeclType {
  std::string base;  // as declared, trimmed
  std::string n1, n2;
  bool hasArgs = false;
};

TDeclType SplitDeclType(std::string_view decl) {
  TDeclType t;
  const size_t open = decl.find('(');
  t.base = std::string(Trim(decl.substr(0, open)));
  if (open != std::string_view::npos) {
    t.hasArgs = true;
    std::string_view args = decl.substr(open + 1);
    const size_t close = args.find(')');
    if (close != std::string_view::npos) args = args.substr(0, close);
    const size_t comma = args.find(',');
    t.n1 = std::string(Trim(args.substr(0, comma)));
    if (comma != std::string_view::npos) t.n2 = std::string(Trim(args.substr(comma + 1)));
  }
  return t;
}

struct TKindOptions {
  bool nativeDate = true;
  bool unicode = false;
};

TFieldType Widen(TFieldType t, const TKindOptions& o) {
  if (!o.unicode) return t;
  switch (t) {
    case TFieldType::ftString: return TFieldType::ftWideString;
    case TFieldType::ftFixedChar: return TFieldType::ftFixedWideChar;
    case TFieldType::ftMemo: return TFieldType::ftWideMemo;
    default: return t;
  }
}

// The field kind of a declared column type (the table in the header).
TFieldType KindFromDeclType(std::string_view decl, const TKindOptions& o) {
  const TDeclType d = SplitDeclType(decl);
  const std::string b = Upper(d.base);
  auto is = [&](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (b == n) return true;
    return false;
  };
  auto has = [&](const char* part) { return b.find(part) != std::string::npos; };
  TFieldType t;
  if (is({"BIGINT", "INT8", "UNSIGNED BIG INT", "INT64"}))
    t = TFieldType::ftLargeint;
  else if (is({"SMALLINT", "INT2", "TINYINT"}))
    t = TFieldType::ftSmallint;
  else if (is({"BOOLEAN", "BOOL", "BIT"}))
    t = TFieldType::ftBoolean;
  else if (has("INT"))
    t = TFieldType::ftInteger;
  else if (is({"REAL", "DOUBLE", "DOUBLE PRECISION", "FLOAT", "NUMERIC", "DECIMAL", "NUMBER"}))
    t = TFieldType::ftFloat;
  else if (is({"MONEY", "CURRENCY"}))
    t = TFieldType::ftCurrency;
  else if (is({"DATE"}))
    t = o.nativeDate ? TFieldType::ftDate : TFieldType::ftString;
  else if (is({"TIME"}))
    t = o.nativeDate ? TFieldType::ftTime : TFieldType::ftString;
  else if (is({"DATETIME"}))
    t = o.nativeDate ? TFieldType::ftDateTime : TFieldType::ftString;
  else if (is({"TIMESTAMP"}))
    t = o.nativeDate ? TFieldType::ftTimeStamp : TFieldType::ftString;
  else if (is({"CHAR", "NCHAR", "CHARACTER"}) && d.hasArgs)
    t = TFieldType::ftFixedChar;
  else if (has("CHAR") && d.hasArgs)
    t = TFieldType::ftString;
  else if (is({"TEXT", "CLOB", "NTEXT", "LONGTEXT", "MEDIUMTEXT"}) || has("CHAR"))
    t = TFieldType::ftMemo;
  else if (is({"BINARY"}) && d.hasArgs)
    t = TFieldType::ftBytes;
  else if (is({"VARBINARY"}) && d.hasArgs)
    t = TFieldType::ftVarBytes;
  else if (is({"IMAGE"}) || has("BLOB"))
    t = TFieldType::ftBlob;
  else if (is({"GUID", "UNIQUEIDENTIFIER"}))
    t = TFieldType::ftGuid;
  else
    t = TFieldType::ftString;
  return Widen(t, o);
}

TFieldType KindFromStorage(int storage, const TKindOptions& o) {
  switch (storage) {
    case SQLITE_INTEGER: return TFieldType::ftLargeint;
    case SQLITE_FLOAT: return TFieldType::ftFloat;
    case SQLITE_BLOB: return TFieldType::ftBlob;
    default: return Widen(TFieldType::ftString, o);
  }
}

bool IsBytesKind(TFieldType t) { return t == TFieldType::ftBytes || t == TFieldType::ftVarBytes; }

// A write beyond the process's file size limit (EFBIG) fails like a full
// disk; the engine itself reports it as a plain I/O error. lastErrno is
// errno as the failed call left it (the engine does not always keep it).
// Gives the full disk message and code for such an error, else leaves both
// unchanged.
void FileTooLargeIsFull(sqlite3* db, int lastErrno, int& primary, std::string& m) {
  if (primary != SQLITE_IOERR || !db) return;
  if (sqlite3_system_errno(db) != EFBIG && lastErrno != EFBIG) return;
  m = std::string(sqlite3_errstr(SQLITE_FULL)) + " (" + std::strerror(EFBIG) + ")";
  primary = SQLITE_FULL;
}

// SQLite's message for db, with the path for errors about the file itself.
std::string ErrorText(sqlite3* db, int rc, const std::string& path) {
  const int lastErrno = errno;
  std::string m = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  int primary = rc & 0xff;
  FileTooLargeIsFull(db, lastErrno, primary, m);
  if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_IOERR ||
      primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY || primary == SQLITE_FULL)
    m += std::string(msg::kPathSeparator) + path;
  if (primary == SQLITE_BUSY) m += std::string(msg::kPathSeparator) + path + msg::kBusyNote;
  return m;
}

// A lock that outlasted the busy timeout is no fault of the statement.
[[noreturn]] void RaiseFor(int rc, std::string message) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
      throw EUniBusy(std::move(message));
    // The file as a whole cannot take the write, whatever the values.
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_NOMEM:
    case SQLITE_PERM:
    case SQLITE_NOLFS:
    case SQLITE_PROTOCOL:
      throw EUniTargetFailed(std::move(message));
    default:
      throw Exception(std::move(message));
  }
}

// ---- reading the file header (never writes) ----

struct TFileProbe {
  std::string head;  // up to the first 4096 bytes
  uint64_t size = 0;
};

TFileProbe ReadHead(const std::string& path) {
  TFileProbe p;
  std::ifstream f(path, std::ios::binary);
  if (!f) return p;
  char buf[4096];
  f.read(buf, sizeof buf);
  p.head.assign(buf, static_cast<size_t>(f.gcount()));
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) p.size = static_cast<uint64_t>(st.st_size);
  return p;
}

constexpr char kSqliteHeader[] = "SQLite format 3";  // + NUL: 16 bytes

bool HasSqliteHeader(const std::string& head) {
  return head.size() >= 16 && std::memcmp(head.data(), kSqliteHeader, 16) == 0;
}

uint32_t BigEndian(const std::string& s, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// True when the header's page count is valid and the file is shorter.
bool IsTruncated(const TFileProbe& p, const std::string& path) {
  if (!HasSqliteHeader(p.head)) return false;
  if (p.head.size() < 100) return true;
  uint32_t pageSize = BigEndian(p.head, 16, 2);
  if (pageSize == 1) pageSize = 65536;
  const uint32_t pages = BigEndian(p.head, 28, 4);
  const uint32_t changeCounter = BigEndian(p.head, 24, 4);
  const uint32_t validFor = BigEndian(p.head, 92, 4);
  if (pages == 0 || validFor != changeCounter) return false;
  struct stat st {};
  if (::stat((path + "-wal").c_str(), &st) == 0) return false;  // pages may live in the log
  return static_cast<uint64_t>(pages) * pageSize > p.size;
}

// Text-like: no NUL and no control characters other than blanks and line ends.
bool LooksLikeText(const std::string& head) {
  if (head.empty()) return false;
  for (unsigned char c : head)
    if (c == 0 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f')) return false;
  return true;
}

}  // namespace

namespace {

// Writes the text of v into out (at least 32 bytes) and returns its length.
// No allocation: the reader formats every REAL value of every row.
size_t FormatFloat(double v, char* out) {
  auto put = [&](const char* s) {
    const size_t n = std::strlen(s);
    std::memcpy(out, s, n);
    return n;
  };
  if (v != v) return put("NAN");
  if (v == 0) return put("0");
  if (v > 1.7976931348623157e308) return put("INF");
  if (v < -1.7976931348623157e308) return put("-INF");
  // d.ddde[+-]x with the fewest digits (at most 17) that read back as the
  // same double: the text keeps every bit of the value.
  char sci[40];
  const auto res = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
  const char* p = sci;
  const char* endp = res.ptr;
  size_t o = 0;
  if (*p == '-') {
    out[o++] = '-';
    ++p;
  }
  char digits[20];
  size_t nd = 0;
  for (; p < endp && *p != 'e'; ++p)
    if (*p != '.') digits[nd++] = *p;
  int exp = 0;
  const char* ep = p + 1;
  if (ep < endp && *ep == '+') ++ep;
  std::from_chars(ep, endp, exp);
  while (nd > 1 && digits[nd - 1] == '0') --nd;
  if (exp >= 15 || exp < -5) {
    out[o++] = digits[0];
    if (nd > 1) {
      out[o++] = '.';
      std::memcpy(out + o, digits + 1, nd - 1);
      o += nd - 1;
    }
    out[o++] = 'E';
    o = static_cast<size_t>(std::to_chars(out + o, out + o + 8, exp).ptr - out);
  } else if (exp < 0) {
    out[o++] = '0';
    out[o++] = '.';
    for (int z = 0; z < -exp - 1; ++z) out[o++] = '0';
    std::memcpy(out + o, digits, nd);
    o += nd;
  } else {
    const size_t intLen = static_cast<size_t>(exp) + 1;
    for (size_t k = 0; k < intLen; ++k) out[o++] = k < nd ? digits[k] : '0';
    if (nd > intLen) {
      out[o++] = '.';
      std::memcpy(out + o, digits + intLen, nd - intLen);
      o += nd - intLen;
    }
  }
  return o;
}

}  // namespace

std::string SQLiteFloatToText(double v) {
  char buf[48];
  return std::string(buf, FormatFloat(v, buf));
}

void AssignSQLiteFloatText(std::string& out, double v) {
  char buf[48];
  out.assign(buf, FormatFloat(v, buf));
}

namespace {

// ---- statement ----

class TSQLiteStatement : public TUniProviderStatement {
 public:
  TSQLiteStatement(sqlite3* db, sqlite3_stmt* stmt, const std::string* path, const TKindOptions& opts,
                   const std::vector<std::string>& paramNames)
      : db_(db), stmt_(stmt), path_(path), opts_(opts) {
    const int nparams = sqlite3_bind_parameter_count(stmt_);
    bindMap_.assign(static_cast<size_t>(nparams), -1);
    for (int i = 1; i <= nparams; ++i) {
      const char* name = sqlite3_bind_parameter_name(stmt_, i);
      if (!name || !*name) continue;
      const std::string_view n(name + 1);  // past ":", "@" or "$"
      for (size_t j = 0; j < paramNames.size(); ++j)
        if (EqualNoCaseAscii(paramNames[j], n)) {
          bindMap_[static_cast<size_t>(i - 1)] = static_cast<int>(j);
          break;
        }
    }
    const int ncols = sqlite3_column_count(stmt_);
    names_.reserve(static_cast<size_t>(ncols));
    types_.reserve(static_cast<size_t>(ncols));
    for (int i = 0; i < ncols; ++i) {
      const char* cn = sqlite3_column_name(stmt_, i);
      names_.emplace_back(cn ? cn : "");
      const char* decl = sqlite3_column_decltype(stmt_, i);
      declared_.push_back(decl != nullptr);
      types_.push_back(decl ? KindFromDeclType(decl, opts_) : Widen(TFieldType::ftString, opts_));
    }
    buffers_.resize(static_cast<size_t>(ncols));
    rowTypes_.assign(static_cast<size_t>(ncols), -1);
    row_.assign(static_cast<size_t>(ncols), TRowValue{});
    textMade_.assign(static_cast<size_t>(ncols), 0);
  }

  ~TSQLiteStatement() override { sqlite3_finalize(stmt_); }

  int FieldCount() const override { return static_cast<int>(names_.size()); }
  const std::string& FieldName(int i) const override { return names_[static_cast<size_t>(i)]; }
  TFieldType FieldType(int i) const override { return types_[static_cast<size_t>(i)]; }
  bool ReturnsRows() const override { return !names_.empty(); }
  bool IsReadOnly() const override { return sqlite3_stmt_readonly(stmt_) != 0; }
  int64_t RowsAffected() const override { return changes_; }

  void Execute(const std::vector<TUniParam*>& params, int rowCount) override {
    Reset();
    changes_ = 0;
    const bool rows = ReturnsRows();
    for (int r = 0; r < rowCount; ++r) {
      Bind(params, r, rows);
      // changes() keeps the count of the last statement that changed rows:
      // BEGIN, COMMIT or CREATE after an INSERT would report the INSERT's.
      const sqlite3_int64 totalBefore = sqlite3_total_changes64(db_);
      const int rc = sqlite3_step(stmt_);
      if (rows) {
        if (rc == SQLITE_ROW) {
          pending_ = true;
          onRow_ = false;
          DetectUntypedKinds();
        } else if (rc == SQLITE_DONE) {
          done_ = true;
        } else {
          Fail(rc);
        }
        return;
      }
      if (rc != SQLITE_DONE && rc != SQLITE_ROW) Fail(rc);
      if (sqlite3_total_changes64(db_) != totalBefore) changes_ += sqlite3_changes64(db_);
      sqlite3_reset(stmt_);
    }
  }

  // Row by row (the engine has no array binding); a failed row is recorded
  // and the next one runs. Constraint failures leave the transaction open,
  // but some errors (a full disk, an I/O error, an interrupted statement)
  // make the engine roll it back: the run then stops at that row.
  int ExecuteRows(const std::vector<TUniParam*>& params, int first, int count,
                  std::vector<TUniRowError>& errors) override {
    if (ReturnsRows()) throw Exception(uni_msg::kArrayWithResult);
    Reset();
    changes_ = 0;
    const bool inTransaction = !sqlite3_get_autocommit(db_);
    for (int r = first; r < first + count; ++r) {
      try {
        Bind(params, r, false);
        const int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) Fail(rc);
        changes_ += sqlite3_changes64(db_);
        sqlite3_reset(stmt_);
      } catch (const EUniTargetFailed& e) {
        // The rows after it would meet the same lock, or the same read-only
        // file, full disk or I/O error: the call ends here.
        sqlite3_reset(stmt_);
        errors.push_back(RowErrorOf(r, e));
        return r - first + 1;
      } catch (const std::exception& e) {
        sqlite3_reset(stmt_);
        errors.push_back({r, e.what()});
        if (inTransaction && sqlite3_get_autocommit(db_)) return r - first + 1;
      }
    }
    return count;
  }

  void Reset() override {
    sqlite3_reset(stmt_);
    pending_ = false;
    onRow_ = false;
    done_ = false;
  }

  bool Fetch() override {
    std::fill(rowTypes_.begin(), rowTypes_.end(), -1);
    std::fill(textMade_.begin(), textMade_.end(), 0);
    if (pending_) {
      pending_ = false;
      onRow_ = true;
      TakeRow();
      return true;
    }
    if (done_ || !onRow_) {
      onRow_ = false;
      return false;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
      TakeRow();
      return true;
    }
    onRow_ = false;
    done_ = true;
    if (rc != SQLITE_DONE) Fail(rc);
    return false;
  }

  bool IsNull(int i) override { return StorageOf(i) == SQLITE_NULL; }

  std::string_view GetText(int i) override {
    const int st = StorageOf(i);
    // A value read twice in one row (the record loop keeps the texts of
    // rows it reports later) is made once.
    if (st != SQLITE_NULL && st != SQLITE_TEXT && textMade_[static_cast<size_t>(i)] &&
        (st != SQLITE_BLOB || IsBytesKind(types_[static_cast<size_t>(i)])))
      return buffers_[static_cast<size_t>(i)];
    if (st == SQLITE_FLOAT || st == SQLITE_INTEGER) textMade_[static_cast<size_t>(i)] = 1;
    if (st == SQLITE_BLOB && IsBytesKind(types_[static_cast<size_t>(i)])) textMade_[static_cast<size_t>(i)] = 1;
    switch (st) {
      case SQLITE_NULL: return {};
      case SQLITE_FLOAT: {
        std::string& b = buffers_[static_cast<size_t>(i)];
        char buf[48];
        b.assign(buf, FormatFloat(row_[static_cast<size_t>(i)].Float, buf));
        return b;
      }
      case SQLITE_BLOB: {
        if (!IsBytesKind(types_[static_cast<size_t>(i)])) return BlobOf(i);
        const std::string_view raw = BlobOf(i);
        std::string& b = buffers_[static_cast<size_t>(i)];
        static const char kHex[] = "0123456789ABCDEF";
        b.resize(raw.size() * 2);
        for (size_t k = 0; k < raw.size(); ++k) {
          const auto c = static_cast<unsigned char>(raw[k]);
          b[2 * k] = kHex[c >> 4];
          b[2 * k + 1] = kHex[c & 15];
        }
        return b;
      }
      case SQLITE_INTEGER: {
        std::string& b = buffers_[static_cast<size_t>(i)];
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, row_[static_cast<size_t>(i)].Int);
        b.assign(buf, static_cast<size_t>(res.ptr - buf));
        return b;
      }
      default:  // TEXT as stored
        return row_[static_cast<size_t>(i)].Bytes();
    }
  }

  std::string_view GetBytes(int i) override {
    if (StorageOf(i) == SQLITE_BLOB) return BlobOf(i);
    return GetText(i);
  }

  bool IsRawBinary(int i) override {
    return StorageOf(i) == SQLITE_BLOB && !IsBytesKind(types_[static_cast<size_t>(i)]);
  }

  TUniValueKind StoredKind(int i) override {
    switch (StorageOf(i)) {
      case SQLITE_NULL: return TUniValueKind::Null;
      case SQLITE_INTEGER: return TUniValueKind::Integer;
      case SQLITE_FLOAT: return TUniValueKind::Float;
      case SQLITE_BLOB: return TUniValueKind::Bytes;
      default: return TUniValueKind::Text;
    }
  }
  int64_t GetInteger(int i) override {
    return StorageOf(i) == SQLITE_INTEGER ? row_[static_cast<size_t>(i)].Int : 0;
  }
  double GetFloat(int i) override { return StorageOf(i) == SQLITE_FLOAT ? row_[static_cast<size_t>(i)].Float : 0; }

 private:

  // The storage class of column i in the current row, taken before any
  // conversion (the answer of sqlite3_column_type is undefined after one).
  int StorageOf(int i) {
    if (!onRow_) throw Exception(uni_msg::kNoCurrentRecord);
    return rowTypes_[static_cast<size_t>(i)];
  }

  std::string_view BlobOf(int i) { return row_[static_cast<size_t>(i)].Bytes(); }

  // Takes every value of the current row as stored: its storage class, and
  // the number, or the pointer to the text or bytes (valid until the next
  // step). One hold of the connection's lock for the row: each
  // sqlite3_column_* call takes it on its own otherwise, three times a value.
  void TakeRow() {
    sqlite3_mutex* lock = sqlite3_db_mutex(db_);
    sqlite3_mutex_enter(lock);
    for (size_t i = 0; i < row_.size(); ++i) {
      const int c = static_cast<int>(i);
      TRowValue& v = row_[i];
      rowTypes_[i] = sqlite3_column_type(stmt_, c);
      switch (rowTypes_[i]) {
        case SQLITE_INTEGER: v.Int = sqlite3_column_int64(stmt_, c); break;
        case SQLITE_FLOAT: v.Float = sqlite3_column_double(stmt_, c); break;
        case SQLITE_TEXT:
          v.Ptr = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
          v.Len = sqlite3_column_bytes(stmt_, c);
          break;
        case SQLITE_BLOB:
          v.Ptr = static_cast<const char*>(sqlite3_column_blob(stmt_, c));
          v.Len = sqlite3_column_bytes(stmt_, c);
          break;
        default: break;
      }
    }
    sqlite3_mutex_leave(lock);
  }

  void DetectUntypedKinds() {
    for (size_t i = 0; i < types_.size(); ++i)
      if (!declared_[i]) types_[i] = KindFromStorage(sqlite3_column_type(stmt_, static_cast<int>(i)), opts_);
  }

  void Bind(const std::vector<TUniParam*>& params, int row, bool transient) {
    const auto destructor = transient ? SQLITE_TRANSIENT : SQLITE_STATIC;
    for (size_t i = 0; i < bindMap_.size(); ++i) {
      const int idx = static_cast<int>(i) + 1;
      const int p = bindMap_[i];
      int rc = SQLITE_OK;
      if (p < 0 || static_cast<size_t>(p) >= params.size() || !params[static_cast<size_t>(p)]) {
        rc = sqlite3_bind_null(stmt_, idx);
      } else {
        const TUniParam& param = *params[static_cast<size_t>(p)];
        const TUniValue& v = param.Value(row < param.ValueCount() ? row : 0);
        switch (v.Kind()) {
          case TUniValueKind::Null: rc = sqlite3_bind_null(stmt_, idx); break;
          case TUniValueKind::Integer: rc = sqlite3_bind_int64(stmt_, idx, v.Integer()); break;
          case TUniValueKind::Float: rc = sqlite3_bind_double(stmt_, idx, v.Float()); break;
          case TUniValueKind::Boolean: rc = sqlite3_bind_int(stmt_, idx, v.Boolean() ? 1 : 0); break;
          case TUniValueKind::Text:
          case TUniValueKind::Decimal: {
            const std::string_view s = v.Buffer();
            rc = sqlite3_bind_text64(stmt_, idx, s.data(), s.size(), destructor, SQLITE_UTF8);
            break;
          }
          case TUniValueKind::Bytes: {
            const std::string_view s = v.Buffer();
            rc = s.empty() ? sqlite3_bind_zeroblob(stmt_, idx, 0)
                           : sqlite3_bind_blob64(stmt_, idx, s.data(), s.size(), destructor);
            break;
          }
        }
      }
      if (rc != SQLITE_OK) Fail(rc);
    }
  }

  [[noreturn]] void Fail(int rc) {
    const int code = sqlite3_extended_errcode(db_) ? sqlite3_extended_errcode(db_) : rc;
    std::string m = ErrorText(db_, code, *path_);
    sqlite3_reset(stmt_);
    pending_ = false;
    onRow_ = false;
    done_ = false;
    RaiseFor(code, std::move(m));
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_;
  const std::string* path_;
  TKindOptions opts_;
  std::vector<int> bindMap_;  // SQLite parameter i+1 -> index into params, -1: none
  std::vector<std::string> names_;
  std::vector<TFieldType> types_;
  std::vector<bool> declared_;
  std::vector<std::string> buffers_;  // per-column text of reals and hex
  std::vector<int> rowTypes_;
  // A value of the current row as TakeRow took it.
  struct TRowValue {
    int64_t Int = 0;
    double Float = 0;
    const char* Ptr = nullptr;
    int Len = 0;
    std::string_view Bytes() const {
      return Ptr ? std::string_view(Ptr, static_cast<size_t>(Len)) : std::string_view();
    }
  };
  std::vector<TRowValue> row_;
  std::vector<char> textMade_;  // buffers_[i] holds column i's text of this row
  bool pending_ = false;  // first row stepped by Execute, not yet fetched
  bool onRow_ = false;
  bool done_ = false;
  int64_t changes_ = 0;
};

// ---- connection ----

class TSQLiteConnection : public TUniProviderConnection, private TSQLiteCipherAttempt {
 public:
  explicit TSQLiteConnection(int busyTimeoutMs) : defaultBusyMs_(busyTimeoutMs) {}
  ~TSQLiteConnection() override { Close(); }

  void Open(const TUniConnectParams& params) override {
    Close();
    path_ = params.Database;
    opts_.nativeDate = params.SpecificOptions.Contains("NativeDate")
                           ? OptionIsTrue(params.SpecificOptions, "NativeDate")
                           : true;
    opts_.unicode = OptionIsTrue(params.SpecificOptions, "UseUnicode");
    readOnly_ = OptionIsTrue(params.SpecificOptions, "ReadOnly");
    force_ = !readOnly_ && OptionIsTrue(params.SpecificOptions, "ForceCreateDatabase");
    busyMs_ = defaultBusyMs_;
    if (params.SpecificOptions.Contains("BusyTimeout")) {
      // Milliseconds, for callers that choose their own wait.
      const std::string& text = params.SpecificOptions.Value("BusyTimeout");
      int ms = 0;
      const auto r = std::from_chars(text.data(), text.data() + text.size(), ms);
      if (r.ec == std::errc() && r.ptr == text.data() + text.size() && ms >= 0) busyMs_ = ms;
    }
    if (path_.empty()) throw Exception(msg::kNoFileName);

    struct stat st {};
    const bool exists = ::stat(path_.c_str(), &st) == 0;
    const int statErrno = exists ? 0 : errno;
    if (!exists) {
      const size_t bytes = std::filesystem::path(path_).filename().string().size();
      if (statErrno == ENAMETOOLONG || (force_ && bytes > msg::kLongestNewFileName)) throw Exception(msg::NameTooLong(bytes, path_));
    }
    if (exists && S_ISDIR(st.st_mode)) throw Exception(msg::kIsDirectory + path_);
    // A FIFO or a device would be read (or waited on) as if it were a file.
    if (exists && !S_ISREG(st.st_mode)) throw Exception(msg::kNotARegularFile + path_);
    if (!exists && !force_) throw Exception(msg::kFileNotFound + path_);
    created_ = false;
    if (!exists) {
      // A new file goes into an existing folder only: a mistyped folder is
      // an error, not a tree of new folders.
      std::filesystem::path folder = std::filesystem::path(path_).parent_path();
      if (folder.empty()) folder = ".";
      std::error_code ec;
      if (!std::filesystem::is_directory(folder, ec)) throw Exception(msg::kFolderNotFound + folder.string() + msg::kForFile + path_);
    }

    TFileProbe probe;
    if (exists) {
      probe = ReadHead(path_);
      if (IsTruncated(probe, path_)) throw Exception(std::string(msg::kTruncated) + msg::kPathSeparator + path_);
    }

    std::string key = params.SpecificOptions.Value("EncryptionKey");
    if (key.empty()) key = params.Password;
    const std::string& algorithm = params.SpecificOptions.Value("EncryptionAlgorithm");

    sqlite3* db = OpenHandle();
    std::string error = Probe(db);
    if (error.empty()) {
      db_ = db;
      created_ = !exists;
      if (!key.empty()) GlobalLogger().Debug(msg::kPasswordIgnored + path_);
      // The load mode starts with the first write: a run that writes
      // nothing (refused, or only reading) leaves the file as it was.
      loadSyncPending_ = !readOnly_ && OptionIsTrue(params.SpecificOptions, "LoadSync");
      // "LoadSyncJoined": another connection of the run set the file up for
      // the load; this one syncs as that one does and leaves the journal
      // mode to it.
      if (!readOnly_ && OptionIsTrue(params.SpecificOptions, "LoadSyncJoined"))
        sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
      return;
    }
    const int code = sqlite3_errcode(db) & 0xff;
    sqlite3_close_v2(db);
    if (code == SQLITE_NOTADB && exists && !HasSqliteHeader(probe.head) && !LooksLikeText(probe.head) &&
        probe.size >= 512 && probe.size % 512 == 0) {
      db_ = OpenWithCiphers(*this, algorithm, key);
      return;
    }
    throw Exception(error);
  }

  void Close() override {
    if (!db_) return;
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    loadSyncPending_ = false;
    EndLoadSync();
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  std::string ServerVersion() override { return sqlite3_libversion(); }
  bool CreatedDatabase() const override { return db_ && created_; }

  void Interrupt() override {
    if (db_) sqlite3_interrupt(db_);
  }
  bool SetProgressHandler(std::function<bool()> handler) override {
    progress_ = std::move(handler);
    if (db_) {
      // Every 1,000 virtual-machine steps: a few microseconds of work.
      if (progress_)
        sqlite3_progress_handler(db_, 1000, &TSQLiteConnection::OnProgress, this);
      else
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    }
    return true;
  }

  bool SetWaitHandler(std::function<bool()> handler) override {
    wait_ = std::move(handler);
    return true;
  }

  void StartTransaction() override {
    BeforeWrite();
    Exec("BEGIN");
  }
  void Commit() override { Exec("COMMIT"); }
  void Rollback() override {
    if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
  }
  bool TransactionActive() override { return db_ && !sqlite3_get_autocommit(db_); }

  std::unique_ptr<TUniProviderStatement> Prepare(std::string_view sql,
                                                 const std::vector<std::string>& paramNames) override {
    CheckOpen();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK) RaiseFor(sqlite3_extended_errcode(db_), ErrorText(db_, sqlite3_extended_errcode(db_), path_));
    if (!stmt) throw Exception(uni_msg::kSqlEmpty);
    if (!sqlite3_stmt_readonly(stmt)) BeforeWrite();
    return std::make_unique<TSQLiteStatement>(db_, stmt, &path_, opts_, paramNames);
  }

  TUniScriptPiece PrepareFirst(std::string_view script) override {
    CheckOpen();
    TUniScriptPiece piece;
    if (script.empty()) return piece;
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, script.data(), static_cast<int>(script.size()), &stmt, &tail);
    if (rc == SQLITE_OK) {
      piece.Length = tail ? static_cast<size_t>(tail - script.data()) : script.size();
      if (piece.Length == 0) piece.Length = script.size();
      if (stmt && !sqlite3_stmt_readonly(stmt)) BeforeWrite();
      if (stmt) piece.Statement = std::make_unique<TSQLiteStatement>(db_, stmt, &path_, opts_, std::vector<std::string>{});
      return piece;
    }
    piece.Error = ErrorText(db_, sqlite3_extended_errcode(db_), path_);
    piece.Length = StatementEnd(script);
    return piece;
  }

  std::unique_ptr<TUniProviderCursor> GetMetaData(const std::string& kind,
                                                  const TNameValueList& restrictions) override {
    CheckOpen();
    const std::string k = TNameValueList::FoldCase(kind);
    if (k == "tables") return Tables(restrictions);
    if (k == "columns") return Columns(restrictions);
    if (k == "indexes") return Indexes(restrictions);
    if (k == "indexcolumns") return IndexColumns(restrictions);
    throw Exception(uni_msg::kUnknownMetaDataKind + kind);
  }

 private:
  // TSQLiteCipherAttempt
  sqlite3* OpenHandle() override {
    sqlite3* db = nullptr;
    // "ReadOnly": a run that only looks (check, plan, verify) changes nothing.
    int flags = readOnly_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (force_) flags |= SQLITE_OPEN_CREATE;
    // URIs are read in ATTACH (an in-engine copy attaches its source
    // read-only); the file's own name never is one:
    flags |= SQLITE_OPEN_URI;
    // a relative name that looks like a URI stays a file name.
    std::string name = path_;
    if (name.rfind("file:", 0) == 0) name = "./" + name;
    const int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
      std::string m = (db ? std::string(sqlite3_errmsg(db)) : std::string(sqlite3_errstr(rc))) +
                      msg::kPathSeparator + path_;
      sqlite3_close_v2(db);
      throw Exception(m);
    }
    sqlite3_extended_result_codes(db, 1);
    // A lock held by another connection is waited for, up to the timeout.
    sqlite3_busy_handler(db, &TSQLiteConnection::OnBusy, this);
    return db;
  }

  std::string Probe(sqlite3* db) override {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(stmt);
      if (rc == SQLITE_ROW) rc = SQLITE_OK;
    }
    std::string error;
    if (rc != SQLITE_OK) error = std::string(sqlite3_errmsg(db)) + msg::kPathSeparator + path_;
    sqlite3_finalize(stmt);
    return error;
  }

  std::string UnsupportedMessage() override {
    return std::string(msg::kCannotOpen) + path_ + msg::kPathSeparator + msg::kEncryptedNotSupported;
  }

  void CheckOpen() const {
    if (!db_) throw Exception(uni_msg::kNotConnected);
  }

  std::string WalMarker() const { return path_ + msg::kWalMarkerSuffix; }

  // The load mode, at the first statement that writes (outside a
  // transaction, where the journal mode can change).
  void BeforeWrite() {
    if (!loadSyncPending_ || !sqlite3_get_autocommit(db_)) return;
    loadSyncPending_ = false;
    StartLoadSync();
  }

  // The one-row text answer of a pragma; empty when it fails.
  std::string Pragma(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string answer;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      if (p) answer = TNameValueList::FoldCase(p);
    }
    sqlite3_finalize(stmt);
    return answer;
  }

  // "LoadSync": write-ahead logging with synchronous=NORMAL. A commit is
  // then written to the log without waiting for the disk, and the log is
  // synced at checkpoints only: every commit survives the end of the
  // process (a crash or kill -9 included), while a power cut may lose the
  // last ones but never damages the file. Where the log cannot be used
  // (a file system without shared memory, a read-only file) the connection
  // keeps SQLite's defaults.
  //
  // A marker file beside the database ("-quernmill-wal") says that the
  // write-ahead log was switched on by a load and not yet switched off: a
  // later load that finds it (after a run that overlapped another, or was
  // killed) switches the file back when it ends. A file its owner keeps in
  // write-ahead-log mode has no marker and is left so.
  void StartLoadSync() {
    restoreRollbackJournal_ = false;
    if (Pragma("PRAGMA main.journal_mode") != "wal") {
      if (Pragma("PRAGMA main.journal_mode=WAL") != "wal") return;
      restoreRollbackJournal_ = true;
      const int fd = ::open(WalMarker().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd >= 0) ::close(fd);
    } else {
      struct stat st {};
      restoreRollbackJournal_ = ::stat(WalMarker().c_str(), &st) == 0;
    }
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  }

  // One transaction that writes a whole table costs half as much with a
  // rollback journal (its new pages are written once, not to the log and
  // again at the checkpoint). A file this connection created, and switched
  // to write-ahead logging, goes back to the rollback journal for it, and to
  // the log after. Any other file keeps the log, whose readers never wait
  // for a writer; so does one that another connection has open (the switch
  // then fails and changes nothing).
  void SetBulkWrite(bool on) override {
    if (!db_ || !sqlite3_get_autocommit(db_)) return;
    if (on) {
      bulkJournal_ = created_ && restoreRollbackJournal_ && Pragma("PRAGMA main.journal_mode=DELETE") == "delete";
      return;
    }
    if (!bulkJournal_) return;
    bulkJournal_ = false;
    if (Pragma("PRAGMA main.journal_mode=WAL") != "wal")
      GlobalLogger().Log(llWarn, msg::kWalNotResumed + path_ + msg::kPathSeparator + sqlite3_errmsg(db_));
  }

  // A file that was not in write-ahead-log mode goes back to a rollback
  // journal (which checkpoints the log and removes it). This needs the
  // file to itself: when another connection still has it open, the file
  // stays in write-ahead-log mode, which any SQLite reader handles, and a
  // warning line says so (nothing of the load is lost).
  void EndLoadSync() {
    if (!restoreRollbackJournal_) return;
    restoreRollbackJournal_ = false;
    if (Pragma("PRAGMA main.journal_mode=DELETE") == "delete") {
      ::unlink(WalMarker().c_str());
      return;
    }
    GlobalLogger().Log(llWarn, msg::kJournalNotRestored + path_ + msg::kPathSeparator + sqlite3_errmsg(db_));
  }

  void Exec(const char* sql) {
    CheckOpen();
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      const int lastErrno = errno;
      std::string m = err ? err : sqlite3_errmsg(db_);
      sqlite3_free(err);
      int code = sqlite3_extended_errcode(db_) & 0xff;
      FileTooLargeIsFull(db_, lastErrno, code, m);
      if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_IOERR || code == SQLITE_FULL)
        m += msg::kPathSeparator + path_;
      if (code == SQLITE_BUSY) m += msg::kPathSeparator + path_ + msg::kBusyNote;
      RaiseFor(code, std::move(m));
    }
  }

  // The length of the first statement of script by SQLite's own notion of a
  // complete statement; the whole text when no ";" completes one.
  static size_t StatementEnd(std::string_view script) {
    // Step over blanks, comments and empty statements before it first, so
    // that a lone ";" does not count as the failing statement.
    size_t start = 0;
    while (start < script.size()) {
      const char c = script[start];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == ';') {
        ++start;
      } else if (script.substr(start, 2) == "--") {
        const size_t e = script.find('\n', start);
        start = e == std::string_view::npos ? script.size() : e + 1;
      } else if (script.substr(start, 2) == "/*") {
        const size_t e = script.find("*/", start + 2);
        start = e == std::string_view::npos ? script.size() : e + 2;
      } else {
        break;
      }
    }
    std::string prefix;
    for (size_t i = start; i < script.size(); ++i) {
      if (script[i] != ';') continue;
      prefix.assign(script.data() + start, i + 1 - start);
      if (sqlite3_complete(prefix.c_str())) return i + 1;
    }
    return script.size();
  }

  // Runs sql with text arguments (null = NULL) and collects the rows.
  std::vector<std::vector<std::optional<std::string>>> Rows(const char* sql,
                                                            const std::vector<const std::string*>& args) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK)
      throw Exception(ErrorText(db_, sqlite3_extended_errcode(db_), path_));
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
    for (size_t i = 0; i < args.size(); ++i) {
      const int idx = static_cast<int>(i) + 1;
      if (args[i] && !args[i]->empty())
        sqlite3_bind_text64(stmt, idx, args[i]->data(), args[i]->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      else
        sqlite3_bind_null(stmt, idx);
    }
    std::vector<std::vector<std::optional<std::string>>> rows;
    const int ncols = sqlite3_column_count(stmt);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      std::vector<std::optional<std::string>> row;
      for (int c = 0; c < ncols; ++c) {
        if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
          row.emplace_back();
        } else {
          const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
          row.emplace_back(std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
        }
      }
      rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) throw Exception(ErrorText(db_, sqlite3_extended_errcode(db_), path_));
    return rows;
  }

  std::unique_ptr<TUniProviderCursor> Tables(const TNameValueList& r) {
    const std::string& name = r.Value("TABLE_NAME");
    std::string type = TNameValueList::FoldCase(r.Value("TABLE_TYPE"));
    auto set = std::make_unique<TUniRowSet>(
        std::vector<std::string>{"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"});
    static const char* kSql =
        "SELECT name, CASE type WHEN 'view' THEN 'VIEW' ELSE 'TABLE' END FROM sqlite_master"
        " WHERE type IN ('table','view') AND (?1 IS NULL OR name = ?1 COLLATE NOCASE)"
        " AND (?2 IS NULL OR type = ?2) ORDER BY name";
    for (auto& row : Rows(kSql, {&name, &type}))
      set->AddRow({std::nullopt, std::nullopt, std::move(row[0]), std::move(row[1])});
    return set;
  }

  std::unique_ptr<TUniProviderCursor> Columns(const TNameValueList& r) {
    const std::string& table = r.Value("TABLE_NAME");
    const std::string& column = r.Value("COLUMN_NAME");
    auto set = std::make_unique<TUniRowSet>(std::vector<std::string>{
        "TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "POSITION", "DATA_TYPE", "DATA_LENGTH",
        "DATA_PRECISION", "DATA_SCALE", "NULLABLE", "DEFAULT_VALUE"});
    static const char* kSql =
        "SELECT m.name, p.name, p.cid + 1, p.type, p.\"notnull\", p.dflt_value"
        " FROM sqlite_master m JOIN pragma_table_xinfo(m.name) p"
        " WHERE m.type IN ('table','view') AND p.hidden IN (0, 2, 3)"
        " AND (?1 IS NULL OR m.name = ?1 COLLATE NOCASE)"
        " AND (?2 IS NULL OR p.name = ?2 COLLATE NOCASE) ORDER BY m.name, p.cid";
    for (auto& row : Rows(kSql, {&table, &column})) {
      const TDeclType d = SplitDeclType(row[3] ? *row[3] : std::string());
      const std::string b = TNameValueList::FoldCase(d.base);
      std::optional<std::string> len, prec, scale;
      if (b == "decimal" || b == "numeric") {
        if (d.hasArgs) {
          prec = d.n1;
          scale = d.n2.empty() ? std::string("0") : d.n2;
        }
      } else if (d.hasArgs && !d.n1.empty()) {
        len = d.n1;
      }
      const bool notNull = row[4] && *row[4] != "0";
      set->AddRow({std::nullopt, std::nullopt, std::move(row[0]), std::move(row[1]), std::move(row[2]), d.base, len,
                   prec, scale, std::string(notNull ? "0" : "1"), std::move(row[5])});
    }
    return set;
  }

  std::unique_ptr<TUniProviderCursor> Indexes(const TNameValueList& r) {
    const std::string& table = r.Value("TABLE_NAME");
    const std::string& index = r.Value("INDEX_NAME");
    auto set = std::make_unique<TUniRowSet>(std::vector<std::string>{
        "TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_CATALOG", "INDEX_SCHEMA", "INDEX_NAME", "UNIQUE"});
    static const char* kSql =
        "SELECT m.name, il.name, il.\"unique\""
        " FROM sqlite_master m JOIN pragma_index_list(m.name) il"
        " WHERE m.type = 'table' AND (?1 IS NULL OR m.name = ?1 COLLATE NOCASE)"
        " AND (?2 IS NULL OR il.name = ?2 COLLATE NOCASE) ORDER BY m.name, il.seq";
    for (auto& row : Rows(kSql, {&table, &index})) {
      const bool unique = row[2] && *row[2] != "0";
      set->AddRow({std::nullopt, std::nullopt, std::move(row[0]), std::nullopt, std::nullopt, std::move(row[1]),
                   std::string(unique ? "1" : "0")});
    }
    return set;
  }

  std::unique_ptr<TUniProviderCursor> IndexColumns(const TNameValueList& r) {
    const std::string& table = r.Value("TABLE_NAME");
    const std::string& index = r.Value("INDEX_NAME");
    auto set = std::make_unique<TUniRowSet>(
        std::vector<std::string>{"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_CATALOG", "INDEX_SCHEMA",
                                 "INDEX_NAME", "COLUMN_NAME", "COLUMN_POSITION", "SORT_ORDER"});
    static const char* kSql =
        "SELECT m.name, il.name, ii.name, ii.seqno + 1, CASE ii.\"desc\" WHEN 0 THEN 'ASC' ELSE 'DESC' END"
        " FROM sqlite_master m JOIN pragma_index_list(m.name) il JOIN pragma_index_xinfo(il.name) ii"
        " WHERE m.type = 'table' AND ii.key = 1 AND (?1 IS NULL OR m.name = ?1 COLLATE NOCASE)"
        " AND (?2 IS NULL OR il.name = ?2 COLLATE NOCASE) ORDER BY m.name, il.seq, ii.seqno";
    for (auto& row : Rows(kSql, {&table, &index}))
      set->AddRow({std::nullopt, std::nullopt, std::move(row[0]), std::nullopt, std::nullopt, std::move(row[1]),
                   std::move(row[2]), std::move(row[3]), std::move(row[4])});
    return set;
  }

  // SQLite's own wait (sleeps of growing length up to the busy timeout),
  // asking the wait handler between the sleeps whether to give up.
  static int OnBusy(void* self, int count) {
    auto* c = static_cast<TSQLiteConnection*>(self);
    if (count == 0) c->busySince_ = std::chrono::steady_clock::now();
    if (c->wait_ && c->wait_()) return 0;
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - c->busySince_).count();
    if (waited >= c->busyMs_) return 0;
    static constexpr int kSleeps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const int step = kSleeps[std::min<size_t>(static_cast<size_t>(count), std::size(kSleeps) - 1)];
    sqlite3_sleep(static_cast<int>(std::min<int64_t>(step, c->busyMs_ - waited)));
    return 1;
  }

  static int OnProgress(void* self) {
    const auto& handler = static_cast<TSQLiteConnection*>(self)->progress_;
    return handler && handler() ? 1 : 0;
  }

  sqlite3* db_ = nullptr;
  std::function<bool()> progress_;
  std::string path_;
  TKindOptions opts_;
  bool force_ = false;
  bool readOnly_ = false;
  bool loadSyncPending_ = false;
  bool created_ = false;
  int busyMs_ = kDefaultBusyTimeoutMs;
  const int defaultBusyMs_;
  std::function<bool()> wait_;
  std::chrono::steady_clock::time_point busySince_;
  bool restoreRollbackJournal_ = false;  // LoadSync switched the file to write-ahead logging
  bool bulkJournal_ = false;  // SetBulkWrite switched the file back to the rollback journal
};

}  // namespace

std::unique_ptr<TUniProviderConnection> TSQLiteUniProvider::CreateConnection() {
  return std::make_unique<TSQLiteConnection>(busyTimeoutMs_);
}

}  // namespace qm
