/*
 * Texts the script writer shows or writes: a usage line, message prefixes that end in ": " or a
 * space so a caller appends the path, name or value, and inline functions that build whole
 * messages from their arguments.
 */
#pragma once
// Texts of the migration script writer, shared by the code and its tests.

#include <string>
#include <string_view>

namespace qm::script_msg {

// Three lines, each ending in a newline; the second and third are indented to sit under the
// arguments after "usage: quernmill script".
inline constexpr const char* kUsage =
    "usage: quernmill script sqlite_database=FILE script=OUT.sql [tables=NAME,...] [exclude=PATTERN,...]\n"
    "                        [schema=NAME] [data=inserts|sqlldr|none] [identifier_limit=30|128] [replace=0|1]\n"
    "                        [strict_schema=0|1]\n";
inline constexpr const char* kMissingArgument = "missing argument: ";
inline constexpr const char* kUnknownArgument = "unknown argument: ";
inline constexpr const char* kBadValue = "bad value for ";
inline constexpr const char* kSourceMissing = "SQLite database not found: ";
inline constexpr const char* kSourceNotAFile =
    "the source is not a database file (a pipe, a device or another special file): ";
inline constexpr const char* kSourceIsFolder = "the source is a folder, not an SQLite database file: ";
inline constexpr const char* kSourceNotSqlite = "not an SQLite database: ";
inline constexpr const char* kOutputIsInput = "the script cannot be the SQLite database of the run: ";
inline constexpr const char* kLoaderFileIsScript = "a loader file would replace the script: ";
inline constexpr const char* kNoTables = "no table of the database matches the tables and exclude arguments";
inline constexpr const char* kTableNotFound = "table not found: ";
// Builds the whole message: the name goes between double quotes exactly as given.
inline std::string AwkwardTableName(const std::string& table) {
  return "the table \"" + table +
         "\" cannot be scripted: its name has blanks at its start or end, or a \"/\" (rename it in the source, "
         "or leave it out with exclude=)";
}
inline constexpr const char* kExcludedTableNotFound = "excluded table not found: ";
inline constexpr const char* kCannotWrite = "cannot write ";
// Joined with kValueRow and kValueColumn around the table, row and column, e.g. table "t", row 5,
// column "d" gives "table t, row 5, column d".
inline constexpr const char* kValueTable = "table ";
inline constexpr const char* kValueRow = ", row ";
inline constexpr const char* kValueColumn = ", column ";
inline constexpr const char* kNotANumber = "not a number: ";
inline constexpr const char* kNotFinite = "a number Oracle cannot hold: ";
inline constexpr const char* kNotADate = "not a recognised date: ";
// The reason of a rejected row in the reasons file: "column d: ...".
inline constexpr const char* kValueColumnFirst = "column ";
// DateDoesNotFit("31/02", "DD/MM") gives: '31/02' does not fit the column's date format "DD/MM".
inline std::string DateDoesNotFit(std::string_view value, const std::string& format) {
  return "'" + std::string(value) + "' does not fit the column's date format \"" + format + "\"";
}
inline constexpr const char* kBinaryInNumber = "binary data in a number column";
inline constexpr const char* kWritten = "written: ";
// A run with rows kept out of the script (exit status 3).
inline std::string RowsRejected(long long rows, const std::string& badFile) {
  // RowsRejected(2, "t_bad.csv") gives "2 rows are not in the script (the target would refuse
  // them): see t_bad.csv and its reasons file".
  return std::to_string(rows) + " rows are not in the script (the target would refuse them): see " + badFile +
         " and its reasons file";
}
// Raised by the script itself (SQL*Plus stops with a failure status).
inline constexpr const char* kTablesExist =
    " tables of this script exist already; drop them, or write the script again with replace=1";
// Like kTablesExist, it starts with a blank so that a count put in front of it reads "3 tables
// ...".
inline constexpr const char* kRowCountsDiffer = " tables do not hold the rows of the source (listed above)";
inline constexpr const char* kTextNotIntact =
    "the non-ASCII text of this script does not arrive as written: set NLS_LANG to a language with the AL32UTF8 "
    "character set (export NLS_LANG=AMERICAN_AMERICA.AL32UTF8) and run it again";
// Each line starts with "-- " and ends in a newline, so the header reads as SQL comment lines.
inline constexpr const char* kNlsLangHeader =
    "-- Run it in SQL*Plus or SQLcl with NLS_LANG=AMERICAN_AMERICA.AL32UTF8 (any language, the AL32UTF8\n"
    "-- character set): the script is UTF-8 and stops before its first row when its non-ASCII text\n"
    "-- would not arrive intact. It stops at the first error with a failure status.\n";
// strict_schema=1 and a schema report with lines: nothing is written.
inline std::string StrictSchemaRefused(size_t warnings) {
  // Ends in ":" so the warning lines can follow it; StrictSchemaRefused(2) reads "... would lose 2
  // feature(s) of the source:".
  return "strict_schema=1: no script was written, the target's tables would lose " + std::to_string(warnings) +
         " feature(s) of the source:";
}
// A printf format that needs a C string and a long long, e.g. "t: 100000 rows".
inline constexpr const char* kProgress = "%s: %lld rows\n";

}  // namespace qm::script_msg
