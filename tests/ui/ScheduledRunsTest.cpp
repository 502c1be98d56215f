// The scheduled runs window against a stand-in crontab on PATH: a run made
// in the window lands in the crontab, is listed with its last run, can be
// disabled and deleted; the crontab's other lines are shown and never
// changed; a crontab that refuses is a message.
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>

#include "schedule/Messages.h"
#include "schedule/ScheduledRun.h"
#include "support/StandInCrontab.h"
#include "ui/ScheduleMessages.h"
#include "ui/ScheduledRunsDlg.h"
#include "ui/UiFixture.h"
#include "wizard/QtText.h"

namespace qm::test {
namespace {

class ScheduledRuns : public UiTest {
 protected:
  static constexpr const char* kForeign = "# backups\nMAILTO=me\n15 3 * * 1 /usr/local/bin/backup --all\n";

  template <typename T>
  static T* Child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  static QString Cell(QWidget* w, const char* grid, int row, int col) {
    QTableWidgetItem* it = w->findChild<QTableWidget*>(grid)->item(row, col);
    return it ? it->text() : QString("<none>");
  }
  // Answers the next edit dialog: name, session, daily at 02:30, then OK.
  void FillEditDialog(const QString& name, const QString& session) {
    WhenModal([=](QWidget* w) {
      Child<QLineEdit>(w, "edtName")->setText(name);
      Child<QLineEdit>(w, "edtSessionFile")->setText(session);
      Child<QComboBox>(w, "cbbKind")->setCurrentIndex(static_cast<int>(TScheduleKind::Daily));
      Child<QTimeEdit>(w, "tmeTime")->setTime(QTime(2, 30));
      Child<QPushButton>(w, "btnOK")->click();
    });
  }
};

TEST_F(ScheduledRuns, CreateListDisableAndDeleteLeaveOtherLinesAlone) {
  StandInCrontab crontab;
  WriteFileBytes(crontab.TableFile(), kForeign);
  TScheduledRunsDlg dlg;
  ASSERT_TRUE(dlg.Reload());
  auto* runs = Child<QTableWidget>(&dlg, "grdRuns");
  auto* other = Child<QTableWidget>(&dlg, "grdOther");
  EXPECT_EQ(runs->rowCount(), 0);
  ASSERT_EQ(other->rowCount(), 1);  // the job line only
  EXPECT_EQ(Cell(&dlg, "grdOther", 0, 0), "15 3 * * 1");
  EXPECT_EQ(Cell(&dlg, "grdOther", 0, 1), "/usr/local/bin/backup --all");

  // New: the run lands in the crontab after the other lines.
  const std::string session = dir.File("nightly.uld");
  FillEditDialog("Nightly load", ToQString(session));
  Child<QPushButton>(&dlg, "btnNew")->click();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << ToStdString(dialogs.messages.join("|"));
  std::string table = crontab.Table();
  EXPECT_EQ(table.rfind(kForeign, 0), 0u) << table;
  EXPECT_NE(table.find(schedmsg::kMarker), std::string::npos) << table;
  EXPECT_NE(table.find("\n30 2 * * * "), std::string::npos) << table;
  ASSERT_EQ(runs->rowCount(), 1);
  EXPECT_EQ(Cell(&dlg, "grdRuns", 0, schedui::clmName), "Nightly load");
  EXPECT_EQ(Cell(&dlg, "grdRuns", 0, schedui::clmSession), ToQString(session));
  EXPECT_EQ(Cell(&dlg, "grdRuns", 0, schedui::clmSchedule), "daily 02:30");
  EXPECT_EQ(Cell(&dlg, "grdRuns", 0, schedui::clmLastRun), schedui::kNeverRan);

  // The last run comes from the status file the cron line writes.
  ASSERT_EQ(dlg.Table().Runs().size(), 1u);
  const std::string id = dlg.Table().Runs()[0].Id;
  WriteFileBytes(ScheduleStatusFile(id), "3\n2026-12-13 02:30:05\n/tmp/nightly.log\n");
  Child<QPushButton>(&dlg, "btnRefresh")->click();
  EXPECT_EQ(Cell(&dlg, "grdRuns", 0, schedui::clmLastRun), "2026-12-13 02:30:05 (exit status 3)");
  EXPECT_EQ(Cell(&dlg, "grdRuns", 0, schedui::clmLogFile), "/tmp/nightly.log");

  // Without a selection the commands say so; with one, Disable comments
  // the cron line out.
  runs->clearSelection();
  Child<QPushButton>(&dlg, "btnEnable")->click();
  EXPECT_EQ(dialogs.messages, QStringList{schedui::kSelectRun});
  runs->selectRow(0);
  Child<QPushButton>(&dlg, "btnEnable")->click();
  EXPECT_EQ(Cell(&dlg, "grdRuns", 0, schedui::clmEnabled), schedui::kNo);
  EXPECT_NE(crontab.Table().find("\n# 30 2 * * * "), std::string::npos) << crontab.Table();
  EXPECT_EQ(Child<QPushButton>(&dlg, "btnEnable")->text(), schedui::kEnable);

  // Delete asks, then removes the run; the other lines stay byte for byte.
  dialogs.answers = {false};
  Child<QPushButton>(&dlg, "btnDelete")->click();
  EXPECT_EQ(runs->rowCount(), 1);
  Child<QPushButton>(&dlg, "btnDelete")->click();
  EXPECT_EQ(dialogs.questions,
            (QStringList{QString(schedui::kDeleteHead) + "Nightly load" + schedui::kDeleteTail,
                         QString(schedui::kDeleteHead) + "Nightly load" + schedui::kDeleteTail}));
  EXPECT_EQ(runs->rowCount(), 0);
  EXPECT_EQ(crontab.Table(), kForeign);
}

TEST_F(ScheduledRuns, EditChangesTheRunAndAnInvalidRunIsRefusedInTheDialog) {
  StandInCrontab crontab;
  TScheduledRunsDlg dlg;
  ASSERT_TRUE(dlg.Reload());
  // OK without a name: the message, and the dialog stays open.
  WhenModal([this](QWidget* w) {
    Child<QPushButton>(w, "btnOK")->click();
    EXPECT_TRUE(w->isVisible());
    Child<QLineEdit>(w, "edtName")->setText("Weekly");
    Child<QLineEdit>(w, "edtSessionFile")->setText("/data/weekly.uls");
    Child<QComboBox>(w, "cbbKind")->setCurrentIndex(static_cast<int>(TScheduleKind::Weekly));
    Child<QPushButton>(w, "btnOK")->click();  // no day chosen
    EXPECT_TRUE(w->isVisible());
    Child<QWidget>(w, "chkDay1")->setProperty("checked", true);
    Child<QWidget>(w, "chkDay5")->setProperty("checked", true);
    Child<QTimeEdit>(w, "tmeTime")->setTime(QTime(6, 0));
    Child<QPushButton>(w, "btnOK")->click();
  });
  Child<QPushButton>(&dlg, "btnNew")->click();
  EXPECT_EQ(dialogs.messages, (QStringList{schedmsg::kEnterName, schedmsg::kNoWeekDay}));
  ASSERT_EQ(dlg.Table().Runs().size(), 1u);
  EXPECT_EQ(dlg.Table().Runs()[0].Schedule.ToText(), "weekly 06:00 1,5");

  // Edit: the fields come filled; a change is saved.
  auto* runs = Child<QTableWidget>(&dlg, "grdRuns");
  runs->selectRow(0);
  WhenModal([this](QWidget* w) {
    EXPECT_EQ(Child<QLineEdit>(w, "edtName")->text(), "Weekly");
    EXPECT_TRUE(Child<QWidget>(w, "chkDay5")->property("checked").toBool());
    Child<QComboBox>(w, "cbbKind")->setCurrentIndex(static_cast<int>(TScheduleKind::EveryMinutes));
    Child<QWidget>(w, "spnInterval")->setProperty("value", 15);
    Child<QPushButton>(w, "btnOK")->click();
  });
  Child<QPushButton>(&dlg, "btnEdit")->click();
  EXPECT_EQ(Cell(&dlg, "grdRuns", 0, schedui::clmSchedule), "minutes 15");
  EXPECT_NE(crontab.Table().find("\n*/15 * * * * "), std::string::npos) << crontab.Table();
}

// A run "once" that is enabled must lie ahead; disabled it may stay in the
// past (a run that has been done).
TEST_F(ScheduledRuns, AnEnabledRunOnceInThePastIsRefused) {
  StandInCrontab crontab;
  TScheduledRunsDlg dlg;
  ASSERT_TRUE(dlg.Reload());
  WhenModal([this](QWidget* w) {
    Child<QLineEdit>(w, "edtName")->setText("Catch-up");
    Child<QLineEdit>(w, "edtSessionFile")->setText("/data/once.uld");
    Child<QComboBox>(w, "cbbKind")->setCurrentIndex(static_cast<int>(TScheduleKind::Once));
    Child<QDateEdit>(w, "dteDate")->setDate(QDate::currentDate().addDays(-1));
    Child<QWidget>(w, "chkEnabled")->setProperty("checked", true);
    Child<QPushButton>(w, "btnOK")->click();
    EXPECT_TRUE(w->isVisible());
    Child<QWidget>(w, "chkEnabled")->setProperty("checked", false);
    Child<QPushButton>(w, "btnOK")->click();
  });
  Child<QPushButton>(&dlg, "btnNew")->click();
  EXPECT_EQ(dialogs.messages, QStringList{schedui::kOnceInThePast});
  ASSERT_EQ(dlg.Table().Runs().size(), 1u);
  EXPECT_FALSE(dlg.Table().Runs()[0].Enabled);
}

TEST_F(ScheduledRuns, ACrontabThatRefusesIsAMessage) {
  StandInCrontab crontab(StandInCrontab::Refuse);
  TScheduledRunsDlg dlg;
  EXPECT_FALSE(dlg.Reload());
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(ToStdString(dialogs.messages[0]),
            schedmsg::CrontabFailed("read the table", 1,
                                    "You (tester) are not allowed to use this program (crontab)"));
}

TEST_F(ScheduledRuns, ScheduleTaskOfTheBatchDialogProposesARunForItsBatchFile) {
  StandInCrontab crontab;
  const std::string batch = dir.File("load.sh");
  QObject dlgParent;
  // The window runs modal with the edit dialog of the proposed run over it:
  // accept that, then close the window.
  bool edited = false;
  auto* answer = new QTimer(&dlgParent);
  QObject::connect(answer, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return;
    if (w->objectName() == "TScheduledRunEditDlg") {
      EXPECT_EQ(Child<QLineEdit>(w, "edtName")->text(), "load");
      Child<QPushButton>(w, "btnOK")->click();
      if (w->isVisible()) {
        ADD_FAILURE() << ToStdString(dialogs.messages.join("|"));
        static_cast<QDialog*>(w)->reject();
      }
      edited = true;
    } else if (edited && w->objectName() == "TScheduledRunsDlg") {
      answer->stop();
      Child<QPushButton>(w, "btnClose")->click();
    }
  });
  answer->start(10);
  ScheduleBatchFile(nullptr, dir.File("load.uld"), dir.File("load.log"), batch);
  EXPECT_TRUE(dialogs.messages.isEmpty()) << ToStdString(dialogs.messages.join("|"));
  EXPECT_NE(crontab.Table().find(CronShellQuoted(batch)), std::string::npos) << crontab.Table();
}

}  // namespace
}  // namespace qm::test
