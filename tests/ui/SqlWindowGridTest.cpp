// The results grid beyond reading and editing: how NULL and binary values
// look, sorting by a column, the quick filter, the export dialog.
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "db/Messages.h"
#include "kinds/sqlite/SqliteKind.h"
#include "support/DialogRecorder.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"
#include "ui/ExportResultDlg.h"
#include "ui/GridModel.h"
#include "ui/SqlWindow.h"
#include "ui/SqlWindowMessages.h"
#include "ui/TextViewer.h"
#include "access/UniConnection.h"
#include "wizard/QtText.h"

namespace qm {
namespace {

class SqlGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.File("shop.db");
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    test::SqliteFile db(path);
    db.Exec(
        "create table items(id integer primary key, name text, price real, pic blob);"
        "insert into items values (1, 'bolt', 0.25, x'00ff10'), (2, 'NULL', 0.1, null), (3, 'washer', null, x''),"
        " (4, '', 2, x'" + png.toHex().toStdString() + "');"
        "create table big(n integer, label text);"
        "insert into big with recursive c(n) as (select 1 union all select n + 1 from c where n < 1000) "
        "select n, 'row ' || n from c;");
    conn.SetKind(SqliteKind());
    conn.Database = path;
    conn.Connect();
    form.SetConnection("Sqlite", &conn);
    form.SetPumpInterval(0);
    form.resize(800, 600);
  }
  void Run(const QString& text) {
    form.Editor()->setText(text);
    form.Run();
  }
  QString Shown(int row, int column) const {
    TQueryGridModel& m = *form.GridModel();
    return m.data(m.index(row, column)).toString();
  }

  test::ScopedHome home;
  test::TempDir dir;
  test::TDialogRecorder dialogs;
  std::string path;
  TUniConnection conn;
  TSqlForm form;
};

TEST_F(SqlGrid, NullAndBinaryValuesShowWhatTheyAre) {
  Run("select id, name, price, pic from items order by id");
  TQueryGridModel& m = *form.GridModel();
  ASSERT_EQ(m.rowCount(), 4);
  struct TCase {
    int row, column;
    const char* shown;
    bool grey;
  } cases[] = {
      {1, 1, "NULL", false},            // the text NULL
      {2, 2, "NULL", true},             // a NULL
      {3, 1, "", false},                // an empty text
      {0, 3, "(BLOB 3 bytes)", false},  // bytes
      {2, 3, "(BLOB 0 bytes)", false},  // no bytes, but not NULL
      {1, 3, "NULL", true},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Shown(c.row, c.column), c.shown) << c.row << "," << c.column;
    EXPECT_EQ(m.data(m.index(c.row, c.column), Qt::ForegroundRole) == QVariant(QColor(Qt::gray)), c.grey)
        << c.row << "," << c.column;
  }
  // Copy and the viewer still have the bytes as hex.
  EXPECT_EQ(std::string(m.CellText(0, 3)), "00FF10");
  EXPECT_EQ(m.CellBytes(0, 3), std::string("\x00\xff\x10", 3));
  EXPECT_EQ(m.data(m.index(0, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));

  // A picture opens as a picture above its hex; other bytes as hex alone.
  form.ViewCell(3, 3);
  EXPECT_TRUE(form.TextViewer()->ImageShown());
  EXPECT_TRUE(form.TextViewer()->Text().startsWith("89504E47"));
  auto* label = form.TextViewer()->findChild<QLabel*>("lblImage");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->pixmap().size(), QSize(4, 3));
  form.ViewCell(0, 3);
  EXPECT_FALSE(form.TextViewer()->ImageShown());
  EXPECT_EQ(form.TextViewer()->Text(), "00FF10");
  form.TextViewer()->close();
}

