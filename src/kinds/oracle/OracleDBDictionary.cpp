/*
 * Reads table, view and schema metadata from the Oracle data dictionary views through queries from
 * NewQuery. Each read first turns the caller's schema and table names into stored form with
 * DictionaryName. It then picks the SQL text by whether a schema was given, binds :TABLE_NAME and,
 * when set, :OWNER, and walks the rows into its result. Without a schema, the SQL compares the
 * owner with the session's current schema inside the statement itself. GetConstraints reads the
 * current schema separately, and only when a referenced table's owner must be compared with it.
 */
#include "kinds/oracle/OracleDBDictionary.h"

#include "kinds/oracle/Messages.h"
#include "platform/AsciiText.h"

#include <algorithm>

#include "log/Log.h"
#include "access/UniQuery.h"

namespace qm {

namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Opens sql with the table name and, when not empty, the owner bound.
void OpenBound(TUniQuery& q, const std::string& sql, const std::string& owner, const std::string& table) {
  q.SetSQL(sql);
  q.ParamByName("TABLE_NAME").SetAsString(table);
  if (!owner.empty()) q.ParamByName("OWNER").SetAsString(owner);
  q.Open();
}

// A column absent from the result reads as empty text instead of raising.
std::string Field(TUniQuery& q, const char* name) {
  TUniField* f = q.FindField(name);
  return f ? f->AsString() : std::string();
}

}  // namespace

const char* const TOracleDBDictionary::kSchemasSql =
    "select username from sys.all_users  union all  select 'PUBLIC' username from dual  order by 1";
const char* const TOracleDBDictionary::kCurrentSchemaSql =
    "select SYS_CONTEXT('USERENV','CURRENT_SCHEMA') CURRENT_SCHEMA from dual";

namespace {
// Without an owner the dictionary views are read for the session's current
// schema (where unqualified names resolve), never across every schema.
constexpr const char* kCurrentSchema = "SYS_CONTEXT('USERENV','CURRENT_SCHEMA')";
// With an owner the SQL gets the :OWNER placeholder, otherwise the SYS_CONTEXT expression. For
// example FieldTypesSql(false) ends with "OWNER=SYS_CONTEXT('USERENV','CURRENT_SCHEMA')  order by
// COLUMN_ID".
std::string OwnerIs(bool withOwner) { return withOwner ? ":OWNER" : kCurrentSchema; }
}  // namespace

std::string TOracleDBDictionary::FieldTypesSql(bool withOwner) {
  return std::string("SELECT COLUMN_NAME,DATA_TYPE FROM ALL_TAB_COLUMNS WHERE TABLE_NAME=:TABLE_NAME ") +
         " and OWNER=" + OwnerIs(withOwner) + "  order by COLUMN_ID";
}

std::string TOracleDBDictionary::ColumnsSql(bool withOwner) {
  return std::string(
             "SELECT COLUMN_NAME,DATA_TYPE,CHAR_LENGTH,DATA_PRECISION,DATA_SCALE, NULLABLE, DATA_DEFAULT "
             "FROM "
             "ALL_TAB_COLUMNS WHERE TABLE_NAME=:TABLE_NAME ") +
         " and OWNER=" + OwnerIs(withOwner) + "  order by COLUMN_ID";
}

std::string TOracleDBDictionary::IndexesSql(bool withOwner) {
  // The indexes on the owner's table, whoever owns them, each index's
  // columns in their order.
  return std::string(
             "SELECT c.column_name, i.index_name, i.uniqueness FROM all_ind_columns c, all_indexes i where "
             "c.index_owner=i.owner and c.index_name=i.index_name and c.table_owner=i.table_owner and "
             "c.table_name=i.table_name and i.TABLE_NAME=:TABLE_NAME ") +
         " and i.TABLE_OWNER=" + OwnerIs(withOwner) + "  order by i.index_name, c.column_position";
}

// Constraint type 'P' selects the primary key. Joining on owner, constraint name and table ties
// each column to that key, and the columns come in key position order.
std::string TOracleDBDictionary::PrimaryKeySql(bool withOwner) {
  return std::string(
             "SELECT cols.column_name FROM all_constraints cons, all_cons_columns cols WHERE "
             "cons.constraint_type = "
             "'P' AND cons.constraint_name = cols.constraint_name AND cons.table_name = cols.table_name AND "
             "cons.owner = cols.owner AND cons.table_name=:TABLE_NAME ") +
         "AND cons.owner=" + OwnerIs(withOwner) + " order by cols.position";
}

