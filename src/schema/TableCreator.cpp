/*
 * Turns a table description (tableInfo_) into a CREATE TABLE statement and CREATE INDEX statements
 * for a target database kind, and runs them through an executor. BuildSql drives the build: it
 * gives back names reserved by an earlier build of the same table, reads the existing object names
 * once per schema, prepares legal and unique column names, then either takes statements built from
 * the source's own SQL or builds them from the description. Constraint and index names from
 * UniqueObjectName are checked against existing objects and against every name reserved so far, so
 * names do not collide across the tables one creator builds. CreateTable and CreateTableOnly run
 * the built text; failed index statements are collected, not fatal.
 */
#include "schema/TableCreator.h"

#include <algorithm>

#include "platform/Config.h"
#include "log/Log.h"
#include "schema/Messages.h"
#include "schema/FieldTypeMap.h"
#include "schema/SchemaUtil.h"

namespace qm {

namespace {

// Line break written between the parts of the built SQL.
const char* const kCrLf = "\r\n";

bool ContainsName(const std::vector<std::string>& list, const std::string& name) {
  for (const auto& s : list)
    if (SchemaSameText(s, name)) return true;
  return false;
}

// The tail is compared without regard to ASCII case, so "IX_Orders" ends with "orders".
bool EndsWithText(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && SchemaSameText(s.substr(s.size() - tail.size()), tail);
}

std::string RemoveAll(std::string s, const std::string& part) { return SchemaReplaceAll(std::move(s), part, ""); }

}  // namespace

TTableCreator::~TTableCreator() = default;

// Fills the type lists and the character lists used by CleanName and CheckName, and creates
// helper_, which quoting and name qualification below rely on.
void TTableCreator::Initialize() {
  dataTypes_.clear();
  FillDataTypes(dataTypes_, defaultFieldType_);
  lobTypes_.clear();
  FillLobTypes(lobTypes_);
  quoteChars_ = {"\"", "[", "]"};
  removedChars_ = {"(", ")", "'", "#", "$"};
  separators_ = {" ", "\t", "|", "/", ".", ",", ";", ":", "-", "+", "<br/>", "<br>"};
  fullWidth_ = {"\xEF\xBC\x88", "\xEF\xBC\x89"};  // full-width "(" and ")"
  helper_ = CreateDBHelper();
}

void TTableCreator::ApplySettings(const TAppConfig& config) {
  // An empty setting keeps the default field type already set.
  if (!config.DefaultFieldType.empty()) defaultFieldType_ = config.DefaultFieldType;
  literalTypes_ = LiteralTypeMap(config);
}

bool TTableCreator::IsLobType(const std::string& type) const { return ContainsName(lobTypes_, type); }

std::string TTableCreator::GetTableFullName() const {
  return tableInfo_ ? helper_->QualifiedName(tableInfo_->SchemaName, tableInfo_->TableName) : std::string();
}

std::string TTableCreator::QuotedDefaultClause() const {
  return " DEFAULT '" + helper_->QuoteString(field_.DefaultValue) + "' ";
}

// Every byte other than ASCII letters, digits, '_', '$', '#' and bytes from 0x80 up becomes '_',
// so "pk_my-table" gives "pk_my_table"; UTF-8 names pass whole.
std::string TTableCreator::SanitizeObjectName(const std::string& name) {
  std::string r = name;
  for (char& c : r) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool keep = u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '$' || c == '#';
    if (!keep) c = '_';
  }
  return r;
}

// ---------------------------------------------------------------------------
// Building

std::string TTableCreator::UniqueObjectName(const std::string& name) {
  // Names are checked against existing objects and all reservations without regard to case; a
  // taken name gets "_2", "_3", ... after cutting it so the whole fits max bytes. With max 30 and
  // a taken 30-byte name, the first try is its first 28 bytes plus "_2".
  const size_t max = static_cast<size_t>(GetMaxFieldNameLength());
  auto taken = [&](const std::string& candidate) {
    if (ContainsName(existingNames_, candidate)) return true;
    for (const auto& r : reserved_)
      if (SchemaSameText(r.second, candidate)) return true;
    return false;
  };
  std::string result = name;
  for (int k = 2; taken(result); ++k) {
    const std::string suffix = "_" + std::to_string(k);
    result = Utf8Cut(name, max > suffix.size() ? max - suffix.size() : 0) + suffix;
  }
  // The reservation is paired with the current table's full name, so BuildSql can release it when
  // this table is built again.
  reserved_.emplace_back(GetTableFullName(), result);
  return result;
}

