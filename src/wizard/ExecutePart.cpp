/*
 * Binds the conversion page's widgets and drives a session run from the window's thread.
 * TWizardExecuteController wraps a single- or many-item core controller and serves as that core's
 * progress view and output-line view. It hooks the executor's callbacks to fill a per-item table
 * with status, counts and elapsed times. BeginRun resets per-run state and lists the items as
 * waiting. Run installs the hooks and pumps events during the record loop, or while items run at
 * once. EndRun redraws every row and writes an HTML summary whose file links open through
 * Dialogs().
 */
#include "wizard/ExecutePart.h"

#include <QColor>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "engine/ConvertStatus.h"
#include "engine/ItemResult.h"
#include "parse/NumberFormatParser.h"
#include "session/ConvertSession.h"
#include "wizard/Dialogs.h"
#include "wizard/Messages.h"
#include "wizard/QtText.h"

namespace qm {

void TOutputUIPackage::BindControls(QWidget* page) {
  pbConvert = FindControl<QProgressBar>(page, "pbConvert");
  lblMessage = FindControl<QLabel>(page, "lblMessage");
  lblNotify = FindControl<QLabel>(page, "lblNotify");
  lblPercent = FindControl<QLabel>(page, "lblPercent");
  memOutput = FindControl<QPlainTextEdit>(page, "memOutput");
  // These lookups pass true, and the pointers they fill are null-checked wherever used. The
  // earlier controls are used without checks.
  lstSchemaReport = FindControl<QListWidget>(page, "lstSchemaReport", true);
  lblSchemaReport = FindControl<QLabel>(page, "lblSchemaReport", true);
  pnlSchemaReport = FindControl<QWidget>(page, "pnlSchemaReport", true);
  ShowSchemaReport(false);  // shown with its first line
  lblRunSummary = FindControl<QLabel>(page, "lblRunSummary", true);
  if (lblRunSummary) {
    // A file of the run opens in the desktop's program for it.
    lblRunSummary->setOpenExternalLinks(false);
    QObject::connect(lblRunSummary, &QLabel::linkActivated, lblRunSummary, [label = lblRunSummary](const QString& link) {
      Dialogs().OpenDocument(label->window(), QUrl(link).toLocalFile());
    });
  }
}

void TOutputUIPackage::ShowSchemaReport(bool shown) {
  for (QWidget* w : {static_cast<QWidget*>(lstSchemaReport), static_cast<QWidget*>(lblSchemaReport), pnlSchemaReport})
    if (w) w->setVisible(shown);
}

void TConvertExecuteUIPackage::BindControls(QWidget* page) {
  TOutputUIPackage::BindControls(page);
  btnView = FindControl<QPushButton>(page, "btnView");
}

void TNItemConvertExecuteUIPackage::BindControls(QWidget* page) {
  TConvertExecuteUIPackage::BindControls(page);
  pbBatch = FindControl<QProgressBar>(page, "pbBatch");
  lblBatchMessage = FindControl<QLabel>(page, "lblBatchMessage");
  lblBatchNotify = FindControl<QLabel>(page, "lblBatchNotify");
  lblBatchPercent = FindControl<QLabel>(page, "lblBatchPercent");
  grdTables = FindControl<QTableWidget>(page, "grdTables", true);
  if (grdTables) {
    // The names take the room; counts, status and time as wide as they are.
    grdTables->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Only the item and target columns stretch. The other columns keep the width set on the line
    // above.
    grdTables->horizontalHeader()->setSectionResizeMode(clmRunItem, QHeaderView::Stretch);
    grdTables->horizontalHeader()->setSectionResizeMode(clmRunTarget, QHeaderView::Stretch);
    grdTables->verticalHeader()->setVisible(false);
    grdTables->verticalHeader()->setDefaultSectionSize(grdTables->fontMetrics().height() + 6);
    // A row's bad-records file opens in the desktop's program for it.
    QObject::connect(grdTables, &QTableWidget::cellDoubleClicked, grdTables, [grid = grdTables](int row, int) {
      const QTableWidgetItem* item = grid->item(row, clmRunItem);
      // The file comes from the item column's kBadFileRole, which ShowItem sets. An empty value
      // means the row has no file and nothing opens.
      const QString file = item ? item->data(kBadFileRole).toString() : QString();
      if (!file.isEmpty()) Dialogs().OpenDocument(grid->window(), file);
    });
  }
}

TWizardExecuteController::TWizardExecuteController(bool manyItems) {
  // nItem_ is a typed, non-owning pointer to the same object core_ owns, so Run can give it a
  // batch outputer. It stays null for a single item.
  if (manyItems) {
    auto n = std::make_unique<TNItemConvertSessionExecuteController>();
    nItem_ = n.get();
    core_ = std::move(n);
  } else {
    core_ = std::make_unique<TConvertSessionExecuteController>();
  }
}

bool TWizardExecuteController::Run() {
  core_->Outputer.Setup(this, this);
  if (nItem_) {
    // A package that is not the many-item kind yields null, and every TBatchProgressWidgets setter
    // then does nothing.
    batchView_.Package = dynamic_cast<TNItemConvertExecuteUIPackage*>(UIPackage());
    auto batch = std::make_unique<TProgressBatchOutputer>();
    batch->Setup(&batchView_, "tables");
    nItem_->SetBatchOutputer(std::move(batch));
  }
  pumpTimer_.start();
  core_->Executor.OnItemStarted = [this](size_t index) {
    const size_t row = RowOf(index);
    if (itemTimers_.size() <= row) itemTimers_.resize(row + 1);
    // An item that ran at once was timed from when it was first seen running.
    if (core_->Executor.Jobs <= 1 || !itemTimers_[row].isValid()) itemTimers_[row].start();
    ShowItem(index, wmsg::kItemRunning);
  };
  core_->Executor.OnItemSettled = [this](size_t index) {
    const size_t row = RowOf(index);
    if (itemTimes_.size() <= row) itemTimes_.resize(row + 1);
    // With several jobs, ShowItemsAtOnce may already have stored this row's time when it saw the
    // item stop. That time wins over the timer read at settling.
    const bool timedAtOnce = core_->Executor.Jobs > 1 && !itemTimes_[row].empty();
    if (!timedAtOnce && row < itemTimers_.size() && itemTimers_[row].isValid())
      itemTimes_[row] = FormatElapsed(static_cast<double>(itemTimers_[row].elapsed()));
    // A null status shows the settled counts, outcome and time instead of a status word.
    ShowItem(index, nullptr);
  };
  core_->Executor.SetProcessMessages([this] {
    if (OnPump) OnPump();
    // OnPump runs on every call, but events and counts refresh only once the interval passes. With
    // 30 ms, a loop of 1000 records in 100 ms pumps about three times. With 0, it pumps on every
    // record.
    if (pumpTimer_.elapsed() >= PumpIntervalMs) {
      ShowRunningCounts();
      QCoreApplication::processEvents();
      pumpTimer_.restart();
    }
  });
  // Items that run at once run on threads of their own: the window's
  // thread lets its events run (Stop among them) and shows how far each
  // running item got until they all ended, then the lines they sent.
  core_->Executor.WhileItemsRun = [this](const std::function<bool()>& running) {
    while (running()) {
      if (OnPump) OnPump();
      ShowItemsAtOnce();
      QCoreApplication::processEvents();
      // The sleep is the interval bounded to 5–50 ms: 30 gives 30, 0 gives 5, and 200 gives 50.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(PumpIntervalMs, 5, 50)));
    }
    // This last pass delivers lines that AddLine queued after running() last returned true.
    QCoreApplication::processEvents();
  };
  return core_->Execute();
}

namespace {
// Progress bars take int. Counts are pinned into 0..INT_MAX, so 3,000,000,000 becomes
// 2,147,483,647 and -5 becomes 0.
int Clamp(int64_t n) { return static_cast<int>(std::clamp<int64_t>(n, 0, INT_MAX)); }
}  // namespace

void TBatchProgressWidgets::SetBarMax(int64_t max) {
  // Only a null Package is checked; pbBatch and the labels are expected to be bound.
  if (Package) Package->pbBatch->setMaximum(Clamp(max));
}
void TBatchProgressWidgets::SetBarPosition(int64_t position) {
  // The position is capped at the bar's maximum, so 120 on a bar of 100 shows 100.
  if (Package) Package->pbBatch->setValue(std::min(Clamp(position), Package->pbBatch->maximum()));
}
void TBatchProgressWidgets::SetStatusText(const std::string& text) {
  if (Package) Package->lblBatchNotify->setText(ToQString(text));
}
void TBatchProgressWidgets::SetPercentText(const std::string& text) {
  if (Package) Package->lblBatchPercent->setText(ToQString(text));
}
void TBatchProgressWidgets::SetMessageText(const std::string& text) {
  if (Package) Package->lblBatchMessage->setText(ToQString(text));
}

void TWizardExecuteController::SetBarMax(int64_t max) {
  // pkg() is a static_cast of UIPackage(), so the installed package must be a TOutputUIPackage.
  if (pkg()) pkg()->pbConvert->setMaximum(Clamp(max));
}
void TWizardExecuteController::SetBarPosition(int64_t position) {
  if (pkg()) pkg()->pbConvert->setValue(std::min(Clamp(position), pkg()->pbConvert->maximum()));
}
void TWizardExecuteController::SetStatusText(const std::string& text) {
  if (pkg()) pkg()->lblNotify->setText(ToQString(text));
}
void TWizardExecuteController::SetPercentText(const std::string& text) {
  if (pkg()) pkg()->lblPercent->setText(ToQString(text));
}
void TWizardExecuteController::SetMessageText(const std::string& text) {
  if (pkg()) pkg()->lblMessage->setText(ToQString(text));
}
void TWizardExecuteController::Clear() {
  if (pkg()) pkg()->memOutput->clear();
}
std::string TWizardExecuteController::LastLine() const {
  if (!pkg()) return std::string();
  // Scanning from the end returns the last line with visible text, trimmed. Whitespace-only lines
  // are skipped.
  const QStringList lines = pkg()->memOutput->toPlainText().split('\n', Qt::SkipEmptyParts);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (!it->trimmed().isEmpty()) return ToStdString(it->trimmed());
  return std::string();
}

void TWizardExecuteController::AddLine(const std::string& text) {
  if (!pkg()) return;
  QPlainTextEdit* output = pkg()->memOutput;
  // Items running at once call this from their own threads. The widget is touched directly only on
  // its own thread.
  if (QThread::currentThread() == output->thread()) {
    output->appendPlainText(ToQString(text));
    return;
  }
  // A line of an item running at once: added on the window's thread, in
  // the order the items sent their lines.
  QMetaObject::invokeMethod(output, [output, line = ToQString(text)] { output->appendPlainText(line); },
                            Qt::QueuedConnection);
}

// ---------------------------------------------------------------- items, report, summary

namespace {

// The status words of the table, from the run's outcome of an item.
const char* StatusWord(const std::string& outcome) {
  // Any other outcome, including kItemFailed and values not listed here, reads as failed.
  if (outcome == kItemOk) return wmsg::kItemSuccess;
  if (outcome == kItemPartly) return wmsg::kItemPartly;
  if (outcome == kItemStopped) return wmsg::kItemStopped;
  return wmsg::kItemFailed;
}

QColor StatusColour(const QString& status) {
  if (status == wmsg::kItemFailed) return QColor(0xFF, 0, 0);
  if (status == wmsg::kItemPartly) return QColor(0x80, 0, 0x80);
  if (status == wmsg::kItemSuccess) return QColor(0, 0x80, 0);
  // Waiting, running and stopped rows all fall through to this last colour.
  return QColor(0x80, 0x80, 0);
}

void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
  QTableWidgetItem* item = grid->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    // Only newly created cells get alignment. The read, written and rejected columns are
    // right-aligned.
    if (column >= clmRunRead && column <= clmRunRejected) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->setItem(row, column, item);
  }
  // Text is set only when it differs, since the pump rewrites the same cells many times a second.
  if (item->text() != text) item->setText(text);
  // The colour is recomputed on every status write, so it always matches the shown word.
  if (column == clmRunStatus) item->setForeground(StatusColour(text));
}

