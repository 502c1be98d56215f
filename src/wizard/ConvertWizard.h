#pragma once
// The conversion wizards: a dialog with the list of steps on the left and the
// pages on the right, over one session. The pages edit the session through
// the view configuration's controllers; the last page runs it.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "session/ConvertSession.h"
#include "wizard/SessionSaveDialog.h"
#include "wizard/ViewConfiguration.h"

namespace Ui {
class ConvertWizard;
}
class QPushButton;

namespace qm {

class TWizardExecuteController;
class TWizardHost;

class TConvertWizard : public QDialog {
  Q_OBJECT

 public:
  // The wizard's sessions work on sides (the databases logged on).
  TConvertWizard(std::unique_ptr<TConvertTypeOptions> type, const TConvertSessionObjectFactory& factory,
                 const TWizardParts& parts, const TSessionSides& sides, QWidget* parent = nullptr);
  ~TConvertWizard() override;

  // The construction steps that call the kinds' own operations: pages, UI
  // package, session, view configuration, step texts.
  void Build();
  // Loads the new session into the pages and shows the first page.
  void Start();
  // Loads a session file and shows its summary page.
  void LoadFile(const std::string& fileName);

  // The buttons (also for tests and the main window).
  bool Next();
  void Back();
  bool CloseWizard();
  bool SaveSession();
  void Stop();
  // View: the target table's data in the host's SQL window.
  void ViewTarget();
  // Plan (summary page): what the run would do, in the plan window, made on
  // a copy of the session so that nothing of this one changes and nothing
  // is written.
  void ShowPlan();
  // The plan window (after ShowPlan; null before).
  QDialog* PlanWindow() const { return planDlg_; }

  int CurrentPage() const { return current_; }
  QWidget* Page(int index) const { return pages_[index]; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  QWidget* ConvertPage() const { return convertPage_; }
  TConvertSession& Session() { return *session_; }
  TConvertSessionViewConfiguration& Configuration() { return *config_; }
  bool Running() const { return running_; }
  // The last run's result (false before any run).
  bool LastRunResult() const { return lastRun_; }
  QPushButton* Button(const char* name) const;
  // What the wizard's pages need of the main window (not owned; null: none).
  TWizardHost* Host() const { return host_; }
  void SetHost(TWizardHost* host) { host_ = host; }

  // Replaces the batch file dialog that a save with "Save && Make Batch
  // File" opens (tests).
  static inline std::function<void(QWidget* parent, const std::string& sessionFile)> OnMakeBatchFile;
  // What the run would do, item by item (sources, targets, whether they are
  // created, load types, row counts, the schema report): the summary page's
  // Plan button shows it (set by the window run; without it there is no
  // Plan button). Given a copy of the session of its own.
  static inline std::function<std::string(TConvertSession& session)> OnDescribePlan;
  // The schema report a run of the session would give (the lines of what
  // the targets would not get); asked before a run whose StrictSchema is
  // on. Given a copy of the session of its own.
  static inline std::function<std::vector<std::string>(TConvertSession& session)> OnSchemaReport;
  // Sets the application's title (Stop retitles it; set by the main window).
  static inline std::function<void(const std::string& title)> OnApplicationTitle;

 protected:
  // Steps each kind of wizard supplies; the constructor calls the first
  // four (pages, middle pages, binding, step texts).
  virtual void CreateSourcePages() = 0;
  virtual void CreateMiddlePages() {}
  virtual void SetStepTexts() = 0;
  virtual void BindPages() = 0;
  virtual void AfterSessionCreated() {}
  virtual void BeforePagesBound() {}
  virtual bool TargetNext();
  virtual void ShowLoadedSession();
  virtual bool SourceNext();

  // A page by its factory identifier, added to the page list.
  QWidget* AddPage(const TWizardPartId& id);
  void ShowPage(int index);
  void FillSummary();
  // The summary page's numbers (rows, skipped rows, errors to allow).
  bool SummaryValid();
  // "Save && Make Batch File": the batch file dialog for the saved file
  // (OnMakeBatchFile instead when set).
  void MakeBatchFile(const std::string& sessionFile);
  // The logons of the two sides.
  TSessionLogons Logons() const;
  std::string ChooseSessionFile(TConvertSession& session, bool* makeBatch);
  // After a save: stores the logons when the save dialog asked for it.
  void AfterSave();
  void RunSession();
  // A copy of the session as the pages set it (through a file of its own
  // in a temporary folder), for plans: planning configures its items.
  std::unique_ptr<TConvertSession> SessionCopy();
  void SetRunning(bool running);
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

  std::unique_ptr<TConvertTypeOptions> type_;
  const TConvertSessionObjectFactory& factory_;
  const TWizardParts& parts_;
  const TSessionSides sides_;
  TWizardHost* host_ = nullptr;
  std::unique_ptr<Ui::ConvertWizard> ui_;
  std::unique_ptr<TConvertUIPackage> package_;
  std::unique_ptr<TConvertSession> session_;
  std::unique_ptr<TConvertSessionViewConfiguration> config_;
  std::vector<std::pair<std::string, std::string>> steps_;  // caption, comment
  std::vector<QWidget*> pages_;
  QWidget* sourcePage_ = nullptr;
  QWidget* targetPage_ = nullptr;
  QWidget* summaryPage_ = nullptr;
  QWidget* itemMapPage_ = nullptr;
  QWidget* convertPage_ = nullptr;
  QDialog* planDlg_ = nullptr;  // owned as a child
  int current_ = -1;
  bool running_ = false;
  bool lastRun_ = false;
  bool closing_ = false;
  bool storeLogons_ = false;
};

// TableToTable and QueryToTable.
class T1To1Wizard : public TConvertWizard {
  Q_OBJECT
 public:
  using TConvertWizard::TConvertWizard;

 protected:
  void CreateSourcePages() override;
  void SetStepTexts() override;
  void BindPages() override;
};

// TableSetToTable: the tables of one schema into one target table.
class TNTo1Wizard : public TConvertWizard {
  Q_OBJECT
 public:
  using TConvertWizard::TConvertWizard;

 protected:
  void CreateSourcePages() override;
  void SetStepTexts() override;
  void BindPages() override;
  bool SourceNext() override;
};

// TableSetToTableSet: the tables of one schema into tables of another, each
// mapped on the item map page.
class TNToNWizard : public TNTo1Wizard {
  Q_OBJECT
 public:
  using TNTo1Wizard::TNTo1Wizard;

 protected:
  void CreateMiddlePages() override;
  void SetStepTexts() override;
  void BindPages() override;
  bool TargetNext() override;
};

}  // namespace qm
