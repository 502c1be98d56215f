#pragma once
// TApp: the base of the application object. It chooses the run mode (a
// command-line run when the process got at least one argument, otherwise the
// window run), sets up the logging of the window run and handles unhandled
// errors.
#include <exception>
#include <memory>
#include <string>

#include "log/Log.h"
#include "base/ClassName.h"

namespace qm {

class TApp {
 public:
  TApp();
  virtual ~TApp();
  TApp(const TApp&) = delete;
  TApp& operator=(const TApp&) = delete;

  // False until the window run starts.
  bool GuiMode = false;
  // The exception.log appender of the window run (owned while it lasts).
  std::unique_ptr<TFileLogAppender> FileAppender;
  // The program file name without folder (GetAppName).
  std::string AppName;
  // The exit status that Run returns: the command-line run's status (0, 1
  // or 3), or 2 when the window run is not available in this build.
  int ExitCode = 0;

  // True when the process received at least one argument.
  virtual bool IsCommandLineMode();
  // The application object; raises "TApp not create." when there is none.
  static TApp* Instance();
  // The whole run; returns the exit status.
  virtual int Run();
  // False here.
  virtual bool RunCommandLine();
  // The window run.
  virtual void RunGui() = 0;
  // The system description of the exception report.
  virtual void GetSystemInfo(std::string& text);

  // Handler of errors that escape the window layer: logs the message at
  // error level, shows the exception report in a window run, then clears the
  // error sentinel.
  void HandleApplicationException(const std::exception& error);

 protected:
  // Starts the background update check of the window run (nothing waits for
  // it); there is no update service in this build.
  virtual void StartUpdateCheck() {}
};

// The application object while it exists (published process-wide).
extern TApp* App;

}  // namespace qm
