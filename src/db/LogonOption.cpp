#include "db/LogonOption.h"

#include <cstdio>
#include <filesystem>

#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "db/Messages.h"
#include "db/PasswordCrypt.h"
#include "db/SSHConnection.h"
#include "base/DBKind.h"
#include "access/UniConnection.h"

namespace qm {
namespace {

// Only spaces and tabs are removed. For example, "  sa\t" becomes "sa", while a trailing newline
// stays.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// The search resumes after the inserted text, so a replacement that contains from is not scanned
// again. For example, "a\b" with "\" to "//" gives "a//b".
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
  return s;
}

// A registry boolean: written as the integer 0/1, read leniently.
bool ReadRegBool(const TRegistryStore& reg, const std::string& key, const std::string& name, bool def) {
  // Tries the integer form first. A string is then read through TextToBool with def, and def is
  // returned when neither form exists.
  if (auto i = reg.ReadInteger(key, name)) return *i != 0;
  if (auto s = reg.ReadString(key, name)) return TextToBool(*s, def);
  return def;
}

void WriteRegBool(TRegistryStore& reg, const std::string& key, const std::string& name, bool value) {
  reg.WriteInteger(key, name, value ? 1 : 0);
}

std::string ReadRegString(const TRegistryStore& reg, const std::string& key, const std::string& name) {
  // Prefers the string form. An integer-only value is returned as decimal text, and a missing
  // value as "".
  auto s = reg.ReadString(key, name);
  if (s) return *s;
  if (auto i = reg.ReadInteger(key, name)) return std::to_string(*i);
  return std::string();
}

std::string BoolText(bool v) { return v ? "True" : "False"; }

}  // namespace

TParamList ParamsFromArgs(const std::vector<std::string>& args) {
  TParamList list;
  for (const auto& a : args) {
    // Only the first "=" splits an argument. "user=sa" gives user/sa, "a=b=c" gives a/"b=c", and
    // "flag" gives flag with an empty value.
    const auto eq = a.find('=');
    if (eq == std::string::npos)
      list.Add(a, std::string());
    else
      list.Add(a.substr(0, eq), a.substr(eq + 1));
  }
  return list;
}

std::string ParamValue(const TParamList& params, const std::string& name) { return Trim(params.Value(name)); }

std::string ParamTextEntry(const std::string& key, const std::string& value) {
  // For key "user" and value "sa" the result is ` user="sa"`, with the leading blank. The value is
  // inserted as it stands.
  return " " + key + "=\"" + value + "\"";
}

// LogonKeyPath joins the list key and the name with a backslash, so a backslash in the name would
// add a registry level. Each one becomes "//" instead.
std::string EscapeLogonName(const std::string& name) { return ReplaceAll(name, "\\", "//"); }

std::string UnescapeLogonName(const std::string& name) {
  // Maps both "//" and "_$slash$_" back to a backslash.
  return ReplaceAll(ReplaceAll(name, "//", "\\"), "_$slash$_", "\\");
}

std::string MakeConnectionKey(const std::string& username, const std::string& server, int port,
                              const std::string& database) {
  std::string key;
  if (!username.empty()) key += username + "@";
  if (!server.empty()) key += server + ":";
  if (port > 0) key += std::to_string(port) + ":";
  if (!database.empty()) key += database;
  // A trailing ":" is dropped. For example, "sa", "db1", port 0 and no database gives "sa@db1:",
  // which becomes "sa@db1". With port 1433 and database "sales" the result is "sa@db1:1433:sales".
  // All-empty inputs give "".
  if (!key.empty() && key.back() == ':') key.pop_back();
  return key;
}

std::string TDBLogonOption::GetListKey() const {
  // The list key is kRegistryRoot followed by the kind's name and "List". Every remembered logon
  // and the Last*Server values live under it.
  return std::string(dbmsg::kRegistryRoot) + GetDBType() + "List";
}

std::string TDBLogonOption::LogonKeyPath(const std::string& name) const {
  return GetListKey() + "\\" + EscapeLogonName(name);
}

