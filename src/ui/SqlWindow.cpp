/*
 * The SQL window's form: a QScintilla editor for the SQL text, a result grid with its navigator
 * bar, and an info pane that takes the grid's place for messages. Bind wires every action once at
 * construction, and SetConnection then attaches a connection, a helper for the dialect and a
 * history kept per connection. Grid edits collect in the model's pending row. PrepareEditing asks
 * a TResultEditor which columns can be written, and Post, DeleteCurrentRow and InsertRow write
 * through that editor. Each typed character calls LoadCompletions, which fills the completion list
 * from the dictionary and prepares it on the editor's thread. The running_ flag keeps writes,
 * edits and completion loading off the connection while a run or a read of rows uses it.
 */
#include "ui/SqlWindowRun.h"

#include <Qsci/qsciapis.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QTimer>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDialog>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QStatusBar>
#include <QTableView>

#include <algorithm>
#include <vector>

#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/LogonOption.h"
#include "db/ResultEditor.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "parse/DefinedValuesParser.h"
#include "platform/RegistryStore.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"
#include "factory/DBObjectFactory.h"
#include "ui/DefinedValuesDialog.h"
#include "ui/ExportResultDlg.h"
#include "ui/GridModel.h"
#include "ui/KeepAlive.h"
#include "ui/QueryHistory.h"
#include "ui/QueryHistoryDlg.h"
#include "ui/SqlWindowMessages.h"
#include "ui/TextViewer.h"
#include "ui_SqlWindow.h"
#include "access/UniConnection.h"
#include "access/UniScript.h"
#include "wizard/Dialogs.h"
#include "wizard/QtText.h"

namespace qm {

namespace {

// Columns of at most this many tables are offered for completion.
constexpr int kMaxCompletionTables = 500;

// The completion lists of the editor: after "name." the columns of the
// table the name stands for (an alias in the statement under the cursor,
// or a table's own name); after another qualifier every name.
class TSqlApis : public QsciAPIs {
 public:
  // tableFor maps a qualifier typed before "." to the table it stands for, or to an empty string;
  // Bind passes TSqlForm::TableForAlias, which reads the statement under the cursor.
  TSqlApis(QsciLexer* lexer, std::function<QString(const QString&)> tableFor)
      : QsciAPIs(lexer), tableFor_(std::move(tableFor)) {}
  // The columns of each table (by its name in lower case).
  void SetColumns(QHash<QString, QStringList> columns) { columns_ = std::move(columns); }
  // context holds the words before the cursor, split at the separators set in Bind ("." alone).
  // For "select a.na from t a", context is ["a", "na"]: tableFor_("a") gives "t", and the columns
  // of "t" starting with "na" are offered. A qualifier that names no alias is looked up as a table
  // name itself.
  void updateAutoCompletionList(const QStringList& context, QStringList& list) override {
    if (context.size() >= 2) {
      const QString& qualifier = context[context.size() - 2];
      const QString table = tableFor_(qualifier);
      // Keys are lower case because LoadCompletions stores them with toLower(), so "T", "t" and
      // the alias's table match alike.
      const auto it = columns_.constFind((table.isEmpty() ? qualifier : table).toLower());
      if (it != columns_.constEnd()) {
        for (const QString& column : *it)
          if (column.startsWith(context.back(), Qt::CaseInsensitive) && !list.contains(column)) list << column;
        // A known table offers only its columns, even when none match the prefix; the base lists
        // would add every word.
        return;
      }
    }
    // Also reached when the qualifier matches no table, or before LoadCompletions has stored any
    // columns.
    QsciAPIs::updateAutoCompletionList(context, list);
  }

 private:
  std::function<QString(const QString&)> tableFor_;
  // Empty until LoadCompletions reads the dictionary; keyed by lower-case table or view name.
  QHash<QString, QStringList> columns_;
};

// A green plus (where the desktop's icon theme has no "list-add").
QIcon PlusIcon() {
  // A 16 by 16 transparent pixmap with a 4-pixel bar each way, both crossing at the centre (pixels
  // 6 to 10).
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x2e, 0x8b, 0x57));
  painter.drawRect(6, 2, 4, 12);
  painter.drawRect(2, 6, 12, 4);
  return QIcon(pixmap);
}

}  // namespace

// The grid's cell editor, remembered while it is open so that Post, a run
// or closing the window can take its text first.
class TSqlForm::TGridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Each editor the view opens is remembered, so CommitOpenEditor can push its text to the model
  // before a write.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    open_ = editor;
    return editor;
  }
  // Only the remembered editor is forgotten; destroying any other editor leaves open_ as it is.
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    if (open_ == editor) open_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
  }
  QWidget* OpenEditor() const { return open_; }

 private:
  // QPointer turns null by itself if the editor widget is deleted without destroyEditor. It is
  // mutable because Qt's editor hooks are const.
  mutable QPointer<QWidget> open_;
};

TSqlForm::TSqlForm(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TSqlForm>()), viewer_(std::make_unique<TTextViewerForm>(this)) {
  // The generated widgets must exist before Bind reaches them through ui_.
  ui_->setupUi(this);
  Bind();
}

TSqlForm::~TSqlForm() {
  // The completion list's preparation thread is stopped first. The fetch guard is dropped, and the
  // grid lets go of the model before the query it reads from is closed.
  WaitForCompletionList();
  fetchGuard_.reset();
  ui_->SqlGrid->setModel(nullptr);
  qrySql_.Close();
}

