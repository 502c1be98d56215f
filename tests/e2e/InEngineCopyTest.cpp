// Tables of one SQLite file copied into another inside SQLite: the source
// attached read-only, the whole table in one statement (a small file) or in
// blocks of rowids each committed on its own. What the cases hold the copy
// to, both ways: every rowid is reached (also the extreme ones), a row the
// target refuses takes the copy back and the rows go one by one with the
// refusal reported, a stop keeps the blocks committed before it and counts
// them; whatever cannot be copied that way is copied row by row with a line
// saying why.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/RunExe.h"
#include "engine/Messages.h"
#include "pipeline/Messages.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::FileExists;
using test::Has;
using test::ProcResult;
using test::ReadFileBytes;
using Db = test::SqliteFile;

class InEngineCopy : public testing::Test {
 protected:
  void SetUp() override {
    out = dir.Path() + "/copies";
    std::filesystem::create_directories(out);
    source = out + "/source.db";
    target = out + "/target.db";
    log = out + "/run.log";
    std::filesystem::create_directories(home.DataHome() + "/Quernmill");
  }
  // Blocks of rows instead of one statement per table.
  void InBlocksOf(int rows) {
    test::WriteFileBytes(home.DataHome() + "/Quernmill/config.ini",
                         "[DBImport]\r\nInEngineWholeTableBytes=0\r\nInEngineBlockRows=" + std::to_string(rows) +
                             "\r\n");
  }
  void WholeTables() { std::filesystem::remove(home.DataHome() + "/Quernmill/config.ini"); }
  ProcResult Copy(std::vector<std::string> more = {}) {
    std::vector<std::string> args{"copy", "sqlite_database=" + source, "target_sqlite=" + target, "logfile=" + log};
    args.insert(args.end(), more.begin(), more.end());
    return test::RunExe(args, dir.Path());
  }
  std::string Log() const { return FileExists(log) ? ReadFileBytes(log) : std::string(); }
  // A table of n rows with ids first .. first + n - 1 and a text of each.
  static std::string Rows(int64_t first, int n) {
    return "with recursive k(i) as (select " + std::to_string(first) + " union all select i + 1 from k limit " +
           std::to_string(n) + ") ";
  }

  test::ScopedHome home;
  test::TempDir dir;
  std::string out, source, target, log;
};

TEST_F(InEngineCopy, EveryRowidIsReachedInOrderWholeOrInBlocks) {
  {
    Db src(source);
    // No rowid alias: the rowids are not copied, only the rows in their order.
    src.Exec("create table w (v, n integer)");
    src.Exec("insert into w (rowid, v, n) values (-9223372036854775808, 'min', 1), (-5, 'minus five', 2), (0, 'zero', 3)");
    src.Exec("insert into w (rowid, v, n) " + Rows(1000, 2500) + "select i, 'row ' || i, i from k");
    src.Exec("insert into w (rowid, v, n) values (9223372036854775807, 'max', 4)");
  }
  for (const bool blocks : {false, true}) {
    SCOPED_TRACE(blocks ? "in blocks" : "whole");
    if (blocks) InBlocksOf(1000);
    std::filesystem::remove(target);
    const ProcResult r = Copy();
    ASSERT_EQ(r.status, 0) << r.err << Log();
    EXPECT_TRUE(Has(Log(), msg::kInEngineCopy)) << Log();
    Db db(target);
    EXPECT_EQ(db.Value("select count(*) from w"), "2504");
    db.Exec("attach '" + source + "' as s");
    // The n-th row of each side, by rowid, holds the same values.
    EXPECT_EQ(db.Value("select count(*) from (select row_number() over (order by rowid) k, v, n from s.w) a "
                       "join (select row_number() over (order by rowid) k, v, n from main.w) b using (k) "
                       "where a.v is b.v and a.n is b.n"),
              "2504");
  }
}

// A target that refuses a row (in blocks: a row of the third block): what
// was committed before it is taken back, the rows then go one by one, and
// only the refused row is rejected; nothing is written twice and the
// AUTOINCREMENT counter ends where a copy row by row leaves it.
TEST_F(InEngineCopy, ARefusedRowTakesTheCopyBackAndTheRowsGoOneByOne) {
  {
    Db src(source);
    src.Exec("create table s (id integer primary key autoincrement, v text)");
    src.Exec("insert into s (id, v) " + Rows(1, 2500) + "select i, case i when 2200 then 'bad' else 'ok ' || i end from k");
  }
  for (const bool blocks : {false, true}) {
    SCOPED_TRACE(blocks ? "in blocks" : "whole");
    if (blocks) InBlocksOf(1000);
    std::filesystem::remove(target);
    std::filesystem::remove(log);
    Db(target).Exec("create table s (id integer primary key autoincrement, v text check (v <> 'bad'))");
    const ProcResult r = Copy({"tables=s", "load=append"});
    EXPECT_EQ(r.status, 3) << r.err << Log();
    EXPECT_TRUE(Has(Log(), msg::InEngineCopyRefused("CHECK constraint failed: v <> 'bad'"))) << Log();
    EXPECT_TRUE(Has(r.err, "2500 read, 2499 written, 1 rejected")) << r.err;
    Db db(target);
    EXPECT_EQ(db.Value("select count(*) || ' ' || count(distinct id) || ' ' || max(id) from s"), "2499 2499 2500");
    EXPECT_EQ(db.Value("select count(*) from s where id = 2200"), "0");
    EXPECT_EQ(db.Value("select seq from sqlite_sequence where name = 's'"), "2500");
    const std::string bad = ReadFileBytes(home.Home() + "/Documents/Quernmill/s_bad.csv");
    EXPECT_TRUE(Has(bad, "2200")) << bad;
  }
}

