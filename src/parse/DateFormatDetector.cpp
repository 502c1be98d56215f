/*
 * Works out which formats of the date format table a text value fits. Patterns turns each table
 * entry, once, into a TDatePattern holding its compiled regular expression, its group texts, their
 * token names and the role of each group. ValidFormats and DetectIndex normalise and upper-case
 * the value into text_, and MatchesValidDate checks that the captured numbers name a real date.
 * PreferenceOrder ranks the patterns when a single format must be chosen. text_ and match_ are
 * member scratch, so a detector handles one value at a time.
 */
#include "parse/DateFormatDetector.h"

#include <algorithm>

#include "parse/DateFormatTable.h"
#include "parse/DateTime.h"
#include "parse/Messages.h"
#include "platform/TextUtil.h"

namespace qm {

// A group's role is found by comparing its exact text with these entries. The names are what
// RolesOf tests.
const TDateToken kDateTokens[14] = {
    {R"((\d{4}))", "YEAR_4_REG"},
    {R"((\d{2}))", "YEAR_2_REG"},
    {R"((1[0-2]|0?[0-9]))", "MONTH_D_REG"},
    {R"((1[0-2]|0[0-9]))", "MONTH_D_2_REG"},
    {R"(([^\d\s\-\\]*))", "MONTH_W_REG"},
    {R"(([1|2][0-9]|3[0-1]|0?[0-9]))", "DAY_REG"},
    {R"(([1|2][0-9]|3[0-1]|0[0-9]))", "DAY_2_REG"},
    {R"((2[0-4]|1[0-9]|0?[0-9]))", "HOUR_REG"},
    {R"(([0-5]?[0-9]))", "MINUTE_REG"},
    {R"((0?[0-9]|[1-5][0-9]))", "SECOND_REG"},
    {R"((\d{3}))", "F3_REG"},
    {R"((\d{6}))", "F6_REG"},
    {R"((\d{7}))", "F7_REG"},
    {R"((\d{9}))", "F9_REG"},
};

const char* DateTokenName(std::string_view groupText) {
  for (const auto& t : kDateTokens)
    if (SameText(groupText, t.GroupText)) return t.Name;
  return "";
}

namespace {

// The group texts of a pattern: every match of "\([^\(]*\)" in its text.
std::vector<std::string> GroupTextsOf(const std::string& pattern) {
  // Finds each parenthesised run that contains no '('. The last check stops a zero-length match
  // from looping forever.
  static const TRegex groupRe(R"(\([^\(]*\))");
  std::vector<std::string> out;
  TRegexMatch m;
  std::size_t pos = 0;
  while (groupRe.Match(pattern, m, pos)) {
    out.emplace_back(m.Group(0));
    pos = m.GroupEnd(0);
    if (m.GroupEnd(0) == m.GroupStart(0)) ++pos;
  }
  return out;
}

// The part each group holds. Beyond the token table: "(19|20)" is the
// century of the two year digits that follow it, and a two-digit or
// one-digit group after the seconds is a fraction, not a year.
std::vector<TDateGroupRole> RolesOf(const std::vector<std::string>& groups, const std::vector<std::string>& tokens) {
  // Roles depend on order. The first HOUR_REG group is the hour and a later one the offset hour;
  // minutes work the same way. Once a SECOND_REG group has been seen, a two-digit or one-digit
  // group is a fraction. The result has one role for each group.
  std::vector<TDateGroupRole> roles;
  bool hour = false, minute = false, second = false;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const std::string& tok = tokens[i];
    TDateGroupRole r = TDateGroupRole::Skip;
    if (groups[i] == "(19|20)") {
      r = TDateGroupRole::Century;
    } else if (groups[i] == R"((\d))") {
      r = second ? TDateGroupRole::Fraction : TDateGroupRole::Skip;
    } else if (tok == "YEAR_4_REG") {
      r = TDateGroupRole::Year4;
    } else if (tok == "YEAR_2_REG") {
      r = second ? TDateGroupRole::Fraction : TDateGroupRole::Year2;
    } else if (tok == "MONTH_D_REG" || tok == "MONTH_D_2_REG") {
      r = TDateGroupRole::Month;
    } else if (tok == "MONTH_W_REG") {
      r = TDateGroupRole::MonthWord;
    } else if (tok == "DAY_REG" || tok == "DAY_2_REG") {
      r = TDateGroupRole::Day;
    } else if (tok == "HOUR_REG") {
      r = hour ? TDateGroupRole::OffsetHour : TDateGroupRole::Hour;
      hour = true;
    } else if (tok == "MINUTE_REG") {
      r = minute ? TDateGroupRole::OffsetMinute : TDateGroupRole::Minute;
      minute = true;
    } else if (tok == "SECOND_REG") {
      r = TDateGroupRole::Second;
      second = true;
    } else if (tok.find('F') != std::string::npos) {
      r = TDateGroupRole::Fraction;
    }
    roles.push_back(r);
  }
  return roles;
}

}  // namespace

