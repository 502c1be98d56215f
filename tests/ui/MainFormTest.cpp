// The main window: every command and component by name and caption, the
// logon state, the object trees and their table commands on a fixture
// database, the child windows and their tab strip, the start dialog.
#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QToolBar>
#include <QtTest/QTest>
#include <QTableView>
#include <QTreeWidget>
#include <QTimer>
#include <csignal>
#include <utility>
#include <vector>

#include "db/DBDictionary.h"
#include "db/SqlExecutor.h"
#include "platform/RegistryStore.h"
#include "platform/StopSignals.h"
#include "ui/Captions.h"
#include "ui/CreateTableDialog.h"
#include "wizard/WizardHost.h"
#include "session/SourceOptions.h"
#include "ui/DBObjectView.h"
#include "ui/DBToDBLogonForm.h"
#include "ui/InfoDialogs.h"
#include "ui/MainForm.h"
#include "factory/DBObjectFactory.h"
#include "session/SessionSides.h"
#include "wizard/ConvertWizard.h"
#include "ui/GridModel.h"
#include "ui/SqlWindow.h"
#include "ui/UiFixture.h"
#include "ui/UiMessages.h"
#include "support/StandInCrontab.h"
#include "wizard/QtText.h"
#include "kinds/sqlite/SqliteKind.h"
#include "kinds/oracle/OracleKind.h"

namespace qm::test {
namespace {

// Base fixture for the main-window tests. It holds three factories: `source`, `oracle` and
// `sqliteTarget`. The form always receives `source` plus the target list `{&oracle,
// &sqliteTarget}`, so in that list `oracle` is index 0 and `sqliteTarget` is index 1. `oracle` is
// never connected; only its logon form's component names are read.
class MainWindow : public UiTest {
 protected:
  // Each factory is built with its own kind object. Two factories share the SQLite kind, one as
  // the source and one as a possible target.
  MainWindow() : source(SqliteKind()), oracle(OracleKind()), sqliteTarget(SqliteKind()) {}
  // Both sides connected (SQLite files), then the Logon command.
  void LogOn(TMainForm& form, const std::string& sourceSql =
                                  "create table A(x); create table B(y);"
                                  "create view V as select x from A;") {
    // The default source SQL makes tables A and B and view V, which the tree tests expect as
    // Tables {A, B} and Views {V}. Tests that need other data pass their own SQL, and an empty
    // string gives an empty database.
    src = MakeDb("src.db", sourceSql);
    dst = MakeDb("dst.db", "create table T(a);");
    ConnectSqlite(source, src);
    ConnectSqlite(sqliteTarget, dst);
    // Index 1 of the target list is `sqliteTarget`. The enablement test confirms this by checking
    // that `form.Target()` equals `&sqliteTarget` after logon.
    form.LogonForm()->ChooseTarget(1);
    // The handler receives the logon dialog when it appears modally. Accepting it lets `Logon` go
    // ahead with both sides already connected by `ConnectSqlite`.
    WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    // An `ASSERT` inside a void helper only returns from the helper, so the calling test keeps
    // running even when the logon failed.
    ASSERT_TRUE(form.Logon());
  }
  // Linear search of direct children by column-0 text. It returns the first match, or null when no
  // child has that text.
  static QTreeWidgetItem* Find(QTreeWidgetItem* parent, const QString& text) {
    for (int i = 0; i < parent->childCount(); ++i)
      if (parent->child(i)->text(0) == text) return parent->child(i);
    return nullptr;
  }
  // Returns the children's column-0 texts in tree order, so comparisons against a `QStringList`
  // check both membership and order.
  static QStringList Children(QTreeWidgetItem* parent) {
    QStringList out;
    for (int i = 0; i < parent->childCount(); ++i) out << parent->child(i)->text(0);
    return out;
  }
  // The root is the first top-level item, the database node. Its children are the "Tables" and
  // "Views" group items. Making the item current is what the view's table commands act on: after
  // `Select(view, "Tables", "B")`, the dictionary's `SelectedTable` reads "B".
  void Select(TDBObjectView* view, const QString& group, const QString& name) {
    QTreeWidgetItem* root = view->Tree()->topLevelItem(0);
    QTreeWidgetItem* item = Find(Find(root, group), name);
    ASSERT_NE(item, nullptr) << ToStdString(name);
    view->Tree()->setCurrentItem(item);
  }

