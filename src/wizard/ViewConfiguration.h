#pragma once
// The UI package of a whole wizard and the view configuration that creates
// the controllers of a session, gives each its options and its part of the
// package, and passes changes between them.
#include <memory>
#include <vector>

#include "session/SessionSaver.h"
#include "wizard/WizardParts.h"

namespace qm {

class TConvertSession;

class TConvertUIPackage : public TUIPackage {
 public:
  // Builds the parts of the session's kind through the factory's identifiers.
  TConvertUIPackage(const TConvertTypeOptions& type, const TConvertSessionObjectFactory& factory,
                    const TWizardParts& parts);
  // Every part is bound to its own page by the wizard.
  void BindControls(QWidget*) override {}

  std::unique_ptr<TUIPackage> SourceArea, DestArea, ItemMap, FieldMap, Preview, RowsSelect, Misc, Execute;
};

class TConvertSessionViewConfiguration : public TConvertSessionFormMapper {
 public:
  TConvertSessionViewConfiguration(TConvertSession& session, TConvertUIPackage& package, const TWizardParts& parts);
  ~TConvertSessionViewConfiguration() override;

  void LoadAll() override;
  void SaveAll() override;
  bool ValidateAll() override;

  TConvertSession& Session() { return session_; }
  TConvertSessionSaveLoadAgent& Agent() { return agent_; }

  TDataConvertController* SourceSet = nullptr;
  TDataConvertController* DestSet = nullptr;
  TDataConvertController* ItemMap = nullptr;
  TDataConvertController* FieldMap = nullptr;
  TDataConvertController* Preview = nullptr;
  TDataConvertController* RowsSelect = nullptr;
  TDataConvertController* Execute = nullptr;
  TDataConvertController* Misc = nullptr;

 private:
  TConvertSession& session_;
  TConvertSessionSaveLoadAgent agent_;
  // All eight, in creation order.
  std::vector<std::unique_ptr<TDataConvertController>> controllers_;
  TDataConvertController* Add(std::unique_ptr<TDataConvertController> c);
};

}  // namespace qm
