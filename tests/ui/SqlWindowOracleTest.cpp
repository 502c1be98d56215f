// The SQL window on an Oracle connection (the stand-in client): the
// connection cannot call back during a statement, so the window makes its
// database calls on a worker, keeps answering, takes no commands for other
// windows meanwhile, and stops a call through the connection's Interrupt.
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include "kinds/oracle/OciLoader.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/sqlite/SqliteKind.h"
#include "kinds/oracle/FakeClient.h"
#include "platform/Config.h"
#include "support/DialogRecorder.h"
#include "support/OracleGrammar.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"
#include "ui/GridModel.h"
#include "ui/SqlWindow.h"
#include "ui/SqlWindowMessages.h"
#include "access/UniConnection.h"

namespace qm {
namespace {

const QString kCancelled = "ORA-01013: user requested cancel of current operation";

class OracleSqlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    oci::ResetOciClientForTesting();
    fake.Reset();
    std::string rows = "N:NUMBER|LABEL:VARCHAR2";
    for (int n = 1; n <= 600; ++n) rows += "\n" + std::to_string(n) + "|row " + std::to_string(n);
    fake.AddQuery("from big", rows);
    fake.AddQuery("quernmill_count", "C:NUMBER\n600");
    conn.SetKind(*fakeOracle);
    conn.Username = "scott";
    conn.Password = "tiger";
    conn.Database = "XE";
    conn.Connect();
    form.SetConnection("Oracle", &conn);
    form.SetPumpInterval(0);
  }
  void TearDown() override {
    watchdog.reset();
    fake.Release();
    form.SetConnection(std::string(), nullptr);
    conn.Close();
    oci::ResetOciClientForTesting();
  }
  QStringList Info() const { return form.Info()->toPlainText().split('\n'); }
  QString InfoColour() const { return form.Info()->palette().color(QPalette::Text).name(); }
  // Calls stop once the stand-in client holds a call (checked on every
  // tick of a timer, which also shows that the window answers).
  void WhenHanging(std::function<void()> stop) {
    QObject::connect(&ticker, &QTimer::timeout, [this, stop] {
      ++ticks;
      runningOnTicks = runningOnTicks && form.IsRunning();
      if (!stopped && fake.WaitBlocked(0)) {
        stopped = true;
        stop();
      }
    });
    ticker.start(5);
  }

  test::ScopedHome home;
  test::TDialogRecorder dialogs;
  test::FakeClient fake{QM_FAKE_CLIENT};
  const std::unique_ptr<DatabaseKind> fakeOracle = NewOracleKind(fake.Config());
  TUniConnection conn;
  TSqlForm form;
  QTimer ticker;
  int ticks = 0;
  bool runningOnTicks = true;
  bool stopped = false;
  // A hanging call that is never stopped is let go after a while (the
  // test then fails instead of hanging).
  std::unique_ptr<test::ReleaseWatchdog> watchdog = std::make_unique<test::ReleaseWatchdog>(fake);
};

// A query that would not end: the window answers meanwhile, other windows
// take no clicks, Cancel (its button) or Esc stops it with the server's
// message in red, and the next run works.
TEST_F(OracleSqlWindow, ALongQueryIsCancelledWhileTheWindowAnswers) {
  QPushButton elsewhere("Elsewhere");
  elsewhere.show();
  int elsewhereClicks = 0;
  QObject::connect(&elsewhere, &QPushButton::clicked, [&] { ++elsewhereClicks; });
  const std::vector<std::pair<const char*, std::function<void()>>> stops = {
      {"the Cancel button", [&] { QTest::mouseClick(form.findChild<QToolButton*>("btnCancel"), Qt::LeftButton); }},
      {"Esc", [&] { QTest::keyClick(&form, Qt::Key_Escape); }},
  };
  for (const auto& [how, stop] : stops) {
    SCOPED_TRACE(how);
    ticks = 0;
    stopped = false;
    fake.BlockNext("select n, label from big");
    WhenHanging([&, stop = stop] {
      QTest::mouseClick(&elsewhere, Qt::LeftButton);  // refused while the query runs
      EXPECT_FALSE(form.close());
      stop();
    });
    form.Editor()->setText("select n, label from big");
    form.Run();
    ticker.stop();
    QObject::disconnect(&ticker, nullptr, nullptr, nullptr);
    EXPECT_TRUE(stopped);
    EXPECT_GE(ticks, 1);
    EXPECT_TRUE(runningOnTicks);
    EXPECT_EQ(elsewhereClicks, 0);
    EXPECT_FALSE(form.IsRunning());
    EXPECT_FALSE(form.GridShown());
    EXPECT_EQ(Info()[0], kCancelled);
    EXPECT_EQ(InfoColour(), QColor(Qt::red).name());
    EXPECT_TRUE(form.findChild<QAction*>("actRunSql")->isEnabled());
    EXPECT_NE(fake.Log().find("OCIBreak"), std::string::npos);
  }

  // Input reaches other windows again, and the window runs the next query.
  QTest::mouseClick(&elsewhere, Qt::LeftButton);
  EXPECT_EQ(elsewhereClicks, 1);
  form.Editor()->setText("select n, label from big");
  form.Run();
  ASSERT_TRUE(form.GridShown()) << form.Info()->toPlainText().toStdString();
  EXPECT_TRUE(form.StatusText().startsWith("600 record(s)")) << form.StatusText().toStdString();
  EXPECT_EQ(std::string(form.GridModel()->CellText(0, 1)), "row 1");
}

