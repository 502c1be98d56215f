/*
 * Runs the create-table dialog as a two-way view over a TCreateTableModel it does not own.
 * SetModel copies the model's name, schema, columns and indexes into the controls. Before any
 * command that changes or reads the model, ToModel copies the controls back, so grid edits survive
 * when FillColumns or FillIndexes rebuild the grids from the model. The filling_ flag marks those
 * rebuilds so the grid's itemChanged handler ignores changes made by the code itself. OK hands
 * validation and creation to the model, then either moves focus to the place it names or shows the
 * outcome in a TSqlMessageForm that is kept and reused.
 */
#include "ui/CreateTableDialog.h"

#include <algorithm>

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTableWidget>

#include "schema/CreateTableModel.h"
#include "ui_CreateTableDialog.h"
#include "ui_SqlMessageForm.h"
#include "wizard/Dialogs.h"
#include "wizard/GridComboBox.h"
#include "wizard/QtText.h"

namespace qm {

namespace {

// Captions of the two entries in the view-switch button's menu.
constexpr const char* kViewSql = "View SQL";
constexpr const char* kViewForm = "View Form";
// The only two index types the index grid offers; FillIndexes shows any other stored type as
// NON_UNIQUE.
constexpr const char* kUnique = "UNIQUE";
constexpr const char* kNonUnique = "NON_UNIQUE";

// Prepares a QScintilla editor for SQL display: UTF-8 text, an SQL lexer parented to the editor so
// it is deleted with it, and no user edits. Later text changes therefore lift read-only briefly,
// as SetSql and ViewSql do.
void ReadOnlySqlEditor(QsciScintilla* editor) {
  editor->setUtf8(true);
  editor->setLexer(new QsciLexerSQL(editor));
  editor->setReadOnly(true);
}

// A checkbox cell without ItemIsEditable, so it opens no text editor; the user changes it only by
// ticking, which fires the grid's itemChanged.
QTableWidgetItem* CheckItem(bool on) {
  auto* item = new QTableWidgetItem;
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
  item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  return item;
}

// A missing item reads as unticked, so a row whose cell was never set gives false in ToModel.
bool Checked(QTableWidget* grid, int row, int column) {
  QTableWidgetItem* item = grid->item(row, column);
  return item && item->checkState() == Qt::Checked;
}

// Reads a cell whether it holds a combo box (data type, index type) or a plain item. A combo's
// current text takes precedence, and an empty cell gives an empty string.
QString Text(QTableWidget* grid, int row, int column) {
  if (auto* combo = qobject_cast<QComboBox*>(grid->cellWidget(row, column))) return combo->currentText();
  QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString();
}

}  // namespace

// ---------------------------------------------------------------------------
// TSqlMessageForm

TSqlMessageForm::TSqlMessageForm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TSqlMessageForm>()) {
  ui_->setupUi(this);
  ReadOnlySqlEditor(ui_->edtSql);
  // Close accepts the form, which ends the exec() call in TCreateTableDlg::Ok.
  connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TSqlMessageForm::~TSqlMessageForm() = default;

void TSqlMessageForm::SetMessage(const QString& text, bool isError) {
  ui_->txtMessage->setText(text);
  // Only this label is recoloured: its own palette is copied and its WindowText changed.
  QPalette p = ui_->txtMessage->palette();
  p.setColor(QPalette::WindowText, isError ? Qt::red : Qt::black);
  ui_->txtMessage->setPalette(p);
}

void TSqlMessageForm::SetSql(const QString& sql) {
  // The editor was made read-only in the constructor; that is lifted while setText runs and
  // restored so the user still cannot edit.
  ui_->edtSql->setReadOnly(false);
  ui_->edtSql->setText(sql);
  ui_->edtSql->setReadOnly(true);
}

QString TSqlMessageForm::Message() const { return ui_->txtMessage->text(); }
QString TSqlMessageForm::Sql() const { return ui_->edtSql->text(); }

// ---------------------------------------------------------------------------
// TCreateTableDlg

TCreateTableDlg::TCreateTableDlg(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TCreateTableDlg>()) {
  ui_->setupUi(this);
  // Bind runs after setupUi because it wires and sizes controls that setupUi creates.
  Bind();
}

TCreateTableDlg::~TCreateTableDlg() = default;

void TCreateTableDlg::Bind() {
  ReadOnlySqlEditor(ui_->synSql);
  // The schema can only be picked from the model's list, not typed.
  ui_->cbbSchema->setEditable(false);
  // Both grids get row-wise single selection, and this dialog's eventFilter watches them for
  // Enter.
  for (QTableWidget* grid : {ui_->grdColumns, ui_->grdIndexes}) {
    grid->installEventFilter(this);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setStretchLastSection(true);
  }
  // Each column at least as wide as its caption (none clipped).
  const int widths[] = {130, 130, 80, 0, 0, 0};
  // Zero widths let the caption's size hint decide alone; where a width is given, the larger value
  // wins. For example, Default Value with a hint of 95 gets max(80, 95) = 95.
  for (int c = 0; c < 6; ++c)
    ui_->grdColumns->setColumnWidth(c, std::max(widths[c], ui_->grdColumns->horizontalHeader()->sectionSizeHint(c)));
  ui_->grdIndexes->setColumnWidth(clmIndexName, 180);
  ui_->grdIndexes->setColumnWidth(clmIndexColumns, 240);

  // The menu is parented to the button so it is deleted with it; a plain click on the button
  // toggles between the two views by asking SqlShown.
  auto* menu = new QMenu(ui_->btnChangeView);
  menu->addAction(kViewSql, this, &TCreateTableDlg::ViewSql);
  menu->addAction(kViewForm, this, &TCreateTableDlg::ViewForm);
  ui_->btnChangeView->setMenu(menu);
  connect(ui_->btnChangeView, &QToolButton::clicked, this, [this] { SqlShown() ? ViewForm() : ViewSql(); });

  connect(ui_->OKBtn, &QPushButton::clicked, this, &TCreateTableDlg::Ok);
  // Cancel informs the model before closing. ShowCreateTableDialog returns model.Created whatever
  // exec() returned.
  connect(ui_->CancelBtn, &QPushButton::clicked, this, [this] {
    if (model_) model_->Cancel();
    reject();
  });
  // The grid is saved first because FillColumns rebuilds every row from the model. The model
  // receives the current row, -1 when none. The cursor then goes to row 0 when this was the first
  // column or no row was current; otherwise it goes to the row after the selection, e.g. with row
  // 2 current the new row is at 3.
  connect(ui_->btnInsertColumn, &QToolButton::clicked, this, [this] {
    ToModel();
    const int selected = ui_->grdColumns->currentRow();
    model_->InsertColumn(selected);
    FillColumns();
    ui_->grdColumns->setCurrentCell(model_->Columns.size() == 1 || selected < 0 ? 0 : selected + 1, clmFieldName);
  });
  // The model receives -1 unless a row is actually selected, not merely current. A non-empty
  // returned string is shown as a warning, and the grid is refilled in either case.
  connect(ui_->btnDeleteColumn, &QToolButton::clicked, this, [this] {
    ToModel();
    const int selected = ui_->grdColumns->selectionModel()->hasSelection() ? ui_->grdColumns->currentRow() : -1;
    const std::string message = model_->DeleteColumn(selected);
    if (!message.empty()) Dialogs().Message(this, ToQString(message), TMessageKind::Warning);
    FillColumns();
  });
  // The new index goes at the current row (-1 when none); the grid is then rebuilt from the model.
  connect(ui_->btnInsertIndex, &QToolButton::clicked, this, [this] {
    ToModel();
    model_->InsertIndex(ui_->grdIndexes->currentRow());
    FillIndexes();
  });
  connect(ui_->btnDeleteIndex, &QToolButton::clicked, this, [this] {
    ToModel();
    const int selected = ui_->grdIndexes->selectionModel()->hasSelection() ? ui_->grdIndexes->currentRow() : -1;
    const std::string message = model_->DeleteIndex(selected);
    if (!message.empty()) Dialogs().Message(this, ToQString(message), TMessageKind::Warning);
    FillIndexes();
  });
  // Unticking Not Null also unticks Primary Key and Auto Increament.
  connect(ui_->grdColumns, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Reacts only to the user unticking Not Null: rebuilds are skipped through filling_, and
    // ticking is ignored. The model decides which other flags of that row change, and SetColumnRow
    // redraws just that row from it.
    if (filling_ || !model_ || item->column() != clmNotNull || item->checkState() == Qt::Checked) return;
    ToModel();
    model_->SetNotNull(item->row(), false);
    SetColumnRow(item->row());
  });
}

