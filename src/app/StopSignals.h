#pragma once
// How the program meets the signals that end a run and the limits of the
// machine:
// - SIGXFSZ is ignored, so that a write beyond the file size limit fails
//   with EFBIG and is reported like a full disk instead of killing the
//   process without a word.
#include <csignal>

namespace qm {

// Sets the signal dispositions above for the whole process; call once at
// start-up, before any thread is started.
void InstallProcessSignals();

}  // namespace qm
