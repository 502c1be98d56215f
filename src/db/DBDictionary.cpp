/*
 * Reads a connection's metadata through TUniMetaData lists and turns it into table lists, column
 * type texts and full table descriptions, and builds simple statements through the connection's
 * helper. SetConnection must come before any call that needs the helper; NewDBDictionaryFor
 * creates the kind's dictionary and performs this step. GetTableInfo fills the columns first, then
 * the indexes and constraints, and each pass restricts the metadata to one schema and table. The
 * base class throws for the lists only a kind can supply, and TUniDBDictionary reads tables and
 * views from the generic Tables list.
 */
#include "db/DBDictionary.h"

#include "platform/AsciiText.h"

#include <algorithm>

#include "platform/RegistryStore.h"
#include "db/LogonOption.h"
#include "db/Messages.h"
#include "log/Log.h"
#include "base/DBKind.h"
#include "access/Messages.h"
#include "access/UniMetaData.h"
#include "access/UniQuery.h"

namespace qm {
namespace {

// Marked noreturn so the stub methods below need no return statement.
[[noreturn]] void Abstract(const std::string& cls, const char* op) {
  throw Exception("Class: " + cls + " does not implement " + op);
}

// Both names pass through GetMetaName, so a kind can adjust them before they restrict the list.
void RestrictTable(TUniMetaData& md, TDBDictionary& d, const std::string& schema, const std::string& table) {
  md.Restrictions.SetValue("TABLE_SCHEMA", d.GetMetaName(schema));
  md.Restrictions.SetValue("TABLE_NAME", d.GetMetaName(table));
}

// An empty restriction is none at all: for a table without a name (SQLite
// allows one) the rows of every other table come back; this field (null
// for a named table) tells them, to be skipped.
TUniField* OtherTablesField(TUniMetaData& md, const std::string& table) {
  return table.empty() ? &md.FieldByName("TABLE_NAME") : nullptr;
}
// A row is skipped only when a filter field exists and holds a name; for a named table every row
// is kept.
bool OtherTablesRow(const TUniField* tableName) { return tableName && !tableName->AsString().empty(); }

// One row of the "Columns" metadata of a table.
struct TColumnRow {
  std::string Name, Type, Length, Precision, Scale, Nullable, Default;
};

// Calls row(column) for every column of the table, in metadata order.
template <class F>
void ForEachColumn(TUniConnection* connection, TDBDictionary& d, const std::string& schema, const std::string& table,
                   F&& row) {
  TUniMetaData md(connection);
  md.MetaDataKind = "Columns";
  RestrictTable(md, d, schema, table);
  md.Open();
  // The field references are looked up once and read again on each row after Next.
  TUniField& name = md.FieldByName("COLUMN_NAME");
  TUniField& type = md.FieldByName("DATA_TYPE");
  TUniField& length = md.FieldByName("DATA_LENGTH");
  TUniField& precision = md.FieldByName("DATA_PRECISION");
  TUniField& scale = md.FieldByName("DATA_SCALE");
  TUniField& nullable = md.FieldByName("NULLABLE");
  TUniField& def = md.FieldByName("DEFAULT_VALUE");
  TColumnRow c;
  const TUniField* other = OtherTablesField(md, table);
  for (; !md.Eof(); md.Next()) {
    if (OtherTablesRow(other)) continue;
    c = {name.AsString(),      type.AsString(),     length.AsString(), precision.AsString(),
         scale.AsString(),     nullable.AsString(), def.AsString()};
    row(c);
  }
}

}  // namespace

std::string TDBDictionary::ColumnTypeText(const std::string& dataType, const std::string& length,
                                          const std::string& precision, const std::string& scale) {
  // Types are lowercased first. NUMERIC with precision 10 and scale 2 gives "numeric(10,2)",
  // NVARCHAR with length -1 gives "nvarchar(MAX)", and an unlisted type such as integer comes back
  // bare.
  const std::string t = LowerAscii(dataType);
  if (t == "decimal" || t == "numeric") return t + "(" + precision + "," + scale + ")";
  if (t == "varchar" || t == "nvarchar" || t == "varchar2" || t == "nvarchar2" || t == "vargraphic" ||
      t == "varbinary")
    return t + "(" + (length == "-1" ? std::string("MAX") : length) + ")";
  if (t == "char" || t == "nchar") return t + "(" + length + ")";
  return t;
}

std::string TDBDictionary::FieldTypeText(const std::string& dataType, const std::string& length,
                                         const std::string& precision, const std::string& scale) {
  // VARCHAR with length -1 gives "varchar(-1)", and VARCHAR2 with length 20 gives just "varchar2".
  const std::string t = LowerAscii(dataType);
  if (t == "decimal" || t == "numeric") return t + "(" + precision + "," + scale + ")";
  if (t == "varchar" || t == "nvarchar" || t == "char" || t == "nchar" || t == "vargraphic" || t == "varbinary")
    return t + "(" + length + ")";
  return t;
}

void TDBDictionary::SetConnection(TUniConnection* connection) {
  Connection = connection;
  // A null connection clears the helper; otherwise NewDBHelperFor throws for a connection without
  // a kind.
  Helper = connection ? NewDBHelperFor(connection) : nullptr;
}

TDBHelper& TDBDictionary::GetHelper() const {
  // Every statement builder below goes through here, so each of them throws until SetConnection
  // has been given a connection.
  if (!Helper) throw Exception(dbmsg::kDictionaryWithoutConnection);
  return *Helper;
}

std::string TDBDictionary::GetProviderName() const { return Connection ? Connection->ProviderName : std::string(); }

std::string TDBDictionary::GetDatabaseName() const { return Connection ? Connection->Database : std::string(); }

bool TDBDictionary::IsServerDatabase() const {
  // Without a connection the provider name is empty, and the answer is whatever KindHasFeature
  // gives for that empty name.
  return KindHasFeature(GetProviderName(), KindFeature::Schemas);
}

std::string TDBDictionary::GetConnectionKey() { Abstract(ClassName(), "GetConnectionKey"); }
std::vector<std::string> TDBDictionary::GetSchemas() { Abstract(ClassName(), "GetSchemas"); }
std::string TDBDictionary::GetCurrentSchema() { Abstract(ClassName(), "GetCurrentSchema"); }
std::vector<std::string> TDBDictionary::GetTables(const std::string&) { Abstract(ClassName(), "GetTables"); }
std::vector<std::string> TDBDictionary::GetViews(const std::string&) { Abstract(ClassName(), "GetViews"); }
bool TDBDictionary::TableExists(const std::string& schema, const std::string& table) {
  // Reads the whole table list of the schema and compares each name; one match is enough.
  for (const auto& t : GetTables(schema))
    if (EqualNoCaseAscii(t, table)) return true;
  return false;
}

std::string TDBDictionary::GetSelectAllSql(const std::string& schema, const std::string& table) {
  return "select * from " + GetHelper().QualifiedName(schema, table);
}

std::string TDBDictionary::GetCountSql(const std::string& schema, const std::string& table) {
  return "select count(1) from " + GetHelper().QualifiedName(schema, table);
}

std::string TDBDictionary::GetDropTableSql(const std::string& schema, const std::string& table) {
  return "drop table " + GetHelper().QualifiedName(schema, table);
}

bool TDBDictionary::IsQuerySupported(const std::string& sql) {
  // With no connection, every query counts as supported.
  return Connection ? GetHelper().IsQuerySupported(*Connection, sql) : true;
}

TNameValueList TDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table) {
  GlobalLogger().Info("TDBDictionary.GetDBFieldTypes: " + schema + "." + table);
  TNameValueList result;
  ForEachColumn(Connection, *this, schema, table, [&](const TColumnRow& c) {
    result.SetValue(c.Name, FieldTypeText(c.Type, c.Length, c.Precision, c.Scale));
  });
  return result;
}

