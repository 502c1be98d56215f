/*
 * Refuses, without a server, the DDL statements Oracle would reject. Each statement is cut into
 * tokens, and its CREATE TABLE, CREATE [UNIQUE] INDEX or ALTER TABLE ... CONSTRAINT form is
 * walked: Items splits parenthesized lists, TypeRefusal checks and sizes columns, and ListColumns
 * picks a key's columns. The sets of object names, constraint names, table columns and indexed
 * lists last for the whole call, so statement order matters: an index is sized only against
 * columns of a table created earlier. Each statement reports at most one refusal, the first found.
 */
#include "kinds/oracle/OracleDdlCheck.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "kinds/oracle/Messages.h"

namespace qm {
namespace {

// Word is set for unquoted words and for quoted names. String literals keep their quotes in Text
// and, like single punctuation bytes, are not words.
struct TToken {
  std::string Text;  // names: unquoted upper-cased, quoted as written
  bool Quoted = false;
  bool Word = false;
};

// Bytes from 0x80 up count as word bytes, so a UTF-8 name stays one token and its length is
// checked in bytes.
bool IsWordByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '#' || c >= 0x80;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

std::vector<TToken> Tokens(const std::string& sql) {
  std::vector<TToken> out;
  for (size_t i = 0; i < sql.size();) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (c == '"') {
      std::string name;
      size_t j = i + 1;
      for (; j < sql.size(); ++j) {
        if (sql[j] != '"') {
          name += sql[j];
        } else if (j + 1 < sql.size() && sql[j + 1] == '"') {
          name += '"';
          ++j;
        } else {
          break;
        }
      }
      out.push_back({name, true, true});
      i = j + 1;
    } else if (c == '\'') {
      size_t j = i + 1;
      while (j < sql.size() && !(sql[j] == '\'' && (j + 1 >= sql.size() || sql[j + 1] != '\''))) j += sql[j] == '\'' ? 2 : 1;
      out.push_back({sql.substr(i, j + 1 - i), false, false});
      i = j + 1;
    } else if (IsWordByte(c)) {
      size_t j = i;
      while (j < sql.size() && IsWordByte(static_cast<unsigned char>(sql[j]))) ++j;
      out.push_back({Upper(sql.substr(i, j - i)), false, true});
      i = j;
    } else {
      out.push_back({std::string(1, static_cast<char>(c)), false, false});
      ++i;
    }
  }
  return out;
}

// Keywords must be given in upper case, since unquoted words are upper-cased. A quoted name never
// matches, so a column named "CHAR" is not read as a keyword.
bool Is(const TToken& t, const char* keyword) { return !t.Quoted && t.Text == keyword; }

// A column's type as the server sees it: whether it is a LOB and the most
// bytes it takes in a key.
struct TColumn {
  bool Lob = false;
  // NUMBER, FLOAT, the LOB types and any type TypeRefusal does not list keep this size.
  long long KeyBytes = 22;
};

// The tokens from i (a "(") to its ")" split at top-level commas; i ends
// after the ")".
std::vector<std::vector<TToken>> Items(const std::vector<TToken>& t, size_t& i) {
  std::vector<std::vector<TToken>> items;
  if (i >= t.size() || t[i].Text != "(" || t[i].Quoted) return items;
  items.emplace_back();
  int depth = 0;
  for (++i; i < t.size(); ++i) {
    if (!t[i].Quoted && t[i].Text == "(") ++depth;
    if (!t[i].Quoted && t[i].Text == ")" && depth-- == 0) break;
    if (!t[i].Quoted && t[i].Text == "," && depth == 0)
      items.emplace_back();
    else
      items.back().push_back(t[i]);
  }
  ++i;
  return items;
}

// Text that is not a number gives 0, so VARCHAR2(MAX) gets length 0 and is refused as out of
// range.
long long Number(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// Checks a column's type (tokens from its type word on); "" when the server
// takes it.
std::string TypeRefusal(const std::vector<TToken>& item, size_t at, TColumn& column) {
  // The first token after "(" is the length or precision, and a CHAR word inside marks character
  // lengths. A comma followed by an optional "-" gives the scale, so NUMBER(10,-2) has n 10 and
  // scale -2. Without parentheses, n stays -1 and passes the range check.
  if (at >= item.size()) return {};
  const std::string base = item[at].Text;
  long long n = -1, scale = 0;
  bool chars = false, hasScale = false;
  if (at + 1 < item.size() && item[at + 1].Text == "(") {
    size_t k = at + 2;
    if (k < item.size()) n = Number(item[k].Text);
    for (++k; k < item.size() && item[k].Text != ")"; ++k) {
      if (Is(item[k], "CHAR")) chars = true;
      if (item[k].Text == "," && k + 1 < item.size()) {
        const bool negative = item[k + 1].Text == "-";
        scale = Number(item[k + 1 + (negative ? 1 : 0)].Text) * (negative ? -1 : 1);
        hasScale = true;
      }
    }
  }
  const std::string typeText = base + (n >= 0 ? "(" + std::to_string(n) + ")" : std::string());
  auto range = [&](long long most) { return n >= 0 && (n < 1 || n > most); };
  column = TColumn();
  if (base == "VARCHAR2" || base == "VARCHAR") {
    if (n < 0) return oramsg::DdlTypeNeedsLength(base);
    if (range(4000)) return oramsg::DdlTypeLength(typeText, 4000);
    // Character lengths count 4 bytes each and are capped at 4000: VARCHAR2(4000 CHAR) gives
    // 16000, which is kept as 4000.
    column.KeyBytes = std::min(chars ? n * 4 : n, 4000LL);
  } else if (base == "CHAR") {
    if (range(2000)) return oramsg::DdlTypeLength(typeText, 2000);
    column.KeyBytes = std::min((n < 0 ? 1 : n) * (chars ? 4 : 1), 2000LL);
  } else if (base == "NVARCHAR2") {
    if (n < 0) return oramsg::DdlTypeNeedsLength(base);
    if (range(2000)) return oramsg::DdlTypeLength(typeText, 2000);
    column.KeyBytes = std::min(n * 2, 4000LL);
  } else if (base == "NCHAR") {
    if (range(1000)) return oramsg::DdlTypeLength(typeText, 1000);
    column.KeyBytes = std::min((n < 0 ? 1 : n) * 2, 2000LL);
  } else if (base == "RAW") {
    if (n < 0) return oramsg::DdlTypeNeedsLength(base);
    if (range(2000)) return oramsg::DdlTypeLength(typeText, 2000);
    column.KeyBytes = n;
  } else if (base == "NUMBER" || base == "FLOAT") {
    if (range(base == "NUMBER" ? 38 : 126)) return oramsg::DdlTypePrecision(typeText);
    if (hasScale && (scale < -84 || scale > 127)) return oramsg::DdlTypePrecision(typeText);
  } else if (base == "DATE") {
    column.KeyBytes = 7;
  } else if (base == "TIMESTAMP") {
    if (n >= 0 && n > 9) return oramsg::DdlTypePrecision(typeText);
    column.KeyBytes = 11;
    // ZONE anywhere after the type word, as in WITH TIME ZONE or WITH LOCAL TIME ZONE, raises the
    // size to 13.
    for (size_t k = at + 1; k < item.size(); ++k)
      if (Is(item[k], "ZONE")) column.KeyBytes = 13;
  } else if (base == "BINARY_DOUBLE") {
    column.KeyBytes = 8;
  } else if (base == "BINARY_FLOAT") {
    column.KeyBytes = 4;
  } else if (base == "CLOB" || base == "NCLOB" || base == "BLOB" || base == "LONG" || base == "BFILE") {
    column.Lob = true;
  }
  return {};
}

// The names a key or index list uses ("A", UPPER("B") -> A, B) and its text.
std::vector<std::string> ListColumns(const std::vector<std::vector<TToken>>& items, std::string& text) {
  // Text joins each item's tokens, requotes quoted names and puts a comma after every item, so
  // ("A", UPPER("B")) gives "A",UPPER("B"), and is compared verbatim; (A,B) and (B,A) count as
  // different lists.
  std::vector<std::string> out;
  text.clear();
  for (const auto& item : items) {
    for (const auto& k : item) {
      text += (k.Quoted ? "\"" + k.Text + "\"" : k.Text);
      // Any other word, such as DESC, is taken as a name too; keyList skips names that are not
      // columns of the table.
      if (k.Quoted || (k.Word && !(k.Text == "UPPER" || k.Text == "LOWER"))) out.push_back(k.Text);
    }
    text += ",";
  }
  return out;
}

}  // namespace

std::vector<TOracleDdlRefusal> CheckOracleDdl(const std::vector<std::string>& statements, int identifierLimit,
                                              long long maxKeyBytes) {
  if (maxKeyBytes <= 0) maxKeyBytes = oramsg::kDdlMaxKeyBytes;
  std::vector<TOracleDdlRefusal> out;
  std::set<std::string> objects;                             // tables and indexes (a key's index too)
  std::set<std::string> constraints;
  std::map<std::string, std::map<std::string, TColumn>> tables;  // table -> its columns
  std::map<std::string, std::set<std::string>> indexedLists;  // table -> column lists indexed
  for (size_t s = 0; s < statements.size(); ++s) {
    const std::vector<TToken> t = Tokens(statements[s]);
    std::string refusal;
    enum TNameKind { kAny, kObject, kConstraint, kKey };
    // Checks stop at the first refusal. A key's name goes into both sets, as its constraint and as
    // the index it makes, but enters the object set only when the constraint set took it.
    auto name = [&](const TToken& k, TNameKind kind) {
      if (!refusal.empty()) return;
      if (k.Quoted && k.Text.empty())
        refusal = oramsg::DdlNameEmpty();
      else if (k.Quoted && k.Text.find('"') != std::string::npos)
        refusal = oramsg::DdlNameWithQuote(k.Text);
      else if (k.Text.size() > static_cast<size_t>(identifierLimit))
        refusal = oramsg::DdlNameTooLong(k.Text, identifierLimit);
      else if ((kind == kConstraint || kind == kKey) && !constraints.insert(k.Text).second)
        refusal = oramsg::DdlConstraintNameUsed(k.Text);
      else if ((kind == kObject || kind == kKey) && !objects.insert(k.Text).second)
        refusal = oramsg::DdlNameUsed(k.Text);
    };
    // Sums KeyBytes over the listed columns the table is known to have. tables[table] creates an
    // empty entry for an unknown table, so its list sums to 0 and is never refused.
    auto keyList = [&](const std::string& table, const std::vector<std::string>& columns, const std::string& what,
                       bool index) {
      long long bytes = 0;
      for (const auto& c : columns) {
        auto column = tables[table].find(c);
        if (column == tables[table].end()) continue;
        if (column->second.Lob && refusal.empty())
          refusal = index ? oramsg::DdlIndexOverLob(what, c) : oramsg::DdlKeyOverLob(what, c);
        bytes += column->second.KeyBytes;
      }
      if (refusal.empty() && bytes > maxKeyBytes) refusal = oramsg::DdlKeyTooLong(what, bytes, maxKeyBytes);
    };
    // Every name within the limit.
    for (const auto& k : t)
      if (k.Quoted) name(k, kAny);
    size_t i = 1;
    // The table name is the last word before "(", so SCHEMA.T and "S"."T" both give T.
    if (t.size() > 3 && Is(t[0], "CREATE") && Is(t[1], "TABLE")) {
      i = 2;
      std::string table;
      for (; i < t.size() && t[i].Text != "("; ++i)
        if (t[i].Word) table = t[i].Text;
      // Wrapped as a quoted token, so a statement with no word before "(" is refused as an empty
      // name.
      name(TToken{table, true, true}, kObject);
      auto& columns = tables[table];
      for (const auto& item : Items(t, i)) {
        // After a refusal the remaining items are skipped, so their columns are not recorded for
        // later statements.
        if (item.empty() || !refusal.empty()) continue;
        if (Is(item[0], "CONSTRAINT") && item.size() > 2) {
          bool key = false;  // a primary or unique key makes an index of its name
          for (const auto& w : item) key = key || Is(w, "PRIMARY") || Is(w, "UNIQUE");
          name(item[1], key ? kKey : kConstraint);
          size_t k = 2;
          while (k < item.size() && item[k].Text != "(") ++k;
          std::string text;
          const std::vector<std::string> keyColumns = ListColumns(Items(item, k), text);
          if (key) keyList(table, keyColumns, "the key " + item[1].Text, false);
          // The list text of every constraint is recorded, key or not, so a later index over the
          // same text is refused.
          indexedLists[table].insert(text);
        } else if (item[0].Quoted) {
          TColumn column;
          const std::string type = TypeRefusal(item, 1, column);
          if (!type.empty() && refusal.empty()) refusal = type + " (" + table + "." + item[0].Text + ")";
          columns[item[0].Text] = column;
        }
      }
    } else if (t.size() > 3 && Is(t[0], "CREATE") && (Is(t[1], "INDEX") || (Is(t[1], "UNIQUE") && Is(t[2], "INDEX")))) {
      i = Is(t[1], "UNIQUE") ? 3 : 2;
      if (i < t.size()) name(t[i], kObject);
      const std::string index = i < t.size() ? t[i].Text : std::string();
      while (i < t.size() && !Is(t[i], "ON")) ++i;
      std::string table;
      for (++i; i < t.size() && t[i].Text != "("; ++i)
        if (t[i].Word) table = t[i].Text;
      std::string text;
      const std::vector<std::string> columns = ListColumns(Items(t, i), text);
      keyList(table, columns, "the index " + index, true);
      // Compares list texts: an index over ("ID") after a key over ("ID") gives the same text
      // "ID", and is refused.
      if (refusal.empty() && !indexedLists[table].insert(text).second) refusal = oramsg::DdlListIndexed(index);
    } else if (t.size() > 3 && Is(t[0], "ALTER") && Is(t[1], "TABLE")) {
      // Only the first CONSTRAINT name is checked, and as a plain constraint: it is not added to
      // the object set and its columns are not sized.
      for (i = 2; i + 1 < t.size(); ++i)
        if (Is(t[i], "CONSTRAINT")) {
          name(t[i + 1], kConstraint);
          break;
        }
    }
    if (!refusal.empty()) out.push_back({s, refusal});
  }
  return out;
}

}  // namespace qm
