/*
 * Adapts the generic date format parser to Oracle: format choices become Oracle format masks or
 * TO_DATE/TO_TIMESTAMP expressions, and source values are rewritten so the server can read them
 * with those masks. GetDateParamExpression and CompileColumn decide, per column, the expression
 * that wraps the bound parameter; ConvertPerRecord and ConvertNative then rewrite each value held
 * in value_ to fit it. FormatOracleDateTime renders a date locally with an Oracle mask, and
 * FormatSysdate uses it for the current time. OutsideQuotes keeps "..." literals out of every mask
 * rewrite.
 */
#include "kinds/oracle/OracleDateFormatParser.h"

#include <ctime>

#include "log/Exception.h"
#include "parse/Messages.h"
#include "platform/TextUtil.h"

namespace qm {

namespace {
// Native masks with seven fraction digits; ConvertNative drops the seventh digit of values read
// with them.
constexpr const char* kFraction7 = "yyyy-mm-dd hh24:mi:ss.fffffff";
constexpr const char* kFraction7Tzr = "yyyy-mm-dd hh24:mi:ss.fffffff TZR";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// The base is built with initialization deferred and Init runs here, so virtual calls made during
// it reach this class's overrides; calls made inside a base constructor would not.
TOracleDateFormatParser::TOracleDateFormatParser() : TDateFormatParser(TDeferInit{}) { Init(); }

void TOracleDateFormatParser::InitNativeFormats() {
  nativeFormats_.push_back(kFraction7);
  nativeFormats_.push_back(kFraction7Tzr);
}

namespace {

// Applies f to every part of s outside "..." literals; the literals are kept.
template <class F>
std::string OutsideQuotes(const std::string& s, F f) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    // An opening quote without a closing one makes the rest of the text a literal, which is copied
    // unchanged.
    const std::size_t q = s.find('"', i);
    out += f(s.substr(i, q == std::string::npos ? std::string::npos : q - i));
    if (q == std::string::npos) break;
    std::size_t e = s.find('"', q + 1);
    e = e == std::string::npos ? s.size() : e + 1;
    out.append(s, q, e - q);
    i = e;
  }
  return out;
}

bool HasOutsideQuotes(const std::string& s, std::string_view what) {
  // Lets a quoted AM or PM literal pass without turning HH24 into HH.
  bool found = false;
  OutsideQuotes(s, [&](const std::string& part) {
    if (part.find(what) != std::string::npos) found = true;
    return part;
  });
  return found;
}

}  // namespace

std::string TOracleDateFormatParser::LegacyDialectFormat(const std::string& name) const {
  // The form earlier versions stored, letter for letter.
  std::string r = ReplaceAll(name, "TZR", "TZH:TZM");
  // Runs are replaced longest first, so seven f's become FF7 rather than FF1 seven times. Unlike
  // ToDialectFormat, every rewrite here applies to the whole text, quoted parts included.
  for (int n = 12; n >= 1; --n) r = ReplaceAll(r, std::string(n, 'f'), "FF" + std::to_string(n));
  r = ReplaceAll(r, "TZ", "tz");
  r = ReplaceAll(r, "Time", "time");
  if (name != msg::kCannotDetectUpper) r = ReplaceAll(r, "T", "\"T\"");
  r = ReplaceAll(r, "\"\"T\"\"", "\"T\"");
  if (EndsWith(r, "Z")) r = ReplaceAll(r, "Z", "\"Z\"");
  UpperCaseInPlace(r);
  return r;
}