void TSqlForm::Bind() {
  QsciScintilla* editor = ui_->edtSql;
  // With UTF-8 on, Scintilla positions are byte offsets into UTF-8 text, the unit
  // sqltext::StatementAt uses.
  editor->setUtf8(true);
  // The window's focus is the editor's: a new window takes typing there
  // (its sub-window gives the focus to the window's focus widget when it
  // has one, else to the first tool button).
  setFocusProxy(editor);
  editor->setFocus();
  auto* lexer = new QsciLexerSQL(editor);
  editor->setLexer(lexer);
  // The line-number margin is wide enough for five digits.
  editor->setMarginWidth(0, QStringLiteral("00000"));
  editor->setMarginLineNumbers(0, true);

  // F8 and F5 both run the script.
  ui_->actRunSql->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
  for (QAction* a : {ui_->actClear, ui_->actRunSql, ui_->actCancel}) {
    // WidgetWithChildrenShortcut makes each window's keys act only while the focus is inside that
    // window, so several SQL windows don't take each other's keys.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
  }
  ui_->btnClear->setDefaultAction(ui_->actClear);
  ui_->btnRun->setDefaultAction(ui_->actRunSql);
  ui_->btnCancel->setDefaultAction(ui_->actCancel);
  for (QToolButton* b : {ui_->tbLoad, ui_->tbSave, ui_->btnClear, ui_->btnRun, ui_->btnCancel, ui_->btnWrap}) {
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->setFixedWidth(64);
  }
  ui_->pnlTools->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  ui_->layBody->setStretch(1, 1);
  // Extra height is shared 2 to 3 between the splitter's first and second parts.
  ui_->Splitter1->setStretchFactor(0, 2);
  ui_->Splitter1->setStretchFactor(1, 3);

  model_ = new TQueryGridModel(this);
  ui_->SqlGrid->setModel(model_);
  delegate_ = new TGridDelegate(ui_->SqlGrid);
  ui_->SqlGrid->setItemDelegate(delegate_);
  // Rows are 6 pixels taller than the grid font's line height.
  ui_->SqlGrid->verticalHeader()->setDefaultSectionSize(ui_->SqlGrid->fontMetrics().height() + 6);
  ui_->SqlGrid->addActions({ui_->actFont, ui_->actCopyGrid, ui_->actPasteGrid, ui_->actInsertRow, ui_->actDeleteRow});
  // Insert and delete keys act only while the focus is in the grid.
  for (QAction* a : {ui_->actInsertRow, ui_->actDeleteRow}) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  ui_->actFirst->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
  ui_->actPrior->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
  ui_->actNext->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
  ui_->actLast->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
  ui_->actPost->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  ui_->actCancelEdit->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  // The theme's "list-add" icon is used when it exists, else the drawn plus.
  ui_->actInsertRow->setIcon(QIcon::fromTheme(QStringLiteral("list-add"), PlusIcon()));
  ui_->actDeleteRow->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  ui_->dbnvgr1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // The bar keeps its height when the result part is made small.
  ui_->dbnvgr1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Together with the Fixed vertical policy, the bar can't be squeezed below its natural height.
  ui_->dbnvgr1->setMinimumHeight(ui_->dbnvgr1->sizeHint().height());
  ui_->dbnvgr1->addActions({ui_->actFirst, ui_->actPrior, ui_->actNext, ui_->actLast, ui_->actPost,
                            ui_->actCancelEdit, ui_->actInsertRow, ui_->actDeleteRow});
  ui_->dbnvgr1->addSeparator();
  ui_->dbnvgr1->addActions({ui_->actCopyGrid, ui_->actFont, ui_->actExport});
  for (QAction* a : {ui_->actCopyGrid, ui_->actFont, ui_->actExport}) {
    // Copy, font and export show as text buttons, unlike the icon-only navigation buttons.
    if (QWidget* b = ui_->dbnvgr1->widgetForAction(a))
      if (auto* button = qobject_cast<QToolButton*>(b)) button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  // Paste, insert and delete stay off until PrepareEditing finds the result editable.
  ui_->actPasteGrid->setEnabled(false);
  status_ = new QLabel(ui_->SqlStatusBar);
  ui_->SqlStatusBar->addWidget(status_, 1);
  // The grid part stays hidden until a result is shown; ShowGrid switches between it and the info
  // pane.
  ui_->pnlGrid->setVisible(false);
  ui_->edtGridFilter->setPlaceholderText(sqlwin::kFilterHint);

  // The editor: completion, the statement under the cursor, the history.
  editor->setAutoCompletionSource(QsciScintilla::AcsAll);
  // The list pops up after two typed characters of a word.
  editor->setAutoCompletionThreshold(2);
  editor->setAutoCompletionCaseSensitivity(false);
  // With "." as the only separator, "a.na" reaches TSqlApis as the two words "a" and "na".
  editor->setAutoCompletionWordSeparators({QStringLiteral(".")});
  apis_ = new TSqlApis(lexer, [this](const QString& alias) { return TableForAlias(alias); });
  // preparing_ is cleared once preparation ends either way, so WaitForCompletionList then has
  // nothing to cancel.
  for (auto signal : {&QsciAPIs::apiPreparationFinished, &QsciAPIs::apiPreparationCancelled})
    connect(apis_, signal, this, [this] { preparing_ = false; });
  // Each typed character calls LoadCompletions, which returns at once once a load was tried, until
  // ReloadCompletions or SetConnection clears completionsLoaded_.
  connect(editor, &QsciScintilla::SCN_CHARADDED, this, [this] { LoadCompletions(); });
  ui_->actRunStatement->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  ui_->actRunStatement->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(ui_->actRunStatement);
  connect(ui_->actRunStatement, &QAction::triggered, this, &TSqlForm::RunStatementAtCursor);
  ui_->tbHistory->setDefaultAction(ui_->actHistory);
  ui_->tbHistory->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  ui_->tbHistory->setFixedWidth(64);
  connect(ui_->actHistory, &QAction::triggered, this, &TSqlForm::ShowHistory);

  connect(ui_->actRunSql, &QAction::triggered, this, [this] { Run(TRunBy::User); });
  // What the window's DDL made or dropped is offered from then on.
  connect(this, &TSqlForm::SchemaChanged, this, &TSqlForm::ReloadCompletions);
  connect(ui_->actCancel, &QAction::triggered, this, &TSqlForm::Cancel);
  connect(ui_->actClear, &QAction::triggered, this, [this] { ui_->edtSql->clear(); });
  connect(ui_->btnWrap, &QToolButton::toggled, this, [this](bool on) {
    ui_->edtSql->setWrapMode(on ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
  });
  connect(ui_->tbLoad, &QToolButton::clicked, this, [this] {
    const QString file = Dialogs().OpenFile(this, sqlwin::kHintLoad, sqlwin::kSqlFilter, QString());
    if (!file.isEmpty()) LoadFile(file);
  });
  connect(ui_->tbSave, &QToolButton::clicked, this, [this] {
    // An empty editor is not saved, and no dialog opens.
    if (ui_->edtSql->text().isEmpty()) return;
    QString file = Dialogs().SaveFile(this, sqlwin::kHintSave, sqlwin::kSqlFilter, QString());
    if (file.isEmpty()) return;
    // A name given without an extension gets the SQL extension.
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".") + sqlwin::kSqlExtension;
    if (SaveFile(file))
      Dialogs().Message(this, QString("%1 \"%2\" %3").arg(sqlwin::kSavedPrefix, file, sqlwin::kSavedSuffix),
                        TMessageKind::Information);
  });
  connect(ui_->actCopyGrid, &QAction::triggered, this, &TSqlForm::CopySelection);
  connect(ui_->actPasteGrid, &QAction::triggered, this, &TSqlForm::PasteToGrid);
  connect(ui_->actPost, &QAction::triggered, this, [this] { Post(); });
  connect(ui_->actCancelEdit, &QAction::triggered, this, &TSqlForm::CancelEdit);
  connect(ui_->actDeleteRow, &QAction::triggered, this, [this] { DeleteCurrentRow(); });
  connect(ui_->actInsertRow, &QAction::triggered, this, [this] { InsertRow(); });
  connect(ui_->actFirst, &QAction::triggered, this, [this] { MoveTo(0); });
  connect(ui_->actPrior, &QAction::triggered, this,
          [this] { MoveTo(std::max(0, ui_->SqlGrid->currentIndex().row() - 1)); });
  connect(ui_->actNext, &QAction::triggered, this, [this] { MoveTo(ui_->SqlGrid->currentIndex().row() + 1); });
  connect(ui_->actLast, &QAction::triggered, this, [this] {
    // Every row is read first. The callback runs Pump while rows are read and always returns true;
    // the columns are then widened for the rows near the end.
    pumpTimer_.start();
    model_->FetchAll([this] {
      Pump();
      return true;
    });
    MoveTo(model_->rowCount() - 1);
    FitColumnsToShownRows();
  });
  // Post and Cancel Edit are enabled exactly while a row has pending changes.
  connect(model_, &TQueryGridModel::PendingChanged, this, [this] { UpdateEditActions(); });
  // The changes of a row are written when another row becomes current.
  connect(ui_->SqlGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            // Not while the grid reads rows: the connection is busy then and
            // the changes wait for the next row change, Post or Run.
            const int pending = model_->PendingRow();
            // Only a pending row other than the new current one is written; moving within the same
            // row keeps its changes pending.
            if (pending >= 0 && pending != current.row() && !running_) Post();
          });
  connect(ui_->actFont, &QAction::triggered, this, [this] {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, ui_->SqlGrid->font(), this);
    if (ok) ui_->SqlGrid->setFont(font);
  });

  QTableView* grid = ui_->SqlGrid;
  connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { SelectColumn(c); });
  // A title's double-click sorts by its column (again: the other way); its
  // menu sorts either way or back to the order as written.
  connect(grid->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int c) {
    // A second double-click on a column sorted ascending sorts it descending. Any other
    // double-click sorts ascending: column 2, then 2 again, then 2 again gives ascending,
    // descending, ascending.
    const bool again = sortColumn_ == c && ui_->SqlGrid->horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder;
    SortByColumn(c, again ? Qt::DescendingOrder : Qt::AscendingOrder);
  });
  grid->horizontalHeader()->setContextMenuPolicy(Qt::ActionsContextMenu);
  grid->horizontalHeader()->addActions({ui_->actSortAsc, ui_->actSortDesc, ui_->actSortNone});
  // The title under the mouse pointer when the menu action fires. When the pointer is over no
  // title, the current cell's column is used, which is -1 with no current cell.
  auto headerColumn = [this] {
    QHeaderView* h = ui_->SqlGrid->horizontalHeader();
    const int c = h->logicalIndexAt(h->mapFromGlobal(QCursor::pos()));
    return c >= 0 ? c : ui_->SqlGrid->currentIndex().column();
  };
  connect(ui_->actSortAsc, &QAction::triggered, this, [this, headerColumn] { SortByColumn(headerColumn()); });
  connect(ui_->actSortDesc, &QAction::triggered, this,
          [this, headerColumn] { SortByColumn(headerColumn(), Qt::DescendingOrder); });
  // Column -1 puts the rows back in the order the query returned them.
  connect(ui_->actSortNone, &QAction::triggered, this, [this] { SortByColumn(-1); });
  connect(ui_->actExport, &QAction::triggered, this, &TSqlForm::ExportResult);
  // The quick filter: rows read so far, and each block as it is read.
  auto* filterTimer = new QTimer(this);
  // Typing restarts the single-shot timer, so the filter runs 150 ms after the last keystroke
  // instead of on every key.
  filterTimer->setSingleShot(true);
  filterTimer->setInterval(150);
  connect(ui_->edtGridFilter, &QLineEdit::textChanged, filterTimer, qOverload<>(&QTimer::start));
  connect(filterTimer, &QTimer::timeout, this, [this] { SetGridFilter(ui_->edtGridFilter->text()); });
  // Only the newly read block, from its first row, is tested; rows already filtered keep their
  // state.
  connect(model_, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int) { ApplyGridFilter(first); });
  connect(grid->verticalHeader(), &QHeaderView::sectionClicked, this, [this](int r) { SelectRow(r); });
  connect(grid, &QTableView::clicked, this, [this](const QModelIndex& i) { SelectCell(i.column(), i.row()); });
  // Long text and bytes open in the viewer; other cells of an editable
  // result open their editor.
  connect(grid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
    if (model_->IsViewerColumn(i.column()))
      ViewCell(i.row(), i.column());
    else if (model_->IsEditableColumn(i.column()))
      ui_->SqlGrid->edit(i);
  });
  // The first QAbstractButton child of the view is taken as its top-left corner button.
  if (auto* corner = grid->findChild<QAbstractButton*>())
    connect(corner, &QAbstractButton::clicked, this, [this] { SelectAll(); });
  // Reading rows as the grid is scrolled keeps the window alive like a run
  // (and can be cancelled); inside a run the run's guard does that.
  model_->OnFetchStart = [this] {
    // Inside a run, running_ is set and the run's own guard already covers the read, so no second
    // guard is made.
    if (!running_) fetchGuard_ = std::make_unique<TRunGuard>(*this);
  };
  model_->OnFetchEnd = [this] { fetchGuard_.reset(); };
  // Row reads go through RunDb, the same way the form's other database calls run.
  model_->RunRead = [this](const std::function<void()>& read) { RunDb(read); };
  connect(model_, &TQueryGridModel::FetchFailed, this, [this](const QString& message) {
    // The message and a blank line go to the info pane, which replaces the grid.
    AddInfo(message, true);
    AddInfo(QString(), true);
    ShowGrid(false);
  });
}

