/*
 * Looks identifiers up by class name in the registered creator tables. An empty identifier yields
 * a controller or package that does nothing; an unknown name raises an error naming it.
 */
#include "wizard/WizardParts.h"

namespace qm {

std::unique_ptr<TDataConvertController> TWizardParts::NewController(const TWizardPartId& id) const {
  if (id.Empty()) return std::make_unique<TNullController>();
  auto it = controllers_.find(id.ClassName);
  if (it == controllers_.end()) throw Exception(wmsg::UnknownWizardPart(id.ClassName));
  // The creator receives the whole identifier, so it can read the arguments.
  return it->second(id);
}

std::unique_ptr<TUIPackage> TWizardParts::NewPackage(const TWizardPartId& id) const {
  if (id.Empty()) return std::make_unique<TPartUIPackage>();
  auto it = packages_.find(id.ClassName);
  if (it == packages_.end()) throw Exception(wmsg::UnknownWizardPart(id.ClassName));
  return it->second(id);
}

}  // namespace qm