// Sorting runs the query again ordered by the column: the whole result is
// in order, also the rows not read yet; the result stays editable.
TEST_F(SqlGrid, SortingOrdersTheWholeResultAndKeepsEditing) {
  Run("select n, label from big;");
  TQueryGridModel& m = *form.GridModel();
  ASSERT_LT(m.rowCount(), 1000);
  form.SortByColumn(0, Qt::DescendingOrder);
  ASSERT_TRUE(form.GridShown());
  EXPECT_EQ(std::string(m.CellText(0, 0)), "1000");
  EXPECT_TRUE(form.StatusText().startsWith("1000 record(s)")) << form.StatusText().toStdString();
  m.FetchAll();
  EXPECT_EQ(m.rowCount(), 1000);
  EXPECT_EQ(std::string(m.CellText(999, 0)), "1");
  EXPECT_EQ(form.SortColumn(), 0);
  EXPECT_TRUE(form.Grid()->horizontalHeader()->isSortIndicatorShown());
  EXPECT_EQ(form.ReadOnlyReason(), "");

  // A double-click on a title sorts by it; again: the other way.
  Run("select id, name from items");
  QHeaderView* header = form.Grid()->horizontalHeader();
  form.show();
  const QPoint title(header->sectionViewportPosition(1) + 5, header->height() / 2);
  QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, title);
  EXPECT_EQ(form.SortColumn(), 1);
  QStringList names;
  for (int r = 0; r < form.GridModel()->rowCount(); ++r) names << Shown(r, 1);
  EXPECT_EQ(names, (QStringList{"", "NULL", "bolt", "washer"}));
  QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, title);
  EXPECT_EQ(Shown(0, 1), "washer");
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

  // Still editable: the change goes to the one row of the table.
  const QModelIndex cell = form.GridModel()->index(0, 1);
  ASSERT_TRUE(form.GridModel()->setData(cell, "washers"));
  EXPECT_TRUE(form.Post());
  EXPECT_EQ(test::SqliteFile(path).Rows("select name from items where id = 3"), std::vector<std::string>{"washers"});

  // Back to the order as written; a script's result is not run again.
  form.SortByColumn(-1);
  EXPECT_EQ(Shown(0, 0), "1");
  EXPECT_FALSE(header->isSortIndicatorShown());
  Run("create table t2(x); insert into t2 values (2), (1); select x from t2");
  ASSERT_TRUE(form.GridShown());
  form.SortByColumn(0);
  EXPECT_EQ(form.StatusText(), sqlwin::kCannotSort);
  EXPECT_EQ(Shown(0, 0), "2");
}

// Deleting the current row of an editable result: asked first, exactly one
// row or nothing, the row hidden afterwards and left out of copies.
TEST_F(SqlGrid, DeleteRowRemovesTheCurrentRowFromItsTable) {
  Run("select id, name from items order by id");
  auto* del = form.findChild<QAction*>("actDeleteRow");
  ASSERT_NE(del, nullptr);
  EXPECT_EQ(del->text(), sqlwin::kDeleteRow);
  ASSERT_TRUE(del->isEnabled());
  form.SelectCell(1, 1);
  dialogs.answers = {false, true};
  EXPECT_FALSE(form.DeleteCurrentRow());
  EXPECT_EQ(test::SqliteFile(path).Rows("select count(*) from items"), std::vector<std::string>{"4"});
  EXPECT_TRUE(form.DeleteCurrentRow());
  EXPECT_EQ(dialogs.questions.back(), sqlwin::kConfirmDeleteRow);
  EXPECT_EQ(test::SqliteFile(path).Rows("select id from items order by id"),
            (std::vector<std::string>{"1", "3", "4"}));
  EXPECT_TRUE(form.Grid()->isRowHidden(1));
  EXPECT_EQ(form.VisibleRowCount(), 3);
  form.SelectAll();
  EXPECT_EQ(form.SelectionText(), "id\tname\r\n1\tbolt\r\n3\twasher\r\n4\t\r\n");
  form.SetGridFilter("x");
  form.SetGridFilter("");
  EXPECT_TRUE(form.Grid()->isRowHidden(1));

  // Two equal rows without a key: nothing is deleted, the message says why.
  test::SqliteFile(path).Exec("create table twins(a, b); insert into twins values (1, 'x'), (1, 'x');");
  Run("select a, b from twins");
  form.SelectCell(0, 0);
  EXPECT_FALSE(form.DeleteCurrentRow());
  EXPECT_TRUE(form.StatusText().startsWith("The record was not deleted: 2 rows")) << form.StatusText().toStdString();
  EXPECT_EQ(test::SqliteFile(path).Rows("select count(*) from twins"), std::vector<std::string>{"2"});
  // A result that cannot be edited offers no delete.
  Run("select count(*) from items");
  EXPECT_FALSE(del->isEnabled());
}