void TSqlForm::SetConnection(const std::string& kind, TUniConnection* connection) {
  // The old query is closed and the model detached before the new connection is stored, so no rows
  // are read from the old connection afterwards.
  qrySql_.Close();
  model_->Detach();
  kind_ = kind;
  connection_ = connection;
  qrySql_.SetConnection(connection);
  // Rows as the engine holds them: fixed-width texts keep their blanks.
  qrySql_.TrimFixedChar = false;
  // Rows are read in blocks as the grid asks for them instead of all at once when the query opens.
  qrySql_.SpecificOptions.SetValue("FetchAll", "False");
  helper_.reset();
  history_.reset();
  // The next typed character loads the completion names again, now from the new connection.
  completionsLoaded_ = false;
  if (connection) {
    // The history key joins the kind with the user, server, port and database, so each connection
    // target keeps its own history.
    const QString key = ToQString(kind + "|" + MakeConnectionKey(connection->Username, connection->Server,
                                                                  connection->Port, connection->Database));
    history_ = std::make_unique<TQueryHistory>(key);
  }
  try {
    // No helper is made for a connection whose Kind() is false; helper_ then stays empty, as after
    // a failure.
    if (connection && connection->Kind()) helper_ = NewDBHelperFor(connection);
  } catch (const std::exception& e) {
    // Not fatal: names are quoted and rows counted the generic way.
    GlobalLogger().Error(sqlwin::kNoHelperFor + kind + sqlwin::kNoHelperFor2 + e.what());
  }
}

