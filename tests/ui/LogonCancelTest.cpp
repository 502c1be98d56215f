// Stopping a connect from the logon window: an Oracle server that does not
// answer (the stand-in client hangs the attach or the logon) is abandoned
// with Cancel, nothing of it is remembered, the main window stays logged
// off, and the program never waits for ever on the connect's worker.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "kinds/oracle/OciLoader.h"
#include "kinds/oracle/FakeClient.h"
#include "platform/Config.h"
#include "ui/DBToDBLogonForm.h"
#include "ui/MainForm.h"
#include "ui/UiFixture.h"
#include "ui/UiMessages.h"
#include "wizard/QtText.h"
#include "kinds/sqlite/SqliteKind.h"
#include "kinds/oracle/OracleKind.h"

namespace qm::test {
namespace {

TLogonFormBase* FormOf(TDBObjectFactory& f) {
  return dynamic_cast<TLogonFormBase*>(f.GetLogon()->GetLogonForm());
}

class LogonCancel : public UiTest {
 protected:
  LogonCancel() {
    oci::ResetOciClientForTesting();
    fake.Reset();
  }
  ~LogonCancel() override {
    watchdog.reset();
    fake.Release();
    oci::ResetOciClientForTesting();
  }
  static void FillOracle(TLogonFormBase* form) {
    form->findChild<QLineEdit*>("edtUsername")->setText("scott");
    form->findChild<QLineEdit*>("edtPassword")->setText("tiger");
    form->findChild<QComboBox*>("cbbAliases")->setEditText("ORCL");
  }
  // Calls stop once the stand-in client holds a call; counts the timer's
  // turns, which only come while the window answers.
  void WhenHanging(std::function<void()> stop) {
    QObject::connect(&ticker, &QTimer::timeout, [this, stop] {
      ++ticks;
      if (!stopped && fake.WaitBlocked(0)) {
        stopped = true;
        stop();
      }
    });
    ticker.start(5);
  }
  static bool Remembered(TDBObjectFactory& f) {
    std::vector<std::string> names;
    f.GetLogon()->GetLogonOption()->GetRecentLogons(names);
    return !names.empty() || !f.GetLogon()->GetLogonOption()->GetLastLogon(uimsg::kRoleDest).empty();
  }
  // Lets the window work until done() or a few seconds passed.
  static bool ProcessUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

