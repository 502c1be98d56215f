#include "session/ItemMapOptions.h"

#include "platform/IniFile.h"
#include "log/Log.h"
#include "platform/TextUtil.h"
#include "session/DestOptions.h"
#include "factory/DBObjectFactory.h"
#include "schema/CreateTableCommand.h"
#include "schema/TableCreator.h"
#include "session/Messages.h"
#include "session/SessionSides.h"
#include "session/SourceOptions.h"
#include "session/PendingStatements.h"
#include "access/UniConnection.h"
#include "db/SqlExecutor.h"

#include <filesystem>

namespace qm {

int TItemMapOptions::ItemCount() const { return SourceSet ? SourceSet->ItemCount() : 0; }

void TNTo1ItemMapOptions::ConfigItem(int index) {
  SourceSet->SelectItem(index);
  TDestOptions& dest = DestSet->ItemOptions();
  dest.PartOfMany = true;
  dest.IsFirstPart = index == 0;
  dest.IsLastPart = index + 1 == ItemCount();
}

// ---------------------------------------------------------------- field map texts

std::string BuildFieldMapText(const TSourceOptions& source, const TDestOptions& dest) {
  std::string out;
  for (size_t i = 0; i < source.AllColumnNames.size(); ++i) {
    int selIndex = -1;
    for (size_t k = 0; k < source.SelectedPositions.size(); ++k)
      if (source.SelectedPositions[k] == static_cast<int>(i)) selIndex = static_cast<int>(k);
    std::string target, format;
    if (selIndex >= 0 && selIndex < static_cast<int>(dest.FieldNames.size())) {
      target = dest.FieldNames[selIndex];
      format = dest.FieldFormats.Value(target);
    }
    if (i) out += '|';
    out += std::string(BoolText(selIndex >= 0)) + ";" + source.AllColumnNames[i] + ";" + target + ";" + format + ";0";
  }
  return out;
}

void ReadFieldMapText(const std::string& text, TSourceOptions& source, TDestOptions& dest) {
  source.ClearSelection();
  dest.ClearFields();
  const auto entries = SplitSessionList(text, '|');
  for (size_t i = 0; i < entries.size(); ++i) {
    auto parts = SplitSessionList(entries[i], ';');
    bool ok = false;
    if (!ParseBoolText(parts[0], &ok) || !ok) continue;
    source.SelectedPositions.push_back(static_cast<int>(i));
    source.SelectedNames.push_back(parts.size() > 1 ? parts[1] : std::string());
    dest.AddFieldFromFile(parts.size() > 2 ? parts[2] : std::string(), parts.size() > 3 ? parts[3] : std::string(), "");
  }
  dest.CheckOneSourcePerField();
}

void ApplyCheckedDateFormats(const TNameValueList& formats, const TSourceOptions& source, TDestOptions& dest) {
  for (size_t i = 0; i < source.AllColumnNames.size() && i < dest.FieldNames.size(); ++i)
    if (formats.Contains(source.AllColumnNames[i]))
      dest.FieldFormats.SetValue(dest.FieldNames[i], formats.Value(source.AllColumnNames[i]));
}

namespace {

// An existing target without a saved fields map (a target created by an
// earlier run of the session, or a file edited by hand): each source column
// goes to the target field of the same name, ignoring case, never by
// position, so that a target whose fields are in another order gets no
// values in the wrong fields. A column without such a field goes to the
// field of the name the table generator gives it ("unit price" becomes
// unit_price, upper case on Oracle), as in a table an earlier run created.
// A source column the target has no field for is refused (nothing of the
// item is written) unless `dropColumns` names it as left out on purpose:
// "column" for that column of any table, "table.column" for one table's.
bool NamedAsLeftOut(const std::vector<std::string>& dropColumns, const std::string& table, const std::string& column) {
  for (const auto& entry : dropColumns)
    if (SameText(entry, column) || SameText(entry, table + "." + column)) return true;
  return false;
}

void MapFieldsByName(TSourceOptions& source, TDestOptions& dest, const std::string& sourceTable,
                     const std::string& targetTable, const std::vector<std::string>& dropColumns) {
  dest.ClearFields();
  dest.AutoDetectFormats();
  const std::vector<std::string> targetFields = dest.FieldNames;
  const TNameValueList formats = dest.FieldFormats;
  source.ClearSelection();
  dest.ClearFields();
  std::unique_ptr<TTableCreator> creator;
  if (dest.Sides().Target) creator = dest.Sides().Target->GetKind().NewTableCreator();
  std::vector<bool> taken(targetFields.size(), false);
  auto fieldFor = [&](const std::string& name) -> int {
    for (size_t k = 0; k < targetFields.size(); ++k)
      if (!taken[k] && SameText(targetFields[k], name)) return static_cast<int>(k);
    return -1;
  };
  // Same names first, so that a generated name never takes a field that
  // another column fills by its own name.
  std::vector<int> chosen(source.AllColumnNames.size(), -1);
  // Generated columns of the target are computed by it, never written.
  std::vector<std::string> generated;
  if (dest.Sides().Target && dest.Sides().Target->GetDictionary() && !dest.Sides().TargetScriptOnly) {
    auto* table = dynamic_cast<TTableDestOptions*>(&dest);
    generated = dest.Sides().Target->GetDictionary()->GetGeneratedColumns(table ? table->Schema.DestSchema : "",
                                                                            targetTable);
  }
  for (const auto& g : generated)
    for (size_t k = 0; k < targetFields.size(); ++k)
      if (SameText(targetFields[k], g)) taken[k] = true;
  for (size_t i = 0; i < source.AllColumnNames.size(); ++i)
    if ((chosen[i] = fieldFor(source.AllColumnNames[i])) >= 0) taken[static_cast<size_t>(chosen[i])] = true;
  for (size_t i = 0; i < source.AllColumnNames.size() && creator; ++i)
    if (chosen[i] < 0 && (chosen[i] = fieldFor(creator->CleanFieldName(source.AllColumnNames[i]))) >= 0)
      taken[static_cast<size_t>(chosen[i])] = true;
  std::vector<std::string> missing, leftOut;
  for (size_t i = 0; i < source.AllColumnNames.size(); ++i) {
    if (chosen[i] < 0) {
      // a column that would go into a generated one is named
      bool isGenerated = false;
      for (const auto& g : generated)
        if (SameText(g, source.AllColumnNames[i]) || (creator && SameText(g, creator->CleanFieldName(source.AllColumnNames[i])))) {
          GlobalLogger().Log(llWarn, msg::GeneratedFieldLeftOut(targetTable, g));
          isGenerated = true;
        }
      if (isGenerated) continue;
      (NamedAsLeftOut(dropColumns, sourceTable, source.AllColumnNames[i]) ? leftOut : missing)
          .push_back(source.AllColumnNames[i]);
      continue;
    }
    const std::string& field = targetFields[static_cast<size_t>(chosen[i])];
    source.SelectedPositions.push_back(static_cast<int>(i));
    source.SelectedNames.push_back(source.AllColumnNames[i]);
    dest.AddFieldFromFile(field, formats.Value(field), "");
  }
  if (source.SelectedPositions.empty()) throw Exception(msg::NoFieldsMap(sourceTable, targetTable));
  auto quoted = [](const std::vector<std::string>& names) {
    std::string text;
    for (const auto& n : names) text += (text.empty() ? "\"" : ", \"") + n + "\"";
    return text;
  };
  if (!missing.empty()) throw Exception(msg::ColumnsWithoutField(sourceTable, targetTable, quoted(missing)));
  if (!leftOut.empty()) GlobalLogger().Log(llWarn, msg::ColumnsLeftOut(sourceTable, targetTable, quoted(leftOut)));
  source.LeftOutColumns = std::move(leftOut);
}

// Takes the named columns out of a whole-table selection and its fields.
void LeaveOutColumns(const std::vector<std::string>& columns, TSourceOptions& source, TDestOptions& dest) {
  auto listed = [&](const std::string& name) {
    for (const auto& c : columns)
      if (SameText(c, name)) return true;
    return false;
  };
  std::vector<int> positions;
  std::vector<std::string> names;
  for (size_t k = 0; k < source.SelectedPositions.size() && k < source.SelectedNames.size(); ++k)
    if (!listed(source.SelectedNames[k])) {
      positions.push_back(source.SelectedPositions[k]);
      names.push_back(source.SelectedNames[k]);
    }
  source.SelectedPositions = std::move(positions);
  source.SelectedNames = std::move(names);
  std::vector<std::pair<std::string, std::string>> fields;
  for (const auto& name : dest.FieldNames)
    if (!listed(name)) fields.emplace_back(name, dest.FieldFormats.Value(name));
  dest.ClearFields();
  for (const auto& [name, format] : fields) dest.AddFieldFromFile(name, format, "");
}

}  // namespace

// ---------------------------------------------------------------- source column

void TTableItemMapSourceColumnOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  std::vector<std::string> names;
  for (const char* key : {"SelectedItems", "SelectedTables", "Tables"}) {
    names = FromCommaText(ini.ReadString(section, key, ""));
    if (!names.empty()) break;
  }
  Items->clear();
  for (auto& n : names) Items->push_back({true, n, ""});
}

