// The logon window and the kinds' dialogs: validation messages, use modes,
// status texts and colours, connecting (SQLite files and the stand-in
// Oracle client), remembered logons and the two-tab window's checks.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <vector>

#include "kinds/oracle/OciLoader.h"
#include "kinds/oracle/FakeClient.h"
#include "platform/Config.h"
#include "ui/DBToDBLogonForm.h"
#include "ui/UiFixture.h"
#include "ui/UiMessages.h"
#include "wizard/QtText.h"
#include "kinds/sqlite/SqliteKind.h"
#include "kinds/oracle/OracleKind.h"

namespace qm::test {
namespace {

// Finds the child of type T with this object name; when none exists it records a failure naming
// the child and returns null, so callers that use the result at once rely on the child being
// there.
template <typename T>
T* Child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// Returns the factory's logon dialog as a TLogonFormBase; the dynamic_cast gives null for a dialog
// of another type, and the tests here use the result without checking.
TLogonFormBase* FormOf(TDBObjectFactory& f) {
  return dynamic_cast<TLogonFormBase*>(f.GetLogon()->GetLogonForm());
}

// Adds an Oracle kind wired to the fake client to the shared UI fixture; the destructor calls
// ResetOciClientForTesting so no test leaves its client state to the next.
class LogonForms : public UiTest {
 protected:
  // Tests that connect through Oracle call this first, resetting both the OCI client and fake
  // before the dialog drives them.
  void UseFakeOracle() {
    oci::ResetOciClientForTesting();
    fake.Reset();
  }
  ~LogonForms() override { oci::ResetOciClientForTesting(); }
  // Declared before fakeOracle because members are initialised in declaration order and fakeOracle
  // reads fake.Config().
  FakeClient fake{QM_FAKE_CLIENT};
  // Oracle logons reach the stand-in client.
  const std::unique_ptr<DatabaseKind> fakeOracle = NewOracleKind(fake.Config());
};

TEST_F(LogonForms, SqliteConnectsShowsConnectedAndIsRemembered) {
  const std::string db = MakeDb("shop.db", "create table T(a);");
  TDBObjectFactory source(SqliteKind()), oracle(*fakeOracle);
  TLogonFormBase* form = FormOf(source);
  form->SetRole(uimsg::kRoleSource);
  form->ApplyUseMode(TFormUseMode::fumMultiLogon);
  auto* status = Child<QLabel>(form, "lblConnect");
  // Before any connect in multi-logon mode the status label reads not connected.
  EXPECT_EQ(status->text(), uimsg::kNotConnected);
  // Without remembered logons the controls keep their start values.
  EXPECT_TRUE(Child<QCheckBox>(form, "chkUseUnicode")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>(FormOf(oracle), "chkUseUnicode")->isChecked());
  // The Oracle dialog starts with a local server and the port 1521.
  EXPECT_EQ(Child<QLineEdit>(FormOf(oracle), "edtServer")->text(), "127.0.0.1");
  EXPECT_EQ(Child<QLineEdit>(FormOf(oracle), "edtPort")->text(), "1521");

  // Validation first: nothing connects without a file name.
  Child<QPushButton>(form, "btnConnect")->click();
  // Exactly one message, the missing-file one, so nothing else was tried or reported.
  EXPECT_EQ(dialogs.messages, QStringList{uimsg::kInputSqliteFile});
  EXPECT_FALSE(source.GetLogon()->IsConnected());

  Child<QLineEdit>(form, "edtSqliteFile")->setText(ToQString(db));
  // Three blanks count as no password, so the file opens without a key and the encryption option
  // keeps its default, leDefault.
  Child<QLineEdit>(form, "edtPassword")->setText("   ");  // blanks count as no password
  Child<QPushButton>(form, "btnConnect")->click();
  EXPECT_TRUE(source.GetLogon()->IsConnected());
  EXPECT_EQ(status->text(), uimsg::kConnected);
  EXPECT_TRUE(status->styleSheet().contains("green"));
  EXPECT_EQ(source.GetConnection()->SpecificOptions.Value("EncryptionAlgorithm"), "leDefault");
  // Still one message: the successful connect added nothing to the earlier validation message.
  EXPECT_EQ(dialogs.messages.size(), 1);

  // The next dialog of that kind opens on the last logon of the role.
  TDBObjectFactory again(SqliteKind());
  TLogonFormBase* second = FormOf(again);
  second->SetRole(uimsg::kRoleSource);
  // With the role set, SetConnection fills the controls from that role's last logon, here db.
  second->SetConnection(again.GetConnection());
  EXPECT_EQ(Child<QLineEdit>(second, "edtSqliteFile")->text(), ToQString(db));
  EXPECT_EQ(Child<QComboBox>(second, "cbbRecentDatabases")->currentText(), ToQString(db));

  // A second remembered file; choosing an entry fills the controls from it.
  const std::string other = MakeDb("other.db", "");
  Child<QLineEdit>(second, "edtSqliteFile")->setText(ToQString(other));
  // Unicode is turned off for the second file so the later checks can tell whose settings the
  // controls show.
  Child<QCheckBox>(second, "chkUseUnicode")->setChecked(false);
  ASSERT_TRUE(second->ConnectClicked());
  TDBObjectFactory third(SqliteKind());
  TLogonFormBase* form3 = FormOf(third);
  form3->SetRole(uimsg::kRoleSource);
  form3->SetConnection(third.GetConnection());
  auto* recent = Child<QComboBox>(form3, "cbbRecentDatabases");
  // Two remembered entries, db and other; the current one is other, the role's last logon, which
  // is why Unicode reads off.
  ASSERT_EQ(recent->count(), 2);
  EXPECT_EQ(recent->currentText(), ToQString(other));  // the last logon of the role
  EXPECT_FALSE(Child<QCheckBox>(form3, "chkUseUnicode")->isChecked());
  const int first = recent->findText(ToQString(db));
  // setCurrentIndex alone does not emit activated, which Qt sends only on user interaction, so the
  // test emits it to run the handler that fills the controls from the chosen entry.
  recent->setCurrentIndex(first);
  emit recent->activated(first);
  EXPECT_EQ(Child<QLineEdit>(form3, "edtSqliteFile")->text(), ToQString(db));
  EXPECT_TRUE(Child<QCheckBox>(form3, "chkUseUnicode")->isChecked());
}

// A path under folders that do not exist cannot be opened, so the connect fails and nothing is
// remembered.
TEST_F(LogonForms, SqliteFailureShowsTheMessageWithTheFileAndRemembersNothing) {
  TDBObjectFactory source(SqliteKind());
  TLogonFormBase* form = FormOf(source);
  form->ApplyUseMode(TFormUseMode::fumMultiLogon);
  const std::string missing = dir.File("no/such/folder/x.db");
  Child<QLineEdit>(form, "edtSqliteFile")->setText(ToQString(missing));
  EXPECT_FALSE(form->ConnectClicked());
  ASSERT_EQ(dialogs.messages.size(), 1);
  // The message ends with the hint text directly followed by the path, for example the hint then
  // .../no/such/folder/x.db.
  EXPECT_TRUE(dialogs.messages[0].endsWith(QString(uimsg::kSqliteErrorHint) + ToQString(missing)))
      << ToStdString(dialogs.messages[0]);
  auto* status = Child<QLabel>(form, "lblConnect");
  // A failed connect turns the status to cannot connect in red.
  EXPECT_EQ(status->text(), uimsg::kCannotConnect);
  EXPECT_TRUE(status->styleSheet().contains("red"));
  std::vector<std::string> recent;
  source.GetLogon()->GetLogonOption()->GetRecentLogons(recent);
  EXPECT_TRUE(recent.empty());
}

// Each case leaves one field empty with the earlier ones filled, so the single message per case
// shows the order of the checks: username, password, server, port, database over TCP, then the
// alias over OCI.
TEST_F(LogonForms, OracleValidationInOrder) {
  TDBObjectFactory target(*fakeOracle);
  TLogonFormBase* form = FormOf(target);
  form->ApplyUseMode(TFormUseMode::fumMultiLogon);
  struct Case {
    bool tcp;
    const char* user;
    const char* password;
    const char* server;
    const char* port;
    const char* sid;
    const char* alias;
    const char* message;
    const char* focused;
  };
  // The last row switches to OCI with every TCP field filled and the alias empty, so only the
  // alias check is left to fail.
  const Case cases[] = {
      {true, "", "p", "h", "1521", "XE", "", uimsg::kInputUsername, "edtUsername"},
      {true, "u", "", "h", "1521", "XE", "", uimsg::kInputPassword, "edtPassword"},
      {true, "u", "p", "", "1521", "XE", "", uimsg::kInputServer, "edtServer"},
      {true, "u", "p", "h", "", "XE", "", uimsg::kInputPort, "edtPort"},
      {true, "u", "p", "h", "1521", "", "", uimsg::kInputDatabase, "edtDatabase"},
      {false, "u", "p", "h", "1521", "XE", "", uimsg::kSelectDatabase, "cbbAliases"},
  };
  // Shown so that isVisible and the focus widget mean something; an unshown widget reports
  // isVisible false whatever its own state.
  form->show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    dialogs.messages.clear();
    Child<QRadioButton>(form, c.tcp ? "rbTcpConnect" : "rbOciConnect")->click();
    Child<QLineEdit>(form, "edtUsername")->setText(c.user);
    Child<QLineEdit>(form, "edtPassword")->setText(c.password);
    Child<QLineEdit>(form, "edtServer")->setText(c.server);
    Child<QLineEdit>(form, "edtPort")->setText(c.port);
    Child<QLineEdit>(form, "edtDatabase")->setText(c.sid);
    Child<QComboBox>(form, "cbbAliases")->setEditText(c.alias);
    EXPECT_FALSE(form->ConnectClicked());
    EXPECT_EQ(dialogs.messages, QStringList{c.message});
    // The field that failed gets the focus; with nothing focused an empty name is compared, so the
    // failure still prints a readable value.
    EXPECT_EQ(form->focusWidget() ? form->focusWidget()->objectName() : QString(), c.focused);
    EXPECT_FALSE(target.GetLogon()->IsConnected());
  }
  // The protocol shows its own controls.
  Child<QRadioButton>(form, "rbTcpConnect")->click();
  // Each protocol shows only its own controls: TCP the server field, OCI the alias list.
  EXPECT_TRUE(Child<QLineEdit>(form, "edtServer")->isVisible());
  EXPECT_FALSE(Child<QComboBox>(form, "cbbAliases")->isVisible());
  Child<QRadioButton>(form, "rbOciConnect")->click();
  EXPECT_FALSE(Child<QLineEdit>(form, "edtServer")->isVisible());
  EXPECT_TRUE(Child<QComboBox>(form, "cbbAliases")->isVisible());
}

TEST_F(LogonForms, OracleConnectsThroughTheClientAndAFailureKeepsTheDialog) {
  UseFakeOracle();
  // ORACLE_HOME is unset for this test's scope, so the OCI failure message carries the advice to
  // use TCP/IP.
  ScopedEnv noHome("ORACLE_HOME", std::nullopt);
  TDBObjectFactory target(*fakeOracle);
  TLogonFormBase* form = FormOf(target);
  form->SetRole(uimsg::kRoleDest);
  form->ApplyUseMode(TFormUseMode::fumMultiLogon);
  Child<QLineEdit>(form, "edtUsername")->setText("scott");
  Child<QLineEdit>(form, "edtPassword")->setText("tiger");
  // An alias that is not in the list is used as typed.
  Child<QComboBox>(form, "cbbAliases")->setEditText("ORCL");
  // The next @logon call fails with error 1017 and this text, so the connect reaches the client
  // and fails there.
  fake.AddError("@logon", 1017, "ORA-01017: invalid username/password; logon denied");
  EXPECT_FALSE(form->ConnectClicked());
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].contains("ORA-01017")) << ToStdString(dialogs.messages[0]);
  // "OCI Connect" without an Oracle home adds the advice to use TCP/IP.
  EXPECT_TRUE(dialogs.messages[0].endsWith(uimsg::kOciHint)) << ToStdString(dialogs.messages[0]);
  EXPECT_EQ(Child<QLabel>(form, "lblConnect")->text(), uimsg::kCannotConnect);

  // Reset before the TCP connect so nothing from the failed attempt is left in the client or its
  // log.
  fake.Reset();
  dialogs.messages.clear();
  Child<QRadioButton>(form, "rbTcpConnect")->click();
  Child<QLineEdit>(form, "edtServer")->setText("db.example");
  Child<QLineEdit>(form, "edtDatabase")->setText("XE");
  EXPECT_TRUE(form->ConnectClicked()) << ToStdString(dialogs.messages.join("|"));
  EXPECT_EQ(Child<QLabel>(form, "lblConnect")->text(), uimsg::kConnected);
  // The TCP connect passes the server as HOST=db.example, which the client's log records.
  EXPECT_NE(fake.Log().find("HOST=db.example"), std::string::npos);
  const std::string key = target.GetLogon()->GetLogonOption()->GetLastLogon(uimsg::kRoleDest);
  // The remembered key is user@server:port:database: scott, db.example, the start value 1521 and
  // XE.
  EXPECT_EQ(key, "scott@db.example:1521:XE");
  target.GetLogon()->Disconnect();
}

