/*
 * Finds DEFINE text with a regular expression, splits each match into command-line words and
 * stores the name=value pairs. Every "&&name" reference in the joined text is then replaced and
 * the text is split back into lines. ParseDefines must run before ReplaceDefinedValues, which does
 * nothing while no value is defined. Both work on the caller's line vector, which is held by
 * reference. AskValue reaches the user only through the InputQuery callback that the owner sets.
 */
#include "parse/DefinedValuesParser.h"

#include <algorithm>

#include "log/Exception.h"
#include "parse/Messages.h"
#include "platform/TextUtil.h"

namespace qm {

namespace {
// Compiled on first use and shared by all parsers.
const TRegex& DefineRegex() {
  static const TRegex re(msg::kDefinePattern);
  return re;
}
const TRegex& ReferenceRegex() {
  static const TRegex re(msg::kReferencePattern);
  return re;
}
// Every byte up to and including the blank, control characters among them, separates words.
inline bool IsSpace(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

TDefinedValuesParser::TDefinedValuesParser(std::vector<std::string>& lines) : lines_(lines) {}

std::vector<std::string> TDefinedValuesParser::SplitCommandLine(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const std::size_t n = text.size();
  for (;;) {
    // Blanks and control characters between words; an empty "" pair before a word is skipped.
    for (;;) {
      while (i < n && IsSpace(text[i])) ++i;
      // Skipping a bare "" pair keeps an empty quoted argument from becoming a word.
      if (i + 1 < n && text[i] == '"' && text[i + 1] == '"') i += 2;
      else break;
    }
    if (i >= n) break;
    std::string word;
    while (i < n && !IsSpace(text[i])) {
      // Quotes let blanks into a word and are themselves dropped; a missing closing quote runs to
      // the end of the text. For example, a"b c"d gives the single word ab cd.
      if (text[i] == '"') {
        ++i;
        while (i < n && text[i] != '"') word.push_back(text[i++]);
        if (i < n) ++i;
      } else {
        word.push_back(text[i++]);
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

void TDefinedValuesParser::ParseDefines() {
  values_.Clear();
  TRegexMatch m;
  for (const std::string& line : lines_) {
    std::size_t pos = 0;
    // Matching restarts at pos within the line; an empty match still advances one byte, so the
    // loop ends.
    while (pos <= line.size() && DefineRegex().Match(line, m, pos)) {
      std::string def(m.Group(0));
      pos = m.GroupEnd(0) > m.GroupStart(0) ? m.GroupEnd(0) : m.GroupStart(0) + 1;
      // Removing the blanks around "=" makes "x = 5" the single word x=5.
      def = ReplaceAll(def, " =", "=");
      def = ReplaceAll(def, "= ", "=");
      std::vector<std::string> words = SplitCommandLine(def);
      // Word 0 is the DEFINE keyword; each later word is one definition.
      for (std::size_t w = 1; w < words.size(); ++w) {
        const std::string& word = words[w];
        std::size_t eq = word.find('=');
        if (eq == std::string::npos) values_.Add("", word);
        else values_.Add(word.substr(0, eq), word.substr(eq + 1));
      }
    }
  }
}

void TDefinedValuesParser::ReplaceDefinedValues() {
  if (values_.Empty()) return;
  std::string text;
  // Joined with newlines so one replacement pass covers references anywhere in the text; the lines
  // are rebuilt only if something changed.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i) text.push_back('\n');
    text += lines_[i];
  }
  std::vector<std::string> names;
  TRegexMatch m;
  std::size_t pos = 0;
  while (ReferenceRegex().Match(text, m, pos)) {
    // Each name is replaced once: a value that refers to its own name
    // would otherwise double the text at every further reference.
    std::string name(m.Group(1));
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    pos = m.GroupEnd(0);
  }
  bool changed = false;
  for (const std::string& name : names) {
    if (name.empty() || !values_.Contains(name)) continue;
    // Replacing "&&ab" also matches the start of "&&abc". If ab appears first in the text, "&&abc"
    // becomes ab's value followed by c.
    std::string next = ReplaceAll(text, "&&" + name, values_.Value(name));
    // Checked after each name, so values that reference each other stop with an exception instead
    // of growing further.
    if (next.size() > msg::kMaxDefinedText) throw Exception(msg::kDefinedValuesTooLarge);
    if (next != text) {
      text = std::move(next);
      changed = true;
    }
  }
  if (!changed) return;
  lines_.clear();
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      lines_.push_back(text.substr(start));
      break;
    }
    lines_.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
}

std::string TDefinedValuesParser::AskValue(const std::string& name) const {
  std::string value;
  if (!InputQuery) return value;
  // The trailing quote closes the one that kEnterValueFor opens: Enter value for "x".
  const std::string prompt = std::string(msg::kEnterValueFor) + name + "\"";
  if (!InputQuery(msg::kSetValueCaption, prompt, value)) return std::string();
  return value;
}

}  // namespace qm
