#pragma once
// Long work off the window thread while the window keeps answering: the
// work runs on a worker thread and the caller's window events are processed
// until it ends. Errors of the work are raised again on the caller's thread.
#include <functional>

namespace qm {

void RunKeepingWindowAlive(const std::function<void()>& work);

// Processes pending window events when at least intervalMs passed since the
// last call (0: every call). For fills of long lists on the window thread.
class TEventPump {
 public:
  explicit TEventPump(int intervalMs = 30);
  void operator()();
  // Test hook: every pump of the process uses this interval when >= 0.
  static void SetIntervalOverride(int intervalMs);
  int Turns() const { return turns_; }

 private:
  int interval_;
  bool started_ = false;
  long long last_ = 0;
  int turns_ = 0;
};

}  // namespace qm
