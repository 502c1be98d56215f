// The SQL window on a fixture SQLite database: queries and scripts, the
// messages, defined values and macros, cancelling, the grid's reading on
// demand, copying, files.
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "db/Messages.h"
#include "kinds/sqlite/SqliteKind.h"
#include "parse/Messages.h"
#include "platform/RegistryStore.h"
#include "support/DialogRecorder.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"
#include "ui/GridModel.h"
#include "ui/SqlWindow.h"
#include "ui/SqlWindowMessages.h"
#include "ui/TextViewer.h"
#include "access/UniConnection.h"
#include "wizard/QtText.h"

namespace qm {
namespace {

// Whether the grid's current cell is in its visible part (the view has
// scrolled to it).
bool CurrentCellShown(QTableView* grid) {
  // visualRect gives an empty rectangle for an invalid index, so with no current cell this returns
  // false. Otherwise the cell counts as shown when any part of it overlaps the viewport, even if
  // it does not fit fully.
  const QRect cell = grid->visualRect(grid->currentIndex());
  return cell.isValid() && grid->viewport()->rect().intersects(cell);
}

// Each test gets a fresh SQLite file in a folder of its own and a window connected to it. The file
// holds items (3 rows, with NULL prices and pictures in some) and big (n = 1..1000). Many expected
// counts below follow from exactly this data.
class SqlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.File("shop.db");
    // A connection of the test's own writes the data; it is separate from conn, the window's
    // connection.
    test::SqliteFile db(path);
    // The recursive CTE starts at 1 and adds n + 1 while n < 1000, so big holds 1000 rows numbered
    // 1 to 1000.
    db.Exec(
        "create table items(id integer primary key, name text, price real, pic blob);"
        "insert into items values (1, 'bolt', 0.25, x'00ff10'), (2, 'nut', 0.1, null), (3, 'washer', null, null);"
        "create table big(n integer);"
        "insert into big with recursive c(n) as (select 1 union all select n + 1 from c where n < 1000) "
        "select n from c;");
    // The kind is set before the database name and Connect, because Connect opens the file through
    // that kind.
    conn.SetKind(SqliteKind());
    conn.Database = path;
    conn.Connect();
    form.SetConnection("Sqlite", &conn);
    // Tests that need another interval set their own; LastReachesTheLastRecordOfAShownResult uses
    // 30 and 1000000.
    form.SetPumpInterval(0);
  }
  // Runs text and returns memInfo's lines.
  QStringList RunText(const QString& text) {
    form.Editor()->setText(text);
    form.Run();
    // Run has returned by the time Info reads memInfo, so these are the final lines, not the
    // "Executing..." progress shown during the run.
    return Info();
  }
  // Splitting keeps empty lines in place; the script-error case below relies on its blank second
  // line.
  QStringList Info() const { return form.Info()->toPlainText().split('\n'); }
  // Compared against QColor(...).name() so both sides use the same "#rrggbb" form.
  QString InfoColour() const { return form.Info()->palette().color(QPalette::Text).name(); }

  test::ScopedHome home;
  test::TempDir dir;
  std::string path;
  TUniConnection conn;
  TSqlForm form;
};

TEST_F(SqlWindow, ComponentNamesCaptionsAndHints) {
  EXPECT_EQ(form.windowTitle(), sqlwin::kCaption);
  // findChild returns null for a missing name, and the name is streamed into the failure message
  // so the absent one is reported.
  for (const char* name : {"edtSql", "tbLoad", "tbSave", "btnWrap", "pnlGrid", "dbnvgr1", "SqlGrid", "pnlInfo",
                           "memInfo", "SqlStatusBar", "actClear", "actRunSql", "actCopyGrid", "actPasteGrid"})
    EXPECT_NE(form.findChild<QObject*>(name), nullptr) << name;
  EXPECT_EQ(form.findChild<QWidget*>("tbLoad")->toolTip(), sqlwin::kHintLoad);
  EXPECT_EQ(form.findChild<QWidget*>("tbSave")->toolTip(), sqlwin::kHintSave);
  EXPECT_EQ(form.findChild<QWidget*>("btnWrap")->toolTip(), sqlwin::kHintWrap);
  auto* run = form.findChild<QAction*>("actRunSql");
  EXPECT_EQ(run->text(), sqlwin::kRun);
  EXPECT_EQ(run->toolTip(), sqlwin::kHintRun);
  // QList equality is ordered, so F8 must come before F5.
  EXPECT_EQ(run->shortcuts(), (QList<QKeySequence>{QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)}));
  EXPECT_EQ(form.findChild<QAction*>("actClear")->toolTip(), sqlwin::kHintClear);
  EXPECT_EQ(form.findChild<QAction*>("actCopyGrid")->toolTip(), sqlwin::kHintCopy);
  EXPECT_EQ(form.findChild<QAction*>("actPasteGrid")->toolTip(), sqlwin::kHintPaste);
  EXPECT_EQ(form.TextViewer()->windowTitle(), sqlwin::kTextViewerCaption);
  EXPECT_TRUE(form.Editor()->isUtf8());
}

