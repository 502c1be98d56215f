#pragma once
// Item map options: which source item and which destination item a run
// converts for item number n; for the many-to-many kind also the target of
// every source table, the field maps and the creation of missing targets.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/NameValueList.h"
#include "db/SqlExecutor.h"
#include "session/DataConvertModel.h"

namespace qm {

class TCreateDestTableCommand;
class TSourceSetOptions;
class TDestSetOptions;
class TSourceOptions;
class TDestOptions;
class TMyIniFile;

inline constexpr const char* kToBeCreated = "To Be Created";

class TItemMapOptions : public TDataConvertModel {
 public:
  virtual void SetSourceSet(TSourceSetOptions* sourceSet) { SourceSet = sourceSet; }
  virtual void SetDestSet(TDestSetOptions* destSet) { DestSet = destSet; }
  virtual int ItemCount() const;
  virtual void ConfigItem(int index) = 0;
  // The source and target names of item index as the map holds them;
  // false when the map does not name its items.
  virtual bool ItemNames(int /*index*/, std::string& /*source*/, std::string& /*target*/) const { return false; }
  virtual void AfterRun() {}
  // After the last item, once all rows are loaded.
  virtual void AfterRunAll() {}
  // The current item stopped: what it could not build on its target is
  // kept for the next run into the same table.
  virtual void KeepUnbuiltForNextRun() {}
  // A stop broke the step after the last item: what it did not make is
  // kept for the next run into the same target.
  virtual void KeepUnrunAfterAll() {}

  TSourceSetOptions* SourceSet = nullptr;  // not owned
  TDestSetOptions* DestSet = nullptr;      // not owned
};

// Keys-free map shared by the one-item and many-to-one kinds.
class TKeylessItemMapOptions : public TItemMapOptions {
 public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool IsSame(const TDataConvertModel&) const override { return true; }
};

class T1To1ItemMapOptions : public TKeylessItemMapOptions {
 public:
  QM_CLASS_NAME(T1To1ItemMapOptions)
  int ItemCount() const override { return 1; }
  void ConfigItem(int) override {}
};

class TNTo1ItemMapOptions : public TKeylessItemMapOptions {
 public:
  QM_CLASS_NAME(TNTo1ItemMapOptions)
  // Selects source item index and marks the destination as part index of
  // a many-to-one run.
  void ConfigItem(int index) override;
};

struct TItemMapItem {
  bool Selected = false;
  std::string SourceItem;
  std::string DestItem;
  bool operator==(const TItemMapItem&) const = default;
};

class TItemMapSourceColumnOptions : public TDataConvertModel {
 public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool IsSame(const TDataConvertModel&) const override { return true; }
  std::vector<TItemMapItem>* Items = nullptr;  // shared, not owned
  TSourceSetOptions* SourceSet = nullptr;
  TDestSetOptions* DestSet = nullptr;
};

class TTableItemMapSourceColumnOptions : public TItemMapSourceColumnOptions {
 public:
  QM_CLASS_NAME(TTableItemMapSourceColumnOptions)
  // Rebuilds the item list from the selected table names.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
};

class TItemMapDestColumnOptions : public TDataConvertModel {
 public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool IsSame(const TDataConvertModel&) const override { return true; }
  virtual void ConfigItem(TItemMapItem&) {}
  virtual void AfterRun() {}
  virtual void AfterRunAll() {}
  // The current item stopped: what it could not build on its target is
  // kept for the next run into the same table.
  virtual void KeepUnbuiltForNextRun() {}
  virtual void KeepUnrunAfterAll() {}
  std::vector<TItemMapItem>* Items = nullptr;  // shared, not owned
  TSourceSetOptions* SourceSet = nullptr;
  TDestSetOptions* DestSet = nullptr;
};

class TTableItemMapDestColumnOptions : public TItemMapDestColumnOptions {
 public:
  QM_CLASS_NAME(TTableItemMapDestColumnOptions)
  TTableItemMapDestColumnOptions();
  ~TTableItemMapDestColumnOptions() override;
  TNameValueList FieldsMaps;  // source table = field map text
  // Source columns an existing target without a fields map may lack
  // ("column", or "table.column" for one table's); any other column such a
  // target has no field for refuses its item ("DropColumns").
  std::vector<std::string> DropColumns;
  // Items mapped to "To Be Created" only ever load a table the run makes:
  // one whose table exists already is refused before a row moves
  // ("NewTablesOnly", written by copy with load=create), so that running
  // the session again never appends the same rows twice.
  bool NewTablesOnly = false;
  bool Created = false;       // the current item's target was created in this run
  // Nothing is created on the target (a plan): the statements that would
  // create each table, its indexes and relations are recorded instead.
  bool RecordOnly = false;
  const std::vector<std::string>& RecordedStatements() const { return recorded_.Statements; }
  // The identifier limit in bytes the tables were made with (0 before any).
  int IdentifierLimit() const;
  // The most bytes a key holds on the target the tables were made for (0:
  // no limit, or before any).
  long long MaxKeyBytes() const;

