/*
 * Sets SIGXFSZ to be ignored for the whole process, with an empty signal mask.
 */
#include "app/StopSignals.h"

#include <signal.h>

namespace qm {

void InstallProcessSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace qm
