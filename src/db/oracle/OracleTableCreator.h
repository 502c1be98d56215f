#pragma once
// The DDL generator of Oracle: names of at most 30 characters, upper-case
// normalised names, and defaults that follow the column type.
#include "schema/TableCreator.h"

namespace qm {

class TOracleTableCreator : public TTableCreator {
 public:
  QM_CLASS_NAME(TOracleTableCreator)
  TOracleTableCreator();

  std::string GetDefaultValueClause() const override;
  std::string GetAutoIncrementClause() const override { return std::string(); }
  bool IndexNamesPerTable() const override { return false; }
  int GetMaxTableNameLength() const override { return 30; }
  int GetMaxFieldNameLength() const override { return 30; }
  std::string NormalizeName(const std::string& name) const override;

 protected:
  std::unique_ptr<TDBHelper> CreateDBHelper() const override;
  void FillDataTypes(std::vector<std::string>& types, std::string& defaultType) const override;
  void FillLobTypes(std::vector<std::string>& types) const override;
};

}  // namespace qm
