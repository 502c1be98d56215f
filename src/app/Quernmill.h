#pragma once
// TQuernmill, the product class, and the program entry.
#include <memory>
#include <string>
#include <vector>

#include "app/DBToDB.h"
#include "platform/Config.h"

namespace qm {

class TQuernmill : public TDBToDB {
 public:
  // The application object while one exists (its creator owns it), else
  // null.
  static TQuernmill* Instance();

 protected:
  std::string SourceDBAbbreviation() const override { return "Sqlite"; }
  std::string DestDBAbbreviation() const override { return "Oracle"; }
};

// What the start-up actions read for the application object.
struct TStartupSettings {
  // The "Do not show on start" choice of the start dialog ("NotShowLaunch").
  bool NotShowLaunch = false;
  // config.ini as read at start-up (the built-in defaults without a file).
  std::shared_ptr<const TAppConfig> Config;
};

// The start-up actions that run once before the application object exists:
// the logger registry and the debug trace, config.ini, the "NotShowLaunch"
// setting. Each step may run again without harm.
TStartupSettings RunStartupActions();

// Runs the start-up actions, the application object and returns the exit status.
int RunProgram(int argc, char** argv);
// The same for the arguments of a subcommand the application object runs
// ("copy", "plan"; "" for the plain name=value run).
int RunApplication(const std::vector<std::string>& args, const std::string& subcommand);
// A subcommand whose arguments the application object checks (argv[0] is
// its name): "--help" prints usage; no argument at all is the error
// noArguments with the usage (exit 1); otherwise RunApplication.
int RunSubcommand(int argc, char** argv, const char* usage, const char* noArguments);

}  // namespace qm
