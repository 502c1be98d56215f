#pragma once
// Shared pieces of the data-access layer tests: SQLite files built with the
// C library directly (independent of the code under test) and a connection
// fixture over them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "kinds/sqlite/SQLiteUniProvider.h"
#include "kinds/sqlite/SqliteKind.h"
#include "support/TestSupport.h"
#include "access/UniConnection.h"
#include "access/UniDataSet.h"

namespace qm::test {

// Creates (or opens) path and runs sql on it; fails the test on error.
inline void BuildDb(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  const std::string msg = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// Every value of column col of a data set, walking to its end.
inline std::vector<std::string> Column(TUniDataSet& ds, const std::string& col) {
  std::vector<std::string> out;
  TUniField& f = ds.FieldByName(col);
  for (; !ds.Eof(); ds.Next()) out.push_back(f.IsNull() ? "<null>" : f.AsString());
  return out;
}

class SqliteFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("test.db");
  }
  // Builds the file from sql and connects conn_ to it.
  void Open(const std::string& sql) {
    BuildDb(path_, sql);
    conn_.SetKind(SqliteKind());
    conn_.Database = path_;
    conn_.Connect();
  }

  TempDir dir_;
  std::string path_;
  TUniConnection conn_;
};

}  // namespace qm::test