// The modes are applied in turn to one shown dialog, each changing caption, status and visibility
// from what the previous mode left.
TEST_F(LogonForms, UseModesSetCaptionStatusAndVisibility) {
  TDBObjectFactory source(SqliteKind());
  TLogonFormBase* form = FormOf(source);
  form->show();
  // Config mode turns the button into a connection test and leaves the status blank.
  form->ApplyUseMode(TFormUseMode::fumConfig);
  EXPECT_EQ(Child<QPushButton>(form, "btnConnect")->text(), uimsg::kTestConnection);
  EXPECT_EQ(Child<QLabel>(form, "lblConnect")->text(), QString());
  form->ApplyUseMode(TFormUseMode::fumSingleLogon);
  EXPECT_EQ(Child<QPushButton>(form, "btnConnect")->text(), uimsg::kConnect);
  EXPECT_EQ(form->windowTitle(), uimsg::kSingleLogonCaption);
  EXPECT_EQ(Child<QLabel>(form, "lblConnect")->text(), uimsg::kNotConnected);
  form->ApplyUseMode(TFormUseMode::fumSwitchLogon);
  // Switch-logon mode hides the connect button, help and status.
  for (const char* name : {"btnConnect", "btnHelp", "lblConnect"})
    EXPECT_FALSE(Child<QWidget>(form, name)->isVisible()) << name;
  form->ApplyUseMode(TFormUseMode::fumMultiLogon);
  // Help in multi-logon mode asks for the SQLite logon topic, which the fixture records in opened.
  Child<QPushButton>(form, "btnHelp")->click();
  EXPECT_EQ(opened, QStringList{"sqlite_logon.html"});
  form->setParent(nullptr);
}

