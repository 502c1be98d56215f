/*
 * Shows an open query's rows as a Qt table model, reading them lazily and keeping edits beside
 * them. Attach takes the column names and types and resets all state. After that, fetchMore
 * appends blocks of up to kFetchBlock rows, where each block holds one byte buffer plus per-cell
 * end offsets and null, number and blob flags. Every cell lookup checks four sources in order: the
 * pending edits of the one row being edited, then accepted edits in saved_ (keyed by row * columns
 * + column), then rows added in the grid after rows_, then the blocks. A new row can only be added
 * once reading has ended, and no more rows are read while one exists, so row / kFetchBlock always
 * finds a row's block.
 */
#include "ui/GridModel.h"

#include <QColor>

#include "db/ResultEditor.h"
#include "access/UniQuery.h"
#include "wizard/QtText.h"

namespace qm {

namespace {

// Writes each byte as two upper-case hex digits, high nibble first. For example, byte 0x3F becomes
// "3F". Both indexes stay within 0–15 because the byte is unsigned. Empty input appends nothing.
void AppendHex(std::string_view bytes, std::string& out) {
  static const char* kDigits = "0123456789ABCDEF";
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
}

}  // namespace

namespace {

// Declared numeric types. Cells in these columns always align right, and ReadRows only inspects a
// cell's stored value kind in columns whose type is not listed here.
bool IsNumberFieldType(TFieldType t) {
  switch (t) {
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord:
    case TFieldType::ftFloat: case TFieldType::ftCurrency: case TFieldType::ftBCD:
    case TFieldType::ftAutoInc: case TFieldType::ftLargeint: case TFieldType::ftFMTBcd:
    case TFieldType::ftLongWord: case TFieldType::ftShortint: case TFieldType::ftByte:
    case TFieldType::ftExtended: case TFieldType::ftSingle:
      return true;
    default:
      return false;
  }
}

}  // namespace

TQueryGridModel::TQueryGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// Drops every row, edit, added row and deleted mark, and allows reading again by clearing failed_.
// Columns are taken only from an active query, so a null or closed query leaves zero columns and
// zero rows.
void TQueryGridModel::Attach(TUniQuery* query) {
  beginResetModel();
  query_ = query;
  names_.clear();
  types_.clear();
  blocks_.clear();
  // Asks the vector to release its capacity, so a large earlier result stops counting in
  // MemoryBytes.
  blocks_.shrink_to_fit();
  rows_ = 0;
  failed_ = false;
  editable_.clear();
  pendingRow_ = -1;
  pending_.clear();
  saved_.clear();
  deleted_.clear();
  added_.clear();
  newRow_ = -1;
  if (query_ && query_->Active()) {
    for (int i = 0; i < query_->FieldCount(); ++i) {
      names_.push_back(ToQString(query_->Fields(i).FieldName()));
      types_.push_back(query_->Fields(i).DataType());
    }
  }
  endResetModel();
}

int TQueryGridModel::rowCount(const QModelIndex& parent) const {
  // Rows added in the grid always follow the rows read, so they occupy rows_ through rows_ +
  // added_.size() - 1.
  return parent.isValid() ? 0 : rows_ + static_cast<int>(added_.size());
}

// Also true when there is no active query or a read has failed, so a failed result counts as
// finished.
bool TQueryGridModel::AllRowsRead() const { return failed_ || !query_ || !query_->Active() || query_->Eof(); }

int TQueryGridModel::AddNewRow() {
  // Refused while a read runs, while any row has pending changes, or when there are no columns.
  // AddNewRow becomes the only way to start pending changes on a row that does not exist yet.
  if (!AllRowsRead() || fetching_ || pendingRow_ >= 0 || names_.isEmpty()) return -1;
  const int row = rowCount();
  beginInsertRows(QModelIndex(), row, row);
  // One nullopt per column, so every cell of the new row starts as NULL.
  added_.emplace_back(static_cast<size_t>(columnCount()), std::nullopt);
  newRow_ = row;
  pendingRow_ = row;
  endInsertRows();
  emit PendingChanged(row);
  return row;
}

// With values given, the new row takes them padded with NULLs (or cut) to the column count.
// Otherwise its pending changes are moved into its cells, in the order made, so a later change to
// the same column wins.
void TQueryGridModel::AcceptNewRow(const std::optional<std::vector<std::optional<std::string>>>& values) {
  if (newRow_ < 0) return;
  const int row = newRow_;
  auto& stored = added_[static_cast<size_t>(row - rows_)];
  if (values) {
    stored = *values;
    stored.resize(static_cast<size_t>(columnCount()));
  } else {
    for (auto& [column, value] : pending_) stored[static_cast<size_t>(column)] = std::move(value);
  }
  pending_.clear();
  pendingRow_ = -1;
  newRow_ = -1;
  EmitRowChanged(row);
  // The vertical header changes from "*" to the row's number once the row is no longer new.
  emit headerDataChanged(Qt::Vertical, row, row);
  emit PendingChanged(-1);
}

int TQueryGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

bool TQueryGridModel::canFetchMore(const QModelIndex& parent) const {
  // Reading stops while a row is added. Rows read later would land after it and shift its index
  // away from rows_ + i.
  return !parent.isValid() && !failed_ && !fetching_ && !held_ && added_.empty() && query_ && query_->Active() && !query_->Eof();
}

// Appends one entry per cell to each flag vector and to Ends, which holds each cell's running end
// offset in Data. For example, a row of "ab", NULL, "c" gives Data "abc", Ends 2,2,3 and Nulls
// false,true,false.
void TQueryGridModel::ReadRows(TBlock& block, int count, int& read) {
  const int columns = static_cast<int>(types_.size());
  block.Ends.reserve(static_cast<size_t>(kFetchBlock * columns));
  block.Nulls.reserve(static_cast<size_t>(kFetchBlock * columns));
  block.Numbers.reserve(static_cast<size_t>(kFetchBlock * columns));
  block.Blobs.reserve(static_cast<size_t>(kFetchBlock * columns));
  while (read < count && query_ && query_->Active() && !query_->Eof()) {
    for (int c = 0; c < columns; ++c) {
      TUniField& field = query_->Fields(c);
      const bool null = field.IsNull();
      bool number = false;
      // The number flag is only worked out for non-NULL cells in columns not declared numeric. In
      // declared numeric columns the flag stays false, because data() already aligns those by
      // type.
      if (!null && !IsNumberFieldType(types_[static_cast<size_t>(c)])) {
        const TUniValueKind kind = field.StoredKind();
        number = kind == TUniValueKind::Integer || kind == TUniValueKind::Float || kind == TUniValueKind::Decimal;
      }
      block.Numbers.push_back(number);
      bool blob = false;
      if (!null) {
        // Binary values are stored as hex, which doubles their size; CellBytes decodes them back
        // and the "(BLOB n bytes)" label halves the length.
        blob = field.IsRawBinary();
        if (blob)
          AppendHex(field.AsBytes(), block.Data);
        else
          block.Data.append(field.AsText());
      }
      block.Blobs.push_back(blob);
      block.Ends.push_back(static_cast<uint32_t>(block.Data.size()));
      block.Nulls.push_back(null);
    }
    // The row is counted before Next, so if Next throws, the row already read is still inserted.
    ++read;
    query_->Next();
  }
  // Trims the buffer to the bytes actually read. A last, partial block then takes no more room
  // than its rows need.
  block.Data.shrink_to_fit();
}

void TQueryGridModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  // The view calls this from its event handling: an error of the query
  // ends the result here and is reported through FetchFailed.
  const int before = rows_;
  QString error;
  // While set, canFetchMore and AddNewRow both refuse. This matters because RunRead may process
  // events during the read, and the view could otherwise start a second read.
  fetching_ = true;
  if (OnFetchStart) OnFetchStart();
  // Every read but the last fills a whole block, so a read starts a block
  // of its own; it touches only that block and the query (RunRead may run
  // it on another thread while the view reads the rows before it).
  TBlock block;
  int read = 0;
  try {
    const std::function<void()> readBlock = [&] { ReadRows(block, kFetchBlock, read); };
    if (RunRead)
      RunRead(readBlock);
    else
      readBlock();
  } catch (const std::exception& e) {
    error = ToQString(e.what());
    // Setting failed_ makes canFetchMore false for good, until the next Attach.
    failed_ = true;
  }
  fetching_ = false;
  if (OnFetchEnd) OnFetchEnd();
  // Rows read before an error are still inserted, and only then is the failure reported.
  if (read > 0) {
    // The view is told about the new rows in one go.
    beginInsertRows(QModelIndex(), before, before + read - 1);
    // Every block except the last holds exactly kFetchBlock rows, so row / kFetchBlock is the
    // block's index.
    blocks_.push_back(std::move(block));
    rows_ = before + read;
    endInsertRows();
  }
  if (!error.isEmpty()) emit FetchFailed(error);
}