void TTableCreator::PrepareNotNulls() {
  // NOT NULL columns of the description stay NOT NULL and key columns
  // become NOT NULL. A unique index leaves its column as declared: both
  // kinds take any number of NULLs in a unique column, so rows the source
  // holds must not be refused for them.
  TTableInfo& info = *tableInfo_;
  // Only key flags that ReadFlag reads as true make a column NOT NULL; "-1" is the true text
  // FlagText writes.
  for (const auto& e : info.PrimaryKeys.Entries())
    if (ReadFlag(e.second)) info.NotNulls.SetValue(e.first, "-1");
}

void TTableCreator::PrepareFieldNames() {
  preparedNames_.clear();
  const size_t max = static_cast<size_t>(GetMaxFieldNameLength());
  for (const auto& original : tableInfo_->FieldNames) {
    // preparedNames_ stays index-aligned with FieldNames; BuildCreateTableSql, CreatedColumnList
    // and BuildIndexSql rely on it to map a source column to its created name.
    const std::string legal = LegalName(original);
    if (legal != original)
      GlobalLogger().Log(llWarn, schema_msg::SchemaWarning(tableInfo_->TableName,
                                                           schema_msg::NameNotHeld("column", original, legal),
                                                           std::string()));
    std::string name = Utf8Cut(legal, max);
    // Duplicates are found without regard to case, so columns "Name" and "name" become "name" and
    // "name_2".
    if (ContainsName(preparedNames_, name)) {
      // "_2", "_3", ...: the name is cut so that the whole still fits.
      for (int k = 2;; ++k) {
        const std::string suffix = "_" + std::to_string(k);
        const std::string candidate = Utf8Cut(name, max > suffix.size() ? max - suffix.size() : 0) + suffix;
        if (!ContainsName(preparedNames_, candidate)) {
          name = candidate;
          break;
        }
      }
    }
    preparedNames_.push_back(name);
  }
}