std::unique_ptr<TTableInfo> TDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
  GlobalLogger().Info("TDBDictionary.GetTableInfo: " + schema + "." + table);
  auto info = std::make_unique<TTableInfo>();
  info->SchemaName = schema;
  info->TableName = table;
  ForEachColumn(Connection, *this, schema, table, [&](const TColumnRow& c) {
    info->FieldNames.push_back(c.Name);
    info->FieldTypes.SetValue(c.Name, ColumnTypeText(c.Type, c.Length, c.Precision, c.Scale));
    // NotNulls holds "-1" for a column whose NULLABLE is "0" and "0" otherwise. IndexTypes starts
    // at "No" for each column, and GetIndexes later adds entries keyed by index name to the same
    // list.
    info->NotNulls.SetValue(c.Name, c.Nullable == "0" ? "-1" : "0");
    info->IndexTypes.SetValue(c.Name, "No");
    info->DefaultValues.SetValue(c.Name, c.Default);
  });
  // Runs after the columns are filled; the base GetConstraints does nothing, and kinds may fill
  // the keys.
  GetIndexes(schema, table, *info);
  GetConstraints(schema, table, *info);
  return info;
}

void TDBDictionary::GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info) {
  {
    TUniMetaData md(Connection);
    md.MetaDataKind = "Indexes";
    RestrictTable(md, *this, schema, table);
    md.Open();
    TUniField& name = md.FieldByName("INDEX_NAME");
    TUniField& unique = md.FieldByName("UNIQUE");
    const TUniField* other = OtherTablesField(md, table);
    // A UNIQUE value that TextToBool cannot read counts as non-unique.
    for (; !md.Eof(); md.Next())
      if (!OtherTablesRow(other))
        info.IndexTypes.SetValue(name.AsString(), TextToBool(unique.AsString(), false) ? "UNIQUE" : "NON_UNIQUE");
  }
  TUniMetaData md(Connection);
  md.MetaDataKind = "IndexColumns";
  RestrictTable(md, *this, schema, table);
  md.Open();
  TUniField& name = md.FieldByName("INDEX_NAME");
  TUniField& column = md.FieldByName("COLUMN_NAME");
  const TUniField* other = OtherTablesField(md, table);
  for (; !md.Eof(); md.Next()) {
    if (OtherTablesRow(other)) continue;
    const std::string index = name.AsString();
    // The columns of one index arrive as separate rows and are joined with commas in row order, so
    // rows a and then b of index ix give ix = "a,b".
    const std::string& existing = info.IndexFields.Value(index);
    info.IndexFields.SetValue(index, existing.empty() ? column.AsString() : existing + "," + column.AsString());
  }
}

