// The INI reader: any bytes as the text of a settings or session file, read
// as the program reads one (encoding detection, lines, sections, keys),
// then one key changed and the text written back.
#include <string>

#include "FuzzSupport.h"
#include "platform/IniDocument.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = qm::fuzz::AsText(data, size);
  try {
    qm::TIniDocument doc;
    doc.Parse(qm::DecodeText(input));
    for (const auto& section : doc.Sections()) {
      for (const auto& key : doc.Keys(section)) {
        bool found = false;
        (void)doc.Value(section, key, &found);
      }
      (void)doc.Entries(section);
    }
    (void)doc.MalformedLines();
    const auto sections = doc.Sections();
    if (!sections.empty()) {
      doc.Set(sections.front(), "Key", "value");
      doc.DeleteKey(sections.back(), "Key");
      doc.EraseSection(sections.back());
    }
    (void)doc.Serialize();
  } catch (const std::exception&) {
  }
  try {
    // The same bytes through the file class the options objects use.
    const std::string file = qm::fuzz::WriteScratchFile("fuzz.ini", input);
    qm::TMyIniFile ini(file);
    (void)ini.ReadString("Load", "ConvertType", "");
    (void)ini.ReadInteger("Load", "LoadRows", 0);
    (void)ini.ReadBool("Load", "MapColumns", false);
    ini.WriteString("Load", "LogFile", "x");
  } catch (const std::exception&) {
  }
  return 0;
}
