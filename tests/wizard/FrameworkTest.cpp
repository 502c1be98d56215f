// The wizard framework over small hand-made pages: finding controls by name,
// views that mute their events, controllers' order of calls and the view
// configuration's change wiring.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "log/Log.h"
#include "session/ConvertSession.h"
#include "session/Messages.h"
#include "session/SessionObjectFactory.h"
#include "wizard/DataConvertController.h"
#include "wizard/Messages.h"
#include "wizard/TableParts.h"
#include "wizard/UIPackage.h"
#include "wizard/ViewConfiguration.h"

namespace qm {
namespace {

// Runs f and returns the what() text of a std::exception it throws, or "" when it returns
// normally; other thrown types pass through.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// A hand-made page whose children are parented to it, so the page deletes them; they carry names
// the wizard's own controls use.
struct Page {
  Page() {
    page.setObjectName("TestPage");
    combo = new QComboBox(&page);
    combo->setObjectName("cbbSourceTable");
    combo->addItems({"a", "b", "c"});
    edit = new QLineEdit(&page);
    edit->setObjectName("edtSql");
    button = new QPushButton(&page);
    button->setObjectName("btnRun");
  }
  QWidget page;
  QComboBox* combo;
  QLineEdit* edit;
  QPushButton* button;
};

// A missing control throws with its name and the page's objectName, and one of another class
// throws "Invalid class typecast". The third argument true makes a missing control give nullptr,
// but a wrong class still throws.
TEST(UIPackage, ControlsAreFoundByNameAndAMissingOrMistypedOneIsReported) {
  Page p;
  EXPECT_EQ(FindControl<QComboBox>(&p.page, "cbbSourceTable"), p.combo);
  EXPECT_EQ(FindControl<QLineEdit>(&p.page, "edtSql"), p.edit);
  EXPECT_EQ(ErrorOf([&] { FindControl<QComboBox>(&p.page, "cbbSourceSchema"); }),
            "Can not find 'cbbSourceSchema' in 'TestPage'");
  EXPECT_EQ(ErrorOf([&] { FindControl<QComboBox>(&p.page, "edtSql"); }), "Invalid class typecast");
  // An optional control may be missing, but not of another class.
  EXPECT_EQ(FindControl<QPushButton>(&p.page, "btnShowSourceTableData", true), nullptr);
  EXPECT_EQ(ErrorOf([&] { FindControl<QPushButton>(&p.page, "edtSql", true); }), "Invalid class typecast");
}

// The table parts take their controls from the generated forms of the
// wizard's pages; a page made otherwise is refused, naming the part's first
// control, even when it holds controls of the same names.
TEST(UIPackage, TablePartsRefuseAPageNotMadeFromTheirForms) {
  Page p;
  struct Case {
    std::function<void(QWidget*)> bind;
    const char* control;
  };
  const Case cases[] = {
      {[](QWidget* w) { TTableSourceUIPackage().BindControls(w); }, "lblSourceSchema"},
      {[](QWidget* w) { TSourceTableUIPackage().BindControls(w); }, "lblSourceTable"},
      {[](QWidget* w) { TSourceQueryUIPackage().BindControls(w); }, "edtSql"},
      {[](QWidget* w) { TTableDestUIPackage().BindControls(w); }, "lblDestSchema"},
      {[](QWidget* w) { TGridPreviewUIPackage().BindControls(w); }, "grdPreview"},
      {[](QWidget* w) { TConvertMiscUIPackage().BindControls(w); }, "edtErrorsToAllow"},
  };
  // Every part must throw, naming its first control. This holds even for the query part, although
  // Page has an edtSql of the expected class.
  for (const Case& c : cases)
    EXPECT_EQ(ErrorOf([&] { c.bind(&p.page); }), std::string("Can not find '") + c.control + "' in 'TestPage'");
}

// Handlers are tied only to signals that setters do not emit, activated and textEdited, so changes
// made by code stay silent.
TEST(DataConvertView, OnlyUserActionsReachTheHandlersAndMutingSilencesThem) {
  Page p;
  TDataConvertView view;
  QStringList seen;
  view.Register(p.combo, &QComboBox::activated, [&](int i) { seen << "combo " + QString::number(i); });
  view.Register(p.edit, &QLineEdit::textEdited, [&](const QString& t) { seen << "edit " + t; });
  view.Register(p.button, &QPushButton::clicked, [&] { seen << "click"; });

  p.combo->setCurrentIndex(2);  // set by code: no event
  p.edit->setText("set by code");
  EXPECT_TRUE(seen.isEmpty());

  // The typed character is appended to the text set by code, so the handler sees "set by codex".
  QTest::keyClicks(p.edit, "x");
  // Emitting activated directly counts as a user's pick.
  emit p.combo->activated(1);
  p.button->click();
  EXPECT_EQ(seen, (QStringList{"edit set by codex", "combo 1", "click"}));

  seen.clear();
  {
    // Guards nest: the view stays muted until the outermost guard ends, so only the click after
    // both is recorded.
    TDataConvertView::TMute outer(&view);
    {
      TDataConvertView::TMute inner(&view);
      p.button->click();
    }
    p.button->click();  // still muted by the outer guard
    EXPECT_TRUE(view.Muted());
  }
  EXPECT_FALSE(view.Muted());
  p.button->click();
  EXPECT_EQ(seen, (QStringList{"click"}));
}

// Records its calls into a shared list, as "name.Operation".
class Recorder : public TDataConvertController {
 public:
  // log is held by reference and shared with every sub-controller Sub creates, so the vector must
  // outlive them all.
  Recorder(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  std::string ClassName() const override { return "T" + name_ + "Controller"; }
  Recorder* Sub(const std::string& name) {
    // AddSubController takes ownership and returns the base pointer; the downcast holds because
    // only Recorders are added here.
    return static_cast<Recorder*>(AddSubController(std::make_unique<Recorder>(name, log_)));
  }
  // Stands for a control's event reaching the view; it needs withView set before InitUI so that a
  // view exists.
  void Fire() { View()->FireChange(); }

  // What CheckOwn returns.
  bool valid = true;
  // When true, InitUIForSubControllers hands the package to each sub-controller itself; when
  // false, it defers to the base version.
  bool passParts = true;
  bool withView = false;
  // When non-empty, LoadOwnOptions throws an Exception with this text after logging.
  std::string failLoad;
  // Set by LoadOwnOptions: whether the view was muted while options were loading.
  bool mutedWhileLoading = false;

 protected:
  void SaveOwnOptions() override { log_.push_back(name_ + ".Save"); }
  void LoadOwnOptions() override {
    log_.push_back(name_ + ".Load");
    mutedWhileLoading = View() && View()->Muted();
    // A change fired during loading must not save or notify; the second controller test checks
    // this through the log.
    if (View()) View()->FireChange();  // what a control's event would do
    if (!failLoad.empty()) throw Exception(failLoad);
  }
  void CreateView() override {
    if (withView) SetView(std::make_unique<TDataConvertView>());
  }
  void InitUIForSubControllers() override {
    if (!passParts) return TDataConvertController::InitUIForSubControllers();
    for (auto& sub : SubControllers()) sub->InitUI(UIPackage());
  }
  bool CheckOwn() override {
    log_.push_back(name_ + ".Check");
    return valid;
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

// A model whose file I/O does nothing and whose IsSame always answers true; only Refresh is
// observed. log must be set before Refresh runs, as it is dereferenced.
class CountingOptions : public TDataConvertModel {
 public:
  QM_CLASS_NAME(CountingOptions)
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool IsSame(const TDataConvertModel&) const override { return true; }
  void Refresh() override { log->push_back("Refresh"); }
  std::vector<std::string>* log = nullptr;
};

// Loading runs the parent before its children, depth first (Top, A, A1, B). Saving runs children
// before parents. Checks run parent first, and a failing parent stops before any child is checked.
TEST(DataConvertController, LoadSaveAndChecksKeepTheirOrder) {
  std::vector<std::string> log;
  Recorder top("Top", log);
  Recorder* a = top.Sub("A");
  a->Sub("A1");
  top.Sub("B")->valid = false;
  TPartUIPackage package;
  // InitUI binds the tree to a package and must come before loading or saving.
  top.InitUI(&package);

  top.LoadSessionOptions();
  EXPECT_EQ(log, (std::vector<std::string>{"Top.Load", "A.Load", "A1.Load", "B.Load"}));
  log.clear();
  top.SaveSessionOptions();
  EXPECT_EQ(log, (std::vector<std::string>{"A1.Save", "A.Save", "B.Save", "Top.Save"}));
  log.clear();
  EXPECT_FALSE(top.IsValid());
  EXPECT_EQ(log, (std::vector<std::string>{"Top.Check", "A.Check", "A1.Check", "B.Check"}));
  log.clear();
  top.valid = false;
  EXPECT_FALSE(top.IsValid());
  EXPECT_EQ(log, (std::vector<std::string>{"Top.Check"}));
}

TEST(DataConvertController, AViewChangeSavesThenRefreshesThenFiresButLoadingDoesNot) {
  std::vector<std::string> log;
  CountingOptions options;
  options.log = &log;
  Recorder c("C", log);
  c.withView = true;
  c.SetOptions(&options);
  TPartUIPackage package;
  c.InitUI(&package);
  c.OnChange = [&] { log.push_back("OnChange"); };

  // A view change saves the controller, refreshes the model, then calls OnChange, in that order.
  c.Fire();
  EXPECT_EQ(log, (std::vector<std::string>{"C.Save", "Refresh", "OnChange"}));
  log.clear();
  // Loading mutes the view, so the FireChange inside LoadOwnOptions leaves only the Load entry.
  c.LoadSessionOptions();
  EXPECT_TRUE(c.mutedWhileLoading);
  EXPECT_EQ(log, (std::vector<std::string>{"C.Load"}));
  log.clear();
  c.SaveAndNotify();
  EXPECT_EQ(log, (std::vector<std::string>{"C.Save", "Refresh", "OnChange"}));

  // Without a listener nothing is refreshed.
  log.clear();
  c.OnChange = nullptr;
  // With no OnChange set, Notify does nothing, not even Refresh.
  c.Notify();
  EXPECT_TRUE(log.empty());
}

TEST(DataConvertController, FailuresAreLoggedWithTheClassAndReportedAsTheSessionsFailure) {
  std::vector<std::string> log;
  Recorder top("Top", log);
  top.Sub("Child")->failLoad = "no such table";
  TPartUIPackage package;
  top.InitUI(&package);
  // Captures error-level log lines; the appender is removed before the checks so a failing
  // assertion cannot leave it installed.
  TMemoryLogAppender memory(llError, 0);
  GlobalLogger().AddAppender(&memory);
  const std::string error = ErrorOf([&] { top.LoadSessionOptions(); });
  GlobalLogger().RemoveAppender(&memory);
  // The child's message is replaced by a generic one for the caller, while the log keeps the
  // class, the operation and the original text.
  EXPECT_EQ(error, "Can not load session");
  EXPECT_NE(memory.GetText().find("Class: TChildController.LoadSessionOptions, no such table"), std::string::npos)
      << memory.GetText();

  // With a sub-controller present, the base InitUIForSubControllers throws naming the class, so a
  // controller with parts must hand them the package itself.
  Recorder lazy("Lazy", log);
  lazy.Sub("Orphan");
  lazy.passParts = false;
  EXPECT_EQ(ErrorOf([&] { lazy.InitUI(&package); }), "Should inherited InitUIForSubControllers for TLazyController");
}

// The view configuration of a table-to-table session over recording parts.
TEST(ViewConfiguration, ChangesFlowFromSourceToTargetToFieldsToPreview) {
  std::vector<std::string> log;
  // A Recorder that also logs the change notifications it receives, under its full class name, and
  // keeps what the configuration hands it.
  struct Part : Recorder {
    using Recorder::Recorder;
    void SourceChanged() override { Log("SourceChanged"); }
    void TargetChanged() override { Log("TargetChanged"); }
    void FieldsChanged() override { Log("FieldsChanged"); }
    void SetItemOptions(TSourceOptions* s, TDestOptions* d) override {
      source = s;
      dest = d;
    }
    void SetSession(TConvertSession* s) override { session = s; }
    void Log(const std::string& what) { log->push_back(ClassName() + "." + what); }
    std::vector<std::string>* log = nullptr;
    TSourceOptions* source = nullptr;
    TDestOptions* dest = nullptr;
    TConvertSession* session = nullptr;
  };
  std::map<std::string, Part*> made;
  TWizardParts parts;
  for (const char* name : {"T1ItemSourceSetController", "T1ItemDestSetController", "TNullItemMapController",
                           "TTableFieldMapController", "TGridPreviewController", "TConvertRowsSelectController",
                           "TConvertSessionExecuteController", "TConvertMiscController"})
    parts.RegisterController(name, [&, name](const TWizardPartId&) {
      // The short name drops the leading T and the 10-letter "Controller":
      // "TConvertMiscController" (22 chars) gives substr(1, 11) = "ConvertMisc". Save entries
      // therefore show the short name, while notifications show ClassName, the full one.
      auto p = std::make_unique<Part>(std::string(name).substr(1, strlen(name) - 11), log);
      p->log = &log;
      p->withView = true;
      // made keeps raw pointers; the parts themselves are owned elsewhere once returned.
      made[name] = p.get();
      return p;
    });
  // Every package is registered as a plain TPartUIPackage so that binding has no controls to find.
  for (const char* name : {"TShowDataSourceUIPackage", "TTableDestUIPackage", "TNullItemMapUIPackage",
                           "TFieldMapUIPackage", "TGridPreviewUIPackage", "TConvertRowsSelectUIPackage",
                           "TConvertExecuteUIPackage", "TConvertMiscUIPackage"})
    parts.RegisterPackage(name, [](const TWizardPartId&) { return std::make_unique<TPartUIPackage>(); });

  TDBToDBSessionObjectFactory factory;
  // Building the package and configuration creates each registered controller once, which is why
  // exactly 8 are expected.
  auto session = factory.NewSession(TConvertTypeOptions::FromConvertType("TableToTable"), {});
  TConvertUIPackage package(*session->ConvertTypeOptions, factory, parts);
  TConvertSessionViewConfiguration config(*session, package, parts);
  ASSERT_EQ(made.size(), 8u);
  EXPECT_EQ(made["T1ItemSourceSetController"]->Options, session->SourceSetOptions);
  EXPECT_EQ(made["TTableFieldMapController"]->source, &session->SourceSetOptions->ItemOptions());
  EXPECT_EQ(made["TGridPreviewController"]->dest, &session->DestSetOptions->ItemOptions());
  EXPECT_EQ(made["TConvertSessionExecuteController"]->session, session.get());
  EXPECT_EQ(made["TConvertMiscController"]->UIPackage(), package.Misc.get());

  log.clear();
  // A source change is saved and then reaches the dest set, null-item map, field map and preview,
  // in that order.
  made["T1ItemSourceSetController"]->Fire();
  EXPECT_EQ(log, (std::vector<std::string>{"1ItemSourceSet.Save", "T1ItemDestSetController.SourceChanged",
                                           "TNullItemMapController.SourceChanged",
                                           "TTableFieldMapController.SourceChanged",
                                           "TGridPreviewController.SourceChanged"}));
  log.clear();
  made["T1ItemDestSetController"]->Fire();
  EXPECT_EQ(log, (std::vector<std::string>{"1ItemDestSet.Save", "TNullItemMapController.TargetChanged",
                                           "TTableFieldMapController.TargetChanged"}));
  log.clear();
  made["TTableFieldMapController"]->Fire();
  EXPECT_EQ(log, (std::vector<std::string>{"TableFieldMap.Save", "TGridPreviewController.FieldsChanged"}));
  log.clear();
  // The misc part's change is saved and reaches no other part.
  made["TConvertMiscController"]->Fire();  // nobody listens
  EXPECT_EQ(log, (std::vector<std::string>{"ConvertMisc.Save"}));

  log.clear();
  // SaveAll saves each of the eight parts once.
  config.SaveAll();
  EXPECT_EQ(log.size(), 8u);
  made["TGridPreviewController"]->valid = false;
  log.clear();
  // Five checks are logged, so validation ends at the failing preview without checking all eight.
  EXPECT_FALSE(config.ValidateAll());
  EXPECT_EQ(log.size(), 5u);

  // Against an empty registry, building the package fails at the first part it looks up, naming
  // it.
  TWizardParts empty;
  EXPECT_EQ(ErrorOf([&] { TConvertUIPackage(*session->ConvertTypeOptions, factory, empty); }),
            "Unknown wizard part: TShowDataSourceUIPackage");
}

}  // namespace
}  // namespace qm