QString Link(const std::string& fileName) {
  const QString name = ToQString(fileName);
  // The href is the percent-encoded file URL, HTML-escaped. The visible name is escaped too, so
  // characters like < or & in a path show as text.
  return "<a href=\"" + QUrl::fromLocalFile(name).toString(QUrl::FullyEncoded).toHtmlEscaped() + "\">" +
         name.toHtmlEscaped() + "</a>";
}

}  // namespace

QTableWidget* TWizardExecuteController::Items() const {
  // Null unless the package is the many-item kind and the page has the grid.
  auto* n = dynamic_cast<TNItemConvertExecuteUIPackage*>(UIPackage());
  return n ? n->grdTables : nullptr;
}

void TWizardExecuteController::BeginRun(TConvertSession& session) {
  itemTimers_.clear();
  itemTimes_.clear();
  shownRunning_.clear();
  // A run refused before it starts shows no items of an earlier one.
  core_->Executor.ItemResults.clear();
  if (pkg() && pkg()->lstSchemaReport) {
    // An empty report takes no room from the output.
    pkg()->lstSchemaReport->clear();
    pkg()->ShowSchemaReport(false);
  }
  if (pkg() && pkg()->lblRunSummary) pkg()->lblRunSummary->clear();
  QTableWidget* grid = Items();
  if (!grid) return;
  grid->clearContents();
  // Every item gets its row before the run, so a row's position is the item's index.
  const int count = session.ItemCount();
  grid->setRowCount(count);
  for (int i = 0; i < count; ++i) {
    std::string source, target;
    // A failed lookup leaves the names empty. ShowItem later fills them from the result's Source
    // and Target.
    try {
      session.ItemNames(i, source, target);
    } catch (const std::exception&) {
      // Named when the run reaches it.
    }
    SetCell(grid, i, clmRunItem, ToQString(source));
    SetCell(grid, i, clmRunTarget, ToQString(target));
    SetCell(grid, i, clmRunStatus, wmsg::kItemWaiting);
  }
}

