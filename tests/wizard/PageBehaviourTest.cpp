// Behaviour of single controls of the table pages: views in the source list,
// a table made with "New Table", closing from a middle page.
#include <QCheckBox>

#include "WizardFixture.h"
#include "session/SourceOptions.h"
#include "wizard/WizardHost.h"

namespace qm {
namespace {

// Creates the table the create-table dialog would make.
class CreatingHost : public TWizardHost {
 public:
  // Keeps the target database path so that CreateTable can add the new table to that same file.
  explicit CreatingHost(std::string db) : db_(std::move(db)) {}
  bool EditQuery(QWidget*, std::string&) override { return false; }
  // Records which source item the wizard passed in, then creates ORDERS_COPY with the NO and NAME
  // columns in the target file and returns its name, which the NewTable test checks.
  std::string CreateTable(QWidget*, const std::string&, TSourceOptions& source) override {
    sourceTable = source.ItemName;
    test::SqliteFile(db_).Exec("create table ORDERS_COPY(NO integer primary key, NAME text)");
    return "ORDERS_COPY";
  }
  void ShowTargetData(QWidget*, const std::string&) override {}
  void ShowSourceData(QWidget*, const std::string&) override {}
  std::string sourceTable;

 private:
  std::string db_;
};

class PageBehaviour : public test::WizardTest {
 protected:
  PageBehaviour() {
    // Adds a view to the source, so the source list holds a view that it shows only once Show
    // Views is on.
    test::SqliteFile(srcPath).Exec("create view big_orders as select * from orders where id > 10");
    wizard = NewConvertWizard("TableToTable", Sides());
    wizard->Start();
  }
  // Looks the current page up on each call, because Next changes which page's widgets the controls
  // belong to.
  QWidget* page() const { return wizard->Page(wizard->CurrentPage()); }
  std::unique_ptr<TConvertWizard> wizard;
};

TEST_F(PageBehaviour, ShowViewsAddsTheViewsAfterTheTables) {
  auto* tables = Find<QComboBox>(page(), "cbbSourceTable");
  // Views are left out until the box is ticked, so the view is not yet in the list.
  EXPECT_EQ(tables->findText("big_orders"), -1);
  Choose(page(), "cbbSourceTable", "orders");
  Find<QCheckBox>(page(), "chkShowViews")->click();
  // The list holds two tables and then the view, so the view comes last, at index 2.
  ASSERT_EQ(tables->count(), 3);
  EXPECT_EQ(tables->itemText(2), "big_orders");
  EXPECT_EQ(tables->currentText(), "orders");  // the choice is kept
}

TEST_F(PageBehaviour, NewTableSelectsTheCreatedTableWithItsKeys) {
  CreatingHost host(dstPath);
  wizard->SetHost(&host);
  Choose(page(), "cbbSourceTable", "orders");
  wizard->Next();
  Click(page(), "btnNewTable");
  // Detaches the local host right after the click, so the wizard does not keep pointing at it once
  // the test ends.
  wizard->SetHost(nullptr);
  EXPECT_EQ(host.sourceTable, "orders");
  EXPECT_EQ(Find<QComboBox>(page(), "cbbDestTable")->currentText(), "ORDERS_COPY");
  auto* keys = Find<QComboBox>(page(), "cbbUpdateKey");
  // ORDERS_COPY has two fields, NO and NAME, so two keys are offered, with the primary key NO
  // first.
  ASSERT_EQ(keys->count(), 2);
  EXPECT_EQ(keys->itemText(0), "NO");
  // The field grid maps onto the new table's fields.
  EXPECT_EQ(Find<QTableWidget>(page(), "grdFields")->rowCount(), 3);
}

TEST_F(PageBehaviour, CloseOnAMiddlePageClosesTheWizardWithoutAsking) {
  Choose(page(), "cbbSourceTable", "orders");
  wizard->Next();
  wizard->Next();
  // Two Next calls from the source page reach Summary, which comes after the target page.
  ASSERT_EQ(wizard->windowTitle(), "Summary");
  wizard->show();
  EXPECT_TRUE(wizard->CloseWizard());
  EXPECT_FALSE(wizard->isVisible());
  // Nothing has run and nothing is saved, so no save question is asked.
  EXPECT_TRUE(dialogs.questions.isEmpty());
}

}  // namespace
}  // namespace qm
