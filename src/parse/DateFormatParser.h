#pragma once
// Date format parsing: turns a column's date format choice into what the
// target database needs (the dialect form of the format name, the SQL
// conversion expression of a date parameter, a cleaned value text, a
// date-time value). The plain TDateFormatParser serves kinds without a
// dialect of their own; per-kind parsers derive from it and are made by
// their database kind.
//
// Per-row work is resolved once per column: the choice of a column is
// looked up once and remembered (a few recent choices are kept), patterns
// are compiled once per process, and the locale is read at construction.
#include <array>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Locale.h"
#include "parse/DateColumnReader.h"
#include "parse/DateFormatDetector.h"
#include "parse/DateTime.h"
#include "base/ClassName.h"
#include "base/FieldType.h"

namespace qm {

// Sampled source rows: each a list of field texts in source column order.
using TSampleRow = std::vector<std::string>;
using TSampleRows = std::vector<TSampleRow>;

// The machine's month names and AM/PM designators, turned into English.
// All comparisons are case-sensitive; an empty designator or month name
// never matches.
class TDateLocaleTranslator {
 public:
  virtual ~TDateLocaleTranslator() = default;
  virtual std::string ClassName() const { return "TDateLocaleTranslator"; }
  TDateLocaleTranslator();  // from CurrentLocale()
  explicit TDateLocaleTranslator(const LocaleInfo& locale);

  bool HasLocalAmPm(std::string_view text) const;
  std::string TranslateAmPm(std::string_view text) const;
  bool HasLocalMonth(std::string_view text) const;
  std::string TranslateMonth(std::string_view text) const;
  // TranslateMonth, then the first English month name of the lower-cased
  // text becomes the month number (1 to 12).
  std::string MonthNameToNumber(std::string_view text) const;

  // True when the local designators are "AM" and "PM" (translation is a no-op).
  bool AmPmIsEnglish() const { return amPmEnglish_; }
  const std::array<std::string, 2>& LocalAmPm() const { return localAmPm_; }
  const std::array<std::string, 12>& LocalMonths() const { return localMonths_; }

  static const std::array<const char*, 12> kEnglishMonths;

 private:
  std::array<std::string, 2> localAmPm_;
  std::array<std::string, 12> localMonths_;
  std::array<int, 12> monthOrder_{};  // longest local name first (a name that contains another goes first)
  bool amPmEnglish_ = false;
};

enum class TExcelKind : uint8_t { None, DateTime, Date, Time };

// Everything about one format that does not depend on the value.
struct TDateFormatInfo {
  std::string Name;                     // the resolved format (detector form, or the choice as it stands)
  const TDatePattern* Pattern = nullptr;  // its pattern, when the name is in the table
  bool Native = false;                  // converted by the dialect itself
  TExcelKind Excel = TExcelKind::None;
  bool HasAmPm = false;                 // the name contains "AM"
  bool HasMonth = false;                // the upper-cased name contains "MON"
  bool IsISODate = false;               // the name contains "ISODate"
  // The translation caches: found to need month / AM-PM translation.
  bool NeedsAmPm = false;
  bool NeedsMonth = false;
};

// Date parts read from a value by a pattern's groups.
struct TDateValueParts {
  std::string_view Century, Year, Month, Day, Hour, Minute, Second, Fraction;
  std::string_view OffsetHour, OffsetMinute;  // a time-zone offset, when the value has one
  bool OffsetNegative = false;
  std::string MonthFromWord;  // month number text of a month name
  bool YearIsTwoDigits = false;
  bool PM = false;            // "PM" in the value (hour below 12 moves on by 12)
  bool AM = false;            // "AM" in the value of an AM/PM format (hour 12 becomes 0)
};

// One column's format choice, resolved once for all the column's values
// (TDateFormatParser::CompileColumn) and then used for each of them
// (ConvertDateValue): no look-up of the choice per value.
struct TDateColumnFormat {
  std::string Choice;        // as the column stores it
  bool PerRecord = false;    // "detect per record"
  TDateFormatInfo Info;      // the resolved format (not PerRecord)
  std::string Expression;    // the conversion expression of the column's parameter
  // When set, every value is read by the column's compiled reader (as
  // detection read it, RR years) and written in the canonical form that
  // Expression reads: "YYYY-MM-DD HH24:MI:SS" and FractionDigits digits.
  std::unique_ptr<TDateColumnReader> Reader;
  int FractionDigits = 0;
  TDateReading Reading;      // scratch of the reader
};

class TDateFormatParser {
 public:
  virtual std::string ClassName() const { return "TDateFormatParser"; }
  TDateFormatParser();
  virtual ~TDateFormatParser();
  TDateFormatParser(const TDateFormatParser&) = delete;
  TDateFormatParser& operator=(const TDateFormatParser&) = delete;

