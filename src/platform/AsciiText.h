#pragma once
// Case folding of ASCII letters only: names, keys and kind texts compare
// this way whatever the process locale; other bytes (UTF-8 included) are
// left as they are.
#include <string>
#include <string_view>

namespace qm {

// Lowercase hex of bytes, appended to out.
inline void AppendHexBytes(std::string& out, std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  const size_t at = out.size();
  out.resize(at + bytes.size() * 2);
  char* d = out.data() + at;
  for (unsigned char b : bytes) {
    *d++ = kDigits[b >> 4];
    *d++ = kDigits[b & 15];
  }
}

inline char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string LowerAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = FoldAscii(c);
  return r;
}

inline bool EqualNoCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

}  // namespace qm