// Keeps virtual columns that are not hidden, in table column order.
std::string TOracleDBDictionary::GeneratedColumnsSql(bool withOwner) {
  return std::string(
             "SELECT COLUMN_NAME FROM ALL_TAB_COLS WHERE TABLE_NAME=:TABLE_NAME and VIRTUAL_COLUMN='YES' and "
             "HIDDEN_COLUMN='NO' and OWNER=") +
         OwnerIs(withOwner) + " order by COLUMN_ID";
}

std::string TOracleDBDictionary::ForeignKeysSql(bool withOwner) {
  // Each key's columns beside the referenced key's column of the same
  // position, in the key's column order.
  return std::string(
             "SELECT c.constraint_name, cc.column_name, r.owner r_owner, r.table_name r_table_name, "
             "rc.column_name r_column_name, c.delete_rule FROM all_constraints c, all_cons_columns cc, "
             "all_constraints r, all_cons_columns rc WHERE c.constraint_type = 'R' AND "
             "cc.owner = c.owner AND cc.constraint_name = c.constraint_name AND cc.table_name = c.table_name AND "
             "r.owner = c.r_owner AND r.constraint_name = c.r_constraint_name AND rc.owner = r.owner AND "
             "rc.constraint_name = r.constraint_name AND rc.position = cc.position AND c.table_name=:TABLE_NAME ") +
         "AND c.owner=" + OwnerIs(withOwner) + " order by c.constraint_name, cc.position";
}

std::string TOracleDBDictionary::ViewTextSql(bool withOwner) {
  return std::string("SELECT TEXT FROM ALL_VIEWS WHERE VIEW_NAME=:TABLE_NAME and OWNER=") + OwnerIs(withOwner) +
         " order by VIEW_NAME";
}

void TOracleDBDictionary::GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info) {
  std::string s = DictionaryName(schema), t = DictionaryName(table);
  auto q = NewQuery();
  OpenBound(*q, ForeignKeysSql(!s.empty()), s, t);
  std::string last;
  std::optional<std::string> home;  // the table's owner, read once when needed
  if (!s.empty()) home = s;
  // Rows come ordered by constraint name and then position, so a new name starts a key and the
  // rows after it append columns. For example FK_A/C1, FK_A/C2, FK_B/C3 give two keys, [C1,C2] and
  // [C3].
  for (; !q->Eof(); q->Next()) {
    const std::string name = Field(*q, "CONSTRAINT_NAME");
    if (info.ForeignKeys.empty() || name != last) {
      TForeignKey fk;
      fk.Name = name;
      // A table of another schema is named with its owner.
      const std::string owner = Field(*q, "R_OWNER");
      fk.RefTable = Field(*q, "R_TABLE_NAME");
      // The current schema is queried at most once, and only when a row names an owner; with a
      // schema given, home is that schema. If the query fails it yields empty, so every non-empty
      // owner then counts as foreign.
      if (!owner.empty() && !home) home = GetCurrentSchema();
      // For example, with home "APP", R_OWNER "HR" and R_TABLE_NAME "DEPT" the result is
      // "HR.DEPT"; with R_OWNER "APP" it stays "DEPT".
      if (!owner.empty() && owner != *home) fk.RefTable = owner + "." + fk.RefTable;
      fk.OnDelete = Field(*q, "DELETE_RULE");
      info.ForeignKeys.push_back(std::move(fk));
      last = name;
    }
    info.ForeignKeys.back().Columns.push_back(Field(*q, "COLUMN_NAME"));
    info.ForeignKeys.back().RefColumns.push_back(Field(*q, "R_COLUMN_NAME"));
  }
}

std::optional<std::string> TOracleDBDictionary::GetViewSql(const std::string& schema, const std::string& view) {
  std::string s = DictionaryName(schema), v = DictionaryName(view);
  auto q = NewQuery();
  OpenBound(*q, ViewTextSql(!s.empty()), s, v);
  // No row means the view is not visible under that owner.
  if (q->Eof()) return std::nullopt;
  std::string text = Field(*q, "TEXT");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return "CREATE OR REPLACE VIEW " + GetHelper().QualifiedName(schema, view) + " AS\n" + text;
}

std::vector<std::string> TOracleDBDictionary::GetGeneratedColumns(const std::string& schema, const std::string& table) {
  std::string s = DictionaryName(schema), t = DictionaryName(table);
  auto q = NewQuery();
  OpenBound(*q, GeneratedColumnsSql(!s.empty()), s, t);
  std::vector<std::string> out;
  for (; !q->Eof(); q->Next()) out.push_back(Field(*q, "COLUMN_NAME"));
  q->Close();
  return out;
}

// Unquoted names come back trimmed but otherwise as typed. Quoted ones lose the outer quotes, and
// each doubled quote inside becomes one: "My""T" in quotes gives My"T. An opening quote with no
// closing quote keeps everything after it.
std::string TOracleDBDictionary::DictionaryName(const std::string& name) {
  std::string n = Trim(name);
  if (n.empty() || n[0] != '"') return n;
  std::string inner = n.size() >= 2 && n.back() == '"' ? n.substr(1, n.size() - 2) : n.substr(1);
  std::string out;
  for (size_t i = 0; i < inner.size(); ++i) {
    out += inner[i];
    if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
  }
  return out;
}

