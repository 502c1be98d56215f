#pragma once
// The exception report dialog of the window run: the error's message, the
// system information and the debug trace (read-only), an optional
// screenshot of the main window, "Save report" into the documents folder
// (the saved path shown) and "Send", offered only when config.ini names a
// report address.
#include <QDialog>
#include <QPointer>
#include <memory>
#include <string>

#include "platform/Config.h"
#include "services/ErrorReport.h"

namespace Ui {
class TErrorReportDlg;
}

namespace qm {

class TErrorReportDlg : public QDialog {
  Q_OBJECT

 public:
  // config: the program's configuration (its report address decides
  // "Send"); window: what the screenshot shows (none: no screenshot
  // offered); folder: where reports are saved (empty: the documents folder).
  TErrorReportDlg(const TErrorReport& report, const TAppConfig& config, QWidget* window, QWidget* parent = nullptr,
                  std::string folder = {});
  ~TErrorReportDlg() override;

  // The report with the screenshot (when chosen) written to a temporary
  // file; the caller's report otherwise.
  TErrorReport Report();
  // "Save report": the saved file's path; empty (after the message) when
  // it failed.
  std::string Save();
  bool Send();

 private:
  TErrorReport report_;
  TAppConfig config_;
  QPointer<QWidget> window_;
  std::string folder_;
  std::string screenshot_;  // the temporary PNG, removed with the dialog
  std::unique_ptr<Ui::TErrorReportDlg> ui_;
};

// The window run's exception report: the dialog for message over the
// application's main window.
void ShowErrorReport(const std::string& message, const TAppConfig& config);

}  // namespace qm
