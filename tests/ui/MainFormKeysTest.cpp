// The main window by keyboard: every menu has mnemonics that differ within
// it and leave the caption as shown, and each shortcut of the main commands
// triggers its command.
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ui/Captions.h"
#include "ui/DBToDBLogonForm.h"
#include "ui/GridModel.h"
#include "ui/MainForm.h"
#include "ui/SqlWindow.h"
#include "ui/UiFixture.h"
#include "wizard/QtText.h"
#include "kinds/sqlite/SqliteKind.h"
#include "kinds/oracle/OracleKind.h"

namespace qm::test {
namespace {

class MainWindowKeys : public UiTest {
 protected:
  MainWindowKeys() : source(SqliteKind()), oracle(OracleKind()), sqliteTarget(SqliteKind()) {}
  void LogOn(TMainForm& form) {
    ConnectSqlite(source, MakeDb("src.db", "create table A(x); insert into A values (42);"));
    ConnectSqlite(sqliteTarget, MakeDb("dst.db", "create table T(a);"));
    form.LogonForm()->ChooseTarget(1);
    WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    ASSERT_TRUE(form.Logon());
    // The offscreen platform leaves the closed dialog active; a window
    // manager gives the activation back to the main window.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  // Presses keys on the active window and counts the action's triggers,
  // with the command itself unplugged.
  static int Triggers(TMainForm& form, QAction* action, const QKeySequence& keys) {
    QObject::disconnect(action, &QAction::triggered, &form, nullptr);
    QSignalSpy spy(action, &QAction::triggered);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
    QTest::keySequence(target, keys);
    return static_cast<int>(spy.count());
  }

  TDBObjectFactory source, oracle, sqliteTarget;
};

TEST_F(MainWindowKeys, MenusHaveDistinctMnemonicsAndKeepTheirShownCaptions) {
  TMainForm form(&source, {&oracle, &sqliteTarget});
  const std::map<std::string, QString> titles = {{"mnuFile", "File"},   {"mnuDatabase", "Database"},
                                                 {"mnuTools", "Tools"}, {"mnuWindow", "Window"},
                                                 {"mnuHelp", "Help"},   {"mnuOpenSession", "Open Session"}};
  std::vector<QChar> bar;
  for (const auto& [name, title] : titles) {
    auto* menu = form.findChild<QMenu*>(QString::fromStdString(name));
    ASSERT_NE(menu, nullptr) << name;
    EXPECT_EQ(Shown(menu->title()), title) << name;
    EXPECT_FALSE(Mnemonic(menu->title()).isNull()) << name;
    if (name != "mnuOpenSession") bar.push_back(Mnemonic(menu->title()));
    // Within each menu every command has its own letter.
    std::map<QChar, QString> seen;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      const QChar m = Mnemonic(a->text());
      if (a->objectName() == "actAbout") continue;  // titled at run time
      ASSERT_FALSE(m.isNull()) << name << ": " << ToStdString(a->text());
      EXPECT_EQ(seen.count(m), 0u) << name << ": " << ToStdString(a->text()) << " and "
                                   << ToStdString(seen[m]);
      seen[m] = a->text();
    }
  }
  std::sort(bar.begin(), bar.end());
  EXPECT_EQ(std::adjacent_find(bar.begin(), bar.end()), bar.end());
}

TEST_F(MainWindowKeys, EachShortcutTriggersItsCommand) {
  TMainForm form(&source, {&oracle, &sqliteTarget});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // Logged off: only the logon is there to press.
  auto* logon = form.findChild<QAction*>("actLogon");
  EXPECT_EQ(logon->shortcut(), QKeySequence("Ctrl+L"));
  EXPECT_EQ(Triggers(form, logon, QKeySequence("Ctrl+L")), 1);

  LogOn(form);
  const std::vector<std::pair<const char*, const char*>> keys = {
      {"actTableToTable", "Ctrl+1"},  {"actQueryToTable", "Ctrl+2"},
      {"actTablesToTable", "Ctrl+3"}, {"actTablesToTables", "Ctrl+4"},
      {"actQuerySource", "Ctrl+N"},   {"actQueryTarget", "Ctrl+Shift+N"},
      {"actOpenSourceSql", "Ctrl+O"}, {"actOpenTargetSql", "Ctrl+Shift+O"},
      {"actHelpContent", "F1"},       {"actExit", "Ctrl+Q"},
  };
  for (const auto& [name, sequence] : keys) {
    auto* action = form.findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    EXPECT_EQ(action->shortcut(), QKeySequence(sequence)) << name;
    EXPECT_EQ(Triggers(form, action, QKeySequence(sequence)), 1) << name;
  }
}

// No key stands for two commands (a key bound twice does nothing in Qt),
// the SQL window's and the grid's keys are the ones the README lists, and
// the main window's keys reach their commands from inside the SQL editor
// too (the editor keeps none of them for itself).
TEST_F(MainWindowKeys, EveryKeyIsBoundOnceAndWorksFromTheSqlEditor) {
  TMainForm form(&source, {&oracle, &sqliteTarget});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  LogOn(form);
  QTest::keySequence(&form, QKeySequence("Ctrl+N"));
  ASSERT_EQ(form.ChildWindows().size(), 1);
  auto* sql = qobject_cast<TSqlForm*>(form.ChildWindows().front()->widget());
  ASSERT_NE(sql, nullptr);

  std::map<QString, QStringList> bound;
  for (QAction* a : form.findChildren<QAction*>())
    for (const QKeySequence& k : a->shortcuts()) bound[k.toString()] << a->objectName();
  ASSERT_EQ(bound[QKeySequence("F8").toString()], QStringList{"actRunSql"}) << "the SQL window's keys are counted";
  for (const auto& [key, actions] : bound)
    EXPECT_EQ(actions.size(), 1) << ToStdString(key) << ": " << ToStdString(actions.join(", "));

  const std::vector<std::pair<const char*, std::vector<const char*>>> windowKeys = {
      {"actRunSql", {"F8", "F5"}},
      {"actRunStatement", {"Ctrl+Return", "Ctrl+Enter"}},
      {"actInsertRow", {"Alt+Ins"}},
      {"actDeleteRow", {"Ctrl+Del"}},
  };
  for (const auto& [name, sequences] : windowKeys) {
    auto* action = sql->findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    QList<QKeySequence> expected;
    for (const char* k : sequences) expected << QKeySequence(k);
    EXPECT_EQ(action->shortcuts(), expected) << name;
    EXPECT_EQ(action->shortcutContext(), Qt::WidgetWithChildrenShortcut) << name << ": one window's key";
  }

  sql->Editor()->setFocus();
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(sql->Editor()));
  for (const auto& [name, sequence] : std::vector<std::pair<const char*, const char*>>{
           {"actTableToTable", "Ctrl+1"},  {"actQueryToTable", "Ctrl+2"},      {"actTablesToTable", "Ctrl+3"},
           {"actTablesToTables", "Ctrl+4"}, {"actQuerySource", "Ctrl+N"},      {"actQueryTarget", "Ctrl+Shift+N"},
           {"actOpenSourceSql", "Ctrl+O"},  {"actOpenTargetSql", "Ctrl+Shift+O"}, {"actHelpContent", "F1"},
           {"actExit", "Ctrl+Q"}}) {
    auto* action = form.findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    EXPECT_EQ(Triggers(form, action, QKeySequence(sequence)), 1) << name << " from the editor";
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(sql->Editor())) << name;
  }
}

