/*
 * Maps kind names to kind objects and builds the per-side database objects. TDatabaseKinds builds
 * the SQLite kind first and gives the Oracle kind that kind's shared configuration, so both carry
 * one configuration. TDBObjectFactory passes its logon's connection to a new dictionary and SQL
 * executor. TDBConvertObjectFactory asks its connection's kind for every object it makes, so
 * SetConnection must come first.
 */
#include "factory/DBObjectFactory.h"

#include "platform/Config.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/sqlite/SqliteKind.h"
#include "base/DBKind.h"
#include "factory/Messages.h"
#include "access/Messages.h"

namespace qm {

TDatabaseKinds::TDatabaseKinds(std::shared_ptr<const TAppConfig> config)
    : sqlite_(NewSqliteKind(std::move(config))), oracle_(NewOracleKind(sqlite_->SharedConfig())) {}

TDatabaseKinds::~TDatabaseKinds() = default;

const DatabaseKind* TDatabaseKinds::Find(std::string_view text) const {
  const KindInfo* info = FindKind(text);
  if (!info) return nullptr;
  // FindKind yields a KindInfo, and the matching kind is the member whose Info is that very
  // object, compared by address. A name FindKind knows but neither member carries falls through to
  // null.
  for (const DatabaseKind* kind : {sqlite_.get(), oracle_.get()})
    if (&kind->Info() == info) return kind;
  return nullptr;
}

const DatabaseKind& TDatabaseKinds::Require(std::string_view text) const {
  if (const DatabaseKind* kind = Find(text)) return *kind;
  throw Exception(UnsupportedKindText(text));
}

TDBObjectFactory::TDBObjectFactory(const DatabaseKind& kind) : DBType(kind.Name()), Kind(&kind) {
  // Logon must exist before the next two lines, because GetConnection reads through it and would
  // otherwise give the dictionary and executor null.
  Logon = std::make_unique<TDBLogon>(kind);
  Dictionary = NewDBDictionary(GetConnection());
  SqlExecutor = NewSqlExecutor(GetConnection());
}

TDBObjectFactory::~TDBObjectFactory() {
  // Released in reverse order, so the executor and dictionary go before the logon whose connection
  // they were given.
  SqlExecutor.reset();
  Dictionary.reset();
  Logon.reset();
}

std::unique_ptr<TUniConnection> TDBObjectFactory::CreateConnection(const DatabaseKind& kind) {
  auto c = std::make_unique<TUniConnection>();
  c->LoginPrompt = false;
  c->SetKind(kind);
  return c;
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

int TDBConvertObjectFactory::GetReadBufferRows() const {
  // With no connection or no kind, the ReadBuffer of the default configuration is used.
  const TAppConfig& config = Connection && Connection->Kind() ? Connection->Kind()->Config() : DefaultAppConfig();
  return EffectiveReadBuffer(config.ReadBuffer);
}

std::unique_ptr<TDBReader> TDBConvertObjectFactory::NewDataReader() {
  auto reader = std::make_unique<TUniDBReader>();
  reader->SetConnection(Connection);
  reader->SetFetchRows(GetReadBufferRows());
  return reader;
}

std::unique_ptr<TDBHelper> TDBConvertObjectFactory::NewDialect() const {
  if (!Connection || !Connection->Kind()) throw Exception(uni_msg::kProviderNotDefined);
  return Connection->Kind()->NewDialect();
}

std::unique_ptr<TDBWriter> TDBConvertObjectFactory::NewDataWriter() {
  if (!Connection || !Connection->Kind()) throw Exception(uni_msg::kProviderNotDefined);
  auto writer = Connection->Kind()->NewWriter();
  // Only a TUniDBWriter can take the connection, so any other writer is refused rather than
  // returned unbound.
  auto* uni = dynamic_cast<TUniDBWriter*>(writer.get());
  if (!uni) throw Exception(factorymsg::kInvalidTypeCast);
  uni->SetConnection(Connection);
  return writer;
}

}  // namespace qm
