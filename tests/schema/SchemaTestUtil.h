#pragma once
// Shared helpers of the schema tests: a log capture and configurations.
#include <memory>
#include <string>
#include <vector>

#include "platform/Config.h"
#include "support/TestConfig.h"
#include "log/Log.h"

namespace qm::test {

// Captures the global logger's lines (tag included) while alive.
class LogCapture {
 public:
  explicit LogCapture(int level = llDebug) : appender_(level, 0) { GlobalLogger().AddAppender(&appender_); }
  ~LogCapture() { GlobalLogger().RemoveAppender(&appender_); }
  const std::vector<std::string>& Lines() const { return appender_.Lines; }
  int CountContaining(const std::string& part) const {
    int n = 0;
    for (const auto& l : appender_.Lines)
      if (l.find(part) != std::string::npos) ++n;
    return n;
  }
  bool Has(const std::string& part) const { return CountContaining(part) > 0; }

 private:
  TMemoryLogAppender appender_;
};

// The literal type map of config.ini's [DBImport] LiteralTypeMap=1.
inline std::shared_ptr<const TAppConfig> LiteralTypeMapConfig() { return ConfigWith("DBImport", "LiteralTypeMap", "1"); }

}  // namespace qm::test

#include <sqlite3.h>

#include <functional>
#include <memory>

#include "db/SqlExecutor.h"
#include "db/TableInfo.h"
#include "log/Exception.h"

namespace qm::test {


// Records statements; statements containing a fail marker raise like the
// data-access executor does.
class RecordingExecutor : public TSqlExecutor {
 public:
  QM_CLASS_NAME(RecordingExecutor)
  bool Execute(const std::string& sql) override {
    Statements.push_back(sql);
    for (const auto& marker : FailOn)
      if (sql.find(marker) != std::string::npos) throw Exception("ORA-00955: name is already used by an existing object");
    return true;
  }
  std::vector<std::string> Statements;
  std::vector<std::string> FailOn;
};

// A database in memory or in a file, opened with the sqlite3 library.
class SqliteDb {
 public:
  explicit SqliteDb(const std::string& path = ":memory:");
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;
  // Runs statements; raises qm::Exception with the engine's message.
  void Exec(const std::string& sql);
  // Rows of a query, each a list of texts ("" for NULL).
  std::vector<std::vector<std::string>> Query(const std::string& sql);
  sqlite3* Handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// An SQL executor over a SqliteDb, raising on the first failing statement.
class SqliteExecutor : public TSqlExecutor {
 public:
  QM_CLASS_NAME(SqliteExecutor)
  explicit SqliteExecutor(SqliteDb& db) : db_(db) {}
  bool Execute(const std::string& sql) override {
    Statements.push_back(sql);
    db_.Exec(sql);
    return true;
  }
  std::vector<std::string> Statements;

 private:
  SqliteDb& db_;
};

}  // namespace qm::test
