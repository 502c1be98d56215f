#pragma once
// TQueryGridModel: the rows of an open forward-only query as a table model.
//
// Rows are read from the query only when the view asks for them
// (canFetchMore / fetchMore, kFetchBlock rows at a time), so a result of a
// million rows shows its first rows at once. The model keeps the rows it
// has read and nothing else: every block is one byte buffer with the cell
// ends and null marks beside it (about the data's size plus 5 bytes a cell),
// so memory grows only with the rows a user actually scrolled to, never
// with the size of the result.
//
// The query is not owned; it must stay open (or be detached) while the
// model uses it.
//
// Editing: columns set editable take new values (setData); the changes of
// the one row being edited wait as pending until the owner writes them to
// the database and accepts them (they become the row's values) or discards
// them. An empty text in a column that is not text means NULL.
#include <QAbstractTableModel>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <string_view>
#include <vector>

#include "base/FieldType.h"

namespace qm {

class TUniQuery;

class TQueryGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kFetchBlock = 256;
  // What a NULL cell shows (in grey, unlike a text of the same letters).
  static constexpr const char* kNullMark = "NULL";
  // Longest text a cell shows in the grid (the text viewer shows all).
  static constexpr int kMaxDisplayChars = 1000;

  explicit TQueryGridModel(QObject* parent = nullptr);

  // Takes the columns of an open query and forgets earlier rows; the first
  // block is read when the view asks for it. nullptr empties the model.
  void Attach(TUniQuery* query);
  void Detach() { Attach(nullptr); }
  TUniQuery* Query() const { return query_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // A new value of a cell (Qt::EditRole; a null QVariant is NULL). Refused
  // in a column that is not editable and in another row while one row has
  // pending changes.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  // Columns: field names; rows: record numbers from 1.
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
  void fetchMore(const QModelIndex& parent = QModelIndex()) override;

  // Reads every remaining row. pump runs after each block; when it returns
  // false reading stops there. Returns true when the result is complete.
  bool FetchAll(const std::function<bool()>& pump = {});

  // The whole text of a cell (UTF-8; binary values as upper-case hex).
  std::string_view CellText(int row, int column) const;
  bool IsNull(int row, int column) const;
  TFieldType FieldType(int column) const;
  // A cell of this column opens in the text viewer (long text, bytes).
  bool IsViewerColumn(int column) const;
  // A binary value (shown as "(BLOB n bytes)"; CellText holds its hex).
  bool IsBlob(int row, int column) const;
  // The bytes of a binary cell (decoded from its hex).
  std::string CellBytes(int row, int column) const;
  // A row deleted from its table stays in the model, marked.
  void MarkDeleted(int row);
  bool IsDeleted(int row) const { return !deleted_.empty() && deleted_.count(row) > 0; }
  // Adds a new, empty row (every cell NULL) after the last row, as the row
  // with pending changes; on Post its changes are inserted into the table.
  // Only once the whole result is read (rows read later would come after
  // it, or show the new row twice) and while no row has pending changes;
  // returns the new row, or -1 when refused.
  int AddNewRow();
  // The row added by AddNewRow and not yet written (-1: none).
  int NewRow() const { return newRow_; }
  bool IsNewRow(int row) const { return row >= 0 && row == newRow_; }
  // The new row was written: it becomes a row like those read, holding
  // values (one per column, nullopt NULL, bytes as hex) or, when nullopt,
  // the values entered.
  void AcceptNewRow(const std::optional<std::vector<std::optional<std::string>>>& values);
  // The whole result is read (or ended with an error, or there is none).
  bool AllRowsRead() const;
  // While held no rows are read (the connection is busy with other work).
  void SetHold(bool hold) { held_ = hold; }
  QString FieldName(int column) const;

  // Which columns take new values (one flag per column; empty: none).
  void SetEditableColumns(std::vector<bool> columns);
  bool IsEditableColumn(int column) const;
  // The row with pending changes (-1: none) and its changes (column, value;
  // nullopt is NULL) in the order made.
  int PendingRow() const { return pendingRow_; }
  const std::vector<std::pair<int, std::optional<std::string>>>& PendingChanges() const { return pending_; }
  // The values of a row without its pending changes (nullopt is NULL).
  std::vector<std::optional<std::string>> StoredValues(int row) const;
  // The pending changes become the row's values / are dropped (a new row
  // goes with them).
  void AcceptPending();
  void DiscardPending();

  // Bytes held for the rows read so far (buffers, ends and null marks).
  size_t MemoryBytes() const;

  // Called around every read of rows (the owner keeps its window alive
  // meanwhile); no further read starts until the current one ended.
  std::function<void()> OnFetchStart;
  std::function<void()> OnFetchEnd;
  // Runs one read of rows (set by an owner that reads on a worker thread
  // while the window answers); empty: the read runs here. The read uses
  // only the query and a block of its own.
  std::function<void(const std::function<void()>& read)> RunRead;

 signals:
  // Reading the next rows failed with this message; the result ends there.
  void FetchFailed(const QString& message);
  // A row got its first pending change (row), or lost its changes (-1).
  void PendingChanged(int row);

 private:
  struct TBlock {
    std::string Data;
    std::vector<uint32_t> Ends;   // end of every cell in Data, row-major
    std::vector<bool> Nulls;      // one per cell
    // One per cell: a number in a column whose type is not one (an
    // expression, a column declared without a type), which aligns right.
    std::vector<bool> Numbers;
    // One per cell: a binary value, held as hex in Data.
    std::vector<bool> Blobs;
  };
  // Reads up to count more rows of the query into block; read counts them
  // (also when a row fails).
  void ReadRows(TBlock& block, int count, int& read);
  // A cell as read, or as an accepted edit left it.
  std::string_view StoredText(int row, int column) const;
  bool StoredNull(int row, int column) const;
  bool StoredNumber(int row, int column) const;
  const std::optional<std::string>* PendingValue(int row, int column) const;
  void EmitRowChanged(int row);

  TUniQuery* query_ = nullptr;  // not owned
  QStringList names_;
  std::vector<TFieldType> types_;
  std::vector<TBlock> blocks_;
  int rows_ = 0;
  bool failed_ = false;
  bool fetching_ = false;
  bool held_ = false;
  std::vector<bool> editable_;
  int pendingRow_ = -1;
  std::vector<std::pair<int, std::optional<std::string>>> pending_;
  // Accepted edits by cell (row * columns + column).
  std::unordered_map<size_t, std::optional<std::string>> saved_;
  std::unordered_set<int> deleted_;
  // Rows added in the grid, after the rows read (row rows_ + i), one value
  // per column.
  std::vector<std::vector<std::optional<std::string>>> added_;
  int newRow_ = -1;
};

}  // namespace qm
