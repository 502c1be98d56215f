/*
 * Holds field names and rows of optional texts in memory and serves them forward-only through the
 * cursor interface. current_ starts at -1, so there is no current row before the first Fetch.
 */
#include "access/UniRowSet.h"

#include <strings.h>

#include "log/Exception.h"
#include "access/Messages.h"

namespace qm {

TUniRowSet::TUniRowSet(std::vector<std::string> fieldNames) : names_(std::move(fieldNames)) {}

void TUniRowSet::AddRow(std::vector<std::optional<std::string>> values) {
  // Short rows are padded with NULLs and long ones cut, so each row has one value per field.
  values.resize(names_.size());
  rows_.push_back(std::move(values));
}

int TUniRowSet::IndexOf(const std::string& fieldName) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (strcasecmp(names_[i].c_str(), fieldName.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

bool TUniRowSet::Fetch() {
  // current_ stops at rows_.size(), so every Fetch after the end returns false.
  if (current_ < static_cast<int>(rows_.size())) ++current_;
  return current_ < static_cast<int>(rows_.size());
}

bool TUniRowSet::IsNull(int i) {
  if (current_ < 0 || current_ >= static_cast<int>(rows_.size())) throw Exception(uni_msg::kNoCurrentRecord);
  return !rows_[static_cast<size_t>(current_)][static_cast<size_t>(i)].has_value();
}

std::string_view TUniRowSet::GetText(int i) {
  if (current_ < 0 || current_ >= static_cast<int>(rows_.size())) throw Exception(uni_msg::kNoCurrentRecord);
  const auto& v = rows_[static_cast<size_t>(current_)][static_cast<size_t>(i)];
  // A NULL reads as an empty view.
  return v ? std::string_view(*v) : std::string_view();
}

}  // namespace qm