// A new SQL window takes typing in its editor at once (not in the first
// tool button, where a blank would open the file dialog).
TEST_F(MainWindowKeys, ANewSqlWindowTypesIntoItsEditor) {
  TMainForm form(&source, {&oracle, &sqliteTarget});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  LogOn(form);
  QTest::keySequence(&form, QKeySequence("Ctrl+N"));
  ASSERT_EQ(form.ChildWindows().size(), 1);
  auto* sql = qobject_cast<TSqlForm*>(form.ChildWindows().front()->widget());
  ASSERT_NE(sql, nullptr);
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(sql->Editor()));
  QTest::keyClicks(QApplication::focusWidget(), "select 1");
  EXPECT_EQ(sql->Editor()->text(), "select 1");
  EXPECT_TRUE(dialogs.fileDialogs.isEmpty());
}

TEST_F(MainWindowKeys, KeysOpenAQueryWindowRunItAndOpenAWizard) {
  TMainForm form(&source, {&oracle, &sqliteTarget});
  std::vector<std::string> wizards;
  form.OnWizard = [&wizards](const std::string& type, const std::string&) { wizards.push_back(type); };
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  LogOn(form);

  QTest::keySequence(&form, QKeySequence("Ctrl+2"));
  EXPECT_EQ(wizards, std::vector<std::string>{"QueryToTable"});

  QTest::keySequence(&form, QKeySequence("Ctrl+N"));
  ASSERT_EQ(form.ChildWindows().size(), 1);
  auto* sql = qobject_cast<TSqlForm*>(form.ChildWindows().front()->widget());
  ASSERT_NE(sql, nullptr);
  sql->SetSqlText("select x from A");
  sql->Editor()->setFocus();
  QSignalSpy finished(sql, &TSqlForm::RunFinished);
  QTest::keyClick(sql->Editor(), Qt::Key_F5);
  ASSERT_TRUE(finished.count() == 1 || finished.wait(5000));
  ASSERT_EQ(sql->GridModel()->rowCount(), 1);
  EXPECT_EQ(sql->GridModel()->index(0, 0).data().toString(), "42");

  // The main window's keys reach it from the editor too.
  QTest::keySequence(sql->Editor(), QKeySequence("Ctrl+Shift+N"));
  EXPECT_EQ(form.ChildWindows().size(), 2);
}

}  // namespace
}  // namespace qm::test
