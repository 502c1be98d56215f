/*
 * Builds the eight wizard parts of one conversion session and wires them together.
 * TConvertUIPackage asks the session object factory for each part's identifier, and TWizardParts
 * turns that identifier into a UI package; the rows-select and misc parts use fixed identifiers.
 * TConvertSessionViewConfiguration does the same for controllers and keeps them in creation order.
 * It links their change callbacks, hands each controller its session options, then gives each the
 * matching package through InitUI. LoadAll, SaveAll and ValidateAll walk the controllers in that
 * same order.
 */
#include "wizard/ViewConfiguration.h"

#include "session/ConvertSession.h"
#include "session/ItemMapOptions.h"
#include "wizard/TableParts.h"

namespace qm {

// Each factory call yields an identifier for the session's kind, and NewPackage turns an empty
// identifier into a package without controls.
TConvertUIPackage::TConvertUIPackage(const TConvertTypeOptions& t, const TConvertSessionObjectFactory& f,
                                     const TWizardParts& parts) {
  SourceArea = parts.NewPackage(f.NewSourceAreaUIPackage(t));
  DestArea = parts.NewPackage(f.NewDestAreaUIPackage(t));
  ItemMap = parts.NewPackage(f.NewItemMapUIPackage(t));
  FieldMap = parts.NewPackage(f.NewFieldMapUIPackage(t));
  Preview = parts.NewPackage(f.NewPreviewUIPackage(t));
  // Rows select and misc use the same identifier, with no arguments, for every kind.
  RowsSelect = parts.NewPackage({"TConvertRowsSelectUIPackage", {}});
  Execute = parts.NewPackage(f.NewExecuteUIPackage(t));
  Misc = parts.NewPackage({"TConvertMiscUIPackage", {}});
}

TConvertSessionViewConfiguration::TConvertSessionViewConfiguration(TConvertSession& session,
                                                                   TConvertUIPackage& package,
                                                                   const TWizardParts& parts)
    : session_(session), agent_(session, *this) {
  const TConvertTypeOptions& t = *session.ConvertTypeOptions;
  const TConvertSessionObjectFactory& f = session.Factory();
  // Add keeps ownership in controllers_ and returns the raw pointer stored in the public field, so
  // each field stays valid as long as this object does.
  SourceSet = Add(parts.NewController(f.NewSourceSetController(t)));
  DestSet = Add(parts.NewController(f.NewDestSetController(t)));
  ItemMap = Add(parts.NewController(f.NewItemMapController(t)));
  FieldMap = Add(parts.NewController(f.NewFieldMapController(t)));
  Preview = Add(parts.NewController(f.NewPreviewController(t)));
  RowsSelect = Add(parts.NewController({"TConvertRowsSelectController", {}}));
  Execute = Add(parts.NewController(f.NewExcuteController(t)));
  Misc = Add(parts.NewController({"TConvertMiscController", {}}));

  // A source change is passed on to the destination, item map, field map and preview, in that
  // order.
  SourceSet->OnChange = [this] {
    DestSet->SourceChanged();
    ItemMap->SourceChanged();
    FieldMap->SourceChanged();
    Preview->SourceChanged();
  };
  // A destination change reaches only the two maps; the preview is not told directly and hears of
  // field changes only through the field map's OnChange.
  DestSet->OnChange = [this] {
    ItemMap->TargetChanged();
    FieldMap->TargetChanged();
  };
  FieldMap->OnChange = [this] { Preview->FieldsChanged(); };

  // Options are handed out after the callbacks are linked and before any InitUI, so each
  // controller holds its options when its UI is bound.
  SourceSet->SetOptions(session.SourceSetOptions);
  DestSet->SetOptions(session.DestSetOptions);
  DestSet->SetSourceSetOptions(session.SourceSetOptions);
  ItemMap->SetOptions(session.ItemMapOptions);
  // The field map and preview get pointers to the item options of both sides, not the whole set
  // options.
  FieldMap->SetItemOptions(&session.SourceSetOptions->ItemOptions(), &session.DestSetOptions->ItemOptions());
  Preview->SetItemOptions(&session.SourceSetOptions->ItemOptions(), &session.DestSetOptions->ItemOptions());
  RowsSelect->SetOptions(session.RowsSelectOptions);
  Execute->SetSession(&session);
  Misc->SetOptions(session.MiscOptions);
  // Only a real misc controller is asked to show jobs; it shows them exactly when the session's
  // item map options are N-to-N ones.
  if (auto* misc = dynamic_cast<TConvertMiscController*>(Misc))
    misc->ShowJobs(dynamic_cast<TNToNItemMapOptions*>(session.ItemMapOptions) != nullptr);

  // Each controller gets its own part of the package; the package keeps ownership of it.
  SourceSet->InitUI(package.SourceArea.get());
  DestSet->InitUI(package.DestArea.get());
  ItemMap->InitUI(package.ItemMap.get());
  FieldMap->InitUI(package.FieldMap.get());
  Preview->InitUI(package.Preview.get());
  RowsSelect->InitUI(package.RowsSelect.get());
  Execute->InitUI(package.Execute.get());
  Misc->InitUI(package.Misc.get());
}

TConvertSessionViewConfiguration::~TConvertSessionViewConfiguration() = default;

// The returned pointer survives later push_backs, because the vector moves the unique_ptrs and not
// the controllers they own.
TDataConvertController* TConvertSessionViewConfiguration::Add(std::unique_ptr<TDataConvertController> c) {
  controllers_.push_back(std::move(c));
  return controllers_.back().get();
}

// Runs in creation order: source, destination, item map, field map, preview, rows select, execute,
// misc.
void TConvertSessionViewConfiguration::LoadAll() {
  for (auto& c : controllers_) c->LoadSessionOptions();
}

void TConvertSessionViewConfiguration::SaveAll() {
  for (auto& c : controllers_) c->SaveSessionOptions();
}

// Stops at the first invalid controller, so the controllers after it are not checked.
bool TConvertSessionViewConfiguration::ValidateAll() {
  for (auto& c : controllers_)
    if (!c->IsValid()) return false;
  return true;
}

}  // namespace qm
