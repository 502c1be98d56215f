// The "TableMaps", "FieldsMaps" and "DestFields" parsers: the first byte
// picks the key, the rest (line breaks removed, as a key value cannot hold
// one) is its value in a session section, read back as a session does.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "session/DestOptions.h"
#include "session/ItemMapOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string value(qm::fuzz::AsText(data + 1, size - 1));
  for (char& c : value)
    if (c == '\r' || c == '\n') c = ' ';
  try {
    switch (data[0] % 3) {
      case 0: {
        const std::string file = qm::fuzz::WriteScratchFile("maps.uls", "[Load]\r\nTableMaps=" + value + "\r\n");
        std::vector<qm::TItemMapItem> items;
        qm::TTableItemMapDestColumnOptions options;
        options.Items = &items;
        options.LoadFromFile(file, "Load");
        (void)options.TableMapsText();
        (void)options.FieldsMapsText();
        break;
      }
      case 1: {
        qm::TTableItemMapDestColumnOptions options;
        options.ParseFieldsMaps(value);
        (void)options.FieldsMapsText();
        break;
      }
      default: {
        qm::TTableDestOptions options;
        options.ParseDestFields(value);
        (void)options.DestFieldsText();
        break;
      }
    }
  } catch (const std::exception&) {
  }
  return 0;
}
