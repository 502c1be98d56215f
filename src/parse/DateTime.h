#pragma once
// Date-time values: a floating-point day count from 1899-12-30 with the time
// of day as the fraction (the spreadsheet serial date from 1900-03-01 on).
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

using TDateTime = double;

struct TDateTimeParts {
  int Year = 1900;
  int Month = 1;
  int Day = 1;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int MSec = 0;
};

// First and last representable instants (0001-01-01, 9999-12-31 23:59:59.999).
inline constexpr TDateTime kMinDateTime = -693593.0;
inline constexpr TDateTime kMaxDateTime = 2958465.99999999;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// Raises qm::Exception "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDateTime(const TDateTimeParts& p);
bool TryEncodeDateTime(const TDateTimeParts& p, TDateTime& out);
// Rounded to the millisecond; the time of day of a negative value is that
// of its absolute fraction. Raises for values outside the representable range.
TDateTimeParts DecodeDateTime(TDateTime value);
// The current local date and time.
TDateTimeParts NowParts();

// Appends "yyyy-mm-dd", "hh:nn:ss" and both with a blank between.
void AppendDateText(std::string& out, const TDateTimeParts& p);
void AppendTimeText(std::string& out, const TDateTimeParts& p);

// Formats with the date-time format letters (case-insensitive): yyyy, yy, mm, m,
// dd, d, hh, h, nn, n, ss, s, zzz, z; "..." and '...' are literals; every
// other character is copied.
std::string FormatDateTimeText(std::string_view format, const TDateTimeParts& p);

}  // namespace qm
