#include "script/MigrationScript.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <cstring>
#include <set>

#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/SysUtils.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/SqlExecutor.h"
#include "kinds/oracle/OracleDBHelper.h"
#include "kinds/oracle/OracleDateFormatParser.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/sqlite/SQLiteUniProvider.h"
#include "kinds/sqlite/SqliteKind.h"
#include "log/Exception.h"
#include "parse/DateColumnReader.h"
#include "parse/DateFormatDetector.h"
#include "parse/Messages.h"
#include "log/Log.h"
#include "pipeline/BadFileCreator.h"
#include "pipeline/DataReader.h"
#include "pipeline/Messages.h"
#include "pipeline/UniDBReader.h"
#include "schema/CreateTableCommand.h"
#include "schema/Messages.h"
#include "schema/SchemaUtil.h"
#include "script/Messages.h"
#include "access/UniConnection.h"

namespace qm {
namespace {

constexpr size_t kPiece = 1000;        // bytes of a literal piece on one line
constexpr size_t kInlineText = 4000;   // text beyond this is a CLOB built in chunks
constexpr size_t kInlineBlob = 2000;   // bytes inline as HEXTORAW
constexpr size_t kFlushAt = 1 << 20;
constexpr size_t kLoaderDefaultRead = 1048576;  // SQL*Loader's default READSIZE
// Text of a CLOB column stays in the data file while none of its values is
// longer than this (SQL*Loader reads LOBFILEs in pieces of this size, so
// longer values never have to fit in a record buffer).
constexpr size_t kLoaderInlineClob = 65536;

// A file written through a large buffer, whole or not at all (see
// TAtomicFile).
class TOutFile {
 public:
  explicit TOutFile(std::string path, unsigned mode = 0666) : path_(std::move(path)) {
    Guard([&] { file_ = std::make_unique<TAtomicFile>(path_, mode, mode != 0666); });
    buf.reserve(kFlushAt + 65536);
  }
  void MaybeFlush() {
    if (buf.size() >= kFlushAt) Flush();
  }
  void Flush() {
    Guard([&] { file_->Write(buf); });
    buf.clear();
  }
  void Commit() {
    Flush();
    Guard([&] { file_->Commit(); });
  }
  const std::string& Path() const { return path_; }
  std::string buf;

 private:
  template <class F>
  void Guard(F&& f) {
    try {
      f();
    } catch (const EFileWriteError& e) {
      throw Exception(std::string(script_msg::kCannotWrite) + path_ + ": " + e.Reason);
    }
  }
  std::string path_;
  std::unique_ptr<TAtomicFile> file_;
};

// Header values on one comment line.
std::string CommentSafe(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

std::string UtcNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char b[32];
  std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return b;
}

// Length of the UTF-8 character starting with lead byte c (1 for a stray byte).
size_t Utf8Len(unsigned char c) {
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

bool IsPlainNumberText(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  bool dot = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9')
      ++digits;
    else if (s[i] == '.' && !dot)
      dot = true;
    else
      break;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t e = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++e;
    if (e == 0) return false;
  }
  return i == s.size();
}

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

enum class TCol : uint8_t { Text, Clob, Blob, Number, Date, Timestamp, Any };

TCol ClassOf(const std::string& oracleType) {
  const std::string t = SchemaLower(SchemaTrim(oracleType));
  auto starts = [&](const char* p) { return t.rfind(p, 0) == 0; };
  if (starts("blob") || starts("raw") || starts("long raw") || starts("bfile")) return TCol::Blob;
  if (starts("clob") || starts("nclob") || t == "long") return TCol::Clob;
  if (starts("number") || starts("float") || starts("binary_") || starts("integer") || starts("int") ||
      starts("decimal") || starts("numeric") || starts("smallint") || starts("real") || starts("double"))
    return TCol::Number;
  if (starts("timestamp")) return TCol::Timestamp;
  if (starts("date")) return TCol::Date;
  return TCol::Text;
}

// Dates reach the target in one form whatever the column's format: the
// value read under the column's format, written with a mask of digits only
// (no month names, nothing the session's language or territory changes).
// A DATE keeps whole seconds and drops a zone offset, a TIMESTAMP keeps up
// to nine fraction digits, as the direct load converts them.
// One conversion with the direct path: the same canonical forms and masks.
constexpr const char* kDateMask = TDateColumnReader::kDateMask;
constexpr const char* kTimestampMask = TDateColumnReader::kTimestampMask;
constexpr int kTimestampDigits = TDateColumnReader::kTimestampDigits;
constexpr size_t kDateSample = 1000;  // values that decide a typed date column's format

// A value the target would refuse: the row goes to the bad-records file.
class TValueError : public Exception {
 public:
  TValueError(const std::string& full, std::string reason) : Exception(full), Reason(std::move(reason)) {}
  std::string Reason;  // column and why, without the table and row
};

// How the loader files carry a LOB column's values (see WriteLoaderFiles).
enum class TLoaderLob : uint8_t {
  None,        // a field of the data file like any other
  File,        // one LOBFILE per value, its name in a filler field of the data file
  InlineText,  // CLOB text in the data file, after a filler field that marks NULL
};

struct TColumn {
  std::string Source, Target, Type;
  TCol Class = TCol::Text;
  std::unique_ptr<TDateColumnReader> Dates;  // date columns: the reader of the column's one format
  TDateReading Reading;                      // scratch of the reader
  size_t MaxBytes = 1;                       // loader files: the longest field
  TLoaderLob Lob = TLoaderLob::None;         // loader files: how a LOB column's values travel
  std::string Filler;                        // loader files: the name of the LOB column's filler field
};

struct TTable {
  std::string Source, Target, Qualified;
  std::vector<TColumn> Columns;
  std::vector<std::string> References;  // source tables it refers to
  int64_t Rows = 0;      // rows read
  int64_t Rejected = 0;  // rows sent to the bad-records file
  std::string FileStem;
  size_t LongestRecord = 0;  // loader files: the longest record in bytes
  bool HasChecks = false;    // the table has CHECK constraints
  int64_t Written() const { return Rows - Rejected; }
};

// Column i of the current row as a text column receives it: a double with
// every digit (as a load binds it, written into scratch), anything else as
// SQLite gives its text.
std::string_view ColumnText(sqlite3_stmt* st, int i, std::string& scratch) {
  if (sqlite3_column_type(st, i) == SQLITE_FLOAT) {
    AssignSQLiteFloatText(scratch, sqlite3_column_double(st, i));
    return scratch;
  }
  const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  return p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(st, i))) : std::string_view();
}

// The current row of a table's SELECT, as the bad-records file reads it.
class TStatementRowReader : public TDataReader {
 public:
  QM_CLASS_NAME(TStatementRowReader)
  TStatementRowReader(sqlite3_stmt* st, std::vector<std::string> names, std::string badFile)
      : st_(st), names_(std::move(names)), badFile_(std::move(badFile)) {}
  void Open() override {}
  void Close() override {}
  void GotoIndex(int64_t) override {}
  bool HasRecord() override { return true; }
  void Next() override {}
  std::string GetFieldName(int i) override { return names_.at(static_cast<size_t>(i)); }
  std::string_view GetValue(int i) override {
    if (sqlite3_column_type(st_, i) == SQLITE_BLOB)
      return std::string_view(static_cast<const char*>(sqlite3_column_blob(st_, i)),
                              static_cast<size_t>(sqlite3_column_bytes(st_, i)));
    if (floats_.size() < names_.size()) floats_.resize(names_.size());
    return ColumnText(st_, i, floats_[static_cast<size_t>(i)]);
  }
  bool IsNullValue(int i) override { return sqlite3_column_type(st_, i) == SQLITE_NULL; }
  bool IsBinaryValue(int i) override { return sqlite3_column_type(st_, i) == SQLITE_BLOB; }
  int64_t GetRecordCount() override { return -1; }
  int GetFieldCount() override { return static_cast<int>(names_.size()); }
  std::string GetSourceDescription() override { return {}; }
  std::string GetBadFileName() override { return badFile_; }

