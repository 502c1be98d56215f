#include "ui/TextViewer.h"

#include "ui_TextViewer.h"

namespace qm {

TTextViewerForm::TTextViewerForm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TTextViewerForm>()) {
  ui_->setupUi(this);
}

TTextViewerForm::~TTextViewerForm() = default;

void TTextViewerForm::SetText(const QString& text) { ui_->memText->setPlainText(text); }

QString TTextViewerForm::Text() const { return ui_->memText->toPlainText(); }

QPlainTextEdit* TTextViewerForm::Memo() const { return ui_->memText; }

}  // namespace qm
