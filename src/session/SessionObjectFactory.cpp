/*
 * Maps each session kind to the options objects and wizard parts that serve it. Initialize fills
 * the extension table, the file settings of each kind and the source and destination class tables
 * through the Register calls, which TDBToDBSessionObjectFactory supplies. Every later lookup reads
 * those tables. A file is opened through SessionForFile, which settles and checks the ConvertType
 * and the file's keys before NewSession, and then through Load or LoadContents. Options are made
 * by finding a class name in the class tables, qualifying it and matching it against the fixed
 * arrays of makers here. Wizard parts are returned as a class name with arguments.
 */
#include "session/SessionObjectFactory.h"

#include <filesystem>

#include "log/Exception.h"
#include "log/Log.h"
#include "platform/TextUtil.h"
#include "session/ConvertSession.h"
#include "session/Messages.h"
#include "session/SessionKeys.h"
#include "platform/IniFile.h"

namespace qm {

namespace {
std::string ExtensionOf(const std::string& fileName) { return std::filesystem::path(fileName).extension().string(); }
// For example, "TableSourceOptions" becomes "UTableSourceOptions.TTableSourceOptions", the form
// that the arrays of makers are keyed by.
std::string Qualified(const std::string& n) { return "U" + n + ".T" + n; }

// The options classes the class tables name, each with the function that
// makes it, grouped by the base they are made as.
template <class Base>
struct TOptionClass {
  const char* Name;
  std::unique_ptr<Base> (*Make)();
};

template <class Base, class T>
std::unique_ptr<Base> MakeAs() {
  return std::make_unique<T>();
}

// Only the names in these four arrays can be made. A class table naming any other class makes
// MakeOptions log and throw.
const TOptionClass<TSourceOptions> kSourceOptionClasses[] = {
    {"UTableSourceOptions.TTableSourceOptions", &MakeAs<TSourceOptions, TTableSourceOptions>},
    {"UQuerySourceOptions.TQuerySourceOptions", &MakeAs<TSourceOptions, TQuerySourceOptions>},
};
const TOptionClass<TSourceSetChoiceOptions> kSourceSetChoiceClasses[] = {
    {"USchemaChoiceOptions.TSchemaChoiceOptions", &MakeAs<TSourceSetChoiceOptions, TSchemaChoiceOptions>},
};
const TOptionClass<TDestOptions> kDestOptionClasses[] = {
    {"UTableDestOptions.TTableDestOptions", &MakeAs<TDestOptions, TTableDestOptions>},
};
const TOptionClass<TDestSetContainOptions> kDestSetContainClasses[] = {
    {"USchemaContainOptions.TSchemaContainOptions", &MakeAs<TDestSetContainOptions, TSchemaContainOptions>},
};

// The class of that name from the table; an unknown name is logged and raised.
template <class Base, size_t N>
std::unique_ptr<Base> MakeOptions(const TOptionClass<Base> (&classes)[N], const std::string& qualifiedName) {
  // Compares names exactly, case included.
  for (const auto& c : classes)
    if (qualifiedName == c.Name) return c.Make();
  const std::string text = msg::ClassNotFound(qualifiedName);
  GlobalLogger().Error(text);
  throw Exception(text);
}
}  // namespace

void TConvertSessionObjectFactory::Initialize() {
  // The TDBToDBSessionObjectFactory constructor calls this. A factory whose tables were not filled
  // finds no extension, setting or class.
  RegisterSessionExtensions(extensions_);
  RegisterSessionFileSettings(settings_);
  RegisterFormClasses();
  RegisterClasses(sourceClasses_, destClasses_);
}

bool TConvertSessionObjectFactory::IsSessionFile(const std::string& fileName) const {
  const std::string ext = ExtensionOf(fileName);
  // The extension keeps its dot and case: "a.uld" gives ".uld" and matches, while "a.ULD" gives
  // ".ULD" and does not.
  for (const auto& [e, type] : extensions_.Entries())
    if (e == ext) return true;
  return false;
}

std::string TConvertSessionObjectFactory::ConvertTypeOfExtension(const std::string& ext) const {
  return extensions_.Value(ext);
}

TSessionFileSetting TConvertSessionObjectFactory::GetSessionFileSetting(const std::string& convertType) const {
  auto it = settings_.find(convertType);
  // A convert type that is not registered gets a default-constructed setting, not an error.
  return it == settings_.end() ? TSessionFileSetting{} : it->second;
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::NewSession(std::unique_ptr<TConvertTypeOptions> typeOptions,
                                                                         const TSessionSides& sides) const {
  return std::make_unique<TConvertSession>(std::move(typeOptions), *this, sides);
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::OpenSession(const std::string& fileName,
                                                                          const TSessionSides& sides) const {
  auto session = SessionForFile(fileName, sides);
  session->Load(fileName);
  return session;
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::ReadSession(const std::string& fileName,
                                                                          const TSessionSides& sides) const {
  // Unlike OpenSession, this sets FileName itself and calls LoadContents rather than Load.
  auto session = SessionForFile(fileName, sides);
  session->FileName = fileName;
  session->LoadContents(fileName);
  return session;
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::SessionForFile(const std::string& fileName,
                                                                             const TSessionSides& sides) const {
  // Can come back empty, which each "!type" test below relies on.
  auto type = TConvertTypeOptions::FromSessionFile(fileName);
  // An empty section means the file matched no known section, so both the ConvertType read and the
  // key check are skipped.
  const std::string section = DetectSection(fileName);
  std::string accepted;
  // Builds the accepted list in map order, the registered kinds sorted and joined by ", ", for the
  // refusals below.
  for (const auto& [name, setting] : settings_) accepted += (accepted.empty() ? "" : ", ") + name;
  // A ConvertType the program does not know is refused, never replaced by
  // the kind the file's extension stands for.
  if (!type && !section.empty()) {
    // Runs only when the file gave no type. A missing or blank ConvertType goes on to the
    // extension.
    const std::string named = Trim(TMyIniFile(fileName).ReadString(section, "ConvertType", ""));
    if (!named.empty() && !settings_.count(named))
      throw Exception(msg::InvalidSessionValue(fileName, "ConvertType", named, accepted));
  }
  // Falls back to the kind registered for the extension; for example, "x.uls" gives
  // kTableSetToTable.
  if (!type) type = TConvertTypeOptions::FromConvertType(ConvertTypeOfExtension(ExtensionOf(fileName)));
  // Also refuses a type that the file gave but that no setting is registered for.
  if (!settings_.count(type->ConvertType))
    throw Exception(msg::InvalidSessionValue(fileName, "ConvertType", type->ConvertType, accepted));
  std::vector<std::string> unknown;
  if (!section.empty()) {
    for (const TSessionKeyProblem& p : UnknownSessionKeys(fileName, section)) {
      unknown.push_back(msg::UnknownSessionKey(fileName, p.Section, p.Key, p.Nearest));
      // Every unknown key is logged as a warning even when Strict is off, so a refusal can point
      // to the keys named above.
      GlobalLogger().Log(llWarn, unknown.back());
    }
    // Strict is read from the session's own section with a default of false. The refusal comes
    // only after every warning has been logged.
    if (!unknown.empty() && TMyIniFile(fileName).ReadBool(section, "Strict", false))
      throw Exception(msg::UnknownKeysRefused(fileName, unknown.size(), "Strict=1"));
  }
  auto session = NewSession(std::move(type), sides);
  // The warning texts go with the session, including when it is not strict.
  session->UnknownKeys = std::move(unknown);
  return session;
}

std::string TConvertSessionObjectFactory::GetSourceTypeClass(const std::string& sourceType, const std::string& classKind) const {
  // Two lookups: classKind picks the table and the type picks the cell. ("Table",
  // "SourceSetChoiceOptions") gives "SchemaChoiceOptions", while "Query" there holds "" and raises
  // SourceClassEmpty.
  auto it = sourceClasses_.find(classKind);
  if (it == sourceClasses_.end()) throw Exception(msg::SourceClassKindMissing(sourceType, classKind));
  const std::string& n = it->second.Value(sourceType);
  if (n.empty()) throw Exception(msg::SourceClassEmpty(sourceType, classKind));
  return Qualified(n);
}

std::string TConvertSessionObjectFactory::GetDestTypeClass(const std::string& destType, const std::string& classKind) const {
  auto it = destClasses_.find(classKind);
  if (it == destClasses_.end()) throw Exception(msg::DestClassKindMissing(destType, classKind));
  const std::string& n = it->second.Value(destType);
  if (n.empty()) throw Exception(msg::DestClassEmpty(destType, classKind));
  return Qualified(n);
}

std::unique_ptr<TSourceOptions> TConvertSessionObjectFactory::NewSourceOptions(const std::string& sourceType) const {
  // Works for each source row of the table, since every row names its options class.
  return MakeOptions(kSourceOptionClasses, GetSourceTypeClass(sourceType, "SourceOptions"));
}

std::unique_ptr<TSourceSetChoiceOptions> TConvertSessionObjectFactory::NewSourceSetChoiceOptions(const std::string& sourceType) const {
  return MakeOptions(kSourceSetChoiceClasses, GetSourceTypeClass(sourceType, "SourceSetChoiceOptions"));
}

std::unique_ptr<TDestOptions> TConvertSessionObjectFactory::NewDestOptions(const std::string& destType) const {
  return MakeOptions(kDestOptionClasses, GetDestTypeClass(destType, "DestOptions"));
}

std::unique_ptr<TDestSetContainOptions> TConvertSessionObjectFactory::NewDestSetContainOptions(const std::string& destType) const {
  return MakeOptions(kDestSetContainClasses, GetDestTypeClass(destType, "DestSetContainOptions"));
}

TWizardPartId TConvertSessionObjectFactory::SourcePart(const std::string& sourceType, const std::string& kind) const {
  std::string q = GetSourceTypeClass(sourceType, kind);
  // Drops the unit part before the first '.': "USchemaChoiceUIPackage.TSchemaChoiceUIPackage"
  // becomes "TSchemaChoiceUIPackage", with the type as its one argument.
  return {q.substr(q.find('.') + 1), {sourceType}};
}

TWizardPartId TConvertSessionObjectFactory::DestPart(const std::string& destType, const std::string& kind) const {
  std::string q = GetDestTypeClass(destType, kind);
  return {q.substr(q.find('.') + 1), {destType}};
}

TWizardPartId TConvertSessionObjectFactory::NewSourceUIPackage(const std::string& sourceType) const {
  TWizardPartId id = SourcePart(sourceType, "SourceUIPackage");
  // A show-data package gets "<type>_Origin" as its argument. For example, "Table" gives
  // "Table_Origin", whose row names TableSourceUIPackage.
  if (id.ClassName == "TShowDataSourceUIPackage") id.Args = {sourceType + "_Origin"};
  return id;
}

TWizardPartId TConvertSessionObjectFactory::NewSourceController(const std::string& sourceType) const {
  TWizardPartId id = SourcePart(sourceType, "SourceController");
  if (id.ClassName == "TShowDataSourceController") id.Args = {sourceType + "_Origin"};
  return id;
}

TWizardPartId TConvertSessionObjectFactory::NewSourceSetChoiceUIPackage(const std::string& t) const {
  return SourcePart(t, "SourceSetChoiceUIPackage");
}
TWizardPartId TConvertSessionObjectFactory::NewSourceSetChoiceController(const std::string& t) const {
  return SourcePart(t, "SourceSetChoiceController");
}
TWizardPartId TConvertSessionObjectFactory::NewDestUIPackage(const std::string& t) const { return DestPart(t, "DestUIPackage"); }
TWizardPartId TConvertSessionObjectFactory::NewDestController(const std::string& t) const { return DestPart(t, "DestController"); }
TWizardPartId TConvertSessionObjectFactory::NewDestSetContainUIPackage(const std::string& t) const {
  return DestPart(t, "DestSetContainUIPackage");
}
TWizardPartId TConvertSessionObjectFactory::NewDestSetContainController(const std::string& t) const {
  return DestPart(t, "DestSetContainController");
}

void TConvertSessionObjectFactory::KindError(const std::string& operation, const TConvertTypeOptions& t) const {
  throw Exception(msg::FactoryKindError(operation, t.Description()));
}

namespace {
// True when the kind is none of the three shapes that the methods below serve.
bool IsOther(const TConvertTypeOptions& t) { return !t.Is1To1() && !t.IsNTo1() && !t.IsNToN(); }
}  // namespace

TWizardPartId TConvertSessionObjectFactory::NewSourceAreaUIPackage(const TConvertTypeOptions& t) const {
  if (t.Is1To1()) return NewSourceUIPackage(t.SourceType);
  if (t.IsNTo1()) return {"TNItemSourceSetUIPackage", {TConvertTypeOptions::ItemTypeOf(t.SourceType), kSetTypeNTo1}};
  if (t.IsNToN()) return {"TNItemSourceSetUIPackage", {TConvertTypeOptions::ItemTypeOf(t.SourceType), kSetTypeNToN}};
  // KindError always throws, so these methods never end without a return value.
  KindError("NewSourceAreaUIPackage", t);
}

TWizardPartId TConvertSessionObjectFactory::NewDestAreaUIPackage(const TConvertTypeOptions& t) const {
  if (t.Is1To1() || t.IsNTo1()) return NewDestUIPackage(t.DestType);
  if (t.IsNToN()) return {"TNItemDestSetUIPackage", {TConvertTypeOptions::ItemTypeOf(t.DestType)}};
  KindError("NewDestAreaUIPackage", t);
}

std::unique_ptr<TSourceSetOptions> TConvertSessionObjectFactory::NewSourceSetOptions(const TConvertTypeOptions& t) const {
  // A 1-to-1 kind uses the source type as it is. N-to-1 and N-to-N use the item type from
  // ItemTypeOf and also need set-choice options.
  if (t.Is1To1()) return std::make_unique<T1ItemSourceSetOptions>(t.SourceType, NewSourceOptions(t.SourceType));
  if (IsOther(t)) KindError("NewSourceSetOptions", t);
  const std::string item = TConvertTypeOptions::ItemTypeOf(t.SourceType);
  return std::make_unique<TNItemSourceSetOptions>(item, t.IsNTo1() ? kSetTypeNTo1 : kSetTypeNToN, NewSourceOptions(item),
                                                  NewSourceSetChoiceOptions(item));
}

std::unique_ptr<TDestSetOptions> TConvertSessionObjectFactory::NewDestSetOptions(const TConvertTypeOptions& t) const {
  // N-to-1 writes into one destination, so it gets the same single-item set as 1-to-1.
  if (t.Is1To1() || t.IsNTo1()) return std::make_unique<T1ItemDestSetOptions>(t.DestType, NewDestOptions(t.DestType));
  if (t.IsNToN()) {
    const std::string item = TConvertTypeOptions::ItemTypeOf(t.DestType);
    return std::make_unique<TNItemDestSetOptions>(item, NewDestOptions(item), NewDestSetContainOptions(item));
  }
  KindError("NewDestSetOptions", t);
}

TWizardPartId TConvertSessionObjectFactory::NewSourceSetController(const TConvertTypeOptions& t) const {
  if (t.Is1To1()) return {"T1ItemSourceSetController", {t.SourceType}};
  if (t.IsNTo1()) return {"TNItemSourceSetController", {TConvertTypeOptions::ItemTypeOf(t.SourceType), kSetTypeNTo1}};
  if (t.IsNToN()) return {"TNItemSourceSetController", {TConvertTypeOptions::ItemTypeOf(t.SourceType), kSetTypeNToN}};
  KindError("NewSourceSetController", t);
}

TWizardPartId TConvertSessionObjectFactory::NewDestSetController(const TConvertTypeOptions& t) const {
  if (t.Is1To1() || t.IsNTo1()) return {"T1ItemDestSetController", {t.DestType}};
  if (t.IsNToN()) return {"TNItemDestSetController", {TConvertTypeOptions::ItemTypeOf(t.DestType)}};
  KindError("NewDestSetController", t);
}

TWizardPartId TConvertSessionObjectFactory::NewExecuteUIPackage(const TConvertTypeOptions& t) const {
  if (t.Is1To1()) return {"TConvertExecuteUIPackage", {}};
  if (t.IsNTo1() || t.IsNToN()) return {"TNItemConvertExecuteUIPackage", {}};
  KindError("NewExecuteUIPackage", t);
}

TWizardPartId TConvertSessionObjectFactory::NewExcuteController(const TConvertTypeOptions& t) const {
  if (t.Is1To1()) return {"TConvertSessionExecuteController", {}};
  if (t.IsNTo1() || t.IsNToN()) return {"TNItemConvertSessionExecuteController", {}};
  KindError("NewExcuteController", t);
}

TWizardPartId TConvertSessionObjectFactory::NewItemMapUIPackage(const TConvertTypeOptions& t) const {
  if (t.Is1To1() || t.IsNTo1()) return {"TNullItemMapUIPackage", {}};
  if (t.IsNToN()) return {"TItemMapUIPackage", {}};
  KindError("NewItemMapUIPackage", t);
}

TWizardPartId TConvertSessionObjectFactory::NewItemMapController(const TConvertTypeOptions& t) const {
  if (t.Is1To1() || t.IsNTo1()) return {"TNullItemMapController", {}};
  if (t.IsNToN()) return {"TNToNItemMapController", {t.ConvertType}};
  // Unlike the methods around it, an unknown kind gets an empty part id here rather than an
  // exception.
  return {};
}

std::unique_ptr<TItemMapOptions> TConvertSessionObjectFactory::NewItemMapOptions(const TConvertTypeOptions& t) const {
  if (t.Is1To1()) return std::make_unique<T1To1ItemMapOptions>();
  if (t.IsNTo1()) return std::make_unique<TNTo1ItemMapOptions>();
  // The column options come from the derived factory's methods, which accept only "TableSet".
  if (t.IsNToN())
    return std::make_unique<TNToNItemMapOptions>(NewItemMapSourceColumnOptions(t.SourceType), NewItemMapDestColumnOptions(t.DestType));
  KindError("NewItemMapOptions", t);
}

TWizardPartId TConvertSessionObjectFactory::NewPreviewUIPackage(const TConvertTypeOptions& t) const {
  // The type is compared exactly with "Table"; every other destination type gets the plain part.
  return t.DestType == "Table" ? TWizardPartId{"TGridPreviewUIPackage", {}} : TWizardPartId{"TPartUIPackage", {}};
}

TWizardPartId TConvertSessionObjectFactory::NewPreviewController(const TConvertTypeOptions& t) const {
  return t.DestType == "Table" ? TWizardPartId{"TGridPreviewController", {}} : TWizardPartId{"TNullPreviewController", {}};
}

TWizardPartId TConvertSessionObjectFactory::NewFieldMapUIPackage(const TConvertTypeOptions& t) const {
  return t.DestType == "Table" ? TWizardPartId{"TFieldMapUIPackage", {}} : TWizardPartId{"TPartUIPackage", {}};
}

TWizardPartId TConvertSessionObjectFactory::NewFieldMapController(const TConvertTypeOptions& t) const {
  if (t.DestType == "Table") return {"TTableFieldMapController", {}};
  if (t.DestType == "TableSet") return {"TNullFieldMapController", {}};
  // Any destination type other than "Table" or "TableSet" throws.
  KindError("NewFieldMapController", t);
}

TWizardPartId TConvertSessionObjectFactory::NewConvertUIPackage(const TConvertTypeOptions& t) const {
  return {t.IsNToN() ? "TBatchConvertUIPackage" : "TConvertUIPackage", {t.ConvertType}};
}

TWizardPartId TConvertSessionObjectFactory::NewWizardDlg(const std::string& itemType, const std::string& dlgType) const {
  // Only "Summary" and "Convert" are handled here; any other dialog type throws.
  if (dlgType == "Summary") return {itemType == "Table" ? "TPreviewSummaryDlg" : "TSimpleSummaryDlg", {}};
  if (dlgType == "Convert") return {TConvertTypeOptions::IsSetType(itemType) ? "TOutputAllDlg" : "TOutputDlg", {}};
  throw Exception(msg::WizardDlgError(itemType, dlgType));
}

// ---------------------------------------------------------------- TDBToDBSessionObjectFactory

TDBToDBSessionObjectFactory::TDBToDBSessionObjectFactory() { Initialize(); }

void TDBToDBSessionObjectFactory::RegisterSessionExtensions(TNameValueList& extensions) {
  // Each extension stands for one convert kind, which SessionForFile falls back to.
  extensions.SetValue(".uld", kTableToTable);
  extensions.SetValue(".ulq", kQueryToTable);
  extensions.SetValue(".uls", kTableSetToTable);
  extensions.SetValue(".ula", kTableSetToTableSet);
}

void TDBToDBSessionObjectFactory::RegisterSessionFileSettings(std::map<std::string, TSessionFileSetting>& settings) {
  // The kinds registered here are the only ConvertType values that SessionForFile accepts.
  settings[kTableToTable] = {"TableSessions", "Import From Table Session(*.uld)|*.uld", "uld", "Load"};
  settings[kQueryToTable] = {"QuerySessions", "Import From Query Session(*.ulq)|*.ulq", "ulq", "Load"};
  settings[kTableSetToTableSet] = {"AllSessions", "Batch Table Import Session(*.ula)|*.ula", "ula", "Load"};
  settings[kTableSetToTable] = {"SimilarTablesSessions", "Similar Tables To 1 Table Import Session(*.uls)|*.uls", "uls", "Load"};
}

void TDBToDBSessionObjectFactory::RegisterClasses(std::map<std::string, TNameValueList>& source,
                                                  std::map<std::string, TNameValueList>& dest) {
  struct Row {
    const char* type;
    const char* cells[6];
  };
  static const char* kSourceKinds[6] = {"SourceUIPackage",          "SourceOptions",          "SourceController",
                                        "SourceSetChoiceUIPackage", "SourceSetChoiceOptions", "SourceSetChoiceController"};
  static const Row kSourceRows[] = {
      {"Table_Origin", {"TableSourceUIPackage", "TableSourceOptions", "TableSourceController", "", "", ""}},
      {"Query_Origin", {"QuerySourceUIPackage", "QuerySourceOptions", "QuerySourceController", "", "", ""}},
      {"Table",
       {"ShowDataSourceUIPackage", "TableSourceOptions", "ShowDataSourceController", "SchemaChoiceUIPackage",
        "SchemaChoiceOptions", "SchemaChoiceController"}},
      {"Query", {"ShowDataSourceUIPackage", "QuerySourceOptions", "ShowDataSourceController", "", "", ""}},
  };
  // Creates each kind's table first, so that GetSourceTypeClass finds the kind even when every row
  // leaves its cell empty.
  for (const char* kind : kSourceKinds) source[kind];
  for (const auto& row : kSourceRows)
    for (int k = 0; k < 6; ++k) source[kSourceKinds[k]].SetValue(row.type, row.cells[k]);
  static const std::pair<const char*, const char*> kDest[] = {
      {"DestUIPackage", "TableDestUIPackage"},           {"DestOptions", "TableDestOptions"},
      {"DestController", "TableDestController"},         {"DestSetContainUIPackage", "SchemaContainUIPackage"},
      {"DestSetContainOptions", "SchemaContainOptions"}, {"DestSetContainController", "SchemaContainController"}};
  // Only the item type "Table" has destination classes.
  for (const auto& [kind, cls] : kDest) dest[kind].SetValue("Table", cls);
}

TWizardPartId TDBToDBSessionObjectFactory::NewWizardDlg(const std::string& itemType, const std::string& dlgType) const {
  // The dialogs specific to database sources and targets are checked first, and anything else goes
  // to the base.
  if (dlgType == "Source" && itemType == "Table") return {"TOpenTableDlg", {}};
  if (dlgType == "Source" && itemType == "Query") return {"TOpenQueryDlg", {}};
  if (dlgType == "SourceSet" && itemType == "TableSet") return {"TSelectSourceDBSchemaDlg", {}};
  if (dlgType == "Dest" && itemType == "Table") return {"TSetTableDlg", {}};
  if (dlgType == "DestSet" && itemType == "TableSet") return {"TSelectDestDBSchemaDlg", {}};
  return TConvertSessionObjectFactory::NewWizardDlg(itemType, dlgType);
}

std::unique_ptr<TItemMapSourceColumnOptions> TDBToDBSessionObjectFactory::NewItemMapSourceColumnOptions(const std::string& t) const {
  // "TableSet" is the only type accepted here and in the three methods below; any other type
  // throws.
  if (t == "TableSet") return std::make_unique<TTableItemMapSourceColumnOptions>();
  throw Exception(msg::DBToDBFactoryError("NewItemMapSourceColumnOptions", "SourceType", t));
}

std::unique_ptr<TItemMapDestColumnOptions> TDBToDBSessionObjectFactory::NewItemMapDestColumnOptions(const std::string& t) const {
  if (t == "TableSet") return std::make_unique<TTableItemMapDestColumnOptions>();
  throw Exception(msg::DBToDBFactoryError("NewItemMapDestColumnOptions", "DestType", t));
}

TWizardPartId TDBToDBSessionObjectFactory::NewItemMapSourceColumnController(const std::string& t) const {
  if (t == "TableSet") return {"TTableItemMapSourceColumnController", {}};
  throw Exception(msg::DBToDBFactoryError("NewItemMapSourceColumnController", "SourceType", t));
}

TWizardPartId TDBToDBSessionObjectFactory::NewItemMapDestColumnController(const std::string& t) const {
  if (t == "TableSet") return {"TTableItemMapDestColumnController", {}};
  throw Exception(msg::DBToDBFactoryError("NewItemMapDestColumnController", "DestType", t));
}

TWizardPartId TDBToDBSessionObjectFactory::NewItemMapFiledsConfigColumnController(const std::string& t) const {
  if (t == "TableSet") return {"TTableItemMapFiledsConfigColumnController", {}};
  throw Exception(msg::DBToDBFactoryError("NewItemMapFiledsConfigColumnController", "DestType", t));
}

}  // namespace qm