 private:
  sqlite3_stmt* st_;
  std::vector<std::string> names_;
  std::vector<std::string> floats_;  // the texts of the row's doubles
  std::string badFile_;
};

class TScriptWriter {
 public:
  TScriptWriter(const TScriptOptions& o, const TScriptProgress& p)
      : opt_(o), progress_(p), sqliteKind_(NewSqliteKind(o.Config)), oracleKind_(NewOracleKind(o.Config)) {
    oracle_ = SchemaSameText(o.Dialect, "Oracle");
    // schema=scott names the user SCOTT, as Oracle reads an unquoted name.
    if (oracle_) opt_.Schema = FoldOracleName(opt_.Schema);
  }
  TScriptReport Run();

 private:
  void OpenSource();
  std::vector<std::string> SelectTables(TDBDictionary& dictionary);
  void WriteHeader(std::string& out);
  // Oracle: before anything is created, the proof that the script's text
  // arrives intact, then the stop at tables that exist already (or, with
  // Replace, their drop).
  void WriteStartChecks(std::string& out);
  void WriteRows(TTable& t, TOutFile& out);
  void WriteLoaderFiles(TTable& t, const std::string& dir, size_t index);
  void WriteLoadScript(const std::string& dir, const std::vector<TTable*>& order);
  // A file the run writes may not be its source.
  // Nor may a loader file replace the script.
  std::string OutputPath(const std::string& path) const {
    if (IsSameFile(path, opt_.SourcePath)) throw Exception(std::string(script_msg::kOutputIsInput) + path);
    if (path != opt_.ScriptPath && LoaderNameOf(opt_.ScriptPath) == LoaderNameOf(path))
      throw Exception(std::string(script_msg::kLoaderFileIsScript) + path);
    return path;
  }
  static std::string LoaderNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }
  [[noreturn]] void ValueError(const TTable& t, int64_t row, const TColumn& c, const std::string& what);
  // Appends the Oracle literal of column c of the current row; false when
  // the value goes in a LOB chunk block instead.
  bool AppendOracleValue(std::string& out, TTable& t, TColumn& c, sqlite3_stmt* st, int i, int64_t row);
  void AppendSqliteValue(std::string& out, sqlite3_stmt* st, int i);
  // Reads the date value of column c; false for NULL or an empty text;
  // raises a value error for a value the column's format does not read.
  bool ReadDate(TColumn& c, sqlite3_stmt* st, int i, const TTable& t, int64_t row);
  // The reader of a date column: the format the table's creation found for
  // its text values, else the format of a sample of its values.
  std::unique_ptr<TDateColumnReader> DateReaderOf(const TTable& t, const TColumn& c, const TNameValueList& inferred);
  void AppendLoaderField(std::string& rec, TTable& t, TColumn& c, sqlite3_stmt* st, int i, int64_t row);
  // Loader files: how each LOB column of t travels, and its filler's name.
  void ChooseLoaderLobs(TTable& t);
  // The longest value of a column in bytes (0 for none).
  int64_t LongestValue(const TTable& t, const TColumn& c);
  // Writes the LOBFILE of column k of the current row (the name its
  // record holds), creating the table's LOB folder with the first one.
  void WriteLobFile(const TTable& t, size_t k, sqlite3_stmt* st, int64_t row);
  // The name of a LOBFILE as the data file holds it (relative to the
  // folder of the control file); into lobName_.
  const std::string& LobFileName(const TTable& t, size_t k, int64_t row);

  // The rows of a table the target would refuse: copied into the
  // bad-records file beside the script ("<table>_bad.csv") with their
  // reasons, as a run keeps them.
  class TRejects {
   public:
    TRejects(TScriptWriter& w, TTable& t, sqlite3_stmt* st);
    void Add(int64_t row, const std::string& reason);
    void Finish();

   private:
    TScriptWriter& w_;
    TTable& t_;
    TStatementRowReader reader_;
    TBadFileCreator bad_;
  };
  std::string ScriptDir() const {
    const size_t slash = opt_.ScriptPath.rfind('/');
    return slash == std::string::npos ? std::string() : opt_.ScriptPath.substr(0, slash + 1);
  }

  TScriptOptions opt_;  // a copy: the schema is folded as Oracle reads it
  const TScriptProgress& progress_;
  const std::unique_ptr<DatabaseKind> sqliteKind_;
  const std::unique_ptr<DatabaseKind> oracleKind_;
  bool oracle_ = true;
  sqlite3* db_ = nullptr;
  std::vector<TTable> tables_;
  TOracleDateFormatParser dates_;
  TOracleDBHelper oracleHelper_;
  TScriptReport report_;
  std::string lobName_;  // scratch of LobFileName
  std::string floatText_;  // scratch of ColumnText
  std::string lobPath_;  // scratch of WriteLobFile
  std::string lobDir_;   // the folder of the LOBFILEs (the control file's folder)
  bool lobFolderMade_ = false;
  // The schema report's lines of the tables the script makes.
  std::vector<std::string> schemaWarnings_;
};

[[noreturn]] void TScriptWriter::ValueError(const TTable& t, int64_t row, const TColumn& c, const std::string& what) {
  std::string reason = std::string(script_msg::kValueColumnFirst) + c.Source + ": " + what;
  throw TValueError(std::string(script_msg::kValueTable) + t.Source + script_msg::kValueRow + std::to_string(row) +
                        script_msg::kValueColumn + c.Source + ": " + what,
                    std::move(reason));
}

