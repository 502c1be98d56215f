/*
 * Logon forms for each database kind, plus the help and file openers. TLogonFormBase runs each
 * connect on a worker thread that calls the logon's ConnectFromDialog, while ConnectClicked waits
 * in a nested event loop. The worker queues JobEnded, which joins it and then either wakes the
 * waiting loop or, after CancelConnect, tidies up and closes a connection that opened anyway. job_
 * is the state shared with the worker and lives until that join, so no second connect starts
 * before then. TSqliteLogonForm and TOracleLogonForm supply validation, the copies between
 * controls and logon options, and error hints. SetConnection comes first, because it fills their
 * controls.
 */
#include "ui/LogonForms.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <atomic>
#include <charconv>
#include <chrono>
#include <exception>
#include <thread>

#include "db/DBLogon.h"
#include "db/LogonOption.h"
#include "kinds/oracle/OracleClient.h"
#include "kinds/oracle/OracleDBLogonOption.h"
#include "kinds/sqlite/SqliteDBLogonOption.h"
#include "kinds/sqlite/SqliteLogonConnect.h"
#include "log/Log.h"
#include "platform/AsciiText.h"
#include "platform/RegistryStore.h"
#include "platform/TextUtil.h"
#include "base/DBKind.h"
#include "ui/KeepAlive.h"
#include "ui/UiMessages.h"
#include "ui_OracleLogonForm.h"
#include "ui_SqliteLogonForm.h"
#include "access/UniConnection.h"
#include "wizard/Dialogs.h"
#include "wizard/QtText.h"

namespace qm {

namespace {
// Replaced through SetHelpOpener and SetFileOpener. While empty, help and files open the default
// way below.
std::function<void(const QString&)> g_helpOpener;
std::function<void(const QString&)> g_fileOpener;

// The port as a whole number, or Oracle's default when it is not one.
int PortOrDefault(const std::string& text) {
  // Worked cases: " 1522 " trims to "1522" and gives 1522. "15x" stops parsing before the end and
  // gives the default. "" gives the default. "99999" overflows int parsing with an error code and
  // also gives the default.
  const std::string t = Trim(text);
  int port = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), port);
  return ec == std::errc() && end == t.data() + t.size() && !t.empty() ? port : 1521;
}
}  // namespace

void RegisterLogonForms() {
  // Any kind not listed here gets a null form from the factory.
  TDBLogon::SetLogonFormFactory([](const std::string& kind) -> std::unique_ptr<TDBLogonForm> {
    if (kind == kSqliteKind) return std::make_unique<TSqliteLogonForm>();
    if (kind == kOracleKind) return std::make_unique<TOracleLogonForm>();
    return nullptr;
  });
}

void SetHelpOpener(std::function<void(const QString&)> opener) { g_helpOpener = std::move(opener); }

void SetFileOpener(std::function<void(const QString&)> opener) { g_fileOpener = std::move(opener); }

