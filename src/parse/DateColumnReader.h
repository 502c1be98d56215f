#pragma once
// Reads the values of one date column under the column's one format,
// compiled once from the format name: no regular expression and no look-up
// per value. A value is read as detection saw it (trimmed of blanks and
// control characters, one level of double and one of single quotes
// removed); two-digit years follow the RR window (00-49 this century, 50-99
// the last while the current year ends in 00-49, the other way round after
// that); parts the format lacks take what Oracle's TO_DATE gives them (the
// current year and month, day 1, midnight).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "parse/DateTime.h"

namespace qm {

class TDateLocaleTranslator;

// One value read: the date and time, the fraction digits as written (up to
// nine), and the zone offset when the value has one.
struct TDateReading {
  TDateTimeParts Parts;
  std::array<char, 9> Fraction{};
  uint8_t FractionDigits = 0;
  bool HasOffset = false;
  int OffsetMinutes = 0;
};

class TDateColumnReader {
 public:
  // Compiles the reader of a format name of the date format table (any
  // other name gives a reader that reads nothing: Ok() is false). local,
  // when given, adds the machine's month names and AM/PM designators.
  explicit TDateColumnReader(std::string_view formatName, const TDateLocaleTranslator* local = nullptr);

  bool Ok() const { return ok_; }
  const std::string& FormatName() const { return name_; }
  // The format has fractions of a second / a zone offset.
  bool HasFraction() const { return fraction_; }
  bool HasOffset() const { return offset_; }

  // Reads value; false when it does not fit the format or names no valid
  // date and time. Empty after trimming: false, with Empty() true.
  bool Read(std::string_view value, TDateReading& out);
  bool Empty() const { return empty_; }

  // Appends "YYYY-MM-DD HH24:MI:SS" (fractionDigits 0) or with "." and that
  // many fraction digits (the digits read, padded with zeros).
  static void AppendCanonical(std::string& out, const TDateReading& r, int fractionDigits);
  // The format models that read the canonical forms back: a date (whole
  // seconds) and a timestamp (kTimestampDigits fraction digits).
  static constexpr const char* kDateMask = "YYYY-MM-DD HH24:MI:SS";
  static constexpr const char* kTimestampMask = "YYYY-MM-DD HH24:MI:SS.FF9";
  static constexpr int kTimestampDigits = 9;

  // The RR year of two digits, for a current year.
  static int RRYear(int twoDigits, int currentYear);

 private:
  enum class TStep : uint8_t {
    Year4, Year2, Month, MonthWord, Day, Hour, Minute, Second, Fraction, AmPm, DayName, Offset, Space, Literal,
    ExcelSerial
  };
  struct TItem {
    TStep Step;
    char Char = 0;      // Literal: the character (letters compared without case)
    uint8_t Width = 0;  // digits: 2 fixed, 0 one or two; Fraction: the count
  };
  bool ReadExcel(TDateReading& out) const;

  std::string name_;
  std::vector<TItem> items_;
  bool ok_ = false;
  bool fraction_ = false;
  bool offset_ = false;
  bool amPm_ = false;
  bool empty_ = false;
  bool excel_ = false;
  int currentYear_ = 2000;
  int currentMonth_ = 1;
  std::array<std::string, 12> localMonths_;
  std::array<std::string, 2> localAmPm_;
  std::string text_;  // scratch: the normalised value
};

}  // namespace qm
