#include "parse/DateFormatDetector.h"

#include "parse/DateFormatTable.h"
#include "parse/Messages.h"
#include "parse/TextUtil.h"

namespace qm {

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
      r = hour ? TDateGroupRole::Skip : TDateGroupRole::Hour;
      hour = true;
    } else if (tok == "MINUTE_REG") {
      r = minute ? TDateGroupRole::Skip : TDateGroupRole::Minute;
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
  for (const auto& g : GroupTexts) Tokens.emplace_back(DateTokenName(g));
  Roles = RolesOf(GroupTexts, Tokens);
}

const std::vector<TDatePattern>& TDateFormatDetector::Patterns() {
  static const std::vector<TDatePattern> patterns = [] {
    std::vector<TDatePattern> v;
    v.reserve(kDateFormatTable.size());
    for (std::size_t i = 0; i < kDateFormatTable.size(); ++i)
      v.emplace_back(static_cast<int>(i), kDateFormatTable[i].Pattern, kDateFormatTable[i].Name);
    return v;
  }();
  return patterns;
}

int TDateFormatDetector::DetectIndex(std::string_view value) {
  text_.assign(TrimView(value));
  UpperCaseInPlace(text_);
  if (!text_.empty() && text_[0] == '"') text_ = DequotedStr(text_, '"');
  if (!text_.empty() && text_[0] == '\'') text_ = DequotedStr(text_, '\'');
  for (const TDatePattern& p : Patterns())
    if (p.Regex.Match(text_, match_)) return p.Index;
  return -1;
}

const std::string& TDateFormatDetector::Detect(std::string_view value) {
  static const std::string cannot(msg::kCannotDetect);
  int i = DetectIndex(value);
  return i < 0 ? cannot : Patterns()[i].Name;
}

}  // namespace qm
