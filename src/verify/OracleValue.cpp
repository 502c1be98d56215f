/*
 * Turns Oracle column types and source values into the key texts that both sides are compared by.
 * ClassifyOracleType reads a type text into a class, plus a scale or a count of fraction digits.
 * OracleReadExpression chooses the SQL that makes Oracle return the matching text. The NumberKeyOf
 * functions send every number through one decimal form: parse, round to the scale, then render.
 * That way integers, doubles and decimal texts from either side end in the same key. MomentKey and
 * BinaryKeyOfDouble build the date and binary keys, and YearOfTwoDigits expands an RR year.
 */
#include "verify/OracleValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>


namespace qm {
namespace {

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The numbers in parentheses after a type name ("NUMBER(10,2)": 10 and 2;
// "number(,0)" as a dictionary lists an INTEGER: none and 0); -1 for one
// not given.
void TypeArguments(std::string_view type, int& first, int& second) {
  // Arguments that are missing stay -1. "NUMBER" gives -1 and -1, "NUMBER(*,2)" gives -1 and 2
  // because '*' does not parse, and "NUMBER(,0)" gives -1 and 0.
  first = second = -1;
  const size_t open = type.find('(');
  if (open == std::string_view::npos) return;
  int* into[] = {&first, &second};
  size_t at = open + 1;
  for (int k = 0; k < 2 && at < type.size(); ++k) {
    while (at < type.size() && type[at] == ' ') ++at;
    int v = 0;
    const auto r = std::from_chars(type.data() + at, type.data() + type.size(), v);
    if (r.ec == std::errc()) {
      *into[k] = v;
      at = static_cast<size_t>(r.ptr - type.data());
    }
    while (at < type.size() && type[at] != ',' && type[at] != ')') ++at;
    // Stops at ')', so a unit word after the first argument is skipped: "VARCHAR2(60 CHAR)" gives
    // 60.
    if (at >= type.size() || type[at] == ')') return;
    ++at;
  }
}

// A decimal number: value = 0.Digits x 10^Point, Digits without leading
// zeros (empty for zero).
struct TDecimal {
  bool Negative = false;
  std::string Digits;
  int Point = 0;
};

bool ParseDecimal(std::string_view text, TDecimal& d) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  if (b == e) return false;
  d = TDecimal();
  if (text[b] == '-' || text[b] == '+') d.Negative = text[b++] == '-';
  int intDigits = 0;
  bool sawDigit = false, sawPoint = false;
  std::string digits;
  for (; b < e; ++b) {
    const char c = text[b];
    if (c >= '0' && c <= '9') {
      sawDigit = true;
      digits += c;
      if (!sawPoint) ++intDigits;
    } else if (c == '.' && !sawPoint) {
      sawPoint = true;
    } else {
      // The first character that is neither a digit nor the first point ends the digits. Only an
      // exponent may follow; any other text makes the parse fail.
      break;
    }
  }
  if (!sawDigit) return false;
  long exponent = 0;
  if (b < e) {
    if (text[b] != 'e' && text[b] != 'E') return false;
    ++b;
    bool neg = false;
    if (b < e && (text[b] == '-' || text[b] == '+')) neg = text[b++] == '-';
    if (b == e) return false;
    for (; b < e; ++b) {
      if (text[b] < '0' || text[b] > '9') return false;
      // The exponent stops growing once it reaches 100000, so it stays below 1000000 and Point
      // fits in an int.
      if (exponent < 100000) exponent = exponent * 10 + (text[b] - '0');
    }
    if (neg) exponent = -exponent;
  }
  size_t lead = 0;
  while (lead < digits.size() && digits[lead] == '0') ++lead;
  // Point is the count of integer digits, minus the leading zeros, plus the exponent. For
  // "0012.50": intDigits is 4 and lead is 2, so Point is 2 and Digits is "125", meaning 0.125 x
  // 10^2. For "-1.2E+03": Point is 4 and Digits is "12".
  d.Point = intDigits - static_cast<int>(lead) + static_cast<int>(exponent);
  d.Digits = digits.substr(lead);
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  // An all-zero input such as "-0.00" becomes the canonical zero, with no sign.
  if (d.Digits.empty()) d = TDecimal();
  return true;
}

// Rounds to scale digits after the point, half away from zero.
void RoundDecimal(TDecimal& d, int scale) {
  if (scale < 0 || d.Digits.empty()) return;
  // keep is the number of significant digits that survive. For 12.345 (Digits "12345", Point 2) at
  // scale 2, keep is 4, and the dropped '5' rounds the result up to 12.35.
  const long keep = static_cast<long>(d.Point) + scale;
  if (keep >= static_cast<long>(d.Digits.size())) return;
  // A negative keep means even the first dropped digit is a leading zero, so the value rounds to
  // zero. An example is 0.0004 (Point -3) at scale 2.
  if (keep < 0) {
    d = TDecimal();
    return;
  }
  const bool up = d.Digits[static_cast<size_t>(keep)] >= '5';
  d.Digits.resize(static_cast<size_t>(keep));
  if (up) {
    size_t i = d.Digits.size();
    while (i > 0 && d.Digits[i - 1] == '9') d.Digits[--i] = '0';
    if (i == 0) {
      d.Digits.insert(d.Digits.begin(), '1');
      ++d.Point;
    } else {
      ++d.Digits[i - 1];
    }
  }
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  if (d.Digits.empty()) d = TDecimal();
}

// to_chars without a precision gives the shortest text that reads back as the same double.
std::string Shortest(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

void KeyOfDecimal(const TDecimal& d, std::string& out) {
  if (d.Digits.empty()) {
    out = "i:0";
    return;
  }
  // Whole values are written as their exact digits, padded with zeros up to Point. Digits "125"
  // with Point 4 gives "i:1250".
  if (d.Point >= static_cast<int>(d.Digits.size())) {
    out = d.Negative ? "i:-" : "i:";
    out += d.Digits;
    out.append(static_cast<size_t>(d.Point) - d.Digits.size(), '0');
    return;
  }
  // Fractions are converted by strtod of the text 0.Digits e Point to the nearest double, and that
  // double is written in shortest form. So 12.35 gives "d:12.35".
  std::string text = d.Negative ? "-0." : "0.";
  text += d.Digits;
  text += 'e';
  text += std::to_string(d.Point);
  out = "d:" + Shortest(std::strtod(text.c_str(), nullptr));
}

}  // namespace

TOracleColumnType ClassifyOracleType(std::string_view type) {
  const std::string t = UpperAscii(type);
  auto starts = [&](const char* p) { return t.rfind(p, 0) == 0; };
  TOracleColumnType out;
  int a = -1, b = -1;
  TypeArguments(t, a, b);
  // The prefixes are tested in order on the upper-cased text. DEC also covers DECIMAL, INT must
  // match exactly, and any type that matches nothing stays Other.
  if (starts("BINARY_DOUBLE")) {
    out.Class = TOracleColumnClass::BinaryDouble;
  } else if (starts("BINARY_FLOAT")) {
    out.Class = TOracleColumnClass::BinaryFloat;
  } else if (starts("NUMBER") || starts("NUMERIC") || starts("DECIMAL") || starts("DEC")) {
    out.Class = TOracleColumnClass::Number;
    // NUMBER(p) keeps no fraction; NUMBER and NUMBER(*) keep any.
    out.Scale = b >= 0 ? b : a >= 0 ? 0 : -1;
  } else if (starts("INTEGER") || t == "INT" || starts("SMALLINT")) {
    out.Class = TOracleColumnClass::Number;
    out.Scale = 0;
  } else if (starts("FLOAT") || starts("REAL") || starts("DOUBLE PRECISION")) {
    out.Class = TOracleColumnClass::Number;
  } else if (starts("DATE")) {
    out.Class = TOracleColumnClass::Date;
  } else if (starts("TIMESTAMP")) {
    // With a time zone the text would carry it: not compared here.
    out.Class = t.find("ZONE") == std::string::npos ? TOracleColumnClass::Timestamp : TOracleColumnClass::Other;
    // A TIMESTAMP without a precision keeps 6 fraction digits; TIMESTAMP(3) keeps 3.
    out.FractionDigits = a >= 0 ? a : 6;
  } else if (starts("CHAR") || starts("NCHAR")) {
    out.Class = TOracleColumnClass::PaddedText;
  } else if (starts("VARCHAR2") || starts("NVARCHAR2") || starts("VARCHAR") || starts("CLOB") || starts("NCLOB") ||
             (starts("LONG") && !starts("LONG RAW"))) {
    // LONG RAW is excluded here and matches no later branch, so it stays Other.
    out.Class = TOracleColumnClass::Text;
  } else if (starts("BLOB")) {
    out.Class = TOracleColumnClass::Blob;
  } else if (starts("RAW")) {
    out.Class = TOracleColumnClass::Raw;
  }
  return out;
}

std::string OracleReadExpression(const TOracleColumnType& type, const std::string& q) {
  switch (type.Class) {
    case TOracleColumnClass::Number:
      // TM9 gives the shortest text of the number. The NLS argument makes '.' the decimal
      // character for this call, so ParseDecimal can read the result.
      return "TO_CHAR(" + q + ", 'TM9', 'NLS_NUMERIC_CHARACTERS=''.,''')";
    case TOracleColumnClass::BinaryDouble:
      // The binary types come back as the hexadecimal digits of their raw bytes, which
      // BinaryKeyOfDouble builds from the source double.
      return "RAWTOHEX(UTL_RAW.CAST_FROM_BINARY_DOUBLE(" + q + "))";
    case TOracleColumnClass::BinaryFloat:
      return "RAWTOHEX(UTL_RAW.CAST_FROM_BINARY_FLOAT(" + q + "))";
    case TOracleColumnClass::Date:
      return "TO_CHAR(" + q + ", 'YYYY-MM-DD HH24:MI:SS')";
    case TOracleColumnClass::Timestamp:
      return "TO_CHAR(" + q + ", 'YYYY-MM-DD HH24:MI:SS.FF9')";
    case TOracleColumnClass::Raw:
      return "RAWTOHEX(" + q + ")";
    // Text, padded text, blobs and Other are selected unchanged.
    default:
      return q;
  }
}

// Returns false only when the text is not a decimal number, and in that case out is not written.
bool NumberKeyOfDecimal(std::string_view text, int scale, std::string& out) {
  TDecimal d;
  if (!ParseDecimal(text, d)) return false;
  RoundDecimal(d, scale);
  KeyOfDecimal(d, out);
  return true;
}

void NumberKeyOfInteger(int64_t value, int scale, std::string& out) {
  NumberKeyOfDecimal(std::to_string(value), scale, out);
}

bool NumberKeyOfDouble(double value, int scale, std::string& out) {
  if (!std::isfinite(value)) return false;
  // Without a scale, a fractional double needs no rounding and is keyed directly from its shortest
  // form.
  if (scale < 0 && value != std::trunc(value)) {
    out = "d:" + Shortest(value);
    return true;
  }
  // Whole values exactly; a scale rounds the double's exact decimal value
  // (25 digits beyond the scale decide the rounding).
  const int digits = scale < 0 ? 0 : scale + 25;
  // The first call only measures the length. The second call writes into a buffer with one extra
  // byte for the terminator, and that byte is dropped afterwards.
  const int size = std::snprintf(nullptr, 0, "%.*f", digits, value);
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*f", digits, value);
  text.resize(static_cast<size_t>(size));
  return NumberKeyOfDecimal(text, scale, out);
}

void BinaryKeyOfDouble(double value, bool single, std::string& out) {
  unsigned char bytes[8];
  size_t n;
  if (single) {
    const float f = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    // Bytes are taken from the bit pattern most significant first, which is the big-endian order
    // RAWTOHEX shows. For single, the value is first narrowed to a float.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(bits >> (24 - 8 * i));
    n = 4;
  } else {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    n = 8;
  }
  out = HexKey(std::string_view(reinterpret_cast<const char*>(bytes), n));
}

std::string HexKey(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string MomentKey(const TDateParts& d, int fractionDigits) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.Year, d.Month, d.Day, d.Hour, d.Minute, d.Second);
  std::string out = buf;
  if (fractionDigits <= 0) return out;  // a DATE keeps whole seconds
  if (fractionDigits > 9) fractionDigits = 9;
  int64_t unit = 1;
  // unit is the number of nanoseconds per kept digit, and limit is the first value that needs one
  // digit too many. With 3 digits, unit is 1,000,000 and limit is 1000.
  for (int i = fractionDigits; i < 9; ++i) unit *= 10;
  int64_t limit = 1;
  for (int i = 0; i < fractionDigits; ++i) limit *= 10;
  // Rounds half up. For example, 123,500,000 ns at 3 digits gives 124, shown as ".124".
  // 999,600,000 ns would round to 1000, so the cut value 999 is kept instead.
  int64_t f = (d.Nanos + unit / 2) / unit;
  if (f >= limit) f = d.Nanos / unit;  // rounding would carry into the seconds: kept cut
  if (f == 0) return out;
  std::snprintf(buf, sizeof buf, ".%0*lld", fractionDigits, static_cast<long long>(f));
  std::string frac = buf;
  while (frac.back() == '0') frac.pop_back();
  return out + frac;
}

int YearOfTwoDigits(int yy, int currentYear) {
  // In 2024 (low half of the century), 23 gives 2023 and 87 gives 1987. In 2075, 23 gives 2123 and
  // 87 gives 2087.
  const int century = currentYear / 100 * 100;
  const bool lowNow = currentYear % 100 < 50;
  if (yy < 50) return (lowNow ? century : century + 100) + yy;
  return (lowNow ? century - 100 : century) + yy;
}

}  // namespace qm
