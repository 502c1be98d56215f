#include "ui/SqlWindow.h"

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

constexpr int kMaxColumnWidth = 200;
// Columns of at most this many tables are offered for completion.
constexpr int kMaxCompletionTables = 500;

bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The macros of a text: "&name" outside quotes and comments, not part of
// "&&" (substitution references are the parser's). Distinct, in order.
std::vector<std::string> FindMacros(const std::string& text, std::vector<std::pair<size_t, size_t>>* spans = nullptr) {
  std::vector<std::string> names;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      const size_t end = text.find(c, i + 1);
      if (end == std::string::npos) break;
      i = end;
    } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
      i = text.find('\n', i);
      if (i == std::string::npos) break;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      i = text.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
    } else if (c == '&') {
      if (i + 1 < n && text[i + 1] == '&') {
        ++i;
        while (i + 1 < n && IsIdentChar(text[i + 1])) ++i;
        continue;
      }
      size_t j = i + 1;
      while (j < n && IsIdentChar(text[j])) ++j;
      if (j == i + 1 || (text[i + 1] >= '0' && text[i + 1] <= '9')) continue;
      std::string name = text.substr(i + 1, j - i - 1);
      if (spans) spans->emplace_back(i, j - i);
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
      i = j - 1;
    }
  }
  return names;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A green plus (where the desktop's icon theme has no "list-add").
QIcon PlusIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x2e, 0x8b, 0x57));
  painter.drawRect(6, 2, 4, 12);
  painter.drawRect(2, 6, 12, 4);
  return QIcon(pixmap);
}

QString Seconds(qint64 ms) { return QLocale().toString(static_cast<double>(ms) / 1000.0, 'g', 15); }

}  // namespace

// The grid's cell editor, remembered while it is open so that Post, a run
// or closing the window can take its text first.
class TSqlForm::TGridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    open_ = editor;
    return editor;
  }
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    if (open_ == editor) open_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
  }
  QWidget* OpenEditor() const { return open_; }

 private:
  mutable QPointer<QWidget> open_;
};

namespace {

// Raised by the window itself to end a script the user cancelled.
class ECancelled : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace

// While a run lasts the connection calls back as SQLite works: pending
// events run, and a Cancel interrupts the statement. A connection that
// cannot call back (Oracle) has the run's database calls made on a worker
// instead (RunDb).
class TSqlForm::TRunGuard {
 public:
  explicit TRunGuard(TSqlForm& form) : form_(form) {
    form_.running_ = true;
    form_.cancel_ = false;
    form_.ui_->actRunSql->setEnabled(false);
    form_.ui_->actCancel->setEnabled(true);
    form_.pumpTimer_.start();
    // Esc goes to the focused part (the editor takes it for itself).
    qApp->installEventFilter(&form_);
    form_.dbOnWorker_ = form_.connection_ && !form_.connection_->SetProgressHandler([this] {
      form_.Pump();
      return form_.cancel_;
    });
  }
  ~TRunGuard() {
    qApp->removeEventFilter(&form_);
    if (form_.connection_) form_.connection_->SetProgressHandler({});
    form_.dbOnWorker_ = false;
    form_.running_ = false;
    form_.ui_->actRunSql->setEnabled(true);
    form_.ui_->actCancel->setEnabled(false);
    emit form_.Idle();
  }

