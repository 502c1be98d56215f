/*
 * Entry logic. A bare call, --help, -h and --version are answered straight from argv. Any other
 * call runs start-up, stores the arguments, creates the application singleton and returns its
 * Run() status. A std::exception escaping start-up or the run is printed to stderr and gives
 * status 1.
 */
#include "app/main/Quernmill.h"

#include <cstdio>
#include <cstring>

#include "Version.h"
#include "app/AppGlobals.h"
#include "app/Config.h"
#include "app/ProgramArgs.h"
#include "app/RegistryStore.h"
#include "db/oracle/OracleKind.h"
#include "db/sqlite/SqliteKind.h"
#include "log/Log.h"

namespace qm {

TQuernmill* TQuernmill::Instance() {
  // The application object is created only on the first call. The dynamic_cast gives null when App
  // is still empty or holds another class.
  if (!App) CreateApp<TQuernmill>();
  return dynamic_cast<TQuernmill*>(App);
}

void RegisterDBKindClasses() {
  RegisterSqliteKind();
  RegisterOracleKind();
}

// The logger comes first so later steps can log. The stored NotShowLaunch flag is read after the
// config; an absent value is passed as empty text, and a failed read is logged at debug level
// without stopping start-up. Kind classes are registered last.
void RunStartupActions() {
  TLog::GetLogger();
  TDebugHelper::Install();
  LoadAppConfig();
  try {
    const auto text = TRegistryStore::User().ReadString(kAppRegKey, "NotShowLaunch");
    SetNotShowLaunch(TextToBool(text.value_or(""), false));
  } catch (const std::exception& e) {
    GlobalLogger().Debug(e.what());
  }
  RegisterDBKindClasses();
}

const char* ShortUsageText() { return "usage: quernmill [--help] [--version] [name=value ...]\n"; }

const char* HelpText() {
  return "Quernmill copies data from SQLite database files into Oracle.\n"
         "\n"
         "usage: quernmill name=value ...\n"
         "       quernmill --help | --version\n"
         "\n"
         "Command-line run (no window):\n"
         "  session=<file>      run a saved session file\n"
         "  workspace=<file>    run the session files listed in a workspace file\n"
         "  logfile=<file>      write the run log to this file\n"
         "  source_sql=<file>   run an SQL file on the source database\n"
         "  dest_sql=<file>     run an SQL file on the target database\n"
         "  sql=<file>          run an SQL file\n"
         "\n"
         "  --help, -h          show this text\n"
         "  --version           show the version\n";
}

int RunProgram(int argc, char** argv) {
  // No arguments: short usage on stderr, status 2.
  if (argc <= 1) {
    std::fputs(ShortUsageText(), stderr);
    return 2;
  }
  // --help, -h and --version count only as the sole argument; "quernmill --help x" takes the
  // normal run.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(HelpText(), stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("quernmill %s\n", QM_VERSION_TEXT);
    return 0;
  }
  try {
    RunStartupActions();
    SetProgramArguments(argc, argv);
    TQuernmill* app = TQuernmill::Instance();
    if (!app) return 1;  // construction failed; the report has been shown
    return app->Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quernmill: %s\n", e.what());
    return 1;
  }
}

}  // namespace qm
