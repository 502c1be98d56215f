#pragma once
// TTableCreator: the DDL generator. Turns a table description into one
// CREATE TABLE statement and a list of CREATE INDEX statements for one
// database kind, runs them through an SQL executor, and offers the kind's
// name rules (lengths, cleaning, checks), the column types a user may pick
// and which column properties the kind supports. The kinds' generators
// ("U<Kind>TableCreator.T<Kind>TableCreator") supply the kind-specific parts.
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "db/DBHelper.h"
#include "db/SqlExecutor.h"
#include "db/TableInfo.h"
#include "base/ClassName.h"
#include "platform/Config.h"
#include "schema/FieldInfo.h"

namespace qm {

class TTableCreator {
 public:
  virtual std::string ClassName() const { return "TTableCreator"; }
  virtual ~TTableCreator();

  void SetTableInfo(TTableInfo* info) { tableInfo_ = info; }
  TTableInfo* GetTableInfo() const { return tableInfo_; }
  virtual void SetExecutor(TSqlExecutor* executor) { executor_ = executor; }

  // Builds the CREATE TABLE text and the index statements from the description.
  void BuildSql();
  // BuildSql, then CREATE TABLE and, only when it succeeded, every index
  // statement (a failing index is logged and skipped). True when the table
  // was created.
  bool CreateTable();
  // BuildSql and CREATE TABLE only; the index statements wait for CreateIndexes.
  bool CreateTableOnly();
  // Runs every index statement; a failing one is logged and skipped.
  void CreateIndexes();
  // The same for statements built earlier (of other tables).
  void RunIndexStatements(const std::vector<std::string>& statements);
  // Forgets the index statements (after they ran).
  void ClearIndexSql() { indexSql_.clear(); }

  // The CREATE TABLE text, CR LF, then every index statement followed by CR LF.
  std::string GetSql() const;
  const std::string& GetCreateTableSql() const { return createSql_; }
  const std::vector<std::string>& GetIndexSql() const { return indexSql_; }
  // The error message of the last failed CREATE TABLE (empty after success),
  // and those of the failed index statements of the last run.
  const std::string& GetLastError() const { return lastError_; }
  const std::vector<std::string>& GetIndexErrors() const { return indexErrors_; }
  // The statements that failed, in the order of GetIndexErrors.
  const std::vector<std::string>& GetFailedIndexSql() const { return failedIndexSql_; }

  std::string CleanTableName(const std::string& name) const;
  std::string CleanFieldName(const std::string& name) const;
  // Message text; empty when the name is acceptable.
  std::string CheckTableName(const std::string& name) const;
  std::string CheckFieldName(const std::string& name) const;
  std::string CheckIndexName(const std::string& name) const;

  // Index and constraint names are unique in the target schema: names read
  // from the schema (ReadExistingObjectNames) and names taken by the tables
  // this creator built are avoided by a "_2", "_3", ... suffix within the
  // identifier limit. Returns the name and reserves it for the current table.
  std::string UniqueObjectName(const std::string& name);
  // Names of indexes and constraints that exist in the target schema; none
  // unless the kind can read them.
  virtual std::vector<std::string> ReadExistingObjectNames(const std::string& schema) { return {}; }

  // Relations: kinds that write them into CREATE TABLE, and the statement
  // that adds one to a created table afterwards (its name unique in the
  // schema; every name as the tables have it).
  virtual bool ForeignKeysInCreateTable() const { return false; }
  std::string ForeignKeySql(const std::string& schema, const std::string& table, const TForeignKey& fk);
  // " on delete ..." / " on update ..." of a relation as far as the kind has
  // them (all of them, or ON DELETE CASCADE and SET NULL only).
  std::string ForeignKeyActions(const TForeignKey& fk) const;
  virtual bool SupportsAllForeignKeyActions() const { return false; }
  // Kinds without case-insensitive collations build a NOCASE index over
  // UPPER() of its columns.
  virtual bool NoCaseIndexOverUpper() const { return false; }
  // Kinds that refuse a second index over a column list already indexed:
  // one index per column list is made (a unique one when any is), the others
  // are named in the schema report.
  virtual bool OneIndexPerColumnList() const { return false; }
  // Kinds whose keys and indexes hold at most MaxKeyBytes() bytes (0: no
  // limit); KeyBytes answers the most a column of the type takes in a key.
  // A key or an index over more is left out and named.
  virtual long long MaxKeyBytes() const { return 0; }
  virtual long long KeyBytes(const std::string& type) const { return 0; }
  // What MaxKeyBytes rests on when it is assumed rather than read from the
  // target (for the schema report); "" when read.
  virtual std::string KeyLimitNote() const { return std::string(); }