std::string TOracleDateFormatParser::ToDialectFormat(const std::string& name) const {
  // Literal text ("...") is never touched, so that the step gives the same
  // mask when applied to its own result.
  std::string r = OutsideQuotes(name, [](const std::string& part) {
    // TZ and Time are lower-cased before the T step so their T is not quoted, and the later
    // upper-casing restores them: TZR becomes TZH:TZM, then tzH:tzM, then TZH:TZM again.
    std::string t = ReplaceAll(part, "TZR", "TZH:TZM");
    for (int n = 12; n >= 1; --n) t = ReplaceAll(t, std::string(n, 'f'), "FF" + std::to_string(n));
    t = ReplaceAll(t, "TZ", "tz");
    t = ReplaceAll(t, "Time", "time");
    // Words that are no format elements are literal text.
    t = ReplaceAll(t, "UTC", "\"UTC\"");
    t = ReplaceAll(t, "GMT", "\"GMT\"");
    return t;
  });
  if (name != msg::kCannotDetectUpper)
    r = OutsideQuotes(r, [](const std::string& part) { return ReplaceAll(part, "T", "\"T\""); });
  if (EndsWith(r, "Z")) r = OutsideQuotes(r, [](const std::string& part) { return ReplaceAll(part, "Z", "\"Z\""); });
  UpperCaseInPlace(r);
  // "_" is no punctuation of a format model: literal text.
  r = OutsideQuotes(r, [](const std::string& part) { return ReplaceAll(part, "_", "\"_\""); });
  // A meridian indicator takes the 12-hour element: Oracle refuses HH24 with AM.
  if (HasOutsideQuotes(r, "AM") || HasOutsideQuotes(r, "PM"))
    r = OutsideQuotes(r, [](const std::string& part) { return ReplaceAll(part, "HH24", "HH"); });
  return r;
}

