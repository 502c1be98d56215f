/*
 * Provides the desktop's Qt dialogs as the default TDialogs, and a switch that lets another
 * implementation answer in their place. Dialogs() reads the installed pointer on every call, so
 * InstallDialogs affects every later call. The Qt-backed instance is a function-local static,
 * built on first use. RunShowingError turns a std::exception thrown by user-started work into a
 * log entry plus an error message shown through whichever dialogs are in use.
 */
#include "wizard/Dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

#include "log/Log.h"

namespace qm {
namespace {

class TWidgetDialogs final : public TDialogs {
 public:
  // Messages carry texts of databases, files and servers: shown as plain
  // text, never as markup.
  void Message(QWidget* parent, const QString& text, TMessageKind kind) override {
    // Any kind other than Information or Warning, which here means Error, gets the critical icon.
    const QMessageBox::Icon icon = kind == TMessageKind::Information ? QMessageBox::Information
                                   : kind == TMessageKind::Warning   ? QMessageBox::Warning
                                                                     : QMessageBox::Critical;
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
  bool Confirm(QWidget* parent, const QString& text) override {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Enter answers No, so the user must choose Yes explicitly.
    box.setDefaultButton(QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
  }
  QString OpenFile(QWidget* parent, const QString& caption, const QString& filter, const QString& folder) override {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
  }
  QString SaveFile(QWidget* parent, const QString& caption, const QString& filter, const QString& folder) override {
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
  }
  bool AskValue(QWidget* parent, const QString& caption, const QString& prompt, QString& value) override {
    bool ok = false;
    // value also seeds the input field, so the user edits the current text.
    const QString answer = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok) value = answer;
    return ok;
  }
  bool OpenDocument(QWidget*, const QString& fileName) override {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
  }
};

TWidgetDialogs& WidgetDialogs() {
  static TWidgetDialogs dialogs;
  return dialogs;
}

// Not owned. Null means the Qt-backed dialogs are used.
TDialogs* installed = nullptr;

}  // namespace

TDialogs& Dialogs() { return installed ? *installed : WidgetDialogs(); }

void InstallDialogs(TDialogs* dialogs) { installed = dialogs; }

bool RunShowingError(QWidget* parent, const std::function<void()>& work) {
  try {
    work();
    return true;
  } catch (const std::exception& e) {
    // The log and the message carry the same text. Exceptions that do not derive from
    // std::exception are not caught here.
    GlobalLogger().Error(e.what());
    Dialogs().Message(parent, QString::fromUtf8(e.what()), TMessageKind::Error);
    return false;
  }
}

}  // namespace qm
