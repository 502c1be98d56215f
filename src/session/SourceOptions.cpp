/*
 * Keeps the source side of a conversion session: which table, query or set of schema items is
 * read, the user's column selection, and a sample of the source's columns and first rows.
 * TSourceOptions holds the shared state (lazily created reader_ and struct_, the selection lists,
 * autoSelectedNames_). Its subclasses fill in how the reader is configured and how the structure
 * is built. The usual order is LoadFromFile, then Refresh to sample, then PrepareConvert to
 * reconcile the selection with the sampled columns, build the structure and configure the reader,
 * then DataReader for the run. The set classes own one item's options and point them at each item
 * of a choice in turn, saving and loading everything through one ini section.
 */
#include "session/SourceOptions.h"

#include <charconv>

#include "platform/IniFile.h"
#include "db/DBHelper.h"
#include "engine/Messages.h"
#include "log/Log.h"
#include "platform/TextUtil.h"
#include "pipeline/TableStructView.h"
#include "pipeline/UniDBReader.h"
#include "factory/DBObjectFactory.h"
#include "schema/TableStruct.h"
#include "session/Messages.h"
#include "session/SessionSides.h"

namespace qm {

namespace {

// Parses one stored column number. Surrounding whitespace is trimmed first. Empty text, a
// non-number, or trailing characters such as "3a" raise BadColumnPosition quoting the untrimmed
// text.
int ParsePosition(const std::string& text) {
  std::string_view t = TrimView(text);
  int v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) throw Exception(msg::BadColumnPosition(text));
  return v;
}

}  // namespace

// ---------------------------------------------------------------- TSourceOptions

TSourceOptions::TSourceOptions() = default;
TSourceOptions::~TSourceOptions() = default;

// The reader is created once and cached. Without SourceConvert it returns null, and a later call
// tries again.
TDBReader* TSourceOptions::Reader() {
  if (!reader_ && Sides().SourceConvert) reader_ = Sides().SourceConvert->NewDataReader();
  return reader_.get();
}

// The structure and its view adapter are created together, so structView_ is set whenever struct_
// is. The object factory is attached only if a source exists at that first creation.
TDBTableStruct* TSourceOptions::TableStruct() {
  if (!struct_) {
    struct_ = std::make_unique<TDBTableStruct>();
    if (Sides().Source) struct_->SetObjectFactory(*Sides().Source);
    structView_ = std::make_unique<TTableStructAdapter>(*struct_);
  }
  return struct_.get();
}

// Calls TableStruct only to make sure the adapter exists before returning it.
TTableStructView* TSourceOptions::SourceTableStruct() {
  TableStruct();
  return structView_.get();
}

// Positions are written one-based and joined by '|'. For example, positions {0,2} are stored as
// "1|3".
void TSourceOptions::SaveBase(TMyIniFile& ini, const std::string& section) const {
  std::string cols;
  for (size_t i = 0; i < SelectedPositions.size(); ++i) {
    if (i) cols += '|';
    AppendInt(cols, SelectedPositions[i] + 1);
  }
  ini.WriteString(section, "Columns", cols);
  ini.WriteString(section, "SelectedColumnNames", JoinSessionList(SelectedNames, '|'));
  ini.WriteBool(section, "MapColumns", MapColumns);
}

// Clears autoSelectedNames_ so that a selection made automatically before loading is treated as
// the user's. Keys that are empty leave the current positions or names as they are. "1|3" becomes
// {0,2}, and a stored "0" becomes -1.
void TSourceOptions::LoadBase(const TMyIniFile& ini, const std::string& section) {
  autoSelectedNames_.clear();
  MapColumns = ini.ReadBool(section, "MapColumns", false);
  std::string cols = ini.ReadString(section, "Columns", "");
  if (!cols.empty()) {
    std::vector<int> positions;
    for (const auto& p : SplitSessionList(cols, '|')) positions.push_back(ParsePosition(p) - 1);
    SelectedPositions = std::move(positions);
  }
  std::string names = ini.ReadString(section, "SelectedColumnNames", "");
  if (!names.empty()) SelectedNames = SplitSessionList(names, '|');
}

