/*
 * Starts the program. RunProgram sends a known first argument to its subcommand and handles help
 * and version. Every other run goes to RunApplication, which installs signal handling, runs the
 * start-up actions, creates the application object and runs it. RunSubcommand is the shared front
 * for subcommands that the application object itself executes, and it too ends in RunApplication,
 * passing the subcommand's name.
 */
#include "app/Quernmill.h"

#include "platform/StopSignals.h"

#include <cstdio>
#include <memory>
#include <cstring>

#include "app/CheckCommand.h"
#include "app/CmdLineMessages.h"
#include "app/CmdLineProcessor.h"
#include "app/CopyCommand.h"
#include "app/ScriptCommand.h"
#include "app/VerifyCommand.h"
#include "app/help/HelpText.h"
#include "platform/Config.h"
#include "platform/ProgramArgs.h"
#include "platform/RegistryStore.h"
#include "log/Log.h"

namespace qm {

// Null when no application object exists or when the current one is not a TQuernmill.
TQuernmill* TQuernmill::Instance() { return dynamic_cast<TQuernmill*>(App); }

TStartupSettings RunStartupActions() {
  TStartupSettings settings;
  // The logger is set up first so that a failure to read the launch choice below can be logged.
  TLog::GetLogger();
  TDebugHelper::Install();
  // LoadAppConfig runs outside the try, so a config failure propagates to the caller; in
  // RunApplication it is printed and the exit status is 1.
  settings.Config = std::make_shared<const TAppConfig>(LoadAppConfig());
  try {
    const auto text = TRegistryStore::User().ReadString(kAppRegKey, "NotShowLaunch");
    // A missing value is read as empty text and falls back to false.
    settings.NotShowLaunch = TextToBool(text.value_or(""), false);
  } catch (const std::exception& e) {
    // The start window is then shown, as on a first start.
    GlobalLogger().Error(cmdmsg::kLaunchChoiceUnreadable + std::string(e.what()));
  }
  return settings;
}

int RunProgram(int argc, char** argv) {
  // Subcommands are matched before the help check, so "quernmill copy --help" reaches the copy
  // command; argv + 1 makes the subcommand's name its argv[0].
  if (argc > 1) {
    if (std::strcmp(argv[1], "script") == 0) return RunScriptCommand(argc - 1, argv + 1);
    if (std::strcmp(argv[1], "copy") == 0) return RunCopyCommand(argc - 1, argv + 1);
    if (std::strcmp(argv[1], "plan") == 0) return RunPlanCommand(argc - 1, argv + 1);
    if (std::strcmp(argv[1], "check") == 0) return RunCheckCommand(argc - 1, argv + 1);
    if (std::strcmp(argv[1], "verify") == 0) return RunVerifyCommand(argc - 1, argv + 1);
  }
  // Help and version count only as the sole argument; "quernmill --help x" goes to RunApplication
  // like any name=value run.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", CommandLineVersion().c_str());
    return 0;
  }
  return RunApplication(std::vector<std::string>(argv + 1, argv + argc), "");
}

int RunApplication(const std::vector<std::string>& args, const std::string& subcommand) {
  InstallProcessSignals();
  try {
    const TStartupSettings startup = RunStartupActions();
    SetProgramArguments(args);
    // The run owns the application object: it ends with the run.
    const std::unique_ptr<TQuernmill> app = TConvertApp::CreateApp<TQuernmill>(startup.Config);
    if (!app) return 1;  // construction failed; the report has been shown
    app->Subcommand = subcommand;
    app->NotShowLaunch = startup.NotShowLaunch;
    return app->Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quernmill: %s\n", e.what());
    return 1;
  }
}

int RunSubcommand(int argc, char** argv, const char* usage, const char* noArguments) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    // "--help" anywhere in the list wins, even after other arguments, and nothing runs.
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage, stdout);
      return 0;
    }
    args.push_back(argv[i]);
  }
  if (args.empty()) {
    std::fprintf(stderr, "%s%s\n%s", cmdmsg::kErrorPrefix, noArguments, usage);
    return kExitFailed;
  }
  // argv[0], the subcommand's name, becomes the application object's Subcommand, while args holds
  // only the arguments after it.
  return RunApplication(args, argv[0]);
}

}  // namespace qm