// Insert Row: a new row after the last one (the rest of the result read
// first), its values inserted when another row becomes current or on Post,
// then shown as the table holds them; a refused row goes with the message,
// an untouched one or Esc drops it.
TEST_F(SqlGrid, InsertRowAddsARowToTheTableByTheSameRuleAsEdits) {
  Run("select n, label from big order by n");
  auto* insert = form.findChild<QAction*>("actInsertRow");
  ASSERT_NE(insert, nullptr);
  EXPECT_EQ(insert->text(), sqlwin::kInsertRow);
  ASSERT_TRUE(insert->isEnabled()) << form.ReadOnlyReason().toStdString();
  TQueryGridModel& m = *form.GridModel();
  ASSERT_LT(m.rowCount(), 1000) << "the grid reads rows as they are needed";
  ASSERT_TRUE(form.InsertRow());
  ASSERT_EQ(m.rowCount(), 1001);
  EXPECT_EQ(form.Grid()->currentIndex(), m.index(1000, 0));
  EXPECT_EQ(m.headerData(1000, Qt::Vertical).toString(), "*");
  EXPECT_EQ(Shown(1000, 0), TQueryGridModel::kNullMark);
  ASSERT_TRUE(m.setData(m.index(1000, 0), "1001"));
  ASSERT_TRUE(m.setData(m.index(1000, 1), "row 1001"));
  // Another row becomes current: the row is written.
  form.Grid()->setCurrentIndex(m.index(3, 1));
  EXPECT_EQ(test::SqliteFile(path).Rows("select n, typeof(n), label from big where n > 1000"),
            std::vector<std::string>{"1001|integer|row 1001"});
  EXPECT_EQ(m.PendingRow(), -1);
  EXPECT_EQ(m.headerData(1000, Qt::Vertical).toString(), "1001");
  // A written row is edited like the others.
  form.Grid()->setCurrentIndex(m.index(1000, 1));
  ASSERT_TRUE(m.setData(m.index(1000, 1), "last row"));
  EXPECT_TRUE(form.Post());
  EXPECT_EQ(test::SqliteFile(path).Rows("select label from big where n = 1001"), std::vector<std::string>{"last row"});

  // The key the table gives and its defaults show once written.
  test::SqliteFile(path).Exec("create table tags(id integer primary key, tag text not null, hits integer default 0)");
  Run("select id, tag, hits from tags");
  ASSERT_TRUE(form.InsertRow());
  EXPECT_EQ(form.Grid()->currentIndex(), m.index(0, 0));
  ASSERT_TRUE(m.setData(m.index(0, 1), "red"));
  EXPECT_TRUE(form.Post());
  EXPECT_EQ(Shown(0, 0), "1");
  EXPECT_EQ(Shown(0, 2), "0");
  // Refused by the table: nothing added, the message in red, the row gone.
  ASSERT_TRUE(form.InsertRow());
  ASSERT_EQ(m.rowCount(), 2);
  ASSERT_TRUE(m.setData(m.index(1, 2), "5"));
  EXPECT_FALSE(form.Post());
  EXPECT_NE(form.StatusText().indexOf("NOT NULL"), -1) << form.StatusText().toStdString();
  EXPECT_EQ(m.rowCount(), 1);
  EXPECT_EQ(test::SqliteFile(path).Rows("select count(*) from tags"), std::vector<std::string>{"1"});
  // A new row left without values, or cancelled, goes without a trace.
  ASSERT_TRUE(form.InsertRow());
  EXPECT_TRUE(form.Post());
  EXPECT_EQ(m.rowCount(), 1);
  ASSERT_TRUE(form.InsertRow());
  ASSERT_TRUE(m.setData(m.index(1, 1), "blue"));
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_EQ(m.rowCount(), 1);
  ASSERT_TRUE(form.InsertRow());
  form.SelectCell(1, 1);
  EXPECT_TRUE(form.DeleteCurrentRow()) << "a new row is dropped, not deleted from the table";
  EXPECT_EQ(m.rowCount(), 1);
  EXPECT_EQ(test::SqliteFile(path).Rows("select id, tag, hits from tags"), std::vector<std::string>{"1|red|0"});
  // The quick filter leaves the row being typed in view.
  form.SetGridFilter("red");
  ASSERT_TRUE(form.InsertRow());
  EXPECT_FALSE(form.Grid()->isRowHidden(1));
  EXPECT_EQ(form.VisibleRowCount(), 2);
  form.CancelEdit();
  form.SetGridFilter("");
  // A result that cannot be edited takes no new row.
  Run("select count(*) from tags");
  EXPECT_FALSE(insert->isEnabled());
  EXPECT_FALSE(form.InsertRow());
}

