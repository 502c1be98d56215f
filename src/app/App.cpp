/*
 * Runs the application object in one of two modes. Run sends a process that has arguments to
 * RunCommandLine; any exception that escapes becomes a logged error, a line on standard error and
 * exit status 1. Without arguments, Run starts the update check and sets GuiMode. It then attaches
 * an error-level file appender for the exception log, installs the exception statistics with a
 * handler that shows the report to the user, and calls RunGui. A local guard object detaches the
 * appender and uninstalls the statistics when RunGui returns or throws.
 */
#include "app/App.h"

#include <cstdio>

#include "app/CmdLineMessages.h"
#include "platform/ExceptionReport.h"
#include "platform/Folders.h"
#include "platform/Locale.h"
#include "platform/Messages.h"
#include "platform/ProgramArgs.h"
#include "platform/SysUtils.h"
#include "log/Exception.h"

namespace qm {

TApp* App = nullptr;

namespace {
void ReportToUser(const std::string& message) { ShowExceptionReport(message); }
}  // namespace

TApp::TApp() : AppName(GetAppName()) {}

TApp::~TApp() {
  if (FileAppender) GlobalLogger().RemoveAppender(FileAppender.get());
  if (App == this) App = nullptr;
}

bool TApp::IsCommandLineMode() { return !ProgramArguments().empty(); }

TApp* TApp::Instance() {
  if (!App) throw Exception(msg::kTAppNotCreate);
  return App;
}

int TApp::Run() {
  GlobalLogger().Debug("Start " + AppName);
  if (IsCommandLineMode()) {
    try {
      RunCommandLine();
    } catch (const std::exception& e) {
      // The run's own log is gone by now: standard error.
      GlobalLogger().Error(e.what());
      std::fprintf(stderr, "quernmill: %s\n", e.what());
      ExitCode = 1;  // a run that broke off never reports success
    }
    return ExitCode;
  }

  StartUpdateCheck();
  GuiMode = true;
  std::string logPath;
  try {
    logPath = GetExceptionLogPath(AppName);
  } catch (const std::exception& e) {
    // Without its folder the window run goes on without exception.log.
    GlobalLogger().Error(cmdmsg::kNoExceptionLog + std::string(e.what()));
  }
  // When GetExceptionLogPath failed, logPath is still empty and the appender is built with that
  // empty path.
  FileAppender = std::make_unique<TFileLogAppender>(logPath);
  FileAppender->SetErrorLevel();
  GlobalLogger().AddAppender(FileAppender.get());
  TExceptionStat::Install();
  TExceptionStat::SetReportHandler(&ReportToUser);
  struct Cleanup {
    TApp* app;
    ~Cleanup() {
      GlobalLogger().RemoveAppender(app->FileAppender.get());
      app->FileAppender.reset();
      TExceptionStat::Uninstall();
    }
  } cleanup{this};
  RunGui();
  return ExitCode;
}

bool TApp::RunCommandLine() { return false; }

void TApp::GetSystemInfo(std::string& text) {
  text = GetOSDescription();
  text += "\r\nSystem Language: ";
  text += GetSystemLanguageName();
  text += "\r\nSystem Decimal Separator: ";
  text += GetDecimalSeparator();
}

void TApp::HandleApplicationException(const std::exception& error) {
  const std::string message = error.what();
  GlobalLogger().Error(message);
  if (GuiMode) ShowExceptionReport(message);
  TExceptionStat::ClearErrors();
}

}  // namespace qm