void TTableCreator::BuildCreateTableSql() {
  const TTableInfo& info = *tableInfo_;
  std::string sql = "create table " + GetTableFullName() + " (" + kCrLf;
  std::string keyColumns;
  bool keyClauseWritten = false;
  for (size_t i = 0; i < preparedNames_.size(); ++i) {
    const std::string& original = info.FieldNames[i];
    field_.Clear();
    field_.Name = preparedNames_[i];
    // All attributes are looked up by the source column name, not the prepared one.
    field_.FieldType = info.FieldTypes.Value(original);
    field_.NotNull = ReadFlag(info.NotNulls.Value(original));
    field_.PrimaryKey = ReadFlag(info.PrimaryKeys.Value(original));
    field_.AutoIncrement = ReadFlag(info.AutoIncrements.Value(original));
    field_.DefaultValue = SchemaTrim(info.DefaultValues.Value(original));
    if (field_.FieldType.empty()) field_.FieldType = defaultFieldType_;

    sql += helper_->QuoteName(field_.Name) + " " + GetFieldTypeText(field_.FieldType);
    // SQL text for a default is taken as it stands and wins over a plain default value.
    if (info.DefaultSql.Contains(original))
      sql += " DEFAULT " + info.DefaultSql.Value(original) + " ";
    else if (!field_.DefaultValue.empty())
      sql += GetDefaultValueClause();
    if (field_.NotNull) sql += " not null ";
    if (field_.AutoIncrement) {
      const std::string clause = GetAutoIncrementClause();
      // When the auto-increment clause already declares the primary key, no separate key
      // constraint is written.
      if (SchemaContains(SchemaUpper(clause), "PRIMARY KEY")) keyClauseWritten = true;
      sql += clause;
    }
    sql += ",";
    sql += kCrLf;
    if (field_.PrimaryKey) keyColumns += helper_->QuoteName(field_.Name) + ",";
  }
  // A key longer than the kind's byte limit (a limit of 0 means none) is logged and left out, so
  // the table is still created, without a key.
  if (!keyColumns.empty() && !keyClauseWritten && MaxKeyBytes() > 0) {
    std::vector<std::string> key;
    for (const auto& e : info.PrimaryKeys.Entries())
      if (ReadFlag(e.second)) key.push_back(e.first);
    if (const long long bytes = KeyBytesOf(key); bytes > MaxKeyBytes()) {
      GlobalLogger().Log(llWarn, schema_msg::KeyTooLong(info.TableName, "the primary key", bytes, MaxKeyBytes(),
                                                                KeyLimitNote()));
      keyColumns.clear();
    }
  }
  if (!keyColumns.empty() && !keyClauseWritten) {
    keyColumns.pop_back();
    // Spaces are removed and '-' becomes '_': table "Order Lines-2024" gives "pk_OrderLines_2024",
    // then sanitized, cut to the name limit and made unique.
    std::string name = "pk_" + SchemaReplaceAll(RemoveAll(info.TableName, " "), "-", "_");
    name = UniqueObjectName(
        Utf8Cut(AdjustIndexName(SanitizeObjectName(name)), static_cast<size_t>(GetMaxFieldNameLength())));
    sql += "CONSTRAINT " + name + " PRIMARY KEY(" + keyColumns + ")";
  } else {
    // Without a key constraint the text ends in ",\r\n"; trimming drops the line break, so the
    // last comma can be removed.
    sql = SchemaTrim(sql);
    if (!sql.empty() && sql.back() == ',') sql.pop_back();
  }
  for (const auto& column : info.FlagColumns) {
    // CreatedColumnList gives "(name)" with the quoted created name; the brackets are stripped to
    // leave just the name.
    const std::string list = CreatedColumnList({column});  // "(name)"
    sql += std::string(",") + kCrLf + "CHECK (" + list.substr(1, list.size() - 2) + " IN (0, 1))";
  }
  for (const auto& check : info.Checks) {
    std::string condition;
    for (const auto& piece : check) {
      // Text pieces go in as written; column pieces are replaced by the quoted created column
      // name.
      if (!piece.Column) {
        condition += piece.Text;
        continue;
      }
      const std::string list = CreatedColumnList({piece.Text});  // "(name)"
      condition += list.substr(1, list.size() - 2);
    }
    sql += std::string(",") + kCrLf + "CHECK (" + condition + ")";
  }
  // Foreign keys go into the statement only for kinds that take them there.
  if (ForeignKeysInCreateTable())
    for (const auto& fk : info.ForeignKeys)
      sql += std::string(",") + kCrLf + "FOREIGN KEY " + CreatedColumnList(fk.Columns) + " REFERENCES " +
             helper_->QualifiedName(info.SchemaName, fk.RefTable) + " " + QuotedList(fk.RefColumns) +
             ForeignKeyActions(fk);
  sql += kCrLf;
  sql += ")";
  sql += GetTableSuffix();
  createSql_ = sql;
}

std::string TTableCreator::QuotedList(const std::vector<std::string>& names) const {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "(" : ",") + helper_->QuoteName(n);
  return out + ")";
}

std::string TTableCreator::CreatedColumnList(const std::vector<std::string>& columns) const {
  // Each name is trimmed and mapped case-insensitively to its prepared name; a name not among the
  // source fields is kept as given, then everything is quoted.
  std::vector<std::string> created;
  for (const auto& c : columns) {
    std::string column = SchemaTrim(c);
    for (size_t i = 0; i < tableInfo_->FieldNames.size() && i < preparedNames_.size(); ++i)
      if (SchemaSameText(tableInfo_->FieldNames[i], column)) {
        column = preparedNames_[i];
        break;
      }
    created.push_back(column);
  }
  return QuotedList(created);
}

