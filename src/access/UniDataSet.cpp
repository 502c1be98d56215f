/*
 * Implements the forward-only data set. Each field forwards reads of the current row to the shared
 * cursor after CheckRow passes. AttachCursor, Next and Close keep cursor_, eof_ and recNo_ in
 * step: a row is current only while cursor_ is set and eof_ is false.
 */
#include "access/UniDataSet.h"

#include "platform/AsciiText.h"

#include "log/Exception.h"
#include "access/Messages.h"

namespace qm {

namespace {
}  // namespace

// ---- TUniField ----

bool TUniField::IsNull() const {
  // Every value getter checks first, so a field of a closed or finished data set raises instead of
  // reading the cursor.
  owner_->CheckRow();
  return owner_->cursor_->IsNull(index_);
}

std::string_view TUniField::AsText() const {
  owner_->CheckRow();
  return owner_->cursor_->GetText(index_);
}

std::string_view TUniField::AsBytes() const {
  owner_->CheckRow();
  return owner_->cursor_->GetBytes(index_);
}

bool TUniField::IsRawBinary() const {
  owner_->CheckRow();
  return owner_->cursor_->IsRawBinary(index_);
}

TUniValueKind TUniField::StoredKind() const {
  owner_->CheckRow();
  return owner_->cursor_->StoredKind(index_);
}

int64_t TUniField::AsInteger() const {
  owner_->CheckRow();
  return owner_->cursor_->GetInteger(index_);
}

double TUniField::AsFloat() const {
  owner_->CheckRow();
  return owner_->cursor_->GetFloat(index_);
}

// ---- TUniDataSet ----

TUniDataSet::~TUniDataSet() = default;

void TUniDataSet::CheckRow() const {
  if (!cursor_ || eof_) throw Exception(uni_msg::kNoCurrentRecord);
}

void TUniDataSet::AttachCursor(TUniProviderCursor* cursor, std::unique_ptr<TUniProviderCursor> owned) {
  // Fields of a previous cursor are dropped first. Their references become invalid here, not only
  // at Close.
  fields_.clear();
  ownedCursor_ = std::move(owned);
  cursor_ = cursor;
  const int n = cursor_->FieldCount();
  fields_.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    fields_.push_back(std::unique_ptr<TUniField>(new TUniField(this, i, cursor_->FieldName(i), cursor_->FieldType(i))));
  recNo_ = 0;
  // eof_ is set before Fetch so that the state is consistent if Fetch throws.
  eof_ = true;
  try {
    eof_ = !cursor_->Fetch();
  } catch (...) {
    // On a failing first fetch the set is left closed, and an owned cursor is released.
    cursor_ = nullptr;
    ownedCursor_.reset();
    fields_.clear();
    throw;
  }
  // RecNo is 1 on the first row and 0 for an empty result.
  recNo_ = eof_ ? 0 : 1;
}

void TUniDataSet::Close() {
  cursor_ = nullptr;
  ownedCursor_.reset();
  fields_.clear();
  eof_ = true;
  recNo_ = 0;
}

// Calls this class's Close directly, so a subclass override is not run from the connection's
// close.
void TUniDataSet::ConnectionClosing() { TUniDataSet::Close(); }

void TUniDataSet::Next() {
  if (!cursor_) throw Exception(uni_msg::kDataSetNotActive);
  // Past the last row Next does nothing, so Fetch is never called again on a finished cursor.
  if (eof_) return;
  eof_ = !cursor_->Fetch();
  if (!eof_) ++recNo_;
}

TUniField* TUniDataSet::FindField(std::string_view name) {
  // With duplicate column names, the first field in column order wins.
  for (auto& f : fields_)
    if (EqualNoCaseAscii(f->FieldName(), name)) return f.get();
  return nullptr;
}

TUniField& TUniDataSet::FieldByName(std::string_view name) {
  if (TUniField* f = FindField(name)) return *f;
  throw Exception(std::string(uni_msg::kFieldNotFoundPrefix) + std::string(name) + uni_msg::kNotFoundSuffix);
}

std::vector<std::string> TUniDataSet::FieldNames() const {
  std::vector<std::string> r;
  r.reserve(fields_.size());
  for (const auto& f : fields_) r.push_back(f->FieldName());
  return r;
}

}  // namespace qm
