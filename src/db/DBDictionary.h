#pragma once
// TDBDictionary: the metadata dictionary of one connection -- schemas,
// tables, views, column types, full table descriptions with keys and
// indexes, and the SELECT / COUNT / DROP statements of a table.
// TUniDBDictionary reads the data-access layer's metadata lists; the kinds
// ("U<Kind>DBDictionary.T<Kind>DBDictionary") add or replace queries.
//
// Every list returned is a new value owned by the caller.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/NameValueList.h"
#include "db/DBHelper.h"
#include "db/TableInfo.h"
#include "base/ClassName.h"

namespace qm {

class TUniConnection;
class TUniQuery;

class TDBDictionary {
 public:
  virtual ~TDBDictionary() = default;
  virtual std::string ClassName() const { return "TDBDictionary"; }

  virtual void GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info);
  virtual void GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info) {}
  // Applied to schema and table names before they restrict metadata lists.
  virtual std::string GetMetaName(const std::string& name) { return name; }
  virtual std::string GetConnectionKey();
  virtual std::vector<std::string> GetSchemas();
  virtual std::string GetCurrentSchema();
  virtual std::vector<std::string> GetTables(const std::string& schema);
  virtual std::vector<std::string> GetViews(const std::string& schema);
  // True when schema holds a table of this name (compared without regard to
  // ASCII case); by default through GetTables, kinds may ask for one name.
  virtual bool TableExists(const std::string& schema, const std::string& table);
  // Column name = type text, in column order.
  virtual TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table);
  virtual std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table);
  // Columns of the single-column unique indexes, in index order.
  virtual std::vector<std::string> GetUniqueIndexFields(const std::string& schema, const std::string& table);
  virtual std::string GetDropTableSql(const std::string& schema, const std::string& table);
  // The longest value of each column in characters and bytes, read from the
  // data (one full scan); unknown lengths when the kind cannot tell.
  virtual std::vector<TTextLength> GetTextLengths(const std::string& schema, const std::string& table,
                                                  const std::vector<std::string>& columns) {
    return std::vector<TTextLength>(columns.size());
  }
  // Calls visit(column position, value) for every non-NULL value of the
  // columns, in one read of the table (of its first rowLimit rows when
  // rowLimit > 0); false (nothing visited) when the kind cannot read them
  // this way.
  using TValueVisitor = std::function<void(size_t column, std::string_view value)>;
  virtual bool ScanColumnValues(const std::string& schema, const std::string& table,
                                const std::vector<std::string>& columns, int64_t rowLimit,
                                const TValueVisitor& visit) {
    return false;
  }

  // The views and triggers of a schema with their own CREATE statements, in
  // the order the database made them; none for kinds that keep no text.
  struct TSchemaObject {
    std::string Type;   // "view" or "trigger"
    std::string Name;
    std::string Table;  // a trigger's table (a view's own name)
    std::string Sql;
  };
  virtual std::vector<TSchemaObject> GetViewsAndTriggers(const std::string& schema) { return {}; }
  // The statement that makes a view (compared without regard to ASCII
  // case); nullopt when the kind keeps none or the view is not there.
  virtual std::optional<std::string> GetViewSql(const std::string& schema, const std::string& view);
  // The table's generated columns (computed by the database, never
  // written); none where the kind cannot tell.
  virtual std::vector<std::string> GetGeneratedColumns(const std::string& schema, const std::string& table) {
    return {};
  }

  // Stores the connection (not owned) and creates the helper for its provider.
  void SetConnection(TUniConnection* connection);
  TUniConnection* GetConnection() const { return Connection; }
  TDBHelper& GetHelper() const;
  std::string GetProviderName() const;
  std::string GetDatabaseName() const;
  // False for the single-file kinds (access, sqlite, dbf).
  bool IsServerDatabase() const;
  std::string GetSelectAllSql(const std::string& schema, const std::string& table);
  std::string GetCountSql(const std::string& schema, const std::string& table);
  // Column names of a table; never fails (an unreadable table gives none).
  std::vector<std::string> GetFieldNames(const std::string& schema, const std::string& table);
  bool IsQuerySupported(const std::string& sql);

  // The choices of the object tree on this side: the schema chosen in its
  // schema box (new source options start from it) and the selected table
  // (empty when none).
  std::string SelectedSchema;
  std::string SelectedTable;

  // Column type text of one "Columns" row as a table description holds it.
  static std::string ColumnTypeText(const std::string& dataType, const std::string& length,
                                    const std::string& precision, const std::string& scale);
  // The same for GetDBFieldTypes (no "MAX" for -1; varchar2 stands alone).
  static std::string FieldTypeText(const std::string& dataType, const std::string& length,
                                   const std::string& precision, const std::string& scale);

 protected:
  TUniConnection* Connection = nullptr;  // not owned
  std::unique_ptr<TDBHelper> Helper;
};

class TUniDBDictionary : public TDBDictionary {
 public:
  QM_CLASS_NAME(TUniDBDictionary)
  std::string GetConnectionKey() override;
  std::vector<std::string> GetTables(const std::string& schema) override;
  std::vector<std::string> GetViews(const std::string& schema) override;
  // A new query bound to the connection, owned by the caller.
  std::unique_ptr<TUniQuery> NewQuery();

 protected:
  std::vector<std::string> ReadTableList(const std::string& schema, const std::string& tableType);
};

// The dictionary of the connection's kind, bound to it; raises "Provider name
// is not defined" for a connection without a kind.
std::unique_ptr<TDBDictionary> NewDBDictionaryFor(TUniConnection* connection);

}  // namespace qm
