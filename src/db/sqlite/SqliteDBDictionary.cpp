#include "db/sqlite/SqliteDBDictionary.h"

#include <strings.h>

#include "log/Log.h"
#include "uni/UniQuery.h"

namespace qm {
namespace {

// Rows (name, pk) of the table's columns, in column order.
std::vector<std::pair<std::string, std::string>> TableKeyColumns(TUniConnection* connection,
                                                                 const std::string& table) {
  TUniQuery q(connection);
  q.SetSQL("SELECT name, pk FROM pragma_table_info(:table_name)");
  q.ParamByName("table_name").SetAsString(table);
  q.Open();
  std::vector<std::pair<std::string, std::string>> rows;
  TUniField& name = q.FieldByName("name");
  TUniField& pk = q.FieldByName("pk");
  // Only columns whose pk value is not "0" are kept, so a table without a primary key yields an
  // empty list.
  for (; !q.Eof(); q.Next())
    if (pk.AsText() != "0") rows.emplace_back(name.AsString(), pk.AsString());
  return rows;
}

}  // namespace

std::vector<std::string> TSqliteDBDictionary::GetTables(const std::string& schema) {
  auto tables = TUniDBDictionary::GetTables(schema);
  // Erases only the first case-insensitive match and stops at once, since the erase invalidates
  // the iterator.
  for (auto it = tables.begin(); it != tables.end(); ++it) {
    if (strcasecmp(it->c_str(), "sqlite_sequence") == 0) {
      tables.erase(it);
      break;
    }
  }
  return tables;
}

std::vector<std::string> TSqliteDBDictionary::GetUniqueIndexFields(const std::string& schema,
                                                                   const std::string& table) {
  GlobalLogger().Info("TSqliteDBDictionary.GetUniqueIndexFields: " + schema + "." + table);
  std::vector<std::string> result;
  // The primary-key columns serve as the unique fields; schema only appears in the log.
  for (auto& [name, pk] : TableKeyColumns(Connection, table)) result.push_back(name);
  return result;
}

void TSqliteDBDictionary::GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info) {
  GlobalLogger().Info("TSqliteDBDictionary.GetConstraints: " + schema + "." + table);
  std::string lastKey;
  for (auto& [name, pk] : TableKeyColumns(Connection, table)) {
    info.PrimaryKeys.SetValue(name, pk);
    lastKey = name;
  }
  // Without key columns nothing can be marked as auto-increment, so the sqlite_sequence query is
  // skipped.
  if (lastKey.empty()) return;
  try {
    TUniQuery q(Connection);
    q.SetSQL("SELECT COUNT(1) c FROM sqlite_sequence WHERE name=:table_name");
    q.ParamByName("table_name").SetAsString(table);
    q.Open();
    const std::string c = q.Eof() ? std::string("0") : q.FieldByName("c").AsString();
    // Any nonzero count marks the last key column listed with the value "-1"; for a one-column key
    // that is the key itself.
    if (!c.empty() && c != "0") info.AutoIncrements.SetValue(lastKey, "-1");
  } catch (const std::exception& e) {
    GlobalLogger().Error(std::string("TSqliteDBDictionary.GetConstraints: ") + e.what());
  }
}

}  // namespace qm
