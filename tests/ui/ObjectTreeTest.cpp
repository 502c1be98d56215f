// The object tree beyond its table commands: the name filter over tables
// and views, and a view's own statement.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <Qsci/qsciscintilla.h>

#include <QMdiSubWindow>

#include "kinds/oracle/OciLoader.h"
#include "kinds/oracle/FakeClient.h"
#include "platform/Config.h"
#include "ui/DBObjectView.h"
#include "ui/DBToDBLogonForm.h"
#include "ui/MainForm.h"
#include "ui/SqlWindow.h"
#include "ui/TextViewer.h"
#include "ui/UiFixture.h"
#include "ui/UiMessages.h"
#include "wizard/QtText.h"
#include "kinds/sqlite/SqliteKind.h"
#include "kinds/oracle/OracleKind.h"

namespace qm::test {
namespace {

class ObjectTree : public UiTest {
 protected:
  // The fixture's factory is built for the SQLite kind, and each test fills a fresh database
  // through Open before it touches the view.
  ObjectTree() : side(SqliteKind()) {}
  // Open must run before any helper below, because it connects the side to a new database built
  // from the script and only then lets the view load its tree from that side.
  void Open(const std::string& sql) {
    ConnectSqlite(side, MakeDb("tree.db", sql));
    view.Prepare(&side);
  }
  // The groups sit under the tree's single top-level item; these tests use index 0 for the tables
  // and 1 for the views.
  QTreeWidgetItem* Group(int index) const { return view.Tree()->topLevelItem(0)->child(index); }
  // The names a group shows (hidden ones left out).
  QStringList Shown(int group) const {
    // It reads the tree child by child on every call, so a call made after filtering or refreshing
    // shows the tree as it is at that moment.
    QStringList out;
    for (int i = 0; i < Group(group)->childCount(); ++i)
      if (!Group(group)->child(i)->isHidden()) out << Group(group)->child(i)->text(0);
    return out;
  }
  // It makes each child whose text matches the current item; an unknown name leaves the selection
  // as it was.
  void Select(int group, const QString& name) {
    for (int i = 0; i < Group(group)->childCount(); ++i)
      if (Group(group)->child(i)->text(0) == name) view.Tree()->setCurrentItem(Group(group)->child(i));
  }
  // The edit is looked up by object name on each call and is null if the view has no such child,
  // so the first test asserts it exists before using it.
  QLineEdit* Filter() const { return view.findChild<QLineEdit*>("edtFilter"); }

