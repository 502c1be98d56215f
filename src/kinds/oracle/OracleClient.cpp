/*
 * Locates the local Oracle client installation and turns the texts users type for a server into
 * what the client accepts. Environment variables and the loaded client library's folder decide
 * where tnsnames.ora is looked for. TnsAliasesFromText drops comment lines, tokenises the rest and
 * keeps the words standing outside parentheses before each "=". OracleServerText and
 * OracleConnectString work as a pair: the first joins a logon's fields into
 * "server:port:database", and the second splits that text back and builds a TCP descriptor,
 * refusing parts that would change the descriptor's structure.
 */
#include "kinds/oracle/OracleClient.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kinds/oracle/OciLoader.h"
#include "log/Exception.h"

namespace qm {

namespace {

// True only for an existing regular file; a directory, a missing path or an empty path gives
// false.
bool IsFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Adds a '/' only when it is missing; an empty folder stays empty.
std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

enum class TokKind { Ident, Number, Symbol };
struct Token {
  TokKind kind;
  std::string text;
};

// Splits the text into identifiers, runs of digits and one-character symbols, and drops
// whitespace. An identifier starts with a letter, '_' or a byte of 0x80 or above, then also takes
// digits, '$' and '#', so UTF-8 names stay one token. For example "MY.DB = (" gives MY, ".", DB,
// "=", "(".
std::vector<Token> Tokenise(const std::string& text) {
  std::vector<Token> out;
  size_t i = 0;
  auto identChar = [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80;
  };
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (std::isalpha(c) || c == '_' || c >= 0x80) {
      size_t j = i;
      while (j < text.size() && identChar(static_cast<unsigned char>(text[j]))) ++j;
      out.push_back({TokKind::Ident, text.substr(i, j - i)});
      i = j;
    } else if (std::isdigit(c)) {
      size_t j = i;
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
      out.push_back({TokKind::Number, text.substr(i, j - i)});
      i = j;
    } else {
      out.push_back({TokKind::Symbol, std::string(1, static_cast<char>(c))});
      ++i;
    }
  }
  return out;
}

// Rejects any character that would open, close or assign inside the descriptor or split it: "(",
// ")", "=", whitespace and control characters.
bool SafeDescriptorPart(const std::string& s) {
  for (unsigned char c : s)
    if (c == '(' || c == ')' || c == '=' || std::isspace(c) || c < 0x20) return false;
  return true;
}

}  // namespace

std::string FindOracleHomeValue(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? std::string(v) : std::string();
}

std::string GetOracleHome() { return FindOracleHomeValue("ORACLE_HOME"); }
std::string GetTnsAdmin() { return FindOracleHomeValue("TNS_ADMIN"); }

bool SqlLoaderExists() {
  std::string home = GetOracleHome();
  return !home.empty() && IsFile(WithSlash(home) + "bin/sqlldr");
}

std::string FindTnsNamesFile() {
  std::string tnsAdmin = GetTnsAdmin();
  if (!tnsAdmin.empty() && IsFile(WithSlash(tnsAdmin) + "tnsnames.ora"))
    return WithSlash(tnsAdmin) + "tnsnames.ora";
  std::string libFolder = oci::LoadedOciClientFolder();
  if (!libFolder.empty() && IsFile(WithSlash(libFolder) + "network/admin/tnsnames.ora"))
    return WithSlash(libFolder) + "network/admin/tnsnames.ora";
  std::string home = GetOracleHome();
  if (!home.empty() && IsFile(WithSlash(home) + "network/admin/tnsnames.ora"))
    return WithSlash(home) + "network/admin/tnsnames.ora";
  return std::string();
}

std::vector<std::string> TnsAliasesFromText(const std::string& text) {
  std::string kept;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Only lines whose first non-blank character is '#' are dropped; a '#' later in a line stays
    // and becomes a symbol token.
    if (Trim(line).rfind('#', 0) == 0) continue;
    kept += line;
    kept += '\n';
  }
  std::vector<std::string> out;
  int depth = 0;
  std::string alias;
  const Token* prev = nullptr;
  auto tokens = Tokenise(kept);
  for (const auto& t : tokens) {
    // For example "ORCL-1.WORLD = (...)" tokenises to ORCL, -, 1, ., WORLD. The "-" and "1" are
    // appended, the "." does nothing by itself, and WORLD after it is skipped, so "ORCL-1" is
    // pushed at "=". "A.B" would give "A.B".
    if (depth == 0 && (t.kind != TokKind::Symbol || t.text == "-")) {
      if (prev && prev->kind == TokKind::Symbol && prev->text == ".") {
        if (Upper(t.text) != "WORLD") alias += "." + t.text;
      } else {
        alias += t.text;
      }
    } else if (t.text == "(") {
      ++depth;
    } else if (t.text == ")") {
      --depth;
    } else if (t.text == "=" && depth == 0) {
      if (!alias.empty()) out.push_back(alias);
      alias.clear();
    }
    prev = &t;
  }
  return out;
}

void GetTnsAliases(std::vector<std::string>& list) {
  try {
    // Returns before touching list when no client is configured. Once a client is known, a missing
    // tnsnames.ora leaves text empty, so the list ends up empty.
    if (GetOracleHome().empty() && GetTnsAdmin().empty() && oci::LoadedOciClientFolder().empty()) return;
    std::string file = FindTnsNamesFile();
    std::string text;
    if (!file.empty()) {
      std::ifstream f(file, std::ios::binary);
      std::ostringstream s;
      s << f.rdbuf();
      text = s.str();
    }
    list.clear();
    list = TnsAliasesFromText(text);
  } catch (...) {
    // A client that cannot be read offers no aliases.
  }
}

std::string OracleServerText(const std::string& protocol, const std::string& server, const std::string& port,
                             const std::string& database) {
  // For "OCI Connect" the database field alone is the alias or connect identifier.
  if (protocol == "OCI Connect") return database;
  return server + ":" + port + ":" + database;
}

std::string OracleConnectString(const std::string& serverText) {
  size_t first = serverText.find(':');
  size_t second = first == std::string::npos ? std::string::npos : serverText.find(':', first + 1);
  // Text with fewer than two ':' passes unchanged, for example "ORCL" or the Easy Connect
  // "db1:1521/svc".
  if (second == std::string::npos) return serverText;
  std::string host = Trim(serverText.substr(0, first));
  std::string port = Trim(serverText.substr(first + 1, second - first - 1));
  std::string sid = serverText.substr(second + 1);
  // Anything after a third ':' is cut off: "db1:1522:ORCL:x" gives HOST=db1, PORT=1522, SID=ORCL.
  size_t third = sid.find(':');
  if (third != std::string::npos) sid = sid.substr(0, third);
  sid = Trim(sid);
  // "::ORCL" returns "ORCL" alone. "db1::ORCL" gets port 1521, so the digit check below never sees
  // an empty port.
  if (host.empty() && port.empty()) return sid;
  if (port.empty()) port = "1521";
  for (unsigned char c : port)
    if (!std::isdigit(c)) throw Exception("Invalid port \"" + port + "\" in \"" + serverText + "\"");
  if (!SafeDescriptorPart(host) || !SafeDescriptorPart(sid))
    throw Exception("Invalid server text \"" + serverText + "\"");
  return "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=" + host + ")(PORT=" + port +
         "))(CONNECT_DATA=(SID=" + sid + ")))";
}

}  // namespace qm