 private:
  TSqlForm& form_;
};

TSqlForm::TSqlForm(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TSqlForm>()), viewer_(std::make_unique<TTextViewerForm>(this)) {
  ui_->setupUi(this);
  Bind();
}

TSqlForm::~TSqlForm() {
  WaitForCompletionList();
  fetchGuard_.reset();
  ui_->SqlGrid->setModel(nullptr);
  qrySql_.Close();
}

void TSqlForm::Bind() {
  QsciScintilla* editor = ui_->edtSql;
  editor->setUtf8(true);
  // The window's focus is the editor's: a new window takes typing there
  // (its sub-window gives the focus to the window's focus widget when it
  // has one, else to the first tool button).
  setFocusProxy(editor);
  editor->setFocus();
  auto* lexer = new QsciLexerSQL(editor);
  editor->setLexer(lexer);
  editor->setMarginWidth(0, QStringLiteral("00000"));
  editor->setMarginLineNumbers(0, true);

  ui_->actRunSql->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
  for (QAction* a : {ui_->actClear, ui_->actRunSql, ui_->actCancel}) {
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
  ui_->Splitter1->setStretchFactor(0, 2);
  ui_->Splitter1->setStretchFactor(1, 3);

  model_ = new TQueryGridModel(this);
  ui_->SqlGrid->setModel(model_);
  delegate_ = new TGridDelegate(ui_->SqlGrid);
  ui_->SqlGrid->setItemDelegate(delegate_);
  ui_->SqlGrid->verticalHeader()->setDefaultSectionSize(ui_->SqlGrid->fontMetrics().height() + 6);
  ui_->SqlGrid->addActions({ui_->actFont, ui_->actCopyGrid, ui_->actPasteGrid, ui_->actInsertRow, ui_->actDeleteRow});
  for (QAction* a : {ui_->actInsertRow, ui_->actDeleteRow}) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  ui_->actFirst->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
  ui_->actPrior->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
  ui_->actNext->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
  ui_->actLast->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
  ui_->actPost->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  ui_->actCancelEdit->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  ui_->actInsertRow->setIcon(QIcon::fromTheme(QStringLiteral("list-add"), PlusIcon()));
  ui_->actDeleteRow->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  ui_->dbnvgr1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // The bar keeps its height when the result part is made small.
  ui_->dbnvgr1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  ui_->dbnvgr1->setMinimumHeight(ui_->dbnvgr1->sizeHint().height());
  ui_->dbnvgr1->addActions({ui_->actFirst, ui_->actPrior, ui_->actNext, ui_->actLast, ui_->actPost,
                            ui_->actCancelEdit, ui_->actInsertRow, ui_->actDeleteRow});
  ui_->dbnvgr1->addSeparator();
  ui_->dbnvgr1->addActions({ui_->actCopyGrid, ui_->actFont, ui_->actExport});
  for (QAction* a : {ui_->actCopyGrid, ui_->actFont, ui_->actExport}) {
    if (QWidget* b = ui_->dbnvgr1->widgetForAction(a))
      if (auto* button = qobject_cast<QToolButton*>(b)) button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  ui_->actPasteGrid->setEnabled(false);
  status_ = new QLabel(ui_->SqlStatusBar);
  ui_->SqlStatusBar->addWidget(status_, 1);
  ui_->pnlGrid->setVisible(false);
  ui_->edtGridFilter->setPlaceholderText(sqlwin::kFilterHint);

  // The editor: completion, the statement under the cursor, the history.
  editor->setAutoCompletionSource(QsciScintilla::AcsAll);
  editor->setAutoCompletionThreshold(2);
  editor->setAutoCompletionCaseSensitivity(false);
  editor->setAutoCompletionWordSeparators({QStringLiteral(".")});
  apis_ = new QsciAPIs(lexer);
  for (auto signal : {&QsciAPIs::apiPreparationFinished, &QsciAPIs::apiPreparationCancelled})
    connect(apis_, signal, this, [this] { preparing_ = false; });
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

  connect(ui_->actRunSql, &QAction::triggered, this, &TSqlForm::Run);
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
    if (ui_->edtSql->text().isEmpty()) return;
    QString file = Dialogs().SaveFile(this, sqlwin::kHintSave, sqlwin::kSqlFilter, QString());
    if (file.isEmpty()) return;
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
    pumpTimer_.start();
    model_->FetchAll([this] {
      Pump();
      return true;
    });
    MoveTo(model_->rowCount() - 1);
    FitColumnsToShownRows();
  });
  connect(model_, &TQueryGridModel::PendingChanged, this, [this] { UpdateEditActions(); });
  // The changes of a row are written when another row becomes current.
  connect(ui_->SqlGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            // Not while the grid reads rows: the connection is busy then and
            // the changes wait for the next row change, Post or Run.
            const int pending = model_->PendingRow();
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
    const bool again = sortColumn_ == c && ui_->SqlGrid->horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder;
    SortByColumn(c, again ? Qt::DescendingOrder : Qt::AscendingOrder);
  });
  grid->horizontalHeader()->setContextMenuPolicy(Qt::ActionsContextMenu);
  grid->horizontalHeader()->addActions({ui_->actSortAsc, ui_->actSortDesc, ui_->actSortNone});
  auto headerColumn = [this] {
    QHeaderView* h = ui_->SqlGrid->horizontalHeader();
    const int c = h->logicalIndexAt(h->mapFromGlobal(QCursor::pos()));
    return c >= 0 ? c : ui_->SqlGrid->currentIndex().column();
  };
  connect(ui_->actSortAsc, &QAction::triggered, this, [this, headerColumn] { SortByColumn(headerColumn()); });
  connect(ui_->actSortDesc, &QAction::triggered, this,
          [this, headerColumn] { SortByColumn(headerColumn(), Qt::DescendingOrder); });
  connect(ui_->actSortNone, &QAction::triggered, this, [this] { SortByColumn(-1); });
  connect(ui_->actExport, &QAction::triggered, this, &TSqlForm::ExportResult);
  // The quick filter: rows read so far, and each block as it is read.
  auto* filterTimer = new QTimer(this);
  filterTimer->setSingleShot(true);
  filterTimer->setInterval(150);
  connect(ui_->edtGridFilter, &QLineEdit::textChanged, filterTimer, qOverload<>(&QTimer::start));
  connect(filterTimer, &QTimer::timeout, this, [this] { SetGridFilter(ui_->edtGridFilter->text()); });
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
  if (auto* corner = grid->findChild<QAbstractButton*>())
    connect(corner, &QAbstractButton::clicked, this, [this] { SelectAll(); });
  // Reading rows as the grid is scrolled keeps the window alive like a run
  // (and can be cancelled); inside a run the run's guard does that.
  model_->OnFetchStart = [this] {
    if (!running_) fetchGuard_ = std::make_unique<TRunGuard>(*this);
  };
  model_->OnFetchEnd = [this] { fetchGuard_.reset(); };
  model_->RunRead = [this](const std::function<void()>& read) { RunDb(read); };
  connect(model_, &TQueryGridModel::FetchFailed, this, [this](const QString& message) {
    AddInfo(message, true);
    AddInfo(QString(), true);
    ShowGrid(false);
  });
}

