#pragma once
// Destination options: the target table (or, for the many-to-many kind, the
// target schema) with its load type and field settings.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/NameValueList.h"
#include "platform/Config.h"
#include "engine/ConvertItem.h"
#include "session/DataConvertModel.h"

namespace qm {

class TMyIniFile;
class TDataWriter;
class TDBWriter;
class TSqlWriter;
class TDBTableStruct;
class TTableStructAdapter;

inline constexpr const char* kLoadAppend = "Append";
inline constexpr const char* kLoadReplace = "Replace";
inline constexpr const char* kLoadUpdate = "Update";
inline constexpr const char* kLoadUpsert = "Upsert";
inline constexpr const char* kLoadStructOnly = "Struct Only";

// "LoadType" of a session file: a number of the file kind (a table file:
// 0 Append, 1 Replace, 2 Update, 3 Upsert; a many-tables file: 0 Replace,
// 1 Append) or a word (Append, Replace, Update, Upsert, Struct Only) in any
// case, answered as its canonical word; "" for a missing or empty key.
// Anything else is refused with the file, the key, the value and the
// accepted values.
std::string ReadLoadType(const TMyIniFile& ini, const std::string& section, bool batchKind);

inline constexpr const char* kAutoDetectFormat = "auto detect";

// Per-item destination options.
class TDestOptions : public TDataConvertModel, public TConvertDest {
 public:
  std::vector<std::string> FieldNames;  // target field per selected source column
  TNameValueList FieldFormats;          // field name = date or number format
  TNameValueList FieldNullIfs;          // field name = source text written as NULL

  bool IsSame(const TDataConvertModel& other) const override;
  // Adds a field; the format is kept only when AcceptsFormat says so.
  void AddField(const std::string& name, const std::string& format, const std::string& nullIf);
  // Adds a field read from a file: any non-empty format is kept.
  void AddFieldFromFile(const std::string& name, const std::string& format, const std::string& nullIf);
  void ClearFields();
  // Raises, naming the field, when two source columns are mapped onto one
  // target field (the row could keep only one of their values).
  void CheckOneSourcePerField() const;

  bool IsWriteData() const override { return true; }
  bool HasAutoDetectFormats() const override;
  TDataWriter* DataWriter() override { return Writer; }
  std::string DescribeForLog() const override {
    std::string d;
    GetDescription(d);
    return d;
  }
  // Whether a field takes a date or number format.
  virtual bool AcceptsFormat(const std::string&) const { return true; }
  virtual void GetItemDescription(std::string& text) const = 0;
  virtual void GetItemName(std::string& text) const = 0;
  virtual void AutoDetectFormats() = 0;
  // Refresh (or, right after KeepDictionaryReadForConvert, only the field
  // settings), then ConfigWriter.
  void PrepareConvert() override;
  // The item was just refreshed from the target dictionary for the run's
  // next conversion (a many-to-many item configured by its run): that
  // conversion takes the structure as read instead of reading it again.
  virtual void KeepDictionaryReadForConvert() {}
  // Chooses and initialises the writer.
  virtual void ConfigWriter();

