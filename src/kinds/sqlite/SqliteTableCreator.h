#pragma once
// The DDL generator of SQLite.
#include "schema/TableCreator.h"

namespace qm {

class TSqliteTableCreator : public TTableCreator {
 public:
  QM_CLASS_NAME(TSqliteTableCreator)
  TSqliteTableCreator();

  std::string GetDefaultValueClause() const override;
  std::string GetAutoIncrementClause() const override { return " PRIMARY KEY AUTOINCREMENT"; }
  bool IndexNamesPerTable() const override { return false; }
  bool SupportsAutoIncrement() const override { return true; }
  // Names beginning with "sqlite_" are reserved by the engine (the indexes
  // behind UNIQUE constraints carry them): such names get the prefix "ix_".
  bool SupportsPartialIndexes() const override { return true; }
  bool ForeignKeysInCreateTable() const override { return true; }
  bool SupportsAllForeignKeyActions() const override { return true; }
  std::string AdjustIndexName(const std::string& name) const override;

 protected:
  std::unique_ptr<TDBHelper> CreateDBHelper() const override;
  // The source table's own CREATE statement under the target's name, its
  // indexes' statements on the target table and, for an AUTOINCREMENT
  // table, the statements that continue its sequence from the source's.
  bool BuildFromSourceSql(std::string& createSql, std::vector<std::string>& afterLoadSql) override;
  void FillDataTypes(std::vector<std::string>& types, std::string& defaultType) const override;
  void FillLobTypes(std::vector<std::string>& types) const override;
};

}  // namespace qm
