/*
 * Splits SQL text into statements and finds the table behind an alias, using a small tokenizer
 * that skips blanks and both comment styles. NextToken yields words, quoted names, string literals
 * and single punctuation characters. SplitStatements cuts at semicolons, or at lone "/" lines
 * under the SlashBlocks rule, while keeping procedural blocks and trigger bodies whole.
 * StatementAt picks the statement under a cursor position. TableForAlias scans the references
 * after FROM, JOIN, UPDATE and INTO, and ChangesSchema looks at the first word only.
 */
#include "ui/SqlEditorText.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace qm::sqltext {

std::string Lower(std::string s) {
  // Only ASCII A–Z change; other bytes, including UTF-8 sequences, are left as they are.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  // "  ab \n" gives b = 2 and last non-blank 3, so the result is substr(2, 2) = "ab"; an all-blank
  // text gives "".
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// rfind from position 0 only matches at the start, so this is a prefix test.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsWordChar(char c) {
  // Bytes from 0x80 up count as word characters, so UTF-8 names stay one word.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '#' || static_cast<unsigned char>(c) >= 0x80;
}

// A token of the text: a word, a quoted name, a string literal or one
// character of punctuation. Blanks and comments lie between tokens.
enum class TKind { End, Word, Quoted, String, Punct };
struct TToken {
  // b and e are a half-open range [b, e) into the text.
  size_t b = 0, e = 0;
  TKind kind = TKind::End;
};

TToken NextToken(std::string_view t, size_t i) {
  const size_t n = t.size();
  // Loops so runs of blanks and comments are all skipped; an unterminated comment ends the text.
  for (;;) {
    while (i < n && IsBlank(t[i])) ++i;
    if (i >= n) return {n, n, TKind::End};
    if (t[i] == '-' && i + 1 < n && t[i + 1] == '-') {
      const size_t end = t.find('\n', i);
      if (end == std::string_view::npos) return {n, n, TKind::End};
      i = end + 1;
    } else if (t[i] == '/' && i + 1 < n && t[i + 1] == '*') {
      const size_t end = t.find("*/", i + 2);
      if (end == std::string_view::npos) return {n, n, TKind::End};
      i = end + 2;
    } else {
      break;
    }
  }
  const char c = t[i];
  if (c == '\'') {
    size_t j = i + 1;
    while (j < n && t[j] != '\'') ++j;  // '' inside is two strings back to back: the same bounds
    // An unterminated string runs to the end of the text; min keeps e from passing n.
    return {i, std::min(j + 1, n), TKind::String};
  }
  if (c == '"' || c == '`' || c == '[') {
    // A doubled quote inside a quoted name is one of its characters.
    const char close = c == '[' ? ']' : c;
    size_t end = t.find(close, i + 1);
    // For "a""b" (6 characters) the first close is at 2; the next character is also a quote, so
    // the search resumes at 4 and finds 5, giving [0, 6).
    while (close != ']' && end != std::string_view::npos && end + 1 < n && t[end + 1] == close)
      end = t.find(close, end + 2);
    return {i, end == std::string_view::npos ? n : end + 1, TKind::Quoted};
  }
  if (IsWordChar(c)) {
    size_t j = i;
    while (j < n && IsWordChar(t[j])) ++j;
    return {i, j, TKind::Word};
  }
  return {i, i + 1, TKind::Punct};
}

std::string Text(std::string_view t, const TToken& k) { return std::string(t.substr(k.b, k.e - k.b)); }

bool IsWord(std::string_view t, const TToken& k, std::initializer_list<const char*> words) {
  if (k.kind != TKind::Word) return false;
  const std::string w = Lower(Text(t, k));
  return std::any_of(words.begin(), words.end(), [&](const char* x) { return w == x; });
}

bool IsPunct(std::string_view t, const TToken& k, char c) { return k.kind == TKind::Punct && t[k.b] == c; }

// A "/" alone on its line (blanks around it allowed).
bool AloneOnLine(std::string_view t, size_t p) {
  // Counts down from p-1 to 0; reaching the start of the text counts as a line start.
  for (size_t i = p; i-- > 0;) {
    if (t[i] == '\n') break;
    if (t[i] != ' ' && t[i] != '\t' && t[i] != '\r') return false;
  }
  for (size_t i = p + 1; i < t.size() && t[i] != '\n'; ++i)
    if (t[i] != ' ' && t[i] != '\t' && t[i] != '\r') return false;
  return true;
}

