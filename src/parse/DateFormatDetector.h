#pragma once
// Recognises the layout of a date text by an ordered table of regular
// expressions, each tied to a format name; the first match wins.
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "parse/DateFormatTable.h"
#include "parse/Regex.h"
#include "base/ClassName.h"

namespace qm {

// What one capture group of a date pattern holds.
enum class TDateGroupRole : uint8_t {
  Skip,       // not a date part (time-zone parts, AM/PM words, literal words)
  Century,    // "(19|20)": the first two digits of a four-digit year
  Year4,
  Year2,      // a two-digit year (pivoted at 50)
  Month,
  MonthWord,  // a month name
  Day,
  Hour,
  Minute,
  Second,
  Fraction,   // fractional second digits
  OffsetHour,    // the hours of a time-zone offset (a second hour group)
  OffsetMinute,  // the minutes of a time-zone offset (a second minute group)
};

// One entry of the pattern table with everything derived from its text.
struct TDatePattern {
  int Index = 0;                        // position in the table (0-based)
  std::string Name;                     // format name
  TRegex Regex;
  std::vector<std::string> GroupTexts;  // the "(...)" texts of the pattern, in order
  std::vector<std::string> Tokens;      // token name of each group text, "" when not a token
  std::vector<TDateGroupRole> Roles;    // the part each capture group holds
  TDatePattern(int index, const char* pattern, const char* name);
};

// The token table: regular-expression group text -> token name, in order.
struct TDateToken {
  const char* GroupText;
  const char* Name;
};
extern const TDateToken kDateTokens[14];
// Token name of a group text, "" when the text is not a token.
const char* DateTokenName(std::string_view groupText);

// The table indexes under which one value reads as a valid date.
using TDateFormatSet = std::bitset<kDateFormatCount>;

// The text that detection and conversion both work on: trimmed of blanks
// and control characters, then one level of double quotes and one of
// single quotes removed (a text without its closing quote is kept).
std::string NormalizedDateText(std::string_view value);
// The same into out (its storage is reused).
void NormalizeDateText(std::string_view value, std::string& out);

class TDateFormatDetector {
 public:
  virtual ~TDateFormatDetector() = default;
  virtual std::string ClassName() const { return "TDateFormatDetector"; }
  TDateFormatDetector() = default;

  // Format name of the preferred pattern that reads the value as a valid
  // date, or "Cannot Detect".
  const std::string& Detect(std::string_view value);
  // Table index of that pattern: the first in preference order (table
  // order, except that "yy.mm.dd" comes after "dd.mm.yy") whose match is
  // a valid date; when no match is a valid date, the first pattern that
  // matches at all; -1 when none does.
  int DetectIndex(std::string_view value);
  // Every pattern under which the value reads as a valid date.
  TDateFormatSet ValidFormats(std::string_view value);
  // The same, trying only the patterns of among.
  TDateFormatSet ValidFormats(std::string_view value, const TDateFormatSet& among);
  // The first index of the set in preference order, -1 for an empty set.
  static int Preferred(const TDateFormatSet& formats);
  // The order in which patterns are preferred.
  static const std::vector<int>& PreferenceOrder();
  // True when the date parts of two patterns come in a different order
  // (day-month against month-day, year first against year last).
  static bool DifferentDateOrder(int a, int b);

  // The pattern table, compiled once per process.
  static const std::vector<TDatePattern>& Patterns();

 private:
  bool MatchesValidDate(const TDatePattern& p);
  std::string text_;  // scratch: the normalised value
  TRegexMatch match_;
};

}  // namespace qm