void TScriptWriter::OpenSource() {
  struct stat st {};
  const bool exists = ::stat(opt_.SourcePath.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) throw Exception(std::string(script_msg::kSourceIsFolder) + opt_.SourcePath);
  if (!exists) throw Exception(std::string(script_msg::kSourceMissing) + opt_.SourcePath);
  if (!S_ISREG(st.st_mode)) throw Exception(std::string(script_msg::kSourceNotAFile) + opt_.SourcePath);
  if (sqlite3_open_v2(opt_.SourcePath.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
      sqlite3_exec(db_, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
    const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw Exception(std::string(script_msg::kSourceNotSqlite) + opt_.SourcePath + " (" + why + ")");
  }
}

std::vector<std::string> TScriptWriter::SelectTables(TDBDictionary& dictionary) {
  std::vector<std::string> names = SelectSourceTables(dictionary.GetTables(""), opt_.Tables, opt_.Exclude);
  // Refused before anything is written: names the statements cannot carry unchanged.
  for (const auto& name : names)
    if (IsAwkwardTableName(name)) throw Exception(script_msg::AwkwardTableName(name));
  return names;
}

void TScriptWriter::WriteHeader(std::string& out) {
  const char* c = "-- ";
  out += c;
  out += oracle_ ? "Oracle" : "SQLite";
  out += " migration script written by quernmill\n";
  out += c + std::string("source: ") + CommentSafe(opt_.SourcePath) + "\n";
  out += c + std::string("written: ") + UtcNow() + "\n";
  out += c + std::string("options: ") + CommentSafe(opt_.OptionsText) + "\n";
  if (!schemaWarnings_.empty()) {
    out += c + std::string("schema report (what the target's tables do not get):\n");
    for (const auto& line : schemaWarnings_) out += c + CommentSafe(line) + "\n";
  }
  if (oracle_) out += script_msg::kNlsLangHeader;
  if (oracle_) {
    out += "SET DEFINE OFF\nSET SCAN OFF\nSET ESCAPE OFF\nSET SQLBLANKLINES ON\nSET FEEDBACK OFF\n"
           "SET SERVEROUTPUT ON\nWHENEVER SQLERROR EXIT FAILURE ROLLBACK\n";
  } else {
    out += "PRAGMA foreign_keys = OFF;\nBEGIN TRANSACTION;\n";
  }
}

std::unique_ptr<TDateColumnReader> TScriptWriter::DateReaderOf(const TTable& t, const TColumn& c,
                                                               const TNameValueList& inferred) {
  if (inferred.Contains(c.Source))
    return std::make_unique<TDateColumnReader>(inferred.Value(c.Source), &dates_.Translator());
  // A column typed as a date: its format is decided by a sample of its
  // values, as a load decides it.
  const std::string q = "\"" + SchemaReplaceAll(c.Source, "\"", "\"\"") + "\"";
  const std::string sql = "SELECT " + q + " FROM \"" + SchemaReplaceAll(t.Source, "\"", "\"\"") + "\" WHERE " + q +
                          " IS NOT NULL AND trim(" + q + ") <> '' LIMIT " + std::to_string(kDateSample);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
    throw Exception("table " + t.Source + ": " + sqlite3_errmsg(db_));
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
  TSampleRows rows;
  while (sqlite3_step(st) == SQLITE_ROW)
    rows.push_back({std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                static_cast<size_t>(sqlite3_column_bytes(st, 0)))});
  const std::string format = rows.empty() ? std::string() : dates_.DetectColumnFormatRaw(rows, 0, c.Source);
  return std::make_unique<TDateColumnReader>(format, &dates_.Translator());
}

namespace {
std::vector<std::string> SourceNames(const TTable& t) {
  std::vector<std::string> names;
  for (const auto& c : t.Columns) names.push_back(c.Source);
  return names;
}
}  // namespace

TScriptWriter::TRejects::TRejects(TScriptWriter& w, TTable& t, sqlite3_stmt* st)
    : w_(w), t_(t), reader_(st, SourceNames(t),
                            w.OutputPath(w.ScriptDir() + SafeFileNamePart(LowerAscii(t.Source)) + pipemsg::kBadFileSuffix)) {
  bad_.SetReader(&reader_);
  bad_.StartCreate();
}

void TScriptWriter::TRejects::Add(int64_t row, const std::string& reason) {
  ++t_.Rejected;
  bad_.AddCurrentRecord(row, reason);
}

void TScriptWriter::TRejects::Finish() {
  bad_.Finish();
  if (t_.Rejected == 0) return;
  w_.report_.Rejected += t_.Rejected;
  w_.report_.BadFiles.push_back(bad_.GetFileName());
  if (!bad_.GetFailure().empty())
    throw Exception(pipemsg::BadFileNotWritten(bad_.GetFileName(), bad_.GetFailure(), t_.Rejected,
                                               t_.Rejected - bad_.GetWrittenRows()));
}

bool TScriptWriter::ReadDate(TColumn& c, sqlite3_stmt* st, int i, const TTable& t, int64_t row) {
  const std::string_view s(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                           static_cast<size_t>(sqlite3_column_bytes(st, i)));
  if (c.Dates->Read(s, c.Reading)) return true;
  if (c.Dates->Empty()) return false;
  if (!c.Dates->Ok()) ValueError(t, row, c, std::string(script_msg::kNotADate) + std::string(s));
  ValueError(t, row, c, script_msg::DateDoesNotFit(s, c.Dates->FormatName()));
}

void TScriptWriter::WriteStartChecks(std::string& o) {
  o += "\n-- the script's non-ASCII text arrives as written (NLS_LANG)\n"
       "DECLARE\n  s VARCHAR2(8 CHAR) := '\xC3\xA9';\nBEGIN\n"
       "  IF s IS NULL OR s <> UNISTR('\\00E9') THEN\n    RAISE_APPLICATION_ERROR(-20003, ";
  AppendOracleTextLiteral(o, script_msg::kTextNotIntact);
  o += ");\n  END IF;\nEND;\n/\n";
  if (opt_.Replace) {
    o += "\n-- the script's own tables of an earlier run go first\n";
    for (auto t = tables_.rbegin(); t != tables_.rend(); ++t) {
      o += "BEGIN\n  EXECUTE IMMEDIATE ";
      AppendOracleTextLiteral(o, "DROP TABLE " + t->Qualified + " CASCADE CONSTRAINTS PURGE");
      o += ";\nEXCEPTION\n  WHEN OTHERS THEN\n    IF SQLCODE <> -942 THEN\n      RAISE;\n    END IF;\nEND;\n/\n";
    }
    return;
  }
  o += "\n-- a second run stops here: the tables exist already\nDECLARE\n  n NUMBER;\nBEGIN\n"
       "  SELECT COUNT(*) INTO n FROM ALL_TABLES\n  WHERE OWNER = ";
  if (opt_.Schema.empty())
    o += "SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA')";
  else
    AppendOracleTextLiteral(o, opt_.Schema);
  o += "\n  AND TABLE_NAME IN (";
  for (size_t k = 0; k < tables_.size(); ++k) {
    o += k ? ",\n    " : "\n    ";
    AppendOracleTextLiteral(o, tables_[k].Target);
  }
  o += ");\n  IF n > 0 THEN\n    RAISE_APPLICATION_ERROR(-20001, n || ";
  AppendOracleTextLiteral(o, script_msg::kTablesExist);
  o += ");\n  END IF;\nEND;\n/\n";
}

bool TScriptWriter::AppendOracleValue(std::string& out, TTable& t, TColumn& c, sqlite3_stmt* st, int i, int64_t row) {
  const int type = sqlite3_column_type(st, i);
  if (type == SQLITE_NULL) {
    out += "NULL";
    return true;
  }
  switch (c.Class) {
    case TCol::Number: {
      if (type == SQLITE_INTEGER) {
        char b[24];
        auto r = std::to_chars(b, b + sizeof b, static_cast<long long>(sqlite3_column_int64(st, i)));
        out.append(b, r.ptr);
      } else if (type == SQLITE_FLOAT) {
        const double v = sqlite3_column_double(st, i);
        // Beyond 1e126 the server refuses the row; below 1e-130 it would keep
        // 0 instead of the value.
        const double a = std::fabs(v);
        if (!std::isfinite(v) || a >= 1e126 || (a != 0 && a < 1e-130))
          ValueError(t, row, c, std::string(script_msg::kNotFinite) + SQLiteFloatToText(v));
        char b[400];
        auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed);
        if (r.ptr - b == 2 && b[0] == '-' && b[1] == '0')
          out += '0';
        else
          out.append(b, r.ptr);
      } else if (type == SQLITE_TEXT) {
        const std::string_view s = TrimSpaces(std::string_view(
            reinterpret_cast<const char*>(sqlite3_column_text(st, i)), static_cast<size_t>(sqlite3_column_bytes(st, i))));
        if (s.empty()) {
          out += "NULL";
        } else {
          if (!IsPlainNumberText(s)) ValueError(t, row, c, std::string(script_msg::kNotANumber) + std::string(s));
          out += s;
        }
      } else {
        ValueError(t, row, c, script_msg::kBinaryInNumber);
      }
      return true;
    }
    case TCol::Date:
    case TCol::Timestamp: {
      if (!ReadDate(c, st, i, t, row)) {
        out += "NULL";
        return true;
      }
      const bool ts = c.Class == TCol::Timestamp;
      out += ts ? "TO_TIMESTAMP('" : "TO_DATE('";
      TDateColumnReader::AppendCanonical(out, c.Reading, ts ? kTimestampDigits : 0);
      out += "', '";
      out += ts ? kTimestampMask : kDateMask;
      out += "')";
      return true;
    }
    case TCol::Blob: {
      const int n = sqlite3_column_bytes(st, i);
      const char* p = static_cast<const char*>(sqlite3_column_blob(st, i));
      if (n == 0) {
        out += "EMPTY_BLOB()";
        return true;
      }
      if (static_cast<size_t>(n) > kInlineBlob) {
        out += "EMPTY_BLOB()";
        return false;
      }
      out += oracleHelper_.GetBlobLiteral(std::string_view(p, static_cast<size_t>(n)));
      return true;
    }
    default: {
      const std::string_view text = ColumnText(st, i, floatText_);
      if (c.Class == TCol::Clob && text.size() > kInlineText) {
        out += "EMPTY_CLOB()";
        return false;
      }
      AppendOracleTextLiteral(out, text);
      return true;
    }
  }
}

