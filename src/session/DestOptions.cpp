/*
 * Destination options of a session. There are key groups for schema, table and batch that each
 * save and load their own keys. TTableDestOptions joins a schema group, a table group and
 * per-field lists, then builds a table structure and a writer for one conversion. Set options
 * apply either one item's keys or a container's keys to each table. The order of use is:
 * LoadFromFile reads the keys, Refresh fills the structure from the target dictionary (or from a
 * described plan when the target is script-only), ApplyFieldSettings narrows it to the chosen
 * fields, and ConfigWriter picks a script writer or a database writer. PrepareConvert runs these
 * steps in that order.
 */
#include "session/DestOptions.h"

#include "platform/IniFile.h"
#include "db/DBDictionary.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "platform/TextUtil.h"
#include "pipeline/SqlWriter.h"
#include "pipeline/TableStructView.h"
#include "pipeline/UniDBWriter.h"
#include "factory/DBObjectFactory.h"
#include "schema/FieldTypeMap.h"
#include "schema/TableStruct.h"
#include "session/Messages.h"
#include "session/SessionSides.h"

namespace qm {

// ---------------------------------------------------------------- TDestOptions

bool TDestOptions::IsSame(const TDataConvertModel& other) const {
  // Field names are compared in order and with case, while formats and null-ifs are compared
  // through their whole Text form.
  auto* o = dynamic_cast<const TDestOptions*>(&other);
  return o && FieldNames == o->FieldNames && FieldFormats.Text() == o->FieldFormats.Text() &&
         FieldNullIfs.Text() == o->FieldNullIfs.Text();
}

void TDestOptions::AddField(const std::string& name, const std::string& format, const std::string& nullIf) {
  // Formats are dropped for fields that, by the structure, take none; AddFieldFromFile keeps
  // whatever the file holds.
  AddFieldFromFile(name, AcceptsFormat(name) ? format : std::string(), nullIf);
}

void TDestOptions::AddFieldFromFile(const std::string& name, const std::string& format, const std::string& nullIf) {
  FieldNames.push_back(name);
  // Empty formats and null-ifs are not stored at all.
  if (!format.empty()) FieldFormats.SetValue(name, format);
  if (!nullIf.empty()) FieldNullIfs.SetValue(name, nullIf);
}

// Blank names are skipped, and names are compared without case, so {"ID", "", "id"} throws for
// "id".
void TDestOptions::CheckOneSourcePerField() const {
  for (size_t i = 0; i < FieldNames.size(); ++i) {
    if (Trim(FieldNames[i]).empty()) continue;
    for (size_t k = 0; k < i; ++k)
      if (SameText(FieldNames[k], FieldNames[i])) throw Exception(msg::TargetFieldMappedTwice(FieldNames[i]));
  }
}

void TDestOptions::ClearFields() {
  FieldNames.clear();
  FieldFormats.Clear();
  FieldNullIfs.Clear();
}

bool TDestOptions::HasAutoDetectFormats() const {
  for (const auto& [name, format] : FieldFormats.Entries())
    if (SameText(format, kAutoDetectFormat)) return true;
  return false;
}

void TDestOptions::PrepareConvert() {
  // Mappings are checked before the dictionary is read, and the structure is refreshed before the
  // writer is configured, so the writer sees the current fields.
  CheckOneSourcePerField();
  Refresh();
  ConfigWriter();
}

void TTableDestOptions::PrepareConvert() {
  CheckOneSourcePerField();
  // The earlier read is reused only when both the schema and the table still match what
  // KeepDictionaryReadForConvert recorded.
  const bool kept = dictionaryKept_ && keptSchema_ == Schema.DestSchema && keptTable_ == Table.DestTable;
  // The flag is cleared on every path, so a kept read serves a single PrepareConvert.
  dictionaryKept_ = false;
  if (kept && !targetMissing_ && Sides().Target) {
    TDBTableStruct* s = TableStruct();
    // The structure is reused, but the load type and update key are copied again because they may
    // have changed since the read.
    s->LoadType = Table.LoadType;
    s->UpdateKey = Table.UpdateKey;
    ApplyFieldSettings();
  } else {
    Refresh();
  }
  ConfigWriter();
}

void TTableDestOptions::KeepDictionaryReadForConvert() {
  dictionaryKept_ = true;
  keptSchema_ = Schema.DestSchema;
  keptTable_ = Table.DestTable;
}

// The base class cannot write. Only a subclass that overrides this gets a writer.
void TDestOptions::ConfigWriter() { throw Exception(msg::NeedsDataAccess("DestOptions.ConfigWriter")); }

// ---------------------------------------------------------------- schema / table / batch

void TDestSchemaOptions::BindSides(const TSessionSides& sides) {
  TDataConvertModel::BindSides(sides);
  // Each bind resets DestSchema to the side's current schema, so a schema loaded before binding is
  // replaced.
  DestSchema = SideCurrentSchema(sides.Target, sides.TargetScriptOnly);
}

void TDestSchemaOptions::Save(TMyIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "DestSchema", DestSchema);
}