  FakeClient fake{QM_FAKE_CLIENT};
  // Oracle logons reach the stand-in client.
  const std::unique_ptr<DatabaseKind> fakeOracle = NewOracleKind(fake.Config());
  QTimer ticker;
  int ticks = 0;
  bool stopped = false;
  // A hanging call that is never stopped is let go after a while (the
  // test then fails instead of hanging).
  std::unique_ptr<ReleaseWatchdog> watchdog = std::make_unique<ReleaseWatchdog>(fake);
};

// The logon window's Cancel stops a target connect that hangs while
// attaching or logging on; a second Cancel closes the window, the main
// window stays logged off, nothing is remembered, and the next connect
// works.
TEST_F(LogonCancel, CancelStopsAHangingConnectAndTheMainWindowStaysLoggedOff) {
  for (const char* hang : {"@attach", "@logon"}) {
    SCOPED_TRACE(hang);
    ScopedHome caseHome;  // nothing remembered from the case before
    TDBObjectFactory source(SqliteKind()), oracle(*fakeOracle), sqliteTarget(SqliteKind());
    TMainForm main(&source, {&oracle, &sqliteTarget});
    ConnectSqlite(source, MakeDb(std::string(hang + 1) + ".db", "create table A(x);"));
    TDBToDBLogonForm* window = main.LogonForm();
    TLogonFormBase* form = FormOf(oracle);
    FillOracle(form);
    auto* cancel = window->findChild<QPushButton*>("btCancel");
    fake.Reset();
    fake.BlockNext(hang);
    ticks = 0;
    stopped = false;
    WhenHanging([&] {
      EXPECT_TRUE(cancel->isEnabled());
      QTest::mouseClick(cancel, Qt::LeftButton);
    });
    QString statusAfterCancel;
    bool windowOpenAfterCancel = false;
    WhenModal([&](QWidget*) {
      QTest::mouseClick(form->findChild<QPushButton*>("btnConnect"), Qt::LeftButton);
      ticker.stop();
      QObject::disconnect(&ticker, nullptr, nullptr, nullptr);
      statusAfterCancel = form->findChild<QLabel*>("lblConnect")->text();
      windowOpenAfterCancel = window->isVisible();
      QTest::mouseClick(cancel, Qt::LeftButton);  // nothing connects now: closes
    });
    EXPECT_FALSE(main.Logon());
    EXPECT_TRUE(stopped);
    EXPECT_GE(ticks, 1);
    EXPECT_EQ(statusAfterCancel, uimsg::kNotConnected);
    EXPECT_TRUE(windowOpenAfterCancel);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(oracle.GetLogon()->IsConnected());
    EXPECT_FALSE(main.findChild<QAction*>("actLogoff")->isEnabled());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << ToStdString(dialogs.messages.join("|"));
    EXPECT_FALSE(Remembered(oracle));
    EXPECT_NE(fake.Log().find("OCIBreak type=8"), std::string::npos) << fake.Log();

    // Once the stopped connect's worker has ended, a later connect of that
    // side works and is remembered.
    ASSERT_TRUE(ProcessUntil([&] { return !form->ConnectWorkerRunning(); }));
    EXPECT_TRUE(form->ConnectClicked()) << ToStdString(dialogs.messages.join("|"));
    EXPECT_EQ(form->findChild<QLabel*>("lblConnect")->text(), uimsg::kConnected);
    EXPECT_TRUE(Remembered(oracle));
    oracle.GetLogon()->Disconnect();
  }
}

// A connect the break does not reach: Cancel returns at once all the same;
// while its worker still runs the side counts as not connected and no
// second connect starts; when the connect succeeds after all it is closed
// again and not remembered.
TEST_F(LogonCancel, AConnectThatSucceedsAfterTheCancelIsClosedAgain) {
  TDBObjectFactory oracle(*fakeOracle);
  TLogonFormBase* form = FormOf(oracle);
  form->SetRole(uimsg::kRoleDest);
  form->ApplyUseMode(TFormUseMode::fumMultiLogon);
  FillOracle(form);
  fake.BlockNext("!@logon");
  WhenHanging([&] { form->CancelConnect(); });
  EXPECT_FALSE(form->ConnectClicked());
  ticker.stop();
  EXPECT_TRUE(stopped);
  EXPECT_EQ(form->findChild<QLabel*>("lblConnect")->text(), uimsg::kNotConnected);
  EXPECT_TRUE(form->ConnectWorkerRunning());
  EXPECT_FALSE(form->findChild<QPushButton*>("btnConnect")->isEnabled());
  EXPECT_FALSE(form->ConnectClicked());  // one worker per connection
  EXPECT_EQ(fake.Log().find("OCIServerAttach"), fake.Log().rfind("OCIServerAttach"));

  fake.Release();
  ASSERT_TRUE(ProcessUntil([&] { return !form->ConnectWorkerRunning(); }));
  EXPECT_FALSE(oracle.GetConnection()->Connected());
  EXPECT_NE(fake.Log().find("OCISessionEnd"), std::string::npos);
  EXPECT_FALSE(Remembered(oracle));
  EXPECT_EQ(form->findChild<QLabel*>("lblConnect")->text(), uimsg::kNotConnected);
  EXPECT_TRUE(form->findChild<QPushButton*>("btnConnect")->isEnabled());
  EXPECT_TRUE(dialogs.messages.isEmpty());

  EXPECT_TRUE(form->ConnectClicked());
  EXPECT_TRUE(Remembered(oracle));
  oracle.GetLogon()->Disconnect();
}

// The program ends while a connect hangs: waiting stops when the event
// processing ends, and the logon's end interrupts and joins the worker
// (here it ends only when released, shortly after).
TEST_F(LogonCancel, TheProgramEndingWhileAConnectHangsWaitsForTheWorkerOnly) {
  std::thread releaser;
  {
    TDBObjectFactory oracle(*fakeOracle);
    TLogonFormBase* form = FormOf(oracle);
    form->SetRole(uimsg::kRoleDest);
    FillOracle(form);
    fake.BlockNext("@attach");
    WhenHanging([] { QCoreApplication::exit(0); });
    bool returned = false;
    QTimer::singleShot(0, [&] {
      EXPECT_FALSE(form->ConnectClicked());
      returned = true;
    });
    QCoreApplication::exec();
    ticker.stop();
    EXPECT_TRUE(returned);
    EXPECT_NE(fake.Log().find("OCIBreak"), std::string::npos);

    // Again with a connect the break does not reach, and the logon ending
    // while it still runs.
    ASSERT_TRUE(ProcessUntil([&] { return !form->ConnectWorkerRunning(); }));
    fake.BlockNext("!@logon");
    stopped = false;
    QObject::disconnect(&ticker, nullptr, nullptr, nullptr);
    WhenHanging([&] { form->CancelConnect(); });
    EXPECT_FALSE(form->ConnectClicked());
    ticker.stop();
    EXPECT_TRUE(form->ConnectWorkerRunning());
    releaser = std::thread([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      fake.Release();
    });
    // oracle (and its logon dialog) ends here: the worker is joined first.
  }
  releaser.join();
  EXPECT_EQ(fake.LiveHandles(), 0);
}

}  // namespace
}  // namespace qm::test
