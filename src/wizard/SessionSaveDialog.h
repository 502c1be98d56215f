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

class TSessionSaveDlg : public QDialog {
  Q_OBJECT

 public:
  TSessionSaveDlg(TConvertSession& session, QWidget* parent = nullptr);
  ~TSessionSaveDlg() override;

  // The checked file name after OK or the batch button.
  std::string FileName() const { return fileName_; }
  bool MakeBatch() const { return makeBatch_; }

  // Shows the dialog modally: the chosen file name ("" when cancelled);
  // makeBatch tells whether the batch button was used.
  static std::string Choose(QWidget* parent, TConvertSession& session, bool* makeBatch);

 private:
  void Accept(bool batch);
  TConvertSession& session_;
  std::unique_ptr<Ui::TSessionSaveDlg> ui_;
  std::string fileName_;
  bool makeBatch_ = false;
};

}  // namespace qm
