#pragma once
// Substitution variables in SQL text: a line "DEFINE name=value" gives a
// value and every "&&name" is replaced by it. The window that owns the text
// asks for the remaining macros through AskValue.
#include <functional>
#include <string>
#include <vector>

#include "base/NameValueList.h"
#include "parse/Regex.h"
#include "base/ClassName.h"

namespace qm {

class TDefinedValuesParser {
 public:
  virtual ~TDefinedValuesParser() = default;
  virtual std::string ClassName() const { return "TDefinedValuesParser"; }
  // Shows an input box; returns true on OK with the entered text in value.
  using TInputQuery = std::function<bool(const std::string& caption, const std::string& prompt, std::string& value)>;

  // lines: the SQL text, not owned; replacements are written back into it.
  explicit TDefinedValuesParser(std::vector<std::string>& lines);

  // Rebuilds the defined values from the DEFINE lines (which stay in the text).
  void ParseDefines();
  // Replaces "&&name" references of defined names in the text.
  void ReplaceDefinedValues();
  // Asks for a value: caption "Set Value", prompt Enter value for "name";
  // the entered text, or "" on Cancel or without an input box.
  std::string AskValue(const std::string& name) const;

  // Defined values in text order. A word without "=" is kept with an empty
  // name (it defines nothing).
  const TNameValueList& DefinedValues() const { return values_; }
  TInputQuery InputQuery;

  // Splits a text into words as a command line is split.
  static std::vector<std::string> SplitCommandLine(const std::string& text);

 private:
  std::vector<std::string>& lines_;
  TNameValueList values_;
};

}  // namespace qm
