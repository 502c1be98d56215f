#include "app/ConvertApp.h"

#include "platform/AppGlobals.h"
#include "platform/ExceptionReport.h"
#include "platform/Messages.h"
#include "batch/BatchFileCreator.h"
#include "session/SessionSaver.h"
#include "log/Exception.h"

namespace qm {

namespace {
TObject* g_sessionObjectFactory = nullptr;
}  // namespace

TObject* GetSessionObjectFactory() { return g_sessionObjectFactory; }

TConvertApp::TConvertApp() = default;

TConvertApp::~TConvertApp() {
  // Finish() has run unless construction was abandoned half-way; the owned
  // objects below are freed by their holders either way.
  if (g_sessionObjectFactory == SessionObjectFactory.get()) g_sessionObjectFactory = nullptr;
}

bool TConvertApp::UseIsoDateTimeText() { return false; }

bool TConvertApp::Construct() {
  App = this;
  try {
    CreateSessionObjectFactory();
    CreateDBFactories();
    g_sessionObjectFactory = SessionObjectFactory.get();
    SetUseIsoDateTimeText(UseIsoDateTimeText());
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
  g_sessionObjectFactory = nullptr;
  SessionManager.reset();
  LogonBatchFileCreator.reset();
  SessionObjectFactory.reset();
  FreeDBFactories();
  SetUseIsoDateTimeText(false);
}

void TConvertApp::DestroyApp() {
  auto* app = dynamic_cast<TConvertApp*>(App);
  if (!app) return;
  app->Finish();
  App = nullptr;
  delete app;
}

int TConvertApp::Run() {
  const int code = TApp::Run();
  if (App == this) DestroyApp();  // `this` is gone after this line
  return code;
}

TConvertApp* TConvertApp::ConvertApp() {
  auto* app = dynamic_cast<TConvertApp*>(App);
  if (!app) throw Exception(msg::kTConvertAppNotCreate);
  return app;
}

}  // namespace qm
