/*
 * Adapts the generic date-format parser to Oracle. It adds two native formats with seven fraction
 * digits, turns format names into Oracle format models and builds TO_DATE and TO_TIMESTAMP
 * expressions for parameters. It also drops a seventh fraction digit from values in those native
 * formats and runs the post-conversion translations in a fixed order.
 */
#include "db/oracle/OracleDateFormatParser.h"

#include "parse/Messages.h"
#include "parse/TextUtil.h"

namespace qm {

namespace {
constexpr const char* kFraction7 = "yyyy-mm-dd hh24:mi:ss.fffffff";
constexpr const char* kFraction7Tzr = "yyyy-mm-dd hh24:mi:ss.fffffff TZR";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Init is called here rather than by the base constructor, so any virtual call it makes reaches
// this class's overrides.
TOracleDateFormatParser::TOracleDateFormatParser() : TDateFormatParser(TDeferInit{}) { Init(); }

void TOracleDateFormatParser::InitNativeFormats() {
  nativeFormats_.push_back(kFraction7);
  nativeFormats_.push_back(kFraction7Tzr);
}

std::string TOracleDateFormatParser::ToDialectFormat(const std::string& name) const {
  std::string r = ReplaceAll(name, "TZR", "TZH:TZM");
  // Runs of f are replaced longest first: "fffffff" becomes "FF7". Going upward, single f's would
  // be replaced first and yield "FF1FF1...".
  for (int n = 12; n >= 1; --n) r = ReplaceAll(r, std::string(n, 'f'), "FF" + std::to_string(n));
  // Lower-casing TZ and Time shields their T from the quoting below, and the final upper-casing
  // restores them. For example, "TZR" becomes "TZH:TZM", then "tzH:tzM", then "TZH:TZM" again.
  r = ReplaceAll(r, "TZ", "tz");
  r = ReplaceAll(r, "Time", "time");
  // A remaining T is a literal separator, so it is quoted: "yyyy-mm-ddThh24:mi:ss" ends as
  // YYYY-MM-DD"T"HH24:MI:SS. The next line collapses a T that was already quoted.
  if (name != msg::kCannotDetectUpper) r = ReplaceAll(r, "T", "\"T\"");
  r = ReplaceAll(r, "\"\"T\"\"", "\"T\"");
  // A trailing Z is a literal zone mark; every remaining Z is quoted, and the zone elements are no
  // longer affected because they were lower-cased.
  if (EndsWith(r, "Z")) r = ReplaceAll(r, "Z", "\"Z\"");
  UpperCaseInPlace(r);
  return r;
}

std::string TOracleDateFormatParser::TwoDigitYearToRR(const std::string& mask) {
  std::string r;
  r.reserve(mask.size());
  bool quoted = false;
  for (std::size_t i = 0; i < mask.size();) {
    const char c = mask[i];
    if (c == '"') quoted = !quoted;
    // The quote character toggles the state before this test, so letters inside quotes are copied
    // unchanged. Only a run of exactly two Y's changes: "DD-MM-YY" becomes "DD-MM-RR", while
    // "YYYY" and "Y" stay as they are.
    if (!quoted && (c == 'Y' || c == 'y')) {
      std::size_t n = 0;
      while (i + n < mask.size() && (mask[i + n] == 'Y' || mask[i + n] == 'y')) ++n;
      if (n == 2) r += "RR";
      else r.append(mask, i, n);
      i += n;
      continue;
    }
    r.push_back(c);
    ++i;
  }
  return r;
}

std::string TOracleDateFormatParser::GetDateParamExpression(const std::string& format, TFieldType kind) {
  std::string e = format;
  if (!ContainsText(format, "EXCEL")) e = ResolveISODateFormat(format);
  // "EXCEL DATETIME" is replaced before "EXCEL DATE", because the shorter name is a prefix of the
  // longer one.
  e = ReplaceAll(e, "EXCEL DATETIME", msg::kOraDateTimeMask);
  e = ReplaceAll(e, "EXCEL DATE", "YYYY-MM-DD");
  e = ReplaceAll(e, "EXCEL TIME", "HH24:MI:SS");
  e = TwoDigitYearToRR(e);
  // The mask is pasted between single quotes: a quote in a stored choice
  // must stay part of the mask, never end the literal.
  e = ReplaceAll(e, "'", "''");
  const bool timestamp = kind == TFieldType::ftTimeStamp || kind == TFieldType::ftOraTimeStamp;
  const std::string dt = msg::kOraDateTimeMask;
  const std::string ts = msg::kOraTimestampMask;
  // With a zone in the mask, an offset-typed field takes the mask itself. Any other field is
  // parsed with TO_TIMESTAMP_TZ and passed back through text without the zone, into a TIMESTAMP or
  // a DATE.
  if (Contains(e, "TZH:TZM")) {
    if (kind == TFieldType::ftTimeStampOffset) return e;
    const std::string t = std::string("TO_TIMESTAMP_TZ(") + msg::kParamName + ",'" + e + "')";
    if (timestamp) return "TO_TIMESTAMP(to_char(" + t + ",'" + ts + "'),'" + ts + "')";
    return "TO_DATE(to_char(" + t + ",'" + dt + "'),'" + dt + "')";
  }
  // Fraction digits cannot be parsed into a DATE, so the value is read as a TIMESTAMP and
  // converted through text into a DATE, which drops the fraction.
  if (Contains(e, "FF") && !timestamp)
    return std::string("TO_DATE(to_char(") + "TO_TIMESTAMP(" + msg::kParamName + ",'" + e + "')" + ",'" + dt +
           "'),'" + dt + "')";
  return e;
}

void TOracleDateFormatParser::ConvertNative() {
  // Oracle reads at most six fraction digits in these formats: a seventh
  // digit is dropped, and only when the value has it.
  const std::string& name = Resolved().Name;
  // Example: "12:34:56.1234567" has exactly seven digits after the last dot, so its final digit is
  // erased, giving "12:34:56.123456". The position is measured from value_, so leading spaces
  // removed by the trim still count.
  if (SameText(name, kFraction7)) {
    std::string_view v = TrimView(value_);
    std::size_t dot = v.rfind('.');
    if (dot == std::string_view::npos || v.size() - dot - 1 != 7) return;
    for (std::size_t i = dot + 1; i < v.size(); ++i)
      if (!IsDigit(v[i])) return;
    const std::size_t at = static_cast<std::size_t>(v.data() - value_.data()) + v.size() - 1;
    value_.erase(at, 1);
  } else if (SameText(name, kFraction7Tzr)) {
    std::size_t dot = value_.find('.');
    if (dot == std::string::npos) return;
    std::size_t n = 0;
    while (dot + 1 + n < value_.size() && IsDigit(value_[dot + 1 + n])) ++n;
    // Here the seven digits must be followed by a space before the zone, as in ".1234567 +02:00",
    // which becomes ".123456 +02:00".
    if (n != 7 || dot + 8 >= value_.size() || value_[dot + 8] != ' ') return;
    value_.erase(dot + 7, 1);
  }
}

void TOracleDateFormatParser::AfterConvert() {
  TranslateAmPmIfNeeded();
  TranslateMonthIfNeeded();
  StripISODate();
  ReplaceSysdate();
}

}  // namespace qm
