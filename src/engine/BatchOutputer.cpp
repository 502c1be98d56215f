/*
 * Shows a many-table run in two ways: TGridBatchOutputer writes each item's status, count and
 * destination into the grid row found by source name, and TProgressBatchOutputer feeds a progress
 * monitor. Begin comes first, then per item SetSourceName before the status, count and destination
 * calls, since both outputers tie those calls to the current source.
 */
#include "engine/BatchOutputer.h"

#include "engine/ConvertStatus.h"
#include "engine/Messages.h"
#include "platform/TextUtil.h"

namespace qm {

void TGridBatchOutputer::SetSourceName(const std::string& text) {
  LastSourceName = text;
  if (!Grid) return;
  for (int r = 0; r < Grid->RowCount(); ++r) {
    // An exact match wins over a SameText match found in the second pass; when no row matches,
    // CurrentRow stays on the previous item's row.
    if (Grid->Cell(SourceColumn, r) == text) {
      CurrentRow = r;
      return;
    }
  }
  for (int r = 0; r < Grid->RowCount(); ++r) {
    if (SameText(Grid->Cell(SourceColumn, r), text)) {
      CurrentRow = r;
      return;
    }
  }
}

void TGridBatchOutputer::SetStatus(const std::string& text) {
  if (Grid) Grid->SetCell(StatusColumn, CurrentRow, text);
}

void TGridBatchOutputer::SetRecordCount(int64_t n) {
  if (Grid) Grid->SetCell(CountColumn, CurrentRow, std::to_string(n));
}

void TGridBatchOutputer::SetDestName(const std::string& text) {
  if (!Grid || DestColumn < 0) return;
  // A destination missing from a list column's items is added to them before the cell is set.
  if (Grid->IsListColumn(DestColumn) && !Grid->HasListItem(DestColumn, text)) Grid->AddListItem(DestColumn, text);
  Grid->SetCell(DestColumn, CurrentRow, text);
}

void TGridBatchOutputer::Begin() {
  if (!Grid) return;
  // Only the status and count cells are cleared; source and destination cells keep their text.
  for (int r = 0; r < Grid->RowCount(); ++r) {
    Grid->SetCell(StatusColumn, r, "");
    Grid->SetCell(CountColumn, r, "");
  }
}

uint32_t TGridBatchOutputer::StatusColor(const std::string& status) {
  // Each of the three outcome texts gets its own value; any other text gets a fourth.
  if (status == msg::kOutcomeFailed) return 0x0000FF;
  if (status == msg::kOutcomePartly) return 0x800080;
  if (status == msg::kOutcomeSuccess) return 0x008000;
  return 0x008080;
}

void TProgressBatchOutputer::Setup(TProgressView* view, const std::string& unitText) {
  Monitor.Setup(view);
  Monitor.UnitText = unitText;
  Monitor.UpdateInterval = 1;
}

void TProgressBatchOutputer::Begin() {
  Monitor.Reset();
  Monitor.StartTick = GetTickMs();
  SourceName.clear();
  DestName.clear();
  DoneCount = 0;
  RecordCount = 0;
}

void TProgressBatchOutputer::SetItemTotal(int64_t n) {
  Monitor.SetTotal(n);
  ItemTotal = n;
}

void TProgressBatchOutputer::SetSourceName(const std::string& text) {
  SourceName = text;
  DestName.clear();
  RecordCount = 0;
}

void TProgressBatchOutputer::SetStatus(const std::string& text) {
  // Every status except failure counts as done, so progress counts items that got through, not
  // items tried.
  if (text != msg::kOutcomeFailed) ++DoneCount;
  Refresh();
}

void TProgressBatchOutputer::SetRecordCount(int64_t n) {
  RecordCount = n;
  Refresh();
}

void TProgressBatchOutputer::SetDestName(const std::string& text) {
  DestName = text;
  Refresh();
}

void TProgressBatchOutputer::Refresh() {
  // Progress is shown only when both names are known; SetSourceName clears the destination, so
  // nothing shows between a new source and its destination.
  if (!SourceName.empty() && !DestName.empty()) Monitor.Progress(DoneCount);
}

void TProgressBatchOutputer::End(int64_t totalRecords) { Monitor.AppendStatus(msg::TotalRecordsNote(totalRecords)); }

}  // namespace qm
