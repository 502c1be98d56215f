#pragma once
// TSqlForm: the SQL window. The user types or loads SQL, runs it (F8 or F5)
// against the one database side the window is bound to, and sees either
// the result rows in a grid (read as they are scrolled to) or messages with
// the affected rows and the elapsed time.
//
// While SQL runs the window keeps answering: every database call of a run
// (opening the query, the script's statements, counting, the grid's reading
// of the next rows) is made on a worker thread while the window thread
// processes its events; the script's reports come back to the window
// thread. Cancel (or Esc in the window) stops the running statement at
// once: SQLite's from its progress call back on the worker, Oracle's through
// the connection's Interrupt (it fails with the engine's message, shown in
// memInfo like any error); a script stops before its next statement. While
// running the window refuses to close, and Run, edits, sorting and export
// do nothing.
//
// The rule for the worker: while a call runs there, nothing else may use
// the connection. This window touches it only inside the run (Run is
// refused, the grid reads no rows, closing is refused; while an export
// runs, Run is refused too), and the rest of the program takes no input
// meanwhile (TInputFence): trees, other SQL windows and logoff wait until
// the call has ended; closing the main window cancels the run first.
//
// The rows of a query that reads one table can be edited in the grid (see
// db/ResultEditor.h for which results and how rows are found): the changes
// of a row are written when another row becomes current, on Post, before
// the next run and when the window closes; Cancel edit (or Esc) drops them.
// A change the database refuses is listed in red in the messages, shown in
// the status bar, and dropped.
//
// Beyond that the grid sorts a query's result by a column (double-click on
// its title, or the title's menu) by running the query again ordered by
// that column, so the whole result is sorted, not only the rows read; it
// filters the rows read so far by a text (rows read later are filtered as
// they arrive); and Export writes every row of the result to a CSV file, an
// SQLite table or an INSERT script (ExportResultDlg.h). The editor completes
// SQL words and the names of the connection's tables and columns (read from
// its dictionary when the user first types, again after the window ran a
// statement that changed the schema; after "alias." the columns of the
// table the alias stands for), keeps a history of the statements the user
// ran on the connection (QueryHistory.h), and runs the statement under the
// cursor on Ctrl+Enter (a procedural block or a trigger is one statement,
// see SqlEditorText.h).
#include <QElapsedTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "ui/SqlEditorText.h"
#include "access/UniQuery.h"

namespace Ui {
class TSqlForm;
}
class QLabel;
class QsciScintilla;
class QPlainTextEdit;
class QTableView;
class QsciAPIs;

namespace qm {

class TDBObjectFactory;
class TDBHelper;
class TResultEditor;
class TQueryGridModel;
class TTextViewerForm;
class TUniConnection;
class TQueryHistory;

class TSqlForm : public QWidget {
  Q_OBJECT

 public:
  enum class TSelectMode { None, Column, Row, Cell, All };

  explicit TSqlForm(QWidget* parent = nullptr);
  ~TSqlForm() override;

  // Binds the window to one side: its database kind and connection (not
  // owned; the connection is used as it is when Run starts).
  void SetConnection(const std::string& kind, TUniConnection* connection);
  void SetObjectFactory(TDBObjectFactory* factory);
  TUniConnection* Connection() const { return connection_; }

  // The editor's text; "select * from [T]" loses its first brackets.
  void SetSqlText(const QString& sql);
  // The selected text when there is a selection (with text), else the
  // whole text.
  QString GetSqlText() const;

  // Who asked for a run: the user's runs (Run, Ctrl+Enter) go to the
  // history, the program's (a data window's first run, the modal mode) not.
  enum class TRunBy { User, Program };
  // Runs GetSqlText() (F8, F5).
  void Run(TRunBy by = TRunBy::User);
  bool IsRunning() const { return running_; }
  // Stops the SQL that runs now (nothing when idle).
  void Cancel();
  // Shows the window as a modal window of its own, runs its text, and
  // returns the editor's text when the user closes it.
  QString RunModal();

  // Loads a file into the editor and the recent-files list.
  void LoadFile(const QString& fileName);
  // Saves the editor's text (when there is any) to fileName.
  bool SaveFile(const QString& fileName);

  // The grid's selection as the Copy command sees it.
  void SelectColumn(int column);
  void SelectRow(int row);
  void SelectCell(int column, int row);
  void SelectAll();
  TSelectMode SelectMode() const { return selectMode_; }
  // The text Copy puts on the clipboard; empty when nothing is selected or
  // the result has no rows. Column and All read the rest of the result first.
  QString SelectionText();
  void CopySelection();

  // Editing the result rows. Post writes the pending changes of the
  // current row (true when there were none or they were written); the
  // other two act on the grid's current cell and row.
  bool Post();
  void CancelEdit();
  // Deletes the current row from its table (after asking) by the same rule
  // as edits: exactly one row, or nothing and the message. The row is
  // then hidden. True when it was deleted.
  bool DeleteCurrentRow();
  // Adds a new row after the last row of the result (the rest of the
  // result is read first) and makes its first editable cell current. Its
  // values are inserted into the table on Post or when another row becomes
  // current, by the same rule as edits: exactly one row, or nothing, the
  // message, and the new row goes. A new row left without values goes too.
  // True when the row was added.
  bool InsertRow();
  // Sets the current cell to the clipboard's text (when it can be edited).
  void PasteToGrid();
  // Why the result cannot be edited (empty when it can, or for no result).
  QString ReadOnlyReason() const { return readOnlyReason_; }

  // Opens the text viewer with a cell's whole text (long text and binary
  // columns; binary as hexadecimal).
  void ViewCell(int row, int column);