  // Creates the target table for the source table and returns the name it
  // created; by default through the create-target-table command on the
  // session's database sides.
  std::function<std::string(const std::string& sourceTable, const std::string& targetTable)> CreateTargetTable;
  // Builds the waiting indexes of the table created for the current item,
  // after its rows; by default the create-target-table command's. Raises
  // when an index cannot be created.
  std::function<void()> CreateIndexes;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void ConfigItem(TItemMapItem& item) override;
  void AfterRun() override;
  // Adds the relations between the tables this run created.
  void AfterRunAll() override;
  void KeepUnbuiltForNextRun() override;
  void KeepUnrunAfterAll() override;
  // A table name holding ";" or "|" cannot be stored in TableMaps.
  void CheckSavable() const override { (void)TableMapsText(); }

  // Takes over the tables other's items created, for the relations added
  // after the last item (items run at once on sessions of their own).
  void AdoptCreated(TTableItemMapDestColumnOptions& other);

  std::string TableMapsText() const;
  std::string FieldsMapsText() const;
  // Reads a FieldsMaps value; quoted comma-separated entries are parsed as
  // such, unquoted values are split at every ",".
  void ParseFieldsMaps(const std::string& text);

 private:
  std::string CreateOnSides(const std::string& sourceTable, const std::string& targetTable);
  // The target database, as the statements a stopped run left are kept
  // under ("" for a target that is not logged on).
  std::string TargetIdentity() const;
  // Runs on the target what a stopped run left under (section, key), then
  // forgets it; false without a target to run it on. A statement that fails
  // raises, naming `shown`, and everything stays kept.
  bool RunLeftByStop(const std::string& section, const std::string& key, const std::vector<std::string>& statements,
                     const std::string& shown);
  std::string itemTarget_;                 // the current item's target table
  bool itemCreated_ = false;               // ... made by this run
  std::vector<std::string> leftByStop_;    // statements an earlier, stopped run left for it
  // Target not logged on: the statements recorded from index `from` on go
  // to the end of the item's script.
  void AppendRecorded(size_t from);
  std::unique_ptr<TCreateDestTableCommand> command_;
  TStatementRecorder recorded_;  // statements for a target that is not logged on
};

class TNToNItemMapOptions : public TItemMapOptions {
 public:
  QM_CLASS_NAME(TNToNItemMapOptions)
  TNToNItemMapOptions(std::unique_ptr<TItemMapSourceColumnOptions> sourceColumn,
                      std::unique_ptr<TItemMapDestColumnOptions> destColumn);
  std::vector<TItemMapItem> Items;

  void BindSides(const TSessionSides& sides) override {
    TItemMapOptions::BindSides(sides);
    sourceColumn_->BindSides(sides);
    destColumn_->BindSides(sides);
  }
  TItemMapSourceColumnOptions& SourceColumn() { return *sourceColumn_; }
  TItemMapDestColumnOptions& DestColumn() { return *destColumn_; }

  void SetSourceSet(TSourceSetOptions* sourceSet) override;
  void SetDestSet(TDestSetOptions* destSet) override;
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void CheckSavable() const override {
    sourceColumn_->CheckSavable();
    destColumn_->CheckSavable();
  }
  int ItemCount() const override;
  void ConfigItem(int index) override;
  // A target "To Be Created" is named after its source.
  bool ItemNames(int index, std::string& source, std::string& target) const override;
  void AfterRun() override { destColumn_->AfterRun(); }
  void AfterRunAll() override { destColumn_->AfterRunAll(); }
  void KeepUnbuiltForNextRun() override { destColumn_->KeepUnbuiltForNextRun(); }
  void KeepUnrunAfterAll() override { destColumn_->KeepUnrunAfterAll(); }
  // Position in Items of the n-th Selected item.
  int GetOriginIndex(int n) const;

 private:
  std::unique_ptr<TItemMapSourceColumnOptions> sourceColumn_;
  std::unique_ptr<TItemMapDestColumnOptions> destColumn_;
  // Targets a "Replace" item of this run has already emptied (schema.table,
  // lower case), and the "Replace" target of the item configured last with
  // its destination's writer starts then.
  std::vector<std::string> replacedTargets_;
  std::string pendingTarget_;
  int64_t pendingWorkStarts_ = 0;
};

// Field map text: per source column "included;source;target;format;0",
// joined by "|".
std::string BuildFieldMapText(const TSourceOptions& source, const TDestOptions& dest);
void ReadFieldMapText(const std::string& text, TSourceOptions& source, TDestOptions& dest);
// The formats under which every value of a source column read as a date
// (source column = format) go to the target field each source column fills
// (all columns selected, the target's fields in the same order).
void ApplyCheckedDateFormats(const TNameValueList& formats, const TSourceOptions& source, TDestOptions& dest);

}  // namespace qm
