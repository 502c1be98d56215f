#pragma once
// The DDL generator of Oracle: names within the server's identifier limit
// (30 bytes, 128 from 12.2 when the compatible parameter allows it), upper-case
// normalised names, column types within the server's ranges and defaults that
// follow the column type.
#include "schema/TableCreator.h"

namespace qm {

// The identifier limit in bytes for a server: 128 when the compatible
// parameter is 12.2 or later, 30 when it is older or unknown.
int OracleIdentifierLimit(const std::string& compatible);

class TOracleTableCreator : public TTableCreator {
 public:
  QM_CLASS_NAME(TOracleTableCreator)
  TOracleTableCreator();

  // Also reads the server's identifier limit and, per target schema, the
  // index and constraint names it holds (when the executor has a connection).
  void SetExecutor(TSqlExecutor* executor) override;
  std::vector<std::string> ReadExistingObjectNames(const std::string& schema) override;

  std::string GetFieldTypeText(const std::string& type) const override;
  std::string GetDefaultValueClause() const override;
  std::string GetAutoIncrementClause() const override { return std::string(); }
  bool IndexNamesPerTable() const override { return false; }
  int GetMaxTableNameLength() const override { return maxIdentifier_; }
  int GetMaxFieldNameLength() const override { return maxIdentifier_; }
  std::string NormalizeName(const std::string& name) const override;
  // Unquoted names start with a letter.
  std::string AdjustIndexName(const std::string& name) const override;
  void SetMaxIdentifierLength(int bytes) { maxIdentifier_ = bytes; }
  void SetIdentifierLimit(int bytes) override { maxIdentifier_ = bytes; }

 protected:
  std::unique_ptr<TDBHelper> CreateDBHelper() const override;
  void FillDataTypes(std::vector<std::string>& types, std::string& defaultType) const override;
  void FillLobTypes(std::vector<std::string>& types) const override;

 private:
  int maxIdentifier_ = 30;
  TUniConnection* connection_ = nullptr;  // of the executor, not owned
};

}  // namespace qm
