#pragma once
// Number shapes held as text (comma decimals, words for true and false,
// hexadecimal digits, dollar amounts, NumberInt(...) / NumberLong(...)) and
// their conversion into plain number texts; plus the small value helpers
// shared by readers, writers and progress displays.
#include <cstdint>
#include <string>
#include <string_view>

#include "parse/DateTime.h"
#include "base/ClassName.h"
#include "base/FieldType.h"

namespace qm {

enum TNumberFormat { nfUndefined, nfNethedland, nfBoolean, nfHex, nfDollar, nfNumberInt, nfNumberLong, nfNormal };

// "nfUndefined", "nfNethedland", ... as the statement builder logs them.
const char* NumberFormatName(TNumberFormat f);

// "DB": a value bound to a parameter (the machine's decimal separator);
// "SQL" (any other target text): a value written into SQL text (".").
enum class TNumberTarget { DB, SQL };
TNumberTarget NumberTargetOf(std::string_view target);

class TNumberFormatParser {
 public:
  virtual ~TNumberFormatParser() = default;
  virtual std::string ClassName() const { return "TNumberFormatParser"; }
  TNumberFormatParser();  // the machine's decimal separator
  explicit TNumberFormatParser(char decimalSeparator);

  char DecimalSeparator() const { return decimalSeparator_; }

  // Never nfUndefined.
  TNumberFormat DetectNumberFormat(std::string_view text) const;
  std::string FormatNumber(std::string_view text, TNumberFormat format, std::string_view target) const;
  std::string FormatNumber(std::string_view text, TNumberFormat format, TNumberTarget target) const;

  // The conversions of the shapes (results use "." as decimal separator).
  static std::string ConvertNetherlands(std::string_view text);
  static std::string ConvertBoolean(std::string_view text);
  // Raises "'<text>' is not a valid integer value" beyond 64 bits.
  static std::string ConvertHex(std::string_view text);
  static std::string ConvertDollar(std::string_view text);
  static std::string ConvertNumberInt(std::string_view text, std::string_view word);

 private:
  char decimalSeparator_;
};

// True for exactly "null" or "(null)".
bool IsNullText(std::string_view text);
// True for the empty text, "-", "--" and "N/A" in any letter case.
bool IsEmptyMarker(std::string_view text);

// A source field value as the readers hand it over.
//  - date, time, date-time kinds: DateTime (MSec ignored);
//  - timestamp kinds (ftTimeStamp, ftOraTimeStamp): DateTime plus Fraction,
//    a count of 10^-FractionDigits seconds (FractionDigits 1..9, 3 = ms);
//  - timestamp with offset (ftTimeStampOffset): the same plus OffsetMinutes
//    (signed, east of UTC positive);
//  - every other kind: Text.
struct TFieldValue {
  TFieldType Kind = TFieldType::ftString;
  TDateTimeParts DateTime;
  uint32_t Fraction = 0;
  int FractionDigits = 3;
  int OffsetMinutes = 0;
  std::string_view Text;
};

// date "yyyy-mm-dd", time "hh:nn:ss", date-time "yyyy-mm-dd hh:nn:ss",
// timestamp "yyyy-mm-dd hh:nn:ss.fff" (the fraction zero-padded to its
// unit's width), with offset "... hh:mm" after a blank ("-05:30" west of
// UTC); other kinds their text.
std::string FieldValueToText(const TFieldValue& field);
// The same, into out (reusing its buffer).
void FieldValueToText(const TFieldValue& field, std::string& out);

// "hh:mm:ss" of a duration in milliseconds; the total is rounded to whole
// seconds (halves to even) before it is split, so no "00:00:60"; hours are
// not limited to two digits; a negative duration (a remaining time past its
// estimate) gets a leading "-".
std::string FormatElapsed(double milliseconds);
// elapsed / (done / total) - elapsed; 0 when done or total is 0 (negative
// when the total is unknown, -1).
double EstimateRemaining(double done, double total, double elapsed);

// "#yyyy#", "#mm#", "#dd#", "#hh#", "#mi#" (minutes), "#ss#" (any case)
// replaced by the current local date and time; texts without "#" unchanged.
std::string ExpandDateTemplate(std::string_view text);
std::string ExpandDateTemplate(std::string_view text, const TDateTimeParts& now);

// "p_" + the field name made fit for a parameter name + "_0": line breaks
// removed, the part before the first "/" kept, every other character that
// is not an ASCII letter, digit or "_" (and not part of a non-ASCII
// character) replaced by "_", cut to 28 characters before "_0".
std::string MakeParamName(std::string_view fieldName);

bool IsDateTimeKind(TFieldType kind);
bool IsNumberKind(TFieldType kind);
bool IsBinaryLobKind(TFieldType kind);
bool IsTextLobKind(TFieldType kind);
bool IsLobKind(TFieldType kind);

}  // namespace qm
