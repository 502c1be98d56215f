/*
 * Oracle's side of table creation: it reads what the logon's server allows and turns neutral
 * column descriptions into Oracle type, default and identity text and into legal, upper-case
 * names. The server facts are the identifier length and identity support (from the compatible
 * level), the index key byte limit (from a schema's default tablespace block size) and the names
 * already taken in a schema. SetExecutor must see a connected executor first, because it fills the
 * per-connection cache. ReadExistingObjectNames then reads the key limit for a schema, and
 * MaxKeyBytes and KeyLimitNote look that limit up by the current table's schema name. Without a
 * connection every read is skipped and the defaults stay.
 */
#include "kinds/oracle/OracleTableCreator.h"

#include <algorithm>

#include "kinds/oracle/OracleDBHelper.h"
#include "log/Log.h"
#include "schema/FieldTypeMap.h"
#include "kinds/oracle/Messages.h"
#include "schema/Messages.h"
#include "schema/SchemaUtil.h"
#include "access/UniConnection.h"
#include "access/UniQuery.h"

namespace qm {

// Reads the major and minor numbers of a compatible level: "12.2.0" and "19.0.0" give 128, while
// "12.1.0" and "11.2.0.4.0" give 30. A part that does not parse counts as 0, so an unreadable
// level yields 30.
int OracleIdentifierLimit(const std::string& compatible) {
  // "12.2.0", "19.0.0", "11.2.0.4.0"
  const std::vector<std::string> parts = SchemaSplit(SchemaTrim(compatible), '.');
  const long long major = SchemaToInt(parts[0]).value_or(0);
  const long long minor = parts.size() > 1 ? SchemaToInt(parts[1]).value_or(0) : 0;
  return major > 12 || (major == 12 && minor >= 2) ? 128 : 30;
}

// Identity columns need a major number of 12 or more: "11.2.0.4.0" gives false and "12.1.0" gives
// true.
bool OracleHasIdentity(const std::string& compatible) {
  const std::vector<std::string> parts = SchemaSplit(SchemaTrim(compatible), '.');
  return SchemaToInt(parts[0]).value_or(0) >= 12;
}

// Any other block size gives 0, which ReadKeyLimit takes as no answer.
long long OracleMaxKeyBytes(long long blockSize) {
  // the limits the server names in ORA-01450 for each block size
  switch (blockSize) {
    case 2048: return 1478;
    case 4096: return 3118;
    case 8192: return 6398;
    case 16384: return 12958;
    case 32768: return 26078;
    default: return 0;
  }
}

TOracleTableCreator::TOracleTableCreator() { Initialize(); }

namespace {

// The first column of every row of a query; raises on failure.
std::vector<std::string> QueryTexts(TUniConnection* connection, const std::string& sql, const std::string& owner) {
  TUniQuery q(connection);
  q.SetSQL(sql);
  // :owner is bound only when owner is non-empty, so SQL holding that placeholder must be called
  // with a schema.
  if (!owner.empty()) q.ParamByName("owner").SetAsString(owner);
  q.Open();
  std::vector<std::string> out;
  for (; !q.Eof(); q.Next()) out.push_back(q.Fields(0).AsString());
  q.Close();
  return out;
}

}  // namespace

void TOracleTableCreator::SetExecutor(TSqlExecutor* executor) {
  TTableCreator::SetExecutor(executor);
  auto* uni = dynamic_cast<TUniSqlExecutor*>(executor);
  TUniConnection* connection = uni && uni->Connection && uni->Connection->Connected() ? uni->Connection : nullptr;
  // With the same connection as before, the cached values stay valid and no query is repeated. A
  // different or vanished connection resets all three caches to the values used without a server.
  if (connection == connection_) return;
  connection_ = connection;
  keyLimits_.clear();
  maxIdentifier_ = 30;
  identity_ = false;
  if (!connection_) return;
  // DATABASE_COMPATIBLE_LEVEL is readable by every user; v$parameter needs
  // a catalogue role. Unknown means 30.
  for (const char* sql : {"select value from database_compatible_level",
                          "select value from v$parameter where name = 'compatible'"}) {
    // The first query that returns a row wins; a failing one is logged and the next one is tried.
    try {
      const std::vector<std::string> rows = QueryTexts(connection_, sql, std::string());
      if (!rows.empty()) {
        maxIdentifier_ = OracleIdentifierLimit(rows[0]);
        identity_ = OracleHasIdentity(rows[0]);
        break;
      }
    } catch (const std::exception& e) {
      GlobalLogger().Log(llWarn, std::string(oramsg::kCompatibleUnreadable) + e.what());
    }
  }
}

void TOracleTableCreator::ReadKeyLimit(const std::string& schema) {
  // The schema's own default tablespace: USER_ views answer for the logon's
  // schema, DBA_ views (a catalogue role) for another.
  const char* own =
      "select ts.block_size from user_users u, user_tablespaces ts where ts.tablespace_name = u.default_tablespace";
  const char* ownNamed =
      "select ts.block_size from user_users u, user_tablespaces ts where ts.tablespace_name = u.default_tablespace "
      "and u.username = :owner";
  const char* other =
      "select ts.block_size from dba_users u, dba_tablespaces ts where ts.tablespace_name = u.default_tablespace "
      "and u.username = :owner";
  std::string why = oramsg::kBlockSizeNoAnswer;
  // An empty schema means the logon's own, read from the USER_ views alone. A named schema first
  // tries the USER_ views filtered by that name, which answer only for the logon's own schema, and
  // then the DBA_ views.
  for (const char* sql : schema.empty() ? std::vector<const char*>{own} : std::vector<const char*>{ownNamed, other}) {
    try {
      const std::vector<std::string> rows = QueryTexts(connection_, sql, schema);
      if (rows.empty()) continue;
      // Example: a block size of 8192 stores 6398 for this schema. An unknown size records the
      // text read and moves on to the next query.
      if (const long long limit = OracleMaxKeyBytes(SchemaToInt(rows[0]).value_or(0)); limit > 0) {
        keyLimits_[schema] = limit;
        return;
      }
      why = oramsg::kBlockSizeNoAnswer + std::string(": ") + rows[0];
    } catch (const std::exception& e) {
      why = e.what();
    }
  }
  // Reached only when no query gave a known block size. The schema then gets no entry, so
  // MaxKeyBytes falls back to kMaxKeyBytes.
  GlobalLogger().Log(llWarn, std::string(oramsg::kBlockSizeUnreadable) + why);
}

long long TOracleTableCreator::MaxKeyBytes() const {
  // The lookup uses the current table's schema name, so it finds a limit only when
  // ReadExistingObjectNames was called with exactly that spelling. Without table info the
  // empty-schema entry is used.
  const auto it = keyLimits_.find(GetTableInfo() ? GetTableInfo()->SchemaName : std::string());
  return it == keyLimits_.end() ? kMaxKeyBytes : it->second;
}

std::string TOracleTableCreator::KeyLimitNote() const {
  const auto it = keyLimits_.find(GetTableInfo() ? GetTableInfo()->SchemaName : std::string());
  // Empty when a limit was read for the schema; otherwise the note that the built-in limit was
  // assumed.
  return it == keyLimits_.end() ? std::string(oramsg::kKeyLimitAssumed) : std::string();
}

std::vector<std::string> TOracleTableCreator::ReadExistingObjectNames(const std::string& schema) {
  if (!connection_) return {};
  // Reads the key limit as a side effect, so MaxKeyBytes called before this gives the default.
  ReadKeyLimit(schema);
  // Index and constraint names come back in one list, and the union drops names that appear in
  // both.
  const std::string sql =
      schema.empty() ? "select index_name from all_indexes where owner = SYS_CONTEXT('USERENV','CURRENT_SCHEMA') "
                       "union select constraint_name from all_constraints where owner = "
                       "SYS_CONTEXT('USERENV','CURRENT_SCHEMA')"
                     : "select index_name from all_indexes where owner = :owner union "
                       "select constraint_name from all_constraints where owner = :owner";
  try {
    return QueryTexts(connection_, sql, schema);
  } catch (const std::exception& e) {
    GlobalLogger().Log(llWarn, std::string(oramsg::kObjectNamesUnreadable) + e.what());
    return {};
  }
}

std::string TOracleTableCreator::GetFieldTypeText(const std::string& type) const {
  // With LiteralTypes the type text is used as given; otherwise OracleTypeInRange adjusts it.
  std::string text = LiteralTypes() ? type : OracleTypeInRange(type);
  // Only an auto-increment column of a known table gets more than its type.
  if (!field_.AutoIncrement || !GetTableInfo()) return text;
  const std::string& last = GetTableInfo()->SequenceValue;
  if (!identity_) {
    GlobalLogger().Log(llWarn, schema_msg::SchemaWarning(
                                   GetTableInfo()->TableName,
                                   "AUTOINCREMENT of column " + field_.Name +
                                       " not carried: identity columns need a server of version 12c or later",
                                   last.empty() ? std::string() : "sqlite_sequence " + last));
    return text;
  }
  // Example: a SequenceValue of "41" gives START WITH 42. An empty or unparsable value gives 1,
  // and any result of 0 or less is raised to 1.
  const long long start = SchemaToInt(last).value_or(0) + 1;
  return text + " GENERATED BY DEFAULT AS IDENTITY (START WITH " + std::to_string(start > 0 ? start : 1) + ")";
}

// Estimates the most bytes a column of the given type takes in an index key, from the first number
// inside its parentheses.
long long TOracleTableCreator::KeyBytes(const std::string& type) const {
  const std::string t = SchemaLower(SchemaTrim(type));
  const size_t open = t.find('(');
  const std::string base = SchemaTrim(t.substr(0, open));
  long long n = 0;
  bool chars = false;
  if (open != std::string::npos) {
    const size_t close = t.find(')', open);
    const std::string inner = t.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    // Example: "varchar2(100 char)" gives inner "100 char", n = 100 and character semantics, so
    // 400 bytes (4 per character), under the 4000 cap. "char(3000)" is capped at 2000 and
    // "nvarchar2(50)" gives 100.
    n = SchemaToInt(SchemaTrim(SchemaSplit(SchemaTrim(SchemaSplit(inner, ',')[0]), ' ')[0])).value_or(0);
    chars = SchemaContains(inner, "char");
  }
  // Without parentheses n stays 0, so a bare varchar2 counts 0 bytes.
  if (base == "varchar2" || base == "varchar" || base == "char")
    return std::min<long long>(chars ? n * 4 : n, base == "char" ? 2000 : 4000);
  if (base == "nvarchar2" || base == "nchar") return std::min<long long>(n * 2, 4000);
  if (base == "raw") return n;
  if (base == "date") return 7;
  // A timestamp with any time zone clause counts 13 bytes, a plain timestamp 11.
  if (SchemaContains(base, "timestamp")) return SchemaContains(t, "time zone") ? 13 : 11;
  if (base == "binary_double") return 8;
  if (base == "binary_float") return 4;
  return 22;  // NUMBER and the rest
}

std::string TOracleTableCreator::AdjustIndexName(const std::string& name) const {
  // Unquoted names hold ASCII only (others depend on the database character
  // set): each character beyond ASCII becomes one "_".
  std::string ascii;
  // A byte below 0x80 is kept. The lead byte of a multi-byte UTF-8 character becomes "_" and its
  // continuation bytes (10xxxxxx) are dropped, so "Größe" becomes "Gr__e".
  for (unsigned char c : name)
    if (c < 0x80)
      ascii += static_cast<char>(c);
    else if ((c & 0xC0) != 0x80)
      ascii += '_';
  if (ascii.empty()) return ascii;
  const char c = ascii[0];
  // A name may not start with "_", a digit, "$" or "#": "_a" becomes "IX_a" and "9idx" becomes
  // "IX_9idx".
  if (c == '_') return "IX" + ascii;
  if ((c >= '0' && c <= '9') || c == '$' || c == '#') return "IX_" + ascii;
  return ascii;
}

std::unique_ptr<TDBHelper> TOracleTableCreator::CreateDBHelper() const { return std::make_unique<TOracleDBHelper>(); }

std::string TOracleTableCreator::GetIndexFullName(const std::string& name) const {
  const TTableInfo* info = GetTableInfo();
  const std::string schema = info ? SchemaTrim(info->SchemaName) : std::string();
  // Only the schema is quoted; the index name is used as given, so it must already be legal
  // unquoted.
  return schema.empty() ? name : Helper().QuoteName(schema) + "." + name;
}

// Oracle stores unquoted names upper-case.
std::string TOracleTableCreator::NormalizeName(const std::string& name) const { return SchemaUpper(name); }

std::string TOracleTableCreator::LegalName(const std::string& name) const {
  // Only double quotes and NUL bytes are replaced; an empty name becomes "_".
  if (name.empty()) return "_";
  std::string legal = name;
  for (char& c : legal)
    if (c == '"' || c == '\0') c = '_';
  return legal;
}

std::string TOracleTableCreator::GetDefaultValueClause() const {
  const std::string& type = field_.FieldType;
  const std::string& value = field_.DefaultValue;
  // Date and timestamp columns always default to the current time, whatever default value the
  // source gave.
  if (type == "date") return " DEFAULT sysdate ";
  if (SchemaContains(type, "timestamp")) return " DEFAULT CURRENT_TIMESTAMP ";
  // A NULL default means no value, never the text NULL.
  if (SchemaUpper(value) == "NULL") return " DEFAULT NULL ";
  // Boolean columns, held as number(1), take true and false as 1 and 0.
  if (type == "number(1)") {
    const std::string lower = SchemaLower(value);
    if (lower == "false") return " DEFAULT 0 ";
    if (lower == "true") return " DEFAULT 1 ";
  }
  // A number default of a number column is written as a number: quoted, it
  // would be converted with the session's NLS settings. Anything else is a
  // literal.
  const std::string lower = SchemaLower(type);
  // Example: type "number(10,2)" with value "3.5" gives " DEFAULT 3.5 ", while type "varchar2(10)"
  // with "3.5" goes to QuotedDefaultClause.
  const bool numeric = lower.rfind("number", 0) == 0 || lower.rfind("float", 0) == 0 ||
                       lower.rfind("binary_", 0) == 0 || lower == "integer";
  if (numeric && SchemaIsPlainNumber(value)) return " DEFAULT " + value + " ";
  return QuotedDefaultClause();
}

void TOracleTableCreator::FillDataTypes(std::vector<std::string>& types, std::string& defaultType) const {
  types = {"binary_double", "binary_float", "blob",           "clob",
           "char(255)",     "date",         "long",           "long raw",
           "nclob",         "number",       "nvarchar2(255)", "raw(2000)",
           "timestamp",     "timestamp with local time zone", "timestamp with time zone",
           "varchar2(255)"};
  // Text without a better match becomes nvarchar2(255).
  defaultType = "nvarchar2(255)";
}

void TOracleTableCreator::FillLobTypes(std::vector<std::string>& types) const {
  // The LOB and LONG types among those listed above.
  types = {"blob", "clob", "long", "long raw", "nclob"};
}

}  // namespace qm
