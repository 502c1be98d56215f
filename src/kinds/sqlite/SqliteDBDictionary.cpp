#include "kinds/sqlite/SqliteDBDictionary.h"

#include "platform/AsciiText.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "log/Log.h"
#include "platform/Config.h"
#include "platform/TextUtil.h"
#include "access/UniQuery.h"

namespace qm {
namespace {

// Rows (name, pk) of the table's columns, in column order.
std::vector<std::pair<std::string, std::string>> TableKeyColumns(TUniConnection* connection,
                                                                 const std::string& table) {
  // Opened per call and destroyed on return, so no statement stays open on the connection between
  // calls.
  TUniQuery q(connection);
  q.SetSQL("SELECT name, pk FROM pragma_table_info(:table_name)");
  q.ParamByName("table_name").SetAsString(table);
  q.Open();
  std::vector<std::pair<std::string, std::string>> rows;
  TUniField& name = q.FieldByName("name");
  TUniField& pk = q.FieldByName("pk");
  for (; !q.Eof(); q.Next())
    if (pk.AsText() != "0") rows.emplace_back(name.AsString(), pk.AsString());
  return rows;
}

}  // namespace

bool SqliteRowidKeysAsIdentity(const TAppConfig& config) {
  // Only the exact text "1" turns the option on, after surrounding blanks are trimmed; "true" or
  // "yes" leave it off.
  return TrimView(config.Value("DBImport", "RowidKeysAsIdentity", "0")) == "1";
}

// The table has rowids and column is its lone INTEGER PRIMARY KEY (the
// rowid under another name).
bool TSqliteDBDictionary::IsRowidKey(const std::string& table, const std::string& column) {
  TUniQuery q(Connection);
  // The comparisons use SQL truth values, so the single column is 1 only when the table is not
  // WITHOUT ROWID (wr = 0), it has exactly one key column, and that column's type is exactly
  // INTEGER in any case. INT or BIGINT give 0. An unknown table makes the subqueries NULL, so the
  // result is not "1".
  q.SetSQL("SELECT (SELECT wr FROM pragma_table_list WHERE schema = 'main' AND name = :t COLLATE NOCASE) = 0 AND "
           "(SELECT count(*) FROM pragma_table_info(:t) WHERE pk > 0) = 1 AND "
           "(SELECT upper(type) FROM pragma_table_info(:t) WHERE name = :c COLLATE NOCASE) = 'INTEGER'");
  q.ParamByName("t").SetAsString(table);
  q.ParamByName("c").SetAsString(column);
  q.Open();
  return !q.Eof() && q.Fields(0).AsString() == "1";
}

std::vector<std::string> TSqliteDBDictionary::GetTables(const std::string& schema) {
  auto tables = TUniDBDictionary::GetTables(schema);
  for (auto it = tables.begin(); it != tables.end(); ++it) {
    // Only the first name that matches without regard to case is removed; stopping there also
    // keeps the iterator from being used after erase.
    if (strcasecmp(it->c_str(), "sqlite_sequence") == 0) {
      tables.erase(it);
      break;
    }
  }
  // A virtual table keeps its data in shadow tables; they come with it.
  TUniQuery q(Connection);
  q.SetSQL("SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'shadow'");
  q.Open();
  std::vector<std::string> shadows;
  for (; !q.Eof(); q.Next()) shadows.push_back(q.Fields(0).AsString());
  std::erase_if(tables, [&](const std::string& t) {
    return std::find(shadows.begin(), shadows.end(), t) != shadows.end();
  });
  return tables;
}

std::unique_ptr<TTableInfo> TSqliteDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
  std::unique_ptr<TTableInfo> info = TUniDBDictionary::GetTableInfo(schema, table);
  {
    TUniQuery q(Connection);
    // NOCASE lets any spelling of the name match, as SQLite resolves table names. CreateSql stays
    // as the base left it when the row is missing or its sql is NULL.
    q.SetSQL("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = :table_name COLLATE NOCASE");
    q.ParamByName("table_name").SetAsString(table);
    q.Open();
    if (!q.Eof() && !q.Fields(0).IsNull()) info->CreateSql = q.Fields(0).AsString();
  }
  {
    // Explicit indexes only: those behind UNIQUE and PRIMARY KEY
    // constraints have no text and come with the table.
    TUniQuery q(Connection);
    q.SetSQL("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = :table_name COLLATE NOCASE "
             "AND sql IS NOT NULL ORDER BY rowid");
    q.ParamByName("table_name").SetAsString(table);
    q.Open();
    for (; !q.Eof(); q.Next()) info->IndexSql.push_back(q.Fields(0).AsString());
  }
  {
    TUniQuery q(Connection);
    q.SetSQL("SELECT type FROM pragma_table_list WHERE schema = 'main' AND name = :table_name COLLATE NOCASE");
    q.ParamByName("table_name").SetAsString(table);
    q.Open();
    // False both for ordinary tables and when the table is not found.
    info->VirtualTable = !q.Eof() && q.Fields(0).AsString() == "virtual";
  }
  info->GeneratedColumns = GetGeneratedColumns(schema, table);
  {
    // sqlite_sequence exists only once a table with AUTOINCREMENT was made.
    TUniQuery q(Connection);
    q.SetSQL("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'");
    q.Open();
    // This check is needed because querying sqlite_sequence in a file that lacks it fails with "no
    // such table".
    const bool haveSequence = !q.Eof() && q.Fields(0).AsString() != "0";
    q.Close();
    if (haveSequence) {
      TUniQuery s(Connection);
      s.SetSQL("SELECT seq FROM sqlite_sequence WHERE name = :table_name");
      s.ParamByName("table_name").SetAsString(table);
      s.Open();
      // SequenceValue stays empty when the table has no row in sqlite_sequence, for example an
      // AUTOINCREMENT table that has never had a row inserted.
      if (!s.Eof() && !s.Fields(0).IsNull()) info->SequenceValue = s.Fields(0).AsString();
    }
  }
  return info;
}

