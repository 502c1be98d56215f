#pragma once
// The Oracle client installation on this machine and the texts that name a
// server: ORACLE_HOME and TNS_ADMIN from the environment, tnsnames.ora and
// its aliases, SQL*Loader, server texts and connect descriptors.
#include <string>
#include <vector>

namespace qm {

// The environment variable name ("ORACLE_HOME", "TNS_ADMIN"); empty when unset.
std::string FindOracleHomeValue(const std::string& name);
std::string GetOracleHome();
std::string GetTnsAdmin();
// $ORACLE_HOME/bin/sqlldr exists.
bool SqlLoaderExists();

// The tnsnames.ora to read: $TNS_ADMIN/tnsnames.ora, then network/admin
// beside the loaded client library, then $ORACLE_HOME/network/admin; the
// first that exists; empty when none does.
std::string FindTnsNamesFile();
// The aliases of a tnsnames.ora text: lines starting with "#" are dropped;
// at parenthesis depth 0 identifiers, numbers and "-" form the alias (a
// part after "." is added with the "."; a ".WORLD" part is dropped) and "="
// ends it.
std::vector<std::string> TnsAliasesFromText(const std::string& text);
// Fills list with the aliases of the installed client's tnsnames.ora. Leaves
// the list as it was when no client is configured (no ORACLE_HOME, no
// TNS_ADMIN, no loaded client library); never raises.
void GetTnsAliases(std::vector<std::string>& list);

// The server text of a logon: Database alone for the protocol "OCI Connect",
// else Server + ":" + Port + ":" + Database.
std::string OracleServerText(const std::string& protocol, const std::string& server, const std::string& port,
                             const std::string& database);
// What the client receives as connect string for a connection's server text:
// "host:port:sid" becomes the descriptor
// (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=host)(PORT=port))(CONNECT_DATA=(SID=sid)))
// (port 1521 when empty); a text with fewer than two ":" is a TNS alias or
// connect identifier and is passed unchanged; "::name" (no host) is "name".
// Raises qm::Exception for a host, port or SID holding characters that would
// change the descriptor ("(", ")", "=", blanks) or a port that is not a
// number.
std::string OracleConnectString(const std::string& serverText);

}  // namespace qm
