// Tables loaded at once from the many-to-many wizard: the summary page's Jobs
// field and the session key it keeps, a run of two jobs that ends as a run
// of one does, and Stop while items run at once.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "WizardFixture.h"
#include "engine/ItemResult.h"
#include "pipeline/Messages.h"
#include "platform/Config.h"
#include "wizard/Messages.h"
#include "wizard/SessionSaveDialog.h"

namespace qm {
namespace {

using test::SqliteFile;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A source of several tables beside orders and jan: some of them large
// enough that a stop finds them running, and one whose target refuses some
// rows (a check on its values).
class ItemsAtOnce : public test::WizardTest {
 protected:
  ItemsAtOnce() {
    SqliteFile src(srcPath);
    const int sizes[] = {40, 75, 0, 130};
    for (int t = 0; t < 4; ++t) {
      const std::string name = "t" + std::to_string(t);
      src.Exec("create table " + name + "(id integer, v text)");
      for (int i = 1; i <= sizes[t]; ++i)
        src.Exec("insert into " + name + " values(" + std::to_string(i) + ", 'r" + std::to_string(i) + "')");
    }
    src.Exec("create table chk(id integer, n integer)");
    for (int i = 1; i <= 30; ++i)
      src.Exec("insert into chk values(" + std::to_string(i) + ", " + std::to_string(i % 7 == 0 ? -i : i) + ")");
    SqliteFile(dstPath).Exec("create table CHK(ID integer, N integer check (N >= 0))");
  }
  QWidget* Page() const { return wizard->Page(wizard->CurrentPage()); }
  void Next() { wizard->Button("btnNext")->click(); }
  // A many-to-many wizard on sides, on its summary page.
  void ToSummary(const TSessionSides& sides) {
    wizard = NewConvertWizard("TableSetToTableSet", sides);
    wizard->Start();
    Next();
    Next();
    Next();
    ASSERT_EQ(wizard->windowTitle(), "Summary") << dialogs.messages.join("; ").toStdString();
  }
  QSpinBox* Jobs() const { return Page()->findChild<QSpinBox*>("spnJobs"); }
  // Answers the next modal save dialog with the file name.
  void AnswerSaveDialog(const std::string& name) {
    QTimer::singleShot(0, [name] {
      auto* dialog = qobject_cast<TSessionSaveDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->findChild<QLineEdit*>("edtFileName")->setText(QString::fromStdString(name));
      dialog->findChild<QCheckBox*>("chkSaveLogons")->setChecked(false);
      dialog->findChild<QPushButton*>("btnOK")->click();
      if (dialog->isVisible()) dialog->findChild<QPushButton*>("btnCancel")->click();
    });
  }
  std::string Output() const {
    return Find<QPlainTextEdit>(wizard->ConvertPage(), "memOutput")->toPlainText().toStdString();
  }
  // A second target like the fixture's, for a run to compare with.
  TSessionSides SecondTarget() {
    const std::string path = dir.File("target2.db");
    SqliteFile dst(path);
    dst.Exec("create table ORDERS(ID integer primary key, CUSTOMER text, CREATED text)");
    dst.Exec("insert into ORDERS values(-1, 'old', '')");
    dst.Exec("create table CHK(ID integer, N integer check (N >= 0))");
    Connect(target2, path);
    target2Convert.SetConnection(target2.GetConnection());
    return {&source, &sourceConvert, &target2, &target2Convert};
  }
  // Every table of a target file with its rows, in order.
  static std::vector<std::string> Contents(const std::string& path) {
    SqliteFile file(path);
    std::vector<std::string> all;
    for (const std::string& table : file.Rows("select name from sqlite_master where type = 'table' order by name")) {
      all.push_back("== " + table);
      for (const std::string& row : file.Rows("select * from \"" + table + "\" order by 1")) all.push_back(row);
    }
    return all;
  }
  // An item's result as the run reports it.
  static std::string Line(const TItemResult& r) {
    return r.Source + " -> " + r.Target + " read " + std::to_string(r.Read) + " written " + std::to_string(r.Written) +
           " rejected " + std::to_string(r.Rejected) + " " + r.Outcome;
  }
  std::vector<std::string> Results() const {
    std::vector<std::string> lines;
    for (const TItemResult& r : wizard->Configuration().Execute ? Executor().ItemResults : std::vector<TItemResult>{})
      lines.push_back(Line(r));
    return lines;
  }
  const TConvertSessionExecutor& Executor() const {
    return static_cast<TWizardExecuteController*>(wizard->Configuration().Execute)->Core().Executor;
  }