std::vector<TDBDictionary::TSchemaObject> TSqliteDBDictionary::GetViewsAndTriggers(const std::string&) {
  TUniQuery q(Connection);
  q.SetSQL("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type IN ('view', 'trigger') "
           "AND sql IS NOT NULL ORDER BY rowid");
  q.Open();
  std::vector<TSchemaObject> out;
  for (; !q.Eof(); q.Next())
    out.push_back({q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString(), q.Fields(3).AsString()});
  return out;
}

bool TSqliteDBDictionary::TableExists(const std::string& schema, const std::string& table) {
  // An empty schema or "main" in any case is answered here. Other schemas, such as attached
  // databases, go to the base implementation.
  if (!schema.empty() && !EqualNoCaseAscii(schema, "main")) return TUniDBDictionary::TableExists(schema, table);
  TUniQuery q(Connection);
  q.SetSQL("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = :table_name COLLATE NOCASE "
           "AND name <> 'sqlite_sequence' COLLATE NOCASE");
  q.ParamByName("table_name").SetAsString(table);
  q.Open();
  return !q.Eof();
}

std::vector<std::string> TSqliteDBDictionary::GetUniqueIndexFields(const std::string& schema,
                                                                   const std::string& table) {
  GlobalLogger().Info("TSqliteDBDictionary.GetUniqueIndexFields: " + schema + "." + table);
  std::vector<std::string> result;
  // The names are in column order, not key order: PRIMARY KEY(b, a) on t(a, b) gives a, b.
  for (auto& [name, pk] : TableKeyColumns(Connection, table)) result.push_back(name);
  return result;
}

