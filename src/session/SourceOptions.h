#pragma once
// Source options: what a session reads (one table, one query or a set of
// tables of one schema), the user's column choice and the sampled columns.
#include <memory>
#include <string>
#include <vector>

#include "engine/ConvertItem.h"
#include "pipeline/DataReader.h"
#include "session/DataConvertModel.h"

namespace qm {

class TDBHelper;
class TDBReader;
class TDBTableStruct;
class TMyIniFile;
class TTableStructAdapter;

inline constexpr const char* kSetType1To1 = "SetType1To1";
inline constexpr const char* kSetTypeNTo1 = "SetTypeNTo1";
inline constexpr const char* kSetTypeNToN = "SetTypeNToN";

// Per-item source options.
class TSourceOptions : public TDataConvertModel, public TConvertSource {
 public:
  TSourceOptions();
  ~TSourceOptions() override;
  std::string SetType = kSetType1To1;
  std::string ItemName;
  std::string ItemCaption;
  bool MapColumns = false;
  std::vector<int> SelectedPositions;          // zero-based, in the source's column order
  std::vector<std::string> SelectedNames;      // parallel to SelectedPositions
  std::vector<std::string> AllColumnNames;     // as the last sampling found them
  TSampleRows SampleRows;                      // up to 10 rows
  // The source logon's description, used by item descriptions.
  std::string DBDescription;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void GetDescription(std::string& text) const override;

  // Samples the source: its column names and up to 10 rows. Without a
  // source database the sampled lists are kept as they are.
  void Refresh() override;
  // Drops the whole selection when a position reaches past the columns.
  virtual void CheckSelection();
  // A selection stored as positions only: raises naming the first position
  // that reaches past the columns; otherwise the names of the positions
  // become the selected names.
  void MatchPositionsToColumns();
  virtual bool UseColumnNames() const { return true; }
  virtual void BeforePrepare() {}
  virtual int IndexOfColumn(const std::string& name) const;
  virtual void GetItemDescription(std::string& text) const = 0;
  virtual void GetItemName(std::string& text) const { text = ItemName; }
  virtual void SetItemName(const std::string& name);
  // BeforePrepare, Refresh, the selection checks, UpdateTableStruct and the
  // reader configuration for the run.
  void PrepareConvert() override;
  // The reader of the run; a selection that is not the whole source in
  // order is read through a column filter.
  TDataReader* DataReader() override;
  TTableStructView* SourceTableStruct() override;
  const TSampleRows& GetSampleRows() const override { return SampleRows; }
  const std::vector<int>& GetSelectedPositions() const override { return SelectedPositions; }
  int SelectedColumnCount() const override { return static_cast<int>(SelectedPositions.size()); }
  int OriginColumnCount() const override { return static_cast<int>(AllColumnNames.size()); }
  std::string DescribeForLog() const override {
    std::string d;
    GetDescription(d);
    return d;
  }

  virtual void ConfigReaderForConvert() {}
  virtual void ConfigReaderForSample() { ConfigReaderForConvert(); }
  virtual void UpdateTableStruct() {}
  // The reader, created on first use from the source side (null without one).
  TDBReader* Reader();
  TDBTableStruct* TableStruct();

  // Selects every column of AllColumnNames.
  void SelectAllColumns();
  void ClearSelection();

 protected:
  // Selected positions rebuilt from the selected names; fails naming a
  // selected column that the source no longer has.
  void MatchSelectionToColumns();
  // Description lines: the value kinds of the selected fields, and the
  // database types of the structure's fields, each under its heading.
  void AppendFieldKinds(std::string& text) const;
  void AppendFieldDBTypes(std::string& text) const;
  void SaveBase(TMyIniFile& ini, const std::string& section) const;
  void LoadBase(const TMyIniFile& ini, const std::string& section);
  bool SameBase(const TSourceOptions& o) const;

  std::unique_ptr<TDBReader> reader_;
  std::unique_ptr<TDBTableStruct> struct_;
  std::unique_ptr<TTableStructAdapter> structView_;
  TPartColumnDataReaderAdapter columnFilter_;
  std::vector<std::string> columnMap_;
  // The names PrepareConvert selected because nothing was selected.
  std::vector<std::string> autoSelectedNames_;
};

class TSourceSchemaOptions : public TDataConvertModel {
 public:
  QM_CLASS_NAME(TSourceSchemaOptions)
  // Starts at the source dictionary's current schema.
  void BindSides(const TSessionSides& sides) override;
  // Re-reads TableNames from the source dictionary.
  void Refresh() override;
  std::string SourceSchema;
  bool ShowViews = false;
  // Tables (and views when ShowViews) of the schema, as the source
  // dictionary lists them.
  std::vector<std::string> TableNames;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void Save(TMyIniFile& ini, const std::string& section) const;
  void Load(const TMyIniFile& ini, const std::string& section);
};

class TSourceTableOptions : public TDataConvertModel {
 public:
  QM_CLASS_NAME(TSourceTableOptions)
  std::string SourceTable;
  std::string SchemaName;
  bool ShowViews = false;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void Save(TMyIniFile& ini, const std::string& section) const;
  void Load(const TMyIniFile& ini, const std::string& section);
};

class TTableSourceOptions : public TSourceOptions {
 public:
  QM_CLASS_NAME(TTableSourceOptions)
  TSourceSchemaOptions Schema;
  TSourceTableOptions Table;
  // The source dialect (not owned); quotes the names of BuildSelectSql.
  const TDBHelper* Helper = nullptr;

