#pragma once
// Message texts of the conversion engine (record loop, session execution,
// outputers), shared by the code and its tests.
#include <cstdint>
#include <string>

namespace qm::msg {

// Record loop.
inline std::string MaxErrorCountExceeded(int64_t errorsToAllow) {
  return "Maxinum error count (" + std::to_string(errorsToAllow) + ") exceeded. ";
}
inline std::string ReadDataError(const std::string& rowDescription) { return "Read Data Error, at: " + rowDescription; }
inline std::string SetValueError(const std::string& rowDescription, int column, const std::string& fieldName,
                                 const std::string& value) {
  return "Set Value Error, at " + rowDescription + ", Col: " + std::to_string(column) + " [" + fieldName + "]" +
         ", Value: " + value;
}
inline std::string WriteDataErrorHead(const std::string& rowDescription) {
  return "Write Data Error, at: " + rowDescription + "\r\n";
}
// shownValue: the trimmed value as the log shows it (cut when long);
// length: the length of the whole trimmed value.
inline std::string WriteDataErrorColumn(int column, const std::string& shownValue, size_t length) {
  return "Col: " + std::to_string(column) + "  Value: " + shownValue + "  Length: " + std::to_string(length) + "\r\n";
}
inline std::string OnRecordIndex(int64_t recordIndex, const std::string& message) {
  return "On record index " + std::to_string(recordIndex) + ", " + message;
}
// The run log holds the texts of the first kLoggedRecordErrors failed
// records of an item, then one note; longer values and messages are cut.
inline constexpr int64_t kLoggedRecordErrors = 20;
inline constexpr size_t kLoggedValueMax = 200;
inline constexpr size_t kLoggedMessageMax = 2000;
inline std::string CutNote(size_t fullSize) {
  return "... (cut; " + std::to_string(fullSize) + " bytes in all)";
}
inline std::string MoreRecordErrorsNotLogged(int64_t logged) {
  return "More failed rows of this item are not logged (the first " + std::to_string(logged) +
         " are); they are counted at the end of the item, and rejected rows are kept in the bad-records file.";
}
inline std::string SeeBadFile(const std::string& fileName) { return "Please see the Bad File: " + fileName + "."; }
inline constexpr const char* kWriteErrorCountOver20 = "TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20";
inline std::string ColumnCountError(int64_t readCount, int64_t writeCount, int64_t selectedCount, int64_t originCount) {
  return "ReadColumnCount: " + std::to_string(readCount) + " > WriteColumnCount: " + std::to_string(writeCount) +
         ", SourceOptions.SelectedColumnCount: " + std::to_string(selectedCount) +
         ", SourceOptions.OriginColumnCount: " + std::to_string(originCount) + ". ";
}
inline std::string MissingSourceColumn(const std::string& name) {
  return "Source column \"" + name + "\" no longer exists in the source.";
}
inline std::string MissingSourceColumnPosition(int position, int columnCount) {
  return "Source column position " + std::to_string(position) + " no longer exists in the source, which has " +
         std::to_string(columnCount) + " columns; the session stores positions only, so choose its columns again.";
}

// An output file of the run that is one of its inputs (same file, hard
// links included): "the bad-records file is the source database file: P".
inline std::string OutputIsInputFile(const std::string& output, const std::string& input, const std::string& path) {
  return "the " + output + " file is the " + input + " file: " + path;
}

// Row selection.
inline std::string SkipRowsError(int64_t skipRows, int64_t total) {
  return "Error: Skip rows (" + std::to_string(skipRows) + ") >= Total rows (" + std::to_string(total) + ")";
}

// Loop step names.
inline constexpr const char* kStepHasNext = "HasNext";
inline constexpr const char* kStepConvertOneRecord = "ConvertOneRecord";
inline constexpr const char* kStepDoAfterConvertOneRecord = "DoAfterConvertOneRecord";
inline constexpr const char* kStepNext = "Next";
inline constexpr const char* kStepInEngineCopy = "InEngineCopy";
// A table copied inside the target's engine (no value leaves it).
inline constexpr const char* kInEngineCopy =
    "The rows are copied inside SQLite; each block of them (the whole table from a small file) is committed on its "
    "own.";
// The in-engine copy failed (a row the target refuses, a damaged source
// page, a full disk): what it had committed was taken back.
inline std::string InEngineCopyRefused(const std::string& reason) {
  return "The copy inside SQLite failed (" + reason + "): the rows it had committed were taken back, and the rows "
         "are written one by one, where each failure is reported.";
}

// Session execution.
inline constexpr const char* kStartConvert = "Start Convert";
inline constexpr const char* kEndConvert = "End Convert";
inline std::string TotalConvertRecords(int64_t n) { return "Total Convert Records: " + std::to_string(n); }
inline constexpr const char* kConvertFailed = "Convert Failed";
inline constexpr const char* kStoppedBeforeRelations =
    "The run was stopped before the relations, views and triggers between its new tables were all made; "
    "the rows written stay committed, and the next run into this target makes what is missing.";
inline std::string RowsNotMatched(int64_t rows) {
  return std::to_string(rows) + " row(s) matched no target row by the update key: not written (not matched).";
}
// A stop that came while the item's indexes (or other statements after its
// rows) were being made: the item stopped, its rows stay committed.
inline std::string StoppedBeforeIndexes(const std::string& item) {
  return item + ": stopped before its indexes were all built; the rows written stay committed, and the next run "
                "into the same target builds what is missing.";
}
inline std::string PartRowsNotCommitted(const std::string& item, int64_t rows) {
  return std::to_string(rows) + " rows of " + item + " were not committed: the final commit failed.";
}
// The rows a failed item left committed in the target.
inline std::string RowsCommittedBeforeFailure(int64_t n) {
  return "Rows committed before the failure: " + std::to_string(n);
}
inline std::string ConvertExceptionAt(const std::string& where) {
  return "ConvertSessionExecutor.Convert " + where + " Exception";
}
inline constexpr const char* kCloseDataFile = "Please close data file if it is opened in other application.";
inline constexpr const char* kStopped = "Stopped";
inline constexpr const char* kConverting = "Converting...";
inline constexpr const char* kConvertHasException = "Convert Has Exception.";
inline constexpr const char* kLogFileIsSource = "Log File can not set to Source Data File.";
inline constexpr const char* kOutcomeSuccess = "Success";
inline constexpr const char* kOutcomePartly = "Partly";
inline constexpr const char* kOutcomeFailed = "Failed";

// Outputers.
inline constexpr const char* kErrorSeeLog = "Error, please see log.    ";
inline std::string RowsCanNotConvert(int64_t n) { return std::to_string(n) + " rows can not convert."; }
inline std::string TotalRecordsNote(int64_t n) { return "Total Records: " + std::to_string(n); }

// Added to a row's reason when Oracle refused NULL for a column whose value
// was an empty text.
inline constexpr const char* kOracleNullRefusal = "ORA-01400";
inline std::string EmptyTextIsNull(const std::string& column) {
  return " (the value of " + column + " is an empty text, which Oracle stores as NULL)";
}

// Side failures of a run: an error line each, the run goes on.
inline constexpr const char* kCleanUpFailed = "Cannot clean up after the failed item: ";
inline constexpr const char* kMessageNotShown = "A message of the run could not be shown: ";
inline constexpr const char* kReportItemUnnamed = "The reports show the item without its name: ";

}  // namespace qm::msg
