// Exporting every row of a query: CSV quoting, an SQLite table with the
// values bound as stored, INSERT scripts (the Oracle one parsed by an
// independent grammar), cancelling and failures leaving nothing behind.
#include "db/ResultExport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "db/DBHelper.h"
#include "db/Messages.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/sqlite/SqliteKind.h"
#include "support/OracleGrammar.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"
#include "access/UniConnection.h"

namespace qm {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

class ResultExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src = dir.File("src.db");
    test::SqliteFile(src).Exec(
        "create table t(id integer, name text, price real, pic blob, note);"
        "insert into t values (1, 'plain', 2.5, x'00ff', 7),"
        " (2, 'a, \"quoted\" one', -0.125, null, 'x'),"
        " (3, 'line\r\nbreak', null, x'', ' padded '),"
        " (4, '', 1e300, null, null);");
    conn.SetKind(SqliteKind());
    conn.Database = src;
    conn.Connect();
  }
  int64_t Export(TExportFormat format, const std::string& file, const std::string& sql = "select * from t order by id",
                 const TDBHelper* helper = nullptr) {
    TResultExport ex(&conn, helper);
    TResultExportOptions o;
    o.Format = format;
    o.File = file;
    o.Table = "out \"x\"";
    o.SqliteFileKind = &SqliteKind();
    return ex.Run(sql, o);
  }
  test::TempDir dir;
  std::string src;
  TUniConnection conn;
};

TEST_F(ResultExportTest, CsvQuotesWhatNeedsItAndTellsNullFromEmpty) {
  const std::string file = dir.File("t.csv");
  EXPECT_EQ(Export(TExportFormat::Csv, file), 4);
  EXPECT_EQ(test::ReadFileBytes(file),
            "id,name,price,pic,note\r\n"
            "1,plain,2.5,00FF,7\r\n"
            "2,\"a, \"\"quoted\"\" one\",-0.125,,x\r\n"
            "3,\"line\r\nbreak\",,,\" padded \"\r\n"
            "4,\"\",1E300,,\r\n");
}

TEST_F(ResultExportTest, SqliteTableKeepsEveryValueAsStored) {
  const std::string file = dir.File("out.db");
  EXPECT_EQ(Export(TExportFormat::SqliteTable, file), 4);
  test::SqliteFile out(file);
  EXPECT_EQ(out.Rows("select id, typeof(id), name, typeof(price), hex(pic), typeof(pic), note, typeof(note) "
                     "from \"out \"\"x\"\"\" order by rowid"),
            (std::vector<std::string>{"1|integer|plain|real|00FF|blob|7|integer",
                                      "2|integer|a, \"quoted\" one|real||null|x|text",
                                      "3|integer|line\r\nbreak|null||blob| padded |text",
                                      "4|integer||real||null|<null>|null"}));
  // A second export into the same table is refused; the table is untouched.
  try {
    Export(TExportFormat::SqliteTable, file);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), std::string(dbmsg::kExportTableExists) + "out \"x\"" + dbmsg::kExportTableExists2 + file);
  }
  EXPECT_EQ(out.Rows("select count(*) from \"out \"\"x\"\"\""), std::vector<std::string>{"4"});
}

TEST_F(ResultExportTest, InsertScriptsQuoteNamesAndLiterals) {
  const std::string file = dir.File("t.sql");
  EXPECT_EQ(Export(TExportFormat::InsertScript, file, "select id, name, pic from t where id <= 3 order by id"), 3);
  EXPECT_EQ(test::ReadFileBytes(file),
            "INSERT INTO \"out \"\"x\"\"\" (\"id\", \"name\", \"pic\") VALUES (1, 'plain', X'00ff');\n"
            "INSERT INTO \"out \"\"x\"\"\" (\"id\", \"name\", \"pic\") VALUES (2, 'a, \"quoted\" one', NULL);\n"
            "INSERT INTO \"out \"\"x\"\"\" (\"id\", \"name\", \"pic\") VALUES (3, 'line\r\nbreak', X'');\n");
  // The script runs in SQLite and gives the rows back.
  const std::string copy = dir.File("copy.db");
  test::SqliteFile db(copy);
  db.Exec("create table \"out \"\"x\"\"\"(id integer, name text, pic blob);" + test::ReadFileBytes(file));
  EXPECT_EQ(db.Rows("select id, name, case when pic is null then 'none' else hex(pic) end from \"out \"\"x\"\"\" order by id"),
            (std::vector<std::string>{"1|plain|00FF", "2|a, \"quoted\" one|none", "3|line\r\nbreak|"}));
}

