#pragma once
// TExportResultDlg: writes every row of the query an SQL window shows to a
// CSV file, a new table of an SQLite file, or a script of INSERT statements
// (db/ResultExport.h). The query runs again on a worker thread while the
// dialog shows the rows written and keeps its Cancel button answering;
// meanwhile the dialog is the only window that takes input, since the
// worker uses the window's connection.
#include <QDialog>
#include <memory>
#include <string>

#include "db/ResultExport.h"

namespace Ui {
class TExportResultDlg;
}

namespace qm {

class TDBHelper;
class TUniConnection;

class TExportResultDlg : public QDialog {
  Q_OBJECT

 public:
  // sql: the statement of the result; totalRows: its row count when known
  // (else -1); helper: the connection's dialect (not owned, may be null).
  TExportResultDlg(TUniConnection* connection, const TDBHelper* helper, std::string sql, int64_t totalRows,
                   QWidget* parent = nullptr);
  ~TExportResultDlg() override;

  // Runs the export as set in the dialog; returns when it ended. The
  // outcome is shown in lblProgress (and Outcome).
  void Export();
  void CancelExport();
  bool Exporting() const { return exporting_; }
  // The last export's outcome text, and whether it wrote everything.
  QString Outcome() const;
  bool Succeeded() const { return succeeded_; }
  // Progress is shown at most this often (ms; tests 0).
  void SetUpdateInterval(int ms) { intervalMs_ = ms; }
  // Called on the dialog's thread after every progress update (tests).
  std::function<void(int64_t rows)> OnProgress;

  // While exporting: cancels instead of closing.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void UpdateFields();
  TExportFormat Format() const;

  std::unique_ptr<Ui::TExportResultDlg> ui_;
  // The kind an SQLite file is written with: SQLite with the configuration
  // of the result's connection.
  std::unique_ptr<DatabaseKind> fileKind_;
  TResultExport export_;
  std::string sql_;
  int64_t total_;
  bool exporting_ = false;
  bool succeeded_ = false;
  int intervalMs_ = 100;
};

}  // namespace qm