std::string TTableCreator::ForeignKeySql(const std::string& schema, const std::string& table,
                                        const TForeignKey& fk) {
  const size_t max = static_cast<size_t>(GetMaxFieldNameLength());
  // Like index names, the constraint name is sanitized, adjusted, cut to the name limit and
  // reserved as unique.
  const std::string name = UniqueObjectName(Utf8Cut(AdjustIndexName(SanitizeObjectName(fk.Name)), max));
  return "alter table " + helper_->QualifiedName(schema, table) + " add constraint " + name + " foreign key " +
         QuotedList(fk.Columns) + " references " + helper_->QualifiedName(schema, fk.RefTable) + " " +
         QuotedList(fk.RefColumns) + ForeignKeyActions(fk);
}

std::string TTableCreator::ForeignKeyActions(const TForeignKey& fk) const {
  std::string out;
  // NO ACTION, the usual default, is never written; the result is upper-cased for comparison and
  // lower-cased on output.
  auto action = [](const std::string& a) {
    const std::string u = SchemaUpper(SchemaTrim(a));
    return u == "NO ACTION" ? std::string() : u;
  };
  const std::string onDelete = action(fk.OnDelete), onUpdate = action(fk.OnUpdate);
  // ON DELETE CASCADE and SET NULL are written for every kind; other delete actions and every ON
  // UPDATE action only where all actions are supported. " restrict " without that support writes
  // nothing.
  if (!onDelete.empty() && (SupportsAllForeignKeyActions() || onDelete == "CASCADE" || onDelete == "SET NULL"))
    out += " on delete " + SchemaLower(onDelete);
  if (!onUpdate.empty() && SupportsAllForeignKeyActions()) out += " on update " + SchemaLower(onUpdate);
  return out;
}

long long TTableCreator::KeyBytesOf(const std::vector<std::string>& columns) const {
  long long bytes = 0;
  // Each column is trimmed and its type looked up in the description, then KeyBytes gives its
  // share.
  for (const auto& c : columns) bytes += KeyBytes(tableInfo_->FieldTypes.Value(SchemaTrim(c)));
  return bytes;
}

// The CREATE INDEX text of the source's index named name ("" when none).
static std::string SourceIndexSql(const TTableInfo& info, const std::string& name) {
  for (const auto& sql : info.IndexSql) {
    // The name is read after the first "index " in the lower-cased text, past an optional "if not
    // exists ", up to a space, "(" or newline, with quote characters dropped.
    const std::string lower = SchemaLower(sql);
    size_t at = lower.find("index ");
    if (at == std::string::npos) continue;
    at += 6;
    if (lower.compare(at, 14, "if not exists ") == 0) at += 14;
    std::string word;
    for (size_t i = at; i < sql.size() && sql[i] != ' ' && sql[i] != '(' && sql[i] != '\n'; ++i)
      if (sql[i] != '"' && sql[i] != '[' && sql[i] != ']' && sql[i] != '`') word += sql[i];
    if (SchemaSameText(word, name)) return sql;
  }
  return std::string();
}

