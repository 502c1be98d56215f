#pragma once
// What the window run installs in the core: the exception report dialog, the
// logon's error messages and the SSH host-key question, each shown through
// the desktop's dialogs on the window thread (also when asked from a worker,
// as a tunnel's question is while a logon connects).

namespace qm {

void InstallDesktopHandlers();
void RemoveDesktopHandlers();

}  // namespace qm
