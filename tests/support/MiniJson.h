/*
 * Parses JSON text into a Json tree with a recursive descent over one string_view. Parse calls
 * Value, which looks at the first non-space character to pick object, array, string, literal or
 * number. Str decodes escapes into UTF-8 with Hex4 and Utf8. All of these methods move the one
 * cursor, at_. Json is a single node whose type says which field holds its content. Its accessors
 * throw std::runtime_error on a wrong type or a missing key or index, as the parser does on bad
 * input.
 */
#pragma once
// A strict little JSON reader for tests that check the files the program
// writes for machines: objects, arrays, strings (with every escape,
// \u surrogate pairs included), whole and decimal numbers, true, false and
// null. Anything else (trailing commas, raw control characters in strings,
// text after the value) raises std::runtime_error.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::test {

struct Json {
  enum Type { Null, Bool, Number, String, Array, Object } type = Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  // Members stay in input order; a duplicate key is stored again, and Has and operator[] find only
  // the first match.
  std::vector<std::pair<std::string, Json>> members;

  bool Has(const std::string& key) const {
    for (const auto& m : members)
      if (m.first == key) return true;
    return false;
  }
  // Linear search; throws rather than returning a default, so a missing member fails the test.
  const Json& operator[](const std::string& key) const {
    if (type != Object) throw std::runtime_error("not an object: " + key);
    for (const auto& m : members)
      if (m.first == key) return m.second;
    throw std::runtime_error("no member " + key);
  }
  const Json& operator[](size_t i) const {
    if (type != Array || i >= items.size()) throw std::runtime_error("no item " + std::to_string(i));
    return items[i];
  }
  // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
  int64_t Int() const {
    if (type != Number) throw std::runtime_error("not a number");
    return static_cast<int64_t>(number);
  }
  const std::string& Str() const {
    if (type != String) throw std::runtime_error("not a string");
    return text;
  }
  bool IsNull() const { return type == Null; }
};

class JsonReader {
 public:
  // After the value, only whitespace may remain, so "1 2" fails with "text after the value".
  static Json Parse(std::string_view text) {
    JsonReader r(text);
    Json v = r.Value();
    r.Space();
    if (r.at_ != text.size()) r.Fail("text after the value");
    return v;
  }

 private:
  explicit JsonReader(std::string_view t) : t_(t) {}
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("invalid JSON at " + std::to_string(at_) + ": " + what);
  }
  // Only space, tab, newline and carriage return are skipped; a form feed stays and later fails as
  // "expected a value".
  void Space() {
    while (at_ < t_.size() && (t_[at_] == ' ' || t_[at_] == '\t' || t_[at_] == '\n' || t_[at_] == '\r')) ++at_;
  }
  // Skips whitespace first and fails at the end, so callers may index t_[at_] after it returns.
  char Peek() {
    Space();
    if (at_ >= t_.size()) Fail("unexpected end");
    return t_[at_];
  }
  // substr clamps at the end of the text, so a cut-off "tru" compares unequal and fails.
  void Expect(std::string_view word) {
    if (t_.substr(at_, word.size()) != word) Fail("expected " + std::string(word));
    at_ += word.size();
  }
  Json Value() {
    Json v;
    const char c = Peek();
    if (c == '{') {
      v.type = Json::Object;
      ++at_;
      if (Peek() == '}') {
        ++at_;
        return v;
      }
      // Each turn reads a key, a colon and a value, then consumes the next character, which must
      // be } or a comma. A comma followed by } fails at the key check, so trailing commas are
      // rejected.
      while (true) {
        if (Peek() != '"') Fail("expected a key");
        std::string key = Str();
        if (Peek() != ':') Fail("expected :");
        ++at_;
        v.members.emplace_back(std::move(key), Value());
        const char n = Peek();
        ++at_;
        if (n == '}') return v;
        if (n != ',') Fail("expected , or }");
      }
    }
    if (c == '[') {
      v.type = Json::Array;
      ++at_;
      if (Peek() == ']') {
        ++at_;
        return v;
      }
      // A comma followed by ] reaches Value, which fails with "expected a value", so trailing
      // commas are rejected here too.
      while (true) {
        v.items.push_back(Value());
        const char n = Peek();
        ++at_;
        if (n == ']') return v;
        if (n != ',') Fail("expected , or ]");
      }
    }
    if (c == '"') {
      v.type = Json::String;
      v.text = Str();
      return v;
    }
    if (c == 't' || c == 'f') {
      v.type = Json::Bool;
      v.boolean = c == 't';
      // The first letter picks the literal, which must then appear in full: "tru" fails here.
      Expect(c == 't' ? "true" : "false");
      return v;
    }
    if (c == 'n') {
      Expect("null");
      return v;
    }
    // Anything else must be a number: an optional minus and then a digit. The scan takes any run
    // of digits, dots, signs and exponent letters, and strtod must consume the whole run. "1.5e3"
    // gives 1500, while "1-2" fails because strtod stops at the minus.
    const size_t start = at_;
    if (t_[at_] == '-') ++at_;
    if (at_ >= t_.size() || t_[at_] < '0' || t_[at_] > '9') Fail("expected a value");
    // "01" fails, while "0", "0.5" and "10" pass.
    if (t_[at_] == '0' && at_ + 1 < t_.size() && t_[at_ + 1] >= '0' && t_[at_ + 1] <= '9') Fail("leading zero");
    while (at_ < t_.size() && ((t_[at_] >= '0' && t_[at_] <= '9') || t_[at_] == '.' || t_[at_] == 'e' ||
                               t_[at_] == 'E' || t_[at_] == '+' || t_[at_] == '-'))
      ++at_;
    v.type = Json::Number;
    const std::string number(t_.substr(start, at_ - start));
    char* end = nullptr;
    v.number = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size()) Fail("bad number " + number);
    return v;
  }
  // Writes one code point as 1 to 4 UTF-8 bytes. For example, 0xE9 is below 0x800 and becomes 0xC3
  // 0xA9.
  static void Utf8(std::string& out, uint32_t cp) {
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
  // Reads exactly four hex digits in either case and moves the cursor past them; "00e9" gives
  // 0xE9.
  uint32_t Hex4() {
    if (at_ + 4 > t_.size()) Fail("short \\u escape");
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = t_[at_++];
      v <<= 4;
      if (h >= '0' && h <= '9') v |= static_cast<uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') v |= static_cast<uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') v |= static_cast<uint32_t>(h - 'A' + 10);
      else Fail("bad \\u escape");
    }
    return v;
  }
  // Expects the cursor on the opening quote and leaves it just past the closing one. Bytes at or
  // above 0x80 are copied unchanged, so UTF-8 input passes through as it is.
  std::string Str() {
    ++at_;  // the opening quote
    std::string out;
    while (true) {
      if (at_ >= t_.size()) Fail("unterminated string");
      const char c = t_[at_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) Fail("raw control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= t_.size()) Fail("unterminated escape");
      const char e = t_[at_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t cp = Hex4();
          if (cp >= 0xD800 && cp < 0xDC00) {
            Expect("\\u");
            const uint32_t low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF) Fail("lone surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            Fail("lone surrogate");
          }
          Utf8(out, cp);
          break;
        }
        // Any other escaped character, such as \x or \', fails.
        default: Fail("bad escape");
      }
    }
  }
  // t_ views the caller's text, which must outlive the reader; at_ is the single cursor that all
  // methods share.
  std::string_view t_;
  size_t at_ = 0;
};

}  // namespace qm::test
