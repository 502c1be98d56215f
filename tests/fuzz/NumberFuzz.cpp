// Number and Boolean parsing: any text detected as a number format and
// converted in every format for both targets, with "." and "," as decimal
// separator, and read as a Boolean the ways the program reads one.
#include <string>

#include "FuzzSupport.h"
#include "platform/RegistryStore.h"
#include "parse/NumberFormatParser.h"
#include "pipeline/WriteExecutor.h"
#include "session/DataConvertModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const qm::TNumberFormatParser dot('.');
  static const qm::TNumberFormatParser comma(',');
  const std::string text(qm::fuzz::AsText(data, size));
  for (const qm::TNumberFormatParser* parser : {&dot, &comma}) {
    try {
      (void)parser->DetectNumberFormat(text);
    } catch (const std::exception&) {
    }
    for (int f = qm::nfUndefined; f <= qm::nfNormal; ++f) {
      for (auto target : {qm::TNumberTarget::DB, qm::TNumberTarget::SQL}) {
        try {
          (void)parser->FormatNumber(text, static_cast<qm::TNumberFormat>(f), target);
        } catch (const std::exception&) {
        }
      }
    }
  }
  for (auto convert : {&qm::TNumberFormatParser::ConvertNetherlands, &qm::TNumberFormatParser::ConvertBoolean,
                       &qm::TNumberFormatParser::ConvertHex, &qm::TNumberFormatParser::ConvertDollar}) {
    try {
      (void)convert(text);
    } catch (const std::exception&) {
    }
  }
  try {
    (void)qm::TNumberFormatParser::ConvertNumberInt(text, "Integer");
  } catch (const std::exception&) {
  }
  try {
    (void)qm::ReadBooleanText(text);
  } catch (const std::exception&) {
  }
  bool ok = false;
  (void)qm::ParseBoolText(text, &ok);
  (void)qm::TextToBool(text, false);
  (void)qm::IsNullText(text);
  (void)qm::IsEmptyMarker(text);
  return 0;
}
