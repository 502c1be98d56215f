/*
 * Exports a query's result to CSV, a SQLite table or an insert script while the window keeps
 * answering. exporting_ guards Export against reentry and, through UpdateFields, decides which
 * controls are enabled; during an export, Cancel, Esc and closing the window only ask export_ to
 * cancel. A timer polls export_.Rows() to drive the progress bar, the label and OnProgress. When
 * the run ends, the label shows the outcome, the cancel text or the error, and Outcome returns
 * that text.
 */
#include "log/Log.h"
#include "ui/ExportResultDlg.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QTimer>

#include "access/UniConnection.h"
#include "kinds/sqlite/SqliteKind.h"
#include "ui/KeepAlive.h"
#include "ui/SqlWindowMessages.h"
#include "ui_ExportResultDlg.h"
#include "wizard/Dialogs.h"
#include "wizard/QtText.h"

namespace qm {

TExportResultDlg::TExportResultDlg(TUniConnection* connection, const TDBHelper* helper, std::string sql,
                                   int64_t totalRows, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::TExportResultDlg>()),
      fileKind_(NewSqliteKind(connection && connection->Kind() ? connection->Kind()->SharedConfig() : nullptr)),
      export_(connection, helper),
      sql_(std::move(sql)),
      total_(totalRows) {
  ui_->setupUi(this);
  setWindowTitle(sqlwin::kExportCaption);
  ui_->edtTable->setText(sqlwin::kExportDefaultTable);
  for (QRadioButton* b : {ui_->rbCsv, ui_->rbSqlite, ui_->rbScript})
    connect(b, &QRadioButton::toggled, this, [this] { UpdateFields(); });
  connect(ui_->btnBrowse, &QToolButton::clicked, this, [this] {
    // The save-file filter follows the chosen format.
    const char* filter = Format() == TExportFormat::Csv           ? sqlwin::kExportCsvFilter
                         : Format() == TExportFormat::SqliteTable ? sqlwin::kExportSqliteFilter
                                                                  : sqlwin::kExportScriptFilter;
    const QString file = Dialogs().SaveFile(this, windowTitle(), filter, ui_->edtFile->text());
    // A cancelled browse leaves the path unchanged.
    if (!file.isEmpty()) ui_->edtFile->setText(file);
  });
  connect(ui_->btnExport, &QPushButton::clicked, this, &TExportResultDlg::Export);
  connect(ui_->btnCancel, &QPushButton::clicked, this, &TExportResultDlg::CancelExport);
  connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::reject);
  UpdateFields();
}

TExportResultDlg::~TExportResultDlg() = default;

TExportFormat TExportResultDlg::Format() const {
  if (ui_->rbSqlite->isChecked()) return TExportFormat::SqliteTable;
  if (ui_->rbScript->isChecked()) return TExportFormat::InsertScript;
  // CSV is the fallback when neither of the other buttons is checked.
  return TExportFormat::Csv;
}

void TExportResultDlg::UpdateFields() {
  const bool csv = Format() == TExportFormat::Csv;
  // The table name applies only to the SQLite and script formats and the header only to CSV;
  // during an export every control except Cancel is locked.
  ui_->edtTable->setEnabled(!csv && !exporting_);
  ui_->chkHeader->setEnabled(csv && !exporting_);
  for (QWidget* w : {static_cast<QWidget*>(ui_->grpFormat), static_cast<QWidget*>(ui_->edtFile),
                     static_cast<QWidget*>(ui_->btnBrowse), static_cast<QWidget*>(ui_->btnExport),
                     static_cast<QWidget*>(ui_->btnClose)})
    w->setEnabled(!exporting_);
  ui_->btnCancel->setEnabled(exporting_);
}

QString TExportResultDlg::Outcome() const { return ui_->lblProgress->text(); }

void TExportResultDlg::Export() {
  if (exporting_) return;
  TResultExportOptions options;
  options.Format = Format();
  options.File = ToStdString(ui_->edtFile->text().trimmed());
  options.Table = ToStdString(ui_->edtTable->text().trimmed());
  options.Header = ui_->chkHeader->isChecked();
  options.SqliteFileKind = fileKind_.get();
  // exporting_ is set before UpdateFields so the lock takes effect at once; succeeded_ is reset so
  // a failed rerun does not report the earlier success.
  exporting_ = true;
  succeeded_ = false;
  UpdateFields();
  ui_->lblProgress->setStyleSheet(QString());
  ui_->lblProgress->setText(QString());
  if (total_ >= 0) {
    // The range 0..1000 gives the bar steps of a tenth of a percent.
    ui_->pbExport->setRange(0, 1000);
  } else {
    ui_->pbExport->setRange(0, 0);  // busy: the total is not known
  }
  ui_->pbExport->setValue(0);
  auto show = [this] {
    const int64_t rows = export_.Rows();
    // For example, 1500 of 4000 rows gives 1500*1000/4000 = 375, capped at 1000; a total of 0
    // skips the division and the bar stays at 0.
    if (total_ > 0) ui_->pbExport->setValue(static_cast<int>(std::min<int64_t>(1000, rows * 1000 / total_)));
    ui_->lblProgress->setText(QString::number(rows) + sqlwin::kRowsWritten);
    if (OnProgress) OnProgress(rows);
  };
  // The timer lives on this stack frame, so its timeouts fire only while events are processed
  // during the run below.
  QTimer timer;
  timer.setInterval(intervalMs_);
  connect(&timer, &QTimer::timeout, this, show);
  timer.start();
  QString outcome;
  bool error = false;
  {
    // Only this dialog takes input while the worker uses the connection.
    TInputFence fence(this);
    try {
      int64_t rows = 0;
      // The second lambda is the cancel hook handed to the runner together with the export itself.
      RunKeepingWindowAlive([&] { rows = export_.Run(sql_, options); }, [this] { export_.Cancel(); });
      outcome = QString::number(rows) + sqlwin::kExportDone + ToQString(options.File);
      succeeded_ = true;
    } catch (const EExportCancelled& e) {
      // The user's own Cancel: no error; the dialog says what was undone.
      outcome = ToQString(e.what());
    } catch (const std::exception& e) {
      GlobalLogger().Error(e.what());
      outcome = ToQString(e.what());
      error = true;
    }
  }
  timer.stop();
  exporting_ = false;
  // The bar returns to determinate: full on success, empty after a cancel or an error.
  ui_->pbExport->setRange(0, 1000);
  ui_->pbExport->setValue(succeeded_ ? 1000 : 0);
  ui_->lblProgress->setStyleSheet(error ? QStringLiteral("color: red;") : QString());
  ui_->lblProgress->setText(outcome);
  UpdateFields();
}

void TExportResultDlg::CancelExport() {
  // This only requests the cancel; Export's run returns later and resets the state itself.
  if (exporting_) export_.Cancel();
}

void TExportResultDlg::reject() {
  // Esc also arrives here, so it cancels a running export instead of closing the dialog.
  if (exporting_) {
    CancelExport();
    return;
  }
  QDialog::reject();
}

void TExportResultDlg::closeEvent(QCloseEvent* event) {
  // A close request during an export is refused but still cancels the export.
  if (exporting_) {
    CancelExport();
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace qm
