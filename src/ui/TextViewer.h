#pragma once
// TTextViewerForm: a read-only view of one long text (a memo cell, or a
// binary cell as hexadecimal text), with both scroll bars. Bytes that are a
// picture the program can read (PNG, JPEG, GIF, BMP, ...) are shown as that
// picture above their hexadecimal text.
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
  // The hexadecimal text of bytes, and the picture they hold when they are
  // one. Returns true when a picture is shown.
  bool SetBytes(const QByteArray& bytes);
  bool ImageShown() const;
  QString Text() const;
  QPlainTextEdit* Memo() const;

 private:
  std::unique_ptr<Ui::TTextViewerForm> ui_;
};

}  // namespace qm
