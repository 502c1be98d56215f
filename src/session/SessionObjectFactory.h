#pragma once
// The session object factory: for every conversion type the options, the
// session file settings and the names of the wizard parts (packages,
// controllers, pages) that make up a session and its wizard. Wizard parts
// are returned as identifiers (class name and arguments) that the desktop
// turns into windows.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/NameValueList.h"
#include "engine/Outputer.h"
#include "engine/SessionExecutor.h"
#include "session/ConvertTypeOptions.h"
#include "session/SessionSides.h"

namespace qm {

class TConvertSession;
class TSourceOptions;
class TSourceSetChoiceOptions;
class TSourceSetOptions;
class TDestOptions;
class TDestSetContainOptions;
class TDestSetOptions;
class TItemMapOptions;
class TItemMapSourceColumnOptions;
class TItemMapDestColumnOptions;

// A wizard part by class name, with the arguments it is built with.
struct TWizardPartId {
  std::string ClassName;
  std::vector<std::string> Args;
  bool Empty() const { return ClassName.empty(); }
  bool operator==(const TWizardPartId&) const = default;
};

class TSessionObjectFactory {
 public:
  virtual ~TSessionObjectFactory() = default;
  // The class's own name, as logs and messages show it.
  virtual std::string ClassName() const = 0;
  virtual bool IsSessionFile(const std::string& fileName) const = 0;
  // Loads a session file into a session working on sides.
  virtual std::unique_ptr<TConvertSession> OpenSession(const std::string& fileName, const TSessionSides& sides) const = 0;
  // An executor for the run mode.
  virtual std::unique_ptr<TSessionExecutor> NewExecutor(TRunMode runMode) const = 0;
  // The command-line outputer writing to logFile.
  virtual std::unique_ptr<TOutputer> NewOutputer(const std::string& sessionFile, const std::string& logFile) const = 0;
};

class TConvertSessionObjectFactory : public TSessionObjectFactory {
 public:
  bool IsSessionFile(const std::string& fileName) const override;
  std::unique_ptr<TConvertSession> OpenSession(const std::string& fileName, const TSessionSides& sides) const override;
  // As OpenSession, without adding the file to the recent-session list
  // (a session read to be looked at, not opened by the user).
  std::unique_ptr<TConvertSession> ReadSession(const std::string& fileName, const TSessionSides& sides) const;
  std::unique_ptr<TSessionExecutor> NewExecutor(TRunMode runMode) const override {
    return std::make_unique<TConvertSessionExecutor>(runMode);
  }
  std::unique_ptr<TOutputer> NewOutputer(const std::string&, const std::string& logFile) const override {
    return std::make_unique<TLogConvertOutputer>(logFile);
  }

  // The conversion type of an extension (with its dot), ignoring case.
  std::string ConvertTypeOfExtension(const std::string& ext) const;
  // The settings of a conversion type; empty for an unknown type.
  TSessionFileSetting GetSessionFileSetting(const std::string& convertType) const;
  std::unique_ptr<TConvertSession> NewSession(std::unique_ptr<TConvertTypeOptions> typeOptions, const TSessionSides& sides) const;

  // Qualified class names ("U" + N + ".T" + N) from the class tables.
  std::string GetSourceTypeClass(const std::string& sourceType, const std::string& classKind) const;
  std::string GetDestTypeClass(const std::string& destType, const std::string& classKind) const;

  // Options by part name.
  std::unique_ptr<TSourceOptions> NewSourceOptions(const std::string& sourceType) const;
  std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(const std::string& sourceType) const;
  std::unique_ptr<TDestOptions> NewDestOptions(const std::string& destType) const;
  std::unique_ptr<TDestSetContainOptions> NewDestSetContainOptions(const std::string& destType) const;

  // Wizard parts by part name.
  TWizardPartId NewSourceUIPackage(const std::string& sourceType) const;
  TWizardPartId NewSourceController(const std::string& sourceType) const;
  TWizardPartId NewSourceSetChoiceUIPackage(const std::string& sourceType) const;
  TWizardPartId NewSourceSetChoiceController(const std::string& sourceType) const;
  TWizardPartId NewDestUIPackage(const std::string& destType) const;
  TWizardPartId NewDestController(const std::string& destType) const;
  TWizardPartId NewDestSetContainUIPackage(const std::string& destType) const;
  TWizardPartId NewDestSetContainController(const std::string& destType) const;