  // Shared by every test. A test connects them through `LogOn` or `ConnectSqlite`, and they
  // outlive each `TMainForm` built in the test body.
  TDBObjectFactory source, oracle, sqliteTarget;
  // Paths of the two database files made by `LogOn`. Tests use them to reopen the files directly
  // and to build the expected window title and tree root text.
  std::string src, dst;
};

// Every lookup goes by `objectName` via `findChild`, so renaming a component's object name breaks
// this test even when its caption stays the same.
TEST_F(MainWindow, EveryCommandAndComponentByNameAndCaption) {
  TMainForm form(&source, {&oracle, &sqliteTarget});
  // Pairs of object name and expected caption, compared after passing the action text through
  // `Shown`. Both view-data actions share the caption "View Table Data", so only the name tells
  // them apart.
  const std::vector<std::pair<const char*, const char*>> actions = {
      {"actTableToTable", "Table To Table"},
      {"actQueryToTable", "Query To Table"},
      {"actTablesToTable", "Similar Tables To 1 Table"},
      {"actTablesToTables", "Tables To Tables"},
      {"actTableToTableSession", "Table To Table Session"},
      {"actQueryToTableSession", "Query To Table Session"},
      {"actTablesToTableSession", "Similar Tables To 1 Table Session"},
      {"actTablesToTablesSession", "Tables To Tables Session"},
      {"actQuerySource", "Source DB Sql Query"},
      {"actQueryTarget", "Target DB Sql Query"},
      {"actOpenSourceSql", "Open Source Sql File"},
      {"actOpenTargetSql", "Open Target Sql File"},
      {"actCreateBatchFile", "Create Batch File"},
      {"actLogon", "Logon"},
      {"actLogoff", "Logoff"},
      {"actExit", "Exit"},
      {"actSourceViewTableData", "View Table Data"},
      {"actTargetViewTableData", "View Table Data"},
      {"actDatabaseInformation", "Database Information"},
      {"actScheduledTasks", "Scheduled Tasks"},
      {"actAbout", "About Quernmill"},
      {"actShowLog", "Show Log"},
      {"actOpenExceptionFile", "Open Exception File"},
      {"actHelpContent", "Content"},
      {"actHomepage", "Homepage"},
      {"actSupportEmail", "Support Email"},
      {"actCheckUpdate", "Check Update"},
      {"actWindowCascade", "Cascade"},
      {"actWindowTileHorizontal", "Tile Horizontally"},
      {"actWindowTileVertical", "Tile Vertically"},
      {"actWindowMinimizeAll", "Minimize All"},
      {"actWindowArrange", "Arrange"},
  };
  // `ASSERT_NE` stops the test at the first missing action, so `a->text()` is never called on
  // null.
  for (const auto& [name, caption] : actions) {
    auto* a = form.findChild<QAction*>(name);
    ASSERT_NE(a, nullptr) << name;
    EXPECT_EQ(Shown(a->text()), caption) << name;
  }
  const std::vector<std::pair<const char*, const char*>> menus = {
      {"mnuFile", "File"},         {"mnuOpenSession", "Open Session"},
      {"mnuDatabase", "Database"}, {"mnuTools", "Tools"},
      {"mnuWindow", "Window"},     {"mnuHelp", "Help"}};
  for (const auto& [name, title] : menus) {
    auto* m = form.findChild<QMenu*>(name);
    ASSERT_NE(m, nullptr) << name;
    EXPECT_EQ(Shown(m->title()), title) << name;
  }
  const std::vector<std::pair<const char*, const char*>> buttons = {{"btnImport", "Import"},
                                                                    {"btnQuery", "Sql Query"},
                                                                    {"btnSession", "Open Session File"},
                                                                    {"btnTask", "Select Task"}};
  // The toolbar buttons are checked by tooltip rather than by text.
  for (const auto& [name, hint] : buttons) {
    auto* b = form.findChild<QToolButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(b->toolTip(), hint) << name;
  }
  EXPECT_NE(form.findChild<QToolBar*>("tlbMain"), nullptr);
  EXPECT_EQ(form.windowTitle(), uimsg::kAppTitle);
  // Before logon the page tabs show the generic page constants. After logon they become "SQLite
  // (Source)" and "SQLite (Target)".
  auto* pages = form.findChild<QTabWidget*>("pgcObjects");
  EXPECT_EQ(pages->tabText(0), uimsg::kSourcePage);
  EXPECT_EQ(pages->tabText(1), uimsg::kTargetPage);
  // The tree popups: the five table commands first, then the wizards.
  QStringList popup;
  // Separators are skipped, so the expected list holds only commands in menu order: eight tree
  // commands, then the four wizard captions.
  for (QAction* a : form.SourceView()->Popup()->actions())
    if (!a->isSeparator()) popup << Shown(a->text());
  EXPECT_EQ(popup, (QStringList{"Refresh", "Create Table", "Drop Table", "View Table Struct",
                                "View Table Data", "View SQL", "Drop View", "Count Rows", "Table To Table",
                                "Query To Table", "Similar Tables To 1 Table", "Tables To Tables"}));
  EXPECT_EQ(form.SourceView()->RefreshAction()->toolTip(), uimsg::kRefreshHint);
  EXPECT_EQ(form.SourceView()->CreateTableAction()->toolTip(), uimsg::kCreateTableHint);

  // The logon dialogs' component names.
  const char* sqliteNames[] = {"edtSqliteFile",      "edtPassword", "chkSavePassword", "chkUseUnicode",
                               "cbbRecentDatabases", "lblConnect",  "btnConnect",      "btnHelp"};
  for (const char* n : sqliteNames)
    EXPECT_NE(form.LogonForm()->SourceForm()->findChild<QWidget*>(n), nullptr) << n;
  // The Oracle names are looked up in the Oracle factory's own logon form. That form exists even
  // though this factory is never connected.
  QWidget* ora = dynamic_cast<QWidget*>(oracle.GetLogon()->GetLogonForm());
  const char* oracleNames[] = {"edtUsername",   "edtPassword",     "rgProtocol",         "edtServer",
                               "edtPort",       "cbbAliases",      "edtDatabase",        "cbbConnectAs",
                               "chkUseUnicode", "chkSavePassword", "cbbRecentDatabases", "lblConnect",
                               "btnConnect",    "btnHelp"};
  for (const char* n : oracleNames) EXPECT_NE(ora->findChild<QWidget*>(n), nullptr) << n;
  // These are the components of the logon dialog itself, which holds the source and target pages.
  for (const char* n : {"pgcDB", "tsSource", "tsDest", "btConnect", "btCancel", "btnHelp"})
    EXPECT_NE(form.LogonForm()->findChild<QWidget*>(n), nullptr) << n;
  // The start dialog, the database information dialog and the about box.
  TStartTaskDlg start;
  EXPECT_EQ(start.windowTitle(), uimsg::kStartTitle);
  // The four link buttons and the four session buttons share captions in pairs. Searching for
  // `QAbstractButton` matches both kinds, as well as the checkbox.
  const std::vector<std::pair<const char*, const char*>> startNames = {
      {"lnkImportFromTable", "Import From Table"},  {"lnkImportFromQuery", "Import From Query"},
      {"lnkImportAllTables", "Import All Tables"},  {"lnkImportSimilarTables", "Import Similar Tables"},
      {"btnSessionTable", "Import From Table"},     {"btnSessionQuery", "Import From Query"},
      {"btnSessionAll", "Import All Tables"},       {"btnSessionSimilar", "Import Similar Tables"},
      {"chkNotShowLaunch", "Do not show on start"}, {"btnClose", "Close"}};
  for (const auto& [name, caption] : startNames) {
    auto* b = start.findChild<QAbstractButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(b->text(), caption) << name;
  }
  TDBInfoDlg info;
  EXPECT_EQ(info.windowTitle(), uimsg::kDBInfoCaption);
  EXPECT_EQ(info.findChild<QAbstractButton*>("btnCopy")->text(), "Copy");
  EXPECT_EQ(info.findChild<QAbstractButton*>("btnClose")->text(), "Close");
  // A temporary about dialog is enough to read its title.
  EXPECT_EQ(TAboutDlg().windowTitle(), uimsg::kAboutCaption);

  // The Oracle connect-as box defaults to "Normal" and holds three entries.
  auto* connectAs = ora->findChild<QComboBox*>("cbbConnectAs");
  EXPECT_EQ(connectAs->currentText(), "Normal");
  EXPECT_EQ(connectAs->count(), 3);
}

// One crontab line is written before the form is built. The scheduled-runs dialog is expected to
// show it as one row of `grdOther`.
TEST_F(MainWindow, ScheduledTasksOpensTheScheduledRunsWindowWithTheCrontabRead) {
  StandInCrontab crontab;
  WriteFileBytes(crontab.TableFile(), "0 1 * * * true\n");
  TMainForm form(&source, {&oracle, &sqliteTarget});
  // Starting at -1 means a dialog that never opens, or that lacks the grid, fails the check
  // against 1.
  int others = -1;
  WhenModal([&others](QWidget* w) {
    EXPECT_EQ(w->objectName(), "TScheduledRunsDlg");
    if (auto* grid = w->findChild<QTableWidget*>("grdOther")) others = grid->rowCount();
    static_cast<QDialog*>(w)->accept();
  });
  // The dialog runs modally inside `trigger`, so the handler has filled `others` by the time
  // `trigger` returns.
  form.findChild<QAction*>("actScheduledTasks")->trigger();
  EXPECT_EQ(others, 1);
  // Reading the crontab raised no message box. On failure the joined messages are printed.
  EXPECT_TRUE(dialogs.messages.isEmpty()) << ToStdString(dialogs.messages.join("|"));
}

// A session file chosen in the file dialog opens the batch-file dialog with both path fields
// filled in.
TEST_F(MainWindow, CreateBatchFileOpensTheBatchDialogForTheChosenSessionFile) {
  TMainForm form(&source, {&oracle, &sqliteTarget});
  LogOn(form);
  QAction* create = form.findChild<QAction*>("actCreateBatchFile");
  // No file chosen: no dialog.
  create->trigger();
  EXPECT_TRUE(dialogs.messages.isEmpty());
  const std::string session = dir.File("nightly.uld");
  // Queues the answer for the next file chooser.
  dialogs.files = {ToQString(session)};
  QString title, sessionField, batchField;
  WhenModal([&](QWidget* w) {
    title = w->windowTitle();
    sessionField = w->findChild<QLineEdit*>("edtSessionFile")->text();
    batchField = w->findChild<QLineEdit*>("edtBatchFile")->text();
    // Rejecting the dialog ends it without creating a batch file. Only the field values read above
    // are checked.
    static_cast<QDialog*>(w)->reject();
  });
  create->trigger();
  EXPECT_EQ(title, "Create Batch File");
  EXPECT_EQ(sessionField, ToQString(session));
  // The batch path is derived from the session path: the same directory and base name with the
  // extension changed, so `nightly.uld` gives `nightly.sh`.
  EXPECT_EQ(batchField, ToQString(dir.File("nightly.sh")));
  EXPECT_TRUE(dialogs.messages.isEmpty()) << ToStdString(dialogs.messages.join("|"));
}

// Enablement follows the logon state. A cancelled logon leaves it unchanged, and logoff returns it
// to the state before logon.
TEST_F(MainWindow, CommandsWaitForTheLogonAndLogoffReturnsThem) {
  TMainForm form(&source, {&oracle, &sqliteTarget});
  // These fourteen commands must be disabled before logon, enabled after it, and disabled again
  // after logoff.
  const char* needLogon[] = {"actTableToTable",         "actQueryToTable",
                             "actTablesToTable",        "actTablesToTables",
                             "actTableToTableSession",  "actQueryToTableSession",
                             "actTablesToTableSession", "actTablesToTablesSession",
                             "actQuerySource",          "actQueryTarget",
                             "actOpenSourceSql",        "actOpenTargetSql",
                             "actCreateBatchFile",      "actLogoff"};
  for (const char* n : needLogon) EXPECT_FALSE(form.findChild<QAction*>(n)->isEnabled()) << n;
  for (const char* n : {"btnImport", "btnQuery", "btnSession", "btnTask"})
    EXPECT_FALSE(form.findChild<QToolButton*>(n)->isEnabled()) << n;
  EXPECT_FALSE(form.findChild<QMenu*>("mnuOpenSession")->isEnabled());
  // These commands work without a connection.
  for (const char* n : {"actLogon", "actExit", "actAbout", "actScheduledTasks", "actWindowCascade"})
    EXPECT_TRUE(form.findChild<QAction*>(n)->isEnabled()) << n;

  // A cancelled logon changes nothing.
  WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  // Rejecting the logon dialog makes `Logon` return false, and `actLogoff` stays disabled.
  EXPECT_FALSE(form.Logon());
  EXPECT_FALSE(form.findChild<QAction*>("actLogoff")->isEnabled());

  LogOn(form);
  for (const char* n : needLogon) EXPECT_TRUE(form.findChild<QAction*>(n)->isEnabled()) << n;
  // Once logged on, Logon itself is disabled, so a second logon cannot start over the current one.
  EXPECT_FALSE(form.findChild<QAction*>("actLogon")->isEnabled());
  // The title joins both sides with a double space, for example "Quernmill -- Source SQLite:
  // /d/src.db  Target SQLite: /d/dst.db".
  EXPECT_EQ(form.windowTitle(), ToQString("Quernmill -- Source SQLite: " + src + "  Target SQLite: " + dst));
  auto* pages = form.findChild<QTabWidget*>("pgcObjects");
  EXPECT_EQ(pages->tabText(0), "SQLite (Source)");
  EXPECT_EQ(pages->tabText(1), "SQLite (Target)");
  EXPECT_EQ(form.Target(), &sqliteTarget);
  // Opens one SQL child window, so the logoff below must also close it.
  form.OpenSqlQuery(true);
  EXPECT_EQ(form.ChildWindows().size(), 1);

  // Logoff disconnects both factories and disables the commands. It also resets the title and
  // empties the source tree and the target schema box.
  form.Logoff();
  EXPECT_FALSE(source.GetLogon()->IsConnected());
  EXPECT_FALSE(sqliteTarget.GetLogon()->IsConnected());
  for (const char* n : needLogon) EXPECT_FALSE(form.findChild<QAction*>(n)->isEnabled()) << n;
  EXPECT_TRUE(form.findChild<QAction*>("actLogon")->isEnabled());
  EXPECT_EQ(form.windowTitle(), uimsg::kTitleNotLoggedOn);
  EXPECT_EQ(form.SourceView()->Tree()->topLevelItemCount(), 0);
  EXPECT_EQ(form.TargetView()->SchemaBox()->count(), 0);
  EXPECT_FALSE(form.SourceView()->RefreshAction()->isEnabled());
  // Closed child windows are deleted later. Running the pending deferred deletes lets
  // `ChildWindows()` empty and the tab bar hide. The title is checked again after the deletions to
  // show that none of them restored it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(form.windowTitle(), uimsg::kTitleNotLoggedOn);
  EXPECT_TRUE(form.ChildWindows().isEmpty());
  EXPECT_TRUE(form.TabBar()->isHidden());
}

// Logoff and Exit while an SQL window runs a statement: the statement is
// cancelled first (the connection is never closed under it), then the
// command takes effect.
class MainWindowRunning : public MainWindow {
 protected:
  // Triggers command while an SQL window of the source runs an endless
  // statement.
  void WhileRunning(const char* command) {
    // The form is shown so that `isVisible()` can tell whether Exit closed it.
    TMainForm form(&source, {&oracle, &sqliteTarget});
    form.show();
    LogOn(form);
    form.OpenSqlQuery(true);
    ASSERT_EQ(form.ChildWindows().size(), 1);
    auto* sql = qobject_cast<TSqlForm*>(form.ChildWindows()[0]->widget());
    ASSERT_NE(sql, nullptr);
    sql->SetPumpInterval(0);
    // The recursive query has no bound, so it never ends on its own; only an interrupt stops
    // `Run`.
    sql->Editor()->setText("with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c");
    bool triggered = false;
    // This 30 ms timer fires from inside `Run`, which therefore has to turn the event loop while
    // the statement runs. The command is triggered mid-statement, and right afterwards the
    // connection must still be open and the window still visible: the command waits.
    QTimer::singleShot(30, [&] {
      triggered = true;
      // An `ASSERT` inside the lambda only returns from the lambda. The later
      // `ASSERT_TRUE(triggered)` catches a timer that never fired.
      ASSERT_TRUE(sql->IsRunning());
      form.findChild<QAction*>(command)->trigger();
      EXPECT_TRUE(source.GetLogon()->IsConnected());
      EXPECT_TRUE(form.isVisible());
    });
    sql->Run();
    ASSERT_TRUE(triggered);
    // The first line of the info pane reports the interruption, which shows the statement was
    // cancelled rather than finished.
    EXPECT_EQ(sql->Info()->toPlainText().split('\n')[0], "interrupted");
    // One more event pass lets the postponed command take effect now that the statement has
    // stopped.
    QCoreApplication::processEvents();  // the command, once the statement stopped
    // Results are copied into fields because the form is destroyed when this helper returns.
    loggedOn = form.IsLoggedOn();
    visible = form.isVisible();
    // Deferred deletes are run so that the child window closed by the command is really gone
    // before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.ChildWindows().isEmpty());
  }
  // Both default to true, so a helper that returns early through an `ASSERT` leaves values that
  // fail the callers' `EXPECT_FALSE` checks.
  bool loggedOn = true, visible = true;
};

// Logoff and Exit while an SQL window runs a statement: the statement is
// cancelled first (the connection is never closed under it), then the
// command takes effect.
TEST_F(MainWindowRunning, LogoffStopsTheStatementFirst) {
  // Logoff requested mid-statement must still log off and disconnect the source once the statement
  // has stopped.
  WhileRunning("actLogoff");
  EXPECT_FALSE(loggedOn);
  EXPECT_FALSE(source.GetLogon()->IsConnected());
}

TEST_F(MainWindowRunning, ExitStopsTheStatementFirst) {
  // Exit requested mid-statement must hide the form once the statement has stopped.
  WhileRunning("actExit");
  EXPECT_FALSE(visible);
}

// A stop signal closes the window as the user would: running SQL is
// cancelled first, then the window closes.
TEST_F(MainWindow, AStopSignalCancelsRunningSqlThenClosesTheWindow) {
  // The destructor of the local `Reset` struct calls `ResetStopSignal` on every exit from the
  // test, including an early `ASSERT` return, so the raised SIGTERM does not reach later tests.
  InstallProcessSignals();
  struct Reset {
    ~Reset() { ResetStopSignal(); }
  } reset;
  TMainForm form(&source, {&oracle, &sqliteTarget});
  form.show();
  LogOn(form);
  form.OpenSqlQuery(true);
  auto* sql = qobject_cast<TSqlForm*>(form.ChildWindows()[0]->widget());
  ASSERT_NE(sql, nullptr);
  sql->SetPumpInterval(0);
  sql->Editor()->setText("with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c");
  bool signalled = false;
  QTimer::singleShot(30, [&] {
    signalled = true;
    // The signal is raised and polled while the statement runs. The window must stay visible,
    // because closing is postponed until the statement is cancelled.
    std::raise(SIGTERM);
    form.CheckStopSignal();
    EXPECT_TRUE(form.isVisible());  // not while the statement runs
  });
  sql->Run();
  ASSERT_TRUE(signalled);
  EXPECT_EQ(sql->Info()->toPlainText().split('\n')[0], "interrupted");
  // After `Run` has returned with "interrupted", a second poll acts on the pending signal and
  // closes the window.
  form.CheckStopSignal();
  EXPECT_FALSE(form.isVisible());
  // No logoff ran in this test, so both connections are closed explicitly.
  source.GetLogon()->Disconnect();
  sqliteTarget.GetLogon()->Disconnect();
}

TEST_F(MainWindow, TreesListTablesAndViewsAndTheTableCommandsWork) {
  TMainForm form(&source, {&oracle, &sqliteTarget});
  LogOn(form);
  TDBObjectView* view = form.SourceView();
  ASSERT_EQ(view->Tree()->topLevelItemCount(), 1);
  QTreeWidgetItem* root = view->Tree()->topLevelItem(0);
  // The root item is the database file path and starts expanded. Its groups come in the order
  // Tables, then Views.
  EXPECT_EQ(root->text(0), ToQString(src));
  EXPECT_TRUE(root->isExpanded());
  EXPECT_EQ(Children(root), (QStringList{"Tables", "Views"}));
  EXPECT_EQ(Children(Find(root, "Tables")), (QStringList{"A", "B"}));
  EXPECT_EQ(Children(Find(root, "Views")), (QStringList{"V"}));
  // The schema box exists but is hidden for SQLite, unlike the server case tested below.
  EXPECT_FALSE(view->SchemaBox()->isVisibleTo(view));  // SQLite has no schemas
  EXPECT_EQ(Children(Find(form.TargetView()->Tree()->topLevelItem(0), "Tables")), QStringList{"T"});

  // Commands without a selection.
  view->DropTable();
  view->ViewTableStruct();
  form.ViewData(true);
  EXPECT_EQ(dialogs.messages, (QStringList{uimsg::kPleaseSelectTable, uimsg::kPleaseSelectTable,
                                           "Please select a SQLite table or view."}));
  EXPECT_FALSE(view->DropTableAction()->isEnabled());

  // A view: drop and struct stay disabled, its data can be viewed.
  Select(view, "Views", "V");
  EXPECT_FALSE(view->DropTableAction()->isEnabled());
  EXPECT_FALSE(view->ViewTableStructAction()->isEnabled());
  view->ViewTableDataAction()->trigger();
  ASSERT_EQ(form.TabBar()->count(), 1);
  // The tab title is the side prefix followed by the query text, and the query names the view.
  EXPECT_TRUE(form.TabBar()->tabText(0).startsWith("Source SQLite: select * from "))
      << ToStdString(form.TabBar()->tabText(0));
  EXPECT_TRUE(form.TabBar()->tabText(0).contains("V"));

  // Drop: No keeps the table, Yes drops it and refreshes the tree.
  Select(view, "Tables", "B");
  // Selecting in the tree sets the dictionary's `SelectedTable`, which the drop command uses.
  EXPECT_EQ(source.GetDictionary()->SelectedTable, "B");
  EXPECT_TRUE(view->DropTableAction()->isEnabled());
  dialogs.questions.clear();
  // The queued answer `false` replies No to "Drop table B?". The file still lists B, checked by
  // reopening the database directly.
  dialogs.answers = {false};
  view->DropTableAction()->trigger();
  EXPECT_EQ(dialogs.questions, QStringList{"Drop table B?"});
  EXPECT_EQ(SqliteFile(src).Rows("select count(*) from sqlite_master where name='B'"),
            std::vector<std::string>{"1"});
  // Yes drops B from the file and refreshes the tree, leaving only A.
  dialogs.answers = {true};
  view->DropTableAction()->trigger();
  EXPECT_EQ(SqliteFile(src).Rows("select count(*) from sqlite_master where name='B'"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(Children(Find(view->Tree()->topLevelItem(0), "Tables")), QStringList{"A"});

  // Refresh picks up what others created.
  SqliteFile(src).Exec("create table C(z)");
  view->RefreshAction()->trigger();
  EXPECT_EQ(Children(Find(view->Tree()->topLevelItem(0), "Tables")), (QStringList{"A", "C"}));
}

// View Table Data opens an SQL window in the document area that runs the
// table's query and shows its rows.
// Last on the navigator bar of a data window reaches the last record.
TEST_F(MainWindow, LastInADataWindowReachesTheLastRecord) {
  TMainForm form(&source, {&oracle, &sqliteTarget});
  // A real size and a shown form give the grid real geometry for the navigator click.
  form.resize(1000, 700);
  form.show();
  // The source table gets 3503 rows, numbered 1 to 3503, from a bounded recursive query.
  LogOn(form, "create table A(x, y text);"
              "insert into A with recursive c(n) as (select 1 union all select n + 1 from c where n < 3503) "
              "select n, 'row ' || n from c;");
  TDBObjectView* view = form.SourceView();
  Select(view, "Tables", "A");
  view->ViewTableDataAction()->trigger();
  ASSERT_EQ(form.ChildWindows().size(), 1);
  auto* sql = qobject_cast<TSqlForm*>(form.ChildWindows().front()->widget());
  ASSERT_NE(sql, nullptr);
  // Waits up to 50 event passes for the grid model to exist and hold rows. Only some rows need to
  // be loaded at this point.
  for (int i = 0; i < 50 && (!sql->GridModel() || sql->GridModel()->rowCount() == 0); ++i)
    QCoreApplication::processEvents();
  ASSERT_GT(sql->GridModel()->rowCount(), 0);
  // The Last button is the widget the toolbar `dbnvgr1` made for the action `actLast`.
  QWidget* last = sql->findChild<QToolBar*>("dbnvgr1")->widgetForAction(sql->findChild<QAction*>("actLast"));
  ASSERT_NE(last, nullptr);
  QTest::mouseClick(last, Qt::LeftButton);
  QCoreApplication::processEvents();
  // Last fetches all remaining rows: the model holds all 3503, and the current row is 3502, the
  // zero-based last row.
  EXPECT_EQ(sql->GridModel()->rowCount(), 3503);
  EXPECT_EQ(sql->Grid()->currentIndex().row(), 3502);
}

TEST_F(MainWindow, ViewTableDataShowsTheRowsInAnSqlWindow) {
  TMainForm form(&source, {&oracle, &sqliteTarget});
  LogOn(form, "create table A(x); insert into A values (1), (2), (3);");
  TDBObjectView* view = form.SourceView();
  Select(view, "Tables", "A");
  view->ViewTableDataAction()->trigger();
  ASSERT_EQ(form.ChildWindows().size(), 1);
  auto* sql = qobject_cast<TSqlForm*>(form.ChildWindows().front()->widget());
  ASSERT_NE(sql, nullptr);
  // With the pump interval set to 0, the loop below waits up to 50 event passes for all three
  // rows.
  sql->SetPumpInterval(0);
  for (int i = 0; i < 50 && (!sql->GridModel() || sql->GridModel()->rowCount() < 3); ++i)
    QCoreApplication::processEvents();
  ASSERT_NE(sql->GridModel(), nullptr);
  EXPECT_EQ(sql->GridModel()->rowCount(), 3);
  EXPECT_TRUE(dialogs.messages.isEmpty()) << ToStdString(dialogs.messages.join("\n"));
  // Maximised, its window menu in the menu bar shows the program's icon
  // (without one the style draws the toolkit's logo there).
  EXPECT_FALSE(form.ChildWindows().front()->windowIcon().isNull());
}

// A wizard command opens the wizard of its kind on the logged-on sides.
TEST_F(MainWindow, AWizardCommandOpensItsWizardOnTheLoggedOnSides) {
  TMainForm form(&source, {&oracle, &sqliteTarget});
  LogOn(form);
  TDBConvertObjectFactory sourceConvert, targetConvert;
  // The hook builds the session sides from the form's logged-on factories. The two convert
  // factories are bound to those factories' connections first.
  form.OnSessionSides = [&] {
    sourceConvert.SetConnection(form.Source()->GetConnection());
    targetConvert.SetConnection(form.Target()->GetConnection());
    return TSessionSides{form.Source(), &sourceConvert, form.Target(), &targetConvert};
  };
  bool isWizard = false, onTheSides = false;
  dialogs.answers = {false, false};  // "save changes?": no
  WhenModal([&](QWidget* w) {
    auto* wizard = qobject_cast<TConvertWizard*>(w);
    isWizard = wizard != nullptr;
    if (wizard) {
      const TSessionSides& sides = wizard->Session().Sides();
      // Pointer identity shows that the wizard received exactly the form's source and target and
      // the hook's target convert factory.
      onTheSides = sides.Source == &source && sides.Target == &sqliteTarget && sides.TargetConvert == &targetConvert;
    }
    // Rejecting the wizard closes it. The queued No answers cover any save-changes prompt on the
    // way out.
    static_cast<QDialog*>(w)->reject();
  });
  form.findChild<QAction*>("actTableToTable")->trigger();
  EXPECT_TRUE(isWizard);
  EXPECT_TRUE(onTheSides);
}

// "New Table" of a wizard's target page: the dialog starts with the
// source's columns, typed for the target, for a table source and a query.
TEST_F(MainWindow, NewTableOfAWizardStartsWithTheSourcesColumns) {
  TMainForm form(&source, {&oracle, &sqliteTarget});
  LogOn(form, "create table A(id integer primary key, name varchar(40), price real);"
              "insert into A values (1, 'bolt', 0.25);");
  // The convert factories are bound directly to the logged-on connections, so no wizard is needed
  // to build the sides.
  TDBConvertObjectFactory sourceConvert, targetConvert;
  sourceConvert.SetConnection(source.GetConnection());
  targetConvert.SetConnection(sqliteTarget.GetConnection());
  const TSessionSides sides{&source, &sourceConvert, &sqliteTarget, &targetConvert};
  // The table options name source table A. The query options set the SQL and call `Refresh` before
  // `CreateTable` reads them.
  TTableSourceOptions table;
  table.BindSides(sides);
  table.Table.SourceTable = "A";
  TQuerySourceOptions query;
  query.BindSides(sides);
  query.Query.Sql = "select id, name from A";
  query.Refresh();
  struct Case {
    TSourceOptions* options;
    QStringList names;
  };
  // Two cases: the table source expects all three columns in table order, and the query expects
  // only its two selected columns.
  for (const Case& c : {Case{&table, {"id", "name", "price"}}, Case{&query, {"id", "name"}}}) {
    QStringList names, types;
    bool key = false;
    WhenModal([&](QWidget* w) {
      auto* grid = w->findChild<QTableWidget*>("grdColumns");
      ASSERT_NE(grid, nullptr);
      // Names are read from the field-name items and types from the combo widget placed in each
      // data-type cell.
      for (int r = 0; r < grid->rowCount(); ++r) {
        names << grid->item(r, TCreateTableDlg::clmFieldName)->text();
        types << qobject_cast<QComboBox*>(grid->cellWidget(r, TCreateTableDlg::clmDataType))->currentText();
      }
      // `key` is true only when the first row's primary-key box is checked; `id` is A's primary
      // key.
      key = grid->rowCount() > 0 && grid->item(0, TCreateTableDlg::clmPK)->checkState() == Qt::Checked;
      static_cast<QDialog*>(w)->reject();
    });
    // A rejected dialog makes `CreateTable` return an empty string, so no table name comes back.
    EXPECT_EQ(form.WizardHost()->CreateTable(&form, "", *c.options), "");
    EXPECT_EQ(names, c.names);
    // Every column must have been given a non-empty type for the target.
    for (const QString& t : types) EXPECT_FALSE(t.isEmpty()) << ToStdString(names.join(","));
    // Only the table source carries the key, so the key check applies to that case alone.
    if (c.options == &table) { EXPECT_TRUE(key); }
  }
}

// A server database's schemas, without a server: the dictionary answers.
class SchemaDictionary : public TDBDictionary {
 public:
  QM_CLASS_NAME(SchemaDictionary)
  std::vector<std::string> GetSchemas() override { return {"HR", "SCOTT"}; }
  // The view preselects this schema when it is prepared, so SCOTT's tables show first.
  std::string GetCurrentSchema() override { return "SCOTT"; }
  // HR yields one table; any other schema name yields DEPT and EMP.
  std::vector<std::string> GetTables(const std::string& schema) override {
    if (schema == "HR") return {"EMPLOYEES"};
    return {"DEPT", "EMP"};
  }
  std::vector<std::string> GetViews(const std::string&) override { return {}; }
};

TEST_F(MainWindow, SchemaBoxOfAServerDatabaseChoosesWhatTheTreeShows) {
  TDBObjectFactory server(OracleKind());
  // The database name "XE" is the root text until another schema is chosen.
  server.GetConnection()->Database = "XE";
  server.Dictionary = std::make_unique<SchemaDictionary>();
  // The replacement dictionary is bound to the factory's connection, just as the original would
  // be.
  server.Dictionary->SetConnection(server.GetConnection());
  auto recorder = std::make_unique<TStatementRecorder>();
  // The raw pointer is kept before ownership moves into the factory, so the recorded statements
  // can still be read.
  TStatementRecorder* statements = recorder.get();
  server.SqlExecutor = std::move(recorder);

  TDBObjectView view;
  view.Prepare(&server);
  // A server kind shows the schema box, filled from `GetSchemas` in the given order.
  EXPECT_TRUE(view.SchemaBox()->isVisibleTo(&view));
  ASSERT_EQ(view.SchemaBox()->count(), 2);
  EXPECT_EQ(view.SchemaBox()->currentText(), "SCOTT");
  EXPECT_EQ(server.Dictionary->SelectedSchema, "SCOTT");
  QTreeWidgetItem* root = view.Tree()->topLevelItem(0);
  EXPECT_EQ(root->text(0), "XE");
  EXPECT_EQ(Children(Find(root, "Tables")), (QStringList{"DEPT", "EMP"}));

  view.SchemaBox()->setCurrentIndex(0);
  // `setCurrentIndex` alone does not emit `activated`, which Qt sends only for user choices, so
  // the signal is emitted by hand to reach the view's handler.
  emit view.SchemaBox()->activated(0);
  // After the switch, the root shows the schema name and the dictionary's `SelectedSchema` follows
  // the choice.
  EXPECT_EQ(root->text(0), "HR");
  EXPECT_EQ(server.Dictionary->SelectedSchema, "HR");
  EXPECT_EQ(Children(Find(root, "Tables")), QStringList{"EMPLOYEES"});

  // The drop statement names the chosen schema.
  Select(&view, "Tables", "EMPLOYEES");
  dialogs.answers = {true};
  view.DropTable();
  ASSERT_EQ(statements->Statements.size(), 1u);
  // The single recorded statement equals the dictionary's own drop SQL for HR.EMPLOYEES and names
  // the schema HR.
  EXPECT_EQ(statements->Statements[0], server.Dictionary->GetDropTableSql("HR", "EMPLOYEES"));
  EXPECT_NE(statements->Statements[0].find("HR"), std::string::npos);
}

TEST_F(MainWindow, ThousandsOfTablesFillWhileTheWindowKeepsWorking) {
  TMainForm form(&source, {&oracle, &sqliteTarget});
  LogOn(form, "");
  std::string sql = "begin;";
  // 3000 tables, t10000 to t12999, are created in one transaction so the setup stays quick.
  for (int i = 0; i < 3000; ++i) sql += "create table t" + std::to_string(10000 + i) + "(a);";
  SqliteFile(src).Exec(sql + "commit;");
  // A timer set before the fill fires during it: the event loop turned.
  bool firedWhileLoading = false;
  // A zero-delay timer runs at the next event-loop turn. Because the refresh is triggered
  // synchronously, the timer can only see `IsLoading()` as true if the fill itself turns the event
  // loop.
  QTimer::singleShot(0, [&] { firedWhileLoading = form.SourceView()->IsLoading(); });
  form.SourceView()->RefreshAction()->trigger();
  EXPECT_TRUE(firedWhileLoading);
  EXPECT_FALSE(form.SourceView()->IsLoading());
  QTreeWidgetItem* tables = Find(form.SourceView()->Tree()->topLevelItem(0), "Tables");
  ASSERT_NE(tables, nullptr);
  EXPECT_EQ(tables->childCount(), 3000);
  // The last of the 3000 children is t12999, so the names are listed in order.
  EXPECT_EQ(tables->child(2999)->text(0), "t12999");

  // A logoff while the tree fills ends the fill and leaves the tree empty.
  QTimer::singleShot(0, [&] { form.Logoff(); });
  form.SourceView()->RefreshAction()->trigger();
  EXPECT_EQ(form.SourceView()->Tree()->topLevelItemCount(), 0);
  EXPECT_EQ(form.windowTitle(), uimsg::kTitleNotLoggedOn);
}

TEST_F(MainWindow, ChildWindowsHaveTabsThatCloseAndRename) {
  TMainForm form(&source, {&oracle, &sqliteTarget});
  EXPECT_TRUE(form.TabBar()->isHidden());
  // Three child windows are added. The tab bar appears, the current tab is the last one added, and
  // that window is maximised.
  for (const char* title : {"one", "two", "three"}) form.AddChildWindow(new QWidget, title);
  EXPECT_FALSE(form.TabBar()->isHidden());
  EXPECT_EQ(form.TabBar()->count(), 3);
  EXPECT_EQ(form.TabBar()->currentIndex(), 2);
  EXPECT_TRUE(form.ChildWindows().back()->isMaximized());

  QStringList popup;
  for (QAction* a : form.TabPopup()->actions()) popup << a->text();
  EXPECT_EQ(popup, (QStringList{"Close", "Rename"}));

  // A rename to whitespace only keeps the old title. Otherwise the trimmed text replaces both the
  // tab text and the window title.
  dialogs.values = {"   "};
  form.RenameTab(1);
  EXPECT_EQ(form.TabBar()->tabText(1), "two");
  dialogs.values = {"  renamed "};
  form.RenameTab(1);
  EXPECT_EQ(form.TabBar()->tabText(1), "renamed");
  EXPECT_EQ(form.ChildWindows()[1]->windowTitle(), "renamed");

  // Closing the current middle tab selects the tab before it, "one". Closing index 0 then leaves
  // "three" as the only, and current, tab.
  form.TabBar()->setCurrentIndex(1);
  form.CloseTab(1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(form.TabBar()->count(), 2);
  EXPECT_EQ(form.TabBar()->tabText(form.TabBar()->currentIndex()), "one");  // the tab before it
  form.TabBar()->setCurrentIndex(0);
  form.CloseTab(0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(form.TabBar()->tabText(form.TabBar()->currentIndex()), "three");  // the first: the last one
  // Closing the last tab hides the tab bar again.
  form.CloseTab(0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.TabBar()->isHidden());

  // A window that could not be made: the system error.
  EXPECT_EQ(form.AddChildWindow(nullptr, "x"), nullptr);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].startsWith(uimsg::kSystemErrorText));
}

TEST_F(MainWindow, StartDialogOncePerRunWithRecentSessionsAndItsSetting) {
  // The recent-sessions key for TableToTable sits under the application key. Two sessions are
  // added, `old.uld` first.
  const std::string key = std::string(kAppRegKey) + "\\" + RecentSessionsKey(TTaskKind::TableToTable);
  TRecentFileList(key).Add("/s/old.uld");
  TRecentFileList(key).Add("/s/new.uld");
  TMainForm form(&source, {&oracle, &sqliteTarget});
  int shown = 0;
  QStringList recent, wizards;
  form.OnWizard = [&](const std::string& type, const std::string& file) {
    wizards << ToQString(type + ":" + file);
  };
  // The hook runs in place of showing the dialog. It counts the calls, records the recent menu,
  // checks "Do not show on start" and picks the first recent session.
  form.OnStartDialog = [&](TStartTaskDlg& dialog) {
    ++shown;
    EXPECT_EQ(dialog.windowTitle(), uimsg::kStartTitle);
    for (QAction* a : dialog.SessionButton(TTaskKind::TableToTable)->menu()->actions()) recent << a->text();
    auto* check = dialog.findChild<QCheckBox*>("chkNotShowLaunch");
    EXPECT_FALSE(check->isChecked());
    check->click();
    dialog.SessionButton(TTaskKind::TableToTable)->menu()->actions().front()->trigger();
  };
  src = MakeDb("src.db", "create table A(x);");
  ConnectSqlite(source, src);
  ConnectSqlite(sqliteTarget, MakeDb("dst.db", ""));
  form.LogonForm()->ChooseTarget(1);
  // Both sides are already connected, so `FirstShow` skips the logon window and goes straight to
  // the start dialog.
  form.FirstShow();  // both connected: no logon window, the start dialog
  EXPECT_EQ(shown, 1);
  // The recent menu lists the newest session first.
  EXPECT_EQ(recent, (QStringList{"/s/new.uld", "/s/old.uld"}));
  EXPECT_EQ(wizards, QStringList{"TableToTable:/s/new.uld"});  // the recent file's wizard
  // The checked box is saved to the registry as "-1" and also sets `NotShowLaunch` on the form.
  EXPECT_EQ(ReadUserRegString(kAppRegKey, uimsg::kNotShowLaunchValue), "-1");
  EXPECT_TRUE(form.NotShowLaunch);
  form.NotShowLaunch = false;
  // Even with the flag cleared, a second `FirstShow` does not show the dialog again: it appears
  // once per form.
  form.FirstShow();
  EXPECT_EQ(shown, 1);
}

TEST_F(MainWindow, WizardAndSessionCommandsOpenTheirWizards) {
  TMainForm form(&source, {&oracle, &sqliteTarget});
  LogOn(form);
  QStringList wizards;
  // The hook receives the wizard type and session file. Commands that are not session commands
  // pass an empty file.
  form.OnWizard = [&](const std::string& type, const std::string& file) {
    wizards << ToQString(type + ":" + file);
  };
  form.findChild<QAction*>("actTableToTable")->trigger();
  form.findChild<QAction*>("actTablesToTables")->trigger();
  EXPECT_EQ(wizards, (QStringList{"TableToTable:", "TableSetToTableSet:"}));
  // A session command asks for the file first; cancelled, nothing opens.
  form.findChild<QAction*>("actQueryToTableSession")->trigger();
  EXPECT_EQ(wizards.size(), 2);
  dialogs.files = {"/s/q.ulq"};
  form.findChild<QAction*>("actQueryToTableSession")->trigger();
  EXPECT_EQ(wizards.last(), "QueryToTable:/s/q.ulq");
  EXPECT_TRUE(dialogs.messages.isEmpty());

  // SQL file: its text in a new window titled with the file's name.
  const std::string sqlFile = dir.File("report.sql");
  WriteFileBytes(sqlFile, "select 1;");
  dialogs.files = {ToQString(sqlFile)};
  form.findChild<QAction*>("actOpenTargetSql")->trigger();
  ASSERT_EQ(form.TabBar()->count(), 1);
  // The tab title is the side prefix plus the file's base name, not its full path.
  EXPECT_EQ(form.TabBar()->tabText(0), "Target SQLite: report.sql");
  form.findChild<QAction*>("actQuerySource")->trigger();
  // A new query window gets the title "Query" with the source prefix.
  EXPECT_EQ(form.TabBar()->tabText(1), "Source SQLite: Query");

  const QString info = form.DatabaseInformationText();
  // The information text has one section per side, with CRLF line ends. The source version line
  // starts with "3.".
  EXPECT_TRUE(info.startsWith("[Source DB]\r\nDB Type: Sqlite\r\nVersion: 3.")) << ToStdString(info);
  EXPECT_TRUE(info.contains("[Target DB]\r\nDB Type: Sqlite\r\n"));
}

}  // namespace
}  // namespace qm::test
