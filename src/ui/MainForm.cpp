/*
 * The main window: trees of the source and the chosen target, toolbar and menu commands that open
 * wizards, session files, SQL windows and dialogs, and a tab strip that mirrors the windows of the
 * document area. Logon goes through TDBToDBLogonForm and turns the commands on. Logoff, closing
 * and a stop signal polled by a timer first cancel running SQL windows, then repeat their step
 * once all are idle. Each tab stores its sub-window's pointer, and the tab is removed when that
 * sub-window is destroyed. TWizardHostOfMain lets wizards open SQL windows modally and create
 * target tables.
 */
#include "ui/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QThread>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "batch/BatchFileCreator.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "log/Log.h"
#include "platform/Config.h"
#include "platform/Folders.h"
#include "platform/RegistryStore.h"
#include "platform/StopSignals.h"
#include "factory/DBObjectFactory.h"
#include "schema/CreateTableCommand.h"
#include "session/SourceOptions.h"
#include "ui/ChildWindows.h"
#include "ui/CreateTableDialog.h"
#include "ui/DBObjectView.h"
#include "ui/DBToDBLogonForm.h"
#include "ui/InfoDialogs.h"
#include "ui/LogViewerDlg.h"
#include "ui/LogonForms.h"
#include "ui/ScheduledRunsDlg.h"
#include "ui/UpdateReminder.h"
#include "ui/SqlWindow.h"
#include "ui/SqlWindowFactory.h"
#include "ui/UiMessages.h"
#include "ui_MainForm.h"
#include "access/UniConnection.h"
#include "wizard/BatchFileDialog.h"
#include "wizard/ConvertWizard.h"
#include "wizard/Dialogs.h"
#include "wizard/QtText.h"
#include "wizard/WizardHost.h"
#include "wizard/Wizards.h"

namespace qm {

QIcon ProgramIcon() {
  // The program's mill stone with its outgoing arrow, drawn at a few sizes.
  QIcon icon;
  // Each size is drawn on the same 64-unit canvas and scaled to fit, and all sizes go into one
  // icon.
  for (const int size : {16, 24, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // For size 16 the factor is 0.25, so the 44-unit stone becomes 11 pixels across.
    p.scale(size / 64.0, size / 64.0);
    QLinearGradient stone(0, 0, 64, 64);
    stone.setColorAt(0, QColor(0xb9, 0xb2, 0xa6));
    stone.setColorAt(1, QColor(0x7d, 0x76, 0x6b));
    p.setPen(QPen(QColor(0x5a, 0x54, 0x4b), 2));
    p.setBrush(stone);
    p.drawEllipse(QRectF(4, 4, 44, 44));
    p.setBrush(QColor(0x5a, 0x54, 0x4b));
    p.drawEllipse(QRectF(22, 22, 8, 8));
    QPainterPath arrow;
    arrow.moveTo(30, 46);
    arrow.lineTo(50, 46);
    arrow.lineTo(50, 38);
    arrow.lineTo(62, 51);
    arrow.lineTo(50, 64);
    arrow.lineTo(50, 56);
    arrow.lineTo(30, 56);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2f, 0x80, 0xc8));
    p.drawPath(arrow);
    icon.addPixmap(pixmap);
  }
  return icon;
}

namespace {
const char* SessionFilter(TTaskKind kind) {
  // The file-dialog filter for a kind's session files. A value outside the four cases gives an
  // empty filter.
  switch (kind) {
    case TTaskKind::TableToTable:
      return uimsg::kTableSessionFilter;
    case TTaskKind::QueryToTable:
      return uimsg::kQuerySessionFilter;
    case TTaskKind::TableSetToTableSet:
      return uimsg::kAllSessionFilter;
    case TTaskKind::TableSetToTable:
      return uimsg::kSimilarSessionFilter;
  }
  return "";
}

QString ProviderOf(TDBObjectFactory* factory) {
  // The dictionary's provider name is used first, then the connection's; without either the name
  // is empty.
  if (factory && factory->GetDictionary()) return ToQString(factory->GetDictionary()->GetProviderName());
  return factory && factory->GetConnection() ? ToQString(factory->GetConnection()->ProviderName) : QString();
}

// A side counts as connected only when it has a factory and a logon, and that logon is connected.
bool Connected(TDBObjectFactory* f) { return f && f->GetLogon() && f->GetLogon()->IsConnected(); }

// A menu caption as shown, for a title elsewhere: without its mnemonic mark
// ("&&" stays one ampersand).
QString Shown(const QString& caption) {
  QString out;
  out.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // A '&' skips itself and copies the next character. "&Open" becomes "Open", "A&&B" becomes
    // "A&B", and a trailing '&' is kept.
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
    out += caption[i];
  }
  return out;
}
}  // namespace

