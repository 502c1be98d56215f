/*
 * Shows one connection's tables and views as a tree, with a schema chooser, a name filter and a
 * context menu of commands on the selected object. Prepare takes the factory, builds the root,
 * Tables and Views nodes, and loads the names. Clear undoes that and disables every command.
 * LoadObjects refills the two groups after a refresh, a schema change, a create or a drop, adding
 * names in batches while the event loop runs; stopLoading_ lets a Clear during that work end the
 * load. A table's indexes and foreign keys are read only when it is first expanded, and
 * UpdateTableCommands enables menu commands from the current selection.
 */
#include "ui/DBObjectView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>

#include "db/DBDictionary.h"
#include "db/SqlExecutor.h"
#include "log/Log.h"
#include "factory/DBObjectFactory.h"
#include "ui/ChildWindows.h"
#include "ui/KeepAlive.h"
#include "ui/TextViewer.h"
#include "ui/UiMessages.h"
#include "ui_DBObjectView.h"
#include "access/UniQuery.h"
#include "wizard/Dialogs.h"
#include "wizard/QtText.h"

namespace qm {

namespace {
// How many names go into the tree between two turns of the event loop.
constexpr int kFillBatch = 256;

QIcon StdIcon(QStyle::StandardPixmap p) { return QApplication::style()->standardIcon(p); }

// An empty filter matches everything; otherwise this is a case-insensitive substring test, so
// "ord" matches "Orders".
bool Matches(const QString& name, const QString& filter) {
  return filter.isEmpty() || name.contains(filter, Qt::CaseInsensitive);
}
}  // namespace

TDBObjectView::TDBObjectView(QWidget* parent) : QWidget(parent), ui_(new Ui::TDBObjectView) {
  ui_->setupUi(this);
  popup_ = new QMenu(this);
  popup_->setObjectName("pmnObjects");
  actRefresh_ = new QAction(uimsg::kRefresh, this);
  actRefresh_->setObjectName("actRefresh");
  actRefresh_->setToolTip(uimsg::kRefreshHint);
  actRefresh_->setStatusTip(uimsg::kRefreshHint);
  actCreateTable_ = new QAction(uimsg::kCreateTable, this);
  actCreateTable_->setObjectName("actCreateTable");
  actCreateTable_->setToolTip(uimsg::kCreateTableHint);
  actCreateTable_->setStatusTip(uimsg::kCreateTableHint);
  actDropTable_ = new QAction(uimsg::kDropTable, this);
  actDropTable_->setObjectName("actDropTable");
  actViewTableStruct_ = new QAction(uimsg::kViewTableStruct, this);
  actViewTableStruct_->setObjectName("actViewTableStruct");
  actViewTableData_ = new QAction(uimsg::kViewTableData, this);
  actViewTableData_->setObjectName("actViewTableData");
  actViewSql_ = new QAction(uimsg::kViewSql, this);
  actViewSql_->setObjectName("actViewSql");
  actDropView_ = new QAction(uimsg::kDropView, this);
  actDropView_->setObjectName("actDropView");
  actCountRows_ = new QAction(uimsg::kCountRows, this);
  actCountRows_->setObjectName("actCountRows");
  // All eight actions go into the popup disabled. Prepare enables Refresh, Create Table and View
  // Table Data, and UpdateTableCommands enables the rest.
  for (QAction* a : {actRefresh_, actCreateTable_, actDropTable_, actViewTableStruct_, actViewTableData_,
                     actViewSql_, actDropView_, actCountRows_}) {
    popup_->addAction(a);
    a->setEnabled(false);
  }
  connect(actRefresh_, &QAction::triggered, this, [this] { LoadObjects(); });
  connect(actCreateTable_, &QAction::triggered, this, [this] { CreateTable(); });
  connect(actDropTable_, &QAction::triggered, this, [this] { DropTable(); });
  connect(actViewTableStruct_, &QAction::triggered, this, [this] { ViewTableStruct(); });
  // View Table Data only emits viewData; whatever is connected to it decides what opens.
  connect(actViewTableData_, &QAction::triggered, this, [this] { emit viewData(); });
  connect(actViewSql_, &QAction::triggered, this, [this] { ViewSql(); });
  connect(actDropView_, &QAction::triggered, this, [this] { DropView(); });
  connect(actCountRows_, &QAction::triggered, this, [this] { CountRows(); });
  // The names stretch; a count, once asked for, stands right of its name.
  ui_->tvObjects->header()->setStretchLastSection(false);
  ui_->tvObjects->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  ui_->tvObjects->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  ui_->tvObjects->setColumnHidden(1, true);  // until a count is asked for
  ui_->edtFilter->setPlaceholderText(uimsg::kFilterHint);
  connect(ui_->edtFilter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
  // The position is mapped from the viewport because the tree reports context-menu positions in
  // viewport coordinates.
  connect(ui_->tvObjects, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { popup_->popup(ui_->tvObjects->viewport()->mapToGlobal(pos)); });
  connect(ui_->tvObjects, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
  // Expanding a table reads its indexes and foreign keys on demand.
  connect(ui_->tvObjects, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { LoadTableParts(item); });
  connect(ui_->tvObjects, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    // Only a table or view name reacts to a double click; the root, the groups and the index or
    // key entries do not.
    if (item && item->parent() && (item->parent() == tables_ || item->parent() == views_)) emit viewData();
  });
  // activated fires only on the user's choice, not on the clear() and setCurrentIndex calls in
  // Prepare, so filling the box does not trigger a reload.
  connect(ui_->cbbSchema, &QComboBox::activated, this, [this](int index) { SchemaChosen(index); });
  ui_->lblSchema->setText(uimsg::kSchemaLabel);
  ui_->lblSchema->setVisible(false);
  ui_->cbbSchema->setVisible(false);
}

TDBObjectView::~TDBObjectView() = default;

QTreeWidget* TDBObjectView::Tree() const { return ui_->tvObjects; }
QComboBox* TDBObjectView::SchemaBox() const { return ui_->cbbSchema; }
QLineEdit* TDBObjectView::FilterBox() const { return ui_->edtFilter; }
// Null while no factory is set, which the commands check before acting.
TDBDictionary* TDBObjectView::Dictionary() const { return factory_ ? factory_->GetDictionary() : nullptr; }
QString TDBObjectView::Schema() const { return ui_->cbbSchema->currentText(); }

// The separator is added only on the first call, so later extra actions follow the built-in ones
// with no further separators.
void TDBObjectView::AddPopupActions(const QList<QAction*>& actions) {
  if (!popupSeparator_) popupSeparator_ = popup_->addSeparator();
  popup_->addActions(actions);
}

// Each exception caught in this view is logged as an error and then shown in a message.
void TDBObjectView::Fail(const std::exception& e) {
  GlobalLogger().Error(e.what());
  Dialogs().Message(this, ToQString(e.what()), TMessageKind::Error);
}

// Clear runs first, so a second Prepare starts from an empty tree. Schemas appear only for server
// databases. The dictionary's current schema is selected, and appended as the last item when the
// returned list lacks it. The selected schema, empty text when none is selected, goes to
// SelectedSchema before names are read. A failure here still reaches LoadObjects, which returns at
// once if root_ was never made.
void TDBObjectView::Prepare(TDBObjectFactory* factory) {
  Clear();
  factory_ = factory;
  TDBDictionary* dict = Dictionary();
  if (!dict) return;
  try {
    const bool schemas = dict->IsServerDatabase();
    ui_->lblSchema->setVisible(schemas);
    ui_->cbbSchema->setVisible(schemas);
    ui_->cbbSchema->clear();
    if (schemas) {
      for (const auto& s : dict->GetSchemas()) ui_->cbbSchema->addItem(ToQString(s));
      const QString current = ToQString(dict->GetCurrentSchema());
      // MatchFixedString without MatchCaseSensitive compares case-insensitively.
      int index = ui_->cbbSchema->findText(current, Qt::MatchFixedString);
      if (index < 0 && !current.isEmpty()) {
        ui_->cbbSchema->addItem(current);
        index = ui_->cbbSchema->count() - 1;
      }
      ui_->cbbSchema->setCurrentIndex(index);
    }
    dict->SelectedSchema = ToStdString(Schema());
    root_ = new QTreeWidgetItem(ui_->tvObjects, QStringList(ToQString(dict->GetDatabaseName())));
    root_->setIcon(0, StdIcon(QStyle::SP_DriveHDIcon));
    tables_ = new QTreeWidgetItem(root_, QStringList(uimsg::kTablesNode));
    tables_->setIcon(0, StdIcon(QStyle::SP_DirIcon));
    views_ = new QTreeWidgetItem(root_, QStringList(uimsg::kViewsNode));
    views_->setIcon(0, StdIcon(QStyle::SP_DirLinkIcon));
  } catch (const std::exception& e) {
    Fail(e);
  }
  LoadObjects();
  actRefresh_->setEnabled(true);
  actCreateTable_->setEnabled(true);
  actViewTableData_->setEnabled(true);
  UpdateTableCommands();
}

// Setting stopLoading_ makes a load in progress stop after its next batch. The pointers are nulled
// because clear() deletes those items.
void TDBObjectView::Clear() {
  stopLoading_ = true;
  ui_->cbbSchema->clear();
  ui_->tvObjects->clear();
  ui_->tvObjects->setColumnHidden(1, true);
  root_ = tables_ = views_ = nullptr;
  {
    // Blocking signals keeps ApplyFilter from running while the filter is emptied.
    const QSignalBlocker quiet(ui_->edtFilter);
    ui_->edtFilter->clear();
  }
  for (QAction* a : {actRefresh_, actCreateTable_, actDropTable_, actViewTableStruct_, actViewTableData_,
                     actViewSql_, actDropView_, actCountRows_})
    a->setEnabled(false);
  factory_ = nullptr;
}

// loading_ blocks re-entry: a Refresh clicked while the event pump runs returns at once. Both name
// lists are read before the tree changes, so a failing read leaves the old names in place. The
// busy cursor is restored and the commands updated whether the load finishes, stops or throws.
void TDBObjectView::LoadObjects() {
  TDBDictionary* dict = Dictionary();
  if (!dict || !root_ || loading_) return;
  loading_ = true;
  stopLoading_ = false;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  try {
    const std::string schema = ToStdString(Schema());
    const std::vector<std::string> tables = dict->GetTables(schema);
    const std::vector<std::string> views = dict->GetViews(schema);
    qDeleteAll(tables_->takeChildren());
    qDeleteAll(views_->takeChildren());
    TEventPump pump;
    // Adds names in batches and lets the window work between them; false
    // when the tree was cleared meanwhile (logoff), which ends the load.
    auto fill = [&](QTreeWidgetItem* parent, const std::vector<std::string>& names, const QIcon& icon) {
      QList<QTreeWidgetItem*> batch;
      for (size_t i = 0; i < names.size(); ++i) {
        auto* item = new QTreeWidgetItem(QStringList(ToQString(names[i])));
        item->setIcon(0, icon);
        // A table opens on its indexes and foreign keys, read when opened.
        if (parent == tables_) item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        batch.push_back(item);
        // A batch is added once it reaches kFillBatch items or at the last name; 600 names go in
        // as 256, 256 and 88.
        if (batch.size() == kFillBatch || i + 1 == names.size()) {
          parent->addChildren(batch);
          // (The filter as it reads now: it may be typed while names come in.)
          const QString filter = ui_->edtFilter->text();
          if (!filter.isEmpty())
            for (QTreeWidgetItem* added : batch) added->setHidden(!Matches(added->text(0), filter));
          batch.clear();
          pump();
          // After a Clear, tables_ and views_ are gone, so the lambda returns before touching its
          // parent again.
          if (stopLoading_) return false;
        }
      }
      return true;
    };
    // Views are filled only if the tables finished, and the root is expanded only when both did.
    if (fill(tables_, tables, StdIcon(QStyle::SP_FileIcon)) &&
        fill(views_, views, StdIcon(QStyle::SP_FileLinkIcon))) {
      root_->setExpanded(true);
      ui_->tvObjects->scrollToTop();
    }
  } catch (const std::exception& e) {
    Fail(e);
  }
  QApplication::restoreOverrideCursor();
  loading_ = false;
  UpdateTableCommands();
}

// The root's caption changes from the database name to the chosen schema, and SelectedSchema
// follows before the reload.
void TDBObjectView::SchemaChosen(int index) {
  TDBDictionary* dict = Dictionary();
  if (!dict || !root_ || index < 0) return;
  root_->setText(0, ui_->cbbSchema->itemText(index));
  dict->SelectedSchema = ToStdString(ui_->cbbSchema->itemText(index));
  LoadObjects();
}

// Any selected table or view name, hidden or not; the root, the groups and the index or key
// entries give an empty string.
QString TDBObjectView::SelectedObject() const {
  QTreeWidgetItem* item = ui_->tvObjects->currentItem();
  if (!item || !item->isSelected() || !item->parent() || (item->parent() != tables_ && item->parent() != views_))
    return {};
  return item->text(0);
}

// Unlike SelectedObject, a view hidden by the filter does not count.
QString TDBObjectView::SelectedView() const {
  QTreeWidgetItem* item = ui_->tvObjects->currentItem();
  if (!item || !item->isSelected() || item->isHidden() || !views_ || item->parent() != views_) return {};
  return item->text(0);
}

void TDBObjectView::SetFilter(const QString& text) { ui_->edtFilter->setText(text); }

// Hides each name in both groups that fails Matches. Only when a selected item got hidden, and
// thereby unselected, does SelectionChanged run, so the dictionary and the commands drop it.
void TDBObjectView::ApplyFilter() {
  const QString filter = ui_->edtFilter->text();
  bool unselected = false;
  for (QTreeWidgetItem* group : {tables_, views_}) {
    if (!group) continue;
    for (int i = 0; i < group->childCount(); ++i) {
      QTreeWidgetItem* item = group->child(i);
      const bool hide = !Matches(item->text(0), filter);
      item->setHidden(hide);
      if (hide && item->isSelected()) {
        item->setSelected(false);
        unselected = true;
      }
    }
  }
  if (unselected) SelectionChanged();
}

QString TDBObjectView::SelectedTable() const {
  QTreeWidgetItem* item = ui_->tvObjects->currentItem();
  if (!item || !item->isSelected() || item->parent() != tables_ || !tables_) return {};
  return item->text(0);
}

// Keeps the dictionary's SelectedTable in step with the tree; it is set to an empty string when no
// table is selected.
void TDBObjectView::SelectionChanged() {
  if (TDBDictionary* dict = Dictionary()) dict->SelectedTable = ToStdString(SelectedTable());
  UpdateTableCommands();
}

// Table commands need a selected table, View SQL and Drop View a selected visible view, and Count
// Rows any selected table or view.
void TDBObjectView::UpdateTableCommands() {
  const bool table = factory_ && !SelectedTable().isEmpty();
  actDropTable_->setEnabled(table);
  actViewTableStruct_->setEnabled(table);
  actViewSql_->setEnabled(factory_ && !SelectedView().isEmpty());
  actDropView_->setEnabled(factory_ && !SelectedView().isEmpty());
  actCountRows_->setEnabled(factory_ && !SelectedObject().isEmpty());
}

// Runs the dictionary's count statement and writes its first field into column 1 of that item,
// right-aligned, then unhides the column. The busy cursor is restored on both paths, before the
// error message on failure.
void TDBObjectView::CountRows() {
  TDBDictionary* dict = Dictionary();
  QTreeWidgetItem* item = ui_->tvObjects->currentItem();
  const QString object = SelectedObject();
  if (!dict || !item || object.isEmpty()) return;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  try {
    TUniQuery q(dict->GetConnection());
    q.SetSQL(dict->GetCountSql(ToStdString(Schema()), ToStdString(object)));
    q.Open();
    item->setText(1, ToQString(q.Fields(0).AsString()));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    ui_->tvObjects->setColumnHidden(1, false);
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    Fail(e);
    return;
  }
  QApplication::restoreOverrideCursor();
}

void TDBObjectView::CreateTable() {
  if (!factory_) return;
  // The tree is reloaded only when the dialog reports a created table.
  if (ShowCreateTableDialog(this, *factory_, ToStdString(Schema()))) LoadObjects();
}

// Returns an empty name, after asking the user to pick one, when no table is selected.
QString TDBObjectView::TableToActOn() {
  const QString table = SelectedTable();
  if (table.isEmpty()) Dialogs().Message(this, uimsg::kPleaseSelectTable, TMessageKind::Information);
  return table;
}

// Logs the dictionary's drop statement and runs it through the factory's executor after
// confirmation, then reloads the tree even if the drop failed.
void TDBObjectView::DropTable() {
  TDBDictionary* dict = Dictionary();
  if (!dict) return;
  const QString table = TableToActOn();
  if (table.isEmpty()) return;
  if (!Dialogs().Confirm(this, uimsg::kDropTableHead + table + uimsg::kDropTableTail)) return;
  try {
    const std::string sql = dict->GetDropTableSql(ToStdString(Schema()), ToStdString(table));
    GlobalLogger().Info(sql);
    factory_->GetSqlExecutor()->Execute(sql);
  } catch (const std::exception& e) {
    Fail(e);
  }
  LoadObjects();
}

// Reads a table's parts only on its first expansion; a table item that already has children was
// read before, and other items are ignored. On a read failure nothing is added, so the next
// expansion tries again.
void TDBObjectView::LoadTableParts(QTreeWidgetItem* item) {
  TDBDictionary* dict = Dictionary();
  if (!dict || !tables_ || item->parent() != tables_ || item->childCount() > 0) return;
  TTableInfo info;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  try {
    const std::string schema = ToStdString(Schema());
    const std::string table = ToStdString(item->text(0));
    dict->GetIndexes(schema, table, info);
    dict->GetConstraints(schema, table, info);
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    Fail(e);
    return;
  }
  QApplication::restoreOverrideCursor();
  auto join = [](const std::vector<std::string>& names) {
    QStringList out;
    for (const std::string& n : names) out << ToQString(n);
    return out.join(QStringLiteral(", "));
  };
  if (info.IndexFields.Count() > 0) {
    auto* group = new QTreeWidgetItem(item, QStringList(uimsg::kIndexesNode));
    group->setIcon(0, StdIcon(QStyle::SP_DirIcon));
    for (int i = 0; i < info.IndexFields.Count(); ++i) {
      const std::string& name = info.IndexFields.Name(i);
      // Each index line shows its columns with a space after each comma, so IX1 on "A,B" becomes
      // "IX1 (A, B)", with the unique mark added for UNIQUE indexes.
      QString text = ToQString(name) + QStringLiteral(" (") +
                     ToQString(info.IndexFields.ValueAt(i)).replace(QLatin1Char(','), QStringLiteral(", ")) +
                     QStringLiteral(")");
      if (info.IndexTypes.Value(name) == "UNIQUE") text += uimsg::kUniqueMark;
      new QTreeWidgetItem(group, QStringList(text));
    }
  }
  if (!info.ForeignKeys.empty()) {
    auto* group = new QTreeWidgetItem(item, QStringList(uimsg::kForeignKeysNode));
    group->setIcon(0, StdIcon(QStyle::SP_DirLinkIcon));
    // Each key line shows its columns in parentheses, a separator character, the referenced table,
    // and the referenced columns in parentheses; both lists are joined with ", ".
    for (const TForeignKey& fk : info.ForeignKeys)
      new QTreeWidgetItem(group, QStringList(QStringLiteral("(%1) %2 %3 (%4)")
                                                 .arg(join(fk.Columns), QString(QChar(0x2192)),
                                                      ToQString(fk.RefTable), join(fk.RefColumns))));
  }
  // With neither indexes nor keys, the expand arrow is removed so the table no longer looks
  // expandable.
  if (item->childCount() == 0) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
  item->setExpanded(true);
}

void TDBObjectView::DropView() {
  TDBDictionary* dict = Dictionary();
  const QString view = SelectedView();
  if (!dict || view.isEmpty()) return;
  if (!Dialogs().Confirm(this, uimsg::kDropViewHead + view + uimsg::kDropTableTail)) return;
  try {
    // The statement is built here from the helper's qualified name of the schema and view, logged,
    // and run; the tree is reloaded even after a failure.
    const std::string sql = "drop view " + dict->GetHelper().QualifiedName(ToStdString(Schema()), ToStdString(view));
    GlobalLogger().Info(sql);
    factory_->GetSqlExecutor()->Execute(sql);
  } catch (const std::exception& e) {
    Fail(e);
  }
  LoadObjects();
}

// Reads the table's full description and opens the dialog only when the dictionary returns one; an
// empty result shows nothing.
void TDBObjectView::ViewTableStruct() {
  TDBDictionary* dict = Dictionary();
  if (!dict) return;
  const QString table = TableToActOn();
  if (table.isEmpty()) return;
  try {
    auto info = dict->GetTableInfo(ToStdString(Schema()), ToStdString(table));
    if (info) ShowTableStructDialog(this, *factory_, *info);
  } catch (const std::exception& e) {
    Fail(e);
  }
}

// A read error is reported, a view without stored text gets an information message, and otherwise
// the text opens in a modal viewer titled with the view's name.
void TDBObjectView::ViewSql() {
  TDBDictionary* dict = Dictionary();
  const QString view = SelectedView();
  if (!dict || view.isEmpty()) return;
  std::optional<std::string> text;
  try {
    text = dict->GetViewSql(ToStdString(Schema()), ToStdString(view));
  } catch (const std::exception& e) {
    Fail(e);
    return;
  }
  if (!text) {
    Dialogs().Message(this, uimsg::kNoViewSqlHead + view + uimsg::kNoViewSqlTail, TMessageKind::Information);
    return;
  }
  TTextViewerForm viewer(this);
  viewer.setWindowTitle(uimsg::kViewSqlTitleHead + view);
  viewer.SetText(ToQString(*text));
  viewer.exec();
}

}  // namespace qm
