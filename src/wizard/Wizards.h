#pragma once
// What the main window calls: a conversion wizard for a conversion type name
// ("TableToTable", "QueryToTable", "TableSetToTable", "TableSetToTableSet"),
// new or from a session file, on the sides logged on.
#include <QWidget>
#include <memory>
#include <string>

#include "wizard/ConvertWizard.h"

namespace qm {

// This product's wizard parts (packages and controllers by class name).
const TWizardParts& DefaultWizardParts();
// This product's session object factory.
const TConvertSessionObjectFactory& WizardSessionFactory();

// The wizard of a conversion type, built; nullptr for a type without one.
std::unique_ptr<TConvertWizard> NewConvertWizard(const std::string& convertType, const TSessionSides& sides,
                                                 QWidget* parent = nullptr);

// Runs a new wizard modally (its first page) on sides, with host for what
// its pages need of the main window. Returns when it closes. A wizard that
// cannot be built or loaded does not open; the error is shown.
void RunConvertWizard(QWidget* parent, const std::string& convertType, const TSessionSides& sides,
                      TWizardHost* host = nullptr);
// Runs the wizard of a session file modally, starting on its summary page.
void RunConvertWizardForFile(QWidget* parent, const std::string& sessionFile, const TSessionSides& sides,
                             TWizardHost* host = nullptr);

}  // namespace qm