  TDBObjectFactory target2{SqliteKind()};
  TDBConvertObjectFactory target2Convert;
  std::unique_ptr<TConvertWizard> wizard;
};

TEST_F(ItemsAtOnce, TheJobsFieldKeepsTheSessionKeyAbsentForOne) {
  ToSummary(Sides());
  ASSERT_NE(Jobs(), nullptr);
  EXPECT_TRUE(Jobs()->isVisibleTo(Page()));
  EXPECT_EQ(Jobs()->value(), 1);
  EXPECT_EQ(Jobs()->minimum(), 1);
  EXPECT_EQ(Jobs()->maximum(), 64);

  const std::string file = dir.File("set.ula");
  struct {
    int jobs;
    const char* expected;  // the key's line; null: no key at all
  } cases[] = {{4, "Jobs=4"}, {1, nullptr}, {64, "Jobs=64"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jobs);
    Jobs()->setValue(c.jobs);
    AnswerSaveDialog(file);
    ASSERT_TRUE(wizard->SaveSession());
    const std::string text = FileText(file);
    if (c.expected) {
      EXPECT_NE(text.find(std::string("\n") + c.expected + "\r\n"), std::string::npos) << text;
      EXPECT_LT(text.find("[Load]"), text.find(c.expected)) << text;
    } else {
      EXPECT_EQ(text.find("Jobs="), std::string::npos) << text;
    }
  }

  // The stored number comes back when the file is opened.
  Jobs()->setValue(7);
  AnswerSaveDialog(file);
  ASSERT_TRUE(wizard->SaveSession());
  wizard.reset();
  wizard = NewConvertWizard("TableSetToTableSet", Sides());
  wizard->Start();
  wizard->LoadFile(file);
  ASSERT_EQ(wizard->windowTitle(), "Summary");
  EXPECT_EQ(Jobs()->value(), 7);
  EXPECT_EQ(wizard->Session().MiscOptions->Jobs, 7);
}

TEST_F(ItemsAtOnce, OnlyAManyToManySessionShowsTheField) {
  // Many tables into one: the field stays hidden and a stored number is
  // kept as it was.
  wizard = NewConvertWizard("TableSetToTable", Sides());
  wizard->Start();
  wizard->Session().MiscOptions->Jobs = 3;
  for (int i = 0; i < 5 && wizard->windowTitle() != "Summary"; ++i) Next();
  ASSERT_EQ(wizard->windowTitle(), "Summary") << dialogs.messages.join("; ").toStdString();
  if (QSpinBox* jobs = Jobs()) {
    EXPECT_FALSE(jobs->isVisibleTo(Page()));
    EXPECT_FALSE(Page()->findChild<QLabel*>("lblJobs")->isVisibleTo(Page()));
    jobs->setValue(1);
  }
  wizard->Configuration().SaveAll();
  EXPECT_EQ(wizard->Session().MiscOptions->Jobs, 3);
}

TEST_F(ItemsAtOnce, TwoJobsEndAsOneJobDoes) {
  ToSummary(Sides());
  ASSERT_EQ(Jobs()->value(), 1);
  Next();
  const std::vector<std::string> one = Results();
  const std::string oneOutput = Output();
  ASSERT_EQ(one.size(), 7u) << oneOutput;

  ToSummary(SecondTarget());
  Jobs()->setValue(2);
  Next();
  const std::vector<std::string> two = Results();
  const std::string twoOutput = Output();
  EXPECT_EQ(two, one) << twoOutput;
  EXPECT_EQ(Contents(dir.File("target2.db")), Contents(dstPath));
  // Rows were refused the same way (a check on the target) and said so.
  bool refused = false;
  for (const std::string& line : two) refused = refused || line.find("chk -> CHK read 30 written 26 rejected 4") == 0;
  EXPECT_TRUE(refused) << ::testing::PrintToString(two);
  // The items ran at once: their lines carry the item; one job's do not.
  EXPECT_NE(twoOutput.find("\n[t3] From Table: t3\n"), std::string::npos) << twoOutput;
  EXPECT_EQ(oneOutput.find("\n[t3] "), std::string::npos) << oneOutput;
  // The table of items shows every item settled, as with one job.
  auto* grid = Find<QTableWidget>(wizard->ConvertPage(), "grdTables");
  ASSERT_EQ(grid->rowCount(), 7);
  for (int row = 0; row < grid->rowCount(); ++row) {
    const QString status = grid->item(row, clmRunStatus)->text();
    EXPECT_NE(status, QString(wmsg::kItemRunning)) << row;
    EXPECT_NE(status, QString(wmsg::kItemWaiting)) << row;
  }
}

// Items run at once that a stop skipped (the rest of a unit of several
// sources into one target, while other units ran on) leave gaps in the
// results: every row of the table of items still shows its own item.
TEST_F(ItemsAtOnce, EveryRowShowsItsOwnItemWhenAStopSkippedOne) {
  ToSummary(Sides());
  Jobs()->setValue(2);
  Next();
  auto* grid = Find<QTableWidget>(wizard->ConvertPage(), "grdTables");
  auto& execute = *static_cast<TWizardExecuteController*>(wizard->Configuration().Execute);
  auto& results = execute.Core().Executor.ItemResults;
  ASSERT_EQ(grid->rowCount(), 7);
  ASSERT_EQ(results.size(), 7u) << Output();
  std::vector<std::string> names;
  for (int row = 0; row < grid->rowCount(); ++row) names.push_back(grid->item(row, clmRunItem)->text().toStdString());
  // As a stop leaves them: the third item never started, the later ones ended.
  results.erase(results.begin() + 2);
  for (int row = 0; row < grid->rowCount(); ++row) grid->item(row, clmRunStatus)->setText(wmsg::kItemWaiting);
  execute.EndRun(std::string());
  for (int row = 0; row < grid->rowCount(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(grid->item(row, clmRunItem)->text().toStdString(), names[static_cast<size_t>(row)]);
  }
  EXPECT_EQ(grid->item(2, clmRunStatus)->text().toStdString(), wmsg::kItemWaiting) << "the skipped item";
  for (const TItemResult& r : results) {
    SCOPED_TRACE(r.Source);
    ASSERT_GE(r.Item, 0);
    EXPECT_EQ(grid->item(r.Item, clmRunItem)->text().toStdString(), r.Source);
    EXPECT_EQ(grid->item(r.Item, clmRunWritten)->text().toStdString(), std::to_string(r.Written));
    EXPECT_NE(grid->item(r.Item, clmRunStatus)->text().toStdString(), wmsg::kItemWaiting);
  }
}

TEST_F(ItemsAtOnce, StopEndsEveryRunningItemWithExactCounts) {
  // A commit every row (blocks of one row inside SQLite): the items take
  // turns writing often enough that both are inside their rows at once.
  targetConfig->SetValue(pipemsg::kWriteMethodSection, pipemsg::kInEngineWholeTableBytesKey, "0");
  targetConfig->SetValue(pipemsg::kWriteMethodSection, pipemsg::kInEngineBlockRowsKey, "1");
  // Big enough tables that both jobs have one when Stop comes.
  SqliteFile src(srcPath);
  for (const char* table : {"big1", "big2", "big3"}) {
    src.Exec(std::string("create table ") + table + "(id integer, v text)");
    src.Exec(std::string("insert into ") + table +
             " with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000) select i, 'v' || i "
             "from n");
  }
  ToSummary(Sides());
  Jobs()->setValue(2);
  auto* execute = static_cast<TWizardExecuteController*>(wizard->Configuration().Execute);
  bool pressed = false;
  execute->OnPump = [&] {
    if (pressed) return;
    // Stop once two items run, one of them well inside its rows (the other
    // may wait for its turn to write the file).
    const TItemsAtOnceProgress progress = execute->Core().Executor.ItemsAtOnce();
    int inside = 0;
    for (const TRunningItem& item : progress.Running) inside += item.Rows > 50;
    if (progress.Running.size() < 2 || inside < 1) return;
    pressed = true;
    QMetaObject::invokeMethod(Find<QPushButton>(wizard->ConvertPage(), "btnStop"), "click", Qt::QueuedConnection);
  };
  Next();
  ASSERT_TRUE(pressed) << Output();
  EXPECT_FALSE(wizard->Running());
  int stopped = 0;
  for (const TItemResult& r : Executor().ItemResults) {
    SCOPED_TRACE(r.Source);
    EXPECT_TRUE(r.Outcome == kItemOk || r.Outcome == kItemStopped || r.Outcome == kItemPartly) << r.Outcome;
    stopped += r.Outcome == kItemStopped;
    // What the item says it wrote is what its target holds.
    const auto rows = SqliteFile(dstPath).Rows("select count(*) from \"" + r.Target + "\"");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::to_string(r.Written), rows[0]);
    if (r.Outcome == kItemStopped) {
      EXPECT_LT(r.Written, 5000);
    }
  }
  EXPECT_GE(stopped, 1) << Output();
  // No item started after the stop: the last ones never ran.
  EXPECT_LT(Executor().ItemResults.size(), 10u);
  EXPECT_NE(Output().find("\nStopped\n"), std::string::npos) << Output();
}

}  // namespace
}  // namespace qm
