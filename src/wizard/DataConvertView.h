#pragma once
// TDataConvertView: the base of the wizard's views. A view wraps the controls
// of one part, connects their user-action signals (activated, textEdited,
// clicked: signals that code setting a value does not emit) and can mute
// them while its controller copies options into the controls.
#include <QObject>
#include <functional>
#include <type_traits>

#include "wizard/Dialogs.h"

namespace qm {

class TDataConvertView {
 public:
  virtual ~TDataConvertView() = default;
  virtual bool ViewIsValid() { return true; }

  // Connects signal of control to handler; the handler is skipped while the
  // view is muted. The connection ends with the view or the control.
  template <typename Sender, typename Signal, typename Handler>
  void Register(Sender* control, Signal signal, Handler handler) {
    if (!control) return;
    QObject::connect(control, signal, &context_, [this, control, handler](auto&&... args) {
      if (muted_ != 0) return;
      // What the user's action starts may fail (a query that does not
      // parse, a table that went away): said on the page.
      RunShowingError(control->window(), [&] {
        if constexpr (std::is_invocable_v<Handler, decltype(args)...>)
          handler(args...);
        else
          handler();  // a handler that takes none of the signal's arguments
      });
    });
  }

  void MuteEvents() { ++muted_; }
  void UnmuteEvents() {
    if (muted_ > 0) --muted_;
  }
  bool Muted() const { return muted_ > 0; }
  // Fires OnChange unless muted.
  void FireChange() {
    if (OnChange && muted_ == 0) OnChange();
  }

  // Mutes a view (null: nothing) for the guard's lifetime.
  class TMute {
   public:
    explicit TMute(TDataConvertView* view) : view_(view) {
      if (view_) view_->MuteEvents();
    }
    ~TMute() {
      if (view_) view_->UnmuteEvents();
    }
    TMute(const TMute&) = delete;
    TMute& operator=(const TMute&) = delete;

   private:
    TDataConvertView* view_;
  };

  std::function<void()> OnChange;

 private:
  int muted_ = 0;
  QObject context_;
};

}  // namespace qm