TDatePattern::TDatePattern(int index, const char* pattern, const char* name)
    : Index(index), Name(name), Regex(pattern), GroupTexts(GroupTextsOf(Regex.Pattern())) {
  // Tokens and Roles line up index for index with GroupTexts.
  for (const auto& g : GroupTexts) Tokens.emplace_back(DateTokenName(g));
  Roles = RolesOf(GroupTexts, Tokens);
}

const std::vector<TDatePattern>& TDateFormatDetector::Patterns() {
  // Built once, on the first call. Each Index equals the table position, so bit positions in a
  // format set and vector positions agree.
  static const std::vector<TDatePattern> patterns = [] {
    std::vector<TDatePattern> v;
    v.reserve(kDateFormatTable.size());
    for (std::size_t i = 0; i < kDateFormatTable.size(); ++i)
      v.emplace_back(static_cast<int>(i), kDateFormatTable[i].Pattern, kDateFormatTable[i].Name);
    return v;
  }();
  return patterns;
}

// Trims the value, then removes one level of double quotes and then one of single quotes.
void NormalizeDateText(std::string_view value, std::string& out) {
  out.assign(TrimView(value));
  DequoteInPlace(out, '"');
  DequoteInPlace(out, '\'');
}

std::string NormalizedDateText(std::string_view value) {
  std::string text;
  NormalizeDateText(value, text);
  return text;
}

