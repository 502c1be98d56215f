/*
 * Keeps the logon settings of an SQLite source or target, which are a file path, a password and
 * the UseUnicode flag. It moves them to and from command-line parameters, a TUniConnection, the
 * registry and session ini files. Validate checks the path before connecting. PrepareConnection
 * and PrepareTargetConnection set the fixed connection options: values are read from the stored
 * text, and load targets get faster syncing unless the config asks for full sync.
 */
#include "kinds/sqlite/SqliteDBLogonOption.h"

#include <filesystem>

#include <sys/stat.h>

#include <algorithm>

#include "platform/AsciiText.h"
#include "platform/Config.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "db/Messages.h"
#include "access/UniConnection.h"

namespace qm {

bool TSqliteDBLogonOption::Validate() {
  if (Database.empty()) {
    ErrorText = dbmsg::kChooseSqliteFile;
    return false;
  }
  struct stat st {};
  // Special files are tested first so they get their own message. A directory passes this test and
  // is reported below as missing.
  if (::stat(Database.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    ErrorText = "File " + Database + " is not a database file (a pipe, a device or another special file).";
    return false;
  }
  // The file must exist already; a missing file is rejected here, before any connection could
  // create one.
  if (::stat(Database.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    ErrorText = "File " + Database + " not exists.";
    return false;
  }
  return true;
}

void TSqliteDBLogonOption::LoadFromParams(const TParamList& params) {
  Database = ParamValue(params, "sqlite_database");
  // The sqlite_ names win, and the generic names are used only when those are empty.
  if (Database.empty()) Database = ParamValue(params, "database");
  Password = ParamValue(params, "sqlite_password");
  if (Password.empty()) Password = ParamValue(params, "password");
  UseUnicode = ParamValue(params, "sqlite_unicode");
  std::transform(UseUnicode.begin(), UseUnicode.end(), UseUnicode.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Any given value is lower-cased ("True" becomes "true"); an absent one becomes "False".
  if (UseUnicode.empty()) UseUnicode = "False";
}

std::string TSqliteDBLogonOption::GetParamText() const {
  return ParamTextEntry("sqlite_database", Database) + ParamTextEntry("sqlite_password", Password) +
         ParamTextEntry("sqlite_unicode", UseUnicode);
}

void TSqliteDBLogonOption::ReadFromConnection(TUniConnection& connection) {
  Database = connection.Database;
  Password = connection.Password;
  UseUnicode = connection.SpecificOptions.Value("UseUnicode");
}

void TSqliteDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  connection.Database = Database;
  connection.Password = Password;
  connection.SpecificOptions.SetValue("UseUnicode", UseUnicode);
}

void TSqliteDBLogonOption::PrepareConnection(TUniConnection& connection) {
  connection.SpecificOptions.SetValue("Direct", "True");
  // With NativeDate off, date and time columns come back as ftString holding the stored text.
  connection.SpecificOptions.SetValue("NativeDate", "False");
}

bool SqliteFullTargetSync(const TAppConfig& config) {
  // The config value is compared without regard to ASCII case; an absent value means no full sync.
  return LowerAscii(config.Value(kSqliteTargetSyncSection, kSqliteTargetSyncKey, "")) == kSqliteTargetSyncFull;
}

void TSqliteDBLogonOption::PrepareTargetConnection(TUniConnection& connection) {
  // With full sync, LoadSync is removed so the file keeps its own journal and sync settings.
  // Otherwise the load runs with write-ahead logging and synchronous=NORMAL.
  if (FullTargetSync)
    connection.SpecificOptions.Remove("LoadSync");
  else
    connection.SpecificOptions.SetValue("LoadSync", "True");
}

void TSqliteDBLogonOption::LoadKindFromRegistry(const std::string& keyPath) {
  Database = TRegistryStore::User().ReadString(keyPath, "Database").value_or(std::string());
}

void TSqliteDBLogonOption::SaveKindToRegistry(const std::string& keyPath) {
  // Only the path is stored; the password and UseUnicode are not written here.
  TRegistryStore::User().WriteString(keyPath, "Database", Database);
}

void TSqliteDBLogonOption::LoadKindFromIni(const TMyIniFile& ini, const std::string& section) {
  Database = ini.ReadString(section, "Database", "");
  // A relative path names a file beside the session file, wherever the run
  // was started from.
  if (Database.empty() || Database == ":memory:" || Database.rfind("file:", 0) == 0 || ini.FileName().empty()) return;
  const std::filesystem::path path(Database);
  // For example, session /jobs/a.ini with Database "../db/x.db" becomes /db/x.db after
  // lexically_normal.
  if (path.is_relative()) Database = (std::filesystem::path(ini.FileName()).parent_path() / path).lexically_normal().string();
}

void TSqliteDBLogonOption::SaveKindToIni(TMyIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Database", Database);
}

}  // namespace qm