// ---------------------------------------------------------------- destination column

TTableItemMapDestColumnOptions::TTableItemMapDestColumnOptions() = default;
TTableItemMapDestColumnOptions::~TTableItemMapDestColumnOptions() = default;

std::string TTableItemMapDestColumnOptions::CreateOnSides(const std::string& sourceTable, const std::string& targetTable) {
  const TSessionSides& sides = Sides();
  if (!sides.Source || !sides.Target) throw Exception(msg::NeedsDataAccess("CreateTargetTable"));
  // A target that is not logged on (or a plan): the statements are kept, not run.
  const bool record = sides.TargetScriptOnly || RecordOnly;
  if (!command_) {
    command_ = std::make_unique<TCreateDestTableCommand>(
        record ? static_cast<TSqlExecutor*>(&recorded_) : sides.Target->GetSqlExecutor(),
        sides.Target->GetKind(), sides.Source->GetDictionary());
    // A table the source refers to is in the target when the run takes it
    // too, or when the target has a table of its name already.
    command_->ReferenceStands = [this](const std::string& table) {
      for (const auto& item : *Items)
        if (item.Selected && SameText(item.SourceItem, table)) return true;
      auto* nDest = dynamic_cast<TNItemDestSetOptions*>(DestSet);
      if (!nDest || Sides().TargetScriptOnly) return false;
      const std::unique_ptr<TTableCreator> creator = Sides().Target->GetKind().NewTableCreator();
      return !nDest->Container().IsNewTable(table) ||
             (creator && !nDest->Container().IsNewTable(creator->CleanTableName(table)));
    };
  }
  std::string sourceSchema;
  if (auto* table = dynamic_cast<TTableSourceOptions*>(&SourceSet->ItemOptions())) sourceSchema = table->Schema.SourceSchema;
  std::string targetSchema;
  if (auto* n = dynamic_cast<TNItemDestSetOptions*>(DestSet))
    if (auto* c = dynamic_cast<TSchemaContainOptions*>(&n->Container())) {
      targetSchema = c->Schema.DestSchema;
      command_->SetTextTypesFromData(c->Batch.TextTypesFromDataOn(sides.Target->GetKind().Config()));
    }
  const size_t recordedBefore = recorded_.Statements.size();
  const std::string created = command_->CreateFromSourceTable(sides.Source->GetDBType(), sourceSchema, sourceTable,
                                                              sides.Target->GetKind(), targetSchema, targetTable);
  if (record) {
    // The destination learns the table's columns from the generator.
    const TTableCreator* creator = command_->Creator();
    const TTableInfo* info = creator ? creator->GetTableInfo() : nullptr;
    if (!info) throw Exception(msg::NeedsDataAccess("CreateTargetTable"));
    const std::vector<std::string>& names = creator->GetPreparedFieldNames();
    std::vector<std::pair<std::string, std::string>> columns;
    std::vector<std::string> keys;
    for (size_t k = 0; k < info->FieldNames.size(); ++k) {
      const std::string& name = k < names.size() ? names[k] : info->FieldNames[k];
      columns.emplace_back(name, info->FieldTypes.Value(info->FieldNames[k]));
      if (info->PrimaryKeys.Contains(info->FieldNames[k])) keys.push_back(name);
    }
    if (auto* dest = dynamic_cast<TTableDestOptions*>(&DestSet->ItemOptions()))
      dest->DescribeCreatedTable(
          targetSchema, created, std::move(columns),
          std::vector<std::string>(recorded_.Statements.begin() + static_cast<std::ptrdiff_t>(recordedBefore),
                                   recorded_.Statements.end()),
          std::move(keys));
  }
  return created;
}

