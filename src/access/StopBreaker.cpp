/*
 * Runs the breaker's watcher thread. The constructor starts it only when there are connections and
 * a stop callback. Watch polls under mutex_ every 50 ms, and the destructor sets end_ and wakes it
 * before joining.
 */
#include "access/StopBreaker.h"

#include <chrono>
#include <optional>

#include "access/UniConnection.h"

namespace qm {

TStopBreaker::TStopBreaker(std::vector<TUniConnection*> connections, std::function<bool()> stopRequested,
                           int graceMs)
    : connections_(std::move(connections)), stopRequested_(std::move(stopRequested)), graceMs_(graceMs) {
  if (!connections_.empty() && stopRequested_) thread_ = std::thread([this] { Watch(); });
}

TStopBreaker::~TStopBreaker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    end_ = true;
  }
  ended_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TStopBreaker::Watch() {
  using Clock = std::chrono::steady_clock;
  // The time a stop was first seen; once it is set, stopRequested_ is not asked again.
  std::optional<Clock::time_point> seen;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!end_) {
    ended_.wait_for(lock, std::chrono::milliseconds(50));
    if (end_) break;
    if (!seen) {
      if (stopRequested_()) seen = Clock::now();
      continue;
    }
    // The grace is counted from the poll that saw the stop. With graceMs 500, a stop seen at t
    // breaks at the first poll at or after t+500 ms.
    if (Clock::now() - *seen < std::chrono::milliseconds(graceMs_)) continue;
    // Interrupt is safe from another thread; a connection with nothing
    // running ignores it.
    for (TUniConnection* c : connections_) c->Interrupt();
    broke_ = true;
    break;
  }
}

}  // namespace qm
