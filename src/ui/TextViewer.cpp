/*
 * Shows one text or byte value in the form's memo, and adds a picture pane only when the bytes
 * decode as an image.
 */
#include "ui/TextViewer.h"

#include <QImage>
#include <QPixmap>

#include "ui_TextViewer.h"

namespace qm {

TTextViewerForm::TTextViewerForm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TTextViewerForm>()) {
  ui_->setupUi(this);
}

TTextViewerForm::~TTextViewerForm() = default;

void TTextViewerForm::SetText(const QString& text) {
  // Hiding and clearing the picture first keeps an earlier image from staying beside new text.
  ui_->scrImage->setVisible(false);
  ui_->lblImage->clear();
  ui_->memText->setPlainText(text);
}

bool TTextViewerForm::SetBytes(const QByteArray& bytes) {
  // Two upper-case hex digits per byte with no separators, so the bytes 0x0A 0xFF become "0AFF".
  SetText(QString::fromLatin1(bytes.toHex().toUpper()));
  const QImage image = QImage::fromData(bytes);
  if (image.isNull()) return false;
  ui_->lblImage->setPixmap(QPixmap::fromImage(image));
  ui_->lblImage->adjustSize();
  ui_->scrImage->setVisible(true);
  return true;
}

bool TTextViewerForm::ImageShown() const { return !ui_->scrImage->isHidden(); }

QString TTextViewerForm::Text() const { return ui_->memText->toPlainText(); }

QPlainTextEdit* TTextViewerForm::Memo() const { return ui_->memText; }

}  // namespace qm
