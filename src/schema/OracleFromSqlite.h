#pragma once
// What an SQLite table's own statement says that an Oracle table made from
// its description can or cannot carry: column defaults translated into
// Oracle expressions, and the schema report's lines for every feature that
// is not carried (CHECK constraints, collations, generated columns, virtual
// tables, relation actions Oracle lacks).
#include <string>
#include <vector>

#include "db/TableInfo.h"

namespace qm {

// The Oracle expression for an SQLite column default (as the source holds
// it: a literal, a keyword, a number or an expression in parentheses) on a
// column of the given Oracle type; false when it has no faithful Oracle form.
// SQLite's time keywords and datetime('now') are UTC, so their forms take
// SYS_EXTRACT_UTC(SYSTIMESTAMP).
bool OracleDefaultFromSqlite(const std::string& sqliteDefault, const std::string& oracleType, std::string& out);

// The CHECK clauses of the source table's own statement (info.CreateSql),
// each as the source writes it ("check (qty > 0)").
std::vector<std::string> SqliteCheckClauses(const TTableInfo& info);

// The Oracle condition of an SQLite CHECK clause over the table's columns,
// whose Oracle types info holds: comparisons, IN lists, BETWEEN, IS [NOT]
// NULL, LENGTH and ABS, AND/OR/NOT, arithmetic, number and string literals;
// upper() and lower() (ASCII letters only, as SQLite folds them) and
// column [NOT] LIKE 'pattern' (which ignores the case of ASCII letters) over
// text columns, and substr() with a start of 1 or more and a length that is
// not negative, each in an Oracle form of the same meaning. False when any
// part has no such form (other functions, names that are not columns, an
// empty text, which Oracle holds as NULL, a date column, which Oracle
// compares as a date and SQLite as text, a text literal beside a column that
// is not text); why (when given) then says what, for the schema report.
bool OracleCheckFromSqlite(const std::string& clause, const TTableInfo& info, std::vector<TCheckPiece>& out,
                           std::string* why = nullptr);

// The schema report's lines for the features of the source table's own
// statement (info.CreateSql) that an Oracle table does not carry (CHECK
// clauses are named where OracleCheckFromSqlite refuses them). table is the
// source table's name.
std::vector<std::string> OracleSchemaLosses(const std::string& table, const TTableInfo& info);

}  // namespace qm
