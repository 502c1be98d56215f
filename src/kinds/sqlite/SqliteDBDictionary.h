#pragma once
// The metadata dictionary of an SQLite database. Table names reach the
// pragma and sequence queries as bound values, so any name works.
#include "db/DBDictionary.h"
#include "platform/Config.h"

namespace qm {

// config.ini [DBImport] RowidKeysAsIdentity=1 (see GetConstraints).
bool SqliteRowidKeysAsIdentity(const TAppConfig& config);

class TSqliteDBDictionary : public TUniDBDictionary {
 public:
  QM_CLASS_NAME(TSqliteDBDictionary)
  explicit TSqliteDBDictionary(bool rowidKeysAsIdentity = false) : rowidKeysAsIdentity_(rowidKeysAsIdentity) {}
  std::vector<std::string> GetSchemas() override { return {}; }
  std::string GetCurrentSchema() override { return std::string(); }
  // The tables without "sqlite_sequence" and without the shadow tables in
  // which virtual tables keep their data.
  std::vector<std::string> GetTables(const std::string& schema) override;
  // One bound look-up in the main schema instead of the whole table list.
  bool TableExists(const std::string& schema, const std::string& table) override;
  // The primary-key columns in column order.
  std::vector<std::string> GetUniqueIndexFields(const std::string& schema, const std::string& table) override;
  // The indexes; partial indexes also get their condition (IndexWheres), and
  // an expression column is listed as an empty column name.
  void GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info) override;
  // PrimaryKeys (key positions) and the auto-increment column: an
  // AUTOINCREMENT key, and with config.ini [DBImport] RowidKeysAsIdentity=1
  // also a rowid key (a lone INTEGER PRIMARY KEY), whose counter is then the
  // largest key the table holds.
  void GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info) override;
  // The base description and the table's own statements, generated columns,
  // virtual-table flag and AUTOINCREMENT value.
  std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table) override;
  std::vector<TSchemaObject> GetViewsAndTriggers(const std::string& schema) override;
  std::vector<std::string> GetGeneratedColumns(const std::string& schema, const std::string& table) override;
  // Characters and UTF-8 bytes of each column's longest value.
  std::vector<TTextLength> GetTextLengths(const std::string& schema, const std::string& table,
                                          const std::vector<std::string>& columns) override;
  // The values as a query of the table reads them.
  bool ScanColumnValues(const std::string& schema, const std::string& table, const std::vector<std::string>& columns,
                        int64_t rowLimit, const TValueVisitor& visit) override;

 private:
  bool IsRowidKey(const std::string& table, const std::string& column);
 private:
  bool rowidKeysAsIdentity_;
};

}  // namespace qm
