#pragma once
// The texts of the wizards: errors of the framework, step captions and
// comments, page checks. Shared by the pages and their tests.
#include <cstdint>
#include <string>

namespace qm::wmsg {

// Binding controls to a page.
inline std::string CanNotFind(const std::string& name, const std::string& page) {
  return "Can not find '" + name + "' in '" + page + "'";
}
inline constexpr const char* kInvalidClassTypecast = "Invalid class typecast";
inline std::string ShouldInheritInitUI(const std::string& className) {
  return "Should inherited InitUIForSubControllers for " + className;
}
// Controller load and save failures, as logged.
inline std::string LoadFailed(const std::string& className, const std::string& message) {
  return "Class: " + className + ".LoadSessionOptions, " + message;
}
inline std::string SaveFailed(const std::string& className, const std::string& message) {
  return "Class: " + className + ".SaveSessionOptions, " + message;
}
inline std::string UnknownWizardPart(const std::string& className) {
  return "Unknown wizard part: " + className;
}

// The header of the target page's list of the tables the target schema holds.
inline constexpr const char* kTablesInTarget = "Tables already in the target";

}  // namespace qm::wmsg

namespace qm::wmsg {

// A run that failed: kRunFailed, then one line per reason.
inline constexpr const char* kRunFailed = "The conversion did not complete:";
inline std::string ItemFailure(const std::string& source, const std::string& target, const std::string& error) {
  return source + " -> " + target + ": " + (error.empty() ? std::string("failed") : error);
}

// The summary page's numbers: field is the caption without its colon.
inline std::string WholeNumberNeeded(const std::string& field, const std::string& text) {
  return field + ": \"" + text + "\" is not a whole number of 0 or more.";
}
inline constexpr const char* kPartNeedsRows =
    "Rows: a part of the rows needs a number of rows of 1 or more (or choose \"All\").";

// Source and target pages.
inline constexpr const char* kChooseSchema = "choice or input schema name";
inline constexpr const char* kChooseTable = "choice or input table name";
inline constexpr const char* kInputQuery = "Please input query.";
inline constexpr const char* kSelectItems = "Please select items.";
inline std::string SourceSchemaMissing(const std::string& name) {
  return "Source DB Schema: \"" + name + "\" not exists.";
}
inline std::string SourceTableMissing(const std::string& name) {
  return "Source DB Table: \"" + name + "\" not exists.";
}
inline constexpr const char* kSelectTableName = "select table name";
inline constexpr const char* kSelectLoadType = "select load type";
inline constexpr const char* kSelectUpdateKey = "select update key";
inline constexpr const char* kMaxShowRecords = "Max show 10 records in this grid";

// Field mapping page.
inline constexpr const char* kSelectTableFields = "please select table fields.";
inline std::string ConfigField(int row) { return "please config field #" + std::to_string(row); }
inline std::string FieldNotSame(int later, int earlier) {
  return "field #" + std::to_string(later) + " should not same as field #" + std::to_string(earlier) +
         " please change it.";
}
inline std::string CheckUpdateKey(const std::string& key) { return "Please check Update Key: " + key; }
inline constexpr const char* kInclude = "Include";
inline constexpr const char* kTableName = "Table Name";
inline constexpr const char* kFileColumn = "File Column";
inline constexpr const char* kTableField = "Table Field";
inline constexpr const char* kDateNumberFormat = "Date/Number Format";
inline constexpr const char* kNullIf = "NULLIF";

// Item mapping page.
inline constexpr const char* kSourceItem = "Source Item";
inline constexpr const char* kDestinationItem = "Destination Item";
inline constexpr const char* kFields = "Fields";
inline constexpr const char* kResult = "Result";
inline constexpr const char* kRows = "Rows";
inline constexpr const char* kSelectItemRows = "please select items";
inline std::string AwkwardItemName(int row, const std::string& table) {
  return "Row " + std::to_string(row) + ": the table \"" + table +
         "\" cannot be carried through unchanged: its name has blanks at its start or end, or a \"/\". Rename it "
         "in its database, or untick the row.";
}
inline std::string ConfigDestTable(int row) { return "please config dest table #" + std::to_string(row); }
inline std::string ConfigTableFields(int row, const std::string& table) {
  return "please config table #" + std::to_string(row) + " " + table + " fields";
}
inline std::string ConfigTableField(int row, const std::string& table, int entry, const std::string& column) {
  return "please config table #" + std::to_string(row) + " " + table + " field #" + std::to_string(entry) + " " + column;
}
inline std::string TableFieldMappedTwice(int row, const std::string& table, const std::string& field) {
  return "Table #" + std::to_string(row) + " " + table + ": target field " + field +
         " is mapped from more than one source column; map each target field from one column.";
}
inline std::string NotMatchedSummary(int64_t rows) {
  return std::to_string(rows) + " row(s) matched no target row (not matched).";
}
inline constexpr const char* kChooseDestItemFirst = "You need choice a destination item before config fields.";
// What Replace does when several source tables go into one target: the
// first empties it, the others add to it.
inline constexpr const char* kReplaceEmpties = "Replace: emptied, then filled";
inline std::string AppendsAfter(int row) { return "Append: emptied before by row #" + std::to_string(row); }
inline constexpr const char* kSourceField = "Source Field";
inline constexpr const char* kDestinationField = "Destination Field";
inline constexpr const char* kDateFormat = "Date Format";

// Conversion page.
inline constexpr const char* kStopped = "Stopped";
inline constexpr const char* kViewLast = "View Last";

// The conversion page's schema report and the strict schema switch.
inline std::string StrictSchemaRefused(size_t lines) {
  return "StrictSchema is on: the run was refused before anything was written, the target would lose " +
         std::to_string(lines) + " feature(s) of the source (see the schema report).";
}
inline constexpr const char* kStrictSchemaUnchecked =
    "StrictSchema is on, but this window cannot plan the run to check it: nothing was written.";

// The conversion page's table of items, and a finished run's summary.
inline constexpr const char* kItemWaiting = "Waiting";
inline constexpr const char* kItemRunning = "Running";
inline constexpr const char* kItemSuccess = "Success";
inline constexpr const char* kItemPartly = "Partly";
inline constexpr const char* kItemFailed = "Failed";
inline constexpr const char* kItemStopped = "Stopped";
inline std::string RunSummary(size_t items, int ok, int partly, int failed, int stopped, int64_t written,
                              int64_t rejected) {
  return std::to_string(items) + " item(s): " + std::to_string(ok) + " succeeded, " + std::to_string(partly) +
         " partly, " + std::to_string(failed) + " failed, " + std::to_string(stopped) + " stopped; " +
         std::to_string(written) + " rows written, " + std::to_string(rejected) + " rejected.";
}
inline constexpr const char* kLogLink = "Log:";
inline constexpr const char* kNoLogFile = "Log: no log file was chosen for this session.";
inline constexpr const char* kBadRecordsLink = "Bad records:";
// + the file (a row of the item table: a double-click opens it)
inline constexpr const char* kOpenBadRecordsHint = "Double-click to open the bad records: ";
inline constexpr const char* kReasonsLink = "Reasons:";

// The plan window (the summary page's Plan button).
inline constexpr const char* kPlanTitle = "Plan";

// Summary page.
inline std::string SessionSummary(const std::string& source, const std::string& target) {
  return "From : " + source + "\r\nTo : " + target;
}

}  // namespace qm::wmsg
