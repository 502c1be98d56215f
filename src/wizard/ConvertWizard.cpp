/*
 * Drives one conversion session through a stack of pages. Build creates the pages from factory
 * identifiers, binds the UI package's areas to them, creates the session and the view
 * configuration, and lists the steps. Start or LoadFile then shows a page. Next checks the current
 * page through the configuration's controllers before moving on, and on the summary page it runs
 * the session, then reports any failure in one message. Save and close go through the
 * configuration's agent and the save dialog, and may then store the logons and open the batch
 * creator. The subclasses supply their own pages, step texts and bindings.
 */
#include "wizard/ConvertWizard.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThread>

#include "batch/BatchFileCreator.h"
#include "db/DBLogon.h"
#include "engine/ItemResult.h"
#include "log/Log.h"
#include "session/Messages.h"
#include "session/SessionSaver.h"
#include "ui_ConvertWizard.h"
#include "ui_TOpenQueryDlg.h"
#include "ui_TOpenTableDlg.h"
#include "ui_TOutputAllDlg.h"
#include "ui_TOutputDlg.h"
#include "ui_TPlanDlg.h"
#include "ui_TSelectSourceDBSchemaDlg.h"
#include "ui_TSelectDestDBSchemaDlg.h"
#include "ui_TItemMapDlg.h"
#include "ui_TSimpleSummaryDlg.h"
#include "ui_TPreviewSummaryDlg.h"
#include "ui_TSetTableDlg.h"
#include "wizard/BatchFileDialog.h"
#include "wizard/Dialogs.h"
#include "wizard/ExecutePart.h"
#include "wizard/Messages.h"
#include "wizard/QtText.h"
#include "wizard/SessionSaveDialog.h"
#include "wizard/TableParts.h"
#include "wizard/WizardHost.h"
#include "factory/DBObjectFactory.h"
#include "schema/Messages.h"
#include "session/SessionSides.h"

namespace qm {
namespace {

// The lines of the schema report as a run logs them, handed on as they come.
class TSchemaLineAppender : public TLogAppender {
 public:
  // Registers with the global logger here and unregisters in the destructor. Lines are therefore
  // forwarded only while the object lives; in RunSession, that is only during Run.
  explicit TSchemaLineAppender(std::function<void(const std::string&)> onLine) : onLine_(std::move(onLine)) {
    Level = llWarn;
    GlobalLogger().AddAppender(this);
  }
  ~TSchemaLineAppender() override { GlobalLogger().RemoveAppender(this); }
  void Append(const std::string& text) override {
    // The run logs on the window's thread, and items that run at once on
    // threads that carry their item; a line of another thread (a background
    // check) is none of the run's and must not touch widgets.
    const bool own = QThread::currentThread() == thread_;
    // A line from another thread counts only when that thread carries an item.
    const std::string& item = ThreadLogItem();
    if (!own && item.empty()) return;
    // Lines arrive tagged: "<tag>Schema: ...", "<tag>[item] Schema: ...".
    const std::string level = LogLevelTag(llWarn);
    // The searched tag is the warning level tag, then the thread's item text, then the schema
    // prefix. The kept line drops the level tag and the item but starts at the prefix.
    const std::string tag = level + item + schema_msg::kSchemaWarningPrefix;
    const size_t at = text.find(tag);
    if (at == std::string::npos) return;
    std::string line = text.substr(at + level.size() + item.size());
    if (own) {
      onLine_(line);
      return;
    }
    // Shown on the window's thread, while this appender is there.
    QMetaObject::invokeMethod(&context_, [this, line] { onLine_(line); }, Qt::QueuedConnection);
  }