void TSqlForm::SetConnection(const std::string& kind, TUniConnection* connection) {
  qrySql_.Close();
  model_->Detach();
  kind_ = kind;
  connection_ = connection;
  qrySql_.SetConnection(connection);
  // Rows as the engine holds them: fixed-width texts keep their blanks.
  qrySql_.TrimFixedChar = false;
  qrySql_.SpecificOptions.SetValue("FetchAll", "False");
  helper_.reset();
  history_.reset();
  completionsLoaded_ = false;
  if (connection) {
    const QString key = ToQString(kind + "|" + MakeConnectionKey(connection->Username, connection->Server,
                                                                  connection->Port, connection->Database));
    history_ = std::make_unique<TQueryHistory>(key);
  }
  try {
    if (connection && connection->Kind()) helper_ = NewDBHelperFor(connection);
  } catch (const std::exception& e) {
    // Not fatal: names are quoted and rows counted the generic way.
    GlobalLogger().Error(sqlwin::kNoHelperFor + kind + sqlwin::kNoHelperFor2 + e.what());
  }
}

void TSqlForm::SetObjectFactory(TDBObjectFactory* factory) {
  SetConnection(factory ? factory->GetDBType() : std::string(), factory ? factory->GetConnection() : nullptr);
}

void TSqlForm::SetSqlText(const QString& sql) {
  QString text = sql;
  // The brackets of a plain name go; a name with blanks or other
  // characters, or a word of the dialect, keeps them, or the statement
  // would no longer run.
  if (text.startsWith(QStringLiteral("select * from ["))) {
    const int open = text.indexOf('[');
    const int close = text.indexOf(']', open);
    const std::string name = close > open ? ToStdString(text.mid(open + 1, close - open - 1)) : std::string();
    if (close > open && (helper_ ? helper_->IsPlainName(name) : TDBHelper().IsPlainName(name))) {
      text.remove(close, 1);
      text.remove(open, 1);
    }
  }
  ui_->edtSql->setText(text);
}

QString TSqlForm::GetSqlText() const {
  return ui_->edtSql->hasSelectedText() ? ui_->edtSql->selectedText() : ui_->edtSql->text();
}

QsciScintilla* TSqlForm::Editor() const { return ui_->edtSql; }
QTableView* TSqlForm::Grid() const { return ui_->SqlGrid; }
QPlainTextEdit* TSqlForm::Info() const { return ui_->memInfo; }
bool TSqlForm::GridShown() const { return !ui_->pnlGrid->isHidden(); }

QString TSqlForm::StatusText() const {
  return status_->text();
}

void TSqlForm::Pump(bool now) {
  if (!now && pumpTimer_.isValid() && pumpTimer_.elapsed() < pumpMs_) return;
  QCoreApplication::processEvents();
  pumpTimer_.restart();
}