void TDestSchemaOptions::Load(const TMyIniFile& ini, const std::string& section) {
  // The key "Schema" is read when "DestSchema" is missing or empty.
  DestSchema = ReadStringWithFallback(ini, section, {"DestSchema", "Schema"});
}

void TDestSchemaOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  Save(ini, section);
}

void TDestSchemaOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  Load(ini, section);
}

bool TDestSchemaOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TDestSchemaOptions*>(&other);
  return o && DestSchema == o->DestSchema;
}

namespace {

void SaveHoldTriggers(TMyIniFile& ini, const std::string& section, const std::string& mode) {
  // The default mode (empty) removes the key instead of writing it.
  if (mode.empty())
    ini.DeleteKey(section, "HoldTriggers");
  else
    ini.WriteString(section, "HoldTriggers", mode);
}

std::string ReadHoldTriggers(const TMyIniFile& ini, const std::string& section) {
  const std::string raw = ini.ReadString(section, "HoldTriggers", "");
  const std::string mode = NormalHoldTriggers(raw);
  // "?" is NormalHoldTriggers's result for any text it does not know.
  if (mode == "?") throw Exception(msg::InvalidSessionValue(ini.FileName(), "HoldTriggers", raw, msg::kHoldTriggersValues));
  return mode;
}

}  // namespace

// "", "0" and "fire" give "" (triggers fire); "1" and "hold" give "1"; "Carried" gives "Carried";
// anything else gives "?". Words are matched without case.
std::string NormalHoldTriggers(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty() || t == "0" || SameText(t, "fire")) return {};
  if (t == "1" || SameText(t, "hold")) return "1";
  if (SameText(t, "Carried")) return "Carried";
  return "?";
}

void TDestTableOptions::Save(TMyIniFile& ini, const std::string& section) {
  ini.WriteString(section, "DestTable", DestTable);
  // An empty load type is saved as Replace, and the object itself keeps that value.
  if (LoadType.empty()) LoadType = kLoadReplace;
  // Append, Replace, Update and Upsert are written as 0 to 3, with UpdateKey only for the last
  // two. Any other value writes no LoadType key.
  if (LoadType == kLoadAppend) {
    ini.WriteInteger(section, "LoadType", 0);
  } else if (LoadType == kLoadReplace) {
    ini.WriteInteger(section, "LoadType", 1);
  } else if (LoadType == kLoadUpdate) {
    ini.WriteInteger(section, "LoadType", 2);
    ini.WriteString(section, "UpdateKey", UpdateKey);
  } else if (LoadType == kLoadUpsert) {
    ini.WriteInteger(section, "LoadType", 3);
    ini.WriteString(section, "UpdateKey", UpdateKey);
  } else if (LoadType == kLoadStructOnly) {
    ini.WriteString(section, "LoadType", kLoadStructOnly);  // no number of its own
  }
  ini.WriteString(section, "SaveToSqlFile", SaveToSqlFile);
  ini.WriteString(section, "SqlToSqlEncoding", SqlToSqlEncoding);
  if (StrictSchema)
    ini.WriteBool(section, "StrictSchema", true);
  else
    ini.DeleteKey(section, "StrictSchema");
  SaveHoldTriggers(ini, section, HoldTriggers);
}

