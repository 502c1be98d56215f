/*
 * Builds and runs the conversion wizards. DefaultWizardParts fills one table of package and
 * controller creators on first use. NewConvertWizard picks the wizard class from the conversion
 * type and builds it with that table and the shared session factory. RunConvertWizard and
 * RunConvertWizardForFile create, host and start a wizard inside RunGuarded, which shows any
 * exception instead of opening the wizard, and otherwise run it modally.
 */
#include "wizard/Wizards.h"

#include "log/Log.h"
#include "session/Messages.h"
#include "session/SessionObjectFactory.h"
#include "wizard/Dialogs.h"
#include "wizard/QtText.h"
#include "wizard/ExecutePart.h"
#include "wizard/ItemMapParts.h"
#include "wizard/TableParts.h"

namespace qm {

const TWizardParts& DefaultWizardParts() {
  // A function-local static: the table is built once, on the first call, and every wizard after
  // that shares it.
  static const TWizardParts parts = [] {
    TWizardParts p;
    // Registers a package whose creator ignores the identifier's arguments. Several names map to
    // another class: the N-item source and destination sets use the schema choice and schema
    // contain packages, and both the null item map and the part names give an empty package.
    auto package = [&p](const char* name, auto make) {
      p.RegisterPackage(name, [make](const TWizardPartId&) -> std::unique_ptr<TUIPackage> { return make(); });
    };
    p.RegisterPackage("TShowDataSourceUIPackage", [](const TWizardPartId& id) -> std::unique_ptr<TUIPackage> {
      // The first argument picks the inner part: "Query_Origin" gives the query part, and any
      // other argument or none gives the table part.
      if (!id.Args.empty() && id.Args[0] == "Query_Origin")
        return std::make_unique<TShowDataSourceUIPackage>(std::make_unique<TSourceQueryUIPackage>());
      return std::make_unique<TShowDataSourceUIPackage>(std::make_unique<TTableSourceUIPackage>());
    });
    package("TNItemSourceSetUIPackage", [] { return std::make_unique<TSchemaChoiceUIPackage>(); });
    package("TNItemConvertExecuteUIPackage", [] { return std::make_unique<TNItemConvertExecuteUIPackage>(); });
    package("TNItemDestSetUIPackage", [] { return std::make_unique<TSchemaContainUIPackage>(); });
    package("TItemMapUIPackage", [] { return std::make_unique<TItemMapUIPackage>(); });
    package("TTableSourceUIPackage", [] { return std::make_unique<TTableSourceUIPackage>(); });
    package("TTableDestUIPackage", [] { return std::make_unique<TTableDestUIPackage>(); });
    package("TNullItemMapUIPackage", [] { return std::make_unique<TPartUIPackage>(); });
    package("TPartUIPackage", [] { return std::make_unique<TPartUIPackage>(); });
    package("TFieldMapUIPackage", [] { return std::make_unique<TFieldMapUIPackage>(); });
    package("TGridPreviewUIPackage", [] { return std::make_unique<TGridPreviewUIPackage>(); });
    package("TConvertRowsSelectUIPackage", [] { return std::make_unique<TConvertRowsSelectUIPackage>(); });
    package("TConvertMiscUIPackage", [] { return std::make_unique<TConvertMiscUIPackage>(); });
    package("TConvertExecuteUIPackage", [] { return std::make_unique<TConvertExecuteUIPackage>(); });

    // Unlike package creators, controller creators receive the identifier, though only the
    // single-item source set reads its arguments.
    auto controller = [&p](const char* name, auto make) {
      p.RegisterController(name, [make](const TWizardPartId& id) -> std::unique_ptr<TDataConvertController> {
        return make(id);
      });
    };
    controller("T1ItemSourceSetController", [](const TWizardPartId& id) {
      // Passes the first argument, or an empty string when there are no arguments.
      return std::make_unique<T1ItemSourceSetController>(id.Args.empty() ? "" : id.Args[0]);
    });
    controller("T1ItemDestSetController", [](const TWizardPartId&) { return std::make_unique<T1ItemDestSetController>(); });
    // The null item map, null preview and null field map names all give a controller that does
    // nothing.
    controller("TNullItemMapController", [](const TWizardPartId&) { return std::make_unique<TNullController>(); });
    controller("TNullPreviewController", [](const TWizardPartId&) { return std::make_unique<TNullController>(); });
    controller("TTableFieldMapController", [](const TWizardPartId&) { return std::make_unique<TTableFieldMapController>(); });
    controller("TGridPreviewController", [](const TWizardPartId&) { return std::make_unique<TGridPreviewController>(); });
    controller("TConvertRowsSelectController",
               [](const TWizardPartId&) { return std::make_unique<TConvertRowsSelectController>(); });
    controller("TConvertMiscController", [](const TWizardPartId&) { return std::make_unique<TConvertMiscController>(); });
    controller("TNItemSourceSetController", [](const TWizardPartId&) { return std::make_unique<TNItemSourceSetController>(); });
    // Both execute names make the same wizard controller class; the N-item one passes true.
    controller("TNItemConvertSessionExecuteController",
               [](const TWizardPartId&) { return std::make_unique<TWizardExecuteController>(true); });
    controller("TNItemDestSetController", [](const TWizardPartId&) { return std::make_unique<TNItemDestSetController>(); });
    controller("TNToNItemMapController", [](const TWizardPartId&) { return std::make_unique<TNToNItemMapController>(); });
    controller("TNullFieldMapController", [](const TWizardPartId&) { return std::make_unique<TNullController>(); });
    controller("TConvertSessionExecuteController",
               [](const TWizardPartId&) { return std::make_unique<TWizardExecuteController>(); });
    return p;
  }();
  return parts;
}

const TConvertSessionObjectFactory& WizardSessionFactory() {
  static const TDBToDBSessionObjectFactory factory;
  return factory;
}

std::unique_ptr<TConvertWizard> NewConvertWizard(const std::string& convertType, const TSessionSides& sides,
                                                 QWidget* parent) {
  // Parses the type name; the type's Is1To1, IsNToN and IsNTo1 checks, tried in that order, choose
  // the wizard class.
  auto type = TConvertTypeOptions::FromConvertType(convertType);
  std::unique_ptr<TConvertWizard> wizard;
  if (type->Is1To1())
    wizard = std::make_unique<T1To1Wizard>(std::move(type), WizardSessionFactory(), DefaultWizardParts(), sides, parent);
  else if (type->IsNToN())
    wizard = std::make_unique<TNToNWizard>(std::move(type), WizardSessionFactory(), DefaultWizardParts(), sides, parent);
  else if (type->IsNTo1())
    wizard = std::make_unique<TNTo1Wizard>(std::move(type), WizardSessionFactory(), DefaultWizardParts(), sides, parent);
  // A type that matches none of the three leaves wizard null, and nothing is built.
  if (!wizard) return nullptr;
  wizard->Build();
  return wizard;
}

namespace {

// A wizard that cannot be built or loaded does not open: its error is shown.
void RunGuarded(QWidget* parent, const std::function<std::unique_ptr<TConvertWizard>()>& make) {
  // Declared outside the try so that exec runs after the handler: an exception thrown during exec
  // itself is not caught here.
  std::unique_ptr<TConvertWizard> wizard;
  try {
    wizard = make();
  } catch (const std::exception& e) {
    // The error goes both to the log and to a message box over parent.
    GlobalLogger().Error(e.what());
    Dialogs().Message(parent, ToQString(e.what()), TMessageKind::Error);
    return;
  }
  // A null wizard, from a type with no wizard class, returns silently.
  if (wizard) wizard->exec();
}

}  // namespace

void RunConvertWizard(QWidget* parent, const std::string& convertType, const TSessionSides& sides,
                      TWizardHost* host) {
  // Construction, Build and Start all run under the guard.
  RunGuarded(parent, [&] {
    auto wizard = NewConvertWizard(convertType, sides, parent);
    if (!wizard) return wizard;
    // The host is given before Start, so Start already runs with it; a null host is passed on as
    // is.
    wizard->SetHost(host);
    wizard->Start();
    return wizard;
  });
}

void RunConvertWizardForFile(QWidget* parent, const std::string& sessionFile, const TSessionSides& sides,
                             TWizardHost* host) {
  RunGuarded(parent, [&]() -> std::unique_ptr<TConvertWizard> {
    // The type is read from the session file itself; a null result raises the cannot-load error,
    // and nothing opens.
    auto type = TConvertTypeOptions::FromSessionFile(sessionFile);
    if (!type) throw Exception(msg::kCanNotLoadSession);
    auto wizard = NewConvertWizard(type->ConvertType, sides, parent);
    if (!wizard) return nullptr;
    wizard->SetHost(host);
    wizard->Start();
    // The file is loaded only after Start; a load error reaches RunGuarded, and the wizard is not
    // shown.
    wizard->LoadFile(sessionFile);
    return wizard;
  });
}

}  // namespace qm
