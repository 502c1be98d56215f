/*
 * Decides whether a query result can be edited as the rows of one table, and turns grid edits into
 * UPDATE, DELETE and INSERT statements. ParseSelectSource tokenizes the select and accepts only a
 * plain select list read from one table, followed by clauses that filter or order rows. Analyse
 * then looks the table up in the dictionary, matches result fields to table columns, and picks the
 * fields that find a row again: the primary key, else a unique index, else the engine's row id,
 * else every comparable column. Update, Delete and Insert need a successful Analyse first; they
 * bind old values as :k parameters and new ones as :v parameters, and ExecuteForOneRow undoes any
 * statement that did not change exactly one row.
 */
#include "db/ResultEditor.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdlib>

#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/Messages.h"
#include "db/TableInfo.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "platform/AsciiText.h"
#include "platform/TextUtil.h"
#include "base/DBKind.h"
#include "access/UniConnection.h"
#include "access/UniQuery.h"

namespace qm {

namespace {

// ---- reading a select statement

struct TToken {
  // Word is a bare identifier or keyword; Quoted is a name in double quotes, backticks or
  // brackets; String is a single-quoted literal; Symbol is one punctuation character.
  enum class TKind { Word, Quoted, String, Number, Symbol };
  TKind Kind;
  std::string Text;  // Word: as written; Quoted: the name inside; Symbol: the character
  // For "f(a)", f and "(" get 0, a gets 1 and ")" gets 0, so both parentheses carry the depth
  // outside them.
  int Depth;         // parentheses around it
};

bool IsWordStart(char c) {
  // Bytes at or above 0x80 start a word, so a UTF-8 name is read as one word.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
// '$' and '#' may continue a word but never start one.
bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9') || c == '$' || c == '#'; }

// Splits sql into tokens; comments and white space go. False for a text
// that ends inside a string, quoted name or comment.
bool Tokenize(std::string_view sql, std::vector<TToken>& out) {
  int depth = 0;
  size_t i = 0;
  const size_t n = sql.size();
  while (i < n) {
    const char c = sql[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      ++i;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      // An unclosed block comment rejects the whole text, while a "--" comment may run to the end
      // of the text.
      const size_t end = sql.find("*/", i + 2);
      if (end == std::string_view::npos) return false;
      i = end + 2;
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      // A doubled closing character stands for one, so 'it''s' reads as it's; brackets have no
      // such escape, so the first "]" ends the name.
      const char close = c == '[' ? ']' : c;
      std::string text;
      size_t j = i + 1;
      for (;;) {
        if (j >= n) return false;
        if (sql[j] == close) {
          if (close != ']' && j + 1 < n && sql[j + 1] == close) {
            text.push_back(close);
            j += 2;
            continue;
          }
          break;
        }
        text.push_back(sql[j++]);
      }
      // Only single quotes give a String; every other quote gives a name.
      out.push_back({c == '\'' ? TToken::TKind::String : TToken::TKind::Quoted, std::move(text), depth});
      i = j + 1;
    } else if (IsWordStart(c)) {
      size_t j = i;
      while (j < n && IsWordChar(sql[j])) ++j;
      out.push_back({TToken::TKind::Word, std::string(sql.substr(i, j - i)), depth});
      i = j;
    } else if (c >= '0' && c <= '9') {
      // Letters and dots are taken too, so 1.5 or 0x1F is one Number token.
      size_t j = i;
      while (j < n && (IsWordChar(sql[j]) || sql[j] == '.')) ++j;
      out.push_back({TToken::TKind::Number, std::string(sql.substr(i, j - i)), depth});
      i = j;
    } else {
      // Lowering before the push and raising after it give both parentheses the outer depth.
      if (c == ')') --depth;
      out.push_back({TToken::TKind::Symbol, std::string(1, c), c == ')' ? depth : depth});
      if (c == '(') ++depth;
      ++i;
    }
  }
  return true;
}

bool IsWord(const TToken& t, const char* word) { return t.Kind == TToken::TKind::Word && SameText(t.Text, word); }
bool IsSymbol(const TToken& t, char c) { return t.Kind == TToken::TKind::Symbol && t.Text[0] == c; }
bool IsName(const TToken& t) { return t.Kind == TToken::TKind::Word || t.Kind == TToken::TKind::Quoted; }

// Words after the table that end its clause and keep the result one
// table's rows.
bool IsTailClause(const TToken& t) {
  for (const char* w : {"where", "order", "limit", "offset", "fetch", "for", "start", "connect"})
    if (IsWord(t, w)) return true;
  return false;
}

// Words that are never an alias.
bool IsReserved(const TToken& t) {
  // Without this, "FROM t JOIN u" would take JOIN as the alias; excluded, JOIN then fails the
  // tail-clause check in ParseSelectSource.
  if (IsTailClause(t)) return true;
  for (const char* w : {"join", "inner", "left", "right", "full", "cross", "natural", "outer", "group", "having",
                        "union", "intersect", "except", "minus", "window", "on", "using", "partition", "sample",
                        "pivot", "unpivot", "model", "as"})
    if (IsWord(t, w)) return true;
  return false;
}

// Only the reason is filled in; ParseSelectSource returns this for every text it does not accept,
// and Simple is set only on success.
TSelectSource NotSimple() {
  TSelectSource s;
  s.Reason = dbmsg::kResultNotOneTable;
  return s;
}

// Reads the tokens [begin, end) of one select item: "*" or "x.*" gives Star, a dotted name with an
// optional alias gives Column with its last part (for "s.t.price AS p", Column is "price"); an
// expression, literal or call leaves Kind as it was default-built.
TSelectItem ReadItem(const std::vector<TToken>& t, size_t begin, size_t end) {
  TSelectItem item;
  const size_t count = end - begin;
  if (count == 1 && IsSymbol(t[begin], '*')) {
    item.Kind = TSelectItem::TKind::Star;
    return item;
  }
  if (count == 3 && IsName(t[begin]) && IsSymbol(t[begin + 1], '.') && IsSymbol(t[begin + 2], '*')) {
    item.Kind = TSelectItem::TKind::Star;
    return item;
  }
  // name, a.name or s.a.name, then an optional alias ([as] name).
  size_t i = begin;
  if (i >= end || !IsName(t[i])) return item;
  size_t last = i;
  ++i;
  while (i + 1 < end && IsSymbol(t[i], '.') && IsName(t[i + 1])) {
    last = i + 1;
    i += 2;
  }
  if (i < end && IsWord(t[i], "as")) ++i;
  // An alias without AS must be the item's last token, so "price p" is a column but "price p q" is
  // not.
  if (i < end && IsName(t[i]) && i + 1 == end) ++i;
  if (i != end) return item;
  item.Kind = TSelectItem::TKind::Column;
  item.Column = t[last].Text;
  item.Quoted = t[last].Kind == TToken::TKind::Quoted;
  return item;
}

// ---- binding and messages

bool IsWholeNumberType(TFieldType t) {
  // Integer field types, the only ones BindValue binds as integers.
  switch (t) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftLongWord:
    case TFieldType::ftShortint:
    case TFieldType::ftByte: return true;
    default: return false;
  }
}

// Floating field types, the only ones BindValue binds as floats.
bool IsFloatType(TFieldType t) {
  switch (t) {
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftExtended:
    case TFieldType::ftSingle: return true;
    default: return false;
  }
}

// SQLite keeps what it is given: a number typed into a number column is
// bound as a number, so the column keeps numbers. Other engines convert
// the text themselves (in the session's number and date formats).
void BindValue(TUniParam& p, const TCellValue& value, TFieldType type, bool typed) {
  // An absent cell is bound as SQL NULL, whatever the column type.
  if (!value) {
    p.SetNull();
    return;
  }
  const std::string& text = *value;
  // Numbers are read the same way under every locale (a user's locale may
  // make "," the decimal separator of the C library's number reading).
  std::string_view digits(text);
  // from_chars accepts no leading '+', so it is dropped before both number readings.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  const char* b = digits.data();
  const char* e = b + digits.size();
  // A value is bound as a number only when the whole text parses: for an integer column, "+42"
  // binds 42, while "1e3" stops at 'e' and is bound as text.
  if (typed && !text.empty() && IsWholeNumberType(type)) {
    int64_t v = 0;
    const auto r = std::from_chars(b, e, v);
    if (r.ec == std::errc() && r.ptr == e) {
      p.SetAsInteger(v);
      return;
    }
  }
  if (typed && !text.empty() && IsFloatType(type)) {
    double v = 0;
    const auto r = std::from_chars(b, e, v);
    if (r.ec == std::errc() && r.ptr == e) {
      p.SetAsFloat(v);
      return;
    }
  }
  p.SetAsString(text);
}

// Replaces only the first occurrence, so each placeholder of a message is filled by its own call.
std::string Fill(std::string text, const std::string& name, const std::string& value) {
  const size_t at = text.find(name);
  if (at != std::string::npos) text.replace(at, name.size(), value);
  return text;
}

constexpr const char* kSavepoint = "qm_grid_edit";

}  // namespace

// Splits the select list at top-level commas up to the top-level FROM, then takes [schema.]table,
// an optional alias and only tail clauses; any other shape returns NotSimple.
TSelectSource ParseSelectSource(std::string_view sql) {
  std::vector<TToken> t;
  if (!Tokenize(sql, t)) return NotSimple();
  while (!t.empty() && IsSymbol(t.back(), ';')) t.pop_back();
  size_t i = 0;
  if (t.empty() || !IsWord(t[0], "select")) return NotSimple();
  ++i;
  // DISTINCT or UNIQUE rows need not match single table rows, so such a result is never editable.
  if (i < t.size() && (IsWord(t[i], "distinct") || IsWord(t[i], "unique"))) return NotSimple();
  if (i < t.size() && IsWord(t[i], "all")) ++i;

  TSelectSource s;
  size_t itemStart = i;
  // Tokens inside parentheses are skipped, so commas of function calls or a FROM of a subquery do
  // not split items; a text without a top-level FROM, or an empty item such as "select , a", is
  // rejected.
  for (;; ++i) {
    if (i >= t.size()) return NotSimple();
    if (t[i].Depth > 0) continue;
    const bool from = IsWord(t[i], "from");
    if (from || IsSymbol(t[i], ',')) {
      if (i == itemStart) return NotSimple();
      s.Items.push_back(ReadItem(t, itemStart, i));
      itemStart = i + 1;
      if (from) break;
    }
  }
  ++i;  // past FROM
  // [schema.]table
  if (i >= t.size() || !IsName(t[i])) return NotSimple();
  s.Table = t[i].Text;
  s.TableQuoted = t[i].Kind == TToken::TKind::Quoted;
  ++i;
  // For "from s.t", the first name moves to Schema and t becomes Table; a third part leaves "."
  // next, which fails the tail-clause check.
  if (i + 1 < t.size() && IsSymbol(t[i], '.') && IsName(t[i + 1])) {
    s.Schema = s.Table;
    s.SchemaQuoted = s.TableQuoted;
    s.Table = t[i + 1].Text;
    s.TableQuoted = t[i + 1].Kind == TToken::TKind::Quoted;
    i += 2;
  }
  // An optional alias.
  if (i < t.size() && IsWord(t[i], "as")) {
    ++i;
    if (i >= t.size() || !IsName(t[i])) return NotSimple();
    ++i;
  } else if (i < t.size() && IsName(t[i]) && !IsReserved(t[i])) {
    ++i;
  }
  // After the table and alias only the end or a tail clause may follow, so a comma (a second
  // table) or a join is rejected here.
  if (i < t.size() && !IsTailClause(t[i])) return NotSimple();
  // What follows filters or orders the table's rows; it must not combine
  // them with other rows.
  for (; i < t.size(); ++i) {
    // Subqueries inside a WHERE are skipped, so they may use any of these words.
    if (t[i].Depth > 0) continue;
    for (const char* w : {"group", "having", "union", "intersect", "except", "minus", "join", "model"})
      if (IsWord(t[i], w)) return NotSimple();
  }
  s.Simple = true;
  return s;
}

TResultEditor::TResultEditor(TUniConnection* connection) : connection_(connection) {}

TResultEditor::~TResultEditor() = default;

// Character and GUID columns keep empty text as a value; long text also keeps it; every other type
// reads an empty entry as NULL.
bool TResultEditor::EmptyMeansNull(TFieldType type) {
  switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftFixedWideChar:
    case TFieldType::ftGuid: return false;
    default: return !IsLongTextFieldType(type);
  }
}

