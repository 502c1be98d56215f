// The command line's sessions: real session files opened through the
// session object factory and run from an SQLite source into an SQLite
// target, with the log file and the terminal progress line.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "app/CmdLineSessions.h"
#include "kinds/sqlite/SqliteKind.h"
#include "engine/SessionExecutor.h"
#include "factory/DBObjectFactory.h"
#include "session/SessionObjectFactory.h"
#include "session/SessionSides.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

// Runs one or more semicolon-separated statements on the SQLite file at path, which sqlite3_open
// creates when it is missing. The error text is copied before sqlite3_free so the last assertion
// can still print it after the handle is closed. A failing ASSERT here returns only from this
// helper, not from the calling test.
void Exec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  const std::string message = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Each row gives the executor's failed and partly-loaded item descriptions and the outcome
// OutcomeOf must derive. No failures gives Succeeded, and failures that all appear among the
// partly items give Partly. One failure outside that list gives Failed, and so does a run that did
// not execute, whatever the lists hold. The last row shows partly entries are matched one per
// failure: two failed "t" items against one partly "t" still give Failed.
TEST(CmdLineSessionOutcome, RealFailuresOutrankRejectedRows) {
  struct Case {
    bool executed;
    std::vector<std::string> failed, partly;
    TRunOutcome outcome;
  } cases[] = {
      {true, {}, {}, TRunOutcome::Succeeded},
      {true, {"a"}, {"a"}, TRunOutcome::Partly},
      {true, {"a", "Item on index: 1"}, {"a"}, TRunOutcome::Failed},
      {true, {"b"}, {}, TRunOutcome::Failed},
      {false, {}, {}, TRunOutcome::Failed},
      // The same description twice: one ended Partly, the other failed.
      {true, {"t", "t"}, {"t"}, TRunOutcome::Failed},
  };
  for (const auto& c : cases) {
    TConvertSessionExecutor executor;
    executor.FailedItems = c.failed;
    executor.PartlyItems = c.partly;
    EXPECT_EQ(TCmdLineConvertSession::OutcomeOf(c.executed, executor), c.outcome)
        << testing::PrintToString(c.failed) << " executed=" << c.executed;
  }
}

// The source holds four orders, one with a null customer, and the target's ORDERS forbids a null
// or empty CUSTOMER, so a full run loads 3 of 4 rows and rejects one.
class CmdLineSessions : public testing::Test {
 protected:
  void SetUp() override {
    source = dir.File("source.db");
    target = dir.File("target.db");
    Exec(source, "create table orders(id integer, customer text);"
                 "insert into orders values (1, 'a'), (2, 'b'), (3, null), (4, 'd');");
    Exec(target, "create table ORDERS(ID integer, CUSTOMER text not null check (length(CUSTOMER) > 0));");
    // Database must be set before Connect, and the convert factories are handed these connections
    // only after both are open.
    for (auto* side : {&sourceDB, &targetDB}) {
      side->GetConnection()->Database = side == &sourceDB ? source : target;
      side->GetConnection()->Connect();
    }
    sourceConvert.SetConnection(sourceDB.GetConnection());
    targetConvert.SetConnection(targetDB.GetConnection());
  }
  TSessionSides Sides() { return {&sourceDB, &sourceConvert, &targetDB, &targetConvert}; }

  // Writes a CRLF session file that maps id and customer into ORDERS. Only SourceTable varies, so
  // a table the source lacks makes the single item fail. LogFile stays empty, and each test gives
  // the log path through the run context.
  std::string Session(const std::string& table) {
    const std::string path = dir.File(table + ".uld");
    test::WriteFileBytes(path,
                         "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\n"
                         "SourceStoreType=\r\nColumns=1|2\r\nSelectedColumnNames=id|customer\r\nMapColumns=1\r\n"
                         "SourceSchema=\r\nShowViews=0\r\nSourceTable=" + table + "\r\nDestSchema=\r\n"
                         "DestTable=ORDERS\r\nLoadType=0\r\nSaveToSqlFile=\r\nSqlToSqlEncoding=\r\n"
                         "DestFields=ID;INTEGER;;|CUSTOMER;TEXT;;\r\nLoadRowsType=All\r\nLoadRows=0\r\n"
                         "SkipRows=0\r\nErrorsToAllow=50\r\nLogFile=\r\n");
    return path;
  }

  // Members are built in declaration order and destroyed in reverse, so the factories and their
  // connections go away before dir and home do.
  test::ScopedHome home;
  test::TempDir dir;
  std::string source, target;
  TDBObjectFactory sourceDB{SqliteKind()}, targetDB{SqliteKind()};
  TDBConvertObjectFactory sourceConvert, targetConvert;
  TDBToDBSessionObjectFactory factory;
};

// Session files are recognised by a lower-case .uld only. The same log receives both runs.
// Standard error stays empty unless a live line is attached, and the progress text must never
// reach the log.
TEST_F(CmdLineSessions, RunWritesTheLogAndDrawsProgressOnlyOnTheTerminal) {
  TCmdLineSessionAdapter adapter(factory);
  EXPECT_TRUE(adapter.IsSessionFile("x.uld"));
  EXPECT_FALSE(adapter.IsSessionFile("x.ULD"));
  const std::string log = dir.File("run.log");
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal);
    auto session = adapter.OpenSession(Session("orders"), Sides());
    ASSERT_NE(session, nullptr);
    TCmdLineRunContext context;
    context.LogFile = log;
    context.ShowProgress = terminal;
    TLiveLine live;
    live.SetStream(&std::cerr);
    // The live line always writes to standard error, but the run sees it only when terminal is
    // true.
    if (terminal) context.LiveLine = &live;
    testing::internal::CaptureStderr();
    const TRunOutcome outcome = session->Execute(context);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(outcome, TRunOutcome::Partly) << "the NULL customer breaks the target's rule";
    if (terminal) {
      // Three of the four orders loaded gives "3/4 rows", and the null customer gives "1
      // rejected".
      EXPECT_NE(err.find("\rorders  3/4 rows  "), std::string::npos) << err;
      EXPECT_NE(err.find("  1 rejected\n"), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
  }
  const std::string text = test::ReadFileBytes(log);
  EXPECT_NE(text.find("] 3 records    Elapsed: "), std::string::npos) << text;
  EXPECT_EQ(text.find("rows/s"), std::string::npos) << "the progress line never reaches the log";
}

TEST_F(CmdLineSessions, AnItemThatFailsMakesTheRunFail) {
  TCmdLineSessionAdapter adapter(factory);
  auto session = adapter.OpenSession(Session("no_such_table"), Sides());
  ASSERT_NE(session, nullptr);
  TCmdLineRunContext context;
  context.LogFile = dir.File("run.log");
  EXPECT_EQ(session->Execute(context), TRunOutcome::Failed);
  EXPECT_NE(test::ReadFileBytes(context.LogFile).find("] Convert Failed\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qm