TEST_F(SqlWindow, AQueryShowsItsRowsWithRecordNumbersAndTheRecordCount) {
  // Leading blanks and upper case must still be taken as a query with a grid.
  form.Editor()->setText("  SELECT id, name, price FROM items ORDER BY id");
  form.Run();
  ASSERT_TRUE(form.GridShown());
  TQueryGridModel& m = *form.GridModel();
  EXPECT_EQ(m.rowCount(), 3);
  EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "name");
  // The vertical header is the 1-based record number: row index 2 shows "3".
  EXPECT_EQ(m.headerData(2, Qt::Vertical).toString(), "3");
  EXPECT_EQ(m.data(m.index(2, 1)).toString(), "washer");
  // washer was inserted with a NULL price.
  EXPECT_TRUE(m.IsNull(2, 2));
  // The count is followed by two spaces and then the elapsed time.
  EXPECT_TRUE(form.StatusText().startsWith("3 record(s)  ")) << form.StatusText().toStdString();
  EXPECT_TRUE(form.StatusText().endsWith(" second(s)"));

  // PRAGMA rows come without a record count; WITH is a script whose last
  // statement's rows still reach the grid.
  form.Editor()->setText("pragma table_info(items)");
  form.Run();
  EXPECT_TRUE(form.GridShown());
  EXPECT_EQ(form.GridModel()->rowCount(), 4);
  EXPECT_FALSE(form.StatusText().contains("record(s)"));
  form.Editor()->setText("with t(x) as (select 7) select x from t");
  form.Run();
  ASSERT_TRUE(form.GridShown());
  EXPECT_EQ(std::string(form.GridModel()->CellText(0, 0)), "7");
}