// The numbers differ by kind: for a batch "0" is Replace and "1" is Append; for a table "0" to "3"
// index Append, Replace, Update and Upsert. Words are accepted for both. A batch "2" is not a
// known word, so it throws.
std::string ReadLoadType(const TMyIniFile& ini, const std::string& section, bool batchKind) {
  const std::string raw = ini.ReadString(section, "LoadType", "");
  const std::string text = Trim(raw);
  if (text.empty()) return {};
  if (batchKind) {
    if (text == "0") return kLoadReplace;
    if (text == "1") return kLoadAppend;
  } else {
    static const char* const kByNumber[] = {kLoadAppend, kLoadReplace, kLoadUpdate, kLoadUpsert};
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '3') return kByNumber[text[0] - '0'];
  }
  for (const char* word : {kLoadAppend, kLoadReplace, kLoadUpdate, kLoadUpsert, kLoadStructOnly})
    if (SameText(text, word)) return word;
  throw Exception(
      msg::InvalidSessionValue(ini.FileName(), "LoadType", raw, batchKind ? msg::kBatchLoadTypes : msg::kTableLoadTypes));
}

void TDestTableOptions::Load(const TMyIniFile& ini, const std::string& section) {
  DestTable = ReadStringWithFallback(ini, section, {"DestTable", "Table"});
  LoadType = ReadLoadType(ini, section, false);
  // A missing or empty LoadType loads as Append.
  if (LoadType.empty()) LoadType = kLoadAppend;
  UpdateKey = ini.ReadString(section, "UpdateKey", "");
  SaveToSqlFile = ini.ReadString(section, "SaveToSqlFile", "");
  SqlToSqlEncoding = ini.ReadString(section, "SqlToSqlEncoding", "");
  StrictSchema = ini.ReadBool(section, "StrictSchema", false);
  HoldTriggers = ReadHoldTriggers(ini, section);
}

void TDestTableOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.BeginUpdate();
  Save(ini, section);
  ini.EndUpdate();
}

void TDestTableOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  Load(ini, section);
}

bool TDestTableOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TDestTableOptions*>(&other);
  return o && DestTable == o->DestTable && LoadType == o->LoadType && UpdateKey == o->UpdateKey &&
         SaveToSqlFile == o->SaveToSqlFile && SqlToSqlEncoding == o->SqlToSqlEncoding &&
         StrictSchema == o->StrictSchema && HoldTriggers == o->HoldTriggers;
}

void TDestBatchDBOptions::Save(TMyIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "LoadType", LoadType);
  if (TextTypesFromData)
    ini.WriteBool(section, "TextTypesFromData", *TextTypesFromData);
  else
    ini.DeleteKey(section, "TextTypesFromData");
  if (StrictSchema)
    ini.WriteBool(section, "StrictSchema", true);
  else
    ini.DeleteKey(section, "StrictSchema");
  SaveHoldTriggers(ini, section, HoldTriggers);
}

void TDestBatchDBOptions::Load(const TMyIniFile& ini, const std::string& section) {
  LoadType = ReadLoadType(ini, section, true);
  // The value is reset so that a file without the key does not keep an earlier load's value; an
  // empty optional means the application setting applies.
  TextTypesFromData.reset();
  if (ini.ValueExists(section, "TextTypesFromData"))
    TextTypesFromData = ini.ReadBool(section, "TextTypesFromData", true);
  StrictSchema = ini.ReadBool(section, "StrictSchema", false);
  HoldTriggers = ReadHoldTriggers(ini, section);
}

bool TDestBatchDBOptions::TextTypesFromDataOn(const TAppConfig& config) const {
  // The qualified name reaches the free function and not this member of the same name; it is used
  // only when the session holds no value.
  return TextTypesFromData.value_or(::qm::TextTypesFromData(config));
}

void TDestBatchDBOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  Save(ini, section);
}

void TDestBatchDBOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  Load(ini, section);
}

bool TDestBatchDBOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TDestBatchDBOptions*>(&other);
  return o && LoadType == o->LoadType && TextTypesFromData == o->TextTypesFromData && StrictSchema == o->StrictSchema &&
         HoldTriggers == o->HoldTriggers;
}

// ---------------------------------------------------------------- TTableDestOptions

TTableDestOptions::TTableDestOptions() = default;
TTableDestOptions::~TTableDestOptions() = default;

// The structure is created on first use, with its object factory only if a target is bound at that
// moment. The view wraps it and is what the writers receive.
TDBTableStruct* TTableDestOptions::TableStruct() {
  if (!struct_) {
    struct_ = std::make_unique<TDBTableStruct>();
    if (Sides().Target) struct_->SetObjectFactory(*Sides().Target);
    structView_ = std::make_unique<TTableStructAdapter>(*struct_);
  }
  return struct_.get();
}

bool TTableDestOptions::AcceptsFormat(const std::string& field) const {
  // With no structure or no field kinds yet, every format is accepted, so formats loaded before a
  // refresh are not dropped.
  if (!struct_ || struct_->GetFieldKindNames().Empty()) return true;
  if (struct_->NumberFields.Contains(field)) return true;
  return TTableDateFormatMatcher(*struct_).IsDateField(field);
}

namespace {

// The field kind a column of a created table holds, from its type text.
TFieldType KindOfColumnType(const std::string& type) {
  // The type is matched by prefix on trimmed, upper-cased text: "number(10,2)" gives ftFloat and
  // "varchar2(20)" falls through to ftString.
  const std::string t = UpperCase(Trim(type));
  auto starts = [&](const char* p) { return t.rfind(p, 0) == 0; };
  if (starts("BLOB") || starts("RAW") || starts("LONG RAW") || starts("BYTEA")) return TFieldType::ftBlob;
  if (starts("CLOB") || starts("NCLOB")) return TFieldType::ftMemo;
  if (starts("DATE") || starts("TIMESTAMP") || starts("DATETIME")) return TFieldType::ftDateTime;
  if (starts("NUMBER") || starts("NUMERIC") || starts("DECIMAL") || starts("INT") || starts("REAL") ||
      starts("FLOAT") || starts("DOUBLE") || starts("BINARY_"))
    return TFieldType::ftFloat;
  return TFieldType::ftString;
}

}  // namespace

void TTableDestOptions::DescribeCreatedTable(const std::string& schema, const std::string& table,
                                             std::vector<std::pair<std::string, std::string>> columns,
                                             std::vector<std::string> createStatements,
                                             std::vector<std::string> keyFields) {
  // Describes a table that a plan would create. Refresh, PrimaryKeyList and the script preamble
  // use this description when the table is not in the dictionary.
  describedCreate_ = std::move(createStatements);
  describedKeys_ = std::move(keyFields);
  describedSchema_ = schema;
  describedTable_ = table;
  describedColumns_ = std::move(columns);
}

std::string TTableDestOptions::PrimaryKeyList() const {
  const std::string table = Trim(Table.DestTable);
  std::vector<std::string> keys;
  const TSessionSides& sides = Sides();
  // A script-only target has no dictionary to ask, so only the described keys can apply, and only
  // when the table name matches without case.
  TDBDictionary* dict = sides.Target && !sides.TargetScriptOnly ? sides.Target->GetDictionary() : nullptr;
  if (dict && dict->TableExists(Schema.DestSchema, table)) {
    if (auto info = dict->GetTableInfo(Schema.DestSchema, table))
      for (const auto& [name, position] : info->PrimaryKeys.Entries()) keys.push_back(name);
  } else if (!describedTable_.empty() && SameText(table, describedTable_)) {
    keys = describedKeys_;
  }
  // Every column of the key, in its order, as an update key list.
  std::string out;
  // Keys are joined by commas, so {"A", "B"} gives "A,B"; no keys give "".
  for (const auto& k : keys) out += (out.empty() ? "" : ",") + k;
  return out;
}

