#pragma once
// The metadata dictionary of an Oracle connection. Owner and table names are
// bound as parameters of the dictionary's queries, never pasted into them.
#include <optional>
#include <string>
#include <vector>

#include "db/DBDictionary.h"

namespace qm {

class TOracleDBDictionary : public TUniDBDictionary {
 public:
  QM_CLASS_NAME(TOracleDBDictionary)

  std::vector<std::string> GetSchemas() override;
  // Empty when the query fails.
  std::string GetCurrentSchema() override;
  TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table) override;
  std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table) override;
  // The table's foreign keys (ForeignKeys; the key is read by GetTableInfo).
  void GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info) override;
  // "CREATE OR REPLACE VIEW <name> AS" and the view's query as the server
  // keeps it; nullopt when the schema has no such view.
  std::optional<std::string> GetViewSql(const std::string& schema, const std::string& view) override;
  // The table's virtual columns (computed by the server, never written).
  std::vector<std::string> GetGeneratedColumns(const std::string& schema, const std::string& table) override;

  // A name as the dictionary compares it: trimmed; a name starting with a
  // double quote loses its surrounding quotes and has doubled quotes made
  // single.
  static std::string DictionaryName(const std::string& name);

  // The statement texts (with their bind names :TABLE_NAME and :OWNER).
  static const char* const kSchemasSql;
  static const char* const kCurrentSchemaSql;
  static std::string FieldTypesSql(bool withOwner);
  static std::string ColumnsSql(bool withOwner);
  static std::string IndexesSql(bool withOwner);
  static std::string PrimaryKeySql(bool withOwner);
  static std::string GeneratedColumnsSql(bool withOwner);
  static std::string ForeignKeysSql(bool withOwner);
  static std::string ViewTextSql(bool withOwner);
};

}  // namespace qm
