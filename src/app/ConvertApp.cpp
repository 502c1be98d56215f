#include "app/ConvertApp.h"

#include "platform/ExceptionReport.h"
#include "platform/Messages.h"
#include "batch/BatchFileCreator.h"
#include "session/SessionSaver.h"
#include "log/Exception.h"

namespace qm {

TConvertApp::TConvertApp() = default;

// The level that owns the database factories ran Finish(); the parts owned
// here are freed with their holders.
TConvertApp::~TConvertApp() = default;

bool TConvertApp::UseIsoDateTimeText() { return false; }

bool TConvertApp::Construct() {
  App = this;
  try {
    CreateSessionObjectFactory();
    CreateDBFactories();
    LogonBatchFileCreator = std::make_unique<TLogonBatchFileCreator>();
    LogonBatchFileCreator->SourceLogonOption = GetSourceLogonOption();
    LogonBatchFileCreator->DestLogonOption = GetDestLogonOption();
    // The window run sets SessionManager->OpenBatchFileCreator to show the
    // creator's dialog for a saved session file.
    SessionManager = std::make_unique<TSessionManager>();
  } catch (const std::exception& e) {
    ShowExceptionReport(e.what());
    Finish();
    App = nullptr;
    return false;
  }
  return true;
}

void TConvertApp::Finish() {
  if (finished_) return;
  finished_ = true;
  SessionManager.reset();
  LogonBatchFileCreator.reset();
  SessionObjectFactory.reset();
  FreeDBFactories();
}

TConvertApp* TConvertApp::ConvertApp() {
  auto* app = dynamic_cast<TConvertApp*>(App);
  if (!app) throw Exception(msg::kTConvertAppNotCreate);
  return app;
}

}  // namespace qm
