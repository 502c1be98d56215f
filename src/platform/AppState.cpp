/*
 * Keeps the program's arguments and an exception-report handler in function-local statics, made on
 * first use. The handler is guarded by a mutex and copied out before it is called, so the lock is
 * not held while the handler runs. With no handler set, reports go to standard error.
 */
#include <cstdio>
#include <mutex>

#include "platform/ExceptionReport.h"
#include "platform/ProgramArgs.h"

namespace qm {

namespace {
std::vector<std::string>& Args() {
  static std::vector<std::string> args;
  return args;
}
std::mutex& ReportLock() {
  static std::mutex m;
  return m;
}
TExceptionReportHandler& Handler() {
  static TExceptionReportHandler handler;
  return handler;
}
}  // namespace

void SetProgramArguments(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // argv[0] is skipped, and a null entry is stored as an empty string.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  SetProgramArguments(std::move(args));
}

void SetProgramArguments(std::vector<std::string> args) { Args() = std::move(args); }

const std::vector<std::string>& ProgramArguments() { return Args(); }

void SetExceptionReportHandler(TExceptionReportHandler handler) {
  std::lock_guard<std::mutex> g(ReportLock());
  Handler() = std::move(handler);
}

void ShowExceptionReport(const std::string& message) {
  TExceptionReportHandler h;
  {
    std::lock_guard<std::mutex> g(ReportLock());
    h = Handler();
  }
  if (h)
    h(message);
  else
    std::fprintf(stderr, "quernmill: %s\n", message.c_str());
}

}  // namespace qm
