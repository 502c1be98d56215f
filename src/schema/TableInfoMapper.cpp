#include "schema/TableInfoMapper.h"

#include <algorithm>

#include "log/Exception.h"
#include "log/Log.h"
#include "schema/Messages.h"
#include "schema/OracleFromSqlite.h"
#include "schema/SchemaUtil.h"
#include "schema/TextTypeInference.h"

namespace qm {

namespace {

// Rows read for every candidate column before the columns not yet settled
// are read to the end.
constexpr int64_t kTextTypeSampleRows = 1000;

// Removes one level of quotes: a text that begins with the quote and ends at
// its matching closing quote loses both, doubled quotes inside become one; a
// text with more after its closing quote is cut to the quoted part; any
// other text is returned unchanged.
std::string RemoveOneQuoteLevel(const std::string& s, char q) {
  if (s.empty() || s[0] != q) return s;
  std::string out;
  size_t i = 1;
  while (i < s.size()) {
    if (s[i] == q) {
      if (i + 1 < s.size() && s[i + 1] == q) {
        out += q;
        i += 2;
        continue;
      }
      return out;  // closing quote (anything after it is dropped)
    }
    out += s[i++];
  }
  return s;  // no closing quote
}

}  // namespace

std::string TTableInfoMapper::DequoteText(const std::string& text, char quote) {
  std::string r = RemoveOneQuoteLevel(text, quote);
  if (!r.empty()) {
    const bool begins = r.front() == quote;
    const bool ends = r.back() == quote;
    if (begins && !ends)
      r.erase(0, 1);
    else if (ends && !begins)
      r.pop_back();
  }
  if (r.size() == 2 && r[0] == quote && r[1] == quote) r.clear();
  return r;
}

std::string TTableInfoMapper::SimplifyDefaultValue(const std::string& value) {
  std::string r = value;
  // The bracket rules unwrap expressions such as ((0)); they never look
  // inside a quoted literal.
  const bool quoted = !SchemaTrim(value).empty() && SchemaTrim(value)[0] == '\'';
  if (!quoted) {
    if (!SchemaContains(r, "()") && SchemaContains(r, "(") && SchemaContains(r, ")")) {
      const size_t a = r.find('(');
      const size_t b = r.find(')', a + 1);
      r = b == std::string::npos ? r.substr(a + 1) : r.substr(a + 1, b - a - 1);
    }
    if (SchemaContains(r, "(")) r = r.substr(r.find('(') + 1);
  }
  if (SchemaContains(r, "::")) {
    if (SchemaContains(r, "seq"))
      r.clear();
    else
      r = r.substr(0, r.find("::"));
  }
  // A national literal N'...' loses its N; any other N stays.
  {
    const std::string t = SchemaTrim(r);
    if (t.size() >= 2 && t[0] == 'N' && t[1] == '\'') r = t.substr(1);
  }
  r = RemoveOneQuoteLevel(r, '\'');
  GlobalLogger().Debug(std::string(schema_msg::kSimplifyDefault) + value + schema_msg::kArrow + r);
  return r;
}

void TTableInfoMapper::SetKinds(const std::string& sourceKind, const DatabaseKind& destKind) {
  sourceKind_ = sourceKind;
  destKind_ = destKind.Name();
  destKindObject_ = &destKind;
  literalTypes_ = LiteralTypeMap(destKind.Config());
  sourceKey_ = TypeMapKindKey(sourceKind_);
  destKey_ = TypeMapKindKey(destKind_);
}

std::unique_ptr<TTableInfo> TTableInfoMapper::Map(const std::string& sourceKind, const std::string& sourceSchema,
                                                  const std::string& sourceTable, const DatabaseKind& destKind,
                                                  const std::string& destSchema, const std::string& destTable) {
  GlobalLogger().Debug(std::string(schema_msg::kMapperMap) + sourceKind + " " + sourceSchema + "." + sourceTable +
                       " to " + destKind.Name() + " " + destSchema + "." + destTable);
  SetKinds(sourceKind, destKind);
  if (!source_) throw Exception(schema_msg::kNoSourceDictionary);
  std::unique_ptr<TTableInfo> info = source_(sourceSchema, sourceTable);
  if (!info) throw Exception(schema_msg::kNoTableDescription + sourceSchema + "." + sourceTable);
  info->SchemaName = destSchema;
  info->TableName = destTable;
  // An SQLite table for Oracle: what its own statement says that Oracle
  // does not carry is named, and its defaults are translated below.
  const bool oracleFromSqlite = sourceKey_ == "sqlite" && destKey_ == "oracle" && !literalTypes_;
  TNameValueList sourceDefaults;
  std::vector<std::string> checks;
  if (oracleFromSqlite) {
    for (const auto& line : OracleSchemaLosses(sourceTable, *info)) GlobalLogger().Log(llWarn, line);
    checks = SqliteCheckClauses(*info);
    sourceDefaults = info->DefaultValues;
    // A BOOLEAN holds 0 and 1 only, as SQLite's TRUE and FALSE are.
    for (const auto& name : info->FieldNames) {
      const std::string t = SchemaLower(SchemaTrim(info->FieldTypes.Value(name)));
      const std::string base = SchemaTrim(t.substr(0, t.find('(')));
      if (base == "boolean" || base == "bool") info->FlagColumns.push_back(name);
    }
  }
  // The source's own statements serve a target of the same kind only.
  if (KindsDiffer()) {
    info->CreateSql.clear();
    info->IndexSql.clear();
  }
  ConvertDefaultValuesBySourceDBType(*info);
  ConvertFieldTypes(*info);
  inferredDates_.Clear();
  if (destKey_ == "oracle" && KindsDiffer() && !literalTypes_ && valueScan_)
    TypeTextColumnsFromValues(*info, sourceSchema, sourceTable);
  if (destKey_ == "oracle" && KindsDiffer() && !literalTypes_ && textLengths_)
    SizeTextColumns(*info, sourceSchema, sourceTable);
  if (oracleFromSqlite && valueScan_) KeepEmptyTextsLoadable(*info, sourceSchema, sourceTable);
  AdjustDestFieldTypes(*info);
  ConvertDefaultValuesByDestDBType(*info);
  if (oracleFromSqlite) {
    for (const auto& [column, raw] : sourceDefaults.Entries()) {
      if (SchemaTrim(raw).empty()) continue;
      std::string sql;
      if (OracleDefaultFromSqlite(raw, info->FieldTypes.Value(column), sql)) {
        info->DefaultSql.SetValue(column, sql);
      } else {
        info->DefaultValues.Remove(column);
        GlobalLogger().Log(llWarn, schema_msg::SchemaWarning(sourceTable, "the default of column " + column +
                                                                             " has no " + info->FieldTypes.Value(column) +
                                                                             " form, not carried",
                                                             "DEFAULT " + raw));
      }
    }
  }
  // CHECK clauses over the columns' Oracle types: translated, or named.
  for (const auto& clause : checks) {
    std::vector<TCheckPiece> condition;
    std::string why;
    if (OracleCheckFromSqlite(clause, *info, condition, &why))
      info->Checks.push_back(std::move(condition));
    else
      GlobalLogger().Log(llWarn, schema_msg::SchemaWarning(sourceTable, schema_msg::CheckNotCarried(why), clause));
  }
  RemoveLobIndexes(*info);
  return info;
}

void TTableInfoMapper::ConvertDefaultValuesBySourceDBType(TTableInfo& info) const {
  TNameValueList& defaults = info.DefaultValues;
  for (int i = defaults.Count() - 1; i >= 0; --i) {
    if (i >= defaults.Count()) continue;
    const std::string name = defaults.Name(i);
    const std::string before = defaults.ValueAt(i);
    const std::string simplified = SimplifyDefaultValue(before);
    defaults.SetValue(name, simplified);
    if (!KindsDiffer()) continue;
    const std::string type = info.FieldTypes.Value(name);
    if (sourceKey_ == "sqlite") {
      if (type == "boolean" && !simplified.empty()) {
        // A number means what it says; a NULL default stays NULL.
        if (SchemaLower(simplified) == "null") {
        } else if (SchemaIsPlainNumber(SchemaTrim(simplified))) {
          defaults.SetValue(name, ReadFlag(simplified) ? "1" : "0");
        } else {
          defaults.SetValue(name, SchemaContains(SchemaLower(before), "t") ? "1" : "0");
        }
      }
    }
    const std::string now = defaults.Value(name);
    if (now != before)
      GlobalLogger().Debug(std::string(schema_msg::kDefaultsBySource) + before + schema_msg::kArrow + now);
  }
}

void TTableInfoMapper::ConvertFieldTypes(TTableInfo& info) {
  typeMap_.SetSourceDBType(sourceKind_);
  if (destKindObject_)
    typeMap_.SetDestKind(*destKindObject_);
  else
    typeMap_.SetDestDBType(destKind_);
  TNameValueList types = info.FieldTypes;
  // A column declared without a type has no entry (an empty value is none);
  // from SQLite to Oracle it still gets its type by the affinity rules (text
  // sized from its data), not the target's default text type.
  if (sourceKey_ == "sqlite" && destKey_ == "oracle" && !literalTypes_) {
    types.Clear();
    for (const auto& name : info.FieldNames) types.Add(name, info.FieldTypes.Value(name));
  }
  TNameValueList converted = typeMap_.ConvertTypes(types);
  info.FieldTypes.Clear();
  for (const auto& e : converted.Entries()) info.FieldTypes.Add(e.first, e.second);
}

void TTableInfoMapper::AdjustDestFieldTypes(TTableInfo& info) const {
  if (!KindsDiffer()) return;
  TNameValueList& types = info.FieldTypes;
  for (int i = 0; i < types.Count(); ++i) {
    const std::string name = types.Name(i);
    std::string type = types.ValueAt(i);
    if (ReadFlag(info.AutoIncrements.Value(name)) && type == "numeric(18,0)") type = "bigint";
    if (type != types.ValueAt(i)) types.SetValue(name, type);
  }
}

void TTableInfoMapper::ConvertDefaultValuesByDestDBType(TTableInfo& info) const {
  if (!KindsDiffer()) return;
  TNameValueList& defaults = info.DefaultValues;
  for (int i = defaults.Count() - 1; i >= 0; --i) {
    if (i >= defaults.Count()) continue;
    const std::string name = defaults.Name(i);
    const std::string old = defaults.ValueAt(i);
    const std::string type = info.FieldTypes.Value(name);
    if (defaults.Contains(name) && SchemaLower(old) == "null") {
      if (SchemaContains(type, "int"))
        defaults.SetValue(name, "0");
      else
        defaults.Remove(name);
    }
    const std::string now = defaults.Value(name);
    if (now != old) GlobalLogger().Debug(std::string(schema_msg::kDefaultsByDest) + old + schema_msg::kArrow + now);
  }
}

long long TTableInfoMapper::TidyLength(long long n, long long max) {
  for (long long step = 10;; step *= 10)
    for (long long m : {1, 2, 5}) {
      const long long candidate = step * m;
      if (candidate >= max) return max;
      if (candidate >= n) return candidate;
    }
}

namespace {

bool IsTextLob(const std::string& type) { return type == "clob" || type == "nclob"; }

// Columns of the table's keys and indexes.
std::vector<std::string> KeyAndIndexColumns(const TTableInfo& info) {
  std::vector<std::string> out;
  for (const auto& e : info.PrimaryKeys.Entries())
    if (ReadFlag(e.second)) out.push_back(e.first);
  for (const auto& e : info.IndexFields.Entries())
    for (const auto& c : SchemaSplit(e.second, ','))
      if (!SchemaTrim(c).empty()) out.push_back(SchemaTrim(c));
  return out;
}

}  // namespace

void TTableInfoMapper::SizeTextColumns(TTableInfo& info, const std::string& sourceSchema,
                                       const std::string& sourceTable) const {
  std::vector<std::string> columns;
  for (const auto& name : info.FieldNames)
    if (IsTextLob(info.FieldTypes.Value(name))) columns.push_back(name);
  if (columns.empty()) return;
  const std::vector<TTextLength> lengths = textLengths_(sourceSchema, sourceTable, columns);
  const std::vector<std::string> keyColumns = KeyAndIndexColumns(info);
  for (size_t i = 0; i < columns.size() && i < lengths.size(); ++i) {
    const std::string& name = columns[i];
    const TTextLength& len = lengths[i];
    const bool national = info.FieldTypes.Value(name) == "nclob";
    if (!len.Known) continue;  // the dictionary cannot tell: a LOB stays
    bool keyColumn = false;
    for (const auto& k : keyColumns) keyColumn = keyColumn || SchemaSameText(k, name);
    if (len.Blobs > 0 && len.Blobs == len.Values && !keyColumn) {
      // Only blobs (a column without a type that holds bytes): a BLOB keeps them.
      info.FieldTypes.SetValue(name, "blob");
      continue;
    }
    if (len.Chars < 0 && len.Bytes < 0) {
      // No value to size from: the declared default length.
      info.FieldTypes.SetValue(name, national ? "nvarchar2(255)" : "varchar2(255 char)");
      continue;
    }
    // NVARCHAR2 holds 2,000 UTF-16 units: one per character and one more per
    // character beyond the BMP (four UTF-8 bytes, three more than the least).
    const long long units = len.Chars + std::max(0LL, len.Bytes - len.Chars) / 3;
    auto noteBlobs = [&] {
      if (len.Blobs > 0)
        GlobalLogger().Log(llWarn, schema_msg::BlobsAmongOtherValues(info.TableName, name, len.Blobs, len.Values,
                                                                     info.FieldTypes.Value(name)));
    };
    if (national && units <= 2000) {
      info.FieldTypes.SetValue(name, "nvarchar2(" + std::to_string(TidyLength(std::max(units, 1LL), 2000)) + ")");
      noteBlobs();
    } else if (!national && len.Bytes <= 4000) {
      info.FieldTypes.SetValue(name,
                               "varchar2(" + std::to_string(TidyLength(std::max(len.Chars, 1LL), 4000)) + " char)");
      noteBlobs();
    } else {
      noteBlobs();
      for (const auto& k : keyColumns)
        if (SchemaSameText(k, name))
          throw Exception(schema_msg::kLobKeyColumn + name + " (" + std::to_string(len.Bytes) + " bytes)");
    }
  }
}

void TTableInfoMapper::TypeTextColumnsFromValues(TTableInfo& info, const std::string& sourceSchema,
                                                 const std::string& sourceTable) {
  // Key columns stay as they are: a relation from or to another table needs
  // the same type on both sides, and that table's values are not read here.
  std::vector<std::string> keys;
  for (const auto& e : info.PrimaryKeys.Entries())
    if (ReadFlag(e.second)) keys.push_back(e.first);
  for (const auto& e : info.IndexFields.Entries())
    if (SchemaSameText(info.IndexTypes.Value(e.first), "UNIQUE"))
      for (const auto& c : SchemaSplit(e.second, ',')) keys.push_back(SchemaTrim(c));
  for (const auto& fk : info.ForeignKeys) keys.insert(keys.end(), fk.Columns.begin(), fk.Columns.end());
  auto isKey = [&keys](const std::string& name) {
    for (const auto& k : keys)
      if (SchemaSameText(k, name)) return true;
    return false;
  };
  std::vector<std::string> columns;
  for (const auto& name : info.FieldNames) {
    const std::string t = SchemaLower(info.FieldTypes.Value(name));
    const bool text = IsTextLob(t) || t.rfind("varchar2(", 0) == 0 || t.rfind("nvarchar2(", 0) == 0;
    // A default is text the new type might not read.
    if (text && !info.DefaultValues.Contains(name) && !isKey(name)) columns.push_back(name);
  }
  if (columns.empty()) return;
  TTextTypeInference inference(columns.size());
  // The first rows settle most columns (a name is neither a date nor a
  // number from its first value on); only the others are read to the end,
  // from the first row again (a value seen twice changes nothing).
  if (!valueScan_(sourceSchema, sourceTable, columns, kTextTypeSampleRows,
                  [&inference](size_t column, std::string_view value) { inference.Add(column, value); }))
    return;
  std::vector<size_t> open;
  std::vector<std::string> openNames;
  for (size_t i = 0; i < columns.size(); ++i)
    if (!inference.Settled(i)) {
      open.push_back(i);
      openNames.push_back(columns[i]);
    }
  if (!open.empty() &&
      !valueScan_(sourceSchema, sourceTable, openNames, 0,
                  [&inference, &open](size_t column, std::string_view value) { inference.Add(open[column], value); }))
    return;
  for (size_t i = 0; i < columns.size(); ++i) {
    const TInferredTextType r = inference.Result(i);
    if (r.Type.empty()) continue;
    GlobalLogger().Info(schema_msg::kTextColumnTyped + r.Type + ": " + columns[i] +
                        (r.DateFormat.empty() ? std::string() : " (" + r.DateFormat + ")"));
    info.FieldTypes.SetValue(columns[i], r.Type);
    if (!r.DateFormat.empty()) inferredDates_.SetValue(columns[i], r.DateFormat);
  }
}

void TTableInfoMapper::KeepEmptyTextsLoadable(TTableInfo& info, const std::string& sourceSchema,
                                              const std::string& sourceTable) const {
  // Oracle stores '' as NULL: a NOT NULL text column that holds '' would
  // refuse those rows.
  std::vector<std::string> columns;
  for (const auto& name : info.FieldNames) {
    const std::string t = SchemaLower(info.FieldTypes.Value(name));
    const bool text = SchemaContains(t, "char") || t == "clob" || t == "nclob";
    if (text && ReadFlag(info.NotNulls.Value(name))) columns.push_back(name);
  }
  if (columns.empty()) return;
  std::vector<bool> empty(columns.size(), false);
  if (!valueScan_(sourceSchema, sourceTable, columns, 0,
                  [&empty](size_t column, std::string_view value) {
                    if (value.empty()) empty[column] = true;
                  }))
    return;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!empty[i]) continue;
    const bool key = ReadFlag(info.PrimaryKeys.Value(columns[i]));
    if (!key) info.NotNulls.SetValue(columns[i], "0");
    GlobalLogger().Log(llWarn, schema_msg::SchemaWarning(
                                   sourceTable,
                                   "column " + columns[i] + " is NOT NULL and holds empty texts, which Oracle stores as NULL: " +
                                       (key ? std::string("it is a key column, so those rows will be refused")
                                            : std::string("created without NOT NULL")),
                                   std::string()));
  }
}

