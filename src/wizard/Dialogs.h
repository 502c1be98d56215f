#pragma once
#include <functional>
// The message boxes and file/value prompts of the desktop, behind one seam so
// that tests can answer them and record their texts. Windows and pages call
// Dialogs() and never QMessageBox or QFileDialog directly.
#include <QString>

class QWidget;

namespace qm {

enum class TMessageKind { Information, Warning, Error };

class TDialogs {
 public:
  virtual ~TDialogs() = default;
  // Shows text with an OK button.
  virtual void Message(QWidget* parent, const QString& text, TMessageKind kind) = 0;
  // Yes/No question; true for Yes.
  virtual bool Confirm(QWidget* parent, const QString& text) = 0;
  // A file to open or to save; empty when cancelled. filter uses Qt's form
  // ("Sessions (*.ula *.uls);;All files (*)").
  virtual QString OpenFile(QWidget* parent, const QString& caption, const QString& filter,
                           const QString& folder) = 0;
  virtual QString SaveFile(QWidget* parent, const QString& caption, const QString& filter,
                           const QString& folder) = 0;
  // One line of text; false when cancelled (value is then unchanged).
  virtual bool AskValue(QWidget* parent, const QString& caption, const QString& prompt, QString& value) = 0;
  // Opens a file of the run (log, bad records) in the program the desktop
  // has for it; false when none opened it. The name goes to the desktop as
  // a file address, never through a shell.
  virtual bool OpenDocument(QWidget* parent, const QString& fileName) = 0;
};

// Runs work; an error it raises is a failure of what the user asked for:
// logged, and shown over parent as a plain message with its reason (the
// user stays where it happened). False when work raised.
bool RunShowingError(QWidget* parent, const std::function<void()>& work);

// The dialogs in use: the real ones unless a test installed its own.
TDialogs& Dialogs();
// Installs dialogs (not owned); nullptr restores the real ones.
void InstallDialogs(TDialogs* dialogs);

}  // namespace qm
