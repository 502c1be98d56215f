#pragma once
// Small text helpers used across the layers. ASCII case rules throughout:
// letters beyond ASCII keep their case.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Without leading and trailing blanks and control characters (bytes <= ' ').
std::string_view TrimView(std::string_view s);
// text with every byte for which plain answers false written as "%" and two
// upper-case hex digits.
std::string PercentEncoded(std::string_view text, bool (*plain)(unsigned char c));
std::string Trim(std::string_view s);
std::string UpperCase(std::string_view s);
// The names joined by ", " (as messages list them).
std::string JoinNames(const std::vector<std::string>& names);
std::string LowerCase(std::string_view s);
void UpperCaseInPlace(std::string& s);
bool SameText(std::string_view a, std::string_view b);
bool StartsWith(std::string_view s, std::string_view prefix);
bool EndsWith(std::string_view s, std::string_view suffix);
bool Contains(std::string_view s, std::string_view part);
// Case-insensitive (ASCII) containment.
bool ContainsText(std::string_view s, std::string_view part);
// Every occurrence of from (non-overlapping, left to right) replaced by to.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);
// The same, ignoring ASCII case when finding from.
std::string ReplaceAllText(std::string_view s, std::string_view from, std::string_view to);
// The first occurrence only.
std::string ReplaceFirst(std::string_view s, std::string_view from, std::string_view to);
// One level of quote removed: a text that starts with quote loses it and
// ends at its matching closing quote (doubled quotes inside become single);
// a text without a closing quote, or not starting with quote, is returned as it stands.
std::string DequotedStr(std::string_view s, char quote);
// The same, in place.
void DequoteInPlace(std::string& s, char quote);

// Decimal text of a whole number; left-padded with zeros to width digits.
void AppendInt(std::string& out, int64_t value, int width = 0);

}  // namespace qm