// Stops as soon as canFetchMore refuses, whether the result ended, failed or is held. The return
// value is simply whether no further read is possible.
bool TQueryGridModel::FetchAll(const std::function<bool()>& pump) {
  while (canFetchMore()) {
    fetchMore();
    if (pump && !pump()) break;
  }
  return !canFetchMore();
}

// Returns an empty view for out-of-range cells. Example with 3 columns: row 300, column 2 lies in
// block 1 at cell (300 % 256) * 3 + 2 = 134, spanning Data from Ends[133] to Ends[134].
std::string_view TQueryGridModel::StoredText(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
  const size_t cell = static_cast<size_t>(row) * names_.size() + static_cast<size_t>(column);
  // The emptiness check skips hashing entirely for results that have never been edited.
  if (!saved_.empty()) {
    const auto it = saved_.find(cell);
    if (it != saved_.end()) return it->second ? std::string_view(*it->second) : std::string_view();
  }
  if (row >= rows_) {
    const auto& value = added_[static_cast<size_t>(row - rows_)][static_cast<size_t>(column)];
    return value ? std::string_view(*value) : std::string_view();
  }
  const TBlock& block = blocks_[static_cast<size_t>(row / kFetchBlock)];
  const size_t at = static_cast<size_t>((row % kFetchBlock) * columnCount() + column);
  const uint32_t begin = at == 0 ? 0 : block.Ends[at - 1];
  return std::string_view(block.Data).substr(begin, block.Ends[at] - begin);
}