void TScriptWriter::AppendSqliteValue(std::string& out, sqlite3_stmt* st, int i) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
      out += "NULL";
      return;
    case SQLITE_INTEGER: {
      char b[24];
      auto r = std::to_chars(b, b + sizeof b, static_cast<long long>(sqlite3_column_int64(st, i)));
      out.append(b, r.ptr);
      return;
    }
    case SQLITE_FLOAT: {
      const double v = sqlite3_column_double(st, i);
      if (std::isnan(v)) {
        out += "NULL";
      } else if (std::isinf(v)) {
        out += v > 0 ? "9e999" : "-9e999";
      } else {
        char b[40];
        auto r = std::to_chars(b, b + sizeof b, v);
        const std::string_view s(b, static_cast<size_t>(r.ptr - b));
        out += s;
        if (s.find_first_of(".e") == std::string_view::npos) out += ".0";
      }
      return;
    }
    case SQLITE_TEXT: {
      const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      const size_t n = static_cast<size_t>(sqlite3_column_bytes(st, i));
      // NUL ends the text for sqlite3, which also drops a CR before LF:
      // such texts go in as their bytes.
      if (std::string_view(p, n).find_first_of(std::string_view("\0\r", 2)) != std::string_view::npos) {
        out += "CAST(X'";
        AppendHexBytes(out, std::string_view(p, n));
        out += "' AS TEXT)";
        return;
      }
      out.push_back('\'');
      for (size_t k = 0; k < n; ++k) {
        if (p[k] == '\'') out.push_back('\'');
        out.push_back(p[k]);
      }
      out.push_back('\'');
      return;
    }
    default: {
      out += "X'";
      AppendHexBytes(out, std::string_view(static_cast<const char*>(sqlite3_column_blob(st, i)),
                                      static_cast<size_t>(sqlite3_column_bytes(st, i))));
      out += "'";
    }
  }
}

void TScriptWriter::WriteRows(TTable& t, TOutFile& out) {
  std::string select = "SELECT ";
  for (size_t k = 0; k < t.Columns.size(); ++k) {
    if (k) select += ",";
    select += "\"" + SchemaReplaceAll(t.Columns[k].Source, "\"", "\"\"") + "\"";
  }
  select += " FROM \"" + SchemaReplaceAll(t.Source, "\"", "\"\"") + "\"";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, select.c_str(), -1, &st, nullptr) != SQLITE_OK)
    throw Exception("table " + t.Source + ": " + sqlite3_errmsg(db_));
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
  // SQL*Plus reads lines of at most 2,499 bytes: a wide column list goes
  // on several lines.
  std::string head = "INSERT INTO " + t.Qualified + " (";
  size_t headLine = 0;
  for (size_t k = 0; k < t.Columns.size(); ++k) {
    if (k) head += ",";
    if (head.size() - headLine > kPiece) {
      head += "\n";
      headLine = head.size();
    }
    head += "\"" + SchemaReplaceAll(t.Columns[k].Target, "\"", "\"\"") + "\"";
  }
  head += ")\nVALUES (";
  std::vector<int> deferred;
  std::string& o = out.buf;
  TRejects rejects(*this, t, st);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    ++t.Rows;
    deferred.clear();
    const size_t start = o.size();
    try {
    o += head;
    size_t lineStart = o.size();
    for (size_t k = 0; k < t.Columns.size(); ++k) {
      if (k) {
        o += ",";
        if (o.size() - lineStart > kPiece) {
          o += "\n";
          lineStart = o.size();
        }
      }
      const size_t before = o.size();
      if (oracle_) {
        if (!AppendOracleValue(o, t, t.Columns[k], st, static_cast<int>(k), t.Rows)) deferred.push_back(static_cast<int>(k));
      } else {
        AppendSqliteValue(o, st, static_cast<int>(k));
      }
      // only a long value breaks its line
      if (o.size() - before > kPiece) {
        const size_t nl = o.rfind('\n');
        if (nl != std::string::npos && nl > lineStart) lineStart = nl;
      }
    }
    o += ")";
    if (deferred.empty()) {
      o += ";\n";
    } else {
      // Values too long for one literal: the row goes in through locators,
      // the chunks appended one by one.
      std::string insert = o.substr(start);
      o.resize(start);
      o += "DECLARE\n";
      for (int k : deferred)
        o += "  l" + std::to_string(k) + (t.Columns[static_cast<size_t>(k)].Class == TCol::Blob ? " BLOB;\n" : " CLOB;\n");
      o += "BEGIN\n";
      o += insert;
      o += "\nRETURNING ";
      for (size_t d = 0; d < deferred.size(); ++d)
        o += (d ? "," : "") + std::string("\"") +
             SchemaReplaceAll(t.Columns[static_cast<size_t>(deferred[d])].Target, "\"", "\"\"") + "\"";
      o += " INTO ";
      for (size_t d = 0; d < deferred.size(); ++d) o += (d ? ", l" : "l") + std::to_string(deferred[d]);
      o += ";\n";
      for (int k : deferred) {
        const std::string var = "l" + std::to_string(k);
        if (t.Columns[static_cast<size_t>(k)].Class == TCol::Blob) {
          const char* p = static_cast<const char*>(sqlite3_column_blob(st, k));
          const size_t n = static_cast<size_t>(sqlite3_column_bytes(st, k));
          for (size_t at = 0; at < n; at += kInlineBlob) {
            const size_t len = std::min(kInlineBlob, n - at);
            o += "DBMS_LOB.WRITEAPPEND(" + var + ", " + std::to_string(len) + ", " +
                 oracleHelper_.GetBlobLiteral(std::string_view(p + at, len)) + ");\n";
          }
        } else {
          const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, k));
          const size_t n = static_cast<size_t>(sqlite3_column_bytes(st, k));
          size_t at = 0;
          while (at < n) {
            size_t len = std::min(kPiece * 3, n - at);
            while (at + len < n && (static_cast<unsigned char>(p[at + len]) & 0xC0) == 0x80) --len;
            o += "DBMS_LOB.APPEND(" + var + ", TO_CLOB(";
            AppendOracleTextLiteral(o, std::string_view(p + at, len));
            o += "));\n";
            at += len;
          }
        }
      }
      o += "END;\n/\n";
    }
    } catch (const TValueError& e) {
      // the row stays out of the script: its reason goes beside it
      o.resize(start);
      rejects.Add(t.Rows, e.Reason);
    }
    if (opt_.CommitEvery > 0 && t.Rows % opt_.CommitEvery == 0) o += oracle_ ? "COMMIT;\n" : "COMMIT;\nBEGIN TRANSACTION;\n";
    if (progress_ && t.Rows % 100000 == 0) progress_(t.Source, t.Rows);
    out.MaybeFlush();
  }
  if (rc != SQLITE_DONE) throw Exception("table " + t.Source + ": " + sqlite3_errmsg(db_));
  rejects.Finish();
  o += oracle_ ? "COMMIT;\n" : "COMMIT;\nBEGIN TRANSACTION;\n";
  if (progress_) progress_(t.Source, t.Rows);
}