// NULL and an empty text look different; numbers are right-aligned, texts
// left-aligned. Editing a NULL starts from an empty text.
TEST_F(SqlWindow, NullDiffersFromEmptyTextAndNumbersAlignRight) {
  // A fourth row with an empty name, written through a separate connection before the query runs.
  test::SqliteFile(path).Exec("insert into items values (4, '', 1.5, null)");
  // id >= 3 gives washer (NULL price) as row 0 and the new row ('' and 1.5) as row 1.
  form.Editor()->setText("select id, name, price from items where id >= 3 order by id");
  form.Run();
  ASSERT_TRUE(form.GridShown());
  TQueryGridModel& m = *form.GridModel();
  ASSERT_EQ(m.rowCount(), 2);
  struct Case {
    int row, column;
    const char* shown;
    bool grey;
  } cases[] = {
      {0, 2, TQueryGridModel::kNullMark, true},  // NULL
      {1, 1, "", false},                         // empty text
      {1, 2, "1.5", false},
      {0, 1, "washer", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    const QModelIndex i = m.index(c.row, c.column);
    EXPECT_EQ(m.data(i).toString(), c.shown);
    // Only the NULL cell has a foreground colour (grey); the others leave the role invalid.
    EXPECT_EQ(m.data(i, Qt::ForegroundRole).isValid(), c.grey);
    // The edit role of a NULL is an empty text, so an editor opened on it does not start with the
    // NULL mark.
    if (c.grey) { EXPECT_EQ(m.data(i, Qt::EditRole).toString(), ""); }
  }
  const auto alignment = [&](int column) {
    // The mask drops the vertical alignment bits, leaving only left or right to compare.
    return m.data(m.index(0, column), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
  };
  // id is an integer column, name a text column.
  EXPECT_EQ(alignment(0), Qt::AlignRight);
  EXPECT_EQ(alignment(1), Qt::AlignLeft);
}

// A column without a declared type (an expression, an untyped column)
// aligns each value by what it is: numbers right, text left, whatever the
// column's first value was.
TEST_F(SqlWindow, NumbersOfUntypedColumnsAlignRightValueByValue) {
  // v has no declared type; in rowid order the rows are 'text', 12 and 2.5.
  test::SqliteFile(path).Exec("create table loose(v); insert into loose values ('text'), (12), (2.5)");
  // n is a window count, t concatenates to text (so 12 becomes '12'), and c is a scalar subquery;
  // none has a declared type.
  form.Editor()->setText("select v, count(*) over () as n, v || '' as t, (select count(*) from items) as c "
                         "from loose order by rowid");
  form.Run();
  ASSERT_TRUE(form.GridShown());
  TQueryGridModel& m = *form.GridModel();
  ASSERT_EQ(m.rowCount(), 3);
  const auto alignment = [&](int row, int column) {
    return m.data(m.index(row, column), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
  };
  struct Case {
    int row, column;
    Qt::Alignment expected;
  } cases[] = {
      {0, 0, Qt::AlignLeft},  {1, 0, Qt::AlignRight}, {2, 0, Qt::AlignRight},  // 'text', 12, 2.5
      {0, 1, Qt::AlignRight}, {2, 1, Qt::AlignRight},                          // count(*) over ()
      {1, 2, Qt::AlignLeft},                                                   // '12' as text
      {0, 3, Qt::AlignRight},                                                  // a subquery's count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    EXPECT_EQ(alignment(c.row, c.column), c.expected);
  }
}

TEST_F(SqlWindow, OnlyTheSelectedTextRuns) {
  form.Editor()->setText("select name from items where id = 1;\nselect name from items where id = 2;");
  form.Editor()->setSelection(1, 0, 1, 36);
  EXPECT_EQ(form.GetSqlText(), "select name from items where id = 2;");
  form.Run();
  ASSERT_TRUE(form.GridShown());
  // id 2 is nut, and only the selected statement ran, so there is one row.
  EXPECT_EQ(std::string(form.GridModel()->CellText(0, 0)), "nut");
  EXPECT_EQ(form.GridModel()->rowCount(), 1);
}

TEST_F(SqlWindow, AScriptReportsTheAffectedRowsAndStopsAtItsFirstError) {
  // The update touches all 3 rows and the delete 1, so the script reports 4 Affected.
  QStringList info = RunText("update items set price = 1; delete from items where id = 3;");
  EXPECT_FALSE(form.GridShown());
  ASSERT_EQ(info.size(), 2) << info.join('|').toStdString();
  EXPECT_EQ(info[0], "4 Affected");
  EXPECT_TRUE(info[1].endsWith(" seconds. "));
  // A successful run shows its report in black.
  EXPECT_EQ(InfoColour(), QColor(Qt::black).name());

  // The first insert succeeds, the second fails and the third is never run.
  info = RunText("insert into items(name) values ('a');\ninsert into nosuch values (1);\ninsert into items(name) values ('b');");
  EXPECT_EQ(info[0], "no such table: nosuch");
  EXPECT_EQ(info[1], "");
  // The lines are the error, a blank line, then the rows affected before the error.
  EXPECT_EQ(info[2], "1 Affected");
  EXPECT_EQ(InfoColour(), QColor(Qt::red).name());
  test::SqliteFile db(path);
  // Only 'a' is there: the row written before the error stays, and 'b' never ran.
  EXPECT_EQ(db.Value("select group_concat(name) from items where name in ('a', 'b')"), "a");

  // A failing query: its message in red, no grid.
  info = RunText("select nosuch from items");
  EXPECT_FALSE(form.GridShown());
  EXPECT_EQ(info[0], "no such column: nosuch");
}

TEST_F(SqlWindow, ALongScriptShowsItsRunningTotalEveryThousandRows) {
  // begin/commit wrap 2500 inserts into a single transaction.
  QString script = "begin;\n";
  for (int i = 0; i < 2500; ++i) script += "insert into big values (0);\n";
  script += "commit;\n";
  QStringList seen;
  QTimer spy;
  // A zero-interval timer samples memInfo whenever the event loop runs during the script, and
  // keeps each distinct progress text once.
  QObject::connect(&spy, &QTimer::timeout, [&] {
    const QString text = form.Info()->toPlainText();
    if (text.startsWith(sqlwin::kExecutingPrefix) && !seen.contains(text)) seen << text;
  });
  spy.start(0);
  const QStringList info = RunText(script);
  spy.stop();
  // Progress appears at each full thousand (1000, 2000). The last 500 rows show only in the final
  // report of 2500.
  EXPECT_EQ(seen, (QStringList{"Executing... 1000 Affected", "Executing... 2000 Affected"}));
  EXPECT_EQ(info[0], "2500 Affected");
}

TEST_F(SqlWindow, DefinedValuesAreSubstitutedAndMacrosAskedFor) {
  test::TDialogRecorder dialogs;
  // One prepared answer, for the one prompt the first statement asks.
  dialogs.values = {"2"};
  // &&col takes its value from DEFINE, &id is asked for, and '&quoted' inside a string literal is
  // left alone.
  form.Editor()->setText("DEFINE col = \"name\"\nselect &&col from items where id = &id and name <> '&quoted'");
  form.Run();
  ASSERT_TRUE(form.GridShown()) << form.Info()->toPlainText().toStdString();
  // Exactly one question, for id; col was not asked for.
  EXPECT_EQ(dialogs.questions, QStringList{QString(msg::kEnterValueFor) + "id\""});
  EXPECT_EQ(std::string(form.GridModel()->CellText(0, 0)), "nut");
  // The header is name, so the defined value became the selected column.
  EXPECT_EQ(form.GridModel()->headerData(0, Qt::Horizontal).toString(), "name");
  // The editor keeps the text as written.
  EXPECT_TRUE(form.Editor()->text().startsWith("DEFINE col"));

  // A cancelled prompt gives the empty text.
  form.Editor()->setText("select count(*) from items where id > 1 &missing");
  form.Run();
  ASSERT_TRUE(form.GridShown()) << form.Info()->toPlainText().toStdString();
  // Without the macro the query reads id > 1, which counts nut and washer: 2.
  EXPECT_EQ(std::string(form.GridModel()->CellText(0, 0)), "2");
}

// A statement that would run for ever is cancelled from the window while
// it runs; the window answers events meanwhile and takes the next run.
TEST_F(SqlWindow, ALongStatementIsCancelledWhileTheWindowStaysResponsive) {
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    ++ticks;
    // Every tick before the cancel must find the run still going, which shows events are handled
    // meanwhile.
    EXPECT_TRUE(form.IsRunning());
    // Queued, so the trigger arrives as an event the window handles during the run, like a user's
    // click.
    if (ticks == 3) QMetaObject::invokeMethod(form.findChild<QAction*>("actCancel"), "trigger", Qt::QueuedConnection);
  });
  ticker.start(20);
  // The recursive CTE has no end condition, so only a cancel can end this statement.
  const QStringList info =
      RunText("select count(*) from (with recursive c(n) as (select 1 union all select n + 1 from c) select n from c)");
  ticker.stop();
  EXPECT_GE(ticks, 3);
  EXPECT_FALSE(form.GridShown());
  // "interrupted" is SQLite's message for an interrupted statement.
  EXPECT_EQ(info[0], "interrupted");
  EXPECT_EQ(InfoColour(), QColor(Qt::red).name());
  EXPECT_FALSE(form.IsRunning());

  RunText("select count(*) from items");
  ASSERT_TRUE(form.GridShown());
  EXPECT_EQ(std::string(form.GridModel()->CellText(0, 0)), "3");
  // What the window writes after a cancel is there for other connections.
  EXPECT_EQ(RunText("create table after_cancel(a)")[0], "0 Affected");
  // Checked through a separate connection, so the table must have been committed after the cancel.
  EXPECT_EQ(test::SqliteFile(path).Value("select count(*) from sqlite_master where name = 'after_cancel'"), "1");
}

// A statement that waits for a lock another connection holds waits on the
// worker: the window answers meanwhile, Cancel ends the wait, and once the
// lock is gone the statement runs.
TEST_F(SqlWindow, AStatementWaitingForALockLeavesTheWindowAnswering) {
  test::SqliteFile other(path);
  // An exclusive transaction on a second connection blocks the window's read until commit.
  other.Exec("begin exclusive");
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    // At about 50 ms the wait for the lock is cancelled.
    if (++ticks == 5) form.Cancel();
  });
  ticker.start(10);
  QStringList info = RunText("select count(*) from items");
  ticker.stop();
  EXPECT_GE(ticks, 5);
  EXPECT_FALSE(form.GridShown());
  // The exact message of a cancelled lock wait is not fixed here, only that one is shown.
  EXPECT_FALSE(info[0].isEmpty());
  EXPECT_EQ(InfoColour(), QColor(Qt::red).name());

  ticks = 0;
  // The first lambda is removed; with ticks reset it would otherwise cancel again at tick 5.
  QObject::disconnect(&ticker, nullptr, nullptr, nullptr);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    // Commit releases the lock, after which the waiting count runs and returns 3.
    if (++ticks == 5) other.Exec("commit");
  });
  ticker.start(10);
  RunText("select count(*) from items");
  ticker.stop();
  EXPECT_GE(ticks, 5);
  ASSERT_TRUE(form.GridShown()) << form.Info()->toPlainText().toStdString();
  EXPECT_EQ(std::string(form.GridModel()->CellText(0, 0)), "3");
}