std::string TOracleDateFormatParser::TwoDigitYearToRR(const std::string& mask) {
  std::string r;
  r.reserve(mask.size());
  bool quoted = false;
  for (std::size_t i = 0; i < mask.size();) {
    const char c = mask[i];
    // A quote toggles the literal state, and Y's inside a literal are copied unchanged.
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == 'Y' || c == 'y')) {
      std::size_t n = 0;
      while (i + n < mask.size() && (mask[i + n] == 'Y' || mask[i + n] == 'y')) ++n;
      // Only a run of exactly two Y's becomes RR, so YY reads with Oracle's RR century rule while
      // YYYY and YYY stay as they are; e.g. DD-MM-YY becomes DD-MM-RR.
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

std::string TOracleDateFormatParser::MaskOfChoice(const std::string& choice) const {
  if (ContainsText(choice, "EXCEL")) {
    // EXCEL DATETIME is replaced before EXCEL DATE, which is its prefix and would otherwise leave
    // TIME behind.
    std::string e = ReplaceAll(choice, "EXCEL DATETIME", msg::kOraDateTimeMask);
    e = ReplaceAll(e, "EXCEL DATE", "YYYY-MM-DD");
    return ReplaceAll(e, "EXCEL TIME", "HH24:MI:SS");
  }
  // A table format (in any stored form) is read with its current mask.
  const std::string name = FormatNameOfDialect(choice);
  return ResolveISODateFormat(name.empty() ? choice : name);
}

std::string TOracleDateFormatParser::GetDateParamExpression(const std::string& format, TFieldType kind) {
  // The per-record choice uses one fixed mask for every row, the mask that ConvertPerRecord writes
  // values in.
  std::string e = SameText(format, msg::kDetectPerRecord) ? std::string(kPerRecordMask) : MaskOfChoice(format);
  e = TwoDigitYearToRR(e);
  // The mask is pasted between single quotes: a quote in a stored choice
  // must stay part of the mask, never end the literal.
  e = ReplaceAll(e, "'", "''");
  const bool timestamp = kind == TFieldType::ftTimeStamp || kind == TFieldType::ftOraTimeStamp;
  const std::string dt = msg::kOraDateTimeMask;
  const std::string ts = msg::kOraTimestampMask;
  // An offset mask on a column without offset is parsed as a TIMESTAMP WITH TIME ZONE and sent
  // through to_char in the column's own mask, which drops the offset; an offset column takes the
  // mask alone.
  if (Contains(e, "TZH:TZM")) {
    if (kind == TFieldType::ftTimeStampOffset) return e;
    const std::string t = std::string("TO_TIMESTAMP_TZ(") + msg::kParamName + ",'" + e + "')";
    if (timestamp) return "TO_TIMESTAMP(to_char(" + t + ",'" + ts + "'),'" + ts + "')";
    return "TO_DATE(to_char(" + t + ",'" + dt + "'),'" + dt + "')";
  }
  // A fraction on a DATE column is parsed as a timestamp first, because DATE keeps no fraction,
  // and is then brought to a DATE through the date-time mask.
  if (Contains(e, "FF") && !timestamp)
    return std::string("TO_DATE(to_char(") + "TO_TIMESTAMP(" + msg::kParamName + ",'" + e + "')" + ",'" + dt +
           "'),'" + dt + "')";
  return e;
}

std::unique_ptr<TDateColumnFormat> TOracleDateFormatParser::CompileColumn(const std::string& formatChoice,
                                                                         TFieldType kind) {
  std::unique_ptr<TDateColumnFormat> c = TDateFormatParser::CompileColumn(formatChoice, kind);
  // The base result is kept for per-record, undetected, native, ISO and offset columns. Other
  // patterns are converted row by row by a TDateColumnReader into one fixed mask, and the base
  // result is kept when the reader cannot handle the format.
  if (c->PerRecord || !c->Info.Pattern || c->Info.Native || c->Info.IsISODate || kind == TFieldType::ftTimeStampOffset)
    return c;
  auto reader = std::make_unique<TDateColumnReader>(c->Info.Name, &Translator());
  if (!reader->Ok()) return c;
  const bool timestamp = kind == TFieldType::ftTimeStamp || kind == TFieldType::ftOraTimeStamp;
  c->FractionDigits = timestamp ? TDateColumnReader::kTimestampDigits : 0;
  c->Expression = std::string(timestamp ? "to_timestamp(" : "to_date(") + msg::kParamName + ",'" +
                  (timestamp ? TDateColumnReader::kTimestampMask : TDateColumnReader::kDateMask) + "')";
  c->Reader = std::move(reader);
  return c;
}

namespace {

constexpr const char* kMonthNames[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                         "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
constexpr const char* kDayNames[7] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

// A name in the letter case of the element that asks for it.
void AppendName(std::string& out, std::string_view name, std::string_view element) {
  // Letter case follows the element: MONTH gives upper case, Month gives a capital and then lower
  // case, and month gives all lower case. element is never empty, because it is the rest of the
  // mask from the current letter.
  const bool lower = element[0] >= 'a' && element[0] <= 'z';
  const bool capital = !lower && element.size() > 1 && element[1] >= 'a' && element[1] <= 'z';
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (lower || (capital && i > 0)) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    out.push_back(c);
  }
}

bool StartsWithNoCase(std::string_view s, std::size_t at, std::string_view what) {
  // what must be upper case; only the ASCII letters of s are folded before comparing.
  if (s.size() - at < what.size()) return false;
  for (std::size_t i = 0; i < what.size(); ++i) {
    char c = s[at + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != what[i]) return false;
  }
  return true;
}

// Day of the week, 0 = Sunday.
int WeekDay(const TDateTimeParts& p) {
  TDateTimeParts d = p;
  d.Hour = d.Minute = d.Second = d.MSec = 0;
  const auto days = static_cast<long long>(EncodeDateTime(d));  // 1899-12-30 was a Saturday
  // days counts from 1899-12-30, a Saturday, and adding 6 maps day 0 to 6 and day 1 to 0 (Sunday).
  // Adding 7 after % keeps days before that epoch in range.
  return static_cast<int>(((days % 7) + 7 + 6) % 7);
}

int DayOfYear(const TDateTimeParts& p) {
  int n = p.Day;
  // e.g. the first of March in a non-leap year is 31 + 28 + 1 = 60.
  for (int m = 1; m < p.Month; ++m) n += DaysInMonth(p.Year, m);
  return n;
}

int LocalOffsetMinutes() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // tm_gmtoff is in seconds east of UTC, so 3600 gives 60 minutes.
  localtime_r(&now, &tm);
  return static_cast<int>(tm.tm_gmtoff / 60);
}

}  // namespace

