// Runs of the real executable with faults a user meets: a target held by
// another writer, query sources with side effects, bad-records files that
// cannot be written, a source that breaks in the middle of a run. Each case
// builds its own small source in a temporary folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/RunExe.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::FileExists;
using test::ProcResult;
using test::ReadFileBytes;
using test::WriteFileBytes;
using Db = test::SqliteFile;

using test::Has;

// Matches may overlap because each search resumes one character after the last hit, so "aa" is
// found twice in "aaa".
int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Each test gets its own scoped home and temporary folder, and every path below hangs off them, so
// no test sees another's config, log, target or bad-records files.
class HonestRun : public testing::Test {
 protected:
  void SetUp() override {
    // The space in "run dir" puts a space into every path carried by the session file and the
    // arguments.
    out = dir.Path() + "/run dir";
    std::filesystem::create_directories(out);
    source = out + "/src.db";
    target = out + "/target.db";
    log = out + "/run.log";
    // The folder is created here so that Config can write config.ini into a folder that already
    // exists.
    appData = home.DataHome() + "/Quernmill";
    std::filesystem::create_directories(appData);
  }

  // A session of one table or one query into table T (columns ID, NAME).
  std::string TableSession(const std::string& name, const std::string& table, const std::string& extra = "") {
    // Extra lines go before the fixed keys that WriteSession appends. A key given in extra, such
    // as LoadType=1 in the query cases, therefore also appears later in the file as LoadType=0.
    return WriteSession(name, "ConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\n"
                              "Columns=1|2\r\nSelectedColumnNames=id|name\r\nMapColumns=1\r\nSourceSchema=main\r\n"
                              "ShowViews=0\r\nSourceTable=" + table + "\r\n" + extra);
  }
  // Sql is a single line; a script's statements are joined with "{<br>}", as in the query cases.
  std::string QuerySession(const std::string& name, const std::string& sql, const std::string& extra = "") {
    return WriteSession(name, "ConvertType=QueryToTable\r\nSourceType=Query\r\nDestType=Table\r\nColumns=\r\n"
                              "SelectedColumnNames=\r\nMapColumns=0\r\nSql=" + sql + "\r\n" + extra);
  }
  // Every session loads into table T of the SQLite file at target with ErrorsToAllow=0. Only the
  // [Load] head differs between table and query sessions.
  std::string WriteSession(const std::string& name, const std::string& head) {
    const std::string path = out + "/" + name;
    WriteFileBytes(path, "[Load]\r\n" + head + "DestSchema=\r\nDestTable=T\r\nLoadType=0\r\nSaveToSqlFile=\r\n"
                         "SqlToSqlEncoding=\r\nDestFields=ID;INTEGER;;|NAME;VARCHAR(40);;\r\nLoadRowsType=All\r\n"
                         "LoadRows=0\r\nSkipRows=0\r\nErrorsToAllow=0\r\nLogFile=\r\n[SourceDB]\r\nDatabase=" +
                             source + "\r\n[TargetDB]\r\nDBType=Sqlite\r\nDatabase=" + target + "\r\n");
    return path;
  }
  void Config(const std::string& text) { WriteFileBytes(appData + "/config.ini", text); }
  // Blocks until the program exits. Cases that must act during a run use RunningExe instead.
  ProcResult Run(const std::string& session) {
    return test::RunExe({"session=" + session, "logfile=" + log}, dir.Path());
  }
  // A missing log reads as empty text, so polling before the program has created it simply finds
  // no match.
  std::string Log() const { return FileExists(log) ? ReadFileBytes(log) : std::string(); }
  std::string Documents() const { return home.Home() + "/Documents/Quernmill"; }
  // Opens the target anew on each call and returns the count as text, so a run's commits are seen.
  std::string TargetCount() { return Db(target).Value("select count(*) from T"); }

  test::ScopedHome home;
  test::TempDir dir;
  std::string out, source, target, log, appData;
};

// ---------------------------------------------------------------- busy target