// A stop signal between blocks: the blocks committed before it stay, and
// the counts are exactly the rows in the target.
TEST_F(InEngineCopy, AStopKeepsTheCommittedBlocksAndCountsThem) {
  {
    Db src(source);
    src.Exec("create table s (id integer primary key, v text)");
    src.Exec("insert into s " + Rows(1, 200000) + "select i, 'row ' || i from k");
  }
  InBlocksOf(1);  // a commit per row: slow enough to stop in the middle
  const pid_t pid = test::StartExe({"copy", "sqlite_database=" + source, "target_sqlite=" + target,
                                    "logfile=" + log},
                                   dir.Path());
  for (int i = 0; i < 3000 && !Has(Log(), msg::kInEngineCopy); ++i) ::usleep(10000);
  ::usleep(300000);
  ::kill(pid, SIGINT);
  const ProcResult r = test::WaitExe(pid, dir.Path());
  EXPECT_EQ(r.status, 130) << r.err << Log();
  const std::string rows = Db(target).Value("select count(*) from s");
  EXPECT_NE(rows, "0");
  EXPECT_NE(rows, "200000");
  EXPECT_TRUE(Has(r.err, rows + " written")) << r.err << " (the target holds " << rows << ")";
  EXPECT_EQ(Db(target).Value("select count(*) from s where id > " + rows), "0") << "whole blocks, in order";
}

// What the copy inside SQLite does not take goes row by row, saying why.
TEST_F(InEngineCopy, OtherTablesGoRowByRowWithTheReason) {
  struct Case {
    const char* name;
    const char* sourceTable;
    const char* targetTable;  // made before the copy, holding a row; empty: none
    const char* reason;
    const char* rows;         // the target's rows after the copy
  };
  const std::vector<Case> cases = {
      {"target holds rows", "create table t (id integer primary key, v)",
       "create table t (id integer primary key, v); insert into t values (100, 'kept')", "the target table holds rows",
       "3"},
      {"without rowid", "create table t (id integer primary key, v) without rowid", "",
       "the source is not an ordinary table with rowids", "2"},
      {"columns named as every rowid", "create table t (rowid, _rowid_, oid, v)", "",
       "the source's columns take every name of its rowid", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(source);
    std::filesystem::remove(target);
    {
      Db src(source);
      src.Exec(c.sourceTable);
      if (std::string(c.name) == "columns named as every rowid")
        src.Exec("insert into t values (1, 2, 3, 'a'), (4, 5, 6, 'b')");
      else
        src.Exec("insert into t (id, v) values (1, 'a'), (2, x'00ff')");
    }
    if (*c.targetTable) Db(target).Exec(c.targetTable);
    const ProcResult r = Copy({"tables=t", *c.targetTable ? "load=append" : "load=create"});
    ASSERT_EQ(r.status, 0) << r.err << Log();
    EXPECT_TRUE(Has(Log(), pipemsg::InEngineCopyNotUsed(c.reason))) << Log();
    EXPECT_EQ(Db(target).Value("select count(*) from t"), c.rows);
  }
}

// A source file that keeps its texts in UTF-16 cannot be attached to a UTF-8
// target: its rows go row by row, each value as it was (texts as the same
// characters, blobs byte for byte, numbers exactly).
TEST_F(InEngineCopy, AUtf16SourceIsCopiedRowByRowValueForValue) {
  {
    Db src(source);
    src.Exec("pragma encoding = 'UTF-16le'");
    src.Exec("create table t (id integer primary key, name text, r real, b blob, u)");
    src.Exec("insert into t values (1, 'h\u00e9llo w\u00f6rld', 1.5, x'00ff', 'x'), (2, '', -0.0, x'', 7), "
             "(3, 'snow \u2603 clef \U0001D11E', null, null, 2.25)");
  }
  ASSERT_EQ(Db(source).Value("pragma encoding"), "UTF-16le");
  const ProcResult r = Copy({"tables=t", "load=create"});
  ASSERT_EQ(r.status, 0) << r.err << Log();
  EXPECT_TRUE(Has(Log(), "The rows are copied row by row, not inside SQLite")) << Log();
  const std::string rows = "select id, typeof(name), name, typeof(r), quote(r), typeof(b), hex(b), typeof(u), quote(u) "
                           "from t order by id";
  EXPECT_EQ(Db(target).Rows(rows), Db(source).Rows(rows));
  EXPECT_EQ(Db(target).Value("select name from t where id = 3"), "snow \u2603 clef \U0001D11E");
}

// The source is attached by a URI built from its name: a name that reads as
// URI parameters ("?mode=rw", "#", "%41") names the file and nothing else,
// and the file is read only.
TEST_F(InEngineCopy, ASourceNameThatLooksLikeUriParametersIsOnlyAName) {
  source = out + "/odd ?mode=rw&cache=shared #1 %41.db";
  {
    Db src(source);
    src.Exec("create table t (id integer primary key, v)");
    src.Exec("insert into t values (1, 'a'), (2, 2.5), (3, x'00')");
  }
  const std::string before = ReadFileBytes(source);
  const ProcResult r = Copy();
  ASSERT_EQ(r.status, 0) << r.err << Log();
  EXPECT_TRUE(Has(Log(), msg::kInEngineCopy)) << Log();
  EXPECT_EQ(Db(target).Value("select group_concat(quote(v), ',') from (select v from t order by id)"), "'a',2.5,X'00'");
  EXPECT_EQ(ReadFileBytes(source), before);
  EXPECT_FALSE(FileExists(source + "-wal"));
}

}  // namespace
}  // namespace qm
