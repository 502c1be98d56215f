#pragma once
// The "Create Batch File" dialog over the batch file creator's dialog state:
// session, log and batch file names (the log and batch names proposed from
// the session; a ".sh" script unless a ".bat" name is chosen), each logon in
// its parameter form with the password masked, OK and "Create && Schedule
// Task".
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TLogonBatchFileCreateDlg;
}

namespace qm {

class TBatchFileCreateDlg;
class TBatchFileCreator;

class TBatchFileDialog : public QDialog {
  Q_OBJECT

 public:
  TBatchFileDialog(std::unique_ptr<TBatchFileCreateDlg> state, QWidget* parent = nullptr);
  ~TBatchFileDialog() override;

  void SetSessionFile(const std::string& path);
  TBatchFileCreateDlg& State() { return *state_; }

  // Hands a written batch file to the scheduled-task list (set by the main
  // window; none: the button only writes the file).
  static inline std::function<void(QWidget* parent, const std::string& batchFile)> OnScheduleTask;

 private:
  bool WriteBatch();
  std::unique_ptr<TBatchFileCreateDlg> state_;
  std::unique_ptr<Ui::TLogonBatchFileCreateDlg> ui_;
};

// The main window's "Create Batch File" and the save dialog's batch button:
// true when a batch file was written.
bool ShowBatchFileCreator(QWidget* parent, TBatchFileCreator& creator, const std::string& sessionFile = {});

}  // namespace qm
