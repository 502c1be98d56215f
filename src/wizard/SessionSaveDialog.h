#pragma once
// The save dialog of a session: a label naming the session, the file name
// and OK, "Save && Make Batch File" and Cancel. OK and the batch button
// check the name (an empty name, a name without folder or extension, a file
// that cannot be created) and keep the dialog open on a problem.
#include <QDialog>
#include <memory>
#include <string>

namespace Ui {
class TSessionSaveDlg;
}

namespace qm {

class TConvertSession;
class TLogonOption;

// The logons of a wizard's two sides, which a save may store in the session
// file so that a run of it needs no logon arguments (either may be null).
struct TSessionLogons {
  TLogonOption* Source = nullptr;
  TLogonOption* Target = nullptr;
  bool Any() const { return Source || Target; }
};

// "" when every password to be stored (per each logon's save-password
// choice) can be stored; otherwise the reason.
std::string CheckLogonsStorable(const TSessionLogons& logons);
// Writes the "SourceDB" and "TargetDB" sections of the session file; a
// password is written only where its logon's save-password choice says so.
void StoreSessionLogons(const std::string& fileName, const TSessionLogons& logons);

class TSessionSaveDlg : public QDialog {
  Q_OBJECT

 public:
  TSessionSaveDlg(TConvertSession& session, QWidget* parent = nullptr, const TSessionLogons& logons = {});
  ~TSessionSaveDlg() override;

  // The checked file name after OK or the batch button.
  std::string FileName() const { return fileName_; }
  bool MakeBatch() const { return makeBatch_; }
  // Whether the logons are to be stored with the session (offered only when
  // there are logons; a password that cannot be stored keeps the dialog open).
  bool StoreLogons() const { return storeLogons_; }

  // Shows the dialog modally: the chosen file name ("" when cancelled);
  // makeBatch tells whether the batch button was used, storeLogons whether
  // the logons are to be stored.
  static std::string Choose(QWidget* parent, TConvertSession& session, bool* makeBatch,
                            const TSessionLogons& logons = {}, bool* storeLogons = nullptr);

 private:
  void Accept(bool batch);
  TConvertSession& session_;
  TSessionLogons logons_;
  std::unique_ptr<Ui::TSessionSaveDlg> ui_;
  std::string fileName_;
  bool makeBatch_ = false;
  bool storeLogons_ = false;
};

}  // namespace qm
