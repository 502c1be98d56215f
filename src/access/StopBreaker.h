#pragma once
// Breaks the calls of connections that cannot call back during a statement
// (Oracle) when a stop is asked for: while a TStopBreaker lives, a thread of
// its own asks stopRequested every 50 ms; once it answers true and graceMs
// have passed without the breaker being ended (a run that yields rows stops
// at its next row boundary before that), each connection's running call is
// ended through Interrupt, once. The call then fails with the engine's
// message and the run, which sees the same stop, ends the item "stopped".
// stopRequested is called from that thread: it must be safe there.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qm {

class TUniConnection;

class TStopBreaker {
 public:
  TStopBreaker(std::vector<TUniConnection*> connections, std::function<bool()> stopRequested, int graceMs = 500);
  // Ends the thread (and with it any break not yet made) and waits for it.
  ~TStopBreaker();
  TStopBreaker(const TStopBreaker&) = delete;
  TStopBreaker& operator=(const TStopBreaker&) = delete;

  // True once the connections' calls were broken.
  bool Broke() const { return broke_; }

 private:
  void Watch();

  std::vector<TUniConnection*> connections_;
  std::function<bool()> stopRequested_;
  int graceMs_;
  std::atomic<bool> broke_{false};
  std::mutex mutex_;
  std::condition_variable ended_;
  bool end_ = false;
  std::thread thread_;
};

}  // namespace qm
