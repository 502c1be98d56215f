/*
 * Asks for the file a session is saved to and, when the user wants it, checks and writes the
 * logons of the wizard's two sides into that file. Choose runs the dialog modally. OK and the
 * batch button both go through Accept, which first tries to encrypt every password that would be
 * stored, then checks the trimmed file name, and only then records the name and both flags and
 * closes the dialog. StoreSessionLogons writes each logon that is present into its own section,
 * blanking the passwords not chosen for saving for that write only.
 */
#include "wizard/SessionSaveDialog.h"

#include <vector>

#include "batch/Messages.h"
#include "db/LogonOption.h"
#include "db/PasswordCrypt.h"
#include "session/ConvertSession.h"
#include "session/SessionSaver.h"
#include "ui_TSessionSaveDlg.h"
#include "wizard/Dialogs.h"
#include "platform/TextUtil.h"
#include "wizard/QtText.h"

namespace qm {

namespace {

// The passwords of a logon that its save-password choices allow to store.
std::vector<std::string> PasswordsToStore(TLogonOption* logon) {
  // A null logon gives no passwords. The logon password counts only when its save choice is on and
  // it is not empty. The SSH password counts only for a database logon that uses SSH and chooses
  // to save it.
  std::vector<std::string> out;
  if (!logon) return out;
  if (logon->SavePassword && !logon->Password.empty()) out.push_back(logon->Password);
  if (auto* db = dynamic_cast<TDBLogonOption*>(logon))
    if (db->UseSSH && db->SSHOption.SSHSavePassword && !db->SSHOption.SSHPassword.empty())
      out.push_back(db->SSHOption.SSHPassword);
  return out;
}

void StoreLogon(const std::string& fileName, const std::string& section, TLogonOption& logon) {
  // A password the user did not want saved is left out for this write only.
  auto* db = dynamic_cast<TDBLogonOption*>(&logon);
  // Copies are taken before anything is blanked. TRestore is declared after them, so it is
  // destroyed first and puts both passwords back on every way out of StoreLogon, including an
  // exception thrown by SaveToIni.
  const std::string password = logon.Password;
  const std::string sshPassword = db ? db->SSHOption.SSHPassword : std::string();
  struct TRestore {
    TLogonOption& logon;
    TDBLogonOption* db;
    const std::string& password;
    const std::string& sshPassword;
    ~TRestore() {
      logon.Password = password;
      if (db) db->SSHOption.SSHPassword = sshPassword;
    }
  } restore{logon, db, password, sshPassword};
  if (!logon.SavePassword) logon.Password.clear();
  if (db && !db->SSHOption.SSHSavePassword) db->SSHOption.SSHPassword.clear();
  logon.SaveToIni(fileName, section);
}

}  // namespace

// Source is tried before Target, and the first encryption that throws ends the check with its
// message; the encrypted text itself is thrown away. A null logon yields no passwords, so its
// PasswordKey is never read.
std::string CheckLogonsStorable(const TSessionLogons& logons) {
  for (TLogonOption* logon : {logons.Source, logons.Target}) {
    try {
      for (const std::string& password : PasswordsToStore(logon)) EncryptPasswordWithKey(password, logon->PasswordKey);
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  return {};
}

void StoreSessionLogons(const std::string& fileName, const TSessionLogons& logons) {
  if (logons.Source) StoreLogon(fileName, batchmsg::kSourceDBSection, *logons.Source);
  if (logons.Target) StoreLogon(fileName, batchmsg::kTargetDBSection, *logons.Target);
}

TSessionSaveDlg::TSessionSaveDlg(TConvertSession& session, QWidget* parent, const TSessionLogons& logons)
    : QDialog(parent), session_(session), logons_(logons), ui_(new Ui::TSessionSaveDlg) {
  ui_->setupUi(this);
  ui_->chkSaveLogons->setVisible(logons_.Any());
  ui_->lblSession->setText(ToQString(SaveDialogCaption(session)));
  ui_->edtFileName->setText(ToQString(session.FileName));
  connect(ui_->btnOK, &QPushButton::clicked, this, [this] { Accept(false); });
  connect(ui_->btnSaveBatch, &QPushButton::clicked, this, [this] { Accept(true); });
  connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_->btnBrowse, &QPushButton::clicked, this, [this] {
    const QString name = Dialogs().SaveFile(this, windowTitle(), ToQString(session_.FileFilter), ui_->edtFileName->text());
    if (!name.isEmpty()) ui_->edtFileName->setText(name);
  });
}

TSessionSaveDlg::~TSessionSaveDlg() = default;

void TSessionSaveDlg::Accept(bool batch) {
  // Checked first: a refused save creates no file.
  const bool storeLogons = logons_.Any() && ui_->chkSaveLogons->isChecked();
  if (storeLogons) {
    const std::string refused = CheckLogonsStorable(logons_);
    if (!refused.empty()) {
      Dialogs().Message(this, ToQString(refused), TMessageKind::Error);
      ui_->chkSaveLogons->setFocus();
      return;
    }
  }
  // The trimmed name is checked, then written back to the edit so that the user sees exactly the
  // name that is kept.
  std::string name = Trim(ToStdString(ui_->edtFileName->text()));
  const std::string problem = CheckSessionFileName(name, session_.DefaultExt);
  if (!problem.empty()) {
    Dialogs().Message(this, ToQString(problem), TMessageKind::Warning);
    ui_->edtFileName->setFocus();
    return;
  }
  ui_->edtFileName->setText(ToQString(name));
  fileName_ = name;
  makeBatch_ = batch;
  storeLogons_ = storeLogons;
  accept();
}

std::string TSessionSaveDlg::Choose(QWidget* parent, TConvertSession& session, bool* makeBatch,
                                    const TSessionLogons& logons, bool* storeLogons) {
  TSessionSaveDlg dialog(session, parent, logons);
  // The out-parameters are written only when the dialog is accepted, and only those that are not
  // null.
  if (dialog.exec() != QDialog::Accepted) return {};
  if (makeBatch) *makeBatch = dialog.MakeBatch();
  if (storeLogons) *storeLogons = dialog.StoreLogons();
  return dialog.FileName();
}

}  // namespace qm