std::string SqlFileStem(const std::string& name, size_t index) {
  std::string s = std::to_string(index + 1) + "_";
  for (char ch : name) {
    const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-';
    s.push_back(ok ? ch : '_');
    if (s.size() >= 60) break;
  }
  return s;
}

// SQL*Loader and LOB columns, by Oracle Database Utilities (12.1 to 23ai),
// chapter "Loading Objects, LOBs, and Collections":
// - "Loading LOBs": a 0-length field makes an empty LOB, not NULL; "the only
//   way to load NULL values into a LOB column is to use the NULLIF clause".
// - "Loading LOB Data from LOBFILEs", example "One LOB per File":
//   `fname FILLER CHAR(n), "COL" LOBFILE(fname) TERMINATED BY EOF` reads the
//   whole file named by the filler field into the LOB, byte for byte; a LOB
//   from a LOBFILE need not fit in memory (read in 64 KB pieces), and
//   READSIZE does not apply to it. Oracle Text Reference, "SQL*Loader
//   Example", loads binary documents into a BLOB column this way.
// - "Specifying Filler Fields": filler fields may be named in NULLIF
//   clauses, but carry none themselves (SQL*Loader-00413).
// - "Considerations When Loading LOBs from LOBFILEs": only LOB columns load
//   from LOBFILEs, and NULLIF may not test a field read from one.
// - "Data Type Conversions": character data into a RAW or LONG RAW column is
//   read as hex through HEXTORAW (at most 4,000 characters): RAW columns
//   keep their hex field, BLOB columns never get one.
// So a BLOB value is a LOBFILE holding its raw bytes (an empty file for an
// empty BLOB), a CLOB or NCLOB value longer than kLoaderInlineClob likewise
// (UTF-8 text), and NULL an empty filler field tested by NULLIF ... =BLANKS.
// Shorter CLOB text stays in the data file, after a filler field holding
// "N" for NULL, so text of blanks stays text. The files are ours alone:
// "<file stem>_lobs/<row>_<column>.bin|.txt" beside the control file.

int64_t TScriptWriter::LongestValue(const TTable& t, const TColumn& c) {
  const std::string sql = "SELECT max(length(CAST(\"" + SchemaReplaceAll(c.Source, "\"", "\"\"") + "\" AS BLOB))) FROM \"" +
                          SchemaReplaceAll(t.Source, "\"", "\"\"") + "\"";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
    throw Exception("table " + t.Source + ": " + sqlite3_errmsg(db_));
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
  if (sqlite3_step(st) != SQLITE_ROW) throw Exception("table " + t.Source + ": " + sqlite3_errmsg(db_));
  return sqlite3_column_int64(st, 0);
}

void TScriptWriter::ChooseLoaderLobs(TTable& t) {
  for (auto& c : t.Columns) {
    const std::string type = SchemaLower(SchemaTrim(c.Type));
    const bool blob = type.rfind("blob", 0) == 0;
    const bool clob = type.rfind("clob", 0) == 0 || type.rfind("nclob", 0) == 0;
    c.Lob = TLoaderLob::None;
    if (blob)
      c.Lob = TLoaderLob::File;
    else if (clob)
      c.Lob = LongestValue(t, c) > static_cast<int64_t>(kLoaderInlineClob) ? TLoaderLob::File : TLoaderLob::InlineText;
    if (c.Lob == TLoaderLob::None) continue;
    // a name no column of the table has (unquoted: compared in capitals)
    c.Filler = (c.Lob == TLoaderLob::File ? "LOBFILE_" : "ISNULL_") + std::to_string(&c - t.Columns.data() + 1);
    auto taken = [&](const std::string& n) {
      for (const auto& other : t.Columns)
        if (SchemaSameText(other.Target, n) || (&other != &c && SchemaSameText(other.Filler, n))) return true;
      return false;
    };
    while (taken(c.Filler)) c.Filler += "_";
  }
}

const std::string& TScriptWriter::LobFileName(const TTable& t, size_t k, int64_t row) {
  lobName_.assign(t.FileStem);
  lobName_ += "_lobs/";
  char b[48];
  const int n = std::snprintf(b, sizeof b, "%lld_%zu.%s", static_cast<long long>(row), k + 1,
                              t.Columns[k].Class == TCol::Blob ? "bin" : "txt");
  lobName_.append(b, static_cast<size_t>(n));
  return lobName_;
}

void TScriptWriter::WriteLobFile(const TTable& t, size_t k, sqlite3_stmt* st, int64_t row) {
  const int i = static_cast<int>(k);
  const std::string_view text = t.Columns[k].Class == TCol::Blob
                                   ? std::string_view(static_cast<const char*>(sqlite3_column_blob(st, i)),
                                                      static_cast<size_t>(sqlite3_column_bytes(st, i)))
                                   : ColumnText(st, i, floatText_);
  const char* p = text.data();
  const size_t n = text.size();
  lobPath_.assign(lobDir_);
  lobPath_ += LobFileName(t, k, row);
  const std::string& path = lobPath_;
  if (!lobFolderMade_) {
    const std::string folder = path.substr(0, path.rfind('/'));
    try {
      ForceFolders(folder);
    } catch (const Exception& e) {
      throw Exception(std::string(script_msg::kCannotWrite) + folder + ": " + e.what());
    }
    lobFolderMade_ = true;
    report_.Files.push_back(folder + "/");
  }
  OutputPath(path);
  // A plain write: the data file that names this file is written whole or
  // not at all after it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  auto fail = [&](int err) {
    const std::string why = std::strerror(err);
    if (fd >= 0) ::close(fd);
    throw Exception(std::string(script_msg::kCannotWrite) + path + ": " + why);
  };
  if (fd < 0) fail(errno);
  for (size_t at = 0; at < n;) {
    const ssize_t w = ::write(fd, p + at, n - at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) fail(w < 0 ? errno : EIO);
    at += static_cast<size_t>(w);
  }
  if (::close(fd) != 0) {
    const std::string why = std::strerror(errno);
    throw Exception(std::string(script_msg::kCannotWrite) + path + ": " + why);
  }
}

