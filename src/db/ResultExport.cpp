/*
 * Runs a query anew on the connection and writes all its rows out, either as text (CSV lines or
 * INSERT statements, buffered and written through a TAtomicFile that is committed only after the
 * last row) or as a new table in an SQLite file, filled by one prepared insert inside a
 * transaction. Run resets the shared state, installs progress and wait handlers that report
 * cancel_ to the engine, and picks ToText or ToSqlite. After Cancel, any Exception is turned into
 * EExportCancelled. Each writer publishes its row count through rows_ for Rows.
 */
#include "db/ResultExport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "db/DBHelper.h"
#include "db/Messages.h"
#include "platform/AtomicFile.h"
#include "base/FieldType.h"
#include "access/Messages.h"
#include "access/UniConnection.h"
#include "access/UniQuery.h"

namespace qm {

namespace {

// 1 MiB. The text buffer is written out once it reaches this size, checked after each row, so it
// can exceed the limit by at most one row.
constexpr size_t kFlushBytes = 1 << 20;

// Upper-case hex, two digits per byte, high nibble first: byte 171 gives 171>>4 = 10 → 'A' and
// 171&15 = 11 → 'B', so "AB".
void AppendHex(std::string_view bytes, std::string& out) {
  static const char* kDigits = "0123456789ABCDEF";
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
}

// A name of the SQLite file written to: always double-quoted.
std::string SqliteName(const std::string& name) {
  // Embedded quotes are doubled: a"b becomes "a""b".
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// Values of these kinds are written into the script unquoted.
bool IsNumberKind(TUniValueKind k) {
  return k == TUniValueKind::Integer || k == TUniValueKind::Float || k == TUniValueKind::Decimal;
}

// The declared type of a column of the new SQLite table; empty keeps every
// value as it is bound.
const char* SqliteType(TFieldType t) {
  switch (t) {
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord: case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint: case TFieldType::ftLongWord: case TFieldType::ftShortint: case TFieldType::ftByte:
    case TFieldType::ftBoolean:
      return "INTEGER";
    case TFieldType::ftFloat: case TFieldType::ftCurrency: case TFieldType::ftExtended: case TFieldType::ftSingle:
      return "REAL";
    case TFieldType::ftBCD: case TFieldType::ftFMTBcd:
      return "NUMERIC";
    case TFieldType::ftString: case TFieldType::ftWideString: case TFieldType::ftFixedChar:
    case TFieldType::ftFixedWideChar: case TFieldType::ftMemo: case TFieldType::ftWideMemo:
      return "TEXT";
    // Any type not listed above gets BLOB only when it is binary; otherwise it gets no declared
    // type.
    default:
      return IsBinaryFieldType(t) ? "BLOB" : "";
  }
}

// Opens sql; raises when it gives no rows to read.
void OpenQuery(TUniQuery& query, const std::string& sql) {
  query.SetSQL(sql);
  query.Open();
  // A statement that opens no result set leaves the query inactive. It raises here rather than
  // producing an empty output.
  if (!query.Active()) throw Exception(dbmsg::kExportNotAQuery);
}

}  // namespace

TResultExport::TResultExport(TUniConnection* connection, const TDBHelper* helper)
    : connection_(connection), helper_(helper) {}

void TResultExport::AppendCsvField(std::string_view value, std::string& out) {
  // An empty value is quoted so that "" stays distinct from NULL, which is written as nothing. A
  // value with a leading or trailing blank, such as " a", becomes " a" in quotes so that the blank
  // survives.
  const bool quote = value.empty() || value.find_first_of(",\"\r\n") != std::string_view::npos ||
                     value.front() == ' ' || value.back() == ' ';
  if (!quote) {
    out.append(value);
    return;
  }
  out.push_back('"');
  for (char c : value) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void TResultExport::Cancel() {
  // The flag is set first so that the row loops and the handlers see it. The connection is broken
  // from here only when its engine does not call back; otherwise the progress handler stops the
  // statement on the export's own thread.
  cancel_ = true;
  // A break that finds nothing running does nothing.
  if (connection_ && !callsBack_) connection_->Interrupt();
}

int64_t TResultExport::Run(const std::string& sql, const TResultExportOptions& options) {
  // Reset so that one instance can run several exports.
  cancel_ = false;
  rows_ = 0;
  if (options.File.empty()) throw Exception(dbmsg::kExportNoFile);
  // Only CSV needs no table name.
  if (options.Format != TExportFormat::Csv && options.Table.empty()) throw Exception(dbmsg::kExportNoTable);
  // While the export runs, a cancel ends its statement (and a wait for
  // another connection's lock) from the engine's own calls.
  struct TCancelHooks {
    TUniConnection* c;
    ~TCancelHooks() {
      if (!c) return;
      c->SetProgressHandler({});
      c->SetWaitHandler({});
    }
  } hooks{connection_};
  if (connection_) {
    // The handler setter's result says whether the engine calls back during a statement. Cancel
    // reads it to choose how to stop.
    callsBack_ = connection_->SetProgressHandler([this] { return cancel_.load(); });
    connection_->SetWaitHandler([this] { return cancel_.load(); });
  }
  try {
    return options.Format == TExportFormat::SqliteTable ? ToSqlite(sql, options) : ToText(sql, options);
  } catch (const Exception&) {
    // After Cancel every failure is the user's cancel (a statement it
    // stopped included), not an error.
    if (cancel_) throw EExportCancelled(dbmsg::kExportCancelled);
    throw;
  }
}

int64_t TResultExport::ToText(const std::string& sql, const TResultExportOptions& options) {
  TUniQuery query(connection_);
  OpenQuery(query, sql);
  const int columns = query.FieldCount();
  std::vector<TUniField*> fields;
  for (int c = 0; c < columns; ++c) fields.push_back(&query.Fields(c));
  const bool csv = options.Format == TExportFormat::Csv;

  // Nothing is committed until after the loop, so a throw at any point skips Commit.
  TAtomicFile file(options.File);
  std::string buffer;
  buffer.reserve(kFlushBytes + 64 * 1024);
  std::string head;  // "INSERT INTO t (a, b) VALUES ("
  if (csv) {
    if (options.Header) {
      for (int c = 0; c < columns; ++c) {
        if (c) buffer.push_back(',');
        AppendCsvField(fields[static_cast<size_t>(c)]->FieldName(), buffer);
      }
      buffer += "\r\n";
    }
  } else {
    const TDBHelper fallback;
    const TDBHelper& h = helper_ ? *helper_ : fallback;
    // Script names are quoted by the dialect helper when one was given; otherwise they are always
    // double-quoted.
    auto quote = [&](const std::string& n) { return helper_ ? h.QuoteName(n) : SqliteName(n); };
    head = "INSERT INTO " + quote(options.Table) + " (";
    for (int c = 0; c < columns; ++c) head += (c ? ", " : "") + quote(fields[static_cast<size_t>(c)]->FieldName());
    head += ") VALUES (";
  }
  // Literals come from the default TDBHelper when no helper was given.
  const TDBHelper fallback;
  const TDBHelper& helper = helper_ ? *helper_ : fallback;
  // A binary value longer than the dialect's literals hold is built in a
  // variable of the row's PL/SQL block (declarations, then the chunks).
  std::string declares;
  std::string chunks;
  int64_t rows = 0;
  for (; !query.Eof(); query.Next()) {
    if (cancel_) throw EExportCancelled(dbmsg::kExportCancelled);
    if (csv) {
      for (int c = 0; c < columns; ++c) {
        if (c) buffer.push_back(',');
        TUniField& f = *fields[static_cast<size_t>(c)];
        if (f.IsNull()) continue;  // NULL: nothing; an empty text: ""
        // Raw binary values go into CSV as bare hex, without quotes.
        if (f.IsRawBinary()) {
          AppendHex(f.AsBytes(), buffer);
        } else {
          AppendCsvField(f.AsText(), buffer);
        }
      }
      buffer += "\r\n";
    } else {
      // The row's start is remembered because a DECLARE block may have to be placed before its
      // INSERT, which is known only after all columns are written.
      const size_t rowStart = buffer.size();
      declares.clear();
      chunks.clear();
      buffer += head;
      for (int c = 0; c < columns; ++c) {
        if (c) buffer += ", ";
        TUniField& f = *fields[static_cast<size_t>(c)];
        if (f.IsNull()) {
          buffer += "NULL";
        } else if (f.IsRawBinary() || f.StoredKind() == TUniValueKind::Bytes) {
          const std::string_view bytes = f.AsBytes();
          // A value longer than the dialect's inline limit goes into a variable named after its
          // 1-based column: column index 2 uses qm_blob_3.
          if (bytes.size() > helper.GetMaxInlineBlob()) {
            const std::string var = "qm_blob_" + std::to_string(c + 1);
            declares += "  " + var + " BLOB;\n";
            chunks += helper.GetBlobChunks(var, bytes, "\n");
            buffer += var;
          } else {
            buffer += helper.GetBlobLiteral(bytes);
          }
        } else if (IsNumberKind(f.StoredKind())) {
          // Numbers are copied as text, without quotes.
          buffer.append(f.AsText());
        } else {
          buffer += helper.GetTextLiteral(f.AsText());
        }
      }
      if (chunks.empty()) {
        buffer += ");\n";
      } else {
        buffer += ");\nEND;\n/\n";
        // The row becomes DECLARE, the declarations, BEGIN, the chunks, the INSERT, then END; and
        // a / line.
        buffer.insert(rowStart, "DECLARE\n" + declares + "BEGIN\n" + chunks);
      }
    }
    ++rows;
    rows_.store(rows, std::memory_order_relaxed);
    if (buffer.size() >= kFlushBytes) {
      file.Write(buffer);
      buffer.clear();
    }
  }
  // A cancel that arrives after the last row still skips the final write and Commit.
  if (cancel_) throw EExportCancelled(dbmsg::kExportCancelled);
  file.Write(buffer);
  file.Commit();
  return rows;
}

int64_t TResultExport::ToSqlite(const std::string& sql, const TResultExportOptions& options) {
  struct stat st {};
  // Remembered so that a failure removes the file only when this call created it.
  const bool existed = ::stat(options.File.c_str(), &st) == 0;
  int64_t rows = 0;
  try {
    TUniConnection target;
    if (!options.SqliteFileKind) throw Exception(uni_msg::kProviderNotDefined);
    target.SetKind(*options.SqliteFileKind);
    target.Database = options.File;
    target.SpecificOptions.SetValue("ForceCreateDatabase", "True");
    target.Connect();
    {
      TUniQuery exists(&target);
      // The name is compared case-insensitively. A clash raises before the source query is opened.
      exists.SetSQL("select 1 from sqlite_master where lower(name) = lower(:n)");
      exists.ParamByName("n").SetAsString(options.Table);
      exists.Open();
      if (!exists.Eof())
        throw Exception(dbmsg::kExportTableExists + options.Table + dbmsg::kExportTableExists2 + options.File);
    }
    // The source query is opened only after the target file has been accepted.
    TUniQuery query(connection_);
    OpenQuery(query, sql);
    const int columns = query.FieldCount();
    std::vector<TUniField*> fields;
    std::string create = "CREATE TABLE " + SqliteName(options.Table) + " (";
    std::string insert = "INSERT INTO " + SqliteName(options.Table) + " VALUES (";
    for (int c = 0; c < columns; ++c) {
      fields.push_back(&query.Fields(c));
      const std::string type = SqliteType(query.Fields(c).DataType());
      create += (c ? ", " : "") + SqliteName(query.Fields(c).FieldName()) + (type.empty() ? "" : " " + type);
      // Positional parameters: three columns give VALUES (:p0, :p1, :p2).
      insert += (c ? ", :p" : ":p") + std::to_string(c);
    }
    create += ")";
    insert += ")";
    // The CREATE and every INSERT share one transaction, so a rollback also removes the new table.
    target.StartTransaction();
    try {
      target.ExecSQL(create);
      TUniQuery write(&target);
      write.SetSQL(insert);
      // The insert is prepared once, and its parameters are looked up once and reused for every
      // row.
      write.Prepare();
      std::vector<TUniParam*> params;
      for (int c = 0; c < columns; ++c) params.push_back(&write.Params()[c]);
      for (; !query.Eof(); query.Next()) {
        if (cancel_) throw EExportCancelled(dbmsg::kExportCancelled);
        for (int c = 0; c < columns; ++c) {
          TUniField& f = *fields[static_cast<size_t>(c)];
          TUniParam& p = *params[static_cast<size_t>(c)];
          if (f.IsNull()) {
            p.SetNull();
            continue;
          }
          // Each value is bound by its stored kind. Decimals are bound as text, and any other kind
          // is bound as text unless the field is raw binary.
          switch (f.StoredKind()) {
            case TUniValueKind::Integer: p.SetAsInteger(f.AsInteger()); break;
            case TUniValueKind::Float: p.SetAsFloat(f.AsFloat()); break;
            case TUniValueKind::Bytes: p.SetAsBytes(f.AsBytes()); break;
            case TUniValueKind::Decimal: p.SetAsDecimal(f.AsText()); break;
            default:
              if (f.IsRawBinary())
                p.SetAsBytes(f.AsBytes());
              else
                p.SetAsString(f.AsText());
          }
        }
        write.Execute();
        ++rows;
        rows_.store(rows, std::memory_order_relaxed);
      }
      if (cancel_) throw EExportCancelled(dbmsg::kExportCancelled);
      target.Commit();
    } catch (...) {
      if (target.InTransaction()) target.Rollback();
      throw;
    }
  } catch (...) {
    // A file that existed beforehand is kept; only a newly made one is removed.
    if (!existed) ::unlink(options.File.c_str());
    throw;
  }
  return rows;
}

}  // namespace qm
