#pragma once
// The per-side factories that make database-specific objects through the
// kind objects of the kinds this program works with.
//
// TDBObjectFactory (one per database side) owns the side's logon, metadata
// dictionary and SQL executor. TDBConvertObjectFactory (one per side) makes
// the objects a conversion needs for the side's connection.
#include <memory>
#include <string>

#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBLogon.h"
#include "base/DatabaseKind.h"
#include "db/LogonOption.h"
#include "db/SqlExecutor.h"
#include "parse/DateFormatParser.h"
#include "pipeline/UniDBReader.h"
#include "pipeline/UniDBWriter.h"
#include "schema/TableCreator.h"
#include "access/UniConnection.h"

namespace qm {

// The kinds this program works with, each carrying the program's
// configuration. The application builds one set at start-up and hands it to
// whatever turns stored or typed kind names into kinds; tests build sets with
// the settings they need.
class TDatabaseKinds {
 public:
  // A null config means the built-in defaults.
  explicit TDatabaseKinds(std::shared_ptr<const TAppConfig> config = nullptr);
  ~TDatabaseKinds();
  TDatabaseKinds(const TDatabaseKinds&) = delete;
  TDatabaseKinds& operator=(const TDatabaseKinds&) = delete;

  // The configuration every kind of the set carries.
  const TAppConfig& Config() const { return sqlite_->Config(); }
  const std::shared_ptr<const TAppConfig>& SharedConfig() const { return sqlite_->SharedConfig(); }
  // The kind a name stands for (a kind name, provider name or abbreviation,
  // as FindKind takes it); null for a kind this program does not work with.
  const DatabaseKind* Find(std::string_view text) const;
  // Find, or the error naming the text and the supported kinds.
  const DatabaseKind& Require(std::string_view text) const;
  const DatabaseKind& Sqlite() const { return *sqlite_; }
  const DatabaseKind& Oracle() const { return *oracle_; }

 private:
  std::unique_ptr<DatabaseKind> sqlite_;
  std::unique_ptr<DatabaseKind> oracle_;
};

class TDBObjectFactory {
 public:
  // DBType := the kind's name; Logon := a logon of the kind; Dictionary :=
  // NewDBDictionary(GetConnection()); SqlExecutor := NewSqlExecutor(...).
  explicit TDBObjectFactory(const DatabaseKind& kind);
  // Frees SqlExecutor, then Dictionary, then Logon.
  virtual ~TDBObjectFactory();
  TDBObjectFactory(const TDBObjectFactory&) = delete;
  TDBObjectFactory& operator=(const TDBObjectFactory&) = delete;

  virtual std::string GetDBType() const { return DBType; }
  // The side's kind object.
  const DatabaseKind& GetKind() const { return *Kind; }
  virtual TDBDictionary* GetDictionary() const { return Dictionary.get(); }
  virtual TDBLogon* GetLogon() const { return Logon.get(); }
  virtual TSqlExecutor* GetSqlExecutor() const { return SqlExecutor.get(); }
  TUniConnection* GetConnection() const { return Logon ? Logon->GetConnection() : nullptr; }

  // A new connection of the kind with login prompt off.
  static std::unique_ptr<TUniConnection> CreateConnection(const DatabaseKind& kind);
  // The connection kind's dictionary, bound to the connection.
  static std::unique_ptr<TDBDictionary> NewDBDictionary(TUniConnection* connection);
  static std::unique_ptr<TSqlExecutor> NewSqlExecutor(TUniConnection* connection);

  std::string DBType;
  const DatabaseKind* Kind;
  std::unique_ptr<TDBDictionary> Dictionary;
  std::unique_ptr<TDBLogon> Logon;
  std::unique_ptr<TSqlExecutor> SqlExecutor;
};

class TDBConvertObjectFactory {
 public:
  virtual ~TDBConvertObjectFactory() = default;
  void SetConnection(TUniConnection* connection) { Connection = connection; }
  TUniConnection* GetConnection() const { return Connection; }
  // The name of the connection's kind.
  std::string GetDBType() const;
  // Rows per fetch for readers: config.ini ReadBuffer (of the connection's
  // kind), 50 outside 1..65,535.
  int GetReadBufferRows() const;
  // A reader bound to the connection with GetReadBufferRows rows per fetch.
  std::unique_ptr<TDBReader> NewDataReader();
  // The dialect of the connection's kind.
  std::unique_ptr<TDBHelper> NewDialect() const;
  // The kind's writer (a TUniDBWriter), bound to the connection.
  std::unique_ptr<TDBWriter> NewDataWriter();

  TUniConnection* Connection = nullptr;  // not owned
};

}  // namespace qm
