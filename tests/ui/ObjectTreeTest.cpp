// The object tree beyond its table commands: the name filter over tables
// and views, and a view's own statement.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "ui/DBObjectView.h"
#include "ui/TextViewer.h"
#include "ui/UiFixture.h"
#include "ui/UiMessages.h"
#include "wizard/QtText.h"

namespace qm::test {
namespace {

class ObjectTree : public UiTest {
 protected:
  ObjectTree() : side("Sqlite") {}
  void Open(const std::string& sql) {
    ConnectSqlite(side, MakeDb("tree.db", sql));
    view.Prepare(&side);
  }
  QTreeWidgetItem* Group(int index) const { return view.Tree()->topLevelItem(0)->child(index); }
  // The names a group shows (hidden ones left out).
  QStringList Shown(int group) const {
    QStringList out;
    for (int i = 0; i < Group(group)->childCount(); ++i)
      if (!Group(group)->child(i)->isHidden()) out << Group(group)->child(i)->text(0);
    return out;
  }
  void Select(int group, const QString& name) {
    for (int i = 0; i < Group(group)->childCount(); ++i)
      if (Group(group)->child(i)->text(0) == name) view.Tree()->setCurrentItem(Group(group)->child(i));
  }
  QLineEdit* Filter() const { return view.findChild<QLineEdit*>("edtFilter"); }

  TDBObjectFactory side;
  TDBObjectView view;
};

TEST_F(ObjectTree, FilterShowsTheTablesAndViewsWhoseNamesContainTheText) {
  Open(
      "create table Alpha(x); create table Beta(y); create table [my alpha 2](z);"
      "create view VAlpha as select x from Alpha; create view Other as select y from Beta;");
  ASSERT_NE(Filter(), nullptr);
  EXPECT_EQ(Filter()->placeholderText(), uimsg::kFilterHint);
  EXPECT_EQ(Shown(0), (QStringList{"Alpha", "Beta", "my alpha 2"}));
  Select(0, "Beta");
  ASSERT_EQ(view.SelectedTable(), "Beta");

  // Any case, anywhere in the name; the groups themselves stay.
  QTest::keyClicks(Filter(), "ALP");
  EXPECT_EQ(Shown(0), (QStringList{"Alpha", "my alpha 2"}));
  EXPECT_EQ(Shown(1), QStringList{"VAlpha"});
  EXPECT_FALSE(Group(0)->isHidden());
  EXPECT_FALSE(Group(1)->isHidden());
  // A hidden object is no longer the one the commands act on.
  EXPECT_EQ(view.SelectedTable(), QString());
  EXPECT_FALSE(view.DropTableAction()->isEnabled());

  // A refresh keeps the filter; a name made meanwhile shows when it matches.
  side.GetConnection()->ExecSQL("create table Alpine(w)");
  side.GetConnection()->ExecSQL("create table Gamma(v)");
  view.RefreshAction()->trigger();
  EXPECT_EQ(Shown(0), (QStringList{"Alpha", "Alpine", "my alpha 2"}));

  // Nothing matches: both groups empty; clearing shows everything again.
  Filter()->clear();
  QTest::keyClicks(Filter(), "zzz");
  EXPECT_TRUE(Shown(0).isEmpty());
  EXPECT_TRUE(Shown(1).isEmpty());
  Filter()->clear();
  EXPECT_EQ(Shown(0).size(), 5);
  EXPECT_EQ(Shown(1), (QStringList{"Other", "VAlpha"}));

  // Logoff empties the filter with the tree.
  QTest::keyClicks(Filter(), "a");
  view.Clear();
  EXPECT_TRUE(Filter()->text().isEmpty());
}

TEST_F(ObjectTree, ViewSqlShowsTheStatementOfTheSelectedView) {
  Open("create table A(x);\ncreate view V as\n  select x from A where x > 1;");
  QAction* viewSql = view.findChild<QAction*>("actViewSql");
  ASSERT_NE(viewSql, nullptr);
  EXPECT_EQ(viewSql->text(), uimsg::kViewSql);
  EXPECT_TRUE(view.Popup()->actions().contains(viewSql));
  EXPECT_FALSE(viewSql->isEnabled());
  Select(0, "A");
  EXPECT_FALSE(viewSql->isEnabled());  // a table
  Select(1, "V");
  ASSERT_TRUE(viewSql->isEnabled());

  QString title, text;
  WhenModal([&](QWidget* w) {
    auto* viewer = qobject_cast<TTextViewerForm*>(w);
    ASSERT_NE(viewer, nullptr);
    title = viewer->windowTitle();
    text = viewer->Text();
    EXPECT_TRUE(viewer->Memo()->isReadOnly());
    viewer->reject();
  });
  viewSql->trigger();
  EXPECT_EQ(ToStdString(title), std::string(uimsg::kViewSqlTitleHead) + "V");
  // As the database keeps it (it writes the leading keywords its own way).
  EXPECT_EQ(ToStdString(text), "CREATE VIEW V as\n  select x from A where x > 1");
  EXPECT_TRUE(dialogs.messages.isEmpty()) << ToStdString(dialogs.messages.join("|"));
}

TEST_F(ObjectTree, ViewSqlOfAViewGoneMeanwhileSaysSo) {
  Open("create table A(x); create view V as select x from A;");
  Select(1, "V");
  side.GetConnection()->ExecSQL("drop view V");
  view.findChild<QAction*>("actViewSql")->trigger();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages.front(), QString(uimsg::kNoViewSqlHead) + "V" + uimsg::kNoViewSqlTail);
}

TEST_F(ObjectTree, CountRowsShowsTheCountBesideTheNameOnDemand) {
  Open(
      "create table A(x); insert into A values (1), (2), (3);"
      "create view V as select x from A where x > 1; create table \"odd ] name\"(y);");
  QAction* count = view.findChild<QAction*>("actCountRows");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->text(), uimsg::kCountRows);
  EXPECT_FALSE(count->isEnabled());
  // Nothing is counted until asked, and the names have the whole width.
  EXPECT_TRUE(Group(0)->child(0)->text(1).isEmpty());
  EXPECT_TRUE(view.Tree()->isColumnHidden(1));
  Select(0, "A");
  count->trigger();
  Select(1, "V");
  count->trigger();
  Select(0, "odd ] name");
  count->trigger();
  EXPECT_EQ(Group(0)->child(0)->text(1).toStdString(), "3");
  EXPECT_EQ(Group(1)->child(0)->text(1).toStdString(), "2");
  EXPECT_EQ(Group(0)->child(1)->text(1).toStdString(), "0");
  EXPECT_EQ(view.SelectedObject(), "odd ] name");  // the name itself unchanged
  EXPECT_FALSE(view.Tree()->isColumnHidden(1));
  EXPECT_TRUE(dialogs.messages.isEmpty()) << ToStdString(dialogs.messages.join("|"));

  // A table gone meanwhile: the database's error, no count.
  side.GetConnection()->ExecSQL("drop table A");
  Select(0, "A");
  Group(0)->child(0)->setText(1, QString());
  count->trigger();
  EXPECT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(Group(0)->child(0)->text(1).isEmpty());
}

}  // namespace
}  // namespace qm::test
