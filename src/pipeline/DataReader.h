#pragma once
// Data readers: hand the record loop the rows of one source, one row at a
// time, as texts.
//
// TDataReader is the abstract reader. The filter readers wrap another reader
// without copying data: TPartColumnDataReader shows a chosen subset and
// order of columns, TPartRowDataReader a window of rows.
//
// Value views returned by GetValue / FilteredValue stay valid until the
// reader moves (Next, GotoIndex, Close).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/StoredValue.h"
#include "base/ClassName.h"

namespace qm {

class TDataReader {
 public:
  virtual ~TDataReader() = default;
  // The class's own name, as logs and messages show it.
  virtual std::string ClassName() const = 0;
  virtual int64_t GetRowNo() { return RowNo; }
  // " Row " + RowNo
  virtual std::string GetRowDescription();
  virtual bool HasHeaderRow() { return false; }
  // "DataReader class " + class name + CR LF + " Desc: " + source description
  virtual std::string GetDescription();
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void Reopen() { Open(); }
  virtual void OpenFirst(int64_t n) { Open(); }
  virtual void GotoIndex(int64_t n) = 0;
  virtual bool HasRecord() = 0;
  virtual void Next() = 0;
  virtual std::string GetFieldName(int i) = 0;
  virtual std::string_view GetValue(int i) = 0;
  virtual std::string_view FilteredValue(int i) { return GetValue(i); }
  // True when value i of the current row is NULL (its text reads as empty).
  virtual bool IsNullValue(int i) { return false; }
  // True when GetValue (i) gives the raw bytes of a binary value.
  virtual bool IsBinaryValue(int i) { return false; }
  // How value i of the current row is stored; readers that only know
  // texts keep the default (Null, Blob for a binary value, else Text).
  virtual TStoredKind GetStoredKind(int i) {
    if (IsNullValue(i)) return TStoredKind::Null;
    return IsBinaryValue(i) ? TStoredKind::Blob : TStoredKind::Text;
  }
  // The exact number of a value stored as Integer or as Float.
  virtual int64_t GetIntegerValue(int i) { return 0; }
  virtual double GetFloatValue(int i) { return 0; }
  // The raw bytes of a value stored as Blob (GetValue may show them as hex).
  virtual std::string_view GetBlobValue(int i) { return FilteredValue(i); }
  // Value i of the current row: its text form (FilteredValue), its kind,
  // its exact number and, for a Blob, its raw bytes.
  void GetStoredValue(int i, TStoredValue& v);
  virtual int64_t GetRecordCount() = 0;
  virtual int GetFieldCount() = 0;
  // A reader that could not count its rows (count below 0) is read to its end.
  virtual bool IsRecordCountUnknown() { return GetRecordCount() < 0; }
  virtual std::string GetSourceDescription() = 0;
  virtual std::string GetBadFileName() = 0;
  // The field names in column order.
  std::vector<std::string> GetFieldNameList();

 protected:
  int64_t RowNo = 0;
};

// Passes every operation to Inner (not owned).
class TFilterDataReader : public TDataReader {
 public:
  QM_CLASS_NAME(TFilterDataReader)
  explicit TFilterDataReader(TDataReader* inner = nullptr) : Inner(inner) {}
  void SetInner(TDataReader* inner) { Inner = inner; }
  TDataReader* GetInner() const { return Inner; }