  // Kind-specific answers.
  virtual void BeforeExecute() {}
  virtual void AfterExecute() {}
  virtual std::string GetTableFullName() const;
  // The name an index is created with (its schema, where the dialect
  // places an index apart from its table's schema otherwise).
  virtual std::string GetIndexFullName(const std::string& name) const { return name; }
  virtual std::string GetFieldTypeText(const std::string& type) const { return type; }
  virtual std::string GetDefaultValueClause() const = 0;
  virtual std::string GetAutoIncrementClause() const = 0;
  virtual std::string GetTableSuffix() const { return std::string(); }
  virtual bool IndexNamesPerTable() const { return true; }
  virtual int GetMaxTableNameLength() const { return 255; }
  virtual int GetMaxFieldNameLength() const { return 255; }
  // A fixed identifier limit in bytes for kinds that have one (a script
  // written without a server); others ignore it.
  virtual void SetIdentifierLimit(int bytes) {}
  virtual std::string NormalizeName(const std::string& name) const { return name; }
  // A table or column name as the kind can hold it, quoted: the name itself
  // for kinds whose quoted names take any character.
  virtual std::string LegalName(const std::string& name) const { return name; }
  // The kind's last word on an index or constraint name built from the
  // description.
  virtual std::string AdjustIndexName(const std::string& name) const { return name; }
  virtual bool SupportsAutoIncrement() const { return false; }
  virtual bool SupportsDefaultValue() const { return true; }
  virtual bool SupportsNotNull() const { return true; }
  virtual bool SupportsIndexes() const { return true; }
  // CREATE INDEX ... WHERE condition
  virtual bool SupportsPartialIndexes() const { return false; }
  // True when the last build took the source's own statements (a target of
  // the source's kind) instead of generating them from the description.
  bool BuiltFromSourceSql() const { return builtFromSource_; }

  const std::vector<std::string>& GetDataTypes() const { return dataTypes_; }
  const std::vector<std::string>& GetLobTypes() const { return lobTypes_; }
  const std::string& GetDefaultFieldType() const { return defaultFieldType_; }
  // The settings of config.ini a creator follows: its DefaultFieldType (when
  // set) and LiteralTypeMap. The kind that makes a creator applies them.
  void ApplySettings(const TAppConfig& config);
  bool LiteralTypes() const { return literalTypes_; }
  bool IsLobType(const std::string& type) const;  // ignores case
  const std::vector<std::string>& GetPreparedFieldNames() const { return preparedNames_; }
  const TFieldInfo& CurrentField() const { return field_; }
  TDBHelper& Helper() const { return *helper_; }

  // Constraint and index names: every character outside letters, digits,
  // "_", "$" and "#" becomes "_" (characters beyond ASCII are kept).
  static std::string SanitizeObjectName(const std::string& name);

 protected:
  TTableCreator() = default;
  // Fills the lists and creates the helper; every kind's constructor calls it.
  void Initialize();
  virtual std::unique_ptr<TDBHelper> CreateDBHelper() const = 0;
  virtual void FillDataTypes(std::vector<std::string>& types, std::string& defaultType) const = 0;
  virtual void FillLobTypes(std::vector<std::string>& types) const = 0;
  // The most bytes a key over the description's columns takes (KeyBytes).
  long long KeyBytesOf(const std::vector<std::string>& columns) const;
  // " DEFAULT '" + the default with its quotes doubled + "' "
  std::string QuotedDefaultClause() const;
  // Kinds that can take the source's own statements (the description's
  // CreateSql and IndexSql) fill the CREATE TABLE text and the statements
  // that follow the load, and return true; by default the statements are
  // generated from the description.
  virtual bool BuildFromSourceSql(std::string& createSql, std::vector<std::string>& afterLoadSql) {
    return false;
  }

  TFieldInfo field_;

 private:
  void PrepareNotNulls();
  void PrepareFieldNames();
  void BuildCreateTableSql();
  void BuildIndexSql();
  // "(col1,col2)" of the description's columns as the table has them.
  std::string CreatedColumnList(const std::vector<std::string>& columns) const;
  std::string QuotedList(const std::vector<std::string>& names) const;
  std::string CleanName(const std::string& name, int maxLength) const;
  std::string CheckName(const std::string& name, int maxLength, const char* lengthText, const char* charText) const;
  bool RunStatement(const std::string& sql, const char* logPrefix, std::string& error);

  std::string createSql_;
  std::vector<std::string> indexSql_;
  std::vector<std::string> quoteChars_, removedChars_, separators_, fullWidth_;
  TTableInfo* tableInfo_ = nullptr;  // not owned
  TSqlExecutor* executor_ = nullptr;  // not owned
  std::unique_ptr<TDBHelper> helper_;
  std::vector<std::string> preparedNames_;
  std::string defaultFieldType_;
  std::vector<std::string> dataTypes_;
  std::vector<std::string> lobTypes_;
  std::string lastError_;
  bool builtFromSource_ = false;
  bool literalTypes_ = false;
  std::vector<std::string> indexErrors_;
  std::vector<std::string> failedIndexSql_;
  // Object names taken in this run, with the table that took each.
  std::vector<std::pair<std::string, std::string>> reserved_;
  std::vector<std::string> existingNames_;
  std::vector<std::string> schemasRead_;
};

}  // namespace qm
