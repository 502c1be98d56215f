#pragma once
// Texts of the migration script writer, shared by the code and its tests.

namespace qm::script_msg {

inline constexpr const char* kUsage =
    "usage: quernmill script sqlite_database=FILE script=OUT.sql [tables=NAME,...] [exclude=PATTERN,...]\n"
    "                        [schema=NAME] [data=inserts|sqlldr|none] [identifier_limit=30|128]\n";
inline constexpr const char* kMissingArgument = "missing argument: ";
inline constexpr const char* kUnknownArgument = "unknown argument: ";
inline constexpr const char* kBadValue = "bad value for ";
inline constexpr const char* kSourceMissing = "SQLite database not found: ";
inline constexpr const char* kSourceIsFolder = "the source is a folder, not an SQLite database file: ";
inline constexpr const char* kSourceNotSqlite = "not an SQLite database: ";
inline constexpr const char* kOutputIsInput = "the script cannot be the SQLite database of the run: ";
inline constexpr const char* kLoaderFileIsScript = "a loader file would replace the script: ";
inline constexpr const char* kNoTables = "no table of the database matches the tables and exclude arguments";
inline constexpr const char* kTableNotFound = "table not found: ";
inline constexpr const char* kExcludedTableNotFound = "excluded table not found: ";
inline constexpr const char* kCannotWrite = "cannot write ";
inline constexpr const char* kValueTable = "table ";
inline constexpr const char* kValueRow = ", row ";
inline constexpr const char* kValueColumn = ", column ";
inline constexpr const char* kNotANumber = "not a number: ";
inline constexpr const char* kNotFinite = "a number Oracle cannot hold: ";
inline constexpr const char* kNotADate = "not a recognised date: ";
inline constexpr const char* kBinaryInNumber = "binary data in a number column";
inline constexpr const char* kWritten = "written: ";
inline constexpr const char* kProgress = "%s: %lld rows\n";

}  // namespace qm::script_msg
