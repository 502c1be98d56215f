// The create-table dialog over its model: what each kind shows, the
// validation messages with the focus, the editing rules, View SQL, and a
// table created on an SQLite database through the new-table command.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <QToolButton>
#include <QPushButton>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include "kinds/oracle/OracleKind.h"
#include "kinds/sqlite/SqliteKind.h"
#include "factory/DBObjectFactory.h"
#include "schema/CreateTableCommand.h"
#include "schema/Messages.h"
#include "support/DialogRecorder.h"
#include "support/OracleGrammar.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"
#include "ui/CreateTableDialog.h"
#include "wizard/QtText.h"

namespace qm {
namespace {

// The helpers find named children, set a grid cell whether it holds a plain item or a combo box,
// and capture the outcome window that OK opens.
class CreateTableDialog : public ::testing::Test {
 protected:
  void SetUp() override {
  }
  template <class T>
  T* Find(QWidget& w, const char* name) {
    // A missing child is recorded as a test failure naming it, and nullptr is returned.
    T* found = w.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  static void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
    // A cell with a combo box placed in it (such as a data type) is set through the combo;
    // otherwise the cell item's text is set.
    if (auto* combo = qobject_cast<QComboBox*>(grid->cellWidget(row, column)))
      combo->setCurrentText(text);
    else
      grid->item(row, column)->setText(text);
  }
  static void Tick(QTableWidget* grid, int row, int column, bool on) {
    grid->item(row, column)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  // Closes the outcome window the next OK shows, keeping its texts.
  void CloseMessageSoon() {
    // The zero-delay timer must be armed before OK is pressed, so that it is pending when the
    // outcome window shows.
    QTimer::singleShot(0, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* form = qobject_cast<TSqlMessageForm*>(w);
        // Only a visible form counts, so hidden forms left from earlier steps are skipped.
        if (!form || !form->isVisible()) continue;
        outcome = form->Message();
        outcomeSql = form->Sql();
        form->accept();
      }
    });
  }
  // Filled by CloseMessageSoon; they stay empty when no outcome window appeared.
  QString outcome, outcomeSql;
};

TEST_F(CreateTableDialog, EachKindShowsItsColumnsAndSchemas) {
  auto sqlite = SqliteKind().NewTableCreator();
  TCreateTableModel m;
  m.SetTableCreator(sqlite.get());
  // No schemas: the flag is false and the list empty, which hides the schema combo.
  m.SetSchemas(false, {}, "");
  TCreateTableDlg dlg;
  dlg.SetModel(&m);
  EXPECT_EQ(dlg.windowTitle(), "Create Table");
  auto* columns = Find<QTableWidget>(dlg, "grdColumns");
  EXPECT_FALSE(columns->isColumnHidden(TCreateTableDlg::clmAutoInc));
  EXPECT_TRUE(Find<QComboBox>(dlg, "cbbSchema")->isHidden());
  QStringList headers;
  for (int c = 0; c < columns->columnCount(); ++c) headers << columns->horizontalHeaderItem(c)->text();
  // Header texts are compared exactly as drawn, trailing space in "Default " included.
  EXPECT_EQ(headers, (QStringList{"Field Name", "Data Type", "Default ", "Not Null", "Primary Key", "Auto Increament"}));
  for (const char* name : {"edtTableName", "pcTable", "tsIndexes", "grdIndexes", "btnInsertColumn", "btnDeleteColumn",
                           "btnInsertIndex", "btnDeleteIndex", "btnChangeView", "pnlDesign", "synSql", "pnlSql",
                           "OKBtn", "CancelBtn"})
    EXPECT_NE(dlg.findChild<QObject*>(name), nullptr) << name;
  EXPECT_EQ(Find<QToolButton>(dlg, "btnChangeView")->text(), "View Form");
  EXPECT_EQ(Find<QToolButton>(dlg, "btnDeleteIndex")->toolTip(), "Delete Column");

  auto oracle = OracleKind().NewTableCreator();
  TCreateTableModel o;
  o.SetTableCreator(oracle.get());
  // Schemas enabled with two names and SCOTT current, so the combo shows SCOTT with a count of 2.
  o.SetSchemas(true, {"HR", "SCOTT"}, "SCOTT");
  TCreateTableDlg odlg;
  odlg.SetModel(&o);
  EXPECT_TRUE(Find<QTableWidget>(odlg, "grdColumns")->isColumnHidden(TCreateTableDlg::clmAutoInc));
  auto* schema = Find<QComboBox>(odlg, "cbbSchema");
  EXPECT_FALSE(schema->isHidden());
  EXPECT_EQ(schema->currentText(), "SCOTT");
  EXPECT_EQ(schema->count(), 2);
}

// Each OK press stops at the next fault in turn: table name, no column, empty field name, empty
// type, BLOB key, duplicate name. Row-based messages end with the 1-based row, so row index 0
// gives kInputFieldName + "1".
TEST_F(CreateTableDialog, ValidationMessagesKeepTheDialogOpenWithTheFocusOnTheFault) {
  test::TDialogRecorder dialogs;
  auto sqlite = SqliteKind().NewTableCreator();
  TCreateTableModel m;
  m.SetTableCreator(sqlite.get());
  TCreateTableDlg dlg;
  dlg.SetModel(&m);
  dlg.show();
  auto* ok = Find<QPushButton>(dlg, "OKBtn");
  auto* columns = Find<QTableWidget>(dlg, "grdColumns");
  // The first press has no table name.
  ok->click();
  Find<QLineEdit>(dlg, "edtTableName")->setText("parts");
  ok->click();
  Find<QToolButton>(dlg, "btnInsertColumn")->click();
  // The inserted column has no name yet.
  ok->click();
  SetCell(columns, 0, TCreateTableDlg::clmFieldName, "id");
  SetCell(columns, 0, TCreateTableDlg::clmDataType, "");
  ok->click();
  SetCell(columns, 0, TCreateTableDlg::clmDataType, "BLOB");
  Tick(columns, 0, TCreateTableDlg::clmNotNull, true);
  Tick(columns, 0, TCreateTableDlg::clmPK, true);
  // A BLOB key is refused; the key tick is cleared and the current column moves to the key column.
  ok->click();
  EXPECT_EQ(columns->item(0, TCreateTableDlg::clmPK)->checkState(), Qt::Unchecked);
  EXPECT_EQ(columns->currentColumn(), TCreateTableDlg::clmPK);
  SetCell(columns, 0, TCreateTableDlg::clmDataType, "INTEGER");
  // With row 0 current, the next inserted column lands below it as row index 1.
  columns->setCurrentCell(0, 0);
  Find<QToolButton>(dlg, "btnInsertColumn")->click();
  SetCell(columns, 1, TCreateTableDlg::clmFieldName, "id");
  SetCell(columns, 1, TCreateTableDlg::clmDataType, "TEXT");
  ok->click();
  // The duplicate check selects the later row (index 1, reported as "row 2").
  EXPECT_EQ(columns->currentRow(), 1);
  EXPECT_EQ(dialogs.messages,
            (QStringList{schema_msg::kInputTableName, schema_msg::kNoField, QString(schema_msg::kInputFieldName) + "1",
                         QString(schema_msg::kSelectDataType) + "1", QString(schema_msg::kLobPrimaryKey) + "BLOB",
                         "Duplicate column name \"id\" at row 1 and row 2"}));
  // Every refusal leaves the dialog open and nothing created.
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_FALSE(m.Created);

  // Editing rules: unticking Not Null unticks the key and auto-increment;
  // Delete without a selection says so.
  Tick(columns, 0, TCreateTableDlg::clmPK, true);
  Tick(columns, 0, TCreateTableDlg::clmAutoInc, true);
  Tick(columns, 0, TCreateTableDlg::clmNotNull, false);
  EXPECT_EQ(columns->item(0, TCreateTableDlg::clmPK)->checkState(), Qt::Unchecked);
  EXPECT_EQ(columns->item(0, TCreateTableDlg::clmAutoInc)->checkState(), Qt::Unchecked);
  dialogs.messages.clear();
  // The index grid has no rows, so Delete Index asks for a selection.
  Find<QToolButton>(dlg, "btnDeleteIndex")->click();
  columns->clearSelection();
  Find<QToolButton>(dlg, "btnDeleteColumn")->click();
  EXPECT_EQ(dialogs.messages, (QStringList{schema_msg::kSelectIndexToDelete, schema_msg::kSelectColumnToDelete}));
  columns->selectRow(1);
  Find<QToolButton>(dlg, "btnDeleteColumn")->click();
  // Deleting the selected row 1 leaves only row 0.
  EXPECT_EQ(columns->rowCount(), 1);
}

// Names that differ in letter case only are duplicates: the statement
// would otherwise merge or rename them behind the user's back.
TEST_F(CreateTableDialog, NamesEqualApartFromCaseAreDuplicates) {
  // With index set, the two names go to the index grid and the columns get distinct names.
  struct Case {
    bool index;
    const char* first;
    const char* second;
    QString message;
  };
  // The second case shows that surrounding spaces are trimmed: " nAME " is reported as "nAME".
  const std::vector<Case> cases = {
      {false, "id", "ID", "Duplicate column name \"ID\" at row 1 and row 2"},
      {false, "Name", " nAME ", "Duplicate column name \"nAME\" at row 1 and row 2"},
      {true, "ix_a", "IX_A", "Duplicate index name \"IX_A\" at row 1 and row 2"},
  };
  for (const Case& c : cases) {
    test::TDialogRecorder dialogs;
    auto sqlite = SqliteKind().NewTableCreator();
    TCreateTableModel m;
    m.SetTableCreator(sqlite.get());
    TCreateTableDlg dlg;
    dlg.SetModel(&m);
    Find<QLineEdit>(dlg, "edtTableName")->setText("Items3");
    auto* columns = Find<QTableWidget>(dlg, "grdColumns");
    for (int r = 0; r < 2; ++r) {
      // For r = 0 the current cell is -1, so the first column lands at row 0; row 0 is then
      // current, and the second lands at row 1.
      columns->setCurrentCell(r - 1, 0);
      Find<QToolButton>(dlg, "btnInsertColumn")->click();
      // In index cases the columns are "a" and "b", so only the index names collide.
      SetCell(columns, r, TCreateTableDlg::clmFieldName, c.index ? (r ? "b" : "a") : (r ? c.second : c.first));
      SetCell(columns, r, TCreateTableDlg::clmDataType, r ? "VARCHAR(255)" : "INTEGER");
    }
    if (c.index) {
      auto* indexes = Find<QTableWidget>(dlg, "grdIndexes");
      for (int r = 0; r < 2; ++r) Find<QToolButton>(dlg, "btnInsertIndex")->click();
      for (int r = 0; r < 2; ++r) {
        SetCell(indexes, r, TCreateTableDlg::clmIndexName, r ? c.second : c.first);
        SetCell(indexes, r, TCreateTableDlg::clmIndexColumns, r ? "b" : "a");
      }
    }
    // Should the statement be tried, its outcome window is closed (the
    // timer goes with the dialog).
    QString tried;
    QTimer::singleShot(0, &dlg, [&tried] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TSqlMessageForm*>(w); form && form->isVisible()) {
          // Any statement captured here means validation let it reach execution.
          tried = form->Sql();
          form->accept();
        }
    });
    Find<QPushButton>(dlg, "OKBtn")->click();
    EXPECT_EQ(dialogs.messages, QStringList{c.message}) << c.first;
    // An empty tried proves no statement ran.
    EXPECT_TRUE(tried.isEmpty()) << c.first << ": " << tried.toStdString();
    EXPECT_FALSE(m.Created) << c.first;
  }
}

