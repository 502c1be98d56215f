#pragma once
// Writing every row of a query to a file: CSV, a table of a new or existing
// SQLite file, or a script of INSERT statements.
//
// The query is opened anew on the connection (forward-only), so the output
// holds the whole result, not only the rows a grid has read. The output is
// written under a temporary name beside the target and renamed over it only
// when every row was written (CSV, script); an SQLite table is written in
// one transaction that is rolled back on failure or cancel. Either way a
// failed or cancelled export leaves nothing half-written behind.
//
//   TResultExportOptions o; o.Format = TExportFormat::Csv; o.File = "/tmp/x.csv";
//   TResultExport ex(connection, helper);   // helper: the connection's dialect
//   int64_t rows = ex.Run(sql, o);          // raises on failure / EExportCancelled
//
// Run may be called on a worker thread while nothing else uses the
// connection; Cancel and Rows may be called from any thread.
#include <atomic>
#include <cstdint>
#include <string>

#include "log/Exception.h"

namespace qm {

class DatabaseKind;
class TDBHelper;
class TUniConnection;

enum class TExportFormat { Csv, SqliteTable, InsertScript };

struct TResultExportOptions {
  TExportFormat Format = TExportFormat::Csv;
  // The file written (CSV, script) or the SQLite file the table goes to
  // (made when missing).
  std::string File;
  // SqliteTable: the new table; InsertScript: the table the statements
  // name (may be "schema.table" only when given already quoted).
  std::string Table;
  // CSV: a first line with the column names.
  bool Header = true;
  // SqliteTable: the kind the SQLite file is opened with.
  const DatabaseKind* SqliteFileKind = nullptr;
};

// Raised by Run when Cancel was called before the last row (also when the
// break made the running statement fail).
class EExportCancelled : public Exception {
 public:
  using Exception::Exception;
};

class TResultExport {
 public:
  // helper: quotes names and writes literals of the script (not owned; null:
  // double-quoted names, X'..' binary literals).
  TResultExport(TUniConnection* connection, const TDBHelper* helper);

  // Exports every row of sql; returns the rows written.
  int64_t Run(const std::string& sql, const TResultExportOptions& options);

  // Also stops the statement the connection runs, so that a query still
  // working towards its first row stops at once: an engine that calls back
  // during a statement (SQLite) stops it from there, on the export's own
  // thread; another one (Oracle) is broken from here.
  void Cancel();
  int64_t Rows() const { return rows_.load(std::memory_order_relaxed); }

  // One CSV field (RFC 4180): quoted when it holds a comma, a quote, CR, LF
  // or starts or ends with a blank; quotes doubled. Appended to out.
  static void AppendCsvField(std::string_view value, std::string& out);

 private:
  int64_t ToText(const std::string& sql, const TResultExportOptions& options);
  int64_t ToSqlite(const std::string& sql, const TResultExportOptions& options);

  TUniConnection* connection_;
  const TDBHelper* helper_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> callsBack_{false};  // the connection's engine calls back during a statement
  std::atomic<int64_t> rows_{0};
};

}  // namespace qm
