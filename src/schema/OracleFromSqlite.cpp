/*
 * Turns parts of an SQLite table's schema into Oracle forms. OracleDefaultFromSqlite sorts a
 * column default by its Oracle target type and by the default's shape (NULL, boolean, clock
 * keyword, number, quoted literal, arithmetic). SqliteCheckClauses cuts the CHECK clauses out of
 * info.CreateSql in the "check ( ... )" form that OracleCheckFromSqlite reads.
 * OracleCheckFromSqlite rewrites a clause token by token into TCheckPiece runs, and refuses the
 * whole clause with a reason as soon as one part has no equivalent. OracleSchemaLosses builds the
 * report lines for features the target drops; the helpers are pure string functions with no shared
 * state.
 */
#include "schema/OracleFromSqlite.h"

#include <algorithm>

#include "schema/Messages.h"
#include "schema/SchemaUtil.h"
#include "schema/SqlText.h"

namespace qm {
namespace {

// The server clock converted to UTC, matching SQLite's 'now'; defaults that name 'localtime' use
// plain SYSTIMESTAMP instead.
const char* const kUtcNow = "SYS_EXTRACT_UTC(SYSTIMESTAMP)";

// The text without parentheses that enclose all of it.
std::string StripOuterParens(std::string e) {
  // Each pass peels one layer, so "((1))" becomes "(1)" and then "1"; the loop stops when the text
  // no longer starts with "(" and ends with ")".
  for (;;) {
    e = SchemaTrim(e);
    if (e.size() < 2 || e.front() != '(' || e.back() != ')') return e;
    int depth = 0;
    char quote = 0;
    bool enclosesAll = true;
    for (size_t i = 0; i < e.size(); ++i) {
      const char c = e[i];
      if (quote) {
        // Parentheses inside quotes are ignored; a doubled quote closes and reopens at once, so it
        // needs no special case.
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '\'' || c == '"') quote = c;
      if (c == '(') ++depth;
      // A depth of zero before the last character means the first "(" closes early: "(a)+(b)"
      // reaches depth 0 at index 2 and is returned unchanged.
      if (c == ')' && --depth == 0 && i + 1 < e.size()) {
        enclosesAll = false;
        break;
      }
    }
    if (!enclosesAll) return e;
    e = e.substr(1, e.size() - 2);
  }
}

// 'text' with doubled quotes: the text; false when e is not one literal.
bool Unquote(const std::string& e, std::string& out) {
  // "'it''s'" gives it's. "'a'||'b'" fails because its quote at index 2 is not doubled. The i + 2
  // bound keeps the closing quote from being read as half of a doubled one.
  if (e.size() < 2 || e.front() != '\'' || e.back() != '\'') return false;
  out.clear();
  for (size_t i = 1; i + 1 < e.size(); ++i) {
    if (e[i] == '\'') {
      if (i + 2 < e.size() && e[i + 1] == '\'') {
        out += '\'';
        ++i;
        continue;
      }
      return false;  // a quote ends the literal early: an expression
    }
    out += e[i];
  }
  return true;
}

// The key is only matched against keywords and function forms, so "datetime( 'NOW' )" matches
// datetime('now'); blanks inside quotes are dropped too.
std::string NoBlanks(const std::string& s) {
  std::string r;
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') r += c;
  return SchemaLower(r);
}

bool Digits(const std::string& s, size_t at, size_t n) {
  if (at + n > s.size()) return false;
  for (size_t i = at; i < at + n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// "YYYY-MM-DD" with an optional " HH:MM[:SS[.fff]]" ("T" also separates);
// the parts found.
bool DateLiteral(std::string v, std::string& date, std::string& time, std::string& fraction) {
  // Both the 'T' and the blank separator forms pass the checks below.
  if (v.size() > 10 && v[10] == 'T') v[10] = ' ';
  if (!Digits(v, 0, 4) || v.size() < 10 || v[4] != '-' || !Digits(v, 5, 2) || v[7] != '-' || !Digits(v, 8, 2))
    return false;
  date = v.substr(0, 10);
  time.clear();
  fraction.clear();
  if (v.size() == 10) return true;
  // A time needs at least HH:MM. Without seconds, ":00" is appended, so "YYYY-MM-DD HH:MM" yields
  // the time HH:MM:00.
  if (v[10] != ' ' || !Digits(v, 11, 2) || v.size() < 16 || v[13] != ':' || !Digits(v, 14, 2)) return false;
  time = v.substr(11, 5);
  size_t at = 16;
  if (v.size() > at) {
    if (v[at] != ':' || !Digits(v, at + 1, 2)) return false;
    time += v.substr(at, 3);
    at += 3;
  } else {
    time += ":00";
  }
  if (v.size() > at) {
    // A fraction is a "." followed by digits up to the end. It keeps its dot (".250") so it can be
    // appended to the time as is.
    if (v[at] != '.' || v.size() == at + 1 || !Digits(v, at + 1, v.size() - at - 1)) return false;
    fraction = v.substr(at);
  }
  return true;
}

// The type is already lower case, so prefixes match "number(10,2)", "float", "binary_double";
// "integer" must match exactly.
bool IsNumberType(const std::string& t) {
  return t.rfind("number", 0) == 0 || t.rfind("float", 0) == 0 || t.rfind("binary_", 0) == 0 || t == "integer";
}
// Any type containing "char" counts as text (varchar2, nchar, char), as do clob, nclob and types
// starting with "long".
bool IsTextType(const std::string& t) {
  return t.find("char") != std::string::npos || t == "clob" || t == "nclob" || t.rfind("long", 0) == 0;
}
// Only digits, blanks, + - * / ( ) and "." are allowed, with at least one digit: "(1+2)*3" passes,
// "1e5" and "abs(1)" do not.
bool IsArithmetic(const std::string& e) {
  bool digit = false;
  for (char c : e) {
    if (c >= '0' && c <= '9') digit = true;
    else if (std::string(" +-*/().").find(c) == std::string::npos) return false;
  }
  return digit;
}

}  // namespace

// The checks run in order: NULL (any type), booleans on number types, clock keywords, the epoch,
// bare numbers, quoted literals, then arithmetic. out is assigned only on the paths that return
// true.
bool OracleDefaultFromSqlite(const std::string& sqliteDefault, const std::string& oracleType, std::string& out) {
  const std::string type = SchemaLower(SchemaTrim(oracleType));
  const bool isDate = type == "date";
  const bool isTimestamp = type.rfind("timestamp", 0) == 0;
  const bool isNumber = IsNumberType(type);
  const bool isText = IsTextType(type);
  const std::string e = StripOuterParens(sqliteDefault);
  const std::string key = NoBlanks(e);
  std::string text;
  // "()" strips to empty and is refused.
  if (e.empty()) return false;
  if (key == "null") {
    out = "NULL";
    return true;
  }
  if (isNumber && (key == "true" || key == "false")) {
    out = key == "true" ? "1" : "0";
    return true;
  }
  // The engine's own clock, in UTC as SQLite keeps it.
  const bool localtime = key.find("'localtime'") != std::string::npos;
  const std::string now = localtime ? std::string("SYSTIMESTAMP") : std::string(kUtcNow);
  const bool stamp = key == "current_timestamp" || key == "datetime('now')" || key == "datetime('now','localtime')";
  const bool day = key == "current_date" || key == "date('now')" || key == "date('now','localtime')";
  const bool clock = key == "current_time" || key == "time('now')" || key == "time('now','localtime')";
  if (stamp || day || clock) {
    // A time of day has a form only on text columns. Example: current_date on a DATE column gives
    // TRUNC(CAST(SYS_EXTRACT_UTC(SYSTIMESTAMP) AS DATE)).
    if (clock) {
      if (!isText) return false;
      out = "TO_CHAR(" + now + ", 'HH24:MI:SS')";
    } else if (isTimestamp) {
      out = day ? "CAST(TRUNC(" + now + ") AS TIMESTAMP)" : now;
    } else if (isDate) {
      out = day ? "TRUNC(CAST(" + now + " AS DATE))" : "CAST(" + now + " AS DATE)";
    } else if (isText) {
      out = "TO_CHAR(" + now + (day ? ", 'YYYY-MM-DD')" : ", 'YYYY-MM-DD HH24:MI:SS')");
    } else {
      return false;
    }
    return true;
  }
  if (key == "strftime('%s','now')" && isNumber) {
    // Seconds since 1970: the DATE difference counts days, times 86400, truncated to whole
    // seconds.
    out = "TRUNC((CAST(" + std::string(kUtcNow) + " AS DATE) - DATE '1970-01-01') * 86400)";
    return true;
  }
  // A leading sign is split off for the test only; e is emitted whole. On a text column "-5"
  // becomes '-5'; on other non-number types a number is refused.
  const std::string sign = !e.empty() && (e[0] == '-' || e[0] == '+') ? e.substr(0, 1) : std::string();
  if (SchemaIsPlainNumber(e) || (!sign.empty() && SchemaIsPlainNumber(e.substr(1)))) {
    if (isNumber) {
      out = e;
      return true;
    }
    if (isText) {
      out = "'" + e + "'";
      return true;
    }
    return false;
  }
  if (Unquote(e, text)) {
    std::string date, time, fraction;
    if (isDate || isTimestamp) {
      // A DATE holds no fractions, so those are refused. A midnight or missing time gives a DATE
      // literal; any other time goes through TO_DATE. A TIMESTAMP always gets a time, "00:00:00"
      // when none was given.
      if (!DateLiteral(text, date, time, fraction)) return false;
      if (isDate) {
        if (!fraction.empty()) return false;
        out = time.empty() || time == "00:00:00" ? "DATE '" + date + "'"
                                                 : "TO_DATE('" + date + " " + time + "', 'YYYY-MM-DD HH24:MI:SS')";
      } else {
        out = "TIMESTAMP '" + date + " " + (time.empty() ? std::string("00:00:00") : time) + fraction + "'";
      }
      return true;
    }
    if (isNumber) {
      // A number written as text on a number column ('42') is emitted unquoted (42).
      const std::string t = SchemaTrim(text);
      if (SchemaIsPlainNumber(t) || (!t.empty() && (t[0] == '-' || t[0] == '+') && SchemaIsPlainNumber(t.substr(1)))) {
        out = t;
        return true;
      }
      // Only number(1) takes 'true' or 'false' written as text, as 1 or 0.
      if (type == "number(1)" && (SchemaLower(t) == "true" || SchemaLower(t) == "false")) {
        out = SchemaLower(t) == "true" ? "1" : "0";
        return true;
      }
      return false;
    }
    if (isText) {
      // The text is quoted again with each quote doubled: it's becomes 'it''s'.
      std::string quoted = "'";
      for (char c : text) {
        quoted += c;
        if (c == '\'') quoted += '\'';
      }
      out = quoted + "'";
      return true;
    }
    return false;
  }
  // e has lost its outer parentheses, so "(1+2)" comes back as "(1+2)" with exactly one pair.
  if (isNumber && IsArithmetic(e)) {
    out = "(" + e + ")";
    return true;
  }
  return false;
}

std::vector<std::string> SqliteCheckClauses(const TTableInfo& info) {
  std::vector<std::string> out;
  const std::vector<TSqlToken> tokens = SqlTokens(info.CreateSql);
  std::vector<size_t> sig;
  for (size_t i = 0; i < tokens.size(); ++i)
    if (tokens[i].Kind != TSqlToken::TKind::Space && tokens[i].Kind != TSqlToken::TKind::Comment) sig.push_back(i);
  for (size_t k = 0; k < sig.size(); ++k) {
    // Only significant tokens are scanned, so comments and blanks between CHECK and "(" are
    // skipped; the slice still takes the source text with its blanks.
    if (tokens[sig[k]].Kind != TSqlToken::TKind::Word || !SchemaSameText(tokens[sig[k]].Text, "check")) continue;
    // up to the balanced end of its parentheses
    size_t end = k + 1;
    int depth = 0;
    for (; end < sig.size(); ++end) {
      const TSqlToken& t = tokens[sig[end]];
      if (t.Kind != TSqlToken::TKind::Punct) continue;
      if (t.Text == "(") ++depth;
      if (t.Text == ")" && --depth <= 0) break;
    }
    // An unbalanced clause runs to the last token. A trailing CHECK with nothing after it yields
    // just its own word.
    if (end >= sig.size()) end = sig.size() - 1;
    out.push_back(info.CreateSql.substr(tokens[sig[k]].Begin, tokens[sig[end]].End - tokens[sig[k]].Begin));
    // Scanning resumes after the clause, so words inside it are not taken as further clauses.
    k = end;
  }
  return out;
}

// The walk covers t[2] up to the token before the last ")". Column pieces carry Column = true,
// which lets LIKE find its left operand. Types are checked after the walk, against
// info.FieldTypes.
bool OracleCheckFromSqlite(const std::string& clause, const TTableInfo& info, std::vector<TCheckPiece>& out,
                           std::string* why) {
  using TKind = TSqlToken::TKind;
  out.clear();
  auto refuse = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  const std::vector<TSqlToken> all = SqlTokens(clause);
  std::vector<TSqlToken> t;
  for (const auto& k : all)
    if (k.Kind != TKind::Space && k.Kind != TKind::Comment) t.push_back(k);
  // check ( condition )
  if (t.size() < 4 || t[0].Kind != TKind::Word || !SchemaSameText(t[0].Text, "check") || t[1].Text != "(" ||
      t.back().Text != ")")
    return refuse(std::string());
  auto word = [](const TSqlToken& k, const char* w) { return k.Kind == TKind::Word && SchemaSameText(k.Text, w); };
  // The pointer goes into info.FieldNames, so the name is emitted as the table declares it, not as
  // the clause spells it.
  auto columnOf = [&](const std::string& name) -> const std::string* {
    for (const auto& f : info.FieldNames)
      if (SchemaSameText(f, name)) return &f;
    return nullptr;
  };
  // SQLite's upper(), lower() and LIKE fold the case of ASCII letters only
  // (Oracle's UPPER and LOWER fold every letter): TRANSLATE over the 26
  // letters is the same on Oracle.
  static const std::string kLower = "'abcdefghijklmnopqrstuvwxyz'", kUpper = "'ABCDEFGHIJKLMNOPQRSTUVWXYZ'";
  std::vector<std::string> columns;
  std::vector<std::string> textColumns;  // columns read as text (by upper, lower, substr, LIKE)
  // Set by any string literal; then every column used must be a char type.
  bool text = false;
  // What closes each open parenthesis: ")" or the rest of a TRANSLATE.
  std::vector<std::string> closers;
  std::vector<bool> textCall;  // per open parenthesis: the arguments of a text function
  // True while any open parenthesis belongs to upper, lower or substr, so every column inside
  // them, at any depth, counts as read as text.
  auto inText = [&] { return std::find(textCall.begin(), textCall.end(), true) != textCall.end(); };
  auto emit = [&](const std::string& s, bool column = false) {
    // No blank goes after "(", before ")" or ",", before a TRANSLATE closer, or between LENGTH,
    // ABS, SUBSTR or TRANSLATE and its "(". So "length(name) > 3" is emitted as "LENGTH(name) >
    // 3".
    const bool glue = !out.empty() && (out.back().Text == "(" || s == ")" || s == "," || s.rfind(", '", 0) == 0 ||
                                       (s == "(" && (out.back().Text == "LENGTH" || out.back().Text == "ABS" ||
                                                     out.back().Text == "SUBSTR" || out.back().Text == "TRANSLATE")));
    if (!out.empty() && !glue) out.push_back({" ", false});
    out.push_back({s, column});
  };
  // The arguments of the call whose "(" is t[open]: [begin, end) ranges.
  auto arguments = [&](size_t open) {
    std::vector<std::pair<size_t, size_t>> args;
    int depth = 0;
    size_t begin = open + 1;
    // Commas split only at depth 1. The bound stops before the clause's outer ")", so substr(a, 2,
    // 3) gives three ranges.
    for (size_t i = open; i + 1 < t.size(); ++i) {
      if (t[i].Text == "(") ++depth;
      if (t[i].Text == ")" && --depth == 0) {
        args.push_back({begin, i});
        break;
      }
      if (t[i].Text == "," && depth == 1) {
        args.push_back({begin, i});
        begin = i + 1;
      }
    }
    return args;
  };
  auto wholeNumber = [&](std::pair<size_t, size_t> a, long min) {
    // The argument must be a single Number token of at most 9 digits, which stol holds. "-1" is
    // two tokens and is refused, as is a computed start.
    if (a.second != a.first + 1 || t[a.first].Kind != TKind::Number) return false;
    const std::string& n = t[a.first].Text;
    if (n.empty() || n.size() > 9 || n.find_first_not_of("0123456789") != std::string::npos) return false;
    return std::stol(n) >= min;
  };
  // the next "(" opens the arguments of a function of text
  bool nextIsTextCall = false;
  for (size_t i = 2; i + 1 < t.size(); ++i) {
    const TSqlToken& k = t[i];
    if (k.Kind == TKind::Word) {
      // NOT inside IS NOT NULL arrives here as its own token after IS is emitted.
      static const char* const kKeywords[] = {"and", "or", "not", "in", "between", "null"};
      bool keyword = false;
      for (const char* w : kKeywords) keyword = keyword || word(k, w);
      const bool call = i + 1 < t.size() && t[i + 1].Text == "(";
      if (keyword) {
        emit(SchemaUpper(k.Text));
      } else if (word(k, "is")) {
        // IS [NOT] NULL only (SQLite's IS also compares values)
        const bool negated = i + 2 < t.size() && word(t[i + 1], "not");
        if (!(i + 1 + (negated ? 1 : 0) < t.size() && word(t[i + 1 + (negated ? 1 : 0)], "null")))
          return refuse(schema_msg::kCheckIsCompares);
        emit("IS");
      } else if ((word(k, "length") || word(k, "abs")) && call) {
        emit(SchemaUpper(k.Text));
      } else if ((word(k, "upper") || word(k, "lower")) && call) {
        if (arguments(i + 1).size() != 1) return refuse(schema_msg::CheckFunction(k.Text));
        // upper(code) becomes TRANSLATE(code, 'abc…z', 'ABC…Z'). The "(" is emitted here and
        // skipped by ++i; its ")" is replaced by the closer pushed below.
        emit("TRANSLATE");
        emit("(");
        closers.push_back(word(k, "upper") ? ", " + kLower + ", " + kUpper + ")" : ", " + kUpper + ", " + kLower + ")");
        textCall.push_back(true);
        ++i;
      } else if (word(k, "substr") && call) {
        // the same where the start is 1 or more and the length not negative
        const auto args = arguments(i + 1);
        if (args.size() < 2 || args.size() > 3 || !wholeNumber(args[1], 1) ||
            (args.size() == 3 && !wholeNumber(args[2], 0)))
          return refuse(schema_msg::kCheckSubstr);
        emit("SUBSTR");
        // The "(" is left for the operator branch, which marks it as the arguments of a text
        // function.
        nextIsTextCall = true;
      } else if (word(k, "like")) {
        // column [NOT] LIKE 'pattern' [ESCAPE 'c']: the column's ASCII
        // letters and the pattern's in capitals
        size_t left = out.size();
        while (left > 0 && (out[left - 1].Text == " " || out[left - 1].Text == "NOT")) --left;
        if (left == 0 || !out[left - 1].Column || i + 2 >= t.size() || t[i + 1].Kind != TKind::String)
          return refuse(schema_msg::kCheckLike);
        const TCheckPiece column = out[left - 1];
        textColumns.push_back(column.Text);
        out.erase(out.begin() + static_cast<long>(left - 1));
        out.insert(out.begin() + static_cast<long>(left - 1),
                   {{"TRANSLATE(", false}, column, {", " + kLower + ", " + kUpper + ")", false}});
        emit("LIKE");
        std::string pattern = t[++i].Text;
        // Letters of the pattern are put in capitals to match the column's translated letters.
        if (pattern == "''") return refuse(schema_msg::kCheckEmptyText);
        for (char& c : pattern)
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        text = true;
        emit(pattern);
        if (i + 2 < t.size() && word(t[i + 1], "escape")) {
          const std::string& e = t[i + 2].Text;
          // The escape must be one quoted character other than a letter, since the pattern's
          // letters were just put in capitals.
          const bool letter = e.size() == 3 && ((e[1] >= 'a' && e[1] <= 'z') || (e[1] >= 'A' && e[1] <= 'Z'));
          if (t[i + 2].Kind != TKind::String || e.size() != 3 || letter) return refuse(schema_msg::kCheckLike);
          emit("ESCAPE");
          emit(e);
          i += 2;
        }
      } else if (word(k, "glob") || word(k, "regexp") || word(k, "match")) {
        return refuse(schema_msg::CheckOperator(SchemaUpper(k.Text)));
      } else if (call) {
        // Any call not handled above is refused, keywords apart.
        return refuse(schema_msg::CheckFunction(k.Text));
      } else if (const std::string* c = columnOf(k.Text)) {
        columns.push_back(*c);
        if (inText()) textColumns.push_back(*c);
        emit(*c, true);
      } else {
        return refuse(schema_msg::CheckNotAColumn(k.Text));
      }
    } else if (k.Kind == TKind::QuotedName) {
      const std::string* c = columnOf(k.Text);
      if (!c) return refuse(schema_msg::CheckNotAColumn(k.Text));  // SQLite would read it as a text
      columns.push_back(*c);
      if (inText()) textColumns.push_back(*c);
      emit(*c, true);
    } else if (k.Kind == TKind::Number) {
      if (!SchemaIsPlainNumber(k.Text)) return refuse(schema_msg::CheckOperator(k.Text));
      emit(k.Text);
    } else if (k.Kind == TKind::String) {
      if (k.Text == "''") return refuse(schema_msg::kCheckEmptyText);  // Oracle holds '' as NULL
      text = true;
      emit(k.Text);
    } else {
      std::string op = k.Text;
      // <=, >=, <>, !=, ==: one operator where its characters touch
      if (i + 2 < t.size() && t[i + 1].Kind == TKind::Punct && t[i + 1].Begin == k.End) {
        const std::string pair = op + t[i + 1].Text;
        if (pair == "<=" || pair == ">=" || pair == "<>" || pair == "!=" || pair == "==") {
          op = pair;
          ++i;
        }
      }
      if (op == "==") op = "=";
      static const char* const kOperators[] = {"(", ")", ",", "=", "<>", "!=", "<", "<=", ">", ">=", "+", "-", "*", "/"};
      bool known = false;
      for (const char* o : kOperators) known = known || op == o;
      if (!known) return refuse(schema_msg::CheckOperator(op));
      // Each "(" records ")" as its closer and whether it opens substr's arguments.
      if (op == "(") {
        closers.push_back(")");
        textCall.push_back(nextIsTextCall);
        nextIsTextCall = false;
      }
      if (op == ")") {
        // An unmatched ")" is refused with no reason.
        if (closers.empty()) return refuse(std::string());
        op = closers.back();
        closers.pop_back();
        textCall.pop_back();
      }
      emit(op);
    }
  }
  // Unclosed parentheses or a clause that uses no column are refused, with no reason given.
  if (!closers.empty() || columns.empty()) return refuse(std::string());
  for (const auto& c : columns) {
    const std::string type = SchemaLower(info.FieldTypes.Value(c));
    const bool isText = SchemaContains(type, "char");
    // Dates compare by Oracle's own rules, LOBs not at all.
    if (SchemaContains(type, "date") || SchemaContains(type, "timestamp")) return refuse(schema_msg::CheckDateColumn(c));
    // Checks columns by their Oracle type: dates compare differently and LOB or RAW columns do not
    // compare at all. With a string literal present, every column must also be a char type.
    if (SchemaContains(type, "lob") || SchemaContains(type, "raw")) return refuse(schema_msg::CheckLobColumn(c, type));
    if (text && !isText) return refuse(schema_msg::CheckTextBesideColumn(c, type));
  }
  for (const auto& c : textColumns) {
    const std::string type = SchemaLower(info.FieldTypes.Value(c));
    // Columns read by upper, lower, substr or LIKE must be char columns even when no literal
    // appears.
    if (!SchemaContains(type, "char")) return refuse(schema_msg::CheckTextBesideColumn(c, type));
  }
  return true;
}

std::vector<std::string> OracleSchemaLosses(const std::string& table, const TTableInfo& info) {
  std::vector<std::string> out;
  // A case-insensitive index is case-sensitive on Oracle.
  for (const auto& sql : info.IndexSql) {
    // One line per index whose COLLATE names anything but NOCASE. Tokens here keep blanks, so
    // tokens[k + 2] is the name past the blank after COLLATE.
    const std::vector<TSqlToken> tokens = SqlTokens(sql);
    // NOCASE is carried by an index over UPPER() of the text columns.
    for (size_t k = 0; k + 2 < tokens.size(); ++k)
      if (tokens[k].Kind == TSqlToken::TKind::Word && SchemaSameText(tokens[k].Text, "collate") &&
          !SchemaSameText(tokens[k + 2].Text, "nocase")) {
        out.push_back(schema_msg::SchemaWarning(table, "an index with COLLATE, created without it", sql));
        break;
      }
  }
  if (info.VirtualTable)
    out.push_back(schema_msg::SchemaWarning(table, "a virtual table, created as a plain table", info.CreateSql));
  const std::vector<TSqlToken> tokens = SqlTokens(info.CreateSql);
  std::vector<size_t> sig;
  for (size_t i = 0; i < tokens.size(); ++i)
    if (tokens[i].Kind != TSqlToken::TKind::Space && tokens[i].Kind != TSqlToken::TKind::Comment) sig.push_back(i);
  // Every COLLATE in the table statement is reported, NOCASE included, with a slice such as
  // "COLLATE NOCASE".
  for (size_t k = 0; k < sig.size(); ++k) {
    const TSqlToken& t = tokens[sig[k]];
    if (t.Kind != TSqlToken::TKind::Word) continue;
    if (SchemaSameText(t.Text, "collate") && k + 1 < sig.size())
      out.push_back(schema_msg::SchemaWarning(
          table, "COLLATE " + tokens[sig[k + 1]].Text + ", not carried (Oracle compares as binary)",
          info.CreateSql.substr(t.Begin, tokens[sig[k + 1]].End - t.Begin)));
  }
  for (const auto& g : info.GeneratedColumns)
    out.push_back(schema_msg::SchemaWarning(table, "generated column " + g + ", created as a plain column with its values",
                                            std::string()));
  for (const auto& fk : info.ForeignKeys) {
    // An empty action, NO ACTION and RESTRICT need no report; any other ON UPDATE is dropped.
    if (!fk.OnUpdate.empty() && !SchemaSameText(fk.OnUpdate, "NO ACTION") && !SchemaSameText(fk.OnUpdate, "RESTRICT"))
      out.push_back(schema_msg::SchemaWarning(table, "ON UPDATE " + fk.OnUpdate + " of the relation to " + fk.RefTable +
                                                         ", not carried (Oracle has no update actions)",
                                              std::string()));
    if (SchemaSameText(fk.OnDelete, "SET DEFAULT"))
      out.push_back(schema_msg::SchemaWarning(
          table, "ON DELETE SET DEFAULT of the relation to " + fk.RefTable + ", not carried", std::string()));
  }
  return out;
}

}  // namespace qm