TEST_F(SqlWindow, WhileRunningTheWindowRefusesToCloseAndToRunAgain) {
  bool checked = false;
  // 30 ms in, the never-ending statement is still running when this fires.
  QTimer::singleShot(30, [&] {
    checked = true;
    EXPECT_TRUE(form.IsRunning());
    EXPECT_FALSE(form.close());
    // A second Run during a run must not start anything; the following Cancel still ends the
    // first.
    form.Run();  // ignored
    form.Cancel();
  });
  RunText("with recursive c(n) as (select 1 union all select n + 1 from c) select count(*) from c");
  EXPECT_TRUE(checked);
  EXPECT_EQ(Info()[0], "interrupted");
}

// Esc stops the SQL wherever the focus is in the window (the editor takes
// keys for itself), and a refused close says why.
TEST_F(SqlWindow, EscAnywhereCancelsAndARefusedCloseSaysWhy) {
  // Shown, so that focus and key clicks reach the widgets.
  form.show();
  for (QWidget* target : {static_cast<QWidget*>(form.Editor()), static_cast<QWidget*>(form.Info())}) {
    bool checked = false, fellBack = false;
    // Should Esc not stop it, the run still ends (and the test says so).
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [&] {
      fellBack = true;
      form.Cancel();
    });
    QTimer::singleShot(30, [&] {
      checked = true;
      // An ASSERT here only leaves the lambda; the checks after RunText then fail.
      ASSERT_TRUE(form.IsRunning());
      EXPECT_FALSE(form.close());
      // The refused close explains itself in the status bar.
      EXPECT_EQ(form.StatusText(), sqlwin::kCloseWhileRunning);
      target->setFocus();
      QTest::keyClick(target, Qt::Key_Escape);
      fallback.start(10000);
    });
    RunText("with recursive c(n) as (select 1 union all select n + 1 from c) select count(*) from c");
    EXPECT_TRUE(checked);
    EXPECT_FALSE(fellBack) << "Esc did not cancel";
    EXPECT_FALSE(form.IsRunning());
    EXPECT_EQ(Info()[0], "interrupted") << ToStdString(target->objectName());
  }
  // Idle again, Esc in the editor is the editor's.
  QTest::keyClick(form.Editor(), Qt::Key_Escape);
  EXPECT_TRUE(form.close());
}

TEST_F(SqlWindow, TheGridReadsRowsOnlyAsTheyAreNeeded) {
  form.Editor()->setText("select n, 'row ' || n as label from big");
  form.Run();
  TQueryGridModel& m = *form.GridModel();
  EXPECT_TRUE(form.StatusText().startsWith("1000 record(s)"));
  // The view asked for the first block only.
  EXPECT_EQ(m.rowCount(), TQueryGridModel::kFetchBlock);
  EXPECT_TRUE(m.canFetchMore());
  const size_t oneBlock = m.MemoryBytes();
  m.fetchMore();
  EXPECT_EQ(m.rowCount(), 2 * TQueryGridModel::kFetchBlock);
  // Row index 511 is the 512th record, the last of two blocks.
  EXPECT_EQ(m.headerData(511, Qt::Vertical).toString(), "512");
  EXPECT_EQ(std::string(m.CellText(511, 1)), "row 512");
  // Memory follows the rows read: about the data plus a few bytes a cell.
  EXPECT_LT(m.MemoryBytes(), 3 * oneBlock);
  // The bound is 256 rows × (8 bytes for "row 256" with its terminator + 10 + 8) = 256 × 26 = 6656
  // bytes.
  EXPECT_LT(oneBlock, 256u * (sizeof("row 256") + 2 * 5 + 8));
  // FetchAll reads the remaining 488 rows and returns true.
  EXPECT_TRUE(m.FetchAll());
  EXPECT_EQ(m.rowCount(), 1000);
  EXPECT_FALSE(m.canFetchMore());
}