// A statement of a script is stopped the same way; the script ends there
// with the message in red, and its reports reached the window on the way.
TEST_F(OracleSqlWindow, AScriptStatementIsCancelledAndTheScriptStops) {
  fake.BlockNext("delete from big where n > 1");
  WhenHanging([&] { form.Cancel(); });
  form.Editor()->setText("delete from big where n = 1;\ndelete from big where n > 1;\ndelete from big where n > 2;");
  form.Run();
  ticker.stop();
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(runningOnTicks);
  EXPECT_FALSE(form.IsRunning());
  const QStringList info = Info();
  EXPECT_EQ(info[0], kCancelled) << form.Info()->toPlainText().toStdString();
  EXPECT_EQ(InfoColour(), QColor(Qt::red).name());
  const std::string log = fake.Log();
  EXPECT_NE(log.find("sql=delete from big where n = 1"), std::string::npos);
  EXPECT_EQ(log.find("n > 2"), std::string::npos) << log;

  form.Editor()->setText("select n, label from big");
  form.Run();
  EXPECT_TRUE(form.GridShown());
}

// Reading the next rows as the grid is scrolled runs on the worker too: the
// window answers, and a Cancel ends the result with the server's message.
TEST_F(OracleSqlWindow, ReadingMoreRowsCanBeCancelled) {
  form.Editor()->setText("select n, label from big");
  form.Run();
  ASSERT_TRUE(form.GridShown());
  TQueryGridModel& m = *form.GridModel();
  ASSERT_EQ(m.rowCount(), TQueryGridModel::kFetchBlock);
  fake.BlockNext("@fetch");
  WhenHanging([&] { form.Cancel(); });
  m.fetchMore();
  ticker.stop();
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(runningOnTicks);
  EXPECT_FALSE(form.IsRunning());
  EXPECT_FALSE(m.canFetchMore());
  EXPECT_EQ(Info()[0], kCancelled);
  // The rows read before the cancelled one stay.
  EXPECT_GE(m.rowCount(), TQueryGridModel::kFetchBlock);
  EXPECT_EQ(std::string(m.CellText(255, 1)), "row 256");
}

// The program quitting while a call hangs does not wait for ever: the call
// is interrupted and the window's run ends.
TEST_F(OracleSqlWindow, QuittingWhileAQueryHangsInterruptsIt) {
  fake.BlockNext("select n, label from big");
  WhenHanging([] { QCoreApplication::exit(0); });
  form.Editor()->setText("select n, label from big");
  bool ran = false;
  QTimer::singleShot(0, [&] {
    form.Run();
    ran = true;
  });
  QCoreApplication::exec();
  ticker.stop();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(form.IsRunning());
  EXPECT_EQ(Info()[0], kCancelled);
}

