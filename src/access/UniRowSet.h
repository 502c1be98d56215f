#pragma once
// An in-memory cursor: fixed fields, rows of optional texts. Providers use it
// for metadata lists built from several engine queries.
#include <optional>
#include <string>
#include <vector>

#include "access/UniProvider.h"

namespace qm {

class TUniRowSet : public TUniProviderCursor {
 public:
  // All fields are ftString unless given.
  explicit TUniRowSet(std::vector<std::string> fieldNames);

  // Appends a row (missing trailing values are NULL).
  void AddRow(std::vector<std::optional<std::string>> values);
  int RowCount() const { return static_cast<int>(rows_.size()); }
  int IndexOf(const std::string& fieldName) const;  // -1 when absent

  int FieldCount() const override { return static_cast<int>(names_.size()); }
  const std::string& FieldName(int i) const override { return names_[static_cast<size_t>(i)]; }
  TFieldType FieldType(int i) const override { return TFieldType::ftString; }
  bool Fetch() override;
  bool IsNull(int i) override;
  std::string_view GetText(int i) override;
  std::string_view GetBytes(int i) override { return GetText(i); }

 private:
  std::vector<std::string> names_;
  std::vector<std::vector<std::optional<std::string>>> rows_;
  int current_ = -1;
};

}  // namespace qm