namespace {

// A wizard's source as the create-table command reads it.
class TSourceOfNewTable final : public TDestTableSource {
 public:
  // table_ is null when the source is not a table, for example a query; the schema and table name
  // are then empty.
  TSourceOfNewTable(TSourceOptions& source, TDBObjectFactory* side)
      : source_(source), table_(dynamic_cast<TTableSourceOptions*>(&source)), side_(side) {}
  bool IsTableSource() const override { return table_ != nullptr; }
  std::string GetDBType() const override { return side_ ? side_->GetDBType() : std::string(); }
  std::string GetSchemaName() const override { return table_ ? table_->Schema.SourceSchema : std::string(); }
  std::string GetTableName() const override { return table_ ? table_->Table.SourceTable : std::string(); }
  TDBDictionary* GetDictionary() const override { return side_ ? side_->GetDictionary() : nullptr; }
  // The source's table structure is updated before it is handed to the creator.
  TTableStruct& PrepareTableStruct() override {
    source_.UpdateTableStruct();
    return *source_.TableStruct();
  }

 private:
  TSourceOptions& source_;
  TTableSourceOptions* table_;
  TDBObjectFactory* side_;
};

}  // namespace

// What the wizards ask of the main window: the SQL window in its modal
// pre-filled mode on either side, and the create-table dialog on the target.
class TMainForm::TWizardHostOfMain final : public TWizardHost {
 public:
  explicit TWizardHostOfMain(TMainForm& form) : form_(form) {}
  bool EditQuery(QWidget*, std::string& sql) override {
    // Without a source the query is left as it was and false is returned. Otherwise sql becomes
    // the modal window's text.
    if (!form_.Source()) return false;
    sql = ToStdString(RunSqlModal(form_.Source(), ToQString(sql)));
    return true;
  }
  // The dialog starts with the source's columns (the table's, or the
  // query's fields) and their types converted to the target's kind.
  std::string CreateTable(QWidget* parent, const std::string& schema, TSourceOptions& source) override {
    TDBObjectFactory* target = form_.Target();
    // Without a target no table is created, and the name is empty.
    if (!target) return {};
    TSourceOfNewTable from(source, form_.Source());
    TDestTableCreator creator(target->GetKind(), target->GetDictionary(), target->GetSqlExecutor());
    creator.SetSourceOptions(&from);
    creator.SetTargetSchema(schema);
    // The new table is proposed with the source table's name, which is empty for a query.
    creator.SetTargetTableName(from.GetTableName());
    creator.SetShowDialog([parent](TCreateTableModel& model) { return ShowCreateTableDialog(parent, model); });
    // Returns an empty name when Execute returns false.
    return creator.Execute() ? creator.GetTableName() : std::string();
  }
  void ShowTargetData(QWidget*, const std::string& sql) override {
    if (form_.Target()) RunSqlModal(form_.Target(), ToQString(sql));
  }
  void ShowSourceData(QWidget*, const std::string& sql) override {
    if (form_.Source()) RunSqlModal(form_.Source(), ToQString(sql));
  }

 private:
  TMainForm& form_;
};