// The window shows the same on both kinds: a query's rows, record count,
// first block and seconds; a failing statement's message lines in red; a
// script's affected rows.
TEST_F(OracleSqlWindow, ResultsErrorsAndCountsAreTheSameAsOnSqlite) {
  test::TempDir dir;
  const std::string path = dir.File("big.db");
  test::SqliteFile(path).Exec(
      "create table big(n integer, label text);"
      "insert into big with recursive c(n) as (select 1 union all select n + 1 from c where n < 600) "
      "select n, 'row ' || n from c;");
  TUniConnection lite;
  lite.SetKind(SqliteKind());
  lite.Database = path;
  lite.Connect();
  TSqlForm twin;
  twin.SetConnection("Sqlite", &lite);
  fake.AddError("from nosuch", 942, "ORA-00942: table or view does not exist");
  auto run = [](TSqlForm& w, const char* sql) {
    w.Editor()->setText(sql);
    w.Run();
    return w.Info()->toPlainText().split('\n');
  };

  for (TSqlForm* w : {&form, &twin}) {
    run(*w, "select n, label from big");
    ASSERT_TRUE(w->GridShown()) << w->Info()->toPlainText().toStdString();
    EXPECT_TRUE(w->StatusText().startsWith("600 record(s)  ")) << w->StatusText().toStdString();
    EXPECT_TRUE(w->StatusText().endsWith(" second(s)")) << w->StatusText().toStdString();
    TQueryGridModel& m = *w->GridModel();
    EXPECT_EQ(m.rowCount(), TQueryGridModel::kFetchBlock);
    EXPECT_EQ(m.FieldName(1).toLower(), "label");
    EXPECT_EQ(std::string(m.CellText(0, 0)), "1");
    EXPECT_EQ(std::string(m.CellText(255, 1)), "row 256");
    EXPECT_TRUE(m.FetchAll());
    EXPECT_EQ(m.rowCount(), 600);
    EXPECT_EQ(std::string(m.CellText(599, 1)), "row 600");
  }

  const QStringList oracleError = run(form, "select n from nosuch");
  const QStringList sqliteError = run(twin, "select n from nosuch");
  ASSERT_EQ(oracleError.size(), 3) << oracleError.join('|').toStdString();
  ASSERT_EQ(sqliteError.size(), 3) << sqliteError.join('|').toStdString();
  EXPECT_EQ(oracleError[0], "ORA-00942: table or view does not exist");
  EXPECT_EQ(sqliteError[0], "no such table: nosuch");
  for (const QStringList& lines : {oracleError, sqliteError}) {
    EXPECT_EQ(lines[1], "0 Affected");
    EXPECT_TRUE(lines[2].endsWith(" seconds. ")) << lines[2].toStdString();
  }
  for (TSqlForm* w : {&form, &twin}) {
    EXPECT_FALSE(w->GridShown());
    EXPECT_EQ(w->Info()->palette().color(QPalette::Text).name(), QColor(Qt::red).name());
  }

  for (TSqlForm* w : {&form, &twin}) {
    const QStringList info = run(*w, "delete from big where n = 1;\ndelete from big where n = 2;");
    ASSERT_EQ(info.size(), 2) << info.join('|').toStdString();
    EXPECT_EQ(info[0], "2 Affected");
    EXPECT_TRUE(info[1].endsWith(" seconds. ")) << info[1].toStdString();
  }
  twin.SetConnection(std::string(), nullptr);
}

// A row of an Oracle table edited in the grid is written by its primary key
// in a transaction of its own.
TEST_F(OracleSqlWindow, AnEditedRowIsWrittenByItsKeyAndCommitted) {
  fake.AddQuery("from emp", "EMPNO:NUMBER|ENAME:VARCHAR2|SAL:NUMBER\n7369|SMITH|800\n7499|ALLEN|1600");
  fake.AddQuery("ALL_TAB_COLUMNS WHERE",
                "COLUMN_NAME:VARCHAR2|DATA_TYPE:VARCHAR2|CHAR_LENGTH:NUMBER|DATA_PRECISION:NUMBER|DATA_SCALE:NUMBER|"
                "NULLABLE:VARCHAR2|DATA_DEFAULT:VARCHAR2\n"
                "EMPNO|NUMBER|0|4|0|N|\\N\nENAME|VARCHAR2|10|\\N|\\N|Y|\\N\nSAL|NUMBER|0|7|2|Y|\\N");
  fake.AddQuery("all_ind_columns", "COLUMN_NAME:VARCHAR2|INDEX_NAME:VARCHAR2|UNIQUENESS:VARCHAR2\nEMPNO|PK_EMP|UNIQUE");
  fake.AddQuery("all_cons_columns", "COLUMN_NAME:VARCHAR2\nEMPNO");
  form.Editor()->setText("select empno, ename, sal from emp");
  form.Run();
  ASSERT_TRUE(form.GridShown()) << Info().join('\n').toStdString();
  ASSERT_EQ(form.ReadOnlyReason(), "");
  TQueryGridModel& m = *form.GridModel();
  form.Grid()->setCurrentIndex(m.index(1, 2));
  ASSERT_TRUE(m.setData(m.index(1, 2), "1700"));
  EXPECT_TRUE(form.Post()) << Info().join('\n').toStdString();
  const std::string log = fake.Log();
  const size_t update = log.find("sql=UPDATE \"EMP\" SET \"SAL\" = :v0 WHERE \"EMPNO\" = :k0");
  ASSERT_NE(update, std::string::npos) << log;
  EXPECT_NE(log.find("OCITransCommit", update), std::string::npos);
  EXPECT_EQ(m.data(m.index(1, 2)).toString(), "1700");
}

