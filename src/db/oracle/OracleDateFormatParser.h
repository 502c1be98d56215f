#pragma once
// Oracle date formats: format names become Oracle datetime format models,
// and date parameters are converted with TO_DATE, TO_TIMESTAMP and
// TO_TIMESTAMP_TZ expressions.
#include <string>

#include "parse/DateFormatParser.h"

namespace qm {

class TOracleDateFormatParser : public TDateFormatParser {
 public:
  QM_CLASS_NAME(TOracleDateFormatParser)
  TOracleDateFormatParser();

  std::string ToDialectFormat(const std::string& name) const override;
  std::string GetDateParamExpression(const std::string& format, TFieldType kind) override;

  // A stand-alone two-digit year element "YY" of a format model becomes
  // "RR" (00-49 in this century, 50-99 in the last); "YYYY" and quoted
  // literals are kept.
  static std::string TwoDigitYearToRR(const std::string& mask);

 protected:
  void InitNativeFormats() override;
  void ConvertNative() override;
  void AfterConvert() override;
};

}  // namespace qm
