// The SQL window's editor: completion of SQL words and the connection's
// names, the per-connection statement history, Ctrl+Enter on the statement
// under the cursor.
#include <Qsci/qsciapis.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "kinds/sqlite/SqliteKind.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"
#include "ui/GridModel.h"
#include "ui/QueryHistory.h"
#include "ui/QueryHistoryDlg.h"
#include "ui/SqlWindow.h"
#include "ui/SqlWindowMessages.h"
#include "access/UniConnection.h"
#include "wizard/QtText.h"

namespace qm {
namespace {

class SqlEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.File("shop.db");
    test::SqliteFile(path).Exec(
        "create table items(id integer primary key, name text, price real);"
        "insert into items values (1, 'bolt', 0.25), (2, 'nut', 0.1);"
        "create table \"Order Lines\"(item_id integer, quantity integer);"
        "create view cheap as select name from items where price < 0.2;");
    conn.SetKind(SqliteKind());
    conn.Database = path;
    conn.Connect();
    form.SetConnection("Sqlite", &conn);
    form.SetPumpInterval(0);
  }
  // The completions offered for the words before the cursor.
  QStringList Offered(const QStringList& context) {
    QStringList list;
    form.CompletionApis()->updateAutoCompletionList(context, list);
    return list;
  }

  test::ScopedHome home;
  test::TempDir dir;
  std::string path;
  TUniConnection conn;
  TSqlForm form;
};

TEST_F(SqlEditor, CompletionOffersSqlWordsTablesAndColumns) {
  EXPECT_FALSE(form.CompletionsLoaded());
  QSignalSpy prepared(form.CompletionApis(), &QsciAPIs::apiPreparationFinished);
  // Typing reads the names (once).
  form.show();
  form.Editor()->setFocus();
  QTest::keyClicks(form.Editor(), "sel");
  EXPECT_TRUE(form.CompletionsLoaded());
  ASSERT_TRUE(prepared.count() > 0 || prepared.wait(10000));
  for (const auto& [typed, expected] : std::vector<std::pair<QStringList, QString>>{
           {{"SEL"}, "SELECT"},
           {{"ite"}, "items"},
           {{"Ord"}, "Order Lines"},
           {{"che"}, "cheap"},
           {{"quan"}, "quantity"},
           {{"items", "na"}, "name"},
       }) {
    const QStringList offered = Offered(typed);
    EXPECT_TRUE(std::any_of(offered.begin(), offered.end(), [&](const QString& o) { return o.startsWith(expected); }))
        << typed.join('.').toStdString() << ": " << offered.join(',').toStdString();
  }
  // Columns follow their table: after "items." its columns, not another's.
  for (const QString& o : Offered({"items", ""})) EXPECT_FALSE(o.startsWith("quantity")) << o.toStdString();
}

