#pragma once
// Logon options of an SQLite database file.
#include <string>

#include "db/LogonOption.h"

namespace qm {

// config.ini: [DBImport] SqliteTargetSync=full keeps SQLite's full syncs
// (the file's own journal mode) for load targets.
inline constexpr const char* kSqliteTargetSyncSection = "DBImport";
inline constexpr const char* kSqliteTargetSyncKey = "SqliteTargetSync";
inline constexpr const char* kSqliteTargetSyncFull = "full";
bool SqliteFullTargetSync(const TAppConfig& config);

class TSqliteDBLogonOption : public TDBLogonOption {
 public:
  QM_CLASS_NAME(TSqliteDBLogonOption)

  std::string Database;  // full path of the database file
  // config.ini [DBImport] SqliteTargetSync=full: load targets keep SQLite's
  // full sync (see PrepareTargetConnection).
  bool FullTargetSync = false;

  std::string GetDBType() const override { return "Sqlite"; }
  // "Please choose Sqlite file." / "File <path> not exists."
  bool Validate() override;
  void LoadFromParams(const TParamList& params) override;
  // sqlite_database, sqlite_password, sqlite_unicode
  std::string GetParamText() const override;
  void ReadFromConnection(TUniConnection& connection) override;
  void ApplyToConnection(TUniConnection& connection) override;
  // Provider options "Direct" = "True" and "NativeDate" = "False".
  void PrepareConnection(TUniConnection& connection) override;
  // A load target runs with the provider's "LoadSync" (write-ahead logging,
  // synchronous=NORMAL, the journal mode restored on close) unless
  // config.ini says [DBImport] SqliteTargetSync=full.
  void PrepareTargetConnection(TUniConnection& connection) override;

 protected:
  void LoadKindFromRegistry(const std::string& keyPath) override;
  void SaveKindToRegistry(const std::string& keyPath) override;
  void LoadKindFromIni(const TMyIniFile& ini, const std::string& section) override;
  void SaveKindToIni(TMyIniFile& ini, const std::string& section) override;
};

}  // namespace qm
