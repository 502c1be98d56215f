#include "kinds/sqlite/SqliteLogonConnect.h"

#include "kinds/sqlite/SQLiteUniCipher.h"
#include "kinds/sqlite/SQLiteUniMessages.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "access/UniConnection.h"

namespace qm {
namespace {
bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }
}  // namespace

void SqliteDialogConnect(TUniConnection& connection) {
  if (IsBlank(connection.Password)) {
    connection.SpecificOptions.SetValue("EncryptionAlgorithm", "leDefault");
    connection.SpecificOptions.Remove("EncryptionKey");
    connection.Connect();
    return;
  }
  std::string lastError;
  for (const auto& algorithm : SQLiteCipherNames()) {
    connection.SpecificOptions.SetValue("EncryptionAlgorithm", algorithm);
    connection.SpecificOptions.SetValue("EncryptionKey", connection.Password);
    try {
      connection.Connect();
      return;
    } catch (const std::exception& e) {
      // Not an error yet: the next cipher is tried, and the last reason is
      // the one raised when none opens the file.
      lastError = e.what();
      GlobalLogger().Debug(sqlite_uni_msg::kCipherTried + algorithm + sqlite_uni_msg::kCipherTried2 + lastError);
    }
  }
  throw Exception(lastError);
}

void CreateSqliteDatabase(TUniConnection& connection, const std::string& path) {
  connection.Database = path;
  connection.SpecificOptions.SetValue("ForceCreateDatabase", "True");
  connection.SpecificOptions.SetValue("Direct", "True");
  try {
    connection.Open();
  } catch (...) {
    connection.SpecificOptions.Remove("ForceCreateDatabase");
    throw;
  }
  connection.Close();
  // Later connects must not create files for mistyped paths.
  connection.SpecificOptions.Remove("ForceCreateDatabase");
}

}  // namespace qm
