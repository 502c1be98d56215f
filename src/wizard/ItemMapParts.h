#pragma once
// The parts of the many-to-many wizard: the target schema with its import
// type, and the item mapping page (one row per source table, its target
// table or "To Be Created", and its field map edited in "Map Fields").
#include <QButtonGroup>
#include <QDialog>
#include <QGroupBox>
#include <QRadioButton>
#include <memory>

#include "wizard/TableParts.h"

namespace qm {

class TDestBatchDBOptions;
class TSchemaContainOptions;
class TNToNItemMapOptions;
class TNItemSourceSetOptions;
class TNItemDestSetOptions;
class TTableItemMapDestColumnOptions;

// "rgConvertType": a group box of radio buttons ("Import Type").
struct TDestBatchDBUIPackage : TUIPackage {
  void BindControls(QWidget* page) override;
  QGroupBox* rgConvertType = nullptr;
  QList<QRadioButton*> Items;
  QCheckBox* chkStrictSchema = nullptr;  // optional
};

struct TSchemaContainUIPackage : TUIPackage {
  void BindControls(QWidget* page) override;
  TDestSchemaUIPackage Schema;
  TDestBatchDBUIPackage Batch;
};

struct TItemMapUIPackage : TUIPackage {
  void BindControls(QWidget* page) override;
  QTableWidget* grdTables = nullptr;
  QPushButton* btnSelectAll = nullptr;
  QPushButton* btnSelectNone = nullptr;
};

class TDestBatchDBController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TDestBatchDBController)
  explicit TDestBatchDBController(TDestBatchDBOptions* options) : opts_(options) {}

 protected:
  void CreateView() override;
  void LoadOwnOptions() override;
  void SaveOwnOptions() override;

 private:
  TDestBatchDBOptions* opts_;
  TDestBatchDBUIPackage* pkg() const { return static_cast<TDestBatchDBUIPackage*>(UIPackage()); }
};

class TSchemaContainController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TSchemaContainController)
  explicit TSchemaContainController(TSchemaContainOptions* options);

 protected:
  void InitUIForSubControllers() override;

 private:
  TSchemaContainOptions* opts_;
  TDestSchemaController* schema_;
  TDestBatchDBController* batch_;
};

class TNItemDestSetController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TNItemDestSetController)
  void SetOptions(TDataConvertModel* options) override;

 protected:
  void InitUIForSubControllers() override;

 private:
  TDataConvertController* container_ = nullptr;
};

// Grid columns of the item mapping page.
enum TItemMapColumn { clmItemInclude = 0, clmSourceTable, clmDestTable, clmFields, clmResult, clmRows, kItemMapColumns };

class TNToNItemMapController : public TDataConvertController {
 public:
  QM_CLASS_NAME(TNToNItemMapController)
  TNToNItemMapController();
  ~TNToNItemMapController() override;
  void SetOptions(TDataConvertModel* options) override;
  // Rows from the source's tables, matched to targets, default field maps.
  void SourceChanged() override;
  // The target's table list anew, matched, default field maps.
  void TargetChanged() override;
  void AfterRun() override;
  // The "Map Fields" dialog for a row (shown modally); true after OK.
  bool EditFields(int row);
  QDialog* MapFieldsDialog() const { return mapDialog_.get(); }

 protected:
  void CreateView() override;
  void LoadOwnOptions() override;
  void SaveOwnOptions() override;
  bool CheckOwn() override;

 private:
  TNToNItemMapOptions* opts_ = nullptr;
  QStringList destList_;
  std::unique_ptr<QDialog> mapDialog_;
  TFieldMapUIPackage mapPackage_;
  std::unique_ptr<TTableFieldMapController> fieldMap_;

  TItemMapUIPackage* pkg() const { return static_cast<TItemMapUIPackage*>(UIPackage()); }
  QTableWidget* grid() const { return pkg()->grdTables; }
  TNItemSourceSetOptions* Source() const;
  TNItemDestSetOptions* Dest() const;
  TTableItemMapDestColumnOptions* DestColumn() const;
  QComboBox* DestCombo(int row) const;
  QString SourceName(int row) const;
  QString Target(int row) const { return DestCombo(row)->currentText(); }
  bool Included(int row) const;
  void SetTarget(int row, const QString& name);
  void AddRow(int row, const QString& source);
  void FillDestList();
  void AutoMatch();
  void DefaultFieldMaps();
  void PointAt(int row);
  std::string DefaultFieldMap();
  std::string FieldMapText();
  void SelectRow(int row);
  // With Replace, rows sharing a target show that only the first empties it.
  void ShowReplaceOnce();
};

}  // namespace qm
