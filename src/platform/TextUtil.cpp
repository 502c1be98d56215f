/*
 * Byte-wise string helpers; the ASCII-only Up, Low and FindText are what make the case-insensitive
 * ones ignore case. Most functions return a new string, and the InPlace forms change their
 * argument, which the copying versions reuse.
 */
#include "platform/TextUtil.h"

#include <algorithm>

namespace qm {

namespace {
inline char Up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char Low(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
// The unsigned cast keeps bytes from 0x80 up, which would be negative as char, from counting as
// blank.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// A plain scan comparing upper-cased bytes. An empty part matches at from when from is within s,
// as string_view::find does.
std::size_t FindText(std::string_view s, std::string_view part, std::size_t from) {
  if (part.empty()) return from <= s.size() ? from : std::string_view::npos;
  if (s.size() < part.size()) return std::string_view::npos;
  for (std::size_t i = from; i + part.size() <= s.size(); ++i) {
    std::size_t k = 0;
    while (k < part.size() && Up(s[i + k]) == Up(part[k])) ++k;
    if (k == part.size()) return i;
  }
  return std::string_view::npos;
}
}  // namespace

// Each rejected byte becomes its high nibble and then its low nibble in hex. Example: a space
// (0x20) becomes "%20".
std::string PercentEncoded(std::string_view text, bool (*plain)(unsigned char c)) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (plain(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

std::string_view TrimView(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

// Example: {"a", "b"} gives "a, b", and an empty list gives "".
std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  UpperCaseInPlace(r);
  return r;
}

void UpperCaseInPlace(std::string& s) {
  for (char& c : s) c = Up(c);
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Low(c);
  return r;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Up(a[i]) != Up(b[i])) return false;
  return true;
}

// substr clamps to the string's size, so a prefix longer than s simply fails the comparison.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }
bool ContainsText(std::string_view s, std::string_view part) { return FindText(s, part, 0) != std::string_view::npos; }

// The search resumes after each match, so matches never overlap: "aaa" with "aa" replaced by "b"
// gives "ba". An empty from returns a copy, since it would otherwise match at every position
// forever.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string r;
  r.reserve(s.size());
  std::size_t pos = 0;
  for (;;) {
    std::size_t p = s.find(from, pos);
    if (p == std::string_view::npos) break;
    r.append(s.substr(pos, p - pos)).append(to);
    pos = p + from.size();
  }
  r.append(s.substr(pos));
  return r;
}

// Only the search ignores case; the text between matches is copied as it stands.
std::string ReplaceAllText(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string r;
  std::size_t pos = 0;
  for (;;) {
    std::size_t p = FindText(s, from, pos);
    if (p == std::string_view::npos) break;
    r.append(s.substr(pos, p - pos)).append(to);
    pos = p + from.size();
  }
  r.append(s.substr(pos));
  return r;
}

std::string ReplaceFirst(std::string_view s, std::string_view from, std::string_view to) {
  std::size_t p = from.empty() ? std::string_view::npos : s.find(from);
  if (p == std::string_view::npos) return std::string(s);
  std::string r;
  r.reserve(s.size() + to.size());
  r.append(s.substr(0, p)).append(to).append(s.substr(p + from.size()));
  return r;
}

std::string DequotedStr(std::string_view s, char quote) {
  std::string r(s);
  DequoteInPlace(r, quote);
  return r;
}

// The first pass finds the closing quote, stepping over doubled pairs; the second compacts the
// text in place. Example with quote ': 'it''s' x gives it's, and anything after the closing quote
// is dropped.
void DequoteInPlace(std::string& s, char quote) {
  if (s.empty() || s[0] != quote) return;
  std::size_t close = std::string::npos;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] != quote) continue;
    if (i + 1 < s.size() && s[i + 1] == quote) {
      ++i;
      continue;
    }
    close = i;
    break;
  }
  if (close == std::string::npos) return;  // no closing quote: kept as it stands
  std::size_t w = 0;
  for (std::size_t i = 1; i < close; ++i) {
    s[w++] = s[i];
    if (s[i] == quote) ++i;  // a doubled quote becomes one
  }
  s.resize(w);
}

// The magnitude is taken in unsigned arithmetic so INT64_MIN works, and the digits are built in
// reverse. width counts digits only and the sign goes before the zeros: AppendInt(out, -5, 3)
// appends "-005".
void AppendInt(std::string& out, int64_t value, int width) {
  char buf[24];
  int n = 0;
  bool neg = value < 0;
  uint64_t v = neg ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  if (neg) out.push_back('-');
  for (int i = n; i < width; ++i) out.push_back('0');
  while (n) out.push_back(buf[--n]);
}

}  // namespace qm
