#pragma once
// The SQL dialect of SQLite.
#include "db/DBHelper.h"

namespace qm {

class TSqliteDBHelper : public TDBHelper {
 public:
  QM_CLASS_NAME(TSqliteDBHelper)
  // "[" + name + "]"; a name holding "]" (also "[x]", a name with
  // brackets) is quoted with double quotes (inner ones doubled).
  std::string QuoteName(const std::string& name) const override;
  // INSERT OR REPLACE: relies on the table's primary key or unique
  // constraints; the key field is not used.
  std::string GetUpsertSql(const std::string& schema, const std::string& table, const std::vector<std::string>& values,
                           const std::vector<std::string>& fieldNames, const std::string& keyField) const override;
  bool NeedsStringToDateFunction() const override { return false; }
  // Also not one of SQLite's keywords.
  bool IsPlainName(const std::string& name) const override;
  std::string AddRowLimit(const std::string& sql, int count) const override;
};

}  // namespace qm
