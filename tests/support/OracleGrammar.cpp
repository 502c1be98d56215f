/*
 * Checks that node and the dt-sql-parser grammar are installed under the source tree's
 * tests/sqlgrammar folder, and runs the grammar's check script over a list of statements. The
 * statements are written into a file in the caller's folder, one JSON string per line. node is
 * then started from the grammar folder on that file, and its combined output and exit status go
 * back to the caller.
 */
#include "support/OracleGrammar.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace qm::test {
namespace {

// A non-empty QM_SOURCE_DIR wins; an unset or empty one falls back to the build-time
// QM_SOURCE_DIR_FALLBACK.
std::string GrammarDir() {
  const char* source = std::getenv("QM_SOURCE_DIR");
  return std::string(source && *source ? source : QM_SOURCE_DIR_FALLBACK) + "/tests/sqlgrammar";
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

std::string OracleGrammarMissing() {
  if (!std::ifstream(GrammarDir() + "/node_modules/dt-sql-parser/package.json").good())
    return "the Oracle grammar is not installed in " + GrammarDir() +
           ": run ./scripts/quickstart.sh test (installs nodejs, npm and the grammar)";
  if (std::system("node --version >/dev/null 2>&1") != 0) return "node is not installed: run ./scripts/quickstart.sh test";
  return std::string();
}

std::string RunOracleGrammar(const std::vector<std::string>& statements, const std::string& workDir, int& rc) {
  const std::string file = workDir + "/oracle-statements.jsonl";
  {
    // The inner scope closes the stream, so the file is complete on disk before node reads it.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const auto& s : statements) out << JsonString(s) << "\n";
  }
  // Both paths are ours (source tree and a temporary folder), without quotes.
  const std::string command =
      "cd '" + GrammarDir() + "' && node --import ./register.mjs check-oracle.mjs '" + file + "' 2>&1";
  std::string report;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    rc = -1;
    return "cannot run node";
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) report.append(buf, n);
  const int status = pclose(p);
  // A script ended by a signal, or not ended normally, gives rc -1.
  rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return report;
}

}  // namespace qm::test