// Enter in a grid is the grid's (it edits the cell), not OK's.
TEST_F(CreateTableDialog, EnterInAGridDoesNotPressOk) {
  test::TDialogRecorder dialogs;
  auto sqlite = SqliteKind().NewTableCreator();
  TCreateTableModel m;
  m.SetTableCreator(sqlite.get());
  TCreateTableDlg dlg;
  dlg.SetModel(&m);
  dlg.show();
  Find<QToolButton>(dlg, "btnInsertColumn")->click();
  auto* columns = Find<QTableWidget>(dlg, "grdColumns");
  columns->setFocus();
  // The current cell is an editable field name, so Return should open its editor.
  columns->setCurrentCell(0, TCreateTableDlg::clmFieldName);
  QTest::keyClick(columns, Qt::Key_Return);
  // Had OK fired, the missing table name would have produced a message here.
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("; ").toStdString();
  EXPECT_TRUE(dlg.isVisible());
  // The cell's editor is open (a line edit right on the grid's viewport).
  EXPECT_FALSE(columns->viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly).isEmpty());
}

// This runs the full path: the new-table command opens the dialog through its callback and creates
// the table in a real SQLite file in a temporary folder.
TEST_F(CreateTableDialog, ATableIsCreatedOnAnSqliteDatabase) {
  // ScopedHome keeps configuration written during the run out of the real home folder.
  test::ScopedHome home;
  test::TempDir dir;
  TDBObjectFactory factory(SqliteKind());
  TUniConnection& conn = *factory.GetConnection();
  conn.SetKind(SqliteKind());
  conn.Database = dir.File("target.db");
  // ForceCreateDatabase lets Connect create target.db, which does not exist yet.
  conn.SpecificOptions.SetValue("ForceCreateDatabase", "True");
  conn.Connect();

  TNewTableCreator creator(factory);
  QString viewed;
  // The callback returns m.Created, which tells Execute whether the table was made.
  creator.SetShowDialog([&](TCreateTableModel& m) {
    TCreateTableDlg dlg;
    dlg.SetModel(&m);
    Find<QLineEdit>(dlg, "edtTableName")->setText("parts");
    auto* columns = Find<QTableWidget>(dlg, "grdColumns");
    Find<QToolButton>(dlg, "btnInsertColumn")->click();
    SetCell(columns, 0, TCreateTableDlg::clmFieldName, "id");
    SetCell(columns, 0, TCreateTableDlg::clmDataType, "INTEGER");
    Tick(columns, 0, TCreateTableDlg::clmNotNull, true);
    Tick(columns, 0, TCreateTableDlg::clmPK, true);
    columns->setCurrentCell(0, 0);
    Find<QToolButton>(dlg, "btnInsertColumn")->click();
    SetCell(columns, 1, TCreateTableDlg::clmFieldName, "label");
    SetCell(columns, 1, TCreateTableDlg::clmDataType, "TEXT");
    Find<QToolButton>(dlg, "btnInsertIndex")->click();
    auto* indexes = Find<QTableWidget>(dlg, "grdIndexes");
    SetCell(indexes, 0, TCreateTableDlg::clmIndexName, "parts_label");
    SetCell(indexes, 0, TCreateTableDlg::clmIndexColumns, "label");
    SetCell(indexes, 0, TCreateTableDlg::clmIndexType, "UNIQUE");
    // The SQL shown here is later compared with the outcome window's SQL, which proves View SQL
    // shows the statement that runs.
    dlg.ViewSql();
    EXPECT_TRUE(dlg.SqlShown());
    viewed = Find<QsciScintilla>(dlg, "synSql")->text();
    dlg.ViewForm();
    // Armed before Ok, so the timer is pending when the outcome window opens.
    CloseMessageSoon();
    dlg.Ok();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    return m.Created;
  });
  ASSERT_TRUE(creator.Execute());
  EXPECT_EQ(creator.GetTableName(), "parts");
  EXPECT_TRUE(viewed.contains("CREATE TABLE", Qt::CaseInsensitive)) << viewed.toStdString();
  EXPECT_TRUE(viewed.contains("parts_label")) << viewed.toStdString();
  EXPECT_EQ(outcome, schema_msg::kTableCreated);
  EXPECT_EQ(outcomeSql, viewed);
  conn.Close();
  test::SqliteFile db(dir.File("target.db"));
  // Only id is the key (pk 1); label has pk 0.
  EXPECT_EQ(db.Rows("select name, type, pk from pragma_table_info('parts')"),
            (std::vector<std::string>{"id|INTEGER|1", "label|TEXT|0"}));
  // The stored index name has the table name appended, so "parts_label" on table "parts" is found
  // as "parts_label_parts". On failure, every index name with its unique flag is printed.
  EXPECT_EQ(db.Value("select \"unique\" from pragma_index_list('parts') where name = 'parts_label_parts'"), "1")
      << viewed.toStdString() << db.Value("select group_concat(name || ':' || \"unique\") from pragma_index_list('parts')");
}

