// The many-to-many wizard: source tables, target schema and import type, the
// item mapping page with "To Be Created" targets and field maps, a run.
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "WizardFixture.h"
#include "session/ItemMapOptions.h"
#include "wizard/ItemMapParts.h"
#include "wizard/Messages.h"

namespace qm {
namespace {

class TableSetToTableSet : public test::WizardTest {
 protected:
  // Builds the many-to-many wizard from the two sides the fixture connects and starts it on its
  // first page, so each test begins on "Open Source".
  TableSetToTableSet() {
    wizard = NewConvertWizard("TableSetToTableSet", Sides());
    wizard->Start();
  }
  QWidget* page() const { return wizard->Page(wizard->CurrentPage()); }
  // Clicks the wizard's own Next button, as a user would, rather than calling the wizard's Next
  // directly.
  void Next() { wizard->Button("btnNext")->click(); }
  // Row's target choice is a combo box placed in the destination cell; qobject_cast gives null if
  // that cell holds some other widget.
  QComboBox* Target(int row) {
    return qobject_cast<QComboBox*>(Find<QTableWidget>(page(), "grdTables")->cellWidget(row, clmDestTable));
  }
  // To the item mapping page with both source tables.
  void ToItemMap() {
    // A failed ASSERT here only returns from this helper, so a caller that goes on after a failed
    // ToItemMap acts on whatever page the wizard stopped at.
    Next();
    ASSERT_EQ(wizard->windowTitle(), "Target");
    Next();
    ASSERT_EQ(wizard->windowTitle(), "Map") << dialogs.messages.join("; ").toStdString();
  }
  std::unique_ptr<TConvertWizard> wizard;
};

TEST_F(TableSetToTableSet, FiveStepsAndTheItemsMatchedToTheTargetTables) {
  auto* steps = wizard->findChild<QListWidget*>("lstSteps");
  ASSERT_EQ(steps->count(), 5);
  EXPECT_EQ(steps->item(2)->text(), "Map\n    Map Items");
  EXPECT_EQ(Find<QPushButton>(wizard->ConvertPage(), "btnView")->text(), wmsg::kViewLast);
  // Moves to the Target page with the first page left as it opened, so both source tables are
  // taken.
  Next();
  // The stored import type is Replace unless changed.
  EXPECT_TRUE(page()->findChild<QRadioButton*>("rbReplace")->isChecked());
  // The page lists the tables the target already holds.
  auto* existing = Find<QTableWidget>(page(), "grdTableList");
  EXPECT_EQ(existing->horizontalHeaderItem(0)->text(), wmsg::kTablesInTarget);
  ASSERT_EQ(existing->rowCount(), 1);
  EXPECT_EQ(existing->item(0, 0)->text(), "ORDERS");
  Next();
  ASSERT_EQ(wizard->windowTitle(), "Map");
  auto* grid = Find<QTableWidget>(page(), "grdTables");
  // One row per source table: jan, then orders.
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(grid->item(0, clmSourceTable)->text(), "jan");
  // jan has no table of its name in the target, so it is offered for creation; orders finds ORDERS
  // even though the case differs.
  EXPECT_EQ(Target(0)->currentText(), "To Be Created");
  EXPECT_EQ(Target(1)->currentText(), "ORDERS");
  // The existing target has its field map made at once.
  auto& maps = dynamic_cast<TTableItemMapDestColumnOptions&>(
      dynamic_cast<TNToNItemMapOptions&>(*wizard->Session().ItemMapOptions).DestColumn());
  // Each column's entry is separated by '|'; the third part holds the destination field, here the
  // upper-case name from ORDERS.
  EXPECT_EQ(maps.FieldsMaps.Value("orders"), "-1;id;ID;;0|-1;customer;CUSTOMER;;0|-1;created;CREATED;;0");
  EXPECT_FALSE(maps.FieldsMaps.Contains("jan"));

  // A "To Be Created" row has no field map to edit.
  emit grid->cellClicked(0, clmFields);
  // cellClicked is emitted directly, so the message comes from the page's handler, with no real
  // mouse click needed.
  EXPECT_EQ(dialogs.messages, QStringList{wmsg::kChooseDestItemFirst});
}

TEST_F(TableSetToTableSet, TwoSourcesIntoOneTargetWithReplaceEmptyItOnce) {
  ToItemMap();
  auto* grid = Find<QTableWidget>(page(), "grdTables");
  // Result column stays hidden while each target has a single source.
  EXPECT_TRUE(grid->isColumnHidden(clmResult));
  // Pointing jan at ORDERS as well puts two rows on the same target, which shows the Result
  // column.
  Choose(page(), "cbbDestItem0", "ORDERS");
  // The page shows what Replace will do: the target is emptied once.
  EXPECT_FALSE(grid->isColumnHidden(clmResult));
  EXPECT_EQ(grid->item(0, clmResult)->text(), wmsg::kReplaceEmpties);
  // Second row names row 1 as the one it appends after, counting rows from 1.
  EXPECT_EQ(grid->item(1, clmResult)->text().toStdString(), wmsg::AppendsAfter(1));
  Next();
  ASSERT_EQ(wizard->windowTitle(), "Summary") << dialogs.messages.join("; ").toStdString();
  EXPECT_EQ(page()->objectName(), "TSimpleSummaryDlg");
  Next();
  EXPECT_TRUE(wizard->LastRunResult());
  const auto rows = TargetRows();
  // 21 rows only if ORDERS was emptied once, before the first table's load; emptying it again for
  // the second table would leave only that table's rows.
  ASSERT_EQ(rows.size(), 21u) << Find<QPlainTextEdit>(wizard->ConvertPage(), "memOutput")->toPlainText().toStdString();
  EXPECT_EQ(rows.back(), "100|j|2024-01-31");
}

TEST_F(TableSetToTableSet, ATableToBeCreatedIsShownAsCreatedAfterTheRun) {
  ToItemMap();
  Next();
  Next();
  ASSERT_TRUE(wizard->LastRunResult())
      << Find<QPlainTextEdit>(wizard->ConvertPage(), "memOutput")->toPlainText().toStdString();
  EXPECT_EQ(test::SqliteFile(dstPath).Rows("select count(*) from jan"), (std::vector<std::string>{"1"}));
  // Two steps back, from the run page past Summary, to reach Map.
  wizard->Back();
  wizard->Back();
  ASSERT_EQ(wizard->windowTitle(), "Map");
  // Lower-cased, because the created table's name may come back in another case than the source's
  // jan.
  EXPECT_EQ(Target(0)->currentText().toLower(), "jan");
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST_F(TableSetToTableSet, TheItemMapChecksShowTheirMessages) {
  ToItemMap();
  auto& maps = dynamic_cast<TTableItemMapDestColumnOptions&>(
      dynamic_cast<TNToNItemMapOptions&>(*wizard->Session().ItemMapOptions).DestColumn());
  // id's destination part is left empty; Next must refuse and name table #2 and field #1.
  maps.FieldsMaps.SetValue("orders", "-1;id;;;0|-1;customer;CUSTOMER;;0");
  Next();
  EXPECT_EQ(dialogs.messages.last(), "please config table #2 orders field #1 id");
  // Two columns onto one field: one value of each row would be lost.
  maps.FieldsMaps.SetValue("orders", "-1;id;ID;;0|-1;customer;id;;0");
  Next();
  EXPECT_EQ(dialogs.messages.last().toStdString(), wmsg::TableFieldMappedTwice(2, "orders", "id"));
  // With no map at all for orders, the check reports the table's fields as a whole.
  maps.FieldsMaps.Remove("orders");
  Next();
  EXPECT_EQ(dialogs.messages.last(), "please config table #2 orders fields");
  // Row 1 is table #2 in the messages, which count from 1; the grid selects the row it complains
  // about.
  EXPECT_EQ(Find<QTableWidget>(page(), "grdTables")->currentRow(), 1);
  EXPECT_EQ(wizard->windowTitle(), "Map");
}

}  // namespace
}  // namespace qm

#include <QApplication>
#include <QTimer>

namespace qm {
namespace {

TEST_F(TableSetToTableSet, MapFieldsEditsTheRowsFieldMap) {
  ToItemMap();
  auto& maps = dynamic_cast<TTableItemMapDestColumnOptions&>(
      dynamic_cast<TNToNItemMapOptions&>(*wizard->Session().ItemMapOptions).DestColumn());
  QStringList headers;
  // Map Fields dialog is modal and blocks the emit below until it closes; a zero-time timer runs
  // this inside the dialog's own event loop. A failed ASSERT here leaves only the lambda.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    auto* fields = dialog->findChild<QTableWidget*>("grdFields");
    for (int c = 0; c < 4; ++c) headers << fields->horizontalHeaderItem(c)->text();
    // Row 2 is created; unticking it turns its entry into "0;created;;;0", a leading 0 and no
    // destination field.
    fields->item(2, clmInclude)->setCheckState(Qt::Unchecked);
    dialog->findChild<QPushButton*>("btnOK")->click();
  });
  emit Find<QTableWidget>(page(), "grdTables")->cellClicked(1, clmFields);
  EXPECT_EQ(headers, (QStringList{"Include", "Source Field", "Destination Field", "Date Format"}));
  EXPECT_EQ(maps.FieldsMaps.Value("orders"), "-1;id;ID;;0|-1;customer;CUSTOMER;;0|0;created;;;0");

