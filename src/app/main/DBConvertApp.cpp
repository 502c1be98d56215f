#include "app/main/DBConvertApp.h"

#include <cstdio>

#include "app/Messages.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "registry/DBKind.h"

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
  // NOT AVAILABLE YET: TDBObjectFactory and TDBConvertObjectFactory
  // (registry/factory/DBObjectFactory.h) do not exist in this build. Once they
  // do: SourceDBFactory := a factory for SourceDBType (none when empty);
  // DestDBFactory := SourceDBFactory when IsSameDB, else a factory for
  // DestDBType (none when empty); both convert factories, each bound to the
  // connection of its side's factory when that exists.
  g_published = Published{SourceDBFactory, DestDBFactory, SourceConvertFactory, DestConvertFactory};
}

void TDBConvertApp::FreeDBFactories() {
  // NOT AVAILABLE YET (see CreateDBFactories): frees SourceDBFactory,
  // DestDBFactory unless it is SourceDBFactory, and both convert factories.
  SourceDBFactory = nullptr;
  DestDBFactory = nullptr;
  SourceConvertFactory = nullptr;
  DestConvertFactory = nullptr;
  g_published = Published{};
}

TDBLogonOption* TDBConvertApp::GetSourceLogonOption() {
  // NOT AVAILABLE YET: the logon options of SourceDBFactory's logon.
  return nullptr;
}

TDBLogonOption* TDBConvertApp::GetDestLogonOption() {
  // NOT AVAILABLE YET: the logon options of DestDBFactory's logon.
  return nullptr;
}

std::string TDBConvertApp::GetSourceDBInfo() {
  // NOT AVAILABLE YET: empty without a factory or an open connection.
  return {};
}

std::string TDBConvertApp::GetDestDBInfo() {
  // NOT AVAILABLE YET: empty without a factory or an open connection.
  return {};
}

void TDBConvertApp::GetSystemInfo(std::string& text) {
  TConvertApp::GetSystemInfo(text);
  // Each side whose connection is open adds CR LF "Source DB Version: ..." /
  // "Dest DB Version: ..." once the factories exist.
}

bool TDBConvertApp::RunCommandLine() {
  // The command-line processor is not part of this build yet.
  const std::string text = "The command-line run is not available in this build";
  GlobalLogger().Error(text);
  std::fprintf(stderr, "quernmill: %s\n", text.c_str());
  ExitCode = 1;
  return false;
}

TDBConvertApp* TDBConvertApp::DBConvertApp() {
  auto* app = dynamic_cast<TDBConvertApp*>(App);
  if (!app) throw Exception(msg::kTDBConvertAppNotCreate);
  return app;
}

}  // namespace qm
