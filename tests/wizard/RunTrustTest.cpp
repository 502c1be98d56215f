// What the wizards say about a run before, during and after it: the Plan
// window (nothing written), the schema report and the strict schema switch
// on the conversion page, the table of items and the finished run's files.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QUrl>
#include <filesystem>

#include "WizardFixture.h"
#include "e2e/RunExe.h"
#include "app/CopyMessages.h"
#include "app/SessionPlan.h"
#include "schema/Messages.h"
#include "wizard/ExecutePart.h"
#include "wizard/Messages.h"

namespace qm {
namespace {

// The source gets a view over both of its tables: a run that makes jan and
// loads orders into the existing ORDERS leaves the view behind (orders is
// not copied), and says so in the schema report.
class RunTrust : public test::WizardTest {
 protected:
  RunTrust() {
    test::SqliteFile(srcPath).Exec("create view both_v as select o.id from orders o join jan j on j.id = o.id");
    TConvertWizard::OnDescribePlan = &SessionPlanText;
    TConvertWizard::OnSchemaReport = &SessionSchemaReport;
  }
  ~RunTrust() override {
    TConvertWizard::OnDescribePlan = nullptr;
    TConvertWizard::OnSchemaReport = nullptr;
  }
  QWidget* page() const { return wizard->Page(wizard->CurrentPage()); }
  void Next() { wizard->Button("btnNext")->click(); }
  // A many-to-many wizard on its summary page: jan to be created, orders
  // into ORDERS; strict: the switch on the target page; append: the
  // import type.
  void ToSummary(bool strict, bool append = false) {
    wizard = NewConvertWizard("TableSetToTableSet", Sides());
    wizard->Start();
    Next();
    ASSERT_EQ(wizard->windowTitle(), "Target");
    if (strict) Find<QCheckBox>(page(), "chkStrictSchema")->click();
    if (append) page()->findChild<QRadioButton*>("rbAppend")->click();
    Next();
    ASSERT_EQ(wizard->windowTitle(), "Map") << dialogs.messages.join("; ").toStdString();
    Next();
    ASSERT_EQ(wizard->windowTitle(), "Summary") << dialogs.messages.join("; ").toStdString();
  }
  std::vector<std::string> TargetTables() {
    return test::SqliteFile(dstPath).Rows("select name from sqlite_master where type = 'table' order by name");
  }
  QStringList ReportLines() {
    QStringList lines;
    auto* list = Find<QListWidget>(wizard->ConvertPage(), "lstSchemaReport");
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
  }
  static bool NamesTheView(const QStringList& lines) {
    return lines.size() == 1 && lines[0].startsWith(schema_msg::kSchemaWarningPrefix) && lines[0].contains("both_v");
  }
  std::unique_ptr<TConvertWizard> wizard;
};

// Plan shows the command line's plan, schema report included, in a window
// of its own; neither database changes, and the run after it does what the
// plan said (the plan was made on a copy of the session).
TEST_F(RunTrust, PlanShowsWhatTheRunWouldDoAndWritesNothing) {
  ToSummary(false);
  const std::string before = test::ReadFileBytes(dstPath);
  const std::string sourceBefore = test::ReadFileBytes(srcPath);
  auto* plan = Find<QPushButton>(page(), "btnPlan");
  ASSERT_TRUE(plan->isVisibleTo(page()));
  plan->click();
  ASSERT_NE(wizard->PlanWindow(), nullptr) << dialogs.messages.join("; ").toStdString();
  EXPECT_TRUE(wizard->PlanWindow()->isVisible());
  EXPECT_EQ(wizard->PlanWindow()->windowTitle(), wmsg::kPlanTitle);
  const std::string text = Find<QPlainTextEdit>(wizard->PlanWindow(), "memPlan")->toPlainText().toStdString();
  for (const std::string& part :
       {std::string("jan"), std::string("ORDERS"), std::string(copy_msg::kTargetCreated), std::string(copy_msg::kSchemaReport),
        std::string("both_v"), srcPath, dstPath})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  EXPECT_EQ(test::ReadFileBytes(dstPath), before);
  EXPECT_EQ(test::ReadFileBytes(srcPath), sourceBefore);
  EXPECT_EQ(TargetTables(), std::vector<std::string>{"ORDERS"});

  // A second look after a change shows the change.
  Find<QLineEdit>(page(), "edtErrorsToAllow")->setText("7");
  plan->click();
  EXPECT_EQ(test::ReadFileBytes(dstPath), before);

  Next();
  ASSERT_TRUE(wizard->LastRunResult()) << dialogs.messages.join("; ").toStdString();
  EXPECT_EQ(TargetTables(), (std::vector<std::string>{"ORDERS", "jan"}));
  EXPECT_EQ(test::SqliteFile(dstPath).Rows("select * from jan"), std::vector<std::string>{"100|j|2024-01-31"});
  // The run said during its work what the target did not get.
  EXPECT_TRUE(NamesTheView(ReportLines())) << ReportLines().join("\n").toStdString();
}

// Without the program's plan writer (a window that has none) the summary
// offers no Plan.
TEST_F(RunTrust, NoPlanButtonWithoutAPlanWriter) {
  TConvertWizard::OnDescribePlan = nullptr;
  ToSummary(false);
  EXPECT_FALSE(Find<QPushButton>(page(), "btnPlan")->isVisibleTo(page()));
  EXPECT_EQ(Find<QPlainTextEdit>(page(), "memSummary")->toPlainText(),
            QString::fromStdString(wizard->Session().GetDescription()).replace("\r\n", "\n"));
}

// StrictSchema on: a run whose target would lose the view is refused before
// anything is written, with the report on the page; a faithful run and a run
// without the switch go ahead.
TEST_F(RunTrust, StrictSchemaRefusesALossyRunBeforeWriting) {
  struct Case {
    const char* what;
    bool strict;
    bool lossy;
    bool runs;
  } cases[] = {
      {"strict, lossy", true, true, false},
      {"strict, faithful", true, false, true},
      {"not strict, lossy", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::SqliteFile(dstPath).Exec("drop table if exists jan; delete from ORDERS where ID >= 0");
    test::SqliteFile(srcPath).Exec(c.lossy ? "create view if not exists both_v as select o.id from orders o join jan j "
                                             "on j.id = o.id"
                                           : "drop view if exists both_v");
    dialogs.messages.clear();
    ToSummary(c.strict);
    Next();
    EXPECT_EQ(wizard->LastRunResult(), c.runs) << dialogs.messages.join("; ").toStdString();
    EXPECT_EQ(NamesTheView(ReportLines()), c.lossy) << ReportLines().join("\n").toStdString();
    EXPECT_EQ(Find<QListWidget>(wizard->ConvertPage(), "lstSchemaReport")->isVisibleTo(wizard->ConvertPage()), c.lossy);
    if (c.runs) {
      EXPECT_EQ(TargetTables(), (std::vector<std::string>{"ORDERS", "jan"}));
      EXPECT_EQ(test::SqliteFile(dstPath).Rows("select count(*) from ORDERS"), std::vector<std::string>{"20"});
      continue;
    }
    EXPECT_EQ(TargetTables(), std::vector<std::string>{"ORDERS"});
    EXPECT_EQ(TargetRows(), std::vector<std::string>{"-1|old|"});
    const std::string refused = wmsg::StrictSchemaRefused(1);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_NE(dialogs.messages[0].toStdString().find(refused), std::string::npos) << dialogs.messages[0].toStdString();
    EXPECT_NE(Find<QPlainTextEdit>(wizard->ConvertPage(), "memOutput")->toPlainText().toStdString().find(refused),
              std::string::npos);
    // Nothing is in the item table of a run that never started.
    EXPECT_EQ(Find<QTableWidget>(wizard->ConvertPage(), "grdTables")->item(0, clmRunStatus)->text(), wmsg::kItemWaiting);
  }
}

// The switch is part of the session: saved with it (both kinds of
// destination) and shown again when the file is opened.
TEST_F(RunTrust, TheStrictSwitchIsStoredWithTheSession) {
  struct Case {
    const char* kind;
    const char* file;
  } cases[] = {{"TableSetToTableSet", "set.ula"}, {"TableToTable", "one.uld"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    for (bool strict : {true, false}) {
      wizard = NewConvertWizard(c.kind, Sides());
      wizard->Start();
      if (std::string(c.kind) == "TableToTable") Choose(page(), "cbbSourceTable", "orders");
      Next();
      auto* box = Find<QCheckBox>(page(), "chkStrictSchema");
      EXPECT_FALSE(box->isChecked());
      if (strict) box->click();
      wizard->Configuration().SaveAll();
      EXPECT_EQ(SessionWantsStrictSchema(wizard->Session()), strict);
      const std::string file = dir.File(c.file);
      wizard->Session().Save(file);
      EXPECT_EQ(test::ReadFileBytes(file).find("StrictSchema=1") != std::string::npos, strict);
      wizard = NewConvertWizard(c.kind, Sides());
      wizard->LoadFile(file);
      EXPECT_EQ(SessionWantsStrictSchema(wizard->Session()), strict);
      wizard->Back();
      if (std::string(c.kind) == "TableSetToTableSet") wizard->Back();
      EXPECT_EQ(Find<QCheckBox>(page(), "chkStrictSchema")->isChecked(), strict);
    }
  }
}

// A one-table session with the switch on runs from the command line as the
// wizard saved it (its plan is made first; a run into an existing table
// loses nothing of the schema).
TEST_F(RunTrust, TheCommandLineRunsAStrictOneTableSession) {
  wizard = NewConvertWizard("TableToTable", Sides());
  wizard->Start();
  Choose(page(), "cbbSourceTable", "orders");
  Next();
  Choose(page(), "cbbLoadType", "Replace");
  Find<QCheckBox>(page(), "chkStrictSchema")->click();
  wizard->Configuration().SaveAll();
  const std::string file = dir.File("strict.uld");
  wizard->Session().Save(file);
  test::WriteFileBytes(file, test::ReadFileBytes(file) + "[SourceDB]\r\nDBType=Sqlite\r\nDatabase=" + srcPath +
                                 "\r\n[TargetDB]\r\nDBType=Sqlite\r\nDatabase=" + dstPath + "\r\n");
  ASSERT_NE(test::ReadFileBytes(file).find("StrictSchema=1"), std::string::npos);
  const test::ProcResult r = test::RunExe({"session=" + file, "logfile=" + dir.File("cli.log")}, dir.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::SqliteFile(dstPath).Rows("select count(*) from ORDERS"), std::vector<std::string>{"20"});
}

// The items of a set run, each with its counts, status and time; the
// finished run's summary opens the log, the bad records and the reasons
// through the desktop (the dialogs seam), by file address.
TEST_F(RunTrust, TheItemTableAndTheFilesOfAFinishedRun) {
  test::SqliteFile(dstPath).Exec("insert into ORDERS values (5, 'taken', '')");
  ToSummary(false, true);
  const std::string log = dir.File("run log.log");
  Find<QLineEdit>(page(), "edtLogFile")->setText(QString::fromStdString(log));
  Next();
  auto* grid = Find<QTableWidget>(wizard->ConvertPage(), "grdTables");
  ASSERT_EQ(grid->rowCount(), 2);
  struct Row {
    const char* item;
    const char* target;
    const char* read;
    const char* written;
    const char* rejected;
    const char* status;
  } rows[] = {{"jan", "jan", "1", "1", "0", wmsg::kItemSuccess}, {"orders", "ORDERS", "20", "19", "1", wmsg::kItemPartly}};
  for (int r = 0; r < 2; ++r) {
    SCOPED_TRACE(rows[r].item);
    auto cell = [&](int column) { return grid->item(r, column) ? grid->item(r, column)->text().toStdString() : ""; };
    EXPECT_EQ(cell(clmRunItem), rows[r].item);
    EXPECT_EQ(cell(clmRunTarget), rows[r].target);
    EXPECT_EQ(cell(clmRunRead), rows[r].read);
    EXPECT_EQ(cell(clmRunWritten), rows[r].written);
    EXPECT_EQ(cell(clmRunRejected), rows[r].rejected);
    EXPECT_EQ(cell(clmRunStatus), rows[r].status);
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d").match(QString::fromStdString(cell(clmRunTime))).hasMatch())
        << cell(clmRunTime);
  }
  EXPECT_EQ(test::SqliteFile(dstPath).Rows("select count(*) from ORDERS"), std::vector<std::string>{"21"});

  auto* summary = Find<QLabel>(wizard->ConvertPage(), "lblRunSummary");
  const QString html = summary->text();
  EXPECT_TRUE(html.contains(QString::fromStdString(wmsg::RunSummary(2, 1, 1, 0, 0, 20, 1)))) << html.toStdString();
  // Every link, activated as a click does, opens its file.
  QStringList links;
  QRegularExpression href("href=\"([^\"]+)\"");
  for (auto m = href.globalMatch(html); m.hasNext();) links << m.next().captured(1).replace("&amp;", "&");
  ASSERT_EQ(links.size(), 3) << html.toStdString();
  for (const QString& link : links) emit summary->linkActivated(link);
  ASSERT_EQ(dialogs.documents.size(), 3);
  EXPECT_EQ(dialogs.documents[0].toStdString(), log);
  const std::string bad = dialogs.documents[1].toStdString();
  const std::string reasons = dialogs.documents[2].toStdString();
  EXPECT_NE(test::ReadFileBytes(bad).find("c5"), std::string::npos) << bad;
  EXPECT_TRUE(std::filesystem::exists(reasons)) << reasons;
  EXPECT_NE(bad, reasons);
  EXPECT_TRUE(std::filesystem::exists(log));
  // A double-click on an item's row opens its bad records; a row without
  // rejected rows opens nothing.
  dialogs.documents.clear();
  emit grid->cellDoubleClicked(0, clmRunStatus);
  EXPECT_TRUE(dialogs.documents.isEmpty());
  emit grid->cellDoubleClicked(1, clmRunRejected);
  ASSERT_EQ(dialogs.documents.size(), 1);
  EXPECT_EQ(dialogs.documents[0].toStdString(), bad);
  EXPECT_EQ(grid->item(1, clmRunWritten)->toolTip().toStdString(), wmsg::kOpenBadRecordsHint + bad);
}

}  // namespace
}  // namespace qm
