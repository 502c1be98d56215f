#pragma once
// SQLite date formats: dates are stored as text, so every recognised value
// is rebuilt as year-month-day hour:minute:second text.
#include <string>

#include "parse/DateFormatParser.h"

namespace qm {

class TSqliteDateFormatParser : public TDateFormatParser {
 public:
  QM_CLASS_NAME(TSqliteDateFormatParser)
  TSqliteDateFormatParser();

 protected:
  void InitNativeFormats() override;
  void ConvertNative() override;
  void AfterConvert() override;

 private:
  TDateValueParts parts_;  // reused per value
};

}  // namespace qm