namespace {

// The condition of a partial index's CREATE INDEX text: what follows its
// last WHERE outside quotes and brackets.
std::string IndexCondition(const std::string& sql) {
  // The scan tracks the current quote character (0 outside quotes) and the bracket depth. A WHERE
  // counts only outside quotes, at depth 0, and as a whole word, so WHERE inside a quoted name or
  // a subexpression in parentheses is skipped.
  char quote = 0;
  int depth = 0;
  size_t at = std::string::npos;
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (quote) {
      // A doubled quote such as 'it''s' closes the quote and opens it again at once, so escaped
      // quotes need no special case.
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"' || c == '`') quote = c;
    else if (c == '[') quote = ']';
    else if (c == '(') ++depth;
    else if (c == ')') --depth;
    else if (depth == 0 && i + 5 <= sql.size() && strncasecmp(sql.c_str() + i, "where", 5) == 0 &&
             (i == 0 || !isalnum(static_cast<unsigned char>(sql[i - 1]))) &&
             (i + 5 == sql.size() || !isalnum(static_cast<unsigned char>(sql[i + 5]))))
      at = i + 5;
  }
  // No WHERE gives an empty condition.
  if (at == std::string::npos) return std::string();
  size_t b = at, e = sql.size();
  while (b < e && isspace(static_cast<unsigned char>(sql[b]))) ++b;
  while (e > b && (isspace(static_cast<unsigned char>(sql[e - 1])) || sql[e - 1] == ';')) --e;
  return sql.substr(b, e - b);
}

}  // namespace

void TSqliteDBDictionary::GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info) {
  TUniDBDictionary::GetIndexes(schema, table, info);
  TUniQuery q(Connection);
  // The LEFT JOIN keeps automatic indexes, whose m.sql is NULL. Only rows with partial = 1 read
  // that text.
  q.SetSQL("SELECT il.name, il.partial, m.sql FROM pragma_index_list(:table_name) il "
           "LEFT JOIN sqlite_master m ON m.type = 'index' AND m.name = il.name");
  q.ParamByName("table_name").SetAsString(table);
  q.Open();
  std::vector<std::string> expressions;
  for (; !q.Eof(); q.Next()) {
    const std::string name = q.Fields(0).AsString();
    if (q.Fields(1).AsString() == "1") info.IndexWheres.SetValue(name, IndexCondition(q.Fields(2).AsString()));
    // Every index is collected here, partial or not, for the key-column pass below.
    expressions.push_back(name);
  }
  q.Close();
  // One read of each index's key columns: case-insensitive ones, those in
  // descending order, and expression columns (cid -2), which have no column
  // name to recreate them with.
  TUniQuery x(Connection);
  // key = 1 drops the auxiliary rowid and column entries that xinfo lists after the key. The third
  // column is 1 when the key column's collation is NOCASE in any spelling.
  x.SetSQL("SELECT name, cid, coll = 'NOCASE' COLLATE NOCASE, desc FROM pragma_index_xinfo(:index_name) "
           "WHERE key = 1");
  for (const auto& index : expressions) {
    // The same prepared query is rebound for each index. It must be closed before the next Open.
    x.ParamByName("index_name").SetAsString(index);
    bool nocase = false, expression = false;
    std::string descending;
    for (x.Open(); !x.Eof(); x.Next()) {
      // cid -1 is the rowid and -2 an expression; neither has a column name, so neither goes into
      // the descending list.
      const bool column = x.Fields(1).AsInteger() >= 0;
      nocase = nocase || x.Fields(2).AsInteger() != 0;
      expression = expression || x.Fields(1).AsInteger() == -2;
      if (column && x.Fields(3).AsInteger() != 0)
        descending += (descending.empty() ? "" : ",") + x.Fields(0).AsString();
    }
    x.Close();
    if (nocase) info.IndexCollations.SetValue(index, "NOCASE");
    if (!descending.empty()) info.IndexDescending.SetValue(index, descending);
    if (expression) {
      const std::string& columns = info.IndexFields.Value(index);
      // A trailing comma adds one empty name to the field list: "a" becomes "a," and "" becomes
      // ",". A list that already ends with a comma is left unchanged.
      if (columns.empty() || columns.back() != ',') info.IndexFields.SetValue(index, columns + ",");
    }
  }
}

