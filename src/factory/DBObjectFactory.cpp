#include "factory/DBObjectFactory.h"

#include "platform/Config.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/sqlite/SqliteKind.h"
#include "base/DBKind.h"
#include "factory/Messages.h"
#include "access/Messages.h"

namespace qm {

const DatabaseKind* FindDatabaseKind(std::string_view text) {
  const KindInfo* info = FindKind(text);
  if (!info) return nullptr;
  for (const DatabaseKind* kind : {&SqliteKind(), &OracleKind()})
    if (&kind->Info() == info) return kind;
  return nullptr;
}

const DatabaseKind& RequireDatabaseKind(std::string_view text) {
  if (const DatabaseKind* kind = FindDatabaseKind(text)) return *kind;
  throw Exception(UnsupportedKindText(text));
}

TDBObjectFactory::TDBObjectFactory(const std::string& kind) : DBType(kind), Kind(&RequireDatabaseKind(kind)) {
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
  c->SetKind(RequireDatabaseKind(kind));
  return c;
}

std::unique_ptr<TDBHelper> TDBObjectFactory::NewDBHelper(const std::string& kind) {
  return RequireDatabaseKind(kind).NewDialect();
}

std::unique_ptr<TDBLogonOption> TDBObjectFactory::NewDBLogonOption(const std::string& kind) {
  return RequireDatabaseKind(kind).NewLogonOption();
}

std::unique_ptr<TTableCreator> TDBObjectFactory::NewTableCreator(const std::string& kind) {
  return RequireDatabaseKind(kind).NewTableCreator();
}

std::unique_ptr<TDBLogon> TDBObjectFactory::NewDBLogon(const std::string& kind) {
  return std::make_unique<TDBLogon>(RequireDatabaseKind(kind));
}

std::unique_ptr<TDBDictionary> TDBObjectFactory::NewDBDictionary(TUniConnection* connection) {
  return NewDBDictionaryFor(connection);
}

std::unique_ptr<TSqlExecutor> TDBObjectFactory::NewSqlExecutor(TUniConnection* connection) {
  return std::make_unique<TUniSqlExecutor>(connection);
}

std::string TDBConvertObjectFactory::GetDBType() const {
  return Connection && Connection->Kind() ? Connection->Kind()->Name() : std::string();
}

int TDBConvertObjectFactory::GetReadBufferRows() { return EffectiveReadBuffer(AppConfig().ReadBuffer); }

std::unique_ptr<TDBReader> TDBConvertObjectFactory::NewDataReader() {
  auto reader = std::make_unique<TUniDBReader>();
  reader->SetConnection(Connection);
  reader->SetFetchRows(GetReadBufferRows());
  return reader;
}

std::unique_ptr<TDBWriter> TDBConvertObjectFactory::NewDataWriter() {
  if (!Connection || !Connection->Kind()) throw Exception(uni_msg::kProviderNotDefined);
  auto writer = Connection->Kind()->NewWriter();
  auto* uni = dynamic_cast<TUniDBWriter*>(writer.get());
  if (!uni) throw Exception(factorymsg::kInvalidTypeCast);
  uni->SetConnection(Connection);
  return writer;
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::NewDateFormatParser(const std::string& kind) {
  return RequireDatabaseKind(kind).NewDateFormatParser();
}

}  // namespace qm
