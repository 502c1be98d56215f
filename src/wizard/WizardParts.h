#pragma once
// Turns the session object factory's wizard part identifiers (class name and
// arguments) into UI packages and controllers. The wizards use the default
// table of this product's parts; tests may build their own.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "session/SessionObjectFactory.h"
#include "wizard/DataConvertController.h"
#include "wizard/UIPackage.h"

namespace qm {

class TWizardParts {
 public:
  using TControllerCreator = std::function<std::unique_ptr<TDataConvertController>(const TWizardPartId&)>;
  using TPackageCreator = std::function<std::unique_ptr<TUIPackage>(const TWizardPartId&)>;

  void RegisterController(const std::string& className, TControllerCreator creator) {
    controllers_[className] = std::move(creator);
  }
  void RegisterPackage(const std::string& className, TPackageCreator creator) {
    packages_[className] = std::move(creator);
  }
  // Raise "Unknown wizard part: " + the class name for an unregistered name;
  // an empty identifier gives a controller or package that does nothing.
  std::unique_ptr<TDataConvertController> NewController(const TWizardPartId& id) const;
  std::unique_ptr<TUIPackage> NewPackage(const TWizardPartId& id) const;

 private:
  std::map<std::string, TControllerCreator> controllers_;
  std::map<std::string, TPackageCreator> packages_;
};

// A controller without a view or options (kinds that have no such part).
class TNullController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TNullController)
};

}  // namespace qm
