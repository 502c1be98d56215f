/*
 * Maps between short kind abbreviations, the program's kind names, provider display names and a
 * class name built from a kind.
 */
#include "registry/DBKind.h"

#include <algorithm>
#include <cctype>

namespace qm {

// Exact, case-sensitive matches; any other text is returned unchanged.
std::string NormalizeKindAbbreviation(const std::string& text) {
  if (text == "My") return "Mysql";
  if (text == "Ora") return "Oracle";
  if (text == "PG") return "Postgres";
  if (text == "Sql") return "MsSql";
  if (text == "Mdb") return "Access";
  return text;
}

std::string KindToProviderName(const std::string& kind) {
  if (kind == "MsSql") return "SQL Server";
  if (kind == "Mysql") return "MySQL";
  if (kind == "Postgres") return "PostgreSQL";
  if (kind == "Sqlite") return "SQLite";
  return kind;
}

// A case-insensitive substring test where the first hit in this order wins; for example
// "PostgreSQL 9" gives "Postgres". Unmatched text comes back with its case unchanged.
std::string KindFromProviderName(const std::string& text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.find("postgres") != std::string::npos) return "Postgres";
  if (lower.find("sql server") != std::string::npos) return "MsSql";
  if (lower.find("mysql") != std::string::npos) return "Mysql";
  if (lower.find("sqlite") != std::string::npos) return "Sqlite";
  if (lower.find("dbf") != std::string::npos) return "DBF";
  return text;
}

// Example: ("SQL Server", "Conn") gives "UMsSqlConn.TMsSqlConn".
std::string QualifiedClassName(const std::string& kind, const std::string& suffix) {
  const std::string k = KindFromProviderName(kind);
  return "U" + k + suffix + ".T" + k + suffix;
}

}  // namespace qm