// Bounds-checked, and false for every field until Analyse has succeeded.
bool TResultEditor::ColumnEditable(int field) const {
  return editable_ && field >= 0 && field < static_cast<int>(editableFields_.size()) &&
         editableFields_[static_cast<size_t>(field)];
}

void TResultEditor::Analyse(const std::string& sql, const std::vector<std::string>& fieldNames,
                            const std::vector<TFieldType>& fieldTypes) {
  // Everything is reset first so a failed analysis leaves no key or columns from an earlier
  // result, only the reason.
  editable_ = false;
  reason_.clear();
  qualified_.clear();
  shownName_.clear();
  columns_.assign(fieldNames.size(), std::string());
  types_ = fieldTypes;
  types_.resize(fieldNames.size(), TFieldType::ftUnknown);
  editableFields_.assign(fieldNames.size(), false);
  keyFields_.clear();
  rowIdKey_ = false;
  tableKey_ = false;

  const TSelectSource source = ParseSelectSource(sql);
  if (!source.Simple) {
    reason_ = source.Reason;
    return;
  }
  // The dictionary and helper are built from the connection, so an unconnected one leaves the
  // result read-only.
  if (!connection_ || !connection_->Connected()) {
    reason_ = dbmsg::kResultNotOneTable;
    return;
  }
  const bool upperNames = KindHasFeature(connection_->ProviderName, KindFeature::UpperCaseNames);
  const bool compareLongText = KindHasFeature(connection_->ProviderName, KindFeature::CompareLargeText);
  // Such a dictionary knows unquoted names in upper case.
  auto dictionaryName = [upperNames](const std::string& name, bool quoted) {
    return upperNames && !quoted ? UpperCase(name) : name;
  };
  const std::string schema = dictionaryName(source.Schema, source.SchemaQuoted);
  const std::string table = dictionaryName(source.Table, source.TableQuoted);
  std::unique_ptr<TTableInfo> info;
  // A dictionary error is turned into the reason; the result then stays read-only.
  try {
    helper_ = NewDBHelperFor(connection_);
    info = NewDBDictionaryFor(connection_)->GetTableInfo(schema, table);
  } catch (const std::exception& e) {
    // The result stays read-only; the reason says what the dictionary said.
    reason_ = Fill(dbmsg::kResultTableNotFound, "%s", table) + " " + e.what();
    return;
  }
  if (!info || info->FieldNames.empty()) {
    reason_ = Fill(dbmsg::kResultTableNotFound, "%s", table);
    return;
  }
  // The qualified name goes into statements; the shown name goes into messages.
  qualified_ = helper_->QualifiedName(schema, table);
  shownName_ = schema.empty() ? table : schema + "." + table;

  // Result columns in order: a star gives every column of the table.
  std::vector<std::string> columns;
  // Quoted items on upper-case-name engines must match exactly, other items match ignoring case;
  // the dictionary's spelling is returned, or empty for a name that is not a column of the table.
  auto find = [&](const TSelectItem& item) -> std::string {
    for (const std::string& name : info->FieldNames)
      if (item.Quoted && upperNames ? name == item.Column : SameText(name, item.Column)) return name;
    return std::string();
  };
  int rowIdField = -1;
  for (const TSelectItem& item : source.Items) {
    if (item.Kind == TSelectItem::TKind::Star) {
      columns.insert(columns.end(), info->FieldNames.begin(), info->FieldNames.end());
      continue;
    }
    // Non-column items get an empty name so every result field keeps its position but cannot be
    // edited.
    columns.push_back(item.Kind == TSelectItem::TKind::Column ? find(item) : std::string());
    // The engine's own row address (not a column of the table).
    if (item.Kind == TSelectItem::TKind::Column && columns.back().empty() && !item.Quoted &&
        SameText(item.Column, kRowIdKey) && rowIdField < 0)
      rowIdField = static_cast<int>(columns.size()) - 1;
  }
  // The expanded columns must match the result field for field; for example a star plus an
  // expression over a 5-column table must give 6 fields.
  if (columns.size() != fieldNames.size()) {
    reason_ = Fill(dbmsg::kResultColumnsUnmatched, "%s", table);
    return;
  }
  columns_ = columns;

  // The first result field showing that table column, or -1.
  auto fieldOf = [&](const std::string& column) -> int {
    for (size_t f = 0; f < columns_.size(); ++f)
      if (!columns_[f].empty() && SameText(columns_[f], column)) return static_cast<int>(f);
    return -1;
  };
  // A key whose columns are all in the result finds a row by itself.
  auto useKey = [&](const std::vector<std::string>& keyColumns) {
    if (keyColumns.empty()) return false;
    std::vector<int> fields;
    for (const std::string& c : keyColumns) {
      const int f = fieldOf(c);
      if (f < 0) return false;
      fields.push_back(f);
    }
    keyFields_ = fields;
    return true;
  };
  // Entries are name and position pairs; a stable sort on the numeric position puts
  // ("b","2"),("a","1") as a, b, and positions "0" or empty are left out.
  std::vector<std::pair<std::string, std::string>> pk(info->PrimaryKeys.Entries().begin(),
                                                      info->PrimaryKeys.Entries().end());
  std::stable_sort(pk.begin(), pk.end(), [](const auto& a, const auto& b) {
    return std::atoi(a.second.c_str()) < std::atoi(b.second.c_str());
  });
  std::vector<std::string> pkColumns;
  for (const auto& [name, position] : pk)
    if (position != "0" && !position.empty()) pkColumns.push_back(name);
  bool keyed = useKey(pkColumns);
  // Unique indexes are tried in dictionary order until one has all its columns in the result; the
  // field list is split at commas as it stands.
  for (const auto& [index, type] : info->IndexTypes.Entries()) {
    if (keyed) break;
    if (type != "UNIQUE") continue;
    std::vector<std::string> cols;
    const std::string& list = info->IndexFields.Value(index);
    size_t start = 0;
    while (start <= list.size()) {
      const size_t comma = list.find(',', start);
      cols.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    keyed = useKey(cols);
  }
  // Only a primary key or unique index sets tableKey_; ReadBack finds a new row by its key only
  // then.
  tableKey_ = keyed;
  if (!keyed && rowIdField >= 0) {
    keyFields_ = {rowIdField};
    rowIdKey_ = true;
    keyed = true;
  }
  if (!keyed) {
    // Every column that can be compared finds the row (and the update
    // checks that it found exactly one).
    for (size_t f = 0; f < columns_.size(); ++f) {
      // Expression fields and binary fields cannot find a row; long text is used only where the
      // kind compares large text, and an Oracle CLOB never.
      if (columns_[f].empty() || IsBinaryFieldType(types_[f])) continue;
      if (IsLongTextFieldType(types_[f]) && (!compareLongText || types_[f] == TFieldType::ftOraClob)) continue;
      keyFields_.push_back(static_cast<int>(f));
    }
  }
  if (keyFields_.empty()) {
    reason_ = Fill(dbmsg::kResultNoComparable, "%s", table);
    return;
  }
  // Key fields are editable too; only expression and binary fields are not.
  bool any = false;
  for (size_t f = 0; f < columns_.size(); ++f) {
    editableFields_[f] = !columns_[f].empty() && !IsBinaryFieldType(types_[f]);
    any = any || editableFields_[f];
  }
  if (!any) {
    reason_ = Fill(dbmsg::kResultColumnsUnmatched, "%s", table);
    return;
  }
  editable_ = true;
}

namespace {

// " WHERE <key column> = :k<i> AND ..." (IS NULL where keyNull says so).
void AppendRowCondition(const TDBHelper& helper, const std::vector<std::string>& keyColumns,
                        const std::vector<bool>& keyNull, std::string& sql) {
  // kRowIdKey is written bare since it is not a quoted column; parameters are numbered by key
  // position, so with keys a and b and a NULL, the condition is "a IS NULL AND b = :k1".
  sql += " WHERE ";
  for (size_t i = 0; i < keyColumns.size(); ++i) {
    if (i) sql += " AND ";
    sql += keyColumns[i] == kRowIdKey ? keyColumns[i] : helper.QuoteName(keyColumns[i]);
    sql += i < keyNull.size() && keyNull[i] ? std::string(" IS NULL") : " = :k" + std::to_string(i);
  }
}

}  // namespace

// Columns become :v0, :v1 and so on in the given order, their names written by helper.QuoteName.
std::string BuildRowInsertSql(const TDBHelper& helper, const std::string& qualifiedTable,
                              const std::vector<std::string>& columns) {
  std::string sql = "INSERT INTO " + qualifiedTable + " (";
  for (size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + helper.QuoteName(columns[i]);
  sql += ") VALUES (";
  for (size_t i = 0; i < columns.size(); ++i) sql += (i ? ", :v" : ":v") + std::to_string(i);
  return sql + ")";
}

std::string BuildRowDeleteSql(const TDBHelper& helper, const std::string& qualifiedTable,
                              const std::vector<std::string>& keyColumns, const std::vector<bool>& keyNull) {
  std::string sql = "DELETE FROM " + qualifiedTable;
  AppendRowCondition(helper, keyColumns, keyNull, sql);
  return sql;
}

std::string BuildRowUpdateSql(const TDBHelper& helper, const std::string& qualifiedTable,
                              const std::vector<std::string>& setColumns, const std::vector<std::string>& keyColumns,
                              const std::vector<bool>& keyNull) {
  std::string sql = "UPDATE " + qualifiedTable + " SET ";
  for (size_t i = 0; i < setColumns.size(); ++i) {
    if (i) sql += ", ";
    sql += helper.QuoteName(setColumns[i]) + " = :v" + std::to_string(i);
  }
  AppendRowCondition(helper, keyColumns, keyNull, sql);
  return sql;
}

// Changed columns take :v in the order of changedFields; with a row-id key the only key is
// kRowIdKey, and a key whose old value was NULL is matched with IS NULL.
std::string TResultEditor::UpdateSql(const std::vector<int>& changedFields, const std::vector<bool>& oldNulls) const {
  std::vector<std::string> set, keys;
  std::vector<bool> nulls;
  for (int f : changedFields) set.push_back(columns_[static_cast<size_t>(f)]);
  for (int f : keyFields_) {
    keys.push_back(rowIdKey_ ? std::string(kRowIdKey) : columns_[static_cast<size_t>(f)]);
    nulls.push_back(static_cast<size_t>(f) < oldNulls.size() && oldNulls[static_cast<size_t>(f)]);
  }
  return BuildRowUpdateSql(*helper_, qualified_, set, keys, nulls);
}

// Changes are walked backwards and each column is kept once, added at the front:
// [(2,x),(5,y),(2,z)] gives fields [5,2] with values y, z; a read-only field throws before any
// statement runs.
void TResultEditor::Update(const std::vector<TCellValue>& old, const std::vector<std::pair<int, TCellValue>>& changes) {
  if (!editable_) throw Exception(reason_);
  if (!connection_) throw Exception(dbmsg::kResultNotOneTable);
  // The last change of a column counts (a column may appear twice).
  std::vector<int> fields;
  std::vector<const TCellValue*> values;
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
    if (!ColumnEditable(it->first)) throw Exception(Fill(dbmsg::kResultColumnReadOnly, "%s", std::to_string(it->first + 1)));
    const std::string& column = columns_[static_cast<size_t>(it->first)];
    bool seen = false;
    for (int f : fields) seen = seen || SameText(columns_[static_cast<size_t>(f)], column);
    if (seen) continue;
    fields.insert(fields.begin(), it->first);
    values.insert(values.begin(), &it->second);
  }
  // No changes means no statement at all.
  if (fields.empty()) return;
  std::vector<bool> oldNulls(old.size());
  for (size_t f = 0; f < old.size(); ++f) oldNulls[f] = !old[f].has_value();

  // Only dynamically typed kinds bind numbers as numbers; others receive text.
  const bool typed = KindHasFeature(connection_->ProviderName, KindFeature::DynamicTyping);
  TUniQuery q(connection_);
  q.SetSQL(UpdateSql(fields, oldNulls));
  for (size_t i = 0; i < fields.size(); ++i)
    BindValue(q.ParamByName("v" + std::to_string(i)), *values[i], types_[static_cast<size_t>(fields[i])], typed);
  BindKeys(q, old, typed);
  ExecuteForOneRow(q, typed, dbmsg::kRecordNotFound, dbmsg::kRecordNotUnique);
}

// The key and its NULLs come from the values the row was read with.
void TResultEditor::Delete(const std::vector<TCellValue>& old) {
  if (!editable_) throw Exception(reason_);
  if (!connection_) throw Exception(dbmsg::kResultNotOneTable);
  std::vector<std::string> keys;
  std::vector<bool> nulls;
  for (int f : keyFields_) {
    keys.push_back(rowIdKey_ ? std::string(kRowIdKey) : columns_[static_cast<size_t>(f)]);
    nulls.push_back(static_cast<size_t>(f) < old.size() && !old[static_cast<size_t>(f)].has_value());
  }
  const bool typed = KindHasFeature(connection_->ProviderName, KindFeature::DynamicTyping);
  TUniQuery q(connection_);
  q.SetSQL(BuildRowDeleteSql(*helper_, qualified_, keys, nulls));
  BindKeys(q, old, typed);
  ExecuteForOneRow(q, typed, dbmsg::kDeleteNotFound, dbmsg::kDeleteNotUnique);
}

// Values are deduplicated as in Update; an insert with no values throws kInsertNoValues.
std::optional<std::vector<TCellValue>> TResultEditor::Insert(const std::vector<std::pair<int, TCellValue>>& values) {
  if (!editable_) throw Exception(reason_);
  if (!connection_) throw Exception(dbmsg::kResultNotOneTable);
  // The last value of a column counts (a column may appear twice).
  std::vector<std::pair<int, TCellValue>> given;
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    if (!ColumnEditable(it->first))
      throw Exception(Fill(dbmsg::kResultColumnReadOnly, "%s", std::to_string(it->first + 1)));
    const std::string& column = columns_[static_cast<size_t>(it->first)];
    bool seen = false;
    for (const auto& g : given) seen = seen || SameText(columns_[static_cast<size_t>(g.first)], column);
    if (!seen) given.insert(given.begin(), *it);
  }
  if (given.empty()) throw Exception(dbmsg::kInsertNoValues);
  std::vector<std::string> columns;
  for (const auto& g : given) columns.push_back(columns_[static_cast<size_t>(g.first)]);
  const bool typed = KindHasFeature(connection_->ProviderName, KindFeature::DynamicTyping);
  TUniQuery q(connection_);
  q.SetSQL(BuildRowInsertSql(*helper_, qualified_, columns));
  for (size_t i = 0; i < given.size(); ++i)
    BindValue(q.ParamByName("v" + std::to_string(i)), given[i].second, types_[static_cast<size_t>(given[i].first)],
              typed);
  ExecuteForOneRow(q, typed, dbmsg::kInsertNoRow, dbmsg::kInsertRows);
  try {
    // A failed read-back is logged and gives nullopt, because the row was already added and kept.
    return ReadBack(given);
  } catch (const std::exception& e) {
    // The row is in the table; only its values as the table filled them
    // in could not be read (the caller keeps the values entered).
    GlobalLogger().Error("Grid insert: the new row could not be read back: " + std::string(e.what()));
    return std::nullopt;
  }
}

