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
  std::string AdjustIndexName(const std::string& name) const override;

 protected:
  std::unique_ptr<TDBHelper> CreateDBHelper() const override;
  void FillDataTypes(std::vector<std::string>& types, std::string& defaultType) const override;
  void FillLobTypes(std::vector<std::string>& types) const override;
};

}  // namespace qm
