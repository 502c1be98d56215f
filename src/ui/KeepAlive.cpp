#include "ui/KeepAlive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <atomic>
#include <exception>
#include <thread>

namespace qm {
namespace {
std::atomic<int> g_intervalOverride{-1};

long long NowMs() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}
}  // namespace

void RunKeepingWindowAlive(const std::function<void()>& work) {
  std::exception_ptr error;
  QEventLoop loop;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    // Queued: the loop quits on the window thread, even when the work ended
    // before the loop started.
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  if (error) std::rethrow_exception(error);
}

TEventPump::TEventPump(int intervalMs) : interval_(intervalMs) {}

void TEventPump::SetIntervalOverride(int intervalMs) { g_intervalOverride = intervalMs; }

void TEventPump::operator()() {
  const int overrideMs = g_intervalOverride.load();
  const int interval = overrideMs >= 0 ? overrideMs : interval_;
  const long long now = NowMs();
  if (!started_) {
    started_ = true;
    last_ = now;
    if (interval > 0) return;
  }
  if (now - last_ < interval) return;
  QCoreApplication::processEvents();
  last_ = NowMs();
  ++turns_;
}

}  // namespace qm