enum class TMode { Head, Plain, Block, Trigger };

// What kind of statement starts at token k.
TMode ModeAt(std::string_view t, const TToken& k, TStatementRule rule) {
  std::vector<std::string> w;
  // Reads up to five leading words and stops at the first non-word token.
  for (TToken x = k; w.size() < 5; x = NextToken(t, x.e)) {
    if (x.kind != TKind::Word) break;
    w.push_back(Lower(Text(t, x)));
  }
  // Missing words become empty strings, so the w[i] and w[i + 1] lookups below stay in range.
  w.resize(5);
  size_t i = 1;
  if (rule == TStatementRule::SlashBlocks) {
    if (w[0] == "begin" || w[0] == "declare") return TMode::Block;
    if (w[0] != "create") return TMode::Plain;
    // E.g. "create or replace editionable package" moves i from 1 to 3 to 4, and "package" makes
    // it a Block.
    if (w[i] == "or" && w[i + 1] == "replace") i += 2;
    if (w[i] == "editionable" || w[i] == "noneditionable") ++i;
    for (const char* kind : {"procedure", "function", "package", "trigger", "type"})
      if (w[i] == kind) return TMode::Block;
    return TMode::Plain;
  }
  if (w[0] != "create") return TMode::Plain;
  if (w[i] == "temp" || w[i] == "temporary") ++i;
  // Under the other rule only CREATE [TEMP|TEMPORARY] TRIGGER gets special handling.
  return w[i] == "trigger" ? TMode::Trigger : TMode::Plain;
}

struct TPart {
  size_t b, e;  // the statement with its blanks, without its terminator
  size_t end;   // just after its terminator
};

std::vector<TPart> SplitStatements(std::string_view text, TStatementRule rule) {
  std::vector<TPart> parts;
  size_t start = 0;
  TMode mode = TMode::Head;
  int depth = 0;  // a trigger's BEGIN / CASE ... END
  bool begun = false;
  for (TToken k = NextToken(text, 0); k.kind != TKind::End; k = NextToken(text, k.e)) {
    // Checked before anything else, so a lone slash ends even a Block statement.
    if (rule == TStatementRule::SlashBlocks && IsPunct(text, k, '/') && AloneOnLine(text, k.b)) {
      parts.push_back({start, k.b, k.e});
      start = k.e;
      mode = TMode::Head;
      continue;
    }
    if (mode == TMode::Head) {
      // The mode is decided at the first token of each statement, and the trigger counters restart
      // there.
      mode = ModeAt(text, k, rule);
      depth = 0;
      begun = false;
    }
    if (IsPunct(text, k, ';')) {
      // In "CREATE TRIGGER t ... BEGIN UPDATE x SET a = 1; END;" the first ';' is skipped at depth
      // 1, END brings depth to 0, and the last ';' ends the statement.
      if (mode == TMode::Block || (mode == TMode::Trigger && (depth > 0 || !begun))) continue;
      parts.push_back({start, k.b, k.e});
      start = k.e;
      mode = TMode::Head;
    } else if (mode == TMode::Trigger && k.kind == TKind::Word) {
      if (IsWord(text, k, {"begin"})) {
        ++depth;
        begun = true;
      } else if (IsWord(text, k, {"case"})) {
        ++depth;
      } else if (IsWord(text, k, {"end"}) && depth > 0) {
        --depth;
      }
    }
  }
  // The text after the last terminator always becomes a final part, possibly blank.
  parts.push_back({start, text.size(), text.size()});
  return parts;
}

std::string Unquoted(std::string_view t, const TToken& k) {
  std::string s = Text(t, k);
  // Words, strings and punctuation come back as written.
  if (k.kind != TKind::Quoted || s.size() < 2) return s;
  const char close = s.back();
  s = s.substr(1, s.size() - 2);
  if (close == '"' || close == '`') {
    const std::string twice(2, close);
    // Each doubled quote collapses to one; searching again from at + 1 skips the quote just kept.
    for (size_t at = s.find(twice); at != std::string::npos; at = s.find(twice, at + 1)) s.erase(at, 1);
  }
  return s;
}

bool IsName(const TToken& k) { return k.kind == TKind::Word || k.kind == TKind::Quoted; }

