/*
 * Converts between calendar parts and TDateTime day counts, and formats parts as text. Encoding
 * validates the parts, turns the date into days since 1970 with DaysFromCivil, shifts the count by
 * kEpochOffset so it starts at 1899-12-30, and adds the time of day as a fraction. Decoding rounds
 * the fraction to whole milliseconds and maps the day back through CivilFromDays. NowParts reads
 * the local clock, and the Append and Format functions write parts out as padded text.
 */
#include "parse/DateTime.h"

#include <cmath>
#include <ctime>

#include "log/Exception.h"
#include "parse/Messages.h"
#include "platform/TextUtil.h"

namespace qm {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counts years from March so that a leap day falls at the end of the year, which makes January
  // and February part of the previous year. For example, 2024-02-10 is computed as day 346 of the
  // March-based year 2023.
  y -= m <= 2;
  // Floors the division for negative years, so every era is one full 400-year cycle of 146097
  // days.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The term (153*mp+2)/5 gives the days before March-based month mp. For May, mp is 2, which
  // gives 61 days (March plus April), and d-1 is added to that.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The constant 719468 moves the zero of the count to 1970-01-01.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil: splits z into era, year of era and March-based day of year, then maps
// back to a January-based month, moving January and February into the following year.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Corrects for the leap days of every 4th, 100th and 400th year. The last day of an era (doe
  // 146096) still gives yoe 399, not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

constexpr int64_t kEpochOffset = 25569;  // 1970-01-01 as a day count from 1899-12-30
constexpr int64_t kMSecsPerDay = 86'400'000;

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// An out-of-range month gives 0, so every day fails the Day check in the encoders.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// Returns false instead of throwing when any part is out of range, including a day past the
// month's end such as 2023-02-29.
bool TryEncodeDateTime(const TDateTimeParts& p, TDateTime& out) {
  if (p.Year < 1 || p.Year > 9999 || p.Month < 1 || p.Month > 12 || p.Day < 1 || p.Day > DaysInMonth(p.Year, p.Month))
    return false;
  if (p.Hour < 0 || p.Hour > 23 || p.Minute < 0 || p.Minute > 59 || p.Second < 0 || p.Second > 59 || p.MSec < 0 ||
      p.MSec > 999)
    return false;
  const double days = static_cast<double>(DaysFromCivil(p.Year, p.Month, p.Day) + kEpochOffset);
  const double time = (((p.Hour * 60.0 + p.Minute) * 60.0 + p.Second) * 1000.0 + p.MSec) / kMSecsPerDay;
  // Before 1899-12-30 the time is subtracted, so the magnitude of the fraction holds the time:
  // 1899-12-29 12:00 encodes as -1.5.
  out = days >= 0 ? days + time : days - time;
  return true;
}

// Checks the date parts first so that a bad date raises the date message; any failure left after
// that comes from the time parts.
TDateTime EncodeDateTime(const TDateTimeParts& p) {
  if (p.Year < 1 || p.Year > 9999 || p.Month < 1 || p.Month > 12 || p.Day < 1 || p.Day > DaysInMonth(p.Year, p.Month))
    throw Exception(msg::kDateEncodeError);
  TDateTime r = 0;
  if (!TryEncodeDateTime(p, r)) throw Exception(msg::kTimeEncodeError);
  return r;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  // With the slack added, values up to just below 2958466.0, the end of 9999-12-31, are accepted.
  if (!(value >= kMinDateTime && value < kMaxDateTime + 1e-8)) throw Exception(msg::kDateEncodeError);
  double whole = std::trunc(value);
  int64_t day = static_cast<int64_t>(whole);
  // Uses the absolute fraction, so negative values decode their time like positive ones. A value
  // less than half a millisecond before midnight rounds to a full day, and the carry below moves
  // it one day further from zero.
  int64_t ms = std::llround(std::fabs(value - whole) * kMSecsPerDay);
  if (ms >= kMSecsPerDay) {
    ms -= kMSecsPerDay;
    day += value < 0 ? -1 : 1;
  }
  TDateTimeParts p;
  CivilFromDays(day - kEpochOffset, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(ms / 3'600'000);
  p.Minute = static_cast<int>(ms / 60'000 % 60);
  p.Second = static_cast<int>(ms / 1000 % 60);
  p.MSec = static_cast<int>(ms % 1000);
  return p;
}

TDateTimeParts NowParts() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  TDateTimeParts p;
  p.Year = tm.tm_year + 1900;
  p.Month = tm.tm_mon + 1;
  p.Day = tm.tm_mday;
  p.Hour = tm.tm_hour;
  p.Minute = tm.tm_min;
  // A leap second reported as 60 is held at 59 so the parts stay encodable.
  p.Second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  p.MSec = static_cast<int>(ts.tv_nsec / 1'000'000);
  return p;
}

void AppendDateText(std::string& out, const TDateTimeParts& p) {
  AppendInt(out, p.Year, 4);
  out.push_back('-');
  AppendInt(out, p.Month, 2);
  out.push_back('-');
  AppendInt(out, p.Day, 2);
}

void AppendTimeText(std::string& out, const TDateTimeParts& p) {
  AppendInt(out, p.Hour, 2);
  out.push_back(':');
  AppendInt(out, p.Minute, 2);
  out.push_back(':');
  AppendInt(out, p.Second, 2);
}

// A quote copies text up to the next identical quote, or to the end if none follows. A letter
// consumes its whole case-insensitive run, and the run's length picks the width passed to
// AppendInt. For example, "yy" writes the year modulo 100 and a run of three or more y writes four
// digits. The letter m always means month; minutes use n.
std::string FormatDateTimeText(std::string_view f, const TDateTimeParts& p) {
  std::string out;
  std::size_t i = 0;
  auto run = [&](char c) {
    std::size_t n = 0;
    while (i + n < f.size() && (f[i + n] | 0x20) == c) ++n;
    return n;
  };
  while (i < f.size()) {
    const char c = f[i];
    const char lc = static_cast<char>(c | 0x20);
    if (c == '"' || c == '\'') {
      std::size_t e = f.find(c, i + 1);
      if (e == std::string_view::npos) e = f.size();
      out.append(f.substr(i + 1, e - i - 1));
      // For an unterminated quote, e is the end of f, so i becomes f.size()+1 and the loop stops.
      i = e + 1;
      continue;
    }
    std::size_t n = (lc >= 'a' && lc <= 'z') ? run(lc) : 0;
    // Non-letters (n is 0) and letters outside the list are copied one character at a time, so the
    // "T" in "yyyy-mm-ddThh" stays as it is.
    switch (n ? lc : '\0') {
      case 'y':
        if (n >= 3) AppendInt(out, p.Year, 4);
        else AppendInt(out, p.Year % 100, 2);
        break;
      case 'm': AppendInt(out, p.Month, n >= 2 ? 2 : 0); break;
      case 'd': AppendInt(out, p.Day, n >= 2 ? 2 : 0); break;
      case 'h': AppendInt(out, p.Hour, n >= 2 ? 2 : 0); break;
      case 'n': AppendInt(out, p.Minute, n >= 2 ? 2 : 0); break;
      case 's': AppendInt(out, p.Second, n >= 2 ? 2 : 0); break;
      case 'z': AppendInt(out, p.MSec, n >= 3 ? 3 : 0); break;
      default:
        out.push_back(c);
        i += 1;
        continue;
    }
    i += n;
  }
  return out;
}

}  // namespace qm
