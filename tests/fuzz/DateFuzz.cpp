// Date detection and date parsing with masks: the input is "mask\nvalue"
// (without a line break, the whole input is the value and the format is
// detected per value). The value is detected, converted with the mask, and
// parsed with the detected format, by the generic and the SQLite parser.
#include <string>

#include "FuzzSupport.h"
#include "kinds/sqlite/SqliteDateFormatParser.h"
#include "parse/DateFormatDetector.h"
#include "parse/DateFormatParser.h"

namespace {

void Exercise(qm::TDateFormatParser& parser, const std::string& mask, const std::string& value) {
  try {
    (void)parser.DetectValueFormat(value);
  } catch (const std::exception&) {
  }
  try {
    (void)parser.ConvertDateValue(value, mask);
  } catch (const std::exception&) {
  }
  try {
    (void)parser.ParseDateTime(value, mask);
  } catch (const std::exception&) {
  }
  try {
    (void)parser.ToDialectFormat(mask);
    (void)parser.FormatNameOfDialect(mask);
  } catch (const std::exception&) {
  }
  try {
    const qm::TSampleRows rows{{value}, {mask}};
    (void)parser.DetectColumnFormat(rows, 0);
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qm::TDateFormatParser generic;
  static qm::TSqliteDateFormatParser sqlite;
  static qm::TDateFormatDetector detector;
  const std::string_view input = qm::fuzz::AsText(data, size);
  const size_t cut = input.find('\n');
  const std::string mask = cut == std::string_view::npos ? std::string() : std::string(input.substr(0, cut));
  const std::string value(cut == std::string_view::npos ? input : input.substr(cut + 1));
  (void)detector.Detect(value);
  Exercise(generic, mask, value);
  Exercise(sqlite, mask, value);
  return 0;
}
