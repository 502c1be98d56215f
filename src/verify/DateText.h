#pragma once
// Dates read from text, for checking converted dates against their source.
//
// ReadDateByFormat reads a text written in a date format name of the
// session vocabulary ("dd/mm/yyyy", "mon dd yyyy hh:miAM",
// "yyyy-mm-dd hh24:mi:ss.fff", "yyyymmdd", ...): yyyy four digits, yy and
// rr two, mm dd hh hh24 mi ss one or two (exactly two where a digit field
// follows without a separator), f.. that many fraction digits, mon a month
// name or its first three letters (English), AM/PM in any case, a blank
// any run of blanks, anything else itself (ASCII case ignored). The text
// is trimmed and one level of quotes is removed first.
//
// ReadStoredDate reads what a database gives back for a date:
// "yyyy-mm-dd", optionally followed by " " or "T" and "hh:mi[:ss[.f...]]",
// or a bare "hh:mi[:ss[.f...]]".
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

struct TDateParts {
  int Year = 0, Month = 0, Day = 0;
  int Hour = 0, Minute = 0, Second = 0;
  int64_t Nanos = 0;
  bool HasDate = false;
  bool TwoDigitYear = false;  // Year holds only the last two digits
};

bool ReadDateByFormat(std::string_view text, std::string_view format, TDateParts& out);
bool ReadStoredDate(std::string_view text, TDateParts& out);

// The same moment. A two-digit year matches any year with those last two
// digits; a side without a date part compares times only.
bool SameMoment(const TDateParts& source, const TDateParts& target);

// "2021-03-04 05:06:07.5" (the form reports show).
std::string DescribeDate(const TDateParts& d);

}  // namespace qm
