/*
 * Builds the Oracle-specific SQL text the generic helper asks for: quoted identifiers, MERGE
 * upserts, row limits, date and number column formatting, BLOB and long text literals, and
 * statements that list, disable and enable triggers. The member functions are const and only
 * return text; CanUseLoader reads the connection's options, and IsQuerySupported looks only at the
 * query text. Identifiers go through QuoteName and string values through QuoteString, while the
 * values handed to GetUpsertSql are pasted as given, so callers pass them already written as SQL.
 * FoldOracleName resolves a user name the way Oracle folds unquoted identifiers.
 */
#include "kinds/oracle/OracleDBHelper.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <cctype>

#include "kinds/oracle/OracleClient.h"
#include "log/Exception.h"
#include "platform/TextUtil.h"
#include "access/UniConnection.h"

namespace qm {

namespace {
}  // namespace

// Kept only when it opens with a quote and its next quote is the last character: "My Emp" stays as
// it is, My Emp becomes "My Emp", and A"B becomes "A""B".
std::string TOracleDBHelper::QuoteName(const std::string& name) const {
  // A name that is already one quoted identifier ("My Emp") is kept as it is.
  if (name.size() >= 2 && name.front() == '"' && name.find('"', 1) == name.size() - 1) return name;
  // Any other name is enclosed in double quotes. A double quote inside it is
  // doubled, so a name read from a source can never end the identifier early
  // and add SQL of its own (Oracle refuses such a name instead).
  std::string out = "\"";
  for (char c : name) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  return out + "\"";
}

std::string TOracleDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                          const std::vector<std::string>& values,
                                          const std::vector<std::string>& fieldNames,
                                          const std::vector<std::string>& keyFields) const {
  // Every field needs a value and at least one key field is required; either mismatch throws
  // before any text is built.
  if (values.size() != fieldNames.size() || keyFields.empty())
    throw Exception("GetUpsertSql: " + std::to_string(values.size()) + " values for " +
                    std::to_string(fieldNames.size()) + " fields");
  std::string on;
  for (const auto& keyField : keyFields) {
    // Each key is looked up among the fields by exact, case-sensitive name to find its value; e.g.
    // fields A,B with values 1,'x' and key A give ON ("A"=1).
    auto key = std::find(fieldNames.begin(), fieldNames.end(), keyField);
    if (key == fieldNames.end()) throw Exception("GetUpsertSql: key field " + keyField + " is not a field");
    if (!on.empty()) on += " AND ";
    on += QuoteName(keyField) + "=" + values[static_cast<size_t>(key - fieldNames.begin())];
  }
  std::string sets, names, vals;
  for (size_t i = 0; i < fieldNames.size(); ++i) {
    // Non-key fields form the SET list, while every field, keys included, goes into the INSERT
    // column and value lists in field order; with the example above this gives SET "B"='x' and
    // INSERT ("A","B") VALUES (1,'x').
    if (std::find(keyFields.begin(), keyFields.end(), fieldNames[i]) == keyFields.end()) {
      if (!sets.empty()) sets += ",";
      sets += QuoteName(fieldNames[i]) + "=" + values[i];
    }
    if (i) {
      names += ",";
      vals += ",";
    }
    names += QuoteName(fieldNames[i]);
    vals += values[i];
  }
  // A key without other fields has nothing to update: Oracle refuses an
  // empty SET, so the statement only inserts the keys not there yet.
  return "MERGE INTO " + QualifiedName(schema, table) + " USING dual ON (" + on + ")" + "\r\n" +
         (sets.empty() ? std::string() : "WHEN MATCHED THEN UPDATE SET " + sets + "\r\n") +
         "WHEN NOT MATCHED THEN INSERT (" + names + ")" + "\r\n" + "VALUES (" + vals + ")";
}

std::string TOracleDBHelper::GetStringToDateFunction(TFieldType kind) const {
  switch (kind) {
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
      return "to_date";
    case TFieldType::ftTimeStamp:
      return "to_timestamp";
    case TFieldType::ftTimeStampOffset:
      return "to_timestamp_tz";
    default:
      return std::string();
  }
}

std::string TOracleDBHelper::AddRowLimit(const std::string& sql, int count) const {
  // Wrapped, so that the limit follows any ORDER BY or GROUP BY of the query.
  size_t end = sql.size();
  while (end > 0 && (static_cast<unsigned char>(sql[end - 1]) <= ' ' || sql[end - 1] == ';')) --end;
  // Trailing blanks, control characters and semicolons are cut first, because a ';' inside the
  // parentheses would break the statement; e.g. "select a from t order by a;\n" with count 10
  // gives select * from (select a from t order by a) where ROWNUM <= 10.
  return "select * from (" + sql.substr(0, end) + ") where ROWNUM <= " + std::to_string(count);
}

std::string TOracleDBHelper::FormatDateColumn(const std::string& fieldName, const std::string& format) const {
  std::string q = QuoteName(fieldName);
  // An empty format, or "default" in any letter case, leaves the column as it is; otherwise the
  // result is aliased with the quoted name, so the select list keeps the column's name.
  if (!format.empty() && LowerAscii(format) != "default")
    return "to_char(" + q + ",'" + QuoteString(format) + "') " + q;
  return q;
}

std::string TOracleDBHelper::FormatNumberColumn(const std::string& fieldName,
                                                const std::string& format) const {
  std::string q = QuoteName(fieldName);
  // ltrim removes the leading blanks that to_char can put before a formatted number; the alias
  // keeps the column name, as in FormatDateColumn.
  if (!format.empty()) return "ltrim(to_char(" + q + ",'" + QuoteString(format) + "')) " + q;
  return q;
}

