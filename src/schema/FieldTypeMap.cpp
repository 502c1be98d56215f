/*
 * Converts column types between the two supported database kinds, and field kinds into column
 * types, using maps built from the static tables below, one per kind in kTypeMapKinds order.
 * TDBFieldTypeMap maps a source type to a neutral name through the source kind's map, then to a
 * destination type through the destination kind's map. It then applies the destination's length
 * rules and, for Oracle targets, the server's range rules. The source and destination kinds must
 * be selected before ConvertType gives a non-empty result. SetDestKind also attaches the dialect
 * helper whose hook ConvertTypes runs last.
 */
#include "schema/FieldTypeMap.h"


#include "platform/Config.h"
#include "log/Log.h"
#include "base/DBKind.h"
#include "schema/Messages.h"
#include "schema/SchemaUtil.h"

namespace qm {

namespace {

using Pair = std::pair<const char*, const char*>;

// Source maps: database type -> neutral type.
// "long" gives "blob" and "long raw" gives "clob" on purpose: stored
// mappings rely on it.
const std::vector<Pair> kOracleSource = {
    {"binary_double", "double"}, {"binary_float", "float"}, {"long", "blob"},   {"long raw", "clob"},
    {"blob", "blob"},            {"clob", "clob"},          {"nclob", "nclob"}, {"char", "char"},
    {"nchar", "nchar"},          {"varchar2", "varchar"},   {"nvarchar2", "nvarchar"}, {"date", "datetime"},
    {"timestamp", "timestamp"},  {"number", "decimal"},     {"raw", "raw"}};
// The SQLite source map. "float" and "decimal" match the plain type
// names; the keys with a trailing blank match "float (53)" and
// "decimal (10,2)", whose base name keeps the blank before "(".
const std::vector<Pair> kSqliteSource = {
    {"integer", "bigint"}, {"int", "bigint"},    {"tinyint", "int"},     {"numeric", "numeric"},
    {"real", "real"},      {"float ", "float"},  {"decimal ", "decimal"}, {"float", "float"},
    {"decimal", "decimal"}, {"nvarchar", "nvarchar"}, {"nchar", "nchar"}, {"varchar", "varchar"},
    {"char", "char"},      {"date", "date"},     {"datetime", "datetime"}, {"text", "clob"},
    {"ntext", "nclob"},    {"clob", "clob"},     {"blob", "blob"},       {"boolean", "bit"},
    {"bit", "bit"}};

// Destination maps: neutral type -> database type, per kind in map order.
struct DestRow {
  const char* neutral;
  // Indexed by kind index: element 0 is the Oracle type and element 1 the SQLite type, matching
  // kTypeMapKinds.
  const char* types[2];
};
// Neutral name -> destination type. The "other" row is the fallback that ConvertType uses when a
// source type or neutral name has no mapping, giving varchar2 on Oracle and varchar on SQLite.
const DestRow kDestRows[] = {
    {"char", {"char", "char"}},
    {"nchar", {"nchar", "nchar"}},
    {"varchar", {"varchar2", "varchar"}},
    {"nvarchar", {"nvarchar2", "nvarchar"}},
    {"blob", {"blob", "blob"}},
    {"clob", {"clob", "clob"}},
    {"nclob", {"nclob", "ntext"}},
    {"raw", {"raw", "bit varying"}},
    {"bigint", {"number", "integer"}},
    {"int", {"number", "integer"}},
    {"bit", {"number(1)", "boolean"}},
    {"xml", {"nclob", "xml"}},
    {"date", {"date", "date"}},
    {"time", {"date", "datetime"}},
    {"datetime", {"date", "datetime"}},
    {"timestamp", {"timestamp", "datetime"}},
    {"real", {"number", "real"}},
    {"double", {"number", "real"}},
    {"decimal", {"number", "numeric"}},
    {"float", {"number", "real"}},
    {"numeric", {"number", "numeric"}},
    {"money", {"number", "numeric"}},
    {"other", {"varchar2", "varchar"}},
};

// Field kind maps: field kind key -> database type, per kind in map order.
const DestRow kKindRows[] = {
    {"integer", {"number", "integer"}},
    {"largeint", {"number", "bigint"}},
    {"bytes", {"blob", "string"}},
    {"boolean", {"number(1)", "boolean"}},
    {"string", {"varchar2(255)", "varchar(255)"}},
    {"datetime", {"date", "datetime"}},
    {"date", {"date", "date"}},
    {"time", {"date", "time"}},
    {"timestamp", {"timestamp", "timestamp"}},
    {"float", {"number", "double"}},
    {"blob", {"blob", "blob"}},
    {"widestring", {"nvarchar2(255)", "vargraphic(255)"}},
    {"memo", {"clob", "text"}},
    {"unknown", {"varchar2(255)", "varchar(255)"}},
};
// Large-object kinds: text kinds take the "memo" column type, binary kinds
// the "blob" one, so long values never land in a short character column.
const char* const kTextLobKinds[] = {"widememo", "fmtmemo", "oraclob"};
const char* const kBinaryLobKinds[] = {"orablob", "varbytes", "graphic"};

}  // namespace

// Hands a name=type list to a dialect helper's type-list hook and takes back
// what it changed.
void ApplyTypeListHook(const TDBHelper& helper, TNameValueList& list) {
  std::vector<std::string> lines;
  lines.reserve(list.Count());
  // Flattens each entry to "name=type", the line form the hook works on.
  for (const auto& e : list.Entries()) lines.push_back(e.first + "=" + e.second);
  const std::vector<std::string> before = lines;
  helper.AdjustCreateTableList(lines);
  // When the hook changed nothing, the list is left as it was and is not rebuilt.
  if (lines == before) return;
  TNameValueList rebuilt;
  for (const auto& line : lines) {
    // Splits at the first '=', so a type that contains '=' keeps everything after it. A line
    // without '=' becomes a name with an empty type.
    const size_t p = line.find('=');
    if (p == std::string::npos)
      rebuilt.Add(line, std::string());
    else
      rebuilt.Add(line.substr(0, p), line.substr(p + 1));
  }
  // Replaces the whole list, so entries the hook added, removed or reordered all take effect.
  list = rebuilt;
}

namespace {

void Fill(TNameValueList& map, const std::vector<Pair>& pairs) {
  for (const auto& p : pairs) map.SetValue(p.first, p.second);
}

}  // namespace

// Off unless the setting is present and set; the default text is "0".
bool LiteralTypeMap(const TAppConfig& config) { return ReadFlag(config.Value("DBImport", "LiteralTypeMap", "0")); }

// On by default; the default text is "1".
bool TextTypesFromData(const TAppConfig& config) { return ReadFlag(config.Value("DBImport", "TextTypesFromData", "1")); }

// Example: "VARCHAR2(100 BYTE)" is lowered to "varchar2(100 byte)", its first argument is cut to
// "100", and the result is "varchar2(100 char)".
std::string OracleTypeInRange(const std::string& type) {
  const std::string t = SchemaLower(SchemaTrim(type));
  const size_t open = t.find('(');
  const size_t close = t.rfind(')');
  // Without a well-formed "(...)" the original text comes back unchanged, including its case.
  if (open == std::string::npos || close == std::string::npos || close < open) return type;
  const std::string base = SchemaTrim(t.substr(0, open));
  const std::vector<std::string> args = SchemaSplit(t.substr(open + 1, close - open - 1), ',');
  // The length without a BYTE/CHAR qualifier.
  std::string first = SchemaTrim(args[0]);
  const size_t blank = first.find(' ');
  if (blank != std::string::npos) first = first.substr(0, blank);
  // A length that is not an integer, such as "max", leaves the type unchanged.
  const std::optional<long long> n = SchemaToInt(first);
  if (!n) return type;
  const std::string len = std::to_string(*n);
  // Example: varchar2(5000) becomes clob, while varchar2(4000) becomes varchar2(4000 char).
  if (base == "varchar2" || base == "varchar") return *n > 4000 ? "clob" : "varchar2(" + len + " char)";
  if (base == "char" || base == "character") {
    // Example: char(3000) skips this branch and becomes varchar2(3000 char); char(5000) becomes
    // clob.
    if (*n <= 2000) return "char(" + len + " char)";
    return *n <= 4000 ? "varchar2(" + len + " char)" : "clob";
  }
  if (base == "nvarchar2") return *n > 2000 ? "nclob" : type;
  if (base == "nchar") {
    if (*n <= 1000) return type;
    // Example: nchar(1500) becomes nvarchar2(1500); nchar(2500) becomes nclob.
    return *n <= 2000 ? "nvarchar2(" + len + ")" : "nclob";
  }
  if (base == "raw") return *n > 2000 ? "blob" : type;
  if (base == "number" || base == "numeric" || base == "decimal") {
    const long long scale = args.size() > 1 ? SchemaToInt(SchemaTrim(args[1])).value_or(0) : 0;
    // Example: number(40) and number(10,200) both become a bare "number", while number(10,2) is
    // kept.
    if (*n < 1 || *n > 38 || scale < -84 || scale > 127) return "number";
  }
  return type;
}

int TypeMapKindIndex(const std::string& kindKey) {
  // Linear search by exact, case-sensitive key.
  for (int i = 0; i < kTypeMapKindCount; ++i)
    if (kindKey == kTypeMapKinds[i]) return i;
  return -1;
}

// ---------------------------------------------------------------------------
// TDBFieldTypeMap

TDBFieldTypeMap::TDBFieldTypeMap() {
  // Must list the source tables in the same order as kTypeMapKinds, because the index k selects
  // the kind.
  const std::vector<Pair>* sources[kTypeMapKindCount] = {&kOracleSource, &kSqliteSource};
  for (int k = 0; k < kTypeMapKindCount; ++k) Fill(sourceMaps_[k], *sources[k]);
  for (int k = 0; k < kTypeMapKindCount; ++k)
    for (const auto& row : kDestRows) destMaps_[k].SetValue(row.neutral, row.types[k]);
}

TDBFieldTypeMap::~TDBFieldTypeMap() = default;

void TDBFieldTypeMap::SetSourceDBType(const std::string& name) {
  sourceDBType_ = name;
  sourceKey_ = TypeMapKindKey(name);
  const int k = TypeMapKindIndex(sourceKey_);
  // A name without maps changes the stored name and key but keeps the map selected before, or
  // none.
  if (k >= 0) sourceMap_ = &sourceMaps_[k];
}

void TDBFieldTypeMap::SetDestDBType(const std::string& name) {
  destDBType_ = name;
  destKey_ = TypeMapKindKey(name);
  const int k = TypeMapKindIndex(destKey_);
  if (k >= 0) destMap_ = &destMaps_[k];
  // Drops any dialect helper, so conversion after this call runs no type-list hook until
  // SetDestKind sets a new one.
  destHelper_.reset();
}

void TDBFieldTypeMap::SetDestKind(const DatabaseKind& kind) {
  // Must come before the helper is assigned, because SetDestDBType resets destHelper_.
  SetDestDBType(kind.Name());
  destHelper_ = kind.NewDialect();
  // Overrides any earlier SetLiteralTypes with the kind's own setting.
  literalTypes_ = LiteralTypeMap(kind.Config());
}

std::string TDBFieldTypeMap::GetBaseTypeName(const std::string& type) {
  std::string t = SchemaLower(SchemaTrim(type));
  // Example: "VARCHAR(50)" gives "varchar". "nvarchar(max)" is kept whole. "float (53)" gives
  // "float " with its blank, which is why the SQLite map has keys with a trailing blank.
  if (SchemaContains(t, "(") && !SchemaContains(t, "(max)")) t = t.substr(0, t.find('('));
  return t;
}

namespace {
bool IsVarcharWithLength(const std::string& t) {
  return SchemaContains(t, "varchar") && SchemaContains(t, "(") && SchemaContains(t, ")");
}
// Text between the first "(" and the next ")".
std::string Parenthesised(const std::string& t) {
  const size_t a = t.find('(');
  if (a == std::string::npos) return std::string();
  const size_t b = t.find(')', a + 1);
  if (b == std::string::npos) return std::string();
  // Example: "decimal(10,2)" gives "10,2". Without both parentheses the result is empty.
  return t.substr(a + 1, b - a - 1);
}
}  // namespace

std::string SqliteColumnOracleType(const std::string& declared) {
  const std::string t = SchemaLower(SchemaTrim(declared));
  // No declared type, or ANY (a STRICT table's way to say it): any value may
  // be there; text, sized from the data.
  if (t.empty() || t == "any") return "clob";
  // With no "(" the base is the whole lowered text.
  const std::string base = SchemaTrim(t.substr(0, t.find('(')));
  // SQLite's affinity rules, in their order.
  if (SchemaContains(t, "int")) {
    if (base == "tinyint") return "number(3)";
    if (base == "smallint" || base == "int2") return "number(5)";
    if (base == "mediumint") return "number(7)";
    return "number(19)";
  }
  // Text affinity gives an empty result, telling ConvertType to size the type through its maps
  // instead.
  if (SchemaContains(t, "char") || SchemaContains(t, "clob") || SchemaContains(t, "text")) return std::string();
  if (SchemaContains(t, "blob")) return "blob";
  if (SchemaContains(t, "real") || SchemaContains(t, "floa") || SchemaContains(t, "doub")) return "number";
  // Numeric affinity: the declared name says more.
  if (base == "numeric" || base == "decimal" || base == "number") {
    const std::vector<std::string> args = SchemaSplit(Parenthesised(t), ',');
    const std::optional<long long> precision = SchemaToInt(SchemaTrim(args[0]));
    if (!precision) return "number";
    const long long scale = args.size() > 1 ? SchemaToInt(SchemaTrim(args[1])).value_or(0) : 0;
    // Example: "numeric(10,2)" gives number(10,2), which is in range and kept; "decimal(50)" gives
    // number(50,0), which falls back to "number".
    return OracleTypeInRange("number(" + std::to_string(*precision) + "," + std::to_string(scale) + ")");
  }
  if (base == "boolean" || base == "bool" || base == "bit") return "number(1)";
  if (base == "date") return "date";
  if (base == "datetime" || base.rfind("timestamp", 0) == 0) return "timestamp";
  if (base == "time") return "varchar2(255 char)";
  // Any remaining declared name has numeric affinity under SQLite's rules.
  return "number";
}

std::string TDBFieldTypeMap::ConvertType(const std::string& sourceType) const {
  // Empty until both a source map and a destination map are selected.
  if (!sourceMap_ || !destMap_) return std::string();
  if (sourceKey_ == "sqlite" && destKey_ == "oracle" && !literalTypes_) {
    const std::string type = SqliteColumnOracleType(sourceType);
    // An empty result, which text types give, falls through to the map-based path below.
    if (!type.empty()) {
      GlobalLogger().Info(std::string(schema_msg::kConvertType) + sourceDBType_ + " " + sourceType +
                          schema_msg::kArrow + destDBType_ + " " + type);
      return type;
    }
  }
  const std::string base = GetBaseTypeName(sourceType);
  std::string suffix;
  {
    const size_t p = base.empty() ? std::string::npos : sourceType.find(base);
    // The suffix is whatever follows the base name in the raw type. Example: "varchar(300)" has
    // base "varchar" and suffix "(300)".
    if (p != std::string::npos) suffix = sourceType.substr(p + base.size());
  }
  std::string neutral;
  if (!sourceMap_->Contains(base)) {
    // Unknown source types map through the destination's "other" row.
    neutral = "other";
  } else if (sourceKey_ == "sqlite") {
    if (!SchemaContains(sourceType, "varchar")) {
      neutral = sourceMap_->Value(base);
    } else {
      const long long n = SchemaToInt(Parenthesised(suffix)).value_or(0);
      // Oracle targets keep a declared length up to what VARCHAR2 holds.
      const bool keepLength = destKey_ == "oracle" && !literalTypes_ && n <= 4000;
      if (n >= 256 && !keepLength) {
        neutral = "clob";
        suffix.clear();
      }
    }
  } else if (sourceKey_ == "oracle") {
    // Example: number(10,0) becomes bigint without a suffix, which maps to "number" on Oracle and
    // "integer" on SQLite.
    if (base == "number" && (SchemaContains(suffix, ",0") || suffix == "(,)")) {
      neutral = "bigint";
      suffix.clear();
    } else if (base == "timestamp") {
      neutral = sourceMap_->Value(base);
      // Precision is dropped, so "timestamp(6)" maps to a bare timestamp.
      suffix.clear();
    } else {
      neutral = sourceMap_->Value(base);
    }
  } else {
    neutral = sourceMap_->Value(base);
  }

  std::string result = destMap_->Value(neutral);
  if (result.empty()) result = destMap_->Value("other");
  if (suffix == "(,)") suffix.clear();
  // A zero length is replaced by 255 before the length rules run.
  if (suffix == "(0)") suffix = "(255)";
  // Example: Oracle "varchar2(100)" to SQLite goes varchar2 -> varchar -> "varchar(100)", which
  // the length rules keep.
  result = AdjustTypeLength(SchemaTrim(result + suffix));
  GlobalLogger().Info(std::string(schema_msg::kConvertType) + sourceDBType_ + " " + sourceType + schema_msg::kArrow +
                      destDBType_ + " " + result);
  return result;
}

std::string TDBFieldTypeMap::AdjustTypeLength(const std::string& type) const {
  static const char* const kBare[] = {"varchar", "varchar2", "nvarchar", "nvarchar2", "char", "nchar"};
  for (const char* b : kBare)
    if (type == b) return type + "(255)";
  long long value = 0;
  const bool varcharLen = IsVarcharWithLength(type);
  if (varcharLen) {
    const std::string inner = Parenthesised(type);
    if (auto v = SchemaToInt(inner)) {
      value = *v;
    } else if (SchemaUpper(inner) != "MAX") {
      // A length that is neither an integer nor MAX is replaced. Example: "varchar(abc)" becomes
      // "varchar(255)".
      return type.substr(0, type.find('(')) + "(255)";
    }
  }
  if (destKey_ == "oracle") {
    if (!literalTypes_) return OracleTypeInRange(type);
    // In literal mode only lengths over 2,000 change. Example: varchar2(3000) becomes clob and
    // nvarchar2(3000) becomes nclob.
    if (varcharLen && value > 2000) return SchemaContains(type, "nvarchar2") ? "nclob" : "clob";
  }
  return type;
}

std::string TDBFieldTypeMap::AdjustSameKindType(const std::string& type) const {
  // Between two Oracle databases only "number(,)" changes, becoming "number".
  if (destKey_ == "oracle") return type == "number(,)" ? "number" : type;
  return type;
}

TNameValueList TDBFieldTypeMap::ConvertTypes(const TNameValueList& list) const {
  TNameValueList out;
  // Kinds are compared by their names, not their keys. Converted lists go through the destination
  // helper's hook when SetDestKind has set one; same-kind lists never do.
  if (sourceDBType_ != destDBType_) {
    for (const auto& e : list.Entries()) out.Add(e.first, ConvertType(e.second));
    if (destHelper_) ApplyTypeListHook(*destHelper_, out);
  } else {
    for (const auto& e : list.Entries()) out.Add(e.first, AdjustSameKindType(e.second));
  }
  return out;
}

// ---------------------------------------------------------------------------
// TFieldKindTypeMap

TFieldKindTypeMap::TFieldKindTypeMap() {
  for (int k = 0; k < kTypeMapKindCount; ++k) {
    for (const auto& row : kKindRows) maps_[k].SetValue(row.neutral, row.types[k]);
    const std::string memo = maps_[k].Value("memo");
    const std::string blob = maps_[k].Value("blob");
    // Copies the same kind's memo and blob values. Example: "widememo" becomes clob on Oracle and
    // text on SQLite.
    for (const char* key : kTextLobKinds) maps_[k].SetValue(key, memo);
    for (const char* key : kBinaryLobKinds) maps_[k].SetValue(key, blob);
  }
}

void TFieldKindTypeMap::SetDBType(const std::string& name) {
  dbType_ = name;
  const int k = TypeMapKindIndex(TypeMapKindKey(name));
  // A name without maps keeps the map selected before.
  if (k >= 0) current_ = &maps_[k];
}

std::string TFieldKindTypeMap::FieldKindToDBType(const std::string& fieldKindName) const {
  if (!current_) return std::string();
  // Lowers the name and removes every "ft". Example: "ftWideString" gives "widestring".
  const std::string key = SchemaReplaceAll(SchemaLower(fieldKindName), "ft", "");
  std::string result;
  const std::string& def = defaultString_;
  // The configured default applies only to the "string" kind, not to "widestring".
  if (key == "string" && !def.empty())
    result = def;
  else
    result = current_->Value(key);
  // Kinds missing from the map take the "unknown" row: varchar2(255) on Oracle, varchar(255) on
  // SQLite.
  if (result.empty()) result = current_->Value("unknown");
  return result;
}

}  // namespace qm
