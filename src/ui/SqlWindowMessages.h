#pragma once
// Captions, hints and messages of the SQL window, its text viewer and the
// value prompt, shared by the windows and their tests.
namespace qm::sqlwin {

inline constexpr const char* kCaption = "Query";
// New query window on a side: the side's name + kQuerySuffix.
inline constexpr const char* kQuerySuffix = " Query";

inline constexpr const char* kHintLoad = "Open Sql File";
inline constexpr const char* kHintSave = "Save Sql";
inline constexpr const char* kClear = "Clear";
inline constexpr const char* kHintClear = "Clear Text";
inline constexpr const char* kRun = "Run";
inline constexpr const char* kHintRun = "Execute";
inline constexpr const char* kHintWrap = "Word Wrap";
// The toolbar button that stops a running statement.
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kHintCancel = "Cancel Execution";
inline constexpr const char* kFont = "Font";
inline constexpr const char* kCopy = "Copy";
inline constexpr const char* kHintCopy = "Copy From Grid";
inline constexpr const char* kPaste = "Paste";
inline constexpr const char* kHintPaste = "Paste To Grid";
// The navigator bar over the result (captions, hints).
inline constexpr const char* kFirst = "First";
inline constexpr const char* kHintFirst = "First record";
inline constexpr const char* kPrior = "Prior";
inline constexpr const char* kHintPrior = "Prior record";
inline constexpr const char* kNext = "Next";
inline constexpr const char* kHintNext = "Next record";
inline constexpr const char* kLast = "Last";
inline constexpr const char* kHintLast = "Last record";
inline constexpr const char* kPost = "Post";
inline constexpr const char* kHintPost = "Post edit";
inline constexpr const char* kCancelEdit = "Cancel";
inline constexpr const char* kHintCancelEdit = "Cancel edit";

inline constexpr const char* kExecuting = "Executing...";
// The window was asked to close while its SQL runs.
inline constexpr const char* kCloseWhileRunning =
    "The SQL is still running: cancel it (Cancel or Esc) before closing this window.";
// "Executing... " + total + " Affected" while a script runs.
inline constexpr const char* kExecutingPrefix = "Executing... ";
inline constexpr const char* kAffectedSuffix = " Affected";
// seconds + " seconds. " after a script.
inline constexpr const char* kSecondsLineSuffix = " seconds. ";
// Status panel of a result: count + kRecordsSuffix + seconds + kSecondsSuffix.
inline constexpr const char* kRecordsSuffix = " record(s)  ";
inline constexpr const char* kSecondsSuffix = " second(s)";

// Opening a query that fails with exactly this text is tried once more.
inline constexpr const char* kInvalidExpression = "Invalid expression";
// Record counting is switched off when the count fails with a message
// starting with one of these.
inline constexpr const char* kCountFailPrefix1 = "23";
inline constexpr const char* kCountFailPrefix2 = "Cannot access field 'count(*)' as type Integer";

// Files.
inline constexpr const char* kSqlFilter = "Sql file (*.sql)";
inline constexpr const char* kSqlExtension = "sql";
// "Sql File" + " \"" + file + "\" " + "Saved"
inline constexpr const char* kSavedPrefix = "Sql File";
inline constexpr const char* kSavedSuffix = "Saved";
// Registry key of the recent SQL files (under the application's key).
inline constexpr const char* kMruKey = "SqlFileList";

// The text viewer of long text and binary cells.
inline constexpr const char* kTextViewerCaption = "Text";

// + kind + kNoHelperFor2 + reason (logged; the window then quotes names
// and counts rows the generic way)
inline constexpr const char* kNoHelperFor = "The SQL window treats the database kind \"";
inline constexpr const char* kNoHelperFor2 = "\" the generic way: ";

// The results grid beyond the navigator: filter, sort, export.
inline constexpr const char* kFilterHint = "Filter the rows read so far";
inline constexpr const char* kExport = "Export";
inline constexpr const char* kHintExport = "Export all rows of the result";
inline constexpr const char* kSortAsc = "Sort Ascending";
inline constexpr const char* kSortDesc = "Sort Descending";
inline constexpr const char* kSortNone = "Original Order";
// Sorting runs the query again ordered by the column; shown when it cannot.
inline constexpr const char* kCannotSort = "Only the result of a SELECT query can be sorted.";
// The export dialog.
inline constexpr const char* kExportCaption = "Export Result";
inline constexpr const char* kExportCsvFilter = "CSV file (*.csv)";
inline constexpr const char* kExportSqliteFilter = "SQLite file (*.db *.sqlite *.sqlite3)";
inline constexpr const char* kExportScriptFilter = "SQL script (*.sql)";
inline constexpr const char* kExportDefaultTable = "exported";
// count + kRowsWritten (while it runs)
inline constexpr const char* kRowsWritten = " rows written";
// count + kExportDone + file
inline constexpr const char* kExportDone = " rows written to ";
// A result that came from a script cannot be read again.
inline constexpr const char* kCannotExport = "Only the result of a SELECT or PRAGMA query can be exported.";

// Deleting the current row of an editable result.
inline constexpr const char* kDeleteRow = "Delete Row";
inline constexpr const char* kConfirmDeleteRow = "Delete the current row from the table?";

// Adding a row to the table of an editable result.
inline constexpr const char* kInsertRow = "Insert Row";
// Shown when the table's values of the new row cannot be read back.
inline constexpr const char* kInsertedAsEntered =
    "The record was inserted; run the query again to see the values the database gave it.";

// The editor: statement under the cursor, history, completion.
inline constexpr const char* kRunStatement = "Run Statement";
inline constexpr const char* kHintRunStatement = "Run the statement under the cursor";
inline constexpr const char* kHistory = "History";
inline constexpr const char* kHintHistory = "Query history of this connection";
inline constexpr const char* kHistoryCaption = "Query History";
inline constexpr const char* kHistorySearchHint = "Search the statements";
// + reason (the run itself stands)
// + reason (logged; completion offers the SQL words alone)
inline constexpr const char* kNoCompletionNames = "The SQL window could not read the names of the database for completion: ";
inline constexpr const char* kHistoryNotSaved = "The statement was not added to the history: ";

}  // namespace qm::sqlwin
