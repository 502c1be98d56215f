#pragma once
// Writes a migration script from an SQLite file without any connection to
// the target: a header, CREATE TABLE statements from the DDL generator, the
// rows as literal INSERT statements (or SQL*Loader control and data files
// with a load.sh), then indexes and relations, and a row-count check.
// The Oracle dialect runs in SQL*Plus and SQLcl; the SQLite dialect runs in
// sqlite3 (it checks the data path end to end).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Config.h"

namespace qm {

enum class TScriptData { Inserts, Sqlldr, None };

struct TScriptOptions {
  std::string SourcePath;
  std::string ScriptPath;
  std::vector<std::string> Tables;   // names or "*"/"?" patterns; empty: every table
  std::vector<std::string> Exclude;  // patterns
  std::string Schema;
  TScriptData Data = TScriptData::Inserts;
  int IdentifierLimit = 30;
  std::string Dialect = "Oracle";  // "Oracle" or "Sqlite"
  std::string OptionsText;         // for the header
  int CommitEvery = 1000;
  // Oracle: the script drops its own tables first (when they exist)
  // instead of stopping at them.
  bool Replace = false;
  // Refuses to write anything when the target's tables would lose a
  // feature of the source (any line of the schema report).
  bool StrictSchema = false;
  // config.ini as the command read it (null: the built-in defaults): the
  // tables are described and created by the same settings as a run's.
  std::shared_ptr<const TAppConfig> Config;
};

struct TScriptReport {
  std::vector<std::string> Tables;  // as created
  int64_t Rows = 0;
  std::vector<std::string> Files;   // every file written
  int64_t Rejected = 0;             // rows the target would refuse, kept out of the script
  std::vector<std::string> BadFiles;  // the bad-records files that hold them (reasons beside each)
};

// Called every 100,000 rows of a table and at its end.
using TScriptProgress = std::function<void(const std::string& table, int64_t rows)>;

// Writes the script (and the loader files); raises with a clear message on
// any failure, leaving no half-written script behind.
TScriptReport WriteMigrationScript(const TScriptOptions& options, const TScriptProgress& progress = {});

// "*" any run, "?" one character; ASCII letters compared without case.
bool ScriptNameMatches(std::string_view pattern, std::string_view name);

// The tables of an SQLite database that tables (names or patterns; empty:
// every table) and exclude (patterns) select, in the order given, never
// SQLite's internal tables ("sqlite_*"). Raises "table not found: NAME" for
// a name without pattern characters that matches no table, and
// script_msg::kNoTables when nothing is left.
std::vector<std::string> SelectSourceTables(const std::vector<std::string>& tableNames,
                                            const std::vector<std::string>& tables,
                                            const std::vector<std::string>& exclude);

// Oracle text literal: quotes doubled, control characters as CHR(n), long
// texts cut into pieces (at character boundaries) on lines of their own
// joined by "||". Appends to out.
void AppendOracleTextLiteral(std::string& out, std::string_view text);
// A REAL value as a plain decimal ("0.1", "-12.5", "100000000000000000000").
std::string PlainDecimal(double v);

}  // namespace qm