 protected:
  TDataWriter* Writer = nullptr;  // the writer chosen by ConfigWriter
};

// A HoldTriggers value as stored: "" (fire), "1" (hold), "Carried"; "?"
// for a value that is none of 0, 1, fire, hold and Carried.
std::string NormalHoldTriggers(const std::string& text);

class TDestSchemaOptions : public TDataConvertModel {
 public:
  QM_CLASS_NAME(TDestSchemaOptions)
  // Starts at the target dictionary's current schema.
  void BindSides(const TSessionSides& sides) override;
  std::string DestSchema;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void Save(TMyIniFile& ini, const std::string& section) const;
  void Load(const TMyIniFile& ini, const std::string& section);
};

class TDestTableOptions : public TDataConvertModel {
 public:
  QM_CLASS_NAME(TDestTableOptions)
  std::string SchemaName;
  std::string DestTable;
  std::string LoadType;  // "Append", "Replace", "Update", "Upsert"
  std::string UpdateKey;
  std::string SaveToSqlFile;
  std::string SqlToSqlEncoding;
  // "StrictSchema", as the table-set kind's load options have it: a run
  // that would lose a feature of the source is refused before anything is
  // written. Written only when on; a file without the key runs as ever.
  bool StrictSchema = false;
  // "HoldTriggers": "" (the target's triggers fire, the default), "1" (all
  // are held during the load) or "Carried" (those the source has too).
  std::string HoldTriggers;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  // An empty load type is saved as "Replace" (and becomes it).
  void Save(TMyIniFile& ini, const std::string& section);
  void Load(const TMyIniFile& ini, const std::string& section);
};

class TDestBatchDBOptions : public TDataConvertModel {
 public:
  QM_CLASS_NAME(TDestBatchDBOptions)
  std::string LoadType;  // "Replace", "Append" or "Struct Only"
  // "TextTypesFromData": tables this session creates on Oracle get DATE /
  // TIMESTAMP / NUMBER columns for text whose values are all dates of one
  // format or all numbers. Unset (a file without the key): config.ini's
  // [DBImport] TextTypesFromData decides.
  std::optional<bool> TextTypesFromData;
  // The session's own setting, or config's when the session has none.
  bool TextTypesFromDataOn(const TAppConfig& config) const;
  // "StrictSchema": the run is refused before anything is written when a
  // table it makes would lose a feature of the source (any line of the
  // schema report). A file without the key runs as ever.
  bool StrictSchema = false;
  // "HoldTriggers" of every table of the set (see TDestTableOptions).
  std::string HoldTriggers;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void Save(TMyIniFile& ini, const std::string& section) const;
  void Load(const TMyIniFile& ini, const std::string& section);
};

class TTableDestOptions : public TDestOptions {
 public:
  QM_CLASS_NAME(TTableDestOptions)
  TTableDestOptions();
  ~TTableDestOptions() override;
  TDestSchemaOptions Schema;
  TDestTableOptions Table;
  // The target table's field names and database types, as its structure
  // lists them (filled by Refresh from the target database).
  TNameValueList FieldDBTypes;
  std::vector<std::string> AllFieldNames;
  // The target logon's description, used by item descriptions.
  std::string DBDescription;

  void BindSides(const TSessionSides& sides) override {
    TDestOptions::BindSides(sides);
    Schema.BindSides(sides);
    Table.BindSides(sides);
  }
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void GetDescription(std::string& text) const override;
  void GetItemDescription(std::string& text) const override;
  void GetItemName(std::string& text) const override;
  void AutoDetectFormats() override;
  bool IsWriteData() const override { return Table.LoadType != kLoadStructOnly; }
  // Reads the target table's structure (needs the target side).
  void Refresh() override;
  void KeepDictionaryReadForConvert() override;
  void PrepareConvert() override;
  // The script writer when SaveToSqlFile is set, otherwise the database writer.
  void ConfigWriter() override;
  bool AcceptsFormat(const std::string& field) const override;
  TDBTableStruct* TableStruct();
  // A target table made by the script rather than read from a database:
  // its column names and types as the generator mapped them, and the
  // statements that create it. Refresh uses it while the target is not
  // logged on, and the script writes the statements before the rows.
  // keyFields: its primary-key columns (as mapped). A refresh while the
  // target lacks the table (a plan) uses the description too.
  void DescribeCreatedTable(const std::string& schema, const std::string& table,
                            std::vector<std::pair<std::string, std::string>> columns,
                            std::vector<std::string> createStatements, std::vector<std::string> keyFields = {});
  // The columns of the current target table's primary key as an update
  // key list ("a" or "a,b"), "" without one (the described table's key for
  // a table not made yet).
  std::string PrimaryKeyList() const;

  // Adds statements (a created table's indexes and relations) to the end of
  // the script this options object last wrote; nothing without one.
  void AppendToScript(const std::vector<std::string>& statements);
  // The next script written starts its file anew (a run begins).
  void BeginScript() { scriptBegun_.clear(); }

  void SetSchema(const std::string& schema);
  // "name;db type;format;nullif" per field, joined by "|".
  std::string DestFieldsText() const;
  // Parses a DestFields (or legacy Fields) value into the field lists.
  void ParseDestFields(const std::string& text);