std::string TTableItemMapDestColumnOptions::TableMapsText() const {
  std::string out;
  for (size_t i = 0; i < Items->size(); ++i) {
    const auto& it = (*Items)[i];
    // The separators of the value cannot be part of a name.
    for (const std::string* name : {&it.SourceItem, &it.DestItem})
      if (name->find_first_of(";|") != std::string::npos) throw Exception(msg::TableMapsNameRefused(*name));
    if (i) out += '|';
    out += std::string(BoolText(it.Selected)) + ";" + it.SourceItem + ";" + it.DestItem;
  }
  return out;
}

std::string TTableItemMapDestColumnOptions::FieldsMapsText() const {
  std::vector<std::string> lines;
  for (const auto& [name, value] : FieldsMaps.Entries()) lines.push_back(name + "=" + value);
  return ToCommaText(lines);
}

void TTableItemMapDestColumnOptions::ParseFieldsMaps(const std::string& value) {
  FieldsMaps.Clear();
  std::string text = value;
  if (text.find(';') == std::string::npos) text = ReplaceAll(text, "#", ";");
  std::vector<std::string> lines;
  if (text.find('"') != std::string::npos)
    lines = FromCommaText(text);
  else if (!Trim(text).empty())
    lines = SplitSessionList(text, ',');
  for (const auto& line : lines) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    FieldsMaps.Add(line.substr(0, eq), line.substr(eq + 1));
  }
}

void TTableItemMapDestColumnOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.BeginUpdate();
  ini.WriteString(section, "TableMaps", TableMapsText());
  ini.WriteString(section, "FieldsMaps", FieldsMapsText());
  if (DropColumns.empty())
    ini.DeleteKey(section, "DropColumns");
  else
    ini.WriteString(section, "DropColumns", ToCommaText(DropColumns));
  if (NewTablesOnly)
    ini.WriteBool(section, "NewTablesOnly", true);
  else
    ini.DeleteKey(section, "NewTablesOnly");
  ini.EndUpdate();
}

void TTableItemMapDestColumnOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  std::string maps = ini.ReadString(section, "TableMaps", "");
  if (maps.find(';') == std::string::npos) maps = ReplaceAll(maps, "#", ";");
  std::vector<TItemMapItem> items;
  for (const auto& entry : SplitSessionList(maps, '|')) {
    auto parts = SplitSessionList(entry, ';');
    bool ok = false;
    bool selected = ParseBoolText(parts[0], &ok);
    if (!ok) throw Exception(msg::kParseTableMapsError);
    // More than "selected;source;target": a name held a ";" (written by a
    // build that did not refuse it), and which part is which is unknown.
    if (parts.size() > 3) throw Exception(msg::TableMapsEntryRefused(entry));
    if (!selected) continue;
    items.push_back({true, parts.size() > 1 ? parts[1] : std::string(), parts.size() > 2 ? parts[2] : std::string()});
  }
  *Items = std::move(items);
  ParseFieldsMaps(ini.ReadString(section, "FieldsMaps", ""));
  NewTablesOnly = ini.ReadBool(section, "NewTablesOnly", false);
  DropColumns.clear();
  for (const auto& name : FromCommaText(ini.ReadString(section, "DropColumns", "")))
    if (!Trim(name).empty()) DropColumns.push_back(Trim(name));
}

bool TTableItemMapDestColumnOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TTableItemMapDestColumnOptions*>(&other);
  return o && *Items == *o->Items && FieldsMaps.Entries() == o->FieldsMaps.Entries() && DropColumns == o->DropColumns &&
         NewTablesOnly == o->NewTablesOnly;
}

