/*
 * Recognizes the written shape of a number, such as comma decimals with a trailing minus, yes/no
 * words, hexadecimal, a dollar sign or a NumberInt(...) wrapper, and rewrites it as plain decimal
 * text for a database value or for SQL text. DetectNumberFormat picks a TNumberFormat, and
 * FormatNumber turns that choice into text using the decimal separator fixed at construction. The
 * dollar case detects its amount again and recurses. The remaining functions help with field
 * values and progress display: timestamp and elapsed-time text, date templates, bind parameter
 * names and groups of field kinds.
 */
#include "parse/NumberFormatParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/Locale.h"
#include "log/Exception.h"
#include "parse/Messages.h"
#include "platform/TextUtil.h"

namespace qm {

// A value outside the enumerators falls through to "nfUndefined".
const char* NumberFormatName(TNumberFormat f) {
  switch (f) {
    case nfUndefined: return "nfUndefined";
    case nfNethedland: return "nfNethedland";
    case nfBoolean: return "nfBoolean";
    case nfHex: return "nfHex";
    case nfDollar: return "nfDollar";
    case nfNumberInt: return "nfNumberInt";
    case nfNumberLong: return "nfNumberLong";
    case nfNormal: return "nfNormal";
  }
  return "nfUndefined";
}

// Any target text other than "DB" means SQL.
TNumberTarget NumberTargetOf(std::string_view target) {
  return target == msg::kTargetDB ? TNumberTarget::DB : TNumberTarget::SQL;
}

// The default separator is read from the current locale once, when the parser is constructed.
TNumberFormatParser::TNumberFormatParser() : decimalSeparator_(CurrentLocale().DecimalSeparator) {}
TNumberFormatParser::TNumberFormatParser(char decimalSeparator) : decimalSeparator_(decimalSeparator) {}

namespace {

constexpr std::string_view kTrueWords[] = {"true", "y", "yes", "\xE6\x98\xAF"};             // 是
constexpr std::string_view kBoolWords[] = {"true", "false", "y", "n", "yes", "no", "\xE6\x98\xAF", "\xE5\x90\xA6"};  // 是 否

// Trims the text, then compares it with each word case-insensitively through SameText.
bool IsOneOfLower(std::string_view text, const std::string_view* words, std::size_t n) {
  text = TrimView(text);
  for (std::size_t i = 0; i < n; ++i)
    if (SameText(text, words[i])) return true;
  return false;
}

// In place: every a becomes b.
void ReplaceChar(std::string& s, char a, char b) { std::replace(s.begin(), s.end(), a, b); }
void RemoveChar(std::string& s, char a) { s.erase(std::remove(s.begin(), s.end(), a), s.end()); }

// Works by offsets into s. The tail is erased first so that the head offset b stays valid for the
// second erase.
void TrimInPlace(std::string& s) {
  std::string_view t = TrimView(s);
  const std::size_t b = static_cast<std::size_t>(t.data() - s.data());
  s.erase(b + t.size());
  s.erase(0, b);
}

}  // namespace

namespace {

// A decimal number in exponent form: digits, an optional fraction, "E" or
// "e", an optional sign and digits ("1E5", "12.5e-3"). Such a text is never
// hexadecimal.
bool IsExponentNumber(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  // At least one digit must precede the exponent, so "E5" and ".E5" are not exponent numbers.
  if (digits == 0 || i >= t.size() || (t[i] != 'E' && t[i] != 'e')) return false;
  ++i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t exp = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++exp;
  return exp > 0 && i == t.size();
}

// "0x" or "0X" followed by at least one hexadecimal digit and nothing else.
bool IsMarkedHex(std::string_view t) {
  // "0x" alone fails the length check, and any non-hex byte after the prefix fails the loop.
  if (t.size() < 3 || t[0] != '0' || (t[1] != 'x' && t[1] != 'X')) return false;
  for (char c : t.substr(2))
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool StartsWithCurrency(std::string_view text) {
  std::string_view t = TrimView(text);
  return StartsWith(t, "$") || StartsWith(t, "US$");
}

}  // namespace

TNumberFormat TNumberFormatParser::DetectNumberFormat(std::string_view text) const {
  // A currency symbol comes first: "$1,200.50" is a dollar amount whose
  // remaining text has a shape of its own (see FormatNumber).
  if (StartsWithCurrency(text)) return nfDollar;
  // 1. comma decimals, trailing minus
  if (EndsWith(text, "-")) return nfNethedland;
  std::size_t comma = text.find(',');
  if (comma != std::string_view::npos) {
    std::string_view before = text.substr(0, comma), after = text.substr(comma + 1);
    if (!after.empty()) {
      // After the first comma, exactly three characters count as a thousands group. "1,234" is
      // comma decimals only as "0,234" or when the separator is a comma. Any other length with no
      // second comma is comma decimals: "12,5" and "1,200.50" are nfNethedland, but "1,234,567" is
      // not.
      if (after.size() == 3 ? (before == "0" || decimalSeparator_ == ',')
                            : after.find(',') == std::string_view::npos)
        return nfNethedland;
    }
  }
  // 2. words
  if (IsOneOfLower(text, kBoolWords, std::size(kBoolWords))) return nfBoolean;
  // 3. hexadecimal digits with at least one letter; an exponent form such
  // as 1E5 is a decimal number, "0x" marks hexadecimal explicitly.
  if (IsMarkedHex(TrimView(text))) return nfHex;
  // Only the upper-case letters A to F count as hex letters, so "FF" is nfHex while "ff", or text
  // with a blank, falls through to the later checks. "1E5" is excluded here as a decimal number.
  if (!text.empty() && !IsExponentNumber(text)) {
    bool allHex = true, letter = false;
    for (char c : text) {
      if (c >= 'A' && c <= 'F') letter = true;
      else if (c < '0' || c > '9') {
        allHex = false;
        break;
      }
    }
    if (allHex && letter) return nfHex;
  }
  std::string_view t = TrimView(text);
  if (StartsWith(t, "NumberInt")) return nfNumberInt;
  if (StartsWith(t, "NumberLong")) return nfNumberLong;
  return nfNormal;
}

// Moves a trailing minus to the front, keeping the text before the first "-". It then decides
// whether the comma or the point is the decimal mark.
std::string TNumberFormatParser::ConvertNetherlands(std::string_view text) {
  std::string r;
  r.reserve(text.size() + 1);
  if (EndsWith(text, "-")) {
    r.push_back('-');
    r.append(text.substr(0, text.find('-')));
  } else {
    r.append(text);
  }
  // "1,200.50": a point after the first comma means the comma groups
  // thousands; only the commas go.
  std::size_t comma = r.find(',');
  const std::size_t point = r.find('.');
  // A comma followed later by a point means the commas group thousands: "1,200.50" gives
  // "1200.50".
  if (comma != std::string::npos && r.find('.', comma) != std::string::npos) {
    RemoveChar(r, ',');
  } else if (comma == std::string::npos && point != std::string::npos && r.find('.', point + 1) == std::string::npos &&
             r.size() - point - 1 != 3) {
    // "123.45-": without a comma, a single point that cannot group
    // thousands is the decimal separator.
  } else {
    // Here points group thousands and a comma is the decimal mark. "1.234,5-" gives "-1234.5", and
    // "1.234-" gives "-1234", since three digits after a lone point read as a group.
    RemoveChar(r, '.');
    ReplaceChar(r, ',', '.');
  }
  return r;
}

std::string TNumberFormatParser::ConvertBoolean(std::string_view text) {
  // Any word outside kTrueWords, including the false words, gives "0".
  return IsOneOfLower(text, kTrueWords, std::size(kTrueWords)) ? "1" : "0";
}

std::string TNumberFormatParser::ConvertHex(std::string_view text) {
  // Strips a "0x" prefix, then reads the digits as an unsigned 64-bit value. More than 16
  // significant hex digits overflow and raise the not-an-integer error. For example, "FF" gives
  // "255".
  if (IsMarkedHex(TrimView(text))) text = TrimView(text).substr(2);
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  if (text.empty() || ec != std::errc() || p != text.data() + text.size())
    throw Exception("'" + std::string(text) + msg::kNotAnInteger);
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string TNumberFormatParser::ConvertDollar(std::string_view text) {
  // Keeps what follows the first "$", so "US$12" gives "12"; text without "$" is returned
  // unchanged.
  std::size_t p = text.find('$');
  return p == std::string_view::npos ? std::string(text) : std::string(text.substr(p + 1));
}

// Takes the text after "word(" and drops a closing parenthesis even when blanks follow it, so
// "NumberLong(42) " gives "42". Text without "word(" gives an empty result.
std::string TNumberFormatParser::ConvertNumberInt(std::string_view text, std::string_view word) {
  std::string open = std::string(word) + "(";
  std::size_t p = text.find(open);
  std::string_view r = p == std::string_view::npos ? std::string_view() : text.substr(p + open.size());
  std::string_view t = TrimView(r);
  if (EndsWith(t, ")")) r = r.substr(0, static_cast<std::size_t>(t.data() - r.data()) + t.size() - 1);
  return std::string(r);
}

std::string TNumberFormatParser::FormatNumber(std::string_view text, TNumberFormat format,
                                              std::string_view target) const {
  return FormatNumber(text, format, NumberTargetOf(target));
}

std::string TNumberFormatParser::FormatNumber(std::string_view text, TNumberFormat format,
                                              TNumberTarget target) const {
  const char d = decimalSeparator_;
  const bool db = target == TNumberTarget::DB;
  std::string r;
  switch (format) {
    case nfNethedland: {
      std::size_t comma = text.find(',');
      const bool thousands = comma != std::string_view::npos && text.find('.', comma) != std::string_view::npos;
      // For the DB target with a comma separator, comma-decimal text without thousands grouping is
      // passed through unchanged, trailing minus included.
      if (db && d == ',' && !thousands) {
        r.assign(text);
      } else {
        r = ConvertNetherlands(text);
        if (db && d == ',') ReplaceChar(r, '.', ',');  // comma-grouped text read the normal way
      }
      break;
    }
    case nfBoolean: r = ConvertBoolean(text); break;
    case nfHex: r = ConvertHex(text); break;
    case nfDollar: {
      // The amount after the symbol is read by its own shape, so that
      // "$1,200.50" gives 1200.50 and "$1.200,50" gives 1200.50 too.
      const std::string amount = ConvertDollar(text);
      if (StartsWithCurrency(amount)) return amount;  // "$$5": not a number, kept
      // Returning on a second leading symbol above ends the recursion, so the amount is converted
      // by its own detected shape: "$1.200,50" becomes "1.200,50", which is nfNethedland and gives
      // "1200.50".
      return FormatNumber(amount, DetectNumberFormat(amount), target);
    }
    case nfNumberInt: r = ConvertNumberInt(text, "NumberInt"); break;
    case nfNumberLong: r = ConvertNumberInt(text, "NumberLong"); break;
    case nfUndefined:
    case nfNormal:
      r.assign(text);
      // For SQL, or a DB separator other than comma, commas are grouping and are dropped: "1,234"
      // gives "1234".
      if (db && d == ',') ReplaceChar(r, '.', ',');
      else RemoveChar(r, ',');
      break;
  }
  // For the DB target, the point becomes the locale separator unless that separator is a blank or
  // a comma (the comma cases are handled above).
  if (db && d != ' ' && d != ',') ReplaceChar(r, '.', d);
  // Dequoting and trimming run for every format. The dollar case returns early, but its recursive
  // call runs these steps on the amount.
  DequoteInPlace(r, '\'');
  DequoteInPlace(r, '"');
  TrimInPlace(r);
  return r;
}

// Exact, case-sensitive comparison.
bool IsNullText(std::string_view text) { return text == "null" || text == "(null)"; }

bool IsEmptyMarker(std::string_view text) {
  return text.empty() || text == "-" || text == "--" || SameText(text, "N/A");
}

// out is cleared first, so a buffer can be reused across fields. Date and time kinds are written
// from their parts; every other kind copies Text.
void FieldValueToText(const TFieldValue& f, std::string& out) {
  out.clear();
  switch (f.Kind) {
    case TFieldType::ftDate: AppendDateText(out, f.DateTime); return;
    case TFieldType::ftTime: AppendTimeText(out, f.DateTime); return;
    case TFieldType::ftDateTime:
      AppendDateText(out, f.DateTime);
      out.push_back(' ');
      AppendTimeText(out, f.DateTime);
      return;
    case TFieldType::ftTimeStamp:
    case TFieldType::ftOraTimeStamp:
    case TFieldType::ftTimeStampOffset: {
      AppendDateText(out, f.DateTime);
      out.push_back(' ');
      AppendTimeText(out, f.DateTime);
      out.push_back('.');
      // The width for the fraction digits is FractionDigits clamped to 1..9.
      AppendInt(out, f.Fraction, std::clamp(f.FractionDigits, 1, 9));
      if (f.Kind == TFieldType::ftTimeStampOffset) {
        out.push_back(' ');
        // The offset in minutes is written as a sign, hours and minutes, with no sign for positive
        // values: -330 gives "-05:30".
        int m = f.OffsetMinutes;
        if (m < 0) {
          out.push_back('-');
          m = -m;
        }
        AppendInt(out, m / 60, 2);
        out.push_back(':');
        AppendInt(out, m % 60, 2);
      }
      return;
    }
    default: out.assign(f.Text); return;
  }
}

std::string FieldValueToText(const TFieldValue& field) {
  std::string out;
  FieldValueToText(field, out);
  return out;
}

std::string FormatElapsed(double milliseconds) {
  // Rounds to whole seconds before splitting, so 1500 ms and 2500 ms both give 00:00:02. Hours are
  // not wrapped at 24.
  const double rounded = std::nearbyint(milliseconds / 1000.0);  // halves to even
  int64_t secs = static_cast<int64_t>(rounded < 0 ? -rounded : rounded);
  std::string out;
  if (rounded < 0) out.push_back('-');
  AppendInt(out, secs / 3600, 2);
  out.push_back(':');
  AppendInt(out, secs / 60 % 60, 2);
  out.push_back(':');
  AppendInt(out, secs % 60, 2);
  return out;
}

// Projects the total time from the fraction done: 25 of 100 done after 30 s gives 30/0.25 - 30 =
// 90 s left. A zero for done or total gives 0 instead of dividing by zero.
double EstimateRemaining(double done, double total, double elapsed) {
  if (done == 0 || total == 0) return 0;
  return elapsed / (done / total) - elapsed;
}

// Reads the clock only when the text holds a "#".
std::string ExpandDateTemplate(std::string_view text) {
  if (text.find('#') == std::string_view::npos) return std::string(text);
  return ExpandDateTemplate(text, NowParts());
}

std::string ExpandDateTemplate(std::string_view text, const TDateTimeParts& now) {
  if (text.find('#') == std::string_view::npos) return std::string(text);
  // Two-digit fields, so month 3 replaces #mm# with "03".
  auto two = [](int v) {
    std::string s;
    AppendInt(s, v, 2);
    return s;
  };
  std::string year;
  AppendInt(year, now.Year, 4);
  std::string r = ReplaceAllText(text, "#yyyy#", year);
  r = ReplaceAllText(r, "#mm#", two(now.Month));
  r = ReplaceAllText(r, "#dd#", two(now.Day));
  r = ReplaceAllText(r, "#hh#", two(now.Hour));
  r = ReplaceAllText(r, "#mi#", two(now.Minute));
  r = ReplaceAllText(r, "#ss#", two(now.Second));
  return r;
}

// Drops line breaks and cuts the name at the first "/". Every byte outside ASCII letters, digits
// and "_" becomes "_". "p_" plus the name is cut to 28 bytes and "_0" is appended, so the result
// is at most 30 bytes. For example, "Order Date/x" gives "p_Order_Date_0".
std::string MakeParamName(std::string_view fieldName) {
  std::string name;
  name.reserve(fieldName.size());
  for (char c : fieldName)
    if (c != '\n' && c != '\r') name.push_back(c);
  std::size_t slash = name.find('/');
  if (slash != std::string::npos) name.resize(slash);
  // Only ASCII letters, digits and "_": a bind name must be a plain
  // identifier of at most 30 bytes on every server; a character outside
  // ASCII (all its bytes) becomes one "_".
  std::string r = "p_";
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    // UTF-8 continuation bytes are skipped, so a multibyte character adds only the one "_" for its
    // lead byte.
    if ((u & 0xC0) == 0x80) continue;
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    r.push_back(keep ? c : '_');
  }
  if (r.size() > 28) r.resize(28);
  r += "_0";
  return r;
}

bool IsDateTimeKind(TFieldType k) {
  using enum TFieldType;
  return k == ftDate || k == ftTime || k == ftDateTime || k == ftTimeStamp || k == ftTimeStampOffset;
}

bool IsNumberKind(TFieldType k) {
  using enum TFieldType;
  return k == ftSmallint || k == ftInteger || k == ftWord || k == ftFloat || k == ftCurrency || k == ftBCD ||
         k == ftAutoInc || k == ftLargeint || k == ftShortint;
}

bool IsBinaryLobKind(TFieldType k) {
  using enum TFieldType;
  return k == ftVarBytes || k == ftBlob || k == ftGraphic || k == ftOraBlob;
}

bool IsTextLobKind(TFieldType k) {
  using enum TFieldType;
  return k == ftMemo || k == ftFmtMemo || k == ftOraClob || k == ftWideMemo;
}

// True for a kind in either the binary or the text LOB group above.
bool IsLobKind(TFieldType k) { return IsBinaryLobKind(k) || IsTextLobKind(k); }

}  // namespace qm
