#pragma once
// TDBToDBLogonForm: the two-tab logon window. The source tab holds the
// source side's kind dialog; the target tab a kind choice (the program's
// target kind first, SQLite besides) above the dialog of the chosen kind.
// Shown modally by the main window; Execute answers whether both sides are
// connected afterwards. While a side connects the window answers and its
// Cancel (or Esc) stops that connect instead of closing the window.
#include <QDialog>
#include <memory>
#include <vector>

namespace Ui {
class TDBToDBLogonForm;
}

namespace qm {

class TDBObjectFactory;
class TLogonFormBase;

class TDBToDBLogonForm : public QDialog {
  Q_OBJECT

 public:
  // targets: the target factories to choose from, the program's own kind
  // first (none owned).
  TDBToDBLogonForm(TDBObjectFactory* source, std::vector<TDBObjectFactory*> targets,
                   QWidget* parent = nullptr);
  ~TDBToDBLogonForm() override;

  // Shows the window modally; true when both the source and the chosen
  // target are connected afterwards, whatever closed it.
  bool Execute();
  bool BothConnected() const;
  TDBObjectFactory* Source() const { return source_; }
  TDBObjectFactory* Target() const;
  int TargetIndex() const { return targetIndex_; }
  void ChooseTarget(int index);
  TLogonFormBase* SourceForm() const { return sourceForm_; }
  TLogonFormBase* TargetForm() const;
  // Each embedded dialog's status ("Connected." / "Not Connected.").
  void ShowStates();
  // The "Ok" button's check.
  void OkClicked();

  void reject() override;

 signals:
  void targetChanged(TDBObjectFactory* target);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ConnectingChanged(bool connecting);
  void UpdateTabCaptions();
  std::unique_ptr<Ui::TDBToDBLogonForm> ui_;
  TDBObjectFactory* source_;
  std::vector<TDBObjectFactory*> targets_;
  TLogonFormBase* sourceForm_ = nullptr;
  std::vector<TLogonFormBase*> targetForms_;
  int targetIndex_ = 0;
  bool connecting_ = false;
};

}  // namespace qm