TMainForm::TMainForm(TDBObjectFactory* source, std::vector<TDBObjectFactory*> targets, QWidget* parent)
    : QMainWindow(parent),
      ui_(new Ui::TMainForm),
      source_(source),
      targets_(std::move(targets)),
      target_(targets_.empty() ? nullptr : targets_.front()) {
  ui_->setupUi(this);
  // The program's own icon (a maximised child window shows it in the menu
  // bar, and the window manager beside the title).
  if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(ProgramIcon());
  logonForm_ = new TDBToDBLogonForm(source_, targets_, this);
  // target_ follows the logon form's choice, and the change is passed on to OnTargetChanged when
  // that hook is set.
  connect(logonForm_, &TDBToDBLogonForm::targetChanged, this, [this](TDBObjectFactory* t) {
    target_ = t;
    if (OnTargetChanged) OnTargetChanged(t);
  });
  sourceView_ = new TDBObjectView(ui_->tsSourceDB);
  sourceView_->setObjectName("objSource");
  ui_->laySourceDB->addWidget(sourceView_);
  targetView_ = new TDBObjectView(ui_->tsTargetDB);
  targetView_->setObjectName("objTarget");
  ui_->layTargetDB->addWidget(targetView_);
  const QList<QAction*> wizards = {ui_->actTableToTable, ui_->actQueryToTable, ui_->actTablesToTable,
                                   ui_->actTablesToTables};
  // Both trees' popup menus offer the same four wizard actions.
  sourceView_->AddPopupActions(wizards);
  targetView_->AddPopupActions(wizards);
  connect(sourceView_, &TDBObjectView::viewData, this, [this] { ViewData(true); });
  connect(targetView_, &TDBObjectView::viewData, this, [this] { ViewData(false); });

  // The tab strip sits above the document area and stays hidden until the first child window.
  tabBar_ = new QTabBar(ui_->pnlDocuments);
  tabBar_->setObjectName("tabChildren");
  tabBar_->setDocumentMode(true);
  tabBar_->setExpanding(false);
  tabBar_->setContextMenuPolicy(Qt::CustomContextMenu);
  ui_->layDocuments->insertWidget(0, tabBar_);
  tabBar_->hide();
  ui_->mdiMain->setViewMode(QMdiArea::SubWindowView);
  tabPopup_ = new QMenu(this);
  tabPopup_->setObjectName("pmnTabs");
  QAction* close = tabPopup_->addAction(uimsg::kTabClose);
  close->setObjectName("actTabClose");
  QAction* rename = tabPopup_->addAction(uimsg::kTabRename);
  rename->setObjectName("actTabRename");
  // Close and rename act on popupTab_, the tab under the right click, not on the current tab.
  connect(close, &QAction::triggered, this, [this] { CloseTab(popupTab_); });
  connect(rename, &QAction::triggered, this, [this] { RenameTab(popupTab_); });
  connect(tabBar_, &QTabBar::customContextMenuRequested, this, [this](const QPoint& pos) {
    popupTab_ = tabBar_->tabAt(pos);
    // A right click beside the tabs (index -1) opens no menu.
    if (popupTab_ >= 0) tabPopup_->popup(tabBar_->mapToGlobal(pos));
  });
  connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) { TabChosen(index); });
  connect(ui_->mdiMain, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
    const int index = TabOf(w);
    // The index check stops activation and tab choice from triggering each other again.
    if (index >= 0 && index != tabBar_->currentIndex()) tabBar_->setCurrentIndex(index);
  });

  BuildToolBar();
  BindActions();
  ui_->actAbout->setText(uimsg::kAboutCaption);
  setWindowTitle(uimsg::kAppTitle);
  // Every command that needs a connection stays off until Logon succeeds.
  SetLoggedOn(false);
  setWindowTitle(uimsg::kAppTitle);
  wizardHost_ = std::make_unique<TWizardHostOfMain>(*this);
  // The timer polls StopSignal every StopCheckMs, through CheckStopSignal.
  auto* stopWatch = new QTimer(this);
  connect(stopWatch, &QTimer::timeout, this, &TMainForm::CheckStopSignal);
  stopWatch->start(StopCheckMs);
}

TMainForm::~TMainForm() {
  // The document area and its windows go after this object: they must not
  // call back into it.
  // (Closed ones that wait for their deletion included.)
  for (QMdiSubWindow* w : ui_->mdiMain->findChildren<QMdiSubWindow*>()) w->disconnect(this);
  // SQL forms are found anywhere under the main window, not only in the document area.
  for (TSqlForm* w : findChildren<TSqlForm*>()) w->disconnect(this);
  ui_->mdiMain->disconnect(this);
  tabBar_->disconnect(this);
}

