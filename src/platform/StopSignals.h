#pragma once
// How the program meets the signals that end a run and the limits of the
// machine:
// - SIGINT, SIGTERM and SIGHUP ask the run to stop, as the Stop button
//   does: the first one is only recorded (StopSignal); the run checks it at
//   its row and statement boundaries, stops there, commits what it accepted
//   and exits 128 + the signal's number. A second one while the run stops
//   ends the process at once (128 + its number) with a line on standard
//   error; the open block is not committed, so the database rolls it back.
// - SIGXFSZ is ignored, so that a write beyond the file size limit fails
//   with EFBIG and is reported like a full disk instead of killing the
//   process without a word.
#include <string>

namespace qm {

// Sets the signal dispositions above for the whole process; call once at
// start-up, before any thread is started.
void InstallProcessSignals();

// The first stop signal received (SIGINT, SIGTERM or SIGHUP); 0 when none.
int StopSignal();
// "SIGINT", "SIGTERM", "SIGHUP", else "signal <n>".
std::string SignalName(int signal);
// Forgets a received stop signal (tests).
void ResetStopSignal();

}  // namespace qm
