#pragma once
// TMainForm: the main window -- toolbar and menus with every command, the
// object trees of both sides, the child windows in a document area with a
// tab strip, and the logon state.
#include <QIcon>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "session/SessionSides.h"
#include "wizard/WizardHost.h"
#include "ui/StartTaskDlg.h"

class QAction;
class QMdiSubWindow;
class QTabBar;
class QToolButton;

namespace Ui {
class TMainForm;
}

namespace qm {

// The program's icon, drawn (no image file needed).
QIcon ProgramIcon();

class TDBObjectFactory;
class TDBObjectView;
class TDBToDBLogonForm;
class TUpdateReminder;

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // source and the target factories to choose from (the program's target
  // kind first); none owned.
  TMainForm(TDBObjectFactory* source, std::vector<TDBObjectFactory*> targets, QWidget* parent = nullptr);
  ~TMainForm() override;

  // First show: the update check when one is due (in the background);
  // logon when a side is not connected; then the start dialog
  // (once per run, unless "Do not show on start").
  void FirstShow();
  // actLogon: the logon window; true when both sides are connected.
  bool Logon();
  // A stop signal (SIGTERM, SIGINT, SIGHUP) closes the window as the user
  // would: a running conversion stops at its next row, running SQL is
  // cancelled, and once nothing runs the window closes and the program
  // ends with 128 + the signal's number. Checked every StopCheckMs.
  void CheckStopSignal();
  static inline int StopCheckMs = 200;
  // actLogoff. SQL that runs in a child window is cancelled first; the
  // logoff follows when it has stopped.
  void Logoff();
  bool IsLoggedOn() const { return loggedOn_; }
  TDBObjectFactory* Source() const { return source_; }
  TDBObjectFactory* Target() const { return target_; }

  // Child windows: placed maximised with a tab that becomes active. Null
  // (and the system-error message) when window is null.
  QMdiSubWindow* AddChildWindow(QWidget* window, const QString& title);
  QTabBar* TabBar() const { return tabBar_; }
  QList<QMdiSubWindow*> ChildWindows() const;
  void CloseTab(int index);
  void RenameTab(int index);
  QMenu* TabPopup() const { return tabPopup_; }

  // The commands.
  void OpenSqlQuery(bool source);
  void OpenSqlFile(bool source);
  void ViewData(bool source);
  void RunWizard(TTaskKind kind);
  void RunSessionCommand(TTaskKind kind);
  void OpenSessionFile(TTaskKind kind, const QString& file);
  void ShowStartDialog();
  // actCreateBatchFile: the "Create Batch File" dialog for a session file
  // chosen first.
  void CreateBatchFile();
  void ShowDatabaseInformation();
  QString DatabaseInformationText() const;

  TDBObjectView* SourceView() const { return sourceView_; }
  TDBObjectView* TargetView() const { return targetView_; }
  TDBToDBLogonForm* LogonForm() const { return logonForm_; }
  // Called when the logon window switches the target kind.
  std::function<void(TDBObjectFactory*)> OnTargetChanged;
  // Test hook: the start dialog is created, filled and handed here instead
  // of being shown modally.
  std::function<void(TStartTaskDlg&)> OnStartDialog;
  bool StartDialogShown() const { return startShown_; }
  // The start dialog's "Do not show on start" choice: set by the window run
  // from the stored setting, changed by the dialog.
  bool NotShowLaunch = false;
  // The update check of the window ("Check Update", and at start).
  TUpdateReminder* UpdateReminder() const { return updateReminder_; }
  // The logged-on sides the sessions of a wizard work on, asked for before
  // the wizard opens; set by the window run. Unset: no sides.
  std::function<TSessionSides()> OnSessionSides;
  // What the wizards this window opens need of it (SQL window, new table,
  // data windows).
  TWizardHost* WizardHost() const;
  // Test hook: called with the conversion type name and the session file
  // ("" for a new session) instead of opening the wizard modally.
  std::function<void(const std::string& convertType, const std::string& sessionFile)> OnWizard;

 protected:
  // Closing the window (Exit, the window manager, a stop signal) cancels
  // SQL that runs in a child window first and closes once it has stopped;
  // the child windows are closed (writing their pending edits) before.
  void closeEvent(QCloseEvent* event) override;

 private:
  // When child windows run SQL: cancels it, keeps action to run once all
  // have stopped, and returns true. False (nothing kept) when none runs.
  bool StopRunningThen(std::function<void()> action);
  void ChildWorkEnded();
  std::function<void()> afterStop_;
  bool signalSeen_ = false;
  void BindActions();
  void BuildToolBar();
  void SetLoggedOn(bool on);
  QString SideTitle(bool source) const;
  void SubWindowDestroyed(QObject* window);
  void TabChosen(int index);
  int TabOf(QMdiSubWindow* window) const;
  void OpenWizard(TTaskKind kind, const std::string& sessionFile);

  class TWizardHostOfMain;
  std::unique_ptr<Ui::TMainForm> ui_;
  std::unique_ptr<TWizardHostOfMain> wizardHost_;
  TDBObjectFactory* source_;
  std::vector<TDBObjectFactory*> targets_;
  TDBObjectFactory* target_;
  TDBToDBLogonForm* logonForm_;
  TUpdateReminder* updateReminder_ = nullptr;
  TDBObjectView* sourceView_;
  TDBObjectView* targetView_;
  QTabBar* tabBar_;
  QMenu* tabPopup_;
  int popupTab_ = -1;
  QToolButton* btnImport_ = nullptr;
  QToolButton* btnQuery_ = nullptr;
  QToolButton* btnSession_ = nullptr;
  QToolButton* btnTask_ = nullptr;
  bool loggedOn_ = false;
  bool startShown_ = false;
};

}  // namespace qm