void TTableItemMapDestColumnOptions::ConfigItem(TItemMapItem& item) {
  auto* nSource = dynamic_cast<TNItemSourceSetOptions*>(SourceSet);
  auto* nDest = dynamic_cast<TNItemDestSetOptions*>(DestSet);
  std::string target = item.DestItem;
  const bool toBeCreated = SameText(target, kToBeCreated);
  if (toBeCreated) target = nSource ? nSource->NewDestItemName(item.SourceItem) : item.SourceItem;
  Created = false;
  // A target that cannot be created fails the item: its rows have nowhere
  // to go, and a "Struct Only" run would otherwise report it as made.
  if (nDest) {
    // Without a target database every target is made by the script.
    const bool scriptOnly = Sides().TargetScriptOnly;
    if (!scriptOnly) nDest->Container().Refresh();
    if (NewTablesOnly && toBeCreated && !scriptOnly && !nDest->Container().IsNewTable(target))
      throw Exception(msg::NewTableExists(item.SourceItem, target));
    if (scriptOnly || nDest->Container().IsNewTable(target)) {
      target = CreateTargetTable ? CreateTargetTable(item.SourceItem, target) : CreateOnSides(item.SourceItem, target);
      Created = true;
    }
  }
  item.DestItem = target;
  itemTarget_ = target;
  itemCreated_ = Created;
  // An existing table that a stopped run made: the indexes it could not
  // build are built after this item's rows.
  leftByStop_.clear();
  if (!Created && !RecordOnly && !Sides().TargetScriptOnly)
    if (const std::string identity = TargetIdentity(); !identity.empty())
      leftByStop_ = TPendingStatements().Of(identity, target);
  DestSet->SelectDestItem(target);
  TSourceOptions& source = SourceSet->ItemOptions();
  TDestOptions& dest = DestSet->ItemOptions();
  // The item's conversion follows at once: it keeps what SelectDestItem read.
  if (nDest) dest.KeepDictionaryReadForConvert();
  if (Created) {
    source.SelectAllColumns();
    dest.ClearFields();
    dest.AutoDetectFormats();
    // Generated columns are computed by the created table, never written.
    if (command_ && !CreateTargetTable && !command_->GeneratedColumns().empty())
      LeaveOutColumns(command_->GeneratedColumns(), source, dest);
    // Columns created as dates from text are converted with the format
    // under which every value was read, not one guessed from a sample.
    if (command_ && !CreateTargetTable) ApplyCheckedDateFormats(command_->InferredDateFormats(), source, dest);
    FieldsMaps.SetValue(item.SourceItem, BuildFieldMapText(source, dest));
  } else if (Trim(FieldsMaps.Value(item.SourceItem)).empty()) {
    MapFieldsByName(source, dest, item.SourceItem, target, DropColumns);
    FieldsMaps.SetValue(item.SourceItem, BuildFieldMapText(source, dest));
  } else {
    ReadFieldMapText(FieldsMaps.Value(item.SourceItem), source, dest);
    // Columns the line leaves out that the session names as left out on
    // purpose are named again by the reports (a line written by an earlier
    // item of this session, or by a run saved afterwards).
    for (const auto& entry : SplitSessionList(FieldsMaps.Value(item.SourceItem), '|')) {
      const auto parts = SplitSessionList(entry, ';');
      bool ok = false;
      const bool included = !parts.empty() && ParseBoolText(parts[0], &ok) && ok;
      if (!included && parts.size() > 1 && NamedAsLeftOut(DropColumns, item.SourceItem, parts[1]))
        source.LeftOutColumns.push_back(parts[1]);
    }
  }
}

int TTableItemMapDestColumnOptions::IdentifierLimit() const {
  return command_ && command_->Creator() ? command_->Creator()->GetMaxTableNameLength() : 0;
}

long long TTableItemMapDestColumnOptions::MaxKeyBytes() const {
  return command_ && command_->Creator() ? command_->Creator()->MaxKeyBytes() : 0;
}

void TTableItemMapDestColumnOptions::AfterRun() {
  if (!Created && !leftByStop_.empty()) {
    // What a stopped run left: built now, then forgotten; a statement that
    // fails raises and fails the item, and stays kept for the next run.
    if (RunLeftByStop(TargetIdentity(), itemTarget_, leftByStop_, itemTarget_))
      GlobalLogger().Log(llWarn, msg::LeftByStopBuilt(itemTarget_, leftByStop_.size()));
    leftByStop_.clear();
    return;
  }
  // Only the table this item created has indexes waiting; a failing index
  // raises and so fails its item.
  if (!Created) return;
  Created = false;
  if (CreateIndexes) {
    CreateIndexes();
  } else if (command_) {
    const size_t before = recorded_.Statements.size();
    command_->CreateIndexes();
    AppendRecorded(before);
  }
}

