// The command-line argument parser: the input cut at NUL bytes is the
// argument list. It is read into parameters and logon options, and a
// processor prepares a run from it (without a log file: arguments naming one
// are not run, so that the fuzzer writes no files where they point).
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/CmdLineProcessor.h"
#include "db/LogonOption.h"
#include "kinds/oracle/OracleDBLogonOption.h"
#include "kinds/sqlite/SqliteDBLogonOption.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)qm::fuzz::ScratchDir();
  const std::vector<std::string> args = qm::fuzz::SplitInput(qm::fuzz::AsText(data, size), '\0');
  try {
    const qm::TParamList params = qm::ParamsFromArgs(args);
    if (!qm::ParamValue(params, "logfile").empty()) return 0;
    for (const char* name : {"session", "workspace", "source_sql", "dest_sql", "sql"}) (void)qm::ParamValue(params, name);
    qm::TSqliteDBLogonOption sqlite;
    sqlite.LoadFromParams(params);
    (void)sqlite.GetParamText();
    qm::TOracleDBLogonOption oracle;
    oracle.LoadFromParams(params);
    (void)oracle.GetParamText();
    std::ostringstream out, err;
    qm::TCmdLineProcessor processor;
    processor.Arguments = args;
    processor.Out = &out;
    processor.Err = &err;
    processor.Execute();
    (void)processor.ExitStatus();
  } catch (const std::exception&) {
  }
  return 0;
}