void TSqlForm::Cancel() {
  if (!running_) return;
  cancel_ = true;
  // A call on the worker is stopped by the connection (it fails with the
  // engine's message); SQLite stops at its next call back (an interrupt
  // there could also hit a later statement).
  if (connection_ && dbOnWorker_) connection_->Interrupt();
}

void TSqlForm::RunDb(const std::function<void()>& work) {
  if (!dbOnWorker_) {
    work();
    return;
  }
  // Only this window takes input meanwhile: nothing else may start work on
  // the connection the worker uses. Should the program quit meanwhile, the
  // call is interrupted and waited for.
  TInputFence fence(this);
  RunKeepingWindowAlive(work, [this] {
    if (connection_) connection_->Interrupt();
  });
}

void TSqlForm::keyPressEvent(QKeyEvent* event) {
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
  model_->Detach();
  qrySql_.Close();
  QWidget::closeEvent(event);
}

void TSqlForm::AddInfo(const QString& line, bool error) {
  QPalette p = ui_->memInfo->palette();
  p.setColor(QPalette::Text, error ? Qt::red : Qt::black);
  ui_->memInfo->setPalette(p);
  ui_->memInfo->appendPlainText(line);
}

void TSqlForm::ShowGrid(bool grid) {
  ui_->pnlGrid->setVisible(grid);
  ui_->pnlInfo->setVisible(!grid);
}

void TSqlForm::Run() {
  if (running_) return;
  // Edits of the shown result are written before it goes; a refused one
  // stays listed instead of the run.
  if (!Post()) {
    ShowGrid(false);
    return;
  }
  AddToHistory(GetSqlText());
  ui_->edtSql->cancelList();  // an open completion list goes
  schemaChanged_ = false;
  TRunGuard guard(*this);
  totalAffected_ = 0;
  elapsedMs_ = 0;
  runTimer_.start();
  status_->clear();
  ui_->memInfo->clear();
  AddInfo(sqlwin::kExecuting, false);
  const std::string sql = ToStdString(GetSqlText());
  countRecords_ = true;
  if (helper_ && connection_) {
    try {
      countRecords_ = helper_->IsQuerySupported(*connection_, sql);
    } catch (const std::exception&) {
      // A query the dialect cannot count still runs, without its count.
      countRecords_ = false;
    }
  }
  RunSql();
  // The "Executing..." line goes.
  QString info = ui_->memInfo->toPlainText();
  const int nl = info.indexOf('\n');
  info = nl < 0 ? QString() : info.mid(nl + 1);
  ui_->memInfo->setPlainText(info);
  if (qrySql_.Active()) {
    ShowResult();
  } else {
    elapsedMs_ = runTimer_.elapsed();
    ShowGrid(false);
    ui_->memInfo->appendPlainText(QString::number(totalAffected_) + sqlwin::kAffectedSuffix);
    ui_->memInfo->appendPlainText(Seconds(elapsedMs_) + sqlwin::kSecondsLineSuffix);
  }
  // Told once the run has let go of the connection.
  if (schemaChanged_) QTimer::singleShot(0, this, [this] { emit SchemaChanged(); });
  emit RunFinished();
}

void TSqlForm::ShowResult() {
  QString status;
  if (countRecords_ && qrySql_.QueryRecCount) {
    try {
      status = QString::number(qrySql_.RecordCount()) + sqlwin::kRecordsSuffix;
    } catch (const std::exception& e) {
      AddInfo(ToQString(e.what()), true);
    }
  }
  elapsedMs_ = runTimer_.elapsed();
  model_->Attach(&qrySql_);
  PrepareEditing();
  // The first rows at once; the view asks for more as it is scrolled.
  model_->fetchMore();
  ShowGrid(true);
  QTableView* grid = ui_->SqlGrid;
  grid->resizeColumnsToContents();
  for (int c = 0; c < model_->columnCount(); ++c)
    if (grid->columnWidth(c) > kMaxColumnWidth) grid->setColumnWidth(c, kMaxColumnWidth);
  status += Seconds(elapsedMs_) + sqlwin::kSecondsSuffix;
  status_->setStyleSheet(QString());
  status_->setText(status);
}

