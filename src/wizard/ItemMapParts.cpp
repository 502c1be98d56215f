/*
 * Drives the many-to-many wizard's target page and its item mapping page. On the target side,
 * TNItemDestSetController wraps the set's container in a TSchemaContainController, which owns a
 * schema controller and an import type controller; each OnChange is passed up as the parent's
 * Notify. The mapping page keeps one grid row per source table, with a combo listing the target
 * tables and then kToBeCreated. SourceChanged and TargetChanged rebuild the rows or lists, match
 * names, and store a default field map per source name in DestColumn()->FieldsMaps. A single "Map
 * Fields" dialog edits one row's map at a time, after PointAt has selected that row's items;
 * CheckOwn validates the rows before a run.
 */
#include "wizard/ItemMapParts.h"

#include <QHeaderView>
#include <algorithm>

#include "db/DBHelper.h"
#include "platform/TextUtil.h"
#include "factory/DBObjectFactory.h"
#include "session/DestOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SourceOptions.h"
#include "ui_TMapFieldsDlg.h"
#include "wizard/Dialogs.h"
#include "wizard/GridComboBox.h"
#include "wizard/Messages.h"
#include "wizard/QtText.h"
#include "wizard/WizardHost.h"

namespace qm {
namespace {

// Uses the control's window as the parent, or no parent when control is null, then gives the focus
// back to the control at fault.
void Warn(QWidget* control, const std::string& text) {
  Dialogs().Message(control ? control->window() : nullptr, ToQString(text), TMessageKind::Warning);
  if (control) control->setFocus();
}

// The key a source table is matched under: no folder or drive part, no
// extension.
QString MatchKey(const std::string& source) {
  std::string key = source;
  // Cuts after the last backslash or colon and drops from the last dot on, e.g.
  // "C:\data\orders.csv" gives "orders" and "a.b.c" gives "a.b"; a name with neither passes
  // unchanged.
  const size_t cut = key.find_last_of("\\:");
  if (cut != std::string::npos) key = key.substr(cut + 1);
  const size_t dot = key.rfind('.');
  if (dot != std::string::npos) key = key.substr(0, dot);
  return ToQString(key);
}

}  // namespace

// --- target schema and import type -----------------------------------------

void TDestBatchDBUIPackage::BindControls(QWidget* page) {
  // Only chkStrictSchema is looked up as optional (true), so it may stay null and every later use
  // checks it; Items takes the radio buttons found under the group box.
  rgConvertType = FindControl<QGroupBox>(page, "rgConvertType");
  Items = rgConvertType->findChildren<QRadioButton*>();
  chkStrictSchema = FindControl<QCheckBox>(page, "chkStrictSchema", true);
}

void TSchemaContainUIPackage::BindControls(QWidget* page) {
  Schema.BindControls(page);
  Batch.BindControls(page);
}

void TItemMapUIPackage::BindControls(QWidget* page) {
  grdTables = FindControl<QTableWidget>(page, "grdTables");
  btnSelectAll = FindControl<QPushButton>(page, "btnSelectAll");
  btnSelectNone = FindControl<QPushButton>(page, "btnSelectNone");
}

void TDestBatchDBController::CreateView() {
  SetView(std::make_unique<TDataConvertView>());
  // Every radio button and the check box raise the same change, with nothing telling them apart.
  for (QRadioButton* item : pkg()->Items) View()->Register(item, &QRadioButton::clicked, [this] { View()->FireChange(); });
  if (pkg()->chkStrictSchema)
    View()->Register(pkg()->chkStrictSchema, &QCheckBox::clicked, [this] { View()->FireChange(); });
}

void TDestBatchDBController::LoadOwnOptions() {
  // An empty stored type shows as kLoadReplace. A button is checked only when its caption equals
  // the type exactly, so the captions double as the stored values; with no match, no button is
  // checked.
  const QString type = ToQString(opts_->LoadType.empty() ? kLoadReplace : opts_->LoadType);
  for (QRadioButton* item : pkg()->Items) item->setChecked(item->text() == type);
  if (pkg()->chkStrictSchema) pkg()->chkStrictSchema->setChecked(opts_->StrictSchema);
}

void TDestBatchDBController::SaveOwnOptions() {
  // LoadType becomes the caption of the checked button; with none checked, the stored value is
  // left as it was.
  for (QRadioButton* item : pkg()->Items)
    if (item->isChecked()) opts_->LoadType = ToStdString(item->text());
  if (pkg()->chkStrictSchema) opts_->StrictSchema = pkg()->chkStrictSchema->isChecked();
}

TSchemaContainController::TSchemaContainController(TSchemaContainOptions* options) : opts_(options) {
  // The casts recover the concrete types of the controllers just added, so InitUIForSubControllers
  // can give each one its own sub-package.
  schema_ = static_cast<TDestSchemaController*>(AddSubController(std::make_unique<TDestSchemaController>(&options->Schema)));
  batch_ = static_cast<TDestBatchDBController*>(AddSubController(std::make_unique<TDestBatchDBController>(&options->Batch)));
  // A change in either child is reported as this controller's own change.
  schema_->OnChange = [this] { Notify(); };
  batch_->OnChange = [this] { Notify(); };
}

void TSchemaContainController::InitUIForSubControllers() {
  // The UI package is cast to TSchemaContainUIPackage unchecked; schema and batch each receive the
  // part that matches their controls.
  auto* p = static_cast<TSchemaContainUIPackage*>(UIPackage());
  schema_->InitUI(&p->Schema);
  batch_->InitUI(&p->Batch);
}

void TNItemDestSetController::SetOptions(TDataConvertModel* options) {
  TDataConvertController::SetOptions(options);
  // Throws kInvalidClassTypecast when the options are not a TNItemDestSetOptions or their
  // container is not a TSchemaContainOptions; by then the base SetOptions has already run.
  auto* set = dynamic_cast<TNItemDestSetOptions*>(options);
  auto* container = set ? dynamic_cast<TSchemaContainOptions*>(&set->Container()) : nullptr;
  if (!container) throw Exception(wmsg::kInvalidClassTypecast);
  container_ = AddSubController(std::make_unique<TSchemaContainController>(container));
  container_->OnChange = [this] { Notify(); };  // re-reads the schema's tables
}

void TNItemDestSetController::InitUIForSubControllers() {
  // The container is given this controller's whole UI package, not a part of it.
  if (container_) container_->InitUI(UIPackage());
}

// --- item mapping -----------------------------------------------------------

TNToNItemMapController::TNToNItemMapController() = default;
TNToNItemMapController::~TNToNItemMapController() = default;

void TNToNItemMapController::SetOptions(TDataConvertModel* options) {
  // The type is checked before the base sees the options, so a wrong type throws with its real
  // class name, or "nil" for null.
  opts_ = dynamic_cast<TNToNItemMapOptions*>(options);
  if (!opts_)
    throw Exception("Cast Error: TDataConvertModel to TNToNItemMapOptions, Real type: " +
                    (options ? options->ClassName() : std::string("nil")));
  TDataConvertController::SetOptions(options);
}

// Source, Dest and DestColumn yield null when the options are not of the expected type; only some
// callers check this.
TNItemSourceSetOptions* TNToNItemMapController::Source() const {
  return dynamic_cast<TNItemSourceSetOptions*>(opts_->SourceSet);
}
TNItemDestSetOptions* TNToNItemMapController::Dest() const { return dynamic_cast<TNItemDestSetOptions*>(opts_->DestSet); }
TTableItemMapDestColumnOptions* TNToNItemMapController::DestColumn() const {
  return dynamic_cast<TTableItemMapDestColumnOptions*>(&opts_->DestColumn());
}

void TNToNItemMapController::CreateView() {
  SetView(std::make_unique<TDataConvertView>());
  QTableWidget* g = grid();
  g->setColumnCount(kItemMapColumns);
  g->setHorizontalHeaderLabels(
      {wmsg::kInclude, wmsg::kSourceItem, wmsg::kDestinationItem, wmsg::kFields, wmsg::kResult, wmsg::kRows});
  // Result stays hidden until ShowReplaceOnce finds rows that share a target.
  g->setColumnHidden(clmItemInclude, true);  // every row is included on this page
  g->setColumnHidden(clmResult, true);
  g->setColumnHidden(clmRows, true);
  g->horizontalHeader()->setSectionResizeMode(clmSourceTable, QHeaderView::Stretch);
  g->horizontalHeader()->setSectionResizeMode(clmDestTable, QHeaderView::Stretch);
  pkg()->btnSelectAll->hide();
  pkg()->btnSelectNone->hide();
  // A click in the Fields column opens the Map Fields dialog for that row.
  View()->Register(g, &QTableWidget::cellClicked, [this](int row, int column) {
    if (column == clmFields) EditFields(row);
  });

  // The dialog is built once, parented to the grid's window, and reused for every row; OK accepts
  // and Cancel rejects, which is what exec returns in EditFields.
  mapDialog_ = std::make_unique<QDialog>(g->window());
  Ui::TMapFieldsDlg form;
  form.setupUi(mapDialog_.get());
  QObject::connect(form.btnOK, &QPushButton::clicked, mapDialog_.get(), &QDialog::accept);
  QObject::connect(form.btnCancel, &QPushButton::clicked, mapDialog_.get(), &QDialog::reject);
  // The dialog's controls become fieldMap_'s UI, so that controller reads and writes the dialog
  // directly.
  mapPackage_.BindControls(form);
  fieldMap_ = std::make_unique<TTableFieldMapController>();
  fieldMap_->InitUI(&mapPackage_);
  mapPackage_.grdFields->setHorizontalHeaderLabels(
      {wmsg::kInclude, wmsg::kSourceField, wmsg::kDestinationField, wmsg::kDateFormat, wmsg::kNullIf});
}

QComboBox* TNToNItemMapController::DestCombo(int row) const {
  return qobject_cast<QComboBox*>(grid()->cellWidget(row, clmDestTable));
}

QString TNToNItemMapController::SourceName(int row) const { return grid()->item(row, clmSourceTable)->text(); }

bool TNToNItemMapController::Included(int row) const {
  return grid()->item(row, clmItemInclude)->checkState() == Qt::Checked;
}

void TNToNItemMapController::SetTarget(int row, const QString& name) {
  QComboBox* combo = DestCombo(row);
  // MatchFixedString matches without regard to case, so "orders" selects "ORDERS". Any name not in
  // the list, empty included, falls back to kToBeCreated.
  const int i = combo->findText(name, Qt::MatchFixedString);
  combo->setCurrentIndex(i >= 0 ? i : combo->findText(kToBeCreated));
}

void TNToNItemMapController::AddRow(int row, const QString& source) {
  QTableWidget* g = grid();
  auto* include = new QTableWidgetItem;
  include->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
  include->setCheckState(Qt::Checked);
  g->setItem(row, clmItemInclude, include);
  auto* name = new QTableWidgetItem(source);
  name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  g->setItem(row, clmSourceTable, name);
  auto* combo = new TGridComboBox;
  // The name carries the row number, e.g. "cbbDestItem3" for row 3.
  combo->setObjectName(QStringLiteral("cbbDestItem%1").arg(row));
  combo->addItems(destList_);
  g->setCellWidget(row, clmDestTable, combo);
  // row is captured by value. Picking a real table points the row's items and replaces the stored
  // map with a fresh default; picking kToBeCreated keeps the stored map. Either way the Replace
  // notes are redrawn.
  View()->Register(combo, &QComboBox::activated, [this, row] {
    const QString target = Target(row);
    if (target != kToBeCreated) {
      PointAt(row);
      DestColumn()->FieldsMaps.SetValue(ToStdString(SourceName(row)), DefaultFieldMap());
    }
    ShowReplaceOnce();
  });
  auto* fields = new QTableWidgetItem(QStringLiteral("..."));
  fields->setFlags(Qt::ItemIsEnabled);
  fields->setTextAlignment(Qt::AlignCenter);
  g->setItem(row, clmFields, fields);
  g->setItem(row, clmResult, new QTableWidgetItem);
  g->setItem(row, clmRows, new QTableWidgetItem);
}

void TNToNItemMapController::FillDestList() {
  // The container's table names come first and kToBeCreated always last, which AutoMatch and
  // AfterRun depend on. Each row keeps its choice if that name is still listed; otherwise it falls
  // back to kToBeCreated.
  destList_.clear();
  if (Dest())
    if (auto* c = dynamic_cast<TSchemaContainOptions*>(&Dest()->Container()))
      for (const auto& t : c->TableNames) destList_ << ToQString(t);
  destList_ << kToBeCreated;
  for (int r = 0; r < grid()->rowCount(); ++r) {
    QComboBox* combo = DestCombo(r);
    const QString keep = combo->currentText();
    combo->clear();
    combo->addItems(destList_);
    SetTarget(r, keep);
  }
}

void TNToNItemMapController::AutoMatch() {
  // With tables to choose from, every row is ticked and set to the table equal to its MatchKey,
  // ignoring case, e.g. "sales.dbf" goes to "SALES"; with no match it gets kToBeCreated.
  if (destList_.size() <= 1) return;  // only "To Be Created"
  for (int r = 0; r < grid()->rowCount(); ++r) {
    grid()->item(r, clmItemInclude)->setCheckState(Qt::Checked);
    SetTarget(r, MatchKey(ToStdString(SourceName(r))));
  }
}

void TNToNItemMapController::PointAt(int row) {
  // The grid row index is used as the source item index, so rows must keep the order the source
  // set lists its items.
  Source()->SelectItem(row);
  Dest()->SelectDestItem(ToStdString(Target(row)));
}

std::string TNToNItemMapController::FieldMapText() {
  // Writes the dialog's controls into the item options first, then turns the source and target
  // item options into text.
  fieldMap_->SaveSessionOptions();
  return BuildFieldMapText(Source()->ItemOptions(), Dest()->ItemOptions());
}

std::string TNToNItemMapController::DefaultFieldMap() {
  // Callers must call PointAt first, so the item options are those of the row being mapped.
  fieldMap_->SetItemOptions(&Source()->ItemOptions(), &Dest()->ItemOptions());
  fieldMap_->FillRows();
  return FieldMapText();
}

void TNToNItemMapController::DefaultFieldMaps() {
  for (int r = 0; r < grid()->rowCount(); ++r) {
    // Rows with no target or with kToBeCreated get no map; every other row's stored map is
    // overwritten.
    if (Target(r).isEmpty() || Target(r) == kToBeCreated) continue;
    PointAt(r);
    DestColumn()->FieldsMaps.SetValue(ToStdString(SourceName(r)), DefaultFieldMap());
  }
}

bool TNToNItemMapController::EditFields(int row) {
  // A table that does not exist yet has no fields to map, so the dialog is refused.
  if (Target(row) == kToBeCreated) {
    Warn(nullptr, wmsg::kChooseDestItemFirst);
    return false;
  }
  PointAt(row);
  const std::string name = ToStdString(SourceName(row));
  const std::string stored = DestColumn()->FieldsMaps.Value(name);
  fieldMap_->SetItemOptions(&Source()->ItemOptions(), &Dest()->ItemOptions());
  // A missing or blank stored map starts from default rows; otherwise the text is parsed into the
  // item options and the dialog loads from them.
  if (Trim(stored).empty()) {
    DefaultFieldMap();
  } else {
    ReadFieldMapText(stored, Source()->ItemOptions(), Dest()->ItemOptions());
    fieldMap_->LoadSessionOptions();
  }
  // Cancel leaves FieldsMaps untouched; OK stores the edited map under the source name.
  if (mapDialog_->exec() != QDialog::Accepted) return false;
  if (Target(row) != kToBeCreated) DestColumn()->FieldsMaps.SetValue(name, FieldMapText());
  return true;
}

void TNToNItemMapController::SourceChanged() {
  if (!UIPackage() || !Source()) return;
  TDataConvertView::TMute mute(View());
  grid()->clearContents();
  // Order matters: rows first, then the combo lists, then matching, then maps for the matched
  // targets, then the notes, each step reading what the step before it set.
  const auto items = Source()->Items();
  grid()->setRowCount(static_cast<int>(items.size()));
  for (int r = 0; r < grid()->rowCount(); ++r) AddRow(r, ToQString(items[r]));
  FillDestList();
  AutoMatch();
  DefaultFieldMaps();
  ShowReplaceOnce();
}

void TNToNItemMapController::TargetChanged() {
  // The rows stay as they are, but AutoMatch resets every row's target and tick whenever the list
  // holds tables.
  if (!UIPackage() || !Dest()) return;
  TDataConvertView::TMute mute(View());
  FillDestList();
  AutoMatch();
  DefaultFieldMaps();
  ShowReplaceOnce();
}

void TNToNItemMapController::LoadOwnOptions() {
  // The list must be filled before SetTarget looks up the saved targets. Rows come from the saved
  // items only when the grid is empty; otherwise the existing rows are matched to saved entries by
  // name.
  FillDestList();
  const auto& items = opts_->Items;
  auto find = [&](const QString& source) -> const TItemMapItem* {
    for (const auto& i : items)
      if (SameText(i.SourceItem, ToStdString(source))) return &i;
    return nullptr;
  };
  if (grid()->rowCount() == 0) {
    grid()->setRowCount(static_cast<int>(items.size()));
    for (int r = 0; r < grid()->rowCount(); ++r) AddRow(r, ToQString(items[r].SourceItem));
  }
  for (int r = 0; r < grid()->rowCount(); ++r) {
    const TItemMapItem* item = find(SourceName(r));
    if (!item) {
      // A row that has no saved entry is unticked.
      grid()->item(r, clmItemInclude)->setCheckState(Qt::Unchecked);
      continue;
    }
    grid()->item(r, clmItemInclude)->setCheckState(item->Selected ? Qt::Checked : Qt::Unchecked);
    QString target = ToQString(item->DestItem);
    // A saved kToBeCreated gives way to a listed table named like the source, ignoring case: for
    // source "orders" with "ORDERS" listed, the row selects "ORDERS".
    if (target == kToBeCreated && destList_.contains(SourceName(r), Qt::CaseInsensitive)) target = SourceName(r);
    SetTarget(r, target);
  }
  for (int r = 0; r < grid()->rowCount(); ++r) {
    if (Target(r) == kToBeCreated || Target(r).isEmpty()) continue;
    // A stored non-blank map is kept; only rows with a real target and no map get a default.
    if (!Trim(DestColumn()->FieldsMaps.Value(ToStdString(SourceName(r)))).empty()) continue;
    PointAt(r);
    DestColumn()->FieldsMaps.SetValue(ToStdString(SourceName(r)), DefaultFieldMap());
  }
  ShowReplaceOnce();
}

void TNToNItemMapController::SaveOwnOptions() {
  // One item per grid row in grid order, unticked rows included with Selected false.
  opts_->Items.clear();
  for (int r = 0; r < grid()->rowCount(); ++r)
    opts_->Items.push_back({Included(r), ToStdString(SourceName(r)), ToStdString(Target(r))});
}

void TNToNItemMapController::ShowReplaceOnce() {
  auto* c = Dest() ? dynamic_cast<TSchemaContainOptions*>(&Dest()->Container()) : nullptr;
  // No stored load type counts as Replace, as the import type page shows it. Two rows share a
  // target only when both are ticked and their targets are equal, ignoring case.
  const bool replace = c && (c->Batch.LoadType.empty() || c->Batch.LoadType == kLoadReplace);
  const int rows = grid()->rowCount();
  auto sameTarget = [&](int a, int b) {
    return Included(a) && Included(b) && Target(a).compare(Target(b), Qt::CaseInsensitive) == 0;
  };
  bool shared = false;
  for (int r = 0; r < rows; ++r) {
    QString note;
    if (replace && Included(r) && !Target(r).isEmpty() && Target(r) != kToBeCreated) {
      // first is the lowest row on the same target. Rows 0 and 2 on "T" give row 0 kReplaceEmpties
      // and row 2 AppendsAfter(1), a 1-based row; unshared rows get an empty note.
      int first = -1, count = 0;
      for (int k = 0; k < rows; ++k)
        if (sameTarget(k, r)) {
          if (first < 0) first = k;
          ++count;
        }
      if (count > 1) {
        shared = true;
        note = first == r ? QString(wmsg::kReplaceEmpties) : ToQString(wmsg::AppendsAfter(first + 1));
      }
    }
    grid()->item(r, clmResult)->setText(note);
  }
  grid()->setColumnHidden(clmResult, !shared);
}

void TNToNItemMapController::SelectRow(int row) {
  // The current cell is placed on the target combo so the user lands on the choice to change.
  grid()->setCurrentCell(row, clmDestTable);
  grid()->selectRow(row);
}

bool TNToNItemMapController::CheckOwn() {
  const int rows = grid()->rowCount();
  int included = 0;
  // Each true adds 1, so this counts the ticked rows.
  for (int r = 0; r < rows; ++r) included += Included(r);
  if (included == 0) {
    Warn(grid(), wmsg::kSelectItemRows);
    return false;
  }
  // Names a run cannot carry through unchanged are refused before it makes anything.
  for (int r = 0; r < rows; ++r) {
    if (!Included(r)) continue;
    // The source name is always checked; the target only when it names a table. The first bad name
    // stops the check and the message gives a 1-based row.
    for (const QString& name : {SourceName(r), Target(r) == kToBeCreated ? QString() : Target(r)})
      if (IsAwkwardTableName(ToStdString(name))) {
        SelectRow(r);
        Warn(grid(), wmsg::AwkwardItemName(r + 1, ToStdString(name)));
        return false;
      }
  }
  // Checks run in order (names, empty targets, then field maps), and the first failure stops the
  // check.
  for (int r = 0; r < rows; ++r)
    if (Included(r) && Target(r).isEmpty()) {
      SelectRow(r);
      Warn(grid(), wmsg::ConfigDestTable(r + 1));
      return false;
    }
  for (int r = 0; r < rows; ++r) {
    if (!Included(r) || Target(r) == kToBeCreated) continue;
    const std::string name = ToStdString(SourceName(r));
    if (!DestColumn()->FieldsMaps.Contains(name)) {
      SelectRow(r);
      Warn(grid(), wmsg::ConfigTableFields(r + 1, name));
      return false;
    }
    // A map is '|'-separated entries of "flag;column;field". An entry counts as on only when its
    // flag parses and is true. An on entry needs both a column and a field, and no two on entries
    // may share a field, ignoring case.
    const auto entries = SplitSessionList(DestColumn()->FieldsMaps.Value(name), '|');
    std::vector<std::string> fieldsTaken;
    for (size_t e = 0; e < entries.size(); ++e) {
      const auto parts = SplitSessionList(entries[e], ';');
      bool ok = true;
      const bool on = !parts.empty() && ParseBoolText(parts[0], &ok) && ok;
      const std::string column = parts.size() > 1 ? parts[1] : "";
      const std::string field = parts.size() > 2 ? parts[2] : "";
      if (on && (column.empty() || field.empty())) {
        SelectRow(r);
        Warn(grid(), wmsg::ConfigTableField(r + 1, name, static_cast<int>(e) + 1, column));
        return false;
      }
      if (!on) continue;
      for (const auto& taken : fieldsTaken)
        if (SameText(taken, field)) {
          SelectRow(r);
          Warn(grid(), wmsg::TableFieldMappedTwice(r + 1, name, field));
          return false;
        }
      fieldsTaken.push_back(field);
    }
  }
  return true;
}

void TNToNItemMapController::AfterRun() {
  const auto& items = opts_->Items;
  // Row r is paired with saved item r by index, bounded by both counts. Only ticked rows still at
  // kToBeCreated take the name the run stored; a new name goes just before kToBeCreated in the
  // list and in every combo, so kToBeCreated stays last.
  for (int r = 0; r < grid()->rowCount() && r < static_cast<int>(items.size()); ++r) {
    if (!Included(r) || Target(r) != kToBeCreated) continue;
    const QString made = ToQString(items[r].DestItem);
    if (made.isEmpty() || made == kToBeCreated) continue;
    if (!destList_.contains(made, Qt::CaseInsensitive)) {
      destList_.insert(destList_.size() - 1, made);
      for (int k = 0; k < grid()->rowCount(); ++k) DestCombo(k)->insertItem(DestCombo(k)->count() - 1, made);
    }
    SetTarget(r, made);
  }
}

}  // namespace qm