// A cell out of range counts as NULL.
bool TQueryGridModel::StoredNull(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return true;
  if (!saved_.empty()) {
    const auto it = saved_.find(static_cast<size_t>(row) * names_.size() + static_cast<size_t>(column));
    if (it != saved_.end()) return !it->second.has_value();
  }
  if (row >= rows_) return !added_[static_cast<size_t>(row - rows_)][static_cast<size_t>(column)].has_value();
  const TBlock& block = blocks_[static_cast<size_t>(row / kFetchBlock)];
  return block.Nulls[static_cast<size_t>((row % kFetchBlock) * columnCount() + column)];
}

bool TQueryGridModel::StoredNumber(int row, int column) const {
  // Rows beyond rows_ are never flagged as numbers here.
  if (row < 0 || row >= rows_ || column < 0 || column >= columnCount()) return false;  // (added rows: by type)
  const TBlock& block = blocks_[static_cast<size_t>(row / kFetchBlock)];
  return block.Numbers[static_cast<size_t>((row % kFetchBlock) * columnCount() + column)];
}

bool TQueryGridModel::IsBlob(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return false;
  // A cell with a pending value shows that value as text, even in a binary column.
  if (PendingValue(row, column)) return false;
  // Added rows keep no blob flag, so they count as binary by column type whenever not NULL.
  if (row >= rows_) return IsBinaryFieldType(FieldType(column)) && !StoredNull(row, column);
  const TBlock& block = blocks_[static_cast<size_t>(row / kFetchBlock)];
  return block.Blobs[static_cast<size_t>((row % kFetchBlock) * columnCount() + column)];
}

// Decodes the cell's current text two characters at a time. The digit helper upper-cases letters
// with & ~0x20, so "3f" and "3F" both give 3 * 16 + 15 = 63. A trailing odd character is ignored.
std::string TQueryGridModel::CellBytes(int row, int column) const {
  const std::string_view hex = CellText(row, column);
  auto digit = [](char c) { return c <= '9' ? c - '0' : (c & ~0x20) - 'A' + 10; };
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1])));
  return bytes;
}