// Names are compared through their '|'-joined text rather than element by element.
bool TSourceOptions::SameBase(const TSourceOptions& o) const {
  return SelectedPositions == o.SelectedPositions && JoinSessionList(SelectedNames, '|') == JoinSessionList(o.SelectedNames, '|') &&
         MapColumns == o.MapColumns;
}

void TSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.BeginUpdate();
  SaveBase(ini, section);
  ini.EndUpdate();
}

// The file name is expanded on load, but SaveToFile uses it as given.
void TSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  LoadBase(ini, section);
}

// Returns false when other is not a TSourceOptions.
bool TSourceOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TSourceOptions*>(&other);
  return o && SameBase(*o);
}

// Appends "\r\nSource:" and the subclass's item description to the base description.
void TSourceOptions::GetDescription(std::string& text) const {
  TDataConvertModel::GetDescription(text);
  std::string item;
  GetItemDescription(item);
  text += "\r\nSource:" + item;
}

// The heading is always appended; the field list only once a structure exists.
void TSourceOptions::AppendFieldKinds(std::string& text) const {
  text += "\r\n";
  text += msg::kSourceFieldTypesHeading;
  text += "\r\n";
  if (struct_) text += struct_->GetFieldKindNames().Text();
}

void TSourceOptions::AppendFieldDBTypes(std::string& text) const {
  text += "\r\n";
  text += msg::kSourceFieldDBTypesHeading;
  text += "\r\n";
  if (struct_) text += struct_->FieldDBTypes.Text();
}

// Without a reader, the earlier sample is kept. Otherwise the names, rows and structure are
// cleared before the reader is configured and opened for 10 rows. The reader is closed on both
// success and exception, and the exception is rethrown.
void TSourceOptions::Refresh() {
  TDBReader* reader = Reader();
  if (!reader) return;
  AllColumnNames.clear();
  SampleRows.clear();
  TableStruct()->Clear();
  ConfigReaderForSample();
  reader->OpenFirst(10);
  try {
    AllColumnNames = reader->GetFieldNameList();
    const int fields = reader->GetFieldCount();
    // Next is not called after the tenth row, so the reader is never moved past what was sampled.
    while (SampleRows.size() < 10 && reader->HasRecord()) {
      TSampleRow row;
      row.reserve(static_cast<size_t>(fields));
      for (int i = 0; i < fields; ++i) row.emplace_back(reader->GetValue(i));
      SampleRows.push_back(std::move(row));
      if (SampleRows.size() < 10) reader->Next();
    }
  } catch (...) {
    reader->Close();
    throw;
  }
  reader->Close();
}

// Looks up each selected name exactly. For example, names {"b","a"} against columns {"a","b","c"}
// give {1,0}. The first missing name raises, and because the result is built locally,
// SelectedPositions is then left unchanged.
void TSourceOptions::MatchSelectionToColumns() {
  std::vector<int> positions;
  for (const auto& name : SelectedNames) {
    const int p = IndexOfColumn(name);
    if (p < 0) throw Exception(msg::MissingSourceColumn(name));
    positions.push_back(p);
  }
  SelectedPositions = std::move(positions);
}

// A position of 5 with 3 columns raises, reporting position 6 and a count of 3. SelectedNames is
// replaced only after every position has passed.
void TSourceOptions::MatchPositionsToColumns() {
  if (SelectedPositions.empty()) return;
  std::vector<std::string> names;
  for (int p : SelectedPositions) {
    if (p < 0 || p >= static_cast<int>(AllColumnNames.size()))
      throw Exception(msg::MissingSourceColumnPosition(p + 1, static_cast<int>(AllColumnNames.size())));
    names.push_back(AllColumnNames[static_cast<size_t>(p)]);
  }
  SelectedNames = std::move(names);
}

// With no columns, last is -1, so any non-negative position clears the selection. With 3 columns,
// {0,3} is cleared because 3 > 2. SelectedNames is not touched.
void TSourceOptions::CheckSelection() {
  const int last = static_cast<int>(AllColumnNames.size()) - 1;
  for (int p : SelectedPositions) {
    if (p > last) {
      SelectedPositions.clear();
      return;
    }
  }
}

