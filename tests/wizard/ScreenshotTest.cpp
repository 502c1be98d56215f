// Pictures of the wizard pages, filled from the demo databases; saved as
// <name>.png only when QM_SCREENSHOT_DIR names a folder.
#include <QApplication>
#include <QFont>
#include <QSpinBox>
#include <QStyleFactory>

#include <cstdlib>

#include "WizardFixture.h"
#include "app/SessionPlan.h"

namespace qm {
namespace {

class Screenshot : public ::testing::Test {
 protected:
  Screenshot() : source(SqliteKind()), target(SqliteKind()) {
    test::SqliteFile(dir.File("shop.db")).Exec(test::ReadFileBytes(QM_DEMO_DIR "/sample.sql"));
    test::SqliteFile(dir.File("target.db")).Exec(test::ReadFileBytes(QM_DEMO_DIR "/target.sql"));
    test::WizardTest::Connect(source, dir.File("shop.db"));
    test::WizardTest::Connect(target, dir.File("target.db"));
    sourceConvert.SetConnection(source.GetConnection());
    targetConvert.SetConnection(target.GetConnection());
    TWizardExecuteController::PumpIntervalMs = 0;
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    QApplication::setFont(font);
  }
  TSessionSides Sides() { return {&source, &sourceConvert, &target, &targetConvert}; }

  void Save(QWidget* w, const char* name) {
    w->resize(860, 520);
    w->show();
    QApplication::processEvents();
    const char* folder = std::getenv("QM_SCREENSHOT_DIR");
    if (!folder || !*folder) return;
    const QString path = QString::fromUtf8(folder) + "/" + name + ".png";
    EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
  }

  test::ScopedHome home;
  test::TempDir dir;
  TDBObjectFactory source, target;
  TDBConvertObjectFactory sourceConvert, targetConvert;
  test::TDialogRecorder dialogs;
};

TEST_F(Screenshot, WizardTableToTablePages) {
  // The summary's Plan shows the run's plan, as in the window run.
  TConvertWizard::OnDescribePlan = &SessionPlanText;
  struct Restore {
    ~Restore() { TConvertWizard::OnDescribePlan = nullptr; }
  } restore;
  auto wizard = NewConvertWizard("TableToTable", Sides());
  wizard->Start();
  auto page = [&] { return wizard->Page(wizard->CurrentPage()); };
  test::WizardTest::Choose(page(), "cbbSourceTable", "customers");
  Save(wizard.get(), "WizardSource");
  wizard->Next();
  test::WizardTest::Choose(page(), "cbbLoadType", "Replace");
  Save(wizard.get(), "WizardTarget");
  wizard->Next();
  Save(wizard.get(), "WizardSummary");
  wizard->ShowPlan();
  ASSERT_NE(wizard->PlanWindow(), nullptr) << dialogs.messages.join("; ").toStdString();
  Save(wizard->PlanWindow(), "WizardPlan");
  wizard->PlanWindow()->hide();
  wizard->Next();
  EXPECT_TRUE(wizard->LastRunResult()) << dialogs.messages.join("; ").toStdString();
  Save(wizard.get(), "WizardConvert");
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("; ").toStdString();
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST_F(Screenshot, WizardItemMap) {
  auto wizard = NewConvertWizard("TableSetToTableSet", Sides());
  wizard->Start();
  wizard->Next();
  wizard->Next();
  ASSERT_EQ(wizard->windowTitle(), "Map") << dialogs.messages.join("; ").toStdString();
  Save(wizard.get(), "WizardItemMap");
}

// A set run as it ends: the items with their counts, status and time, the
// schema report and the run's files.
TEST_F(Screenshot, WizardSetConvert) {
  TConvertWizard::OnDescribePlan = &SessionPlanText;
  TConvertWizard::OnSchemaReport = &SessionSchemaReport;
  struct Restore {
    ~Restore() {
      TConvertWizard::OnDescribePlan = nullptr;
      TConvertWizard::OnSchemaReport = nullptr;
    }
  } restore;
  auto wizard = NewConvertWizard("TableSetToTableSet", Sides());
  wizard->Start();
  wizard->Next();
  Save(wizard.get(), "WizardSetTarget");
  wizard->Next();
  wizard->Next();
  ASSERT_EQ(wizard->windowTitle(), "Summary") << dialogs.messages.join("; ").toStdString();
  auto* log = wizard->Page(wizard->CurrentPage())->findChild<QLineEdit*>("edtLogFile");
  ASSERT_NE(log, nullptr);
  log->setText(QString::fromStdString(dir.File("shop.log")));
  // The summary with the tables that load at once.
  auto* jobs = wizard->Page(wizard->CurrentPage())->findChild<QSpinBox*>("spnJobs");
  ASSERT_NE(jobs, nullptr);
  jobs->setValue(3);
  Save(wizard.get(), "WizardSetSummary");
  jobs->setValue(1);
  wizard->Next();
  Save(wizard.get(), "WizardSetConvert");
  // The demo's rows break some of the target's rules on purpose: the run
  // ends with items that did not all go well, shown as such.
  auto* items = wizard->ConvertPage()->findChild<QTableWidget*>("grdTables");
  ASSERT_NE(items, nullptr);
  EXPECT_GT(items->rowCount(), 1);
}

}  // namespace
}  // namespace qm

#include <QLabel>

#include "batch/BatchFileCreator.h"
#include "kinds/oracle/OracleDBLogonOption.h"
#include "kinds/sqlite/SqliteDBLogonOption.h"
#include "wizard/BatchFileDialog.h"

namespace qm {
namespace {

// The "Create Batch File" dialog as it opens, for a session from a long
// SQLite path into Oracle: each logon panel shows its whole text.
TEST_F(Screenshot, BatchFileDialog) {
  TSqliteDBLogonOption from;
  from.Database = "/home/anna/Documents/Quernmill/migrations/2024/shop-archive-before-the-cleanup.db";
  TOracleDBLogonOption into;
  into.Username = "SCOTT";
  into.Password = "tiger";
  into.Server = "dbhost.example.com";
  into.Database = "ORCL";
  TLogonBatchFileCreator creator;
  creator.SourceLogonOption = &from;
  creator.DestLogonOption = &into;
  TBatchFileDialog dialog(creator.CreateDialog());
  dialog.SetSessionFile(dir.File("customers.uld"));
  dialog.show();
  QApplication::processEvents();
  for (const char* name : {"lblSourceDBType", "lblSourceDBOptionString", "lblDestDBType", "lblDestDBOptionString"}) {
    SCOPED_TRACE(name);
    auto* label = dialog.findChild<QLabel*>(name);
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->text().isEmpty());
    const int needed = label->wordWrap() ? label->heightForWidth(label->contentsRect().width())
                                         : label->sizeHint().height();
    EXPECT_GE(label->contentsRect().height(), needed) << label->text().toStdString();
    if (!label->wordWrap()) { EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString(); }
  }
  const char* folder = std::getenv("QM_SCREENSHOT_DIR");
  if (folder && *folder) {
    EXPECT_TRUE(dialog.grab().save(QString::fromUtf8(folder) + "/BatchFileDialog.png"));
  }
}

}  // namespace
}  // namespace qm
