/*
 * Builds database objects for a kind name, mostly by making a "unit.class" name with
 * QualifiedClassName and creating that class through TRttiUtil as the named base type.
 * TDBObjectFactory creates a logon for its kind, then a dictionary and an SQL executor on the
 * connection it reports. TDBConvertObjectFactory takes its kind from its Connection's provider
 * name and passes that connection to each reader and writer it makes.
 */
#include "registry/factory/DBObjectFactory.h"

#include "platform/Config.h"
#include "registry/DBKind.h"
#include "registry/factory/Messages.h"

namespace qm {

// Logon is made first; Dictionary and SqlExecutor are both handed the pointer GetConnection
// returns after that.
TDBObjectFactory::TDBObjectFactory(const std::string& kind) : DBType(kind) {
  Logon = NewDBLogon(kind);
  Dictionary = NewDBDictionary(GetConnection());
  SqlExecutor = NewSqlExecutor(GetConnection());
}

// Released in the reverse order of the constructor, so the objects given the connection go before
// Logon.
TDBObjectFactory::~TDBObjectFactory() {
  SqlExecutor.reset();
  Dictionary.reset();
  Logon.reset();
}

std::unique_ptr<TUniConnection> TDBObjectFactory::CreateConnection(const std::string& kind) {
  auto c = std::make_unique<TUniConnection>();
  c->LoginPrompt = false;
  // The round trip normalises the kind: e.g. "Oracle" matches none of the containment tests and
  // comes back unchanged from both calls.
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

std::unique_ptr<TTableCreator> TDBObjectFactory::NewTableCreator(const std::string& kind) {
  return TRttiUtil::CreateAs<TTableCreator>(QualifiedClassName(kind, "TableCreator"), "TTableCreator");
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
  // With no Connection an empty name is passed, which matches no test and gives an empty kind.
  return KindFromProviderName(Connection ? Connection->ProviderName : std::string());
}

int TDBConvertObjectFactory::GetReadBufferRows() { return EffectiveReadBuffer(AppConfig().ReadBuffer); }

std::unique_ptr<TDBReader> TDBConvertObjectFactory::NewDataReader() {
  std::unique_ptr<TDBReader> reader;
  if (GetDBType() == "DB2")
    reader = TRttiUtil::CreateAs<TDBReader>("UDB2Reader.TDB2Reader", "TDBReader");
  else
    reader = std::make_unique<TUniDBReader>();
  // Both branches must yield a TUniDBReader, since the connection and fetch size are set through
  // it; any other type raises kInvalidTypeCast.
  auto* uni = dynamic_cast<TUniDBReader*>(reader.get());
  if (!uni) throw Exception(factorymsg::kInvalidTypeCast);
  uni->SetConnection(Connection);
  uni->SetFetchRows(GetReadBufferRows());
  return reader;
}

std::unique_ptr<TDBWriter> TDBConvertObjectFactory::NewDataWriter() {
  // E.g. a connection whose provider name is "Oracle" gives the class name
  // "UOracleWriter.TOracleWriter".
  auto writer = TRttiUtil::CreateAs<TDBWriter>(QualifiedClassName(GetDBType(), "Writer"), "TDBWriter");
  auto* uni = dynamic_cast<TUniDBWriter*>(writer.get());
  if (!uni) throw Exception(factorymsg::kInvalidTypeCast);
  uni->SetConnection(Connection);
  return writer;
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::NewDateFormatParser(const std::string& kind) {
  return TRttiUtil::CreateAs<TDateFormatParser>(QualifiedClassName(kind, "DateFormatParser"), "TDateFormatParser");
}

}  // namespace qm