// A row added in the grid is inserted in a transaction of its own and read
// back by its key, so the values the server filled in show.
TEST_F(OracleSqlWindow, AnInsertedRowIsCommittedAndReadBackByItsKey) {
  fake.AddQuery("from emp", "EMPNO:NUMBER|ENAME:VARCHAR2|SAL:NUMBER\n7369|SMITH|800\n7499|ALLEN|1600");
  fake.AddQuery("ALL_TAB_COLUMNS WHERE",
                "COLUMN_NAME:VARCHAR2|DATA_TYPE:VARCHAR2|CHAR_LENGTH:NUMBER|DATA_PRECISION:NUMBER|DATA_SCALE:NUMBER|"
                "NULLABLE:VARCHAR2|DATA_DEFAULT:VARCHAR2\n"
                "EMPNO|NUMBER|0|4|0|N|\\N\nENAME|VARCHAR2|10|\\N|\\N|Y|\\N\nSAL|NUMBER|0|7|2|Y|950");
  fake.AddQuery("all_ind_columns", "COLUMN_NAME:VARCHAR2|INDEX_NAME:VARCHAR2|UNIQUENESS:VARCHAR2\nEMPNO|PK_EMP|UNIQUE");
  fake.AddQuery("all_cons_columns", "COLUMN_NAME:VARCHAR2\nEMPNO");
  fake.AddQuery("FROM \"EMP\" WHERE", "EMPNO:NUMBER|ENAME:VARCHAR2|SAL:NUMBER\n7900|JAMES|950");
  form.Editor()->setText("select empno, ename, sal from emp");
  form.Run();
  ASSERT_TRUE(form.GridShown()) << Info().join('\n').toStdString();
  ASSERT_EQ(form.ReadOnlyReason(), "");
  TQueryGridModel& m = *form.GridModel();
  ASSERT_TRUE(form.InsertRow());
  ASSERT_EQ(m.rowCount(), 3);
  ASSERT_TRUE(m.setData(m.index(2, 0), "7900"));
  ASSERT_TRUE(m.setData(m.index(2, 1), "JAMES"));
  EXPECT_TRUE(form.Post()) << Info().join('\n').toStdString();
  const std::string log = fake.Log();
  const std::string insert = "INSERT INTO \"EMP\" (\"EMPNO\", \"ENAME\") VALUES (:v0, :v1)";
  const std::string readBack = "SELECT \"EMPNO\", \"ENAME\", \"SAL\" FROM \"EMP\" WHERE \"EMPNO\" = :k0";
  const size_t at = log.find("sql=" + insert);
  ASSERT_NE(at, std::string::npos) << log;
  const size_t commit = log.find("OCITransCommit", at);
  EXPECT_NE(commit, std::string::npos) << log;
  EXPECT_NE(log.find("sql=" + readBack, commit), std::string::npos) << log;
  EXPECT_EQ(m.data(m.index(2, 2)).toString(), "950") << "the server's default shows";
  EXPECT_EQ(m.PendingRow(), -1);
  ASSERT_EQ(test::OracleGrammarMissing(), "");
  test::TempDir dir;
  int rc = 0;
  const std::string report = test::RunOracleGrammar({insert, readBack}, dir.Path(), rc);
  EXPECT_EQ(rc, 0) << report;

  // Without the key among the values the row cannot be found again: the
  // values as typed stay, and the status bar says so.
  ASSERT_TRUE(form.InsertRow());
  ASSERT_TRUE(m.setData(m.index(3, 1), "KING"));
  EXPECT_TRUE(form.Post()) << Info().join('\n').toStdString();
  EXPECT_NE(fake.Log().find("sql=INSERT INTO \"EMP\" (\"ENAME\") VALUES (:v0)"), std::string::npos);
  EXPECT_EQ(form.StatusText(), sqlwin::kInsertedAsEntered);
  EXPECT_EQ(m.data(m.index(3, 1)).toString(), "KING");
  EXPECT_EQ(m.data(m.index(3, 2)).toString(), TQueryGridModel::kNullMark);
}

}  // namespace
}  // namespace qm