size_t TWizardExecuteController::RowOf(size_t result) const {
  const auto& results = core_->Executor.ItemResults;
  // A result whose Item is negative falls back to its own index. For example, result 3 with Item 7
  // maps to row 7, and result 3 with Item -1 maps to row 3.
  if (result < results.size() && results[result].Item >= 0) return static_cast<size_t>(results[result].Item);
  return result;
}

void TWizardExecuteController::ShowItem(size_t index, const char* status) {
  QTableWidget* grid = Items();
  const auto& results = core_->Executor.ItemResults;
  if (!grid || index >= results.size()) return;
  const size_t at = RowOf(index);
  const int row = static_cast<int>(at);
  // The grid grows when a result maps past the rows BeginRun listed.
  if (row >= grid->rowCount()) grid->setRowCount(row + 1);
  const TItemResult& r = results[index];
  if (!r.Source.empty()) SetCell(grid, row, clmRunItem, ToQString(r.Source));
  if (!r.Target.empty()) SetCell(grid, row, clmRunTarget, ToQString(r.Target));
  // A status word means the item is waiting or running. Its old counts and time are cleared, not
  // left over.
  if (status) {
    SetCell(grid, row, clmRunStatus, status);
    for (int c : {clmRunRead, clmRunWritten, clmRunRejected, clmRunTime}) SetCell(grid, row, c, QString());
    return;
  }
  SetCell(grid, row, clmRunRead, QString::number(r.Read));
  SetCell(grid, row, clmRunWritten, QString::number(r.Written));
  SetCell(grid, row, clmRunRejected, QString::number(r.Rejected));
  SetCell(grid, row, clmRunStatus, StatusWord(r.Outcome));
  // The time column is written only when a time was recorded for this row.
  if (at < itemTimes_.size()) SetCell(grid, row, clmRunTime, ToQString(itemTimes_[at]));
  const QString bad = r.BadFile.empty() ? QString() : ToQString(r.BadFile);
  // The bad-records path goes into the item cell's role for double-click, and a hint goes on every
  // cell's tool tip. Both are cleared when the path is empty.
  for (int c = 0; c < kRunItemColumns; ++c)
    if (QTableWidgetItem* cell = grid->item(row, c)) {
      if (c == clmRunItem) cell->setData(TNItemConvertExecuteUIPackage::kBadFileRole, bad);
      cell->setToolTip(bad.isEmpty() ? QString() : wmsg::kOpenBadRecordsHint + bad);
    }
}

