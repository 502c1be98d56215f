/*
 * Builds the texts that session loading, key checks, saving, the options factory and runs show or
 * log, as constants and inline functions of qm::msg. Each function only joins its arguments into
 * one string: it checks nothing and does not trim. Callers pass names spelt as they should appear,
 * and the function adds the quotes, brackets and punctuation around them. Functions whose text
 * comes from a fixed table of choices take that table's text as an argument.
 */
#pragma once
// Message texts of the session model and session files, shared by the code
// and its tests.
#include <cstdint>
#include <string>

namespace qm::msg {

// A fixed text with no arguments: the message alone does not say which field entry failed to
// parse.
inline constexpr const char* kParseFieldsError = "TTableDestOptions.LoadFromFile, Parse Fields Error.";
// One text covers both refusals: a value that is empty, or an entry whose first part is neither -1
// nor 0.
inline constexpr const char* kParseTableMapsError =
    "The session's TableMaps value cannot be read: it is empty or an entry does not start with -1 or 0.";
// reason follows the colon unchanged. For example, file "a.ula" and reason "not found" give:
// Cannot read the saved session "a.ula" to see whether this one changed: not found
inline std::string CannotCompareWithSavedSession(const std::string& file, const std::string& reason) {
  return "Cannot read the saved session \"" + file + "\" to see whether this one changed: " + reason;
}
// The text is put between single quotes as given, so blanks around it stay visible. For example, "
// 3x" gives ' 3x' is not a valid integer value.
inline std::string BadColumnPosition(const std::string& text) { return "'" + text + "' is not a valid integer value"; }
// A notice rather than a refusal: the generated column is dropped from the fields map and the map
// goes on without it.
inline std::string GeneratedFieldLeftOut(const std::string& targetTable, const std::string& field) {
  return "Target table \"" + targetTable + "\": column \"" + field +
         "\" is generated (the target computes it), so it is left out of the fields map.";
}
// Both table names are quoted. The text states two things: no map was given, and matching by name
// found no common column.
inline std::string NoFieldsMap(const std::string& sourceTable, const std::string& targetTable) {
  return "No fields map for source table \"" + sourceTable + "\", and none of its columns is a field of target table \"" +
         targetTable + "\".";
}
// A source column that an existing target table, mapped by name, has no
// field for: refused unless the session names it as left out on purpose.
inline std::string ColumnsWithoutField(const std::string& sourceTable, const std::string& targetTable,
                                       const std::string& columns) {
  // columns is inserted without quotes, so the caller passes it already quoted and joined. The
  // text names both ways out: add the field, or list the column under DropColumns= or
  // drop_columns=.
  return "Target table \"" + targetTable + "\" has no field for the source column(s) " + columns + " of \"" +
         sourceTable +
         "\": nothing was written. Add the field(s) to the target, or name the column(s) as left out on purpose "
         "(DropColumns= in the session's [Load] section, drop_columns= for copy).";
}
// Only the target field is named, not the source columns that compete for it.
inline std::string TargetFieldMappedTwice(const std::string& field) {
  return "Target field \"" + field +
         "\" is mapped from more than one source column: one of them would be lost. Map each target field from "
         "one source column.";
}
// Both names are quoted separately, because the source and target names can differ when the target
// table is mapped.
inline std::string NewTableExists(const std::string& sourceTable, const std::string& targetTable) {
  return "Source table \"" + sourceTable + "\": the session makes a new table for it (NewTablesOnly=1), and the "
         "target already has \"" + targetTable +
         "\" (left by an earlier run?): nothing was written. Drop that table to copy again, or load into it with "
         "another load type.";
}
// Index statements of a table a stopped run made, kept for the next run.
inline std::string LeftForNextRun(const std::string& table, size_t count) {
  // count is printed as a number whatever its value, and "(s)" stands for both one and many.
  return "Table \"" + table + "\": " + std::to_string(count) +
         " index statement(s) were not run (the run was stopped); the next run into this table runs them.";
}
// The counterpart of LeftForNextRun, for when a later run builds the statements that were kept.
inline std::string LeftByStopBuilt(const std::string& table, size_t count) {
  return "Table \"" + table + "\": " + std::to_string(count) + " index statement(s) an earlier, stopped run left were run.";
}
// sql follows the colon as kept, which may be a long statement that includes its line breaks.
inline std::string LeftByStopNotBuilt(const std::string& table, const std::string& sql) {
  return "Table \"" + table + "\": a statement an earlier, stopped run left cannot run (it stays for the next run): " +
         sql;
}
// Like LeftForNextRun, but for the statements kept for the whole target rather than for one table.
inline std::string LeftAfterAllForNextRun(size_t count) {
  return std::to_string(count) +
         " statement(s) of relations, views or triggers between the new tables were not run (the run was stopped); "
         "the next run into this target runs them.";
}
// The counterpart of LeftAfterAllForNextRun, once those kept statements have run.
inline std::string LeftAfterAllBuilt(size_t count) {
  return std::to_string(count) +
         " statement(s) of relations, views or triggers an earlier, stopped run left were run.";
}
// A notice for columns the session names as left out, in place of the refusal ColumnsWithoutField
// gives; columns arrives already quoted.
inline std::string ColumnsLeftOut(const std::string& sourceTable, const std::string& targetTable,
                                  const std::string& columns) {
  return "Source table \"" + sourceTable + "\": column(s) " + columns + " left out on purpose (target table \"" +
         targetTable + "\" has no field for them).";
}
// An empty table gives its own text whatever the schema is. A schema is joined with "." only when
// it is not empty: ("dbo", "T") gives "dbo.T", and ("", "T") gives "T".
inline std::string TargetTableNotFound(const std::string& schema, const std::string& table) {
  if (table.empty()) return "No target table is named.";
  return "Target table \"" + (schema.empty() ? table : schema + "." + table) + "\" does not exist.";
}
// Table names a run cannot carry through unchanged (each quoted, joined by
// ", "); nothing of the run is made.
inline std::string AwkwardTableNamesRefused(const std::string& quotedNames) {
  // quotedNames arrives already quoted and joined by ", ". The text starts in lower case, so it
  // reads as the tail of a longer message.
  return "table name(s) " + quotedNames +
         " cannot be carried through unchanged: blanks at the start or end of a name, or a \"/\" (rename the "
         "table(s) in their database, or leave them out of the session)";
}
// The name is refused because ";" and "|" separate a TableMaps entry and its parts.
inline std::string TableMapsNameRefused(const std::string& name) {
  return "Table name \"" + name + "\" cannot be stored in TableMaps: a name there cannot hold \";\" or \"|\".";
}
// entry is quoted whole. An entry splits into more than three parts when a table name in it holds
// ";".
inline std::string TableMapsEntryRefused(const std::string& entry) {
  return "TableMaps entry \"" + entry +
         "\" has more than three parts: a table name there cannot hold \";\"; rename the table or map it again.";
}
inline std::string SameSourceAndTargetTable(const std::string& table, const std::string& file) {
  return "Source and target are the same table \"" + table + "\" of the same database file " + file +
         "; choose another target table.";
}
// n is printed as a signed 64-bit number, so a negative index shows with its minus sign.
inline std::string GetOriginIndexError(int64_t n) { return "TNToNItemMapOptions.GetOriginIndex(" + std::to_string(n) + ")"; }

// A session value that is refused when the file is loaded.
// A key of a session's own or logon section that nothing reads: a warning,
// or with Strict=1 (strict=1) an error before anything runs.
inline constexpr const char* kUnknownKeyPrefix = "Session file ";
// Every text starts with kUnknownKeyPrefix. An empty nearest ends the text with "."; otherwise a
// suggestion is added. For example, key "LoadTyp" with nearest "LoadType" ends with: is ignored
// (did you mean "LoadType"?)
inline std::string UnknownSessionKey(const std::string& file, const std::string& section, const std::string& key,
                                     const std::string& nearest) {
  return std::string(kUnknownKeyPrefix) + file + ": unknown key \"" + key + "\" in section [" + section +
         "] is ignored" + (nearest.empty() ? std::string(".") : " (did you mean \"" + nearest + "\"?)");
}
// setting is inserted exactly as given; the factory passes "Strict=1". count is the number of
// warnings already logged one by one.
inline std::string UnknownKeysRefused(const std::string& file, size_t count, const std::string& setting) {
  return "session file " + file + ": " + std::to_string(count) + " unknown key(s) (named above); " + setting +
         " refuses the session before anything runs";
}
inline std::string InvalidSessionValue(const std::string& file, const std::string& key, const std::string& value,
                                       const std::string& accepted) {
  // accepted is shown as given, either one of the lists below or a list the caller builds. The
  // factory builds its list from the convert types it has registered.
  return "session file " + file + ": " + key + "=" + value + " is not accepted (accepted: " + accepted + ")";
}
inline constexpr const char* kNonNegativeInteger = "a whole number, 0 or more";
inline constexpr const char* kHoldTriggersValues = "0, 1, Carried";
inline constexpr const char* kJobsRange = "a whole number from 1 to 64";
// The batch list has no numbers 2 or 3, while the single-table list accepts 0 to 3.
inline constexpr const char* kTableLoadTypes = "0, 1, 2, 3, Append, Replace, Update, Upsert, Struct Only";
inline constexpr const char* kBatchLoadTypes = "0, 1, Append, Replace, Update, Upsert, Struct Only";

// Type options description used in error messages.
inline std::string ConvertTypeDescription(const std::string& convertType, const std::string& sourceType,
                                          const std::string& destType, const std::string& storeType) {
  // The four parts always appear in this order, each after its own label.
  return "ConvertType: " + convertType + ", SourceType: " + sourceType + ", DestType: " + destType +
         ", SourceStoreType: " + storeType;
}

// Save dialog and save-on-leave.
inline constexpr const char* kChooseSessionFile = "Please choose/enter Sessoin file.";
// reason is inserted as given between the quoted file name and the request to pick another file.
inline std::string CannotCreateSessionFile(const std::string& fileName, const std::string& reason) {
  return "Can not create Session file \"" + fileName + "\": " + reason + ", please select another file.";
}
inline constexpr const char* kSaveChangedSession = "Save changed session now?";
// description goes inside the parentheses of the dialog caption as given.
inline std::string SaveSessionCaption(const std::string& description) { return "Save Session (" + description + ")"; }
inline constexpr const char* kCanNotLoadSession = "Can not load session";
inline constexpr const char* kCanNotSaveSession = "Can not save session";

// Session object factory.
inline std::string SourceClassKindMissing(const std::string& type, const std::string& kind) {
  // Raised when no table exists for the class kind at all, so the type was never looked up.
  return "TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: " + type + "/" + kind;
}
inline std::string SourceClassEmpty(const std::string& type, const std::string& kind) {
  // Raised when the kind's table has no class for this source type; an empty cell counts as none.
  return "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: " + type + "/" + kind;
}
inline std::string DestClassKindMissing(const std::string& type, const std::string& kind) {
  // The destination counterpart of SourceClassKindMissing.
  return "TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error DestType/ClassType: " + type + "/" + kind;
}
inline std::string DestClassEmpty(const std::string& type, const std::string& kind) {
  // The destination counterpart of SourceClassEmpty.
  return "TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: " + type + "/" + kind;
}
// An options class name the session's class tables give but no options class has.
inline std::string ClassNotFound(const std::string& qualifiedName) { return "Can not find class type: " + qualifiedName; }
inline std::string FactoryKindError(const std::string& operation, const std::string& typeDescription) {
  // The factory passes TConvertTypeOptions::Description() as typeDescription and the name of the
  // method that could not serve that kind as operation.
  return "TConvertSessionObjectFactory." + operation + " Error ConvertTypeOptions: " + typeDescription;
}
inline std::string DBToDBFactoryError(const std::string& operation, const std::string& which, const std::string& type) {
  // which names the argument that was refused ("SourceType" or "DestType"), and type is its value.
  return "TDBToDBSessionObjectFactory." + operation + " Error " + which + ": " + type;
}
inline std::string WizardDlgError(const std::string& itemType, const std::string& dlgType) {
  // Both values are shown joined by "/", in the order item type, then dialog type.
  return "Error ItemType/DlgType: " + itemType + "/" + dlgType;
}

// The application title once the user stopped a run.
inline constexpr const char* kStoppedApplicationTitle = "QuernmillConvert Stop";

// Headings of the options' descriptions in the run log.
inline constexpr const char* kSourceFieldTypesHeading = "Source Field Data Type:";
inline constexpr const char* kSourceFieldDBTypesHeading = "Source Field DB Type:";
inline constexpr const char* kDestFieldTypesHeading = "Dest Field Data Type:";
inline constexpr const char* kDestFieldDBTypesHeading = "Dest All Field DB Type:";

// Operations that need the data pipeline.
// Update or Upsert of a table set: the target has no primary key.
inline std::string NoPrimaryKey(const std::string& loadType, const std::string& table) {
  // loadType comes first. For example, ("Upsert", "T") gives: Upsert needs a primary key on the
  // target table T to match rows by; it has none
  return loadType + " needs a primary key on the target table " + table + " to match rows by; it has none";
}
inline std::string NeedsDataAccess(const std::string& operation) {
  // operation comes first and is followed by the reason after a colon.
  return operation + ": no database access is configured for this session";
}

// Side failures of a session: an error line each, the work goes on.
inline constexpr const char* kRecentListNotUpdated = "Cannot add the session to the recent sessions: ";
// Ends with ": " so that the reason can be appended directly.
inline constexpr const char* kItemUnnamed = "The item is shown by its position, its name cannot be read: ";

// Items run at once ("Jobs"): why a session's items run one after another
// although more jobs were asked for.
inline std::string JobsIgnored(int jobs, const std::string& why) {
  // For example, jobs 4 with kJobsNotForScript gives: jobs=4: the items run one after another (a
  // script is written one item after another)
  return "jobs=" + std::to_string(jobs) + ": the items run one after another (" + why + ")";
}
// This reason and the three below are lower-case clauses written to read as the why of
// JobsIgnored.
inline constexpr const char* kJobsOnlyManyTables = "only a session of many tables into as many runs items at once";
inline constexpr const char* kJobsNotForScript = "a script is written one item after another";
inline constexpr const char* kJobsNeedLogons = "both databases must be logged on";
inline constexpr const char* kJobsOneFile = "the source and the target are one SQLite file";
inline std::string JobsNoKeysFile(const std::string& pattern) {
  // pattern is shown inside the parentheses as given.
  return "Cannot make the file of the session's keys for items run at once (" + pattern + ")";
}

}  // namespace qm::msg