// The table already exists, so CREATE TABLE fails. The statement is still shown, and the dialog
// stays open for correction.
TEST_F(CreateTableDialog, AFailedCreateShowsTheStatementAndKeepsTheDialog) {
  test::TempDir dir;
  TDBObjectFactory factory(SqliteKind());
  TUniConnection& conn = *factory.GetConnection();
  conn.SetKind(SqliteKind());
  conn.Database = dir.File("target.db");
  conn.SpecificOptions.SetValue("ForceCreateDatabase", "True");
  conn.Connect();
  // Pre-creating parts is what makes the dialog's statement fail.
  conn.ExecSQL("create table parts(x)");
  auto sqlite = SqliteKind().NewTableCreator();
  // The executor makes the creator run its statement on this connection.
  sqlite->SetExecutor(factory.GetSqlExecutor());
  TCreateTableModel m;
  m.SetTableCreator(sqlite.get());
  m.TableName = "parts";
  m.InsertColumn(-1);
  // A single INTEGER column named id with every flag off, set straight on the model without the
  // grid.
  m.Columns[0] = {"id", "INTEGER", "", false, false, false};
  TCreateTableDlg dlg;
  dlg.SetModel(&m);
  dlg.show();
  CloseMessageSoon();
  dlg.Ok();
  EXPECT_EQ(outcome, schema_msg::kTableCreateFailed);
  EXPECT_TRUE(outcomeSql.contains("CREATE TABLE", Qt::CaseInsensitive)) << outcomeSql.toStdString();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_FALSE(m.Created);
  // The failure message is drawn in red.
  EXPECT_EQ(dlg.MessageForm()->findChild<QWidget*>("txtMessage")->palette().color(QPalette::WindowText),
            QColor(Qt::red));
}