void TTableItemMapDestColumnOptions::AppendRecorded(size_t from) {
  if (!Sides().TargetScriptOnly || recorded_.Statements.size() <= from) return;
  // The script that made the table also gets its indexes and relations.
  if (auto* dest = dynamic_cast<TTableDestOptions*>(&DestSet->ItemOptions()))
    dest->AppendToScript(std::vector<std::string>(recorded_.Statements.begin() + static_cast<std::ptrdiff_t>(from),
                                                  recorded_.Statements.end()));
}

void TTableItemMapDestColumnOptions::AdoptCreated(TTableItemMapDestColumnOptions& other) {
  if (!other.command_) return;
  if (!command_) {
    // Its statements run on other's target connection, which stays open
    // until the step after the last item has run.
    command_ = std::move(other.command_);
    return;
  }
  command_->AdoptCreated(*other.command_);
}

bool TTableItemMapDestColumnOptions::RunLeftByStop(const std::string& section, const std::string& key,
                                                   const std::vector<std::string>& statements, const std::string& shown) {
  TSqlExecutor* executor = Sides().Target ? Sides().Target->GetSqlExecutor() : nullptr;
  if (!executor) return false;
  for (const auto& sql : statements)
    if (!executor->Execute(sql)) throw Exception(msg::LeftByStopNotBuilt(shown, sql));
  TPendingStatements().Forget(section, key);
  return true;
}

std::string TTableItemMapDestColumnOptions::TargetIdentity() const {
  const TSessionSides& sides = Sides();
  if (!sides.Target || sides.TargetScriptOnly || !sides.Target->GetConnection()) return {};
  const TUniConnection& c = *sides.Target->GetConnection();
  if (c.Database.empty()) return {};
  std::string database = c.Database;
  std::error_code ec;
  if (SameText(sides.Target->GetDBType(), "Sqlite")) {
    const auto canonical = std::filesystem::weakly_canonical(database, ec);
    if (!ec) database = canonical.string();
  }
  return sides.Target->GetDBType() + ":" + (c.Username.empty() ? std::string() : c.Username + "@") + database;
}

void TTableItemMapDestColumnOptions::KeepUnbuiltForNextRun() {
  if (!itemCreated_ || !command_ || RecordOnly) return;
  const std::string identity = TargetIdentity();
  if (identity.empty()) return;
  const std::vector<std::string> unbuilt = command_->UnbuiltIndexSql();
  if (unbuilt.empty()) return;
  TPendingStatements().Keep(identity, itemTarget_, unbuilt);
  GlobalLogger().Log(llWarn, msg::LeftForNextRun(itemTarget_, unbuilt.size()));
}

// The statements a stopped run left after its last item are kept under
// the target database's own name with this suffix.
static const char* const kAfterAllSuffix = " after the last item";

void TTableItemMapDestColumnOptions::AfterRunAll() {
  // What a stopped run left after its last item (relations, views,
  // triggers between the tables it made) runs first, then is forgotten.
  if (!RecordOnly && !Sides().TargetScriptOnly)
    if (const std::string identity = TargetIdentity(); !identity.empty()) {
      const std::vector<std::string> left = TPendingStatements().Of(identity + kAfterAllSuffix, "relations");
      if (!left.empty() && RunLeftByStop(identity + kAfterAllSuffix, "relations", left, "*"))
        GlobalLogger().Log(llWarn, msg::LeftAfterAllBuilt(left.size()));
    }
  if (!command_) return;
  const size_t before = recorded_.Statements.size();
  command_->CreateRelations();
  AppendRecorded(before);
}

