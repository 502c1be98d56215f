#pragma once
// The create-table commands: from a wizard's destination page
// (TDestTableCreator), for a new table of the object tree
// (TNewTableCreator), and without any dialog during a many-to-many
// conversion (TCreateDestTableCommand). The dialog itself is shown through
// a hook that the desktop sets; without one, the dialog model is accepted
// as filled.
#include <functional>
#include <memory>
#include <string>

#include "db/DBDictionary.h"
#include "db/SqlExecutor.h"
#include "db/TableInfo.h"
#include "schema/CreateTableModel.h"
#include "schema/TableCreateHelper.h"
#include "schema/FieldTypeMap.h"
#include "schema/TableCreator.h"
#include "schema/TableStruct.h"

namespace qm {

// Shows the create-table dialog modally over a filled model; true when the
// table was created.
using TShowCreateTableDialog = std::function<bool(TCreateTableModel&)>;

class TCreateTableCommand {
 public:
  void SetDictionary(TDBDictionary* dictionary) { dictionary_ = dictionary; }
  void SetCreateHelper(TTableCreateHelper* helper) { helper_ = helper; }
  void SetTableCreator(TTableCreator* creator);
  void SetShowDialog(TShowCreateTableDialog show) { show_ = std::move(show); }

  bool ShowForTableInfo(const TTableInfo& info);
  bool ShowForFieldList();
  std::string GetTableName() const { return dialog_.TableName; }
  TCreateTableModel& Dialog() { return dialog_; }
  const TNameValueList& FieldList() const { return fieldList_; }

  // Field_<i> for empty names, "_2", "_3", ... for repeated ones; every
  // field gets the generator's default column type.
  void BuildFieldListFromNames();

 private:
  void FillSchemas();
  bool Show();

  TNameValueList fieldList_;
  TTableCreateHelper* helper_ = nullptr;  // not owned
  TTableCreator* creator_ = nullptr;      // not owned
  TCreateTableModel dialog_;
  TDBDictionary* dictionary_ = nullptr;   // not owned
  TShowCreateTableDialog show_;
};

// What the destination page's create command needs of the source options.
class TDestTableSource {
 public:
  virtual ~TDestTableSource() = default;
  // True for table sources, false for queries.
  virtual bool IsTableSource() const = 0;
  virtual std::string GetDBType() const = 0;
  virtual std::string GetSchemaName() const = 0;
  virtual std::string GetTableName() const = 0;
  // The source side's metadata dictionary (table sources).
  virtual TDBDictionary* GetDictionary() const = 0;
  // Prepares the source's table structure and returns it (query sources).
  virtual TTableStruct& PrepareTableStruct() = 0;
};

class TDestTableCreator {
 public:
  // The target side: its kind, dictionary and SQL executor (not owned).
  TDestTableCreator(const DatabaseKind& targetKind, TDBDictionary* targetDictionary, TSqlExecutor* executor);
  void SetSourceOptions(TDestTableSource* source) { source_ = source; }
  void SetTargetSchema(const std::string& schema) { targetSchema_ = schema; }
  void SetTargetTableName(const std::string& table) { targetTable_ = table; }
  void SetShowDialog(TShowCreateTableDialog show) { command_.SetShowDialog(std::move(show)); }
  bool Execute();
  std::string GetTableName() const { return command_.GetTableName(); }
  TCreateTableCommand& Command() { return command_; }
  TTableCreator& Creator() { return *creator_; }

 private:
  const DatabaseKind& targetKind_;
  std::string targetSchema_;
  std::string targetTable_;
  TDestTableSource* source_ = nullptr;  // not owned
  TCreateTableCommand command_;
  TSqlExecutor* executor_;
  std::unique_ptr<TTableCreator> creator_;
  TTableCreateHelper helper_;
};

class TNewTableCreator {
 public:
  TNewTableCreator(const DatabaseKind& kind, TDBDictionary* dictionary, TSqlExecutor* executor)
      : kind_(kind), dictionary_(dictionary), executor_(executor) {}
  template <class Factory>
  explicit TNewTableCreator(Factory& factory)
      : TNewTableCreator(factory.GetKind(), factory.GetDictionary(), factory.GetSqlExecutor()) {}
  void SetShowDialog(TShowCreateTableDialog show) { show_ = std::move(show); }
  bool Execute();
  const std::string& GetTableName() const { return tableName_; }

