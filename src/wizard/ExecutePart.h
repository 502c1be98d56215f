#pragma once
// The conversion page's part: the progress bar, labels and output memo the
// window outputer writes to, and the run with its event pump.
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Outputer.h"
#include "engine/ProgressMonitor.h"
#include "session/ConvertSessionExecuteController.h"
#include "wizard/DataConvertController.h"
#include "wizard/UIPackage.h"

namespace qm {

struct TOutputUIPackage : TUIPackage {
  void BindControls(QWidget* page) override;
  QProgressBar* pbConvert = nullptr;
  QLabel* lblMessage = nullptr;
  QLabel* lblNotify = nullptr;
  QLabel* lblPercent = nullptr;
  QPlainTextEdit* memOutput = nullptr;
  QListWidget* lstSchemaReport = nullptr;  // optional: the schema report
  QLabel* lblSchemaReport = nullptr;       // optional: its title
  QWidget* pnlSchemaReport = nullptr;      // optional: the panel holding both
  QLabel* lblRunSummary = nullptr;         // optional: a finished run's summary with its files
  // The schema report with its title shows only when it has lines.
  void ShowSchemaReport(bool shown);
};

struct TConvertExecuteUIPackage : TOutputUIPackage {
  void BindControls(QWidget* page) override;
  QPushButton* btnView = nullptr;
};

// The many-table page: also the items' bar, percent, message and status.
struct TNItemConvertExecuteUIPackage : TConvertExecuteUIPackage {
  void BindControls(QWidget* page) override;
  QProgressBar* pbBatch = nullptr;
  QLabel* lblBatchMessage = nullptr;
  QLabel* lblBatchNotify = nullptr;
  QLabel* lblBatchPercent = nullptr;
  QTableWidget* grdTables = nullptr;  // optional: one row per item
  // A row's bad-records file (empty: none), opened by a double-click.
  static constexpr int kBadFileRole = Qt::UserRole + 1;
};

// The columns of the conversion page's table of items.
enum TRunItemColumn { clmRunItem = 0, clmRunTarget, clmRunRead, clmRunWritten, clmRunRejected, clmRunStatus, clmRunTime,
                      kRunItemColumns };

// The items' progress widgets as a progress view.
class TBatchProgressWidgets : public TProgressView {
 public:
  void SetBarMax(int64_t max) override;
  void SetBarPosition(int64_t position) override;
  void SetStatusText(const std::string& text) override;
  void SetPercentText(const std::string& text) override;
  void SetMessageText(const std::string& text) override;
  TNItemConvertExecuteUIPackage* Package = nullptr;
};

class TWizardExecuteController : public TDataConvertController, public TProgressView, public TOutputLinesView {
 public:
  QM_CLASS_NAME(TConvertSessionExecuteController)
  // Many tables: the batch outputer shows the items' progress as well.
  explicit TWizardExecuteController(bool manyItems = false);
  void SetSession(TConvertSession* session) override { core_->SetSession(session); }

  // Runs the session, letting the window's events run at most every
  // PumpIntervalMs milliseconds of the record loop. True when it ran.
  bool Run();
  // Stops after the current record.
  void Stop() { core_->Stop(); }
  // The output's last line that is not empty.
  std::string LastLine() const;
  TConvertSessionExecuteController& Core() { return *core_; }

  // Before a run: the schema report, the summary and the item table are
  // emptied; the table lists the session's items, waiting.
  void BeginRun(TConvertSession& session);
  // The schema report's lines (a plan's, before the run) and one more line
  // the run reports (once).
  void ShowSchemaReport(const std::vector<std::string>& lines);
  void AddSchemaLine(const std::string& line);
  std::vector<std::string> SchemaReport() const;
  // After a run: every item's row as the run settled it, and the summary
  // with the log (logFile, when one was chosen) and the bad-records and
  // reasons files as links.
  void EndRun(const std::string& logFile);

  // Called after every record before the events may run (tests press Stop
  // from here at a chosen record).
  std::function<void()> OnPump;
  // How often the record loop lets events run (tests use 0: every record).
  static inline int PumpIntervalMs = 30;

  // TProgressView
  void SetBarMax(int64_t max) override;
  void SetBarPosition(int64_t position) override;
  void SetStatusText(const std::string& text) override;
  void SetPercentText(const std::string& text) override;
  void SetMessageText(const std::string& text) override;
  // TOutputLinesView
  void Clear() override;
  void AddLine(const std::string& text) override;

 private:
  TOutputUIPackage* pkg() const { return static_cast<TOutputUIPackage*>(UIPackage()); }
  std::unique_ptr<TConvertSessionExecuteController> core_;
  TNItemConvertSessionExecuteController* nItem_ = nullptr;
  TBatchProgressWidgets batchView_;
  QElapsedTimer pumpTimer_;
  QTableWidget* Items() const;
  void ShowItem(size_t index, const char* status);
  // The row of the table of items that shows the index-th result: its item's.
  size_t RowOf(size_t result) const;
  void ShowRunningCounts();
  // Items running at once: each one's row and the items' bar.
  void ShowItemsAtOnce();
  std::vector<QElapsedTimer> itemTimers_;
  std::vector<std::string> itemTimes_;
  std::vector<int> shownRunning_;  // items ShowItemsAtOnce saw running
};

}  // namespace qm
