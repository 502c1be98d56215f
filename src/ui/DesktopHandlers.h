#pragma once
// What the window run installs in the core: the exception report dialog, the
// logon's error messages and the SSH host-key question, each shown through
// the desktop's dialogs on the window thread (also when asked from a worker,
// as a tunnel's question is while a logon connects).
#include <memory>

#include "platform/Config.h"

namespace qm {

// config: the program's configuration, for the exception report (null: the
// built-in defaults).
void InstallDesktopHandlers(std::shared_ptr<const TAppConfig> config);
void RemoveDesktopHandlers();

}  // namespace qm
