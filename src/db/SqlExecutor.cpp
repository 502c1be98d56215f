/*
 * Logs the SQL, runs it as a script on the stored connection and reports success. The error
 * handler clears Succeeded and makes the script stop at the failing statement.
 */
#include "db/SqlExecutor.h"

#include "log/Log.h"

namespace qm {

bool TUniSqlExecutor::Execute(const std::string& sql) {
  GlobalLogger().Debug(sql);
  Succeeded = true;
  Script.SetConnection(Connection);
  Script.SQL = sql;
  Script.OnError = [this](const Exception&, std::string_view, TErrorAction& action) {
    Succeeded = false;
    action = eaFail;  // the script raises the statement's error
  };
  Script.Execute();
  return Succeeded;
}

}  // namespace qm
