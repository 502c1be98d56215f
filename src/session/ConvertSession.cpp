/*
 * Builds and keeps a conversion session's six option objects and ties them to its session file and
 * to the run. The constructor makes them through the factory, owns them in owned_ and lists them
 * in models_; save, load, compare and debug output all walk models_ in that order. Save makes a
 * ".bak" copy of an existing file and then writes every part in one batch; IsChanged loads a fresh
 * copy from the file and compares. ConfigOne fills ConvertItem for one item before the executor
 * runs it. Free functions find table names a run refuses and read the StrictSchema setting.
 */
#include "session/ConvertSession.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "db/DBHelper.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/RegistryStore.h"
#include "log/Log.h"
#include "platform/TextUtil.h"
#include "session/DestOptions.h"
#include "session/ItemMapOptions.h"
#include "session/Messages.h"
#include "session/SessionObjectFactory.h"
#include "session/SessionSides.h"
#include "session/SourceOptions.h"
#include "access/UniConnection.h"

namespace qm {

void TTaskSession::SetFileSetting(const TSessionFileSetting& setting) {
  // Joins the application key and the list name with a backslash.
  RecentListKey = std::string(kAppRegKey) + "\\" + setting.RecentListName;
  FileFilter = setting.FileFilter;
  DefaultExt = setting.DefaultExt;
  Section = setting.Section;
}

void TTaskSession::AddToRecentList(const std::string& fileName) const {
  // An empty key (SetFileSetting not called) or an empty name adds nothing; errors are only
  // logged, so saving or loading goes on.
  if (RecentListKey.empty() || fileName.empty()) return;
  try {
    TRecentFileList(RecentListKey).Add(fileName);
  } catch (const std::exception& e) {
    GlobalLogger().Error(std::string(msg::kRecentListNotUpdated) + e.what());
  }
}

TConvertSession::TConvertSession(std::unique_ptr<TConvertTypeOptions> typeOptions, const TConvertSessionObjectFactory& factory,
                                 const TSessionSides& sides)
    : factory_(factory), sides_(sides) {
  // Read before typeOptions is moved into owned_ further down.
  SetFileSetting(factory.GetSessionFileSetting(typeOptions->ConvertType));
  auto source = factory.NewSourceSetOptions(*typeOptions);
  auto dest = factory.NewDestSetOptions(*typeOptions);
  auto itemMap = factory.NewItemMapOptions(*typeOptions);
  auto rows = std::make_unique<TConvertRowsSelectOptions>();
  auto misc = std::make_unique<TConvertMiscOptions>();
  // The item map holds raw pointers to the sets; they live in owned_ beside it, which is why the
  // destructor frees the map first.
  itemMap->SetSourceSet(source.get());
  itemMap->SetDestSet(dest.get());
  // Raw pointers are taken before the moves; moving a unique_ptr leaves the object where it is, so
  // they stay valid.
  ConvertTypeOptions = typeOptions.get();
  SourceSetOptions = source.get();
  DestSetOptions = dest.get();
  ItemMapOptions = itemMap.get();
  RowsSelectOptions = rows.get();
  MiscOptions = misc.get();
  // This order fixes the indices (0 type, 1 source, 2 destination, 3 item map, 4 rows, 5 misc) and
  // the order of models_.
  owned_.push_back(std::move(typeOptions));
  owned_.push_back(std::move(source));
  owned_.push_back(std::move(dest));
  owned_.push_back(std::move(itemMap));
  owned_.push_back(std::move(rows));
  owned_.push_back(std::move(misc));
  for (auto& m : owned_) {
    // Bound to the member copy sides_, not to the argument, so the binding does not depend on the
    // caller's object.
    m->BindSides(sides_);
    models_.push_back(m.get());
  }
}

TConvertSession::~TConvertSession() {
  // The item map refers to the sets: free it first.
  owned_[3].reset();
}

void TConvertSession::Save(const std::string& fileName) {
  // Every part is checked first, so a part that refuses throws before FileName changes or any
  // backup is made.
  for (auto* m : models_) m->CheckSavable();
  FileName = fileName;
  std::error_code ec;
  // A failed existence test counts as no file: no backup and no error.
  if (std::filesystem::exists(fileName, ec)) {
    const std::string backup = fileName + ".bak";
    if (TMyIniFile(fileName).HoldsPassword()) {
      // The copy of a file with a password is as private as the file
      // itself, from its first byte on. A failed copy does not stop the save.
      std::ifstream in(fileName, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      try {
        // in is false only when the file could not be opened; then no backup is written.
        if (in) AtomicWriteFile(backup, bytes, 0600, true);
      } catch (const std::exception& e) {
        // The message names the backup file and why it was not written.
        GlobalLogger().Error(e.what());
      }
    } else if (!std::filesystem::copy_file(fileName, backup, std::filesystem::copy_options::overwrite_existing,
                                           ec) &&
               ec) {
      // Logged only when ec carries an error; the save continues either way.
      GlobalLogger().Error(msg::CannotWriteFile(backup, ec.message()));
    }
  }
  AddToRecentList(fileName);
  SaveContents(fileName);
}

void TConvertSession::SaveContents(const std::string& fileName) {
  for (auto* m : models_) m->CheckSavable();
  // Without a section from SetFileSetting, "Convert" is used.
  if (Section.empty()) Section = "Convert";
  // All parts write into one text, and the file is written once: a part
  // that fails leaves the file as it was.
  TIniFileBatch batch(fileName);
  for (auto* m : models_) m->SaveToFile(fileName, Section);
  batch.Commit();
}

void TConvertSession::LoadContents(const std::string& fileName) {
  if (Section.empty()) Section = "Convert";
  for (auto* m : models_) {
    // Each part is loaded and refreshed in models_ order, so the type options (index 0) are in
    // place before the others.
    m->LoadFromFile(fileName, Section);
    m->Refresh();
  }
  // An empty ConvertType is taken from the file's extension through the factory.
  if (ConvertTypeOptions->ConvertType.empty())
    ConvertTypeOptions->ConvertType = factory_.ConvertTypeOfExtension(std::filesystem::path(fileName).extension().string());
  // A short hand-written file without SourceType and DestType: the session's
  // parts were made for its ConvertType, and its types say so (sessions of
  // its items run at once are made from them).
  if (ConvertTypeOptions->SourceType.empty() || ConvertTypeOptions->DestType.empty()) {
    // SetConvertType clears SourceStoreType, so it is kept and put back; e.g. "FooToBar" sets
    // SourceType "Foo" and DestType "Bar".
    const std::string store = ConvertTypeOptions->SourceStoreType;
    ConvertTypeOptions->SetConvertType(ConvertTypeOptions->ConvertType);
    ConvertTypeOptions->SourceStoreType = store;
  }
}

void TConvertSession::Load(const std::string& fileName) {
  FileName = fileName;
  AddToRecentList(fileName);
  LoadContents(fileName);
}

bool TConvertSession::IsSame(const TConvertSession& other) const {
  // Parts are compared by position; each part's IsSame also checks the class.
  if (models_.size() != other.models_.size()) return false;
  for (size_t i = 0; i < models_.size(); ++i)
    if (!models_[i]->IsSame(*other.models_[i])) return false;
  return true;
}

bool TConvertSession::IsChanged() const {
  if (FileName.empty()) return true;
  try {
    // The fresh copy gets this session's section and is read with LoadContents, so the recent list
    // is not touched.
    auto fresh = NewEmptyCopy();
    fresh->Section = Section;
    fresh->LoadContents(FileName);
    return !IsSame(*fresh);
  } catch (const std::exception& e) {
    // Offered for saving as changed; the line says why.
    GlobalLogger().Error(msg::CannotCompareWithSavedSession(FileName, e.what()));
    return true;
  }
}

bool TConvertSession::IsEmpty() const {
  // A session with a file name is never empty; otherwise it is empty when the destination has no
  // name or the map has no items.
  if (!FileName.empty()) return false;
  std::string dest;
  // A many-item destination is named by its container's set name, the others by their item
  // options.
  if (auto* n = dynamic_cast<const TNItemDestSetOptions*>(DestSetOptions))
    dest = n->Container().SetName();
  else
    DestSetOptions->ItemOptions().GetItemName(dest);
  return dest.empty() || ItemMapOptions->ItemCount() == 0;
}

std::unique_ptr<TConvertSession> TConvertSession::NewEmptyCopy() const {
  // Only the type options are copied; the factory builds every other part new.
  auto type = std::make_unique<TConvertTypeOptions>(*ConvertTypeOptions);
  return factory_.NewSession(std::move(type), sides_);
}

std::string TConvertSession::GetDescription() const {
  std::string from, to;
  SourceSetOptions->GetItemsDescription(from);
  DestSetOptions->GetItemsDescription(to);
  return "From : " + from + "\r\nTo : " + to;
}

namespace {

// Source and target in one SQLite file work through one connection, but a
// table cannot be read and rewritten at the same time.
void RefuseSameTable(TSourceOptions& source, TDestOptions& dest) {
  // Only a table source with a table destination that writes to the database (no SQL file) is
  // checked.
  auto* table = dynamic_cast<TTableSourceOptions*>(&source);
  auto* target = dynamic_cast<TTableDestOptions*>(&dest);
  if (!table || !target || !target->Table.SaveToSqlFile.empty()) return;
  TUniConnection* shared = SharedSqliteFileConnection(dest.Sides());
  if (!shared) return;
  // Names are compared trimmed and without regard to case; e.g. " Orders" and "orders " are
  // refused as one table.
  if (!SameText(Trim(table->Table.SourceTable), Trim(target->Table.DestTable))) return;
  throw Exception(msg::SameSourceAndTargetTable(Trim(table->Table.SourceTable), shared->Database));
}

}  // namespace

void TConvertSession::ConfigOne(int index) {
  // A run's first item begins the script anew (a set's later tables add to it).
  if (index == 0)
    if (auto* table = dynamic_cast<TTableDestOptions*>(&DestSetOptions->ItemOptions())) table->BeginScript();
  // The item is configured before the check, so the check sees this index's tables.
  ItemMapOptions->ConfigItem(index);
  RefuseSameTable(SourceSetOptions->ItemOptions(), DestSetOptions->ItemOptions());
  TLogger& log = GlobalLogger();
  // Descriptions are built only when debug lines are kept.
  if (log.Accepts(llDebug)) {
    for (auto* m : models_) {
      std::string d;
      m->GetDescription(d);
      log.Debug(d);
    }
  }
  // The executor reads these copies; IsMultiItem is set when the map has more than one item.
  ConvertItem.IsMultiItem = ItemCount() > 1;
  ConvertItem.SourceOptions = &SourceSetOptions->ItemOptions();
  ConvertItem.DestOptions = &DestSetOptions->ItemOptions();
  ConvertItem.LoadRowsType = RowsSelectOptions->LoadRowsType;
  ConvertItem.LoadRows = RowsSelectOptions->LoadRows;
  ConvertItem.SkipRows = RowsSelectOptions->SkipRows;
  ConvertItem.ErrorsToAllow = MiscOptions->ErrorsToAllow;
  ConvertItem.SessionFileName = FileName;
}

void TConvertSession::AdoptItemsOf(TExecutableSession& other) {
  auto* session = dynamic_cast<TConvertSession*>(&other);
  auto* map = dynamic_cast<TNToNItemMapOptions*>(ItemMapOptions);
  auto* otherMap = session ? dynamic_cast<TNToNItemMapOptions*>(session->ItemMapOptions) : nullptr;
  // Acts only between two N-to-N sessions whose destination columns are both of the table kind;
  // otherwise nothing changes.
  if (!map || !otherMap) return;
  auto* dest = dynamic_cast<TTableItemMapDestColumnOptions*>(&map->DestColumn());
  auto* otherDest = dynamic_cast<TTableItemMapDestColumnOptions*>(&otherMap->DestColumn());
  if (dest && otherDest) dest->AdoptCreated(*otherDest);
}

std::string TConvertSession::GetSourceName() {
  std::string n;
  SourceSetOptions->ItemOptions().GetItemName(n);
  return n;
}

std::string TConvertSession::GetDestName() {
  std::string n;
  DestSetOptions->ItemOptions().GetItemName(n);
  return n;
}

void TConvertSession::ItemNames(int index, std::string& source, std::string& target) {
  // The map's own names come first; the branch below is only the fallback.
  if (ItemMapOptions && ItemMapOptions->ItemNames(index, source, target)) return;
  // A session of one item names it in its source and target options.
  if (ItemMapOptions && ItemMapOptions->ItemCount() == 1) {
    try {
      // On error source and target keep whatever they held.
      source = GetSourceName();
      target = GetDestName();
    } catch (const std::exception& e) {
      // The item is reported by its position; why it failed is reported too.
      GlobalLogger().Error(std::string(msg::kItemUnnamed) + e.what());
    }
  }
}

std::string TConvertSession::GetItemDescription() {
  std::string d;
  SourceSetOptions->ItemOptions().GetItemDescription(d);
  return d;
}

std::string TConvertSession::GetCaption() const { return FileName.empty() ? GetDescription() : FileName; }

std::vector<std::string> AwkwardTableNames(TConvertSession& session) {
  std::vector<std::string> names;
  auto add = [&names](const std::string& name) {
    // Kept once, at its first place: the same source table in two items is listed once.
    if (IsAwkwardTableName(name) && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  // Only selected items count; a target equal to kToBeCreated has no name yet and is left out. The
  // single options below are not looked at.
  if (auto* map = dynamic_cast<TNToNItemMapOptions*>(session.ItemMapOptions)) {
    for (const TItemMapItem& item : map->Items)
      if (item.Selected) {
        add(item.SourceItem);
        if (!SameText(item.DestItem, kToBeCreated)) add(item.DestItem);
      }
    return names;
  }
  if (auto* source = dynamic_cast<TTableSourceOptions*>(&session.SourceSetOptions->ItemOptions()))
    add(source->Table.SourceTable);
  if (auto* dest = dynamic_cast<TTableDestOptions*>(&session.DestSetOptions->ItemOptions())) add(dest->Table.DestTable);
  return names;
}

std::string AwkwardTableNamesProblem(TConvertSession& session) {
  std::string quoted;
  // Each name is quoted and joined by ", "; e.g. a and b give "a", "b".
  for (const std::string& name : AwkwardTableNames(session)) quoted += (quoted.empty() ? "\"" : ", \"") + name + "\"";
  return quoted.empty() ? std::string() : msg::AwkwardTableNamesRefused(quoted);
}

}  // namespace qm

namespace qm {

bool SessionWantsStrictSchema(const TConvertSession& session) {
  // A many-item destination whose container is not a schema container counts as not strict.
  if (auto* set = dynamic_cast<const TNItemDestSetOptions*>(session.DestSetOptions)) {
    auto* container = dynamic_cast<const TSchemaContainOptions*>(&set->Container());
    return container && container->Batch.StrictSchema;
  }
  // A null destination set counts as not strict.
  auto* table = session.DestSetOptions ? dynamic_cast<const TTableDestOptions*>(&session.DestSetOptions->ItemOptions())
                                       : nullptr;
  return table && table->Table.StrictSchema;
}

void TConvertSession::ItemStopped(int) {
  // A stopped item leaves the map's unbuilt items for the next run.
  if (ItemMapOptions) ItemMapOptions->KeepUnbuiltForNextRun();
}

void TConvertSession::AfterAllStopped() {
  if (ItemMapOptions) ItemMapOptions->KeepUnrunAfterAll();
}

}  // namespace qm