std::string TSqlForm::ApplyDefinedValues(const std::string& text) {
  std::vector<std::string> lines = SplitLines(text);
  TDefinedValuesParser parser(lines);
  parser.InputQuery = DefinedValuesPrompt(this);
  parser.ParseDefines();
  parser.ReplaceDefinedValues();
  // The definitions stay in the editor but are not SQL: a line that starts
  // with DEFINE is not sent to the database.
  std::string out;
  bool first = true;
  for (const std::string& line : lines) {
    const std::string t = Trimmed(line);
    if (StartsWith(t, "DEFINE") && (t.size() == 6 || static_cast<unsigned char>(t[6]) <= ' ')) continue;
    if (!first) out.push_back('\n');
    out += line;
    first = false;
  }
  std::vector<std::pair<size_t, size_t>> spans;
  const std::vector<std::string> macros = FindMacros(out, &spans);
  if (macros.empty()) return out;
  std::vector<std::string> values;
  for (const std::string& name : macros) values.push_back(parser.AskValue(name));
  std::string replaced;
  size_t at = 0;
  for (const auto& [pos, len] : spans) {
    replaced.append(out, at, pos - at);
    const std::string name = out.substr(pos + 1, len - 1);
    replaced += values[static_cast<size_t>(std::find(macros.begin(), macros.end(), name) - macros.begin())];
    at = pos + len;
  }
  replaced.append(out, at, std::string::npos);
  return replaced;
}

void TSqlForm::RunSql() {
  std::string text = ToStdString(GetSqlText());
  GlobalLogger().Debug(text);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  struct TCursor {
    ~TCursor() { QApplication::restoreOverrideCursor(); }
  } cursor;
  model_->Detach();
  qrySql_.Close();
  querySql_.clear();
  shownSql_.clear();
  sortColumn_ = -1;
  ui_->SqlGrid->horizontalHeader()->setSortIndicatorShown(false);
  ShowGrid(false);
  try {
    text = ApplyDefinedValues(text);
  } catch (const std::exception& e) {
    AddInfo(ToQString(e.what()), true);
    AddInfo(QString(), true);
    return;
  }
  const std::string head = Lower(Trimmed(text));
  if (StartsWith(head, "select") || StartsWith(head, "pragma"))
    RunQuery(text);
  else
    RunScript(text);
}

void TSqlForm::RunScript(const std::string& text) {
  TUniScript script(connection_);
  script.SQL = text;
  script.DataSet = &qrySql_;
  // The handlers touch the window: from a worker (RunDb) they run on the
  // window thread while the worker waits.
  script.OnError = [this](const Exception& e, std::string_view, TErrorAction& action) {
    RunOnWindowThread([&] {
      AddInfo(ToQString(e.Message()), true);
      AddInfo(QString(), true);
    });
    action = eaAbort;
  };
  script.OnStatement = [this](std::string_view statement, int64_t rows) {
    RunOnWindowThread([&] {
      if (!schemaChanged_) {
        const std::string head = Lower(Trimmed(std::string(statement.substr(0, 64))));
        schemaChanged_ = StartsWith(head, "create") || StartsWith(head, "drop") || StartsWith(head, "alter");
      }
      const int64_t before = totalAffected_;
      totalAffected_ += rows;
      if (totalAffected_ / 1000 != before / 1000) {
        ui_->memInfo->setPlainText(sqlwin::kExecutingPrefix + QString::number(totalAffected_) +
                                   sqlwin::kAffectedSuffix);
        Pump(true);
      } else {
        Pump();
      }
      if (cancel_) throw ECancelled("interrupted");
    });
  };
  // A script's last statement that returns rows is opened on the grid's
  // query without counting (its text is not a query of its own).
  qrySql_.QueryRecCount = false;
  countRecords_ = false;
  try {
    RunDb([&] { script.Execute(); });
  } catch (const std::exception& e) {
    AddInfo(ToQString(e.what()), true);
    AddInfo(QString(), true);
  }
}

void TSqlForm::RunQuery(const std::string& text) {
  const std::string lower = Lower(Trimmed(text));
  if (StartsWith(lower, "pragma") || lower.find(" pivot") != std::string::npos) countRecords_ = false;
  qrySql_.SetConnection(connection_);
  qrySql_.SetSQL(text);
  qrySql_.QueryRecCount = countRecords_;
  auto open = [this] {
    qrySql_.Open();
    // Counting belongs to opening: its failure decides as the open's does.
    if (qrySql_.QueryRecCount) qrySql_.RecordCount();
  };
  try {
    try {
      RunDb(open);
    } catch (const std::exception& e) {
      if (Trimmed(e.what()) != sqlwin::kInvalidExpression) throw;
      RunDb(open);
    }
    querySql_ = text;
    shownSql_ = text;
  } catch (const std::exception& e) {
    const std::string message = Trimmed(e.what());
    qrySql_.Close();
    if (countRecords_ && (StartsWith(message, sqlwin::kCountFailPrefix1) ||
                          StartsWith(message, sqlwin::kCountFailPrefix2))) {
      countRecords_ = false;
      RunSql();
      return;
    }
    AddInfo(ToQString(e.what()), true);
    ShowGrid(false);
  }
}

