#pragma once
// TStartTaskDlg: the start dialog -- links that start the four wizards, the
// four session commands with their recent files, and "Do not show on start".
#include <QDialog>
#include <functional>
#include <memory>

class QToolButton;

namespace Ui {
class TStartTaskDlg;
}

namespace qm {

// The conversion kinds in the order of the start dialog's links.
enum class TTaskKind { TableToTable, QueryToTable, TableSetToTableSet, TableSetToTable };

// The settings subkey of a kind's recent session files ("TableSessions", ...).
const char* RecentSessionsKey(TTaskKind kind);

class TStartTaskDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TStartTaskDlg(QWidget* parent = nullptr);
  ~TStartTaskDlg() override;

  // Set by the main window: a new wizard, the session command (file choice,
  // then the wizard), a recent session file in its wizard.
  std::function<void(TTaskKind)> RunWizard;
  std::function<void(TTaskKind)> RunSessionCommand;
  std::function<void(TTaskKind, const QString&)> OpenSessionFile;

  // The "Do not show on start" choice: Fill shows it; the check box
  // changes it and stores it in the settings.
  bool NotShowLaunch = false;

  // Fills the recent-file menus and the check box.
  void Fill();
  QToolButton* SessionButton(TTaskKind kind) const;

 private:
  void Start(const std::function<void()>& action);
  std::unique_ptr<Ui::TStartTaskDlg> ui_;
};

}  // namespace qm
