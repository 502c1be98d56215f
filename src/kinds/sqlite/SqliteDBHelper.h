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
  // INSERT ... ON CONFLICT (key columns) DO UPDATE SET the other fields
  // (DO NOTHING when the key is all): the row of the key keeps the columns
  // the load does not write. The key needs a primary key or unique
  // constraint over exactly its columns, else SQLite refuses the statement.
  using TDBHelper::GetUpsertSql;
  std::string GetUpsertSql(const std::string& schema, const std::string& table, const std::vector<std::string>& values,
                           const std::vector<std::string>& fieldNames,
                           const std::vector<std::string>& keyFields) const override;
  bool NeedsStringToDateFunction() const override { return false; }
  // Also not one of SQLite's keywords.
  bool IsPlainName(const std::string& name) const override;
  std::string AddRowLimit(const std::string& sql, int count) const override;
  // Triggers are dropped for the load and made again from their own
  // statement afterwards (SQLite cannot switch one off).
  std::string GetTableTriggersSql(const std::string& schema, const std::string& table) const override;
  std::string GetHoldTriggerSql(const std::string& schema, const std::string& trigger) const override;
};

}  // namespace qm