// Linear search with exact comparison. The first match wins, and -1 is returned when no column
// matches.
int TSourceOptions::IndexOfColumn(const std::string& name) const {
  for (size_t i = 0; i < AllColumnNames.size(); ++i)
    if (AllColumnNames[i] == name) return static_cast<int>(i);
  return -1;
}

// The item's name doubles as its caption.
void TSourceOptions::SetItemName(const std::string& name) {
  ItemName = name;
  ItemCaption = name;
}

// Selects positions 0..n-1 and copies all names, so the two lists stay parallel.
void TSourceOptions::SelectAllColumns() {
  SelectedPositions.clear();
  for (size_t i = 0; i < AllColumnNames.size(); ++i) SelectedPositions.push_back(static_cast<int>(i));
  SelectedNames = AllColumnNames;
}

// Also forgets the automatic selection and LeftOutColumns, so the next PrepareConvert starts from
// nothing.
void TSourceOptions::ClearSelection() {
  SelectedPositions.clear();
  SelectedNames.clear();
  autoSelectedNames_.clear();
  LeftOutColumns.clear();
}

// Raises without a reader. BeforePrepare runs before sampling so subclasses can adjust first, and
// Refresh must come before the checks below because they compare against AllColumnNames.
void TSourceOptions::PrepareConvert() {
  if (!Reader()) throw Exception(msg::NeedsDataAccess("SourceOptions.PrepareConvert"));
  BeforePrepare();
  Refresh();
  // A selection that an earlier item of the run made by taking all of its
  // columns is no choice of the user: it is checked by position only, and a
  // source with fewer columns again takes all of its own.
  const bool earlierAllColumns = !autoSelectedNames_.empty() && SelectedNames == autoSelectedNames_;
  // Stored names are matched by name only when the subclass uses column names and they are not an
  // earlier item's take-all selection. Otherwise positions are checked.
  if (AllColumnNames.empty()) {
    // Sampling found no columns (the source could not be opened): the
    // statements below report the database's own error.
  } else if (!SelectedNames.empty() && UseColumnNames() && !earlierAllColumns) {
    // Named columns are found again by name, so that a column the source
    // lost never shifts the values of the others.
    MatchSelectionToColumns();
  } else if (earlierAllColumns || SelectedNames.empty()) {
    // Positions without names (a file that stored only "Columns"): each
    // must still name a column, else the values would land in the wrong
    // target fields. An earlier item's take-all selection is only dropped.
    if (earlierAllColumns)
      CheckSelection();
    else
      MatchPositionsToColumns();
  } else {
    // Reached when names exist but UseColumnNames is false: the positions are only checked against
    // the column count.
    CheckSelection();
  }
  // For example, an earlier item auto-selected 5 columns and this source has 3. CheckSelection
  // clears the selection, all 3 columns are taken, and autoSelectedNames_ records them for the
  // next item. With no sampled columns, the selection stays empty.
  if (SelectedPositions.empty()) {
    SelectAllColumns();
    autoSelectedNames_ = SelectedNames;
  }
  // Both steps run after the selection is settled, because the table structure and the table
  // SELECT use SelectedNames.
  UpdateTableStruct();
  ConfigReaderForConvert();
}

// The source counts as whole when the trimmed, joined names equal the joined column names, or,
// with no names, when the counts match. Otherwise the positions are rebuilt from the names and
// their text, e.g. {2,0} gives {"2","0"}, fills columnMap_. columnMap_ is a member so the filter's
// pointer to it outlives this call.
TDataReader* TSourceOptions::DataReader() {
  TDataReader* reader = Reader();
  bool whole;
  if (!SelectedNames.empty())
    whole = Trim(JoinSessionList(SelectedNames, '|')) == Trim(JoinSessionList(AllColumnNames, '|'));
  else
    whole = SelectedPositions.size() == AllColumnNames.size();
  if (whole) return reader;
  if (!SelectedNames.empty()) MatchSelectionToColumns();
  columnMap_.clear();
  for (int p : SelectedPositions) columnMap_.push_back(std::to_string(p));
  return columnFilter_.Create(reader, &columnMap_);
}

// ---------------------------------------------------------- schema / table / query / items

