// The README's pictures: the main window with both trees filled from the
// demo databases, and the logon window. Each test checks what it shows; the
// picture is written only when QM_SCREENSHOT_DIR names a folder
// (scripts/screenshots.sh).
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QStyle>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>

#include "ui/DBObjectView.h"
#include "ui/DBToDBLogonForm.h"
#include "ui/MainForm.h"
#include "ui/ScheduleMessages.h"
#include "ui/ScheduledRunsDlg.h"
#include "schedule/ScheduledRun.h"
#include "support/StandInCrontab.h"
#include "ui/UiFixture.h"
#include "wizard/QtText.h"
#include "kinds/sqlite/SqliteKind.h"
#include "kinds/oracle/OracleKind.h"

namespace qm::test {
namespace {

class Screenshot : public UiTest {
 protected:
  // Each test gets an SQLite source, an Oracle and an SQLite target, and both demo databases built
  // before it starts.
  Screenshot() : source(SqliteKind()), oracle(OracleKind()), sqliteTarget(SqliteKind()) {
    // A fixed style and font keep the pictures stable.
    oldStyle_ = QApplication::style()->name();
    oldFont_ = QApplication::font();
    QApplication::setStyle("Fusion");
    QApplication::setFont(QFont("DejaVu Sans", 9));
    // Pictures show a fixed folder, so that they change only with the window.
    const char* folder = std::getenv("QM_SCREENSHOT_DIR");
    // Only when pictures are written does the fixture use a fixed folder, emptied first; otherwise
    // demo stays empty and Demo builds the databases through MakeDb.
    if (folder && *folder) {
      demo = "/tmp/quernmill-demo";
      std::filesystem::remove_all(demo);
      std::filesystem::create_directories(demo);
    }
    shop = Demo("shop.db", "sample.sql");
    target = Demo("target.db", "target.sql");
  }
  // It reads the script from QM_DEMO_DIR, then either hands it to MakeDb or runs it into a file in
  // the fixed folder, and returns the database's path.
  std::string Demo(const std::string& name, const std::string& script) {
    const std::string sql = ReadFileBytes(std::string(QM_DEMO_DIR) + "/" + script);
    if (demo.empty()) return MakeDb(name, sql);
    SqliteFile(demo + "/" + name).Exec(sql);
    return demo + "/" + name;
  }
  ~Screenshot() override {
    // The fixed folder is removed only if the constructor made one.
    if (!demo.empty()) std::filesystem::remove_all(demo);
    QApplication::setStyle(oldStyle_);
    QApplication::setFont(oldFont_);
  }
  // Without QM_SCREENSHOT_DIR it returns at once, so ordinary runs still make the tests' checks
  // but write no files.
  static void Save(QWidget& w, const char* name) {
    const char* folder = std::getenv("QM_SCREENSHOT_DIR");
    if (!folder || !*folder) return;
    // Layouts settle over a few turns (a shown panel asks its parents again).
    for (int i = 0; i < 5; ++i) {
      QApplication::sendPostedEvents();
      QApplication::processEvents();
    }
    // The file is the name given plus ".png", inside the folder.
    EXPECT_TRUE(w.grab().save(QString(folder) + "/" + name + ".png")) << name;
  }

  TDBObjectFactory source, oracle, sqliteTarget;
  std::string demo, shop, target;