void TMainForm::BuildToolBar() {
  // A button with actions opens them as a menu at once. A button with an empty list is plain, and
  // its clicked signal is wired separately.
  auto makeButton = [this](const char* name, const char* hint, QStyle::StandardPixmap icon,
                           const QList<QAction*>& actions) {
    auto* b = new QToolButton(ui_->tlbMain);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setText(hint);
    b->setIcon(style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (!actions.isEmpty()) {
      auto* menu = new QMenu(b);
      menu->addActions(actions);
      b->setMenu(menu);
      b->setPopupMode(QToolButton::InstantPopup);
    }
    ui_->tlbMain->addWidget(b);
    return b;
  };
  ui_->actLogon->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
  ui_->actLogoff->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
  ui_->tlbMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnImport_ =
      makeButton("btnImport", "Import", QStyle::SP_ArrowRight,
                 {ui_->actTableToTable, ui_->actQueryToTable, ui_->actTablesToTable, ui_->actTablesToTables});
  btnQuery_ = makeButton("btnQuery", "Sql Query", QStyle::SP_FileDialogContentsView,
                         {ui_->actQuerySource, ui_->actQueryTarget});
  btnSession_ = makeButton("btnSession", "Open Session File", QStyle::SP_DialogOpenButton,
                           {ui_->actTableToTableSession, ui_->actQueryToTableSession,
                            ui_->actTablesToTableSession, ui_->actTablesToTablesSession});
  btnTask_ = makeButton("btnTask", "Select Task", QStyle::SP_FileDialogListView, {});
  connect(btnTask_, &QToolButton::clicked, this, [this] { ShowStartDialog(); });
}

void TMainForm::BindActions() {
  auto on = [this](QAction* a, std::function<void()> f) {
    connect(a, &QAction::triggered, this, std::move(f));
  };
  on(ui_->actTableToTable, [this] { RunWizard(TTaskKind::TableToTable); });
  on(ui_->actQueryToTable, [this] { RunWizard(TTaskKind::QueryToTable); });
  on(ui_->actTablesToTable, [this] { RunWizard(TTaskKind::TableSetToTable); });
  on(ui_->actTablesToTables, [this] { RunWizard(TTaskKind::TableSetToTableSet); });
  on(ui_->actTableToTableSession, [this] { RunSessionCommand(TTaskKind::TableToTable); });
  on(ui_->actQueryToTableSession, [this] { RunSessionCommand(TTaskKind::QueryToTable); });
  on(ui_->actTablesToTableSession, [this] { RunSessionCommand(TTaskKind::TableSetToTable); });
  on(ui_->actTablesToTablesSession, [this] { RunSessionCommand(TTaskKind::TableSetToTableSet); });
  on(ui_->actQuerySource, [this] { OpenSqlQuery(true); });
  on(ui_->actQueryTarget, [this] { OpenSqlQuery(false); });
  on(ui_->actOpenSourceSql, [this] { OpenSqlFile(true); });
  on(ui_->actOpenTargetSql, [this] { OpenSqlFile(false); });
  on(ui_->actSourceViewTableData, [this] { ViewData(true); });
  on(ui_->actTargetViewTableData, [this] { ViewData(false); });
  // Added to the window itself, so their shortcuts work anywhere in it.
  addAction(ui_->actSourceViewTableData);
  addAction(ui_->actTargetViewTableData);
  on(ui_->actCreateBatchFile, [this] { CreateBatchFile(); });
  on(ui_->actScheduledTasks, [this] { ShowScheduledRuns(this); });
  // "Create && Schedule Task" of the batch file dialog: the window with a
  // run proposed for the batch file just written.
  TBatchFileDialog::OnScheduleTask = [](QWidget* parent, const std::string& batchFile) {
    auto* dlg = qobject_cast<TBatchFileDialog*>(parent);
    ScheduleBatchFile(parent, dlg ? dlg->State().edtSessionFile : std::string(),
                      dlg ? dlg->State().edtLogFile : std::string(), batchFile);
  };
  // The configuration the factories' kinds were made with.
  const TDBObjectFactory* any = source_ ? source_ : (targets_.empty() ? nullptr : targets_.front());
  updateReminder_ =
      new TUpdateReminder(any ? any->GetKind().Config() : DefaultAppConfig(), TRegistryStore::User(), this);
  on(ui_->actCheckUpdate, [this] { updateReminder_->CheckNow(); });
  on(ui_->actHomepage, [this] { Dialogs().Message(this, uimsg::kNotAvailable, TMessageKind::Information); });
  on(ui_->actSupportEmail,
     [this] { Dialogs().Message(this, uimsg::kNotAvailable, TMessageKind::Information); });
  on(ui_->actLogon, [this] { Logon(); });
  on(ui_->actLogoff, [this] { Logoff(); });
  on(ui_->actExit, [this] { close(); });
  on(ui_->actDatabaseInformation, [this] { ShowDatabaseInformation(); });
  on(ui_->actAbout, [this] {
    TAboutDlg about(this);
    about.exec();
  });
  on(ui_->actHelpContent, [] { OpenHelpTopic("index"); });
  on(ui_->actShowLog, [this] {
    TDBInfoDlg log(this);
    // The dialog title is the menu caption without its mnemonic mark.
    log.setWindowTitle(Shown(ui_->actShowLog->text()));
    log.SetText(ToQString(TDebugHelper::GetLogText()));
    log.exec();
  });
  on(ui_->actRunLogs, [this] {
    TLogViewerDlg logs(this);
    logs.Fill();
    logs.exec();
  });
  on(ui_->actOpenExceptionFile, [] {
    try {
      OpenLocalFile(ToQString(GetExceptionLogPath(GetAppName())));
    } catch (const std::exception& e) {
      // A failure to find or open the exception log is only logged.
      GlobalLogger().Error(uimsg::kExceptionLogNotOpened + std::string(e.what()));
    }
  });
  on(ui_->actWindowArrange, [this] { ui_->mdiMain->tileSubWindows(); });
  on(ui_->actWindowCascade, [this] { ui_->mdiMain->cascadeSubWindows(); });
  on(ui_->actWindowClose, [this] { ui_->mdiMain->closeActiveSubWindow(); });
  on(ui_->actWindowMinimizeAll, [this] {
    for (QMdiSubWindow* w : ui_->mdiMain->subWindowList()) w->showMinimized();
  });
  on(ui_->actWindowTileHorizontal, [this] { ui_->mdiMain->tileSubWindows(); });
  on(ui_->actWindowTileVertical, [this] { ui_->mdiMain->tileSubWindows(); });
}

void TMainForm::SetLoggedOn(bool on) {
  // The logon action is on exactly when logged off. The commands listed below and the four toolbar
  // buttons are on only when logged on; the rest are left as they are.
  loggedOn_ = on;
  ui_->actLogon->setEnabled(!on);
  for (QAction* a : {ui_->actLogoff, ui_->actTableToTable, ui_->actQueryToTable, ui_->actTablesToTable,
                     ui_->actTablesToTables, ui_->actTableToTableSession, ui_->actQueryToTableSession,
                     ui_->actTablesToTableSession, ui_->actTablesToTablesSession, ui_->actQuerySource,
                     ui_->actQueryTarget, ui_->actOpenSourceSql, ui_->actOpenTargetSql,
                     ui_->actCreateBatchFile, ui_->actSourceViewTableData, ui_->actTargetViewTableData})
    a->setEnabled(on);
  for (QToolButton* b : {btnImport_, btnQuery_, btnSession_, btnTask_}) b->setEnabled(on);
  ui_->mnuOpenSession->setEnabled(on);
}

bool TMainForm::Logon() {
  // If the logon form is cancelled or fails, nothing here changes.
  if (!logonForm_->Execute()) return false;
  // The target chosen in the logon form replaces target_ before the trees and the title use it.
  target_ = logonForm_->Target();
  SetLoggedOn(true);
  sourceView_->Prepare(source_);
  ui_->pgcObjects->setTabText(0, ProviderOf(source_) + uimsg::kSourcePageSuffix);
  targetView_->Prepare(target_);
  ui_->pgcObjects->setTabText(1, ProviderOf(target_) + uimsg::kTargetPageSuffix);
  auto description = [](TDBObjectFactory* f) {
    return f->GetDictionary() ? ToQString(f->GetDictionary()->GetConnectionKey()) : QString();
  };
  setWindowTitle(uimsg::kTitleLoggedOnHead + ProviderOf(source_) + ": " + description(source_) +
                 uimsg::kTitleTargetPart + ProviderOf(target_) + ": " + description(target_));
  return true;
}

bool TMainForm::StopRunningThen(std::function<void()> action) {
  bool running = false;
  // Every running SQL form is cancelled, and its Idle signal is connected once (UniqueConnection),
  // so repeated calls do not stack connections.
  for (TSqlForm* form : findChildren<TSqlForm*>()) {
    if (!form->IsRunning()) continue;
    running = true;
    connect(form, &TSqlForm::Idle, this, &TMainForm::ChildWorkEnded, Qt::UniqueConnection);
    form->Cancel();
  }
  // Only the latest action is kept. A false return means nothing was running, and the caller goes
  // on at once.
  if (running) afterStop_ = std::move(action);
  return running;
}

void TMainForm::ChildWorkEnded() {
  for (TSqlForm* form : findChildren<TSqlForm*>())
    if (form->IsRunning()) return;
  if (!afterStop_) return;
  // Runs from the outer event loop, after the stopped call has unwound.
  QTimer::singleShot(0, this, [this, action = std::move(afterStop_)] { action(); });
  // The action was moved into the timer's lambda. Clearing afterStop_ makes later Idle signals do
  // nothing.
  afterStop_ = nullptr;
}

void TMainForm::CheckStopSignal() {
  const int signal = StopSignal();
  // 0 means no stop was asked for.
  if (signal == 0) return;
  bool busy = false;
  for (TConvertWizard* wizard : findChildren<TConvertWizard*>()) {
    if (!wizard->Running()) continue;
    busy = true;
    // Running wizards are asked to stop only on the first check after the signal. SQL forms are
    // cancelled on every check while they run.
    if (!signalSeen_) wizard->Stop();
  }
  for (TSqlForm* form : findChildren<TSqlForm*>()) {
    if (!form->IsRunning()) continue;
    busy = true;
    form->Cancel();
  }
  signalSeen_ = true;
  if (busy) return;  // looked at again on the next check
  close();
  // Every event loop ends (an open wizard or dialog too), then the run.
  // Without one running there is nothing to end (and an exit now would
  // end every loop started later at once).
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(128 + signal);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // While SQL work runs, the close is refused and tried again once every window is idle.
  if (StopRunningThen([this] { close(); })) {
    event->ignore();
    return;
  }
  for (QMdiSubWindow* sub : ui_->mdiMain->subWindowList()) {
    // Sub-windows are closed one by one. When one refuses, those already closed stay closed and
    // the main window stays open.
    if (sub->close()) continue;
    // A window whose edits could not be written stays, saying why.
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void TMainForm::Logoff() {
  // Logoff repeats itself once the running SQL work has stopped.
  if (StopRunningThen([this] { Logoff(); })) return;
  source_->GetLogon()->Disconnect();
  for (TDBObjectFactory* t : targets_) t->GetLogon()->Disconnect();
  // If a side is still connected afterwards, the window stays logged on.
  if (Connected(source_) || Connected(target_)) return;
  SetLoggedOn(false);
  // Child windows are closed before the trees are cleared.
  ui_->mdiMain->closeAllSubWindows();
  sourceView_->Clear();
  targetView_->Clear();
  ui_->pgcObjects->setTabText(0, uimsg::kSourcePage);
  ui_->pgcObjects->setTabText(1, uimsg::kTargetPage);
  setWindowTitle(uimsg::kTitleNotLoggedOn);
}

void TMainForm::CreateBatchFile() {
  const QString filter = QString(uimsg::kTableSessionFilter) + ";;" + uimsg::kQuerySessionFilter + ";;" +
                         uimsg::kSimilarSessionFilter + ";;" + uimsg::kAllSessionFilter;
  const QString file = Dialogs().OpenFile(this, Shown(ui_->actCreateBatchFile->text()), filter, QString());
  if (file.isEmpty()) return;
  // The batch file runs with the logons of the two sides.
  auto option = [](TDBObjectFactory* f) { return f && f->GetLogon() ? f->GetLogon()->GetLogonOption() : nullptr; };
  TLogonBatchFileCreator creator;
  creator.SourceLogonOption = option(source_);
  creator.DestLogonOption = option(target_);
  ShowBatchFileCreator(this, creator, ToStdString(file));
}

void TMainForm::FirstShow() {
  // The update check (when configured and due) runs beside the logon.
  updateReminder_->StartIfDue();
  // Logon is offered when either side is not connected yet.
  if (!Connected(source_) || !Connected(target_)) Logon();
  // The start dialog appears only once per window, unless the user turned it off.
  if (Connected(source_) && Connected(target_) && !NotShowLaunch && !startShown_) ShowStartDialog();
}

void TMainForm::ShowStartDialog() {
  // startShown_ is set before the dialog runs, so FirstShow never opens it a second time.
  startShown_ = true;
  TStartTaskDlg dialog(this);
  dialog.RunWizard = [this](TTaskKind k) { RunWizard(k); };
  dialog.RunSessionCommand = [this](TTaskKind k) { RunSessionCommand(k); };
  dialog.OpenSessionFile = [this](TTaskKind k, const QString& f) { OpenSessionFile(k, f); };
  dialog.NotShowLaunch = NotShowLaunch;
  dialog.Fill();
  // With OnStartDialog set, the hook receives the filled dialog instead of exec.
  if (OnStartDialog)
    OnStartDialog(dialog);
  else
    dialog.exec();
  // The dialog's checkbox is carried back into NotShowLaunch.
  NotShowLaunch = dialog.NotShowLaunch;
}

void TMainForm::RunWizard(TTaskKind kind) { OpenWizard(kind, {}); }

TWizardHost* TMainForm::WizardHost() const { return wizardHost_.get(); }

void TMainForm::OpenWizard(TTaskKind kind, const std::string& sessionFile) {
  // The array is indexed by the kind's integer value, so its order has to follow TTaskKind.
  static const char* const kTypes[] = {"TableToTable", "QueryToTable", "TableSetToTableSet", "TableSetToTable"};
  const std::string type = kTypes[static_cast<int>(kind)];
  // OnWizard, when set, replaces the wizard run entirely, and the tree is not refreshed.
  if (OnWizard) {
    OnWizard(type, sessionFile);
    return;
  }
  const TSessionSides sides = OnSessionSides ? OnSessionSides() : TSessionSides{};
  // An empty session file starts a new wizard of the type; otherwise the wizard opens that file.
  if (sessionFile.empty())
    RunConvertWizard(this, type, sides, wizardHost_.get());
  else
    RunConvertWizardForFile(this, sessionFile, sides, wizardHost_.get());
  // Tables the wizard created show in the target tree.
  if (targetView_) targetView_->RefreshAction()->trigger();
}

void TMainForm::RunSessionCommand(TTaskKind kind) {
  const QString file =
      Dialogs().OpenFile(this, Shown(ui_->mnuOpenSession->title()), SessionFilter(kind), QString());
  if (!file.isEmpty()) OpenSessionFile(kind, file);
}

void TMainForm::OpenSessionFile(TTaskKind kind, const QString& file) { OpenWizard(kind, ToStdString(file)); }

QString TMainForm::SideTitle(bool source) const {
  // For example, the source prefix, then the source's provider name, then ":".
  return (source ? uimsg::kSourcePrefix : uimsg::kTargetPrefix) + ProviderOf(source ? source_ : target_) +
         ":";
}

void TMainForm::OpenSqlQuery(bool source) {
  TDBObjectFactory* f = source ? source_ : target_;
  // A side without a factory opens nothing.
  if (!f) return;
  AddChildWindow(CreateSqlWindow(ui_->mdiMain, *f, QString(), QString(), false),
                 SideTitle(source) + uimsg::kQueryTitleTail);
}

void TMainForm::OpenSqlFile(bool source) {
  TDBObjectFactory* f = source ? source_ : target_;
  if (!f) return;
  const QString file =
      Dialogs().OpenFile(this, Shown(source ? ui_->actOpenSourceSql->text() : ui_->actOpenTargetSql->text()),
                         uimsg::kSqlFileFilter, QString());
  if (file.isEmpty()) return;
  QFile in(file);
  // A file that cannot be opened is reported with the reason and its path.
  if (!in.open(QIODevice::ReadOnly)) {
    Dialogs().Message(this, in.errorString() + ": " + file, TMessageKind::Error);
    return;
  }
  // The file is read as UTF-8.
  const QString text = QString::fromUtf8(in.readAll());
  AddChildWindow(CreateSqlWindow(ui_->mdiMain, *f, text, file, false),
                 SideTitle(source) + " " + QFileInfo(file).fileName());
}

void TMainForm::ViewData(bool source) {
  TDBObjectView* view = source ? sourceView_ : targetView_;
  TDBObjectFactory* f = view->Factory();
  // Without a factory or a dictionary, for example before logon, nothing happens.
  if (!f || !f->GetDictionary()) return;
  const QString object = view->SelectedObject();
  if (object.isEmpty()) {
    Dialogs().Message(
        this, uimsg::kPleaseSelectTableOrViewHead + ProviderOf(f) + uimsg::kPleaseSelectTableOrViewTail,
        TMessageKind::Information);
    return;
  }
  QString sql;
  try {
    // The dictionary builds the select-all statement. If it throws, the error is shown and no
    // window opens.
    sql = ToQString(f->GetDictionary()->GetSelectAllSql(ToStdString(view->Schema()), ToStdString(object)));
  } catch (const std::exception& e) {
    Dialogs().Message(this, ToQString(e.what()), TMessageKind::Error);
    return;
  }
  AddChildWindow(CreateSqlWindow(ui_->mdiMain, *f, sql, QString(), true), SideTitle(source) + " " + sql);
}

QString TMainForm::DatabaseInformationText() const {
  QString text;
  auto side = [&text](const char* heading, TDBObjectFactory* f) {
    // Sides that are not connected are left out of the text.
    if (!Connected(f)) return;
    QString version;
    try {
      version = ToQString(f->GetConnection()->ServerVersion());
    } catch (const std::exception& e) {
      // The information window shows why the version is missing.
      version = ToQString(e.what());
    }
    // Lines end in CR LF, and each side ends with an empty line.
    text += QString(heading) + "\r\nDB Type: " + ToQString(f->GetDBType()) + "\r\nVersion: " + version +
            "\r\n\r\n";
  };
  side(uimsg::kDBInfoSource, source_);
  side(uimsg::kDBInfoTarget, target_);
  return text;
}

void TMainForm::ShowDatabaseInformation() {
  TDBInfoDlg dialog(this);
  dialog.SetText(DatabaseInformationText());
  dialog.exec();
}

// ---- child windows and the tab strip

QMdiSubWindow* TMainForm::AddChildWindow(QWidget* window, const QString& title) {
  // A null window means creating it failed. The error is shown and null is returned.
  if (!window) {
    Dialogs().Message(this, QString(uimsg::kSystemErrorText) + uimsg::kSupportAddress, TMessageKind::Error);
    return nullptr;
  }
  // Closing deletes both the widget and its sub-window. The destroyed signal then removes the tab.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(title);
  QMdiSubWindow* sub = ui_->mdiMain->addSubWindow(window);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle(title);
  connect(sub, &QObject::destroyed, this, [this](QObject* o) { SubWindowDestroyed(o); });
  // DDL run in an SQL window reloads the tree of its connection and the
  // completion names of the other SQL windows on it.
  if (auto* sql = qobject_cast<TSqlForm*>(window))
    connect(sql, &TSqlForm::SchemaChanged, this, [this, sql] {
      for (TDBObjectView* view : {sourceView_, targetView_})
        if (view && view->Factory() && view->Factory()->GetConnection() == sql->Connection() && !view->IsLoading())
          view->LoadObjects();
      for (TSqlForm* other : findChildren<TSqlForm*>())
        if (other != sql && other->Connection() == sql->Connection()) other->ReloadCompletions();
    });
  const int index = tabBar_->addTab(title);
  // The tab stores the sub-window's address. TabOf and SubWindowDestroyed compare addresses only;
  // TabChosen uses it only after checking the window list.
  tabBar_->setTabData(index, QVariant::fromValue(static_cast<void*>(sub)));
  tabBar_->show();
  sub->showMaximized();
  // Making the new tab current also activates its window through TabChosen.
  tabBar_->setCurrentIndex(index);
  ui_->mdiMain->setActiveSubWindow(sub);
  return sub;
}

QList<QMdiSubWindow*> TMainForm::ChildWindows() const { return ui_->mdiMain->subWindowList(); }

int TMainForm::TabOf(QMdiSubWindow* window) const {
  for (int i = 0; i < tabBar_->count(); ++i)
    if (tabBar_->tabData(i).value<void*>() == static_cast<void*>(window)) return i;
  // Returns -1 when no tab holds the window.
  return -1;
}

void TMainForm::TabChosen(int index) {
  if (index < 0) return;
  auto* sub = static_cast<QMdiSubWindow*>(tabBar_->tabData(index).value<void*>());
  // The list check skips a sub-window that has already left the document area.
  if (sub && ui_->mdiMain->subWindowList().contains(sub)) ui_->mdiMain->setActiveSubWindow(sub);
}

void TMainForm::SubWindowDestroyed(QObject* window) {
  int index = -1;
  for (int i = 0; i < tabBar_->count(); ++i)
    if (tabBar_->tabData(i).value<void*>() == static_cast<void*>(window)) index = i;
  if (index < 0) return;
  // Example with tabs A, B, C: removing B (index 1) gives next 0, so A. Removing A (index 0) gives
  // next 2, which becomes 1 after removal, so C.
  const int count = tabBar_->count();
  // The tab before it becomes active, or the last one when it was the first.
  const int next = index > 0 ? index - 1 : count - 1;
  {
    // Blocking keeps removeTab from choosing a tab by itself. The choice is made below,
    // explicitly.
    const QSignalBlocker block(tabBar_);
    tabBar_->removeTab(index);
  }
  if (tabBar_->count() == 0) {
    tabBar_->hide();
    return;
  }
  // next is larger than index only when the first tab was removed, and removal moved everything
  // down by one.
  const int target = next > index ? next - 1 : next;
  tabBar_->setCurrentIndex(target);
  TabChosen(target);
}

void TMainForm::CloseTab(int index) {
  if (index < 0 || index >= tabBar_->count()) return;
  auto* sub = static_cast<QMdiSubWindow*>(tabBar_->tabData(index).value<void*>());
  // The sub-window may refuse to close. Its tab then stays, because tabs go only when a sub-window
  // is destroyed.
  if (sub) sub->close();
}

void TMainForm::RenameTab(int index) {
  if (index < 0 || index >= tabBar_->count()) return;
  QString name = tabBar_->tabText(index);
  // A cancelled dialog or a blank name leaves the tab unchanged.
  if (!Dialogs().AskValue(this, uimsg::kRenameTabTitle, uimsg::kRenameTabPrompt, name)) return;
  name = name.trimmed();
  if (name.isEmpty()) return;
  tabBar_->setTabText(index, name);
  auto* sub = static_cast<QMdiSubWindow*>(tabBar_->tabData(index).value<void*>());
  if (sub) {
    // The sub-window and its widget get the new title too, so they keep matching the tab.
    sub->setWindowTitle(name);
    if (sub->widget()) sub->widget()->setWindowTitle(name);
  }
}

}  // namespace qm
