// The many-to-one wizard: the tables of the source schema into one target
// table, driven from the first page to a finished run.
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

#include "WizardFixture.h"
#include "wizard/Messages.h"

namespace qm {
namespace {

class TableSetToTable : public test::WizardTest {
 protected:
  // Creates the many-to-one wizard and starts it on its first page.
  TableSetToTable() {
    wizard = NewConvertWizard("TableSetToTable", Sides());
    wizard->Start();
  }
  QWidget* page() const { return wizard->Page(wizard->CurrentPage()); }
  void Next() { wizard->Button("btnNext")->click(); }
  std::unique_ptr<TConvertWizard> wizard;
};

TEST_F(TableSetToTable, TwoSourceTablesIntoOneTargetTable) {
  EXPECT_EQ(wizard->windowTitle(), "Open Source");
  EXPECT_EQ(page()->objectName(), "TSelectSourceDBSchemaDlg");
  auto* tables = Find<QTableWidget>(page(), "grdTableList");
  ASSERT_EQ(tables->rowCount(), 2);
  EXPECT_EQ(tables->item(0, 1)->text(), "jan");
  EXPECT_EQ(tables->item(1, 1)->text(), "orders");

  // With no table ticked, Next shows the "select items" message and stays on the page.
  Click(page(), "btnSelectNone");
  Next();
  EXPECT_EQ(dialogs.messages, QStringList{wmsg::kSelectItems});
  Click(page(), "btnSelectAll");
  Next();
  ASSERT_EQ(wizard->windowTitle(), "Target") << dialogs.messages.join("; ").toStdString();
  Choose(page(), "cbbDestTable", "ORDERS");
  Choose(page(), "cbbLoadType", "Replace");
  // Three rows, one for each of ORDERS's columns.
  EXPECT_EQ(Find<QTableWidget>(page(), "grdFields")->rowCount(), 3);
  Next();
  ASSERT_EQ(wizard->windowTitle(), "Summary") << dialogs.messages.join("; ").toStdString();
  Next();
  EXPECT_TRUE(wizard->LastRunResult());
  // Replace empties the target once; both tables' rows follow.
  const auto rows = TargetRows();
  // Replace empties ORDERS once, so rows from both source tables remain: the first row comes from
  // one table, the last from jan.
  ASSERT_EQ(rows.size(), 21u);
  EXPECT_EQ(rows.front(), "1|c1|2024-01-01");
  EXPECT_EQ(rows.back(), "100|j|2024-01-31");
  QWidget* convert = wizard->ConvertPage();
  EXPECT_EQ(convert->objectName(), "TOutputAllDlg");
  // Batch bar ends at 2, the same count as the two source tables.
  EXPECT_EQ(Find<QProgressBar>(convert, "pbBatch")->value(), 2);
  // Run's own total must agree with the 21 rows read back.
  EXPECT_TRUE(Find<QPlainTextEdit>(convert, "memOutput")->toPlainText().contains("Total Convert Records: 21"))
      << Find<QPlainTextEdit>(convert, "memOutput")->toPlainText().toStdString();
}

}  // namespace
}  // namespace qm
