#include "app/Quernmill.h"

#include "platform/StopSignals.h"

#include <cstdio>
#include <cstring>

#include "app/CmdLineProcessor.h"
#include "app/ScriptCommand.h"
#include "script/Messages.h"
#include "platform/AppGlobals.h"
#include "platform/Config.h"
#include "platform/ProgramArgs.h"
#include "platform/RegistryStore.h"
#include "db/oracle/OracleKind.h"
#include "db/sqlite/SqliteKind.h"
#include "log/Log.h"

namespace qm {

TQuernmill* TQuernmill::Instance() {
  if (!App) CreateApp<TQuernmill>();
  return dynamic_cast<TQuernmill*>(App);
}

void RegisterDBKindClasses() {
  RegisterSqliteKind();
  RegisterOracleKind();
}

void RunStartupActions() {
  TLog::GetLogger();
  TDebugHelper::Install();
  LoadAppConfig();
  try {
    const auto text = TRegistryStore::User().ReadString(kAppRegKey, "NotShowLaunch");
    SetNotShowLaunch(TextToBool(text.value_or(""), false));
  } catch (const std::exception& e) {
    GlobalLogger().Error(e.what());
  }
  RegisterDBKindClasses();
}

const char* ShortUsageText() {
  return "usage: quernmill [--help] [--version] [name=value ...]\n"
         "       quernmill script sqlite_database=FILE script=OUT.sql [name=value ...]\n"
         "Run \"quernmill --help\" for the arguments and exit statuses.\n";
}

const char* HelpText() {
  static const std::string text = CommandLineUsage() + script_msg::kHelp;
  return text.c_str();
}

int RunProgram(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "script") == 0) return RunScriptCommand(argc - 1, argv + 1);
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(HelpText(), stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", CommandLineVersion().c_str());
    return 0;
  }
  InstallProcessSignals();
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