class BusyTarget : public HonestRun {
 protected:
  // Fifty source rows and an empty target T. A case that commits its own extra row therefore
  // expects 51.
  void SetUp() override {
    HonestRun::SetUp();
    Db src(source);
    src.Exec("create table s (id integer, name text)");
    src.Exec("with recursive n(v) as (select 1 union all select v + 1 from n where v < 50) "
             "insert into s select v, 'n' || v from n");
    Db(target).Exec("create table T (ID INTEGER, NAME VARCHAR(40))");
  }
};

TEST_F(BusyTarget, ALockThatEndsWithinTheTimeoutIsWaitedFor) {
  // Judging by the 0.3 case below, which waits at least 300 ms, the timeout is in seconds: 20 s
  // far outlasts the 300 ms hold.
  Config("[Sqlite]\r\nBusyTimeout=20\r\n");
  const std::string session = TableSession("s.uld", "s");
  Db other(target);
  // The immediate transaction takes the target's write lock and keeps the uncommitted row until
  // the commit below.
  other.Exec("begin immediate; insert into T values (0, 'other writer')");
  // Starts without waiting, so the lock can be released while the run is in progress.
  test::RunningExe run({"session=" + session, "logfile=" + log}, dir.Path());
  // The item starts while the lock is held, so its rows must wait for it.
  for (int i = 0; i < 3000 && !Has(Log(), "] Start Convert\r\n"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The poll above gives up after 3000 × 10 ms, which is 30 s.
  ASSERT_TRUE(Has(Log(), "] Start Convert\r\n")) << Log();
  // The pause makes sure the program is already blocked on the lock when it is released.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  other.Exec("commit");
  const ProcResult r = run.Wait();
  EXPECT_EQ(r.status, 0) << Log() << r.err;
  EXPECT_EQ(TargetCount(), "51") << Log();
  // Waiting out a lock rejects no row, so no bad-records file appears.
  EXPECT_FALSE(FileExists(Documents() + "/s_bad.csv"));
}

TEST_F(BusyTarget, ALockThatOutlastsTheTimeoutFailsTheItemWithoutRejectingRows) {
  for (const char* method : {"array", "one_by_one"}) {
    SCOPED_TRACE(method);
    // A 0.3 s timeout, against a lock that is held for the whole run.
    Config(std::string("[Sqlite]\r\nBusyTimeout=0.3\r\n[DBImport]\r\nWriteMethod=") + method + "\r\n");
    // Removing the log keeps the text checks to this method's run alone.
    std::filesystem::remove(log);
    const std::string session = TableSession("s.uld", "s");
    Db other(target);
    other.Exec("begin immediate; insert into T values (0, 'other writer')");
    // The timing covers only Run, so waited is how long the program spent before giving up.
    const auto started = std::chrono::steady_clock::now();
    const ProcResult r = Run(session);
    const auto waited = std::chrono::steady_clock::now() - started;
    // The rollback comes after the run, and it drops the other writer's row too, so the target
    // ends empty.
    other.Exec("rollback");
    // Status 1 marks a failed item. That differs from the status 3 of the rejected-rows cases,
    // where the run finishes with rejections.
    EXPECT_EQ(r.status, 1) << Log() << r.err;
    EXPECT_GE(waited, std::chrono::milliseconds(300)) << "the lock was waited for";
    const std::string text = Log();
    EXPECT_TRUE(Has(text, "] Convert Failed\r\n")) << text;
    EXPECT_TRUE(Has(text, "database is locked")) << text;
    EXPECT_TRUE(Has(text, "BusyTimeout")) << text;
    // A lock failure fails the item as a whole; no row is counted as unconvertible.
    EXPECT_FALSE(Has(text, "rows can not convert")) << text;
    EXPECT_FALSE(FileExists(Documents() + "/s_bad.csv")) << "no row is rejected";
    EXPECT_EQ(TargetCount(), "0");
  }
}

// ---------------------------------------------------------------- bad-records file

class RejectedRows : public HonestRun {
 protected:
  void SetUp() override {
    HonestRun::SetUp();
    Db src(source);
    // The name column is a blob so that row 4 can hold bytes that are not text.
    src.Exec("create table s (id integer, name blob)");
    // Rows 2 and 4 break the target's rule; row 4 holds bytes that are no text.
    src.Exec("insert into s values (1, 'ok'), (2, 'far too long a name'), (3, 'ok'), (4, x'0AFF0102C3')");
    // Only names shorter than 3 pass. 'ok' loads, while row 2 (19 characters) and row 4 (5 bytes)
    // are refused, leaving 2 rows.
    Db(target).Exec("create table T (ID INTEGER, NAME VARCHAR(40) check (length(NAME) < 3))");
  }
};

TEST_F(RejectedRows, BinaryValuesReachTheFileAsHexText) {
  const ProcResult r = Run(TableSession("s.uld", "s"));
  // Status 3 means the run finished but rejected rows.
  EXPECT_EQ(r.status, 3) << Log() << r.err;
  EXPECT_EQ(TargetCount(), "2");
  // Row 4's five bytes appear as their hex digits, not as raw bytes. Each field is quoted and each
  // row ends in CRLF.
  EXPECT_EQ(ReadFileBytes(Documents() + "/s_bad.csv"),
            "\xEF\xBB\xBF\"2\",\"far too long a name\"\r\n\"4\",\"0AFF0102C3\"\r\n");
}

TEST_F(RejectedRows, AFileThatCannotBeCreatedFailsTheRunAndSaysSo) {
  // A plain file where the folder of the bad-records files should be.
  std::filesystem::create_directories(home.Home() + "/Documents");
  // A plain file takes the Quernmill folder's name, so no bad-records file can be created beneath
  // it.
  WriteFileBytes(Documents(), "not a folder");
  const ProcResult r = Run(TableSession("s.uld", "s"));
  // Good rows load, yet losing the rejected rows turns the outcome into a failure rather than
  // status 3.
  EXPECT_EQ(r.status, 1) << Log() << r.err;
  EXPECT_EQ(TargetCount(), "2") << "the good rows are loaded";
  const std::string lost = "/s_bad.csv\" could not be written (";
  EXPECT_TRUE(Has(Log(), lost)) << Log();
  EXPECT_TRUE(Has(Log(), "2 of the 2 rejected rows are not in it.")) << Log();
  EXPECT_TRUE(Has(r.err, lost)) << r.err;
  // Once, in the failed item's line.
  EXPECT_EQ(CountOf(r.err, lost), 1) << r.err;
  EXPECT_TRUE(Has(r.err, "quernmill: failed: s -> T: 4 read, 2 written, 2 rejected; first error: The bad-records file"))
      << r.err;
  // No bad file exists, so the log must not point to one.
  EXPECT_FALSE(Has(Log(), "Please see the Bad File")) << Log();
}

// ---------------------------------------------------------------- query sources

class QuerySource : public HonestRun {
 protected:
  void SetUp() override {
    HonestRun::SetUp();
    Db src(source);
    // cnt starts at 0. Any statement that writes before being refused would raise it.
    src.Exec("create table s (id integer, name text); create table cnt (n integer); insert into cnt values (0)");
    src.Exec("with recursive n(v) as (select 1 union all select v + 1 from n where v < 30) "
             "insert into s select v, 'n' || v from n");
    // The kept row shows whether anything touched the target.
    Db(target).Exec("create table T (ID INTEGER, NAME VARCHAR(40)); insert into T values (-1, 'kept')");
  }
  std::string Count() { return Db(source).Value("select n from cnt"); }
};

TEST_F(QuerySource, StatementsThatWriteOrEndWithoutRowsAreRefusedBeforeAnythingRuns) {
  // They are: a plain update; an update that returns rows but still writes; a script ending in an
  // update; a script that creates a table; and a script ending in an attach.
  const char* sources[] = {
      "update cnt set n = n + 1",
      "update cnt set n = n + 1 returning n as id, 'x' as name",
      "select id, name from s;{<br>}update cnt set n = n + 1",
      "create temp table t as select id, name from s;{<br>}select * from t",
      "select id, name from s where id = (select n from cnt);{<br>}attach ':memory:' as scratch",
  };
  for (const char* sql : sources) {
    SCOPED_TRACE(sql);
    std::filesystem::remove(log);
    // Replace: a run that got as far as the target would empty it.
    const ProcResult r = Run(QuerySession("q.ulq", sql, "LoadType=1\r\n"));
    EXPECT_EQ(r.status, 1) << Log() << r.err;
    EXPECT_EQ(Count(), "0") << Log();
    // Rows returns each row as its columns joined by "|".
    EXPECT_EQ(Db(target).Rows("select ID, NAME from T"), (std::vector<std::string>{"-1|kept"})) << Log();
    EXPECT_TRUE(Has(Log(), "(nothing was run): ")) << Log();
    EXPECT_FALSE(Has(Log(), "Start Convert")) << Log();
  }
}

TEST_F(QuerySource, AScriptSourceRunsOncePerRun) {
  // Attaching the same name twice fails: the script may run only once.
  const std::string sql = "attach '" + source + "' as again;{<br>}select id, name from again.s where id > 5";
  const ProcResult r = Run(QuerySession("q.ulq", sql));
  EXPECT_EQ(r.status, 0) << Log() << r.err;
  // Ids 6 to 30 give 25 rows, plus the kept row, making 26.
  EXPECT_EQ(TargetCount(), "26") << Log();
  // ID > 0 skips the kept row, so the first three loaded ids must start at 6.
  EXPECT_EQ(Db(target).Value("select group_concat(ID) from (select ID from T where ID > 0 order by ID limit 3)"),
            "6,7,8");
}

TEST_F(RejectedRows, AFileThatAnotherRunIsWritingIsLeftAlone) {
  // Another run of the table holds its bad-records file, as a run does.
  std::filesystem::create_directories(Documents());
  const std::string theirs = Documents() + "/s_bad.csv";
  WriteFileBytes(theirs, "rows of the other run\r\n");
  // flock takes an exclusive lock even on a descriptor opened read-only.
  const int fd = ::open(theirs.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  // The lock is held for the whole run and released only by the close after it.
  const ProcResult r = Run(TableSession("s.uld", "s"));
  ::close(fd);
  EXPECT_EQ(r.status, 3) << Log() << r.err;
  EXPECT_EQ(ReadFileBytes(theirs), "rows of the other run\r\n");
  EXPECT_FALSE(FileExists(theirs + ".bak"));
  // The held name is skipped and the next numbered name, s_bad.2.csv, is used.
  const std::string ours = Documents() + "/s_bad.2.csv";
  EXPECT_TRUE(Has(Log(), "Please see the Bad File: " + ours + ".")) << Log();
  // Two line ends for the two rejected rows, rows 2 and 4.
  EXPECT_EQ(CountOf(ReadFileBytes(ours), "\r\n"), 2);
}

// ---------------------------------------------------------------- counts after a failure

// The number after the last occurrence of head in text; -1 when absent.
long long NumberAfter(const std::string& text, const std::string& head) {
  // atoll reads the leading digits after head, so "read: 42\r\n" after "read: " gives 42. When no
  // digit follows, the result is 0, not -1.
  const size_t at = text.rfind(head);
  if (at == std::string::npos) return -1;
  return std::atoll(text.c_str() + at + head.size());
}

class MidRunFailure : public HonestRun {
 protected:
  void SetUp() override {
    HonestRun::SetUp();
    Db src(source);
    src.Exec("create table s (id integer, name text)");
    // Each name is padded to 100 digits. With 20000 rows the source spans many pages, and the
    // target outgrows the 512 KiB cap below.
    src.Exec("with recursive n(v) as (select 1 union all select v + 1 from n where v < 20000) "
             "insert into s select v, printf('%0100d', v) from n");
    // VARCHAR(200) holds every 100-character name, so no row is rejected and failures come only
    // from the damage or the cap.
    Db(target).Exec("create table T (ID INTEGER, NAME VARCHAR(200))");
  }
  // The log's totals match the rows the target holds.
  void ExpectCountsMatchTheTarget(const ProcResult& r) {
    const std::string text = Log();
    // Whatever the target holds is the truth that every reported count is compared against.
    const long long committed = std::stoll(TargetCount());
    EXPECT_EQ(r.status, 1) << text << r.err;
    EXPECT_TRUE(Has(text, "] Convert Failed\r\n")) << text;
    EXPECT_EQ(NumberAfter(text, "Rows committed before the failure: "), committed) << text;
    EXPECT_EQ(NumberAfter(text, "Total Convert Records: "), committed) << text;
    // The run report on standard error counts the same rows as written.
    const size_t item = r.err.find("quernmill: failed: s -> T: ");
    ASSERT_NE(item, std::string::npos) << r.err;
    // The cut stops at the end of the item line, and in "N read, M written" the number after "
    // read, " is M, the written count.
    EXPECT_EQ(NumberAfter(r.err.substr(0, r.err.find('\n', item)), " read, "), committed) << r.err;
    // Here it is the last " rows read, " anywhere in standard error.
    EXPECT_EQ(NumberAfter(r.err, " rows read, "), committed) << r.err;
  }
};

TEST_F(MidRunFailure, ADamagedSourcePageCommitsAndCountsTheRowsBeforeIt) {
  // A page in the middle of the source table's data becomes garbage.
  const auto size = std::filesystem::file_size(source);
  // Rounding to a page boundary: a 2,457,600-byte file has 600 pages, so middle is page 300, at
  // byte 1,228,800.
  const size_t page = 4096, middle = (size / page / 2) * page;
  std::string bytes = ReadFileBytes(source);
  // The whole overwritten page must lie inside the file.
  ASSERT_GT(bytes.size(), middle + page);
  bytes.replace(middle, page, std::string(page, '\xFF'));
  WriteFileBytes(source, bytes);
  for (const char* method : {"array", "one_by_one"}) {
    SCOPED_TRACE(method);
    Config(std::string("[DBImport]\r\nWriteMethod=") + method + "\r\n");
    // Clearing the target keeps each method's count to its own run.
    Db(target).Exec("delete from T");
    std::filesystem::remove(log);
    const ProcResult r = Run(TableSession("s.uld", "s"));
    EXPECT_TRUE(Has(Log(), "malformed")) << Log();
    // Rows before the damaged page must have been committed.
    EXPECT_GT(std::stoll(TargetCount()), 0) << Log();
    ExpectCountsMatchTheTarget(r);
  }
}

TEST_F(MidRunFailure, AFullTargetDiskCountsOnlyTheCommittedRows) {
  for (const char* method : {"array", "one_by_one"}) {
    SCOPED_TRACE(method);
    Config(std::string("[DBImport]\r\nWriteMethod=") + method + "\r\n");
    // VACUUM shrinks the file again. Otherwise the pages of the previous method's rows would still
    // count against the 512 KiB cap.
    Db(target).Exec("delete from T; vacuum");
    std::filesystem::remove(log);
    // Every file of the run may grow to 512 KiB: the target fills up after
    // a few thousand rows (the log and the bad-records file stay smaller).
    struct rlimit old {};
    // The old limit is kept so the test process gets it back as soon as the program has started.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit changes, so restoring it later needs no privilege.
    small.rlim_cur = 512 * 1024;
    // With SIGXFSZ ignored, a write past the cap fails with an error instead of killing the
    // process. The started program inherits both the limit and the ignored signal.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string session = TableSession("s.uld", "s", "");
    std::optional<test::RunningExe> run;
    // The optional lets the program start while the cap is in force, and still be waited on after
    // the cap is lifted.
    run.emplace(std::vector<std::string>{"session=" + session, "logfile=" + log}, dir.Path());
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    const ProcResult r = run->Wait();
    const long long committed = std::stoll(TargetCount());
    EXPECT_GT(committed, 0) << Log();
    // Below 20000 shows that the cap cut the run short; above 0 shows that some rows were
    // committed first.
    EXPECT_LT(committed, 20000) << Log();
    ExpectCountsMatchTheTarget(r);
  }
}

}  // namespace
}  // namespace qm