std::string TOracleDateFormatParser::FormatOracleDateTime(std::string_view f, const TDateTimeParts& p,
                                                          int offsetMinutes) {
  std::string out;
  std::size_t i = 0;
  auto num = [&](long long v, int width) { AppendInt(out, static_cast<int>(v), width); };
  while (i < f.size()) {
    const char c = f[i];
    if (c == '"') {
      std::size_t e = f.find('"', i + 1);
      if (e == std::string_view::npos) e = f.size();
      // A quoted literal is copied without its quotes; an unclosed one runs to the end of the
      // mask.
      out.append(f.substr(i + 1, e - i - 1));
      i = e + 1;
      continue;
    }
    const std::string_view at = f.substr(i);
    auto is = [&](std::string_view element) { return StartsWithNoCase(f, i, element); };
    // Longer elements are tested before their prefixes (SYYYY before YYYY before YYY, MONTH before
    // MON, DDD before DD, HH24 before HH), all without regard to letter case.
    if (is("SYYYY")) { num(p.Year, 4); i += 5; }
    else if (is("YYYY") || is("RRRR")) { num(p.Year, 4); i += 4; }
    else if (is("YYY")) { num(p.Year % 1000, 3); i += 3; }
    else if (is("YY") || is("RR")) { num(p.Year % 100, 2); i += 2; }
    else if (is("Y")) { num(p.Year % 10, 1); i += 1; }
    else if (is("MONTH")) {
      std::string name = kMonthNames[p.Month - 1];
      // Names are padded to nine characters, the length of the longest month name, as Oracle pads
      // MONTH and DAY unless FM is given.
      name.resize(9, ' ');
      AppendName(out, name, at);
      i += 5;
    } else if (is("MON")) { AppendName(out, std::string_view(kMonthNames[p.Month - 1]).substr(0, 3), at); i += 3; }
    else if (is("MM")) { num(p.Month, 2); i += 2; }
    else if (is("MI")) { num(p.Minute, 2); i += 2; }
    else if (is("DAY")) {
      std::string name = kDayNames[WeekDay(p)];
      name.resize(9, ' ');
      AppendName(out, name, at);
      i += 3;
    } else if (is("DDD")) { num(DayOfYear(p), 3); i += 3; }
    else if (is("DD")) { num(p.Day, 2); i += 2; }
    else if (is("DY")) { AppendName(out, std::string_view(kDayNames[WeekDay(p)]).substr(0, 3), at); i += 2; }
    else if (is("D")) { num(WeekDay(p) + 1, 1); i += 1; }
    else if (is("HH24")) { num(p.Hour, 2); i += 4; }
    else if (is("HH12") || is("HH")) {
      // Hours 0 and 12 both show as 12. The SSSSS element below counts seconds since midnight,
      // e.g. 13:05:09 gives 47109.
      num(p.Hour % 12 == 0 ? 12 : p.Hour % 12, 2);
      i += is("HH12") ? 4 : 2;
    } else if (is("SSSSS")) { num((p.Hour * 60 + p.Minute) * 60 + p.Second, 5); i += 5; }
    else if (is("SS")) { num(p.Second, 2); i += 2; }
    else if (is("FF")) {
      // FF alone gives six digits and FFn gives n; the three millisecond digits are padded with
      // zeros or cut, e.g. MSec 45 gives 045000 for FF and 04 for FF2.
      int digits = 6;
      std::size_t n = 2;
      if (i + 2 < f.size() && f[i + 2] >= '1' && f[i + 2] <= '9') {
        digits = f[i + 2] - '0';
        n = 3;
      }
      std::string frac;
      AppendInt(frac, p.MSec, 3);
      frac.resize(static_cast<std::size_t>(digits), '0');
      out += frac;
      i += n;
    } else if (is("A.M.") || is("P.M.")) {
      AppendName(out, p.Hour < 12 ? "A.M." : "P.M.", at);
      i += 4;
    } else if (is("AM") || is("PM")) {
      AppendName(out, p.Hour < 12 ? "AM" : "PM", at);
      i += 2;
    } else if (is("TZH")) {
      // An offset of -330 minutes gives -05 for TZH and 30 for TZM.
      out.push_back(offsetMinutes < 0 ? '-' : '+');
      num((offsetMinutes < 0 ? -offsetMinutes : offsetMinutes) / 60, 2);
      i += 3;
    } else if (is("TZM")) {
      num((offsetMinutes < 0 ? -offsetMinutes : offsetMinutes) % 60, 2);
      i += 3;
    } else if (is("FM") || is("FX")) {
      // The fill-mode and exact-match modifiers produce no output here.
      i += 2;
    } else {
      // Anything else, punctuation included, is copied as it is.
      out.push_back(c);
      i += 1;
    }
  }
  return out;
}

