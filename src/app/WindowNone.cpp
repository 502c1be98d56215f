// The window run of a build without the desktop.
#include <cstdio>

#include "app/DBConvertApp.h"
#include "app/Quernmill.h"
#include "app/Window.h"
#include "app/help/HelpText.h"
#include "log/Log.h"

namespace qm {

bool HaveWindowRun() { return false; }

int RunWindow(TDBConvertApp&) {
  const char* text = "The window interface is not available in this build";
  GlobalLogger().Error(text);
  std::fprintf(stderr, "quernmill: %s\n%s", text, ShortUsageText());
  return 2;
}

}  // namespace qm