TEST_F(LogonForms, TwoTabWindowChecksBothSidesAndOffersSqliteAsTarget) {
  const std::string src = MakeDb("src.db", "create table A(x);");
  const std::string dst = MakeDb("dst.db", "create table B(x);");
  TDBObjectFactory source(SqliteKind()), oracle(*fakeOracle), sqliteTarget(SqliteKind());
  TDBToDBLogonForm window(&source, {&oracle, &sqliteTarget});
  // The tab texts pair kind and role; the target kind list holds two kinds with Oracle first,
  // which is also the start target.
  auto* tabs = Child<QTabWidget>(&window, "pgcDB");
  EXPECT_EQ(window.windowTitle(), uimsg::kLogonCaption);
  EXPECT_EQ(tabs->tabText(0), "SQLite (Source)");
  EXPECT_EQ(tabs->tabText(1), "Oracle (Target)");
  auto* kind = Child<QComboBox>(&window, "cbbTargetKind");
  ASSERT_EQ(kind->count(), 2);
  EXPECT_EQ(kind->itemText(0), "Oracle");

  // OK with only the target connected: the source is checked first, its message names the kind,
  // and the source tab comes forward although the target tab was current.
  window.ChooseTarget(1);
  EXPECT_EQ(tabs->tabText(1), "SQLite (Target)");
  ConnectSqlite(sqliteTarget, dst);
  tabs->setCurrentIndex(1);
  window.OkClicked();
  EXPECT_EQ(dialogs.messages, QStringList{QString(uimsg::kLogOnToSource) + "SQLite"});
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_FALSE(window.BothConnected());

  // With the source connected and the unconnected Oracle target chosen, the target check fails and
  // the target tab comes forward.
  ConnectSqlite(source, src);
  window.ChooseTarget(0);
  dialogs.messages.clear();
  window.OkClicked();
  EXPECT_EQ(dialogs.messages, QStringList{QString(uimsg::kLogOnToTarget) + "Oracle"});
  EXPECT_EQ(tabs->currentIndex(), 1);

  window.ChooseTarget(1);
  dialogs.messages.clear();
  // WhenModal presses OK once the window runs modally, so Execute returns true with both SQLite
  // sides connected.
  WhenModal([](QWidget* w) { static_cast<TDBToDBLogonForm*>(w)->OkClicked(); });
  EXPECT_TRUE(window.Execute());
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_EQ(window.Target(), &sqliteTarget);
  EXPECT_EQ(Child<QLabel>(window.SourceForm(), "lblConnect")->text(), uimsg::kConnected);
}