  // Cancel keeps the stored map.
  QTimer::singleShot(0, [] {
    // No null check here: if no modal dialog is open, the call goes through a null pointer.
    QApplication::activeModalWidget()->findChild<QPushButton*>("btnCancel")->click();
  });
  emit Find<QTableWidget>(page(), "grdTables")->cellClicked(1, clmFields);
  EXPECT_EQ(maps.FieldsMaps.Value("orders"), "-1;id;ID;;0|-1;customer;CUSTOMER;;0|0;created;;;0");
}

}  // namespace
}  // namespace qm

#include <QLineEdit>

#include "session/SessionSaver.h"

namespace qm {
namespace {

TEST_F(TableSetToTableSet, ASavedMappingComesBackWhenTheFileIsOpened) {
  ToItemMap();
  // Both sources now target ORDERS, so the saved file must carry jan's choice too.
  Choose(page(), "cbbDestItem0", "ORDERS");
  Next();
  ASSERT_EQ(wizard->windowTitle(), "Summary");
  const std::string file = dir.File("sets.uls");
  // Save dialog is modal as well; the timer fills in the file name and accepts it from inside that
  // dialog's loop.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>("edtFileName")->setText(QString::fromStdString(file));
    dialog->findChild<QPushButton*>("btnOK")->click();
  });
  ASSERT_TRUE(wizard->SaveSession()) << dialogs.messages.join("; ").toStdString();
  // Saved text must pair jan with ORDERS in a "jan;ORDERS" entry.
  EXPECT_NE(test::ReadFileBytes(file).find("jan;ORDERS"), std::string::npos) << test::ReadFileBytes(file);

