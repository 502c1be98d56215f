#pragma once
// The update reminder of the window: the check at window start (only when
// config.ini names an address, at most once a day, on a background thread;
// see support/UpdateCheck.h), the reminder dialog with the new version's
// notes, "Remind me later" and "Skip this version", and the "Check
// Update" command that checks at once and says when nothing is newer.
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <memory>

#include "services/UpdateCheck.h"

namespace Ui {
class TUpdateReminderDlg;
}

namespace qm {

class TUpdateReminderDlg : public QDialog {
  Q_OBJECT

 public:
  TUpdateReminderDlg(const TUpdateInfo& info, const std::string& current, QWidget* parent = nullptr);
  ~TUpdateReminderDlg() override;
  enum TChoice { RemindLater = 1, Skip = 2 };

 private:
  std::unique_ptr<Ui::TUpdateReminderDlg> ui_;
};

class TUpdateReminder : public QObject {
  Q_OBJECT

 public:
  TUpdateReminder(const TAppConfig& config, TRegistryStore store, QWidget* window);
  ~TUpdateReminder() override;

  TUpdateChecker& Checker() { return checker_; }
  // At window start: starts the background check when one is due; its
  // result comes back to the window thread. True when started.
  bool StartIfDue();
  // "Check Update": checks now (the window keeps answering) and shows
  // the reminder, or says that nothing is newer or why the check failed.
  void CheckNow();
  // Shows a result: the reminder for a newer version; with manual, also a
  // message for the other outcomes (and the reminder for a skipped one).
  void Show(const TUpdateResult& result, bool manual);

 private:
  QPointer<QWidget> window_;
  TUpdateChecker checker_;
};

}  // namespace qm