 private:
  std::unique_ptr<TDBTableStruct> struct_;
  std::unique_ptr<TTableStructAdapter> structView_;
  // The last Refresh found no target table of that name (or none is named).
  bool targetMissing_ = false;
  // The structure read by the last Refresh serves the next PrepareConvert
  // (for this schema and table only).
  bool dictionaryKept_ = false;
  std::string keptSchema_, keptTable_;
  // The field settings onto the structure read from the dictionary.
  void ApplyFieldSettings();
  std::unique_ptr<TDBWriter> dbWriter_;
  std::unique_ptr<TSqlWriter> sqlWriter_;
  // The script file this options object has begun in the run: later
  // tables of a set are appended to it.
  std::string scriptBegun_;
  std::string describedSchema_, describedTable_;
  std::vector<std::pair<std::string, std::string>> describedColumns_;
  std::vector<std::string> describedKeys_;
  std::vector<std::string> describedCreate_;  // the script begins the table with these
  // Refresh from the described table (target not logged on).
  void RefreshFromDescription();
};

// The many-to-many container of target tables.
class TDestSetContainOptions : public TDataConvertModel {
 public:
  // Points item at tableName and refreshes it from the target dictionary.
  virtual void ConfigItemOptions(TDestOptions& item, const std::string& tableName) = 0;
  virtual bool IsNewTable(const std::string&) const { return false; }
  virtual std::string SetName() const = 0;
  // Every "\" and "/" replaced by "_".
  static std::string SafeTableName(const std::string& name);
};

class TSchemaContainOptions : public TDestSetContainOptions {
 public:
  QM_CLASS_NAME(TSchemaContainOptions)
  TDestSchemaOptions Schema;
  TDestBatchDBOptions Batch;
  std::vector<std::string> TableNames;  // tables of DestSchema
  std::string DatabaseName;             // the set name when there is no schema
  // Every table's rows go into this SQL script instead of the target (one
  // file for the set, the tables one after the other); "" writes to the
  // target.
  std::string SaveToSqlFile;
  std::string SqlToSqlEncoding;

  void BindSides(const TSessionSides& sides) override {
    TDestSetContainOptions::BindSides(sides);
    Schema.BindSides(sides);
    Batch.BindSides(sides);
  }
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  // Re-reads the table names of DestSchema from the target dictionary.
  void Refresh() override;
  void ConfigItemOptions(TDestOptions& item, const std::string& tableName) override;
  bool IsNewTable(const std::string& name) const override;
  std::string SetName() const override;
};

// The session's destination object.
class TDestSetOptions : public TDataConvertModel {
 public:
  TDestSetOptions(std::string itemType, std::unique_ptr<TDestOptions> itemOptions);
  std::string ItemType;
  void BindSides(const TSessionSides& sides) override {
    TDataConvertModel::BindSides(sides);
    itemOptions_->BindSides(sides);
  }
  TDestOptions& ItemOptions() { return *itemOptions_; }
  const TDestOptions& ItemOptions() const { return *itemOptions_; }

  virtual void SelectDestItem(const std::string& tableName) = 0;
  virtual void GetItemsDescription(std::string& text) const = 0;

 protected:
  std::unique_ptr<TDestOptions> itemOptions_;
};

class T1ItemDestSetOptions : public TDestSetOptions {
 public:
  QM_CLASS_NAME(T1ItemDestSetOptions)
  using TDestSetOptions::TDestSetOptions;
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void Refresh() override { itemOptions_->Refresh(); }
  void SelectDestItem(const std::string&) override {}
  void GetItemsDescription(std::string& text) const override { itemOptions_->GetItemDescription(text); }
};

class TNItemDestSetOptions : public TDestSetOptions {
 public:
  QM_CLASS_NAME(TNItemDestSetOptions)
  TNItemDestSetOptions(std::string itemType, std::unique_ptr<TDestOptions> itemOptions,
                       std::unique_ptr<TDestSetContainOptions> container);
  void BindSides(const TSessionSides& sides) override {
    TDestSetOptions::BindSides(sides);
    container_->BindSides(sides);
  }
  TDestSetContainOptions& Container() { return *container_; }
  const TDestSetContainOptions& Container() const { return *container_; }

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void Refresh() override { container_->Refresh(); }
  void SelectDestItem(const std::string& tableName) override;
  void GetItemsDescription(std::string& text) const override { text = container_->SetName(); }

 private:
  std::unique_ptr<TDestSetContainOptions> container_;
};

// Sets HoldTriggers ("", "1" or "Carried") for the session's target, every
// table of a set included (the command line's triggers= argument).
void SetHoldTriggers(TDestSetOptions& dest, const std::string& mode);
// The names of the source's triggers: those a copy carried to its target
// (HoldTriggers=Carried holds these).
std::vector<std::string> SourceTriggerNames(const TSessionSides& sides);

}  // namespace qm
