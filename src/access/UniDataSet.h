#pragma once
// The forward-only cursor shared by queries and metadata lists.
//
// After Open the data set stands on its first row (Eof() is true at once
// for an empty result). Next moves one row on; there is no way back.
//
//   q.Open();
//   TUniField& name = q.FieldByName("NAME");   // look up once
//   for (; !q.Eof(); q.Next()) use(name.AsText());
//
// Field objects belong to the data set and stay valid until it closes.
// Value views (AsText, AsBytes) stay valid until the next row.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/FieldType.h"
#include "access/UniParam.h"
#include "access/UniConnection.h"

namespace qm {

class TUniDataSet;

class TUniField {
 public:
  const std::string& FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  int Index() const { return index_; }

  // Values of the current row; raise "No current record" when the data set
  // is closed or at its end.
  bool IsNull() const;
  // The value as text: NULL reads as ""; in ftBytes and ftVarBytes fields a
  // binary value reads as upper-case hex, elsewhere as its bytes.
  std::string_view AsText() const;
  // A copy of AsText.
  std::string AsString() const { return std::string(AsText()); }
  // The raw bytes of a binary value; other values: the same as AsText.
  std::string_view AsBytes() const;
  // True when AsText gives the raw bytes of a binary value (a BLOB outside
  // the ftBytes and ftVarBytes kinds).
  bool IsRawBinary() const;
  // The kind the database stores the value in (see
  // TUniProviderCursor::StoredKind) and its exact number when that kind is
  // Integer or Float.
  TUniValueKind StoredKind() const;
  int64_t AsInteger() const;
  double AsFloat() const;

 private:
  friend class TUniDataSet;
  TUniField(TUniDataSet* owner, int index, std::string name, TFieldType type)
      : owner_(owner), index_(index), name_(std::move(name)), type_(type) {}
  TUniDataSet* owner_;
  int index_;
  std::string name_;
  TFieldType type_;
};

class TUniDataSet : public TUniConnectionClient {
 public:
  ~TUniDataSet() override;

  bool Active() const { return cursor_ != nullptr; }
  // Closes the cursor (a prepared statement stays prepared).
  virtual void Close();

  bool Eof() const { return eof_; }
  // Raises "Data set is not active" when closed; does nothing at the end.
  void Next();
  // 1-based number of the current row; 0 when closed or empty.
  int64_t RecNo() const { return recNo_; }

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TUniField& Fields(int i) { return *fields_[static_cast<size_t>(i)]; }
  // Case-insensitive; nullptr when absent.
  TUniField* FindField(std::string_view name);
  // Raises "Field '<name>' not found" when absent.
  TUniField& FieldByName(std::string_view name);
  std::vector<std::string> FieldNames() const;

 protected:
  // Takes the cursor's field list and fetches the first row. owned may be
  // null when the cursor belongs to the subclass (a prepared statement).
  void AttachCursor(TUniProviderCursor* cursor, std::unique_ptr<TUniProviderCursor> owned);
  void ConnectionClosing() override;
  TUniProviderCursor* Cursor() const { return cursor_; }

 private:
  friend class TUniField;
  void CheckRow() const;
  TUniProviderCursor* cursor_ = nullptr;
  std::unique_ptr<TUniProviderCursor> ownedCursor_;
  std::vector<std::unique_ptr<TUniField>> fields_;
  bool eof_ = true;
  int64_t recNo_ = 0;
};

}  // namespace qm