QString TSqlForm::RunModal() {
  setParent(nullptr, Qt::Dialog);
  setWindowModality(Qt::ApplicationModal);
  adjustSize();
  // Room for a result and every tool of the navigator bar (none hidden
  // behind its overflow button), within the screen.
  QSize size = this->size().expandedTo(QSize(kModalWidth, kModalHeight));
  size.setWidth(std::max(size.width(), ui_->dbnvgr1->sizeHint().width() + ui_->pnlTools->sizeHint().width() + 40));
  resize(size);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    resize(std::min(width(), area.width()), std::min(height(), area.height()));
    move(area.center() - rect().center());
  }
  show();
  Run();
  QEventLoop loop;
  connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
  struct TWatch : QObject {
    QEventLoop* loop;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Hide) loop->quit();
      return false;
    }
  } watch;
  watch.loop = &loop;
  installEventFilter(&watch);
  if (isVisible()) loop.exec();
  removeEventFilter(&watch);
  return GetSqlText();
}

void TSqlForm::LoadFile(const QString& fileName) {
  try {
    ui_->edtSql->setText(ToQString(DecodeText(LoadTextFile(ToStdString(fileName)))));
    TRecentFileList(std::string(kAppRegKey) + "\\" + sqlwin::kMruKey).Add(ToStdString(fileName));
  } catch (const std::exception& e) {
    Dialogs().Message(this, ToQString(e.what()), TMessageKind::Error);
  }
}

bool TSqlForm::SaveFile(const QString& fileName) {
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
      for (int c = 0; c < columns; ++c) out += (c ? QStringLiteral("\t") : QString()) + model_->FieldName(c);
      out += crlf;
      for (int r = 0; r < rows; ++r) {
        if (model_->IsDeleted(r)) continue;
        for (int c = 0; c < columns; ++c) out += (c ? QStringLiteral("\t") : QString()) + cell(r, c);
        out += crlf;
      }
      return out;
  }
  return out;
}

void TSqlForm::CopySelection() {
  QApplication::setOverrideCursor(Qt::BusyCursor);
  const QString text = SelectionText();
  QApplication::restoreOverrideCursor();
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void TSqlForm::PrepareEditing() {
  readOnlyReason_.clear();
  std::vector<bool> columns(static_cast<size_t>(model_->columnCount()), false);
  if (!querySql_.empty() && connection_) {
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
    editor_->Analyse(querySql_, names, types);
    if (editor_->Editable()) {
      for (int c = 0; c < model_->columnCount(); ++c) columns[static_cast<size_t>(c)] = editor_->ColumnEditable(c);
    } else {
      readOnlyReason_ = ToQString(editor_->Reason());
    }
  }
  const bool editable = readOnlyReason_.isEmpty() && !querySql_.empty();
  model_->SetEditableColumns(columns);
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
  QWidget* open = delegate_->OpenEditor();
  if (!open) return;
  emit delegate_->commitData(open);
  emit delegate_->closeEditor(open, QAbstractItemDelegate::NoHint);
}

bool TSqlForm::Post() {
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
    if (!editor_) throw Exception(ToStdString(readOnlyReason_));
    if (model_->IsNewRow(row)) {
      const auto stored = editor_->Insert(model_->PendingChanges());
      model_->AcceptNewRow(stored);
      if (!stored) {
        status_->setStyleSheet(QString());
        status_->setText(sqlwin::kInsertedAsEntered);
      }
      return true;
    }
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
  model_->AcceptPending();
  return true;
}

void TSqlForm::CancelEdit() { model_->DiscardPending(); }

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
  ui_->SqlGrid->setRowHidden(row, true);
  return true;
}

bool TSqlForm::InsertRow() {
  if (running_ || !editor_ || !ui_->actInsertRow->isEnabled()) return false;
  if (model_->IsNewRow(model_->PendingRow())) {
    // One new row at a time: the one there takes the values.
    MoveTo(model_->PendingRow());
    return false;
  }
  if (model_->PendingRow() >= 0 && !Post()) return false;
  // The new row comes after the last row of the result.
  pumpTimer_.start();
  model_->FetchAll([this] {
    Pump();
    return true;
  });
  const int row = model_->AddNewRow();
  if (row < 0) return false;
  int column = 0;
  while (column < model_->columnCount() && !model_->IsEditableColumn(column)) ++column;
  if (column >= model_->columnCount()) column = 0;
  ui_->SqlGrid->doItemsLayout();
  const QModelIndex target = model_->index(row, column);
  ui_->SqlGrid->setCurrentIndex(target);
  ui_->SqlGrid->scrollTo(target);
  ui_->SqlGrid->setFocus();
  return true;
}