void OpenLocalFile(const QString& path) {
  // An installed opener takes over completely; the desktop is not asked.
  if (g_fileOpener) {
    g_fileOpener(path);
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void OpenHelpTopic(const QString& topic) {
  if (g_helpOpener) {
    g_helpOpener(topic);
    return;
  }
  // The manual is the README of the installed documentation (beside the
  // program's prefix, or the system's), else the source tree's when the
  // program runs from a build.
  const QString dir = QCoreApplication::applicationDirPath();
  // Candidates are tried in order: beside the program's prefix, then the system documentation
  // folder, then the source tree. The first file that exists is opened.
  const QString installed = QStringLiteral("/usr/share/doc/quernmill/") + uimsg::kHelpFile;
  for (const QString& candidate : {dir + "/../share/doc/quernmill/" + uimsg::kHelpFile, installed,
                                   QStringLiteral(QM_SOURCE_TREE "/") + uimsg::kHelpFile}) {
    if (QFileInfo::exists(candidate)) {
      OpenLocalFile(QFileInfo(candidate).absoluteFilePath());
      return;
    }
  }
  // When no manual is found, the user is told the system path where it was expected.
  GlobalLogger().Info("No manual found for help topic " + ToStdString(topic));
  Dialogs().Message(QApplication::activeWindow(), uimsg::kNoManualHead + installed + ".",
                    TMessageKind::Information);
}

// ---- TLogonFormBase

struct TLogonFormBase::TConnectJob {
  // The worker runs the logon's ConnectFromDialog. It is joined, by JobEnded or the destructor,
  // before the job is released.
  std::thread Thread;
  std::atomic<bool> Finished{false};  // the work is over (set by the worker)
  bool Joined = false;                // window thread only, as below
  bool Stopped = false;               // CancelConnect gave up waiting
  std::exception_ptr Error;           // read after the join
};

TLogonFormBase::TLogonFormBase(QWidget* parent) : QWidget(parent) {}

TLogonFormBase::~TLogonFormBase() {
  // With no job, nothing is running: any connect that ran has already been joined.
  if (!job_) return;
  if (!job_->Joined) {
    // The program ends while a connect runs: it is interrupted (again now
    // and then, should the first request come before the call it must
    // stop) and joined; detaching it would leave it on a connection that
    // goes away with the logon.
    for (int turn = 0; !job_->Finished; ++turn) {
      // Sleeping 10 ms per turn, the interrupt is repeated every 20 turns, so about every 200 ms,
      // until the worker sets Finished. Without a connection the loop only waits.
      if (turn % 20 == 0 && Connection) Connection->Interrupt();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Finished is set just before the worker queues JobEnded, so this join waits at most for that
    // last step.
    job_->Thread.join();
  }
  job_.reset();
}

void TLogonFormBase::SetConnection(TUniConnection* connection) {
  TDBLogonForm::SetConnection(connection);
  // InitControls, such as filling the recent logons, needs the connection and options that were
  // just set.
  InitControls();
}

QString TLogonFormBase::ProviderName() const {
  return Connection ? ToQString(Connection->ProviderName) : QString();
}

void TLogonFormBase::ApplyUseMode(TFormUseMode mode) {
  // The controls are found by object name. A form without them keeps null pointers, and each use
  // below checks for null.
  lblConnect_ = findChild<QLabel*>("lblConnect");
  btnConnect_ = findChild<QPushButton*>("btnConnect");
  btnHelp_ = findChild<QPushButton*>("btnHelp");
  // The qmWired property guards the connection, so a second ApplyUseMode does not connect the
  // click twice. Without it, one click would start two connects.
  if (btnConnect_ && !btnConnect_->property("qmWired").toBool()) {
    btnConnect_->setProperty("qmWired", true);
    connect(btnConnect_, &QPushButton::clicked, this, [this] { ConnectClicked(); });
  }
  if (btnHelp_ && !btnHelp_->property("qmWired").toBool()) {
    btnHelp_->setProperty("qmWired", true);
    connect(btnHelp_, &QPushButton::clicked, this, [this] {
      OpenHelpTopic(ProviderName().toLower() + uimsg::kHelpTopicTail);
    });
  }
  mode_ = mode;
  // The switch-logon mode hides the status label and both buttons. Every other mode shows them.
  const bool hidden = mode == TFormUseMode::fumSwitchLogon;
  for (QWidget* w : {static_cast<QWidget*>(lblConnect_), static_cast<QWidget*>(btnConnect_),
                     static_cast<QWidget*>(btnHelp_)})
    if (w) w->setVisible(!hidden);
  if (btnConnect_) {
    if (mode == TFormUseMode::fumConfig) {
      btnConnect_->setText(uimsg::kTestConnection);
      btnConnect_->setMinimumWidth(btnConnect_->sizeHint().width() + 16);
    } else {
      btnConnect_->setText(uimsg::kConnect);
    }
  }
  if (mode == TFormUseMode::fumSingleLogon) setWindowTitle(uimsg::kSingleLogonCaption);
  // The configuration mode starts with an empty status; the logon modes start with "not
  // connected".
  SetStatus(mode == TFormUseMode::fumConfig ? QString() : QString(uimsg::kNotConnected), nullptr);
}

void TLogonFormBase::SetStatus(const QString& text, const char* color) {
  // SetStatus may be called before ApplyUseMode, so it looks the label up itself. Without a label
  // the status is dropped.
  if (!lblConnect_) lblConnect_ = findChild<QLabel*>("lblConnect");
  if (!lblConnect_) return;
  lblConnect_->setText(text);
  // A null color clears the style. "green" becomes the sheet "color: green;".
  lblConnect_->setStyleSheet(color ? QString("color: %1;").arg(color) : QString());
}

void TLogonFormBase::ShowState() {
  // A stopped connect still winding down owns the connection.
  const bool connected = !job_ && Connection && Connection->Connected();
  // In configuration mode success reads as a test result; in the logon modes it reads as
  // "connected".
  if (connected)
    SetStatus(mode_ == TFormUseMode::fumConfig ? uimsg::kSuccessful : uimsg::kConnected, "green");
  else
    SetStatus(mode_ == TFormUseMode::fumConfig ? QString() : QString(uimsg::kNotConnected), nullptr);
}

// The return value is always false, so a validator can end with return Invalid(...).
bool TLogonFormBase::Invalid(QWidget* control, const char* message) {
  Dialogs().Message(this, message, TMessageKind::Warning);
  if (control) control->setFocus();
  return false;
}

bool TLogonFormBase::ConnectClicked() {
  // connecting_ is true while the nested loop below runs, so a second click during it does
  // nothing. job_ also blocks a new connect after a stop, until the old worker has been joined.
  if (connecting_ || job_ || !Logon || !Connection) return false;
  if (!ValidateControls()) return false;
  SetStatus(uimsg::kConnecting, nullptr);
  // Repainting now shows "Connecting" before anything else runs.
  if (lblConnect_) lblConnect_->repaint();
  QApplication::setOverrideCursor(Qt::BusyCursor);
  connecting_ = true;
  // A stop from an earlier connect must not count for this one.
  cancelRequested_ = false;
  emit connectingChanged(true);
  std::string error;
  try {
    // The subclass hooks and the copy of the controls into the options run here, on the window
    // thread, before the worker starts.
    BeforeConnect();
    ControlsToOptions();
    TDBLogon* logon = Logon;
    // The logon and the step are copied into the worker's lambda. The step is made now, so for
    // SQLite it holds the createFile_ of this validation.
    const auto step = ConnectStep();
    job_ = std::make_unique<TConnectJob>();
    TConnectJob* job = job_.get();
    // Every exception of the connect is stored in job->Error for the window thread, and Finished
    // is set before JobEnded is queued.
    auto work = [this, job, logon, step] {
      try {
        logon->ConnectFromDialog(step);
      } catch (...) {
        job->Error = std::current_exception();
      }
      job->Finished = true;
      // Queued: handled on the window thread; dropped with this form, whose
      // destructor joins first.
      QMetaObject::invokeMethod(this, [this] { JobEnded(); }, Qt::QueuedConnection);
    };
    try {
      // If the thread cannot start, its exception reaches the outer catch as a connect error. job_
      // is released first, because no worker will ever end it.
      job->Thread = std::thread(work);
    } catch (...) {
      job_.reset();  // no worker: nothing to wait for
      throw;
    }
    // The window keeps handling events in this loop until JobEnded or CancelConnect quits it.
    QEventLoop loop;
    waitLoop_ = &loop;
    loop.exec();
    waitLoop_ = nullptr;
    // The loop also ends when the program quits: the connect is stopped.
    if (!cancelRequested_ && !(job_ && job_->Joined)) CancelConnect();
    // Without a stop, JobEnded has already joined the worker, so reading Error here does not race
    // with it.
    if (!cancelRequested_) {
      const std::exception_ptr failure = job_->Error;
      job_.reset();
      if (failure) std::rethrow_exception(failure);
      // Only a connect that succeeded and was not stopped is remembered under the role.
      if (Connection->Connected()) Logon->RememberDialogLogon(role_);
    }
  } catch (const std::exception& e) {
    // The message gets the kind's hint appended, for example the SQLite file name.
    error = std::string(e.what()) + GetErrorHint();
  }
  // The cursor and connecting_ are reset on every path that reaches here, whether it succeeded,
  // failed or was stopped.
  QApplication::restoreOverrideCursor();
  connecting_ = false;
  emit connectingChanged(false);
  if (cancelRequested_) {
    // The worker may still run: no second connect until it ended.
    if (btnConnect_ && job_) btnConnect_->setEnabled(false);
    // FinishStoppedJob enables the button again once the stopped worker has been joined.
    SetStatus(uimsg::kNotConnected, nullptr);
    emit stateChanged();
    return false;
  }
  if (!error.empty()) {
    SetStatus(uimsg::kCannotConnect, "red");
    GlobalLogger().Error(error);
    Dialogs().Message(this, ToQString(error), TMessageKind::Error);
    emit stateChanged();
    return false;
  }
  ShowState();
  emit stateChanged();
  const bool connected = Connection->Connected();
  // In single-logon mode a successful connect also closes the form's window.
  if (connected && mode_ == TFormUseMode::fumSingleLogon) window()->close();
  return connected;
}

void TLogonFormBase::CancelConnect() {
  // Acts only while ConnectClicked waits, and only once for each job.
  if (!connecting_ || !job_ || job_->Joined || job_->Stopped) return;
  job_->Stopped = true;
  cancelRequested_ = true;
  // The interrupt is sent from the window thread, so the worker's call can return sooner. The
  // worker still owns the connection until it is joined.
  Connection->Interrupt();
  SetStatus(uimsg::kNotConnected, nullptr);
  // Quitting the loop lets ConnectClicked return false at once, while job_ stays until JobEnded.
  if (waitLoop_) waitLoop_->quit();
}

void TLogonFormBase::JobEnded() {
  // A job that has already been joined is left alone, so a second queued call does nothing.
  if (!job_ || job_->Joined) return;
  // The join is short: the worker queued this call only after setting Finished.
  job_->Thread.join();
  job_->Joined = true;
  // A stopped job is tidied up here. Otherwise the waiting ConnectClicked reads the outcome and
  // releases the job.
  if (job_->Stopped)
    FinishStoppedJob();
  else if (waitLoop_)
    waitLoop_->quit();
}

void TLogonFormBase::FinishStoppedJob() {
  // The error of a stopped connect is only logged, not shown.
  const std::exception_ptr failure = job_->Error;
  job_.reset();
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      // Not shown: the user stopped this connect.
      GlobalLogger().Info(uimsg::kConnectStoppedLog + std::string(e.what()));
    }
  }
  if (Connection && Connection->Connected()) {
    // Connected after all, but nobody waits for it: closed again, and
    // nothing of it is remembered.
    GlobalLogger().Info(uimsg::kConnectStoppedOpenLog + Connection->ProviderName);
    // The logon closes the connection. The side stays not connected and nothing is remembered.
    Logon->Disconnect();
  }
  if (btnConnect_) btnConnect_->setEnabled(true);
  // While ConnectClicked is still unwinding (connecting_ is true), it sets the status itself
  // afterwards.
  if (!connecting_) ShowState();
  emit stateChanged();
}

void TLogonFormBase::BindRecentCombo(QComboBox* combo) {
  cbbRecent_ = combo;
  connect(combo, &QComboBox::activated, this, [this](int index) {
    // Choosing an entry loads that saved logon into the controls.
    if (index >= 0) LoadRecentLogon(cbbRecent_->itemText(index));
  });
}

void TLogonFormBase::LoadRecentLogon(const QString& name) {
  // Without logon options there is nothing to load.
  if (!LogonOption) return;
  try {
    LogonOption->LoadFromRegistry(ToStdString(name));
  } catch (const std::exception& e) {
    Dialogs().Message(this, ToQString(e.what()), TMessageKind::Error);
    return;
  }
  // The controls change only after a load that succeeded.
  OptionsToControls();
}

void TLogonFormBase::FillRecentLogons() {
  if (!cbbRecent_ || !LogonOption) return;
  std::vector<std::string> names;
  try {
    LogonOption->GetRecentLogons(names);
  } catch (const std::exception& e) {
    // The list stays empty; the logon itself works as before.
    GlobalLogger().Error(uimsg::kRecentLogonsUnreadable + std::string(e.what()));
  }
  cbbRecent_->clear();
  for (const auto& n : names) cbbRecent_->addItem(ToQString(n));
  if (names.empty()) return;  // the controls keep their start values
  const QString last = ToQString(LogonOption->GetLastLogon(role_));
  // The role's last logon is matched without regard to case. If it is missing or not listed, the
  // first entry is used. For example, with entries "a" and "B" and last logon "b", index 1 is
  // chosen.
  int index = last.isEmpty() ? -1 : cbbRecent_->findText(last, Qt::MatchFixedString);
  if (index < 0) index = 0;
  cbbRecent_->setCurrentIndex(index);
  // Chosen entries are loaded, so the controls show the selected logon straight away.
  LoadRecentLogon(cbbRecent_->itemText(index));
}

// ---- TSqliteLogonForm

TSqliteLogonForm::TSqliteLogonForm(QWidget* parent) : TLogonFormBase(parent), ui_(new Ui::TSqliteLogonForm) {
  ui_->setupUi(this);
  // The recent-databases combo is bound after setupUi has created it.
  BindRecentCombo(ui_->cbbRecentDatabases);
  connect(ui_->btnSqliteFile, &QToolButton::clicked, this, [this] { ChooseFile(); });
}

TSqliteLogonForm::~TSqliteLogonForm() = default;

// The form is the target side only when its role equals the destination role.
bool TSqliteLogonForm::IsTarget() const { return Role() == uimsg::kRoleDest; }

void TSqliteLogonForm::ChooseFile() {
  const QString folder = QFileInfo(ui_->edtSqliteFile->text()).absolutePath();
  const QString filter = QString(uimsg::kSqliteFileFilter) + ";;All files (*)";
  // A target may be a new file.
  const QString file = IsTarget() ? Dialogs().SaveFile(this, ui_->lblSqliteFile->text(), filter, folder)
                                  : Dialogs().OpenFile(this, ui_->lblSqliteFile->text(), filter, folder);
  // Cancelling the dialog returns an empty name, and the field keeps its text.
  if (!file.isEmpty()) ui_->edtSqliteFile->setText(file);
}

void TSqliteLogonForm::InitControls() { FillRecentLogons(); }

bool TSqliteLogonForm::ValidateControls() {
  // Reset on each validation, so an earlier agreement to create a file does not carry over.
  createFile_ = false;
  const QString file = ui_->edtSqliteFile->text();
  if (file.isEmpty()) return Invalid(ui_->edtSqliteFile, uimsg::kInputSqliteFile);
  // Only a missing target file asks for confirmation. Declining returns false with no message; a
  // missing source file is not checked here.
  if (IsTarget() && !QFileInfo::exists(file)) {
    if (!Dialogs().Confirm(this, uimsg::kCreateSqliteHead + file + uimsg::kCreateSqliteTail)) return false;
    createFile_ = true;
  }
  return true;
}

std::string TSqliteLogonForm::GetErrorHint() {
  return uimsg::kSqliteErrorHint + ToStdString(ui_->edtSqliteFile->text());
}

void TSqliteLogonForm::OptionsToControls() {
  auto* o = dynamic_cast<TSqliteDBLogonOption*>(LogonOption);
  if (!o) return;
  ui_->edtSqliteFile->setText(ToQString(o->Database));
  ui_->chkUseUnicode->setChecked(TextToBool(o->UseUnicode, false));
  ui_->edtPassword->setText(ToQString(o->Password));
  ui_->chkSavePassword->setChecked(o->SavePassword);
}

void TSqliteLogonForm::ControlsToOptions() {
  auto* o = dynamic_cast<TSqliteDBLogonOption*>(LogonOption);
  if (!o) return;
  o->Database = ToStdString(ui_->edtSqliteFile->text());
  o->Password = ToStdString(ui_->edtPassword->text());
  o->SavePassword = ui_->chkSavePassword->isChecked();
  // UseUnicode is stored as the text "True" or "False".
  o->UseUnicode = ui_->chkUseUnicode->isChecked() ? "True" : "False";
}

std::function<void(TUniConnection&)> TSqliteLogonForm::ConnectStep() {
  // create is captured by value from this validation. The worker then never reads createFile_.
  return [create = createFile_](TUniConnection& c) {
    // Creating is for this connect only: a later one of the same logon
    // never makes a file again.
    if (create) c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
    // The guard removes ForceCreateDatabase even when SqliteDialogConnect throws.
    struct TForget {
      TUniConnection& c;
      bool on;
      ~TForget() {
        if (on) c.SpecificOptions.Remove("ForceCreateDatabase");
      }
    } forget{c, create};
    SqliteDialogConnect(c);
  };
}

// ---- TOracleLogonForm

TOracleLogonForm::TOracleLogonForm(QWidget* parent) : TLogonFormBase(parent), ui_(new Ui::TOracleLogonForm) {
  ui_->setupUi(this);
  // The validators accept ports 0 to 65535 only. Each is owned by its edit and freed with it.
  ui_->edtPort->setValidator(new QIntValidator(0, 65535, ui_->edtPort));
  ui_->edtSSHPort->setValidator(new QIntValidator(0, 65535, ui_->edtSSHPort));
  BindRecentCombo(ui_->cbbRecentDatabases);
  connect(ui_->rbOciConnect, &QRadioButton::clicked, this, [this] { ProtocolChanged(); });
  connect(ui_->rbTcpConnect, &QRadioButton::clicked, this, [this] { ProtocolChanged(); });
  // This call sets the protocol's visibility before any options are loaded.
  ProtocolChanged();
}

TOracleLogonForm::~TOracleLogonForm() = default;

bool TOracleLogonForm::IsOciProtocol() const { return ui_->rbOciConnect->isChecked(); }

void TOracleLogonForm::FillAliases() {
  // The typed text is kept, because clear() below drops it.
  const QString typed = ui_->cbbAliases->currentText();
  std::vector<std::string> aliases;
  GetTnsAliases(aliases);
  ui_->cbbAliases->clear();
  for (const auto& a : aliases) ui_->cbbAliases->addItem(ToQString(a));
  // If the typed alias is not listed, the index becomes -1 and the next line puts the text back.
  ui_->cbbAliases->setCurrentIndex(ui_->cbbAliases->findText(typed, Qt::MatchFixedString));
  if (ui_->cbbAliases->currentIndex() < 0) ui_->cbbAliases->setEditText(typed);
}

void TOracleLogonForm::ProtocolChanged() {
  // TCP shows server, port and database. OCI shows the alias combo instead and reloads the
  // aliases.
  const bool tcp = !IsOciProtocol();
  for (QWidget* w : {static_cast<QWidget*>(ui_->lblServer), static_cast<QWidget*>(ui_->edtServer),
                     static_cast<QWidget*>(ui_->lblPort), static_cast<QWidget*>(ui_->edtPort),
                     static_cast<QWidget*>(ui_->edtDatabase)})
    w->setVisible(tcp);
  ui_->cbbAliases->setVisible(!tcp);
  if (!tcp) FillAliases();
}

void TOracleLogonForm::InitControls() {
  FillAliases();
  FillRecentLogons();
}

bool TOracleLogonForm::ValidateControls() {
  // Fields are checked in order, and the first empty one gets the focus.
  if (ui_->edtUsername->text().isEmpty()) return Invalid(ui_->edtUsername, uimsg::kInputUsername);
  if (ui_->edtPassword->text().isEmpty()) return Invalid(ui_->edtPassword, uimsg::kInputPassword);
  if (!IsOciProtocol()) {
    if (ui_->edtServer->text().isEmpty()) return Invalid(ui_->edtServer, uimsg::kInputServer);
    if (ui_->edtPort->text().isEmpty()) return Invalid(ui_->edtPort, uimsg::kInputPort);
    if (ui_->edtDatabase->text().isEmpty()) return Invalid(ui_->edtDatabase, uimsg::kInputDatabase);
  } else if (ui_->cbbAliases->currentText().isEmpty()) {
    return Invalid(ui_->cbbAliases, uimsg::kSelectDatabase);
  }
  // The SSH host and user are checked only when SSH is on, and blank text counts as empty.
  if (ui_->chkUseSSH->isChecked()) {
    if (ui_->edtSSHHost->text().trimmed().isEmpty()) return Invalid(ui_->edtSSHHost, uimsg::kInputSSHHost);
    if (ui_->edtSSHUserName->text().trimmed().isEmpty())
      return Invalid(ui_->edtSSHUserName, uimsg::kInputSSHUser);
  }
  return true;
}

std::string TOracleLogonForm::GetErrorHint() {
  // The hint is added only for OCI when GetOracleHome returns empty.
  if (IsOciProtocol() && GetOracleHome().empty()) return uimsg::kOciHint;
  return {};
}

void TOracleLogonForm::OptionsToControls() {
  auto* o = dynamic_cast<TOracleDBLogonOption*>(LogonOption);
  if (!o) return;
  ui_->edtUsername->setText(ToQString(o->Username));
  // Any protocol other than TCP, compared without case, selects OCI.
  const bool tcp = SameText(o->Protocol, uimsg::kTcpConnect);
  ui_->rbTcpConnect->setChecked(tcp);
  ui_->rbOciConnect->setChecked(!tcp);
  ui_->edtServer->setText(ToQString(o->Server));
  // The stored port goes through PortOrDefault, so text that is not a number shows the default.
  ui_->edtPort->setText(QString::number(PortOrDefault(o->Port)));
  ui_->edtPassword->setText(ToQString(o->Password));
  ui_->chkSavePassword->setChecked(o->SavePassword);
  // ProtocolChanged refills the aliases first, so the alias below is picked from the fresh list.
  ProtocolChanged();
  // An alias is selected only when Protocol equals kOciConnect exactly. A database that is not in
  // the list leaves the combo with no selection and empty text.
  if (o->Protocol == uimsg::kOciConnect) {
    const int index = ui_->cbbAliases->findText(ToQString(o->Database), Qt::MatchFixedString);
    ui_->cbbAliases->setCurrentIndex(index);
    if (index < 0) ui_->cbbAliases->setEditText(QString());
  } else {
    ui_->edtDatabase->setText(ToQString(o->Database));
  }
  const int mode = ui_->cbbConnectAs->findText(ToQString(o->Mode), Qt::MatchFixedString);
  // An unknown connect-as mode falls back to the first entry.
  ui_->cbbConnectAs->setCurrentIndex(mode < 0 ? 0 : mode);
  ui_->chkUseUnicode->setChecked(TextToBool(o->UseUnicode, false));
  ui_->chkUseSSH->setChecked(o->UseSSH);
  ui_->edtSSHHost->setText(ToQString(o->SSHOption.SSHHost));
  ui_->edtSSHPort->setText(QString::number(o->SSHOption.SSHPort));
  ui_->edtSSHUserName->setText(ToQString(o->SSHOption.SSHUserName));
  ui_->edtSSHPassword->setText(ToQString(o->SSHOption.SSHPassword));
  ui_->chkSSHSavePassword->setChecked(o->SSHOption.SSHSavePassword);
}

void TOracleLogonForm::ControlsToOptions() {
  auto* o = dynamic_cast<TOracleDBLogonOption*>(LogonOption);
  if (!o) return;
  o->Username = ToStdString(ui_->edtUsername->text());
  o->Password = ToStdString(ui_->edtPassword->text());
  o->SavePassword = ui_->chkSavePassword->isChecked();
  o->Protocol = IsOciProtocol() ? uimsg::kOciConnect : uimsg::kTcpConnect;
  o->Server = ToStdString(ui_->edtServer->text());
  // The port is stored as text, exactly as typed.
  o->Port = ToStdString(ui_->edtPort->text());
  o->Database = ToStdString(IsOciProtocol() ? ui_->cbbAliases->currentText() : ui_->edtDatabase->text());
  o->Mode = ToStdString(ui_->cbbConnectAs->currentText());
  o->UseUnicode = ui_->chkUseUnicode->isChecked() ? "True" : "False";
  o->UseSSH = ui_->chkUseSSH->isChecked();
  o->SSHOption.SSHHost = ToStdString(ui_->edtSSHHost->text().trimmed());
  // An empty SSH port becomes 22. Otherwise the validator keeps the text inside 0 to 65535.
  o->SSHOption.SSHPort = ui_->edtSSHPort->text().isEmpty() ? 22 : ui_->edtSSHPort->text().toInt();
  o->SSHOption.SSHUserName = ToStdString(ui_->edtSSHUserName->text().trimmed());
  o->SSHOption.SSHPassword = ToStdString(ui_->edtSSHPassword->text());
  o->SSHOption.SSHSavePassword = ui_->chkSSHSavePassword->isChecked();
}

}  // namespace qm
