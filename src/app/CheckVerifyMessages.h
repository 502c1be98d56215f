/*
 * Holds the fixed texts and message builders of the check and verify subcommands: the usage texts,
 * the item names of check's per-side blocks, and functions that put table names, column names and
 * counts into verify's report lines. Each builder only concatenates its arguments, with counts
 * converted by std::to_string. Several builders pick singular or plural wording by comparing the
 * count with 1. The kResult words at the end are the per-table values verify writes into the run
 * summary.
 */
#pragma once
// Texts of "quernmill check" and "quernmill verify", shared by code and tests.
#include <cstdint>
#include <string>

namespace qm::checkmsg {

inline constexpr const char* kUsage =
    "usage: quernmill check [session=FILE] [logon arguments ...]\n"
    "Logs on to each side named by the logon arguments (sqlite_database=...,\n"
    "oracle_username=... oracle_password=... oracle_database=...) or by the\n"
    "session file's \"SourceDB\"/\"TargetDB\" sections, and reports the kind,\n"
    "database and versions of each. Exit status 0 when every side logged on,\n"
    "1 otherwise.\n"
    "deep=1: on an Oracle side, also creates a scratch table QM_CHECK_... in the\n"
    "logon's schema, writes awkward values into it as a load does (inserts,\n"
    "MERGE, dates, national text, LOBs), reads them back, compares them and\n"
    "drops the table; each step is reported, a failed one makes the status 1.\n";
inline constexpr const char* kNothingToCheck =
    "nothing to check: give logon arguments (sqlite_database=..., oracle_database=...) or session=FILE";
// The first line of a side's block: "source:" / "target:".
inline std::string SideHeader(const std::string& side) { return side + ":"; }
// One "  name: value" line of a block.
inline std::string Item(const std::string& name, const std::string& value) { return "  " + name + ": " + value; }
// Used both for a failed logon and for a failure while describing a logged-on side, e.g. side
// "target" with reason "x" gives "target logon failed: x".
inline std::string LogonFailed(const std::string& side, const std::string& reason) {
  return side + " logon failed: " + reason;
}
inline constexpr const char* kLoggedOn = "logged on";
inline constexpr const char* kNotLoggedOnScript = "not logged on: the session writes an SQL script";
// Only the opening of a parenthesis; callers append the reason and the closing ")".
inline constexpr const char* kUnreadable = "(not readable: ";
// Item names of the blocks.
inline constexpr const char* kKind = "kind";
inline constexpr const char* kDatabase = "database";
inline constexpr const char* kUser = "user";
inline constexpr const char* kStatus = "status";
inline constexpr const char* kServerVersion = "server version";
inline constexpr const char* kLibraryVersion = "library version";
inline constexpr const char* kClientVersion = "client version";
inline constexpr const char* kPageSize = "page size";
inline constexpr const char* kEncoding = "encoding";
inline constexpr const char* kJournalMode = "journal mode";
inline constexpr const char* kCharacterSet = "database character set";
inline constexpr const char* kNationalCharacterSet = "national character set";
inline constexpr const char* kIdentifierLimit = "identifier limit";
// "self-check insert rows" / "ok: 3 rows" or "FAILED: ORA-..."
inline constexpr const char* kBadDeep = "deep= takes 0 or 1";
inline std::string SelfCheckItem(const std::string& step) { return "self-check " + step; }
// An empty detail leaves just "ok" or "FAILED"; otherwise ": " and the detail follow.
inline std::string SelfCheckOutcome(bool passed, const std::string& detail) {
  return std::string(passed ? "ok" : "FAILED") + (detail.empty() ? "" : ": " + detail);
}
// "128 bytes (compatible 19.0.0)", "30 bytes (compatible level not readable)"
inline std::string IdentifierLimit(int bytes, const std::string& compatible) {
  // The byte count is printed as the caller gives it; only the parenthesised part depends on
  // whether compatible is empty.
  return std::to_string(bytes) + " bytes (" +
         (compatible.empty() ? std::string("compatible level not readable") : "compatible " + compatible) + ")";
}

}  // namespace qm::checkmsg

