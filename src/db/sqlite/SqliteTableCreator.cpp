#include "db/sqlite/SqliteTableCreator.h"

#include "db/sqlite/SqliteDBHelper.h"

namespace qm {

TSqliteTableCreator::TSqliteTableCreator() { Initialize(); }

std::unique_ptr<TDBHelper> TSqliteTableCreator::CreateDBHelper() const { return std::make_unique<TSqliteDBHelper>(); }

std::string TSqliteTableCreator::GetDefaultValueClause() const { return QuotedDefaultClause(); }

void TSqliteTableCreator::FillDataTypes(std::vector<std::string>& types, std::string& defaultType) const {
  types = {"NVARCHAR(255)", "VARCHAR(255)", "NCHAR(255)", "CHAR(255)", "DATE", "DATETIME", "NUMERIC",
           "INTEGER",       "BOOLEAN",      "REAL",       "TEXT",      "NTEXT", "BLOB",     "CLOB"};
  defaultType = "NVARCHAR(255)";
}

void TSqliteTableCreator::FillLobTypes(std::vector<std::string>& types) const {
  types = {"BLOB", "CLOB", "TEXT", "NTEXT"};
}

}  // namespace qm