// SQL*Loader: a field of the primary data file, enclosed in '"' with inner
// quotes doubled; NULL is an empty, unenclosed field.
void TScriptWriter::AppendLoaderField(std::string& rec, TTable& t, TColumn& c, sqlite3_stmt* st, int i, int64_t row) {
  const int type = sqlite3_column_type(st, i);
  auto enclosed = [&](std::string_view v) {
    rec.push_back('"');
    for (char ch : v) {
      if (ch == '"') rec.push_back('"');
      rec.push_back(ch);
    }
    rec.push_back('"');
  };
  const bool noValue = type == SQLITE_NULL || (c.Class != TCol::Blob && sqlite3_column_bytes(st, i) == 0);
  if (c.Lob == TLoaderLob::File) {
    // the filler field: the LOBFILE's name, empty for NULL ('' text is NULL)
    const size_t before = rec.size();
    if (!noValue) rec += LobFileName(t, static_cast<size_t>(i), row);
    c.MaxBytes = std::max(c.MaxBytes, rec.size() - before);
    return;
  }
  if (c.Lob == TLoaderLob::InlineText) {
    // the filler field marks NULL ('' text is NULL), then the text
    if (noValue) {
      rec += "N,";
      return;
    }
    rec.push_back(',');
  }
  const size_t before = rec.size();
  if (c.Class == TCol::Date || c.Class == TCol::Timestamp) {
    if (type != SQLITE_NULL && ReadDate(c, st, i, t, row))
      TDateColumnReader::AppendCanonical(rec, c.Reading, c.Class == TCol::Timestamp ? kTimestampDigits : 0);
  } else if (type == SQLITE_NULL) {
  } else if (c.Class == TCol::Blob) {
    // RAW and LONG RAW: hex, which the load converts (see above)
    rec.push_back('"');
    AppendHexBytes(rec, std::string_view(static_cast<const char*>(sqlite3_column_blob(st, i)),
                                    static_cast<size_t>(sqlite3_column_bytes(st, i))));
    rec.push_back('"');
  } else if (c.Class == TCol::Number) {
    std::string lit;
    AppendOracleValue(lit, t, c, st, i, row);
    if (lit != "NULL") rec += lit;
  } else {
    enclosed(ColumnText(st, i, floatText_));
  }
  c.MaxBytes = std::max(c.MaxBytes, rec.size() - before);
}

void TScriptWriter::WriteLoaderFiles(TTable& t, const std::string& dir, size_t index) {
  t.FileStem = SqlFileStem(t.Target, index);
  lobDir_ = dir;
  lobFolderMade_ = false;
  ChooseLoaderLobs(t);
  TOutFile data(OutputPath(dir + t.FileStem + ".dat"));
  std::string select = "SELECT ";
  for (size_t k = 0; k < t.Columns.size(); ++k)
    select += (k ? ",\"" : "\"") + SchemaReplaceAll(t.Columns[k].Source, "\"", "\"\"") + "\"";
  select += " FROM \"" + SchemaReplaceAll(t.Source, "\"", "\"\"") + "\"";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, select.c_str(), -1, &st, nullptr) != SQLITE_OK)
    throw Exception("table " + t.Source + ": " + sqlite3_errmsg(db_));
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
  std::string rec;
  TRejects rejects(*this, t, st);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    ++t.Rows;
    rec.clear();
    try {
      for (size_t k = 0; k < t.Columns.size(); ++k) {
        if (k) rec.push_back(',');
        AppendLoaderField(rec, t, t.Columns[k], st, static_cast<int>(k), t.Rows);
      }
    } catch (const TValueError& e) {
      rejects.Add(t.Rows, e.Reason);
      continue;
    }
    // the LOBFILEs of a record that is written
    for (size_t k = 0; k < t.Columns.size(); ++k) {
      const TColumn& c = t.Columns[k];
      if (c.Lob != TLoaderLob::File) continue;
      const int type = sqlite3_column_type(st, static_cast<int>(k));
      if (type == SQLITE_NULL || (c.Class != TCol::Blob && sqlite3_column_bytes(st, static_cast<int>(k)) == 0)) continue;
      WriteLobFile(t, k, st, t.Rows);
    }
    // "VAR 10": each record starts with its length in bytes, so line
    // breaks and any other byte inside a field survive.
    char len[16];
    std::snprintf(len, sizeof len, "%010zu", rec.size());
    data.buf.append(len, 10);
    data.buf += rec;
    t.LongestRecord = std::max(t.LongestRecord, rec.size() + 10);
    if (progress_ && t.Rows % 100000 == 0) progress_(t.Source, t.Rows);
    data.MaybeFlush();
  }
  if (rc != SQLITE_DONE) throw Exception("table " + t.Source + ": " + sqlite3_errmsg(db_));
  rejects.Finish();
  data.Commit();
  report_.Files.push_back(data.Path());
  if (progress_) progress_(t.Source, t.Rows);

  TOutFile ctl(OutputPath(dir + t.FileStem + ".ctl"));
  std::string& c = ctl.buf;
  c += "-- " + CommentSafe(t.Target) + ": " + std::to_string(t.Rows) + " rows from " + CommentSafe(opt_.SourcePath) +
       "\n";
  // Records beyond SQL*Loader's 1 MB default buffers get buffers that
  // hold them.
  if (t.LongestRecord + 16 > kLoaderDefaultRead) {
    const std::string size = std::to_string((t.LongestRecord / 65536 + 2) * 65536);
    c += "OPTIONS (READSIZE=" + size + ", BINDSIZE=" + size + ")\n";
  }
  c += "LOAD DATA\nCHARACTERSET AL32UTF8\nLENGTH SEMANTICS BYTE\n";
  c += "INFILE '" + t.FileStem + ".dat' \"VAR 10\"\n";
  c += "BADFILE '" + t.FileStem + ".bad'\n";
  c += "APPEND\nINTO TABLE " + t.Qualified + "\n";
  // A direct path load switches CHECK constraints off and leaves them off:
  // evaluated, every row that breaks one is refused into the .bad file, as
  // a conventional load would refuse it, and the constraint stays on.
  if (t.HasChecks) c += "EVALUATE CHECK_CONSTRAINTS\n";
  c += "FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"'\nTRAILING NULLCOLS\n(\n";
  for (size_t k = 0; k < t.Columns.size(); ++k) {
    const TColumn& col = t.Columns[k];
    // field names are the column names, quoted the SQL*Loader way
    const std::string name = "\"" + SchemaReplaceAll(col.Target, "\"", "\"\"") + "\"";
    const std::string size = std::to_string(std::max<size_t>(col.MaxBytes, 1));
    c += k ? ",\n  " : "  ";
    if (col.Lob == TLoaderLob::File) {
      c += col.Filler + " FILLER CHAR(" + size + "),\n  ";
      c += name + " LOBFILE(" + col.Filler + (col.Class == TCol::Blob ? "" : " CHARACTERSET AL32UTF8") +
           ") TERMINATED BY EOF NULLIF " + col.Filler + "=BLANKS";
      continue;
    }
    if (col.Lob == TLoaderLob::InlineText) {
      c += col.Filler + " FILLER CHAR(1),\n  ";
      c += name + " CHAR(" + size + ") NULLIF " + col.Filler + "='N'";
      continue;
    }
    switch (col.Class) {
      case TCol::Date:
        c += name + " DATE \"" + kDateMask + "\"";
        break;
      case TCol::Timestamp:
        c += name + " TIMESTAMP \"" + kTimestampMask + "\"";
        break;
      default:
        // text, numbers, RAW (hex) and LONG: '' is NULL to them
        c += name + " CHAR(" + size + ")";
    }
  }
  c += "\n)\n";
  ctl.Commit();
  report_.Files.push_back(ctl.Path());
}

