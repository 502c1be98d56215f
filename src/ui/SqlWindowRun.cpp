// The SQL window's runs: every database call of a run (opening a query, a
// script's statements, reading the next rows of the grid) is made on a
// worker thread while the window thread keeps processing its events; the
// window's widgets are touched only on the window thread.
#include "ui/SqlWindowRun.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "db/DBHelper.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "parse/DefinedValuesParser.h"
#include "base/DBKind.h"
#include "ui/DefinedValuesDialog.h"
#include "ui/GridModel.h"
#include "ui/KeepAlive.h"
#include "ui/SqlEditorText.h"
#include "ui/SqlWindowMessages.h"
#include "ui_SqlWindow.h"
#include "access/UniConnection.h"
#include "access/UniScript.h"
#include "wizard/QtText.h"

namespace qm {

using sqltext::Lower;
using sqltext::StartsWith;
using sqltext::Trimmed;

namespace {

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

QString Seconds(qint64 ms) { return QLocale().toString(static_cast<double>(ms) / 1000.0, 'g', 15); }

// Raised by the window itself to end a script the user cancelled.
class ECancelled : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace

TSqlForm::TRunGuard::TRunGuard(TSqlForm& form) : form_(form) {
  form_.running_ = true;
  form_.cancel_ = false;
  form_.ui_->actRunSql->setEnabled(false);
  form_.ui_->actCancel->setEnabled(true);
  // Esc goes to the focused part (the editor takes it for itself).
  qApp->installEventFilter(&form_);
  // An engine that calls back during a statement (SQLite) is stopped from
  // there, on the worker; one that cannot (Oracle) by the connection's
  // Interrupt.
  form_.callsBack_ = form_.connection_ && form_.connection_->SetProgressHandler([&form = form_] {
    return form.cancel_.load();
  });
  // A wait for another connection's lock ends on Cancel too.
  if (form_.connection_) form_.connection_->SetWaitHandler([&form = form_] { return form.cancel_.load(); });
}

TSqlForm::TRunGuard::~TRunGuard() {
  qApp->removeEventFilter(&form_);
  if (form_.connection_) {
    form_.connection_->SetProgressHandler({});
    form_.connection_->SetWaitHandler({});
  }
  form_.callsBack_ = false;
  form_.running_ = false;
  form_.ui_->actRunSql->setEnabled(true);
  form_.ui_->actCancel->setEnabled(false);
  emit form_.Idle();
}

void TSqlForm::Pump(bool now) {
  if (!now && pumpTimer_.isValid() && pumpTimer_.elapsed() < pumpMs_) return;
  QCoreApplication::processEvents();
  pumpTimer_.restart();
}

void TSqlForm::Cancel() {
  if (!running_) return;
  cancel_ = true;
  // SQLite stops at its next call back on the worker (an interrupt from
  // here could also hit a later statement); Oracle's call is broken and
  // fails with the server's message.
  if (connection_ && !callsBack_) connection_->Interrupt();
}

void TSqlForm::RunDb(const std::function<void()>& work) {
  // Only this window takes input meanwhile: nothing else may start work on
  // the connection the worker uses; closing the main window stops the run
  // first. Should the program quit meanwhile, the call is stopped and
  // waited for.
  TInputFence fence(this, window() != this ? window() : nullptr);
  RunKeepingWindowAlive(work, [this] {
    cancel_ = true;
    if (connection_ && !callsBack_) connection_->Interrupt();
  });
}

void TSqlForm::Run(TRunBy by) {
  if (running_ || exporting_) return;
  // Edits of the shown result are written before it goes; a refused one
  // stays listed instead of the run.
  if (!Post()) {
    ShowGrid(false);
    return;
  }
  if (by == TRunBy::User) AddToHistory(GetSqlText());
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
    if (grid->columnWidth(c) > kSqlGridMaxColumnWidth) grid->setColumnWidth(c, kSqlGridMaxColumnWidth);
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
  // The handlers run on the worker: what they show is handed to the window
  // thread (the worker waits meanwhile); the counts are read by the window
  // once the worker has ended.
  script.OnError = [this](const Exception& e, std::string_view, TErrorAction& action) {
    RunOnWindowThread([&] {
      AddInfo(ToQString(e.Message()), true);
      AddInfo(QString(), true);
    });
    action = eaAbort;
  };
  script.OnStatement = [this](std::string_view statement, int64_t rows) {
    if (!schemaChanged_) schemaChanged_ = sqltext::ChangesSchema(statement);
    const int64_t before = totalAffected_;
    totalAffected_ += rows;
    if (totalAffected_ / 1000 != before / 1000) {
      const int64_t total = totalAffected_;
      RunOnWindowThread([&] {
        ui_->memInfo->setPlainText(sqlwin::kExecutingPrefix + QString::number(total) + sqlwin::kAffectedSuffix);
      });
    }
    if (cancel_) throw ECancelled("interrupted");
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
  Run(TRunBy::Program);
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

void TSqlForm::RunStatementAtCursor() {
  if (running_) return;
  QsciScintilla* editor = ui_->edtSql;
  const QByteArray bytes = editor->text().toUtf8();
  const long pos = editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  const auto [first, last] =
      sqltext::StatementAt(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                           static_cast<size_t>(std::max(0L, pos)), StatementRule());
  if (first == last) return;
  editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(first), static_cast<long>(last));
  Run(TRunBy::User);
}

sqltext::TStatementRule TSqlForm::StatementRule() const {
  return KindHasFeature(kind_, KindFeature::SlashBlocks) ? sqltext::TStatementRule::SlashBlocks
                                                         : sqltext::TStatementRule::Semicolon;
}

}  // namespace qm
