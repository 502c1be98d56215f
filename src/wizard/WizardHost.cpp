#include "wizard/WizardHost.h"

namespace qm {
namespace {
TWizardHost* g_host = nullptr;
}
TWizardHost* WizardHost() { return g_host; }
void SetWizardHost(TWizardHost* host) { g_host = host; }
}  // namespace qm
