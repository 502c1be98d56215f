#pragma once
// The window run: the main window and its event loop.

namespace qm {

class TDBConvertApp;

// Runs the main window over the application's database factories until it
// closes; returns the exit status (0). Test hook: the environment variable
// QM_WINDOW_CLOSE_AFTER_MS=N ends the run N milliseconds after the window
// was shown, closing any dialog that is open then.
int RunWindow(TDBConvertApp& app);

// False when the program was built without the desktop.
bool HaveWindowRun();

}  // namespace qm