  // Runs the query of the result again ordered by a column (0-based), the
  // whole result sorted by the database; column -1: as written. Only for a
  // SELECT typed as one query (a script's result cannot be run again).
  void SortByColumn(int column, Qt::SortOrder order = Qt::AscendingOrder);
  int SortColumn() const { return sortColumn_; }
  // Hides the rows read so far (and those read later) that hold the text
  // in no cell (any case); an empty text shows every row.
  void SetGridFilter(const QString& text);
  int VisibleRowCount() const;
  // Opens the export dialog for the result shown (modal).
  void ExportResult();
  // The statement text of the result shown as it runs (sorted: wrapped).
  const std::string& ShownSql() const { return shownSql_; }

  // Selects the statement under the cursor and runs it (Ctrl+Enter).
  void RunStatementAtCursor();

  // The connection's statement history (null without a connection).
  TQueryHistory* History() const { return history_.get(); }
  // Opens the history dialog; a statement picked replaces the editor's text.
  void ShowHistory();

  // Reads the table and column names of the connection for completion (once
  // per connection; the first typed character does it when not called).
  void LoadCompletions();
  // The names are read again (now when they were read before, else when
  // the user next types): the schema changed.
  void ReloadCompletions();
  // The table an alias before the cursor stands for in the statement under
  // the cursor (empty: none).
  QString TableForAlias(const QString& alias) const;
  bool CompletionsLoaded() const { return completionsLoaded_; }
  QsciAPIs* CompletionApis() const { return apis_; }

  // Pending events run at most this often while Last or Copy read the rest
  // of a result block by block (30 ms; tests 0).
  void SetPumpInterval(int ms) { pumpMs_ = ms; }

  // Parts, for the main window and tests.
  QsciScintilla* Editor() const;
  QTableView* Grid() const;
  TQueryGridModel* GridModel() const { return model_; }
  QPlainTextEdit* Info() const;
  QString StatusText() const;
  bool GridShown() const;
  TTextViewerForm* TextViewer() const { return viewer_.get(); }
  // True when the last run counted the records of its result.
  bool CountsRecords() const { return countRecords_; }

 signals:
  // A run ended (results or messages shown).
  void RunFinished();
  // A run's script created, dropped or altered something (CREATE, DROP,
  // ALTER statements that ran); sent after the run let go of the connection.
  void SchemaChanged();
  // The window's work on the connection ended (a run, or the grid's
  // reading of more rows): the connection is free again.
  void Idle();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // While SQL runs: Esc anywhere in the window cancels it.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Bind();
  void RunSql();
  std::string ApplyDefinedValues(const std::string& text);
  void RunScript(const std::string& text);
  void RunQuery(const std::string& text);
  void ApplyGridFilter(int from);
  bool RowMatches(int row, const QString& needle) const;
  void AddToHistory(const QString& sql);
  void AddInfo(const QString& line, bool error);
  void ShowGrid(bool grid);
  void ShowResult();
  // Decides whether the rows of the result can be edited.
  void PrepareEditing();
  void UpdateEditActions();
  void CommitOpenEditor();
  class TGridDelegate;
  TGridDelegate* delegate_ = nullptr;  // owned by the grid
  void MoveTo(int row);
  // Widens the columns to the rows shown now (after Last), up to the usual cap.
  void FitColumnsToShownRows();
  // Lets pending events run (now, or when PumpIntervalMs passed).
  void Pump(bool now = false);
  // Makes one database call of a run on a worker while the window answers.
  void RunDb(const std::function<void()>& work);
  sqltext::TStatementRule StatementRule() const;
  // A progress handler on the connection for the length of a run.
  class TRunGuard;
  std::unique_ptr<TRunGuard> fetchGuard_;  // while the grid reads rows

  std::unique_ptr<Ui::TSqlForm> ui_;
  std::unique_ptr<TTextViewerForm> viewer_;
  TQueryGridModel* model_ = nullptr;
  QLabel* status_ = nullptr;  // the status bar's one panel
  TUniQuery qrySql_;
  TUniConnection* connection_ = nullptr;  // not owned
  std::string kind_;
  std::unique_ptr<TDBHelper> helper_;
  std::unique_ptr<TResultEditor> editor_;
  TUniConnection* editorConnection_ = nullptr;  // the connection editor_ writes to
  std::string querySql_;  // the text of the query now shown; empty for none
  std::string shownSql_;  // querySql_ as it ran (ordered by a column when sorted)
  int sortColumn_ = -1;
  QString filter_;
  std::unique_ptr<TQueryHistory> history_;
  QsciAPIs* apis_ = nullptr;  // owned by the lexer
  bool completionsLoaded_ = false;
  bool schemaChanged_ = false;  // written by the worker, read after it ended
  bool preparing_ = false;  // the completion list is being prepared
  void WaitForCompletionList();
  QString readOnlyReason_;

  bool running_ = false;
  bool exporting_ = false;
  std::atomic<bool> cancel_{false};  // read by the worker
  bool callsBack_ = false;  // the connection calls back during a statement
  bool countRecords_ = false;
  int64_t totalAffected_ = 0;
  qint64 elapsedMs_ = 0;
  QElapsedTimer runTimer_;
  QElapsedTimer pumpTimer_;
  int pumpMs_ = 30;
  // The least size of the window in its modal mode.
  static constexpr int kModalWidth = 900, kModalHeight = 600;
  TSelectMode selectMode_ = TSelectMode::None;
  int selectedColumn_ = -1;
  int selectedRow_ = -1;
};

}  // namespace qm