// Rows read while the grid is scrolled keep the window answering too, and
// a Cancel meanwhile ends the result with the database's message.
TEST_F(SqlWindow, ReadingMoreRowsKeepsTheWindowAnsweringAndCanBeCancelled) {
  // The correlated count makes each row cost a scan of big, so reading a block takes long enough
  // for the timer to tick.
  form.Editor()->setText(
      "select a.n, (select count(*) from big b where b.n <= a.n) as below from big a");
  form.Run();
  ASSERT_TRUE(form.GridShown());
  TQueryGridModel& m = *form.GridModel();
  int ticks = 0;
  bool runningSeen = false;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    ++ticks;
    runningSeen = runningSeen || form.IsRunning();
  });
  // A zero-interval timer ticks each time the event loop runs during the fetch.
  ticker.start(0);
  m.fetchMore();
  EXPECT_GT(ticks, 0);
  EXPECT_TRUE(runningSeen);
  EXPECT_FALSE(form.IsRunning());
  // The first fetchMore completed a second full block.
  EXPECT_EQ(m.rowCount(), 2 * TQueryGridModel::kFetchBlock);

  QObject::disconnect(&ticker, nullptr, nullptr, nullptr);
  // This fetch is cancelled on the first tick, so it never completes.
  QObject::connect(&ticker, &QTimer::timeout, [&] { form.Cancel(); });
  m.fetchMore();
  ticker.stop();
  // After a cancel the result ends: no further rows can be fetched.
  EXPECT_FALSE(m.canFetchMore());
  EXPECT_EQ(Info()[0], "interrupted");
  EXPECT_FALSE(form.IsRunning());
}

TEST_F(SqlWindow, CopyTakesTheSelectionByModeAndReadsTheRestFirst) {
  form.Editor()->setText("select n, n * 2 as d from big where n <= 300");
  form.Run();
  // An empty selection gives empty text, not a header line.
  EXPECT_EQ(form.SelectionText(), "");  // nothing selected: nothing copied
  // Column 1 (d) of row 4 (n = 5) holds 10, so the arguments are column then row.
  form.SelectCell(1, 4);
  EXPECT_EQ(form.SelectionText(), "10");
  form.SelectRow(2);
  // Row 2 is n = 3, d = 6; values are tab-separated.
  EXPECT_EQ(form.SelectionText(), "3\t6");
  form.SelectColumn(0);
  QString column = form.SelectionText();
  // A column copy starts with its header, and each line ends with CRLF.
  EXPECT_TRUE(column.startsWith("n\r\n1\r\n2\r\n"));
  EXPECT_TRUE(column.endsWith("\r\n300\r\n"));
  // Copying a whole column first read every row, so 300 rows are loaded.
  EXPECT_EQ(form.GridModel()->rowCount(), 300);
  form.SelectAll();
  form.CopySelection();
  const QString all = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(all.startsWith("n\td\r\n1\t2\r\n"));
  // A header line plus 300 rows, each ending in CRLF, makes 301 breaks.
  EXPECT_EQ(all.count("\r\n"), 301);

  form.Editor()->setText("select n from big where n < 0");
  form.Run();
  form.SelectAll();
  // With no rows, select-all copies nothing, not even the header.
  EXPECT_EQ(form.SelectionText(), "");
}

TEST_F(SqlWindow, LongTextAndBinaryCellsOpenInTheTextViewer) {
  form.Editor()->setText("select name, pic, id from items where id = 1");
  form.Run();
  TQueryGridModel& m = *form.GridModel();
  // Text and blob columns open in the viewer, the integer id does not.
  EXPECT_TRUE(m.IsViewerColumn(0));  // text
  EXPECT_TRUE(m.IsViewerColumn(1));  // blob
  EXPECT_FALSE(m.IsViewerColumn(2));
  form.ViewCell(0, 1);
  EXPECT_TRUE(form.TextViewer()->isVisible());
  // The blob x'00ff10' is shown as upper-case hex.
  EXPECT_EQ(form.TextViewer()->Text(), "00FF10");
  form.TextViewer()->close();
}

TEST_F(SqlWindow, SqlTextBracketsAndFiles) {
  form.SetSqlText("select * from [items] where x = '[a]'");
  // Brackets around a plain name are removed; those inside a string literal stay.
  EXPECT_EQ(form.Editor()->text(), "select * from items where x = '[a]'");
  form.SetSqlText("SELECT * from [t]");
  // This text, in upper case, is left exactly as given.
  EXPECT_EQ(form.Editor()->text(), "SELECT * from [t]");
  // A name that needs its brackets keeps them: the statement still runs.
  RunText("create table [order items](n integer); insert into [order items] values (4);"
          "create table [order](n integer); insert into [order] values (5);");
  for (const char* name : {"order items", "order"}) {
    const QString sql = QString("select * from [%1]").arg(name);
    form.SetSqlText(sql);
    EXPECT_EQ(form.Editor()->text(), sql);
    form.Run();
    ASSERT_TRUE(form.GridShown()) << Info().join('\n').toStdString();
    EXPECT_EQ(form.GridModel()->rowCount(), 1);
  }

  test::TDialogRecorder dialogs;
  const QString file = ToQString(dir.File("saved"));
  // The save dialog answers a name without an extension; ".sql" is added to it.
  dialogs.files = {file};
  form.Editor()->setText("select 1;");
  form.findChild<QToolButton*>("tbSave")->click();
  EXPECT_EQ(dialogs.messages, QStringList{"Sql File \"" + file + ".sql\" Saved"});
  form.Editor()->clear();
  dialogs.files = {file + ".sql"};
  form.findChild<QToolButton*>("tbLoad")->click();
  EXPECT_TRUE(form.Editor()->text().startsWith("select 1;"));
  // The most recently saved file is first in the window's list of recent files.
  const auto recent = TRecentFileList(std::string(kAppRegKey) + "\\" + sqlwin::kMruKey).Items();
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(recent[0], ToStdString(file) + ".sql");
}

