/*
 * Splits SQL text into typed tokens, each with its byte range, and edits the text by putting new
 * text between token boundaries so that all other bytes stay. Each editing function tokenizes
 * again, keeps the indexes of the tokens that carry meaning (Significant), and finds the places to
 * change with CreatedNamePos and NameAt. These two work on positions in that index list, and
 * sig[p] leads back to the token. New text goes in at the Begin/End offsets of the original text,
 * so where several edits are made they are applied from the last to the first.
 */
#include "schema/SqlText.h"

#include "schema/SchemaUtil.h"

namespace qm {
namespace {

using TKind = TSqlToken::TKind;

// Any byte from 0x80 up counts as a letter, so a UTF-8 name stays one Word token; digits and '$'
// can only continue a word.
bool WordStart(unsigned char c) { return c >= 0x80 || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool WordPart(unsigned char c) { return WordStart(c) || c == '$' || (c >= '0' && c <= '9'); }

bool IsName(const TSqlToken& t) { return t.Kind == TKind::Word || t.Kind == TKind::QuotedName; }
bool IsWord(const TSqlToken& t, const char* word) { return t.Kind == TKind::Word && SchemaSameText(t.Text, word); }

// Indexes of the tokens that carry meaning (no blanks or comments).
std::vector<size_t> Significant(const std::vector<TSqlToken>& tokens) {
  std::vector<size_t> out;
  for (size_t i = 0; i < tokens.size(); ++i)
    if (tokens[i].Kind != TKind::Space && tokens[i].Kind != TKind::Comment) out.push_back(i);
  return out;
}

// The range [first, last] (positions in sig) of a possibly schema-qualified
// name starting at position p; false when there is no name there.
bool NameAt(const std::vector<TSqlToken>& tokens, const std::vector<size_t>& sig, size_t p, size_t& first,
            size_t& last) {
  // Only one level of qualification is read: for "main.t" first is the position of main and last
  // that of t; a lone "t" gives first == last.
  if (p >= sig.size() || !IsName(tokens[sig[p]])) return false;
  first = last = p;
  if (p + 2 < sig.size() && tokens[sig[p + 1]].Kind == TKind::Punct && tokens[sig[p + 1]].Text == "." &&
      IsName(tokens[sig[p + 2]]))
    last = p + 2;
  return true;
}

// Position in sig of the name a CREATE statement gives its object; npos when
// the statement does not have the expected shape.
size_t CreatedNamePos(const std::vector<TSqlToken>& tokens, const std::vector<size_t>& sig) {
  size_t p = 0;
  if (p >= sig.size() || !IsWord(tokens[sig[p]], "create")) return std::string::npos;
  ++p;
  // Each optional word is taken at most once and only in this order, so "CREATE TEMP TABLE" and
  // "CREATE UNIQUE INDEX" both reach the kind word.
  for (const char* optional : {"temp", "temporary", "unique", "virtual"})
    if (p < sig.size() && IsWord(tokens[sig[p]], optional)) ++p;
  if (p >= sig.size()) return std::string::npos;
  const TSqlToken& kind = tokens[sig[p]];
  if (!IsWord(kind, "table") && !IsWord(kind, "view") && !IsWord(kind, "index") && !IsWord(kind, "trigger"))
    return std::string::npos;
  ++p;
  if (p + 2 < sig.size() && IsWord(tokens[sig[p]], "if") && IsWord(tokens[sig[p + 1]], "not") &&
      IsWord(tokens[sig[p + 2]], "exists"))
    p += 3;
  // For "CREATE TABLE IF NOT EXISTS t (x)" the result is the position of t; a statement that ends
  // right after the kind word gives npos.
  return p < sig.size() ? p : std::string::npos;
}

std::string Replace(const std::string& sql, const std::vector<TSqlToken>& tokens, size_t firstToken,
                    size_t lastToken, const std::string& with) {
  // Everything from the first token's Begin to the last token's End is replaced, so a schema
  // prefix and its dot go along with the name.
  return sql.substr(0, tokens[firstToken].Begin) + with + sql.substr(tokens[lastToken].End);
}

}  // namespace

std::vector<TSqlToken> SqlTokens(const std::string& sql) {
  std::vector<TSqlToken> out;
  size_t i = 0;
  const size_t n = sql.size();
  while (i < n) {
    TSqlToken t;
    t.Begin = i;
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    // Control characters count as blanks as well; a whole run of them becomes one Space token.
    if (c <= ' ') {
      t.Kind = TKind::Space;
      while (i < n && static_cast<unsigned char>(sql[i]) <= ' ') ++i;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      t.Kind = TKind::Comment;
      while (i < n && sql[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      t.Kind = TKind::Comment;
      const size_t end = sql.find("*/", i + 2);
      i = end == std::string::npos ? n : end + 2;
    } else if (c == '"' || c == '`' || c == '[' || c == '\'') {
      const char close = c == '[' ? ']' : static_cast<char>(c);
      t.Kind = c == '\'' ? TKind::String : TKind::QuotedName;
      std::string text;
      ++i;
      while (i < n) {
        if (sql[i] == close) {
          // A doubled closing character stands for one character, so "a""b" gives the name a"b;
          // ']' is never doubled and always closes. A quote that is never closed runs to the end.
          if (close != ']' && i + 1 < n && sql[i + 1] == close) {
            text += close;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += sql[i++];
      }
      // Only quoted names keep their text without quotes; a string literal gets its source text,
      // quotes included, at the assignment below.
      if (t.Kind == TKind::QuotedName) t.Text = text;
    } else if (WordStart(c)) {
      t.Kind = TKind::Word;
      while (i < n && WordPart(static_cast<unsigned char>(sql[i]))) ++i;
    } else if (c >= '0' && c <= '9') {
      // Letters, '$' and dots after a leading digit stay in the number, so 1.5e3 or 0x1F is one
      // token.
      t.Kind = TKind::Number;
      while (i < n && (WordPart(static_cast<unsigned char>(sql[i])) || sql[i] == '.')) ++i;
    } else {
      // Any other byte is a one-byte Punct token, so "<=" gives two tokens.
      t.Kind = TKind::Punct;
      ++i;
    }
    t.End = i;
    if (t.Kind != TKind::QuotedName) t.Text = sql.substr(t.Begin, t.End - t.Begin);
    out.push_back(std::move(t));
  }
  return out;
}

std::string RenameCreatedObject(const std::string& sql, const std::string& name, const std::string& newName) {
  const std::vector<TSqlToken> tokens = SqlTokens(sql);
  const std::vector<size_t> sig = Significant(tokens);
  size_t first = 0, last = 0;
  const size_t p = CreatedNamePos(tokens, sig);
  if (p == std::string::npos || !NameAt(tokens, sig, p, first, last)) return sql;
  // The comparison is exact and case-sensitive and only made without a schema prefix; a prefixed
  // name is always replaced, prefix included.
  if (first == last && tokens[sig[first]].Text == name) return sql;
  return Replace(sql, tokens, sig[first], sig[last], newName);
}

std::string RenameOnTable(const std::string& sql, const std::string& table, const std::string& newTable) {
  const std::vector<TSqlToken> tokens = SqlTokens(sql);
  const std::vector<size_t> sig = Significant(tokens);
  size_t first = 0, last = 0;
  const size_t p = CreatedNamePos(tokens, sig);
  if (p == std::string::npos || !NameAt(tokens, sig, p, first, last)) return sql;
  int depth = 0;
  // The scan starts after the created name, and depth keeps an ON inside brackets from counting;
  // the first ON at depth zero decides, and if no name follows it the text comes back unchanged.
  for (size_t k = last + 1; k < sig.size(); ++k) {
    const TSqlToken& t = tokens[sig[k]];
    if (t.Kind == TKind::Punct && t.Text == "(") ++depth;
    if (t.Kind == TKind::Punct && t.Text == ")") --depth;
    if (depth == 0 && IsWord(t, "on")) {
      size_t a = 0, b = 0;
      if (!NameAt(tokens, sig, k + 1, a, b)) return sql;
      if (a == b && tokens[sig[a]].Text == table) return sql;
      return Replace(sql, tokens, sig[a], sig[b], newTable);
    }
  }
  return sql;
}

std::string RenameTables(const std::string& sql, const std::vector<std::pair<std::string, std::string>>& renames,
                         bool referencesOnly) {
  if (renames.empty()) return sql;
  const std::vector<TSqlToken> tokens = SqlTokens(sql);
  const std::vector<size_t> sig = Significant(tokens);
  size_t createdFirst = std::string::npos, createdLast = std::string::npos;
  {
    size_t a = 0, b = 0;
    const size_t p = CreatedNamePos(tokens, sig);
    if (p != std::string::npos && NameAt(tokens, sig, p, a, b)) {
      createdFirst = a;
      createdLast = b;
    }
  }
  // Replacements from the end, so that earlier byte positions stay valid.
  std::vector<std::pair<size_t, std::string>> at;  // sig position, new text
  for (size_t k = 0; k < sig.size(); ++k) {
    // The positions of the created object's own name, its prefix included, are never renamed.
    if (createdFirst != std::string::npos && k >= createdFirst && k <= createdLast) continue;
    const TSqlToken& t = tokens[sig[k]];
    if (!IsName(t)) continue;
    if (referencesOnly) {
      // The table after REFERENCES, or its part after a schema prefix.
      const bool afterReferences = k > 0 && IsWord(tokens[sig[k - 1]], "references");
      // For "REFERENCES main.t" the token main is after REFERENCES but prefixed, so it is skipped;
      // t has REFERENCES three places back and a dot just before it, so it is renamed.
      const bool afterPrefix = k > 2 && IsWord(tokens[sig[k - 3]], "references") &&
                               tokens[sig[k - 1]].Kind == TKind::Punct && tokens[sig[k - 1]].Text == ".";
      const bool prefixed = afterReferences && k + 1 < sig.size() && tokens[sig[k + 1]].Text == ".";
      if (!(afterReferences && !prefixed) && !afterPrefix) continue;
    }
    // The first pair that matches wins; the token's unquoted text is compared without regard to
    // ASCII case.
    for (const auto& [from, to] : renames)
      if (SchemaSameText(t.Text, from)) {
        at.emplace_back(k, to);
        break;
      }
  }
  std::string out = sql;
  for (auto it = at.rbegin(); it != at.rend(); ++it) {
    const TSqlToken& t = tokens[sig[it->first]];
    // Offsets come from the original text; positions in at rise, so working backwards keeps every
    // earlier offset in place.
    out = out.substr(0, t.Begin) + it->second + out.substr(t.End);
  }
  return out;
}

std::vector<std::string> SqlNames(const std::string& sql) {
  std::vector<std::string> out;
  for (const auto& t : SqlTokens(sql))
    if (IsName(t)) out.push_back(t.Text);
  return out;
}

std::string RemoveReferencesTo(const std::string& sql, const std::string& table) {
  const std::vector<TSqlToken> tokens = SqlTokens(sql);
  const std::vector<size_t> sig = Significant(tokens);
  auto punct = [&](size_t p, const char* text) {
    return p < sig.size() && tokens[sig[p]].Kind == TKind::Punct && tokens[sig[p]].Text == text;
  };
  auto word = [&](size_t p, const char* w) { return p < sig.size() && IsWord(tokens[sig[p]], w); };
  // Past a balanced bracket group starting at p ("(" there).
  auto skipGroup = [&](size_t p) {
    int depth = 0;
    for (; p < sig.size(); ++p) {
      if (punct(p, "(")) ++depth;
      if (punct(p, ")") && --depth == 0) return p + 1;
    }
    return p;
  };
  std::vector<std::pair<size_t, size_t>> cuts;  // byte ranges, in order
  for (size_t k = 0; k < sig.size(); ++k) {
    if (!word(k, "references")) continue;
    size_t first = 0, last = 0;
    // Only the last part of a qualified name is compared, so "REFERENCES main.b" and "REFERENCES
    // b" both match b.
    if (!NameAt(tokens, sig, k + 1, first, last) || !SchemaSameText(tokens[sig[last]].Text, table)) continue;
    // The end: the referenced columns, then the clause's actions.
    size_t end = last + 1;
    // For "y INT REFERENCES b(id) ON DELETE CASCADE)", end moves past "(id)", then over ON, DELETE
    // and CASCADE, and stops at the closing ")".
    if (punct(end, "(")) end = skipGroup(end);
    for (;;) {
      // MATCH always takes the word after it, such as MATCH SIMPLE.
      if (word(end, "match") && end + 1 < sig.size()) {
        end += 2;
        continue;
      }
      bool more = false;
      for (const char* w : {"on", "delete", "update", "set", "null", "default", "cascade", "restrict", "no", "action",
                            "not", "deferrable", "initially", "deferred", "immediate"})
        more = more || word(end, w);
      if (!more) break;
      ++end;
    }
    // The start: a table constraint's FOREIGN KEY (...) and the comma before
    // it, or a column constraint's REFERENCES; either with its CONSTRAINT name.
    size_t start = k;
    bool tableConstraint = false;
    // A ")" just before REFERENCES may close the column list of FOREIGN KEY (...); the backward
    // scan finds its "(" and checks the two words before it.
    if (k >= 1 && punct(k - 1, ")")) {
      int depth = 0;
      size_t open = k - 1;
      for (size_t p = k; p-- > 0;) {
        if (punct(p, ")")) ++depth;
        if (punct(p, "(") && --depth == 0) {
          open = p;
          break;
        }
      }
      if (open >= 2 && word(open - 1, "key") && word(open - 2, "foreign")) {
        start = open - 2;
        tableConstraint = true;
      }
    }
    if (start >= 2 && word(start - 2, "constraint")) start -= 2;
    // Only a table constraint takes the comma before it, which keeps the remaining list separated
    // by single commas.
    if (tableConstraint && start >= 1 && punct(start - 1, ",")) --start;
    // A column constraint also takes the blank before it, so "y INT REFERENCES b(id)" becomes "y
    // INT".
    const size_t from = tableConstraint ? tokens[sig[start]].Begin
                                        : (sig[start] > 0 && tokens[sig[start] - 1].Kind == TKind::Space
                                               ? tokens[sig[start] - 1].Begin
                                               : tokens[sig[start]].Begin);
    const size_t to = tokens[sig[end - 1]].End;
    cuts.emplace_back(from, to);
    // The loop goes on after the removed clause, so a second reference in the same statement is
    // found as well.
    k = end - 1;
  }
  std::string out = sql;
  // Cuts are in rising order and erased from the last one, so the earlier byte ranges stay valid.
  for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) out.erase(it->first, it->second - it->first);
  return out;
}

}  // namespace qm