void TWizardExecuteController::ShowRunningCounts() {
  QTableWidget* grid = Items();
  const auto& results = core_->Executor.ItemResults;
  if (!grid || results.empty()) return;
  // Only the newest result is refreshed, and only while its row still reads as running. Read
  // counts converted plus errors, so 950 converted and 50 errors show 1000 read and 50 rejected.
  const int row = static_cast<int>(RowOf(results.size() - 1));
  if (row >= grid->rowCount() || !grid->item(row, clmRunStatus) ||
      grid->item(row, clmRunStatus)->text() != wmsg::kItemRunning)
    return;
  const TConvertStatus& status = core_->Executor.Converter.Status;
  SetCell(grid, row, clmRunRead, QString::number(status.Converted + status.ErrorCount));
  SetCell(grid, row, clmRunRejected, QString::number(status.ErrorCount));
}

void TWizardExecuteController::ShowItemsAtOnce() {
  const TItemsAtOnceProgress progress = core_->Executor.ItemsAtOnce();
  if (progress.Total > 0) {
    batchView_.SetBarMax(progress.Total);
    batchView_.SetBarPosition(progress.Done);
  }
  // An item that ran when last seen and runs no longer has ended now.
  for (const int index : shownRunning_) {
    const bool still = std::any_of(progress.Running.begin(), progress.Running.end(),
                                   [index](const TRunningItem& item) { return item.Index == index; });
    const auto at = static_cast<size_t>(index);
    if (still || at >= itemTimers_.size()) continue;
    if (itemTimes_.size() <= at) itemTimes_.resize(at + 1);
    itemTimes_[at] = FormatElapsed(static_cast<double>(itemTimers_[at].elapsed()));
  }
  shownRunning_.clear();
  // This pass's running set becomes the baseline for the next call.
  for (const TRunningItem& item : progress.Running) shownRunning_.push_back(item.Index);
  QTableWidget* grid = Items();
  if (!grid) return;
  for (const TRunningItem& item : progress.Running) {
    // Items beyond the listed rows are skipped, not added.
    if (item.Index >= grid->rowCount()) continue;
    const auto index = static_cast<size_t>(item.Index);
    if (itemTimers_.size() <= index) itemTimers_.resize(index + 1);
    // The timer starts the first time an item is seen running, and OnItemStarted keeps that start.
    if (!itemTimers_[index].isValid()) itemTimers_[index].start();
    SetCell(grid, item.Index, clmRunStatus, wmsg::kItemRunning);
    SetCell(grid, item.Index, clmRunRead, QString::number(item.Rows + item.Rejected));
    SetCell(grid, item.Index, clmRunRejected, QString::number(item.Rejected));
  }
}