  int64_t GetRowNo() override { return Inner->GetRowNo(); }
  std::string GetRowDescription() override { return Inner->GetRowDescription(); }
  bool HasHeaderRow() override { return Inner->HasHeaderRow(); }
  // "FilterDataReader class " + class name + CR LF + " " + Inner's description
  std::string GetDescription() override;
  void Open() override { Inner->Open(); }
  void Close() override { Inner->Close(); }
  void Reopen() override { Inner->Reopen(); }
  void OpenFirst(int64_t n) override { Inner->OpenFirst(n); }
  void GotoIndex(int64_t n) override { Inner->GotoIndex(n); }
  bool HasRecord() override { return Inner->HasRecord(); }
  void Next() override { Inner->Next(); }
  std::string GetFieldName(int i) override { return Inner->GetFieldName(i); }
  std::string_view GetValue(int i) override { return Inner->GetValue(i); }
  std::string_view FilteredValue(int i) override { return Inner->FilteredValue(i); }
  bool IsNullValue(int i) override { return Inner->IsNullValue(i); }
  bool IsBinaryValue(int i) override { return Inner->IsBinaryValue(i); }
  TStoredKind GetStoredKind(int i) override { return Inner->GetStoredKind(i); }
  int64_t GetIntegerValue(int i) override { return Inner->GetIntegerValue(i); }
  double GetFloatValue(int i) override { return Inner->GetFloatValue(i); }
  std::string_view GetBlobValue(int i) override { return Inner->GetBlobValue(i); }
  int64_t GetRecordCount() override { return Inner->GetRecordCount(); }
  int GetFieldCount() override { return Inner->GetFieldCount(); }
  bool IsRecordCountUnknown() override { return Inner->IsRecordCountUnknown(); }
  std::string GetSourceDescription() override { return Inner->GetSourceDescription(); }
  std::string GetBadFileName() override { return Inner->GetBadFileName(); }

 protected:
  TDataReader* Inner;
};

// Column i shows inner column ColumnMap[i]; "-1" shows an empty column.
class TPartColumnDataReader : public TFilterDataReader {
 public:
  QM_CLASS_NAME(TPartColumnDataReader)
  TPartColumnDataReader(TDataReader* inner = nullptr, const std::vector<std::string>* columnMap = nullptr);
  // Not owned. Entries are decimal inner column indexes; a non-number fails
  // with the conversion error "'<text>' is not a valid integer value".
  void SetColumnMap(const std::vector<std::string>* columnMap);

  std::string GetFieldName(int i) override;
  std::string_view GetValue(int i) override;
  std::string_view FilteredValue(int i) override;
  bool IsNullValue(int i) override;
  bool IsBinaryValue(int i) override;
  TStoredKind GetStoredKind(int i) override;
  int64_t GetIntegerValue(int i) override;
  double GetFloatValue(int i) override;
  std::string_view GetBlobValue(int i) override;
  int GetFieldCount() override;

 private:
  int Map(int i);
  const std::vector<std::string>* ColumnMap = nullptr;
  std::vector<int> columns_;  // parsed ColumnMap
};

// Shows inner rows FirstRow .. FirstRow + MaxRows - 1 as rows 1 .. MaxRows.
// The window is bounded by the reader itself: it skips to FirstRow when
// opened and reports no record after MaxRows, whatever the count says.
// A negative MaxRows shows every row from FirstRow on.
class TPartRowDataReader : public TFilterDataReader {
 public:
  QM_CLASS_NAME(TPartRowDataReader)
  TPartRowDataReader(TDataReader* inner = nullptr, int64_t firstRow = 1, int64_t maxRows = -1)
      : TFilterDataReader(inner), FirstRow(firstRow < 1 ? 1 : firstRow), MaxRows(maxRows) {}

  void Open() override;
  void Reopen() override;
  void OpenFirst(int64_t n) override;
  int64_t GetRecordCount() override;
  bool IsRecordCountUnknown() override;
  void GotoIndex(int64_t n) override;
  int64_t GetRowNo() override { return Inner->GetRowNo() - FirstRow + 1; }
  bool HasRecord() override;

  int64_t FirstRow;
  int64_t MaxRows;

 private:
  void SkipToFirst();
};

// Owns the one column reader it last created.
class TPartColumnDataReaderAdapter {
 public:
  TPartColumnDataReader* Create(TDataReader* inner, const std::vector<std::string>* columnMap);

 private:
  std::unique_ptr<TPartColumnDataReader> reader_;
};

}  // namespace qm