void TScriptWriter::WriteLoadScript(const std::string& dir, const std::vector<TTable*>& order) {
  TOutFile sh(OutputPath(dir + "load.sh"), 0755);
  std::string& s = sh.buf;
  s += "#!/bin/sh\n";
  s += "# Loads the tables of " + CommentSafe(opt_.ScriptPath) + " with SQL*Loader, one after the other;\n";
  s += "# stops at the first table that does not load completely. Run the script's\n";
  s += "# DDL first, then this, then keys.sql (the foreign keys) and check_rows.sql.\n";
  s += "# The logon (user/password@connect) is the first argument or\n";
  s += "# QM_LOGON; it reaches sqlldr through a private parameter file, never the\n";
  s += "# command line. The data files are UTF-8 and their numbers have a \".\" for\n";
  s += "# the decimal point: the session's language settings are fixed here.\n";
  s += "set -eu\ncd \"$(dirname \"$0\")\"\n";
  s += "NLS_LANG=AMERICAN_AMERICA.AL32UTF8\nNLS_NUMERIC_CHARACTERS='.,'\nexport NLS_LANG NLS_NUMERIC_CHARACTERS\n";
  s += "unset NLS_DATE_FORMAT NLS_TIMESTAMP_FORMAT NLS_DATE_LANGUAGE 2>/dev/null || true\n";
  s += "LOGON=${1:-${QM_LOGON:-}}\n";
  s += "if [ -z \"$LOGON\" ]; then echo \"usage: $0 user/password@connect\" >&2; exit 2; fi\n";
  s += "SQLLDR=${SQLLDR:-sqlldr}\n";
  s += "PARFILE=$(mktemp)\ntrap 'rm -f \"$PARFILE\"' EXIT\nchmod 600 \"$PARFILE\"\n";
  s += "printf 'userid=\"%s\"\\n' \"$LOGON\" >\"$PARFILE\"\n";
  s += "load() {\n  echo \"loading $1\"\n  rc=0\n"
       "  \"$SQLLDR\" parfile=\"$PARFILE\" control=\"$1.ctl\" log=\"$1.log\" bad=\"$1.bad\" errors=0 \"$2\" || rc=$?\n"
       "  if [ \"$rc\" -ne 0 ]; then echo \"load.sh: $1 failed (sqlldr exit status $rc)\" >&2; exit 1; fi\n}\n";
  for (const TTable* t : order)
    s += "load '" + t->FileStem + "' direct=true\n";
  s += "echo \"all tables loaded\"\n";
  sh.Commit();
  report_.Files.push_back(sh.Path());
}

TScriptReport TScriptWriter::Run() {
  if (opt_.Data == TScriptData::Sqlldr) {
    // names the loader files take, refused before anything is written
    const std::string name = LoaderNameOf(opt_.ScriptPath);
    auto ends = [&](const char* suffix) {
      const std::string s = suffix;
      return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    if (name == "load.sh" || name == "check_rows.sql" || name == "keys.sql" || ends(".ctl") || ends(".dat") || ends(".bad") || ends(".log"))
      throw Exception(std::string(script_msg::kLoaderFileIsScript) + opt_.ScriptPath);
  }
  OpenSource();
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> dbGuard(db_, sqlite3_close);
  TUniConnection conn;
  conn.SetKind(*sqliteKind_);
  conn.Database = opt_.SourcePath;
  conn.Connect();
  std::unique_ptr<TDBDictionary> dictionary = NewDBDictionaryFor(&conn);
  const std::vector<std::string> names = SelectTables(*dictionary);

  TStatementRecorder ddl;
  const DatabaseKind& kind = oracle_ ? *oracleKind_ : *sqliteKind_;
  // What the tables made here do not get, for the script's header.
  TMemoryLogAppender warnings(llWarn, 0);
  GlobalLogger().AddAppender(&warnings);
  struct Detach {
    TMemoryLogAppender& a;
    ~Detach() { GlobalLogger().RemoveAppender(&a); }
  } detach{warnings};
  TCreateDestTableCommand cmd(&ddl, kind, dictionary.get());
  if (oracle_) cmd.SetIdentifierLimit(opt_.IdentifierLimit);
  // The script makes only its own tables: a foreign key to another one
  // would fail on the server.
  cmd.ReferenceStands = [&names](const std::string& table) {
    for (const auto& n : names)
      if (SchemaSameText(n, table)) return true;
    return false;
  };
  std::vector<size_t> tableDdl;  // statements recorded up to each table
  for (const auto& name : names) {
    TTable t;
    t.Source = name;
    t.Target = cmd.CreateFromSourceTable("Sqlite", "", name, kind, opt_.Schema, name);
    TTableCreator* creator = cmd.Creator();
    const TTableInfo* info = creator->GetTableInfo();
    const std::vector<std::string>& targets = creator->GetPreparedFieldNames();
    t.Qualified = creator->Helper().QualifiedName(opt_.Schema, t.Target);
    for (size_t k = 0; k < info->FieldNames.size(); ++k) {
      // A table made from the source's own statement computes its
      // generated columns itself.
      if (creator->BuiltFromSourceSql() &&
          std::any_of(info->GeneratedColumns.begin(), info->GeneratedColumns.end(),
                      [&](const std::string& g) { return SchemaSameText(g, info->FieldNames[k]); }))
        continue;
      TColumn c;
      c.Source = info->FieldNames[k];
      c.Target = k < targets.size() ? targets[k] : c.Source;
      c.Type = info->FieldTypes.Value(c.Source);
      c.Class = oracle_ ? ClassOf(c.Type) : TCol::Any;
      if (c.Class == TCol::Date || c.Class == TCol::Timestamp) c.Dates = DateReaderOf(t, c, cmd.InferredDateFormats());
      t.Columns.push_back(std::move(c));
    }
    for (const auto& fk : info->ForeignKeys) t.References.push_back(fk.RefTable);
    t.HasChecks = !info->Checks.empty() || !info->FlagColumns.empty();
    tables_.push_back(std::move(t));
    tableDdl.push_back(ddl.Statements.size());
  }
  const size_t createCount = ddl.Statements.size();
  cmd.CreateIndexes();
  const size_t indexCount = ddl.Statements.size();
  cmd.CreateRelations();
  const std::string schemaTag = std::string(LogLevelTag(llWarn)) + schema_msg::kSchemaWarningPrefix;
  for (const auto& line : warnings.Lines)  // "time<TAB>tag text"
    if (const size_t at = line.find(schemaTag); at != std::string::npos)
      schemaWarnings_.push_back(line.substr(at + std::string(LogLevelTag(llWarn)).size()));
  if (opt_.StrictSchema && !schemaWarnings_.empty()) {
    std::string refused = script_msg::StrictSchemaRefused(schemaWarnings_.size());
    for (const auto& line : schemaWarnings_) refused += "\n  " + line;
    throw Exception(refused);
  }

  auto statement = [&](std::string& out, const std::string& sql) {
    out += SchemaReplaceAll(sql, "\r\n", "\n");
    out += ";\n";
  };
  TOutFile out(OutputPath(opt_.ScriptPath));
  std::string& o = out.buf;
  WriteHeader(o);
  if (oracle_) WriteStartChecks(o);
  o += "\n-- tables\n";
  for (size_t k = 0; k < createCount; ++k) statement(o, ddl.Statements[k]);
  if (opt_.Data == TScriptData::Inserts) {
    for (auto& t : tables_) {
      o += "\n-- rows of " + CommentSafe(t.Target) + "\n";
      WriteRows(t, out);
      report_.Rows += t.Rows;
    }
  }
  if (opt_.Data == TScriptData::Sqlldr) {
    const size_t slash = opt_.ScriptPath.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : opt_.ScriptPath.substr(0, slash + 1);
    // Referenced tables load first.
    std::vector<TTable*> order;
    std::set<std::string> placed;
    std::function<void(TTable&, int)> place = [&](TTable& t, int depth) {
      if (placed.count(t.Source) || depth > static_cast<int>(tables_.size())) return;
      for (const auto& r : t.References)
        for (auto& other : tables_)
          if (&other != &t && SchemaSameText(other.Source, r)) place(other, depth + 1);
      if (placed.insert(t.Source).second) order.push_back(&t);
    };
    for (auto& t : tables_) place(t, 0);
    for (size_t k = 0; k < order.size(); ++k) {
      WriteLoaderFiles(*order[k], dir, k);
      report_.Rows += order[k]->Rows;
    }
    WriteLoadScript(dir, order);
  }
  // With loader files the foreign keys come after every table is loaded
  // (keys.sql): a table that refers to itself or tables that refer to
  // each other load in any order, and the keys check every row once.
  const bool keysApart = opt_.Data == TScriptData::Sqlldr;
  const size_t inScript = keysApart ? indexCount : ddl.Statements.size();
  if (inScript > createCount) o += keysApart ? "\n-- indexes\n" : "\n-- indexes and relations\n";
  for (size_t k = createCount; k < inScript; ++k) statement(o, ddl.Statements[k]);
  if (keysApart) {
    const size_t slash = opt_.ScriptPath.rfind('/');
    TOutFile keys(OutputPath((slash == std::string::npos ? std::string() : opt_.ScriptPath.substr(0, slash + 1)) +
                             "keys.sql"));
    keys.buf += "-- Run after load.sh: the foreign keys between the loaded tables.\n"
                "SET DEFINE OFF\nSET FEEDBACK OFF\nWHENEVER SQLERROR EXIT FAILURE\n";
    for (size_t k = indexCount; k < ddl.Statements.size(); ++k) statement(keys.buf, ddl.Statements[k]);
    keys.buf += "EXIT\n";
    keys.Commit();
    report_.Files.push_back(keys.Path());
  }
  auto rowCheck = [&](std::string& c) {
    // a count that differs fails the script
    c += "\n-- every table holds the rows the source had (rows in a bad-records file left out)\n"
         "DECLARE\n  n NUMBER;\n  differ NUMBER := 0;\nBEGIN\n";
    for (const auto& t : tables_) {
      const std::string rows = std::to_string(t.Written());
      c += "  SELECT COUNT(*) INTO n FROM " + t.Qualified + ";\n";
      c += "  IF n <> " + rows + " THEN DBMS_OUTPUT.PUT_LINE(";
      AppendOracleTextLiteral(c, t.Target + ": ");
      c += " || n || ' rows, the source had " + rows + "'); differ := differ + 1; END IF;\n";
    }
    c += "  IF differ > 0 THEN\n    RAISE_APPLICATION_ERROR(-20002, differ || ";
    AppendOracleTextLiteral(c, script_msg::kRowCountsDiffer);
    c += ");\n  END IF;\nEND;\n/\n";
  };
  if (oracle_ && opt_.Data == TScriptData::Inserts) rowCheck(o);
  if (oracle_ && opt_.Data == TScriptData::Sqlldr) {
    // run after load.sh
    const size_t slash = opt_.ScriptPath.rfind('/');
    TOutFile check(OutputPath((slash == std::string::npos ? std::string() : opt_.ScriptPath.substr(0, slash + 1)) +
                              "check_rows.sql"));
    check.buf += "-- Run after load.sh: prints every table whose row count differs from the source's\n"
                 "-- and then fails.\n"
                 "SET SERVEROUTPUT ON\nSET FEEDBACK OFF\nWHENEVER SQLERROR EXIT FAILURE\n";
    rowCheck(check.buf);
    check.buf += "EXIT\n";
    check.Commit();
    report_.Files.push_back(check.Path());
  }
  if (!oracle_) o += "COMMIT;\n";
  if (oracle_) o += "EXIT\n";
  out.Commit();
  report_.Files.insert(report_.Files.begin(), out.Path());
  for (const auto& t : tables_) report_.Tables.push_back(t.Target);
  return report_;
}

}  // namespace

