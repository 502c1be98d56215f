#pragma once
// Logon options of an Oracle database.
#include <string>

#include "db/LogonOption.h"

namespace qm {

class TOracleDBLogonOption : public TDBLogonOption {
 public:
  QM_CLASS_NAME(TOracleDBLogonOption)

  std::string Username;
  std::string Protocol;  // "OCI Connect" / "TCP/IP Connect" (may be empty)
  std::string Server;    // host name or address (TCP/IP)
  std::string Port = "1521";
  // TNS alias (OCI), SID (TCP/IP), or a whole "host:port:sid" from parameters.
  std::string Database;
  std::string Mode;  // "normal", "sysdba", "sysoper" in any case

  std::string GetDBType() const override { return "Oracle"; }
  // "Please enter Username." / "Please enter Password." / "Please enter Database."
  bool Validate() override;
  void LoadFromParams(const TParamList& params) override;
  // oracle_username, oracle_password, oracle_database (the server text),
  // oracle_mode, oracle_unicode
  std::string GetParamText() const override;
  void ReadFromConnection(TUniConnection& connection) override;
  void ApplyToConnection(TUniConnection& connection) override;

  // Database alone for "OCI Connect", else Server:Port:Database.
  std::string GetServerText() const;
  // "cmSysDBA", "cmSysOper" or "cmNormal" for a Mode text.
  static std::string ConnectModeOption(const std::string& mode);

 protected:
  void LoadKindFromRegistry(const std::string& keyPath) override;
  void SaveKindToRegistry(const std::string& keyPath) override;
  void LoadKindFromIni(const TMyIniFile& ini, const std::string& section) override;
  void SaveKindToIni(TMyIniFile& ini, const std::string& section) override;
};

}  // namespace qm