// For Oracle the dialog's View SQL shows the statements of the kind's
// generator (schema-qualified, the kind's types), and the independent
// grammar accepts them.
TEST_F(CreateTableDialog, TheOracleStatementsOfViewSqlParse) {
  auto oracle = OracleKind().NewTableCreator();
  TCreateTableModel m;
  m.SetTableCreator(oracle.get());
  m.SetSchemas(true, {"SCOTT"}, "SCOTT");
  TCreateTableDlg dlg;
  dlg.SetModel(&m);
  Find<QLineEdit>(dlg, "edtTableName")->setText("parts");
  auto* columns = Find<QTableWidget>(dlg, "grdColumns");
  Find<QToolButton>(dlg, "btnInsertColumn")->click();
  SetCell(columns, 0, TCreateTableDlg::clmFieldName, "id");
  // The type is typed lower case; the generator turns the length into character semantics, which
  // is checked below as "varchar2(40 char)".
  SetCell(columns, 0, TCreateTableDlg::clmDataType, "number(10)");
  Tick(columns, 0, TCreateTableDlg::clmPK, true);
  columns->setCurrentCell(0, 0);
  Find<QToolButton>(dlg, "btnInsertColumn")->click();
  SetCell(columns, 1, TCreateTableDlg::clmFieldName, "label");
  SetCell(columns, 1, TCreateTableDlg::clmDataType, "varchar2(40)");
  Find<QToolButton>(dlg, "btnInsertIndex")->click();
  auto* indexes = Find<QTableWidget>(dlg, "grdIndexes");
  SetCell(indexes, 0, TCreateTableDlg::clmIndexName, "parts_label");
  SetCell(indexes, 0, TCreateTableDlg::clmIndexColumns, "label");
  dlg.ViewSql();
  const QString sql = Find<QsciScintilla>(dlg, "synSql")->text();
  // The table name is quoted and qualified by the current schema.
  EXPECT_TRUE(sql.contains("\"SCOTT\".\"parts\"")) << sql.toStdString();
  EXPECT_TRUE(sql.contains("varchar2(40 char)")) << sql.toStdString();
  const std::string missing = test::OracleGrammarMissing();
  // The grammar check is skipped when node or the grammar is missing; the checks above still ran.
  if (!missing.empty()) GTEST_SKIP() << missing;
  std::vector<std::string> statements{oracle->GetCreateTableSql()};
  for (const std::string& index : oracle->GetIndexSql()) statements.push_back(index);
  // One CREATE TABLE plus one statement per index row gives 2.
  EXPECT_EQ(statements.size(), 2u);
  test::TempDir dir;
  int rc = -1;
  const std::string report = test::RunOracleGrammar(statements, dir.Path(), rc);
  // rc 0 means the grammar accepted every statement; otherwise its report and the shown SQL are
  // printed.
  EXPECT_EQ(rc, 0) << report << "\n" << sql.toStdString();
}

}  // namespace
}  // namespace qm
