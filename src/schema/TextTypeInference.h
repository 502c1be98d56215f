#pragma once
// Dates and numbers held as text: decides from every value of a text column
// whether the column can be created as DATE / TIMESTAMP (all values valid
// dates under one recognised format) or NUMBER (all values plain decimal
// numbers), so that no value is refused by the inferred type on load.
// NULLs and empty texts (NULL on Oracle) do not count against a type.
#include <string>
#include <string_view>
#include <vector>

#include "parse/DateFormatDetector.h"

namespace qm {

// What a column becomes: Type empty when it stays text; DateFormat the
// detector's format name of a date column (the load converts with it).
struct TInferredTextType {
  std::string Type;
  std::string DateFormat;
};

class TTextTypeInference {
 public:
  explicit TTextTypeInference(size_t columns) : columns_(columns) {}
  void Add(size_t column, std::string_view value);
  TInferredTextType Result(size_t column) const;
  // The column stays text whatever values follow: it held a value that is
  // no number and no date of any format.
  bool Settled(size_t column) const;

  // A plain decimal number: an optional "-", digits without a leading zero
  // (except a lone "0"), an optional "." with digits. Integer and fraction
  // digit counts go to intDigits and scale.
  static bool IsPlainDecimal(std::string_view value, int& intDigits, int& scale);

 private:
  struct TColumn {
    TDateFormatSet Dates;
    bool AnyValue = false;
    bool Numbers = true;
    int IntDigits = 0;
    int Scale = 0;
  };
  std::vector<TColumn> columns_;
  TDateFormatDetector detector_;
};

}  // namespace qm