 private:
  std::function<void(const std::string&)> onLine_;
  // The thread that built the appender; RunSession builds it on the window's thread.
  QThread* thread_ = QThread::currentThread();
  QObject context_;
};

template <typename Form>
QWidget* MakePage() {
  return new TFormPage<Form>;
}

// Any class name not listed throws, so Build fails on a part it has no form for.
QWidget* NewWizardPage(const TWizardPartId& id) {
  const std::string& n = id.ClassName;
  if (n == "TOpenTableDlg") return MakePage<Ui::TOpenTableDlg>();
  if (n == "TOpenQueryDlg") return MakePage<Ui::TOpenQueryDlg>();
  if (n == "TSetTableDlg") return MakePage<Ui::TSetTableDlg>();
  if (n == "TPreviewSummaryDlg") return MakePage<Ui::TPreviewSummaryDlg>();
  if (n == "TOutputDlg") return MakePage<Ui::TOutputDlg>();
  if (n == "TOutputAllDlg") return MakePage<Ui::TOutputAllDlg>();
  if (n == "TSelectDestDBSchemaDlg") return MakePage<Ui::TSelectDestDBSchemaDlg>();
  if (n == "TItemMapDlg") return MakePage<Ui::TItemMapDlg>();
  if (n == "TSimpleSummaryDlg") return MakePage<Ui::TSimpleSummaryDlg>();
  if (n == "TSelectSourceDBSchemaDlg") return MakePage<Ui::TSelectSourceDBSchemaDlg>();
  throw Exception(wmsg::UnknownWizardPart(n));
}

}  // namespace

TConvertWizard::TConvertWizard(std::unique_ptr<TConvertTypeOptions> type, const TConvertSessionObjectFactory& factory,
                               const TWizardParts& parts, const TSessionSides& sides, QWidget* parent)
    : QDialog(parent),
      type_(std::move(type)),
      factory_(factory),
      parts_(parts),
      sides_(sides),
      ui_(new Ui::ConvertWizard) {
  ui_->setupUi(this);
  // A page's work that fails keeps the page, with the reason.
  connect(ui_->btnNext, &QPushButton::clicked, this, [this] { RunShowingError(this, [this] { Next(); }); });
  connect(ui_->btnBack, &QPushButton::clicked, this, [this] { RunShowingError(this, [this] { Back(); }); });
  connect(ui_->btnClose, &QPushButton::clicked, this, [this] { RunShowingError(this, [this] { CloseWizard(); }); });
  connect(ui_->btnSaveSession, &QPushButton::clicked, this,
          [this] { RunShowingError(this, [this] { SaveSession(); }); });
}

TConvertWizard::~TConvertWizard() = default;

QPushButton* TConvertWizard::Button(const char* name) const { return findChild<QPushButton*>(name); }

// Order matters here. The configuration needs both the session and the package, so both are made
// first. BeforePagesBound and AfterSessionCreated let a subclass act between the steps. An N-to-N
// type asks for the "DestSet" target page, and every other type asks for "Dest".
void TConvertWizard::Build() {
  CreateSourcePages();
  targetPage_ = AddPage(factory_.NewWizardDlg(type_->DestType, type_->IsNToN() ? "DestSet" : "Dest"));
  CreateMiddlePages();
  summaryPage_ = AddPage(factory_.NewWizardDlg(type_->DestType, "Summary"));
  convertPage_ = AddPage(factory_.NewWizardDlg(type_->SourceType, "Convert"));
  connect(convertPage_->findChild<QPushButton*>("btnStop"), &QPushButton::clicked, this, [this] { Stop(); });
  if (auto* plan = summaryPage_->findChild<QPushButton*>("btnPlan"))
    connect(plan, &QPushButton::clicked, this, [this] { RunShowingError(this, [this] { ShowPlan(); }); });
  package_ = std::make_unique<TConvertUIPackage>(*type_, factory_, parts_);
  BeforePagesBound();
  BindPages();
  session_ = factory_.NewSession(std::make_unique<TConvertTypeOptions>(*type_), sides_);
  AfterSessionCreated();
  config_ = std::make_unique<TConvertSessionViewConfiguration>(*session_, *package_, parts_);
  connect(convertPage_->findChild<QPushButton*>("btnView"), &QPushButton::clicked, this, [this] { ViewTarget(); });
  // The hook is read on each call, so setting or clearing OnApplicationTitle later still takes
  // effect.
  static_cast<TWizardExecuteController*>(config_->Execute)->Core().SetApplicationTitle = [](const std::string& t) {
    if (OnApplicationTitle) OnApplicationTitle(t);
  };
  SetStepTexts();
  for (const auto& [caption, comment] : steps_)
    ui_->lstSteps->addItem(ToQString(caption) + "\n    " + ToQString(comment));
}

// Naming the page after its class lets tests and callers find it with findChild.
QWidget* TConvertWizard::AddPage(const TWizardPartId& id) {
  QWidget* page = NewWizardPage(id);
  page->setObjectName(ToQString(id.ClassName));
  ui_->stkPages->addWidget(page);
  pages_.push_back(page);
  return page;
}

void TConvertWizard::Start() {
  config_->LoadAll();
  ShowPage(0);
}

void TConvertWizard::LoadFile(const std::string& fileName) {
  GlobalLogger().Info("Load session file: " + fileName);
  config_->Agent().LoadSession(fileName);
  ShowLoadedSession();
}

void TConvertWizard::ShowLoadedSession() {
  FillSummary();
  // The summary page is located by searching pages_, and Build always adds it there.
  ShowPage(static_cast<int>(std::find(pages_.begin(), pages_.end(), summaryPage_) - pages_.begin()));
}

void TConvertWizard::ShowPage(int index) {
  current_ = index;
  ui_->stkPages->setCurrentWidget(pages_[index]);
  // Steps and pages line up one to one (for example, 5 pages and 5 steps for N-to-N). The clamp
  // maps any extra pages to the last step. With no steps, step is -1: no item is highlighted and
  // the title stays as it was.
  const int step = std::min(index, static_cast<int>(steps_.size()) - 1);
  for (int i = 0; i < ui_->lstSteps->count(); ++i) {
    QFont f = ui_->lstSteps->item(i)->font();
    f.setBold(i == step);
    ui_->lstSteps->item(i)->setFont(f);
    ui_->lstSteps->item(i)->setBackground(i == step ? palette().highlight() : palette().base());
    ui_->lstSteps->item(i)->setForeground(i == step ? palette().highlightedText() : palette().text());
  }
  if (step >= 0) setWindowTitle(ToQString(steps_[step].first));
  ui_->btnBack->setVisible(index > 0);
  // Next is disabled on the convert page, the last page.
  ui_->btnNext->setEnabled(pages_[index] != convertPage_);
}

bool TConvertWizard::SourceNext() {
  if (!config_->SourceSet->IsValid()) return false;
  // Only a single-item source set gets BeforeLeave.
  if (auto* set = dynamic_cast<T1ItemSourceSetController*>(config_->SourceSet)) set->BeforeLeave();
  return true;
}

bool TConvertWizard::TargetNext() {
  if (!config_->DestSet->IsValid() || !config_->FieldMap->IsValid()) return false;
  config_->FieldMap->SaveAndNotify();
  FillSummary();
  ShowPage(current_ + 1);
  return true;
}

bool TConvertWizard::Next() {
  // Next returns false and changes nothing while running, before Start, when a page is invalid, or
  // on a page not handled below (the convert page).
  if (running_ || current_ < 0) return false;
  QWidget* page = pages_[current_];
  if (page == sourcePage_) {
    if (!SourceNext()) return false;
    ShowPage(current_ + 1);
    return true;
  }
  if (page == targetPage_) return TargetNext();
  if (page == itemMapPage_) {
    if (!config_->ItemMap->IsValid()) return false;
    FillSummary();
    ShowPage(current_ + 1);
    return true;
  }
  // The convert page is shown before the run starts so its output is visible. RunSession only
  // returns when the run has ended.
  if (page == summaryPage_) {
    if (!SummaryValid()) return false;
    ShowPage(current_ + 1);
    RunSession();
    return true;
  }
  return false;
}

void TConvertWizard::Back() {
  // There is no going back from the first page or during a run.
  if (running_ || current_ <= 0) return;
  ShowPage(current_ - 1);
}

void TConvertWizard::FillSummary() {
  if (auto* memo = summaryPage_->findChild<QPlainTextEdit*>("memSummary"))
    memo->setPlainText(ToQString(session_->GetDescription()));
  // The Plan button is visible only when OnDescribePlan is set.
  if (auto* plan = summaryPage_->findChild<QPushButton*>("btnPlan")) plan->setVisible(static_cast<bool>(OnDescribePlan));
  config_->Preview->LoadSessionOptions();
}

std::unique_ptr<TConvertSession> TConvertWizard::SessionCopy() {
  QTemporaryDir folder;
  // The copy travels through a file named "session" plus the session's extension, with a dot added
  // when missing: "uls" becomes "session.uls", and an empty extension stays empty. The folder and
  // file are removed when folder goes out of scope, after LoadContents has read them.
  if (!folder.isValid()) throw Exception(ToStdString(folder.errorString()));
  std::string ext = session_->DefaultExt;
  if (!ext.empty() && ext[0] != '.') ext = "." + ext;
  const std::string file = ToStdString(folder.filePath("session")) + ext;
  session_->SaveContents(file);
  std::unique_ptr<TConvertSession> copy = session_->NewEmptyCopy();
  // The section is set before the contents are loaded into the empty copy.
  copy->Section = session_->Section;
  copy->LoadContents(file);
  return copy;
}

void TConvertWizard::ShowPlan() {
  if (!OnDescribePlan || running_) return;
  // The pages are saved into the session first, so the plan reflects what is on screen.
  config_->SaveAll();
  std::unique_ptr<TConvertSession> copy = SessionCopy();
  const std::string text = OnDescribePlan(*copy);
  // The plan window is made once as a child of the wizard and reused on later calls.
  if (!planDlg_) {
    planDlg_ = new QDialog(this);
    Ui::TPlanDlg form;
    form.setupUi(planDlg_);
  }
  planDlg_->setWindowTitle(wmsg::kPlanTitle);
  planDlg_->findChild<QPlainTextEdit*>("memPlan")->setPlainText(ToQString(text));
  planDlg_->show();
  planDlg_->raise();
  planDlg_->activateWindow();
}

// Back, Close, Save and View are usable only when idle; Stop is usable only during a run.
void TConvertWizard::SetRunning(bool running) {
  running_ = running;
  ui_->btnBack->setEnabled(!running);
  ui_->btnClose->setEnabled(!running);
  ui_->btnSaveSession->setEnabled(!running);
  convertPage_->findChild<QPushButton*>("btnView")->setEnabled(!running);
  convertPage_->findChild<QPushButton*>("btnStop")->setEnabled(running);
}

void TConvertWizard::RunSession() {
  auto* execute = static_cast<TWizardExecuteController*>(config_->Execute);
  // lastRun_ stays false unless Run completes and returns true.
  lastRun_ = false;
  SetRunning(true);
  std::string error;
  // An exception from saving, beginning the run, the strict check or Run itself is kept as the
  // error. It is written to the output and the log. EndRun and SetRunning(false) below run either
  // way.
  try {
    config_->SaveAll();
    execute->BeginRun(*session_);
    if (SessionWantsStrictSchema(*session_)) {
      // The run is planned first on a copy: any line of its schema report
      // refuses it before a table is made or a row written.
      if (!OnSchemaReport) throw Exception(wmsg::kStrictSchemaUnchecked);
      std::unique_ptr<TConvertSession> copy = SessionCopy();
      const std::vector<std::string> lines = OnSchemaReport(*copy);
      execute->ShowSchemaReport(lines);
      if (!lines.empty()) throw Exception(wmsg::StrictSchemaRefused(lines.size()));
    }
    // The appender lives only for Run: it is removed when the try block ends, including on an
    // exception.
    TSchemaLineAppender schemaLines([execute](const std::string& line) { execute->AddSchemaLine(line); });
    lastRun_ = execute->Run();
  } catch (const std::exception& e) {
    error = e.what();
    execute->AddLine(error);
    GlobalLogger().Error(error);
  }
  execute->EndRun(session_->MiscOptions->LogFile);
  SetRunning(false);
  config_->ItemMap->AfterRun();
  // The end of the run is told by its outcome, not by what was logged: a
  // run that failed says why (a stop is in the output already).
  const TConvertSessionExecutor& run = execute->Core().Executor;
  // A stopped run shows no message.
  if (run.Stopped) return;
  std::vector<std::string> reasons;
  if (!error.empty()) reasons.push_back(error);
  for (const TItemResult& item : run.ItemResults)
    if (item.Outcome == kItemFailed)
      reasons.push_back(wmsg::ItemFailure(item.Source, item.Target, item.FirstError));
  if (!run.AfterAllError.empty()) reasons.push_back(run.AfterAllError);
  // The executor's FailedItems list is used only when none of the reasons above was found.
  if (reasons.empty()) reasons = run.FailedItems;
  // A failure the executor caught itself is the output's last line.
  if (reasons.empty() && !lastRun_) reasons.push_back(execute->LastLine());
  if (reasons.empty()) return;
  std::string text = wmsg::kRunFailed;
  for (const std::string& r : reasons) text += "\n" + r;
  Dialogs().Message(this, ToQString(text), TMessageKind::Error);
}

void TConvertWizard::ViewTarget() {
  TDBDictionary* d = sides_.Target ? sides_.Target->GetDictionary() : nullptr;
  auto* dest = dynamic_cast<TTableDestOptions*>(&session_->DestSetOptions->ItemOptions());
  // Does nothing without a host, a target dictionary, table-kind item options, or a target table
  // name.
  if (!host_ || !d || !dest || dest->Table.DestTable.empty()) return;
  host_->ShowTargetData(this, d->GetSelectAllSql(dest->Schema.DestSchema, dest->Table.DestTable));
}

void TConvertWizard::Stop() {
  // A stop outside a run is ignored. A stop during a run asks the controller to stop and notes it
  // in the output.
  if (!running_) return;
  static_cast<TWizardExecuteController*>(config_->Execute)->Stop();
  static_cast<TWizardExecuteController*>(config_->Execute)->AddLine(wmsg::kStopped);
  ui_->btnClose->setEnabled(true);
}

namespace {

TDBLogonOption* LogonOptionOf(TDBObjectFactory* f) {
  // A null factory or a factory without a logon gives a null option.
  return f && f->GetLogon() ? f->GetLogon()->GetLogonOption() : nullptr;
}

}  // namespace

TSessionLogons TConvertWizard::Logons() const {
  TSessionLogons logons;
  logons.Source = LogonOptionOf(sides_.Source);
  logons.Target = LogonOptionOf(sides_.Target);
  return logons;
}

// The save dialog; the logons are stored after the save when asked for, and
// a save made with the batch button then opens the batch file creator.
std::string TConvertWizard::ChooseSessionFile(TConvertSession& session, bool* makeBatch) {
  // The flag is cleared each time the dialog opens, so an earlier choice never carries over; the
  // dialog sets it.
  storeLogons_ = false;
  return TSessionSaveDlg::Choose(this, session, makeBatch, Logons(), &storeLogons_);
}

void TConvertWizard::AfterSave() {
  // Logons are stored only after a save that produced a file name, and at most once per request. A
  // failed store is reported, but the save stands.
  if (!storeLogons_ || session_->FileName.empty()) return;
  storeLogons_ = false;
  try {
    StoreSessionLogons(session_->FileName, Logons());
  } catch (const std::exception& e) {
    Dialogs().Message(this, ToQString(e.what()), TMessageKind::Error);
  }
}

void TConvertWizard::MakeBatchFile(const std::string& sessionFile) {
  // When set, OnMakeBatchFile takes the place of the batch file dialog.
  if (OnMakeBatchFile) {
    OnMakeBatchFile(this, sessionFile);
    return;
  }
  // The batch file runs the session with the logons of the two sides.
  TLogonBatchFileCreator creator;
  creator.SourceLogonOption = LogonOptionOf(sides_.Source);
  creator.DestLogonOption = LogonOptionOf(sides_.Target);
  ShowBatchFileCreator(this, creator, sessionFile);
}

bool TConvertWizard::SummaryValid() {
  return config_->RowsSelect->IsValid() && config_->Misc->IsValid();
}

bool TConvertWizard::SaveSession() {
  if (running_) return false;
  // Nothing is saved that a run of the file would refuse.
  if (!SummaryValid()) return false;
  bool batch = false;
  // The save dialog sets batch through the chooser; the agent's own bool* is not used.
  const bool saved = config_->Agent().SaveSession(
      [this, &batch](TConvertSession& s, bool*) { return ChooseSessionFile(s, &batch); });
  if (saved) AfterSave();
  if (saved && batch) MakeBatchFile(session_->FileName);
  return saved;
}

bool TConvertWizard::CloseWizard() {
  if (running_) return false;
  // The user is asked to save changes only when closing from the convert page. A false result from
  // SaveIfChanged cancels the close.
  if (pages_[current_] == convertPage_) {
    bool batch = false;
    const bool may = config_->Agent().SaveIfChanged(
        [this](const std::string& q) { return Dialogs().Confirm(this, ToQString(q)); },
        [this, &batch](TConvertSession& s, bool*) { return ChooseSessionFile(s, &batch); },
        [this](const std::string& e) { Dialogs().Message(this, ToQString(e), TMessageKind::Error); });
    if (!may) return false;
    AfterSave();
    if (batch && !session_->FileName.empty()) MakeBatchFile(session_->FileName);
  }
  // closing_ is set before the base reject, so later calls to the reject override do nothing.
  closing_ = true;
  QDialog::reject();
  return true;
}

void TConvertWizard::reject() {
  // Escape and other rejects go through CloseWizard, so they ask to save the same way the Close
  // button does.
  if (running_ || closing_) return;
  CloseWizard();
}

void TConvertWizard::closeEvent(QCloseEvent* event) {
  // Closing the window during a run is refused. Otherwise QDialog::closeEvent goes on to reject,
  // and so reaches CloseWizard.
  if (running_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void T1To1Wizard::CreateSourcePages() { sourcePage_ = AddPage(factory_.NewWizardDlg(type_->SourceType, "Source")); }

void T1To1Wizard::SetStepTexts() {
  steps_ = {{"Source", "Open Source"}, {"Target", "Set Target"}, {"Summary", "Summary"}, {"Convert", "Convert Data"}};
}

void T1To1Wizard::BindPages() {
  package_->SourceArea->BindControls(sourcePage_);
  package_->DestArea->BindControls(targetPage_);
  package_->FieldMap->BindControls(targetPage_);
  package_->RowsSelect->BindControls(summaryPage_);
  package_->Misc->BindControls(summaryPage_);
  package_->Preview->BindControls(summaryPage_);
  package_->Execute->BindControls(convertPage_);
}

void TNTo1Wizard::CreateSourcePages() {
  sourcePage_ = AddPage(factory_.NewWizardDlg(type_->SourceType, "SourceSet"));
}

void TNTo1Wizard::SetStepTexts() {
  steps_ = {{"Open Source", "Open Source Set"}, {"Target", "Set Target"}, {"Summary", "Summary"},
            {"Convert", "Convert Data"}};
}

void TNTo1Wizard::BindPages() {
  package_->SourceArea->BindControls(sourcePage_);
  package_->DestArea->BindControls(targetPage_);
  package_->FieldMap->BindControls(targetPage_);
  package_->Misc->BindControls(summaryPage_);
  package_->RowsSelect->BindControls(summaryPage_);
  package_->Preview->BindControls(summaryPage_);
  package_->Execute->BindControls(convertPage_);
}

bool TNTo1Wizard::SourceNext() {
  auto* set = static_cast<TNItemSourceSetController*>(config_->SourceSet);
  // The choice is saved before validation, so IsValid sees what is on screen.
  set->Choice()->SaveAndNotify();
  if (!set->IsValid()) return false;
  // The first item of the set is selected before the set is saved.
  session_->SourceSetOptions->SelectItem(0);
  set->SaveAndNotify();
  return true;
}

// The item map page is named directly, not asked of the factory, and sits between the target and
// summary pages.
void TNToNWizard::CreateMiddlePages() { itemMapPage_ = AddPage({"TItemMapDlg", {}}); }

void TNToNWizard::SetStepTexts() {
  steps_ = {{"Open Source", "Open Source Set"}, {"Target", "Set Target Set"}, {"Map", "Map Items"},
            {"Summary", "Summary"}, {"Convert", "Convert Data"}};
}

// No preview is bound for N-to-N, and the View button gets the kViewLast label.
void TNToNWizard::BindPages() {
  package_->SourceArea->BindControls(sourcePage_);
  package_->DestArea->BindControls(targetPage_);
  package_->FieldMap->BindControls(targetPage_);
  package_->ItemMap->BindControls(itemMapPage_);
  package_->RowsSelect->BindControls(summaryPage_);
  package_->Misc->BindControls(summaryPage_);
  package_->Execute->BindControls(convertPage_);
  convertPage_->findChild<QPushButton*>("btnView")->setText(wmsg::kViewLast);
}

// Unlike the base, the summary is not filled here: the item map page comes next, and its Next
// fills the summary.
bool TNToNWizard::TargetNext() {
  if (!config_->DestSet->IsValid() || !config_->FieldMap->IsValid()) return false;
  config_->FieldMap->SaveAndNotify();
  // The target's tables as they are now, for the item map.
  config_->DestSet->SaveAndNotify();
  ShowPage(current_ + 1);
  return true;
}

}  // namespace qm
