#include "app/DBConvertApp.h"

#include <memory>

#include "platform/Messages.h"
#include "app/CmdLineProcessor.h"
#include "app/CmdLineSessions.h"
#include "app/CopyCommand.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "registry/DBKind.h"
#include "registry/factory/DBObjectFactory.h"
#include "session/SessionObjectFactory.h"

namespace qm {

namespace {
struct Published {
  TDBObjectFactory* sourceDB = nullptr;
  TDBObjectFactory* destDB = nullptr;
  TDBConvertObjectFactory* sourceConvert = nullptr;
  TDBConvertObjectFactory* destConvert = nullptr;
} g_published;
}  // namespace

TDBObjectFactory* GetSourceDBFactory() { return g_published.sourceDB; }
TDBObjectFactory* GetDestDBFactory() { return g_published.destDB; }
TDBConvertObjectFactory* GetSourceConvertFactory() { return g_published.sourceConvert; }
TDBConvertObjectFactory* GetDestConvertFactory() { return g_published.destConvert; }

TDBConvertApp::TDBConvertApp() = default;

TDBConvertApp::~TDBConvertApp() { TDBConvertApp::FreeDBFactories(); }

void TDBConvertApp::InitSourceDBType() { SourceDBType = NormalizeKindAbbreviation(SourceDBAbbreviation()); }

void TDBConvertApp::InitDestDBType() { DestDBType = NormalizeKindAbbreviation(DestDBAbbreviation()); }

bool TDBConvertApp::IsSameDB() { return false; }

void TDBConvertApp::CreateDBFactories() {
  InitSourceDBType();
  InitDestDBType();
  if (!SourceDBType.empty()) SourceDBFactory = new TDBObjectFactory(SourceDBType);
  if (IsSameDB())
    DestDBFactory = SourceDBFactory;
  else if (!DestDBType.empty())
    DestDBFactory = new TDBObjectFactory(DestDBType);
  SourceConvertFactory = new TDBConvertObjectFactory();
  if (SourceDBFactory) SourceConvertFactory->SetConnection(SourceDBFactory->GetConnection());
  DestConvertFactory = new TDBConvertObjectFactory();
  if (DestDBFactory) DestConvertFactory->SetConnection(DestDBFactory->GetConnection());
  g_published = Published{SourceDBFactory, DestDBFactory, SourceConvertFactory, DestConvertFactory};
}

void TDBConvertApp::UseDestDBFactory(TDBObjectFactory* factory) {
  g_published.destDB = factory;
  if (DestConvertFactory) DestConvertFactory->SetConnection(factory ? factory->GetConnection() : nullptr);
}

void TDBConvertApp::FreeDBFactories() {
  g_published = Published{};
  if (DestDBFactory != SourceDBFactory) delete DestDBFactory;
  delete SourceDBFactory;
  delete SourceConvertFactory;
  delete DestConvertFactory;
  SourceDBFactory = nullptr;
  DestDBFactory = nullptr;
  SourceConvertFactory = nullptr;
  DestConvertFactory = nullptr;
}

namespace {
TDBLogonOption* LogonOptionOf(TDBObjectFactory* factory) {
  if (!factory || !factory->GetLogon()) return nullptr;
  return factory->GetLogon()->GetLogonOption();
}

TUniConnection* OpenConnectionOf(TDBObjectFactory* factory) {
  if (!factory) return nullptr;
  TUniConnection* connection = factory->GetConnection();
  return connection && connection->Connected() ? connection : nullptr;
}

std::string DBInfo(TDBObjectFactory* factory) {
  TUniConnection* connection = OpenConnectionOf(factory);
  if (!connection) return {};
  return "DB Type: " + factory->GetDBType() + "\r\nVersion: " + connection->ServerVersion();
}
}  // namespace

TDBLogonOption* TDBConvertApp::GetSourceLogonOption() { return LogonOptionOf(SourceDBFactory); }

TDBLogonOption* TDBConvertApp::GetDestLogonOption() { return LogonOptionOf(DestDBFactory); }

std::string TDBConvertApp::GetSourceDBInfo() { return DBInfo(SourceDBFactory); }

std::string TDBConvertApp::GetDestDBInfo() { return DBInfo(DestDBFactory); }

void TDBConvertApp::GetSystemInfo(std::string& text) {
  TConvertApp::GetSystemInfo(text);
  if (TUniConnection* c = OpenConnectionOf(SourceDBFactory))
    text += "\r\nSource DB Version: " + c->ServerVersion();
  if (TUniConnection* c = OpenConnectionOf(DestDBFactory))
    text += "\r\nDest DB Version: " + c->ServerVersion();
}

bool TDBConvertApp::RunCommandLine() {
  // Anything escaping from here is a failed run.
  ExitCode = kExitFailed;
  std::unique_ptr<TCmdLineSessionAdapter> sessions;
  if (auto* factory = dynamic_cast<TSessionObjectFactory*>(SessionObjectFactory.get()))
    sessions = std::make_unique<TCmdLineSessionAdapter>(*factory);
  std::unique_ptr<TDBConvertCmdLineProcessor> processor;
  if (Subcommand.empty()) {
    processor = std::make_unique<TDBConvertCmdLineProcessor>();
  } else {
    auto* factory = dynamic_cast<TConvertSessionObjectFactory*>(SessionObjectFactory.get());
    if (factory) processor = NewSubcommandProcessor(Subcommand, *factory);
    if (!processor) throw Exception("unknown subcommand: " + Subcommand);
  }
  processor->SetSourceDBFactory(SourceDBFactory);
  processor->SetDestDBFactory(DestDBFactory);
  processor->SetSourceConvertFactory(SourceConvertFactory);
  processor->SetDestConvertFactory(DestConvertFactory);
  processor->SetSessionObjectFactory(sessions.get());
  const bool result = processor->Execute();
  ExitCode = processor->ExitStatus();
  return result;
}

TDBConvertApp* TDBConvertApp::DBConvertApp() {
  auto* app = dynamic_cast<TDBConvertApp*>(App);
  if (!app) throw Exception(msg::kTDBConvertAppNotCreate);
  return app;
}

}  // namespace qm