void TTableCreator::BuildIndexSql() {
  const TTableInfo& info = *tableInfo_;
  indexSql_.clear();
  const size_t max = static_cast<size_t>(GetMaxFieldNameLength());
  // Column lists made so far (kinds with one index per list): the list and
  // its condition, the index's name, whether unique, its statement's place.
  struct TMade {
    std::string Key, Name;
    bool Unique;
    size_t At;
  };
  std::vector<TMade> made;
  std::vector<std::string> keyColumns;
  // The key's columns, trimmed, upper-cased and sorted, so they can be compared with an index's
  // column list in any order and case.
  for (const auto& e : info.PrimaryKeys.Entries())
    if (ReadFlag(e.second)) keyColumns.push_back(SchemaUpper(SchemaTrim(e.first)));
  std::sort(keyColumns.begin(), keyColumns.end());
  for (const auto& e : info.IndexFields.Entries()) {
    const std::vector<std::string> columns = SchemaSplit(e.second, ',');
    bool onKey = false;
    bool expression = false;
    std::vector<std::string> listed;
    for (const auto& c : columns) {
      if (ReadFlag(info.PrimaryKeys.Value(SchemaTrim(c)))) onKey = true;
      // An empty entry in the column list stands for an expression column.
      if (SchemaTrim(c).empty()) expression = true;
      listed.push_back(SchemaUpper(SchemaTrim(c)));
    }
    const bool unique = info.IndexTypes.Value(e.first) == "UNIQUE";
    if (onKey) {
      // Kinds that take more than one index per column list skip every index touching a key
      // column.
      if (!OneIndexPerColumnList()) continue;
      // Where the kind takes one index per column list, only an index over
      // the key's own columns is left to the key (named, unless it is the
      // index SQLite itself made for the key or a UNIQUE constraint); an
      // index over some of a composite key's columns, or over key and other
      // columns, is made as any other.
      std::sort(listed.begin(), listed.end());
      if (listed == keyColumns) {
        // Indexes SQLite made for a key have names starting with "sqlite_autoindex_"; only other
        // names are logged as duplicates.
        if (SchemaLower(e.first).rfind("sqlite_autoindex_", 0) != 0)
          GlobalLogger().Log(llWarn, schema_msg::DuplicateIndex(info.TableName,
                                                                (unique ? "unique index " : "index ") + e.first,
                                                                "the primary key", SourceIndexSql(info, e.first)));
        continue;
      }
    }
    if (expression) {
      // An index over an expression has no column name to recreate it with.
      GlobalLogger().Log(llWarn, schema_msg::kExpressionIndexSkipped + e.first);
      GlobalLogger().Log(llWarn, schema_msg::SchemaWarning(info.TableName, "index " + e.first +
                                                                               " over an expression, not carried",
                                                           std::string()));
      continue;
    }
    // A partial index keeps its condition where the kind has partial
    // indexes. Elsewhere a unique one is skipped (over all rows it would
    // refuse rows the source holds); another one covers all rows.
    std::string where;
    if (info.IndexWheres.Contains(e.first)) {
      where = SchemaTrim(info.IndexWheres.Value(e.first));
      // A condition holding ";" is treated like a missing one and not carried over.
      if (!SupportsPartialIndexes() || where.empty() || SchemaContains(where, ";")) {
        if (unique) {
          GlobalLogger().Log(llWarn, schema_msg::kPartialIndexSkipped + e.first);
          GlobalLogger().Log(llWarn, schema_msg::SchemaWarning(info.TableName, "partial unique index " + e.first +
                                                                                   ", not carried",
                                                               "WHERE " + where));
          continue;
        }
        GlobalLogger().Log(llWarn, schema_msg::kPartialIndexFull + e.first);
        GlobalLogger().Log(llWarn, schema_msg::SchemaWarning(info.TableName, "partial index " + e.first +
                                                                                 ", created over all rows",
                                                             "WHERE " + where));
        where.clear();
      }
    }
    // An index over the byte limit is logged and skipped; a limit of 0 means no check.
    if (MaxKeyBytes() > 0) {
      if (const long long bytes = KeyBytesOf(columns); bytes > MaxKeyBytes()) {
        GlobalLogger().Log(llWarn, schema_msg::KeyTooLong(info.TableName, "index " + e.first, bytes, MaxKeyBytes(),
                                                                  KeyLimitNote()));
        continue;
      }
    }

    // Index columns name the table's columns as the statement creates them.
    std::string quoted;
    for (const auto& c : columns) {
      std::string column = SchemaTrim(c);
      for (size_t i = 0; i < info.FieldNames.size() && i < preparedNames_.size(); ++i)
        if (SchemaSameText(info.FieldNames[i], column)) {
          column = preparedNames_[i];
          break;
        }
      if (!quoted.empty()) quoted += ",";
      // With the kind's NOCASE setting, an index with NOCASE collation over a char column that is
      // not a LOB type indexes UPPER(column) instead.
      const bool upper = NoCaseIndexOverUpper() && info.IndexCollations.Value(e.first) == "NOCASE" &&
                         !IsLobType(info.FieldTypes.Value(SchemaTrim(c))) &&
                         SchemaContains(SchemaLower(info.FieldTypes.Value(SchemaTrim(c))), "char");
      quoted += upper ? "UPPER(" + helper_->QuoteName(column) + ")" : helper_->QuoteName(column);
      // A column the source's index keeps in descending order stays so.
      for (const auto& d : SchemaSplit(info.IndexDescending.Value(e.first), ','))
        if (!d.empty() && SchemaSameText(d, SchemaTrim(c))) {
          quoted += " DESC";
          break;
        }
    }
    // Reads quoted, unique and where from this iteration; it is called right below or when an
    // earlier statement is replaced.
    auto statement = [&] {
      std::string name = e.first;
      // Where index names are per schema, the table name is added: index "ix" on table "orders"
      // becomes "ix_orders", while "ix_orders" stays as it is.
      if (!IndexNamesPerTable() && !EndsWithText(name, info.TableName)) name += "_" + info.TableName;
      name = RemoveAll(name, " ");
      name = Utf8Cut(name, max);
      name = SchemaReplaceAll(name, ".", "_");
      name = UniqueObjectName(Utf8Cut(AdjustIndexName(SanitizeObjectName(name)), max));
      return std::string("create ") + (unique ? "unique " : "") + "index " + GetIndexFullName(name) + " on " + GetTableFullName() +
             " (" + quoted + ")" + (where.empty() ? "" : " WHERE " + where);
    };
    if (OneIndexPerColumnList()) {
      // Two indexes are the same when their upper-cased column lists, DESC and UPPER included, and
      // their conditions match.
      const std::string key = SchemaUpper(quoted) + "\n" + where;
      auto same = std::find_if(made.begin(), made.end(), [&](const TMade& m) { return m.Key == key; });
      if (same != made.end()) {
        // One index per column list: a unique one where either is.
        const std::string kind = unique ? "unique index " : "index ";
        // A later index that adds nothing over the earlier one is logged and dropped; a unique one
        // after a plain one replaces its statement in place, so the order of statements stays.
        if (same->Unique || !unique) {
          GlobalLogger().Log(llWarn, schema_msg::DuplicateIndex(info.TableName, kind + e.first, same->Name,
                                                                SourceIndexSql(info, e.first)));
        } else {
          GlobalLogger().Log(llWarn, schema_msg::DuplicateIndex(info.TableName, "index " + same->Name, e.first,
                                                                SourceIndexSql(info, same->Name)));
          indexSql_[same->At] = statement();
          same->Name = e.first;
          same->Unique = true;
        }
        continue;
      }
      // At records where this index's statement will go in indexSql_.
      made.push_back({key, e.first, unique, indexSql_.size()});
    }
    indexSql_.push_back(statement());
  }
}