// The key is used only when it is a table key and every key field was given a non-NULL value;
// otherwise only SQLite can find the row, through last_insert_rowid, and other kinds return
// nullopt.
std::optional<std::vector<TCellValue>> TResultEditor::ReadBack(const std::vector<std::pair<int, TCellValue>>& given) {
  // How the new row is found: its key as entered, or the engine's address
  // of the row it added last.
  std::vector<const TCellValue*> keys(keyFields_.size(), nullptr);
  bool byKey = tableKey_;
  for (size_t i = 0; byKey && i < keyFields_.size(); ++i) {
    for (const auto& g : given)
      if (g.first == keyFields_[i]) keys[i] = &g.second;
    byKey = keys[i] && keys[i]->has_value();
  }
  const bool byRowAddress = !byKey && SameText(connection_->ProviderName, "SQLite");
  if (!byKey && !byRowAddress) return std::nullopt;
  std::string sql = "SELECT ";
  // One select item per result field: the table column, the row id for a row-id key field, or NULL
  // for an expression, so the row lines up with the grid.
  for (size_t f = 0; f < columns_.size(); ++f) {
    if (f) sql += ", ";
    if (!columns_[f].empty())
      sql += helper_->QuoteName(columns_[f]);
    else if (rowIdKey_ && !keyFields_.empty() && static_cast<int>(f) == keyFields_[0])
      sql += kRowIdKey;
    else
      sql += "NULL";
  }
  sql += " FROM " + qualified_;
  TUniQuery q(connection_);
  const bool typed = KindHasFeature(connection_->ProviderName, KindFeature::DynamicTyping);
  if (byKey) {
    std::vector<std::string> keyColumns;
    for (int f : keyFields_) keyColumns.push_back(columns_[static_cast<size_t>(f)]);
    AppendRowCondition(*helper_, keyColumns, std::vector<bool>(keyColumns.size(), false), sql);
    q.SetSQL(sql);
    for (size_t i = 0; i < keyFields_.size(); ++i)
      BindValue(q.ParamByName("k" + std::to_string(i)), *keys[i], types_[static_cast<size_t>(keyFields_[i])], typed);
  } else {
    q.SetSQL(sql + " WHERE ROWID = last_insert_rowid()");
  }
  q.Open();
  if (q.Eof()) return std::nullopt;
  std::vector<TCellValue> row;
  for (size_t f = 0; f < columns_.size(); ++f) {
    TUniField& field = q.Fields(static_cast<int>(f));
    if (field.IsNull()) {
      row.emplace_back(std::nullopt);
    } else if (field.IsRawBinary()) {
      // Raw binary comes back as upper-case hex text.
      std::string hex;
      AppendHexBytes(hex, field.AsBytes());
      for (char& c : hex)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
      row.emplace_back(std::move(hex));
    } else {
      row.emplace_back(field.AsText());
    }
  }
  q.Next();
  if (!q.Eof()) return std::nullopt;  // not one row: the values entered stand
  return row;
}