  // Assigning destroys the first wizard; the new one knows the mapping only through the file.
  wizard = NewConvertWizard("TableSetToTableSet", Sides());
  wizard->Start();
  wizard->LoadFile(file);
  // A loaded session opens on Summary, not on the first page.
  EXPECT_EQ(wizard->windowTitle(), "Summary");
  wizard->Back();
  ASSERT_EQ(wizard->windowTitle(), "Map");
  EXPECT_EQ(Target(0)->currentText(), "ORDERS");
  EXPECT_EQ(Target(1)->currentText(), "ORDERS");
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Tables whose names a run cannot carry through unchanged: the item map
// page names the row and stays; unticked, the rest goes on.
class TableSetWithAwkwardNames : public test::WizardTest {
 protected:
  void Open(const std::string& table) {
    // Name is quoted, so spaces and the slash reach SQLite unchanged.
    test::SqliteFile(srcPath).Exec("create table \"" + table + "\" (id integer)");
    wizard = NewConvertWizard("TableSetToTableSet", Sides());
    wizard->Start();
  }
  QWidget* page() const { return wizard->Page(wizard->CurrentPage()); }
  void Next() { wizard->Button("btnNext")->click(); }
  std::unique_ptr<TConvertWizard> wizard;
};

TEST_F(TableSetWithAwkwardNames, TheItemMapRefusesThemNamingTheRow) {
  // Leading and trailing spaces and a slash, each tried in its own pass.
  for (const std::string table : {"  lead", "a/b", "trail "}) {
    SCOPED_TRACE("[" + table + "]");
    Open(table);
    Next();
    Next();
    ASSERT_EQ(wizard->windowTitle(), "Map") << dialogs.messages.join("; ").toStdString();
    auto* grid = Find<QTableWidget>(page(), "grdTables");
    int row = -1;
    // Row is found by its exact name, spaces included, since its place in the grid depends on how
    // the tables sort.
    for (int r = 0; r < grid->rowCount(); ++r)
      if (grid->item(r, clmSourceTable)->text().toStdString() == table) row = r;
    ASSERT_GE(row, 0);
    // This Next must be refused, leaving the wizard on Map.
    Next();
    EXPECT_EQ(wizard->windowTitle(), "Map");
    ASSERT_FALSE(dialogs.messages.isEmpty());
    // Message counts rows from 1, so grid row r is reported as r + 1.
    EXPECT_EQ(dialogs.messages.last().toStdString(), wmsg::AwkwardItemName(row + 1, table));
    EXPECT_EQ(grid->currentRow(), row);
    // Unticking the row leaves it out of the run, and Next then goes on to Summary.
    grid->item(row, clmItemInclude)->setCheckState(Qt::Unchecked);
    Next();
    EXPECT_EQ(wizard->windowTitle(), "Summary") << dialogs.messages.join("; ").toStdString();
    // Wizard goes first, then the table, so each later name meets a fresh wizard and a source
    // without the earlier pass's table.
    wizard.reset();
    test::SqliteFile(srcPath).Exec("drop table \"" + table + "\"");
  }
}

}  // namespace
}  // namespace qm