void TTableCreator::BuildSql() {
  createSql_.clear();
  indexSql_.clear();
  builtFromSource_ = false;
  if (!tableInfo_) return;
  // A table built again gives back the names it took before.
  const std::string table = GetTableFullName();
  // Reservations from an earlier build of this table are given back, so rebuilding does not push
  // its names to "_2".
  std::erase_if(reserved_, [&](const auto& r) { return r.first == table; });
  // Existing names are read once per schema, not once per table.
  if (!ContainsName(schemasRead_, tableInfo_->SchemaName)) {
    schemasRead_.push_back(tableInfo_->SchemaName);
    for (auto& n : ReadExistingObjectNames(tableInfo_->SchemaName)) existingNames_.push_back(std::move(n));
  }
  // Column names are prepared before either path.
  PrepareFieldNames();
  builtFromSource_ = BuildFromSourceSql(createSql_, indexSql_);
  // When the source's own SQL gives the statements, the description is not used.
  if (builtFromSource_) return;
  // NOT NULL flags are set before the table statement reads them.
  PrepareNotNulls();
  BuildCreateTableSql();
  BuildIndexSql();
}

std::string TTableCreator::GetSql() const {
  // The table statement first, then each index statement, each followed by a line break.
  std::string r = createSql_ + kCrLf;
  for (const auto& s : indexSql_) {
    r += s;
    r += kCrLf;
  }
  return r;
}

// ---------------------------------------------------------------------------
// Running

bool TTableCreator::RunStatement(const std::string& sql, const char* logPrefix, std::string& error) {
  error.clear();
  if (!executor_) {
    error = "no SQL executor";
    GlobalLogger().Error(std::string(logPrefix) + error);
    return false;
  }
  try {
    // A false result leaves error empty; only exceptions derived from std::exception are caught
    // and become the error text.
    if (executor_->Execute(sql)) return true;
  } catch (const std::exception& e) {
    error = e.what();
  }
  GlobalLogger().Error(std::string(logPrefix) + error + " SQL: " + sql);
  return false;
}