void TWizardExecuteController::ShowSchemaReport(const std::vector<std::string>& lines) {
  if (!pkg() || !pkg()->lstSchemaReport) return;
  pkg()->lstSchemaReport->clear();
  // The report is replaced wholesale and stays hidden until AddSchemaLine adds a line.
  pkg()->ShowSchemaReport(false);
  for (const auto& line : lines) AddSchemaLine(line);
}

void TWizardExecuteController::AddSchemaLine(const std::string& line) {
  if (!pkg() || !pkg()->lstSchemaReport) return;
  QListWidget* list = pkg()->lstSchemaReport;
  // One line a feature; the SQL's own line breaks are in the tool tip.
  const QString text = ToQString(line).simplified();
  // simplified() collapses runs of whitespace and line breaks, so duplicates are compared in
  // one-line form. For example, "CREATE  TABLE\n t" matches "CREATE TABLE t".
  if (!list->findItems(text, Qt::MatchExactly).isEmpty()) return;
  auto* item = new QListWidgetItem(text, list);
  item->setToolTip(ToQString(line));
  pkg()->ShowSchemaReport(true);
  list->scrollToItem(item);
}

std::vector<std::string> TWizardExecuteController::SchemaReport() const {
  std::vector<std::string> lines;
  if (!pkg() || !pkg()->lstSchemaReport) return lines;
  for (int i = 0; i < pkg()->lstSchemaReport->count(); ++i)
    lines.push_back(ToStdString(pkg()->lstSchemaReport->item(i)->text()));
  return lines;
}