// Old NULL keys are not bound because their condition is IS NULL; parameter numbers follow key
// positions as in AppendRowCondition.
void TResultEditor::BindKeys(TUniQuery& q, const std::vector<TCellValue>& old, bool typed) const {
  for (size_t i = 0; i < keyFields_.size(); ++i) {
    const size_t f = static_cast<size_t>(keyFields_[i]);
    if (f < old.size() && old[f]) BindValue(q.ParamByName("k" + std::to_string(i)), old[f], types_[f], typed);
  }
}

void TResultEditor::ExecuteForOneRow(TUniQuery& q, bool typed, const char* notFound, const char* notUnique) {

  // One row or none: a statement that changed another number of rows is
  // undone before the message is raised. SQLite works in a savepoint (it
  // starts a transaction when none is open, and undoing to it leaves the
  // grid's open result readable, where a rollback would end it). Other
  // engines use a transaction of their own, or a savepoint in the user's.
  const bool savepoint = typed || connection_->ProviderConnection().TransactionActive();
  const std::string name = kSavepoint;
  auto begin = [&] {
    if (savepoint)
      connection_->ExecSQL("SAVEPOINT " + name);
    else
      connection_->StartTransaction();
  };
  auto undo = [&] {
    if (!savepoint) {
      connection_->Rollback();
      return;
    }
    connection_->ExecSQL("ROLLBACK TO SAVEPOINT " + name);
    // Only SQLite releases the savepoint after undoing to it; in a user's transaction it stays
    // until that transaction ends.
    if (typed) connection_->ExecSQL("RELEASE SAVEPOINT " + name);
  };
  // A savepoint in a user's transaction is left open, so the user's later commit or rollback
  // decides the change.
  auto keep = [&] {
    if (!savepoint)
      connection_->Commit();
    else if (typed)
      connection_->ExecSQL("RELEASE SAVEPOINT " + name);
  };
  begin();
  int64_t rows = 0;
  // An error from the statement undoes the work and is then raised unchanged.
  try {
    q.Execute();
    rows = q.RowsAffected();
  } catch (...) {
    undo();
    throw;
  }
  // If 3 rows changed, all are undone and the message reads "3 rows of T …", with T the shown
  // table name.
  if (rows != 1) {
    undo();
    if (rows == 0) throw Exception(Fill(notFound, "%s", shownName_));
    throw Exception(Fill(Fill(notUnique, "%d", std::to_string(rows)), "%s", shownName_));
  }
  keep();
  // The statement is logged only once it has been kept.
  GlobalLogger().Info("Grid edit: " + q.SQL());
}

}  // namespace qm
