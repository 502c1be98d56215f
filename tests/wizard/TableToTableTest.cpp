// The table-to-table wizard driven from its first page to a finished run, and
// the checks of its pages.
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>

#include "WizardFixture.h"
#include "wizard/Messages.h"
#include "wizard/TableParts.h"

namespace qm {
namespace {

using test::WizardTest;

class TableToTable : public WizardTest {
 protected:
  TableToTable() {
    wizard = NewConvertWizard("TableToTable");
    wizard->Start();
  }
  QWidget* page() const { return wizard->Page(wizard->CurrentPage()); }
  void Next() { wizard->Button("btnNext")->click(); }
  std::unique_ptr<TConvertWizard> wizard;
};

TEST_F(TableToTable, FromTheFirstPageToAFinishedRun) {
  EXPECT_EQ(wizard->windowTitle(), "Source");
  // SQLite has no schemas: the schema choice is hidden.
  EXPECT_TRUE(Find<QComboBox>(page(), "cbbSourceSchema")->isHidden());
  Choose(page(), "cbbSourceTable", "orders");
  auto* data = Find<QTableWidget>(page(), "grdData");
  EXPECT_EQ(data->rowCount(), 10);
  EXPECT_EQ(data->horizontalHeaderItem(1)->text(), "customer");
  Next();
  ASSERT_EQ(wizard->windowTitle(), "Target") << dialogs.messages.join("; ").toStdString();
  // The target table of the source's name is proposed and the fields mapped by name.
  EXPECT_EQ(Find<QComboBox>(page(), "cbbDestTable")->currentText(), "ORDERS");
  auto* fields = Find<QTableWidget>(page(), "grdFields");
  ASSERT_EQ(fields->rowCount(), 3);
  EXPECT_EQ(qobject_cast<QComboBox*>(fields->cellWidget(2, clmFieldName))->currentText(), "CREATED");
  EXPECT_TRUE(Find<QLabel>(page(), "lblUpdateKey")->isHidden());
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
  EXPECT_EQ(rows[0], "1|c1|2024-01-01");
  QWidget* convert = wizard->ConvertPage();
  EXPECT_TRUE(Find<QPlainTextEdit>(convert, "memOutput")->toPlainText().contains("Total Convert Records: 20"));
  EXPECT_EQ(Find<QProgressBar>(convert, "pbConvert")->value(), Find<QProgressBar>(convert, "pbConvert")->maximum());
  EXPECT_FALSE(Find<QPushButton>(convert, "btnStop")->isEnabled());
  EXPECT_TRUE(wizard->Button("btnClose")->isEnabled());
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("; ").toStdString();
}

}  // namespace
}  // namespace qm
