/*
 * Base-reader helpers plus two filtering readers. TPartColumnDataReader exposes columns through a
 * list of inner column indices given as text; a negative index yields an empty column.
 * TPartRowDataReader exposes a window of the inner reader's rows that starts at FirstRow and is
 * cut to MaxRows when that is not negative. Each accessor forwards to Inner after translating the
 * column or row. The adapter owns the column reader it creates.
 */
#include "pipeline/DataReader.h"

#include <charconv>

#include "log/Exception.h"
#include "pipeline/Messages.h"

namespace qm {

const char* StoredKindName(TStoredKind kind) {
  switch (kind) {
    case TStoredKind::Null: return "NULL";
    case TStoredKind::Integer: return "INTEGER";
    case TStoredKind::Float: return "REAL";
    case TStoredKind::Text: return "TEXT";
    case TStoredKind::Blob: return "BLOB";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

// Integer and Float are set only for their own kind; other kinds leave them as they were.
void TDataReader::GetStoredValue(int i, TStoredValue& v) {
  v.Text = FilteredValue(i);
  v.Kind = GetStoredKind(i);
  v.Bytes = v.Kind == TStoredKind::Blob ? GetBlobValue(i) : std::string_view();
  if (v.Kind == TStoredKind::Integer) v.Integer = GetIntegerValue(i);
  if (v.Kind == TStoredKind::Float) v.Float = GetFloatValue(i);
}

std::string TDataReader::GetRowDescription() { return std::string(pipemsg::kRowPrefix) + std::to_string(GetRowNo()); }

std::string TDataReader::GetDescription() {
  return std::string(pipemsg::kDataReaderClass) + ClassName() + "\r\n" + pipemsg::kDescPrefix + GetSourceDescription();
}

std::vector<std::string> TDataReader::GetFieldNameList() {
  std::vector<std::string> names;
  const int n = GetFieldCount();
  // A negative field count is reserved as zero and the loop adds nothing.
  names.reserve(n > 0 ? static_cast<size_t>(n) : 0);
  for (int i = 0; i < n; ++i) names.push_back(GetFieldName(i));
  return names;
}

std::string TFilterDataReader::GetDescription() {
  return std::string(pipemsg::kFilterDataReaderClass) + ClassName() + "\r\n" + " " + Inner->GetDescription();
}

// ---- TPartColumnDataReader

TPartColumnDataReader::TPartColumnDataReader(TDataReader* inner, const std::vector<std::string>* columnMap)
    : TFilterDataReader(inner) {
  SetColumnMap(columnMap);
}

void TPartColumnDataReader::SetColumnMap(const std::vector<std::string>* columnMap) {
  ColumnMap = columnMap;
  columns_.clear();
  if (!columnMap) return;
  for (const std::string& entry : *columnMap) {
    int v = 0;
    const char* b = entry.data();
    const char* e = b + entry.size();
    // Leading and trailing blanks are accepted as the platform's conversion does.
    while (b < e && *b == ' ') ++b;
    while (e > b && e[-1] == ' ') --e;
    if (b < e && *b == '+') ++b;
    auto r = std::from_chars(b, e, v);
    // " +7 " gives 7 and "-1" gives an empty column; "", "+", "7a" and values beyond int raise.
    // Any failed entry stops the rebuild, leaving columns_ partly filled.
    if (b == e || r.ec != std::errc() || r.ptr != e) throw Exception("'" + entry + pipemsg::kNotAnInteger);
    columns_.push_back(v);
  }
}

// at() raises std::out_of_range for i outside the list; j itself is not checked against the inner
// reader's columns.
int TPartColumnDataReader::Map(int i) { return columns_.at(static_cast<size_t>(i)); }

std::string TPartColumnDataReader::GetFieldName(int i) {
  const int j = Map(i);
  return j < 0 ? std::string() : Inner->GetFieldName(j);
}

std::string_view TPartColumnDataReader::GetValue(int i) {
  const int j = Map(i);
  return j < 0 ? std::string_view() : Inner->GetValue(j);
}

bool TPartColumnDataReader::IsNullValue(int i) {
  const int j = Map(i);
  // An unmapped column is never null or binary, is stored as Text, and reads as 0 or empty.
  return j >= 0 && Inner->IsNullValue(j);
}

bool TPartColumnDataReader::IsBinaryValue(int i) {
  const int j = Map(i);
  return j >= 0 && Inner->IsBinaryValue(j);
}

TStoredKind TPartColumnDataReader::GetStoredKind(int i) {
  const int j = Map(i);
  return j < 0 ? TStoredKind::Text : Inner->GetStoredKind(j);
}

int64_t TPartColumnDataReader::GetIntegerValue(int i) {
  const int j = Map(i);
  return j < 0 ? 0 : Inner->GetIntegerValue(j);
}

double TPartColumnDataReader::GetFloatValue(int i) {
  const int j = Map(i);
  return j < 0 ? 0 : Inner->GetFloatValue(j);
}

std::string_view TPartColumnDataReader::GetBlobValue(int i) {
  const int j = Map(i);
  return j < 0 ? std::string_view() : Inner->GetBlobValue(j);
}

std::string_view TPartColumnDataReader::FilteredValue(int i) {
  const int j = Map(i);
  return j < 0 ? std::string_view() : Inner->FilteredValue(j);
}

int TPartColumnDataReader::GetFieldCount() { return static_cast<int>(columns_.size()); }

// ---- TPartRowDataReader

void TPartRowDataReader::SkipToFirst() {
  // Called after every open and on each HasRecord, so a reader that is reopened or repositioned
  // below the window jumps to FirstRow.
  if (Inner->GetRowNo() < FirstRow) Inner->GotoIndex(FirstRow);
}

void TPartRowDataReader::Open() {
  Inner->Open();
  SkipToFirst();
}

void TPartRowDataReader::Reopen() {
  Inner->Reopen();
  SkipToFirst();
}

void TPartRowDataReader::OpenFirst(int64_t n) {
  Inner->OpenFirst(n);
  SkipToFirst();
}

int64_t TPartRowDataReader::GetRecordCount() {
  const int64_t inner = Inner->GetRecordCount();
  if (inner < 0) return inner;  // unknown stays unknown
  // Inner 100 rows with FirstRow 11 gives 90; MaxRows 50 cuts this to 50; FirstRow 150 gives -49,
  // then 0.
  int64_t c = inner + 1 - FirstRow;
  if (MaxRows >= 0 && c >= MaxRows) c = MaxRows;
  if (c < 0) c = 0;
  return c;
}

bool TPartRowDataReader::IsRecordCountUnknown() { return Inner->IsRecordCountUnknown(); }

// Window index 1 maps to inner row FirstRow: FirstRow 11, n 1 goes to 11.
void TPartRowDataReader::GotoIndex(int64_t n) { Inner->GotoIndex(n + FirstRow - 1); }

bool TPartRowDataReader::HasRecord() {
  SkipToFirst();
  if (MaxRows >= 0 && GetRowNo() > MaxRows) return false;
  return Inner->HasRecord();
}

TPartColumnDataReader* TPartColumnDataReaderAdapter::Create(TDataReader* inner,
                                                           const std::vector<std::string>* columnMap) {
  // Replaces and destroys any reader created earlier, so a pointer returned before becomes
  // invalid.
  reader_ = std::make_unique<TPartColumnDataReader>(inner, columnMap);
  return reader_.get();
}

}  // namespace qm
