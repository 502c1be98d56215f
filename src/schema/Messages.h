#pragma once
// Texts of the schema subsystem (type maps, table descriptions, DDL, table
// structures, create-table commands), shared by the code and its tests.

#include <string>

namespace qm::schema_msg {

// Log lines
inline constexpr const char* kConvertType = "TDBFieldTypeMap.ConvertType: ";
inline constexpr const char* kMapperMap = "TTableInfoMapper.Map: ";
inline constexpr const char* kSimplifyDefault = "TTableInfoMapper.SimplifyDefaultValue: ";
inline constexpr const char* kDefaultsBySource = "TTableInfoMapper.ConvertDefaultValuesBySourceDBType: ";
inline constexpr const char* kDefaultsByDest = "TTableInfoMapper.ConvertDefaultValuesByDestDBType: ";
inline constexpr const char* kArrow = " => ";
// Oracle targets: keys and indexes never go over LOB columns.
inline constexpr const char* kLobKeyColumn = "A key or index column holds text longer than VARCHAR2 allows: ";
inline constexpr const char* kLobIndexSkipped = "Index skipped, it has a LOB column: ";
inline constexpr const char* kExpressionIndexSkipped = "Index skipped, it has an expression column: ";
inline constexpr const char* kPartialIndexSkipped = "Unique index skipped, the target has no partial indexes: ";
inline constexpr const char* kPartialIndexFull = "Index created over all rows, the target has no partial indexes: ";
inline constexpr const char* kTextColumnTyped = "Text column created from its values as ";
inline constexpr const char* kLobKeySkipped = "Primary key skipped, it has a LOB column: ";

// Name checks of the DDL generator
inline constexpr const char* kTableNameLength = "Table Name length can not > ";
inline constexpr const char* kTableNameChars = "Table Name can not contain char ";
inline constexpr const char* kFieldNameLength = "Field Name length can not > ";
inline constexpr const char* kFieldNameChars = "Field Name can not contain char ";
inline constexpr const char* kIndexNameLength = "Index Name length can not > ";
inline constexpr const char* kIndexNameChars = "Index Name can not contain char ";

// DDL execution (logged at error level; the text after it is the server's)
inline constexpr const char* kCreateTableFailed = "Cannot create the table: ";
inline constexpr const char* kCreateIndexFailed = "Cannot create the index: ";
// Raised by the dialog-less create commands when CREATE TABLE fails.
inline constexpr const char* kCreateTableError = "Create table failed: ";
inline std::string SourceTableWithoutColumns(const std::string& table) {
  return "Source table \"" + table + "\" does not exist or has no columns.";
}
// Raised by the dialog-less create command for each index that failed.
inline std::string CreateIndexError(const std::string& table, const std::string& statement, const std::string& reason) {
  return "Create index failed on table " + table + ": " + reason + " SQL: " + statement;
}
// The schema report: one line per feature of the source's schema that the
// target does not get, or gets in another kind, with its source SQL.
inline constexpr const char* kSchemaWarningPrefix = "Schema: ";
// "column" or "table", the source's name and the name created.
inline std::string NameNotHeld(const std::string& what, const std::string& name, const std::string& made) {
  if (name.empty()) return "a " + what + " without a name, which the target's names cannot be: created as " + made;
  return what + " " + name + " holds a double quote, which the target's names cannot: created as " + made;
}
// A foreign key to a table that is not in the target: left out.
inline std::string ReferenceNotCreated(const std::string& table) {
  return "a foreign key to " + table + ", which the target does not get, is not created";
}
inline std::string SchemaWarning(const std::string& table, const std::string& feature, const std::string& sql) {
  return std::string(kSchemaWarningPrefix) + table + ": " + feature + (sql.empty() ? std::string() : " | " + sql);
}
// A column without a type (or ANY) holding blobs among other values: one
// Oracle column type cannot keep both kinds.
inline std::string BlobsAmongOtherValues(const std::string& table, const std::string& column, long long blobs,
                                         long long values, const std::string& type) {
  return SchemaWarning(table, "column " + column + " holds " + std::to_string(blobs) + " blob values among " +
                                  std::to_string(values) + " values: created as " + type +
                                  ", so its blobs arrive as text, not as bytes",
                       std::string());
}
// Why a CHECK constraint is not carried to Oracle (after "not carried: ").
inline std::string CheckNotCarried(const std::string& why) {
  return "a CHECK constraint, not carried" + (why.empty() ? std::string() : ": " + why);
}
inline constexpr const char* kCheckIsCompares = "SQLite's IS compares values, Oracle's only tests for NULL";
inline constexpr const char* kCheckSubstr =
    "substr() with a start below 1, a length below 0 or computed ones counts otherwise on Oracle";
inline constexpr const char* kCheckLike =
    "LIKE over something other than a column and a text (or ESCAPE with a letter), whose ASCII case SQLite ignores";
inline constexpr const char* kCheckEmptyText = "'' is NULL on Oracle";
inline std::string CheckFunction(const std::string& name) {
  return "the function " + name + "() has no Oracle form of the same meaning";
}
inline std::string CheckOperator(const std::string& op) { return op + " has no Oracle form of the same meaning"; }
inline std::string CheckNotAColumn(const std::string& name) { return name + " is not a column of the table"; }
inline std::string CheckDateColumn(const std::string& column) {
  return "it uses the date column " + column + ", which Oracle compares as a date and SQLite as its text";
}
inline std::string CheckLobColumn(const std::string& column, const std::string& type) {
  return "it uses the " + type + " column " + column + ", which Oracle does not compare";
}
inline std::string CheckTextBesideColumn(const std::string& column, const std::string& type) {
  return "it uses the " + type + " column " + column + " as text, which SQLite and Oracle write differently";
}
// note: what the limit rests on, when it is assumed ("" when it was read).
inline std::string KeyTooLong(const std::string& table, const std::string& what, long long bytes, long long max,
                              const std::string& note = std::string()) {
  return SchemaWarning(table, what + ", not created: its columns may hold " + std::to_string(bytes) +
                                  " bytes, more than a key of the target holds (" + std::to_string(max) + ")" +
                                  (note.empty() ? std::string() : "; " + note),
                       std::string());
}
inline std::string DuplicateIndex(const std::string& table, const std::string& what, const std::string& kept,
                                  const std::string& sql) {
  return SchemaWarning(table, what + " over the same columns as " + kept +
                                  ", not created (Oracle takes one index per column list)",
                       sql);
}
inline std::string ObjectNotCopied(const std::string& type, const std::string& name, const std::string& missing,
                                   const std::string& sql) {
  return SchemaWarning(name, "the " + type + " " + name + " was not copied: it uses " + missing +
                                 ", which the target does not get", sql);
}
inline std::string CreateRelationError(const std::string& statement, const std::string& reason) {
  return "Create relation failed: " + reason + " SQL: " + statement;
}

// Table structure sampling
inline constexpr const char* kSampleFieldName = ", FieldName: ";
inline constexpr const char* kSampleFieldIndex = " FieldIndex: ";
inline constexpr const char* kSampleColumnCount = " >  Source Column Count: ";
inline constexpr const char* kSampleMinusOne = " - 1";
inline constexpr const char* kReadSourceSample = "TTableStruct.ReadSourceSample";
inline constexpr const char* kReadSourceSampleForToFile = "TTableStruct.ReadSourceSampleForToFile";
inline constexpr const char* kReadSourceSampleForFieldTypes = "TTableStruct.ReadSourceSampleForFieldTypes";
inline constexpr const char* kMissingDateField = "No date format detected for a field that is not selected: ";
// Raised when a table structure or mapping is asked for without the
// database it is read from.
inline constexpr const char* kNoDictionary = "Cannot read the table's columns: no database is connected to read them from";
inline constexpr const char* kNoTableDescription = "The source database gave no description of the table ";
inline constexpr const char* kNoSourceDictionary = "Cannot read the source table: the source database is not connected";
inline constexpr const char* kFillStructDBType = "TDBTableStruct.FillStruct, DBType: ";
inline constexpr const char* kFillStructTypes = "TDBTableStruct.FillStruct, GetFieldDBTypes: ";
inline constexpr const char* kFillStructFetch = "TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: ";
inline constexpr const char* kAutoDetect = "Auto Detect";
inline constexpr const char* kCannotDetect = "CANNOT DETECT";

// Create-table commands and dialog model
inline constexpr const char* kSourceDBTypeQuery = "Source DB Type: Query";
inline constexpr const char* kDestDBType = "Dest DB Type: ";
inline constexpr const char* kInputTableName = "Please input Table Name";
inline constexpr const char* kNoField = "No Field, Please add";
inline constexpr const char* kInputFieldName = "Please input Field Name, Row: ";
inline constexpr const char* kRowSuffix = " Row: ";
inline constexpr const char* kSelectDataType = "Please select Data Type, Row: ";
inline constexpr const char* kLobPrimaryKey = "can not set primary key to data type ";
inline constexpr const char* kDuplicateColumn = "Duplicate column name ";
inline constexpr const char* kDuplicateIndex = "Duplicate index name ";
inline constexpr const char* kAtRow = " at row ";
inline constexpr const char* kAndRow = " and row ";
inline constexpr const char* kInputIndexName = "Please input Index Name, Row: ";
inline constexpr const char* kInputColumns = "Please input Columns, Row: ";
inline constexpr const char* kSelectColumnToDelete = "Please select the COLUMN you want to delete.";
inline constexpr const char* kSelectIndexToDelete = "Please select the INDEX you want to delete.";
inline constexpr const char* kTableCreated = "Table created.";
inline constexpr const char* kTableCreateFailed = "Table create failed.";

}  // namespace qm::schema_msg
