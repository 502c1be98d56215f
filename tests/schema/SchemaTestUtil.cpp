/*
 * Wraps the sqlite3 C API for the schema tests: the constructor opens a database, the destructor
 * closes it, Exec runs SQL text and raises qm::Exception with the engine's message, and Query
 * collects each result row as text.
 */
#include "SchemaTestUtil.h"

#include "kinds/oracle/OracleTableCreator.h"
#include "kinds/oracle/OracleDateFormatParser.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/sqlite/SqliteDateFormatParser.h"
#include "kinds/sqlite/SqliteKind.h"
#include "kinds/sqlite/SqliteTableCreator.h"
#include "base/ClassName.h"

namespace qm::test {

SqliteDb::SqliteDb(const std::string& path) {
  // A failed open throws from the constructor, so the destructor never runs for that object.
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw Exception("cannot open " + path);
}

SqliteDb::~SqliteDb() { sqlite3_close(db_); }

void SqliteDb::Exec(const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    // The engine may leave err null; the message is copied before sqlite3_free releases it.
    std::string msg = err ? err : "error";
    sqlite3_free(err);
    throw Exception(msg);
  }
}

std::vector<std::vector<std::string>> SqliteDb::Query(const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  // Passing -1 makes sqlite read up to the NUL terminator; only the first statement is prepared.
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) throw Exception(sqlite3_errmsg(db_));
  std::vector<std::vector<std::string>> rows;
  // Any step result other than SQLITE_ROW ends the loop, and the rows read before it are returned.
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      const unsigned char* t = sqlite3_column_text(st, i);
      // NULL values come back as null pointers and are stored as empty strings.
      row.push_back(t ? reinterpret_cast<const char*>(t) : "");
    }
    rows.push_back(row);
  }
  sqlite3_finalize(st);
  return rows;
}

}  // namespace qm::test