// Scans all changes without stopping early, so the latest change to a column wins. The returned
// pointer points into pending_ and is only valid until pending_ changes.
const std::optional<std::string>* TQueryGridModel::PendingValue(int row, int column) const {
  if (row != pendingRow_) return nullptr;
  const std::optional<std::string>* found = nullptr;
  for (const auto& [c, value] : pending_)
    if (c == column) found = &value;
  return found;
}

std::string_view TQueryGridModel::CellText(int row, int column) const {
  if (const auto* pending = PendingValue(row, column)) return *pending ? std::string_view(**pending) : std::string_view();
  return StoredText(row, column);
}

bool TQueryGridModel::IsNull(int row, int column) const {
  if (const auto* pending = PendingValue(row, column)) return !pending->has_value();
  return StoredNull(row, column);
}

// Skips the pending changes but includes accepted edits and added-row values, so the result is the
// row as currently stored.
std::vector<std::optional<std::string>> TQueryGridModel::StoredValues(int row) const {
  std::vector<std::optional<std::string>> values;
  for (int c = 0; c < columnCount(); ++c) {
    if (StoredNull(row, c))
      values.emplace_back(std::nullopt);
    else
      values.emplace_back(std::string(StoredText(row, c)));
  }
  return values;
}

void TQueryGridModel::SetEditableColumns(std::vector<bool> columns) {
  editable_ = std::move(columns);
  // Pads missing columns with false and drops flags beyond the column count.
  editable_.resize(names_.size(), false);
}

bool TQueryGridModel::IsEditableColumn(int column) const {
  return column >= 0 && column < static_cast<int>(editable_.size()) && editable_[static_cast<size_t>(column)];
}

Qt::ItemFlags TQueryGridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid() && IsEditableColumn(index.column())) f |= Qt::ItemIsEditable;
  return f;
}

// Each change that differs from the current value is appended, even when the column was already
// changed. A value equal to the current one returns true but adds nothing, so it starts no pending
// row.
bool TQueryGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || !IsEditableColumn(index.column())) return false;
  const int row = index.row();
  const int column = index.column();
  if (pendingRow_ >= 0 && pendingRow_ != row) return false;
  std::optional<std::string> next;
  if (!value.isNull()) {
    const QString text = value.toString();
    // An empty text becomes NULL only where TResultEditor::EmptyMeansNull says so for the column's
    // type.
    if (!text.isEmpty() || !TResultEditor::EmptyMeansNull(FieldType(column))) next = ToStdString(text);
  }
  const bool wasNull = IsNull(row, column);
  // The value counts as unchanged when it goes from NULL to NULL, or when its text equals the
  // current non-NULL text, including any pending text.
  const bool same = next.has_value() ? !wasNull && *next == CellText(row, column) : wasNull;
  if (same) return true;
  const bool first = pendingRow_ < 0;
  pendingRow_ = row;
  pending_.emplace_back(column, std::move(next));
  emit dataChanged(index, index);
  if (first) emit PendingChanged(row);
  return true;
}

// The new row cannot be marked; DiscardPending removes it instead. A marked row's pending changes
// are dropped before it is marked.
void TQueryGridModel::MarkDeleted(int row) {
  if (row < 0 || row >= rowCount() || IsNewRow(row)) return;
  if (row == pendingRow_) DiscardPending();
  deleted_.insert(row);
  EmitRowChanged(row);
}

