/*
 * Builds indented JSON text in one growing string. Each value call starts with BeforeValue, which
 * adds the comma, line end and indentation its place needs, while empty_ holds one flag per open
 * object or array telling whether it has a member yet. Key sets afterKey_ so the next value stays
 * on the key's line. Every Begin needs its matching End.
 */
#include "platform/JsonWriter.h"

#include "platform/TextCodec.h"

namespace qm {

std::string TJsonWriter::Quote(std::string_view text) {
  // Text failing the UTF-8 check is converted first, and s views that copy, which lives until the
  // function returns.
  const std::string converted = IsValidUtf8(text) ? std::string() : Windows1252ToUtf8(text);
  const std::string_view s = IsValidUtf8(text) ? text : std::string_view(converted);
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          static const char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[u >> 4];
          out += kHex[u & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

void TJsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (empty_.empty()) return;
  if (!empty_.back()) out_ += ',';
  empty_.back() = false;
  out_ += '\n';
  out_.append(2 * empty_.size(), ' ');
}

void TJsonWriter::Open(char bracket) {
  BeforeValue();
  out_ += bracket;
  empty_.push_back(true);
}

void TJsonWriter::Close(char bracket) {
  const bool wasEmpty = empty_.empty() || empty_.back();
  if (!empty_.empty()) empty_.pop_back();
  // An empty level closes right after its opening bracket, as {} or []; otherwise the closing
  // bracket goes on a new line at the parent's indentation.
  if (!wasEmpty) {
    out_ += '\n';
    out_.append(2 * empty_.size(), ' ');
  }
  out_ += bracket;
}

TJsonWriter& TJsonWriter::BeginObject() {
  Open('{');
  return *this;
}
TJsonWriter& TJsonWriter::EndObject() {
  Close('}');
  return *this;
}
TJsonWriter& TJsonWriter::BeginArray() {
  Open('[');
  return *this;
}
TJsonWriter& TJsonWriter::EndArray() {
  Close(']');
  return *this;
}

TJsonWriter& TJsonWriter::Key(std::string_view name) {
  BeforeValue();
  out_ += Quote(name);
  out_ += ": ";
  afterKey_ = true;
  return *this;
}

TJsonWriter& TJsonWriter::String(std::string_view text) {
  BeforeValue();
  out_ += Quote(text);
  return *this;
}

TJsonWriter& TJsonWriter::Number(int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
  return *this;
}

TJsonWriter& TJsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
  return *this;
}

TJsonWriter& TJsonWriter::Null() {
  BeforeValue();
  out_ += "null";
  return *this;
}

}  // namespace qm
