/*
 * Adapts the generic DDL generator to SQLite. It prefixes index names in the engine's reserved
 * range and keeps time keywords and NULL unquoted in defaults. It can rebuild a table from the
 * source's own CREATE and index statements plus its AUTOINCREMENT sequence, and it lists SQLite's
 * column and LOB types.
 */
#include "kinds/sqlite/SqliteTableCreator.h"

#include "kinds/sqlite/SqliteDBHelper.h"
#include "schema/SchemaUtil.h"
#include "schema/SqlText.h"

namespace qm {

TSqliteTableCreator::TSqliteTableCreator() { Initialize(); }

std::unique_ptr<TDBHelper> TSqliteTableCreator::CreateDBHelper() const { return std::make_unique<TSqliteDBHelper>(); }

std::string TSqliteTableCreator::AdjustIndexName(const std::string& name) const {
  static const std::string kReserved = "sqlite_";
  // The match ignores case, so "SQLite_autoindex_t_1" becomes "ix_SQLite_autoindex_t_1". The size
  // check leaves shorter names unchanged.
  if (name.size() >= kReserved.size() && SchemaLower(name.substr(0, kReserved.size())) == kReserved) return "ix_" + name;
  return name;
}

std::string TSqliteTableCreator::GetDefaultValueClause() const {
  // The engine's time keywords and NULL stay keywords; quoted they would
  // become text.
  const std::string upper = SchemaUpper(field_.DefaultValue);
  // These words are matched ignoring case and written in upper case, so a default of current_date
  // gives " DEFAULT CURRENT_DATE ".
  if (upper == "CURRENT_TIMESTAMP" || upper == "CURRENT_DATE" || upper == "CURRENT_TIME" || upper == "NULL")
    return " DEFAULT " + upper + " ";
  return QuotedDefaultClause();
}

bool TSqliteTableCreator::BuildFromSourceSql(std::string& createSql, std::vector<std::string>& afterLoadSql) {
  const TTableInfo* info = GetTableInfo();
  // With no source table information or a blank CREATE statement, nothing is built and false is
  // returned.
  if (!info || SchemaTrim(info->CreateSql).empty()) return false;
  const std::string table = GetTableFullName();
  // The table is named as the generator names it (quoted), whatever quotes
  // the source used.
  createSql = RenameCreatedObject(info->CreateSql, std::string(), table);
  afterLoadSql.clear();
  // Index statements are held for after the load, renamed onto the target table.
  for (const auto& sql : info->IndexSql) afterLoadSql.push_back(RenameOnTable(sql, std::string(), table));
  // The sequence goes on from the source's value (never back below what
  // the loaded rows took).
  if (SchemaToInt(info->SequenceValue)) {
    const std::string name = "'" + Helper().QuoteString(info->TableName) + "'";
    const std::string& seq = info->SequenceValue;
    afterLoadSql.push_back("UPDATE sqlite_sequence SET seq = max(seq, " + seq + ") WHERE name = " + name);
    afterLoadSql.push_back("INSERT INTO sqlite_sequence (name, seq) SELECT " + name + ", " + seq +
                           " WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = " + name + ")");
  }
  return true;
}

void TSqliteTableCreator::FillDataTypes(std::vector<std::string>& types, std::string& defaultType) const {
  types = {"NVARCHAR(255)", "VARCHAR(255)", "NCHAR(255)", "CHAR(255)", "DATE", "DATETIME", "NUMERIC",
           "INTEGER",       "BOOLEAN",      "REAL",       "TEXT",      "NTEXT", "BLOB",     "CLOB"};
  // The default type is also the first entry of the list.
  defaultType = "NVARCHAR(255)";
}

void TSqliteTableCreator::FillLobTypes(std::vector<std::string>& types) const {
  types = {"BLOB", "CLOB", "TEXT", "NTEXT"};
}

}  // namespace qm