void TTableItemMapDestColumnOptions::KeepUnrunAfterAll() {
  if (!command_ || RecordOnly || command_->UnrunAfterAllSql().empty()) return;
  const std::string identity = TargetIdentity();
  if (identity.empty()) return;
  TPendingStatements().Keep(identity + kAfterAllSuffix, "relations", command_->UnrunAfterAllSql());
  GlobalLogger().Log(llWarn, msg::LeftAfterAllForNextRun(command_->UnrunAfterAllSql().size()));
}

// ---------------------------------------------------------------- TNToNItemMapOptions

TNToNItemMapOptions::TNToNItemMapOptions(std::unique_ptr<TItemMapSourceColumnOptions> sourceColumn,
                                         std::unique_ptr<TItemMapDestColumnOptions> destColumn)
    : sourceColumn_(std::move(sourceColumn)), destColumn_(std::move(destColumn)) {
  sourceColumn_->Items = &Items;
  destColumn_->Items = &Items;
}

void TNToNItemMapOptions::SetSourceSet(TSourceSetOptions* sourceSet) {
  TItemMapOptions::SetSourceSet(sourceSet);
  sourceColumn_->SourceSet = sourceSet;
  destColumn_->SourceSet = sourceSet;
}

void TNToNItemMapOptions::SetDestSet(TDestSetOptions* destSet) {
  TItemMapOptions::SetDestSet(destSet);
  sourceColumn_->DestSet = destSet;
  destColumn_->DestSet = destSet;
}

void TNToNItemMapOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  sourceColumn_->SaveToFile(fileName, section);
  destColumn_->SaveToFile(fileName, section);
}

void TNToNItemMapOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  sourceColumn_->LoadFromFile(fileName, section);
  destColumn_->LoadFromFile(fileName, section);
}

bool TNToNItemMapOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TNToNItemMapOptions*>(&other);
  return o && Items == o->Items && sourceColumn_->IsSame(*o->sourceColumn_) && destColumn_->IsSame(*o->destColumn_);
}

int TNToNItemMapOptions::ItemCount() const {
  int n = 0;
  for (const auto& it : Items) n += it.Selected ? 1 : 0;
  return n;
}

int TNToNItemMapOptions::GetOriginIndex(int n) const {
  int count = 0;
  for (size_t i = 0; i < Items.size(); ++i) {
    if (!Items[i].Selected) continue;
    if (++count == n + 1) return static_cast<int>(i);
  }
  throw Exception(msg::GetOriginIndexError(n));
}

bool TNToNItemMapOptions::ItemNames(int index, std::string& source, std::string& target) const {
  int count = 0;
  for (const TItemMapItem& item : Items) {
    if (!item.Selected || count++ != index) continue;
    source = item.SourceItem;
    target = item.DestItem == kToBeCreated ? item.SourceItem : item.DestItem;
    return true;
  }
  return false;
}

void TNToNItemMapOptions::ConfigItem(int index) {
  TDestOptions& dest = DestSet->ItemOptions();
  if (index == 0) replacedTargets_.clear();  // a new run
  // The item before emptied its "Replace" target when its writer started
  // (an item that failed before writing left the target as it was).
  if (index > 0 && !pendingTarget_.empty() && dest.WorkStarts != pendingWorkStarts_)
    replacedTargets_.push_back(pendingTarget_);
  pendingTarget_.clear();
  TItemMapItem& item = Items[GetOriginIndex(index)];
  if (auto* nSource = dynamic_cast<TNItemSourceSetOptions*>(SourceSet))
    nSource->SelectItemByName(item.SourceItem);
  else
    SourceSet->SelectItem(index);
  destColumn_->ConfigItem(item);
  // Several sources into one target: "Replace" empties it before the first
  // item that writes it; the later items append to what that one wrote.
  auto* table = dynamic_cast<TTableDestOptions*>(&dest);
  if (!table || !SameText(table->Table.LoadType, kLoadReplace) || !table->IsWriteData()) return;
  std::string key = table->Schema.DestSchema + "." + Trim(table->Table.DestTable);
  key = LowerCase(key);
  for (const auto& done : replacedTargets_) {
    if (done != key) continue;
    table->Table.LoadType = kLoadAppend;  // the writer's structure takes it at PrepareConvert
    return;
  }
  pendingTarget_ = std::move(key);
  pendingWorkStarts_ = dest.WorkStarts;
}

}  // namespace qm
