#pragma once
// TTextViewerForm: a read-only view of one long text (a memo cell, or a
// binary cell as hexadecimal text), with both scroll bars.
#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TTextViewerForm;
}
class QPlainTextEdit;

namespace qm {

class TTextViewerForm : public QDialog {
  Q_OBJECT

 public:
  explicit TTextViewerForm(QWidget* parent = nullptr);
  ~TTextViewerForm() override;

  void SetText(const QString& text);
  QString Text() const;
  QPlainTextEdit* Memo() const;

 private:
  std::unique_ptr<Ui::TTextViewerForm> ui_;
};

}  // namespace qm
