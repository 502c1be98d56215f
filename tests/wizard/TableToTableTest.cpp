// The table-to-table wizard driven from its first page to a finished run, and
// the checks of its pages.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QWheelEvent>

#include "WizardFixture.h"
#include "app/CopyMessages.h"
#include "app/SessionPlan.h"
#include "log/Log.h"
#include "pipeline/Messages.h"
#include "wizard/Messages.h"
#include "wizard/TableParts.h"

namespace qm {
namespace {

using test::WizardTest;

// Each test gets its own wizard, already started on its first page, over the databases and
// logged-on sides that the WizardTest base has built.
class TableToTable : public WizardTest {
 protected:
  // The base constructor has already run here, so Sides() gives connected databases. Start() must
  // come before any page() call, because page() reads CurrentPage.
  TableToTable() {
    wizard = NewConvertWizard("TableToTable", Sides());
    wizard->Start();
  }
  // Returns whichever page is current at the moment of the call. A pointer taken before Next()
  // still points at the earlier page.
  QWidget* page() const { return wizard->Page(wizard->CurrentPage()); }
  // Clicks the button as a user would, so the page's own checks run and may keep the page open
  // with a message.
  void Next() { wizard->Button("btnNext")->click(); }
  std::unique_ptr<TConvertWizard> wizard;
};

TEST_F(TableToTable, FromTheFirstPageToAFinishedRun) {
  // The window title names the current page. The tests read it to know which page is showing.
  EXPECT_EQ(wizard->windowTitle(), "Source");
  // SQLite has no schemas: the schema choice is hidden.
  EXPECT_TRUE(Find<QComboBox>(page(), "cbbSourceSchema")->isHidden());
  Choose(page(), "cbbSourceTable", "orders");
  auto* data = Find<QTableWidget>(page(), "grdData");
  // The source has 20 rows, but the preview grid shows only 10 of them.
  EXPECT_EQ(data->rowCount(), 10);
  EXPECT_EQ(data->horizontalHeaderItem(1)->text(), "customer");
  Next();
  // If the page did not change, the joined dialog messages show which check held it back.
  ASSERT_EQ(wizard->windowTitle(), "Target") << dialogs.messages.join("; ").toStdString();
  // The target table of the source's name is proposed and the fields mapped by name.
  EXPECT_EQ(Find<QComboBox>(page(), "cbbDestTable")->currentText(), "ORDERS");
  // Its columns are offered as update keys, the primary key first.
  auto* keys = Find<QComboBox>(page(), "cbbUpdateKey");
  // ORDERS has three columns. ID is its primary key, so it comes first. The empty current text
  // means no key is chosen in advance.
  ASSERT_EQ(keys->count(), 3);
  EXPECT_EQ(keys->itemText(0), "ID");
  EXPECT_EQ(keys->currentText(), "");
  auto* fields = Find<QTableWidget>(page(), "grdFields");
  ASSERT_EQ(fields->rowCount(), 3);
  // Source column "created" finds target field "CREATED" although the case differs.
  EXPECT_EQ(qobject_cast<QComboBox*>(fields->cellWidget(2, clmFieldName))->currentText(), "CREATED");
  EXPECT_TRUE(Find<QLabel>(page(), "lblUpdateKey")->isHidden());
  // Replace clears the target's old row with ID -1. The run then leaves 20 rows rather than 21.
  Choose(page(), "cbbLoadType", "Replace");
  Next();
  ASSERT_EQ(wizard->windowTitle(), "Summary") << dialogs.messages.join("; ").toStdString();
  EXPECT_TRUE(Find<QPlainTextEdit>(page(), "memSummary")->toPlainText().startsWith("From : DB: "));
  EXPECT_EQ(Find<QTableWidget>(page(), "grdPreview")->horizontalHeaderItem(0)->text(), "ID");
  Next();
  EXPECT_EQ(wizard->windowTitle(), "Convert");
  EXPECT_TRUE(wizard->LastRunResult());
  const auto rows = TargetRows();
  ASSERT_EQ(rows.size(), 20u);
  // Rows are ordered by ID, so the old row -1 would come first if it were still there.
  EXPECT_EQ(rows[0], "1|c1|2024-01-01");
  QWidget* convert = wizard->ConvertPage();
  EXPECT_TRUE(Find<QPlainTextEdit>(convert, "memOutput")->toPlainText().contains("Total Convert Records: 20"));
  // At the end of the run the bar is full, Stop is disabled and Close is enabled.
  EXPECT_EQ(Find<QProgressBar>(convert, "pbConvert")->value(), Find<QProgressBar>(convert, "pbConvert")->maximum());
  EXPECT_FALSE(Find<QPushButton>(convert, "btnStop")->isEnabled());
  EXPECT_TRUE(wizard->Button("btnClose")->isEnabled());
  // The whole pass, from the first page to the finished run, raised no dialog.
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("; ").toStdString();
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

class TableToTableChecks : public TableToTable {
 protected:
  // Gives an empty string when no dialog was shown. A comparison then fails with a readable value
  // instead of reading past the list.
  std::string LastMessage() const { return dialogs.messages.isEmpty() ? "" : dialogs.messages.last().toStdString(); }
  // Reads the grid of the current page, so it only works while the Target page is showing.
  QComboBox* FieldCombo(int row) {
    return qobject_cast<QComboBox*>(Find<QTableWidget>(page(), "grdFields")->cellWidget(row, clmFieldName));
  }
  // Sets the check state directly. Unlike Choose, no activated signal is sent.
  void SetInclude(int row, bool on) {
    Find<QTableWidget>(page(), "grdFields")->item(row, clmInclude)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
};

TEST_F(TableToTableChecks, EachPageCheckShowsItsMessageAndKeepsThePage) {
  // Next with no source table chosen shows a message and keeps the Source page.
  Next();
  EXPECT_EQ(LastMessage(), wmsg::kChooseTable);
  EXPECT_EQ(wizard->windowTitle(), "Source");

  // A source without a target table of its name: no table is proposed.
  Choose(page(), "cbbSourceTable", "jan");
  // The source table "jan" has no target table of the same name, so the table box stays empty and
  // the next Next asks for a table.
  Next();
  ASSERT_EQ(wizard->windowTitle(), "Target");
  EXPECT_EQ(Find<QComboBox>(page(), "cbbDestTable")->currentText(), "");
  Next();
  EXPECT_EQ(LastMessage(), wmsg::kSelectTableName);

  Choose(page(), "cbbDestTable", "ORDERS");
  Choose(page(), "cbbLoadType", "Upsert");
  // The Upsert load type brings up the update key choice that was hidden before.
  EXPECT_FALSE(Find<QLabel>(page(), "lblUpdateKey")->isHidden());
  // The key choices: the primary key first, then the other fields.
  auto* keys = Find<QComboBox>(page(), "cbbUpdateKey");
  ASSERT_EQ(keys->count(), 3);
  EXPECT_EQ(keys->itemText(0), "ID");
  Next();
  EXPECT_EQ(LastMessage(), wmsg::kSelectUpdateKey);

  Choose(page(), "cbbUpdateKey", "ID");
  // Key ID is chosen, but its row is unticked. The message names the key.
  SetInclude(0, false);
  Next();
  EXPECT_EQ(LastMessage(), "Please check Update Key: ID");

  Click(page(), "btnSelectNone");
  Next();
  EXPECT_EQ(LastMessage(), wmsg::kSelectTableFields);

  Click(page(), "btnSelectAll");
  // After Select All, row 0 has no target field. Messages count from 1, so row 0 is reported as
  // field #1.
  FieldCombo(0)->setCurrentIndex(-1);
  Next();
  EXPECT_EQ(LastMessage(), "please config field #1");

  FieldCombo(0)->setCurrentIndex(FieldCombo(0)->findText("ID"));
  // Row 2 is now mapped to CUSTOMER, which row 1 already uses. Rows 2 and 1 are reported as #3 and
  // #2, and the grid's current row moves to the clashing row.
  FieldCombo(2)->setCurrentIndex(FieldCombo(2)->findText("CUSTOMER"));
  Next();
  EXPECT_EQ(LastMessage(), "field #3 should not same as field #2 please change it.");
  EXPECT_EQ(Find<QTableWidget>(page(), "grdFields")->currentRow(), 2);
  EXPECT_EQ(wizard->windowTitle(), "Target");

  FieldCombo(2)->setCurrentIndex(FieldCombo(2)->findText("CREATED"));
  Next();
  EXPECT_EQ(wizard->windowTitle(), "Summary");
  // Seven checks each showed one message. The final Next passed without any.
  EXPECT_EQ(dialogs.messages.size(), 7);
}

// Every number of the summary page takes whole numbers only: Next and Save
// Session stop with the field named, nothing runs (the target keeps its
// row) and nothing is saved.
TEST_F(TableToTableChecks, SummaryNumbersAreCheckedBeforeRunningOrSaving) {
  Choose(page(), "cbbSourceTable", "orders");
  Next();
  Choose(page(), "cbbLoadType", "Replace");
  Next();
  ASSERT_EQ(wizard->windowTitle(), "Summary") << LastMessage();
  struct Case {
    const char* rowsType;
    const char* field;
    const char* text;
    std::string message;
  };
  // Each case puts one bad value into one field. "0" in Part mode gets its own message. "1e3" is
  // refused although it is numeric. "99999999999999999999" lies beyond the range of a 64-bit
  // integer.
  const std::vector<Case> cases = {
      {"Part", "edtConvertRows", "abc", wmsg::WholeNumberNeeded("Rows", "abc")},
      {"Part", "edtConvertRows", "", wmsg::WholeNumberNeeded("Rows", "")},
      {"Part", "edtConvertRows", "0", wmsg::kPartNeedsRows},
      {"Part", "edtConvertRows", "1e3", wmsg::WholeNumberNeeded("Rows", "1e3")},
      {"Part", "edtSkipRows", "-5", wmsg::WholeNumberNeeded("Skip Rows", "-5")},
      {"Part", "edtSkipRows", "99999999999999999999", wmsg::WholeNumberNeeded("Skip Rows", "99999999999999999999")},
      {"All", "edtErrorsToAllow", "lots", wmsg::WholeNumberNeeded("Errors To Allow", "lots")},
      {"All", "edtErrorsToAllow", "-1", wmsg::WholeNumberNeeded("Errors To Allow", "-1")},
      {"Part", "edtErrorsToAllow", "5.5", wmsg::WholeNumberNeeded("Errors To Allow", "5.5")},
  };
  // Before each case all three fields are set back to good values. Only the field under test is
  // then wrong, and an earlier case cannot change the message.
  for (const Case& c : cases) {
    Choose(page(), "cbbConvertRows", c.rowsType);
    Find<QLineEdit>(page(), "edtConvertRows")->setText("10");
    Find<QLineEdit>(page(), "edtSkipRows")->setText("0");
    Find<QLineEdit>(page(), "edtErrorsToAllow")->setText("50");
    Find<QLineEdit>(page(), c.field)->setText(c.text);
    for (const char* button : {"btnNext", "btnSaveSession"}) {
      // Cleared before each click, so LastMessage reflects only that button.
      dialogs.messages.clear();
      wizard->Button(button)->click();
      EXPECT_EQ(LastMessage(), c.message) << c.field << " " << c.text << " " << button;
      EXPECT_EQ(wizard->windowTitle(), "Summary") << c.field << " " << c.text;
      // An empty session file name means Save Session wrote nothing.
      EXPECT_TRUE(wizard->Session().FileName.empty()) << c.field << " " << c.text;
    }
  }
  // The old row is still there, so none of the refused clicks started a run.
  EXPECT_EQ(TargetRows(), std::vector<std::string>{"-1|old|"});

  // Good numbers (blanks around them allowed) run: rows 3 to 7.
  Choose(page(), "cbbConvertRows", "Part");
  // The blanks around " 5 " are accepted. Skip 2 passes over IDs 1 and 2, and taking 5 rows gives
  // IDs 3 to 7. Replace, chosen earlier, removed the old row.
  Find<QLineEdit>(page(), "edtConvertRows")->setText(" 5 ");
  Find<QLineEdit>(page(), "edtSkipRows")->setText("2");
  Find<QLineEdit>(page(), "edtErrorsToAllow")->setText("0");
  dialogs.messages.clear();
  Next();
  EXPECT_EQ(wizard->windowTitle(), "Convert") << LastMessage();
  const auto rows = TargetRows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows.front(), "3|c3|2024-01-03");
}

// The mapping is the user's: a load-type change keeps unticked rows and
// chosen fields, and the wheel over a field box that has no focus does not
// change it.
TEST_F(TableToTableChecks, TheFieldMappingChangesOnlyByTheUsersHand) {
  Choose(page(), "cbbSourceTable", "orders");
  Next();
  ASSERT_EQ(wizard->windowTitle(), "Target");
  SetInclude(2, false);
  FieldCombo(1)->setCurrentIndex(FieldCombo(1)->findText("CREATED"));
  // Sent as Choose does, so the wizard treats the change as the user's own choice.
  emit FieldCombo(1)->activated(FieldCombo(1)->currentIndex());
  // Changing the load type must keep the unticked row 2 and the CREATED choice of row 1.
  for (const char* loadType : {"Replace", "Upsert", "Append"}) {
    Choose(page(), "cbbLoadType", loadType);
    EXPECT_EQ(Find<QTableWidget>(page(), "grdFields")->item(2, clmInclude)->checkState(), Qt::Unchecked) << loadType;
    EXPECT_EQ(FieldCombo(1)->currentText(), "CREATED") << loadType;
  }
  QComboBox* combo = FieldCombo(0);
  const QString before = combo->currentText();
  // One wheel notch down (angle delta -120) at a point inside the combo, which does not have
  // focus.
  QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(combo, &wheel);
  EXPECT_EQ(combo->currentText(), before);
  Next();
  ASSERT_EQ(wizard->windowTitle(), "Summary") << LastMessage();
  // Row 2 is unticked, so only two names remain. Row 1 carries the CREATED choice made by hand.
  EXPECT_EQ(wizard->Session().DestSetOptions->ItemOptions().FieldNames,
            (std::vector<std::string>{"ID", "CREATED"}));
}

// Before a run the summary's Plan says what it will do: both databases by
// file, the item with its load type, whether the target exists, the row
// count.
TEST_F(TableToTableChecks, TheSummarysPlanShowsWhatTheRunWillDo) {
  // The hook is static. Restore's destructor clears it on every exit, including a failed ASSERT,
  // so later tests do not see it.
  TConvertWizard::OnDescribePlan = &SessionPlanText;
  struct Restore {
    ~Restore() { TConvertWizard::OnDescribePlan = nullptr; }
  } restore;
  Choose(page(), "cbbSourceTable", "orders");
  Next();
  Choose(page(), "cbbLoadType", "Replace");
  Next();
  ASSERT_EQ(wizard->windowTitle(), "Summary") << LastMessage();
  Click(page(), "btnPlan");
  ASSERT_NE(wizard->PlanWindow(), nullptr) << LastMessage();
  const std::string plan = Find<QPlainTextEdit>(wizard->PlanWindow(), "memPlan")->toPlainText().toStdString();
  // Each part must appear in the plan text: both database paths, both table names, the load type,
  // that the target exists, and the 20 source rows.
  for (const std::string& part : {srcPath, dstPath, std::string("orders"), std::string("ORDERS"),
                                  std::string(copy_msg::kLoadType) + "Replace", std::string(copy_msg::kTargetExists),
                                  std::string(copy_msg::kSourceRows) + "20"})
    EXPECT_NE(plan.find(part), std::string::npos) << part << "\n" << plan;
  // The plan identifies the databases by file and gives no DBType line.
  EXPECT_EQ(plan.find("DBType:"), std::string::npos) << plan;
  // Nothing was written.
  EXPECT_EQ(TargetRows(), std::vector<std::string>{"-1|old|"});
}

// The handler's reports are kept in a global, so the test that uses it clears it first.
std::vector<std::string> g_reports;
void RecordReport(const std::string& message) { g_reports.push_back(message); }

// The end of a run is told by its outcome: error lines logged on the way
// open no exception report; a failed run says why in a plain message.
TEST_F(TableToTableChecks, TheEndOfARunFollowsItsOutcomeNotTheLog) {
  g_reports.clear();
  // The handler is set before Install. The Restore destructor undoes both steps in reverse order
  // when the test ends.
  TExceptionStat::SetReportHandler(&RecordReport);
  TExceptionStat::Install();
  struct Restore {
    ~Restore() {
      TExceptionStat::Uninstall();
      TExceptionStat::SetReportHandler(nullptr);
    }
  } restore;
  // With IDs 3, 4 and 5 already taken, Append clashes on three keys, which is more than the 1
  // error it allows.
  test::SqliteFile(dstPath).Exec("insert into ORDERS values (3, 'taken', ''), (4, 'taken', ''), (5, 'taken', '')");
  struct Case {
    const char* loadType;
    const char* errorsToAllow;
    bool fails;
  };
  // The failing run first: the other one replaces the target's rows.
  for (const Case& c : {Case{"Append", "1", true}, Case{"Replace", "50", false}}) {
    // Each case gets a fresh wizard. The assignment destroys the previous one.
    wizard = NewConvertWizard("TableToTable", Sides());
    wizard->Start();
    Choose(page(), "cbbSourceTable", "orders");
    Next();
    Choose(page(), "cbbLoadType", c.loadType);
    Next();
    ASSERT_EQ(wizard->windowTitle(), "Summary") << LastMessage();
    Find<QLineEdit>(page(), "edtErrorsToAllow")->setText(c.errorsToAllow);
    dialogs.messages.clear();
    // An error line is logged just before the run. It must not, by itself, open an exception
    // report.
    GlobalLogger().Error("an error line of something that was handled");
    Next();
    ASSERT_EQ(wizard->windowTitle(), "Convert") << c.loadType;
    EXPECT_TRUE(g_reports.empty()) << c.loadType << ": " << (g_reports.empty() ? "" : g_reports[0]);
    if (!c.fails) {
      EXPECT_TRUE(dialogs.messages.isEmpty()) << c.loadType << ": " << LastMessage();
      // Replace removed the old row and the three taken rows, leaving exactly the 20 copied ones.
      EXPECT_EQ(TargetRows().size(), 20u);
    } else {
      ASSERT_EQ(dialogs.messages.size(), 1) << c.loadType;
      EXPECT_EQ(dialogs.kinds.at(0), TMessageKind::Error);
      // rfind at position 0 tests that the message starts with kRunFailed. The next check requires
      // the message to name the item "orders -> ORDERS".
      EXPECT_TRUE(LastMessage().rfind(wmsg::kRunFailed, 0) == 0) << LastMessage();
      EXPECT_NE(LastMessage().find("orders -> ORDERS"), std::string::npos) << LastMessage();
    }
  }
}

TEST_F(TableToTable, ExcludedColumnsAreLeftOutOfTheRunAndTheSession) {
  Choose(page(), "cbbSourceTable", "orders");
  Next();
  Choose(page(), "cbbLoadType", "Replace");
  Find<QTableWidget>(page(), "grdFields")->item(2, clmInclude)->setCheckState(Qt::Unchecked);
  Next();
  ASSERT_EQ(wizard->windowTitle(), "Summary");
  // Unticking row 2 drops source position 2 and its target field CREATED.
  EXPECT_EQ(wizard->Session().SourceSetOptions->ItemOptions().SelectedPositions, (std::vector<int>{0, 1}));
  EXPECT_EQ(wizard->Session().DestSetOptions->ItemOptions().FieldNames,
            (std::vector<std::string>{"ID", "CUSTOMER"}));
  Next();
  const auto rows = TargetRows();
  ASSERT_EQ(rows.size(), 20u);
  // Row index 3 holds ID 4. CREATED was not copied, so it reads as null.
  EXPECT_EQ(rows[3], "4|c4|<null>");
}

TEST_F(TableToTable, StopInTheMiddleKeepsTheRowsCommittedSoFar) {
  // Row by row, so that the stop falls between rows (a copy inside SQLite
  // moves this small table in one statement).
  targetConfig->SetValue(pipemsg::kWriteMethodSection, pipemsg::kInEngineCopyKey, "0");
  Choose(page(), "cbbSourceTable", "orders");
  Next();
  Choose(page(), "cbbLoadType", "Replace");
  Next();
  // The wizard's Execute controller is cast to the wizard execute type so the test can set its
  // per-record OnPump hook.
  auto* execute = static_cast<TWizardExecuteController*>(wizard->Configuration().Execute);
  QPushButton* stop = Find<QPushButton>(wizard->ConvertPage(), "btnStop");
  int records = 0;
  bool runningAtStop = false, closeEnabled = true;
  // OnPump runs once per record. At record 7 it records the state, tries Close and Esc (neither
  // may end the wizard), and queues the Stop click so it lands after this pump returns.
  execute->OnPump = [&] {
    if (++records != 7) return;
    runningAtStop = wizard->Running() && stop->isEnabled();
    closeEnabled = wizard->Button("btnClose")->isEnabled();
    // Neither Close nor Esc ends the wizard during a run.
    EXPECT_FALSE(wizard->CloseWizard());
    static_cast<QDialog*>(wizard.get())->reject();
    QMetaObject::invokeMethod(stop, "click", Qt::QueuedConnection);
  };
  std::string title;
  // Captures the application title set while the run stops. It is cleared afterwards so other
  // tests are unaffected.
  TConvertWizard::OnApplicationTitle = [&](const std::string& t) { title = t; };
  Next();
  TConvertWizard::OnApplicationTitle = nullptr;
  EXPECT_EQ(title, "QuernmillConvert Stop");
  EXPECT_TRUE(runningAtStop);
  EXPECT_FALSE(closeEnabled);
  // No record was pumped after the stop, and the 7 records copied so far stay in the target.
  EXPECT_EQ(records, 7);
  EXPECT_EQ(TargetRows().size(), 7u);
  const QString output = Find<QPlainTextEdit>(wizard->ConvertPage(), "memOutput")->toPlainText();
  EXPECT_TRUE(output.contains("\nStopped\n")) << output.toStdString();
  EXPECT_TRUE(output.contains("Total Convert Records: 7")) << output.toStdString();
  EXPECT_FALSE(stop->isEnabled());
  // After a stop Back is enabled again, while Stop is disabled.
  EXPECT_TRUE(wizard->Button("btnBack")->isEnabled());
}

}  // namespace
}  // namespace qm
