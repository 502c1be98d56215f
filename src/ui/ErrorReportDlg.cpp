/*
 * Shows an error report in a dialog and saves or sends it, optionally with a screenshot of a given
 * window. Report is the one place the screenshot is taken: its first call with the box ticked
 * grabs window_ into a temporary PNG, later calls reuse that file, and the destructor deletes it.
 * Save and Send each turn a failure into an error message and write their outcome into the same
 * label.
 */
#include "ui/ErrorReportDlg.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTemporaryFile>
#include <cstdio>
#include <exception>

#include "platform/Config.h"
#include "services/Messages.h"
#include "ui_ErrorReportDlg.h"
#include "wizard/Dialogs.h"
#include "wizard/QtText.h"

namespace qm {

TErrorReportDlg::TErrorReportDlg(const TErrorReport& report, const TAppConfig& config, QWidget* window,
                                 QWidget* parent, std::string folder)
    : QDialog(parent),
      report_(report),
      config_(config),
      window_(window),
      folder_(std::move(folder)),
      ui_(std::make_unique<Ui::TErrorReportDlg>()) {
  ui_->setupUi(this);
  ui_->memMessage->setPlainText(ToQString(report.Message));
  ui_->memSystem->setPlainText(ToQString("Time: " + report.Time + "\nProgram: " + report.ProgramVersion +
                                         "\nSystem: " + report.System));
  ui_->memTrace->setPlainText(ToQString(report.Trace));
  // Without a window the screenshot box is disabled; window_ is a QPointer, so a window destroyed
  // later also yields no screenshot.
  ui_->chkScreenshot->setEnabled(window != nullptr);
  ui_->btnSend->setVisible(CanSendErrorReport(config_));
  connect(ui_->btnSave, &QPushButton::clicked, this, [this] { Save(); });
  connect(ui_->btnSend, &QPushButton::clicked, this, [this] { Send(); });
  connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TErrorReportDlg::~TErrorReportDlg() {
  if (!screenshot_.empty()) std::remove(screenshot_.c_str());
}

TErrorReport TErrorReportDlg::Report() {
  TErrorReport report = report_;
  // When the box is unticked or the window is gone, the caller's report is returned and no file is
  // made.
  if (!ui_->chkScreenshot->isChecked() || !window_) return report;
  if (screenshot_.empty()) {
    QTemporaryFile file(QDir::tempPath() + "/quernmill-screenshot-XXXXXX.png");
    // Auto-removal is off so the PNG outlives this QTemporaryFile; if opening or saving fails,
    // screenshot_ stays empty and the next call tries again.
    file.setAutoRemove(false);
    if (file.open() && window_->grab().save(&file, "PNG")) screenshot_ = ToStdString(file.fileName());
  }
  report.ScreenshotFile = screenshot_;
  return report;
}

std::string TErrorReportDlg::Save() {
  try {
    const std::string path = SaveErrorReport(Report(), folder_);
    ui_->lblSaved->setText(ToQString(supportmsg::ReportSaved(path)));
    return path;
  } catch (const std::exception& e) {
    Dialogs().Message(this, ToQString(e.what()), TMessageKind::Error);
    return {};
  }
}

bool TErrorReportDlg::Send() {
  try {
    SendErrorReport(Report(), config_);
    // The confirmation names the report address read from config, or an empty string when none is
    // set.
    ui_->lblSaved->setText(ToQString(supportmsg::ReportSent(config_.Value(supportmsg::kReportSection, supportmsg::kUrlKey, ""))));
    return true;
  } catch (const std::exception& e) {
    Dialogs().Message(this, ToQString(e.what()), TMessageKind::Error);
    return false;
  }
}

void ShowErrorReport(const std::string& message, const TAppConfig& config) {
  // The main window (the top-level that is not a dialog) is the picture.
  QWidget* window = nullptr;
  // Of the visible top-levels that are not dialogs, the last one listed wins; with none, window is
  // null and the screenshot is disabled.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !qobject_cast<QDialog*>(w)) window = w;
  TErrorReportDlg dlg(BuildErrorReport(message), config, window, QApplication::activeWindow());
  dlg.exec();
}

}  // namespace qm
