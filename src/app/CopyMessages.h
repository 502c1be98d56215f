/*
 * Holds the fixed texts and the text-building helpers that the copy and plan subcommands print, so
 * that code and tests compare against the same strings. The usage texts and usage errors come
 * first, then the run errors, then the lines of a plan printed on standard output. Each helper
 * only joins its arguments into a sentence and never checks or escapes them.
 */
#pragma once
// Texts of "quernmill copy" and "quernmill plan", shared by code and tests.
#include <cstdint>
#include <string>

namespace qm::copy_msg {

// The source is required and exactly one target is allowed: an SQLite file, or all three Oracle
// logon values. Bracketed arguments are optional. Each line ends in a newline, so the text prints
// as it stands.
inline constexpr const char* kCopyUsage =
    "usage: quernmill copy sqlite_database=FILE (target_sqlite=FILE | oracle_username=NAME oracle_password=TEXT\n"
    "                      oracle_database=TEXT) [tables=NAME,...] [exclude=PATTERN,...]\n"
    "                      [load=create|append|replace|update|upsert] [schema=NAME] [save=FILE.ula]\n"
    "                      [logfile=FILE] [plan=1] [drop_columns=COLUMN,...] [triggers=hold|fire|carried]\n"
    "                      [jobs=N]\n";
inline constexpr const char* kPlanUsage =
    "usage: quernmill plan session=FILE [target_sqlite=FILE] [logon arguments]\n";

// Usage errors (followed by the usage text, exit status 1).
inline constexpr const char* kMissingArgument = "missing argument: ";
// The prefixes here are followed by the offending argument as the user typed it.
inline constexpr const char* kUnknownArgument = "unknown argument: ";
inline constexpr const char* kNotNameValue = "arguments are name=value: ";
inline constexpr const char* kNoTarget =
    "no target: give target_sqlite=FILE, or oracle_username, oracle_password and oracle_database";
// oracleArgument names the Oracle argument given alongside target_sqlite; for example,
// TwoTargets("oracle_username") gives "two targets: target_sqlite and oracle_username; give one of
// them".
inline std::string TwoTargets(const std::string& oracleArgument) {
  return "two targets: target_sqlite and " + oracleArgument + "; give one of them";
}
inline std::string BadLoad(const std::string& value) {
  return "bad value for load: " + value + " (create, append, replace, update or upsert)";
}
// This is for arguments that take 0 or 1; for example, BadFlag("plan", "yes") gives "bad value for
// plan: yes (0 or 1)".
inline std::string BadFlag(const std::string& name, const std::string& value) {
  return "bad value for " + name + ": " + value + " (0 or 1)";
}
// name is an argument that would write something, which is why it conflicts with plan=1.
inline std::string NotWithPlan(const std::string& name) {
  return name + " cannot be used with plan=1: a plan writes nothing";
}
inline constexpr const char* kSaveExtension = "save names a session file of many tables: its name ends in .ula";

// Run errors (exit status 1).
inline std::string SourceMissing(const std::string& f) { return "SQLite database not found: " + f; }
inline std::string SourceNotAFile(const std::string& f) {
  return "the source is not a database file (a pipe, a device or another special file): " + f;
}
inline std::string SourceIsFolder(const std::string& f) {
  return "the source is a folder, not an SQLite database file: " + f;
}
inline std::string StrictSchemaRefused(int warnings) {
  return "strict_schema=1: the run was refused, the target's schema would lose " + std::to_string(warnings) +
         " feature(s) of the source (see the schema report's lines)";
}
// tables arrives already joined into one text by the caller and is inserted as it is.
inline std::string TablesExist(const std::string& tables) {
  return "load=create makes new tables only, and the target already has: " + tables +
         " (use load=append, replace, update or upsert to load them)";
}
// The table name is wrapped in double quotes, so blanks at its start or end stay visible in the
// message.
inline std::string AwkwardTableName(const std::string& table) {
  return "the table \"" + table +
         "\" cannot be copied: its name has blanks at its start or end, or a \"/\" (rename it in the source, "
         "or leave it out with exclude=)";
}
inline std::string UnknownDropColumn(const std::string& name) {
  return "drop_columns: \"" + name + "\" is no column of a copied table (give \"column\" or \"table.column\")";
}
inline std::string SourceTableNotFound(const std::string& table) { return "source table not found: " + table; }
inline std::string SessionSaved(const std::string& f) { return "session saved: " + f; }
inline constexpr const char* kCopyRun = "copy";
inline constexpr const char* kVerifyFailed =
    "verify: the target differs from the source after the copy (the lines above name each table and column)";
inline constexpr const char* kVerifyAfterRejects =
    "verify: the rows the target rejected are missing from it; the verify lines name the tables that differ";

// The plan (standard output).
inline std::string PlanHeading(const std::string& what, const std::string& convertType) {
  // convertType appears in parentheses after what, for example "Plan of X (Y)".
  return "Plan of " + what + " (" + convertType + ")";
}
inline std::string PlanItem(int n, int count, const std::string& source, const std::string& target) {
  // For example, PlanItem(2, 5, "a", "b") gives "item 2 of 5: a -> b".
  return "item " + std::to_string(n) + " of " + std::to_string(count) + ": " + source + " -> " + target;
}
inline constexpr const char* kTargetNotOpened =
    "the target is not opened (its file does not exist yet, or the session writes an SQL script): "
    "every table it needs is shown as created";
// Texts that start with two spaces are lines printed under an item; unindented ones such as
// kFormat, kRelations and kSchemaReport belong to the plan as a whole.
inline constexpr const char* kTargetExists = "  target: exists";
inline constexpr const char* kTargetCreated = "  target: created by the run:";
inline constexpr const char* kTargetMissing = "  target: missing";
inline constexpr const char* kTriggersFire =
    "  triggers that fire during the load (triggers=hold, or HoldTriggers=1, holds them): ";
inline constexpr const char* kTriggersHeld = "  triggers held during the load: ";
inline constexpr const char* kLoadType = "  load type: ";
inline constexpr const char* kUpdateKey = "  update key: ";
inline constexpr const char* kSourceRows = "  source rows: ";
inline constexpr const char* kColumns = "  columns (source -> target):";
inline constexpr const char* kFormat = "format: ";
inline constexpr const char* kLeftOut = "  left out on purpose (the target has no field for them): ";
inline constexpr const char* kScriptFile = "  rows go to the SQL script: ";
inline constexpr const char* kRelations = "relations added after all rows:";
inline constexpr const char* kCannotPlan = "  cannot be planned: ";
inline constexpr const char* kSchemaReport = "schema report (what the targets will not get):";
// A statement of the plan that an empty SQLite database refuses.
inline std::string PlanStatementFailed(const std::string& statement, const std::string& reason) {
  // The reason comes first, and the refused statement follows on its own line indented by four
  // spaces.
  return "statement refused by SQLite: " + reason + "\n    " + statement;
}
inline std::string PlanStatementRefusedByOracle(const std::string& statement, const std::string& reason) {
  return "statement refused by Oracle's rules: " + reason + "\n    " + statement;
}
inline std::string PlanEnd(int items, int failed) {
  // For example, PlanEnd(4, 1) gives "4 items planned, 1 cannot be run as they are; nothing was
  // written."
  return std::to_string(items) + " items planned, " + std::to_string(failed) +
         " cannot be run as they are; nothing was written.";
}
inline std::string PlanFailed(int failed) {
  return "the plan found " + std::to_string(failed) + " item(s) that cannot be run";
}

}  // namespace qm::copy_msg
