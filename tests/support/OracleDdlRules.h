/*
 * Checks generated DDL by matching text rather than parsing SQL. CheckRules walks the statements
 * in order and records each created table's column types, so that later constraints and indexes
 * can be checked against those columns. The helpers pull out quoted names, bracketed text and
 * column lists, and judge one type string. Statements must begin with lowercase "create table" or
 * "create", with one column or constraint per line, because the prefix and line matching depend on
 * that layout.
 */
#pragma once
// The Oracle server's rules a DDL statement list is checked against without
// a server: identifier lengths, schema-wide unique index and constraint
// names, unquoted names starting with a letter, type ranges, CHAR length
// semantics, and no LOB column in a key or an index. Used by the DDL corpus
// and the migration script tests.
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "schema/SchemaUtil.h"

namespace qm::test {


// Quoted identifiers of a statement.
inline std::vector<std::string> QuotedNames(const std::string& sql) {
  // A doubled quote inside a name stands for one quote: "a""b" yields a"b. An unclosed quote takes
  // the rest of the text as a name.
  std::vector<std::string> out;
  for (size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] != '"') continue;
    std::string name;
    size_t j = i + 1;
    for (; j < sql.size(); ++j) {
      if (sql[j] == '"') {
        if (j + 1 < sql.size() && sql[j + 1] == '"') {
          name += '"';
          ++j;
          continue;
        }
        break;
      }
      name += sql[j];
    }
    out.push_back(name);
    i = j;
  }
  return out;
}

// The text between the first "(" after pos and its matching ")".
inline std::string Bracketed(const std::string& sql, size_t pos) {
  // Counting depth lets nested brackets through: for "x (a (1), b) c" the result is "a (1), b".
  // With no "(" or no matching ")", the result is empty.
  const size_t a = sql.find('(', pos);
  if (a == std::string::npos) return std::string();
  int depth = 0;
  for (size_t i = a; i < sql.size(); ++i) {
    if (sql[i] == '(') ++depth;
    if (sql[i] == ')' && --depth == 0) return sql.substr(a + 1, i - a - 1);
  }
  return std::string();
}

// Each comma-separated item is trimmed, and if it starts with a quote its first and last
// characters are dropped: ` "A", B` gives A and B.
inline std::vector<std::string> ColumnList(const std::string& text) {
  std::vector<std::string> out;
  for (const auto& c : SchemaSplit(text, ',')) {
    std::string t = SchemaTrim(c);
    if (t.size() >= 2 && t.front() == '"') t = t.substr(1, t.size() - 2);
    out.push_back(t);
  }
  return out;
}

// Compares the whole lowercased type, so a type with arguments, such as "blob(10)", is not
// counted.
inline bool IsLob(const std::string& type) {
  const std::string t = SchemaLower(type);
  return t == "clob" || t == "nclob" || t == "blob" || t == "long" || t == "long raw";
}

// A broken rule, or empty.
inline std::string TypeRule(const std::string& type) {
  // A type without brackets passes. Otherwise n is the leading word of the first argument, or -1
  // if that word is not a number. So "varchar2(100 char)" gives 100 and passes, "varchar2(100)"
  // breaks the BYTE rule, and "number(10,2)" checks only 10.
  const std::string t = SchemaLower(type);
  const size_t open = t.find('(');
  if (open == std::string::npos) return std::string();
  const std::string base = t.substr(0, open);
  const std::string inner = Bracketed(t, 0);
  const std::vector<std::string> args = SchemaSplit(inner, ',');
  const std::string first = SchemaSplit(SchemaTrim(args[0]), ' ')[0];
  const long long n = SchemaToInt(first).value_or(-1);
  const bool chars = SchemaContains(inner, "char");
  if (base == "varchar2" && (n < 1 || n > 4000)) return "VARCHAR2 length " + first;
  if (base == "varchar2" && !chars) return "VARCHAR2 in BYTE semantics";
  if (base == "char" && (n < 1 || n > 2000)) return "CHAR length " + first;
  if (base == "nchar" && (n < 1 || n > 1000)) return "NCHAR length " + first;
  if (base == "nvarchar2" && (n < 1 || n > 2000)) return "NVARCHAR2 length " + first;
  if (base == "raw" && (n < 1 || n > 2000)) return "RAW length " + first;
  if (base == "number" && (n < 1 || n > 38)) return "NUMBER precision " + first;
  return std::string();
}

