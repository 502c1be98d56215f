#pragma once
// TDataConvertController: copies between a view and one options object,
// validates, and tells others when something changed. Controllers may own
// sub-controllers; the virtual operations below keep their order of calls:
// save own options, load own options, create the view, hand the package's
// parts to sub-controllers, check own state.
#include <functional>
#include <memory>
#include <vector>

#include "base/ClassName.h"
#include "wizard/DataConvertView.h"

namespace qm {

class TUIPackage;
class TDataConvertModel;
class TConvertSession;
class TSourceSetOptions;
class TSourceOptions;
class TDestOptions;

class TDataConvertController {
 public:
  // The class's own name, as logs and messages show it.
  virtual std::string ClassName() const = 0;
  virtual ~TDataConvertController();

  virtual void SetOptions(TDataConvertModel* options) { Options = options; }
  // The parts some controllers need besides their options.
  virtual void SetSourceSetOptions(TSourceSetOptions*) {}
  virtual void SetItemOptions(TSourceOptions*, TDestOptions*) {}
  virtual void SetSession(TConvertSession*) {}
  // What the view configuration passes on: the source, the target or the
  // field mapping changed elsewhere.
  virtual void SourceChanged() {}
  virtual void TargetChanged() {}
  virtual void FieldsChanged() {}
  // After a run (the item map shows the tables the run created).
  virtual void AfterRun() {}

  // Keeps the package, creates the view (its changes save and notify), then
  // hands the package's parts to the sub-controllers.
  void InitUI(TUIPackage* package);
  // Own options (with the view muted), then each sub-controller's. Errors
  // are logged with the class name and raised as "Can not load session".
  void LoadSessionOptions();
  // Sub-controllers first, then own options; errors as "Can not save session".
  void SaveSessionOptions();
  // The view's and own checks, then each sub-controller's; stops at the first
  // that fails.
  bool IsValid();
  // When OnChange is set: refreshes the options, then fires OnChange.
  void Notify();
  void SaveAndNotify();

  TDataConvertView* View() const { return view_.get(); }
  TUIPackage* UIPackage() const { return package_; }

  std::function<void()> OnChange;
  TDataConvertModel* Options = nullptr;  // not owned

 protected:
  virtual void SaveOwnOptions() {}
  virtual void LoadOwnOptions() {}
  virtual void CreateView() {}
  virtual void InitUIForSubControllers();
  virtual bool CheckOwn() { return true; }

  // The view's change: save own options, then notify.
  void ViewChanged();
  void SetView(std::unique_ptr<TDataConvertView> view) { view_ = std::move(view); }
  TDataConvertController* AddSubController(std::unique_ptr<TDataConvertController> sub);
  const std::vector<std::unique_ptr<TDataConvertController>>& SubControllers() const { return subs_; }

 private:
  TUIPackage* package_ = nullptr;
  std::unique_ptr<TDataConvertView> view_;
  std::vector<std::unique_ptr<TDataConvertController>> subs_;
};

}  // namespace qm