TEST_F(SqlWindow, TheModalModeRunsItsTextAndReturnsIt) {
  auto* modal = new TSqlForm;
  // Close must not delete the form, because it is still read after RunModal and deleted by hand.
  modal->setAttribute(Qt::WA_DeleteOnClose, false);
  modal->SetConnection("Sqlite", &conn);
  modal->SetPumpInterval(0);
  modal->SetSqlText("select name from items");
  // The window answers while it runs: it is looked at once the run ended.
  QObject::connect(modal, &TSqlForm::RunFinished, [&] {
    // Deferred by a zero timer, so the checks run once the run has fully returned to the event
    // loop.
    QTimer::singleShot(0, [&] {
      EXPECT_TRUE(modal->isModal() || modal->windowModality() == Qt::ApplicationModal);
      EXPECT_TRUE(modal->GridShown());
      EXPECT_EQ(modal->GridModel()->rowCount(), 3);
      // The text changed just before closing is what RunModal must return.
      modal->Editor()->setText("select id from items");
      modal->close();
    });
  });
  EXPECT_EQ(modal->RunModal(), "select id from items");
  delete modal;
}

// ---- editing the rows of a result

TEST_F(SqlWindow, AnEditedRowIsWrittenWhenAnotherRowBecomesCurrentOrOnPost) {
  test::SqliteFile check(path);
  form.Editor()->setText("select id, name, price, price * 2 from items order by id");
  form.Run();
  TQueryGridModel& m = *form.GridModel();
  ASSERT_EQ(form.ReadOnlyReason(), "");
  // A table column is editable; the computed price * 2 is not.
  EXPECT_TRUE(m.flags(m.index(0, 2)) & Qt::ItemIsEditable);
  EXPECT_FALSE(m.flags(m.index(0, 3)) & Qt::ItemIsEditable) << "an expression";
  auto* post = form.findChild<QAction*>("actPost");
  // Post is enabled only while a row has pending changes.
  EXPECT_FALSE(post->isEnabled());

  QTableView* grid = form.Grid();
  // The current row is set first, so the change belongs to the row the navigator is on.
  grid->setCurrentIndex(m.index(0, 2));
  ASSERT_TRUE(m.setData(m.index(0, 2), "0.3"));
  EXPECT_EQ(m.PendingRow(), 0);
  EXPECT_TRUE(post->isEnabled());
  // A changed cell is marked by a background colour until written.
  EXPECT_TRUE(m.data(m.index(0, 2), Qt::BackgroundRole).isValid());
  // Until the row is left or posted, the file still has the old price.
  EXPECT_EQ(check.Rows("select price from items where id = 1"), std::vector<std::string>{"0.25"});
  grid->setCurrentIndex(m.index(1, 1));  // another row: the first is written
  EXPECT_EQ(check.Rows("select price from items where id = 1"), std::vector<std::string>{"0.3"});
  EXPECT_EQ(m.PendingRow(), -1);
  EXPECT_EQ(m.data(m.index(0, 2)).toString(), "0.3");

  // Typed into the cell's editor and posted from the navigator bar; an
  // empty number is NULL.
  grid->edit(m.index(1, 1));
  auto* editor = grid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("hex nut");
  ASSERT_TRUE(m.setData(m.index(1, 2), ""));
  post->trigger();
  // The name came from the open editor, and the empty price was written as NULL.
  EXPECT_EQ(check.Rows("select name, price from items where id = 2"), std::vector<std::string>{"hex nut|<null>"});
  EXPECT_FALSE(post->isEnabled());

  // Paste sets the current cell; Cancel edit drops it.
  QGuiApplication::clipboard()->setText("wing nut");
  grid->setCurrentIndex(m.index(2, 1));
  form.findChild<QAction*>("actPasteGrid")->trigger();
  EXPECT_EQ(m.data(m.index(2, 1)).toString(), "wing nut");
  form.findChild<QAction*>("actCancelEdit")->trigger();
  // Cancel edit restores the value read from the file, and nothing was written.
  EXPECT_EQ(m.data(m.index(2, 1)).toString(), "washer");
  EXPECT_EQ(check.Rows("select name from items where id = 3"), std::vector<std::string>{"washer"});

  // A pasted change is written before the next run, and before closing.
  form.PasteToGrid();
  form.Editor()->setText("select name from items where id = 3");
  form.Run();
  // The next Run first wrote the pending row, so its own query sees the new name.
  EXPECT_EQ(std::string(form.GridModel()->CellText(0, 0)), "wing nut");
  form.Editor()->setText("select id, name from items where id = 3");
  form.Run();
  QGuiApplication::clipboard()->setText("lock washer");
  form.Grid()->setCurrentIndex(form.GridModel()->index(0, 1));
  form.PasteToGrid();
  // Closing writes the pending paste before the window goes.
  form.close();
  EXPECT_EQ(check.Rows("select name from items where id = 3"), std::vector<std::string>{"lock washer"});
}

TEST_F(SqlWindow, ARefusedOrOutdatedEditIsListedInRedAndDropped) {
  // The CHECK makes a negative quantity fail on write.
  RunText("create table stock(id integer primary key, qty integer check (qty >= 0));"
          "insert into stock values (1, 5), (2, 7);");
  test::SqliteFile check(path);
  form.Editor()->setText("select * from stock order by id");
  form.Run();
  TQueryGridModel& m = *form.GridModel();
  form.Grid()->setCurrentIndex(m.index(0, 1));
  ASSERT_TRUE(m.setData(m.index(0, 1), "-1"));
  // The failed write leaves the result shown and explains itself in both the status bar and
  // memInfo.
  EXPECT_FALSE(form.Post());
  EXPECT_TRUE(form.GridShown());
  EXPECT_TRUE(form.StatusText().contains("CHECK constraint failed")) << form.StatusText().toStdString();
  EXPECT_TRUE(Info().join('\n').contains("CHECK constraint failed"));
  EXPECT_EQ(InfoColour(), QColor(Qt::red).name());
  // A refused change is dropped, and the cell shows the value read before it.
  EXPECT_EQ(m.PendingRow(), -1);
  EXPECT_EQ(m.data(m.index(0, 1)).toString(), "5");

  // Deleted by someone else since it was read: nothing is written.
  check.Exec("delete from stock where id = 2");
  form.Grid()->setCurrentIndex(m.index(1, 1));
  ASSERT_TRUE(m.setData(m.index(1, 1), "3"));
  // A refused change held back at Run is listed instead of the run.
  form.Editor()->setText("select 1");
  // The pending change is written before the run; its failure is reported and "select 1" does not
  // run.
  form.Run();
  EXPECT_FALSE(form.GridShown());
  EXPECT_TRUE(Info().join('\n').contains("The record was not saved"));
  // Only row 1 remains, with the unchanged quantity 5.
  EXPECT_EQ(check.Rows("select id, qty from stock order by id"), std::vector<std::string>{"1|5"});
}