void TSqlForm::SetObjectFactory(TDBObjectFactory* factory) {
  // A null factory gives an empty kind and no connection, which detaches the window.
  SetConnection(factory ? factory->GetDBType() : std::string(), factory ? factory->GetConnection() : nullptr);
}

// Only the first bracketed name of a "select * from [" text is looked at. "select * from [orders]"
// becomes "select * from orders" when the helper calls "orders" a plain name; "[order details]"
// keeps its brackets.
void TSqlForm::SetSqlText(const QString& sql) {
  QString text = sql;
  // The brackets of a plain name go; a name with blanks or other
  // characters, or a word of the dialect, keeps them, or the statement
  // would no longer run.
  if (text.startsWith(QStringLiteral("select * from ["))) {
    const int open = text.indexOf('[');
    const int close = text.indexOf(']', open);
    // The name runs from after the first "[" to the next "]"; with no "]" it is empty and the text
    // is left as it is.
    const std::string name = close > open ? ToStdString(text.mid(open + 1, close - open - 1)) : std::string();
    // With no dialect helper, a default TDBHelper decides.
    if (close > open && (helper_ ? helper_->IsPlainName(name) : TDBHelper().IsPlainName(name))) {
      // The "]" is removed first so the index of "[" is still right for the second removal.
      text.remove(close, 1);
      text.remove(open, 1);
    }
  }
  ui_->edtSql->setText(text);
}

QString TSqlForm::GetSqlText() const {
  // The editor can still report a selection once typing replaced it (Select
  // All, then a new statement typed): an empty selection is none.
  const QString selected = ui_->edtSql->hasSelectedText() ? ui_->edtSql->selectedText() : QString();
  // The selected text runs when there is any, else the whole editor text.
  return selected.isEmpty() ? ui_->edtSql->text() : selected;
}

QsciScintilla* TSqlForm::Editor() const { return ui_->edtSql; }
QTableView* TSqlForm::Grid() const { return ui_->SqlGrid; }
QPlainTextEdit* TSqlForm::Info() const { return ui_->memInfo; }
// isHidden reflects the panel's own state, so the answer holds even while the form itself is not
// shown.
bool TSqlForm::GridShown() const { return !ui_->pnlGrid->isHidden(); }

QString TSqlForm::StatusText() const {
  return status_->text();
}

