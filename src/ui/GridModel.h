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
#include <QAbstractTableModel>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "uni/FieldType.h"

namespace qm {

class TUniQuery;

class TQueryGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kFetchBlock = 256;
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
  QString FieldName(int column) const;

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

 private:
  struct TBlock {
    std::string Data;
    std::vector<uint32_t> Ends;   // end of every cell in Data, row-major
    std::vector<bool> Nulls;      // one per cell
  };
  // Reads up to count more rows of the query into block; read counts them
  // (also when a row fails).
  void ReadRows(TBlock& block, int count, int& read);

  TUniQuery* query_ = nullptr;  // not owned
  QStringList names_;
  std::vector<TFieldType> types_;
  std::vector<TBlock> blocks_;
  int rows_ = 0;
  bool failed_ = false;
  bool fetching_ = false;
};

}  // namespace qm