std::vector<std::string> TDBDictionary::GetUniqueIndexFields(const std::string& schema, const std::string& table) {
  TTableInfo info;
  GetIndexes(schema, table, info);
  std::vector<std::string> result;
  for (const auto& [index, type] : info.IndexTypes.Entries()) {
    if (type != "UNIQUE") continue;
    const std::string& fields = info.IndexFields.Value(index);
    // A comma means several columns, so only single-column unique indexes are kept: "id" is
    // returned and "a,b" is not.
    if (!fields.empty() && fields.find(',') == std::string::npos) result.push_back(fields);
  }
  return result;
}

std::optional<std::string> TDBDictionary::GetViewSql(const std::string& schema, const std::string& view) {
  // With the base GetViewsAndTriggers the list is empty, and the answer is nullopt.
  for (const auto& o : GetViewsAndTriggers(schema))
    if (o.Type == "view" && EqualNoCaseAscii(o.Name, view)) return o.Sql;
  return std::nullopt;
}

std::vector<std::string> TDBDictionary::GetFieldNames(const std::string& schema, const std::string& table) {
  // The 1=0 condition matches no row, so only the result's column names are read.
  const std::string sql = "select * from " + GetHelper().QualifiedName(schema, table) + " where 1=0";
  std::vector<std::string> names;
  try {
    TUniQuery q(Connection);
    q.QueryRecCount = false;
    q.UniDirectional = true;
    q.FetchRows = 1;
    q.SetSQL(sql);
    q.Open();
    names = q.FieldNames();
  } catch (const std::exception& e) {
    // Not raised: callers take a table they cannot read as one without
    // fields (and say so in their own words); the reason is logged here.
    GlobalLogger().Error(dbmsg::kFieldNamesUnreadable + sql + "\r\n" + e.what());
  }
  // Logged whether or not the read succeeded.
  GlobalLogger().Info("TDBDictionary.GetFieldNames: " + sql);
  return names;
}

std::string TUniDBDictionary::GetConnectionKey() {
  // Empty without a connection; otherwise the key is built from the user, server, port and
  // database.
  if (!Connection) return std::string();
  return MakeConnectionKey(Connection->Username, Connection->Server, Connection->Port, Connection->Database);
}

std::vector<std::string> TUniDBDictionary::ReadTableList(const std::string& schema, const std::string& tableType) {
  TUniMetaData md(Connection);
  md.MetaDataKind = "Tables";
  // Restricted to the connection's database, the schema (through GetMetaName) and the given table
  // type, so GetTables and GetViews differ only in passing "TABLE" or "VIEW".
  md.Restrictions.SetValue("TABLE_CATALOG", GetDatabaseName());
  md.Restrictions.SetValue("TABLE_SCHEMA", GetMetaName(schema));
  md.Restrictions.SetValue("TABLE_TYPE", tableType);
  md.Open();
  std::vector<std::string> result;
  TUniField& name = md.FieldByName("TABLE_NAME");
  for (; !md.Eof(); md.Next()) result.push_back(name.AsString());
  return result;
}

std::vector<std::string> TUniDBDictionary::GetTables(const std::string& schema) {
  return ReadTableList(schema, "TABLE");
}

std::vector<std::string> TUniDBDictionary::GetViews(const std::string& schema) { return ReadTableList(schema, "VIEW"); }

std::unique_ptr<TUniQuery> TUniDBDictionary::NewQuery() { return std::make_unique<TUniQuery>(Connection); }

std::unique_ptr<TDBDictionary> NewDBDictionaryFor(TUniConnection* connection) {
  // The kind makes the dictionary, and SetConnection then also creates the kind's helper, so the
  // result is ready for the statement builders.
  if (!connection || !connection->Kind()) throw Exception(uni_msg::kProviderNotDefined);
  auto d = connection->Kind()->NewDictionary();
  d->SetConnection(connection);
  return d;
}

}  // namespace qm