std::vector<std::string> SelectSourceTables(const std::vector<std::string>& tableNames,
                                            const std::vector<std::string>& tables,
                                            const std::vector<std::string>& exclude) {
  std::vector<std::string> all;
  for (const auto& t : tableNames)
    if (!ScriptNameMatches("sqlite_*", t)) all.push_back(t);
  for (const auto& p : tables) {
    const bool pattern = p.find_first_of("*?") != std::string::npos;
    bool found = false;
    for (const auto& t : all)
      if (ScriptNameMatches(p, t)) found = true;
    if (!found && !pattern) throw Exception(std::string(script_msg::kTableNotFound) + p);
  }
  // A misspelled table to leave out would otherwise be copied.
  for (const auto& p : exclude) {
    const bool pattern = p.find_first_of("*?") != std::string::npos;
    bool found = false;
    for (const auto& t : all)
      if (ScriptNameMatches(p, t)) found = true;
    if (!found && !pattern) throw Exception(std::string(script_msg::kExcludedTableNotFound) + p);
  }
  std::vector<std::string> out;
  for (const auto& t : all) {
    bool take = tables.empty();
    for (const auto& p : tables) take = take || ScriptNameMatches(p, t);
    for (const auto& p : exclude) take = take && !ScriptNameMatches(p, t);
    if (take) out.push_back(t);
  }
  if (out.empty()) throw Exception(script_msg::kNoTables);
  return out;
}

bool ScriptNameMatches(std::string_view p, std::string_view n) {
  size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || lower(p[pi]) == lower(n[ni]))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

void AppendOracleTextLiteral(std::string& out, std::string_view text) {
  if (text.empty()) {
    out += "''";
    return;
  }
  if (text.size() <= kPiece) {
    // the common case: one piece without quotes or control characters
    bool plain = true;
    for (unsigned char c : text)
      if (c < 0x20 || c == '\'' || c == 0x7f) {
        plain = false;
        break;
      }
    if (plain) {
      out.push_back('\'');
      out.append(text);
      out.push_back('\'');
      return;
    }
  }
  bool open = false;
  bool first = true;
  size_t inPiece = 0;
  auto sep = [&]() {
    if (!first) out += inPiece >= kPiece ? "\n||" : "||";
    if (inPiece >= kPiece) inPiece = 0;
    first = false;
  };
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      if (open) {
        out.push_back('\'');
        open = false;
      }
      sep();
      out += "CHR(" + std::to_string(c) + ")";
      inPiece += 8;
      ++i;
      continue;
    }
    if (open && inPiece >= kPiece) {
      out.push_back('\'');
      open = false;
    }
    if (!open) {
      sep();
      out.push_back('\'');
      open = true;
    }
    const size_t len = std::min(Utf8Len(c), text.size() - i);
    if (c == '\'') out.push_back('\'');
    out.append(text.data() + i, len);
    inPiece += len;
    i += len;
  }
  if (open) out.push_back('\'');
}

std::string PlainDecimal(double v) {
  char b[400];
  auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed);
  std::string s(b, r.ptr);
  if (s == "-0") s = "0";
  return s;
}

TScriptReport WriteMigrationScript(const TScriptOptions& options, const TScriptProgress& progress) {
  TScriptWriter w(options, progress);
  return w.Run();
}

}  // namespace qm
