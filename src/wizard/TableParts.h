#pragma once
// The parts of the table pages: source schema and table, target schema and
// table with load type and update key, the field mapping grid, the preview
// grid, row selection and run settings. Each part is a UI package (its
// controls) and a controller (copying between them and its options).
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <memory>

#include "wizard/DataConvertController.h"
#include "wizard/UIPackage.h"

namespace Ui {
class TMapFieldsDlg;
}

namespace qm {

class TSourceSchemaOptions;
class TSourceTableOptions;
class TTableSourceOptions;
class TSourceItemsOptions;
class TSchemaChoiceOptions;
class TSourceQueryOptions;
class TQuerySourceOptions;
class TDestSchemaOptions;
class TDestTableOptions;
class TTableDestOptions;
class TConvertRowsSelectOptions;
class TConvertMiscOptions;

// --- packages ---------------------------------------------------------------

struct TSourceSchemaUIPackage : TUIPackage {
  void BindControls(QWidget* page) override;
  QLabel* lblSourceSchema = nullptr;
  QComboBox* cbbSourceSchema = nullptr;
  QCheckBox* chkShowViews = nullptr;
};

struct TSourceTableUIPackage : TUIPackage {
  void BindControls(QWidget* page) override;
  QLabel* lblSourceTable = nullptr;
  QComboBox* cbbSourceTable = nullptr;
  QPushButton* btnShowSourceTableData = nullptr;  // optional
};

struct TTableSourceUIPackage : TUIPackage {
  void BindControls(QWidget* page) override;
  TSourceSchemaUIPackage Schema;
  TSourceTableUIPackage Table;
};

struct TSourceQueryUIPackage : TUIPackage {
  void BindControls(QWidget* page) override;
  QPlainTextEdit* edtSql = nullptr;
  QPushButton* btnGetFields = nullptr;  // optional ("Show Data")
  QPushButton* btnRun = nullptr;        // optional (the SQL window)
};

// A source package and the sample grid "grdData" when the page has it.
struct TShowDataSourceUIPackage : TUIPackage {
  explicit TShowDataSourceUIPackage(std::unique_ptr<TUIPackage> inner) : Inner(std::move(inner)) {}
  void BindControls(QWidget* page) override;
  std::unique_ptr<TUIPackage> Inner;
  QTableWidget* grdData = nullptr;
};

struct TSourceItemsUIPackage : TUIPackage {
  void BindControls(QWidget* page) override;
  QTableWidget* grdTableList = nullptr;
  QPushButton* btnSelectAll = nullptr;
  QPushButton* btnSelectNone = nullptr;
};

// The schema and the tables of a set source.
struct TSchemaChoiceUIPackage : TUIPackage {
  void BindControls(QWidget* page) override;
  TSourceSchemaUIPackage Schema;
  TSourceItemsUIPackage Items;
};

struct TDestSchemaUIPackage : TUIPackage {
  void BindControls(QWidget* page) override;
  QLabel* lblDestSchema = nullptr;
  QComboBox* cbbDestSchema = nullptr;
  QTableWidget* grdTableList = nullptr;  // optional
};

struct TDestTableUIPackage : TUIPackage {
  void BindControls(QWidget* page) override;
  QComboBox* cbbDestTable = nullptr;
  QPushButton* btnNewTable = nullptr;
  QPushButton* btnRefreshTables = nullptr;
  QComboBox* cbbLoadType = nullptr;
  QLabel* lblUpdateKey = nullptr;
  QComboBox* cbbUpdateKey = nullptr;
  QPushButton* btnShowTableData = nullptr;   // optional
  QPushButton* btnShowTableCount = nullptr;  // optional
  QLineEdit* edtSaveToSqlFile = nullptr;     // optional
  QCheckBox* chkStrictSchema = nullptr;      // optional
};

struct TTableDestUIPackage : TUIPackage {
  void BindControls(QWidget* page) override;
  TDestSchemaUIPackage Schema;
  TDestTableUIPackage Table;
};

struct TFieldMapUIPackage : TUIPackage {
  void BindControls(QWidget* page) override;
  // The controls of the map-fields dialog (set up from its form).
  void BindControls(const Ui::TMapFieldsDlg& form);
  QCheckBox* cbMapColumns = nullptr;  // optional (absent: mapping is always on)
  QTableWidget* grdFields = nullptr;
  QPushButton* btnSelectAll = nullptr;
  QPushButton* btnSelectNone = nullptr;
};

struct TGridPreviewUIPackage : TUIPackage {
  void BindControls(QWidget* page) override;
  QTableWidget* grdPreview = nullptr;
};

struct TConvertRowsSelectUIPackage : TUIPackage {
  void BindControls(QWidget* page) override;
  QComboBox* cbbConvertRows = nullptr;
  QLineEdit* edtConvertRows = nullptr;
  QLineEdit* edtSkipRows = nullptr;
  QLabel* lblSkipRows = nullptr;
};

struct TConvertMiscUIPackage : TUIPackage {
  void BindControls(QWidget* page) override;
  QLineEdit* edtErrorsToAllow = nullptr;
  QLineEdit* edtLogFile = nullptr;
  QSpinBox* spnJobs = nullptr;  // optional: the items that run at once
  QLabel* lblJobs = nullptr;    // optional: its caption
};

// --- controllers ------------------------------------------------------------

class TSourceSchemaController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TSourceSchemaController)
  explicit TSourceSchemaController(TSourceSchemaOptions* options);

 protected:
  void CreateView() override;
  void LoadOwnOptions() override;
  void SaveOwnOptions() override;
  bool CheckOwn() override;

 private:
  TSourceSchemaOptions* opts_;
  TSourceSchemaUIPackage* pkg() const { return static_cast<TSourceSchemaUIPackage*>(UIPackage()); }
};