// Returning true consumes Return and Enter so they never reach the dialog. With no current cell
// the key is simply dropped.
bool TCreateTableDlg::eventFilter(QObject* watched, QEvent* event) {
  auto* grid = qobject_cast<QTableWidget*>(watched);
  if (grid && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // (While a cell is edited the keys go to its editor.)
      if (grid->currentIndex().isValid()) grid->edit(grid->currentIndex());
      return true;
    }
  }
  // All other events keep their normal handling.
  return QDialog::eventFilter(watched, event);
}

// filling_ is raised while the controls are set up; FillColumns and FillIndexes then manage it
// themselves. The optional columns, the Indexes tab and the edit buttons follow the model's
// capabilities and ViewOnly, and the dialog always opens on the form view.
void TCreateTableDlg::SetModel(TCreateTableModel* model) {
  model_ = model;
  filling_ = true;
  ui_->edtTableName->setText(ToQString(model->TableName));
  const bool schemas = model->SchemasVisible();
  ui_->cbbSchema->setVisible(schemas);
  ui_->lblSchema->setVisible(schemas);
  ui_->cbbSchema->clear();
  for (const std::string& s : model->Schemas()) ui_->cbbSchema->addItem(ToQString(s));
  // On this non-editable combo, a schema name missing from the list leaves the selection
  // unchanged.
  ui_->cbbSchema->setCurrentText(ToQString(model->Schema));
  ui_->grdColumns->setColumnHidden(clmAutoInc, !model->SupportsAutoIncrement());
  ui_->grdColumns->setColumnHidden(clmDefaultValue, !model->SupportsDefaultValue());
  ui_->grdColumns->setColumnHidden(clmNotNull, !model->SupportsNotNull());
  // setTabVisible takes a page index, so it is looked up from the page widget.
  const int indexPage = ui_->pcTable->indexOf(ui_->tsIndexes);
  ui_->pcTable->setTabVisible(indexPage, model->SupportsIndexes());
  for (QToolButton* b : {ui_->btnInsertColumn, ui_->btnDeleteColumn, ui_->btnInsertIndex, ui_->btnDeleteIndex})
    b->setVisible(!model->ViewOnly);
  filling_ = false;
  FillColumns();
  FillIndexes();
  ViewForm();
}