// PUBLIC is added through the union so it is listed with the users, and "order by 1" sorts the
// combined list.
std::vector<std::string> TOracleDBDictionary::GetSchemas() {
  auto q = NewQuery();
  q->SetSQL(kSchemasSql);
  q->Open();
  std::vector<std::string> out;
  for (; !q->Eof(); q->Next()) out.push_back(q->Fields(0).AsString());
  return out;
}

// Both a failed query and no row give an empty schema; the failure is also logged.
std::string TOracleDBDictionary::GetCurrentSchema() {
  try {
    auto q = NewQuery();
    q->SetSQL(kCurrentSchemaSql);
    q->Open();
    if (q->Eof()) return std::string();
    return Trim(q->Fields(0).AsString());
  } catch (const std::exception& e) {
    // Callers fall back to names without an owner; the reason is kept.
    GlobalLogger().Error(std::string(oramsg::kCurrentSchemaUnreadable) + e.what());
    return std::string();
  }
}

// Maps each column name to its DATA_TYPE in COLUMN_ID order.
TNameValueList TOracleDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table) {
  std::string s = DictionaryName(schema), t = DictionaryName(table);
  auto q = NewQuery();
  OpenBound(*q, FieldTypesSql(!s.empty()), s, t);
  TNameValueList out;
  for (; !q->Eof(); q->Next()) out.Add(Field(*q, "COLUMN_NAME"), Field(*q, "DATA_TYPE"));
  return out;
}

std::unique_ptr<TTableInfo> TOracleDBDictionary::GetTableInfo(const std::string& schema,
                                                              const std::string& table) {
  GlobalLogger().Info("TOracleDBDictionary.GetTableInfo: " + schema + "." + table);
  auto info = std::make_unique<TTableInfo>();
  // Schema and table are kept as the caller gave them; the stored forms are used only for binding.
  info->SchemaName = schema;
  info->TableName = table;
  std::string s = DictionaryName(schema), t = DictionaryName(table);

  auto q = NewQuery();
  OpenBound(*q, ColumnsSql(!s.empty()), s, t);
  for (; !q->Eof(); q->Next()) {
    std::string name = Field(*q, "COLUMN_NAME");
    std::string type = LowerAscii(Field(*q, "DATA_TYPE"));
    std::string text;
    // NUMBER becomes "number(p,s)" from precision and scale, so NUMBER(10,2) gives "number(10,2)".
    // Any type containing "char", such as varchar2 or nchar, gets CHAR_LENGTH, as in
    // "varchar2(40)". Other types keep their lower-case name alone.
    if (type == "number")
      text = "number(" + Field(*q, "DATA_PRECISION") + "," + Field(*q, "DATA_SCALE") + ")";
    else if (type.find("char") != std::string::npos)
      text = type + "(" + Field(*q, "CHAR_LENGTH") + ")";
    else
      text = type;
    info->FieldNames.push_back(name);
    info->FieldTypes.SetValue(name, text);
    // NOT NULL columns are recorded as "-1" and nullable ones as "0". IndexTypes starts as "No"
    // for each column and later receives entries keyed by index name in the same list.
    info->NotNulls.SetValue(name, Field(*q, "NULLABLE") == "N" ? "-1" : "0");
    info->DefaultValues.SetValue(name, Field(*q, "DATA_DEFAULT"));
    info->IndexTypes.SetValue(name, "No");
  }
  q->Close();

  // The same query object is reused; it was closed above before reopening with the index SQL.
  OpenBound(*q, IndexesSql(!s.empty()), s, t);
  for (; !q->Eof(); q->Next()) {
    std::string index = Field(*q, "INDEX_NAME");
    std::string column = Field(*q, "COLUMN_NAME");
    // Rows come by index name and then column position, so the columns join in order: an index
    // IX_A on (C1, C2) becomes "C1,C2".
    const std::string& had = info->IndexFields.Value(index);
    info->IndexFields.SetValue(index, had.empty() ? column : had + "," + column);
    info->IndexTypes.SetValue(index, Field(*q, "UNIQUENESS") == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE");
  }
  q->Close();

  OpenBound(*q, PrimaryKeySql(!s.empty()), s, t);
  // Each primary key column is marked "-1" in PrimaryKeys.
  for (; !q->Eof(); q->Next()) info->PrimaryKeys.SetValue(Field(*q, "COLUMN_NAME"), "-1");
  return info;
}

}  // namespace qm
