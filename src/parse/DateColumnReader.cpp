/*
 * Turns a date format name into a list of steps once, then reads each value of a column by walking
 * those steps over the value's normalised text. The constructor handles the Excel serial formats
 * separately. It splits other names into steps, fixes the width of digit fields that sit next to
 * each other, and relabels the date parts in the order its detection pattern gives. Read
 * normalises the value, walks the steps and fills in the parts the format lacks before checking
 * ranges. ReadExcel decodes serial numbers, and AppendCanonical writes the result in a fixed
 * layout. text_ and empty_ are reset on every call, so a reader handles one value at a time.
 */
#include "parse/DateColumnReader.h"

#include <charconv>

#include "parse/DateFormatDetector.h"
#include "parse/DateFormatParser.h"
#include "parse/Messages.h"

namespace qm {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
bool IsWordChar(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool StartsWith(std::string_view s, size_t at, std::string_view what) { return s.substr(at, what.size()) == what; }

bool ContainsNoCase(std::string_view s, std::string_view what) {
  if (what.size() > s.size()) return false;
  for (size_t i = 0; i + what.size() <= s.size(); ++i) {
    size_t k = 0;
    while (k < what.size() && Lower(s[i + k]) == Lower(what[k])) ++k;
    if (k == what.size()) return true;
  }
  return false;
}

}  // namespace

// Example: for 2024 (c 24), 30 gives 2030 and 75 gives 1975. For 2070 (c 70), 30 gives 2130 and 75
// gives 2075.
int TDateColumnReader::RRYear(int y, int currentYear) {
  const int c = currentYear % 100;
  const int century = currentYear - c;
  if (y < 50) return c < 50 ? century + y : century + 100 + y;
  return c < 50 ? century - 100 + y : century + y;
}

TDateColumnReader::TDateColumnReader(std::string_view formatName, const TDateLocaleTranslator* local)
    : name_(formatName) {
  // The current year and month are read once, so every value of the column gets the same defaults.
  const TDateTimeParts now = NowParts();
  currentYear_ = now.Year;
  currentMonth_ = now.Month;
  if (local) {
    localMonths_ = local->LocalMonths();
    localAmPm_ = local->LocalAmPm();
  }
  // The Excel formats have no steps: Read passes them to ReadExcel. All but the date format carry
  // a fraction.
  if (name_ == msg::kExcelDate || name_ == msg::kExcelDateTime || name_ == msg::kExcelTime) {
    excel_ = ok_ = true;
    fraction_ = name_ != msg::kExcelDate;
    return;
  }
  // Only the names of the table: the reader knows their vocabulary.
  const TDatePattern* pattern = nullptr;
  // The ISO date name never gets a pattern, so its reader keeps ok_ false.
  for (const TDatePattern& p : TDateFormatDetector::Patterns())
    if (p.Name == name_ && p.Name != msg::kISODate) pattern = &p;
  // For an unknown name ok_ stays false, and every Read returns false.
  if (!pattern) return;
  const std::string_view n = name_;
  auto add = [&](TStep s, char c = 0, uint8_t w = 0) { items_.push_back(TItem{s, c, w}); };
  for (size_t i = 0; i < n.size();) {
    // The longer keys are tested first: "yyyy" before "yy" and "hh24" before "hh", or "24" would
    // become two literals. Keys are matched as written (lower case, with "AM" and "TZR" upper
    // case), and any other character becomes a literal.
    if (StartsWith(n, i, "yyyy")) { add(TStep::Year4); i += 4; }
    else if (StartsWith(n, i, "yy")) { add(TStep::Year2); i += 2; }
    else if (StartsWith(n, i, "mon")) { add(TStep::MonthWord); i += 3; }
    else if (StartsWith(n, i, "mm")) { add(TStep::Month); i += 2; }
    else if (StartsWith(n, i, "mi")) { add(TStep::Minute); i += 2; }
    else if (StartsWith(n, i, "dd")) { add(TStep::Day); i += 2; }
    else if (StartsWith(n, i, "dy")) { add(TStep::DayName); i += 2; }
    else if (StartsWith(n, i, "hh24")) { add(TStep::Hour); i += 4; }
    else if (StartsWith(n, i, "hh")) { add(TStep::Hour); i += 2; }
    else if (StartsWith(n, i, "ss")) { add(TStep::Second); i += 2; }
    else if (n[i] == 'f') {
      // A run of f's becomes one Fraction step whose Width is the run length, e.g. "fff" gives 3.
      uint8_t count = 0;
      while (i < n.size() && n[i] == 'f') ++count, ++i;
      add(TStep::Fraction, 0, count);
      fraction_ = true;
    } else if (StartsWith(n, i, "AM")) { add(TStep::AmPm); amPm_ = true; i += 2; }
    else if (StartsWith(n, i, "TZR")) { add(TStep::Offset); offset_ = true; i += 3; }
    else if (n[i] == ' ') { add(TStep::Space); ++i; }
    else { add(TStep::Literal, n[i]); ++i; }
  }
  // A field of one or two digits beside another digit field has two.
  auto digits = [](TStep s) {
    return s == TStep::Year4 || s == TStep::Year2 || s == TStep::Month || s == TStep::Day || s == TStep::Hour ||
           s == TStep::Minute || s == TStep::Second || s == TStep::Fraction;
  };
  // Two passes: the first fixes a field followed by a digit field, the second a field preceded by
  // one. In "yyyymmdd" the month and day get width 2, so "20240105" splits as 2024, 01, 05. A
  // Fraction's Width stays its count.
  for (size_t k = 0; k + 1 < items_.size(); ++k)
    if (digits(items_[k].Step) && digits(items_[k + 1].Step) && items_[k].Width == 0 &&
        items_[k].Step != TStep::Fraction)
      items_[k].Width = 2;
  for (size_t k = 1; k < items_.size(); ++k)
    if (digits(items_[k].Step) && digits(items_[k - 1].Step) && items_[k].Width == 0 && items_[k].Step != TStep::Fraction)
      items_[k].Width = 2;
  // The date parts come in the order detection read them: a name whose
  // parts are in another order than its pattern's ("dd-mm-yy hh24:mi"
  // matches year first) is read as detection validated it.
  std::vector<TStep> roles;
  // A Century role followed by Year2 becomes a single Year4, since "(19|20)" plus two digits is a
  // four-digit year. Time, offset, fraction and skipped roles add nothing here.
  for (TDateGroupRole r : pattern->Roles) {
    if (r == TDateGroupRole::Century) roles.push_back(TStep::Year4);
    else if (r == TDateGroupRole::Year2 && !roles.empty() && roles.back() == TStep::Year4) continue;
    else if (r == TDateGroupRole::Year4) roles.push_back(TStep::Year4);
    else if (r == TDateGroupRole::Year2) roles.push_back(TStep::Year2);
    else if (r == TDateGroupRole::Month) roles.push_back(TStep::Month);
    else if (r == TDateGroupRole::MonthWord) roles.push_back(TStep::MonthWord);
    else if (r == TDateGroupRole::Day) roles.push_back(TStep::Day);
  }
  // Pointers into items_ stay valid because items_ does not change after this point.
  std::vector<TItem*> parts;
  for (TItem& it : items_)
    if (it.Step == TStep::Year4 || it.Step == TStep::Year2 || it.Step == TStep::Month ||
        it.Step == TStep::MonthWord || it.Step == TStep::Day)
      parts.push_back(&it);
  // Relabels only when the counts agree; otherwise the name's own order stands.
  if (parts.size() == roles.size())
    for (size_t k = 0; k < parts.size(); ++k) parts[k]->Step = roles[k];
  // A name containing "UTC" or ending in 'Z' reports an offset even when it has no Offset step.
  if (name_.find("UTC") != std::string::npos || (!name_.empty() && name_.back() == 'Z')) offset_ = true;
  ok_ = true;
}

// A sign or exponent fails the character check. from_chars must consume every character, so
// "1.2.3" is rejected.
bool TDateColumnReader::ReadExcel(TDateReading& out) const {
  double x = 0;
  const char* b = text_.data();
  const char* e = b + text_.size();
  // "Excel Date": digits only; the others have a point.
  for (const char* p = b; p < e; ++p)
    if (!IsDigit(*p) && *p != '.') return false;
  auto [p, ec] = std::from_chars(b, e, x, std::chars_format::fixed);
  if (ec != std::errc() || p != e || !(x >= 0 && x <= kMaxDateTime)) return false;
  TDateTimeParts d;
  try {
    d = DecodeDateTime(x);
  } catch (...) {  // out of range: the value does not fit, which the caller reports
    return false;
  }
  // A value below 1 is a time alone: the date becomes day 1 of the current month and year.
  if (x < 1) {
    d.Year = currentYear_;
    d.Month = currentMonth_;
    d.Day = 1;
  }
  out.Parts = d;
  out.FractionDigits = 3;
  // Milliseconds as three digits, e.g. 45 becomes "045".
  out.Fraction = {static_cast<char>('0' + d.MSec / 100), static_cast<char>('0' + d.MSec / 10 % 10),
                  static_cast<char>('0' + d.MSec % 10)};
  return true;
}

bool TDateColumnReader::Read(std::string_view value, TDateReading& out) {
  NormalizeDateText(value, text_);
  empty_ = text_.empty();
  // Reset each call, so nothing from the previous value is carried into this one.
  out = TDateReading{};
  if (!ok_ || empty_) return false;
  if (excel_) return ReadExcel(out);
  const std::string_view v = text_;
  size_t at = 0;
  int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
  bool pm = false, am = false;
  // A nonzero width fixes both bounds. Otherwise the lambda reads up to max digits greedily, e.g.
  // "1/5" gives month 1 and stops at '/'. at and result change only when at least min digits were
  // found.
  auto number = [&](uint8_t width, size_t min, size_t max, int& result) {
    if (width) min = max = width;
    size_t k = 0;
    int r = 0;
    while (k < max && at + k < v.size() && IsDigit(v[at + k])) r = r * 10 + (v[at + k++] - '0');
    if (k < min) return false;
    at += k;
    result = r;
    return true;
  };
  for (size_t s = 0; s < items_.size(); ++s) {
    const TItem& it = items_[s];
    switch (it.Step) {
      // A Year4 field always takes exactly four digits, whatever its Width.
      case TStep::Year4: if (!number(4, 4, 4, year)) return false; break;
      case TStep::Year2:
        // A Year2 field takes exactly two digits, then maps them through the RR window.
        if (!number(2, 2, 2, year)) return false;
        year = RRYear(year, currentYear_);
        break;
      case TStep::Month: if (!number(it.Width, 1, 2, month)) return false; break;
      case TStep::Day: if (!number(it.Width, 1, 2, day)) return false; break;
      case TStep::Hour: if (!number(it.Width, 1, 2, hour)) return false; break;
      case TStep::Minute: if (!number(it.Width, 1, 2, minute)) return false; break;
      case TStep::Second: if (!number(it.Width, 1, 2, second)) return false; break;
      case TStep::Fraction: {
        // Exactly Width digits must be present. Only the first nine are stored.
        size_t k = 0;
        while (k < it.Width && at + k < v.size() && IsDigit(v[at + k])) ++k;
        if (k != it.Width) return false;
        out.FractionDigits = static_cast<uint8_t>(k < 9 ? k : 9);
        for (size_t d = 0; d < out.FractionDigits; ++d) out.Fraction[d] = v[at + d];
        at += k;
        break;
      }
      case TStep::MonthWord: {
        // a run of neither digits, blanks, "-" nor "\", up to the next literal
        const char stop = s + 1 < items_.size() && items_[s + 1].Step == TStep::Literal ? items_[s + 1].Char : '\0';
        const size_t b = at;
        while (at < v.size() && !IsDigit(v[at]) && !IsSpace(v[at]) && v[at] != '-' && v[at] != '\\' &&
               (stop == '\0' || v[at] != stop))
          ++at;
        const std::string_view w = v.substr(b, at - b);
        // The local names must match exactly. Failing that, the first three letters are lowered
        // and compared with the English abbreviations, so "September" and "sep" both give 9.
        for (int m = 0; m < 12 && month < 0; ++m)
          if (!localMonths_[m].empty() && w == localMonths_[m]) month = m + 1;
        if (month < 0 && w.size() >= 3) {
          for (int m = 0; m < 12 && month < 0; ++m) {
            const char* e = TDateLocaleTranslator::kEnglishMonths[m];
            if (Lower(w[0]) == e[0] && Lower(w[1]) == e[1] && Lower(w[2]) == e[2]) month = m + 1;
          }
        }
        if (month < 0) return false;
        break;
      }
      case TStep::AmPm: {
        const size_t b = at;
        while (at < v.size() && !IsDigit(v[at]) && !IsSpace(v[at])) ++at;
        const std::string_view w = v.substr(b, at - b);
        if (ContainsNoCase(w, "PM") || (!localAmPm_[1].empty() && w == localAmPm_[1])) pm = true;
        else if (ContainsNoCase(w, "AM") || (!localAmPm_[0].empty() && w == localAmPm_[0])) am = true;
        break;
      }
      case TStep::DayName:
        // Takes exactly three word characters; they are not checked against day names.
        for (int k = 0; k < 3; ++k, ++at)
          if (at >= v.size() || !IsWordChar(v[at])) return false;
        break;
      case TStep::Offset: {
        // An optional sign. Example: "-08:00" and "-0800" both give -480 minutes, and "+05:30"
        // gives 330.
        if (at < v.size() && (v[at] == '+' || v[at] == '-' || v[at] == '|')) ++at;
        const bool negative = at > 0 && v[at - 1] == '-';
        int h = 0, m = 0;
        if (!number(0, 1, 2, h) || h > 24) return false;
        if (at < v.size() && v[at] == ':') ++at;
        if (at < v.size() && IsDigit(v[at]) && (!number(0, 1, 2, m) || m > 59)) return false;
        out.HasOffset = true;
        out.OffsetMinutes = (h * 60 + m) * (negative ? -1 : 1);
        break;
      }
      case TStep::Space:
        // A Space step requires at least one blank and then absorbs any run of them.
        if (at >= v.size() || !IsSpace(v[at])) return false;
        while (at < v.size() && IsSpace(v[at])) ++at;
        break;
      case TStep::Literal:
        // Letters match without regard to case, e.g. 'T' matches 't'.
        if (at >= v.size() || Lower(v[at]) != Lower(it.Char)) return false;
        ++at;
        break;
      case TStep::ExcelSerial: return false;
    }
  }
  // Any text left after the last step rejects the value.
  if (at != v.size()) return false;
  TDateTimeParts& p = out.Parts;
  // Missing parts: the year defaults to the current year. The month defaults to January when a
  // year was read, and to the current month otherwise. The day defaults to 1.
  p.Year = year >= 0 ? year : currentYear_;
  p.Month = month >= 0 ? month : (year >= 0 ? 1 : currentMonth_);
  p.Day = day >= 0 ? day : 1;
  // Hours are checked before AM/PM: "3 PM" gives 15, "12 PM" stays 12, "12 AM" gives 0, and 13
  // with PM stays 13.
  if (hour > 23 || minute > 59 || second > 59) return false;
  p.Hour = hour >= 0 ? hour : 0;
  if (pm && p.Hour < 12) p.Hour += 12;
  if (am && p.Hour == 12) p.Hour = 0;
  p.Minute = minute >= 0 ? minute : 0;
  p.Second = second >= 0 ? second : 0;
  p.MSec = 0;
  // The first three fraction digits, padded with zeros: "5" gives 500 and "123456" gives 123.
  for (int k = 0; k < 3; ++k) p.MSec = p.MSec * 10 + (k < out.FractionDigits ? out.Fraction[static_cast<size_t>(k)] - '0' : 0);
  // The day is checked against the month's length in that year, so 29 February passes only in leap
  // years.
  if (p.Year < 1 || p.Year > 9999 || p.Month < 1 || p.Month > 12 || p.Day < 1 || p.Day > DaysInMonth(p.Year, p.Month))
    return false;
  return true;
}

// At most 19 + 1 + 9 = 29 characters, which fits in b. two() writes the last two decimal digits of
// its value, so 2024 is written as "20" then "24".
void TDateColumnReader::AppendCanonical(std::string& out, const TDateReading& r, int fractionDigits) {
  char b[40];
  const TDateTimeParts& p = r.Parts;
  auto two = [](char* at, int v) {
    at[0] = static_cast<char>('0' + v / 10 % 10);
    at[1] = static_cast<char>('0' + v % 10);
  };
  two(b, p.Year / 100);
  two(b + 2, p.Year % 100);
  b[4] = '-';
  two(b + 5, p.Month);
  b[7] = '-';
  two(b + 8, p.Day);
  b[10] = ' ';
  two(b + 11, p.Hour);
  b[13] = ':';
  two(b + 14, p.Minute);
  b[16] = ':';
  two(b + 17, p.Second);
  size_t n = 19;
  if (fractionDigits > 0) {
    b[n++] = '.';
    // Digits beyond those read are zeros, e.g. "12" with nine digits gives ".120000000".
    for (int k = 0; k < fractionDigits && k < 9; ++k)
      b[n++] = k < r.FractionDigits ? r.Fraction[static_cast<size_t>(k)] : '0';
  }
  out.append(b, n);
}

}  // namespace qm
