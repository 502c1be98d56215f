// What the window run installs in the core: unhandled errors and logon
// errors reach the dialogs, and the SSH host-key question asked from a
// connecting worker is answered on the window thread.
#include <QDialog>
#include <QPlainTextEdit>
#include <thread>


#include "db/SSHConnection.h"
#include "platform/ExceptionReport.h"
#include "ui/DesktopHandlers.h"
#include "ui/UiFixture.h"

namespace qm::test {
namespace {

using DesktopHandlers = UiTest;

TEST_F(DesktopHandlers, ErrorsAndHostKeyQuestionsReachTheDialogsFromAnyThread) {
  InstallDesktopHandlers(nullptr);
  QString shown;
  WhenModal([&shown](QWidget* w) {
    shown = w->objectName() + ": " + w->findChild<QPlainTextEdit*>("memMessage")->toPlainText();
    static_cast<QDialog*>(w)->accept();
  });
  ShowExceptionReport("boom");
  EXPECT_EQ(shown, "TErrorReportDlg: boom");

  dialogs.answers = {true, false};
  bool first = false, second = true;
  RunKeepingWindowAlive([&] {
    first = GetHostKeyConfirmHandler()("accept this key?");
    second = GetHostKeyConfirmHandler()("and this one?");
  });
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(dialogs.questions, (QStringList{"accept this key?", "and this one?"}));

  // Work that fails on the worker fails the caller with its message.
  try {
    RunKeepingWindowAlive([] { throw std::runtime_error("worker failed"); });
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "worker failed");
  }
  RemoveDesktopHandlers();
  EXPECT_FALSE(static_cast<bool>(GetHostKeyConfirmHandler()));
}

}  // namespace
}  // namespace qm::test
