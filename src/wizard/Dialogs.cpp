#include "wizard/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace qm {
namespace {

class TWidgetDialogs final : public TDialogs {
 public:
  void Message(QWidget* parent, const QString& text, TMessageKind kind) override {
    const QString title = QApplication::applicationDisplayName();
    switch (kind) {
      case TMessageKind::Information: QMessageBox::information(parent, title, text); break;
      case TMessageKind::Warning: QMessageBox::warning(parent, title, text); break;
      case TMessageKind::Error: QMessageBox::critical(parent, title, text); break;
    }
  }
  bool Confirm(QWidget* parent, const QString& text) override {
    return QMessageBox::question(parent, QApplication::applicationDisplayName(), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  }
  QString OpenFile(QWidget* parent, const QString& caption, const QString& filter, const QString& folder) override {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
  }
  QString SaveFile(QWidget* parent, const QString& caption, const QString& filter, const QString& folder) override {
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
  }
  bool AskValue(QWidget* parent, const QString& caption, const QString& prompt, QString& value) override {
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok) value = answer;
    return ok;
  }
};

TWidgetDialogs& WidgetDialogs() {
  static TWidgetDialogs dialogs;
  return dialogs;
}

TDialogs* installed = nullptr;

}  // namespace

TDialogs& Dialogs() { return installed ? *installed : WidgetDialogs(); }

void InstallDialogs(TDialogs* dialogs) { installed = dialogs; }

}  // namespace qm