// While the grid reads more rows the connection is busy: a row change then
// leaves the changes pending, and they are written afterwards.
TEST_F(SqlWindow, AnEditWaitsWhileTheGridReadsRows) {
  test::SqliteFile check(path);
  // The correlated count makes fetchMore slow, so the timer sees it running.
  form.Editor()->setText("select a.n, (select count(*) from big b where b.n <= a.n) as below from big a");
  form.Run();
  TQueryGridModel& m = *form.GridModel();
  form.Grid()->setCurrentIndex(m.index(0, 0));
  ASSERT_TRUE(m.setData(m.index(0, 0), "5000"));
  bool moved = false;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    // Acts once, on the first tick during the fetch.
    if (!form.IsRunning() || moved) return;
    moved = true;
    form.Grid()->setCurrentIndex(m.index(1, 0));
    // Post is refused while the connection is busy reading rows.
    EXPECT_FALSE(form.Post());
  });
  ticker.start(0);
  m.fetchMore();
  ticker.stop();
  ASSERT_TRUE(moved);
  // Leaving the row during the fetch did not write; row 0 is still pending.
  EXPECT_EQ(m.PendingRow(), 0);
  EXPECT_EQ(check.Rows("select count(*) from big where n = 5000"), std::vector<std::string>{"0"});
  // Once the fetch is over, Post writes the change.
  EXPECT_TRUE(form.Post());
  EXPECT_EQ(check.Rows("select count(*) from big where n = 5000"), std::vector<std::string>{"1"});
}

TEST_F(SqlWindow, AResultThatCannotBeEditedSaysWhyAndTakesNoChanges) {
  form.Editor()->setText("select i.id, b.n from items i join big b on b.n = i.id");
  form.Run();
  TQueryGridModel& m = *form.GridModel();
  // A join is not one table, so the result is read-only and says why.
  EXPECT_EQ(form.ReadOnlyReason(), dbmsg::kResultNotOneTable);
  EXPECT_EQ(form.Grid()->toolTip(), dbmsg::kResultNotOneTable);
  EXPECT_FALSE(form.findChild<QAction*>("actPasteGrid")->isEnabled());
  EXPECT_FALSE(m.setData(m.index(0, 0), "9"));
  // With no edit triggers the grid does not even open cell editors.
  EXPECT_EQ(form.Grid()->editTriggers(), QAbstractItemView::NoEditTriggers);

  // A script's rows are not a query's: not editable either.
  form.Editor()->setText("with t(x) as (select 7) select x from t");
  form.Run();
  EXPECT_FALSE(form.GridModel()->flags(form.GridModel()->index(0, 0)) & Qt::ItemIsEditable);
}

TEST_F(SqlWindow, TheNavigatorMovesThroughTheResultReadingWhatItNeeds) {
  for (const char* name : {"actFirst", "actPrior", "actNext", "actLast", "actPost", "actCancelEdit"})
    ASSERT_NE(form.findChild<QAction*>(name), nullptr) << name;
  EXPECT_EQ(form.findChild<QAction*>("actPost")->toolTip(), sqlwin::kHintPost);
  form.Editor()->setText("select n from big order by n");
  form.Run();
  QTableView* grid = form.Grid();
  form.findChild<QAction*>("actNext")->trigger();
  form.findChild<QAction*>("actNext")->trigger();
  EXPECT_EQ(grid->currentIndex().row(), 1);
  // Last reads all the remaining rows, to 1000.
  form.findChild<QAction*>("actLast")->trigger();
  EXPECT_EQ(form.GridModel()->rowCount(), 1000);
  EXPECT_EQ(grid->currentIndex().row(), 999);
  form.findChild<QAction*>("actPrior")->trigger();
  EXPECT_EQ(grid->currentIndex().row(), 998);
  form.findChild<QAction*>("actFirst")->trigger();
  EXPECT_EQ(grid->currentIndex().row(), 0);
}

