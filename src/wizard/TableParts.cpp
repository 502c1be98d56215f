/*
 * Binds the controls of the wizard's generated forms into packages and drives them with
 * controllers for the source schema, table, query and item list, the target schema and table, the
 * field map, the preview, and the row and run settings. Each controller's CreateView registers its
 * controls with a TDataConvertView. LoadOwnOptions fills the controls from the options,
 * SaveOwnOptions writes them back, and CheckOwn refuses bad input with a warning that focuses the
 * control. Compound controllers own sub-controllers, hand each its part of the UI package and set
 * their OnChange, so that a schema choice refills the table list below it and a table or query
 * choice is passed upward through Notify.
 */
#include "wizard/TableParts.h"

#include <QHeaderView>
#include <algorithm>
#include <optional>

#include "platform/TextUtil.h"
#include "factory/DBObjectFactory.h"
#include "schema/TableStruct.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/DestOptions.h"
#include "session/SessionSides.h"
#include "session/SourceOptions.h"
#include "wizard/Dialogs.h"
#include "wizard/GridComboBox.h"
#include "wizard/Messages.h"
#include "wizard/QtText.h"
#include "wizard/WizardHost.h"
#include "ui_TMapFieldsDlg.h"
#include "ui_TOpenQueryDlg.h"
#include "ui_TOpenTableDlg.h"
#include "ui_TPreviewSummaryDlg.h"
#include "ui_TSelectDestDBSchemaDlg.h"
#include "ui_TSelectSourceDBSchemaDlg.h"
#include "ui_TSetTableDlg.h"
#include "ui_TSimpleSummaryDlg.h"