namespace qm::verifymsg {

inline constexpr const char* kUsage =
    "usage: quernmill verify session=FILE [logon arguments ...] [logfile=FILE]\n"
    "After a load, compares each item's source and target: the row counts and\n"
    "every value. An SQLite target is compared row by row and exactly: the\n"
    "storage class and the value as the source stores it (after the target\n"
    "column's own affinity), REAL values bit for bit, texts and blobs byte for\n"
    "byte, dates by the format the session chose; rows the run rejected (its\n"
    "reasons file) are named, not compared. An Oracle target is compared per\n"
    "column by an order-independent checksum of every value read as the\n"
    "column's type holds it (numbers after the column's scale, dates and\n"
    "timestamps as ISO texts, texts and LOBs by their bytes) against the\n"
    "source values put in the same form. Names each table and column that\n"
    "differs (on SQLite with the first rows). Nothing is written. Exit status\n"
    "0 when all match, 1 otherwise.\n";
inline constexpr const char* kSessionRequired = "verify needs session=FILE";
inline std::string UnknownArgument(const std::string& a) { return "unknown argument: " + a; }
// "CUSTOMERS: 6 rows, 6 columns match"
inline std::string ItemMatches(const std::string& table, int64_t rows, int columns) {
  return table + ": " + std::to_string(rows) + " rows, " + std::to_string(columns) + " columns match";
}
inline std::string RowCountsDiffer(const std::string& table, int64_t source, int64_t target) {
  return table + ": row counts differ: source " + std::to_string(source) + ", target " + std::to_string(target);
}
// Source rows that the load's conversion refuses (the run rejected them).
inline std::string RowsRefused(const std::string& table, int64_t rows, const std::string& firstError) {
  // Singular wording is chosen only when rows is exactly 1, and 0 takes the plural. E.g. 2 rows
  // for table T and error E gives "T: 2 source rows are refused by the conversion, so the run
  // rejected them (first: E)".
  return table + ": " + std::to_string(rows) + (rows == 1 ? " source row is" : " source rows are") +
         " refused by the conversion, so the run rejected " + (rows == 1 ? "it" : "them") + " (first: " + firstError +
         ")";
}
inline std::string BadFileHolds(const std::string& table, const std::string& file) {
  return table + ": the rows the run rejected are in the bad-records file " + file;
}
inline std::string ColumnDiffers(const std::string& table, const std::string& column) {
  return table + "." + column + ": values differ";
}
// "CUSTOMERS.CREDIT: values differ in 2 rows (ID=3: expected REAL 12.5,
// target TEXT '12.50'; ...)"
inline std::string ColumnValuesDiffer(const std::string& table, const std::string& column, int64_t rows,
                                      const std::string& first) {
  // Built on ColumnDiffers, so both start with "TABLE.COLUMN: values differ"; first is placed
  // inside the parentheses as given.
  return ColumnDiffers(table, column) + " in " + std::to_string(rows) + (rows == 1 ? " row" : " rows") + " (" +
         first + ")";
}
// One differing value: where, what the source gives, what the target holds.
inline std::string ValueExample(const std::string& where, const std::string& expected, const std::string& target) {
  // where names the row being described, for instance a RowNumber text such as "row 5"; expected
  // and target are inserted as already formatted.
  return where + ": expected " + expected + ", target " + target;
}
inline std::string RowNumber(int64_t row) { return "row " + std::to_string(row); }
// Separator between value examples, as in the ColumnValuesDiffer example above.
inline constexpr const char* kExampleSeparator = "; ";
// Source rows the run rejected (listed in its reasons file).
inline std::string RowsRejected(const std::string& table, int64_t rows, const std::string& firstReason) {
  // Counterpart of RowsRefused for rows listed in the run's reasons file; 1 row gives "was ... and
  // is", any other count "were ... and are".
  return table + ": " + std::to_string(rows) + (rows == 1 ? " source row was" : " source rows were") +
         " rejected by the run and " + (rows == 1 ? "is" : "are") + " not compared (first: " + firstReason + ")";
}
// The target holds rows beyond those of the source, or lacks some.
inline std::string ExtraTargetRows(const std::string& table, int64_t rows) {
  // Both this and MissingTargetRows count against the source rows the run wrote, not the whole
  // source count; the wording is singular only at 1.
  return table + ": the target holds " + std::to_string(rows) + (rows == 1 ? " row" : " rows") +
         " more than the source rows the run wrote";
}
inline std::string MissingTargetRows(const std::string& table, int64_t rows) {
  return table + ": the target lacks " + std::to_string(rows) + (rows == 1 ? " row" : " rows") +
         " of the source rows the run wrote";
}
inline std::string ColumnNullsDiffer(const std::string& table, const std::string& column, int64_t source,
                                     int64_t target) {
  // Reports the two NULL counts instead of value examples, e.g. source 0 and target 2 for T.C give
  // "T.C: values differ (NULLs: source 0, target 2)".
  return table + "." + column + ": values differ (NULLs: source " + std::to_string(source) + ", target " +
         std::to_string(target) + ")";
}
inline std::string ColumnsNotCompared(const std::string& table) {
  return table + ": column values not compared, as the row counts differ beyond the refused rows";
}
inline std::string DateColumnNotCompared(const std::string& table, const std::string& column) {
  // Names a date column left out of the comparison, with the reason in parentheses.
  return table + "." + column + ": not compared (its dates are read by the target with the field's format)";
}
// Source values a column's type gives no form to compare in (a text that is
// no plain number in a NUMBER column, a date text in no form the session
// chose); "SHOP.JOINED: 2 values not compared (a DATE column; first: TEXT 'soon')".
inline std::string ValuesNotCompared(const std::string& table, const std::string& column, int64_t values,
                                     const std::string& type, const std::string& first) {
  // type is placed after "a", so it is expected to be a column type name such as DATE, as in the
  // example above.
  return table + "." + column + ": " + std::to_string(values) + (values == 1 ? " value" : " values") +
         " not compared (a " + type + " column; first: " + first + ")";
}
// A column of a type the comparison does not read.
inline std::string TypeNotCompared(const std::string& table, const std::string& column, const std::string& type) {
  return table + "." + column + ": not compared (a " + type + " column)";
}
inline std::string ItemFailed(const std::string& table, const std::string& reason) {
  return table + ": can not verify: " + reason;
}
inline constexpr const char* kWritesScript = "the session writes an SQL script, not to a database";
inline std::string ColumnsLeftOut(const std::string& table, const std::string& columns) {
  // columns is inserted as a single text, so the caller joins several names itself.
  return table + ": source column(s) " + columns + " left out on purpose, not compared (the target has no field for them)";
}
inline std::string StructureOnly(const std::string& table) {
  return table + ": structure only, no rows to compare";
}
inline std::string TargetTableMissing(const std::string& table) {
  return "the target table " + table + " does not exist";
}
inline constexpr const char* kNoTargetForScript =
    "the session writes an SQL script without logging on to a target: nothing to verify";
// The final line.
inline std::string AllMatch(int items) { return "verify: all " + std::to_string(items) + " tables match"; }
// Both counts are printed, e.g. 2 and 5 give "verify: 2 of 5 tables differ".
inline std::string SomeDiffer(int differ, int items) {
  return "verify: " + std::to_string(differ) + " of " + std::to_string(items) + " tables differ";
}

// A table's result in the run summary (summary=FILE.json, key "verify").
inline constexpr const char* kResultMatch = "match";
// Together with kResultMatch, these are the per-table values under the summary's "verify" key, one
// word per outcome of a table.
inline constexpr const char* kResultDiffer = "differ";
inline constexpr const char* kResultOnlyRejected = "only rejected";
inline constexpr const char* kResultFailed = "failed";
inline constexpr const char* kResultStructureOnly = "structure only";
}  // namespace qm::verifymsg