TEST_F(SqlEditor, StatementUnderTheCursor) {
  const std::string text = "select 1;\n  select ';' -- ;\n from items ;\n\n/* ; */ update items set id = id";
  struct TCase {
    size_t pos;
    const char* statement;
  } cases[] = {
      {0, "select 1"},
      {8, "select 1"},
      {9, "select 1"},  // right after the ";"
      {12, "select ';' -- ;\n from items"},
      {40, "select ';' -- ;\n from items"},
      {text.size(), "/* ; */ update items set id = id"},
  };
  for (const TCase& c : cases) {
    const auto [first, last] = sqltext::StatementAt(text, c.pos);
    EXPECT_EQ(text.substr(first, last - first), c.statement) << c.pos;
  }
  const std::string trailing = "select 2;\n\n";
  auto [first, last] = sqltext::StatementAt(trailing, trailing.size());
  EXPECT_EQ(trailing.substr(first, last - first), "select 2");
  std::tie(first, last) = sqltext::StatementAt("  ;  ", 2);
  EXPECT_EQ(first, last);

  // Ctrl+Enter in the editor runs only that statement.
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.Editor()->setText("delete from items;\nselect name from items order by id;\n");
  form.Editor()->setCursorPosition(1, 5);
  form.Editor()->setFocus();
  QTest::keyClick(form.Editor(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(form.GridShown());
  EXPECT_EQ(form.GridModel()->rowCount(), 2);
  EXPECT_EQ(form.Editor()->selectedText(), "select name from items order by id");
  EXPECT_EQ(form.Editor()->text(), "delete from items;\nselect name from items order by id;\n");
}

TEST_F(SqlEditor, HistoryKeepsTheLastStatementsOfEachConnection) {
  for (const char* sql : {"select 1", "select name from items", "select 1"}) {
    form.Editor()->setText(sql);
    form.Run();
  }
  ASSERT_NE(form.History(), nullptr);
  std::vector<QString> sqls;
  for (const auto& e : form.History()->Entries()) sqls.push_back(e.Sql);
  EXPECT_EQ(sqls, (std::vector<QString>{"select 1", "select name from items"}));
  // A private file, no temporary file left beside it.
  const QString file = form.History()->FilePath();
  struct stat st {};
  ASSERT_EQ(::stat(ToStdString(file).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(QFileInfo(file).dir().entryList(QDir::Files | QDir::Hidden).size(), 1);

  // Another database has a history of its own; the same one shares it.
  const std::string other = dir.File("other.db");
  test::SqliteFile(other).Exec("create table x(a)");
  TUniConnection conn2;
  conn2.SetKind(SqliteKind());
  conn2.Database = other;
  conn2.Connect();
  TSqlForm second;
  second.SetConnection("Sqlite", &conn2);
  second.History()->Load();
  EXPECT_TRUE(second.History()->Entries().empty());
  TSqlForm same;
  same.SetConnection("Sqlite", &conn);
  same.History()->Load();
  EXPECT_EQ(same.History()->Entries().size(), 2u);

  // The last 200, newest first; searching ignores case.
  TQueryHistory many(QStringLiteral("Sqlite|test many"));
  for (int i = 1; i <= 230; ++i) many.Add(QString("select %1 from Items").arg(i));
  TQueryHistory again(QStringLiteral("Sqlite|test many"));
  again.Load();
  const auto all = again.Entries();
  ASSERT_EQ(all.size(), 200u);
  EXPECT_EQ(all.front().Sql, "select 230 from Items");
  EXPECT_EQ(all.back().Sql, "select 31 from Items");
  EXPECT_EQ(again.Entries("222 FROM items").size(), 1u);

  // The dialog: search, pick, and the editor gets the statement.
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<TQueryHistoryDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), sqlwin::kHistoryCaption);
    EXPECT_EQ(dlg->List()->count(), 2);
    dlg->Search()->setText("NAME");
    ASSERT_EQ(dlg->List()->count(), 1);
    dlg->accept();
  });
  form.Editor()->clear();
  form.ShowHistory();
  EXPECT_EQ(form.Editor()->text(), "select name from items");
}


// Only what the user runs goes to the history: Run (its button, F8) and
// Ctrl+Enter, not a data window's first run nor the modal mode's.
TEST_F(SqlEditor, OnlyTheUsersRunsGoToTheHistory) {
  auto statements = [&] {
    form.History()->Load();
    std::vector<QString> sqls;
    for (const auto& e : form.History()->Entries()) sqls.push_back(e.Sql);
    return sqls;
  };
  form.Editor()->setText("select id from items");
  form.Run(TSqlForm::TRunBy::Program);
  ASSERT_TRUE(form.GridShown());
  EXPECT_TRUE(statements().empty());

  TSqlForm modal;
  modal.setAttribute(Qt::WA_DeleteOnClose, false);
  modal.SetConnection("Sqlite", &conn);
  modal.SetSqlText("select name from items");
  QObject::connect(&modal, &TSqlForm::RunFinished, [&] {
    QTimer::singleShot(0, [&] {
      EXPECT_TRUE(modal.GridShown());
      modal.close();
    });
  });
  modal.RunModal();
  EXPECT_TRUE(statements().empty());

  form.Editor()->setText("select price from items");
  form.findChild<QAction*>("actRunSql")->trigger();
  form.Editor()->setText("select 1;\nselect 2;");
  form.Editor()->setCursorPosition(1, 3);
  form.findChild<QAction*>("actRunStatement")->trigger();
  EXPECT_EQ(statements(), (std::vector<QString>{"select 2", "select price from items"}));
}

