/*
 * Holds the logon settings of an Oracle connection and moves them between four places: key/value
 * parameters, the connection object, the user registry and an INI section. GetServerText is where
 * the Server, Port and Database fields become the connection's server text; GetParamText and
 * ApplyToConnection both call it, and ReadFromConnection splits that text back into the fields.
 * The registry and INI stores keep the user, protocol, server, port, database and mode, but not
 * the password or the Unicode setting.
 */
#include "kinds/oracle/OracleDBLogonOption.h"

#include "platform/AsciiText.h"

#include <algorithm>

#include "platform/IniFile.h"
#include "platform/TextUtil.h"
#include "platform/RegistryStore.h"
#include "kinds/oracle/Messages.h"
#include "kinds/oracle/OracleClient.h"
#include "access/UniConnection.h"

namespace qm {

namespace {

// Colons separate host, port and SID in a server text, so their count tells which form a text has.
size_t CountColons(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), ':')); }

// The value of the prefixed key, else of the generic one.
std::string Either(const TParamList& params, const char* prefixed, const char* generic,
                   bool lowerPrefixed = false) {
  // An empty prefixed value counts as missing. Only a prefixed value is lower-cased; the generic
  // one is returned as given.
  std::string v = ParamValue(params, prefixed);
  if (!v.empty()) return lowerPrefixed ? LowerAscii(v) : v;
  return ParamValue(params, generic);
}

}  // namespace

bool TOracleDBLogonOption::Validate() {
  if (Username.empty()) {
    ErrorText = oramsg::kEnterUsername;
    return false;
  }
  if (Password.empty()) {
    ErrorText = oramsg::kEnterPassword;
    return false;
  }
  if (Database.empty()) {
    ErrorText = oramsg::kEnterDatabase;
    return false;
  }
  return true;
}

void TOracleDBLogonOption::LoadFromParams(const TParamList& params) {
  Username = Either(params, "oracle_username", "username");
  Password = Either(params, "oracle_password", "password");
  Database = Either(params, "oracle_database", "database");
  Mode = Either(params, "oracle_mode", "mode", true);
  UseUnicode = Either(params, "oracle_unicode", "unicode", true);
  // Without either key, UseUnicode defaults to False; ApplyToConnection derives CharLength from
  // it.
  if (UseUnicode.empty()) UseUnicode = "False";
}

std::string TOracleDBLogonOption::GetServerText() const {
  // A database text with two or more ":" is already a whole server text.
  if (CountColons(Database) >= 2) return Database;
  // Without a server, a database text without ":" is a TNS alias
  // ("oracle_database=ALIAS"), never a SID on an empty host.
  if (Trim(Server).empty() && CountColons(Database) == 0) return Database;
  // Every other case, such as a server with a bare SID, is built by OracleServerText from
  // Protocol, Server, Port and Database.
  return OracleServerText(Protocol, Server, Port, Database);
}

std::string TOracleDBLogonOption::GetParamText() const {
  return ParamTextEntry("oracle_username", Username) + ParamTextEntry("oracle_password", Password) +
         ParamTextEntry("oracle_database", GetServerText()) + ParamTextEntry("oracle_mode", Mode) +
         ParamTextEntry("oracle_unicode", UseUnicode);
}

std::string TOracleDBLogonOption::ConnectModeOption(const std::string& mode) {
  std::string m = LowerAscii(mode);
  if (m == "sysdba") return "cmSysDBA";
  if (m == "sysoper") return "cmSysOper";
  return "cmNormal";
}

void TOracleDBLogonOption::ReadFromConnection(TUniConnection& connection) {
  Username = connection.Username;
  Password = connection.Password;
  Server.clear();
  Port.clear();
  Database.clear();
  const std::string& text = connection.Server;
  // A text without a colon is a TNS alias used with OCI; otherwise host, port and SID are split
  // out.
  if (text.find(':') == std::string::npos) {
    Protocol = "OCI Connect";
    Database = text;
  } else {
    Protocol = "TCP/IP Connect";
    std::vector<std::string> parts;
    size_t start = 0;
    // At most three colon-separated parts are taken, and the third ends at the next colon: in
    // h:1521:orcl:x the :x is dropped, and in h:1521 the resize leaves the database empty.
    while (parts.size() < 3) {
      size_t colon = text.find(':', start);
      parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    parts.resize(3);
    Server = parts[0];
    Port = parts[1];
    Database = parts[2];
  }
  const std::string& mode = connection.SpecificOptions.Value("ConnectMode");
  // Any other or missing ConnectMode reads back as normal.
  Mode = mode == "cmSysDBA" ? "sysdba" : mode == "cmSysOper" ? "sysoper" : "normal";
  UseUnicode = connection.SpecificOptions.Value("UseUnicode");
}

void TOracleDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  connection.Username = Username;
  connection.Password = Password;
  connection.Server = GetServerText();
  // Direct is set only for a host:port:sid text; for an alias it is left as it was. CharLength is
  // 0 when UseUnicode is true in any letter case and 1 otherwise.
  if (CountColons(connection.Server) > 1) connection.SpecificOptions.SetValue("Direct", "True");
  connection.SpecificOptions.SetValue("UseUnicode", UseUnicode);
  connection.SpecificOptions.SetValue("CharLength", LowerAscii(UseUnicode) == "true" ? "0" : "1");
  connection.SpecificOptions.SetValue("ConnectMode", ConnectModeOption(Mode));
}

void TOracleDBLogonOption::LoadKindFromRegistry(const std::string& keyPath) {
  TRegistryStore reg = TRegistryStore::User();
  auto read = [&](const char* name) { return reg.ReadString(keyPath, name).value_or(std::string()); };
  Username = read("Username");
  Protocol = read("Protocol");
  Server = read("Server");
  Port = read("Port");
  Database = read("Database");
  Mode = read("Mode");
}

void TOracleDBLogonOption::SaveKindToRegistry(const std::string& keyPath) {
  TRegistryStore reg = TRegistryStore::User();
  reg.WriteString(keyPath, "Username", Username);
  reg.WriteString(keyPath, "Protocol", Protocol);
  reg.WriteString(keyPath, "Server", Server);
  reg.WriteString(keyPath, "Port", Port);
  reg.WriteString(keyPath, "Database", Database);
  reg.WriteString(keyPath, "Mode", Mode);
}

void TOracleDBLogonOption::LoadKindFromIni(const TMyIniFile& ini, const std::string& section) {
  Username = ini.ReadString(section, "Username", "");
  Protocol = ini.ReadString(section, "Protocol", "");
  Server = ini.ReadString(section, "Server", "");
  // Port falls back to 1521 here, while the registry read leaves it empty when the value is
  // absent.
  Port = ini.ReadString(section, "Port", "1521");
  Database = ini.ReadString(section, "Database", "");
  Mode = ini.ReadString(section, "Mode", "");
}

void TOracleDBLogonOption::SaveKindToIni(TMyIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Username", Username);
  ini.WriteString(section, "Protocol", Protocol);
  ini.WriteString(section, "Server", Server);
  ini.WriteString(section, "Port", Port);
  ini.WriteString(section, "Database", Database);
  ini.WriteString(section, "Mode", Mode);
}

}  // namespace qm