 private:
  QString oldStyle_;
  QFont oldFont_;
};

TEST_F(Screenshot, MainWindow) {
  TMainForm form(&source, {&oracle, &sqliteTarget});
  form.resize(1000, 640);
  ConnectSqlite(source, shop);
  ConnectSqlite(sqliteTarget, target);
  // Index 1 picks the SQLite target.
  form.LogonForm()->ChooseTarget(1);
  WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
  ASSERT_TRUE(form.Logon());
  form.show();
  for (TDBObjectView* view : {form.SourceView(), form.TargetView()}) {
    QTreeWidgetItem* root = view->Tree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_GT(root->child(0)->childCount(), 0) << "tables listed";
    // Both groups are expanded, so tables and views appear in the picture.
    root->child(0)->setExpanded(true);
    root->child(1)->setExpanded(true);
  }
  EXPECT_EQ(form.SourceView()->Tree()->topLevelItem(0)->child(1)->child(0)->text(0), "customer_totals");
  // The first table is selected before the SQL window and the data view are opened.
  form.SourceView()->Tree()->setCurrentItem(form.SourceView()->Tree()->topLevelItem(0)->child(0)->child(0));
  form.OpenSqlQuery(false);
  form.ViewData(true);
  Save(form, "MainWindow");
  // Tab 1 of pgcObjects shows the target's tree.
  form.findChild<QTabWidget*>("pgcObjects")->setCurrentIndex(1);
  Save(form, "MainWindowTarget");
  // The tree's filter, and the File menu with its letters and keys.
  form.findChild<QTabWidget*>("pgcObjects")->setCurrentIndex(0);
  form.SourceView()->SetFilter("cust");
  form.SourceView()->CountRowsAction()->trigger();
  Save(form, "MainWindowFilter");
  auto* file = form.findChild<QMenu*>("mnuFile");
  // The menu is popped up at the form's top-left corner, grabbed as a widget of its own, then
  // hidden.
  file->popup(form.mapToGlobal(QPoint(0, 0)));
  Save(*file, "MainWindowFileMenu");
  file->hide();
}

TEST_F(Screenshot, LogonWindow) {
  TDBToDBLogonForm window(&source, {&oracle, &sqliteTarget});
  window.resize(520, 480);
  auto* file = window.SourceForm()->findChild<QLineEdit*>("edtSqliteFile");
  file->setText(ToQString(shop));
  // The source is connected through its own form, with the file typed in, so the window shows a
  // connected state.
  ASSERT_TRUE(window.SourceForm()->ConnectClicked());
  window.ShowStates();
  window.show();
  Save(window, "LogonWindow");
  // The target tab with the Oracle dialog.
  window.findChild<QTabWidget*>("pgcDB")->setCurrentIndex(1);
  Save(window, "LogonWindowOracle");
}

TEST_F(Screenshot, ScheduledRuns) {
  StandInCrontab crontab;
  WriteFileBytes(crontab.TableFile(), "MAILTO=admin\n15 3 * * 1 /usr/local/bin/backup --all\n");
  TScheduledRunsDlg dlg;
  ASSERT_TRUE(dlg.Reload());
  // Session and log paths lie in the fixed folder when pictures are written, and in the test's
  // folder otherwise.
  const std::string folder = demo.empty() ? dir.Path() : demo;
  auto run = [&](const char* name, const char* session, const char* when, bool enabled) {
    TScheduledRun r;
    r.Name = name;
    r.SessionFile = folder + "/" + session;
    r.WorkingFolder = folder;
    r.LogFile = folder + "/" + std::string(name) + ".log";
    EXPECT_TRUE(TSchedule::FromText(when, r.Schedule)) << when;
    r.Enabled = enabled;
    // Add returns the run's id, which is used below to write that run's status file.
    return dlg.Table().Add(r);
  };
  const std::string nightly = run("Nightly orders", "orders.uld", "daily 02:30", true);
  run("Weekly customers", "customers.uls", "weekly 06:00 1,5", true);
  run("Catalogue refresh", "catalogue.ula", "hours 4 15", false);
  dlg.Table().Save();
  // Only the nightly run gets a status file; the other two have none.
  WriteFileBytes(ScheduleStatusFile(nightly), "0\n2026-12-12 02:30:41\n" + folder + "/Nightly orders.log\n");
  // Reloading reads the saved runs and the status file back into the grids.
  ASSERT_TRUE(dlg.Reload());
  ASSERT_EQ(dlg.findChild<QTableWidget*>("grdRuns")->rowCount(), 3);
  EXPECT_EQ(dlg.findChild<QTableWidget*>("grdOther")->rowCount(), 1);
  dlg.resize(1080, 420);
  dlg.show();
  dlg.findChild<QTableWidget*>("grdRuns")->selectRow(0);
  Save(dlg, "ScheduledRuns");
}

}  // namespace
}  // namespace qm::test
