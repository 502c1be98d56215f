/*
 * Small text helpers for schema code: trimming, ASCII case changes, search and replace, strict
 * number and flag parsing, UTF-8-safe byte cuts and splitting. Each function stands alone and
 * shares no state.
 */
#include "schema/SchemaUtil.h"

#include "platform/AsciiText.h"

#include <charconv>

#include "base/DBKind.h"

namespace qm {

std::string SchemaTrim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  // Bytes up to and including the space, tabs and newlines among them, go from both ends; an
  // all-blank string gives "".
  return s.substr(b, e - b);
}

std::string SchemaLower(const std::string& s) { return LowerAscii(s); }

std::string SchemaUpper(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

bool SchemaContains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

bool SchemaSameText(const std::string& a, const std::string& b) { return EqualNoCaseAscii(a, b); }

std::string SchemaReplaceAll(std::string s, const std::string& from, const std::string& to) {
  // An empty from would match at every position, so the text comes back unchanged.
  if (from.empty()) return s;
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // Skipping past the inserted text keeps it from being searched again, so replacing "a" with
    // "aa" still ends.
    pos += to.size();
  }
  return s;
}

std::optional<long long> SchemaToInt(const std::string& s) {
  if (s.empty()) return std::nullopt;
  const char* b = s.data();
  const char* e = b + s.size();
  // from_chars takes no leading '+', so it is skipped here; a '-' is left for from_chars.
  if (*b == '+') ++b;
  long long v = 0;
  auto [p, ec] = std::from_chars(b, e, v);
  // Trailing characters or a value out of range give nullopt: "12x" and "99999999999999999999"
  // both fail.
  if (ec != std::errc() || p != e) return std::nullopt;
  return v;
}

bool SchemaIsPlainNumber(const std::string& s) {
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // Digits on either side of the point count, so ".5" and "5." pass; "." alone and "1e" fail.
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t ed = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++ed;
    if (ed == 0) return false;
  }
  return i == n;
}

bool ReadFlag(const std::string& s) {
  const std::string t = SchemaTrim(s);
  if (SchemaIsPlainNumber(t)) {
    // Only digits before an exponent matter: "0.5" and "1e-9" are true, "0e5" and "0.00" are
    // false.
    for (char c : t)
      if (c >= '1' && c <= '9') {
        // a non-zero digit before any exponent makes the number non-zero
        return true;
      } else if (c == 'e' || c == 'E') {
        break;
      }
    return false;
  }
  const std::string l = SchemaLower(t);
  return l == "true";
}

static bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::string Utf8Cut(const std::string& s, size_t maxBytes) {
  if (s.size() <= maxBytes) return s;
  size_t n = maxBytes;
  while (n > 0 && IsContinuation(static_cast<unsigned char>(s[n]))) --n;
  return s.substr(0, n);
}

std::string Utf8DropLast(const std::string& s, size_t n) {
  if (n >= s.size()) return std::string();
  return Utf8Cut(s, s.size() - n);
}

std::vector<std::string> SchemaSplit(const std::string& s, char sep) {
  std::vector<std::string> r;
  size_t start = 0;
  // There is always at least one piece: "" gives one empty piece, "a,,b" gives three and "a," ends
  // in an empty one.
  for (;;) {
    size_t p = s.find(sep, start);
    if (p == std::string::npos) {
      r.push_back(s.substr(start));
      break;
    }
    r.push_back(s.substr(start, p - start));
    start = p + 1;
  }
  return r;
}

std::string TypeMapKindKey(const std::string& kindName) { return SchemaLower(KindFromProviderName(kindName)); }

}  // namespace qm
