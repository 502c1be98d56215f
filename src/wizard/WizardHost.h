#pragma once
// What the wizards need of the main window: the SQL window in its modal
// pre-filled mode, the create-table dialog and the data windows. The main
// window implements it and hands it to each wizard it opens; tests give
// stand-ins. Without a host the buttons that need one do nothing.
#include <string>

class QWidget;

namespace qm {

class TSourceOptions;

class TWizardHost {
 public:
  virtual ~TWizardHost() = default;
  // Lets the user edit sql in the source SQL window; false when cancelled.
  virtual bool EditQuery(QWidget* parent, std::string& sql) = 0;
  // The create-target-table dialog for schema and the current source; the
  // created table's name, or "" when none was created.
  virtual std::string CreateTable(QWidget* parent, const std::string& schema, TSourceOptions& source) = 0;
  // Runs sql in a modal SQL window on the target (View) or the source.
  virtual void ShowTargetData(QWidget* parent, const std::string& sql) = 0;
  virtual void ShowSourceData(QWidget* parent, const std::string& sql) = 0;
};

// The host of the wizard that shows widget (null: none, or not in a wizard).
TWizardHost* WizardHostOf(const QWidget* widget);

}  // namespace qm