TEST_F(ResultExportTest, OracleInsertScriptPassesAnIndependentGrammar) {
  ASSERT_EQ(test::OracleGrammarMissing(), "");
  const std::unique_ptr<TDBHelper> oracle = OracleKind().NewDialect();
  const std::string file = dir.File("ora.sql");
  TResultExport ex(&conn, oracle.get());
  TResultExportOptions o;
  o.Format = TExportFormat::InsertScript;
  o.File = file;
  o.Table = "Order Items";
  EXPECT_EQ(ex.Run("select id, name, price, pic, note from t order by id", o), 4);
  std::vector<std::string> statements;
  const std::string text = test::ReadFileBytes(file);
  for (size_t at = 0, nl; (nl = text.find(");\n", at)) != std::string::npos; at = nl + 3)
    statements.push_back(text.substr(at, nl + 1 - at));
  ASSERT_EQ(statements.size(), 4u);
  int rc = 0;
  const std::string report = test::RunOracleGrammar(statements, dir.Path(), rc);
  EXPECT_EQ(rc, 0) << report;
}

TEST_F(ResultExportTest, FailuresAndCancelLeaveNothingBehind) {
  struct TCase {
    TExportFormat format;
    const char* file;
    const char* sql;
  } cases[] = {
      {TExportFormat::Csv, "bad.csv", "select nope from t"},
      {TExportFormat::SqliteTable, "bad.db", "select nope from t"},
      {TExportFormat::InsertScript, "bad.sql", "select * from missing"},
  };
  for (const TCase& c : cases) {
    const std::string file = dir.File(c.file);
    EXPECT_THROW(Export(c.format, file, c.sql), Exception) << c.file;
    EXPECT_FALSE(Exists(file)) << c.file;
  }
  // An existing file stays as it was when the export fails.
  const std::string keep = dir.File("keep.csv");
  test::WriteFileBytes(keep, "old");
  EXPECT_THROW(Export(TExportFormat::Csv, keep, "select nope from t"), Exception);
  EXPECT_EQ(test::ReadFileBytes(keep), "old");
  // No file or no table named: said before anything runs.
  TResultExport ex(&conn, nullptr);
  TResultExportOptions o;
  o.Format = TExportFormat::SqliteTable;
  o.File = dir.File("x.db");
  try {
    ex.Run("select * from t", o);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), dbmsg::kExportNoTable);
  }

  // Cancelled from another thread while rows are written: nothing is kept.
  test::SqliteFile(src).Exec(
      "create table big(n); insert into big with recursive c(n) as (select 1 union all select n + 1 from c "
      "where n < 300000) select n from c;");
  for (TExportFormat format : {TExportFormat::Csv, TExportFormat::SqliteTable}) {
    const std::string file = dir.File(format == TExportFormat::Csv ? "big.csv" : "big.db");
    TResultExport big(&conn, nullptr);
    std::atomic<bool> done{false};
    std::thread canceller([&] {
      while (big.Rows() < 1000 && !done) std::this_thread::yield();
      big.Cancel();
    });
    TResultExportOptions bo;
    bo.Format = format;
    bo.File = file;
    bo.Table = "big";
    bo.SqliteFileKind = &SqliteKind();
    EXPECT_THROW(big.Run("select n from big", bo), EExportCancelled);
    done = true;
    canceller.join();
    EXPECT_FALSE(Exists(file));
    EXPECT_GE(big.Rows(), 1000);
    EXPECT_LT(big.Rows(), 300000);
  }
}

}  // namespace
}  // namespace qm
