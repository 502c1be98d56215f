/*
 * Creates tables three ways. TCreateTableCommand fills a TCreateTableModel from a mapped table
 * description or a field list, then shows it through the hook, or accepts it as filled when no
 * hook is set. TDestTableCreator and TNewTableCreator wire a kind's table creator, a dictionary
 * and a helper into that command. TCreateDestTableCommand creates tables with no dialog and
 * records each one in created_, keeping source and target table and column names so later SQL can
 * name tables as created. Callers run CreateFromSourceTable for each table, then CreateIndexes
 * once rows are loaded, then CreateRelations after all tables are loaded.
 */
#include "schema/CreateTableCommand.h"

#include "log/Exception.h"
#include "log/Log.h"
#include "base/DBKind.h"
#include "schema/Messages.h"
#include "schema/SchemaUtil.h"
#include "schema/SqlText.h"
#include "schema/TableInfoMapper.h"

namespace qm {

// ---------------------------------------------------------------------------
// TCreateTableCommand

void TCreateTableCommand::SetTableCreator(TTableCreator* creator) {
  creator_ = creator;
  // The dialog model gets the same creator, so its name checks, data types and default type come
  // from the generator the command uses.
  dialog_.SetTableCreator(creator);
}

void TCreateTableCommand::FillSchemas() {
  // Without a dictionary the dialog's schema state is left as it was.
  if (!dictionary_) return;
  const bool server = dictionary_->IsServerDatabase();
  // Only server databases get a schema list with the current schema selected; for others the list
  // is passed empty and hidden.
  if (server)
    dialog_.SetSchemas(true, dictionary_->GetSchemas(), dictionary_->GetCurrentSchema());
  else
    dialog_.SetSchemas(false, {}, std::string());
}

bool TCreateTableCommand::Show() {
  // The hook decides the outcome; without one, Ok validates the model as filled and creates the
  // table from it.
  if (show_) return show_(dialog_);
  return dialog_.Ok();
}

bool TCreateTableCommand::ShowForTableInfo(const TTableInfo& info) {
  // The schema list is filled first so that the description's schema can
  // be selected in it.
  FillSchemas();
  dialog_.FillFromTableInfo(info);
  return Show();
}

// Worked example: names {"id", "", "id", "id"} give "id", "Field_1", "id_2" and "id_3", because
// the fourth entry finds "id_2" already taken and moves on to k = 3.
void TCreateTableCommand::BuildFieldListFromNames() {
  // The list is cleared first, so a call made without a helper leaves it empty.
  fieldList_.Clear();
  if (!helper_) return;
  // Without a creator every field gets an empty type.
  const std::string type = creator_ ? creator_->GetDefaultFieldType() : std::string();
  for (size_t i = 0; i < helper_->FieldNames.size(); ++i) {
    std::string name = helper_->FieldNames[i];
    if (name.empty()) name = "Field_" + std::to_string(i);
    if (fieldList_.Contains(name)) {
      int k = 2;
      while (fieldList_.Contains(name + "_" + std::to_string(k))) ++k;
      name += "_" + std::to_string(k);
    }
    fieldList_.Add(name, type);
  }
}

// The schema list is filled before SelectSchema so the helper's schema can be found in it.
// Converted fields take precedence over raw names; with neither, the list is emptied. Without a
// helper, the previous fieldList_ is kept.
bool TCreateTableCommand::ShowForFieldList() {
  FillSchemas();
  if (helper_) {
    if (!helper_->SchemaName.empty()) dialog_.SelectSchema(helper_->SchemaName);
    dialog_.SetTableName(helper_->TableName);
    if (!helper_->ConvertedFields.Empty())
      fieldList_ = helper_->ConvertedFields;
    else if (!helper_->FieldNames.empty())
      BuildFieldListFromNames();
    else
      fieldList_.Clear();
  }
  // The model keeps the address of the member fieldList_, so the pointer stays valid for as long
  // as this command exists.
  dialog_.SetFieldList(&fieldList_);
  dialog_.FillFromFieldList();
  return Show();
}

// ---------------------------------------------------------------------------
// TDestTableCreator

TDestTableCreator::TDestTableCreator(const DatabaseKind& targetKind, TDBDictionary* targetDictionary,
                                     TSqlExecutor* executor)
    : targetKind_(targetKind), executor_(executor), creator_(targetKind.NewTableCreator()) {
  // creator_ is owned here; the command and its dialog model only get its raw pointer.
  creator_->SetExecutor(executor_);
  command_.SetDictionary(targetDictionary);
  // helper_ is a member, so its address handed to the command lasts as long as this object.
  command_.SetCreateHelper(&helper_);
  command_.SetTableCreator(creator_.get());
}

// Table sources are mapped through the source dictionary and shown as a filled description; query
// sources have their field kinds converted and are shown as a field list. Without a source the
// method returns false and shows nothing.
bool TDestTableCreator::Execute() {
  if (!source_) return false;
  if (source_->IsTableSource()) {
    TDBDictionary* dictionary = source_->GetDictionary();
    TTableInfoMapper mapper([dictionary](const std::string& schema, const std::string& table) {
      // With no source dictionary, Map raises here instead of producing an empty description.
      if (!dictionary) throw Exception(schema_msg::kNoSourceDictionary);
      return dictionary->GetTableInfo(schema, table);
    });
    // Text lengths are asked for only when a dictionary exists.
    if (dictionary)
      mapper.SetTextLengthSource([dictionary](const std::string& schema, const std::string& table,
                                              const std::vector<std::string>& columns) {
        return dictionary->GetTextLengths(schema, table, columns);
      });
    std::unique_ptr<TTableInfo> info = mapper.Map(source_->GetDBType(), source_->GetSchemaName(),
                                                  source_->GetTableName(), targetKind_, targetSchema_, targetTable_);
    return command_.ShowForTableInfo(*info);
  }
  helper_.SchemaName = targetSchema_;
  helper_.TableName = targetTable_;
  TTableStruct& structure = source_->PrepareTableStruct();
  // The helper converts the prepared structure's field kind names into target types;
  // ShowForFieldList then prefers these ConvertedFields.
  helper_.ConvertFieldKinds(structure.GetFieldKindNames(), targetKind_);
  return command_.ShowForFieldList();
}

// ---------------------------------------------------------------------------
// TNewTableCreator

bool TNewTableCreator::Execute() {
  // Command, helper and creator are locals, so they last only for this call; the creator gets a
  // fresh instance each time.
  TCreateTableCommand command;
  TTableCreateHelper helper;
  std::unique_ptr<TTableCreator> creator = kind_.NewTableCreator();
  creator->SetExecutor(executor_);
  command.SetDictionary(dictionary_);
  command.SetCreateHelper(&helper);
  command.SetTableCreator(creator.get());
  command.SetShowDialog(show_);
  const bool created = command.ShowForFieldList();
  // The name is kept only when the table was created; otherwise it is emptied.
  tableName_ = created ? command.GetTableName() : std::string();
  return created;
}

// ---------------------------------------------------------------------------
// TCreateDestTableCommand

TTableCreator& TCreateDestTableCommand::CreatorFor(const DatabaseKind& kind) {
  // Kinds are compared by address. The same DatabaseKind object reuses the existing creator; any
  // other kind replaces it.
  if (!creator_ || creatorKind_ != &kind) {
    creator_ = kind.NewTableCreator();
    creatorKind_ = &kind;
  }
  // The executor and a nonzero limit are applied again on every call, including to a reused
  // creator.
  creator_->SetExecutor(executor_);
  if (identifierLimit_ > 0) creator_->SetIdentifierLimit(identifierLimit_);
  return *creator_;
}

std::string TCreateDestTableCommand::CreateFromSourceTable(const std::string& sourceKind,
                                                           const std::string& sourceSchema,
                                                           const std::string& sourceTable,
                                                           const DatabaseKind& targetKind,
                                                           const std::string& targetSchema,
                                                           const std::string& targetTable) {
  TDBDictionary* dictionary = sourceDictionary_;
  TTableInfoMapper mapper([dictionary](const std::string& schema, const std::string& table) {
    if (!dictionary) throw Exception(schema_msg::kNoSourceDictionary);
    return dictionary->GetTableInfo(schema, table);
  });
  mapper.SetTextLengthSource([dictionary](const std::string& schema, const std::string& table,
                                          const std::vector<std::string>& columns) {
    return dictionary->GetTextLengths(schema, table, columns);
  });
  // Values are scanned only when text types are taken from data and a source dictionary exists.
  if (textTypesFromData_ && dictionary)
    mapper.SetValueScan([dictionary](const std::string& schema, const std::string& table,
                                     const std::vector<std::string>& columns, int64_t rowLimit,
                                     const std::function<void(size_t, std::string_view)>& visit) {
      return dictionary->ScanColumnValues(schema, table, columns, rowLimit, visit);
    });
  // Cleared before Map, so a Map that raises leaves no formats from an earlier table.
  inferredDates_.Clear();
  info_ = mapper.Map(sourceKind, sourceSchema, sourceTable, targetKind, targetSchema, targetTable);
  inferredDates_ = mapper.InferredDateFormats();
  // A source table that maps to no columns raises instead of creating an empty table.
  if (info_->FieldNames.empty()) throw Exception(schema_msg::SourceTableWithoutColumns(sourceTable));
  TTableCreator& creator = CreatorFor(targetKind);
  // The table name within the identifier limit, unique among the tables
  // this command created.
  {
    // Example: legal "ORDERS_X" with max 8 is a taken name, so the loop tries "_2" with the legal
    // name cut to fit 6, which gives "ORDERS_2".
    const size_t max = static_cast<size_t>(creator.GetMaxTableNameLength());
    const std::string legal = creator.LegalName(info_->TableName);
    // The warning is logged only when the generator had to change the mapped name.
    if (legal != info_->TableName)
      GlobalLogger().Log(llWarn, schema_msg::SchemaWarning(sourceTable,
                                                           schema_msg::NameNotHeld("table", info_->TableName, legal),
                                                           std::string()));
    const std::string base = Utf8Cut(legal, max);
    std::string name = base;
    // Taken: the name of a table created from another asked name.
    auto taken = [&](const std::string& n) {
      // Only tables created from a different asked name count; asking again for the same target
      // table does not make it take a suffix.
      for (const auto& c : created_)
        if (c.AskedTable != targetTable && SchemaSameText(c.TargetTable, n)) return true;
      return false;
    };
    // The loop runs only while the candidate differs from the mapped name, so a name the generator
    // left unchanged is never suffixed. Otherwise it tries k = 2, 3, ... until no entry from
    // another asked name holds the candidate.
    for (int k = 2; name != info_->TableName && taken(name); ++k) {
      const std::string suffix = "_" + std::to_string(k);
      name = Utf8Cut(legal, max - suffix.size()) + suffix;
    }
    info_->TableName = name;
  }
  // A relation to a table the target does not get cannot stand: left out
  // of the table (and of the source's own statement) and named.
  if (ReferenceStands) {
    std::vector<TForeignKey> standing;
    for (const TForeignKey& fk : info_->ForeignKeys) {
      // A key stands when it refers to the table itself, when the hook says its table stands, or
      // when a table of this command was created from it.
      bool stands = SchemaSameText(fk.RefTable, sourceTable) || ReferenceStands(fk.RefTable);
      for (const auto& c : created_) stands = stands || SchemaSameText(c.SourceTable, fk.RefTable);
      if (stands) {
        standing.push_back(fk);
        continue;
      }
      GlobalLogger().Log(llWarn, schema_msg::SchemaWarning(sourceTable, schema_msg::ReferenceNotCreated(fk.RefTable),
                                                           std::string()));
      // The dropped reference is also removed from the source's own statement, so that statement
      // does not refer to a table the target lacks.
      if (!info_->CreateSql.empty()) info_->CreateSql = RemoveReferencesTo(info_->CreateSql, fk.RefTable);
    }
    info_->ForeignKeys = std::move(standing);
  }
  // Relations written into CREATE TABLE name the referenced tables as this
  // command created them.
  const std::vector<TForeignKey> sourceRelations = info_->ForeignKeys;
  // Kinds that write keys into CREATE TABLE must resolve them now, which only works for tables
  // already in created_.
  if (creator.ForeignKeysInCreateTable())
    for (TForeignKey& fk : info_->ForeignKeys) fk = ResolveReference(fk);
  // The source's own statement names the referenced tables as it made them.
  if (!info_->CreateSql.empty()) {
    std::vector<std::pair<std::string, std::string>> renames;
    // Keys are paired by position, and only references whose name changed are renamed, each to the
    // quoted target name.
    for (size_t i = 0; i < sourceRelations.size() && i < info_->ForeignKeys.size(); ++i)
      if (sourceRelations[i].RefTable != info_->ForeignKeys[i].RefTable)
        renames.emplace_back(sourceRelations[i].RefTable, creator.Helper().QuoteName(info_->ForeignKeys[i].RefTable));
    info_->CreateSql = RenameTables(info_->CreateSql, renames, true);
  }
  creator.SetTableInfo(info_.get());
  // The table is created without its indexes. A failure raises with the table name and the
  // creator's last error.
  if (!creator.CreateTableOnly())
    throw Exception(schema_msg::kCreateTableError + info_->TableName + ": " + creator.GetLastError());
  // Kept for CreateRelations, which reads the source schema's views and triggers.
  sourceSchema_ = sourceSchema;
  // Once any table is built from the source's own SQL, the flag stays set and CreateRelations
  // copies views and triggers.
  if (creator.BuiltFromSourceSql()) copiesSourceObjects_ = true;
  {
    // SourceColumns are the mapped field names and TargetColumns are the prepared names; the two
    // lists are paired by position.
    TCreated c{sourceTable, targetTable, info_->TableName, info_->SchemaName, info_->FieldNames,
               creator.GetPreparedFieldNames(), {}};
    // Relations are deferred only for kinds that cannot write them into CREATE TABLE. Columns are
    // rewritten to target names now, while references keep source names until CreateRelations
    // resolves them against every created table.
    if (!creator.ForeignKeysInCreateTable())
      for (TForeignKey fk : sourceRelations) {
        for (auto& column : fk.Columns)
          for (size_t i = 0; i < c.SourceColumns.size() && i < c.TargetColumns.size(); ++i)
            if (SchemaSameText(c.SourceColumns[i], column)) {
              column = c.TargetColumns[i];
              break;
            }
        c.Relations.push_back(fk);
      }
    created_.push_back(std::move(c));
  }
  // The table's indexes wait until its rows are loaded.
  for (const auto& sql : creator.GetIndexSql()) pendingIndexSql_.push_back(sql);
  return info_->TableName;
}

void TCreateDestTableCommand::AdoptCreated(TCreateDestTableCommand& other) {
  // Only entries past other's relationsDone_ move, meaning those whose relations have not run.
  // Other then keeps just its finished entries.
  for (size_t i = other.relationsDone_; i < other.created_.size(); ++i) created_.push_back(std::move(other.created_[i]));
  other.created_.resize(other.relationsDone_);
  // The copy-objects flag is OR-ed, and the source schema is taken from other only when this
  // command has none.
  copiesSourceObjects_ = copiesSourceObjects_ || other.copiesSourceObjects_;
  if (sourceSchema_.empty()) sourceSchema_ = other.sourceSchema_;
}

// The first created entry with the referenced source name wins. Referenced columns map by
// position, and unmatched columns or tables keep their given names.
TForeignKey TCreateDestTableCommand::ResolveReference(const TForeignKey& fk) const {
  TForeignKey out = fk;
  for (const auto& c : created_) {
    if (!SchemaSameText(c.SourceTable, fk.RefTable)) continue;
    out.RefTable = c.TargetTable;
    for (auto& column : out.RefColumns)
      for (size_t i = 0; i < c.SourceColumns.size() && i < c.TargetColumns.size(); ++i)
        if (SchemaSameText(c.SourceColumns[i], column)) {
          column = c.TargetColumns[i];
          break;
        }
    break;
  }
  return out;
}

std::vector<std::string> TCreateDestTableCommand::UnbuiltIndexSql() const {
  // Statements still waiting are reported first; otherwise, whatever the creator's last run left
  // failed.
  if (!pendingIndexSql_.empty()) return pendingIndexSql_;
  return creator_ ? creator_->GetFailedIndexSql() : std::vector<std::string>();
}

void TCreateDestTableCommand::CreateIndexes() {
  if (!creator_) return;
  // Moving the list out first means a RunRaising that raises still leaves nothing pending, so
  // UnbuiltIndexSql then reports the creator's failed list.
  std::vector<std::string> statements = std::move(pendingIndexSql_);
  pendingIndexSql_.clear();  // each table's indexes run once
  RunRaising(statements, false);
}

void TCreateDestTableCommand::CreateRelations() {
  if (!creator_) return;
  std::vector<std::string> statements;
  // relationsDone_ moves past every entry before anything runs, so relations that fail are not
  // generated again on the next call.
  for (; relationsDone_ < created_.size(); ++relationsDone_) {
    const TCreated& c = created_[relationsDone_];
    for (const auto& fk : c.Relations)
      statements.push_back(creator_->ForeignKeySql(c.TargetSchema, c.TargetTable, ResolveReference(fk)));
  }
  unrunAfterAll_.clear();
  // Decided before running, so the catch below knows whether views and triggers were still due.
  const bool objects = copiesSourceObjects_ && !objectsDone_;
  // What does not run (a stop broke it) is kept for the caller: the
  // statements that failed and every one after them.
  try {
    RunRaising(statements, true);
  } catch (...) {
    // On failure, the failed relations are kept, and any views and triggers still due are added
    // unrun and marked done so they are never tried again.
    unrunAfterAll_ = creator_->GetFailedIndexSql();
    if (objects) {
      objectsDone_ = true;
      for (auto& sql : ViewAndTriggerSql()) unrunAfterAll_.push_back(std::move(sql));
    }
    throw;
  }
  if (objects) {
    objectsDone_ = true;
    try {
      // Views and triggers run only after every relation succeeded; on failure, only the failed
      // statements are kept.
      RunRaising(ViewAndTriggerSql(), true);
    } catch (...) {
      unrunAfterAll_ = creator_->GetFailedIndexSql();
      throw;
    }
  } else if (!objectsDone_ && sourceDictionary_ && !created_.empty()) {
    // Another kind: the source's views and triggers over the created tables
    // are SQLite's SQL, not translated; each is named with it.
    objectsDone_ = true;
    // This branch runs once, and only when objects are not copied. It logs each view or trigger
    // that sits on, or names, a created source table.
    for (const auto& o : sourceDictionary_->GetViewsAndTriggers(sourceSchema_)) {
      bool touches = false;
      for (const auto& c : created_) {
        touches = touches || (o.Type == "trigger" && SchemaSameText(o.Table, c.SourceTable));
        for (const auto& name : SqlNames(o.Sql)) touches = touches || SchemaSameText(name, c.SourceTable);
      }
      if (touches)
        GlobalLogger().Log(llWarn, schema_msg::SchemaWarning(o.Name, "the " + o.Type + " " + o.Name +
                                                                     " is SQLite's SQL, not created on the target",
                                                             o.Sql));
    }
  }
}

std::vector<std::string> TCreateDestTableCommand::ViewAndTriggerSql() {
  std::vector<std::string> out;
  // With no source dictionary or no creator yet, there is nothing to copy.
  if (!sourceDictionary_ || !creator_) return out;
  std::vector<TDBDictionary::TSchemaObject> objects = sourceDictionary_->GetViewsAndTriggers(sourceSchema_);
  // Tables of the source the target does not get: a view or trigger that
  // names one stays behind (named in the log).
  std::vector<std::string> missing;
  // missing starts as the source tables this command did not create; dropped views are added to it
  // below.
  for (const auto& t : sourceDictionary_->GetTables(sourceSchema_)) {
    bool made = false;
    for (const auto& c : created_) made = made || SchemaSameText(c.SourceTable, t);
    if (!made) missing.push_back(t);
  }
  std::vector<std::pair<std::string, std::string>> renames;
  // Only tables whose target name differs from the source name need renaming in the object SQL.
  for (const auto& c : created_)
    if (c.SourceTable != c.TargetTable) renames.emplace_back(c.SourceTable, creator_->Helper().QuoteName(c.TargetTable));
  // The object's own name is skipped, so a view is not dropped for naming itself.
  auto namesMissing = [&](const TDBDictionary::TSchemaObject& o) -> std::string {
    for (const auto& name : SqlNames(o.Sql))
      for (const auto& m : missing)
        if (SchemaSameText(name, m) && !SchemaSameText(name, o.Name)) return m;
    return {};
  };
  // What the copy touches: the created tables and the views left behind
  // that read them. An object left behind is named only when it touches
  // the copy; one over tables the run does not take is none of its business.
  std::vector<std::string> touched;
  for (const auto& c : created_) touched.push_back(c.SourceTable);
  auto mentions = [](const TDBDictionary::TSchemaObject& o, const std::vector<std::string>& names) {
    for (const auto& name : SqlNames(o.Sql))
      for (const auto& n : names)
        if (SchemaSameText(name, n) && !SchemaSameText(name, o.Name)) return true;
    // A trigger also touches a name when it sits on that table, even if its SQL body does not name
    // it.
    return o.Type == "trigger" && [&] {
      for (const auto& n : names)
        if (SchemaSameText(o.Table, n)) return true;
      return false;
    }();
  };
  // A view left behind leaves behind what reads it, so the check repeats
  // until nothing more is dropped.
  std::vector<bool> dropped(objects.size(), false);
  // Example: view V1 reads a missing table and view V2 reads V1. Once V1 is dropped it joins
  // missing, so V2 drops in the same pass or the next, and the loop ends after a pass that drops
  // nothing.
  for (bool again = true; again;) {
    again = false;
    for (size_t i = 0; i < objects.size(); ++i) {
      if (dropped[i]) continue;
      const std::string table = namesMissing(objects[i]);
      bool onMissing = false;
      // A trigger stays only when its table was created, or is a view not yet dropped.
      if (objects[i].Type == "trigger") {
        bool madeOrView = false;
        for (const auto& c : created_) madeOrView = madeOrView || SchemaSameText(c.SourceTable, objects[i].Table);
        for (size_t k = 0; k < objects.size(); ++k)
          if (!dropped[k] && objects[k].Type == "view" && SchemaSameText(objects[k].Name, objects[i].Table))
            madeOrView = true;
        onMissing = !madeOrView;
      }
      if (table.empty() && !onMissing) continue;
      dropped[i] = true;
      again = true;
      const bool touches = mentions(objects[i], touched);
      // Only objects that touch the copy are logged; the message names the missing table, or the
      // trigger's own table when it sits on a missing one.
      if (touches)
        GlobalLogger().Log(llWarn, schema_msg::ObjectNotCopied(objects[i].Type, objects[i].Name,
                                                               table.empty() ? objects[i].Table : table,
                                                               objects[i].Sql));
      if (objects[i].Type == "view") {
        // A dropped view joins missing so its readers drop too; it joins touched only if it
        // touched the copy, so those readers are logged as well.
        missing.push_back(objects[i].Name);
        if (touches) touched.push_back(objects[i].Name);
      }
    }
  }
  // Views first: a trigger may sit on a view.
  for (const char* type : {"view", "trigger"})
    for (size_t i = 0; i < objects.size(); ++i) {
      if (dropped[i] || objects[i].Type != type) continue;
      // Table names in the body are renamed; a trigger's ON table is renamed separately below.
      std::string sql = RenameTables(objects[i].Sql, renames, false);
      if (objects[i].Type == "trigger") {
        for (const auto& c : created_)
          if (SchemaSameText(c.SourceTable, objects[i].Table) && c.SourceTable != c.TargetTable)
            sql = RenameOnTable(sql, c.TargetTable, creator_->Helper().QuoteName(c.TargetTable));
      }
      out.push_back(sql);
    }
  return out;
}

// Every statement runs before any error is raised. Errors pair with failed statements by position,
// and a missing statement is left empty.
void TCreateDestTableCommand::RunRaising(const std::vector<std::string>& statements, bool relations) {
  creator_->RunIndexStatements(statements);
  const auto& errors = creator_->GetIndexErrors();
  const auto& failed = creator_->GetFailedIndexSql();
  // Without errors nothing is raised.
  if (errors.empty()) return;
  std::string text;
  for (size_t i = 0; i < errors.size(); ++i) {
    if (i) text += "\r\n";
    const std::string& sql = i < failed.size() ? failed[i] : std::string();
    // The index wording names the last created table, or nothing when no table has been mapped
    // yet.
    text += relations ? schema_msg::CreateRelationError(sql, errors[i])
                      : schema_msg::CreateIndexError(info_ ? info_->TableName : std::string(), sql, errors[i]);
  }
  // All failures go into one exception, joined with CRLF.
  throw Exception(text);
}

std::string TCreateDestTableCommand::CreateFromFieldList(const std::string& schema, const std::string& table,
                                                         const TNameValueList& fields) {
  // Uses the constructor's target kind, not a per-call kind.
  TTableCreator& creator = CreatorFor(targetKind_);
  info_ = std::make_unique<TTableInfo>();
  info_->SchemaName = schema;
  info_->TableName = creator.CleanTableName(table);
  for (const auto& e : fields.Entries()) {
    const std::string name = creator.CleanFieldName(e.first);
    info_->FieldNames.push_back(name);
    // Every column starts nullable, with no primary key, no auto-increment and no index.
    info_->FieldTypes.SetValue(name, e.second);
    info_->NotNulls.SetValue(name, "false");
    info_->PrimaryKeys.SetValue(name, "false");
    info_->AutoIncrements.SetValue(name, "false");
    info_->IndexTypes.SetValue(name, "no");
  }
  creator.SetTableInfo(info_.get());
  // CreateTable is used here, not CreateTableOnly, so the table is not left waiting for
  // CreateIndexes.
  if (!creator.CreateTable())
    throw Exception(schema_msg::kCreateTableError + info_->TableName + ": " + creator.GetLastError());
  return info_->TableName;
}

}  // namespace qm