std::vector<TTextLength> TSqliteDBDictionary::GetTextLengths(const std::string& schema, const std::string& table,
                                                             const std::vector<std::string>& columns) {
  // One entry per requested column, in order, so callers can index the result as they index
  // columns.
  std::vector<TTextLength> result(columns.size());
  if (columns.empty()) return result;
  // length() of a text counts characters, of a blob bytes.
  std::string sql = "SELECT ";
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::string c = GetHelper().QuoteName(columns[i]);
    if (i) sql += ", ";
    // Each column adds four aggregates: the longest value in characters, the longest in bytes of
    // its text form, the count of non-NULL values and the count of blobs. The values of column i
    // are therefore at 4i to 4i+3. For a column holding 'é', chars is 1 and bytes is 2 in a UTF-8
    // database.
    sql += "max(length(CAST(" + c + " AS TEXT))), max(length(CAST(CAST(" + c + " AS TEXT) AS BLOB))), count(" + c +
           "), count(CASE WHEN typeof(" + c + ") = 'blob' THEN 1 END)";
  }
  sql += " FROM " + GetHelper().QualifiedName(schema, table);
  TUniQuery q(Connection);
  q.SetSQL(sql);
  q.Open();
  // An aggregate query without GROUP BY returns one row even for an empty table, so this early
  // return is a guard only.
  if (q.Eof()) return result;
  for (size_t i = 0; i < columns.size(); ++i) {
    result[i].Known = true;
    TUniField& chars = q.Fields(static_cast<int>(4 * i));
    TUniField& bytes = q.Fields(static_cast<int>(4 * i + 1));
    result[i].Values = q.Fields(static_cast<int>(4 * i + 2)).AsInteger();
    result[i].Blobs = q.Fields(static_cast<int>(4 * i + 3)).AsInteger();
    // max() is NULL when every value is NULL or the table is empty. Chars and Bytes then keep
    // their defaults, while Known, Values and Blobs are still set.
    if (chars.IsNull()) continue;
    result[i].Chars = std::stoll(chars.AsString());
    result[i].Bytes = std::stoll(bytes.AsString());
  }
  return result;
}

bool TSqliteDBDictionary::ScanColumnValues(const std::string& schema, const std::string& table,
                                           const std::vector<std::string>& columns, int64_t rowLimit,
                                           const TValueVisitor& visit) {
  if (columns.empty()) return true;
  std::string sql = "SELECT ";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) sql += ", ";
    sql += GetHelper().QuoteName(columns[i]);
  }
  sql += " FROM " + GetHelper().QualifiedName(schema, table);
  // A rowLimit of zero or less reads every row.
  if (rowLimit > 0) sql += " LIMIT " + std::to_string(rowLimit);
  TUniQuery q(Connection);
  q.SetSQL(sql);
  q.Open();
  for (; !q.Eof(); q.Next())
    for (size_t i = 0; i < columns.size(); ++i) {
      TUniField& f = q.Fields(static_cast<int>(i));
      // NULLs are skipped, so visit sees only values that are present, with the position of the
      // column in columns.
      if (!f.IsNull()) visit(i, f.AsText());
    }
  // The result is true on every path that returns; query failures leave by exception.
  return true;
}

