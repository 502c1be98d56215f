#pragma once
// The independent Oracle grammar of the tests: the PL/SQL parser of npm's
// dt-sql-parser 4.0.0-beta.4.16, installed into tests/sqlgrammar by
// ./scripts/quickstart.sh test and run with node.
#include <string>
#include <vector>

namespace qm::test {

// Empty when node and the grammar are installed; otherwise what is missing.
std::string OracleGrammarMissing();
// Parses every statement; returns the grammar's report and sets rc to its
// exit status (0 when every statement parsed, 1 when one was refused).
// workDir receives the statement file.
std::string RunOracleGrammar(const std::vector<std::string>& statements, const std::string& workDir, int& rc);

}  // namespace qm::test
