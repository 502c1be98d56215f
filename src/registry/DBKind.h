#pragma once
// Database kind names and their normalisations.
#include <string>

namespace qm {

// "My" -> "Mysql", "Ora" -> "Oracle", "PG" -> "Postgres", "Sql" -> "MsSql",
// "Mdb" -> "Access"; anything else unchanged (case-sensitive).
std::string NormalizeKindAbbreviation(const std::string& text);
// "MsSql" -> "SQL Server", "Mysql" -> "MySQL", "Postgres" -> "PostgreSQL",
// "Sqlite" -> "SQLite"; anything else unchanged.
std::string KindToProviderName(const std::string& kind);
// Lower-cased containment tests in order: postgres, sql server, mysql,
// sqlite, dbf; otherwise the text unchanged.
std::string KindFromProviderName(const std::string& text);
// "U" + K + suffix + "." + "T" + K + suffix with K = KindFromProviderName(kind).
std::string QualifiedClassName(const std::string& kind, const std::string& suffix);

}  // namespace qm
