#include "app/DBToDB.h"

#include <cstdio>

#include "log/Log.h"
#include "session/SessionObjectFactory.h"

namespace qm {

void TDBToDB::CreateSessionObjectFactory() {
  if (!SessionObjectFactory) SessionObjectFactory = std::make_unique<TDBToDBSessionObjectFactory>();
}

void TDBToDB::RunGui() {
  // The desktop interface is not part of this build yet.
  const std::string text = "The window interface is not available in this build";
  GlobalLogger().Error(text);
  std::fprintf(stderr, "quernmill: %s\n", text.c_str());
  ExitCode = 2;
}

bool TDBToDB::UseIsoDateTimeText() { return true; }

}  // namespace qm
