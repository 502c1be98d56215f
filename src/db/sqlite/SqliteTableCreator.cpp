/*
 * SQLite's rules on top of the generic table creator: index names avoid the engine's reserved
 * prefix, defaults keep the engine's keywords unquoted, and the type lists give the column types
 * offered and those treated as large objects.
 */
#include "db/sqlite/SqliteTableCreator.h"

#include "db/sqlite/SqliteDBHelper.h"
#include "schema/SchemaUtil.h"

namespace qm {

TSqliteTableCreator::TSqliteTableCreator() { Initialize(); }

std::unique_ptr<TDBHelper> TSqliteTableCreator::CreateDBHelper() const { return std::make_unique<TSqliteDBHelper>(); }

std::string TSqliteTableCreator::AdjustIndexName(const std::string& name) const {
  static const std::string kReserved = "sqlite_";
  // The prefix test ignores case: "SQLITE_idx" becomes "ix_SQLITE_idx", while a name shorter than
  // the prefix, such as "sqlite", stays as it is.
  if (name.size() >= kReserved.size() && SchemaLower(name.substr(0, kReserved.size())) == kReserved) return "ix_" + name;
  return name;
}

std::string TSqliteTableCreator::GetDefaultValueClause() const {
  // The engine's time keywords and NULL stay keywords; quoted they would
  // become text.
  const std::string upper = SchemaUpper(field_.DefaultValue);
  // Compared upper-cased, so "current_date" is written as CURRENT_DATE; any other value, such as
  // "now", goes through QuotedDefaultClause.
  if (upper == "CURRENT_TIMESTAMP" || upper == "CURRENT_DATE" || upper == "CURRENT_TIME" || upper == "NULL")
    return " DEFAULT " + upper + " ";
  return QuotedDefaultClause();
}

void TSqliteTableCreator::FillDataTypes(std::vector<std::string>& types, std::string& defaultType) const {
  types = {"NVARCHAR(255)", "VARCHAR(255)", "NCHAR(255)", "CHAR(255)", "DATE", "DATETIME", "NUMERIC",
           "INTEGER",       "BOOLEAN",      "REAL",       "TEXT",      "NTEXT", "BLOB",     "CLOB"};
  defaultType = "NVARCHAR(255)";
}

void TSqliteTableCreator::FillLobTypes(std::vector<std::string>& types) const {
  types = {"BLOB", "CLOB", "TEXT", "NTEXT"};
}

}  // namespace qm
