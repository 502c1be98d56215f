#pragma once
// The logon dialogs of the database kinds (TSqliteLogonForm,
// TOracleLogonForm) over their common base, TLogonFormBase. Each belongs to
// its side's TDBLogon, which makes it through the factory the desktop
// installs and hands it the connection, the SSH connection and the logon
// options; it connects through that TDBLogon.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "db/DBLogonForm.h"

class QLabel;
class QPushButton;
class QComboBox;
class QEventLoop;

namespace Ui {
class TSqliteLogonForm;
class TOracleLogonForm;
}  // namespace Ui

namespace qm {

class TUniConnection;

enum class TFormUseMode { fumConfig, fumSingleLogon, fumMultiLogon, fumSwitchLogon };

// Hands the logons the factory of the kinds' dialogs (once per start-up).
void RegisterLogonForms();
// Opens a help topic ("sqlite_logon.html"); tests replace the opener.
void OpenHelpTopic(const QString& topic);
void SetHelpOpener(std::function<void(const QString&)> opener);
// Opens a local file with the desktop's viewer; tests replace the opener.
void OpenLocalFile(const QString& path);
void SetFileOpener(std::function<void(const QString&)> opener);

class TLogonFormBase : public QWidget, public TDBLogonForm {
  Q_OBJECT

 public:
  explicit TLogonFormBase(QWidget* parent = nullptr);
  // A connect still running on its worker is interrupted and waited for
  // (never left running: it uses the logon's connection).
  ~TLogonFormBase() override;
  // Remembers the connection, then InitControls.
  void SetConnection(TUniConnection* connection) override;
  // Finds lblConnect, btnConnect and btnHelp by name, wires them and applies
  // the mode's caption and status.
  void ApplyUseMode(TFormUseMode mode);
  TFormUseMode UseMode() const { return mode_; }
  // The connected or not-connected status text of the mode.
  void ShowState();
  // The connect button: validates, connects through the logon (the window
  // keeps answering meanwhile) and shows the state. A failure shows its
  // message with the kind's hint; false then. The logon is remembered (last
  // logon, recent logons) only after a connect that was not stopped.
  //
  // The connect runs on a worker thread; this returns when it ended, or at
  // once when CancelConnect stops waiting for it (false then). A stopped
  // connect is interrupted (Oracle: also while attaching or logging on);
  // when its worker ends, a connection it opened anyway is closed again.
  // Until then the worker owns the connection: no second connect starts
  // and the side counts as not connected.
  bool ConnectClicked();
  // Stops waiting for the connect in progress: the connection is
  // interrupted and the status is "Not Connected." at once. Nothing when no
  // connect runs or it has already ended.
  void CancelConnect();
  // A connect's worker still runs (also after CancelConnect).
  bool ConnectWorkerRunning() const { return job_ != nullptr; }
  // "Source", "Dest" or empty: under which role the last logon is kept.
  void SetRole(const std::string& role) { role_ = role; }
  const std::string& Role() const { return role_; }
  bool IsConnecting() const { return connecting_; }
  // The connection's provider name ("SQLite", "Oracle").
  QString ProviderName() const;

 signals:
  void connectingChanged(bool connecting);
  void stateChanged();

 protected:
  virtual void InitControls() = 0;
  virtual bool ValidateControls() = 0;
  virtual void BeforeConnect() {}
  virtual std::string GetErrorHint() { return {}; }
  virtual void OptionsToControls() = 0;
  virtual void ControlsToOptions() = 0;
  // What connects once the options are applied; empty for the plain connect.
  virtual std::function<void(TUniConnection&)> ConnectStep() { return {}; }

  // Fills the recent-logons combo and loads the last logon of the role.
  void FillRecentLogons();
  void LoadRecentLogon(const QString& name);
  // Shows message, focuses control and returns false.
  bool Invalid(QWidget* control, const char* message);
  void SetStatus(const QString& text, const char* color);
  void BindRecentCombo(QComboBox* combo);

 private:
  QLabel* lblConnect_ = nullptr;
  QPushButton* btnConnect_ = nullptr;
  QPushButton* btnHelp_ = nullptr;
  QComboBox* cbbRecent_ = nullptr;
  TFormUseMode mode_ = TFormUseMode::fumMultiLogon;
  std::string role_;
  bool connecting_ = false;
  // The connect on its worker; lives until the worker was joined.
  struct TConnectJob;
  std::unique_ptr<TConnectJob> job_;
  QEventLoop* waitLoop_ = nullptr;  // ConnectClicked waits in it
  bool cancelRequested_ = false;    // for the ConnectClicked that waits
  // The worker ended (queued from it): join, then hand the outcome to the
  // waiting ConnectClicked or tidy up after a stopped connect.
  void JobEnded();
  void FinishStoppedJob();
};

class TSqliteLogonForm : public TLogonFormBase {
  Q_OBJECT

 public:
  QM_CLASS_NAME(TSqliteLogonForm)
  explicit TSqliteLogonForm(QWidget* parent = nullptr);
  ~TSqliteLogonForm() override;

 protected:
  void InitControls() override;
  bool ValidateControls() override;
  std::string GetErrorHint() override;
  void OptionsToControls() override;
  void ControlsToOptions() override;
  std::function<void(TUniConnection&)> ConnectStep() override;

 private:
  // The target side may name a file that does not exist yet: it is created
  // on connect once the user agreed.
  bool IsTarget() const;
  void ChooseFile();
  std::unique_ptr<Ui::TSqliteLogonForm> ui_;
  bool createFile_ = false;  // this connect creates the file
};

class TOracleLogonForm : public TLogonFormBase {
  Q_OBJECT

 public:
  QM_CLASS_NAME(TOracleLogonForm)
  explicit TOracleLogonForm(QWidget* parent = nullptr);
  ~TOracleLogonForm() override;
  bool IsOciProtocol() const;

 protected:
  void InitControls() override;
  bool ValidateControls() override;
  std::string GetErrorHint() override;
  void OptionsToControls() override;
  void ControlsToOptions() override;

 private:
  void ProtocolChanged();
  void FillAliases();
  std::unique_ptr<Ui::TOracleLogonForm> ui_;
};

}  // namespace qm