void TSourceSchemaOptions::BindSides(const TSessionSides& sides) {
  // The current schema is looked up with the flag set when source and target are the same object
  // and the target is script-only.
  TDataConvertModel::BindSides(sides);
  // A source that is also the target not logged on has no current schema.
  SourceSchema = SideCurrentSchema(sides.Source, sides.Source == sides.Target && sides.TargetScriptOnly);
}

// Does nothing without a source or its dictionary. Views are appended after the tables.
void TSourceSchemaOptions::Refresh() {
  TDBObjectFactory* source = Sides().Source;
  if (!source || !source->GetDictionary()) return;
  TableNames = source->GetDictionary()->GetTables(SourceSchema);
  if (ShowViews)
    for (auto& v : source->GetDictionary()->GetViews(SourceSchema)) TableNames.push_back(v);
}

void TSourceSchemaOptions::Save(TMyIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "SourceSchema", SourceSchema);
  ini.WriteBool(section, "ShowViews", ShowViews);
}

// ReadStringWithFallback is given "SourceSchema" and then "Schema" as keys.
void TSourceSchemaOptions::Load(const TMyIniFile& ini, const std::string& section) {
  SourceSchema = ReadStringWithFallback(ini, section, {"SourceSchema", "Schema"});
  ShowViews = ini.ReadBool(section, "ShowViews", false);
}

void TSourceSchemaOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.BeginUpdate();
  Save(ini, section);
  ini.EndUpdate();
}

// Unlike Load, this also re-reads TableNames.
void TSourceSchemaOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  Load(ini, section);
  Refresh();
}

bool TSourceSchemaOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TSourceSchemaOptions*>(&other);
  return o && SourceSchema == o->SourceSchema && ShowViews == o->ShowViews;
}

void TSourceTableOptions::Save(TMyIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "SourceTable", SourceTable);
}

void TSourceTableOptions::Load(const TMyIniFile& ini, const std::string& section) {
  SourceTable = ReadStringWithFallback(ini, section, {"SourceTable", "Table"});
}

void TSourceTableOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  Save(ini, section);
}

void TSourceTableOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  Load(ini, section);
}

bool TSourceTableOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TSourceTableOptions*>(&other);
  return o && SourceTable == o->SourceTable;
}

// Line breaks are encoded so a multi-line query fits one ini value; Load decodes them.
void TSourceQueryOptions::Save(TMyIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "Sql", EncodeLineBreaks(Sql));
}

void TSourceQueryOptions::Load(const TMyIniFile& ini, const std::string& section) {
  Sql = DecodeLineBreaks(ini.ReadString(section, "Sql", ""));
}

void TSourceQueryOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  Save(ini, section);
}

void TSourceQueryOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  Load(ini, section);
}

// Queries that differ only in leading or trailing whitespace count as the same.
bool TSourceQueryOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TSourceQueryOptions*>(&other);
  return o && Trim(Sql) == Trim(o->Sql);
}

// "select 1; " becomes "select 1". Only one semicolon is removed, so "a;;" becomes "a;".
std::string TSourceQueryOptions::ConvertSql() const {
  std::string s = Trim(Sql);
  if (!s.empty() && s.back() == ';') s.pop_back();
  return s;
}

void TSourceItemsOptions::Save(TMyIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "SelectedItems", ToCommaText(SelectedItems));
}

// Tries the SelectedItems, Tables and Collections keys in turn. If all are empty, it reads
// TableMaps: entries separated by '|', fields by ';', with '#' turned into ';' when no ';' occurs.
// An entry adds its second field only when ParseBoolText returns true and sets ok for the first.
void TSourceItemsOptions::Load(const TMyIniFile& ini, const std::string& section) {
  SelectedItems = FromCommaText(ini.ReadString(section, "SelectedItems", ""));
  if (SelectedItems.empty()) SelectedItems = FromCommaText(ini.ReadString(section, "Tables", ""));
  if (SelectedItems.empty()) SelectedItems = FromCommaText(ini.ReadString(section, "Collections", ""));
  if (!SelectedItems.empty()) return;
  std::string maps = ini.ReadString(section, "TableMaps", "");
  if (maps.empty()) return;
  if (maps.find(';') == std::string::npos) maps = ReplaceAll(maps, "#", ";");
  for (const auto& entry : SplitSessionList(maps, '|')) {
    auto parts = SplitSessionList(entry, ';');
    bool ok = false;
    if (parts.size() >= 2 && ParseBoolText(parts[0], &ok) && ok) SelectedItems.push_back(parts[1]);
  }
}

void TSourceItemsOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  Save(ini, section);
}

void TSourceItemsOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  Load(ini, section);
}

bool TSourceItemsOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TSourceItemsOptions*>(&other);
  return o && SelectedItems == o->SelectedItems;
}

// ------------------------------------------------------------ TTableSourceOptions

void TTableSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // Base, schema and table values share one section and one update.
  TMyIniFile ini(fileName);
  ini.BeginUpdate();
  SaveBase(ini, section);
  Schema.Save(ini, section);
  Table.Save(ini, section);
  ini.EndUpdate();
}

// The schema is refreshed before the table is loaded, so the table gets the loaded schema name and
// ShowViews. For the "Unload" section with no loaded names, SelectedFields or UnloadFields are
// split on ',', trimmed and unquoted: ' "a", b' becomes {"a","b"}.
void TTableSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  LoadBase(ini, section);
  Schema.Load(ini, section);
  Schema.Refresh();
  Table.Load(ini, section);
  Table.SchemaName = Schema.SourceSchema;
  Table.ShowViews = Schema.ShowViews;
  SetItemName(Table.SourceTable);
  if (SameText(section, "Unload") && SelectedNames.empty()) {
    std::string fields = ReadStringWithFallback(ini, section, {"SelectedFields", "UnloadFields"});
    if (!fields.empty()) {
      for (const auto& f : SplitSessionList(fields, ',')) {
        std::string name = Trim(f);
        // The size check keeps a lone '"' as it is.
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        SelectedNames.push_back(name);
      }
    }
  }
}

bool TTableSourceOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TTableSourceOptions*>(&other);
  return o && SameBase(*o) && Schema.IsSame(o->Schema) && Table.IsSame(o->Table);
}

void TTableSourceOptions::GetDescription(std::string& text) const {
  TSourceOptions::GetDescription(text);
  AppendFieldKinds(text);
  AppendFieldDBTypes(text);
}

// Produces "DB: <logon>, Table: schema.table". DBDescription is preferred over the side's logon
// description, and the schema prefix is left out when the schema is empty.
void TTableSourceOptions::GetItemDescription(std::string& text) const {
  text = "DB: " + (DBDescription.empty() ? SideLogonDescription(Sides().Source) : DBDescription) + ", Table: ";
  if (!Schema.SourceSchema.empty()) text += Schema.SourceSchema + ".";
  text += Table.SourceTable;
}

// Keeps Table.SourceTable and the item names in step.
void TTableSourceOptions::SetItemName(const std::string& name) {
  Table.SourceTable = name;
  TSourceOptions::SetItemName(name);
}

// Sets both schema fields, so descriptions and SQL use the same schema.
void TTableSourceOptions::SetSchema(const std::string& schema) {
  Schema.SourceSchema = schema;
  Table.SchemaName = schema;
}

// The sample reads every column with select *. Reader and SourceConvert are dereferenced
// unchecked; Refresh returns earlier when there is no reader. The base SetItemName is called, so
// the item names follow the table.
void TTableSourceOptions::ConfigReaderForSample() {
  TDBReader* r = Reader();
  r->SourceType = "Table";
  r->SchemaName = Schema.SourceSchema;
  r->TableName = Table.SourceTable;
  auto helper = Sides().SourceConvert->NewDialect();
  r->Sql = "select * from " + helper->QualifiedName(Schema.SourceSchema, Table.SourceTable);
  TSourceOptions::SetItemName(Table.SourceTable);
}

// Replaces the sample SQL with a SELECT of the settled SelectedNames.
void TTableSourceOptions::ConfigReaderForConvert() {
  ConfigReaderForSample();
  BuildSelectSql(Reader()->Sql);
}

// With no selected names, the structure is filled but no fields are marked selected.
void TTableSourceOptions::UpdateTableStruct() {
  TDBTableStruct* s = TableStruct();
  s->Clear();
  s->SchemaName = Schema.SourceSchema;
  s->TableName = Table.SourceTable;
  s->FillStruct();
  if (!SelectedNames.empty()) s->SetSelectedFields(SelectedNames);
}