class TSourceTableController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TSourceTableController)
  TSourceTableController(TSourceTableOptions* options, TSourceSchemaOptions* schema);
  // Refills the list from the schema's tables (and views), keeping the chosen name.
  void Refill();

 protected:
  void CreateView() override;
  void LoadOwnOptions() override;
  void SaveOwnOptions() override;
  bool CheckOwn() override;

 private:
  TSourceTableOptions* opts_;
  TSourceSchemaOptions* schema_;
  TSourceTableUIPackage* pkg() const { return static_cast<TSourceTableUIPackage*>(UIPackage()); }
};

class TTableSourceController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TTableSourceController)
  explicit TTableSourceController(TTableSourceOptions* options);

 protected:
  void InitUIForSubControllers() override;

 private:
  TTableSourceOptions* opts_;
  TSourceSchemaController* schema_;
  TSourceTableController* table_;
};

class TSourceQueryController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TSourceQueryController)
  explicit TSourceQueryController(TSourceQueryOptions* options) : opts_(options) {}
  // The text was edited since the source was last sampled.
  bool Edited() const { return edited_; }
  void Sampled() { edited_ = false; }

 protected:
  void CreateView() override;
  void LoadOwnOptions() override;
  void SaveOwnOptions() override;
  bool CheckOwn() override;

 private:
  TSourceQueryOptions* opts_;
  bool edited_ = false;
  TSourceQueryUIPackage* pkg() const { return static_cast<TSourceQueryUIPackage*>(UIPackage()); }
};

class TQuerySourceController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TQuerySourceController)
  explicit TQuerySourceController(TQuerySourceOptions* options);
  TSourceQueryController* Query() const { return query_; }

 protected:
  void InitUIForSubControllers() override;

 private:
  TSourceQueryController* query_;
};

// The sample grid around a source controller.
class TShowDataSourceController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TShowDataSourceController)
  TShowDataSourceController(std::unique_ptr<TDataConvertController> inner, TSourceOptions* source);
  void FillGrid();

 protected:
  void InitUIForSubControllers() override;

 private:
  TSourceOptions* source_;
};

class T1ItemSourceSetController : public TDataConvertController {
 public:
  QM_CLASS_NAME(T1ItemSourceSetController)
  explicit T1ItemSourceSetController(std::string sourceType) : sourceType_(std::move(sourceType)) {}
  void SetOptions(TDataConvertModel* options) override;
  // Before the source page is left: a query edited since it was last
  // sampled is saved and sampled now.
  void BeforeLeave();

 protected:
  void InitUIForSubControllers() override;

 private:
  std::string sourceType_;
  TSourceQueryController* query_ = nullptr;
  TShowDataSourceController* showData_ = nullptr;
};

// The tables of the chosen schema, each with a check box.
class TSourceItemsController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TSourceItemsController)
  TSourceItemsController(TSourceItemsOptions* options, TSourceSchemaOptions* schema)
      : opts_(options), schema_(schema) {}
  // Every table (and view) of the schema, all ticked.
  void Refill();

 protected:
  void CreateView() override;
  void LoadOwnOptions() override;
  void SaveOwnOptions() override;
  bool CheckOwn() override;

 private:
  TSourceItemsOptions* opts_;
  TSourceSchemaOptions* schema_;
  TSourceItemsUIPackage* pkg() const { return static_cast<TSourceItemsUIPackage*>(UIPackage()); }
  void Fill(const std::vector<std::string>& names);
  void TickAll(bool on);
};

class TSchemaChoiceController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TSchemaChoiceController)
  explicit TSchemaChoiceController(TSchemaChoiceOptions* options);

 protected:
  void InitUIForSubControllers() override;

 private:
  TSchemaChoiceOptions* opts_;
  TSourceSchemaController* schema_;
  TSourceItemsController* items_;
};

class TNItemSourceSetController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TNItemSourceSetController)
  void SetOptions(TDataConvertModel* options) override;
  TDataConvertController* Choice() const { return choice_; }

 protected:
  void InitUIForSubControllers() override;

 private:
  TDataConvertController* choice_ = nullptr;
};

