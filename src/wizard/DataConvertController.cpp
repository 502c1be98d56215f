/*
 * Holds the shared behaviour of wizard controllers: InitUI keeps a UI package and lets CreateView
 * build a view, whose changes save the controller's own options and then notify. Loading, saving
 * and validation then walk the tree of sub-controllers. Loading runs own options first, with the
 * view muted, and then the subs. Saving runs the subs first and then own options. Both log a
 * failure with the class name and rethrow it as a single session-level error.
 */
#include "wizard/DataConvertController.h"

#include "log/Exception.h"
#include "log/Log.h"
#include "session/DataConvertModel.h"
#include "session/Messages.h"
#include "wizard/Messages.h"

namespace qm {

TDataConvertController::~TDataConvertController() = default;

void TDataConvertController::InitUI(TUIPackage* package) {
  package_ = package;
  CreateView();
  // There is a view only if the CreateView override called SetView; with no view, nothing is
  // wired.
  if (view_) view_->OnChange = [this] { ViewChanged(); };
  InitUIForSubControllers();
}

void TDataConvertController::InitUIForSubControllers() {
  // The base version accepts only a controller without sub-controllers. A class that adds subs
  // must override this to hand them their parts, or InitUI throws.
  if (!subs_.empty()) throw Exception(wmsg::ShouldInheritInitUI(ClassName()));
}

void TDataConvertController::LoadSessionOptions() {
  try {
    {
      // The guard ends before the subs load. Any FireChange from this view while its own options
      // are copied in therefore never reaches ViewChanged or SaveOwnOptions.
      TDataConvertView::TMute mute(view_.get());
      LoadOwnOptions();
    }
    for (auto& sub : subs_) sub->LoadSessionOptions();
  } catch (const std::exception& e) {
    GlobalLogger().Error(wmsg::LoadFailed(ClassName(), e.what()));
    throw Exception(msg::kCanNotLoadSession);
  }
}

void TDataConvertController::SaveSessionOptions() {
  try {
    for (auto& sub : subs_) sub->SaveSessionOptions();
    SaveOwnOptions();
  } catch (const std::exception& e) {
    GlobalLogger().Error(wmsg::SaveFailed(ClassName(), e.what()));
    throw Exception(msg::kCanNotSaveSession);
  }
}

bool TDataConvertController::IsValid() {
  if (view_ && !view_->ViewIsValid()) return false;
  if (!CheckOwn()) return false;
  for (auto& sub : subs_)
    if (!sub->IsValid()) return false;
  return true;
}

void TDataConvertController::Notify() {
  // With no listener, nothing happens, not even the options' Refresh.
  if (!OnChange) return;
  if (Options) Options->Refresh();
  OnChange();
}

void TDataConvertController::SaveAndNotify() {
  SaveSessionOptions();
  Notify();
}

void TDataConvertController::ViewChanged() {
  SaveOwnOptions();
  Notify();
}

TDataConvertController* TDataConvertController::AddSubController(std::unique_ptr<TDataConvertController> sub) {
  subs_.push_back(std::move(sub));
  return subs_.back().get();
}

}  // namespace qm