namespace {

// A number of digits only, -1 for anything else.
int DigitsValue(std::string_view s) {
  // Nine digits at most keep the value below the int limit. An empty text gives -1.
  if (s.empty() || s.size() > 9) return -1;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

bool TDateFormatDetector::MatchesValidDate(const TDatePattern& p) {
  // Group i+1 holds role i, since group 0 is the whole match. Groups that did not take part are
  // skipped, and a group that is not all digits gives -1.
  if (!p.Regex.Match(text_, match_)) return false;
  int century = -1, year = -1, month = -1, day = -1;
  bool twoDigitYear = false;
  const int n = std::min<int>(static_cast<int>(p.Roles.size()), match_.GroupCount());
  for (int i = 0; i < n; ++i) {
    if (!match_.GroupSet(i + 1)) continue;
    const int v = DigitsValue(TrimView(match_.Group(i + 1)));
    switch (p.Roles[i]) {
      case TDateGroupRole::Century: century = v; break;
      case TDateGroupRole::Year4: year = v; break;
      case TDateGroupRole::Year2: year = v; twoDigitYear = true; break;
      case TDateGroupRole::Month: month = v; break;
      case TDateGroupRole::Day: day = v; break;
      // HOUR_REG admits 24, but a valid hour stops at 23.
      case TDateGroupRole::Hour: if (v < 0 || v > 23) return false; break;
      case TDateGroupRole::Minute:
      case TDateGroupRole::Second: if (v < 0 || v > 59) return false; break;
      default: break;
    }
  }
  // Century 20 with year 24 gives 2024. A two-digit year alone uses a fixed window: 24 gives 2024
  // and 75 gives 1975. Year 0, e.g. "0000", is rejected.
  if (century >= 0 && year >= 0) year = century * 100 + year;
  else if (twoDigitYear && year >= 0) year += year < 50 ? 2000 : 1900;
  if (year == 0) return false;
  if (month != -1 && (month < 1 || month > 12)) return false;
  if (day != -1) {
    const int y = year > 0 ? year : 2000;  // without a year, 29 February is possible
    const int m = month > 0 ? month : 1;
    if (day < 1 || day > DaysInMonth(y, m)) return false;
  }
  return true;
}

const std::vector<int>& TDateFormatDetector::PreferenceOrder() {
  // Table order, except that "yy.mm.dd" is moved to directly after "dd.mm.yy" when both names
  // exist.
  static const std::vector<int> order = [] {
    const auto& pats = Patterns();
    std::vector<int> o;
    int yearFirst = -1, dayFirst = -1;
    for (const auto& p : pats) {
      if (p.Name == "yy.mm.dd") yearFirst = p.Index;
      if (p.Name == "dd.mm.yy") dayFirst = p.Index;
    }
    for (const auto& p : pats) {
      if (p.Index == yearFirst) continue;
      o.push_back(p.Index);
      // A two-digit year comes last far more often than first: "31.01.20"
      // is the 31st of January 2020, not the 20th of January 2031.
      if (p.Index == dayFirst && yearFirst >= 0) o.push_back(yearFirst);
    }
    return o;
  }();
  return order;
}

// The first format of the set in preference order. An empty set gives -1.
int TDateFormatDetector::Preferred(const TDateFormatSet& formats) {
  if (formats.none()) return -1;
  for (int i : PreferenceOrder())
    if (formats.test(static_cast<std::size_t>(i))) return i;
  return -1;
}

// Compares the year, month and day order taken from the roles, e.g. "dmy" against "ymd"; time
// parts are ignored. A century role adds no letter, so a year split into two groups counts once.
bool TDateFormatDetector::DifferentDateOrder(int a, int b) {
  auto order = [](int i) {
    std::string o;
    for (TDateGroupRole r : Patterns()[static_cast<std::size_t>(i)].Roles) {
      if (r == TDateGroupRole::Year4 || r == TDateGroupRole::Year2) o.push_back('y');
      else if (r == TDateGroupRole::Month || r == TDateGroupRole::MonthWord) o.push_back('m');
      else if (r == TDateGroupRole::Day) o.push_back('d');
    }
    return o;
  };
  return order(a) != order(b);
}

TDateFormatSet TDateFormatDetector::ValidFormats(std::string_view value) {
  NormalizeDateText(value, text_);
  // Upper-cased, so the patterns see one case whatever the value's letters were.
  UpperCaseInPlace(text_);
  TDateFormatSet set;
  for (const TDatePattern& p : Patterns())
    if (MatchesValidDate(p)) set.set(static_cast<std::size_t>(p.Index));
  return set;
}

TDateFormatSet TDateFormatDetector::ValidFormats(std::string_view value, const TDateFormatSet& among) {
  TDateFormatSet set;
  if (among.none()) return set;
  NormalizeDateText(value, text_);
  UpperCaseInPlace(text_);
  // Only the patterns still in question: a column's values narrow them to
  // a few after the first value.
  const auto& pats = Patterns();
  // The libstdc++ bitset extensions visit only the set bits and stop at size().
  for (std::size_t i = among._Find_first(); i < among.size(); i = among._Find_next(i))
    if (MatchesValidDate(pats[i])) set.set(i);
  return set;
}

// The first valid reading in preference order wins.
int TDateFormatDetector::DetectIndex(std::string_view value) {
  NormalizeDateText(value, text_);
  UpperCaseInPlace(text_);
  const auto& pats = Patterns();
  for (int i : PreferenceOrder())
    if (MatchesValidDate(pats[static_cast<std::size_t>(i)])) return i;
  // No reading is a valid date (30 February, hour 24): the first pattern
  // that matches names the layout, and conversion reports the bad value.
  for (const TDatePattern& p : pats)
    if (p.Regex.Match(text_, match_)) return p.Index;
  return -1;
}

const std::string& TDateFormatDetector::Detect(std::string_view value) {
  // Static, so the reference returned stays valid after the call.
  static const std::string cannot(msg::kCannotDetect);
  int i = DetectIndex(value);
  return i < 0 ? cannot : Patterns()[i].Name;
}

}  // namespace qm