 private:
  const DatabaseKind& kind_;
  TDBDictionary* dictionary_;
  TSqlExecutor* executor_;
  TShowCreateTableDialog show_;
  std::string tableName_;
};

class TCreateDestTableCommand {
 public:
  // The target side's SQL executor and kind, and the source side's
  // dictionary (none owned).
  TCreateDestTableCommand(TSqlExecutor* executor, const DatabaseKind& targetKind, TDBDictionary* sourceDictionary)
      : executor_(executor),
        targetKind_(targetKind),
        sourceDictionary_(sourceDictionary),
        textTypesFromData_(TextTypesFromData(targetKind.Config())) {}

  // Maps the source table onto the target and creates it without its
  // indexes; returns the created table's name. A failed CREATE TABLE raises
  // with the server's message.
  std::string CreateFromSourceTable(const std::string& sourceKind, const std::string& sourceSchema,
                                    const std::string& sourceTable, const DatabaseKind& targetKind,
                                    const std::string& targetSchema, const std::string& targetTable);
  // Runs the waiting index statements of the tables created since the last
  // call once; raises with the table, the statement and the database's reason
  // of every index that failed (the rows stay).
  void CreateIndexes();
  // Adds the relations of every table created so far to the other tables
  // (kinds that cannot write them into CREATE TABLE), once; run after all
  // rows are loaded. Raises like CreateIndexes when one fails.
  void CreateRelations();
  // The generated columns of the last created table: their values are the
  // target's own, so the load leaves them out.
  const std::vector<std::string>& GeneratedColumns() const {
    static const std::vector<std::string> kNone;
    return info_ ? info_->GeneratedColumns : kNone;
  }
  // Creates a table from field name -> column type entries, with its indexes.
  std::string CreateFromFieldList(const std::string& schema, const std::string& table, const TNameValueList& fields);
  TTableCreator* Creator() const { return creator_.get(); }
  // The index statements not built yet: those waiting for CreateIndexes,
  // else those the last CreateIndexes could not run (a stop broke them).
  std::vector<std::string> UnbuiltIndexSql() const;
  // The statements of the last CreateRelations that did not run (those
  // that failed, and the views and triggers after failed relations).
  const std::vector<std::string>& UnrunAfterAllSql() const { return unrunAfterAll_; }
  // Tells whether a table the source refers to (by its source name) is, or
  // will be, in the target: a table of the run, or one the target has. A
  // foreign key to any other table is not created (named in the schema
  // report). Unset: every referenced table is taken to be there.
  std::function<bool(const std::string& sourceTable)> ReferenceStands;
  // Takes over the tables other created whose relations have not run yet
  // (items run at once on commands of their own), after this one's.
  void AdoptCreated(TCreateDestTableCommand& other);
  // A fixed identifier limit for the generator (scripts written without a
  // server); 0 leaves the kind's own.
  void SetIdentifierLimit(int bytes) { identifierLimit_ = bytes; }
  // Dates and numbers held as text become typed columns (Oracle targets);
  // starts at the target kind's TextTypesFromData (config.ini).
  void SetTextTypesFromData(bool on) { textTypesFromData_ = on; }
  bool GetTextTypesFromData() const { return textTypesFromData_; }
  // The date columns of the last created table typed from their text
  // values: source column = detector format name the load converts with.
  const TNameValueList& InferredDateFormats() const { return inferredDates_; }

 private:
  TTableCreator& CreatorFor(const DatabaseKind& kind);

  TSqlExecutor* executor_;
  const DatabaseKind& targetKind_;
  TDBDictionary* sourceDictionary_;
  const DatabaseKind* creatorKind_ = nullptr;
  std::unique_ptr<TTableCreator> creator_;
  std::unique_ptr<TTableInfo> info_;
  // Resolves a relation's referenced source table and columns to the
  // names of the table this command created from it (as given otherwise).
  TForeignKey ResolveReference(const TForeignKey& fk) const;

  struct TCreated {
    std::string SourceTable, AskedTable, TargetTable, TargetSchema;
    std::vector<std::string> SourceColumns, TargetColumns;
    std::vector<TForeignKey> Relations;  // columns as created, references as in the source
  };
  // Runs statements; raises with every failure (relation or index wording).
  void RunRaising(const std::vector<std::string>& statements, bool relations);
  // The source's views and triggers over the tables created from its own
  // statements, views first; those that name a table or view the target
  // does not get are left out with a warning.
  std::vector<std::string> ViewAndTriggerSql();
  bool copiesSourceObjects_ = false;
  bool objectsDone_ = false;
  std::string sourceSchema_;
  std::vector<TCreated> created_;
  std::vector<std::string> pendingIndexSql_;   // of every table created
  std::vector<std::string> unrunAfterAll_;
  size_t relationsDone_ = 0;                   // created_ entries whose relations ran
  int identifierLimit_ = 0;
  bool textTypesFromData_;
  TNameValueList inferredDates_;
};

}  // namespace qm