  // The value to write for a date column with the given stored format choice.
  std::string ConvertDateValue(std::string_view value, std::string_view formatChoice);
  // The handle of a column's format choice for target columns of the kind.
  virtual std::unique_ptr<TDateColumnFormat> CompileColumn(const std::string& formatChoice, TFieldType kind);
  // The value to write for a date column with a compiled choice.
  std::string ConvertDateValue(std::string_view value, TDateColumnFormat& column);
  // The conversion expression of the column's parameter; "ParamName" marks
  // where the parameter goes; a bare format is wrapped by the dialect helper.
  virtual std::string GetDateParamExpression(const std::string& format, TFieldType kind);
  // The date-time value of a text in a format (detector or dialect form).
  // Raises "'<value>' does not fit the date format ..." when the value does
  // not fit the format (never a default date), and "Invalid argument to date
  // encode" (or time) for impossible parts.
  TDateTime ParseDateTime(std::string_view value, std::string_view formatName);
  virtual std::string ToDialectFormat(const std::string& name) const;
  void ClearCaches();

  // Detection.
  const std::vector<std::string>& GetFormatChoices() const { return formatChoices_; }
  const std::string& GetDefaultFormat() const { return defaultFormat_; }
  std::string DetectValueFormat(std::string_view value);
  virtual std::string DetectDialectFormat(std::string_view value);
  // A column's format is decided by all its samples: of the formats under
  // which every sample is a valid date, the preferred one (see
  // TDateFormatDetector::DetectIndex); when several with another order of
  // day, month and year remain, one line names the column and the other
  // readings. When no format fits every sample, the last sample decides.
  std::string DetectColumnFormat(const TSampleRows& rows, int columnIndex, std::string_view columnName = {});
  std::string DetectColumnFormatRaw(const TSampleRows& rows, int columnIndex, std::string_view columnName = {});

  // Format name (detector form) of a dialect form, "" when none.
  std::string FormatNameOfDialect(std::string_view dialect) const;
  // The pattern of a format name (any letter case), nullptr when none.
  const TDatePattern* PatternOfName(std::string_view name) const;
  const std::vector<std::string>& NativeFormats() const { return nativeFormats_; }
  bool IsNativeFormat(std::string_view name) const;

  // State of the last conversion.
  const std::string& GivenFormat() const { return givenFormat_; }
  const std::string& ResolvedFormat() const;
  const std::string& Value() const { return value_; }

  TDateFormatDetector& Detector() { return detector_; }
  TDateLocaleTranslator& Translator() { return *translator_; }
  // Replaces the translator (tests; a machine language other than the process's).
  void SetTranslator(std::unique_ptr<TDateLocaleTranslator> translator);

  // Reads the date parts of value with pattern p; false when it does not
  // match. A value that matches only when upper-cased (as detection sees it:
  // "2020-01-31t10:11:12z") is read upper-cased.
  bool ReadValueParts(std::string_view value, const TDatePattern& p, TDateValueParts& out);
  // The date and time of read parts (two-digit years pivoted at 50, AM/PM
  // applied); raises the date-time encoding's error for impossible parts.
  static TDateTimeParts ToDateTimeParts(const TDateValueParts& v);

 protected:
  struct TDeferInit {};
  // For dialect classes: builds nothing; the most derived constructor calls Init().
  explicit TDateFormatParser(TDeferInit);
  void Init();

  virtual void InitNativeFormats() {}
  virtual void ConvertNative() {}
  virtual void AfterConvert() {}
  // The value of the "detect per record" choice, once its format is
  // resolved; by default converted as a value of that format.
  virtual void ConvertPerRecord() { ConvertResolved(); }
  // A dialect form that earlier versions stored for a format name and that
  // still resolves to it, "" when none.
  virtual std::string LegacyDialectFormat(const std::string& /*name*/) const { return {}; }
  // The current time as the value "sysdate" becomes it, for the given
  // format choice.
  virtual std::string FormatSysdate(const std::string& givenFormat) const;
  void ConvertResolved();

  void ConvertExcelValue();
  void TranslateAmPmIfNeeded();
  void TranslateMonthIfNeeded();
  void StripISODate();
  void ReplaceSysdate();
  std::string ResolveISODateFormat(const std::string& format) const;

  const TDateFormatInfo& Resolved() const { return *resolved_; }
  const TDateFormatInfo& ResolveChoice(std::string_view choice);  // not for "detect per record"

  std::vector<std::string> nativeFormats_;
  std::string value_;
  std::string givenFormat_;

 private:
  const TDateFormatInfo& AdHocInfo(std::string_view name);
  // Table index of the column's format; -1 when it cannot be detected, -2
  // when no sample was used.
  int DecideColumnFormat(const TSampleRows& rows, int columnIndex, bool skipNA, std::string_view columnName);

  TDateFormatDetector detector_;
  std::unique_ptr<TDateLocaleTranslator> translator_;
  std::vector<TDateFormatInfo> tableInfos_;          // one per pattern, in table order
  std::deque<TDateFormatInfo> adHocInfos_;           // choices outside the table, as they stand
  std::unordered_map<std::string, int> byName_;      // folded format name -> table index
  std::unordered_map<std::string, int> byDialect_;   // folded dialect form -> table index
  std::vector<std::string> dialectForms_;            // per table index
  std::vector<std::string> formatChoices_;
  std::string defaultFormat_;
  const TDateFormatInfo* resolved_ = nullptr;
  TDateFormatInfo cannotDetect_;
  // Recently used choices (exact text) and their format infos; nullptr = detect per record.
  std::vector<std::pair<std::string, const TDateFormatInfo*>> recent_;
  TRegexMatch match_;
  std::string upper_;  // scratch: an upper-cased value for ReadValueParts
};

}  // namespace qm