void TTableDestOptions::AppendToScript(const std::vector<std::string>& statements) {
  // Statements are appended only after ConfigWriter has begun a script on this object.
  if (!sqlWriter_ || scriptBegun_.empty() || statements.empty()) return;
  sqlWriter_->AppendStatements(statements);
}

void TTableDestOptions::RefreshFromDescription() {
  TDBTableStruct* s = TableStruct();
  // The structure is cleared first, so a name that does not match leaves it empty with
  // targetMissing_ set.
  s->Clear();
  targetMissing_ = true;
  FieldDBTypes.Clear();
  AllFieldNames.clear();
  if (Trim(Table.DestTable).empty() || !SameText(Trim(Table.DestTable), describedTable_)) return;
  targetMissing_ = false;
  s->SchemaName = Schema.DestSchema;
  s->TableName = Table.DestTable;
  s->LoadType = Table.LoadType;
  s->UpdateKey = Table.UpdateKey;
  std::vector<std::pair<std::string, TFieldType>> kinds;
  for (const auto& [name, type] : describedColumns_) {
    kinds.emplace_back(name, KindOfColumnType(type));
    // The column type text is kept as written for the log and the DestFields key; only the
    // structure gets the mapped kind.
    FieldDBTypes.SetValue(name, type);
  }
  s->FillStructFromFields(kinds);
  s->FieldDBTypes = FieldDBTypes;
  AllFieldNames = s->QueryFields.Names();
  ApplyFieldSettings();
}

void TTableDestOptions::Refresh() {
  // Any refresh discards a kept dictionary read.
  dictionaryKept_ = false;
  // With no target, the structure and the field lists are left as they were.
  if (!Sides().Target) return;
  if (Sides().TargetScriptOnly) {
    RefreshFromDescription();
    return;
  }
  TDBTableStruct* s = TableStruct();
  s->Clear();
  targetMissing_ = true;
  // A blank table name leaves the structure empty and the target marked missing.
  if (Trim(Table.DestTable).empty()) return;
  // A target that does not exist yet leaves the structure without fields.
  bool exists = false;
  if (TDBDictionary* dict = Sides().Target->GetDictionary())
    exists = dict->TableExists(Schema.DestSchema, Trim(Table.DestTable));
  if (!exists) {
    // A table a plan only described (the run would create it).
    if (!describedTable_.empty() && SameText(Trim(Table.DestTable), describedTable_)) {
      RefreshFromDescription();
      return;
    }
    FieldDBTypes.Clear();
    AllFieldNames.clear();
    return;
  }
  targetMissing_ = false;
  s->SchemaName = Schema.DestSchema;
  s->TableName = Table.DestTable;
  s->LoadType = Table.LoadType;
  s->UpdateKey = Table.UpdateKey;
  s->FillStruct();
  FieldDBTypes = s->FieldDBTypes;
  AllFieldNames = s->QueryFields.Names();
  ApplyFieldSettings();
}

void TTableDestOptions::ApplyFieldSettings() {
  // With no chosen fields, every field of the table stays selected.
  if (FieldNames.empty()) return;
  TDBTableStruct* s = TableStruct();
  s->SetSelectedFields(FieldNames);
  s->DateFormats = FieldFormats;
  s->NullIfs = FieldNullIfs;
}