void TWizardExecuteController::EndRun(const std::string& logFile) {
  const auto& results = core_->Executor.ItemResults;
  // A shared writer commits after its parts settled: the rows as kept.
  for (size_t i = 0; i < results.size(); ++i) ShowItem(i, nullptr);
  if (!pkg() || !pkg()->lblRunSummary) return;
  int ok = 0, partly = 0, failed = 0, stopped = 0;
  int64_t written = 0, rejected = 0, notMatched = 0;
  std::vector<std::string> bad;
  QString files;
  for (const TItemResult& r : results) {
    ok += r.Outcome == kItemOk;
    partly += r.Outcome == kItemPartly;
    failed += r.Outcome == kItemFailed;
    stopped += r.Outcome == kItemStopped;
    written += r.Written;
    rejected += r.Rejected;
    notMatched += r.NotMatched;
    // Items that share one bad-records file list it once. A reasons link appears only if that file
    // exists on disk.
    if (r.BadFile.empty() || std::find(bad.begin(), bad.end(), r.BadFile) != bad.end()) continue;
    bad.push_back(r.BadFile);
    files += "<br>" + QString(wmsg::kBadRecordsLink).toHtmlEscaped() + " " + Link(r.BadFile);
    if (!r.ReasonsFile.empty() && QFileInfo::exists(ToQString(r.ReasonsFile)))
      files += " &nbsp; " + QString(wmsg::kReasonsLink).toHtmlEscaped() + " " + Link(r.ReasonsFile);
  }
  // The item count is the number of results, and each tally adds one per matching outcome.
  QString text = ToQString(wmsg::RunSummary(results.size(), ok, partly, failed, stopped, written, rejected)).toHtmlEscaped();
  if (notMatched > 0) text += " " + ToQString(wmsg::NotMatchedSummary(notMatched)).toHtmlEscaped();
  text += "<br>";
  text += logFile.empty() ? QString(wmsg::kNoLogFile).toHtmlEscaped()
                          : QString(wmsg::kLogLink).toHtmlEscaped() + " " + Link(logFile);
  // The label receives HTML. Its links return through the linkActivated handler connected in
  // BindControls.
  pkg()->lblRunSummary->setText(text + files);
}

}  // namespace qm
