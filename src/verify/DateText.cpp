/*
 * Reads dates and times from text in two ways. ReadDateByFormat walks a format name and the text
 * side by side, one field at a time. ReadStoredDate parses the fixed form a database returns. Both
 * reset TDateParts first, and both trim and unquote the text through Clean. Number is the digit
 * reader they share, and it advances an index k owned by the caller. SameMoment compares a source
 * reading with a target reading, and DescribeDate renders a reading for reports.
 */
#include "verify/DateText.h"

#include <cstdio>

namespace qm {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Blank(char c) { return c == ' ' || c == '\t'; }

bool StartsNoCase(std::string_view s, std::string_view p) {
  if (s.size() < p.size()) return false;
  for (size_t i = 0; i < p.size(); ++i)
    if (Lower(s[i]) != Lower(p[i])) return false;
  return true;
}

// Trims every byte up to space, control characters included. It then strips one matching pair of '
// or " and trims again, so " '2021-01-02' " becomes 2021-01-02. A lone quote is kept.
std::string_view Clean(std::string_view t) {
  while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
  if (t.size() >= 2 && (t.front() == '\'' || t.front() == '"') && t.back() == t.front()) {
    t = t.substr(1, t.size() - 2);
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
  }
  return t;
}

// Reads min..max digits at t[k]; false when fewer than min.
bool Number(std::string_view t, size_t& k, size_t min, size_t max, int64_t& v) {
  // Stops after max digits even when more follow, leaving them for the next field. For example,
  // "20210304" read with max 4 yields 2021 and leaves k at the month.
  size_t n = 0;
  v = 0;
  while (k < t.size() && n < max && Digit(t[k])) {
    v = v * 10 + (t[k] - '0');
    ++k;
    ++n;
  }
  return n >= min;
}

const char* const kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                               "july",    "august",   "september", "october", "november", "december"};

// True when format position p starts a field of digits.
bool DigitField(std::string_view f, size_t p) {
  // A bare 'f' also counts as a digit field, so in "ssff" the ss field must take exactly two
  // digits.
  if (p >= f.size()) return false;
  const std::string_view r = f.substr(p);
  return StartsNoCase(r, "yy") || StartsNoCase(r, "rr") || StartsNoCase(r, "mm") || StartsNoCase(r, "dd") ||
         StartsNoCase(r, "hh") || StartsNoCase(r, "mi") || StartsNoCase(r, "ss") || StartsNoCase(r, "f");
}

}  // namespace

bool ReadDateByFormat(std::string_view text, std::string_view format, TDateParts& out) {
  out = TDateParts();
  const std::string_view t = Clean(text);
  size_t k = 0, p = 0;
  int pm = -1;  // -1: no marker, 0: AM, 1: PM
  int64_t v = 0;
  // p walks the format and k walks the text, and each branch consumes its piece of both. Longer
  // tokens are tested before their prefixes: yyyy before yy, month before mon, and hh24 and hh12
  // before hh.
  while (p < format.size()) {
    const std::string_view f = format.substr(p);
    // A field of min..max digits; exactly max when another digit field
    // follows without a separator ("yyyymmdd").
    auto field = [&](size_t len, size_t min, size_t max, int& slot) {
      p += len;
      // In an unseparated run such as "yyyymmdd", every field except the last must be read at full
      // width. So "202134" reads month 34 and then fails because no digit is left for the day.
      const size_t least = DigitField(format, p) ? max : min;
      if (!Number(t, k, least, max, v)) return false;
      slot = static_cast<int>(v);
      return true;
    };
    if (StartsNoCase(f, "yyyy")) {
      if (!field(4, 4, 4, out.Year)) return false;
      out.HasDate = true;
    } else if (StartsNoCase(f, "yy") || StartsNoCase(f, "rr")) {
      if (!field(2, 2, 2, out.Year)) return false;
      out.HasDate = out.TwoDigitYear = true;
    } else if (StartsNoCase(f, "month") || StartsNoCase(f, "mon")) {
      // Both "mon" and "month" accept either a full English name or its first three letters, tried
      // month by month, with the full name checked first. "Mar." reads as March and takes the dot
      // with it.
      p += StartsNoCase(f, "month") ? 5 : 3;
      int found = 0;
      for (int m = 0; m < 12 && !found; ++m) {
        const std::string_view name = kMonths[m];
        if (StartsNoCase(t.substr(k), name)) {
          k += name.size();
          found = m + 1;
        } else if (StartsNoCase(t.substr(k), name.substr(0, 3))) {
          k += 3;
          if (k < t.size() && t[k] == '.') ++k;
          found = m + 1;
        }
      }
      if (!found) return false;
      out.Month = found;
      out.HasDate = true;
    } else if (StartsNoCase(f, "mm")) {
      if (!field(2, 1, 2, out.Month)) return false;
      out.HasDate = true;
    } else if (StartsNoCase(f, "dd")) {
      if (!field(2, 1, 2, out.Day)) return false;
      out.HasDate = true;
    } else if (StartsNoCase(f, "hh24")) {
      // hh24, hh12 and hh all read one or two digits into Hour. The 12-hour adjustment happens
      // after the loop, and only when an AM or PM marker was read.
      if (!field(4, 1, 2, out.Hour)) return false;
    } else if (StartsNoCase(f, "hh12") || StartsNoCase(f, "hh")) {
      if (!field(StartsNoCase(f, "hh12") ? 4 : 2, 1, 2, out.Hour)) return false;
    } else if (StartsNoCase(f, "mi")) {
      if (!field(2, 1, 2, out.Minute)) return false;
    } else if (StartsNoCase(f, "ss")) {
      if (!field(2, 1, 2, out.Second)) return false;
    } else if (Lower(f[0]) == 'f') {
      // Counts the f's and requires exactly that many digits, then scales the value to
      // nanoseconds. With "fff", the text "5" fails, while "050" gives 50 and then 50,000,000 ns.
      size_t n = 0;
      while (p < format.size() && Lower(format[p]) == 'f') ++p, ++n;
      const size_t start = k;
      if (!Number(t, k, n, n, v)) return false;
      int64_t nanos = v;
      for (size_t d = k - start; d < 9; ++d) nanos *= 10;
      out.Nanos = nanos;
    } else if (StartsNoCase(f, "am") || StartsNoCase(f, "pm")) {
      p += 2;
      if (StartsNoCase(t.substr(k), "am")) {
        pm = 0;
      } else if (StartsNoCase(t.substr(k), "pm")) {
        pm = 1;
      } else {
        return false;
      }
      k += 2;
    } else if (Blank(f[0])) {
      while (p < format.size() && Blank(format[p])) ++p;
      // A run of blanks in the format needs at least one blank in the text, and it consumes the
      // whole run of them.
      if (k >= t.size() || !Blank(t[k])) return false;
      while (k < t.size() && Blank(t[k])) ++k;
    } else {
      // Any other format character must equal the text character, ignoring ASCII case. Examples
      // are '/', ':' and 'T'.
      if (k >= t.size() || Lower(t[k]) != Lower(f[0])) return false;
      ++p;
      ++k;
    }
  }
  // The whole text must be consumed; any trailing characters reject the reading.
  if (k != t.size()) return false;
  if (out.HasDate && (out.Month < 1 || out.Month > 12 || out.Day > 31)) return false;
  // The ranges are loose: hour up to 24, second up to 60, and day up to 31 for any month.
  if (out.Hour > 24 || out.Minute > 59 || out.Second > 60) return false;
  if (pm >= 0) {
    // With a marker, the hour must lie in 1-12. 12 AM becomes 0 and 1 PM becomes 13.
    if (out.Hour < 1 || out.Hour > 12) return false;
    if (pm == 1 && out.Hour != 12) out.Hour += 12;
    if (pm == 0 && out.Hour == 12) out.Hour = 0;
  }
  if (out.HasDate && out.Day == 0) out.Day = 1;  // a format without a day ("yyyy-mm")
  return true;
}

