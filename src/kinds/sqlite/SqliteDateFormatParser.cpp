/*
 * Rebuilds date values as SQLite date text. InitNativeFormats offers the detector's patterns minus
 * Excel ones and yyyymm. ConvertNative leaves ISO dates alone; for others it translates AM/PM and
 * month names, reads the parts by the resolved pattern and joins them as year-month-day
 * hour:minute:second.fraction. AfterConvert then trims the result.
 */
#include "kinds/sqlite/SqliteDateFormatParser.h"

#include "parse/Messages.h"
#include "platform/TextUtil.h"

namespace qm {

namespace {
// Reads a short unsigned decimal. Empty text, any non-digit or a value above 100000 gives
// fallback, so "07" is 7 and "7a" is fallback.
int SmallInt(std::string_view s, int fallback) {
  int v = 0;
  if (s.empty()) return fallback;
  for (char c : s) {
    if (c < '0' || c > '9') return fallback;
    v = v * 10 + (c - '0');
    if (v > 100000) return fallback;
  }
  return v;
}
}  // namespace

// Init runs in this constructor rather than the base's, so its virtual calls reach the overrides
// here.
TSqliteDateFormatParser::TSqliteDateFormatParser() : TDateFormatParser(TDeferInit{}) { Init(); }

void TSqliteDateFormatParser::InitNativeFormats() {
  for (const TDatePattern& p : TDateFormatDetector::Patterns()) {
    if (ContainsText(p.Name, "excel") || p.Name == "yyyymm") continue;
    nativeFormats_.push_back(p.Name);
  }
}

void TSqliteDateFormatParser::ConvertNative() {
  const TDateFormatInfo& s = Resolved();
  if (s.Name == msg::kISODate) return;
  TranslateAmPmIfNeeded();
  TranslateMonthIfNeeded();
  if (!s.Pattern) return;
  TDateValueParts& v = parts_;
  // Blanks around the value do not stop it from being read (the value is
  // trimmed afterwards anyway).
  if (!ReadValueParts(TrimView(value_), *s.Pattern, v)) return;
  std::string out;
  out.reserve(value_.size() + 4);
  if (!v.Year.empty()) {
    if (!v.Century.empty()) {
      out.append(v.Century).append(v.Year);
    } else if (v.YearIsTwoDigits && SmallInt(v.Year, -1) >= 0) {
      int y = SmallInt(v.Year, 0);
      AppendInt(out, y + (y < 50 ? 2000 : 1900), 4);
    } else {
      out.append(v.Year);
    }
  }
  if (!v.Month.empty()) out.append("-").append(v.Month);
  if (!v.Day.empty()) out.append("-").append(v.Day);
  if (!v.Hour.empty()) {
    out.push_back(' ');
    int h = SmallInt(v.Hour, -1);
    // PM adds 12 below noon, so "3" gives 15. 12 AM becomes 0, and 12 PM and other hours stay as
    // read.
    if (h >= 0 && v.PM && h < 12) AppendInt(out, h + 12);
    else if (h == 12 && v.AM) out.append("0");
    else out.append(v.Hour);
    if (!v.Minute.empty()) out.append(":").append(v.Minute);
    if (!v.Second.empty()) out.append(":").append(v.Second);
    if (!v.Fraction.empty()) out.append(".").append(v.Fraction);
  }
  value_ = std::move(out);
}

void TSqliteDateFormatParser::AfterConvert() {
  std::string_view t = TrimView(value_);
  // This is the offset of the trimmed text. The tail is erased first so this offset still holds
  // for the head erase.
  const std::size_t b = static_cast<std::size_t>(t.data() - value_.data());
  value_.erase(b + t.size());
  value_.erase(0, b);
}

}  // namespace qm
