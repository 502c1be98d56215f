/*
 * Holds the create-table dialog's state (schema choice, table name, column rows and index rows)
 * and turns it into a TTableInfo for the table creator. Rows are filled from a field list or a
 * mapped table description, with names cleaned by the creator and made unique by a numbered
 * suffix. Editing helpers keep row positions and flags consistent. ValidateInput stops at the
 * first problem, recording the message and where focus goes. ViewSql and Ok build a temporary
 * description, hand it to the creator, and detach it again once the call returns.
 */
#include "schema/CreateTableModel.h"

#include "schema/Messages.h"
#include "schema/SchemaUtil.h"

namespace qm {

std::vector<std::string> TCreateTableModel::DataTypeItems() const {
  return creator_ ? creator_->GetDataTypes() : std::vector<std::string>();
}

void TCreateTableModel::SetSchemas(bool serverDatabase, const std::vector<std::string>& schemas,
                                   const std::string& current, const std::string& defaultSchema) {
  schemasVisible_ = serverDatabase;
  // For non-server databases the list is hidden and left as it was.
  if (!serverDatabase) return;
  schemas_ = schemas;
  // An empty current schema falls back to the default; when neither is in the list, no schema is
  // selected.
  if (!SelectSchema(current.empty() ? defaultSchema : current)) Schema.clear();
}

bool TCreateTableModel::SelectSchema(const std::string& schema) {
  // The first case-insensitive match wins, and Schema takes the list's own spelling.
  for (const auto& s : schemas_)
    if (SchemaSameText(s, schema)) {
      Schema = s;
      return true;
    }
  return false;
}

void TCreateTableModel::SetTableName(const std::string& name) {
  TableName = creator_ ? creator_->CleanTableName(name) : name;
}

std::string TCreateTableModel::MakeUniqueName(const std::string& name, int maximum) {
  // Four characters are kept back for "_" and three digits; a maximum of 4 or less keeps nothing
  // of the name.
  const size_t keep = maximum > 4 ? static_cast<size_t>(maximum - 4) : 0;
  const std::string kept = Utf8Cut(name, keep);
  int counter = 1;
  // Example: maximum 12 and "LongName_003" keep "LongName", read 3 from "_003" and return
  // "LongName_004". A short name like "Name" gives "Name_001".
  if (name.size() > kept.size()) {
    const std::string rest = name.substr(kept.size());
    if (rest.size() > 1 && rest[0] == '_')
      if (auto n = SchemaToInt(rest.substr(1)); n && *n >= 0) counter = static_cast<int>(*n) + 1;
  }
  std::string digits = std::to_string(counter);
  while (digits.size() < 3) digits = "0" + digits;
  return kept + "_" + digits;
}

std::string TCreateTableModel::UniqueColumnName(const std::string& cleaned) const {
  // Without a creator, names are allowed 255 characters.
  const int maximum = creator_ ? creator_->GetMaxFieldNameLength() : 255;
  std::string name = cleaned;
  // Only rows already in Columns count, so each row must be added before the next is checked; the
  // loop repeats until the name is free.
  for (;;) {
    bool taken = false;
    for (const auto& row : Columns)
      if (SchemaSameText(row.FieldName, name)) taken = true;
    if (!taken) return name;
    name = MakeUniqueName(name, maximum);
  }
}

void TCreateTableModel::FillFromFieldList() {
  Columns.clear();
  Indexes.clear();
  if (!fieldList_) return;
  for (const auto& e : fieldList_->Entries()) {
    TColumnRow row;
    row.FieldName = UniqueColumnName(creator_ ? creator_->CleanFieldName(e.first) : e.first);
    // An empty type takes the creator's default; without a creator it stays empty.
    row.DataType = e.second.empty() && creator_ ? creator_->GetDefaultFieldType() : e.second;
    Columns.push_back(row);
  }
}

void TCreateTableModel::FillFromTableInfo(const TTableInfo& info) {
  SelectSchema(info.SchemaName);
  SetTableName(info.TableName);
  Columns.clear();
  Indexes.clear();
  // Index rows must name the columns as the rows below rename them.
  TNameValueList renamed;
  for (const auto& name : info.FieldNames) {
    TColumnRow row;
    row.FieldName = UniqueColumnName(creator_ ? creator_->CleanFieldName(name) : name);
    // The first occurrence of a source name decides which row name its index entries get.
    if (!renamed.Contains(name)) renamed.Add(name, row.FieldName);
    row.DataType = info.FieldTypes.Value(name);
    if (row.DataType.empty() && creator_) row.DataType = creator_->GetDefaultFieldType();
    row.DefaultValue = info.DefaultValues.Value(name);
    row.NotNull = ReadFlag(info.NotNulls.Value(name));
    row.PrimaryKey = ReadFlag(info.PrimaryKeys.Value(name));
    row.AutoIncrement = ReadFlag(info.AutoIncrements.Value(name));
    Columns.push_back(row);
  }
  for (const auto& e : info.IndexFields.Entries()) {
    TIndexRow row;
    row.IndexName = e.first;
    std::string columns;
    // Columns are trimmed, renamed, normalized by the creator and rejoined with commas and no
    // spaces.
    for (const auto& c : SchemaSplit(e.second, ',')) {
      const std::string original = SchemaTrim(c);
      std::string column = renamed.Contains(original) ? renamed.Value(original) : original;
      if (creator_) column = creator_->NormalizeName(column);
      if (!columns.empty()) columns += ",";
      columns += column;
    }
    row.Columns = columns;
    // Any type other than UNIQUE becomes NON_UNIQUE.
    row.IndexType = info.IndexTypes.Value(e.first) == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE";
    Indexes.push_back(row);
  }
}

void TCreateTableModel::SetNotNull(int row, bool value) {
  // Rows out of range are ignored.
  if (row < 0 || row >= static_cast<int>(Columns.size())) return;
  TColumnRow& r = Columns[static_cast<size_t>(row)];
  r.NotNull = value;
  // Clearing NOT NULL also clears the primary key and auto-increment flags.
  if (!value) {
    r.PrimaryKey = false;
    r.AutoIncrement = false;
  }
}

void TCreateTableModel::InsertColumn(int selected) {
  // Rows are inserted after the selection. Example: with 3 rows, selected 1 puts the new row at 2,
  // and selected 10 clamps to 3, the end. A negative selection or empty list puts it first.
  const size_t at = selected < 0 || Columns.empty() ? 0 : std::min(Columns.size(), static_cast<size_t>(selected) + 1);
  Columns.insert(Columns.begin() + static_cast<long>(at), TColumnRow());
}

void TCreateTableModel::InsertIndex(int selected) {
  const size_t at = selected < 0 || Indexes.empty() ? 0 : std::min(Indexes.size(), static_cast<size_t>(selected) + 1);
  Indexes.insert(Indexes.begin() + static_cast<long>(at), TIndexRow());
}

std::string TCreateTableModel::DeleteColumn(int selected) {
  // The returned text is empty on success; otherwise it asks the user to select a row.
  if (selected < 0 || selected >= static_cast<int>(Columns.size())) return schema_msg::kSelectColumnToDelete;
  Columns.erase(Columns.begin() + selected);
  return std::string();
}

std::string TCreateTableModel::DeleteIndex(int selected) {
  if (selected < 0 || selected >= static_cast<int>(Indexes.size())) return schema_msg::kSelectIndexToDelete;
  Indexes.erase(Indexes.begin() + selected);
  return std::string();
}

// Always returns false, so validators can return its result directly.
bool TCreateTableModel::Fail(const std::string& message, TFocusPlace place, int row) {
  Message = message;
  MessageIsError = true;
  Focus = place;
  FocusRow = row;
  return false;
}

bool TCreateTableModel::ValidateInput() {
  Message.clear();
  Focus = TFocusPlace::None;
  FocusRow = -1;
  // Names are checked trimmed, but the fields themselves are not changed.
  const std::string table = SchemaTrim(TableName);
  if (table.empty()) return Fail(schema_msg::kInputTableName, TFocusPlace::TableName, -1);
  if (creator_) {
    const std::string m = creator_->CheckTableName(table);
    if (!m.empty()) return Fail(m, TFocusPlace::TableName, -1);
  }
  if (Columns.empty()) return Fail(schema_msg::kNoField, TFocusPlace::Columns, -1);
  // Names equal apart from letter case are one name to the table's
  // description (and to the databases unless quoted): duplicates.
  for (size_t i = 0; i < Columns.size(); ++i) {
    TColumnRow& row = Columns[i];
    const std::string r = std::to_string(i + 1);
    const std::string name = SchemaTrim(row.FieldName);
    const std::string type = SchemaTrim(row.DataType);
    if (name.empty()) return Fail(schema_msg::kInputFieldName + r, TFocusPlace::ColumnName, static_cast<int>(i));
    if (creator_) {
      const std::string m = creator_->CheckFieldName(name);
      if (!m.empty()) return Fail(m + schema_msg::kRowSuffix + r, TFocusPlace::ColumnName, static_cast<int>(i));
    }
    if (type.empty()) return Fail(schema_msg::kSelectDataType + r, TFocusPlace::ColumnType, static_cast<int>(i));
    // The flag is cleared before failing, so the next validation passes this check.
    if (row.PrimaryKey && creator_ && creator_->IsLobType(type)) {
      row.PrimaryKey = false;
      return Fail(schema_msg::kLobPrimaryKey + type, TFocusPlace::ColumnPK, static_cast<int>(i));
    }
    // Each row is compared only with earlier rows, so the message names the first row holding the
    // name and the current one, both numbered from 1.
    for (size_t j = 0; j < i; ++j)
      if (SchemaSameText(SchemaTrim(Columns[j].FieldName), name))
        return Fail(schema_msg::kDuplicateColumn + ("\"" + name + "\"") + schema_msg::kAtRow + std::to_string(j + 1) +
                        schema_msg::kAndRow + r,
                    TFocusPlace::ColumnName, static_cast<int>(i));
  }
  for (size_t i = 0; i < Indexes.size(); ++i) {
    const TIndexRow& row = Indexes[i];
    const std::string r = std::to_string(i + 1);
    const std::string name = SchemaTrim(row.IndexName);
    if (name.empty()) return Fail(schema_msg::kInputIndexName + r, TFocusPlace::IndexName, static_cast<int>(i));
    if (creator_) {
      const std::string m = creator_->CheckIndexName(name);
      if (!m.empty()) return Fail(m + schema_msg::kRowSuffix + r, TFocusPlace::IndexName, static_cast<int>(i));
    }
    if (SchemaTrim(row.Columns).empty())
      return Fail(schema_msg::kInputColumns + r, TFocusPlace::IndexColumns, static_cast<int>(i));
    for (size_t j = 0; j < i; ++j)
      if (SchemaSameText(SchemaTrim(Indexes[j].IndexName), name))
        return Fail(schema_msg::kDuplicateIndex + ("\"" + name + "\"") + schema_msg::kAtRow + std::to_string(j + 1) +
                        schema_msg::kAndRow + r,
                    TFocusPlace::IndexName, static_cast<int>(i));
  }
  return true;
}

void TCreateTableModel::BuildTableInfo(TTableInfo& info) const {
  // The description is built from trimmed text. An index type other than UNIQUE is written as
  // NON_UNIQUE.
  info.SchemaName = Schema;
  info.TableName = SchemaTrim(TableName);
  for (const auto& row : Columns) {
    const std::string name = SchemaTrim(row.FieldName);
    info.FieldNames.push_back(name);
    info.FieldTypes.SetValue(name, SchemaTrim(row.DataType));
    info.NotNulls.SetValue(name, FlagText(row.NotNull));
    info.PrimaryKeys.SetValue(name, FlagText(row.PrimaryKey));
    info.AutoIncrements.SetValue(name, FlagText(row.AutoIncrement));
    info.DefaultValues.SetValue(name, SchemaTrim(row.DefaultValue));
  }
  for (const auto& row : Indexes) {
    const std::string name = SchemaTrim(row.IndexName);
    info.IndexFields.SetValue(name, SchemaTrim(row.Columns));
    info.IndexTypes.SetValue(name, row.IndexType == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE");
  }
}

std::string TCreateTableModel::ViewSql() {
  if (!creator_) return std::string();
  TTableInfo info;
  BuildTableInfo(info);
  // The description is a local, so the creator is detached after BuildSql and does not keep its
  // address once it goes out of scope.
  creator_->SetTableInfo(&info);
  creator_->BuildSql();
  creator_->SetTableInfo(nullptr);
  Sql = creator_->GetSql();
  return Sql;
}

bool TCreateTableModel::Ok() {
  // A view-only dialog is accepted without validating or creating anything.
  if (ViewOnly) return true;
  // Reset first, so a failed validation or a missing creator reports nothing created.
  Created = false;
  if (!ValidateInput()) return false;
  if (!creator_) return false;
  TTableInfo info;
  BuildTableInfo(info);
  creator_->SetTableInfo(&info);
  const bool ok = creator_->CreateTable();
  // The creator is detached before the local description goes out of scope; the SQL is read from
  // the creator either way.
  creator_->SetTableInfo(nullptr);
  Sql = creator_->GetSql();
  Message = ok ? schema_msg::kTableCreated : schema_msg::kTableCreateFailed;
  MessageIsError = !ok;
  Created = ok;
  return ok;
}

}  // namespace qm
