#pragma once
// Long work off the window thread while the window keeps answering: the
// work runs on a worker thread and the caller's window events are processed
// until it ends. Errors of the work are raised again on the caller's thread.
//
// The worker is always joined, never detached: it uses objects of the
// caller (a connection) that must not outlive it. When the window's event
// processing ends before the work (the application quits), stop is called
// on the window thread, so that the join waits only as long as the work
// takes to stop (for a database call: Interrupt of its connection).
#include <functional>
#include <memory>

class QWidget;

namespace qm {

void RunKeepingWindowAlive(const std::function<void()>& work);
void RunKeepingWindowAlive(const std::function<void()>& work, const std::function<void()>& stop);

// From the work of RunKeepingWindowAlive: runs fn on the window thread and
// waits for it (the worker does nothing meanwhile); an error of fn is raised
// again on the worker. For steps of the work that touch widgets.
void RunOnWindowThread(const std::function<void()>& fn);

// While it lives, user input (mouse, keys, shortcuts, wheel, window close)
// reaches only window, its children and the dialogs they open; other
// windows answer (paint, timers) but take no commands. A window whose
// worker uses a connection holds one, so that nothing else starts work on
// that connection from the window thread meanwhile (trees, other SQL
// windows, logoff, closing the program).
//
// closable, when given, still takes a window close: the main window, whose
// close stops the running work first and closes once it has ended.
class TInputFence {
 public:
  explicit TInputFence(QWidget* window, QWidget* closable = nullptr);
  ~TInputFence();
  TInputFence(const TInputFence&) = delete;
  TInputFence& operator=(const TInputFence&) = delete;

 private:
  class TFilter;
  std::unique_ptr<TFilter> filter_;
};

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