// After "alias." the columns of the table the alias stands for in the
// statement under the cursor are offered (not every table's).
TEST_F(SqlEditor, AnAliasOffersTheColumnsOfItsTable) {
  form.LoadCompletions();
  QSignalSpy prepared(form.CompletionApis(), &QsciAPIs::apiPreparationFinished);
  ASSERT_TRUE(prepared.count() > 0 || prepared.wait(10000));
  struct TCase {
    const char* text;  // the cursor at "|"
    QStringList context;
    const char* offered;
    const char* notOffered;
  } cases[] = {
      {"select a.i| from items a", {"a", "i"}, "id", "item_id"},
      {"select a.na| from items as a", {"a", "na"}, "name", nullptr},
      {"select 1;\nselect o.q|, i.name from items i join \"Order Lines\" o on o.item_id = i.id",
       {"o", "q"}, "quantity", nullptr},
      {"select o.i| from items i, \"Order Lines\" o", {"o", "i"}, "item_id", "id"},
      {"select items.p| from items", {"items", "p"}, "price", nullptr},
      // Another qualifier (a schema, a typo) offers every name.
      {"select x.n| from items a", {"x", "n"}, "name", nullptr},
  };
  for (const TCase& c : cases) {
    QString text = c.text;
    const int cursor = text.indexOf('|');
    text.remove(cursor, 1);
    form.Editor()->setText(text);
    form.Editor()->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(cursor));
    const QStringList offered = Offered(c.context);
    auto has = [&](const char* column) {
      return std::any_of(offered.begin(), offered.end(), [&](const QString& o) { return o.startsWith(column); });
    };
    if (c.offered) {
      EXPECT_TRUE(has(c.offered)) << c.text << ": " << offered.join(',').toStdString();
    }
    if (c.notOffered) {
      EXPECT_FALSE(has(c.notOffered)) << c.text << ": " << offered.join(',').toStdString();
    }
  }
}

// A table the window creates is offered once the statement ran; one it
// drops is no longer.
TEST_F(SqlEditor, CompletionFollowsTheWindowsDdl) {
  auto offeredAfterDdl = [&](const QString& ddl, const QString& typed) {
    QSignalSpy prepared(form.CompletionApis(), &QsciAPIs::apiPreparationFinished);
    form.Editor()->setText(ddl);
    form.Run();
    EXPECT_FALSE(form.GridShown()) << form.Info()->toPlainText().toStdString();
    EXPECT_TRUE(prepared.count() > 0 || prepared.wait(10000)) << ddl.toStdString();
    return Offered({typed});
  };
  // An entry is offered as the word with a blank after it.
  auto has = [](const QStringList& offered, const QString& word) {
    return std::any_of(offered.begin(), offered.end(), [&](const QString& o) { return o.trimmed() == word; });
  };
  form.LoadCompletions();
  QSignalSpy first(form.CompletionApis(), &QsciAPIs::apiPreparationFinished);
  ASSERT_TRUE(first.count() > 0 || first.wait(10000));
  ASSERT_FALSE(has(Offered({"fresh"}), "fresh_stock"));
  EXPECT_TRUE(has(offeredAfterDdl("create table fresh_stock(batch_no integer)", "fresh"), "fresh_stock"));
  EXPECT_TRUE(has(Offered({"batch"}), "batch_no"));
  EXPECT_FALSE(has(offeredAfterDdl("-- gone\ndrop table fresh_stock", "fresh"), "fresh_stock"));
}


// Select All, then typing a new statement over it: Run runs what was typed
// (the editor can report a selection with no text left in it).
TEST_F(SqlEditor, TypingOverASelectAllRunsWhatWasTyped) {
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.Editor()->setFocus();
  QTest::keyClicks(form.Editor(), "select name from items");
  QTest::keyClick(form.Editor(), Qt::Key_F8);
  ASSERT_TRUE(form.GridShown());
  QTest::keyClick(form.Editor(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(form.Editor(), "select count(*) from items");
  ASSERT_EQ(form.Editor()->text(), "select count(*) from items");
  EXPECT_EQ(form.GetSqlText(), "select count(*) from items");
  QTest::keyClick(form.Editor(), Qt::Key_F8);
  ASSERT_TRUE(form.GridShown()) << form.Info()->toPlainText().toStdString();
  EXPECT_EQ(std::string(form.GridModel()->CellText(0, 0)), "2");
}

}  // namespace
}  // namespace qm
