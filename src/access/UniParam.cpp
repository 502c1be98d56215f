/*
 * Implements parameter lookup, rebuilding of the parameter list, the scan that finds ":name"
 * parameters in statement text, and the sorting of large-object field kinds into text and binary.
 */
#include "access/UniParam.h"

#include "platform/AsciiText.h"

#include "log/Exception.h"
#include "access/Messages.h"

namespace qm {

namespace {

bool IsNameChar(unsigned char c) {
  // Bytes from 0x80 up count as name characters, so every byte of a UTF-8 encoded letter stays
  // inside the name.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

}  // namespace

void TUniParam::SetLob(std::string_view data, TFieldType kind) {
  DataType = kind;
  // Writes row 0 only; the other array rows are not touched.
  if (IsTextLobFieldType(kind))
    values_[0].SetText(data);
  else
    values_[0].SetBytes(data);
}

int TUniParams::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (EqualNoCaseAscii(items_[i]->Name(), name)) return static_cast<int>(i);
  return -1;
}

TUniParam* TUniParams::FindParam(std::string_view name) {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : items_[static_cast<size_t>(i)].get();
}

TUniParam& TUniParams::ParamByName(std::string_view name) {
  if (TUniParam* p = FindParam(name)) return *p;
  throw Exception(std::string(uni_msg::kParamNotFoundPrefix) + std::string(name) + uni_msg::kNotFoundSuffix);
}

void TUniParams::Assign(const std::vector<std::string>& names) {
  // References and pointers taken before this call become invalid; ptrs_ is rebuilt in the same
  // order as items_.
  items_.clear();
  ptrs_.clear();
  for (const auto& n : names) {
    items_.push_back(std::make_unique<TUniParam>(n));
    ptrs_.push_back(items_.back().get());
  }
}

void TUniParams::SetValueCount(int n) {
  for (auto& p : items_) p->SetValueCount(n);
}

std::vector<std::string> ParseSqlParamNames(std::string_view sql) {
  std::vector<std::string> names;
  const size_t n = sql.size();
  size_t i = 0;
  // A doubled close character counts as an escape, so 'it''s' is skipped as one literal; an
  // unterminated quote runs to the end of the text.
  auto skipTo = [&](char close) {  // past the closing char; doubled close chars stay inside
    ++i;
    while (i < n) {
      if (sql[i] == close) {
        if (close != ']' && i + 1 < n && sql[i + 1] == close) {
          i += 2;
          continue;
        }
        ++i;
        return;
      }
      ++i;
    }
  };
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      skipTo(c);
    } else if (c == '[') {
      // Brackets have no doubling escape here: the first ']' ends the name.
      skipTo(']');
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const size_t end = sql.find("*/", i + 2);
      // An unclosed block comment ends the scan.
      i = end == std::string_view::npos ? n : end + 2;
    } else if (c == ':') {
      if (i + 1 < n && (sql[i + 1] == ':' || sql[i + 1] == '=')) {
        i += 2;  // "::" cast or ":=" assignment
        continue;
      }
      size_t j = i + 1;
      while (j < n && IsNameChar(static_cast<unsigned char>(sql[j]))) ++j;
      // A ':' with no name character after it adds nothing. A name may start with a digit: ":1"
      // gives "1".
      if (j > i + 1) {
        std::string_view name = sql.substr(i + 1, j - i - 1);
        bool seen = false;
        for (const auto& s : names)
          if (EqualNoCaseAscii(s, name)) {
            seen = true;
            break;
          }
        // Repeats keep the first spelling. For example, "a = :Id OR b = :ID" gives the single name
        // "Id".
        if (!seen) names.emplace_back(name);
      }
      // The scan resumes right after the name, so its characters are never read as text again.
      i = j;
    } else {
      ++i;
    }
  }
  return names;
}

bool IsTextLobFieldType(TFieldType t) {
  return t == TFieldType::ftMemo || t == TFieldType::ftFmtMemo || t == TFieldType::ftWideMemo ||
         t == TFieldType::ftOraClob;
}

bool IsBinaryLobFieldType(TFieldType t) {
  return t == TFieldType::ftBlob || t == TFieldType::ftGraphic || t == TFieldType::ftOraBlob;
}

}  // namespace qm