void TSqlForm::keyPressEvent(QKeyEvent* event) {
  // Escape cancels a run first. With nothing running it discards a pending edit, and otherwise
  // falls through to the base handler.
  if (event->key() == Qt::Key_Escape && running_) {
    Cancel();
    return;
  }
  if (event->key() == Qt::Key_Escape && model_->PendingRow() >= 0) {
    CancelEdit();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TSqlForm::eventFilter(QObject* watched, QEvent* event) {
  // While a run is going, Escape pressed in this form or in any widget inside it cancels the run
  // and is consumed; widgets of other windows are ignored.
  if (running_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && (widget == this || isAncestorOf(widget))) {
      Cancel();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TSqlForm::closeEvent(QCloseEvent* event) {
  // A running window refuses to close, because the run still uses the connection and the form.
  if (running_) {
    // Said where the user looks: the window's status bar.
    status_->setStyleSheet(QStringLiteral("color: red;"));
    status_->setText(sqlwin::kCloseWhileRunning);
    event->ignore();
    return;
  }
  // Changes not yet written are written now; when that fails the window
  // stays open with the message.
  if (!Post()) {
    ShowGrid(false);
    event->ignore();
    return;
  }
  // The model lets go of the query before the query is closed.
  model_->Detach();
  qrySql_.Close();
  QWidget::closeEvent(event);
}

void TSqlForm::AddInfo(const QString& line, bool error) {
  // The text colour is set on the whole pane (red for an error, black otherwise) before the line
  // is appended.
  QPalette p = ui_->memInfo->palette();
  p.setColor(QPalette::Text, error ? Qt::red : Qt::black);
  ui_->memInfo->setPalette(p);
  ui_->memInfo->appendPlainText(line);
}

void TSqlForm::ShowGrid(bool grid) {
  // Exactly one of the grid part and the info pane is visible after each call.
  ui_->pnlGrid->setVisible(grid);
  ui_->pnlInfo->setVisible(!grid);
}

void TSqlForm::LoadFile(const QString& fileName) {
  try {
    // When reading or decoding throws, the editor keeps its text and the file is not added to the
    // recent list.
    ui_->edtSql->setText(ToQString(DecodeText(LoadTextFile(ToStdString(fileName)))));
    TRecentFileList(std::string(kAppRegKey) + "\\" + sqlwin::kMruKey).Add(ToStdString(fileName));
  } catch (const std::exception& e) {
    Dialogs().Message(this, ToQString(e.what()), TMessageKind::Error);
  }
}

bool TSqlForm::SaveFile(const QString& fileName) {
  // Returns false for an empty editor, or after showing a write error; true once the file is
  // written and listed as recent.
  if (ui_->edtSql->text().isEmpty()) return false;
  try {
    WriteTextFile(ToStdString(ui_->edtSql->text()), ToStdString(fileName));
    TRecentFileList(std::string(kAppRegKey) + "\\" + sqlwin::kMruKey).Add(ToStdString(fileName));
    return true;
  } catch (const std::exception& e) {
    Dialogs().Message(this, ToQString(e.what()), TMessageKind::Error);
    return false;
  }
}

void TSqlForm::SelectColumn(int column) {
  // Each selection is ignored with no open query and no rows. The mode and indices are kept
  // because SelectionText builds its text from them, not from the view's selection.
  if (!qrySql_.Active() && model_->rowCount() == 0) return;
  selectMode_ = TSelectMode::Column;
  selectedColumn_ = column;
  ui_->SqlGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
  ui_->SqlGrid->selectColumn(column);
}

void TSqlForm::SelectRow(int row) {
  if (!qrySql_.Active() && model_->rowCount() == 0) return;
  selectMode_ = TSelectMode::Row;
  selectedRow_ = row;
  ui_->SqlGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  ui_->SqlGrid->selectRow(row);
}

void TSqlForm::SelectCell(int column, int row) {
  if (!qrySql_.Active() && model_->rowCount() == 0) return;
  selectMode_ = TSelectMode::Cell;
  selectedColumn_ = column;
  selectedRow_ = row;
  ui_->SqlGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
  ui_->SqlGrid->setCurrentIndex(model_->index(row, column));
}

void TSqlForm::SelectAll() {
  if (!qrySql_.Active() && model_->rowCount() == 0) return;
  selectMode_ = TSelectMode::All;
  ui_->SqlGrid->selectAll();
}

QString TSqlForm::SelectionText() {
  // Returns empty when nothing was read and nothing more can be read. Column and All read every
  // row first, since the grid may hold only the first blocks.
  if (model_->rowCount() == 0 && !model_->canFetchMore()) return QString();
  if (selectMode_ == TSelectMode::Column || selectMode_ == TSelectMode::All) {
    pumpTimer_.start();
    model_->FetchAll([this] {
      Pump();
      return true;
    });
  }
  const int rows = model_->rowCount();
  const int columns = model_->columnCount();
  if (rows == 0) return QString();
  const QString crlf = QStringLiteral("\r\n");
  // Cells are copied as CellText gives them, without quoting, in tab-separated lines ending in
  // CRLF.
  auto cell = [this](int r, int c) { return ToQString(model_->CellText(r, c)); };
  QString out;
  switch (selectMode_) {
    case TSelectMode::None: return QString();
    case TSelectMode::Column:
      if (selectedColumn_ < 0 || selectedColumn_ >= columns) return QString();
      out = model_->FieldName(selectedColumn_) + crlf;
      for (int r = 0; r < rows; ++r)
        if (!model_->IsDeleted(r)) out += cell(r, selectedColumn_) + crlf;
      return out;
    case TSelectMode::Row:
      if (selectedRow_ < 0 || selectedRow_ >= rows) return QString();
      for (int c = 0; c < columns; ++c) out += (c ? QStringLiteral("\t") : QString()) + cell(selectedRow_, c);
      return out;
    case TSelectMode::Cell:
      if (selectedRow_ < 0 || selectedRow_ >= rows || selectedColumn_ < 0 || selectedColumn_ >= columns)
        return QString();
      return cell(selectedRow_, selectedColumn_);
    case TSelectMode::All:
      // For All with columns A and B and rows (1, x) and (2, y), this gives
      // "A\tB\r\n1\tx\r\n2\ty\r\n".
      for (int c = 0; c < columns; ++c) out += (c ? QStringLiteral("\t") : QString()) + model_->FieldName(c);
      out += crlf;
      for (int r = 0; r < rows; ++r) {
        if (model_->IsDeleted(r)) continue;
        for (int c = 0; c < columns; ++c) out += (c ? QStringLiteral("\t") : QString()) + cell(r, c);
        out += crlf;
      }
      return out;
  }
  // Reached only for a mode value outside the enum's cases.
  return out;
}

void TSqlForm::CopySelection() {
  // The busy cursor covers the row reading SelectionText may do; the clipboard is left alone when
  // the text is empty.
  QApplication::setOverrideCursor(Qt::BusyCursor);
  const QString text = SelectionText();
  QApplication::restoreOverrideCursor();
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

// Decides which columns of the shown result can be written, and sets the grid's edit keys and
// actions to match. An editable result needs both an empty readOnlyReason_ and a non-empty
// querySql_.
void TSqlForm::PrepareEditing() {
  readOnlyReason_.clear();
  std::vector<bool> columns(static_cast<size_t>(model_->columnCount()), false);
  if (!querySql_.empty() && connection_) {
    // The result editor is kept and reused while the connection stays the same, and a new one is
    // made after a switch.
    if (!editor_ || editorConnection_ != connection_) {
      editor_ = std::make_unique<TResultEditor>(connection_);
      editorConnection_ = connection_;
    }
    std::vector<std::string> names;
    std::vector<TFieldType> types;
    for (int c = 0; c < model_->columnCount(); ++c) {
      names.push_back(ToStdString(model_->FieldName(c)));
      types.push_back(model_->FieldType(c));
    }
    // Finding the table's key reads the dictionary: on the worker in a run
    // (the view reads no rows meanwhile: the first ones are read next).
    if (running_) {
      // The hold keeps the grid from reading rows while Analyse uses the connection on the worker.
      // THold's destructor lifts the hold even when Analyse throws.
      model_->SetHold(true);
      struct THold {
        TQueryGridModel* model;
        ~THold() { model->SetHold(false); }
      } hold{model_};
      RunDb([&] { editor_->Analyse(querySql_, names, types); });
    } else {
      editor_->Analyse(querySql_, names, types);
    }
    // Each column asks the editor for its own index; with a read-only result all stay false and
    // the reason becomes the grid's tooltip.
    if (editor_->Editable()) {
      for (int c = 0; c < model_->columnCount(); ++c) columns[static_cast<size_t>(c)] = editor_->ColumnEditable(c);
    } else {
      readOnlyReason_ = ToQString(editor_->Reason());
    }
  }
  const bool editable = readOnlyReason_.isEmpty() && !querySql_.empty();
  model_->SetEditableColumns(columns);
  // Editing starts on the edit key or any typed key; the double-click handler in Bind opens
  // editors separately.
  ui_->SqlGrid->setEditTriggers(editable ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                         : QAbstractItemView::NoEditTriggers);
  ui_->SqlGrid->setToolTip(readOnlyReason_);
  ui_->actPasteGrid->setEnabled(editable);
  ui_->actDeleteRow->setEnabled(editable);
  ui_->actInsertRow->setEnabled(editable);
  UpdateEditActions();
}

void TSqlForm::UpdateEditActions() {
  const bool pending = model_->PendingRow() >= 0;
  ui_->actPost->setEnabled(pending);
  ui_->actCancelEdit->setEnabled(pending);
}

void TSqlForm::CommitOpenEditor() {
  // The delegate's signals make the view write the editor's text into the model and close it, so
  // the value still being typed is part of the pending changes.
  QWidget* open = delegate_->OpenEditor();
  if (!open) return;
  emit delegate_->commitData(open);
  emit delegate_->closeEditor(open, QAbstractItemDelegate::NoHint);
}

bool TSqlForm::Post() {
  // Returns true when nothing is pending or the write succeeded. It returns false while running_
  // (the changes stay) or after a failed write (the changes are dropped).
  CommitOpenEditor();
  const int row = model_->PendingRow();
  if (row < 0) return true;
  // The connection is in use by a run or a read of rows: the changes stay
  // pending.
  if (running_) return false;
  // A new row that got no value is dropped; one with values is inserted.
  if (model_->IsNewRow(row) && model_->PendingChanges().empty()) {
    model_->DiscardPending();
    return true;
  }
  try {
    // With no result editor the read-only reason becomes the error, handled like a failed write.
    if (!editor_) throw Exception(ToStdString(readOnlyReason_));
    if (model_->IsNewRow(row)) {
      const auto stored = editor_->Insert(model_->PendingChanges());
      // The model takes the new row with what Insert returned; when that tests false, the status
      // bar says the row is shown as it was entered.
      model_->AcceptNewRow(stored);
      if (!stored) {
        status_->setStyleSheet(QString());
        status_->setText(sqlwin::kInsertedAsEntered);
      }
      return true;
    }
    // The row's stored values go with the changes so the editor can find the row as the table
    // holds it.
    editor_->Update(model_->StoredValues(row), model_->PendingChanges());
  } catch (const std::exception& e) {
    // The change is abandoned; the message stays in the window.
    const QString message = ToQString(e.what());
    AddInfo(message, true);
    AddInfo(QString(), true);
    status_->setStyleSheet(QStringLiteral("color: red;"));
    status_->setText(message);
    model_->DiscardPending();
    return false;
  }
  // The pending values become the row's stored values only after Update succeeded.
  model_->AcceptPending();
  return true;
}

void TSqlForm::CancelEdit() { model_->DiscardPending(); }

// A new row not yet inserted is dropped without asking. A stored row is deleted in the table after
// a confirmation, then marked deleted and hidden in the grid.
bool TSqlForm::DeleteCurrentRow() {
  const int row = ui_->SqlGrid->currentIndex().row();
  if (model_->IsNewRow(row) && !running_) {
    // Not in the table yet: the new row just goes.
    model_->DiscardPending();
    return true;
  }
  if (running_ || row < 0 || !editor_ || !ui_->actDeleteRow->isEnabled() || model_->IsDeleted(row)) return false;
  // Changes of another row are written first; this row's go with it.
  if (model_->PendingRow() >= 0 && model_->PendingRow() != row && !Post()) return false;
  if (!Dialogs().Confirm(this, sqlwin::kConfirmDeleteRow)) return false;
  // An editor still open on this row is closed before the row's stored values are read.
  CommitOpenEditor();
  try {
    editor_->Delete(model_->StoredValues(row));
  } catch (const std::exception& e) {
    const QString message = ToQString(e.what());
    AddInfo(message, true);
    AddInfo(QString(), true);
    status_->setStyleSheet(QStringLiteral("color: red;"));
    status_->setText(message);
    return false;
  }
  model_->MarkDeleted(row);
  // The row stays in the model, hidden; ApplyGridFilter and SelectionText keep skipping it by
  // IsDeleted.
  ui_->SqlGrid->setRowHidden(row, true);
  return true;
}

bool TSqlForm::InsertRow() {
  // Only one new row exists at a time, and only while nothing runs and the result is editable.
  if (running_ || !editor_ || !ui_->actInsertRow->isEnabled()) return false;
  if (model_->IsNewRow(model_->PendingRow())) {
    // One new row at a time: the one there takes the values.
    MoveTo(model_->PendingRow());
    return false;
  }
  if (model_->PendingRow() >= 0 && !Post()) return false;
  // The new row comes after the last row of the result.
  pumpTimer_.start();
  // All rows are read first so the new row lands after the last row of the result.
  model_->FetchAll([this] {
    Pump();
    return true;
  });
  const int row = model_->AddNewRow();
  if (row < 0) return false;
  int column = 0;
  while (column < model_->columnCount() && !model_->IsEditableColumn(column)) ++column;
  // The cursor starts in the first editable column, or in column 0 when none is editable.
  if (column >= model_->columnCount()) column = 0;
  // The new row is laid out before it is made current, for the same reason as in MoveTo.
  ui_->SqlGrid->doItemsLayout();
  const QModelIndex target = model_->index(row, column);
  ui_->SqlGrid->setCurrentIndex(target);
  ui_->SqlGrid->scrollTo(target);
  ui_->SqlGrid->setFocus();
  return true;
}

void TSqlForm::PasteToGrid() {
  const QModelIndex current = ui_->SqlGrid->currentIndex();
  // The whole clipboard text goes into the current cell through setData, so it becomes a pending
  // change like typing. A pending change of another row is written first, never during a run.
  if (!current.isValid() || !model_->IsEditableColumn(current.column())) return;
  if (model_->PendingRow() >= 0 && model_->PendingRow() != current.row() && (running_ || !Post())) return;
  model_->setData(current, QGuiApplication::clipboard()->text());
}

void TSqlForm::MoveTo(int row) {
  if (row < 0) return;
  while (row >= model_->rowCount() && model_->canFetchMore()) model_->fetchMore();
  if (row >= model_->rowCount()) return;
  // The current column is kept, or column 0 when there is no current cell.
  const int column = std::max(0, ui_->SqlGrid->currentIndex().column());
  // Rows read just now are laid out first: the view lays them out later on
  // its own, and a scroll before that stops at the end of the rows it knew.
  ui_->SqlGrid->doItemsLayout();
  const QModelIndex target = model_->index(row, column);
  ui_->SqlGrid->setCurrentIndex(target);
  ui_->SqlGrid->scrollTo(target);
}

void TSqlForm::FitColumnsToShownRows() {
  // The columns were sized from the first rows; the rows shown now (and
  // those around them) may be wider. A column never gets narrower here.
  QTableView* grid = ui_->SqlGrid;
  for (int c = 0; c < model_->columnCount(); ++c) {
    const int was = grid->columnWidth(c);
    grid->resizeColumnToContents(c);
    // Width is max(old, min(content, kSqlGridMaxColumnWidth)). A column 80 wide whose shown rows
    // need 120 becomes 120 when the cap allows it; one 200 wide needing 120 stays 200.
    grid->setColumnWidth(c, std::max(was, std::min(grid->columnWidth(c), kSqlGridMaxColumnWidth)));
  }
}

void TSqlForm::ViewCell(int row, int column) {
  // Blob cells go to the viewer as raw bytes, and other cells as text.
  if (model_->IsBlob(row, column)) {
    const std::string bytes = model_->CellBytes(row, column);
    viewer_->SetBytes(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  } else {
    viewer_->SetText(ToQString(model_->CellText(row, column)));
  }
  viewer_->show();
  viewer_->raise();
}

void TSqlForm::SetGridFilter(const QString& text) {
  // The same text is a no-op. Going from empty to empty doesn't reapply, while any other change
  // reapplies from row 0.
  if (text == filter_) return;
  const bool was = !filter_.isEmpty();
  filter_ = text;
  if (was || !filter_.isEmpty()) ApplyGridFilter(0);
}

bool TSqlForm::RowMatches(int row, const QString& needle) const {
  // Null and blob cells never match; any other cell matches when its text contains the needle,
  // ignoring case.
  if (model_->IsNewRow(row)) return true;  // the row being typed stays in view
  for (int c = 0; c < model_->columnCount(); ++c) {
    if (model_->IsNull(row, c) || model_->IsBlob(row, c)) continue;
    if (ToQString(model_->CellText(row, c)).contains(needle, Qt::CaseInsensitive)) return true;
  }
  return false;
}

void TSqlForm::ApplyGridFilter(int from) {
  QTableView* grid = ui_->SqlGrid;
  const int rows = model_->rowCount();
  // An empty filter shows every hidden row again, except rows deleted from the table.
  if (filter_.isEmpty()) {
    for (int r = from; r < rows; ++r)
      if (grid->isRowHidden(r) && !model_->IsDeleted(r)) grid->setRowHidden(r, false);
    return;
  }
  // With a filter, a row is hidden when deleted or when no cell contains the filter text. Filter
  // "ab" hides a row of ("x", NULL) and keeps ("cab", 1).
  for (int r = from; r < rows; ++r) grid->setRowHidden(r, model_->IsDeleted(r) || !RowMatches(r, filter_));
}

int TSqlForm::VisibleRowCount() const {
  int shown = 0;
  // Counts only rows read so far that are not hidden by the filter or a deletion.
  for (int r = 0; r < model_->rowCount(); ++r)
    if (!ui_->SqlGrid->isRowHidden(r)) ++shown;
  return shown;
}

void TSqlForm::ExportResult() {
  if (running_) return;
  // A query that is open and known is needed. Pending changes are written first, and a failed
  // write shows the message and stops the export.
  if (querySql_.empty() || !qrySql_.Active()) {
    Dialogs().Message(this, sqlwin::kCannotExport, TMessageKind::Information);
    return;
  }
  if (!Post()) {
    ShowGrid(false);
    return;
  }
  int64_t total = -1;
  // The count is asked only when counting is on for this window and the query counts records; -1
  // passes "unknown" to the dialog.
  if (countRecords_ && qrySql_.QueryRecCount) {
    try {
      total = qrySql_.RecordCount();
    } catch (const std::exception&) {
      total = -1;  // the count was shown (or refused) when the query ran
    }
  }
  // The grid reads no rows and nothing runs while the export uses the
  // connection.
  model_->SetHold(true);
  // While exporting_ is set, LoadCompletions leaves the connection alone. THold lifts the hold and
  // the flag when the dialog ends, even by an exception.
  exporting_ = true;
  struct THold {
    TSqlForm* form;
    ~THold() {
      form->model_->SetHold(false);
      form->exporting_ = false;
    }
  } hold{this};
  // The dialog exports shownSql_ over the window's own connection.
  TExportResultDlg dialog(connection_, helper_.get(), shownSql_, total, this);
  dialog.exec();
}

void TSqlForm::AddToHistory(const QString& sql) {
  // Without a connection there is no history, and nothing is saved.
  if (!history_) return;
  try {
    history_->Add(sql.trimmed());
  } catch (const std::exception& e) {
    // The run goes on; the log says why the history missed it.
    GlobalLogger().Error(sqlwin::kHistoryNotSaved + std::string(e.what()));
  }
}

void TSqlForm::ShowHistory() {
  if (!history_) return;
  // The history is read again before each showing, so entries made since the last load appear.
  history_->Load();
  TQueryHistoryDlg dialog(*history_, this);
  // A picked entry replaces the whole editor text.
  if (dialog.exec() == QDialog::Accepted && !dialog.Picked().isEmpty()) ui_->edtSql->setText(dialog.Picked());
}

// The load is marked done before it starts, so a failure is not retried on every key. Only
// ReloadCompletions or SetConnection clears the mark.
void TSqlForm::LoadCompletions() {
  if (completionsLoaded_ || running_ || exporting_ || !connection_ || !connection_->Connected()) return;
  completionsLoaded_ = true;
  QStringList words;
  // The lexer's first keyword set, upper-cased, is always offered, even when the dictionary can't
  // be read.
  const QString keywords = QString::fromLatin1(ui_->edtSql->lexer()->keywords(1));
  for (const QString& k : keywords.split(QLatin1Char(' '), Qt::SkipEmptyParts)) words << k.toUpper();
  try {
    std::unique_ptr<TDBDictionary> dictionary = NewDBDictionaryFor(connection_);
    const std::string schema = dictionary->GetCurrentSchema();
    std::vector<std::string> tables = dictionary->GetTables(schema);
    for (std::string& v : dictionary->GetViews(schema)) tables.push_back(std::move(v));
    QSet<QString> columns;
    QHash<QString, QStringList> byTable;
    int read = 0;
    for (const std::string& table : tables) {
      const QString name = ToQString(table);
      words << name;
      // Every table and view name is offered, but columns are read only for the first 500. The
      // 501st table (read == 500) gets its name only.
      if (read++ >= kMaxCompletionTables) continue;
      const TNameValueList fields = dictionary->GetDBFieldTypes(schema, table);
      for (int i = 0; i < fields.Count(); ++i) {
        const QString column = ToQString(fields.Name(i));
        // Each column is offered both alone and as "table.column", and TSqlApis also gets it under
        // the table's lower-case name.
        words << name + QStringLiteral(".") + column;
        columns.insert(column);
        byTable[name.toLower()] << column;
      }
    }
    for (const QString& c : columns) words << c;
    // apis_ was made as a TSqlApis in Bind, which makes this cast valid.
    static_cast<TSqlApis*>(apis_)->SetColumns(std::move(byTable));
  } catch (const std::exception& e) {
    // Completion then offers the SQL words alone.
    GlobalLogger().Error(sqlwin::kNoCompletionNames + std::string(e.what()));
  }
  // A preparation still running is cancelled before the list it reads is cleared and refilled.
  WaitForCompletionList();
  apis_->clear();
  for (const QString& w : words) apis_->add(w);
  preparing_ = true;
  // Preparation runs on the editor's thread; preparing_ stays set until one of the signals
  // connected in Bind clears it.
  apis_->prepare();
}

void TSqlForm::ReloadCompletions() {
  // If nothing was loaded yet, the next typed character loads the names anyway.
  if (!completionsLoaded_) return;  // read when the user next types
  completionsLoaded_ = false;
  LoadCompletions();
}

QString TSqlForm::TableForAlias(const QString& alias) const {
  // The text is taken as UTF-8, so its byte offsets match the cursor position Scintilla reports in
  // UTF-8 mode.
  const QByteArray bytes = ui_->edtSql->text().toUtf8();
  const std::string_view text(bytes.constData(), static_cast<size_t>(bytes.size()));
  const long pos = ui_->edtSql->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  // A negative position is read as 0. Only the statement under the cursor is searched, so an alias
  // means what it means in the query being typed.
  const auto [first, last] = sqltext::StatementAt(text, static_cast<size_t>(std::max(0L, pos)), StatementRule());
  return ToQString(sqltext::TableForAlias(text.substr(first, last - first), ToStdString(alias)));
}

void TSqlForm::WaitForCompletionList() {
  // The list is prepared on a thread of the editor's: stopped (and waited
  // for) before the window goes or another list is made.
  if (!preparing_) return;
  // Cancelling here means clear() and the destructor never meet a list still being prepared.
  apis_->cancelPreparation();
  preparing_ = false;
}

}  // namespace qm