void TSqlForm::PasteToGrid() {
  const QModelIndex current = ui_->SqlGrid->currentIndex();
  if (!current.isValid() || !model_->IsEditableColumn(current.column())) return;
  if (model_->PendingRow() >= 0 && model_->PendingRow() != current.row() && (running_ || !Post())) return;
  model_->setData(current, QGuiApplication::clipboard()->text());
}

void TSqlForm::MoveTo(int row) {
  if (row < 0) return;
  while (row >= model_->rowCount() && model_->canFetchMore()) model_->fetchMore();
  if (row >= model_->rowCount()) return;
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
    grid->setColumnWidth(c, std::max(was, std::min(grid->columnWidth(c), kMaxColumnWidth)));
  }
}

void TSqlForm::ViewCell(int row, int column) {
  if (model_->IsBlob(row, column)) {
    const std::string bytes = model_->CellBytes(row, column);
    viewer_->SetBytes(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  } else {
    viewer_->SetText(ToQString(model_->CellText(row, column)));
  }
  viewer_->show();
  viewer_->raise();
}

void TSqlForm::SortByColumn(int column, Qt::SortOrder order) {
  if (running_ || !qrySql_.Active() || column >= model_->columnCount()) return;
  const std::string original = querySql_;
  if (!StartsWith(Lower(Trimmed(original)), "select")) {
    status_->setStyleSheet(QStringLiteral("color: red;"));
    status_->setText(sqlwin::kCannotSort);
    return;
  }
  if (!Post()) {
    ShowGrid(false);
    return;
  }
  // The query as written becomes a subquery ordered by the column's
  // position: no name of the result reaches the statement.
  std::string body = Trimmed(original);
  while (!body.empty() && body.back() == ';') body = Trimmed(body.substr(0, body.size() - 1));
  const std::string sql =
      column < 0 ? body
                 : "select * from (\n" + body + "\n) order by " + std::to_string(column + 1) +
                       (order == Qt::DescendingOrder ? " desc" : "");
  const QString filter = filter_;
  {
    TRunGuard guard(*this);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    struct TCursor {
      ~TCursor() { QApplication::restoreOverrideCursor(); }
    } cursor;
    totalAffected_ = 0;
    runTimer_.start();
    status_->clear();
    ui_->memInfo->clear();
    model_->Detach();
    qrySql_.Close();
    querySql_.clear();
    RunQuery(sql);
    if (qrySql_.Active()) {
      // Editing goes by the query as written.
      querySql_ = original;
      ShowResult();
      sortColumn_ = column;
      QHeaderView* header = ui_->SqlGrid->horizontalHeader();
      header->setSortIndicatorShown(column >= 0);
      if (column >= 0) header->setSortIndicator(column, order);
    } else {
      ShowGrid(false);
    }
  }
  filter_ = filter;
  emit RunFinished();
}

void TSqlForm::SetGridFilter(const QString& text) {
  if (text == filter_) return;
  const bool was = !filter_.isEmpty();
  filter_ = text;
  if (was || !filter_.isEmpty()) ApplyGridFilter(0);
}

bool TSqlForm::RowMatches(int row, const QString& needle) const {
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
  if (filter_.isEmpty()) {
    for (int r = from; r < rows; ++r)
      if (grid->isRowHidden(r) && !model_->IsDeleted(r)) grid->setRowHidden(r, false);
    return;
  }
  for (int r = from; r < rows; ++r) grid->setRowHidden(r, model_->IsDeleted(r) || !RowMatches(r, filter_));
}

int TSqlForm::VisibleRowCount() const {
  int shown = 0;
  for (int r = 0; r < model_->rowCount(); ++r)
    if (!ui_->SqlGrid->isRowHidden(r)) ++shown;
  return shown;
}

void TSqlForm::ExportResult() {
  if (running_) return;
  if (querySql_.empty() || !qrySql_.Active()) {
    Dialogs().Message(this, sqlwin::kCannotExport, TMessageKind::Information);
    return;
  }
  if (!Post()) {
    ShowGrid(false);
    return;
  }
  int64_t total = -1;
  if (countRecords_ && qrySql_.QueryRecCount) {
    try {
      total = qrySql_.RecordCount();
    } catch (const std::exception&) {
      total = -1;  // the count was shown (or refused) when the query ran
    }
  }
  // The grid reads no rows while the export uses the connection.
  model_->SetHold(true);
  struct THold {
    TQueryGridModel* model;
    ~THold() { model->SetHold(false); }
  } hold{model_};
  TExportResultDlg dialog(connection_, helper_.get(), shownSql_, total, this);
  dialog.exec();
}

std::pair<size_t, size_t> TSqlForm::StatementAt(std::string_view text, size_t pos) {
  // The statements: [start, end) split at ";" outside quotes and comments.
  std::vector<std::pair<size_t, size_t>> parts;
  const size_t n = text.size();
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      const size_t end = text.find(c, i + 1);
      i = end == std::string_view::npos ? n : end;
    } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
      const size_t end = text.find('\n', i);
      i = end == std::string_view::npos ? n : end;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 1;
    } else if (c == ';') {
      parts.emplace_back(start, i);
      start = i + 1;
    }
  }
  parts.emplace_back(start, n);
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::vector<std::pair<size_t, size_t>> trimmed;
  for (auto [b, e] : parts) {
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    trimmed.emplace_back(b, e);
  }
  // The part holding pos (its ";" and the place right after it belong to
  // it); when blank, the one before.
  size_t at = 0;
  while (at + 1 < parts.size() && pos > parts[at].second + 1) ++at;
  for (size_t k = at + 1; k-- > 0;)
    if (trimmed[k].first < trimmed[k].second) return trimmed[k];
  for (size_t k = at + 1; k < trimmed.size(); ++k)
    if (trimmed[k].first < trimmed[k].second) return trimmed[k];
  return {0, 0};
}

