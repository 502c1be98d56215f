#pragma once
// TResultEditor: writes changed values of a query's result rows back to the
// table the rows come from.
//
// A result can be edited when its statement reads one table (or view) of
// the connection: SELECT [columns | *] FROM [schema.]table [alias]
// [WHERE ...] [ORDER BY ...] and the like -- no join, no second table, no
// GROUP BY, HAVING, DISTINCT, set operator or WITH. Result columns that are
// plain columns of that table can be changed; expressions, long text and
// binary columns cannot.
//
// A row is found again by the table's primary key (or a unique index) when
// every key column is in the result, else by the engine's row address when
// the result holds ROWID, otherwise by the values of all its comparable
// columns as they were read. Every update must change exactly
// one row: when no row or several rows match, the update is undone and
// fails with a message saying so. Outside a transaction each update is a
// transaction of its own; inside one (the user began it) it is guarded by a
// savepoint and left for the user to commit.
//
//   TResultEditor editor(connection);
//   editor.Analyse(query.SQL(), names, types);     // after the query opened
//   if (editor.Editable()) editor.Update(oldValues, changes);
//
// The connection is not owned and must outlive the editor.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/FieldType.h"

namespace qm {

class TDBHelper;
class TUniConnection;
class TUniQuery;

// One item of a select list as written.
struct TSelectItem {
  enum class TKind { Star, Column, Expression };
  TKind Kind = TKind::Expression;
  std::string Column;  // Column: the name (quotes removed)
  bool Quoted = false;
};

// The table a simple select reads, and its select list. Simple is false
// (with Reason) for any other statement.
struct TSelectSource {
  bool Simple = false;
  std::string Reason;
  std::string Schema;  // empty when not written
  std::string Table;
  bool SchemaQuoted = false;
  bool TableQuoted = false;
  std::vector<TSelectItem> Items;
};

// Reads the select list and FROM clause of sql (comments, strings and
// quoted names are understood; nothing is executed).
TSelectSource ParseSelectSource(std::string_view sql);

// The key name that stands for the engine's row address; written as it is.
inline constexpr const char* kRowIdKey = "ROWID";

// UPDATE <table> SET <set column> = :v<i>, ... WHERE <key column> = :k<i>
// AND ... (IS NULL where keyNull says so); names quoted by the helper.
std::string BuildRowUpdateSql(const TDBHelper& helper, const std::string& qualifiedTable,
                              const std::vector<std::string>& setColumns, const std::vector<std::string>& keyColumns,
                              const std::vector<bool>& keyNull);

// INSERT INTO <table> (<column>, ...) VALUES (:v0, ...); names quoted by the
// helper.
std::string BuildRowInsertSql(const TDBHelper& helper, const std::string& qualifiedTable,
                              const std::vector<std::string>& columns);

// DELETE FROM <table> WHERE ... (the condition as BuildRowUpdateSql's).
std::string BuildRowDeleteSql(const TDBHelper& helper, const std::string& qualifiedTable,
                              const std::vector<std::string>& keyColumns, const std::vector<bool>& keyNull);

// A value of a result cell: nullopt is NULL.
using TCellValue = std::optional<std::string>;

class TResultEditor {
 public:
  explicit TResultEditor(TUniConnection* connection);
  ~TResultEditor();
  TResultEditor(const TResultEditor&) = delete;
  TResultEditor& operator=(const TResultEditor&) = delete;

  // Decides whether the result of sql (its field names and types, in
  // order) can be edited and how its rows are found. Reads the table's
  // columns and keys from the database; never raises (a result that cannot
  // be edited says why in Reason).
  void Analyse(const std::string& sql, const std::vector<std::string>& fieldNames,
               const std::vector<TFieldType>& fieldTypes);
  bool Editable() const { return editable_; }
  const std::string& Reason() const { return reason_; }
  bool ColumnEditable(int field) const;
  // The result fields that find a row (the key's, or every comparable one).
  const std::vector<int>& KeyFields() const { return keyFields_; }
  // The qualified table name as written into the statements.
  const std::string& TableName() const { return qualified_; }

  // The statement Update runs for these changed fields (BuildRowUpdateSql
  // over the key fields; oldNulls per result field).
  std::string UpdateSql(const std::vector<int>& changedFields, const std::vector<bool>& oldNulls) const;

  // Writes the changes (field index, new value) of one row whose values as
  // read are old (one per field). Raises the database's message, or ours
  // when no row or more than one row matched (nothing is changed then).
  void Update(const std::vector<TCellValue>& old, const std::vector<std::pair<int, TCellValue>>& changes);

  // Deletes the one row whose values as read are old, by the same rule:
  // when no row or several rows match, nothing is deleted and it raises.
  void Delete(const std::vector<TCellValue>& old);

  // Adds one row to the table: values are (field index, value) of editable
  // fields; the fields not named are left to the table's defaults. By the
  // same rule: exactly one row is added, or nothing and it raises. Returns
  // the row as the table holds it afterwards (one value per result field;
  // a field that is no column of the table is NULL; bytes as upper-case
  // hex) when the row can be
  // found again -- by the table's key when every key field was given, else
  // by the row address the engine gave it (SQLite) -- otherwise nullopt.
  std::optional<std::vector<TCellValue>> Insert(const std::vector<std::pair<int, TCellValue>>& values);

  // An empty text entered into a field that is not text means NULL.
  static bool EmptyMeansNull(TFieldType type);

 private:
  void BindKeys(TUniQuery& q, const std::vector<TCellValue>& old, bool typed) const;
  // Runs q in a savepoint or transaction; undone (and raising) unless it
  // changed exactly one row.
  void ExecuteForOneRow(TUniQuery& q, bool typed, const char* notFound, const char* notUnique);

  TUniConnection* connection_;  // not owned
  std::unique_ptr<TDBHelper> helper_;
  bool editable_ = false;
  std::string reason_;
  std::string qualified_;
  std::string shownName_;  // [schema.]table as the messages name it
  std::vector<std::string> columns_;  // per field: table column, "" for none
  std::vector<TFieldType> types_;
  std::vector<bool> editableFields_;
  std::vector<int> keyFields_;
  bool rowIdKey_ = false;  // keyFields_ is the result's ROWID
  bool tableKey_ = false;  // keyFields_ is the table's key or a unique index
  std::optional<std::vector<TCellValue>> ReadBack(const std::vector<std::pair<int, TCellValue>>& given);
};

}  // namespace qm
