#pragma once
// Logon options: what the user entered to reach one database, and their
// storage in the recent-logons list of the settings store, in a session
// file's logon section and in command-line parameters.
#include <string>
#include <vector>

#include "base/NameValueList.h"
#include "base/ClassName.h"
#include "db/PasswordCrypt.h"

namespace qm {

class TUniConnection;
class TSSHConnection;

// Command-line parameters: one "name=value" entry per argument. Lookups
// ignore case, the first entry with a name counts, values are trimmed.
using TParamList = TNameValueList;
// Builds the list from arguments of the form name=value (an argument
// without "=" becomes a name with an empty value).
TParamList ParamsFromArgs(const std::vector<std::string>& args);
// The trimmed value of name, "" when absent.
std::string ParamValue(const TParamList& params, const std::string& name);
// " key=\"value\"" -- the parameter-text form of one logon key.
std::string ParamTextEntry(const std::string& key, const std::string& value);

// A connection key as a registry subkey name: every "\" becomes "//".
std::string EscapeLogonName(const std::string& name);
// A subkey name back to a connection key: "//" and then "_$slash$_" become "\".
std::string UnescapeLogonName(const std::string& name);
// Username + "@", Server + ":", Port + ":", Database; a trailing ":" removed.
std::string MakeConnectionKey(const std::string& username, const std::string& server, int port,
                              const std::string& database);

class TSSHConnectionOption {
 public:
  std::string SSHHost;
  int SSHPort = 22;
  std::string SSHUserName;
  bool SSHSavePassword = false;
  std::string SSHPassword;  // plain in memory
  bool SSHPasswordEncrypted = false;
};

class TLogonOption {
 public:
  virtual ~TLogonOption() = default;
  // The class's own name, as logs and messages show it.
  virtual std::string ClassName() const = 0;
  std::string Password;  // plain in memory
  // The passphrase that scrambles stored passwords (config.ini's
  // "Security"/"PasswordKey"; set by the kind that makes the option).
  std::string PasswordKey = kDefaultPasswordKey;
  bool SavePassword = false;
  bool PasswordEncrypted = false;
  std::string ErrorText;
  std::string UseUnicode = "False";  // "True" / "False" as handed to the connection

  virtual std::string GetListKey() const = 0;
  virtual bool Validate() = 0;
  virtual void LoadFromRegistry(const std::string& name) = 0;
  virtual void SaveToRegistry(const std::string& name) = 0;
  virtual void LoadFromIni(const std::string& fileName, const std::string& section) = 0;
  virtual void SaveToIni(const std::string& fileName, const std::string& section) = 0;
  virtual std::string GetDisplayName() const = 0;
  virtual void LoadFromParams(const TParamList& params) = 0;
  virtual std::string GetParamText() const = 0;
  virtual std::string GetDescription() const { return std::string(); }
};

class TDBLogonOption : public TLogonOption {
 public:
  bool UseSSH = false;
  TSSHConnectionOption SSHOption;

  // "Software\Brelvane\" + registry kind name + "List".
  std::string GetListKey() const override;
  void LoadFromRegistry(const std::string& name) override;
  void SaveToRegistry(const std::string& name) override;
  void LoadFromIni(const std::string& fileName, const std::string& section) override;
  void SaveToIni(const std::string& fileName, const std::string& section) override;
  std::string GetDisplayName() const override { return GetDBType(); }
  // "DBType: %s, UseSSH: %s, UseUnicode: %s"
  std::string GetDescription() const override;

  virtual void ReadFromConnection(TUniConnection& connection) = 0;
  virtual void ApplyToConnection(TUniConnection& connection) = 0;
  virtual std::string GetDBType() const = 0;
  virtual void ReadFromConnections(TUniConnection& connection, TSSHConnection& ssh);
  virtual void ApplyToConnections(TUniConnection& connection, TSSHConnection& ssh);
  virtual void PrepareConnection(TUniConnection& connection) {}
  // Options of a connection that a run loads rows into (the target logon
  // of a command-line or batch run), set before it connects.
  virtual void PrepareTargetConnection(TUniConnection& connection) {}
  virtual void AfterConnect(TUniConnection& connection) {}
  virtual std::string GetConnectionKey(TUniConnection& connection);

  // Names of the remembered logons of this kind (never "LastTime").
  void GetRecentLogons(std::vector<std::string>& list) const;
  // "Last" + role + "Server" of the list key.
  std::string GetLastLogon(const std::string& role) const;
  void SetLastLogon(const std::string& name, const std::string& role);

  // The subkey path of one remembered logon.
  std::string LogonKeyPath(const std::string& name) const;

 protected:
  // Per-kind values, called after the base values are read or written.
  virtual void LoadKindFromRegistry(const std::string& keyPath) {}
  virtual void SaveKindToRegistry(const std::string& keyPath) {}
  virtual void LoadKindFromIni(const class TMyIniFile& ini, const std::string& section) {}
  virtual void SaveKindToIni(class TMyIniFile& ini, const std::string& section) {}
};

}  // namespace qm
