/*
 * Implements the database-to-database level of the application object: it turns the product's kind
 * abbreviations into kinds, builds and frees one database factory and one convert factory per
 * side, reports the server versions of open connections, and runs the command line. Until
 * CreateDBFactories runs, the factory pointers are null, so logon options come back null and info
 * texts come back empty. FreeDBFactories resets the owners and the raw pointers together.
 * RunCommandLine picks either the plain name=value processor or a subcommand processor, then hands
 * it every factory before executing it.
 */
#include "app/DBConvertApp.h"

#include <memory>

#include "platform/Messages.h"
#include "app/CmdLineProcessor.h"
#include "app/CmdLineSessions.h"
#include "app/CopyCommand.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "base/DBKind.h"
#include "factory/DBObjectFactory.h"
#include "session/SessionObjectFactory.h"

namespace qm {

TDBConvertApp::TDBConvertApp() = default;

// The level that frees the factories ends the object's parts.
TDBConvertApp::~TDBConvertApp() { Finish(); }

void TDBConvertApp::InitSourceDBType() { SourceDBType = NormalizeKindAbbreviation(SourceDBAbbreviation()); }

void TDBConvertApp::InitDestDBType() { DestDBType = NormalizeKindAbbreviation(DestDBAbbreviation()); }

// Because this returns false, each side gets its own database factory unless a derived application
// overrides it.
bool TDBConvertApp::IsSameDB() { return false; }

void TDBConvertApp::CreateDBFactories() {
  InitSourceDBType();
  InitDestDBType();
  // An empty kind leaves that side's database factory null, and Kinds().Require is called only for
  // kinds that are not empty.
  if (!SourceDBType.empty()) {
    ownedSourceDB_ = std::make_unique<TDBObjectFactory>(Kinds().Require(SourceDBType));
    SourceDBFactory = ownedSourceDB_.get();
  }
  // When both sides share the source factory, ownedDestDB_ stays null, so freeing releases that
  // object only once.
  if (IsSameDB()) {
    DestDBFactory = SourceDBFactory;
  } else if (!DestDBType.empty()) {
    ownedDestDB_ = std::make_unique<TDBObjectFactory>(Kinds().Require(DestDBType));
    DestDBFactory = ownedDestDB_.get();
  }
  // Convert factories exist for both sides even without a kind; each is bound to a connection only
  // when its side has a database factory.
  ownedSourceConvert_ = std::make_unique<TDBConvertObjectFactory>();
  SourceConvertFactory = ownedSourceConvert_.get();
  if (SourceDBFactory) SourceConvertFactory->SetConnection(SourceDBFactory->GetConnection());
  ownedDestConvert_ = std::make_unique<TDBConvertObjectFactory>();
  DestConvertFactory = ownedDestConvert_.get();
  if (DestDBFactory) DestConvertFactory->SetConnection(DestDBFactory->GetConnection());
}

void TDBConvertApp::UseDestDBFactory(TDBObjectFactory* factory) {
  // A null factory unbinds the target's convert factory. Nothing happens while DestConvertFactory
  // is null, which is before CreateDBFactories or after FreeDBFactories.
  if (DestConvertFactory) DestConvertFactory->SetConnection(factory ? factory->GetConnection() : nullptr);
}

void TDBConvertApp::FreeDBFactories() {
  ownedDestDB_.reset();
  ownedSourceDB_.reset();
  ownedSourceConvert_.reset();
  ownedDestConvert_.reset();
  // The raw pointers are cleared after their owners are released, so none is left pointing at a
  // freed factory.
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
  // A connection that exists but is not connected counts as none, so versions and info texts come
  // only from open connections.
  return connection && connection->Connected() ? connection : nullptr;
}

std::string DBInfo(TDBObjectFactory* factory) {
  TUniConnection* connection = OpenConnectionOf(factory);
  if (!connection) return {};
  // The two parts are separated by CR LF, the same as the lines GetSystemInfo appends.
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
  // The adapter exists only when the session object factory is a TSessionObjectFactory; otherwise
  // the processor receives null.
  if (auto* factory = dynamic_cast<TSessionObjectFactory*>(SessionObjectFactory.get()))
    sessions = std::make_unique<TCmdLineSessionAdapter>(*factory);
  std::unique_ptr<TDBConvertCmdLineProcessor> processor;
  if (Subcommand.empty()) {
    processor = std::make_unique<TDBConvertCmdLineProcessor>();
  } else {
    // A subcommand needs a TConvertSessionObjectFactory. If the cast fails, or the name is neither
    // copy nor plan, processor stays null and the run raises "unknown subcommand".
    auto* factory = dynamic_cast<TConvertSessionObjectFactory*>(SessionObjectFactory.get());
    if (factory) processor = NewSubcommandProcessor(Subcommand, *factory);
    if (!processor) throw Exception("unknown subcommand: " + Subcommand);
  }
  processor->SetSourceDBFactory(SourceDBFactory);
  processor->SetDestDBFactory(DestDBFactory);
  processor->SetSourceConvertFactory(SourceConvertFactory);
  processor->SetDestConvertFactory(DestConvertFactory);
  processor->SetSessionObjectFactory(sessions.get());
  processor->SetKinds(&Kinds());
  const bool result = processor->Execute();
  // The exit code comes from the processor's own status, not from Execute's boolean result.
  ExitCode = processor->ExitStatus();
  return result;
}

TDBConvertApp* TDBConvertApp::DBConvertApp() {
  // The cast yields null when App is null or is not a TDBConvertApp, and either case raises.
  auto* app = dynamic_cast<TDBConvertApp*>(App);
  if (!app) throw Exception(msg::kTDBConvertAppNotCreate);
  return app;
}

}  // namespace qm