// setRowCount drops surplus rows along with their combo widgets and adds empty ones; every row is
// then rewritten from the model.
void TCreateTableDlg::FillColumns() {
  filling_ = true;
  ui_->grdColumns->setRowCount(static_cast<int>(model_->Columns.size()));
  for (int r = 0; r < ui_->grdColumns->rowCount(); ++r) SetColumnRow(r);
  filling_ = false;
}

// Saves and restores filling_ rather than clearing it, so it can run inside FillColumns or alone
// from the Not Null handler and Focus. Text and check cells are replaced by new items on each
// call. The data-type combo is created once per row and kept; only its text is updated.
void TCreateTableDlg::SetColumnRow(int r) {
  const bool wasFilling = filling_;
  filling_ = true;
  const TColumnRow& row = model_->Columns[static_cast<size_t>(r)];
  QTableWidget* grid = ui_->grdColumns;
  grid->setItem(r, clmFieldName, new QTableWidgetItem(ToQString(row.FieldName)));
  auto* type = qobject_cast<QComboBox*>(grid->cellWidget(r, clmDataType));
  if (!type) {
    type = new TGridComboBox(grid);
    // Editable, so a type that is not in the model's list can be typed.
    type->setEditable(true);
    for (const std::string& t : model_->DataTypeItems()) type->addItem(ToQString(t));
    grid->setCellWidget(r, clmDataType, type);
  }
  type->setCurrentText(ToQString(row.DataType));
  grid->setItem(r, clmDefaultValue, new QTableWidgetItem(ToQString(row.DefaultValue)));
  grid->setItem(r, clmNotNull, CheckItem(row.NotNull));
  grid->setItem(r, clmPK, CheckItem(row.PrimaryKey));
  grid->setItem(r, clmAutoInc, CheckItem(row.AutoIncrement));
  filling_ = wasFilling;
}

// Unlike the column grid, the index-type combo is replaced on every fill; setCellWidget deletes
// the widget it replaces.
void TCreateTableDlg::FillIndexes() {
  filling_ = true;
  QTableWidget* grid = ui_->grdIndexes;
  grid->setRowCount(static_cast<int>(model_->Indexes.size()));
  for (int r = 0; r < grid->rowCount(); ++r) {
    const TIndexRow& row = model_->Indexes[static_cast<size_t>(r)];
    grid->setItem(r, clmIndexName, new QTableWidgetItem(ToQString(row.IndexName)));
    grid->setItem(r, clmIndexColumns, new QTableWidgetItem(ToQString(row.Columns)));
    auto* type = new TGridComboBox(grid);
    type->addItems({kUnique, kNonUnique});
    // Any stored type other than exactly UNIQUE is shown as NON_UNIQUE, and ToModel later reads it
    // back that way.
    type->setCurrentText(row.IndexType == kUnique ? kUnique : kNonUnique);
    grid->setCellWidget(r, clmIndexType, type);
  }
  filling_ = false;
}

