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

// The kind a name stands for (a kind name, provider name or abbreviation, as
// FindKind takes it); null for a kind this program does not work with.
const DatabaseKind* FindDatabaseKind(std::string_view text);
// FindDatabaseKind, or the error naming the text and the supported kinds.
const DatabaseKind& RequireDatabaseKind(std::string_view text);

class TDBObjectFactory {
 public:
  // DBType := kind; Logon := NewDBLogon(kind); Dictionary :=
  // NewDBDictionary(GetConnection()); SqlExecutor := NewSqlExecutor(...).
  explicit TDBObjectFactory(const std::string& kind);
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

  // A new connection with login prompt off and the kind's provider name.
  // These raise the unsupported-kind error for a kind not in the table.
  static std::unique_ptr<TUniConnection> CreateConnection(const std::string& kind);
  static std::unique_ptr<TDBHelper> NewDBHelper(const std::string& kind);
  static std::unique_ptr<TDBLogonOption> NewDBLogonOption(const std::string& kind);
  static std::unique_ptr<TTableCreator> NewTableCreator(const std::string& kind);
  static std::unique_ptr<TDBLogon> NewDBLogon(const std::string& kind);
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
  // Rows per fetch for readers: config.ini ReadBuffer, 50 outside 1..65,535.
  static int GetReadBufferRows();
  // A reader bound to the connection with GetReadBufferRows rows per fetch.
  std::unique_ptr<TDBReader> NewDataReader();
  // The kind's writer (a TUniDBWriter), bound to the connection.
  std::unique_ptr<TDBWriter> NewDataWriter();
  static std::unique_ptr<TDateFormatParser> NewDateFormatParser(const std::string& kind);

  TUniConnection* Connection = nullptr;  // not owned
};

}  // namespace qm
