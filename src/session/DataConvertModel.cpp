/*
 * Shared pieces of the session options: the base class's sides and description, plus the free text
 * helpers that option classes use to read and write session files. Sides falls back to an empty
 * set of sides until BindSides stores a pointer. The helpers come in matching pairs:
 * SplitSessionList and JoinSessionList for separator lists, ToCommaText and FromCommaText for
 * quoted comma text, and EncodeLineBreaks and DecodeLineBreaks for multi-line values.
 * ReadCountValue and ReadStringWithFallback read keys through a TMyIniFile; the first throws on a
 * value it cannot accept.
 */
#include "session/DataConvertModel.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "log/Exception.h"
#include "platform/TextUtil.h"
#include "session/Messages.h"
#include "session/SessionSides.h"

namespace qm {

// An unbound object returns NoSessionSides(), so callers can read the sides without checking for
// null.
const TSessionSides& TDataConvertModel::Sides() const { return sides_ ? *sides_ : NoSessionSides(); }

void TDataConvertModel::GetDescription(std::string& text) const { text = "DataConvertModel class " + ClassName(); }

std::string ExpandFileName(const std::string& fileName) {
  if (fileName.empty()) return fileName;
  std::error_code ec;
  auto p = std::filesystem::absolute(fileName, ec);
  // When absolute() fails, the name is returned unchanged; otherwise "." and ".." parts are
  // removed, so "a/../s.ini" becomes the current directory plus "s.ini".
  return ec ? fileName : p.lexically_normal().string();
}

std::string ReadSessionFileText(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return {};
  // The file is read in binary mode, so DecodeText sees the byte-order mark and the line ends
  // exactly as stored.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DecodeText(bytes);
}

// Only the whole text is trimmed, not each piece, so "a| b" gives "a" and " b".
std::vector<std::string> SplitSessionList(std::string_view text, char separator) {
  std::vector<std::string> out;
  std::string_view t = TrimView(text);
  size_t start = 0;
  for (;;) {
    size_t p = t.find(separator, start);
    if (p == std::string_view::npos) {
      out.emplace_back(t.substr(start));
      break;
    }
    out.emplace_back(t.substr(start, p - start));
    start = p + 1;
  }
  return out;
}

std::string JoinSessionList(const std::vector<std::string>& items, char separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += separator;
    out += items[i];
  }
  return out;
}

namespace {
bool NeedsQuotes(std::string_view s) {
  for (unsigned char c : s)
    if (c <= ' ' || c == '"' || c == ',') return true;
  return false;
}
bool IsBlank(unsigned char c) { return c >= 1 && c <= ' '; }
}  // namespace

std::string ToCommaText(const std::vector<std::string>& items) {
  // A lone empty item must be written as a quoted empty string, because empty text would read back
  // as no items; FromCommaText("\"\"") gives one empty item.
  if (items.size() == 1 && items[0].empty()) return "\"\"";
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    const std::string& s = items[i];
    if (!NeedsQuotes(s)) {
      out += s;
      continue;
    }
    out += '"';
    for (char c : s) {
      // An inner quotation mark is doubled, so a"b is written as "a""b".
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

// Leading blanks are skipped. A quoted item ends at a single quotation mark and may hold blanks
// and commas; an unclosed quote runs to the end. "a,,b" gives "a", "" and "b", and "a b" gives "a"
// and "b".
std::vector<std::string> FromCommaText(std::string_view text) {
  std::vector<std::string> out;
  size_t p = 0;
  const size_t n = text.size();
  while (p < n && IsBlank(static_cast<unsigned char>(text[p]))) ++p;
  while (p < n) {
    std::string item;
    if (text[p] == '"') {
      ++p;
      while (p < n) {
        if (text[p] == '"') {
          if (p + 1 < n && text[p + 1] == '"') {
            item += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      size_t b = p;
      // Up to a blank or a comma; other control characters (NUL too) belong
      // to the item, so that every pass moves on.
      while (p < n && !IsBlank(static_cast<unsigned char>(text[p])) && text[p] != ',') ++p;
      item.assign(text.substr(b, p - b));
    }
    out.push_back(std::move(item));
    while (p < n && IsBlank(static_cast<unsigned char>(text[p]))) ++p;
    if (p < n && text[p] == ',') {
      // A comma that is the last character adds a trailing empty item, so "a," gives "a" and "".
      if (p + 1 == n) out.emplace_back();
      do ++p;
      while (p < n && IsBlank(static_cast<unsigned char>(text[p])));
    }
  }
  return out;
}

std::string EncodeLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      // CR LF is consumed as one line end, so "x\r\ny" gives "x{<br>}y" and not two markers.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += kLineBreakMarker;
    } else if (c == '\n') {
      out += kLineBreakMarker;
    } else {
      out += c;
    }
  }
  return out;
}

std::string DecodeLineBreaks(std::string_view text) { return ReplaceAll(text, kLineBreakMarker, "\r\n"); }

bool ParseBoolText(std::string_view text, bool* ok) {
  *ok = true;
  std::string_view t = TrimView(text);
  if (SameText(t, "true")) return true;
  if (SameText(t, "false")) return false;
  int64_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole trimmed text must be a number, so "-1" (BoolText's true) gives true and "1x" is
  // refused.
  if (!t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size()) return v != 0;
  *ok = false;
  return false;
}

int64_t ReadCountValue(const TMyIniFile& ini, const std::string& section, const std::string& key, int64_t def) {
  // The untrimmed value is kept for the error message, so the user sees the text exactly as
  // written in the file.
  const std::string raw = ini.ReadString(section, key, "");
  const std::string text = Trim(raw);
  if (text.empty()) return def;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // This refuses "-3" (below zero), "12abc" (text left over after the number) and values too large
  // for int64_t, for which from_chars reports an error.
  if (ec != std::errc() || end != text.data() + text.size() || value < 0)
    throw Exception(msg::InvalidSessionValue(ini.FileName(), key, raw, msg::kNonNegativeInteger));
  return value;
}

std::string ReadStringWithFallback(const TMyIniFile& ini, const std::string& section,
                                   const std::vector<std::string>& keys) {
  // Keys are tried in order, and an empty value counts as missing, so {"DestSchema", "Schema"}
  // reads the second key only when the first is absent or empty.
  for (const auto& k : keys) {
    std::string v = ini.ReadString(section, k, "");
    if (!v.empty()) return v;
  }
  return {};
}

}  // namespace qm