  TDBObjectFactory side;
  TDBObjectView view;
};

TEST_F(ObjectTree, FilterShowsTheTablesAndViewsWhoseNamesContainTheText) {
  // "ALP" should match Alpha and "my alpha 2" whatever the case or position, and VAlpha among the
  // views, but not Beta or Other.
  Open(
      "create table Alpha(x); create table Beta(y); create table [my alpha 2](z);"
      "create view VAlpha as select x from Alpha; create view Other as select y from Beta;");
  ASSERT_NE(Filter(), nullptr);
  EXPECT_EQ(Filter()->placeholderText(), uimsg::kFilterHint);
  EXPECT_EQ(Shown(0), (QStringList{"Alpha", "Beta", "my alpha 2"}));
  Select(0, "Beta");
  // Selecting Beta first lets the test see that filtering it out also clears the selection.
  ASSERT_EQ(view.SelectedTable(), "Beta");

  // Any case, anywhere in the name; the groups themselves stay.
  QTest::keyClicks(Filter(), "ALP");
  EXPECT_EQ(Shown(0), (QStringList{"Alpha", "my alpha 2"}));
  EXPECT_EQ(Shown(1), QStringList{"VAlpha"});
  EXPECT_FALSE(Group(0)->isHidden());
  EXPECT_FALSE(Group(1)->isHidden());
  // A hidden object is no longer the one the commands act on.
  EXPECT_EQ(view.SelectedTable(), QString());
  // Drop table follows the selected table, so it is disabled once that table is hidden.
  EXPECT_FALSE(view.DropTableAction()->isEnabled());

  // A refresh keeps the filter; a name made meanwhile shows when it matches.
  side.GetConnection()->ExecSQL("create table Alpine(w)");
  // Gamma does not contain "alp", so after the refresh it stays hidden while Alpine joins the
  // shown names.
  side.GetConnection()->ExecSQL("create table Gamma(v)");
  view.RefreshAction()->trigger();
  EXPECT_EQ(Shown(0), (QStringList{"Alpha", "Alpine", "my alpha 2"}));

  // Nothing matches: both groups empty; clearing shows everything again.
  Filter()->clear();
  // The edit was cleared first so that these keys replace "ALP" instead of making "ALPzzz".
  QTest::keyClicks(Filter(), "zzz");
  EXPECT_TRUE(Shown(0).isEmpty());
  EXPECT_TRUE(Shown(1).isEmpty());
  Filter()->clear();
  // There are five tables by now: Alpha, Beta, "my alpha 2", Alpine and Gamma.
  EXPECT_EQ(Shown(0).size(), 5);
  EXPECT_EQ(Shown(1), (QStringList{"Other", "VAlpha"}));

  // Logoff empties the filter with the tree.
  QTest::keyClicks(Filter(), "a");
  // Clear does what logoff does to the view, and the filter text must come back empty.
  view.Clear();
  EXPECT_TRUE(Filter()->text().isEmpty());
}

TEST_F(ObjectTree, ViewSqlShowsTheStatementOfTheSelectedView) {
  // The view's body spans lines, so the later check can show that its line break and indent are
  // kept.
  Open("create table A(x);\ncreate view V as\n  select x from A where x > 1;");
  QAction* viewSql = view.findChild<QAction*>("actViewSql");
  ASSERT_NE(viewSql, nullptr);
  EXPECT_EQ(viewSql->text(), uimsg::kViewSql);
  EXPECT_TRUE(view.Popup()->actions().contains(viewSql));
  // Nothing is selected yet, so the action starts disabled.
  EXPECT_FALSE(viewSql->isEnabled());
  Select(0, "A");
  EXPECT_FALSE(viewSql->isEnabled());  // a table
  Select(1, "V");
  ASSERT_TRUE(viewSql->isEnabled());

  QString title, text;
  // The viewer is modal: this callback runs on it, captures its title and text, then rejects it so
  // that trigger returns.
  WhenModal([&](QWidget* w) {
    auto* viewer = qobject_cast<TTextViewerForm*>(w);
    ASSERT_NE(viewer, nullptr);
    title = viewer->windowTitle();
    text = viewer->Text();
    EXPECT_TRUE(viewer->Memo()->isReadOnly());
    viewer->reject();
  });
  viewSql->trigger();
  // The title is the fixed head followed by the view's name.
  EXPECT_EQ(ToStdString(title), std::string(uimsg::kViewSqlTitleHead) + "V");
  // As the database keeps it (it writes the leading keywords its own way).
  EXPECT_EQ(ToStdString(text), "CREATE VIEW V as\n  select x from A where x > 1");
  EXPECT_TRUE(dialogs.messages.isEmpty()) << ToStdString(dialogs.messages.join("|"));
}

TEST_F(ObjectTree, ViewSqlOfAViewGoneMeanwhileSaysSo) {
  Open("create table A(x); create view V as select x from A;");
  Select(1, "V");
  // The view is dropped behind the tree's back, so the tree still lists and selects V when the
  // action runs.
  side.GetConnection()->ExecSQL("drop view V");
  view.findChild<QAction*>("actViewSql")->trigger();
  ASSERT_EQ(dialogs.messages.size(), 1);
  // The only message wraps the missing view's name between a head and a tail.
  EXPECT_EQ(dialogs.messages.front(), QString(uimsg::kNoViewSqlHead) + "V" + uimsg::kNoViewSqlTail);
}

TEST_F(ObjectTree, DropViewAsksThenDropsTheSelectedView) {
  // "my view" needs quoting in SQL, so dropping it checks that the drop statement quotes the name.
  Open("create table A(x); create view [my view] as select x from A; create view V2 as select 1;");
  QAction* drop = view.DropViewAction();
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(drop->text(), uimsg::kDropView);
  EXPECT_TRUE(view.Popup()->actions().contains(drop));
  Select(0, "A");
  EXPECT_FALSE(drop->isEnabled());  // a table
  Select(1, "my view");
  ASSERT_TRUE(drop->isEnabled());

  // No: nothing happens; yes: gone (a name that needs quotes), tree reloaded.
  dialogs.answers = {false, true};
  drop->trigger();
  EXPECT_EQ(Shown(1), (QStringList{"V2", "my view"}));
  Select(1, "my view");
  drop->trigger();
  ASSERT_EQ(dialogs.questions.size(), 2);
  // The view question uses its own head but shares the table question's tail.
  EXPECT_EQ(dialogs.questions.back(), QString(uimsg::kDropViewHead) + "my view" + uimsg::kDropTableTail);
  EXPECT_EQ(Shown(1), QStringList{"V2"});
  // The table group is left alone when a view is dropped.
  EXPECT_EQ(Shown(0), QStringList{"A"});
  EXPECT_TRUE(dialogs.messages.isEmpty()) << ToStdString(dialogs.messages.join("|"));
}

TEST_F(ObjectTree, ATableOpensOnItsIndexesAndForeignKeys) {
  // A has an explicit index plus an implicit one from its unique column, B has a one-column
  // reference and a two-column foreign key, and C has neither, for the empty case.
  Open(
      "create table A(id integer primary key, code text unique, x);"
      "create index ix_a on A(x, code);"
      "create table B(id integer, a_id integer references A(id), a_code text, y,"
      " foreign key (a_id, a_code) references A(id, code));"
      "create table C(z);");
  // A null item gives an empty list instead of being dereferenced.
  auto texts = [](QTreeWidgetItem* item) {
    QStringList out;
    for (int i = 0; item && i < item->childCount(); ++i) out << item->child(i)->text(0);
    return out;
  };
  QTreeWidgetItem* a = Group(0)->child(0);
  QTreeWidgetItem* b = Group(0)->child(1);
  QTreeWidgetItem* c = Group(0)->child(2);
  ASSERT_EQ(c->text(0), "C");
  // Children are read only when the item is expanded, yet the indicator is shown so that the item
  // can be opened at all.
  EXPECT_EQ(a->childCount(), 0);  // nothing read before it is opened
  EXPECT_EQ(a->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  a->setExpanded(true);
  // A has indexes but no foreign keys, so only the indexes node appears.
  EXPECT_EQ(texts(a), QStringList{uimsg::kIndexesNode});
  const QStringList indexes = texts(a->child(0));
  EXPECT_TRUE(indexes.contains("ix_a (x, code)")) << ToStdString(indexes.join("|"));
  // The unique constraint on code makes SQLite create its own index, and the view lists it with
  // the unique mark appended.
  EXPECT_TRUE(indexes.contains("sqlite_autoindex_A_1 (code)" + QString(uimsg::kUniqueMark)))
      << ToStdString(indexes.join("|"));
  b->setExpanded(true);
  EXPECT_EQ(texts(b), QStringList{uimsg::kForeignKeysNode});
  // In the order the dictionary gives them (SQLite: the last declared first).
  EXPECT_EQ(texts(b->child(0)), (QStringList{QString("(a_id, a_code) %1 A (id, code)").arg(QChar(0x2192)),
                                             QString("(a_id) %1 A (id)").arg(QChar(0x2192))}));
  // A table with neither shows no opener once opened.
  c->setExpanded(true);
  // Once C has been expanded and found empty, its indicator is switched off.
  EXPECT_EQ(c->childCount(), 0);
  EXPECT_EQ(c->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
  // Their nodes are no objects the commands act on.
  view.Tree()->setCurrentItem(a->child(0)->child(0));
  // An index entry is neither an object nor a table, so nothing the commands act on is selected.
  EXPECT_EQ(view.SelectedObject(), QString());
  EXPECT_EQ(view.SelectedTable(), QString());
  EXPECT_TRUE(dialogs.messages.isEmpty()) << ToStdString(dialogs.messages.join("|"));
}

// An Oracle side (the stand-in client): a table opens on its foreign keys
// as the server's dictionary names them, and View SQL shows the view's
// statement.
class OracleObjectTree : public UiTest {
 protected:
  // The client is reset here and again in the destructor, so that no test starts with client state
  // another test left behind.
  OracleObjectTree() : side(*fakeOracle) {
    oci::ResetOciClientForTesting();
    fake.Reset();
  }
  ~OracleObjectTree() override {
    // The connection is closed before the client is reset.
    side.GetConnection()->Close();
    oci::ResetOciClientForTesting();
  }
  // Members are built in declaration order: fake comes first because fakeOracle reads its Config,
  // and side is built from *fakeOracle after both.
  FakeClient fake{QM_FAKE_CLIENT};
  const std::unique_ptr<DatabaseKind> fakeOracle = NewOracleKind(fake.Config());
  TDBObjectFactory side;
  TDBObjectView view;
};

TEST_F(OracleObjectTree, ATableShowsItsForeignKeysAndAViewItsStatement) {
  // Each answer is keyed by a piece of the SQL expected to ask for it: users, current schema,
  // tables, index columns, foreign keys and the view text.
  fake.AddQuery("sys.all_users", "USERNAME:VARCHAR2\nSCOTT");
  fake.AddQuery("CURRENT_SCHEMA') CURRENT_SCHEMA", "CURRENT_SCHEMA:VARCHAR2\nSCOTT");
  // (The stand-in answers tables and views alike: both groups list these.)
  fake.AddQuery("from ALL_TABLES", "TABLE_CATALOG:VARCHAR2|TABLE_SCHEMA:VARCHAR2|TABLE_NAME:VARCHAR2|TABLE_TYPE:VARCHAR2\n"
                                   "\\N|SCOTT|LINES|TABLE\n\\N|SCOTT|OPEN_LINES|VIEW");
  fake.AddQuery("all_ind_columns", "COLUMN_NAME:VARCHAR2|INDEX_NAME:VARCHAR2|UNIQUENESS:VARCHAR2\nID|PK_LINES|UNIQUE");
  fake.AddQuery("INDEX_NAME", "TABLE_CATALOG|TABLE_SCHEMA|TABLE_NAME|INDEX_NAME|UNIQUE|COLUMN_NAME\n"
                              "\\N|SCOTT|LINES|PK_LINES|1|ID");
  fake.AddQuery("constraint_type = 'R'",
                "CONSTRAINT_NAME|COLUMN_NAME|R_OWNER|R_TABLE_NAME|R_COLUMN_NAME|DELETE_RULE\n"
                "FK_LINES_ORDER|ORDER_ID|SCOTT|ORDERS|ID|CASCADE\n");
  fake.AddQuery("FROM ALL_VIEWS WHERE", "TEXT:VARCHAR2\nselect \"ID\" from \"LINES\" where \"DONE\" = 0");
  TUniConnection* conn = side.GetConnection();
  conn->Username = "scott";
  conn->Password = "tiger";
  conn->Database = "XE";
  conn->Connect();
  view.Prepare(&side);
  // Group 0 lists the tables and group 1 the views.
  QTreeWidgetItem* tables = view.Tree()->topLevelItem(0)->child(0);
  QTreeWidgetItem* views = view.Tree()->topLevelItem(0)->child(1);
  ASSERT_GE(tables->childCount(), 1) << ToStdString(dialogs.messages.join("|"));
  QTreeWidgetItem* lines = tables->child(0);
  ASSERT_EQ(lines->text(0), "LINES");
  lines->setExpanded(true);
  QStringList groups;
  for (int i = 0; i < lines->childCount(); ++i) groups << lines->child(i)->text(0);
  ASSERT_TRUE(groups.contains(uimsg::kForeignKeysNode)) << ToStdString(groups.join("|") + dialogs.messages.join("|"));
  // The foreign keys node is found by its text and not by its position, because an indexes node
  // may come before it.
  QTreeWidgetItem* keys = lines->child(static_cast<int>(groups.indexOf(uimsg::kForeignKeysNode)));
  ASSERT_EQ(keys->childCount(), 1);
  EXPECT_EQ(keys->child(0)->text(0), QString("(ORDER_ID) %1 ORDERS (ID)").arg(QChar(0x2192)));

  // OPEN_LINES is second among the views because the same answer lists LINES first.
  ASSERT_EQ(views->child(1)->text(0), "OPEN_LINES");
  view.Tree()->setCurrentItem(views->child(1));
  QString text;
  WhenModal([&](QWidget* w) {
    if (auto* viewer = qobject_cast<TTextViewerForm*>(w)) text = viewer->Text();
    // Every modal is rejected, viewer or not, so trigger always returns.
    static_cast<QDialog*>(w)->reject();
  });
  view.findChild<QAction*>("actViewSql")->trigger();
  // The viewer puts a CREATE OR REPLACE header, naming the schema and the view in quotes, in front
  // of the text the dictionary returned.
  EXPECT_EQ(ToStdString(text),
            "CREATE OR REPLACE VIEW \"SCOTT\".\"OPEN_LINES\" AS\nselect \"ID\" from \"LINES\" where \"DONE\" = 0");
  EXPECT_TRUE(dialogs.messages.isEmpty()) << ToStdString(dialogs.messages.join("|"));
  const std::string log = fake.Log();
  // The log shows OPEN_LINES bound as the TABLE_NAME parameter, so the view text was asked for
  // with a bound name.
  EXPECT_NE(log.find(":TABLE_NAME dty=1 ind=0 len=10 val=OPEN_LINES"), std::string::npos) << log;
}

TEST_F(ObjectTree, CountRowsShowsTheCountBesideTheNameOnDemand) {
  // A has three rows, two of them above 1 for V, and one table's name holds a closing bracket to
  // test quoting.
  Open(
      "create table A(x); insert into A values (1), (2), (3);"
      "create view V as select x from A where x > 1; create table \"odd ] name\"(y);");
  QAction* count = view.findChild<QAction*>("actCountRows");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->text(), uimsg::kCountRows);
  EXPECT_FALSE(count->isEnabled());
  // Nothing is counted until asked, and the names have the whole width.
  EXPECT_TRUE(Group(0)->child(0)->text(1).isEmpty());
  // Column 1 holds the counts and stays hidden until something has been counted.
  EXPECT_TRUE(view.Tree()->isColumnHidden(1));
  Select(0, "A");
  count->trigger();
  Select(1, "V");
  count->trigger();
  Select(0, "odd ] name");
  count->trigger();
  // A is child 0 and "odd ] name" child 1 of the tables group.
  EXPECT_EQ(Group(0)->child(0)->text(1).toStdString(), "3");
  EXPECT_EQ(Group(1)->child(0)->text(1).toStdString(), "2");
  EXPECT_EQ(Group(0)->child(1)->text(1).toStdString(), "0");
  EXPECT_EQ(view.SelectedObject(), "odd ] name");  // the name itself unchanged
  EXPECT_FALSE(view.Tree()->isColumnHidden(1));
  EXPECT_TRUE(dialogs.messages.isEmpty()) << ToStdString(dialogs.messages.join("|"));

  // A table gone meanwhile: the database's error, no count.
  side.GetConnection()->ExecSQL("drop table A");
  Select(0, "A");
  // The cell is emptied by hand, so the check below shows that the failed count wrote nothing,
  // rather than the earlier 3 still standing.
  Group(0)->child(0)->setText(1, QString());
  count->trigger();
  // The database's error is the one message shown.
  EXPECT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(Group(0)->child(0)->text(1).isEmpty());
}

// DDL run in an SQL window reloads the tree of that window's side only.
class ObjectTreeOfMainWindow : public UiTest {
 protected:
  // Source and target are SQLite and the third factory is Oracle; the main form gets the source
  // and a list of targets.
  ObjectTreeOfMainWindow() : source(SqliteKind()), oracle(OracleKind()), target(SqliteKind()) {}
  TDBObjectFactory source, oracle, target;
};

TEST_F(ObjectTreeOfMainWindow, DdlInAnSqlWindowReloadsItsSidesTree) {
  TMainForm form(&source, {&oracle, &target});
  ConnectSqlite(source, MakeDb("src.db", "create table A(x);"));
  ConnectSqlite(target, MakeDb("dst.db", "create table T(a);"));
  // Index 1 picks the SQLite target from the list {oracle, target}.
  form.LogonForm()->ChooseTarget(1);
  // This accepts the dialog that Logon shows modally.
  WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
  ASSERT_TRUE(form.Logon());
  auto names = [](TDBObjectView* v, int group) {
    QStringList out;
    QTreeWidgetItem* g = v->Tree()->topLevelItem(0)->child(group);
    for (int i = 0; i < g->childCount(); ++i) out << g->child(i)->text(0);
    return out;
  };
  ASSERT_EQ(names(form.SourceView(), 0), QStringList{"A"});
  form.OpenSqlQuery(true);
  ASSERT_FALSE(form.ChildWindows().isEmpty());
  auto* sql = qobject_cast<TSqlForm*>(form.ChildWindows().back()->widget());
  ASSERT_NE(sql, nullptr);
  sql->SetPumpInterval(0);
  sql->Editor()->setText("create table B(y); create view VB as select y from B; insert into B values (1)");
  sql->Run();
  // QTRY_COMPARE keeps processing events and retrying up to its timeout, because the reload may
  // come after Run returns.
  QTRY_COMPARE(names(form.SourceView(), 0), (QStringList{"A", "B"}));
  EXPECT_EQ(names(form.SourceView(), 1), QStringList{"VB"});
  // The target's tree is left as it was.
  EXPECT_EQ(names(form.TargetView(), 0), QStringList{"T"});
  // Rows alone change no tree: a table made behind its back stays unseen.
  source.GetConnection()->ExecSQL("create table C(z)");
  sql->Editor()->setText("insert into B values (2)");
  sql->Run();
  // A short wait gives any reload a chance to happen before the test checks that none did.
  QTest::qWait(50);
  EXPECT_EQ(names(form.SourceView(), 0), (QStringList{"A", "B"}));
}

}  // namespace
}  // namespace qm::test