bool TTableCreator::CreateTable() {
  BuildSql();
  BeforeExecute();
  // The table statement is run even when BuildSql built nothing.
  const bool ok = RunStatement(createSql_, schema_msg::kCreateTableFailed, lastError_);
  indexErrors_.clear();
  // Indexes are run only when the table was created; index errors are cleared either way, so the
  // errors of an earlier run never remain.
  if (ok) CreateIndexes();
  AfterExecute();
  return ok;
}

bool TTableCreator::CreateTableOnly() {
  BuildSql();
  BeforeExecute();
  const bool ok = RunStatement(createSql_, schema_msg::kCreateTableFailed, lastError_);
  indexErrors_.clear();
  // Both lists are cleared so no earlier index failure shows after a table-only run.
  failedIndexSql_.clear();
  AfterExecute();
  return ok;
}

void TTableCreator::CreateIndexes() { RunIndexStatements(indexSql_); }

// Every statement is tried even after a failure; indexErrors_ and failedIndexSql_ grow together,
// so entry i of each belongs to the same statement.
void TTableCreator::RunIndexStatements(const std::vector<std::string>& statements) {
  indexErrors_.clear();
  failedIndexSql_.clear();
  for (const auto& sql : statements) {
    std::string error;
    if (!RunStatement(sql, schema_msg::kCreateIndexFailed, error)) {
      indexErrors_.push_back(error);
      failedIndexSql_.push_back(sql);
    }
  }
}

// ---------------------------------------------------------------------------
// Names

std::string TTableCreator::CleanName(const std::string& name, int maxLength) const {
  // Steps run in order: trim, drop quote characters, drop removed characters, turn separators and
  // full-width brackets into '_', cut to maxLength bytes, then NormalizeName. "Unit Price ($)"
  // reaches NormalizeName as "Unit_Price_".
  std::string s = SchemaTrim(name);
  for (const auto& q : quoteChars_) s = RemoveAll(s, q);
  for (const auto& r : removedChars_) s = RemoveAll(s, r);
  for (const auto& sep : separators_) s = SchemaReplaceAll(s, sep, "_");
  for (const auto& f : fullWidth_) s = SchemaReplaceAll(s, f, "_");
  s = Utf8Cut(s, static_cast<size_t>(maxLength));
  return NormalizeName(s);
}

std::string TTableCreator::CleanTableName(const std::string& name) const {
  return CleanName(name, GetMaxTableNameLength());
}

std::string TTableCreator::CleanFieldName(const std::string& name) const {
  return CleanName(name, GetMaxFieldNameLength());
}

std::string TTableCreator::CheckName(const std::string& name, int maxLength, const char* lengthText,
                                     const char* charText) const {
  // Length is counted in bytes, and a name that is too long gets only the length message.
  if (name.size() > static_cast<size_t>(maxLength)) return lengthText + std::to_string(maxLength) + ".";
  std::string found;
  // Quote characters are not reported; each removed character and separator the name holds is
  // listed, and an empty result means the name passes.
  for (const auto& r : removedChars_)
    if (SchemaContains(name, r)) found += r + " ";
  for (const auto& sep : separators_)
    if (SchemaContains(name, sep)) found += sep + " ";
  if (found.empty()) return std::string();
  return std::string(charText) + "\" " + found + " \".";
}

std::string TTableCreator::CheckTableName(const std::string& name) const {
  return CheckName(name, GetMaxTableNameLength(), schema_msg::kTableNameLength, schema_msg::kTableNameChars);
}

std::string TTableCreator::CheckFieldName(const std::string& name) const {
  return CheckName(name, GetMaxFieldNameLength(), schema_msg::kFieldNameLength, schema_msg::kFieldNameChars);
}

std::string TTableCreator::CheckIndexName(const std::string& name) const {
  // Index names are held to the field name length limit.
  return CheckName(name, GetMaxFieldNameLength(), schema_msg::kIndexNameLength, schema_msg::kIndexNameChars);
}

}  // namespace qm
