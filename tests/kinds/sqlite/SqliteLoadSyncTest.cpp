// Load targets run with write-ahead logging and synchronous=NORMAL: the
// file goes back to its own journal mode at the end, commits are seen from
// another connection exactly as with full syncs, and a commit survives a
// kill -9 of the writing process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Config.h"
#include "db/DBLogon.h"
#include "kinds/sqlite/SQLiteUniMessages.h"
#include "kinds/sqlite/SqliteDBLogonOption.h"
#include "kinds/sqlite/SqliteKind.h"
#include "log/Log.h"
#include "base/ClassName.h"
#include "support/TestSupport.h"
#include "access/UniConnection.h"
#include "access/UniQuery.h"

namespace qm {
namespace {

// A plain SQLite handle, independent of the code under test.
class RawDb {
 public:
  explicit RawDb(const std::string& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK); }
  ~RawDb() { sqlite3_close(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;
  // The first column of the first row as text ("" for none or an error).
  std::string One(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::string r;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      r = p ? p : "";
    }
    sqlite3_finalize(st);
    return r;
  }
  void Exec(const std::string& sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    const std::string m = err ? err : "";
    sqlite3_free(err);
    ASSERT_EQ(rc, SQLITE_OK) << m;
  }

 private:
  sqlite3* db_ = nullptr;
};

std::string JournalMode(const std::string& path) {
  RawDb db(path);
  return db.One("PRAGMA journal_mode");
}

class SqliteLoadSyncTest : public ::testing::Test {
 protected:
  void SetUp() override { file = dir.File("target.db"); }

  void Connect(TUniConnection& conn, bool loadSync) {
    conn.SetKind(SqliteKind());
    conn.Database = file;
    if (loadSync) conn.SpecificOptions.SetValue("LoadSync", "True");
    conn.Connect();
  }

