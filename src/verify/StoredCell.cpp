/*
 * Works with TStoredCell values as SQLite stores them. SameCell decides whether two cells hold the
 * same stored value, and DescribeCell renders one for reports. AffinityOfDeclaredType derives a
 * column's affinity from its declared type name.
 */
#include "verify/StoredCell.h"

#include <charconv>
#include <cstring>

namespace qm {

bool SameCell(const TStoredCell& a, const TStoredCell& b) {
  if (a.Kind != b.Kind) return false;
  switch (a.Kind) {
    case TStoredKind::Null: return true;
    case TStoredKind::Integer: return a.Integer == b.Integer;
    // Floats are compared by their bits. So 0.0 and -0.0 differ, and two NaNs with the same bits
    // are equal.
    case TStoredKind::Float: return std::memcmp(&a.Float, &b.Float, sizeof a.Float) == 0;
    // Text and blob cells compare by bytes. Kind has already matched, so a text never equals a
    // blob with the same bytes.
    default: return a.Bytes == b.Bytes;
  }
}

namespace {

void AppendShown(std::string& out, std::string_view bytes, size_t max) {
  static const char kHex[] = "0123456789ABCDEF";
  size_t n = 0;
  for (unsigned char c : bytes) {
    // Shows at most max bytes and then "...". Backslashes and non-printable bytes appear as \xHH,
    // so a shown backslash always begins an escape.
    if (n++ == max) {
      out += "...";
      return;
    }
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

}  // namespace

std::string DescribeCell(const TStoredCell& c) {
  switch (c.Kind) {
    case TStoredKind::Null: return "NULL";
    case TStoredKind::Integer: return "INTEGER " + std::to_string(c.Integer);
    case TStoredKind::Float: {
      char buf[40];
      const auto r = std::to_chars(buf, buf + sizeof buf, c.Float);
      return "REAL " + std::string(buf, r.ptr);
    }
    case TStoredKind::Text: {
      std::string s = "TEXT '";
      AppendShown(s, c.Bytes, 40);
      return s + "'";
    }
    case TStoredKind::Blob: {
      static const char kHex[] = "0123456789ABCDEF";
      // A blob shows its size and up to 16 bytes in hexadecimal, for example "BLOB 3 bytes
      // 00FF10".
      std::string s = "BLOB " + std::to_string(c.Bytes.size()) + " bytes";
      if (!c.Bytes.empty()) s += ' ';
      size_t n = 0;
      for (unsigned char b : c.Bytes) {
        if (n++ == 16) {
          s += "...";
          break;
        }
        s += kHex[b >> 4];
        s += kHex[b & 15];
      }
      return s;
    }
  }
  return {};
}

TAffinity AffinityOfDeclaredType(std::string_view declared) {
  std::string t(declared);
  for (char& ch : t)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  auto has = [&](const char* part) { return t.find(part) != std::string::npos; };
  // The order of the checks decides: INT comes first, so "POINT" is INTEGER. Then come the text
  // words, then BLOB or an empty type, then REAL, FLOA or DOUB. Anything else, such as
  // "DECIMAL(10,2)", is NUMERIC.
  if (has("INT")) return TAffinity::Integer;
  if (has("CHAR") || has("CLOB") || has("TEXT")) return TAffinity::Text;
  if (has("BLOB") || t.find_first_not_of(" \t\r\n") == std::string::npos) return TAffinity::Blob;
  if (has("REAL") || has("FLOA") || has("DOUB")) return TAffinity::Real;
  return TAffinity::Numeric;
}

}  // namespace qm