// The selection is already in the SELECT, so no column filter is applied.
TDataReader* TTableSourceOptions::DataReader() { return Reader(); }

// With no Helper but a SourceConvert, a new dialect quotes the names. Otherwise Helper quotes
// them, and with neither the names are joined plainly: {"a","b"}, "s", "t" gives "select a,b from
// s.t".
void TTableSourceOptions::BuildSelectSql(std::string& sql) const {
  if (!Helper && Sides().SourceConvert) {
    auto helper = Sides().SourceConvert->NewDialect();
    sql = "select " + helper->QuoteNames(SelectedNames) + " from " + helper->QualifiedName(Schema.SourceSchema, Table.SourceTable);
    return;
  }
  if (Helper) {
    sql = "select " + Helper->QuoteNames(SelectedNames) + " from " + Helper->QualifiedName(Schema.SourceSchema, Table.SourceTable);
    return;
  }
  sql = "select " + JoinSessionList(SelectedNames, ',') + " from ";
  if (!Schema.SourceSchema.empty()) sql += Schema.SourceSchema + ".";
  sql += Table.SourceTable;
}

// ------------------------------------------------------------ TQuerySourceOptions

TQuerySourceOptions::TQuerySourceOptions() {
  // Query items keep "Data" as their name because SetItemName is a no-op for them.
  ItemName = "Data";
  ItemCaption = "Data";
}

void TQuerySourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.BeginUpdate();
  SaveBase(ini, section);
  Query.Save(ini, section);
  ini.EndUpdate();
}

void TQuerySourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  LoadBase(ini, section);
  Query.Load(ini, section);
}

bool TQuerySourceOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TQuerySourceOptions*>(&other);
  return o && SameBase(*o) && Query.IsSame(o->Query);
}

// The base ConfigReaderForSample calls this, so sampling opens the whole query for 10 rows.
void TQuerySourceOptions::ConfigReaderForConvert() {
  TDBReader* r = Reader();
  r->SourceType = "Query";
  r->Sql = Query.ConvertSql();
}

// Falls back to FillStructFromSql when the reader is not a TUniDBReader or it reported no field
// kinds.
void TQuerySourceOptions::UpdateTableStruct() {
  TDBTableStruct* s = TableStruct();
  s->Clear();
  // From the execution the sampling made: the query is not run for it.
  if (auto* uni = dynamic_cast<TUniDBReader*>(Reader()); uni && !uni->GetFieldKinds().empty())
    s->FillStructFromFields(uni->GetFieldKinds());
  else
    s->FillStructFromSql(Query.ConvertSql());
}

// Adds field kinds but not the database types that table sources add.
void TQuerySourceOptions::GetDescription(std::string& text) const {
  TSourceOptions::GetDescription(text);
  AppendFieldKinds(text);
}

// SQL under 85 characters is shown in full. Longer SQL is cut to 80 characters plus " ...", so a
// 100-character query yields 84.
void TQuerySourceOptions::GetItemDescription(std::string& text) const {
  if (Query.Sql.size() < 85)
    text = Query.Sql;
  else
    text = Query.Sql.substr(0, 80) + " ...";
}

// ------------------------------------------------------------ TSchemaChoiceOptions

void TSchemaChoiceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.BeginUpdate();
  Schema.Save(ini, section);
  SelectedItems.Save(ini, section);
  ini.EndUpdate();
}

void TSchemaChoiceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  Schema.Load(ini, section);
  SelectedItems.Load(ini, section);
}

bool TSchemaChoiceOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TSchemaChoiceOptions*>(&other);
  return o && Schema.IsSame(o->Schema) && SelectedItems.IsSame(o->SelectedItems);
}

// Returns an empty string when nothing is selected.
std::string TSchemaChoiceOptions::FirstItemName() const {
  return SelectedItems.SelectedItems.empty() ? std::string() : SelectedItems.SelectedItems.front();
}

