#pragma once
// Recognises the layout of a date text by an ordered table of regular
// expressions, each tied to a format name; the first match wins.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "parse/Regex.h"
#include "registry/RttiUtil.h"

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

class TDateFormatDetector : public TObject {
 public:
  QM_CLASS_NAME(TDateFormatDetector)
  TDateFormatDetector() = default;

  // Format name of the first pattern that matches, or "Cannot Detect".
  const std::string& Detect(std::string_view value);
  // Table index of the first pattern that matches, -1 when none does.
  int DetectIndex(std::string_view value);

  // The pattern table, compiled once per process.
  static const std::vector<TDatePattern>& Patterns();

 private:
  std::string text_;  // scratch: the normalised value
  TRegexMatch match_;
};

}  // namespace qm
