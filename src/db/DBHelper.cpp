/*
 * Builds SQL text common to every dialect: plain-name checks, quoted string and blob literals, and
 * schema-qualified names that use the kind's QuoteName. Methods only a kind can answer throw here,
 * and NewDBHelperFor asks the connection's kind for its dialect.
 */
#include "db/DBHelper.h"

#include "platform/AsciiText.h"

#include "db/Messages.h"
#include "base/DBKind.h"
#include "access/Messages.h"
#include "access/UniConnection.h"

namespace qm {

bool TDBHelper::IsPlainName(const std::string& name) const {
  // Accepts ASCII letters, digits and underscore, with no digit in first place: "_a1" passes,
  // while "1a" and "a-b" do not.
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}
namespace {
std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return s.substr(b, e - b);
}
}  // namespace

// Each single quote is doubled, so O'Brien becomes O''Brien; QuoteString returns just that, and
// GetTextLiteral also wraps it as 'O''Brien'.
void TDBHelper::AppendQuoted(std::string& out, std::string_view text) {
  for (char c : text) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
}

std::string TDBHelper::QuoteString(const std::string& text) const {
  std::string out;
  out.reserve(text.size() + 2);
  AppendQuoted(out, text);
  return out;
}

std::string TDBHelper::GetTextLiteral(std::string_view text) const {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('\'');
  AppendQuoted(out, text);
  out.push_back('\'');
  return out;
}

std::string TDBHelper::GetUpsertSql(const std::string&, const std::string&, const std::vector<std::string>&,
                                    const std::vector<std::string>&, const std::vector<std::string>&) const {
  throw Exception("Class: " + ClassName() + " does not implement GetUpsertSql");
}

bool TDBHelper::NeedsStringToDateFunction() const {
  throw Exception("Class: " + ClassName() + " does not implement NeedsStringToDateFunction");
}

std::string TDBHelper::GetStringToDateFunction(TFieldType) const {
  // The base NeedsStringToDateFunction throws, so a kind must override it, and a kind that answers
  // true must also override this method.
  if (NeedsStringToDateFunction()) throw Exception("Class: " + ClassName() + dbmsg::kShouldImplementStringToDate);
  return std::string();
}

std::string TDBHelper::QualifiedName(const std::string& schema, const std::string& table) const {
  // Blanks, tabs and line ends around both names are dropped; a schema that is then empty gives
  // the quoted table name alone.
  const std::string s = TrimBlanks(schema);
  const std::string t = QuoteName(TrimBlanks(table));
  return s.empty() ? t : QuoteName(s) + "." + t;
}

std::string TDBHelper::QuoteNames(const std::vector<std::string>& names) const {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += ",";
    out += QuoteName(names[i]);
  }
  return out;
}

bool IsAwkwardTableName(const std::string& name) {
  // A name with blanks at either end, or one containing a slash, counts as awkward.
  return TrimBlanks(name) != name || name.find('/') != std::string::npos;
}

std::unique_ptr<TDBHelper> NewDBHelperFor(const TUniConnection* connection) {
  if (!connection || !connection->Kind()) throw Exception(uni_msg::kProviderNotDefined);
  return connection->Kind()->NewDialect();
}

std::string TDBHelper::GetBlobLiteral(std::string_view bytes) const {
  std::string out = "X'";
  AppendHexBytes(out, bytes);
  out += "'";
  return out;
}

}  // namespace qm