// Words that end a table reference where an alias could stand.
bool EndsReference(std::string_view t, const TToken& k) {
  return IsWord(t, k,
                {"where", "join", "inner", "left", "right", "full", "outer", "cross", "natural", "on", "using",
                 "group", "order", "having", "limit", "union", "intersect", "except", "minus", "connect", "start",
                 "window", "fetch", "offset", "for", "set", "values", "select", "lateral", "partition", "pivot",
                 "unpivot", "sample", "returning", "into", "indexed", "not", "model", "as"});
}

// ASCII case-insensitive, through Lower.
bool SameName(const std::string& a, std::string_view b) { return Lower(a) == Lower(std::string(b)); }

}  // namespace

std::pair<size_t, size_t> StatementAt(std::string_view text, size_t pos, TStatementRule rule) {
  const std::vector<TPart> parts = SplitStatements(text, rule);
  std::vector<std::pair<size_t, size_t>> trimmed;
  for (const TPart& p : parts) {
    size_t b = p.b, e = p.e;
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    // Parts that are only blanks end up with b == e.
    trimmed.emplace_back(b, e);
  }
  // The part holding pos; when blank, the one before (else the one after).
  size_t at = 0;
  while (at + 1 < parts.size() && pos > parts[at].end) ++at;
  // E.g. "select 1;\n\n" with pos 11: part 0 ends at 9, so at is 1; part 1 is blank, so (0, 8) is
  // returned.
  for (size_t k = at + 1; k-- > 0;)
    if (trimmed[k].first < trimmed[k].second) return trimmed[k];
  for (size_t k = at + 1; k < trimmed.size(); ++k)
    if (trimmed[k].first < trimmed[k].second) return trimmed[k];
  // With no non-blank part at all, the empty range at 0 is returned.
  return {0, 0};
}

std::string TableForAlias(std::string_view statement, std::string_view alias) {
  if (alias.empty()) return std::string();
  std::vector<TToken> tokens;
  for (TToken k = NextToken(statement, 0); k.kind != TKind::End; k = NextToken(statement, k.e)) tokens.push_back(k);
  const size_t n = tokens.size();
  auto word = [&](size_t i, std::initializer_list<const char*> words) {
    return i < n && IsWord(statement, tokens[i], words);
  };
  auto punct = [&](size_t i, char c) { return i < n && IsPunct(statement, tokens[i], c); };
  for (size_t i = 0; i < n; ++i) {
    // Only the tokens after these keywords start a list of table references.
    if (!word(i, {"from", "join", "update", "into"})) continue;
    size_t j = i + 1;
    for (;;) {
      std::string table;
      if (punct(j, '(')) {
        // A subquery: its alias names no table.
        int depth = 0;
        for (; j < n; ++j) {
          if (punct(j, '(')) ++depth;
          // Starting on "(" sets depth to 1, and the loop stops on the matching ")"; unbalanced
          // text runs j to n.
          if (punct(j, ')') && --depth == 0) break;
        }
        ++j;
      } else if (j < n && IsName(tokens[j]) && !EndsReference(statement, tokens[j])) {
        // Clause words are not taken as table names.
        table = Unquoted(statement, tokens[j++]);
        // schema.table: the last part names the table.
        while (punct(j, '.') && j + 1 < n && IsName(tokens[j + 1])) {
          table = Unquoted(statement, tokens[j + 1]);
          j += 2;
        }
      } else {
        break;
      }
      if (word(j, {"as"})) ++j;
      std::string name;
      if (j < n && IsName(tokens[j]) && !EndsReference(statement, tokens[j])) name = Unquoted(statement, tokens[j++]);
      // For "from hr.emp e join dept d" and alias "d", the FROM list gives emp/e without a match,
      // then the JOIN list gives dept/d and returns "dept"; after a subquery the empty table is
      // returned.
      if (!name.empty() && SameName(name, alias)) return table;
      // A table used without an alias matches by its own name, e.g. alias "emp" in "from hr.emp".
      if (!table.empty() && SameName(table, alias)) return table;
      // A comma continues the list, as in "from a x, b y".
      if (!punct(j, ',')) break;
      ++j;
    }
  }
  return std::string();
}

bool ChangesSchema(std::string_view statement) {
  // Only the first token after blanks and comments decides.
  const TToken k = NextToken(statement, 0);
  return IsWord(statement, k, {"create", "drop", "alter", "rename"});
}

}  // namespace qm::sqltext