// Checks the DDL of one run against the server's rules; returns the broken
// rules, one a line.
inline std::string CheckRules(const std::vector<std::string>& statements, int identifierLimit = 30) {
  std::string broken;
  std::set<std::string> objectNames;  // indexes and constraints, schema-wide
  std::map<std::string, std::map<std::string, std::string>> tables;  // table -> column -> type
  // Each index or constraint name must fit the limit and start with a letter or any byte at or
  // above 0x80, so an empty name fails. Names must also be unique across the schema in upper case,
  // so "pk_a" and "PK_A" collide.
  auto objectName = [&](const std::string& name, const std::string& sql) {
    if (name.size() > static_cast<size_t>(identifierLimit)) broken += "name too long: " + name + "\n";
    const unsigned char c = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
    if (!(std::isalpha(c) || c >= 0x80)) broken += "unquoted name must start with a letter: " + name + "\n";
    if (!objectNames.insert(SchemaUpper(name)).second) broken += "name used twice in the schema: " + name + "\n";
    (void)sql;
  };
  for (const auto& sql : statements) {
    // Every quoted identifier anywhere in the statement is held to the limit, whatever it names.
    for (const auto& n : QuotedNames(sql))
      if (n.size() > static_cast<size_t>(identifierLimit)) broken += "identifier too long: " + n + "\n";
    if (sql.rfind("create table ", 0) == 0) {
      // The table is the last quoted name before the first bracket, so "s"."t" gives t.
      const std::vector<std::string> names = QuotedNames(sql.substr(0, sql.find('(')));
      const std::string table = names.empty() ? std::string() : names.back();
      auto& columns = tables[table];
      const std::string body = Bracketed(sql, 0);
      for (const auto& line : SchemaSplit(body, '\n')) {
        const std::string l = SchemaTrim(line);
        // The constraint name is the word after the keyword. Its key columns are looked up among
        // the columns recorded so far, and a column not yet recorded reads as an empty type.
        if (l.rfind("CONSTRAINT ", 0) == 0) {
          const std::string name = l.substr(11, l.find(' ', 11) - 11);
          objectName(name, sql);
          for (const auto& c : ColumnList(Bracketed(l, 0)))
            if (IsLob(columns[c])) broken += "key over LOB column " + c + " in " + table + "\n";
          continue;
        }
        // Only lines that start with a quoted column name are column definitions.
        if (l.empty() || l[0] != '"') continue;
        const size_t close = l.find('"', 1);
        const std::string column = l.substr(1, close - 1);
        std::string type;
        int depth = 0;
        // The type starts two characters past the closing quote and runs to the first space or
        // comma outside brackets: `"A" number(10,2) not null,` gives number(10,2).
        for (size_t i = close + 2; i < l.size(); ++i) {
          const char ch = l[i];
          if (ch == '(') ++depth;
          if (ch == ')') --depth;
          if (depth == 0 && (ch == ' ' || ch == ',')) break;
          type += ch;
        }
        columns[column] = type;
        const std::string rule = TypeRule(type);
        if (!rule.empty()) broken += rule + " for " + table + "." + column + "\n";
      }
    } else if (sql.rfind("create ", 0) == 0 && SchemaContains(sql, "index ")) {
      const size_t at = sql.find("index ") + 6;
      const std::string name = sql.substr(at, sql.find(' ', at) - at);
      objectName(name, sql);
      const std::vector<std::string> names = QuotedNames(sql.substr(0, sql.find('(')));
      const std::string table = names.empty() ? std::string() : names.back();
      for (const auto& c : ColumnList(Bracketed(sql, sql.find(" on "))))
        if (IsLob(tables[table][c])) broken += "index over LOB column " + c + " in " + table + "\n";
    }
  }
  // Empty when no rule is broken.
  return broken;
}

}  // namespace qm::test
