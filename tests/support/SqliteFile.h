#pragma once
// Plain SQLite access for preparing and checking database files in tests,
// independent of the code under test.
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qm::test {

class SqliteFile {
 public:
  explicit SqliteFile(const std::string& path) : Path(path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
      throw std::runtime_error("cannot open " + path);
    }
  }
  ~SqliteFile() { sqlite3_close(db_); }
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  void Exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string m = err ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error(m + " in " + sql);
    }
  }
  // Rows of a query, each row's columns joined by "|" (NULL as "<null>").
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql);
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (i) row += "|";
        const unsigned char* t = sqlite3_column_text(st, i);
        row += t ? reinterpret_cast<const char*>(t) : "<null>";
      }
      out.push_back(row);
    }
    sqlite3_finalize(st);
    return out;
  }
  // The first row of a query, "" when there is none.
  std::string Value(const std::string& sql) {
    auto r = Rows(sql);
    return r.empty() ? std::string() : r[0];
  }

  std::string Path;

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace qm::test
