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
inline std::string WriteDataErrorColumn(int column, const std::string& trimmedValue) {
  return "Col: " + std::to_string(column) + "  Value: " + trimmedValue + "  Length: " + std::to_string(trimmedValue.size()) +
         "\r\n";
}
inline std::string OnRecordIndex(int64_t recordIndex, const std::string& message) {
  return "On record index " + std::to_string(recordIndex) + ", " + message;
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

// Row selection.
inline std::string SkipRowsError(int64_t skipRows, int64_t total) {
  return "Error: Skip rows (" + std::to_string(skipRows) + ") >= Total rows (" + std::to_string(total) + ")";
}

// Loop step names.
inline constexpr const char* kStepHasNext = "HasNext";
inline constexpr const char* kStepConvertOneRecord = "ConvertOneRecord";
inline constexpr const char* kStepDoAfterConvertOneRecord = "DoAfterConvertOneRecord";
inline constexpr const char* kStepNext = "Next";

// Session execution.
inline constexpr const char* kStartConvert = "Start Convert";
inline constexpr const char* kEndConvert = "End Convert";
inline std::string TotalConvertRecords(int64_t n) { return "Total Convert Records: " + std::to_string(n); }
inline constexpr const char* kConvertFailed = "Convert Failed";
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

}  // namespace qm::msg