  // By conversion kind.
  TWizardPartId NewSourceAreaUIPackage(const TConvertTypeOptions& t) const;
  TWizardPartId NewDestAreaUIPackage(const TConvertTypeOptions& t) const;
  std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& t) const;
  std::unique_ptr<TDestSetOptions> NewDestSetOptions(const TConvertTypeOptions& t) const;
  TWizardPartId NewSourceSetController(const TConvertTypeOptions& t) const;
  TWizardPartId NewDestSetController(const TConvertTypeOptions& t) const;
  TWizardPartId NewExecuteUIPackage(const TConvertTypeOptions& t) const;
  TWizardPartId NewExcuteController(const TConvertTypeOptions& t) const;
  TWizardPartId NewItemMapUIPackage(const TConvertTypeOptions& t) const;
  // Empty for a kind that has none.
  TWizardPartId NewItemMapController(const TConvertTypeOptions& t) const;
  std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions& t) const;

  // By destination type.
  TWizardPartId NewPreviewUIPackage(const TConvertTypeOptions& t) const;
  TWizardPartId NewPreviewController(const TConvertTypeOptions& t) const;
  TWizardPartId NewFieldMapUIPackage(const TConvertTypeOptions& t) const;
  virtual TWizardPartId NewFieldMapController(const TConvertTypeOptions& t) const;

  TWizardPartId NewConvertUIPackage(const TConvertTypeOptions& t) const;
  TWizardPartId NewViewConfiguration() const { return {"TConvertSessionViewConfiguration", {}}; }

  virtual TWizardPartId NewWizardDlg(const std::string& itemType, const std::string& dlgType) const;
  virtual std::unique_ptr<TItemMapSourceColumnOptions> NewItemMapSourceColumnOptions(const std::string& sourceType) const = 0;
  virtual std::unique_ptr<TItemMapDestColumnOptions> NewItemMapDestColumnOptions(const std::string& destType) const = 0;
  virtual TWizardPartId NewItemMapSourceColumnController(const std::string& sourceType) const = 0;
  virtual TWizardPartId NewItemMapDestColumnController(const std::string& destType) const = 0;
  virtual TWizardPartId NewItemMapFiledsConfigColumnController(const std::string& destType) const = 0;
  virtual bool ShowNullIfColumn() const { return true; }

  const TNameValueList& Extensions() const { return extensions_; }

 protected:
  // Fills the tables; the product's factory calls it from its constructor.
  void Initialize();
  virtual void RegisterSessionExtensions(TNameValueList& extensions) = 0;
  virtual void RegisterSessionFileSettings(std::map<std::string, TSessionFileSetting>& settings) = 0;
  virtual void RegisterFormClasses() = 0;
  virtual void RegisterClasses(std::map<std::string, TNameValueList>& sourceClasses,
                               std::map<std::string, TNameValueList>& destClasses) = 0;

 private:
  // A new session of the file's conversion type (by its section, else its
  // extension); raises for a type without settings.
  std::unique_ptr<TConvertSession> SessionForFile(const std::string& fileName, const TSessionSides& sides) const;
  [[noreturn]] void KindError(const std::string& operation, const TConvertTypeOptions& t) const;
  TWizardPartId SourcePart(const std::string& sourceType, const std::string& kind) const;
  TWizardPartId DestPart(const std::string& destType, const std::string& kind) const;

  TNameValueList extensions_;
  std::map<std::string, TSessionFileSetting> settings_;
  std::map<std::string, TNameValueList> sourceClasses_;
  std::map<std::string, TNameValueList> destClasses_;
};

class TDBToDBSessionObjectFactory : public TConvertSessionObjectFactory {
 public:
  QM_CLASS_NAME(TDBToDBSessionObjectFactory)
  TDBToDBSessionObjectFactory();

  TWizardPartId NewWizardDlg(const std::string& itemType, const std::string& dlgType) const override;
  std::unique_ptr<TItemMapSourceColumnOptions> NewItemMapSourceColumnOptions(const std::string& sourceType) const override;
  std::unique_ptr<TItemMapDestColumnOptions> NewItemMapDestColumnOptions(const std::string& destType) const override;
  TWizardPartId NewItemMapSourceColumnController(const std::string& sourceType) const override;
  TWizardPartId NewItemMapDestColumnController(const std::string& destType) const override;
  TWizardPartId NewItemMapFiledsConfigColumnController(const std::string& destType) const override;
  bool ShowNullIfColumn() const override { return false; }

 protected:
  void RegisterSessionExtensions(TNameValueList& extensions) override;
  void RegisterSessionFileSettings(std::map<std::string, TSessionFileSetting>& settings) override;
  void RegisterFormClasses() override {}
  void RegisterClasses(std::map<std::string, TNameValueList>& sourceClasses,
                       std::map<std::string, TNameValueList>& destClasses) override;
};

}  // namespace qm