bool ReadStoredDate(std::string_view text, TDateParts& out) {
  out = TDateParts();
  const std::string_view t = Clean(text);
  size_t k = 0;
  int64_t v = 0;
  // A date part is assumed only when dashes sit at positions 4 and 7. So "12:30" goes straight to
  // the time reading.
  const bool date = t.size() >= 10 && t[4] == '-' && t[7] == '-';
  if (date) {
    if (!Number(t, k, 4, 4, v)) return false;
    out.Year = static_cast<int>(v);
    if (t[k++] != '-' || !Number(t, k, 2, 2, v)) return false;
    out.Month = static_cast<int>(v);
    if (t[k++] != '-' || !Number(t, k, 2, 2, v)) return false;
    out.Day = static_cast<int>(v);
    out.HasDate = true;
    if (out.Month < 1 || out.Month > 12 || out.Day < 1 || out.Day > 31) return false;
    // A bare date ends here with the time at zero. Otherwise a ' ' or 'T' separator must follow.
    if (k == t.size()) return true;
    if (t[k] != ' ' && t[k] != 'T') return false;
    ++k;
  }
  // The hour takes one or two digits and the minutes exactly two. Seconds and a fraction of 1-9
  // digits are optional, and the fraction is scaled to nanoseconds, so ".5" gives 500,000,000.
  if (!Number(t, k, 1, 2, v)) return false;
  out.Hour = static_cast<int>(v);
  if (k >= t.size() || t[k++] != ':' || !Number(t, k, 2, 2, v)) return false;
  out.Minute = static_cast<int>(v);
  if (k < t.size() && t[k] == ':') {
    ++k;
    if (!Number(t, k, 2, 2, v)) return false;
    out.Second = static_cast<int>(v);
    if (k < t.size() && t[k] == '.') {
      ++k;
      const size_t start = k;
      if (!Number(t, k, 1, 9, v)) return false;
      int64_t nanos = v;
      for (size_t d = k - start; d < 9; ++d) nanos *= 10;
      out.Nanos = nanos;
    }
  }
  return k == t.size();
}

bool SameMoment(const TDateParts& s, const TDateParts& t) {
  if (s.HasDate && t.HasDate) {
    // A two-digit source year is compared with the target year modulo 100, kept non-negative.
    // Source 21 therefore matches both 2021 and 1921.
    if (s.TwoDigitYear ? s.Year != ((t.Year % 100) + 100) % 100 : s.Year != t.Year) return false;
    if (s.Month != t.Month || s.Day != t.Day) return false;
  }
  // When either side has no date, only the time fields decide, so a time-only reading matches any
  // day with that time.
  return s.Hour == t.Hour && s.Minute == t.Minute && s.Second == t.Second && s.Nanos == t.Nanos;
}

std::string DescribeDate(const TDateParts& d) {
  char buf[64];
  if (d.HasDate)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.Year, d.Month, d.Day, d.Hour, d.Minute,
                  d.Second);
  else
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", d.Hour, d.Minute, d.Second);
  std::string s = buf;
  // Nanos are printed as nine digits and their trailing zeros are dropped, so 500000000 gives
  // ".5". A zero fraction adds nothing.
  if (d.Nanos) {
    std::snprintf(buf, sizeof buf, ".%09lld", static_cast<long long>(d.Nanos));
    std::string f = buf;
    while (f.back() == '0') f.pop_back();
    s += f;
  }
  return s;
}

}  // namespace qm