// Copies only the rows that both the grid and the model have, so the model's vectors are never
// indexed past their size. It runs before each grid command, View SQL and OK.
void TCreateTableDlg::ToModel() {
  if (!model_) return;
  model_->TableName = ToStdString(ui_->edtTableName->text());
  model_->Schema = ToStdString(ui_->cbbSchema->currentText());
  QTableWidget* columns = ui_->grdColumns;
  for (int r = 0; r < columns->rowCount() && r < static_cast<int>(model_->Columns.size()); ++r) {
    TColumnRow& row = model_->Columns[static_cast<size_t>(r)];
    row.FieldName = ToStdString(Text(columns, r, clmFieldName));
    row.DataType = ToStdString(Text(columns, r, clmDataType));
    row.DefaultValue = ToStdString(Text(columns, r, clmDefaultValue));
    row.NotNull = Checked(columns, r, clmNotNull);
    row.PrimaryKey = Checked(columns, r, clmPK);
    row.AutoIncrement = Checked(columns, r, clmAutoInc);
  }
  QTableWidget* indexes = ui_->grdIndexes;
  for (int r = 0; r < indexes->rowCount() && r < static_cast<int>(model_->Indexes.size()); ++r) {
    TIndexRow& row = model_->Indexes[static_cast<size_t>(r)];
    row.IndexName = ToStdString(Text(indexes, r, clmIndexName));
    row.Columns = ToStdString(Text(indexes, r, clmIndexColumns));
    row.IndexType = ToStdString(Text(indexes, r, clmIndexType));
  }
}

// The SQL reflects the controls as they stand, since ToModel runs first; with no model the pane is
// empty.
void TCreateTableDlg::ViewSql() {
  ToModel();
  ui_->synSql->setReadOnly(false);
  ui_->synSql->setText(model_ ? ToQString(model_->ViewSql()) : QString());
  ui_->synSql->setReadOnly(true);
  ui_->stkView->setCurrentWidget(ui_->pnlSql);
}

void TCreateTableDlg::ViewForm() { ui_->stkView->setCurrentWidget(ui_->pnlDesign); }

bool TCreateTableDlg::SqlShown() const { return ui_->stkView->currentWidget() == ui_->pnlSql; }

// Takes the user to where the model's validation set Focus and FocusRow, leaving the SQL view and
// switching to the right tab first.
void TCreateTableDlg::Focus() {
  ViewForm();
  const int row = model_->FocusRow;
  switch (model_->Focus) {
    case TFocusPlace::None: return;
    case TFocusPlace::TableName: ui_->edtTableName->setFocus(); return;
    case TFocusPlace::Columns:
      ui_->pcTable->setCurrentWidget(ui_->tsColumns);
      ui_->grdColumns->setFocus();
      return;
    case TFocusPlace::ColumnName:
    case TFocusPlace::ColumnType:
    case TFocusPlace::ColumnPK: {
      ui_->pcTable->setCurrentWidget(ui_->tsColumns);
      const int col = model_->Focus == TFocusPlace::ColumnName ? clmFieldName
                      : model_->Focus == TFocusPlace::ColumnType ? clmDataType
                                                                  : clmPK;
      if (model_->Focus == TFocusPlace::ColumnPK) SetColumnRow(row);  // the box was unticked
      ui_->grdColumns->setFocus();
      ui_->grdColumns->setCurrentCell(row, col);
      return;
    }
    case TFocusPlace::IndexName:
    case TFocusPlace::IndexColumns:
      ui_->pcTable->setCurrentWidget(ui_->tsIndexes);
      ui_->grdIndexes->setFocus();
      ui_->grdIndexes->setCurrentCell(row, model_->Focus == TFocusPlace::IndexName ? clmIndexName : clmIndexColumns);
      return;
  }
}

// A view-only model closes at once. Otherwise Focus and Message are reset so that only this model
// Ok call sets them. A failure that names a place shows a warning and moves there, keeping the
// dialog open. Any other result, success or failure, shows the message form with the statements,
// and the dialog closes only when the table was created.
void TCreateTableDlg::Ok() {
  if (!model_) return;
  if (model_->ViewOnly) {
    accept();
    return;
  }
  ToModel();
  model_->Focus = TFocusPlace::None;
  model_->Message.clear();
  const bool created = model_->Ok();
  if (!created && model_->Focus != TFocusPlace::None) {
    Dialogs().Message(this, ToQString(model_->Message), TMessageKind::Warning);
    Focus();
    return;
  }
  // The form is created on the first OK and reused afterwards; MessageForm() exposes it.
  if (!messageForm_) messageForm_ = std::make_unique<TSqlMessageForm>(this);
  messageForm_->SetMessage(ToQString(model_->Message), model_->MessageIsError);
  messageForm_->SetSql(ToQString(model_->Sql));
  messageForm_->exec();
  if (created) accept();
}

// The dialog lives on the stack for the modal run; the result comes from the model, not from
// exec().
bool ShowCreateTableDialog(QWidget* parent, TCreateTableModel& model) {
  TCreateTableDlg dialog(parent);
  dialog.SetModel(&model);
  dialog.exec();
  return model.Created;
}

}  // namespace qm
