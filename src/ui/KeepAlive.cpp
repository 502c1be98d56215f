#include "ui/KeepAlive.h"

#include "ui/UiMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include "log/Log.h"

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

void RunKeepingWindowAlive(const std::function<void()>& work) { RunKeepingWindowAlive(work, {}); }

void RunKeepingWindowAlive(const std::function<void()>& work, const std::function<void()>& stop) {
  std::exception_ptr error;
  std::atomic<bool> done{false};
  QEventLoop loop;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
    // Queued: the loop quits on the window thread, even when the work ended
    // before the loop started.
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  loop.exec();
  if (!done) {
    // The event processing ended first (the application quits): the work
    // is asked to stop, and its calls to the window thread are still served
    // while it winds down.
    // Asked again now and then: a first request can come before the work
    // reached the call it is meant to stop.
    for (int turn = 0; !done; ++turn) {
      if (stop && turn % 40 == 0) {
        try {
          stop();
        } catch (const std::exception& e) {
          GlobalLogger().Error(uimsg::kStopRequestFailed + std::string(e.what()));
        }
      }
      QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  worker.join();
  if (error) std::rethrow_exception(error);
}

void RunOnWindowThread(const std::function<void()>& fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    fn();
    return;
  }
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      app,
      [&] {
        try {
          fn();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}

class TInputFence::TFilter : public QObject {
 public:
  TFilter(QWidget* window, QWidget* closable) : window_(window), closable_(closable) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::Drop:
      case QEvent::Close:
        break;
      default:
        return false;
    }
    if (!watched->isWidgetType() && event->type() != QEvent::Shortcut) return false;
    if (event->type() == QEvent::Close) {
      // Only windows and dialogs are refused; popups and tips close.
      const Qt::WindowType type = static_cast<QWidget*>(watched)->windowType();
      if (type != Qt::Window && type != Qt::Dialog && type != Qt::SubWindow) return false;
      if (closable_ && watched == closable_) return false;
    }
    // Inside the window (its dialogs included: the parent chain crosses
    // windows, unlike isAncestorOf).
    for (QObject* o = watched; o; o = o->parent())
      if (o == window_) return false;
    event->ignore();
    return true;
  }

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> closable_;
};

TInputFence::TInputFence(QWidget* window, QWidget* closable)
    : filter_(std::make_unique<TFilter>(window, closable)) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(filter_.get());
}

TInputFence::~TInputFence() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(filter_.get());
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
