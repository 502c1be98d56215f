// The update reminder of the window against a local HTTP server: the check
// at start shows the reminder for a newer version and remembers "Skip this
// version" and "Remind me later"; "Check for update" says when nothing is
// newer; without an address nothing is asked.
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>

#include "platform/RegistryStore.h"
#include "services/Messages.h"
#include "services/LocalHttpServer.h"
#include "ui/MainForm.h"
#include "ui/UiFixture.h"
#include "ui/UpdateReminder.h"
#include "wizard/Dialogs.h"
#include "wizard/QtText.h"
#include "kinds/sqlite/SqliteKind.h"
#include "kinds/oracle/OracleKind.h"

namespace qm::test {
namespace {

class UpdateReminder : public UiTest {
 protected:
  // No proxy of the machine may stand between the check and the server.
  ScopedEnv a{"http_proxy", std::nullopt}, b{"https_proxy", std::nullopt}, c{"HTTPS_PROXY", std::nullopt},
      d{"ALL_PROXY", std::nullopt}, e{"all_proxy", std::nullopt};
  TRegistryStore store{dir.File("registry.ini")};
  std::string offered = "1.4.0";
  LocalHttpServer server{[this](const std::string&) {
    return LocalHttpServer::Response(
        200, R"({"version": ")" + offered + R"(", "url": "https://example.org/get", "notes": "Faster loads"})");
  }};

  std::unique_ptr<TUpdateReminder> Reminder(const std::string& url) {
    TAppConfig config;
    if (!url.empty()) config.SetValue(supportmsg::kUpdateSection, supportmsg::kUrlKey, url);
    auto r = std::make_unique<TUpdateReminder>(config, store, nullptr);
    r->Checker().CurrentVersion = "1.3.2";
    return r;
  }
  // Answers the reminder dialog with button once it shows (it runs modal
  // after the check, which itself pumps events): its texts go to shown.
  void AnswerReminder(const char* button) {
    QObject::connect(&answer, &QTimer::timeout, [this, button] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || w->objectName() != "TUpdateReminderDlg") return;
      answer.stop();
      shown = w->findChild<QLabel*>("lblVersion")->text() + " | " +
              w->findChild<QPlainTextEdit*>("memNotes")->toPlainText();
      w->findChild<QPushButton*>(button)->click();
    });
    answer.start(5);
  }
  QTimer answer;
  QString shown;
};

TEST_F(UpdateReminder, AtStartANewerVersionIsShownAndSkipIsRemembered) {
  auto reminder = Reminder(server.Url());
  AnswerReminder("btnSkip");
  ASSERT_TRUE(reminder->StartIfDue());
  reminder->Checker().Wait();
  for (int i = 0; i < 200 && shown.isEmpty(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(shown, ToQString(supportmsg::UpdateAvailable("1.4.0", "1.3.2")) + " | Faster loads");
  EXPECT_EQ(store.ReadString(supportmsg::kUpdateRegKey, supportmsg::kSkippedVersionValue), "1.4.0");
  // Checked today: not again at the next start.
  EXPECT_FALSE(Reminder(server.Url())->StartIfDue());
}

TEST_F(UpdateReminder, CheckNowSaysWhenNothingIsNewerAndRemindLaterIsKept) {
  offered = "1.3.2";
  auto reminder = Reminder(server.Url());
  reminder->CheckNow();
  EXPECT_EQ(dialogs.messages, QStringList{ToQString(supportmsg::UpToDate("1.3.2"))});

  offered = "2.0";
  AnswerReminder("btnRemindLater");
  reminder->CheckNow();
  EXPECT_EQ(shown, ToQString(supportmsg::UpdateAvailable("2.0", "1.3.2")) + " | Faster loads");
  EXPECT_TRUE(store.ReadInteger(supportmsg::kUpdateRegKey, supportmsg::kRemindAfterValue).has_value());
  EXPECT_EQ(dialogs.messages.size(), 1);
}

TEST_F(UpdateReminder, WithoutAnAddressNothingIsAsked) {
  auto reminder = Reminder("");
  EXPECT_FALSE(reminder->StartIfDue());
  reminder->CheckNow();
  EXPECT_EQ(dialogs.messages, QStringList{supportmsg::kNoUpdateUrl});
  EXPECT_EQ(server.Connections(), 0);

  // The main window's command (no address in the configuration here).
  TDBObjectFactory source(SqliteKind()), target(SqliteKind());
  TMainForm form(&source, {&target});
  form.findChild<QAction*>("actCheckUpdate")->trigger();
  EXPECT_EQ(dialogs.messages, (QStringList{supportmsg::kNoUpdateUrl, supportmsg::kNoUpdateUrl}));
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// Texts from a server (or any file) are shown as they are, never as markup:
// the reminder's version line and the program's messages.
TEST_F(UpdateReminder, ServerTextsAreShownAsPlainText) {
  const std::string markup = "<h1>9.9</h1><img src=\"file:///etc/hostname\"><a href=\"file:///\">x</a>";
  TUpdateInfo info;
  info.Version = markup;
  info.Notes = markup;
  TUpdateReminderDlg dlg(info, "1.3.2");
  auto* version = dlg.findChild<QLabel*>("lblVersion");
  EXPECT_EQ(version->textFormat(), Qt::PlainText);
  EXPECT_TRUE(version->text().contains(ToQString(markup)));

  Qt::TextFormat format = Qt::RichText;
  QString text;
  WhenModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    format = box->textFormat();
    text = box->text();
    box->accept();
  });
  InstallDialogs(nullptr);
  Dialogs().Message(nullptr, ToQString(markup), TMessageKind::Warning);
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(text, ToQString(markup));
}

}  // namespace
}  // namespace qm::test
