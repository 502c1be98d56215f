#pragma once
// Batch outputers: one line or grid row per item of a many-table run.
#include <cstdint>
#include <string>

#include "engine/ProgressMonitor.h"

namespace qm {

class TBatchOutputer {
 public:
  virtual ~TBatchOutputer() = default;
  std::string LastSourceName;

  virtual void SetSourceName(const std::string& text) = 0;
  virtual void SetStatus(const std::string& text) = 0;
  virtual void SetRecordCount(int64_t n) = 0;
  virtual void SetDestName(const std::string& text) = 0;
  virtual void Begin() = 0;
  virtual void SetItemTotal(int64_t n) = 0;
  virtual void End(int64_t totalRecords) = 0;
  virtual void Message(const std::string& text) = 0;
};

// The per-table result grid of the many-table page.
class TBatchGridView {
 public:
  virtual ~TBatchGridView() = default;
  virtual int RowCount() const = 0;
  virtual std::string Cell(int column, int row) const = 0;
  virtual void SetCell(int column, int row, const std::string& text) = 0;
  // A column whose cells choose from a list of items.
  virtual bool IsListColumn(int column) const = 0;
  virtual bool HasListItem(int column, const std::string& text) const = 0;
  virtual void AddListItem(int column, const std::string& text) = 0;
};

class TGridBatchOutputer : public TBatchOutputer {
 public:
  TGridBatchOutputer(int sourceColumn, int statusColumn, int countColumn, int destColumn)
      : SourceColumn(sourceColumn), StatusColumn(statusColumn), CountColumn(countColumn), DestColumn(destColumn) {}
  void SetGrid(TBatchGridView* grid) { Grid = grid; }

  void SetSourceName(const std::string& text) override;
  void SetStatus(const std::string& text) override;
  void SetRecordCount(int64_t n) override;
  void SetDestName(const std::string& text) override;
  void Begin() override;
  void SetItemTotal(int64_t) override {}
  void End(int64_t) override {}
  void Message(const std::string&) override {}

  // Colour of a status cell, a window colour value in blue-green-red order.
  static uint32_t StatusColor(const std::string& status);

  int CurrentRow = 0;
  int SourceColumn, StatusColumn, CountColumn, DestColumn;  // DestColumn may be -1
  TBatchGridView* Grid = nullptr;                           // not owned
};

class TProgressBatchOutputer : public TBatchOutputer {
 public:
  // Like the monitor's Setup, with the unit text and an update interval of 1.
  void Setup(TProgressView* view, const std::string& unitText);

  void SetSourceName(const std::string& text) override;
  void SetStatus(const std::string& text) override;
  void SetRecordCount(int64_t n) override;
  void SetDestName(const std::string& text) override;
  void Begin() override;
  void SetItemTotal(int64_t n) override;
  void End(int64_t totalRecords) override;
  void Message(const std::string& text) override { Monitor.ShowMessage(text); }

  std::string SourceName, DestName;
  int64_t DoneCount = 0, RecordCount = 0, ItemTotal = 0;
  TGUIProgressMonitor Monitor;

 private:
  void Refresh();
};

}  // namespace qm