void TSqlForm::RunStatementAtCursor() {
  if (running_) return;
  QsciScintilla* editor = ui_->edtSql;
  const QByteArray bytes = editor->text().toUtf8();
  const long pos = editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  const auto [first, last] = StatementAt(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                         static_cast<size_t>(std::max(0L, pos)));
  if (first == last) return;
  editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(first), static_cast<long>(last));
  Run();
}

void TSqlForm::AddToHistory(const QString& sql) {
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
  history_->Load();
  TQueryHistoryDlg dialog(*history_, this);
  if (dialog.exec() == QDialog::Accepted && !dialog.Picked().isEmpty()) ui_->edtSql->setText(dialog.Picked());
}

void TSqlForm::LoadCompletions() {
  if (completionsLoaded_ || running_ || !connection_ || !connection_->Connected()) return;
  completionsLoaded_ = true;
  QStringList words;
  const QString keywords = QString::fromLatin1(ui_->edtSql->lexer()->keywords(1));
  for (const QString& k : keywords.split(QLatin1Char(' '), Qt::SkipEmptyParts)) words << k.toUpper();
  try {
    std::unique_ptr<TDBDictionary> dictionary = NewDBDictionaryFor(connection_);
    const std::string schema = dictionary->GetCurrentSchema();
    std::vector<std::string> tables = dictionary->GetTables(schema);
    for (std::string& v : dictionary->GetViews(schema)) tables.push_back(std::move(v));
    QSet<QString> columns;
    int read = 0;
    for (const std::string& table : tables) {
      const QString name = ToQString(table);
      words << name;
      if (read++ >= kMaxCompletionTables) continue;
      const TNameValueList fields = dictionary->GetDBFieldTypes(schema, table);
      for (int i = 0; i < fields.Count(); ++i) {
        const QString column = ToQString(fields.Name(i));
        words << name + QStringLiteral(".") + column;
        columns.insert(column);
      }
    }
    for (const QString& c : columns) words << c;
  } catch (const std::exception& e) {
    // Completion then offers the SQL words alone.
    GlobalLogger().Error(sqlwin::kNoCompletionNames + std::string(e.what()));
  }
  WaitForCompletionList();
  apis_->clear();
  for (const QString& w : words) apis_->add(w);
  preparing_ = true;
  apis_->prepare();
}

void TSqlForm::WaitForCompletionList() {
  // The list is prepared on a thread of the editor's: stopped (and waited
  // for) before the window goes or another list is made.
  if (!preparing_) return;
  apis_->cancelPreparation();
  preparing_ = false;
}

}  // namespace qm