// Last reaches the last record also in a shown window whose grid asks for
// rows itself, pressed on the navigator bar with the usual pump.
TEST_F(SqlWindow, LastReachesTheLastRecordOfAShownResult) {
  // 3503 rows, not a whole number of blocks, so Last must read a partial final block.
  test::SqliteFile(path).Exec(
      "create table many(n integer);"
      "insert into many with recursive c(n) as (select 1 union all select n + 1 from c where n < 3503) "
      "select n from c;");
  // A pump interval of 30, with the window shown, so the grid fetches rows itself as it is
  // painted.
  form.SetPumpInterval(30);
  form.resize(800, 600);
  form.show();
  RunText("select n from many");
  ASSERT_TRUE(form.GridShown());
  QCoreApplication::processEvents();
  QToolBar* bar = form.findChild<QToolBar*>("dbnvgr1");
  ASSERT_NE(bar, nullptr);
  QWidget* last = bar->widgetForAction(form.findChild<QAction*>("actLast"));
  ASSERT_NE(last, nullptr);
  // Clicked on the toolbar button itself, as a user would, not through the action.
  QTest::mouseClick(last, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(form.GridModel()->rowCount(), 3503);
  EXPECT_EQ(form.Grid()->currentIndex().row(), 3502);
  // The grid shows it, also when no event ran while the rows were read.
  EXPECT_TRUE(CurrentCellShown(form.Grid())) << form.Grid()->verticalScrollBar()->value();
  form.findChild<QAction*>("actFirst")->trigger();
  // A fresh run starts the result over from its first block.
  RunText("select n from many");
  // A huge interval keeps events from running during the read; the cell must still be scrolled
  // into view.
  form.SetPumpInterval(1000000);
  QTest::mouseClick(last, Qt::LeftButton);
  EXPECT_EQ(form.Grid()->currentIndex().row(), 3502);
  EXPECT_TRUE(CurrentCellShown(form.Grid())) << form.Grid()->verticalScrollBar()->value();
}

// After Last the columns fit the rows it shows (never narrower than they
// were, at most as wide as the first rows may make them): a wider value at
// the end is not cut.
TEST_F(SqlWindow, LastFitsTheColumnsToTheRowsItShows) {
  // 3000 short rows followed by 20 long ones, so the last row index is 3019 and the long value
  // appears only at the end.
  test::SqliteFile(path).Exec(
      "create table tail(v text, n integer);"
      "insert into tail with recursive c(n) as (select 1 union all select n + 1 from c where n < 3000) "
      "select 'x', n from c;"
      "insert into tail with recursive c(n) as (select 1 union all select n + 1 from c where n < 20) "
      "select 'a value that only the end has', n from c;");
  form.resize(800, 600);
  form.show();
  RunText("select v, n from tail order by rowid");
  ASSERT_TRUE(form.GridShown());
  QCoreApplication::processEvents();
  // Widths as fitted to the first rows read.
  const int before = form.Grid()->columnWidth(0), numbers = form.Grid()->columnWidth(1);
  form.findChild<QAction*>("actLast")->trigger();
  QCoreApplication::processEvents();
  ASSERT_EQ(form.Grid()->currentIndex().row(), 3019);
  // The width the long value needs in the grid's font.
  const int needed = form.Grid()->fontMetrics().horizontalAdvance("a value that only the end has");
  EXPECT_GT(form.Grid()->columnWidth(0), needed) << "before: " << before;
  EXPECT_GE(form.Grid()->columnWidth(1), numbers);
  // A column grows to fit, but no wider than 200 pixels.
  EXPECT_LE(form.Grid()->columnWidth(0), 200);
}

// The data window a wizard opens (modal) is large enough for its tools, and
// Last reaches the last record also when it is chosen from the navigator
// bar's overflow menu of a narrow window.
TEST_F(SqlWindow, TheModalDataWindowShowsItsToolsAndLastFromTheOverflowMenuReachesTheEnd) {
  test::SqliteFile(path).Exec(
      "create table many(n integer);"
      "insert into many with recursive c(n) as (select 1 union all select n + 1 from c where n < 3503) "
      "select n from c;");
  auto* modal = new TSqlForm;
  modal->setAttribute(Qt::WA_DeleteOnClose, false);
  modal->SetConnection("Sqlite", &conn);
  // The same interval as in the shown window, for the modal run.
  modal->SetPumpInterval(30);
  modal->SetSqlText("select n from many");
  QAction* last = modal->findChild<QAction*>("actLast");
  QToolBar* bar = modal->findChild<QToolBar*>("dbnvgr1");
  bool checked = false;
  const auto check = [&] {
    ASSERT_TRUE(modal->GridShown());
    ASSERT_EQ(modal->GridModel()->rowCount(), TQueryGridModel::kFetchBlock);
    // At its opening size every navigator button is visible, none hidden in the overflow menu.
    for (QAction* a : bar->actions())
      if (!a->isSeparator()) { EXPECT_TRUE(bar->widgetForAction(a)->isVisible()) << a->objectName().toStdString(); }
    // Narrow: Last moves into the overflow menu.
    modal->resize(200, modal->height());
    QCoreApplication::processEvents();
    // qt_toolbar_ext_button is the object name Qt gives a toolbar's overflow button.
    auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
    ASSERT_NE(more, nullptr);
    ASSERT_TRUE(more->isVisible());
    ASSERT_FALSE(bar->widgetForAction(last)->isVisible());
    // Armed before the click, so it fires while the overflow popup is open and finds it as the
    // active popup.
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      // Closing the menu before returning keeps the test from waiting on an open popup.
      if (!menu->actions().contains(last)) {
        ADD_FAILURE() << "Last is not in the overflow menu";
        menu->close();
        return;
      }
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(last).center());
    });
    QTest::mouseClick(more, Qt::LeftButton);
    // Several passes let the menu's click, the read of all rows and the scroll complete.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(modal->GridModel()->rowCount(), 3503);
    EXPECT_EQ(modal->Grid()->currentIndex().row(), 3502);
    EXPECT_TRUE(CurrentCellShown(modal->Grid()));
    checked = true;
  };
  // The check waits for the run to end, then closes the window, which lets RunModal return.
  QObject::connect(modal, &TSqlForm::RunFinished, [&] {
    QTimer::singleShot(0, [&] {
      check();
      modal->close();
    });
  });
  modal->RunModal();
  EXPECT_TRUE(checked);
  delete modal;
}

}  // namespace
}  // namespace qm
