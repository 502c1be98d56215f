// Defined-value substitution: any text as an SQL file with DEFINE lines and
// "&&name" references; the values are read and substituted, and the text is
// split as a command line is.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "parse/DefinedValuesParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = qm::fuzz::AsText(data, size);
  std::vector<std::string> lines = qm::fuzz::SplitInput(input, '\n');
  try {
    qm::TDefinedValuesParser parser(lines);
    parser.InputQuery = [](const std::string&, const std::string&, std::string& value) {
      value = "&&again";
      return true;
    };
    parser.ParseDefines();
    parser.ReplaceDefinedValues();
    (void)parser.AskValue("name");
  } catch (const std::exception&) {
  }
  try {
    (void)qm::TDefinedValuesParser::SplitCommandLine(std::string(input));
  } catch (const std::exception&) {
  }
  return 0;
}
