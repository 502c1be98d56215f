/*
 * TMemStruct answers the pipeline's table-structure questions from public fields that each test
 * fills in directly. It picks a date-format parser from its kind string and passes every date call
 * on to that parser. ConnectSqlite and ConnectFakeOracle each return a connection that is already
 * connected. LogCapture attaches an in-memory appender to the global logger for as long as the
 * object lives, so tests can search for logged text. This lets a writer or reader be driven
 * without any stored table definition.
 */
#pragma once
// Shared fixtures of the pipeline tests: class registration, a table
// structure held in memory, SQLite files with helpers, and a log capture.
#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kinds/oracle/OracleDBLogonOption.h"
#include "kinds/oracle/OracleDateFormatParser.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/oracle/OracleWriter.h"
#include "kinds/sqlite/SqliteDateFormatParser.h"
#include "kinds/sqlite/SqliteKind.h"
#include "kinds/sqlite/SqliteWriter.h"
#include "support/SqliteFile.h"
#include "log/Log.h"
#include "platform/TextUtil.h"
#include "pipeline/TableStructView.h"
#include "base/ClassName.h"
#include "access/UniConnection.h"
#include "support/TestConfig.h"
#include "kinds/oracle/FakeLogon.h"

namespace qm::test {

// A table structure held in memory.
class TMemStruct : public TTableStructView {
 public:
  // The kind must be exactly "Oracle" or "Sqlite" to get that database's parser; any other string
  // falls back to the base parser. Parser is therefore never null after construction, and the date
  // methods below rely on that.
  explicit TMemStruct(std::string kind = "Sqlite") : Kind(std::move(kind)) {
    if (Kind == "Oracle")
      Parser = std::make_unique<TOracleDateFormatParser>();
    else if (Kind == "Sqlite")
      Parser = std::make_unique<TSqliteDateFormatParser>();
    else
      Parser = std::make_unique<TDateFormatParser>();
  }
  // Adds a field with its kind and column type.
  TMemStruct& Field(const std::string& name, TFieldType kind = TFieldType::ftUnknown, const std::string& type = "") {
    // A name is always appended, so adding the same field twice lists it twice. A kind or column
    // type is recorded only when one is given, so HasFieldKinds stays false while no field has a
    // kind.
    Fields.push_back(name);
    if (kind != TFieldType::ftUnknown) Kinds[name] = kind;
    if (!type.empty()) Types[name] = type;
    return *this;
  }

  const DatabaseKind* GetKind() const override {
    // A kind string other than the two known ones yields nullptr.
    return Kind == "Oracle" ? &OracleKind() : Kind == "Sqlite" ? &SqliteKind() : nullptr;
  }
  std::string GetDBType() const override { return Kind; }
  std::string GetSchemaName() const override { return Schema; }
  std::string GetTableName() const override { return Table; }
  std::vector<std::string> GetFieldNames() const override { return Fields; }
  std::string GetFieldDBType(const std::string& f) const override { return Get(Types, f); }
  bool HasFieldKinds() const override { return !Kinds.empty(); }
  // This lookup matches the exact name, unlike the text lookups through Get, which ignore case.
  TFieldType GetFieldKind(const std::string& f) const override {
    auto it = Kinds.find(f);
    return it == Kinds.end() ? TFieldType::ftUnknown : it->second;
  }
  // The names come back in the map's sorted key order, not in the order the fields were added.
  std::vector<std::string> GetDateFormatFields() const override {
    std::vector<std::string> r;
    for (const auto& [k, v] : Formats) r.push_back(k);
    return r;
  }
  std::string GetDateFormat(const std::string& f) const override { return Get(Formats, f); }
  std::string GetNullIf(const std::string& f) const override { return Get(NullIfs, f); }
  std::vector<std::string> GetNumberFields() const override { return Numbers; }
  std::string GetLoadType() const override { return LoadType; }
  std::string GetUpdateKey() const override { return UpdateKey; }
  void ClearDateCaches() override { Parser->ClearCaches(); }
  std::string GetDateParamExpression(const std::string& format, TFieldType kind) override {
    return Parser->GetDateParamExpression(format, kind);
  }
  std::string ConvertDateValue(std::string_view value, const std::string& format) override {
    return Parser->ConvertDateValue(value, format);
  }
  std::unique_ptr<TDateColumnFormat> CompileDateColumn(const std::string& format, TFieldType kind) override {
    return Parser->CompileColumn(format, kind);
  }
  std::string ConvertDateValue(std::string_view value, TDateColumnFormat& column) override {
    return Parser->ConvertDateValue(value, column);
  }
  // Sample rows are ignored; only SampleCalls counts how often either sample method was called, so
  // tests can check whether a sample was read.
  void ReadSourceSample(const TSampleRows& rows) override { ++SampleCalls; }
  void ReadSourceSampleForToFile(const TSampleRows& rows) override { ++SampleCalls; }

  // A new structure writes to table "T" with load type "Append" unless a test changes these.
  std::string Kind, Schema, Table = "T", LoadType = "Append", UpdateKey;
  std::vector<std::string> Fields, Numbers;
  std::map<std::string, TFieldType> Kinds;
  std::map<std::string, std::string> Types, Formats, NullIfs;
  std::unique_ptr<TDateFormatParser> Parser;
  int SampleCalls = 0;

 private:
  // The map is scanned linearly and the first key equal to k ignoring case wins; a missing key
  // gives an empty string.
  static std::string Get(const std::map<std::string, std::string>& m, const std::string& k) {
    for (const auto& [name, v] : m)
      if (SameText(name, k)) return v;
    return std::string();
  }
};


// The connection is returned only after Connect, so callers can run statements on it straight
// away.
inline std::unique_ptr<TUniConnection> ConnectSqlite(const std::string& path,
                                                     const DatabaseKind& kind = SqliteKind()) {
  auto c = std::make_unique<TUniConnection>();
  c->SetKind(kind);
  c->Database = path;
  c->Connect();
  return c;
}

// A connection to the stand-in Oracle client (loaded through the kind's
// "Oracle"/"ClientLibrary", see FakeClient::Config) as user scott on
// server:1521/XE. The kind must outlive the connection.
inline std::unique_ptr<TUniConnection> ConnectFakeOracle(const DatabaseKind& kind, const std::string& server) {
  auto c = std::make_unique<TUniConnection>();
  c->SetKind(kind);
  // The logon is set before Connect, because connecting uses it.
  LogonToFakeServer(*c, server);
  c->Connect();
  return c;
}

// Captures the global logger's lines while alive.
class LogCapture {
 public:
  // The member appender's address is handed to the global logger, and the destructor removes it,
  // so the logger never keeps a pointer past this object's lifetime.
  explicit LogCapture(int level = llDebug) : appender_(level, 0) { GlobalLogger().AddAppender(&appender_); }
  ~LogCapture() { GlobalLogger().RemoveAppender(&appender_); }
  const std::vector<std::string>& Lines() const { return appender_.Lines; }
  // This is a substring test over every captured line, so a message only needs to appear inside
  // one of them.
  bool Has(const std::string& part) const {
    for (const auto& l : appender_.Lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  TMemoryLogAppender appender_;
};

}  // namespace qm::test