  test::TempDir dir;
  std::string file;
};

TEST_F(SqliteLoadSyncTest, FileKeepsItsJournalModeAndWritesWithoutFullSyncs) {
  struct Case {
    const char* before;  // journal mode the file is given first
    const char* after;   // as read from a fresh connection after the run
  };
  for (const Case c : {Case{"delete", "delete"}, Case{"truncate", "delete"}, Case{"wal", "wal"}}) {
    SCOPED_TRACE(c.before);
    std::filesystem::remove(file);
    {
      RawDb db(file);
      db.Exec(std::string("PRAGMA journal_mode=") + c.before + "; CREATE TABLE t (x INTEGER);");
    }
    {
      TUniConnection conn;
      Connect(conn, true);
      TUniQuery q(&conn);
      q.SetSQL("PRAGMA journal_mode");
      q.Open();
      EXPECT_EQ(q.Fields(0).AsString(), "wal");
      q.Close();
      q.SetSQL("PRAGMA synchronous");
      q.Open();
      EXPECT_EQ(q.Fields(0).AsString(), "1");  // NORMAL
      q.Close();
      conn.StartTransaction();
      q.SetSQL("INSERT INTO t VALUES (1)");
      q.Execute();
      conn.Commit();
      conn.Close();
    }
    EXPECT_EQ(JournalMode(file), c.after);
    if (std::string(c.after) != "wal") {
      EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
      EXPECT_FALSE(std::filesystem::exists(file + "-shm"));
    }
    RawDb db(file);
    EXPECT_EQ(db.One("SELECT count(*) FROM t"), "1");
  }
}

TEST_F(SqliteLoadSyncTest, WithoutTheOptionNothingIsTouched) {
  {
    RawDb db(file);
    db.Exec("CREATE TABLE t (x INTEGER);");
  }
  TUniConnection conn;
  Connect(conn, false);
  TUniQuery q(&conn);
  q.SetSQL("PRAGMA journal_mode");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString(), "delete");
  q.Close();
  conn.Close();
  EXPECT_EQ(JournalMode(file), "delete");
}

// What a second connection sees at each step of a load: nothing of an open
// transaction, everything of a committed one, with or without LoadSync.
TEST_F(SqliteLoadSyncTest, CommitsSeenFromASecondConnectionAreUnchanged) {
  auto observe = [&](bool loadSync) {
    std::filesystem::remove(file);
    {
      RawDb db(file);
      db.Exec("CREATE TABLE t (x INTEGER);");
    }
    std::vector<std::string> seen;
    {
      TUniConnection conn;
      Connect(conn, loadSync);
      RawDb other(file);
      TUniQuery q(&conn);
      q.SetSQL("INSERT INTO t VALUES (1)");
      for (int batch = 0; batch < 3; ++batch) {
        conn.StartTransaction();
        for (int r = 0; r < 2; ++r) {
          q.Execute();
          seen.push_back(other.One("SELECT count(*) FROM t"));
        }
        conn.Commit();
        seen.push_back(other.One("SELECT count(*) FROM t"));
      }
      conn.StartTransaction();
      q.Execute();
      conn.Rollback();
      seen.push_back(other.One("SELECT count(*) FROM t"));
    }  // the observer lets go of the file first, then the writer closes
    seen.push_back(JournalMode(file));
    return seen;
  };
  const std::vector<std::string> full = observe(false);
  EXPECT_EQ(full, (std::vector<std::string>{"0", "0", "2", "2", "2", "4", "4", "4", "6", "6", "delete"}));
  EXPECT_EQ(observe(true), full);
}

// Another connection that keeps the file open past the end of the load: the
// file cannot leave write-ahead logging then; it stays readable, nothing is
// lost, and a warning line says why.
TEST_F(SqliteLoadSyncTest, AFileStillOpenElsewhereStaysInWriteAheadLogMode) {
  {
    RawDb db(file);
    db.Exec("CREATE TABLE t (x INTEGER);");
  }
  TMemoryLogAppender log(llDebug, 0);
  GlobalLogger().AddAppender(&log);
  {
    TUniConnection conn;
    Connect(conn, true);
    TUniQuery q(&conn);
    q.SetSQL("INSERT INTO t VALUES (7)");
    q.Execute();
    // Opened once the load writes (in write-ahead-log mode from its first
    // write on), and kept open past the end of the load.
    RawDb other(file);
    EXPECT_EQ(other.One("SELECT count(*) FROM t"), "1");
    conn.Close();
    EXPECT_EQ(other.One("SELECT sum(x) FROM t"), "7");
  }
  GlobalLogger().RemoveAppender(&log);
  ASSERT_EQ(log.Lines.size(), 1u);
  EXPECT_NE(log.Lines[0].find(std::string(sqlite_uni_msg::kJournalNotRestored) + file), std::string::npos)
      << log.Lines[0];
  EXPECT_EQ(JournalMode(file), "wal");
  RawDb db(file);
  EXPECT_EQ(db.One("SELECT sum(x) FROM t"), "7");
}

// The writer reports a commit, then is killed with SIGKILL before it closes
// anything: every reported commit is in the file, the open transaction not.
TEST_F(SqliteLoadSyncTest, ReportedCommitsSurviveAKillOfTheProcess) {
  {
    RawDb db(file);
    db.Exec("CREATE TABLE t (x INTEGER);");
  }
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    TUniConnection conn;
    conn.SetKind(SqliteKind());
    conn.Database = file;
    conn.SpecificOptions.SetValue("LoadSync", "True");
    conn.Connect();
    TUniQuery q(&conn);
    q.SetSQL("INSERT INTO t VALUES (1)");
    for (int batch = 0; batch < 5; ++batch) {
      conn.StartTransaction();
      for (int r = 0; r < 100; ++r) q.Execute();
      conn.Commit();
    }
    conn.StartTransaction();
    for (int r = 0; r < 50; ++r) q.Execute();  // never committed
    const char done = 'c';
    if (write(pipeFds[1], &done, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(pipeFds[1]);
  char got = 0;
  ASSERT_EQ(read(pipeFds[0], &got, 1), 1);
  close(pipeFds[0]);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  RawDb db(file);
  EXPECT_EQ(db.One("SELECT count(*) FROM t"), "500");
  EXPECT_EQ(db.One("PRAGMA integrity_check"), "ok");
}

// Load targets (logons that may create their file) get LoadSync unless
// config.ini keeps full syncs; other logons never do.
TEST_F(SqliteLoadSyncTest, TargetLogonsChooseTheSyncFromConfig) {
  {
    RawDb db(file);
    db.Exec("CREATE TABLE t (x INTEGER);");
  }
  const std::string session = dir.File("s.uld");
  TSqliteDBLogonOption o;
  o.Database = file;
  o.SaveToIni(session, "TargetDB");
  struct Case {
    const char* setting;  // config.ini [DBImport] SqliteTargetSync, nullptr: absent
    bool target;
    std::string mode;  // during the load
  };
  for (const Case& c : {Case{nullptr, true, "wal"}, Case{"normal", true, "wal"}, Case{"Full", true, "delete"},
                        Case{nullptr, false, "delete"}}) {
    SCOPED_TRACE(std::string(c.setting ? c.setting : "-") + (c.target ? " target" : " source"));
    auto config = std::make_shared<TAppConfig>();
    if (c.setting) config->SetValue(kSqliteTargetSyncSection, kSqliteTargetSyncKey, c.setting);
    const auto sqlite = NewSqliteKind(config);
    TDBLogon logon(*sqlite);
    logon.CreateMissingDatabase = c.target;
    ASSERT_TRUE(logon.LogonFromIni(session, "TargetDB"));
    TUniQuery q(logon.GetConnection());
    q.SetSQL("PRAGMA journal_mode");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), c.mode);
    q.Close();
    logon.Disconnect();
    EXPECT_EQ(JournalMode(file), "delete");
  }
}

}  // namespace
}  // namespace qm
