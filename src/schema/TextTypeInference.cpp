#include "schema/TextTypeInference.h"

#include <algorithm>

#include "schema/TableStruct.h"

namespace qm {

bool TTextTypeInference::IsPlainDecimal(std::string_view v, int& intDigits, int& scale) {
  size_t i = 0;
  if (i < v.size() && v[i] == '-') ++i;
  const size_t intStart = i;
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
  const size_t ints = i - intStart;
  if (ints == 0 || (ints > 1 && v[intStart] == '0')) return false;
  size_t fraction = 0;
  if (i < v.size() && v[i] == '.') {
    const size_t start = ++i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
    fraction = i - start;
    if (fraction == 0) return false;
  }
  if (i != v.size()) return false;
  // "0.5" has no integer digit to keep.
  intDigits = ints == 1 && v[intStart] == '0' ? 0 : static_cast<int>(ints);
  scale = static_cast<int>(fraction);
  return true;
}

void TTextTypeInference::Add(size_t column, std::string_view value) {
  if (value.empty() || column >= columns_.size()) return;
  TColumn& c = columns_[column];
  if (!c.AnyValue) c.Dates.set();
  c.AnyValue = true;
  if (c.Numbers) {
    int intDigits = 0, scale = 0;
    if (IsPlainDecimal(value, intDigits, scale)) {
      c.IntDigits = std::max(c.IntDigits, intDigits);
      c.Scale = std::max(c.Scale, scale);
    } else {
      c.Numbers = false;
    }
  }
  c.Dates = detector_.ValidFormats(value, c.Dates);
}

namespace {

// A format that reads a whole date (day, month and year) without a zone
// offset, and whose values the load converts: DATE, or TIMESTAMP when it
// has fractions of a second; "" otherwise.
std::string DateTypeOf(const TDatePattern& p) {
  // A zone the column would lose.
  if (!IsUsableDateFormat(p.Name) || p.Name.find("TZR") != std::string::npos) return std::string();
  bool year = false, month = false, day = false, fraction = false;
  for (TDateGroupRole r : p.Roles) {
    switch (r) {
      case TDateGroupRole::Year4:
      case TDateGroupRole::Year2: year = true; break;
      case TDateGroupRole::Month:
      case TDateGroupRole::MonthWord: month = true; break;
      case TDateGroupRole::Day: day = true; break;
      case TDateGroupRole::Fraction: fraction = true; break;
      case TDateGroupRole::OffsetHour:
      case TDateGroupRole::OffsetMinute: return std::string();
      default: break;
    }
  }
  if (!year || !month || !day) return std::string();
  return fraction ? "timestamp" : "date";
}

}  // namespace

bool TTextTypeInference::Settled(size_t column) const {
  if (column >= columns_.size()) return false;
  const TColumn& c = columns_[column];
  return c.AnyValue && !c.Numbers && c.Dates.none();
}

TInferredTextType TTextTypeInference::Result(size_t column) const {
  TInferredTextType r;
  if (column >= columns_.size()) return r;
  const TColumn& c = columns_[column];
  if (!c.AnyValue) return r;
  if (c.Numbers) {
    // The number keeps every value exactly: the digits before and after the
    // point that the widest values need.
    const int precision = std::max(1, c.IntDigits + c.Scale);
    if (precision > 38)
      r.Type = "number";
    else if (c.Scale == 0)
      r.Type = "number(" + std::to_string(precision) + ")";
    else
      r.Type = "number(" + std::to_string(precision) + "," + std::to_string(c.Scale) + ")";
    return r;
  }
  // The preferred reading (as a column's date format is chosen) among those
  // that give whole dates.
  for (int i : TDateFormatDetector::PreferenceOrder()) {
    if (!c.Dates.test(static_cast<size_t>(i))) continue;
    const TDatePattern& p = TDateFormatDetector::Patterns()[static_cast<size_t>(i)];
    r.Type = DateTypeOf(p);
    if (r.Type.empty()) continue;
    r.DateFormat = p.Name;
    break;
  }
  return r;
}

}  // namespace qm
