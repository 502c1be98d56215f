#pragma once
// TCreateTableModel: the create-table dialog without its window. It holds
// the table name, the schema choice and the rows of the Columns and Indexes
// grids, fills them from a table description or a field list, validates
// them, builds a description from them and creates the table with a DDL
// generator. The dialog binds its controls to this model.
#include <string>
#include <vector>

#include "base/NameValueList.h"
#include "db/TableInfo.h"
#include "schema/TableCreator.h"

namespace qm {

struct TColumnRow {
  std::string FieldName;
  std::string DataType;
  std::string DefaultValue;
  bool NotNull = false;
  bool PrimaryKey = false;
  bool AutoIncrement = false;
};

struct TIndexRow {
  std::string IndexName;
  std::string Columns;    // comma-separated column names
  std::string IndexType;  // "UNIQUE" / "NON_UNIQUE"
};

// Where a validation failure puts the focus.
enum class TFocusPlace { None, TableName, Columns, ColumnName, ColumnType, ColumnPK, IndexName, IndexColumns };

class TCreateTableModel {
 public:
  // Offered types, visible columns and the Indexes page follow the generator.
  void SetTableCreator(TTableCreator* creator) { creator_ = creator; }
  TTableCreator* GetTableCreator() const { return creator_; }
  bool SupportsAutoIncrement() const { return creator_ && creator_->SupportsAutoIncrement(); }
  bool SupportsDefaultValue() const { return creator_ && creator_->SupportsDefaultValue(); }
  bool SupportsNotNull() const { return creator_ && creator_->SupportsNotNull(); }
  bool SupportsIndexes() const { return creator_ && creator_->SupportsIndexes(); }
  std::vector<std::string> DataTypeItems() const;

  // Schema choices: shown only for server databases; selects current, or
  // defaultSchema when there is no current one.
  void SetSchemas(bool serverDatabase, const std::vector<std::string>& schemas, const std::string& current,
                  const std::string& defaultSchema = std::string());
  // Selects a listed schema (ignoring case); false when it is not listed.
  bool SelectSchema(const std::string& schema);
  bool SchemasVisible() const { return schemasVisible_; }
  const std::vector<std::string>& Schemas() const { return schemas_; }
  std::string Schema;  // the combo's text

  void SetTableName(const std::string& name);  // cleaned by the generator
  std::string TableName;                       // the edit's text

  void SetFieldList(const TNameValueList* list) { fieldList_ = list; }
  void FillFromFieldList();
  void FillFromTableInfo(const TTableInfo& info);
  // Keeps maximum - 4 characters, then "_" and a three-digit counter.
  static std::string MakeUniqueName(const std::string& name, int maximum);

  // Unticking Not Null also unticks Primary Key and Auto Increament.
  void SetNotNull(int row, bool value);
  // Adds an empty row after the selected one (at the top when none).
  void InsertColumn(int selected);
  void InsertIndex(int selected);
  // Removes the selected row; the message when none is selected.
  std::string DeleteColumn(int selected);
  std::string DeleteIndex(int selected);

  // The first failure sets Message and Focus/FocusRow and returns false.
  bool ValidateInput();
  void BuildTableInfo(TTableInfo& info) const;

  // "View SQL": the statements the grids would create.
  std::string ViewSql();
  // OK: validate, create, and report. True when the dialog may close.
  bool Ok();
  void Cancel() { Created = false; }
  void SetViewOnly() { ViewOnly = true; }

  std::vector<TColumnRow> Columns;
  std::vector<TIndexRow> Indexes;
  bool ViewOnly = false;
  bool Created = false;
  // Outcome texts for the message windows.
  std::string Message;
  bool MessageIsError = false;
  std::string Sql;
  TFocusPlace Focus = TFocusPlace::None;
  int FocusRow = -1;

 private:
  bool Fail(const std::string& message, TFocusPlace place, int row);
  std::string UniqueColumnName(const std::string& cleaned) const;

  TTableCreator* creator_ = nullptr;          // not owned
  const TNameValueList* fieldList_ = nullptr;  // not owned
  std::vector<std::string> schemas_;
  bool schemasVisible_ = false;
};

}  // namespace qm