namespace qm {
namespace {

// The message box is parented to the control's window, or has no parent when control is null; the
// focus then goes to the control so the user lands on the field named.
void Warn(QWidget* control, const std::string& text) {
  Dialogs().Message(control ? control->window() : nullptr, ToQString(text), TMessageKind::Warning);
  if (control) control->setFocus();
}

QStringList ToQStringList(const std::vector<std::string>& items) {
  QStringList list;
  for (const auto& s : items) list << ToQString(s);
  return list;
}

// Index of text in the combo, ignoring case; -1 when absent.
int FindText(QComboBox* combo, const QString& text) {
  // Qt::MatchFixedString matches the whole text without regard to case, so "orders" finds "ORDERS"
  // but not "ORDERS_OLD".
  return combo->findText(text, Qt::MatchFixedString);
}

// Refills a combo, keeping the current text selected when still listed.
void Refill(QComboBox* combo, const QStringList& items, const QString& keep) {
  combo->clear();
  combo->addItems(items);
  // An empty keep, or one that is no longer listed, leaves no item selected rather than the first.
  // For example, keep "Orders" against {"ORDERS", "Items"} selects index 0.
  combo->setCurrentIndex(keep.isEmpty() ? -1 : FindText(combo, keep));
}

// The dictionaries of the sides the options work on.
TDBDictionary* SourceDictionary(const TDataConvertModel& options) {
  const TDBObjectFactory* source = options.Sides().Source;
  return source ? source->GetDictionary() : nullptr;
}
TDBDictionary* TargetDictionary(const TDataConvertModel& options) {
  const TDBObjectFactory* target = options.Sides().Target;
  return target ? target->GetDictionary() : nullptr;
}

// A sample grid: a header per column and one row per sample row.
void FillSampleGrid(QTableWidget* grid, const QStringList& headers, const TSampleRows& rows,
                    const std::vector<bool>* hidden = nullptr) {
  // clear() drops both the items and the header labels, so the grid is rebuilt from scratch on
  // each call.
  grid->clear();
  grid->setColumnCount(static_cast<int>(headers.size()));
  grid->setHorizontalHeaderLabels(headers);
  grid->setRowCount(static_cast<int>(rows.size()));
  // A row shorter than the headers leaves its last cells empty, and values beyond the header count
  // are not shown.
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    for (int c = 0; c < headers.size() && c < static_cast<int>(rows[r].size()); ++c)
      grid->setItem(r, c, new QTableWidgetItem(ToQString(rows[r][c])));
  const QFontMetrics metrics = grid->fontMetrics();
  for (int c = 0; c < headers.size(); ++c) {
    int width = metrics.horizontalAdvance(headers[c]);
    for (int r = 0; r < grid->rowCount(); ++r)
      if (auto* item = grid->item(r, c)) width = std::max(width, metrics.horizontalAdvance(item->text()));
    // Each column fits its widest text plus 16 pixels of margin, capped at 200: a widest text of
    // 40 gives 56, and one of 250 gives 200.
    grid->setColumnWidth(c, std::min(200, width + 16));
    // A column is hidden only when a hidden vector is given, covers that column and is true there;
    // a shorter vector leaves the remaining columns shown.
    grid->setColumnHidden(c, hidden && c < static_cast<int>(hidden->size()) && (*hidden)[c]);
  }
}

}  // namespace

// --- packages ---------------------------------------------------------------

// Each package takes its controls from the generated forms of the pages it
// is bound to (a control a form lacks is left unset where the part treats
// it as optional). A page made otherwise is refused, naming the package's
// first control.
namespace {
[[noreturn]] void NotOnPage(QWidget* page, const char* control) {
  // The exception names the missing control and the page's object name, so binding stops at the
  // first package that finds no form it knows.
  throw Exception(wmsg::CanNotFind(control, ToStdString(page->objectName())));
}
}  // namespace

void TSourceSchemaUIPackage::BindControls(QWidget* page) {
  const bool bound = BindForm<Ui::TOpenTableDlg, Ui::TSelectSourceDBSchemaDlg>(page, [this](const auto& f) {
    lblSourceSchema = f.lblSourceSchema;
    cbbSourceSchema = f.cbbSourceSchema;
    chkShowViews = f.chkShowViews;
  });
  if (!bound) NotOnPage(page, "lblSourceSchema");
}

void TSourceTableUIPackage::BindControls(QWidget* page) {
  const bool bound = BindForm<Ui::TOpenTableDlg>(page, [this](const auto& f) {
    lblSourceTable = f.lblSourceTable;
    cbbSourceTable = f.cbbSourceTable;
    btnShowSourceTableData = f.btnShowSourceTableData;
  });
  if (!bound) NotOnPage(page, "lblSourceTable");
}

void TTableSourceUIPackage::BindControls(QWidget* page) {
  Schema.BindControls(page);
  Table.BindControls(page);
}

void TSourceQueryUIPackage::BindControls(QWidget* page) {
  const bool bound = BindForm<Ui::TOpenQueryDlg>(page, [this](const auto& f) {
    edtSql = f.edtSql;
    btnGetFields = f.btnGetFields;
    btnRun = f.btnRun;
  });
  if (!bound) NotOnPage(page, "edtSql");
}

void TShowDataSourceUIPackage::BindControls(QWidget* page) {
  Inner->BindControls(page);
  // The grid is bound without a check. On a page of neither form grdData stays unset, and FillGrid
  // then does nothing.
  BindForm<Ui::TOpenTableDlg, Ui::TOpenQueryDlg>(page, [this](const auto& f) { grdData = f.grdData; });
}

void TSourceItemsUIPackage::BindControls(QWidget* page) {
  const bool bound = BindForm<Ui::TSelectSourceDBSchemaDlg>(page, [this](const auto& f) {
    grdTableList = f.grdTableList;
    btnSelectAll = f.btnSelectAll;
    btnSelectNone = f.btnSelectNone;
  });
  if (!bound) NotOnPage(page, "grdTableList");
}

void TSchemaChoiceUIPackage::BindControls(QWidget* page) {
  Schema.BindControls(page);
  Items.BindControls(page);
}

void TDestSchemaUIPackage::BindControls(QWidget* page) {
  const bool bound = BindForm<Ui::TSetTableDlg, Ui::TSelectDestDBSchemaDlg>(page, [this](const auto& f) {
    lblDestSchema = f.lblDestSchema;
    cbbDestSchema = f.cbbDestSchema;
    // Only a form that declares grdTableList supplies one; otherwise it stays unset and
    // FillTableList returns at once.
    if constexpr (requires { f.grdTableList; }) grdTableList = f.grdTableList;
  });
  if (!bound) NotOnPage(page, "lblDestSchema");
}

void TDestTableUIPackage::BindControls(QWidget* page) {
  const bool bound = BindForm<Ui::TSetTableDlg>(page, [this](const auto& f) {
    cbbDestTable = f.cbbDestTable;
    btnNewTable = f.btnNewTable;
    btnRefreshTables = f.btnRefreshTables;
    cbbLoadType = f.cbbLoadType;
    lblUpdateKey = f.lblUpdateKey;
    cbbUpdateKey = f.cbbUpdateKey;
    edtSaveToSqlFile = f.edtSaveToSqlFile;
    // These controls are taken only from forms that declare them; the view, load and save code
    // tests chkStrictSchema for null before using it.
    if constexpr (requires { f.btnShowTableData; }) btnShowTableData = f.btnShowTableData;
    if constexpr (requires { f.btnShowTableCount; }) btnShowTableCount = f.btnShowTableCount;
    if constexpr (requires { f.chkStrictSchema; }) chkStrictSchema = f.chkStrictSchema;
  });
  if (!bound) NotOnPage(page, "cbbDestTable");
}

void TTableDestUIPackage::BindControls(QWidget* page) {
  Schema.BindControls(page);
  Table.BindControls(page);
}

void TFieldMapUIPackage::BindControls(QWidget* page) {
  const bool bound = BindForm<Ui::TSetTableDlg>(page, [this](const auto& f) {
    // cbMapColumns is optional in the same way, while the grid and the two selection buttons are
    // required.
    if constexpr (requires { f.cbMapColumns; }) cbMapColumns = f.cbMapColumns;
    grdFields = f.grdFields;
    btnSelectAll = f.btnSelectAll;
    btnSelectNone = f.btnSelectNone;
  });
  if (!bound) NotOnPage(page, "grdFields");
}

// Binds straight from a map-fields form the caller already holds, so there is no page to check,
// and cbMapColumns is left as it was.
void TFieldMapUIPackage::BindControls(const Ui::TMapFieldsDlg& form) {
  grdFields = form.grdFields;
  btnSelectAll = form.btnSelectAll;
  btnSelectNone = form.btnSelectNone;
}

void TGridPreviewUIPackage::BindControls(QWidget* page) {
  if (!BindForm<Ui::TPreviewSummaryDlg>(page, [this](const auto& f) { grdPreview = f.grdPreview; }))
    NotOnPage(page, "grdPreview");
}

void TConvertRowsSelectUIPackage::BindControls(QWidget* page) {
  const bool bound = BindForm<Ui::TPreviewSummaryDlg, Ui::TSimpleSummaryDlg>(page, [this](const auto& f) {
    cbbConvertRows = f.cbbConvertRows;
    edtConvertRows = f.edtConvertRows;
    edtSkipRows = f.edtSkipRows;
    lblSkipRows = f.lblSkipRows;
  });
  if (!bound) NotOnPage(page, "cbbConvertRows");
}

void TConvertMiscUIPackage::BindControls(QWidget* page) {
  const bool bound = BindForm<Ui::TPreviewSummaryDlg, Ui::TSimpleSummaryDlg>(page, [this](const auto& f) {
    edtErrorsToAllow = f.edtErrorsToAllow;
    edtLogFile = f.edtLogFile;
  });
  if (!bound) NotOnPage(page, "edtErrorsToAllow");
  // The jobs controls are looked up by object name on any page and are null where absent; the load
  // and save code checks spnJobs, and lblJobs separately.
  spnJobs = page->findChild<QSpinBox*>("spnJobs");
  lblJobs = page->findChild<QLabel*>("lblJobs");
}

// --- source schema and table ------------------------------------------------

TSourceSchemaController::TSourceSchemaController(TSourceSchemaOptions* options) : opts_(options) {
  Options = options;  // a change re-reads the schema's tables
}

void TSourceSchemaController::CreateView() {
  SetView(std::make_unique<TDataConvertView>());
  View()->Register(pkg()->cbbSourceSchema, &QComboBox::activated, [this] { View()->FireChange(); });
  View()->Register(pkg()->chkShowViews, &QCheckBox::clicked, [this] { View()->FireChange(); });
}

void TSourceSchemaController::LoadOwnOptions() {
  QStringList schemas;
  // With no source dictionary, or one that lists no schemas, the label and combo are hidden.
  // SaveOwnOptions then keeps the stored schema because the combo is empty, and CheckOwn passes.
  if (TDBDictionary* d = SourceDictionary(*opts_)) schemas = ToQStringList(d->GetSchemas());
  pkg()->cbbSourceSchema->clear();
  pkg()->cbbSourceSchema->addItems(schemas);
  pkg()->lblSourceSchema->setVisible(!schemas.isEmpty());
  pkg()->cbbSourceSchema->setVisible(!schemas.isEmpty());
  if (!schemas.isEmpty()) {
    const int i = FindText(pkg()->cbbSourceSchema, ToQString(opts_->SourceSchema));
    pkg()->cbbSourceSchema->setCurrentIndex(i);
    // A stored schema that is no longer listed leaves the combo with no selection and is reported,
    // so CheckOwn refuses the page until one is chosen; an empty stored schema is not reported.
    if (i < 0 && !opts_->SourceSchema.empty()) Warn(nullptr, wmsg::SourceSchemaMissing(opts_->SourceSchema));
  }
  pkg()->chkShowViews->setChecked(opts_->ShowViews);
}

void TSourceSchemaController::SaveOwnOptions() {
  // An empty schema combo leaves the stored schema as it was.
  if (pkg()->cbbSourceSchema->count() > 0) opts_->SourceSchema = ToStdString(pkg()->cbbSourceSchema->currentText());
  opts_->ShowViews = pkg()->chkShowViews->isChecked();
}

bool TSourceSchemaController::CheckOwn() {
  // A schema must be chosen only when schemas are listed at all.
  if (pkg()->cbbSourceSchema->count() > 0 && pkg()->cbbSourceSchema->currentIndex() < 0) {
    Warn(pkg()->cbbSourceSchema, wmsg::kChooseSchema);
    return false;
  }
  return true;
}

TSourceTableController::TSourceTableController(TSourceTableOptions* options, TSourceSchemaOptions* schema)
    : opts_(options), schema_(schema) {}

void TSourceTableController::CreateView() {
  SetView(std::make_unique<TDataConvertView>());
  View()->Register(pkg()->cbbSourceTable, &QComboBox::activated, [this] { View()->FireChange(); });
  // The show-data button is optional. It queries the schema held in the schema options, not the
  // one in a combo, together with the table currently shown. It does nothing without a host, a
  // source dictionary or a table name.
  if (pkg()->btnShowSourceTableData)
    QObject::connect(pkg()->btnShowSourceTableData, &QPushButton::clicked, [this] {
      TDBDictionary* d = SourceDictionary(*opts_);
      const std::string table = ToStdString(pkg()->cbbSourceTable->currentText());
      TWizardHost* host = WizardHostOf(pkg()->cbbSourceTable);
      if (host && d && !table.empty())
        host->ShowSourceData(pkg()->cbbSourceTable->window(), d->GetSelectAllSql(schema_->SourceSchema, table));
    });
}

void TSourceTableController::Refill() {
  // Table names come from the schema options after a fresh Refresh, and the table shown is kept
  // when the new list still has it.
  schema_->Refresh();
  const QString keep = pkg()->cbbSourceTable->currentText();
  qm::Refill(pkg()->cbbSourceTable, ToQStringList(schema_->TableNames), keep);
}

void TSourceTableController::LoadOwnOptions() {
  // The table options take the schema and the show-views choice from the schema options before the
  // list is read, so both describe the same listing.
  opts_->SchemaName = schema_->SourceSchema;
  opts_->ShowViews = schema_->ShowViews;
  schema_->Refresh();
  qm::Refill(pkg()->cbbSourceTable, ToQStringList(schema_->TableNames), ToQString(opts_->SourceTable));
  // A stored table missing from the list is reported and leaves no selection, which CheckOwn then
  // refuses.
  if (!opts_->SourceTable.empty() && pkg()->cbbSourceTable->currentIndex() < 0)
    Warn(nullptr, wmsg::SourceTableMissing(opts_->SourceTable));
}

void TSourceTableController::SaveOwnOptions() { opts_->SourceTable = ToStdString(pkg()->cbbSourceTable->currentText()); }

bool TSourceTableController::CheckOwn() {
  // Blank or whitespace-only text counts as no table.
  if (Trim(ToStdString(pkg()->cbbSourceTable->currentText())).empty()) {
    Warn(pkg()->cbbSourceTable, wmsg::kChooseTable);
    return false;
  }
  return true;
}

TTableSourceController::TTableSourceController(TTableSourceOptions* options) : opts_(options) {
  schema_ = static_cast<TSourceSchemaController*>(
      AddSubController(std::make_unique<TSourceSchemaController>(&options->Schema)));
  table_ = static_cast<TSourceTableController*>(
      AddSubController(std::make_unique<TSourceTableController>(&options->Table, &options->Schema)));
  // A schema change updates the item options and the table list but calls no Notify. Only the
  // table choice below, which also sets the item name, is passed upward.
  schema_->OnChange = [this] {
    opts_->SetSchema(opts_->Schema.SourceSchema);
    opts_->Table.ShowViews = opts_->Schema.ShowViews;
    table_->Refill();
  };
  table_->OnChange = [this] {
    opts_->SetItemName(opts_->Table.SourceTable);
    Notify();
  };
}

void TTableSourceController::InitUIForSubControllers() {
  auto* p = static_cast<TTableSourceUIPackage*>(UIPackage());
  schema_->InitUI(&p->Schema);
  table_->InitUI(&p->Table);
}

void TSourceQueryController::CreateView() {
  SetView(std::make_unique<TDataConvertView>());
  TSourceQueryUIPackage* p = pkg();
  // Any edit marks the SQL as typed but not yet applied, and no change is fired per keystroke;
  // LoadOwnOptions clears the mark.
  View()->Register(p->edtSql, &QPlainTextEdit::textChanged, [this] { edited_ = true; });
  // "Show Data" counts as a change: the text is saved and sampled.
  View()->Register(p->btnGetFields, &QPushButton::clicked, [this] { View()->FireChange(); });
  // The SQL window, pre-filled with the text; what it returns is sampled.
  View()->Register(p->btnRun, &QPushButton::clicked, [this] {
    std::string sql = ToStdString(pkg()->edtSql->toPlainText());
    TWizardHost* host = WizardHostOf(pkg()->edtSql);
    // Nothing happens without a host or for blank SQL. When EditQuery returns false, the editor
    // keeps its text and no change is fired.
    if (!host || Trim(sql).empty()) return;
    if (!host->EditQuery(pkg()->edtSql->window(), sql)) return;
    pkg()->edtSql->setPlainText(ToQString(sql));
    View()->FireChange();
  });
}

void TSourceQueryController::LoadOwnOptions() {
  pkg()->edtSql->setPlainText(ToQString(opts_->Sql));
  edited_ = false;
}

// The SQL is saved exactly as typed, untrimmed.
void TSourceQueryController::SaveOwnOptions() { opts_->Sql = ToStdString(pkg()->edtSql->toPlainText()); }

bool TSourceQueryController::CheckOwn() {
  if (Trim(ToStdString(pkg()->edtSql->toPlainText())).empty()) {
    Warn(pkg()->edtSql, wmsg::kInputQuery);
    return false;
  }
  return true;
}

TQuerySourceController::TQuerySourceController(TQuerySourceOptions* options) {
  query_ = static_cast<TSourceQueryController*>(AddSubController(std::make_unique<TSourceQueryController>(&options->Query)));
  query_->OnChange = [this] { Notify(); };
}

void TQuerySourceController::InitUIForSubControllers() { query_->InitUI(UIPackage()); }

TShowDataSourceController::TShowDataSourceController(std::unique_ptr<TDataConvertController> inner,
                                                     TSourceOptions* source)
    : source_(source) {
  // The inner controller becomes the first sub-controller, which InitUIForSubControllers reaches
  // as SubControllers()[0].
  TDataConvertController* sub = AddSubController(std::move(inner));
  sub->OnChange = [this] { Notify(); };
}

void TShowDataSourceController::InitUIForSubControllers() {
  // The inner controller gets the package's Inner sub-package, while grdData stays with this
  // controller.
  SubControllers()[0]->InitUI(static_cast<TShowDataSourceUIPackage*>(UIPackage())->Inner.get());
}

void TShowDataSourceController::FillGrid() {
  QTableWidget* grid = static_cast<TShowDataSourceUIPackage*>(UIPackage())->grdData;
  // The sample grid shows every source column with the current sample rows; a page without grdData
  // is skipped.
  if (grid) FillSampleGrid(grid, ToQStringList(source_->AllColumnNames), source_->SampleRows);
}

void T1ItemSourceSetController::SetOptions(TDataConvertModel* options) {
  TDataConvertController::SetOptions(options);
  auto* set = static_cast<TSourceSetOptions*>(options);
  std::unique_ptr<TDataConvertController> inner;
  // The inner controller is picked by the runtime type of the set's item options: a table source
  // or a query source, and any other kind throws. Only a query source sets query_, and both kinds
  // are wrapped in the show-data controller.
  if (auto* table = dynamic_cast<TTableSourceOptions*>(&set->ItemOptions())) {
    inner = std::make_unique<TTableSourceController>(table);
  } else if (auto* query = dynamic_cast<TQuerySourceOptions*>(&set->ItemOptions())) {
    auto q = std::make_unique<TQuerySourceController>(query);
    query_ = q->Query();
    inner = std::move(q);
  } else {
    throw Exception(wmsg::kInvalidClassTypecast);
  }
  showData_ = static_cast<TShowDataSourceController*>(
      AddSubController(std::make_unique<TShowDataSourceController>(std::move(inner), &set->ItemOptions())));
  showData_->OnChange = [this] {
    Notify();  // samples the source, then the others re-read it
    if (query_) query_->Sampled();
    // The grid is filled last, after Notify and Sampled, so it shows the rows that the sampling
    // left in SampleRows.
    showData_->FillGrid();
  };
}

// Only a query source with typed text not yet applied does anything here. The text is saved and
// the same sequence as a change runs, so the SQL is sampled before the page is left.
void T1ItemSourceSetController::BeforeLeave() {
  if (!query_ || !query_->Edited()) return;
  SaveSessionOptions();
  showData_->OnChange();
}

void T1ItemSourceSetController::InitUIForSubControllers() {
  // Only the show-data controller is initialised here; it passes the Inner package on to the table
  // or query controller.
  if (showData_) showData_->InitUI(UIPackage());
}

// --- source tables of a set ---------------------------------------------

void TSourceItemsController::CreateView() {
  SetView(std::make_unique<TDataConvertView>());
  QTableWidget* g = pkg()->grdTableList;
  // Column 0 holds the tick and column 1 the table name. The tick column fits its content and the
  // name column takes the rest.
  g->setColumnCount(2);
  g->setHorizontalHeaderLabels({wmsg::kInclude, wmsg::kTableName});
  g->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  g->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  // Only a tick in column 0 counts as a change, since the name column is read-only.
  View()->Register(g, &QTableWidget::itemChanged, [this](QTableWidgetItem* item) {
    if (item->column() == 0) View()->FireChange();
  });
  View()->Register(pkg()->btnSelectAll, &QPushButton::clicked, [this] {
    // All ticks are set first, and one change is then fired for the whole batch.
    TickAll(true);
    View()->FireChange();
  });
  View()->Register(pkg()->btnSelectNone, &QPushButton::clicked, [this] {
    TickAll(false);
    View()->FireChange();
  });
}

void TSourceItemsController::Fill(const std::vector<std::string>& names) {
  TDataConvertView::TMute mute(View());
  QTableWidget* g = pkg()->grdTableList;
  g->clearContents();
  g->setRowCount(static_cast<int>(names.size()));
  for (int r = 0; r < g->rowCount(); ++r) {
    // Every table starts ticked; LoadOwnOptions unticks the unselected ones afterwards.
    auto* tick = new QTableWidgetItem;
    tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    tick->setCheckState(Qt::Checked);
    g->setItem(r, 0, tick);
    auto* name = new QTableWidgetItem(ToQString(names[r]));
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    g->setItem(r, 1, name);
  }
}

void TSourceItemsController::TickAll(bool on) {
  TDataConvertView::TMute mute(View());
  QTableWidget* g = pkg()->grdTableList;
  // Relies on every row having a tick item in column 0, as Fill creates them.
  for (int r = 0; r < g->rowCount(); ++r) g->item(r, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TSourceItemsController::Refill() {
  schema_->Refresh();
  Fill(schema_->TableNames);
}

void TSourceItemsController::LoadOwnOptions() {
  schema_->Refresh();
  Fill(schema_->TableNames);
  // An empty stored selection keeps every table ticked. Otherwise exactly the stored names are
  // ticked, so with tables a and b and a stored selection of {a}, b is unticked.
  if (opts_->SelectedItems.empty()) return;
  QTableWidget* g = pkg()->grdTableList;
  for (int r = 0; r < g->rowCount(); ++r) {
    const std::string name = ToStdString(g->item(r, 1)->text());
    const bool on = std::any_of(opts_->SelectedItems.begin(), opts_->SelectedItems.end(),
                                [&](const std::string& s) { return SameText(s, name); });
    g->item(r, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
}

void TSourceItemsController::SaveOwnOptions() {
  opts_->SelectedItems.clear();
  QTableWidget* g = pkg()->grdTableList;
  // The selection is rebuilt in grid order from the ticked rows only.
  for (int r = 0; r < g->rowCount(); ++r)
    if (g->item(r, 0)->checkState() == Qt::Checked) opts_->SelectedItems.push_back(ToStdString(g->item(r, 1)->text()));
}

bool TSourceItemsController::CheckOwn() {
  QTableWidget* g = pkg()->grdTableList;
  for (int r = 0; r < g->rowCount(); ++r)
    if (g->item(r, 0)->checkState() == Qt::Checked) return true;
  // Reached only when no table is ticked; at least one is required.
  Warn(g, wmsg::kSelectItems);
  return false;
}

TSchemaChoiceController::TSchemaChoiceController(TSchemaChoiceOptions* options) : opts_(options) {
  schema_ = static_cast<TSourceSchemaController*>(
      AddSubController(std::make_unique<TSourceSchemaController>(&options->Schema)));
  items_ = static_cast<TSourceItemsController*>(
      AddSubController(std::make_unique<TSourceItemsController>(&options->SelectedItems, &options->Schema)));
  schema_->OnChange = [this] {
    // A new schema refills the list with everything ticked and saves that selection at once, so
    // the options drop the names from the previous schema.
    items_->Refill();
    items_->SaveSessionOptions();
  };
}

void TSchemaChoiceController::InitUIForSubControllers() {
  auto* p = static_cast<TSchemaChoiceUIPackage*>(UIPackage());
  schema_->InitUI(&p->Schema);
  items_->InitUI(&p->Items);
}

void TNItemSourceSetController::SetOptions(TDataConvertModel* options) {
  TDataConvertController::SetOptions(options);
  auto* set = dynamic_cast<TNItemSourceSetOptions*>(options);
  // Both the set's type and its choice's type are checked; either mismatch throws before any
  // sub-controller is added.
  auto* choice = set ? dynamic_cast<TSchemaChoiceOptions*>(&set->Choice()) : nullptr;
  if (!choice) throw Exception(wmsg::kInvalidClassTypecast);
  choice_ = AddSubController(std::make_unique<TSchemaChoiceController>(choice));
}

void TNItemSourceSetController::InitUIForSubControllers() {
  // choice_ is null until SetOptions runs, and until then nothing is initialised.
  if (choice_) choice_->InitUI(UIPackage());
}

// --- target schema and table ------------------------------------------------

void TDestSchemaController::CreateView() {
  SetView(std::make_unique<TDataConvertView>());
  View()->Register(pkg()->cbbDestSchema, &QComboBox::activated, [this] {
    // The table list is refreshed for the newly chosen schema before the change is fired.
    FillTableList();
    View()->FireChange();
  });
}

void TDestSchemaController::FillTableList() {
  QTableWidget* g = pkg()->grdTableList;
  if (!g) return;
  QStringList tables;
  // The tables are read for the schema shown in the combo, not the stored DestSchema, so the list
  // follows a choice before it is saved.
  if (TDBDictionary* d = TargetDictionary(*opts_)) tables = ToQStringList(d->GetTables(ToStdString(pkg()->cbbDestSchema->currentText())));
  g->clear();
  g->setColumnCount(1);
  g->setHorizontalHeaderLabels({wmsg::kTablesInTarget});
  g->horizontalHeader()->setStretchLastSection(true);
  g->verticalHeader()->setVisible(false);
  // The list only informs: it is read-only, cannot be selected and shows no row numbers.
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionMode(QAbstractItemView::NoSelection);
  g->setRowCount(static_cast<int>(tables.size()));
  for (int r = 0; r < tables.size(); ++r) g->setItem(r, 0, new QTableWidgetItem(tables[r]));
}

void TDestSchemaController::LoadOwnOptions() {
  QStringList schemas;
  if (TDBDictionary* d = TargetDictionary(*opts_)) schemas = ToQStringList(d->GetSchemas());
  pkg()->cbbDestSchema->clear();
  pkg()->cbbDestSchema->addItems(schemas);
  pkg()->lblDestSchema->setVisible(!schemas.isEmpty());
  pkg()->cbbDestSchema->setVisible(!schemas.isEmpty());
  if (!schemas.isEmpty()) {
    int i = FindText(pkg()->cbbDestSchema, ToQString(opts_->DestSchema));
    // Unlike the source side, a stored schema that is not listed falls back to the first schema
    // without a warning.
    pkg()->cbbDestSchema->setCurrentIndex(i < 0 ? 0 : i);
  }
  FillTableList();
}

void TDestSchemaController::SaveOwnOptions() {
  if (pkg()->cbbDestSchema->count() > 0) opts_->DestSchema = ToStdString(pkg()->cbbDestSchema->currentText());
}

void TDestTableController::CreateView() {
  SetView(std::make_unique<TDataConvertView>());
  TDestTableUIPackage* p = pkg();
  // The load types are added only when the form supplies none, so a form's own list is kept.
  if (p->cbbLoadType->count() == 0) p->cbbLoadType->addItems({kLoadAppend, kLoadReplace, kLoadUpdate, kLoadUpsert});
  View()->Register(p->cbbDestTable, &QComboBox::activated, [this] { TableChosen(); });
  View()->Register(p->cbbLoadType, &QComboBox::activated, [this] {
    ShowUpdateKey();
    View()->FireChange();
  });
  View()->Register(p->cbbUpdateKey, &QComboBox::activated, [this] { View()->FireChange(); });
  if (p->cbbUpdateKey->lineEdit())
    View()->Register(p->cbbUpdateKey->lineEdit(), &QLineEdit::textEdited, [this] { View()->FireChange(); });
  // Refresh keeps the current table when it is still listed, but does not refill the update keys.
  View()->Register(p->btnRefreshTables, &QPushButton::clicked, [this] { Refill(); });
  View()->Register(p->btnNewTable, &QPushButton::clicked, [this] {
    TWizardHost* host = WizardHostOf(pkg()->cbbDestTable);
    if (!host || !Source) return;
    // The host builds a table in the stored target schema from the source options; an empty name
    // means none was made, and nothing changes.
    const std::string made = host->CreateTable(pkg()->cbbDestTable->window(), dest_->Schema.DestSchema, *Source);
    if (made.empty()) return;
    Refill();
    // The new table is chosen as if picked by hand, but only when the refreshed list contains it.
    if (ProposeTable(made)) TableChosen();
  });
  // Shared by both show buttons: count selects the count query, and otherwise all rows are
  // queried. Nothing happens without a host, a target dictionary or a table name.
  auto show = [this](bool count) {
    TDBDictionary* d = TargetDictionary(*dest_);
    const std::string table = ToStdString(pkg()->cbbDestTable->currentText());
    TWizardHost* host = WizardHostOf(pkg()->cbbDestTable);
    if (!host || !d || table.empty()) return;
    const std::string& schema = dest_->Schema.DestSchema;
    host->ShowTargetData(pkg()->cbbDestTable->window(),
                                 count ? d->GetCountSql(schema, table) : d->GetSelectAllSql(schema, table));
  };
  View()->Register(p->btnShowTableData, &QPushButton::clicked, [show] { show(false); });
  View()->Register(p->btnShowTableCount, &QPushButton::clicked, [show] { show(true); });
  if (p->edtSaveToSqlFile)
    View()->Register(p->edtSaveToSqlFile, &QLineEdit::textEdited, [this] { View()->FireChange(); });
  if (p->chkStrictSchema) View()->Register(p->chkStrictSchema, &QCheckBox::clicked, [this] { View()->FireChange(); });
}

void TDestTableController::Refill() {
  QStringList tables;
  // Tables are read for the stored DestSchema, which the parent's schema handler sets before it
  // calls Refill.
  if (TDBDictionary* d = TargetDictionary(*dest_)) tables = ToQStringList(d->GetTables(dest_->Schema.DestSchema));
  qm::Refill(pkg()->cbbDestTable, tables, pkg()->cbbDestTable->currentText());
}

bool TDestTableController::ProposeTable(const std::string& name) {
  const int i = FindText(pkg()->cbbDestTable, ToQString(name));
  if (i < 0) return false;
  // The keys are refilled only when the table actually changes or none are listed yet.
  // Re-proposing the current table while keys are filled keeps the user's key choice.
  const bool changed = i != pkg()->cbbDestTable->currentIndex() || pkg()->cbbUpdateKey->count() == 0;
  pkg()->cbbDestTable->setCurrentIndex(i);
  // The proposed table's columns are the update keys to choose from.
  if (changed) FillUpdateKeys();
  // Returns whether the name was listed, which callers use to decide whether to follow up.
  return true;
}

void TDestTableController::TableChosen() {
  FillUpdateKeys();
  // A hand-picked table clears any typed key, since that key may not be a column of the new table.
  pkg()->cbbUpdateKey->setEditText(QString());
  View()->FireChange();
}

void TDestTableController::FillUpdateKeys() {
  QComboBox* keys = pkg()->cbbUpdateKey;
  keys->clear();
  TDBDictionary* d = TargetDictionary(*dest_);
  const std::string table = ToStdString(pkg()->cbbDestTable->currentText());
  if (!d || table.empty()) return;
  const std::string& schema = dest_->Schema.DestSchema;
  QStringList list;
  // Primary-key columns come first, then every other field not already listed, compared without
  // case: keys {ID} and fields {id, NAME} give ID, NAME.
  if (auto info = d->GetTableInfo(schema, table))
    for (const auto& k : info->PrimaryKeys.Names()) list << ToQString(k);
  for (const auto& f : d->GetFieldNames(schema, table))
    if (!list.contains(ToQString(f), Qt::CaseInsensitive)) list << ToQString(f);
  keys->addItems(list);
  // No key is preselected; LoadOwnOptions puts the stored key back as edit text.
  keys->setCurrentIndex(-1);
}

void TDestTableController::ShowUpdateKey() {
  const QString t = pkg()->cbbLoadType->currentText();
  // The update key is shown only for update and upsert loads.
  const bool on = t == kLoadUpdate || t == kLoadUpsert;
  pkg()->lblUpdateKey->setVisible(on);
  pkg()->cbbUpdateKey->setVisible(on);
}

void TDestTableController::LoadOwnOptions() {
  QStringList tables;
  if (TDBDictionary* d = TargetDictionary(*dest_)) tables = ToQStringList(d->GetTables(dest_->Schema.DestSchema));
  qm::Refill(pkg()->cbbDestTable, tables, ToQString(dest_->Table.DestTable));
  // The keys are filled for the restored table before the stored key is set, since FillUpdateKeys
  // clears the combo.
  FillUpdateKeys();
  const QString loadType = ToQString(dest_->Table.LoadType.empty() ? kLoadAppend : dest_->Table.LoadType);
  // An empty stored load type means append; one not in the list leaves no selection, which
  // CheckOwn refuses.
  pkg()->cbbLoadType->setCurrentIndex(FindText(pkg()->cbbLoadType, loadType));
  pkg()->cbbUpdateKey->setEditText(ToQString(dest_->Table.UpdateKey));
  if (pkg()->edtSaveToSqlFile) pkg()->edtSaveToSqlFile->setText(ToQString(dest_->Table.SaveToSqlFile));
  if (pkg()->chkStrictSchema) pkg()->chkStrictSchema->setChecked(dest_->Table.StrictSchema);
  ShowUpdateKey();
}

void TDestTableController::SaveOwnOptions() {
  dest_->Table.SchemaName = dest_->Schema.DestSchema;
  dest_->Table.DestTable = ToStdString(pkg()->cbbDestTable->currentText());
  dest_->Table.LoadType = ToStdString(pkg()->cbbLoadType->currentText());
  dest_->Table.UpdateKey = ToStdString(pkg()->cbbUpdateKey->currentText());
  // The SQL file name is stored trimmed, and both optional controls are written only where the
  // form has them.
  if (pkg()->edtSaveToSqlFile) dest_->Table.SaveToSqlFile = ToStdString(pkg()->edtSaveToSqlFile->text().trimmed());
  if (pkg()->chkStrictSchema) dest_->Table.StrictSchema = pkg()->chkStrictSchema->isChecked();
}

bool TDestTableController::CheckOwn() {
  TDestTableUIPackage* p = pkg();
  if (Trim(ToStdString(p->cbbDestTable->currentText())).empty()) {
    Warn(p->cbbDestTable, wmsg::kSelectTableName);
    return false;
  }
  const QString loadType = p->cbbLoadType->currentText();
  if (loadType.isEmpty()) {
    Warn(p->cbbLoadType, wmsg::kSelectLoadType);
    return false;
  }
  // An update or upsert load needs a non-blank key; append and replace ignore the key.
  if ((loadType == kLoadUpdate || loadType == kLoadUpsert) && p->cbbUpdateKey->currentText().trimmed().isEmpty()) {
    Warn(p->cbbUpdateKey, wmsg::kSelectUpdateKey);
    return false;
  }
  return true;
}

TTableDestController::TTableDestController(TTableDestOptions* dest) : dest_(dest) {
  schema_ = static_cast<TDestSchemaController*>(AddSubController(std::make_unique<TDestSchemaController>(&dest->Schema)));
  table_ = static_cast<TDestTableController*>(AddSubController(std::make_unique<TDestTableController>(dest)));
  // The schema change updates the options and refills the table list without calling Notify.
  schema_->OnChange = [this] {
    dest_->SetSchema(dest_->Schema.DestSchema);
    table_->Refill();
  };
  table_->OnChange = [this] { Notify(); };
}

void TTableDestController::InitUIForSubControllers() {
  auto* p = static_cast<TTableDestUIPackage*>(UIPackage());
  schema_->InitUI(&p->Schema);
  table_->InitUI(&p->Table);
}

void T1ItemDestSetController::SetOptions(TDataConvertModel* options) {
  TDataConvertController::SetOptions(options);
  // The set's item options must be table target options, or the controller throws before adding a
  // sub-controller.
  dest_ = dynamic_cast<TTableDestOptions*>(&static_cast<TDestSetOptions*>(options)->ItemOptions());
  if (!dest_) throw Exception(wmsg::kInvalidClassTypecast);
  auto* table = static_cast<TTableDestController*>(AddSubController(std::make_unique<TTableDestController>(dest_)));
  table->OnChange = [this] { Notify(); };
  table_ = table;
}

void T1ItemDestSetController::SetSourceSetOptions(TSourceSetOptions* source) {
  source_ = source;
  // The table controller gets the source item options that its new-table button uses; before
  // SetOptions runs, only the set is kept.
  if (table_) table_->Table()->Source = &source->ItemOptions();
}

void T1ItemDestSetController::InitUIForSubControllers() {
  if (table_) table_->InitUI(UIPackage());
}

void T1ItemDestSetController::SourceChanged() {
  // Does nothing until the UI is bound. A table named like the source item's caption is chosen and
  // saved when it is listed, and only then is Notify called.
  if (!table_ || !source_ || !table_->UIPackage()) return;
  if (table_->Table()->ProposeTable(source_->ItemOptions().ItemCaption)) {
    table_->Table()->SaveSessionOptions();
    Notify();
  }
}

// --- field mapping ----------------------------------------------------------

void TTableFieldMapController::SetItemOptions(TSourceOptions* source, TDestOptions* dest) {
  source_ = source;
  // dest_ becomes null when the target is not a table target; the map, format and fill code checks
  // for that.
  dest_ = dynamic_cast<TTableDestOptions*>(dest);
}

void TTableFieldMapController::CreateView() {
  SetView(std::make_unique<TDataConvertView>());
  QTableWidget* g = grid();
  g->setColumnCount(kFieldMapColumns);
  g->setHorizontalHeaderLabels({wmsg::kInclude, wmsg::kFileColumn, wmsg::kTableField, wmsg::kDateNumberFormat,
                                wmsg::kNullIf});
  g->setColumnHidden(clmNullIf, true);  // this product keeps NULLIF out of the grid
  g->horizontalHeader()->setSectionResizeMode(clmInclude, QHeaderView::ResizeToContents);
  g->horizontalHeader()->setSectionResizeMode(clmDataFormat, QHeaderView::ResizeToContents);
  g->horizontalHeader()->setSectionResizeMode(clmFileData, QHeaderView::Stretch);
  g->horizontalHeader()->setSectionResizeMode(clmFieldName, QHeaderView::Stretch);
  // Only ticks fire a change from the grid itself; the target and format combos register their own
  // signals per row.
  View()->Register(g, &QTableWidget::itemChanged, [this](QTableWidgetItem* item) {
    if (item->column() == clmInclude) View()->FireChange();
  });
  View()->Register(pkg()->btnSelectAll, &QPushButton::clicked, [this] {
    for (int r = 0; r < grid()->rowCount(); ++r) SetIncluded(r, true);
    View()->FireChange();
  });
  View()->Register(pkg()->btnSelectNone, &QPushButton::clicked, [this] {
    for (int r = 0; r < grid()->rowCount(); ++r) SetIncluded(r, false);
    View()->FireChange();
  });
}

// A row holds a tick, the read-only source column name, a target combo listing the current target
// fields with nothing chosen, an editable format combo that starts empty, and the hidden NULLIF
// text.
void TTableFieldMapController::AddRow(int row, const QString& column) {
  QTableWidget* g = grid();
  auto* include = new QTableWidgetItem;
  include->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  include->setCheckState(Qt::Checked);
  g->setItem(row, clmInclude, include);
  auto* name = new QTableWidgetItem(column);
  name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  g->setItem(row, clmFileData, name);
  auto* target = new TGridComboBox;
  target->setObjectName(QStringLiteral("cbbField%1").arg(row));
  target->addItems(targetFields_);
  target->setCurrentIndex(-1);
  g->setCellWidget(row, clmFieldName, target);
  // The row index is captured by value, so picking a target suggests a format for that row before
  // the change fires.
  View()->Register(target, &QComboBox::activated, [this, row] {
    SuggestFormat(row);
    View()->FireChange();
  });
  auto* format = new TGridComboBox;
  format->setObjectName(QStringLiteral("cbbFormat%1").arg(row));
  format->setEditable(true);
  format->addItems(formatNames_);
  format->setEditText(QString());
  g->setCellWidget(row, clmDataFormat, format);
  View()->Register(format->lineEdit(), &QLineEdit::textEdited, [this] { View()->FireChange(); });
  View()->Register(format, &QComboBox::activated, [this] { View()->FireChange(); });
  // The column is hidden: a value the user can neither see nor change is
  // no rule of theirs, so a new row turns no text into NULL.
  g->setItem(row, clmNullIf, new QTableWidgetItem(QString()));
}

bool TTableFieldMapController::Included(int row) const {
  auto* item = grid()->item(row, clmInclude);
  return item && item->checkState() == Qt::Checked;
}

void TTableFieldMapController::SetIncluded(int row, bool on) {
  TDataConvertView::TMute mute(View());
  grid()->item(row, clmInclude)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QString TTableFieldMapController::Target(int row) const {
  // Returns an empty string for a row without a target combo.
  auto* combo = qobject_cast<QComboBox*>(grid()->cellWidget(row, clmFieldName));
  return combo ? combo->currentText() : QString();
}

void TTableFieldMapController::SetTarget(int row, const QString& field) {
  auto* combo = qobject_cast<QComboBox*>(grid()->cellWidget(row, clmFieldName));
  // An empty field clears the choice, and a field not in the list also leaves no choice.
  combo->setCurrentIndex(field.isEmpty() ? -1 : FindText(combo, field));
}

QString TTableFieldMapController::Format(int row) const {
  auto* combo = qobject_cast<QComboBox*>(grid()->cellWidget(row, clmDataFormat));
  return combo ? combo->currentText() : QString();
}

void TTableFieldMapController::SetFormat(int row, const QString& format) {
  qobject_cast<QComboBox*>(grid()->cellWidget(row, clmDataFormat))->setEditText(format);
}

void TTableFieldMapController::SuggestFormat(int row) {
  // The format is cleared first, so a row without a target, or without both options, ends up with
  // no format.
  SetFormat(row, QString());
  if (!dest_ || !source_ || Target(row).isEmpty()) return;
  TTableDateFormatMatcher matcher(*dest_->TableStruct());
  // The grid row number is passed as the column position within SampleRows, which holds because
  // FillRows makes one row per source column, in order.
  SetFormat(row, ToQString(matcher.MatchFormat(ToStdString(Target(row)), row, source_->SampleRows)));
}

void TTableFieldMapController::TargetChanged() {
  // Rows are rebuilt only when the target field list differs from the one the combos hold, or the
  // row count no longer matches the source columns. With the same fields and five rows for five
  // columns, the user's mapping stays.
  if (dest_ && UIPackage() && ToQStringList(dest_->AllFieldNames) == targetFields_ &&
      grid()->rowCount() == static_cast<int>(source_ ? source_->AllColumnNames.size() : 0))
    return;
  FillRows();
}

void TTableFieldMapController::FillRows() {
  // Does nothing until the UI is bound and both sides are known.
  if (!UIPackage() || !source_ || !dest_) return;
  TDataConvertView::TMute mute(View());
  targetFields_ = ToQStringList(dest_->AllFieldNames);
  formatNames_.clear();
  // With no target fields there are no format choices, and the format column is hidden.
  if (!dest_->AllFieldNames.empty())
    formatNames_ = ToQStringList(TTableDateFormatMatcher(*dest_->TableStruct()).GetFormatChoices());
  grid()->setColumnHidden(clmDataFormat, formatNames_.isEmpty());
  grid()->clearContents();
  // All rows are rebuilt from the source columns and then guessed by AutoMap, which discards any
  // earlier choices.
  grid()->setRowCount(static_cast<int>(source_->AllColumnNames.size()));
  for (int r = 0; r < grid()->rowCount(); ++r) AddRow(r, ToQString(source_->AllColumnNames[r]));
  AutoMap();
}

void TTableFieldMapController::AutoMap() {
  const int rows = grid()->rowCount();
  // No guessing happens without target fields or rows, or when the source lists fewer columns than
  // the grid has rows.
  if (targetFields_.isEmpty() || rows == 0 || static_cast<int>(source_->AllColumnNames.size()) < rows) return;
  for (int i = 0; i < rows; ++i) {
    SetTarget(i, QString());
    SetFormat(i, QString());
    // Each row tries the trimmed column name, then the same name with '.', ':' and '\' turned into
    // '_', so "Order.Date" finds Order_Date. Failing both, and only when the counts are equal, it
    // takes the field at the same position.
    const QString name = ToQString(Trim(source_->AllColumnNames[i]));
    SetTarget(i, name);
    if (Target(i).isEmpty()) {
      QString safe = name;
      safe.replace('.', '_').replace(':', '_').replace('\\', '_');
      SetTarget(i, safe);
    }
    if (Target(i).isEmpty() && targetFields_.size() == rows) SetTarget(i, targetFields_[i]);
    // A format is suggested only for a row that got a target.
    if (!Target(i).isEmpty()) SuggestFormat(i);
  }
}

void TTableFieldMapController::LoadOwnOptions() {
  // FillRows first guesses every row, and the stored mapping then overrides that guess.
  FillRows();
  const std::vector<std::string>& columns = source_->AllColumnNames;
  // Positions of the selected names among the columns.
  std::vector<int> selected;
  // Each stored name takes the first column that matches it; a name with no column is dropped.
  for (const auto& n : source_->SelectedNames)
    for (size_t c = 0; c < columns.size(); ++c)
      if (SameText(columns[c], n)) {
        selected.push_back(static_cast<int>(c));
        break;
      }
  const int rows = grid()->rowCount();
  const auto& fields = dest_->FieldNames;
  int k = 0;
  for (int j = 0; j < rows; ++j) {
    // With no stored selection every row is included; excluded rows lose their guessed target.
    const bool on = selected.empty() || std::find(selected.begin(), selected.end(), j) != selected.end();
    SetIncluded(j, on);
    if (!on) {
      SetTarget(j, QString());
      continue;
    }
    if (!fields.empty()) {
      // k counts included rows, so stored fields are handed out in order. With rows a, b and c, a
      // stored selection of {a, c} and fields {X, Y}, a gets X and c gets Y. When there are at
      // least as many fields as rows, f is instead k's position in the selection, if k is listed
      // there.
      int f = k;
      if (static_cast<int>(fields.size()) >= rows) {
        auto at = std::find(selected.begin(), selected.end(), k);
        if (at != selected.end()) f = static_cast<int>(at - selected.begin());
      }
      // An included row beyond the stored fields keeps AutoMap's guess.
      if (f < static_cast<int>(fields.size())) {
        SetTarget(j, ToQString(fields[f]));
        SetFormat(j, ToQString(dest_->FieldFormats.Value(fields[f])));
        // A NULLIF the session holds keeps its meaning when saved again.
        grid()->item(j, clmNullIf)->setText(ToQString(dest_->FieldNullIfs.Value(fields[f])));
      }
    }
    ++k;
  }
}

void TTableFieldMapController::SaveOwnOptions() {
  if (!source_ || !dest_) return;
  // The stored selection and fields are rebuilt from scratch, one entry per included row in grid
  // order, and the grid row doubles as the column position.
  source_->MapColumns = true;
  source_->ClearSelection();
  dest_->ClearFields();
  for (int r = 0; r < grid()->rowCount(); ++r) {
    if (!Included(r)) continue;
    source_->SelectedPositions.push_back(r);
    source_->SelectedNames.push_back(ToStdString(grid()->item(r, clmFileData)->text()));
    dest_->AddField(ToStdString(Target(r)), ToStdString(Format(r)), ToStdString(grid()->item(r, clmNullIf)->text()));
  }
}

// Moves the current cell to the row's target combo and selects the whole row.
void TTableFieldMapController::SelectRow(int row) {
  grid()->setCurrentCell(row, clmFieldName);
  grid()->selectRow(row);
}

bool TTableFieldMapController::CheckOwn() {
  const int rows = grid()->rowCount();
  int included = 0;
  for (int r = 0; r < rows; ++r) included += Included(r);
  if (included == 0) {
    Warn(grid(), wmsg::kSelectTableFields);
    return false;
  }
  // Rows are reported 1-based, and the offending row is selected before the warning.
  for (int r = 0; r < rows; ++r)
    if (Included(r) && Target(r).isEmpty()) {
      SelectRow(r);
      Warn(nullptr, wmsg::ConfigField(r + 1));
      return false;
    }
  for (int r = 0; r < rows; ++r) {
    if (!Included(r)) continue;
    // Targets are compared without case, and the later of two rows is selected. So rows 2 and 4
    // both mapped to ID select row 4 and report 4 against 2.
    for (int later = r + 1; later < rows; ++later)
      if (Included(later) && Target(later).compare(Target(r), Qt::CaseInsensitive) == 0) {
        SelectRow(later);
        Warn(nullptr, wmsg::FieldNotSame(later + 1, r + 1));
        return false;
      }
  }
  // The key and load type come from the stored table options, not from the table page's controls,
  // and the key must be the target of some included row.
  const std::string& key = dest_->Table.UpdateKey;
  const std::string& loadType = dest_->Table.LoadType;
  if (!key.empty() && (loadType == kLoadUpdate || loadType == kLoadUpsert)) {
    bool found = false;
    for (int r = 0; r < rows && !found; ++r) found = Included(r) && SameText(ToStdString(Target(r)), key);
    if (!found) {
      Warn(nullptr, wmsg::CheckUpdateKey(key));
      return false;
    }
  }
  return true;
}

// --- preview ----------------------------------------------------------------

void TGridPreviewController::SetItemOptions(TSourceOptions* source, TDestOptions* dest) {
  source_ = source;
  dest_ = dest;
}

void TGridPreviewController::Fill() {
  auto* p = static_cast<TGridPreviewUIPackage*>(UIPackage());
  // Nothing is shown until both sides and the preview grid are set.
  if (!p || !p->grdPreview || !source_ || !dest_) return;
  const auto& columns = source_->AllColumnNames;
  const auto& selected = source_->SelectedPositions;
  QStringList headers;
  std::vector<bool> hidden(columns.size(), false);
  for (size_t c = 0; c < columns.size(); ++c) {
    auto at = std::find(selected.begin(), selected.end(), static_cast<int>(c));
    const bool on = selected.empty() || at != selected.end();
    // Included columns take the target field at their place in the selection. With columns a, b
    // and c, a selection of {2, 0} and fields {X, Y}, c is headed X, a is headed Y and b is
    // hidden.
    const size_t k = selected.empty() ? c : static_cast<size_t>(at - selected.begin());
    hidden[c] = !on;
    headers << (on && k < dest_->FieldNames.size() ? ToQString(dest_->FieldNames[k]) : QString());
  }
  FillSampleGrid(p->grdPreview, headers, source_->SampleRows, &hidden);
}

// --- rows and run settings --------------------------------------------------

TConvertRowsSelectOptions* TConvertRowsSelectController::opts() const {
  return static_cast<TConvertRowsSelectOptions*>(Options);
}

void TConvertRowsSelectController::CreateView() {
  SetView(std::make_unique<TDataConvertView>());
  // All and Part are added only when the form supplies no row choices.
  if (pkg()->cbbConvertRows->count() == 0) pkg()->cbbConvertRows->addItems({"All", "Part"});
  View()->Register(pkg()->cbbConvertRows, &QComboBox::activated, [this] {
    ShowPart();
    View()->FireChange();
  });
}

void TConvertRowsSelectController::ShowPart() {
  // Part is recognised without regard to case; only then can the row and skip counts be edited.
  const bool part = pkg()->cbbConvertRows->currentText().compare("Part", Qt::CaseInsensitive) == 0;
  pkg()->edtConvertRows->setEnabled(part);
  pkg()->edtSkipRows->setEnabled(part);
  pkg()->lblSkipRows->setEnabled(part);
}

void TConvertRowsSelectController::LoadOwnOptions() {
  const int i = FindText(pkg()->cbbConvertRows, ToQString(opts()->LoadRowsType));
  // An unknown stored type falls back to the first choice.
  pkg()->cbbConvertRows->setCurrentIndex(i < 0 ? 0 : i);
  pkg()->edtConvertRows->setText(QString::number(opts()->LoadRows));
  pkg()->edtSkipRows->setText(QString::number(opts()->SkipRows));
  ShowPart();
}

namespace {

// A count typed by the user: digits only (blanks around allowed), fitting
// in 64 bits; nothing for anything else.
std::optional<int64_t> WholeNumber(const QLineEdit* edit) {
  const QString text = edit->text().trimmed();
  if (text.isEmpty()) return std::nullopt;
  // Only digits are accepted, so "-5", "+5", "1e3" and "1,000" are refused, while "  42 " gives
  // 42. toLongLong fails on a count too large for 64 bits, which is refused as well.
  for (QChar c : text)
    if (c < '0' || c > '9') return std::nullopt;
  bool ok = false;
  const qlonglong n = text.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return static_cast<int64_t>(n);
}

// Says which field holds what and puts the focus there.
bool RefuseNumber(QLineEdit* edit, const char* field) {
  Warn(edit, wmsg::WholeNumberNeeded(field, ToStdString(edit->text())));
  edit->setFocus();
  // The whole text is selected so that typing replaces it; returning false lets CheckOwn return
  // this call directly.
  edit->selectAll();
  return false;
}

}  // namespace

void TConvertRowsSelectController::SaveOwnOptions() {
  // A field that holds no count keeps the value before (the page's check
  // names it before anything runs or is saved).
  opts()->LoadRowsType = ToStdString(pkg()->cbbConvertRows->currentText());
  if (!opts()->IsPart()) {
    // All rows means a row count of 0; the skip count is kept whenever it holds a count, whatever
    // the type.
    opts()->LoadRows = 0;
  } else if (const auto n = WholeNumber(pkg()->edtConvertRows)) {
    opts()->LoadRows = *n;
  }
  if (const auto n = WholeNumber(pkg()->edtSkipRows)) opts()->SkipRows = *n;
}

bool TConvertRowsSelectController::CheckOwn() {
  const bool part = pkg()->cbbConvertRows->currentText().compare("Part", Qt::CaseInsensitive) == 0;
  // All needs no counts. In Part mode both fields must hold counts and the row count must be above
  // zero, while a skip count of 0 is accepted.
  if (!part) return true;
  const auto rows = WholeNumber(pkg()->edtConvertRows);
  if (!rows) return RefuseNumber(pkg()->edtConvertRows, "Rows");
  if (!WholeNumber(pkg()->edtSkipRows)) return RefuseNumber(pkg()->edtSkipRows, "Skip Rows");
  if (*rows == 0) {
    Warn(pkg()->edtConvertRows, wmsg::kPartNeedsRows);
    pkg()->edtConvertRows->setFocus();
    return false;
  }
  return true;
}

TConvertMiscOptions* TConvertMiscController::opts() const { return static_cast<TConvertMiscOptions*>(Options); }

void TConvertMiscController::CreateView() { SetView(std::make_unique<TDataConvertView>()); }

void TConvertMiscController::LoadOwnOptions() {
  pkg()->edtErrorsToAllow->setText(QString::number(opts()->ErrorsToAllow));
  pkg()->edtLogFile->setText(ToQString(opts()->LogFile));
  if (pkg()->spnJobs) {
    // The job count is loaded even when hidden, but SaveOwnOptions stores it only while it is
    // shown.
    pkg()->spnJobs->setValue(opts()->Jobs);
    pkg()->spnJobs->setVisible(showJobs_);
    if (pkg()->lblJobs) pkg()->lblJobs->setVisible(showJobs_);
  }
}

void TConvertMiscController::SaveOwnOptions() {
  if (const auto n = WholeNumber(pkg()->edtErrorsToAllow)) opts()->ErrorsToAllow = *n;
  opts()->LogFile = ToStdString(pkg()->edtLogFile->text().trimmed());
  if (pkg()->spnJobs && showJobs_) opts()->Jobs = pkg()->spnJobs->value();
}

bool TConvertMiscController::CheckOwn() {
  // The errors field must always hold a count, whatever the other settings are.
  if (!WholeNumber(pkg()->edtErrorsToAllow)) return RefuseNumber(pkg()->edtErrorsToAllow, "Errors To Allow");
  return true;
}

}  // namespace qm
