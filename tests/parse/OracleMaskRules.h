#pragma once
// A check of Oracle datetime format models by Oracle's documented rules,
// independent of the code that builds them: only documented format
// elements, punctuation and "..." literals; no element kind twice; no
// 24-hour element beside a meridian indicator; fractions and time-zone
// elements only where the function reads them (TO_DATE neither,
// TO_TIMESTAMP no time zone).
#include <string>
#include <string_view>
#include <vector>

namespace qm::test {

enum class TMaskContext { Date, Timestamp, TimestampTz };

namespace mask_rules {

struct Element {
  const char* Text;
  const char* Kind;  // elements of one kind may appear once; "" for any number
};

// Longest first where one element starts another.
inline const std::vector<Element>& Elements() {
  static const std::vector<Element> e = {
      {"SYYYY", "year"}, {"YYYY", "year"}, {"Y,YYY", "year"}, {"YYY", "year"}, {"YY", "year"},
      {"YEAR", "yearword"}, {"SYEAR", "yearword"}, {"Y", "year"}, {"RRRR", "year"}, {"RR", "year"},
      {"IYYY", "isoyear"}, {"IYY", "isoyear"}, {"IY", "isoyear"}, {"IW", "isoweek"}, {"I", "isoyear"},
      {"MONTH", "month"}, {"MON", "month"}, {"MM", "month"}, {"MI", "minute"}, {"RM", "month"},
      {"DDD", "dayofyear"}, {"DAY", "weekday"}, {"DD", "day"}, {"DY", "weekday"}, {"DL", "dl"},
      {"DS", "ds"}, {"D", "weekday"}, {"HH24", "hour"}, {"HH12", "hour"}, {"HH", "hour"},
      {"SSSSS", "second"}, {"SS", "second"}, {"SCC", "century"}, {"CC", "century"},
      {"FF1", "fraction"}, {"FF2", "fraction"}, {"FF3", "fraction"}, {"FF4", "fraction"}, {"FF5", "fraction"},
      {"FF6", "fraction"}, {"FF7", "fraction"}, {"FF8", "fraction"}, {"FF9", "fraction"}, {"FF", "fraction"},
      {"FM", ""}, {"FX", ""}, {"A.M.", "meridian"}, {"P.M.", "meridian"}, {"AM", "meridian"},
      {"PM", "meridian"}, {"A.D.", "era"}, {"B.C.", "era"}, {"AD", "era"}, {"BC", "era"},
      {"TZH", "tzh"}, {"TZM", "tzm"}, {"TZR", "tzr"}, {"TZD", "tzd"}, {"TS", "ts"}, {"EE", "era"},
      {"E", "era"}, {"J", "julian"}, {"Q", "quarter"}, {"WW", "week"}, {"W", "week"}, {"X", ""},
  };
  return e;
}

inline bool StartsWithNoCase(std::string_view s, size_t at, std::string_view what) {
  if (s.size() - at < what.size()) return false;
  for (size_t i = 0; i < what.size(); ++i) {
    char c = s[at + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != what[i]) return false;
  }
  return true;
}

}  // namespace mask_rules

// The problems of a mask, empty when Oracle accepts it in that context.
inline std::vector<std::string> OracleMaskProblems(std::string_view mask, TMaskContext context) {
  using namespace mask_rules;
  std::vector<std::string> problems;
  std::vector<std::string> kinds;
  bool hour24 = false, meridian = false;
  size_t i = 0;
  while (i < mask.size()) {
    const char c = mask[i];
    if (c == '"') {
      const size_t e = mask.find('"', i + 1);
      if (e == std::string_view::npos) {
        problems.push_back("unclosed literal at " + std::to_string(i));
        break;
      }
      i = e + 1;
      continue;
    }
    if (c == '-' || c == '/' || c == ',' || c == '.' || c == ';' || c == ':' || c == ' ') {
      ++i;
      continue;
    }
    const Element* found = nullptr;
    for (const auto& el : Elements())
      if (StartsWithNoCase(mask, i, el.Text)) {
        found = &el;
        break;
      }
    if (!found) {
      problems.push_back("no format element at \"" + std::string(mask.substr(i)) + "\"");
      break;
    }
    const std::string kind = found->Kind;
    const std::string text = found->Text;
    if (!kind.empty()) {
      for (const auto& k : kinds)
        if (k == kind) problems.push_back("\"" + text + "\": a " + kind + " element appears twice");
      kinds.push_back(kind);
    }
    if (text == "HH24") hour24 = true;
    if (kind == "meridian") meridian = true;
    if (kind == "fraction" && context == TMaskContext::Date)
      problems.push_back("\"" + text + "\": no fractions in a DATE mask");
    if ((kind == "tzh" || kind == "tzm" || kind == "tzr" || kind == "tzd") && context != TMaskContext::TimestampTz)
      problems.push_back("\"" + text + "\": no time zone outside a TIMESTAMP WITH TIME ZONE mask");
    i += text.size();
  }
  if (hour24 && meridian) problems.push_back("HH24 beside a meridian indicator");
  return problems;
}

// Every mask of an SQL date expression with the context its function reads
// it in: TO_DATE(x,'m'), TO_TIMESTAMP(x,'m'), TO_TIMESTAMP_TZ(x,'m') and
// to_char(<timestamp with time zone>,'m').
struct TMaskUse {
  std::string Function;
  std::string Mask;
  TMaskContext Context;
};

inline std::vector<TMaskUse> MasksOfExpression(const std::string& expr) {
  std::vector<TMaskUse> uses;
  for (size_t q = expr.find('\''); q != std::string::npos; q = expr.find('\'', q)) {
    std::string mask;
    size_t e = q + 1;
    for (; e < expr.size(); ++e) {
      if (expr[e] != '\'') {
        mask.push_back(expr[e]);
        continue;
      }
      if (e + 1 < expr.size() && expr[e + 1] == '\'') {
        mask.push_back('\'');
        ++e;
        continue;
      }
      break;
    }
    // The function whose call holds the literal.
    int depth = 0;
    size_t open = std::string::npos;
    for (size_t k = q; k-- > 0;) {
      if (expr[k] == ')') ++depth;
      if (expr[k] == '(') {
        if (depth == 0) {
          open = k;
          break;
        }
        --depth;
      }
    }
    std::string fn;
    for (size_t k = open; open != std::string::npos && k-- > 0;) {
      const char c = expr[k];
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')) break;
      fn.insert(fn.begin(), static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
    }
    TMaskContext ctx = TMaskContext::TimestampTz;
    if (fn == "TO_DATE") ctx = TMaskContext::Date;
    else if (fn == "TO_TIMESTAMP") ctx = TMaskContext::Timestamp;
    uses.push_back({fn, mask, ctx});
    q = e + 1;
  }
  return uses;
}

}  // namespace qm::test
