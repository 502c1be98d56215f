/*
 * Gives the generic SQL builder SQLite's spelling of names and statements: quoting, plain-name
 * checks, upserts, row limits and the trigger queries used while loading. Each method only builds
 * text and runs nothing. QuoteName is the base of QualifiedName and QuoteNames, which the upsert
 * and trigger statements use.
 */
#include "kinds/sqlite/SqliteDBHelper.h"

#include <sqlite3.h>

#include <algorithm>

#include "log/Exception.h"
#include "platform/TextUtil.h"

namespace qm {

bool TSqliteDBHelper::IsPlainName(const std::string& name) const {
  // sqlite3_keyword_check returns nonzero for a keyword, so a name such as "order" or "group" is
  // not plain and gets quoted.
  return TDBHelper::IsPlainName(name) && !sqlite3_keyword_check(name.data(), static_cast<int>(name.size()));
}

std::string TSqliteDBHelper::QuoteName(const std::string& name) const {
  // Every name is the name itself: "[x]" is a name with brackets, not a
  // quoted x.
  if (name.find(']') == std::string::npos) return "[" + name + "]";
  // "]" cannot stand inside brackets: quote with double quotes instead.
  std::string out = "\"";
  for (char c : name) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  return out + "\"";
}

std::string TSqliteDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                          const std::vector<std::string>& values,
                                          const std::vector<std::string>& fieldNames,
                                          const std::vector<std::string>& keyFields) const {
  // Fields and values must pair one to one, and at least one key is needed for ON CONFLICT. Both
  // failures throw.
  if (values.size() != fieldNames.size() || keyFields.empty())
    throw Exception("GetUpsertSql: " + std::to_string(values.size()) + " values for " +
                    std::to_string(fieldNames.size()) + " fields");
  std::string v, sets;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) v += ",";
    // Values are pasted in as SQL text, so each must already be a literal, parameter or
    // expression.
    v += values[i];
    // Key columns are left out of SET because they are the conflict target. For fields (id, name)
    // with key (id) this builds SET [name]=excluded.[name], where excluded holds the row that
    // failed to insert.
    if (std::find(keyFields.begin(), keyFields.end(), fieldNames[i]) != keyFields.end()) continue;
    if (!sets.empty()) sets += ",";
    sets += QuoteName(fieldNames[i]) + "=excluded." + QuoteName(fieldNames[i]);
  }
  for (const auto& k : keyFields)
    if (std::find(fieldNames.begin(), fieldNames.end(), k) == fieldNames.end())
      throw Exception("GetUpsertSql: key field " + k + " is not a field");
  return "INSERT INTO " + QualifiedName(schema, table) + " (" + QuoteNames(fieldNames) + ")\r\nVALUES (" + v +
         ")\r\nON CONFLICT (" + QuoteNames(keyFields) + ") DO " + (sets.empty() ? "NOTHING" : "UPDATE SET " + sets);
}

std::string TSqliteDBHelper::AddRowLimit(const std::string& sql, int count) const {
  return sql + " limit " + std::to_string(count);
}

std::string TSqliteDBHelper::GetTableTriggersSql(const std::string& schema, const std::string& table) const {
  const std::string master = Trim(schema).empty() ? std::string("sqlite_master") : QuoteName(Trim(schema)) + ".sqlite_master";
  return "select name, sql from " + master + " where type = 'trigger' and tbl_name = '" + QuoteString(table) + "'" +
         " collate nocase order by rowid";
}

// Holding a trigger means dropping it, since SQLite cannot disable one; it is created again later
// from the text GetTableTriggersSql returns.
std::string TSqliteDBHelper::GetHoldTriggerSql(const std::string& schema, const std::string& trigger) const {
  return "drop trigger " + QualifiedName(schema, trigger);
}

}  // namespace qm
