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

// The schema report's lines for the features of the source table's own
// statement (info.CreateSql) that an Oracle table does not carry. table is
// the source table's name.
std::vector<std::string> OracleSchemaLosses(const std::string& table, const TTableInfo& info);

}  // namespace qm