  void BindSides(const TSessionSides& sides) override {
    TSourceOptions::BindSides(sides);
    Schema.BindSides(sides);
    Table.BindSides(sides);
  }
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void GetDescription(std::string& text) const override;
  void GetItemDescription(std::string& text) const override;
  void SetItemName(const std::string& name) override;
  void SetSchema(const std::string& schema);
  // "select " + the quoted selected names joined by "," + " from " + the
  // qualified table name.
  virtual void BuildSelectSql(std::string& sql) const;
  void ConfigReaderForConvert() override;
  void ConfigReaderForSample() override;
  void UpdateTableStruct() override;
  TDataReader* DataReader() override;
};

class TSourceQueryOptions : public TDataConvertModel {
 public:
  QM_CLASS_NAME(TSourceQueryOptions)
  std::string Sql;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void Save(TMyIniFile& ini, const std::string& section) const;
  void Load(const TMyIniFile& ini, const std::string& section);
  // Sql trimmed, one trailing ";" removed.
  std::string ConvertSql() const;
};

class TQuerySourceOptions : public TSourceOptions {
 public:
  QM_CLASS_NAME(TQuerySourceOptions)
  TQuerySourceOptions();
  TSourceQueryOptions Query;

  void BindSides(const TSessionSides& sides) override {
    TSourceOptions::BindSides(sides);
    Query.BindSides(sides);
  }
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void GetDescription(std::string& text) const override;
  void GetItemDescription(std::string& text) const override;
  void SetItemName(const std::string&) override {}
  void ConfigReaderForConvert() override;
  void UpdateTableStruct() override;
};

class TSourceItemsOptions : public TDataConvertModel {
 public:
  QM_CLASS_NAME(TSourceItemsOptions)
  std::vector<std::string> SelectedItems;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void Save(TMyIniFile& ini, const std::string& section) const;
  void Load(const TMyIniFile& ini, const std::string& section);
};

// The choice of items of a set source.
class TSourceSetChoiceOptions : public TDataConvertModel {
 public:
  virtual std::string FirstItemName() const = 0;
  virtual int ItemCount() const = 0;
  // Points the item options at item index.
  virtual void ConfigItemOptions(TSourceOptions& item, int index) = 0;
  virtual int IndexOfItem(const std::string& name) const = 0;
  virtual std::vector<std::string> Items() const = 0;
  virtual std::string SetName() const = 0;
  // The name a destination item gets when it is created from a source item.
  virtual std::string NewDestItemName(const std::string& sourceName) const { return sourceName; }
};

class TSchemaChoiceOptions : public TSourceSetChoiceOptions {
 public:
  QM_CLASS_NAME(TSchemaChoiceOptions)
  TSourceSchemaOptions Schema;
  TSourceItemsOptions SelectedItems;
  // The source connection's database, the set name when there is no schema.
  std::string DatabaseName;

  void BindSides(const TSessionSides& sides) override {
    TSourceSetChoiceOptions::BindSides(sides);
    Schema.BindSides(sides);
    SelectedItems.BindSides(sides);
  }
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  std::string FirstItemName() const override;
  int ItemCount() const override { return static_cast<int>(SelectedItems.SelectedItems.size()); }
  void ConfigItemOptions(TSourceOptions& item, int index) override;
  int IndexOfItem(const std::string& name) const override;
  std::vector<std::string> Items() const override { return SelectedItems.SelectedItems; }
  std::string SetName() const override;
};

// The session's source object.
class TSourceSetOptions : public TDataConvertModel {
 public:
  TSourceSetOptions(std::string itemType, std::unique_ptr<TSourceOptions> itemOptions);
  std::string ItemType;

  void BindSides(const TSessionSides& sides) override {
    TDataConvertModel::BindSides(sides);
    itemOptions_->BindSides(sides);
  }
  TSourceOptions& ItemOptions() { return *itemOptions_; }
  const TSourceOptions& ItemOptions() const { return *itemOptions_; }

  virtual void ItemsConverted(const std::vector<std::string>&) {}
  virtual void SelectItem(int index) = 0;
  virtual int ItemCount() const = 0;
  virtual void GetItemsDescription(std::string& text) const = 0;

 protected:
  std::unique_ptr<TSourceOptions> itemOptions_;
};

class T1ItemSourceSetOptions : public TSourceSetOptions {
 public:
  QM_CLASS_NAME(T1ItemSourceSetOptions)
  using TSourceSetOptions::TSourceSetOptions;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void Refresh() override { itemOptions_->Refresh(); }
  void SelectItem(int) override {}
  int ItemCount() const override { return 1; }
  void GetItemsDescription(std::string& text) const override { itemOptions_->GetItemDescription(text); }
};

class TNItemSourceSetOptions : public TSourceSetOptions {
 public:
  QM_CLASS_NAME(TNItemSourceSetOptions)
  TNItemSourceSetOptions(std::string itemType, std::string setType, std::unique_ptr<TSourceOptions> itemOptions,
                         std::unique_ptr<TSourceSetChoiceOptions> choice);
  std::string SetType;

  void BindSides(const TSessionSides& sides) override {
    TSourceSetOptions::BindSides(sides);
    choice_->BindSides(sides);
  }
  TSourceSetChoiceOptions& Choice() { return *choice_; }
  const TSourceSetChoiceOptions& Choice() const { return *choice_; }

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void SelectItem(int index) override;
  // Like SelectItem, for a table that may not be among the selected items.
  void SelectItemByName(const std::string& name);
  int ItemCount() const override { return choice_->ItemCount(); }
  void GetItemsDescription(std::string& text) const override { text = choice_->SetName(); }
  int IndexOfItem(const std::string& name) const { return choice_->IndexOfItem(name); }
  std::vector<std::string> Items() const { return choice_->Items(); }
  std::string NewDestItemName(const std::string& sourceName) const { return choice_->NewDestItemName(sourceName); }

 private:
  std::unique_ptr<TSourceSetChoiceOptions> choice_;
};

}  // namespace qm
