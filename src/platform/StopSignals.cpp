#include "platform/StopSignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace qm {
namespace {

// Read by every thread of a run (items run at once), written by the
// handler: a lock-free atomic, which a signal handler may use.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnStopSignal(int signal) {
  int none = 0;
  if (g_stopSignal.compare_exchange_strong(none, signal)) return;
  // The second signal: only async-signal-safe calls from here on.
  static const char kText[] = "quernmill: stopped at once by a second signal; the open block is not committed\n";
  ssize_t ignored = ::write(STDERR_FILENO, kText, sizeof kText - 1);
  (void)ignored;
  ::_exit(128 + signal);
}

}  // namespace

void InstallProcessSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);

  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop.sa_mask, s);
  stop.sa_flags = SA_RESTART;  // reads and writes in progress go on
  for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &stop, nullptr);
}

int StopSignal() { return g_stopSignal.load(); }

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signal);
  }
}

void ResetStopSignal() { g_stopSignal = 0; }

}  // namespace qm