// A new SQLite target: the chooser may name a file that does not exist,
// which is created on connect once the user agreed; the window opens on the
// target kind of the last logon.
TEST_F(LogonForms, ANewSqliteTargetIsCreatedOnConnectAfterAskingAndItsKindIsKept) {
  const std::string src = MakeDb("src.db", "create table A(x);");
  const std::string fresh = dir.File("new target.db");
  TDBObjectFactory source(SqliteKind()), oracle(*fakeOracle), sqliteTarget(SqliteKind());
  {
    TDBToDBLogonForm window(&source, {&oracle, &sqliteTarget});
    // Before any logon has been remembered the window starts on Oracle, the first target kind.
    EXPECT_EQ(window.Target(), &oracle);
    window.ChooseTarget(1);
    TLogonFormBase* form = FormOf(sqliteTarget);
    // The queued file answer goes to the chooser; the target side records a save dialog, which
    // accepts a name that does not exist yet.
    dialogs.files = {ToQString(fresh)};
    Child<QToolButton>(form, "btnSqliteFile")->click();
    EXPECT_EQ(dialogs.fileDialogs, QStringList{"save"});
    EXPECT_EQ(Child<QLineEdit>(form, "edtSqliteFile")->text(), ToQString(fresh));

    // Refusing the create question leaves the file absent and the side not connected.
    dialogs.answers = {false};
    Child<QPushButton>(form, "btnConnect")->click();
    ASSERT_EQ(dialogs.questions.size(), 1);
    // The question is the head text, the full path, then the tail text.
    EXPECT_EQ(dialogs.questions[0], uimsg::kCreateSqliteHead + ToQString(fresh) + uimsg::kCreateSqliteTail);
    EXPECT_FALSE(sqliteTarget.GetLogon()->IsConnected());
    EXPECT_FALSE(FileExists(fresh));

    dialogs.answers = {true};
    Child<QPushButton>(form, "btnConnect")->click();
    EXPECT_TRUE(sqliteTarget.GetLogon()->IsConnected()) << ToStdString(dialogs.messages.join("; "));
    EXPECT_TRUE(FileExists(fresh));
    // After the file is created and opened, the connection's ForceCreateDatabase option reads
    // empty.
    EXPECT_EQ(sqliteTarget.GetConnection()->SpecificOptions.Value("ForceCreateDatabase"), "");

    // The source side still opens existing files only.
    dialogs.files = {ToQString(src)};
    Child<QToolButton>(FormOf(source), "btnSqliteFile")->click();
    // The source chooser records an open dialog after the target's save.
    EXPECT_EQ(dialogs.fileDialogs, (QStringList{"save", "open"}));
    ConnectSqlite(source, src);
    WhenModal([](QWidget* w) { static_cast<TDBToDBLogonForm*>(w)->OkClicked(); });
    EXPECT_TRUE(window.Execute());
  }
  // A window built after the first has closed opens on the SQLite target, the kind of the last
  // logon.
  TDBToDBLogonForm again(&source, {&oracle, &sqliteTarget});
  EXPECT_EQ(again.Target(), &sqliteTarget);
}

}  // namespace
}  // namespace qm::test