void TTableDestOptions::ConfigWriter() {
  TableStruct();
  if (!Table.SaveToSqlFile.empty()) {
    // A script-only target with no described table has no columns for the script.
    if (Sides().TargetScriptOnly && targetMissing_)
      throw Exception(msg::TargetTableNotFound(Schema.DestSchema, Trim(Table.DestTable)));
    if (!sqlWriter_) sqlWriter_ = std::make_unique<TSqlWriter>();
    sqlWriter_->SetFileName(Table.SaveToSqlFile);
    // The tables of a set share one script: the first begins it.
    sqlWriter_->AppendToFile = SameText(scriptBegun_, Table.SaveToSqlFile);
    scriptBegun_ = Table.SaveToSqlFile;
    sqlWriter_->SetEncoding(Table.SqlToSqlEncoding);
    sqlWriter_->SetTableStruct(structView_.get());
    // Create statements lead the script only when the target is not logged on.
    sqlWriter_->Preamble = Sides().TargetScriptOnly ? describedCreate_ : std::vector<std::string>();
    Writer = sqlWriter_.get();
    return;
  }
  // Without a script file, rows must go to a database, which a script-only target cannot reach.
  if (Sides().TargetScriptOnly) throw Exception(msg::NeedsDataAccess("DestOptions.ConfigWriter"));
  // Rows for a table that is not there: say so by name instead of failing
  // later on a writer without fields.
  if (targetMissing_) throw Exception(msg::TargetTableNotFound(Schema.DestSchema, Trim(Table.DestTable)));
  // The database writer is created once and reused for every later table of this object.
  if (!dbWriter_) {
    if (!Sides().TargetConvert) throw Exception(msg::NeedsDataAccess("DestOptions.ConfigWriter"));
    dbWriter_ = Sides().TargetConvert->NewDataWriter();
  }
  if (auto* uni = dynamic_cast<TUniDBWriter*>(dbWriter_.get())) {
    // A shared SQLite file connection, when one exists, takes the place of the target's own
    // connection.
    TUniConnection* shared = SharedSqliteFileConnection(Sides());
    uni->SetConnection(shared ? shared : Sides().TargetConvert->GetConnection());
  }
  dbWriter_->SetTableStruct(structView_.get());
  if (auto* uni = dynamic_cast<TUniDBWriter*>(dbWriter_.get())) {
    uni->HoldTriggers = Table.HoldTriggers;
    // In carried mode the writer gets the names of the source's triggers; otherwise it gets none.
    uni->CarriedTriggers =
        Table.HoldTriggers == TUniDBWriter::kHoldCarried ? SourceTriggerNames(Sides()) : std::vector<std::string>();
  }
  Writer = dbWriter_.get();
}

void TTableDestOptions::SetSchema(const std::string& schema) {
  Schema.DestSchema = schema;
  // Both copies of the schema are kept in step.
  Table.SchemaName = schema;
}

std::string TTableDestOptions::DestFieldsText() const {
  std::string out;
  for (size_t i = 0; i < FieldNames.size(); ++i) {
    const std::string& name = FieldNames[i];
    if (i) out += '|';
    // Each field is written as name;dbtype;format;nullif, and fields are joined by "|", e.g.
    // "ID;NUMBER;;|D;DATE;yyyy-mm-dd;".
    out += name + ";" + FieldDBTypes.Value(name) + ";" + FieldFormats.Value(name) + ";" + FieldNullIfs.Value(name);
  }
  return out;
}

void TTableDestOptions::ParseDestFields(const std::string& text) {
  // ";" is used when present; otherwise the first of ",", "#" and "*" found in the text, else ";".
  char sep = ';';
  if (text.find(';') == std::string::npos) {
    for (char c : {',', '#', '*'}) {
      if (text.find(c) != std::string::npos) {
        sep = c;
        break;
      }
    }
  }
  std::vector<std::vector<std::string>> entries;
  for (const auto& entry : SplitSessionList(text, '|')) {
    auto parts = SplitSessionList(entry, sep);
    // Every entry is checked before any field is added, so a bad entry adds nothing.
    if (parts.size() < 3) throw Exception(msg::kParseFieldsError);
    entries.push_back(std::move(parts));
  }
  for (const auto& parts : entries) {
    // Part 1 (the database type) is not read back. Three parts mean there is no format, and the
    // third part is the null-if.
    if (parts.size() == 3)
      AddFieldFromFile(parts[0], "", parts[2]);
    else
      AddFieldFromFile(parts[0], parts[2], parts[3]);
  }
  CheckOneSourcePerField();
}

void TTableDestOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.BeginUpdate();
  Schema.Save(ini, section);
  Table.Save(ini, section);
  ini.WriteString(section, "DestFields", DestFieldsText());
  ini.EndUpdate();
}

void TTableDestOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  Schema.Load(ini, section);
  Table.Load(ini, section);
  Table.SchemaName = Schema.DestSchema;
  std::string fields = ReadStringWithFallback(ini, section, {"DestFields", "Fields"});
  // A file without a field list keeps the fields already held.
  if (fields.empty()) return;
  ClearFields();
  ParseDestFields(fields);
}

bool TTableDestOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TTableDestOptions*>(&other);
  // Each piece compares itself, and the base part compares the field lists.
  return o && Schema.IsSame(o->Schema) && Table.IsSame(o->Table) && TDestOptions::IsSame(other);
}

void TTableDestOptions::GetDescription(std::string& text) const {
  TDataConvertModel::GetDescription(text);
  // The value kinds of the selected target fields, then the database types
  // of every field of the target table.
  text += "\r\n";
  text += msg::kDestFieldTypesHeading;
  text += "\r\n";
  // With no structure yet, the kinds list is empty.
  if (struct_) text += struct_->GetFieldKindNames().Text();
  text += "\r\n";
  text += msg::kDestFieldDBTypesHeading;
  text += "\r\n" + FieldDBTypes.Text();
}

void TTableDestOptions::GetItemDescription(std::string& text) const {
  // DBDescription, when set, is used instead of the target's logon description.
  text = "DB: " + (DBDescription.empty() ? SideLogonDescription(Sides().Target) : DBDescription) + ", Table: ";
  if (!Schema.DestSchema.empty()) text += Schema.DestSchema + ".";
  text += Table.DestTable;
}

void TTableDestOptions::GetItemName(std::string& text) const { text = Trim(Table.DestTable); }

void TTableDestOptions::AutoDetectFormats() {
  // Formats go through AddField, so only fields that take a format keep the auto-detect marker.
  for (const auto& name : AllFieldNames) AddField(name, kAutoDetectFormat, "");
}

// ---------------------------------------------------------------- containers and sets

std::string TDestSetContainOptions::SafeTableName(const std::string& name) {
  // "a/b\\c" becomes "a_b_c".
  std::string r = name;
  for (char& c : r)
    if (c == '\\' || c == '/') c = '_';
  return r;
}

void TSchemaContainOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.BeginUpdate();
  Schema.Save(ini, section);
  Batch.Save(ini, section);
  // The script keys are written only when a script file is set; loading reads them back as empty
  // when absent.
  if (!SaveToSqlFile.empty()) {
    ini.WriteString(section, "SaveToSqlFile", SaveToSqlFile);
    ini.WriteString(section, "SqlToSqlEncoding", SqlToSqlEncoding);
  }
  ini.EndUpdate();
}

void TSchemaContainOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  Schema.Load(ini, section);
  Batch.Load(ini, section);
  SaveToSqlFile = ini.ReadString(section, "SaveToSqlFile", "");
  SqlToSqlEncoding = ini.ReadString(section, "SqlToSqlEncoding", "");
}

bool TSchemaContainOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TSchemaContainOptions*>(&other);
  return o && Schema.IsSame(o->Schema) && Batch.IsSame(o->Batch) && SaveToSqlFile == o->SaveToSqlFile &&
         SqlToSqlEncoding == o->SqlToSqlEncoding;
}

void TSchemaContainOptions::ConfigItemOptions(TDestOptions& item, const std::string& tableName) {
  if (auto* table = dynamic_cast<TTableDestOptions*>(&item)) {
    table->SetSchema(Schema.DestSchema);
    table->Table.DestTable = SafeTableName(tableName);
    table->Table.LoadType = Batch.LoadType;
    table->Table.HoldTriggers = Batch.HoldTriggers;
    table->Table.SaveToSqlFile = SaveToSqlFile;
    table->Table.SqlToSqlEncoding = SqlToSqlEncoding;
    // The set has no key of its own: Update and Upsert match rows on each
    // target's primary key (all its columns).
    table->Table.UpdateKey.clear();
    // PrimaryKeyList runs before the item's refresh and relies only on the schema and table just
    // set.
    if (SameText(Batch.LoadType, kLoadUpdate) || SameText(Batch.LoadType, kLoadUpsert)) {
      table->Table.UpdateKey = table->PrimaryKeyList();
      if (table->Table.UpdateKey.empty())
        throw Exception(msg::NoPrimaryKey(Batch.LoadType, table->Table.DestTable));
    }
  }
  // Fields chosen for the previous table are cleared before the refresh reads the new one.
  item.ClearFields();
  item.Refresh();
}

