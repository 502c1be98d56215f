// Session loading: any bytes as a session file of each of the four kinds
// (the first byte picks the extension), opened as the command line opens
// one, then described and saved again.
#include <string>

#include "FuzzSupport.h"
#include "session/ConvertSession.h"
#include "session/SessionObjectFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kExtensions[] = {".uld", ".ulq", ".uls", ".ula"};
  static const qm::TDBToDBSessionObjectFactory factory;
  if (size == 0) return 0;
  const std::string file =
      qm::fuzz::WriteScratchFile(std::string("session") + kExtensions[data[0] % 4], qm::fuzz::AsText(data + 1, size - 1));
  try {
    auto session = factory.OpenSession(file, {});
    (void)session->GetDescription();
    session->Save(file);
    auto again = factory.OpenSession(file, {});
  } catch (const std::exception&) {
  }
  return 0;
}
