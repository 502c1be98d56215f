#pragma once
// A logon to the stand-in Oracle client (see FakeClient.h).
#include <string>

#include "access/UniConnection.h"
#include "kinds/oracle/OracleDBLogonOption.h"

namespace qm::test {

// Points conn (of a kind made with FakeClient::Config) at the stand-in as
// user scott on server:1521/XE over TCP/IP, through a logon option as a
// logon would; mode "SYSDBA", or "" for a normal session. Connect is the
// caller's.
inline void LogonToFakeServer(TUniConnection& conn, const std::string& server, const std::string& mode = "") {
  TOracleDBLogonOption o;
  o.Username = "scott";
  o.Password = "tiger";
  o.Protocol = "TCP/IP Connect";
  o.Server = server;
  o.Port = "1521";
  o.Database = "XE";
  o.Mode = mode;
  o.ApplyToConnection(conn);
}

}  // namespace qm::test