void TQueryGridModel::EmitRowChanged(int row) {
  // With zero columns, columnCount() - 1 would be an invalid index, so nothing is emitted.
  if (row < 0 || row >= rowCount() || names_.isEmpty()) return;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TQueryGridModel::AcceptPending() {
  if (pendingRow_ < 0) return;
  const int row = pendingRow_;
  for (auto& [column, value] : pending_)
    saved_[static_cast<size_t>(row) * names_.size() + static_cast<size_t>(column)] = std::move(value);
  pending_.clear();
  pendingRow_ = -1;
  EmitRowChanged(row);
  emit PendingChanged(-1);
}

void TQueryGridModel::DiscardPending() {
  if (pendingRow_ < 0) return;
  const int row = pendingRow_;
  if (IsNewRow(row)) {
    // Nothing was written: the new row goes. It stops being pending first:
    // the view moves its current row while the row goes, and whoever writes
    // pending rows on that must find none.
    pending_.clear();
    pendingRow_ = -1;
    newRow_ = -1;
    beginRemoveRows(QModelIndex(), row, row);
    // pop_back is correct because the new row is always the last added row: AddNewRow appends it,
    // and only while no row is pending.
    added_.pop_back();
    endRemoveRows();
    emit PendingChanged(-1);
    return;
  }
  pending_.clear();
  pendingRow_ = -1;
  EmitRowChanged(row);
  emit PendingChanged(-1);
}

TFieldType TQueryGridModel::FieldType(int column) const {
  // Columns out of range report ftUnknown.
  return column >= 0 && column < columnCount() ? types_[static_cast<size_t>(column)] : TFieldType::ftUnknown;
}

QString TQueryGridModel::FieldName(int column) const {
  return column >= 0 && column < columnCount() ? names_[column] : QString();
}

bool TQueryGridModel::IsViewerColumn(int column) const {
  const TFieldType type = FieldType(column);
  return IsBinaryFieldType(type) || IsLongTextFieldType(type);
}


// Checks roles in a fixed order. EditRole returns the full text, pending cells get a light
// background, and alignment is by column type or the cell's number flag. NULL comes before BLOB,
// so a NULL binary cell shows the NULL mark.
QVariant TQueryGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  if (role == Qt::EditRole) return ToQString(CellText(index.row(), index.column()));
  if (role == Qt::BackgroundRole && PendingValue(index.row(), index.column())) return QColor(255, 250, 205);
  if (role == Qt::TextAlignmentRole)
    return IsNumberFieldType(FieldType(index.column())) || StoredNumber(index.row(), index.column())
               ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
               : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  // A NULL shows as a grey mark (an empty text shows nothing).
  const bool null = (role == Qt::DisplayRole || role == Qt::ForegroundRole) && IsNull(index.row(), index.column());
  if (null && role == Qt::DisplayRole) return QString(kNullMark);
  if (null && role == Qt::ForegroundRole) return QColor(Qt::gray);
  if (role == Qt::DisplayRole && IsBlob(index.row(), index.column()))
    return QStringLiteral("(BLOB %1 bytes)").arg(CellText(index.row(), index.column()).size() / 2);
  if (role == Qt::ForegroundRole && IsBlob(index.row(), index.column())) return QColor(Qt::darkBlue);
  if (role == Qt::DisplayRole) {
    std::string_view text = CellText(index.row(), index.column());
    // Cuts the UTF-8 bytes first so huge cells are not converted whole. A character takes at most
    // 4 bytes, so 4000 bytes still yield at least the 1000 characters shown before the cut and the
    // ellipsis.
    QString shown = ToQString(text.substr(0, static_cast<size_t>(kMaxDisplayChars) * 4));
    if (shown.size() > kMaxDisplayChars) {
      shown.truncate(kMaxDisplayChars);
      shown += QChar(0x2026);
    }
    return shown;
  }
  return QVariant();
}

QVariant TQueryGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Horizontal) return FieldName(section);
  // The unwritten new row is marked "*"; every other row shows its number counted from 1.
  if (IsNewRow(section)) return QStringLiteral("*");
  return QString::number(section + 1);
}

size_t TQueryGridModel::MemoryBytes() const {
  size_t bytes = blocks_.capacity() * sizeof(TBlock);
  // Counts capacities rather than sizes. Each vector<bool> is estimated at one bit per flag.
  // Accepted edits and added rows are not counted.
  for (const TBlock& b : blocks_) bytes += b.Data.capacity() + b.Ends.capacity() * sizeof(uint32_t) + b.Nulls.capacity() / 8 +
                                        b.Numbers.capacity() / 8 + b.Blobs.capacity() / 8;
  return bytes;
}

}  // namespace qm
