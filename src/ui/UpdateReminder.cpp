/*
 * Checks for a newer version and offers it in a dialog. StartIfDue runs the checker in the
 * background and posts its result to the window thread, while CheckNow runs a check as the window
 * stays responsive. Both end in Show, which uses the outcome and whether the user asked for the
 * check to decide whether to say anything. Show then records the Skip or Remind Later choice with
 * the checker.
 */
#include "ui/UpdateReminder.h"

#include <QMetaObject>
#include <QPushButton>

#include "log/Log.h"
#include "services/Messages.h"
#include "ui/KeepAlive.h"
#include "ui_UpdateReminderDlg.h"
#include "wizard/Dialogs.h"
#include "wizard/QtText.h"

namespace qm {

TUpdateReminderDlg::TUpdateReminderDlg(const TUpdateInfo& info, const std::string& current, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TUpdateReminderDlg>()) {
  ui_->setupUi(this);
  setWindowTitle(supportmsg::kUpdateCaption);
  ui_->btnRemindLater->setText(supportmsg::kRemindLater);
  ui_->btnSkip->setText(supportmsg::kSkipVersion);
  // The version comes from the server: plain text.
  ui_->lblVersion->setTextFormat(Qt::PlainText);
  ui_->lblVersion->setText(ToQString(supportmsg::UpdateAvailable(info.Version, current)));
  ui_->memNotes->setPlainText(ToQString(info.Notes));
  ui_->memNotes->setVisible(!info.Notes.empty());
  // The checker keeps only http(s) addresses.
  const QString url = ToQString(info.Url).toHtmlEscaped();
  ui_->lblUrl->setText(url.isEmpty() ? QString() : "<a href=\"" + url + "\">" + url + "</a>");
  // done ends exec with the button's own code, which Show compares.
  connect(ui_->btnRemindLater, &QPushButton::clicked, this, [this] { done(RemindLater); });
  connect(ui_->btnSkip, &QPushButton::clicked, this, [this] { done(Skip); });
}

TUpdateReminderDlg::~TUpdateReminderDlg() = default;

TUpdateReminder::TUpdateReminder(const TAppConfig& config, TRegistryStore store, QWidget* window)
    : QObject(window), window_(window), checker_(config, std::move(store)) {}

TUpdateReminder::~TUpdateReminder() = default;

bool TUpdateReminder::StartIfDue() {
  // A QPointer turns null once this object is deleted, so a late result is dropped rather than
  // used on a dead object.
  QPointer<TUpdateReminder> self(this);
  return checker_.Start([self](const TUpdateResult& result) {
    // On the checker's thread: hand the result to the window thread. The
    // checker (a member) waits for this thread before the object goes.
    if (!self) return;
    QMetaObject::invokeMethod(
        self.data(), [self, result] { if (self) self->Show(result, false); }, Qt::QueuedConnection);
  });
}

void TUpdateReminder::CheckNow() {
  if (checker_.Url().empty()) {
    Dialogs().Message(window_, supportmsg::kNoUpdateUrl, TMessageKind::Information);
    return;
  }
  TUpdateResult result;
  RunKeepingWindowAlive([&] { result = checker_.CheckNow(); });
  Show(result, true);
}

// Only a manual check reports a skipped version or an up-to-date result, while Available always
// opens the dialog.
void TUpdateReminder::Show(const TUpdateResult& result, bool manual) {
  switch (result.Outcome) {
    case TUpdateOutcome::Available:
      break;
    case TUpdateOutcome::Skipped:
      if (manual) break;
      return;
    case TUpdateOutcome::UpToDate:
      if (manual)
        Dialogs().Message(window_, ToQString(supportmsg::UpToDate(checker_.CurrentVersion)),
                          TMessageKind::Information);
      return;
    case TUpdateOutcome::Failed:
      // At start a failed check only goes to the log (it is tried again
      // tomorrow).
      if (manual)
        Dialogs().Message(window_, ToQString(result.Error), TMessageKind::Warning);
      else
        GlobalLogger().Info(result.Error);
      return;
  }
  TUpdateReminderDlg dlg(result.Info, checker_.CurrentVersion, window_);
  const int choice = dlg.exec();
  // A result equal to neither code, such as closing the dialog, leaves the checker unchanged.
  if (choice == TUpdateReminderDlg::Skip)
    checker_.SkipVersion(result.Info.Version);
  else if (choice == TUpdateReminderDlg::RemindLater)
    checker_.RemindLater();
}

}  // namespace qm