void TSchemaContainOptions::Refresh() {
  TDBObjectFactory* target = Sides().Target;
  // Without a target or dictionary, the list of table names is kept as it was.
  if (!target || !target->GetDictionary()) return;
  // A target that is not logged on lists no tables: the script makes them.
  if (Sides().TargetScriptOnly) {
    TableNames.clear();
    return;
  }
  TableNames = target->GetDictionary()->GetTables(Schema.DestSchema);
}

// Names are compared without case; with the empty list of a script-only target, every table is
// new.
bool TSchemaContainOptions::IsNewTable(const std::string& name) const {
  for (const auto& t : TableNames)
    if (SameText(t, name)) return false;
  return true;
}

std::string TSchemaContainOptions::SetName() const {
  if (!Schema.DestSchema.empty()) return Schema.DestSchema;
  // With no schema, the database name is used, taken from the target when DatabaseName is empty.
  return DatabaseName.empty() ? SideDatabaseName(Sides().Target) : DatabaseName;
}

TDestSetOptions::TDestSetOptions(std::string itemType, std::unique_ptr<TDestOptions> itemOptions)
    : ItemType(std::move(itemType)), itemOptions_(std::move(itemOptions)) {}

void T1ItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  itemOptions_->SaveToFile(fileName, section);
}

void T1ItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  itemOptions_->LoadFromFile(fileName, section);
  // The refresh makes the item's structure match the table just loaded.
  itemOptions_->Refresh();
}

bool T1ItemDestSetOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const T1ItemDestSetOptions*>(&other);
  return o && itemOptions_->IsSame(*o->itemOptions_);
}

TNItemDestSetOptions::TNItemDestSetOptions(std::string itemType, std::unique_ptr<TDestOptions> itemOptions,
                                           std::unique_ptr<TDestSetContainOptions> container)
    : TDestSetOptions(std::move(itemType), std::move(itemOptions)), container_(std::move(container)) {}

void TNItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // An N-item set saves only the container's keys; the item's own keys are not written.
  container_->SaveToFile(fileName, section);
}

void TNItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  container_->LoadFromFile(fileName, section);
}

bool TNItemDestSetOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TNItemDestSetOptions*>(&other);
  return o && container_->IsSame(*o->container_);
}

void TNItemDestSetOptions::SelectDestItem(const std::string& tableName) {
  // Refreshes the item once: each refresh reads the target dictionary.
  container_->ConfigItemOptions(*itemOptions_, tableName);
}

std::vector<std::string> SourceTriggerNames(const TSessionSides& sides) {
  std::vector<std::string> names;
  if (sides.Source && sides.Source->GetDictionary())
    for (const auto& o : sides.Source->GetDictionary()->GetViewsAndTriggers(std::string()))
      if (o.Type == "trigger") names.push_back(o.Name);
  return names;
}

void SetHoldTriggers(TDestSetOptions& dest, const std::string& mode) {
  // The container's batch value is set so that later ConfigItemOptions calls pass it on; the item
  // is set for the table already configured.
  if (auto* n = dynamic_cast<TNItemDestSetOptions*>(&dest))
    if (auto* c = dynamic_cast<TSchemaContainOptions*>(&n->Container())) c->Batch.HoldTriggers = mode;
  if (auto* table = dynamic_cast<TTableDestOptions*>(&dest.ItemOptions())) table->Table.HoldTriggers = mode;
}

}  // namespace qm
