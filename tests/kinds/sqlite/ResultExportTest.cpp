// Exporting every row of a query: CSV quoting, an SQLite table with the
// values bound as stored, INSERT scripts (the Oracle one parsed by an
// independent grammar), cancelling and failures leaving nothing behind.
#include "db/ResultExport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cctype>
#include <thread>

#include "db/DBHelper.h"
#include "db/Messages.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/sqlite/SqliteKind.h"
#include "support/OracleGrammar.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"
#include "access/UniConnection.h"
#include "access/UniQuery.h"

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

// Oracle INSERT scripts: every statement passes an independent grammar, and
// values longer than a literal holds arrive whole: a long text as TO_CLOB
// pieces, a long binary value built in a PL/SQL block's variable. The pieces
// are read back here by their own little parser (undoubled quotes, hex
// digits), never by the writer's code.
TEST_F(ResultExportTest, OracleInsertScriptPassesAnIndependentGrammar) {
  ASSERT_EQ(test::OracleGrammarMissing(), "");
  // 3,000 times "é'x": 12,000 bytes with quotes and two-byte characters; 5,000 random bytes.
  test::SqliteFile(src).Exec(
      "insert into t values (5, replace(hex(zeroblob(1500)), '0', 'é''x'), 0, randomblob(5000), null);");
  const std::unique_ptr<TDBHelper> oracle = OracleKind().NewDialect();
  const std::string file = dir.File("ora.sql");
  TResultExport ex(&conn, oracle.get());
  TResultExportOptions o;
  o.Format = TExportFormat::InsertScript;
  o.File = file;
  o.Table = "Order Items";
  EXPECT_EQ(ex.Run("select id, name, price, pic, note from t order by id", o), 5);
  std::vector<std::string> statements;
  const std::string text = test::ReadFileBytes(file);
  for (size_t at = 0; at < text.size();) {
    const bool block = text.compare(at, 8, "DECLARE\n") == 0;
    const size_t end = text.find(block ? "END;\n/\n" : ");\n", at);
    ASSERT_NE(end, std::string::npos) << text.substr(at, 200);
    statements.push_back(text.substr(at, end + (block ? 4 : 1) - at));
    at = end + (block ? 7 : 3);
  }
  ASSERT_EQ(statements.size(), 5u);
  int rc = 0;
  const std::string report = test::RunOracleGrammar(statements, dir.Path(), rc);
  EXPECT_EQ(rc, 0) << report;

  // No line longer than SQL*Plus reads, no literal longer than Oracle takes.
  size_t lineStart = 0;
  for (size_t nl; (nl = text.find('\n', lineStart)) != std::string::npos; lineStart = nl + 1)
    EXPECT_LE(nl - lineStart, 2499u);
  const std::string& last = statements.back();
  std::string name, hex;
  for (size_t at = 0; (at = last.find("TO_CLOB('", at)) != std::string::npos;) {
    std::string piece;
    for (at += 9; !(last[at] == '\'' && last[at + 1] != '\''); ++at) {
      piece.push_back(last[at]);
      if (last[at] == '\'') ++at;
    }
    EXPECT_LE(piece.size(), 4000u);
    name += piece;
  }
  for (size_t at = 0; (at = last.find("HEXTORAW('", at)) != std::string::npos;) {
    for (at += 10; last[at] != ')'; ++at)
      if (std::isxdigit(static_cast<unsigned char>(last[at])))
        hex.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(last[at]))));
  }
  const std::vector<std::string> stored = test::SqliteFile(src).Rows("select name, hex(pic) from t where id = 5");
  ASSERT_EQ(stored.size(), 1u);
  // Compared without printing 22,000 characters on a failure.
  EXPECT_EQ(name.size(), 12000u);
  EXPECT_EQ(hex.size(), 10000u);
  EXPECT_TRUE(name + "|" + hex == stored[0]) << "the long values differ from the stored ones";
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

  // Cancelled while the query still works towards its first row (a count over
  // billions of generated rows): the statement stops, nothing is kept; a
  // result the window still holds open on the connection reads on unharmed.
  TUniQuery open(&conn);
  open.SetSQL("select n from big order by n");
  open.Open();
  for (TExportFormat format : {TExportFormat::Csv, TExportFormat::SqliteTable}) {
    const std::string file = dir.File(format == TExportFormat::Csv ? "slow.csv" : "slow.db");
    TResultExport slow(&conn, nullptr);
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      slow.Cancel();
    });
    TResultExportOptions so;
    so.Format = format;
    so.File = file;
    so.Table = "slow";
    so.SqliteFileKind = &SqliteKind();
    EXPECT_THROW(slow.Run("with recursive c(n) as (select 1 union all select n + 1 from c where n < 4000000000) "
                          "select count(*) from c",
                          so),
                 EExportCancelled);
    canceller.join();
    EXPECT_FALSE(Exists(file));
    EXPECT_EQ(slow.Rows(), 0);
  }
  int64_t n = 0;
  EXPECT_NO_THROW(for (; !open.Eof(); open.Next()) n = open.Fields(0).AsInteger());
  EXPECT_EQ(n, 300000);
  // The connection answers again afterwards.
  EXPECT_EQ(Export(TExportFormat::Csv, dir.File("after.csv"), "select id from t where id = 1"), 1);
}

}  // namespace
}  // namespace qm