TEST_F(SqlGrid, TheQuickFilterHidesRowsThatDoNotHoldItsText) {
  Run("select id, name, price from items order by id");
  form.SetGridFilter("WASH");
  EXPECT_EQ(form.VisibleRowCount(), 1);
  EXPECT_FALSE(form.Grid()->isRowHidden(2));
  // NULL cells never match the word NULL; the text does.
  form.SetGridFilter("null");
  EXPECT_EQ(form.VisibleRowCount(), 1);
  EXPECT_FALSE(form.Grid()->isRowHidden(1));
  form.SetGridFilter("");
  EXPECT_EQ(form.VisibleRowCount(), 4);

  // Rows read later are filtered as they arrive.
  form.SetGridFilter("9");
  Run("select label from big order by n");
  form.GridModel()->FetchAll();
  const auto expected = test::SqliteFile(path).Rows("select count(*) from big where label like '%9%'");
  EXPECT_EQ(std::to_string(form.VisibleRowCount()), expected.at(0));
  // The box drives it too (after a short pause for typing).
  auto* box = form.findChild<QLineEdit*>("edtGridFilter");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->placeholderText(), sqlwin::kFilterHint);
  box->setText("row 1000");
  QTRY_COMPARE(form.VisibleRowCount(), 1);
}

// The export dialog writes every row of the query, not only those read,
// and can be cancelled; the grid reads nothing meanwhile.
TEST_F(SqlGrid, ExportWritesEveryRowOnAWorkerAndCanBeCancelled) {
  test::SqliteFile(path).Exec(
      "create table huge(n integer, label text);"
      "insert into huge with recursive c(n) as (select 1 union all select n + 1 from c where n < 400000) "
      "select n, 'row ' || n from c;");
  Run("select n, label from big order by n");
  ASSERT_LT(form.GridModel()->rowCount(), 1000);
  const std::string csv = dir.File("big.csv");
  bool heldDuring = false;
  QString outcome;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<TExportResultDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), sqlwin::kExportCaption);
    dlg->findChild<QLineEdit*>("edtFile")->setText(ToQString(csv));
    dlg->OnProgress = [&](int64_t) { heldDuring = !form.GridModel()->canFetchMore(); };
    QTest::mouseClick(dlg->findChild<QPushButton*>("btnExport"), Qt::LeftButton);
    outcome = dlg->Outcome();
    dlg->reject();
  });
  form.ExportResult();
  EXPECT_EQ(outcome, QString("1000") + sqlwin::kExportDone + ToQString(csv));
  const std::string text = test::ReadFileBytes(csv);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1001);
  EXPECT_EQ(text.substr(text.size() - 15), "1000,row 1000\r\n");
  EXPECT_TRUE(form.GridModel()->canFetchMore());

  // Into an SQLite table, cancelled at the first progress: nothing is made.
  Run("select n, label from huge");
  const std::string db = dir.File("copy.db");
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<TExportResultDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    dlg->SetUpdateInterval(0);
    dlg->findChild<QRadioButton*>("rbSqlite")->setChecked(true);
    dlg->findChild<QLineEdit*>("edtFile")->setText(ToQString(db));
    dlg->OnProgress = [dlg](int64_t rows) {
      if (rows > 0) QTest::mouseClick(dlg->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    };
    dlg->Export();
    outcome = dlg->Outcome();
    EXPECT_FALSE(dlg->Succeeded());
    dlg->reject();
  });
  form.ExportResult();
  EXPECT_EQ(outcome, dbmsg::kExportCancelled);
  struct stat st {};
  EXPECT_NE(::stat(db.c_str(), &st), 0);

  // A script's result cannot be read again.
  Run("create table t3(x); select 1");
  form.ExportResult();
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_EQ(dialogs.messages.back(), sqlwin::kCannotExport);
}

}  // namespace
}  // namespace qm