bool TOracleDBHelper::CanUseLoader(TUniConnection& connection) const {
  // Both conditions must hold: the loader is found, and the connection's Direct option reads false
  // in any letter case; an absent or empty Direct option therefore rules the loader out.
  return SqlLoaderExists() && LowerAscii(connection.SpecificOptions.Value("Direct")) == "false";
}

bool TOracleDBHelper::IsQuerySupported(TUniConnection& connection, const std::string& sql) const {
  std::string l = LowerAscii(sql);
  // Any occurrence of " pivot" or " unpivot" (leading space included) in the lower-cased text
  // rejects the query, wherever it appears.
  return l.find(" pivot") == std::string::npos && l.find(" unpivot") == std::string::npos;
}

bool TOracleDBHelper::IsNationalTextType(const std::string& columnType) const {
  std::string t = LowerAscii(columnType);
  // Anything from the first parenthesis on, plus trailing blanks, is dropped before comparing, so
  // NVARCHAR2(100) and "nchar varying (10)" both match. The ANSI spellings listed stand for the
  // same national types.
  const size_t paren = t.find('(');
  if (paren != std::string::npos) t.resize(paren);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t == "nvarchar2" || t == "nchar" || t == "nclob" || t == "nchar varying" || t == "national char" ||
         t == "national character" || t == "national char varying" || t == "national character varying";
}

std::string TOracleDBHelper::GetBlobLiteral(std::string_view bytes) const {
  // Empty data becomes an empty BLOB rather than HEXTORAW(''); otherwise each quoted piece holds
  // 500 bytes.
  if (bytes.empty()) return "EMPTY_BLOB()";
  std::string out = "HEXTORAW('";
  for (size_t at = 0; at < bytes.size(); at += 500) {
    if (at) out += "'\n||'";
    AppendHexBytes(out, bytes.substr(at, 500));
  }
  out += "')";
  return out;
}

std::string TOracleDBHelper::GetBlobChunks(const std::string& var, std::string_view bytes,
                                           std::string_view eol) const {
  std::string out = "DBMS_LOB.CREATETEMPORARY(" + var + ", TRUE);";
  out += eol;
  // One WRITEAPPEND per 2,000 bytes, each with its chunk's byte count; e.g. 4,500 bytes give three
  // calls of 2000, 2000 and 500 bytes, and empty data gives only the CREATETEMPORARY line.
  for (size_t at = 0; at < bytes.size(); at += 2000) {
    const std::string_view chunk = bytes.substr(at, 2000);
    out += "DBMS_LOB.WRITEAPPEND(" + var + ", " + std::to_string(chunk.size()) + ", " + GetBlobLiteral(chunk) + ");";
    out += eol;
  }
  return out;
}

std::string TOracleDBHelper::GetTextLiteral(std::string_view text) const {
  constexpr size_t kLiteral = 4000;
  constexpr size_t kPiece = 1000;
  if (text.size() <= kLiteral) return TDBHelper::GetTextLiteral(text);
  std::string out;
  // Room for the text plus about 16 characters of TO_CLOB wrapper and joiner per piece.
  out.reserve(text.size() + text.size() / kPiece * 16 + 16);
  for (size_t at = 0; at < text.size();) {
    size_t len = std::min(kPiece, text.size() - at);
    // Never inside a UTF-8 sequence: back up to the start of a character.
    while (at + len < text.size() && len > 1 && (static_cast<unsigned char>(text[at + len]) & 0xC0) == 0x80) --len;
    if (at) out += "\n|| ";
    out += "TO_CLOB('";
    AppendQuoted(out, text.substr(at, len));
    out += "')";
    at += len;
  }
  return out;
}

std::string TOracleDBHelper::GetTableTriggersSql(const std::string& schema, const std::string& table) const {
  // An empty or blank schema falls back to the session's current schema, evaluated by the server;
  // a given schema is trimmed and inserted as a quoted string literal. The table name is used
  // untrimmed, and the second column of the result is always null.
  const std::string owner =
      Trim(schema).empty() ? std::string("sys_context('USERENV', 'CURRENT_SCHEMA')") : "'" + QuoteString(Trim(schema)) + "'";
  return "select trigger_name, null from all_triggers where table_owner = " + owner +
         " and table_name = '" + QuoteString(table) + "' and status = 'ENABLED' order by trigger_name";
}

std::string TOracleDBHelper::GetHoldTriggerSql(const std::string& schema, const std::string& trigger) const {
  return "alter trigger " + QualifiedName(schema, trigger) + " disable";
}

// The create statement is not used; releasing a trigger is simply enabling it again by name.
std::string TOracleDBHelper::GetReleaseTriggerSql(const std::string& schema, const std::string& trigger,
                                                  const std::string&) const {
  return "alter trigger " + QualifiedName(schema, trigger) + " enable";
}

// Examples: scott gives SCOTT, "Mixed" gives Mixed, and my-user stays my-user because '-' cannot
// appear in a simple name. Surrounding blanks are trimmed first.
std::string FoldOracleName(const std::string& name) {
  const std::string n = Trim(name);
  if (n.size() >= 2 && n.front() == '"' && n.back() == '"') return n.substr(1, n.size() - 2);
  if (n.empty() || !std::isalpha(static_cast<unsigned char>(n[0]))) return n;
  for (unsigned char c : n)
    if (!std::isalnum(c) && c != '_' && c != '$' && c != '#') return n;
  return UpperCase(n);
}

}  // namespace qm
