/*
 * Installs core callbacks that show desktop dialogs, each run on the window thread while the
 * calling thread blocks until the dialog is closed; RemoveDesktopHandlers clears all three.
 */
#include "ui/DesktopHandlers.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>
#include <string>

#include "db/DBLogon.h"
#include "db/SSHConnection.h"
#include "platform/ExceptionReport.h"
#include "ui/ErrorReportDlg.h"
#include "wizard/Dialogs.h"
#include "wizard/QtText.h"

namespace qm {

namespace {

// Runs f on the window thread and waits for it.
template <typename F>
void OnWindowThread(F f) {
  // On the window thread f runs directly, because a blocking queued call into the caller's own
  // thread would deadlock.
  if (QThread::currentThread() == qApp->thread())
    f();
  else
    QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
}

void ShowError(const std::string& message) {
  // Capturing message by reference holds because the call blocks until the dialog returns.
  OnWindowThread([&message] {
    Dialogs().Message(QApplication::activeWindow(), ToQString(message), TMessageKind::Error);
  });
}

}  // namespace

void InstallDesktopHandlers(std::shared_ptr<const TAppConfig> config) {
  // A null config becomes a default one; the lambda keeps the shared_ptr, so the config lives as
  // long as the handler.
  if (!config) config = std::make_shared<const TAppConfig>();
  // An unhandled error of the window run: the exception report dialog.
  SetExceptionReportHandler([config](const std::string& message) {
    OnWindowThread([&message, &config] { ShowErrorReport(message, *config); });
  });
  TDBLogon::SetMessageHandler(&ShowError);
  SetHostKeyConfirmHandler([](const std::string& question) {
    // yes is set on the window thread and read only after the blocking call returns; it stays
    // false unless the user confirms.
    bool yes = false;
    OnWindowThread([&] { yes = Dialogs().Confirm(QApplication::activeWindow(), ToQString(question)); });
    return yes;
  });
}

void RemoveDesktopHandlers() {
  SetExceptionReportHandler(nullptr);
  TDBLogon::SetMessageHandler(nullptr);
  SetHostKeyConfirmHandler(nullptr);
}

}  // namespace qm