void TSqliteDBDictionary::GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info) {
  GlobalLogger().Info("TSqliteDBDictionary.GetConstraints: " + schema + "." + table);
  {
    // Relations: rows (id, seq, table, from, to); a missing "to" names the
    // referenced table's key.
    TUniQuery q(Connection);
    q.SetSQL("SELECT id, \"table\", \"from\", \"to\", on_delete, on_update FROM pragma_foreign_key_list(:table_name) "
             "ORDER BY id, seq");
    q.ParamByName("table_name").SetAsString(table);
    q.Open();
    std::string lastId;
    for (; !q.Eof(); q.Next()) {
      const std::string id = q.Fields(0).AsString();
      if (info.ForeignKeys.empty() || id != lastId) {
        info.ForeignKeys.push_back({});
        info.ForeignKeys.back().Name = "fk_" + table + "_" + std::to_string(info.ForeignKeys.size());
        info.ForeignKeys.back().RefTable = q.Fields(1).AsString();
        info.ForeignKeys.back().OnDelete = q.Fields(4).AsString();
        info.ForeignKeys.back().OnUpdate = q.Fields(5).AsString();
        lastId = id;
      }
      TForeignKey& fk = info.ForeignKeys.back();
      fk.Columns.push_back(q.Fields(2).AsString());
      fk.RefColumns.push_back(q.Fields(3).AsString());
    }
    q.Close();
    for (TForeignKey& fk : info.ForeignKeys) {
      bool named = true;
      for (const auto& c : fk.RefColumns) named = named && !c.empty();
      // If any referenced column is missing, the whole list is replaced by the referenced table's
      // primary key. This is what SQLite uses for REFERENCES parent without a column list.
      if (named) continue;
      fk.RefColumns.clear();
      auto keys = TableKeyColumns(Connection, fk.RefTable);
      std::stable_sort(keys.begin(), keys.end(),
                       [](const auto& a, const auto& b) { return std::stoi(a.second) < std::stoi(b.second); });
      for (auto& [name, pk] : keys) fk.RefColumns.push_back(name);
    }
  }
  std::string lastKey;
  // After this loop lastKey is the last key column in column order. That is the only key column
  // when the key is single.
  for (auto& [name, pk] : TableKeyColumns(Connection, table)) {
    info.PrimaryKeys.SetValue(name, pk);
    lastKey = name;
  }
  if (lastKey.empty()) return;
  // Only a single-column key can be the rowid. IsRowidKey also requires a rowid table and the
  // INTEGER type.
  if (rowidKeysAsIdentity_ && info.PrimaryKeys.Count() == 1 && IsRowidKey(table, lastKey)) {
    // Asked for in config.ini: a rowid key counts as one that increments,
    // going on after the largest key the table holds.
    info.AutoIncrements.SetValue(lastKey, "-1");
    // A value already read from sqlite_sequence is kept. Otherwise the counter continues from
    // max(key): keys 1, 5, 9 give "9", and an empty table leaves it empty.
    if (info.SequenceValue.empty()) {
      TUniQuery m(Connection);
      m.SetSQL("SELECT max(" + GetHelper().QuoteName(lastKey) + ") FROM " + GetHelper().QualifiedName(schema, table));
      m.Open();
      if (!m.Eof() && !m.Fields(0).IsNull()) info.SequenceValue = m.Fields(0).AsString();
    }
  }
  try {
    // SQLite makes sqlite_sequence with the first AUTOINCREMENT table: a
    // file without one has no counters (its absence is no error).
    TUniQuery has(Connection);
    has.SetSQL("SELECT COUNT(1) c FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'");
    has.Open();
    const bool sequences = !has.Eof() && has.FieldByName("c").AsString() != "0";
    has.Close();
    // Without sqlite_sequence, no table in the file uses AUTOINCREMENT, so there is nothing more
    // to mark.
    if (!sequences) return;
    TUniQuery q(Connection);
    q.SetSQL("SELECT COUNT(1) c FROM sqlite_sequence WHERE name=:table_name");
    q.ParamByName("table_name").SetAsString(table);
    q.Open();
    // The comparison with the sequence name is exact here, unlike the NOCASE look-ups elsewhere in
    // this class.
    const std::string c = q.Eof() ? std::string("0") : q.FieldByName("c").AsString();
    // A sequence row marks lastKey. For a composite key that is the last key column in column
    // order.
    if (!c.empty() && c != "0") info.AutoIncrements.SetValue(lastKey, "-1");
  } catch (const std::exception& e) {
    // Not an error of the table: without its sequence the key is taken as
    // a plain one (no auto-increment); the reason is logged.
    GlobalLogger().Error(std::string("TSqliteDBDictionary.GetConstraints: ") + e.what());
  }
}

std::vector<std::string> TSqliteDBDictionary::GetGeneratedColumns(const std::string&, const std::string& table) {
  // hidden 2 and 3: generated columns (virtual and stored).
  std::vector<std::string> out;
  TUniQuery q(Connection);
  q.SetSQL("SELECT name FROM pragma_table_xinfo(:table_name) WHERE hidden IN (2, 3) ORDER BY cid");
  q.ParamByName("table_name").SetAsString(table);
  q.Open();
  for (; !q.Eof(); q.Next()) out.push_back(q.Fields(0).AsString());
  return out;
}

}  // namespace qm
