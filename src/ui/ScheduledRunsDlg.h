#pragma once
// The scheduled runs window: our runs of saved sessions in the user's
// crontab (name, session, schedule, enabled, last run and its log) with
// New/Edit/Delete/Enable, the crontab's other lines shown read-only, and the
// dialog that edits one run. Reading and writing go through TScheduleTable;
// its errors (no crontab program, one that refuses) are shown through
// Dialogs().
#include <QDialog>
#include <memory>
#include <string>

#include "schedule/ScheduleTable.h"

namespace Ui {
class TScheduledRunsDlg;
class TScheduledRunEditDlg;
}  // namespace Ui

namespace qm {

class TScheduledRunEditDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TScheduledRunEditDlg(QWidget* parent = nullptr);
  ~TScheduledRunEditDlg() override;

  void SetRun(const TScheduledRun& run);
  // The run as edited (Id, log and batch file kept from SetRun).
  TScheduledRun Run() const;

 private:
  void UpdateFields();
  TScheduledRun run_;
  std::unique_ptr<Ui::TScheduledRunEditDlg> ui_;
};

class TScheduledRunsDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TScheduledRunsDlg(QWidget* parent = nullptr, TCrontab crontab = TCrontab());
  ~TScheduledRunsDlg() override;

  // Reads the crontab and fills the lists; false (after the message) when
  // it could not be read.
  bool Reload();
  // Opens the edit dialog on run (a new one) and adds it when accepted.
  void NewRun(const TScheduledRun& proposal);
  void EditSelected();
  void DeleteSelected();
  void ToggleSelected();

  TScheduleTable& Table() { return table_; }

 private:
  void Fill();
  // The Id of the selected run; empty (after the message) when none.
  std::string SelectedId(bool tell);
  // Saves the table; on failure shows the message and reloads.
  bool Save();
  TScheduleTable table_;
  std::unique_ptr<Ui::TScheduledRunsDlg> ui_;
};

// The main window's "Scheduled Tasks": the window, modal.
void ShowScheduledRuns(QWidget* parent);
// The batch file dialog's "Create && Schedule Task": the window with a new
// run proposed for batchFile.
void ScheduleBatchFile(QWidget* parent, const std::string& sessionFile, const std::string& logFile,
                       const std::string& batchFile);

}  // namespace qm
