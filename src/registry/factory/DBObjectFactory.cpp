#include "registry/factory/DBObjectFactory.h"

#include "app/Config.h"
#include "registry/DBKind.h"

namespace qm {

TDBObjectFactory::TDBObjectFactory(const std::string& kind) : DBType(kind) {
  Logon = NewDBLogon(kind);
  Dictionary = NewDBDictionary(GetConnection());
  SqlExecutor = NewSqlExecutor(GetConnection());
}

TDBObjectFactory::~TDBObjectFactory() {
  SqlExecutor.reset();
  Dictionary.reset();
  Logon.reset();
}

std::unique_ptr<TUniConnection> TDBObjectFactory::CreateConnection(const std::string& kind) {
  auto c = std::make_unique<TUniConnection>();
  c->LoginPrompt = false;
  c->ProviderName = KindToProviderName(KindFromProviderName(kind));
  return c;
}

std::unique_ptr<TDBHelper> TDBObjectFactory::NewDBHelper(const std::string& kind) {
  return TRttiUtil::CreateAs<TDBHelper>(QualifiedClassName(kind, "DBHelper"), "TDBHelper");
}

std::unique_ptr<TDBLogonOption> TDBObjectFactory::NewDBLogonOption(const std::string& kind) {
  return TRttiUtil::CreateAs<TDBLogonOption>(QualifiedClassName(kind, "DBLogonOption"), "TDBLogonOption");
}

std::unique_ptr<TDBLogonForm> TDBObjectFactory::NewLogonForm(const std::string& kind) {
  return TRttiUtil::CreateComponentAs<TDBLogonForm>(QualifiedClassName(kind, "LogonForm"), "TDBLogonForm");
}

std::unique_ptr<TDBLogon> TDBObjectFactory::NewDBLogon(const std::string& kind) {
  return std::make_unique<TDBLogon>(kind);
}

std::unique_ptr<TDBDictionary> TDBObjectFactory::NewDBDictionary(TUniConnection* connection) {
  return NewDBDictionaryFor(connection);
}

std::unique_ptr<TSqlExecutor> TDBObjectFactory::NewSqlExecutor(TUniConnection* connection) {
  return std::make_unique<TUniSqlExecutor>(connection);
}

std::string TDBConvertObjectFactory::GetDBType() const {
  return KindFromProviderName(Connection ? Connection->ProviderName : std::string());
}

int TDBConvertObjectFactory::GetReadBufferRows() { return EffectiveReadBuffer(AppConfig().ReadBuffer); }

}  // namespace qm
