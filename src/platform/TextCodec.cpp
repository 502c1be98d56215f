/*
 * Turns file bytes into UTF-8 text. DecodeText chooses the encoding: a byte-order mark first, then
 * a UTF-8 validity check, then Windows-1252 as the fallback, and it reports the choice through an
 * optional pointer. Every decoder emits code points through AppendUtf8, the one place that builds
 * UTF-8 bytes and that replaces out-of-range values and surrogates with U+FFFD.
 */
#include "platform/TextCodec.h"

namespace qm {

namespace {
// Windows-1252 0x80..0x9F; unassigned positions keep their C1 value.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

// The byte count follows the value's range. Example: U+00E9 gives 0xC0|3 = C3, then 0x80|0x29 =
// A9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The lead-byte ranges exclude C0, C1 and F5..FF, which could only start overlong or out-of-range
// forms. Overlong three- and four-byte forms and surrogates are caught after the value is decoded.
// Example: E0 80 80 decodes to 0, which is below 0x800, so the result is false.
bool IsValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    char32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut short by the end of the input is invalid.
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

// ASCII bytes are copied as they are, 0x80..0x9F go through the table, and 0xA0..0xFF equal their
// own code point. The reserve only guesses at the growth of the multibyte output.
std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80)
      out += ch;
    else if (c < 0xA0)
      AppendUtf8(out, kCp1252High[c - 0x80]);
    else
      AppendUtf8(out, c);
  }
  return out;
}

namespace {
// A high surrogate followed by a low one forms one code point. Example: D83D DE00 gives 0x10000 +
// (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate, and a trailing odd byte, each become
// U+FFFD.
std::string DecodeUtf16(std::string_view b, bool bigEndian) {
  std::string out;
  out.reserve(b.size() / 2);
  const size_t units = b.size() / 2;
  auto unit = [&](size_t i) -> char16_t {
    // bigEndian only swaps which byte of each pair is taken as the low half.
    const auto lo = static_cast<unsigned char>(b[2 * i + (bigEndian ? 1 : 0)]);
    const auto hi = static_cast<unsigned char>(b[2 * i + (bigEndian ? 0 : 1)]);
    return static_cast<char16_t>(lo | (hi << 8));
  };
  for (size_t i = 0; i < units; ++i) {
    const char16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < units) {
        const char16_t v = unit(i + 1);
        if (v >= 0xDC00 && v <= 0xDFFF) {
          AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (v - 0xDC00));
          ++i;
          continue;
        }
      }
      AppendUtf8(out, 0xFFFD);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, u);
    }
  }
  if (b.size() % 2) AppendUtf8(out, 0xFFFD);
  return out;
}
}  // namespace

// The marks are tested in a fixed order. A body after the UTF-8 mark that is not valid UTF-8 is
// decoded as Windows-1252, while detected still says Utf8Bom. Empty input is valid UTF-8, so it
// gives Utf8 and an empty string.
std::string DecodeText(std::string_view bytes, TTextEncoding* detected) {
  auto set = [&](TTextEncoding e) {
    if (detected) *detected = e;
  };
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    set(TTextEncoding::Utf8Bom);
    std::string_view rest = bytes.substr(3);
    return IsValidUtf8(rest) ? std::string(rest) : Windows1252ToUtf8(rest);
  }
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") {
    set(TTextEncoding::Utf16LE);
    return DecodeUtf16(bytes.substr(2), false);
  }
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") {
    set(TTextEncoding::Utf16BE);
    return DecodeUtf16(bytes.substr(2), true);
  }
  if (IsValidUtf8(bytes)) {
    set(TTextEncoding::Utf8);
    return std::string(bytes);
  }
  set(TTextEncoding::Windows1252);
  return Windows1252ToUtf8(bytes);
}

}  // namespace qm
