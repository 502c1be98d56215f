/*
 * Finds the host by walking from widget up through its parents to the nearest conversion wizard.
 */
#include "wizard/WizardHost.h"

#include "wizard/ConvertWizard.h"

namespace qm {

TWizardHost* WizardHostOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (auto* wizard = qobject_cast<const TConvertWizard*>(w)) return wizard->Host();
  return nullptr;
}

}  // namespace qm
