// The workspace reader: any bytes as a workspace file, cut into the session
// file names it lists; each name is then checked as a session file name.
#include <string>

#include "FuzzSupport.h"
#include "app/CmdLineProcessor.h"
#include "session/SessionObjectFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const qm::TDBToDBSessionObjectFactory factory;
  try {
    for (const auto& name : qm::WorkspaceSessionFiles(qm::fuzz::AsText(data, size))) (void)factory.IsSessionFile(name);
  } catch (const std::exception&) {
  }
  return 0;
}