// Only table items receive the schema and view setting. An index out of range, such as -1, gives
// an empty name.
void TSchemaChoiceOptions::ConfigItemOptions(TSourceOptions& item, int index) {
  if (auto* table = dynamic_cast<TTableSourceOptions*>(&item)) {
    table->SetSchema(Schema.SourceSchema);
    table->Schema.ShowViews = Schema.ShowViews;
    table->Table.ShowViews = Schema.ShowViews;
  }
  const auto& items = SelectedItems.SelectedItems;
  item.SetItemName(index >= 0 && index < static_cast<int>(items.size()) ? items[index] : std::string());
}

// An exact match wins over an earlier item that matches only by SameText. Returns -1 if neither
// pass finds the name.
int TSchemaChoiceOptions::IndexOfItem(const std::string& name) const {
  const auto& items = SelectedItems.SelectedItems;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == name) return static_cast<int>(i);
  for (size_t i = 0; i < items.size(); ++i)
    if (SameText(items[i], name)) return static_cast<int>(i);
  return -1;
}

// Falls back from the schema to DatabaseName, then to the source side's database name.
std::string TSchemaChoiceOptions::SetName() const {
  if (!Schema.SourceSchema.empty()) return Schema.SourceSchema;
  return DatabaseName.empty() ? SideDatabaseName(Sides().Source) : DatabaseName;
}

// ------------------------------------------------------------ source sets

TSourceSetOptions::TSourceSetOptions(std::string itemType, std::unique_ptr<TSourceOptions> itemOptions)
    : ItemType(std::move(itemType)), itemOptions_(std::move(itemOptions)) {}

void T1ItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  itemOptions_->SaveToFile(fileName, section);
}

// The item is sampled right after loading.
void T1ItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  itemOptions_->LoadFromFile(fileName, section);
  itemOptions_->Refresh();
}

bool T1ItemSourceSetOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const T1ItemSourceSetOptions*>(&other);
  return o && itemOptions_->IsSame(*o->itemOptions_);
}

TNItemSourceSetOptions::TNItemSourceSetOptions(std::string itemType, std::string setType,
                                               std::unique_ptr<TSourceOptions> itemOptions,
                                               std::unique_ptr<TSourceSetChoiceOptions> choice)
    : TSourceSetOptions(std::move(itemType), std::move(itemOptions)), SetType(std::move(setType)), choice_(std::move(choice)) {
  // The item options learn the set type they belong to.
  itemOptions_->SetType = SetType;
}

// The choice and the item options write into the same section.
void TNItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  choice_->SaveToFile(fileName, section);
  itemOptions_->SaveToFile(fileName, section);
}

// N-to-1 sets always load the item options. N-to-N sets load them only when the file text contains
// "MapColumns=", and other types never do. The item is then pointed at index 0 and sampled.
void TNItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  choice_->LoadFromFile(fileName, section);
  bool loadItem = SetType == kSetTypeNTo1;
  if (SetType == kSetTypeNToN) loadItem = ReadSessionFileText(ExpandFileName(fileName)).find("MapColumns=") != std::string::npos;
  if (loadItem) itemOptions_->LoadFromFile(fileName, section);
  choice_->ConfigItemOptions(*itemOptions_, 0);
  itemOptions_->Refresh();
}

bool TNItemSourceSetOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TNItemSourceSetOptions*>(&other);
  return o && choice_->IsSame(*o->choice_) && itemOptions_->IsSame(*o->itemOptions_);
}

// A name absent from the choice still gets the schema (index -1 gives an empty name) before its
// own name is set.
void TNItemSourceSetOptions::SelectItemByName(const std::string& name) {
  const int index = choice_->IndexOfItem(name);
  if (index >= 0) {
    SelectItem(index);
    return;
  }
  choice_->ConfigItemOptions(*itemOptions_, -1);
  itemOptions_->SetItemName(name);
  // Without column mapping, each N-to-N item drops the previous selection, so PrepareConvert takes
  // all of its own columns.
  if (SetType == kSetTypeNToN && !itemOptions_->MapColumns) itemOptions_->ClearSelection();
  itemOptions_->Refresh();
}

void TNItemSourceSetOptions::SelectItem(int index) {
  // Configured before clearing and sampling, so Refresh reads the newly chosen item.
  choice_->ConfigItemOptions(*itemOptions_, index);
  if (SetType == kSetTypeNToN && !itemOptions_->MapColumns) itemOptions_->ClearSelection();
  itemOptions_->Refresh();
}

}  // namespace qm
