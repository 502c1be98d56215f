#pragma once
// Texts of the value-parsing subsystem: the date vocabulary words that
// sessions store and logs show, and the error messages of value parsing.
// Shared by the code and the tests.

#include <cstddef>
#include <string>
#include <string_view>

namespace qm::msg {

// Date format detection.
inline constexpr const char* kCannotDetect = "Cannot Detect";       // detector answer
inline constexpr const char* kCannotDetectUpper = "CANNOT DETECT";  // column-level failure text
inline constexpr const char* kAutoDetect = "Auto Detect";
inline constexpr const char* kDetectPerRecord = "detect per record";
inline constexpr const char* kDefaultDateFormat = "yyyy-mm-dd hh24:mi:ss";

// Column-level detection: the samples fit several readings, or none in common.
inline std::string DateColumnAmbiguous(const std::string& column, const std::string& chosen,
                                       const std::string& others) {
  return "Warning: the sampled values of column \"" + column + "\" fit several date formats; \"" + chosen +
         "\" is used, also fit: " + others;
}
inline std::string DateColumnMixed(const std::string& column, const std::string& last) {
  return "Warning: the sampled values of column \"" + column + "\" fit no one date format; the last one, \"" +
         last + "\", is used";
}

// A date value that cannot be read: it does not fit its column's format, or
// no format fits it ("detect per record").
// (A long value is shown by its first 64 bytes and "...".)
inline std::string ShownValue(std::string_view value) {
  return value.size() <= 64 ? std::string(value) : std::string(value.substr(0, 64)) + "...";
}
inline std::string DateDoesNotFit(std::string_view value, std::string_view format) {
  return "'" + ShownValue(value) + "' does not fit the date format \"" + std::string(format) + "\"";
}
inline std::string DateNotDetected(std::string_view value) {
  return "'" + ShownValue(value) + "' is not a date in any known format";
}

// Spreadsheet serial formats.
inline constexpr const char* kExcelDateTime = "Excel DateTime";
inline constexpr const char* kExcelDate = "Excel Date";
inline constexpr const char* kExcelTime = "Excel Time";
inline constexpr const char* kISODate = "ISODate";
inline constexpr const char* kISODateResolved = "yyyy-mm-ddThh24:mi:ss.fffTZR";

// Oracle date expressions.
inline constexpr const char* kParamName = "ParamName";
inline constexpr const char* kOraDateTimeMask = "YYYY-MM-DD HH24:MI:SS";
inline constexpr const char* kOraTimestampMask = "YYYY-MM-DD HH24:MI:SS.FF6";
inline constexpr const char* kSysdate = "sysdate";
inline constexpr const char* kSysdateDefaultFormat = "YYYY-MM-DD HH:NN:SS";

// Defined values whose references to each other grow the text beyond
// kMaxDefinedText bytes.
inline constexpr size_t kMaxDefinedText = 64u << 20;
inline constexpr const char* kDefinedValuesTooLarge = "Defined values expand the SQL text beyond 64 MB";

// Errors of the date-time encoding and of number reading.
inline constexpr const char* kDateEncodeError = "Invalid argument to date encode";
inline constexpr const char* kTimeEncodeError = "Invalid argument to time encode";
// "'" + text + kNotAFloat
inline constexpr const char* kNotAFloat = "' is not a valid floating point value";
// "'" + text + kNotAnInteger
inline constexpr const char* kNotAnInteger = "' is not a valid integer value";
// kInvalidDateTime + number text
inline constexpr const char* kInvalidDateTime = "Invalid date-time value: ";
inline constexpr const char* kRegexCompileError = "Invalid regular expression: ";

// Number shapes and targets.
inline constexpr const char* kTargetDB = "DB";
inline constexpr const char* kTargetSQL = "SQL";

// Defined-value substitution.
inline constexpr const char* kSetValueCaption = "Set Value";
inline constexpr const char* kEnterValueFor = "Enter value for \"";
inline constexpr const char* kDefinePattern = "DEFINE.*";
inline constexpr const char* kReferencePattern = "&&([\\d|\\w]+)";

}  // namespace qm::msg