void TDBLogonOption::LoadFromRegistry(const std::string& name) {
  TRegistryStore reg = TRegistryStore::User();
  const std::string key = LogonKeyPath(name);
  // A missing key is created, so every read below falls back to its default.
  if (!reg.KeyExists(key)) reg.CreateKey(key);
  SavePassword = ReadRegBool(reg, key, "Save Password", false);
  PasswordEncrypted = ReadRegBool(reg, key, "PasswordEncrypted", false);
  Password = ReadRegString(reg, key, "Password");
  if (PasswordEncrypted && !Password.empty()) Password = DecryptPasswordWithKey(Password, PasswordKey);
  // UseUnicode ends up as the text "True" or "False" from either stored form, and "0" when the
  // value is absent.
  if (auto i = reg.ReadInteger(key, "UseUnicode"))
    UseUnicode = BoolText(*i != 0);
  else if (auto s = reg.ReadString(key, "UseUnicode"))
    UseUnicode = BoolText(TextToBool(*s, false));
  else
    UseUnicode = "0";
  UseSSH = ReadRegBool(reg, key, "UseSSH", false);
  // With UseSSH off, the SSH fields are not read and keep whatever they held before. The SSH port
  // defaults to 22.
  if (UseSSH) {
    SSHOption.SSHHost = ReadRegString(reg, key, "SSHHost");
    SSHOption.SSHUserName = ReadRegString(reg, key, "SSHUserName");
    SSHOption.SSHPort = static_cast<int>(reg.ReadInteger(key, "SSHPort").value_or(22));
    SSHOption.SSHSavePassword = ReadRegBool(reg, key, "SSHSavePassword", false);
    SSHOption.SSHPasswordEncrypted = ReadRegBool(reg, key, "SSHPasswordEncrypted", false);
    SSHOption.SSHPassword = ReadRegString(reg, key, "SSHPassword");
    if (SSHOption.SSHPasswordEncrypted && !SSHOption.SSHPassword.empty())
      SSHOption.SSHPassword = DecryptPasswordWithKey(SSHOption.SSHPassword, PasswordKey);
  }
  LoadKindFromRegistry(key);
}

void TDBLogonOption::SaveToRegistry(const std::string& name) {
  // A password that cannot be stored fails the save before anything is written.
  const std::string password = SavePassword && !Password.empty() ? EncryptPasswordWithKey(Password, PasswordKey) : std::string();
  const std::string sshPassword = UseSSH && SSHOption.SSHSavePassword && !SSHOption.SSHPassword.empty()
                                      ? EncryptPasswordWithKey(SSHOption.SSHPassword, PasswordKey)
                                      : std::string();
  TRegistryStore reg = TRegistryStore::User();
  const std::string key = LogonKeyPath(name);
  if (!reg.KeyExists(key)) reg.CreateKey(key);
  // Save Password records the user's choice, while Password itself is empty unless that choice was
  // set.
  WriteRegBool(reg, key, "Save Password", SavePassword);
  WriteRegBool(reg, key, "PasswordEncrypted", true);
  reg.WriteString(key, "Password", password);
  WriteRegBool(reg, key, "UseUnicode", TextToBool(UseUnicode, false));
  WriteRegBool(reg, key, "UseSSH", UseSSH);
  // With UseSSH off, nothing SSH-related is written, so SSH values saved earlier under the key
  // remain.
  if (UseSSH) {
    reg.WriteString(key, "SSHHost", SSHOption.SSHHost);
    reg.WriteString(key, "SSHUserName", SSHOption.SSHUserName);
    reg.WriteInteger(key, "SSHPort", SSHOption.SSHPort);
    WriteRegBool(reg, key, "SSHSavePassword", SSHOption.SSHSavePassword);
    WriteRegBool(reg, key, "SSHPasswordEncrypted", true);
    reg.WriteString(key, "SSHPassword", sshPassword);
  }
  SaveKindToRegistry(key);
}

void TDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  std::error_code ec;
  // Relative names resolve against the working directory and are normalized. If that fails, the
  // name is used as given. Messages always quote fileName as passed.
  auto full = std::filesystem::absolute(fileName, ec);
  const TMyIniFile ini(ec ? fileName : full.lexically_normal().string());
  // A section written for a kind this program does not work with would
  // otherwise be read as this kind's logon.
  const std::string storedKind = ini.ReadString(section, "DBType", "");
  // A section without DBType is accepted as this kind's.
  if (!storedKind.empty() && !FindKind(storedKind))
    throw Exception(dbmsg::StoredKindNotSupported(fileName, section, storedKind, UnsupportedKindText(storedKind)));
  SavePassword = ini.ReadBool(section, "SavePassword", false);
  PasswordEncrypted = ini.ReadBool(section, "PasswordEncrypted", false);
  Password = ini.ReadString(section, "Password", "");
  if (PasswordEncrypted && !Password.empty()) Password = DecryptPasswordWithKey(Password, PasswordKey);
  UseUnicode = BoolText(ini.ReadBool(section, "UseUnicode", false));
  UseSSH = ini.ReadBool(section, "UseSSH", false);
  if (UseSSH) {
    SSHOption.SSHHost = ini.ReadString(section, "SSHHost", "");
    SSHOption.SSHUserName = ini.ReadString(section, "SSHUserName", "");
    SSHOption.SSHPort = static_cast<int>(ini.ReadInteger(section, "SSHPort", 22));
    SSHOption.SSHSavePassword = ini.ReadBool(section, "SSHSavePassword", false);
    SSHOption.SSHPasswordEncrypted = ini.ReadBool(section, "SSHPasswordEncrypted", false);
    SSHOption.SSHPassword = ini.ReadString(section, "SSHPassword", "");
    if (SSHOption.SSHPasswordEncrypted && !SSHOption.SSHPassword.empty())
      SSHOption.SSHPassword = DecryptPasswordWithKey(SSHOption.SSHPassword, PasswordKey);
  }
  LoadKindFromIni(ini, section);
}

void TDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.WriteBool(section, "SavePassword", SavePassword);
  ini.WriteBool(section, "PasswordEncrypted", true);
  ini.WriteString(section, "Password", Password.empty() ? std::string() : EncryptPasswordWithKey(Password, PasswordKey));
  ini.WriteBool(section, "UseUnicode", TextToBool(UseUnicode, false));
  ini.WriteBool(section, "UseSSH", UseSSH);
  // The DBType written here is the value LoadFromIni checks against the known kinds.
  ini.WriteString(section, "DBType", GetDBType());
  if (UseSSH) {
    ini.WriteString(section, "SSHHost", SSHOption.SSHHost);
    ini.WriteString(section, "SSHUserName", SSHOption.SSHUserName);
    ini.WriteInteger(section, "SSHPort", SSHOption.SSHPort);
    ini.WriteBool(section, "SSHSavePassword", SSHOption.SSHSavePassword);
    ini.WriteBool(section, "SSHPasswordEncrypted", true);
    ini.WriteString(section, "SSHPassword",
                    SSHOption.SSHPassword.empty() ? std::string() : EncryptPasswordWithKey(SSHOption.SSHPassword, PasswordKey));
  }
  SaveKindToIni(ini, section);
}

std::string TDBLogonOption::GetDescription() const {
  std::string s = dbmsg::kDescriptionFormat;
  // Fills the "%s" placeholders of kDescriptionFormat in order: the kind, then "-1" or "0" for
  // SSH, then UseUnicode. The search resumes past each inserted value, so a value containing "%s"
  // is not filled again. Spare placeholders stay, and spare values are dropped.
  const std::string values[] = {GetDBType(), UseSSH ? "-1" : "0", UseUnicode};
  size_t pos = 0;
  for (const auto& v : values) {
    pos = s.find("%s", pos);
    if (pos == std::string::npos) break;
    s.replace(pos, 2, v);
    pos += v.size();
  }
  return s;
}

void TDBLogonOption::ReadFromConnections(TUniConnection& connection, TSSHConnection& ssh) {
  // UseSSH follows whether the tunnel's channel is connected now, not a stored setting.
  UseSSH = ssh.IsChannelConnected();
  SSHOption.SSHHost = ssh.Host;
  SSHOption.SSHPort = ssh.Port;
  SSHOption.SSHUserName = ssh.UserName;
  SSHOption.SSHPassword = ssh.Password;
  ReadFromConnection(connection);
}

void TDBLogonOption::ApplyToConnections(TUniConnection& connection, TSSHConnection& ssh) {
  // The SSH fields are copied even when UseSSH is off. Callers open the tunnel only when UseSSH is
  // set.
  ssh.Host = SSHOption.SSHHost;
  ssh.Port = SSHOption.SSHPort;
  ssh.UserName = SSHOption.SSHUserName;
  ssh.Password = SSHOption.SSHPassword;
  ApplyToConnection(connection);
}

void TDBLogonOption::GetRecentLogons(std::vector<std::string>& list) const {
  TRegistryStore reg = TRegistryStore::User();
  const std::string key = GetListKey();
  // Appends to list without clearing it. The kLastTimeKey subkey is skipped, and the other subkey
  // names are unescaped back to logon names.
  if (!reg.KeyExists(key)) reg.CreateKey(key);
  for (const auto& sub : reg.SubKeys(key)) {
    if (sub == dbmsg::kLastTimeKey) continue;
    list.push_back(UnescapeLogonName(sub));
  }
}

std::string TDBLogonOption::GetLastLogon(const std::string& role) const {
  // The value is named "Last" + role + "Server" under the list key. For a role "Source" that is
  // "LastSourceServer". An absent value gives "".
  return TRegistryStore::User().ReadString(GetListKey(), "Last" + role + "Server").value_or(std::string());
}

void TDBLogonOption::SetLastLogon(const std::string& name, const std::string& role) {
  TRegistryStore reg = TRegistryStore::User();
  reg.WriteString(GetListKey(), "Last" + role + "Server", name);
}

std::string TDBLogonOption::GetConnectionKey(TUniConnection& connection) {
  // The key is built from the connection's fields as they stand at the time of the call.
  return MakeConnectionKey(connection.Username, connection.Server, connection.Port, connection.Database);
}

}  // namespace qm