void TTableInfoMapper::RemoveLobIndexes(TTableInfo& info) const {
  if (destKey_ == "oracle" && KindsDiffer() && !literalTypes_) {
    // No key or index over a LOB column: the server refuses the table or the
    // index. Every column of an index counts, and a key with a LOB column is
    // dropped whole (a key is never kept over part of its columns).
    auto isLob = [&](const std::string& column) {
      const std::string t = SchemaLower(info.FieldTypes.Value(SchemaTrim(column)));
      return t == "blob" || t == "clob" || t == "nclob" || t == "long" || t == "long raw";
    };
    for (int i = info.IndexFields.Count() - 1; i >= 0; --i) {
      const std::string index = info.IndexFields.Name(i);
      for (const auto& c : SchemaSplit(info.IndexFields.ValueAt(i), ','))
        if (isLob(c)) {
          GlobalLogger().Log(llWarn, schema_msg::kLobIndexSkipped + index + " (" + SchemaTrim(c) + ")");
          GlobalLogger().Log(llWarn, schema_msg::SchemaWarning(info.TableName, "index " + index + " over the LOB column " +
                                                                                   SchemaTrim(c) + ", not carried",
                                                               std::string()));
          info.IndexFields.Remove(index);
          info.IndexTypes.Remove(index);
          break;
        }
    }
    std::string lobKey;
    const std::vector<TNameValueList::Entry> keys = info.PrimaryKeys.Entries();
    for (const auto& e : keys)
      if (ReadFlag(e.second) && isLob(e.first)) lobKey = e.first;
    if (!lobKey.empty()) {
      GlobalLogger().Log(llWarn, schema_msg::kLobKeySkipped + lobKey);
      GlobalLogger().Log(llWarn, schema_msg::SchemaWarning(info.TableName, "primary key over the LOB column " + lobKey +
                                                                               ", not carried",
                                                           std::string()));
      for (const auto& e : keys) info.PrimaryKeys.SetValue(e.first, "0");
    }
    for (const auto& e : info.AutoIncrements.Entries())
      if (ReadFlag(e.second)) info.PrimaryKeys.SetValue(e.first, "-1");
    return;
  }
  for (int i = info.IndexTypes.Count() - 1; i >= 0; --i) {
    if (i >= info.IndexTypes.Count()) continue;
    const std::string index = info.IndexTypes.Name(i);
    const std::string columns = info.IndexFields.Value(index);
    const std::string type = info.FieldTypes.Value(columns);
    bool drop = false;
    if (destKey_ == "oracle") {
      drop = type == "blob" || type == "clob" || type == "nclob";
    }
    if (drop) {
      info.IndexTypes.Remove(index);
      info.IndexFields.Remove(index);
      info.PrimaryKeys.SetValue(columns, "false");
    }
  }
  for (const auto& e : info.AutoIncrements.Entries())
    if (ReadFlag(e.second)) info.PrimaryKeys.SetValue(e.first, "-1");
}

}  // namespace qm
