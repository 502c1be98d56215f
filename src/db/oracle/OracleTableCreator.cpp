/*
 * Specializes table creation for Oracle. It learns the identifier length limit from the connected
 * database's compatible level and reads existing index and constraint names. It also makes index
 * names fit unquoted Oracle rules, upper-cases names and chooses type texts and DEFAULT clauses.
 * Both database reads depend on SetExecutor having been given a TUniSqlExecutor with a connected
 * connection.
 */
#include "db/oracle/OracleTableCreator.h"

#include "db/oracle/OracleDBHelper.h"
#include "log/Log.h"
#include "schema/FieldTypeMap.h"
#include "schema/SchemaUtil.h"
#include "uni/UniConnection.h"
#include "uni/UniQuery.h"

namespace qm {

// Only the first two version parts count: "12.2.0" and "19.0.0" give 128, while "11.2.0.4.0" gives
// 30. A part that is not a number reads as 0, which leads to 30.
int OracleIdentifierLimit(const std::string& compatible) {
  // "12.2.0", "19.0.0", "11.2.0.4.0"
  const std::vector<std::string> parts = SchemaSplit(SchemaTrim(compatible), '.');
  const long long major = SchemaToInt(parts[0]).value_or(0);
  const long long minor = parts.size() > 1 ? SchemaToInt(parts[1]).value_or(0) : 0;
  return major > 12 || (major == 12 && minor >= 2) ? 128 : 30;
}

TOracleTableCreator::TOracleTableCreator() { Initialize(); }

namespace {

// The first column of every row of a query; raises on failure.
std::vector<std::string> QueryTexts(TUniConnection* connection, const std::string& sql, const std::string& owner) {
  TUniQuery q(connection);
  q.SetSQL(sql);
  // The :owner parameter is bound only when an owner is given, so queries without that parameter
  // also work.
  if (!owner.empty()) q.ParamByName("owner").SetAsString(owner);
  q.Open();
  std::vector<std::string> out;
  for (; !q.Eof(); q.Next()) out.push_back(q.Fields(0).AsString());
  q.Close();
  return out;
}

}  // namespace

// Any other executor, such as a statement recorder, or a disconnected connection leaves
// connection_ null and the limit at 30. The early return means the limit is queried once per
// connection.
void TOracleTableCreator::SetExecutor(TSqlExecutor* executor) {
  TTableCreator::SetExecutor(executor);
  auto* uni = dynamic_cast<TUniSqlExecutor*>(executor);
  TUniConnection* connection = uni && uni->Connection && uni->Connection->Connected() ? uni->Connection : nullptr;
  if (connection == connection_) return;
  connection_ = connection;
  maxIdentifier_ = 30;
  if (!connection_) return;
  // DATABASE_COMPATIBLE_LEVEL is readable by every user; v$parameter needs
  // a catalogue role. Unknown means 30.
  for (const char* sql : {"select value from database_compatible_level",
                          "select value from v$parameter where name = 'compatible'"}) {
    // The first query that returns a row sets the limit. A failing query is logged and the next
    // one is tried; if both fail the limit stays at 30.
    try {
      const std::vector<std::string> rows = QueryTexts(connection_, sql, std::string());
      if (!rows.empty()) {
        maxIdentifier_ = OracleIdentifierLimit(rows[0]);
        break;
      }
    } catch (const std::exception& e) {
      GlobalLogger().Log(llWarn, std::string("TOracleTableCreator: compatible level not readable, identifiers kept to 30 bytes: ") + e.what());
    }
  }
}

std::vector<std::string> TOracleTableCreator::ReadExistingObjectNames(const std::string& schema) {
  if (!connection_) return {};
  // Without a schema the current user's views are read with no parameter; otherwise the all_ views
  // are filtered by owner. Without a connection, or when a query fails, the list is empty.
  const std::string sql =
      schema.empty() ? "select index_name from user_indexes union select constraint_name from user_constraints"
                     : "select index_name from all_indexes where owner = :owner union "
                       "select constraint_name from all_constraints where owner = :owner";
  try {
    return QueryTexts(connection_, sql, schema);
  } catch (const std::exception& e) {
    GlobalLogger().Log(llWarn, std::string("TOracleTableCreator: index and constraint names not readable: ") + e.what());
    return {};
  }
}

std::string TOracleTableCreator::GetFieldTypeText(const std::string& type) const {
  // With a literal type map the type text is used as given; otherwise OracleTypeInRange adjusts
  // it.
  return LiteralTypeMap() ? type : OracleTypeInRange(type);
}

std::string TOracleTableCreator::AdjustIndexName(const std::string& name) const {
  // Unquoted names hold ASCII only (others depend on the database character
  // set): each character beyond ASCII becomes one "_".
  std::string ascii;
  // Each UTF-8 lead byte becomes one underscore and continuation bytes are dropped. For example,
  // "ümlaut" becomes "_mlaut" and then "IX_mlaut", while "1st" becomes "IX_1st".
  for (unsigned char c : name)
    if (c < 0x80)
      ascii += static_cast<char>(c);
    else if ((c & 0xC0) != 0x80)
      ascii += '_';
  if (ascii.empty()) return ascii;
  const char c = ascii[0];
  if (c == '_') return "IX" + ascii;
  if ((c >= '0' && c <= '9') || c == '$' || c == '#') return "IX_" + ascii;
  return ascii;
}

std::unique_ptr<TDBHelper> TOracleTableCreator::CreateDBHelper() const { return std::make_unique<TOracleDBHelper>(); }

std::string TOracleTableCreator::NormalizeName(const std::string& name) const { return SchemaUpper(name); }

// The checks run in order: a date column always gets sysdate and any timestamp type gets
// CURRENT_TIMESTAMP, whatever the stored value is. Next, NULL in any case gives DEFAULT NULL, and
// a number(1) column maps true and false to 1 and 0.
std::string TOracleTableCreator::GetDefaultValueClause() const {
  const std::string& type = field_.FieldType;
  const std::string& value = field_.DefaultValue;
  if (type == "date") return " DEFAULT sysdate ";
  if (SchemaContains(type, "timestamp")) return " DEFAULT CURRENT_TIMESTAMP ";
  // A NULL default means no value, never the text NULL.
  if (SchemaUpper(value) == "NULL") return " DEFAULT NULL ";
  if (type == "number(1)") {
    const std::string lower = SchemaLower(value);
    if (lower == "false") return " DEFAULT 0 ";
    if (lower == "true") return " DEFAULT 1 ";
  }
  // A number default of a number column is written as a number: quoted, it
  // would be converted with the session's NLS settings. Anything else is a
  // literal.
  const std::string lower = SchemaLower(type);
  const bool numeric = lower.rfind("number", 0) == 0 || lower.rfind("float", 0) == 0 ||
                       lower.rfind("binary_", 0) == 0 || lower == "integer";
  // Example: a number(10) column with "42" gives " DEFAULT 42 ", while a varchar2 column with "42"
  // goes to the quoted clause.
  if (numeric && SchemaIsPlainNumber(value)) return " DEFAULT " + value + " ";
  return QuotedDefaultClause();
}

void TOracleTableCreator::FillDataTypes(std::vector<std::string>& types, std::string& defaultType) const {
  types = {"binary_double", "binary_float", "blob",           "clob",
           "char(255)",     "date",         "long",           "long raw",
           "nclob",         "number",       "nvarchar2(255)", "raw(2000)",
           "timestamp",     "timestamp with local time zone", "timestamp with time zone",
           "varchar2(255)"};
  // Columns whose type is not otherwise chosen become nvarchar2(255).
  defaultType = "nvarchar2(255)";
}

void TOracleTableCreator::FillLobTypes(std::vector<std::string>& types) const {
  // The types that are treated as large objects.
  types = {"blob", "clob", "long", "long raw", "nclob"};
}

}  // namespace qm
