#pragma once
#include <cstdint>
#include <string>
#include <string_view>
// Message and log texts of the data pipeline (readers, statement builder,
// writers, bad-records file, SQL script), shared by code and tests.
#include <cstdint>
#include <string>

namespace qm::pipemsg {

// Readers
inline constexpr const char* kDataReaderClass = "DataReader class ";
inline constexpr const char* kDescPrefix = " Desc: ";
inline constexpr const char* kFilterDataReaderClass = "FilterDataReader class ";
inline constexpr const char* kRowPrefix = " Row ";
inline constexpr const char* kUniDBReaderOpen = "TUniDBReader.Open";
inline constexpr const char* kUniDBReaderOpenFirst = "TUniDBReader.OpenFirst";
inline constexpr const char* kReusedExecution = "Reading the source again from row 1, with the query already run in this run";
inline constexpr const char* kGotoIndexLog = "TUniDBReader.GotoIndex, param index: ";
inline constexpr const char* kGotoIndexSelf = ", self index: ";
inline constexpr const char* kGotoIndexRecNo = ", RecNo: ";
inline constexpr const char* kQueryIsNil = "Query is nil";
inline constexpr const char* kQueryNotActive = "Query is not active";
inline constexpr const char* kQueryIsEnd = "Query is end";
inline constexpr const char* kScriptError = "Script Error: ";
inline constexpr const char* kRunSqlError = "Run sql error: ";
inline constexpr const char* kCountQueryError = "count query error: ";
inline constexpr const char* kCountSqlHead = "select count(1) from (";
// A line break before the closing bracket, so that a statement ending in a
// "--" comment still counts.
inline constexpr const char* kCountSqlTail = "\r\n) a";
inline constexpr const char* kFromQuery = "From Query: ";
inline constexpr const char* kFromTable = "From Table: ";
inline constexpr const char* kBadFileSuffix = "_bad.csv";
inline constexpr const char* kInvalidExpression = "Invalid expression";
inline constexpr const char* kSourceTypeTable = "Table";
inline constexpr const char* kSourceTypeQuery = "Query";

// Statement builder
inline constexpr const char* kParseNumberLog = "In TSqlCreator.ParseNumber, ";
inline constexpr const char* kParseNumberArrow = " => ";
// "Update key " + key + " is not one of the target fields."
inline constexpr const char* kUpdateKeyHead = "Update key ";
inline constexpr const char* kUpdateKeyTail = " is not one of the target fields.";
// Triggers held during a load (config: triggers=hold, HoldTriggers=1).
inline std::string TriggerHeld(const std::string& table, const std::string& trigger, const std::string& createSql) {
  return "Trigger " + trigger + " of " + table + " is held during the load" +
         (createSql.empty() ? std::string(".") : "; it is made again afterwards with: " + createSql);
}
inline std::string TriggersUnknown(const std::string& table, const std::string& reason) {
  return "The triggers of " + table + " cannot be listed (" + reason + ")";
}
inline std::string TriggersFire(const std::string& table, const std::string& names) {
  return "Triggers of " + table + " fire during the load: " + names +
         " (triggers=hold, or HoldTriggers=1 in the session, holds them)";
}
inline std::string TriggerNotReleased(const std::string& table, const std::string& trigger, const std::string& createSql,
                                      const std::string& reason) {
  return "Trigger " + trigger + " of " + table + " could not be made to fire again (" + reason + ")" +
         (createSql.empty() ? std::string() : "; make it again with: " + createSql);
}
// An update or upsert without any key named.
inline constexpr const char* kUpdateKeyMissing =
    "No update key: an update or upsert needs the target field(s) that find each row (UpdateKey= in the "
    "session's [Load] section, or the wizard's Update Key).";
// "'" + text + "' is not a valid floating point value" (number texts)
inline constexpr const char* kNotAFloat = "' is not a valid floating point value";
inline constexpr const char* kNotAnInteger = "' is not a valid integer value";
inline constexpr const char* kNotABoolean = "' is not a valid boolean value";
// "'" + text + "' does not fit the number format of its column (" + shape + ")":
// a column's numbers are read under the one shape its first value showed.
inline constexpr const char* kNotInColumnShape = "' does not fit the number format of its column (";
// "'" + text + "'" + kBeyondNumberRange: infinities, NaN and doubles that a
// decimal NUMBER column cannot hold.
inline constexpr const char* kBeyondNumberRange =
    "' is beyond the range of a decimal NUMBER column (only BINARY_DOUBLE or BINARY_FLOAT holds it)";
inline constexpr const char* kNotWhole = "' is not a whole number";
inline constexpr const char* kBinaryNotANumber = "a binary value (BLOB) is not a number";

// Writers
inline constexpr const char* kDataWriterClass = "DataWriter class ";
inline constexpr const char* kToTable = "To Table: ";
inline constexpr const char* kToFile = "To File: ";
inline constexpr const char* kFieldNamesNotInit = "FieldNames is not init.";
inline constexpr const char* kBFileNotSupported = "BFILE is not supported now.";
inline constexpr const char* kOneByOne = "one_by_one";
// A row reached a writer whose BeforeWork failed or refused the table.
inline constexpr const char* kWriterNotOpen = "The writer is not open: no row can be written.";
inline constexpr const char* kArray = "array";
inline constexpr const char* kWriteMethodSection = "DBImport";
inline constexpr const char* kWriteMethodKey = "WriteMethod";
// config.ini [DBImport] Overlap: 0 runs each batch before the next rows are
// read; anything else (the default) lets the next rows be read meanwhile.
inline constexpr const char* kOverlapKey = "Overlap";
// [DBImport] InEngineCopy=0: tables of one SQLite file into another are
// copied row by row, as every other load.
inline constexpr const char* kInEngineCopyKey = "InEngineCopy";
inline constexpr const char* kInEngineWholeTableBytesKey = "InEngineWholeTableBytes";
inline constexpr const char* kInEngineBlockRowsKey = "InEngineBlockRows";
// Why a table of another SQLite file is copied row by row after all.
inline std::string InEngineCopyNotUsed(const std::string& reason) {
  return "The rows are copied row by row, not inside SQLite: " + reason;
}
// The name under which an in-engine copy attaches its source file.
inline constexpr const char* kInEngineSourceSchema = "quernmill_source";
inline constexpr const char* kRowsNotTaken =
    "Cannot write the next row: the outcome of the rows written before it is not known yet.";
inline constexpr const char* kCannotUndoBatch =
    "Cannot undo the rows of a batch that was written: no savepoint was set before it.";
// A batch ended by something other than a database error.
inline constexpr const char* kBatchFailed = "The batch ended by an unknown error.";
inline constexpr const char* kRerunDiffers =
    "Rows that had been written failed when the batch was written again after undoing it.";
inline constexpr const char* kSetValueError = "TOneByOneExecutor.SetValue ";
// What a value is not, in the plain reason of a rejected row.
inline constexpr const char* kWholeNumberWord = "whole number";
inline constexpr const char* kNumberWord = "number";
inline constexpr const char* kBooleanWord = "true or false value";
inline constexpr const char* kDateWord = "date";
inline constexpr size_t kReasonValueMax = 200;  // bytes of a value shown in a reason
// The last line of a message that is not blank (a database's own message
// comes after the statement text).
inline std::string_view LastLine(std::string_view text) {
  while (!text.empty()) {
    const size_t nl = text.find_last_of("\r\n");
    std::string_view line = nl == std::string_view::npos ? text : text.substr(nl + 1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.empty() || nl == std::string_view::npos) return line;
    text = text.substr(0, nl);
  }
  return text;
}
// A value as a reason shows it: at most kReasonValueMax bytes (never cutting
// a UTF-8 character in two), then "...".
inline std::string ReasonValue(std::string_view value) {
  if (value.size() <= kReasonValueMax) return std::string(value);
  size_t end = kReasonValueMax;
  while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
  return std::string(value.substr(0, end)) + "...";
}
// The plain reason of a value the target column cannot take. what: the
// kind of value the column needs (kWholeNumberWord, ...), empty when the
// failure is of another kind; inner: the converter's message.
//   "'two' is not a whole number for QUANTITY"
//   "'31.02.2023' is not a date for PLACED (<converter's message>)"
//   "<converter's message> (column NOTE, value 'x')"
inline std::string PlainValueError(std::string_view what, std::string_view value, const std::string& column,
                                   std::string_view inner) {
  const std::string v = "'" + ReasonValue(value) + "'";
  if (what.empty()) return std::string(LastLine(inner)) + " (column " + column + ", value " + v + ")";
  std::string text = v + " is not a " + std::string(what) + " for " + column;
  if (what == kDateWord && !LastLine(inner).empty()) text += " (" + std::string(LastLine(inner)) + ")";
  return text;
}
inline constexpr const char* kAllDateLog = "In TUniDBWriter.Write, All Date: ";
inline constexpr const char* kStrayTransaction =
    "A transaction was already open on the target connection when the write began; "
    "its uncommitted changes are rolled back and discarded.";
inline constexpr const char* kTransactionLost =
    "The target database ended the transaction after a failed row; the rows written since the last commit "
    "are lost and the item stops.";
inline constexpr const char* kTargetBusy =
    "The target database stayed locked by another connection for longer than the busy timeout; the item stops "
    "(the rows written before are kept).";
inline constexpr const char* kTargetFailed =
    "The target database cannot take any row (the fault is the database's, not the row's); the item stops "
    "(the rows committed before are kept).";
inline constexpr const char* kConnectionLost =
    "The connection to the target database was lost after a failed row; the rows written since the last "
    "commit are lost and the item stops.";

// Replace empties the target first (not atomically with the load):
// "Replace: [CUSTOMERS] held 7 rows before it was emptied"
inline std::string RowsBeforeReplace(const std::string& table, int64_t rows) {
  return "Replace: " + table + " held " + std::to_string(rows) + " rows before it was emptied";
}
// The target's rows could not be counted before it was emptied: + reason
inline constexpr const char* kCannotCountBeforeReplace = "Replace: the rows of the target could not be counted: ";

// Load types
inline constexpr const char* kLoadAppend = "append";
inline constexpr const char* kLoadReplace = "replace";
inline constexpr const char* kLoadUpdate = "update";
inline constexpr const char* kLoadUpsert = "upsert";

// Files
inline constexpr const char* kBakSuffix = ".bak";
inline constexpr const char* kEncodingAnsi = "ANSI";
inline constexpr const char* kEncodingUtf8Bom = "UTF-8 + BOM";
inline constexpr const char* kEncodingUtf8 = "UTF-8";
inline constexpr const char* kEncodingUnicode = "Unicode";
inline constexpr const char* kEncodingUnicodeBE = "Unicode Big Endian";
inline constexpr const char* kCreateBadFileError = "Create bad file error: ";
// The run's report of a bad-records file that could not be created or written.
inline std::string BadFileNotWritten(const std::string& file, const std::string& reason, int64_t rows,
                                     int64_t unwritten) {
  return "The bad-records file \"" + file + "\" could not be written (" + reason + "): " + std::to_string(unwritten) +
         " of the " + std::to_string(rows) + " rejected rows are not in it.";
}
// The reasons file beside a bad-records file: "orders_bad.reasons.txt",
// lines "row 5: 'two' is not a whole number for QUANTITY".
inline constexpr const char* kReasonsFileSuffix = ".reasons.txt";
inline constexpr const char* kReasonRowPrefix = "row ";
inline constexpr const char* kReasonSeparator = ": ";
inline constexpr const char* kNoReason = "(no message)";
inline constexpr const char* kBadFileTaken = "no free name for the bad-records file";
inline constexpr const char* kWriteBadFileError = "Write bad file error: ";
inline constexpr const char* kCloseBadFileError = "Close bad file error: ";
inline constexpr const char* kCannotCreateFile = "Cannot create file \"";
inline constexpr const char* kCannotWriteFile = "Cannot write file \"";
inline constexpr const char* kFileNotOpen = "File is not open";

// + the database's message (after a failed final commit)
inline constexpr const char* kRollbackAfterCommitFailed =
    "Cannot roll back the target's transaction after its commit failed: ";
// + the database's message (when a write ends by an error)
inline constexpr const char* kDiscardFailed = "Cannot undo the rows written after the last row the run took: ";

}  // namespace qm::pipemsg
