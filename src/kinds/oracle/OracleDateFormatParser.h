#pragma once
// Oracle date formats: format names become Oracle datetime format models,
// and date parameters are converted with TO_DATE, TO_TIMESTAMP and
// TO_TIMESTAMP_TZ expressions.
//
// Every mask that reaches Oracle keeps Oracle's rules for format models:
// known elements only, literal text only as "..." pieces (so "UTC", "GMT" and
// "_" are quoted), and no 24-hour element beside a meridian indicator
// ("hh24:mi:ss AM" becomes HH:MI:SS AM). The forms that earlier versions
// stored still resolve to their format.
#include <string>
#include <string_view>

#include "parse/DateFormatParser.h"

namespace qm {

class TOracleDateFormatParser : public TDateFormatParser {
 public:
  QM_CLASS_NAME(TOracleDateFormatParser)
  TOracleDateFormatParser();

  std::string ToDialectFormat(const std::string& name) const override;
  std::string GetDateParamExpression(const std::string& format, TFieldType kind) override;
  // A table format (not a native one, not ISODATE, not into a column with a
  // zone) is read by the column's compiled reader, as detection validated
  // it, and bound in the canonical form: the same conversion as the
  // migration script and the loader files.
  std::unique_ptr<TDateColumnFormat> CompileColumn(const std::string& formatChoice, TFieldType kind) override;

  // A stand-alone two-digit year element "YY" of a format model becomes
  // "RR" (00-49 in this century, 50-99 in the last); "YYYY" and quoted
  // literals are kept.
  static std::string TwoDigitYearToRR(const std::string& mask);

  // The mask that a format choice is read with (before "YY" becomes "RR"):
  // the current dialect form of a table format, the resolved forms of
  // ISODATE and the spreadsheet names, any other choice as it stands.
  std::string MaskOfChoice(const std::string& choice) const;

  // The mask of the "detect per record" choice: every value is rewritten
  // to it (see ConvertPerRecord), the offset only when the value has one.
  static constexpr const char* kPerRecordMask = "YYYY-MM-DD HH24:MI:SS.FF6 TZH:TZM";

  // Formats a date and time with an Oracle datetime format model, as
  // Oracle's TO_CHAR does with English names: YYYY, YYY, YY, Y, RRRR, RR,
  // MM, MON, MONTH, DD, DDD, D, DY, DAY, HH, HH12, HH24, MI, SS, SSSSS, FF
  // and FF1-FF9, AM, PM, A.M., P.M., TZH, TZM; "..." is literal text, FM and
  // FX are dropped, anything else is copied. Names follow the letter case of
  // the element (MON gives DEC, Mon gives Dec).
  static std::string FormatOracleDateTime(std::string_view mask, const TDateTimeParts& p, int offsetMinutes);

 protected:
  void InitNativeFormats() override;
  void ConvertNative() override;
  void AfterConvert() override;
  void ConvertPerRecord() override;
  std::string LegacyDialectFormat(const std::string& name) const override;
  std::string FormatSysdate(const std::string& givenFormat) const override;

 private:
  std::string scratch_;  // the rewritten value of ConvertPerRecord
};

}  // namespace qm
