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

 protected:
  std::unique_ptr<TDBHelper> CreateDBHelper() const override;
  void FillDataTypes(std::vector<std::string>& types, std::string& defaultType) const override;
  void FillLobTypes(std::vector<std::string>& types) const override;
};

}  // namespace qm
