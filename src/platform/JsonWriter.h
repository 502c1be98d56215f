#pragma once
// A small JSON text writer: objects, arrays, strings, whole numbers, true,
// false and null, two blanks of indentation per level. Strings are escaped
// as JSON requires (quote, backslash, control characters); text that is not
// well-formed UTF-8 is taken as Windows-1252, so the output is always valid
// UTF-8.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TJsonWriter {
 public:
  TJsonWriter& BeginObject();
  TJsonWriter& EndObject();
  TJsonWriter& BeginArray();
  TJsonWriter& EndArray();
  // The name of the next member of the open object.
  TJsonWriter& Key(std::string_view name);
  TJsonWriter& String(std::string_view text);
  TJsonWriter& Number(int64_t value);
  TJsonWriter& Bool(bool value);
  TJsonWriter& Null();
  // A string, or null for empty text.
  TJsonWriter& StringOrNull(std::string_view text) { return text.empty() ? Null() : String(text); }

  // The text so far (complete once every object and array is ended), with
  // a final line end.
  std::string Text() const { return out_ + "\n"; }

  // text as a JSON string literal, quotes included.
  static std::string Quote(std::string_view text);

 private:
  void BeforeValue();
  void Open(char bracket);
  void Close(char bracket);
  std::string out_;
  std::vector<bool> empty_;  // per open level: nothing in it yet
  bool afterKey_ = false;
};

}  // namespace qm