class TDestSchemaController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TDestSchemaController)
  explicit TDestSchemaController(TDestSchemaOptions* options) : opts_(options) {}

 protected:
  void CreateView() override;
  void LoadOwnOptions() override;
  void SaveOwnOptions() override;
  // The table list (when the page has one): the tables already in the
  // chosen target schema.
  void FillTableList();

 private:
  TDestSchemaOptions* opts_;
  TDestSchemaUIPackage* pkg() const { return static_cast<TDestSchemaUIPackage*>(UIPackage()); }
};

class TDestTableController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TDestTableController)
  TDestTableController(TTableDestOptions* dest) : dest_(dest) {}
  void Refill();
  // Selects the table of that name (ignoring case) when the list has it;
  // true when it did.
  bool ProposeTable(const std::string& name);
  TSourceOptions* Source = nullptr;  // for "New Table"

 protected:
  void CreateView() override;
  void LoadOwnOptions() override;
  void SaveOwnOptions() override;
  bool CheckOwn() override;

 private:
  TTableDestOptions* dest_;
  TDestTableUIPackage* pkg() const { return static_cast<TDestTableUIPackage*>(UIPackage()); }
  void FillUpdateKeys();
  void ShowUpdateKey();
  void TableChosen();
};

class TTableDestController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TTableDestController)
  explicit TTableDestController(TTableDestOptions* dest);
  TDestTableController* Table() const { return table_; }

 protected:
  void InitUIForSubControllers() override;

 private:
  TTableDestOptions* dest_;
  TDestSchemaController* schema_;
  TDestTableController* table_;
};

class T1ItemDestSetController : public TDataConvertController {
 public:
  QM_CLASS_NAME(T1ItemDestSetController)
  void SetOptions(TDataConvertModel* options) override;
  void SetSourceSetOptions(TSourceSetOptions* source) override;
  // The page proposes the target table named as the source item.
  void SourceChanged() override;
  TTableDestOptions* Dest() const { return dest_; }

 protected:
  void InitUIForSubControllers() override;

 private:
  TTableDestOptions* dest_ = nullptr;
  TSourceSetOptions* source_ = nullptr;
  TTableDestController* table_ = nullptr;
};

// Grid columns of the field mapping page.
enum TFieldMapColumn { clmInclude = 0, clmFileData, clmFieldName, clmDataFormat, clmNullIf, kFieldMapColumns };

class TTableFieldMapController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TTableFieldMapController)
  void SetItemOptions(TSourceOptions* source, TDestOptions* dest) override;
  void SourceChanged() override { FillRows(); }
  // A change of the target that keeps its fields (the load type, the
  // update key) keeps the mapping the user made.
  void TargetChanged() override;
  // One row per source column, target fields refilled, then auto-mapping.
  void FillRows();

 protected:
  void CreateView() override;
  void LoadOwnOptions() override;
  void SaveOwnOptions() override;
  bool CheckOwn() override;

 private:
  TSourceOptions* source_ = nullptr;
  TTableDestOptions* dest_ = nullptr;
  QStringList targetFields_;
  QStringList formatNames_;
  TFieldMapUIPackage* pkg() const { return static_cast<TFieldMapUIPackage*>(UIPackage()); }
  QTableWidget* grid() const { return pkg()->grdFields; }
  void AddRow(int row, const QString& column);
  bool Included(int row) const;
  void SetIncluded(int row, bool on);
  QString Target(int row) const;
  void SetTarget(int row, const QString& field);
  QString Format(int row) const;
  void SetFormat(int row, const QString& format);
  void SuggestFormat(int row);
  void AutoMap();
  void SelectRow(int row);
};

class TGridPreviewController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TGridPreviewController)
  void SetItemOptions(TSourceOptions* source, TDestOptions* dest) override;
  void SourceChanged() override { Fill(); }
  void FieldsChanged() override { Fill(); }
  void Fill();

 protected:
  void LoadOwnOptions() override { Fill(); }

 private:
  TSourceOptions* source_ = nullptr;
  TDestOptions* dest_ = nullptr;
};

class TConvertRowsSelectController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TConvertRowsSelectController)

 protected:
  void CreateView() override;
  void LoadOwnOptions() override;
  void SaveOwnOptions() override;
  bool CheckOwn() override;

 private:
  TConvertRowsSelectOptions* opts() const;
  TConvertRowsSelectUIPackage* pkg() const { return static_cast<TConvertRowsSelectUIPackage*>(UIPackage()); }
  void ShowPart();
};

class TConvertMiscController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TConvertMiscController)
  // The page shows the number of items that run at once (a session of many
  // tables into as many); otherwise the stored number is kept as it is.
  void ShowJobs(bool shown) { showJobs_ = shown; }

 protected:
  void CreateView() override;
  void LoadOwnOptions() override;
  void SaveOwnOptions() override;
  bool CheckOwn() override;

 private:
  TConvertMiscOptions* opts() const;
  TConvertMiscUIPackage* pkg() const { return static_cast<TConvertMiscUIPackage*>(UIPackage()); }
  bool showJobs_ = false;
};

}  // namespace qm