std::string TOracleDateFormatParser::FormatSysdate(const std::string& given) const {
  // Oracle's SYSDATE: the current date and time without fraction.
  TDateTimeParts now = NowParts();
  // The milliseconds are cleared to match SYSDATE's whole seconds, so FF elements print zeros.
  now.MSec = 0;
  std::string mask;
  if (given.empty()) mask = msg::kOraDateTimeMask;
  else if (SameText(given, msg::kDetectPerRecord)) mask = kPerRecordMask;
  else mask = MaskOfChoice(given);
  return FormatOracleDateTime(mask, now, LocalOffsetMinutes());
}

void TOracleDateFormatParser::ConvertPerRecord() {
  // Each value is read with the format detected for it and written in the
  // one mask of the column's expression (kPerRecordMask).
  if (SameText(value_, msg::kSysdate)) {
    // A literal sysdate value becomes the current time, written in the per-record mask.
    value_ = FormatSysdate(msg::kDetectPerRecord);
    return;
  }
  const TDateFormatInfo& s = Resolved();
  if (!s.Pattern) throw Exception(msg::DateNotDetected(value_));
  TDateTimeParts p;
  int offset = 0;
  bool hasOffset = false;
  if (s.Excel != TExcelKind::None) {
    ConvertExcelValue();  // "yyyy-mm-dd hh:nn:ss", "yyyy-mm-dd" or "hh:nn:ss"
  } else if (s.IsISODate) {
    StripISODate();
  }
  const TDatePattern* pattern = s.Pattern;
  if (s.Excel != TExcelKind::None || s.IsISODate) {
    // Excel and ISO values have just been rewritten, so their pattern is detected again; a value
    // that still reads only as the ISO date pattern is refused.
    const int i = Detector().DetectIndex(value_);
    if (i < 0 || TDateFormatDetector::Patterns()[static_cast<std::size_t>(i)].Name == msg::kISODate)
      throw Exception(msg::DateNotDetected(value_));
    pattern = &TDateFormatDetector::Patterns()[static_cast<std::size_t>(i)];
  } else {
    TranslateAmPmIfNeeded();
    TranslateMonthIfNeeded();
  }
  TDateValueParts v;
  if (!ReadValueParts(value_, *pattern, v)) throw Exception(msg::DateDoesNotFit(value_, pattern->Name));
  p = ToDateTimeParts(v);
  EncodeDateTime(p);  // impossible parts fail here, never reach Oracle
  if (!v.OffsetHour.empty()) {
    hasOffset = true;
    int h = 0, m = 0;
    for (char c : v.OffsetHour) h = h * 10 + (c - '0');
    for (char c : v.OffsetMinute) m = m * 10 + (c - '0');
    // Offset digits 05 and 30 with a minus sign give -330 minutes. A pattern ending in Z or naming
    // UTC keeps offset 0, which is written as +00:00.
    offset = (h * 60 + m) * (v.OffsetNegative ? -1 : 1);
  } else if (EndsWith(pattern->Name, "Z") || Contains(pattern->Name, "UTC")) {
    hasOffset = true;
  }
  std::string& out = scratch_;  // reused from row to row
  out.clear();
  AppendDateText(out, p);
  out.push_back(' ');
  AppendTimeText(out, p);
  out.push_back('.');
  // Exactly six fraction digits are written: 12 becomes 120000, and a seventh digit is dropped.
  for (std::size_t k = 0; k < 6; ++k) out.push_back(k < v.Fraction.size() ? v.Fraction[k] : '0');
  if (hasOffset) {
    out.push_back(' ');
    out.push_back(offset < 0 ? '-' : '+');
    const int a = offset < 0 ? -offset : offset;
    AppendInt(out, a / 60, 2);
    out.push_back(':');
    AppendInt(out, a % 60, 2);
  }
  // Swapping hands value_ the new text and leaves its old buffer in scratch_ for the next row.
  value_.swap(out);
}

void TOracleDateFormatParser::ConvertNative() {
  // Oracle reads at most six fraction digits in these formats: a seventh
  // digit is dropped, and only when the value has it.
  const std::string& name = Resolved().Name;
  if (SameText(name, kFraction7)) {
    std::string_view v = TrimView(value_);
    std::size_t dot = v.rfind('.');
    // Only a last dot followed by exactly seven digits qualifies; e.g. ...:05.1234567 loses its 7
    // and becomes ...:05.123456. The position to erase is mapped from the trimmed view back into
    // value_.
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
    // With a zone, the seven digits must be followed by a space; .1234567 +02:00 becomes .123456
    // +02:00.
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
