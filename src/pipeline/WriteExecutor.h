#pragma once
// Write executors: the per-row work of a database writer.
//
// TOneByOneExecutor runs one prepared, parameterised statement (INSERT,
// UPDATE or the dialect's upsert) once per row inside a transaction that is
// committed after every CommitCount successfully written rows and at Close.
// Parameters are looked up once at Open and kept by field index; values are
// bound into buffers that are reused row after row.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/DBHelper.h"
#include "log/Exception.h"
#include "pipeline/DataWriter.h"
#include "pipeline/SqlCreator.h"
#include "base/DBKind.h"
#include "access/UniQuery.h"

namespace qm {

// Raised by Write when the failed row also ended the target transaction or
// connection: the rows since the last commit are gone, so the item must stop
// instead of counting further rows as bad.
class EWriterAborted : public Exception {
 public:
  using Exception::Exception;
};

// Raised by Write when the target stayed locked by another connection for
// longer than the busy timeout, or cannot take any row at all (a read-only
// file, a full disk, an I/O error): the item stops as failed, and the row
// is not a rejected row (nothing is wrong with its values).
class EWriterBusy : public EWriterAborted {
 public:
  using EWriterAborted::EWriterAborted;
};

class TDBWriteExecutor {
 public:
  virtual ~TDBWriteExecutor() = default;
  virtual std::string ClassName() const { return "TDBWriteExecutor"; }
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void Write(int row) = 0;
  virtual void SetValue(int row, int i, std::string_view text) = 0;
  // A NULL source value: by default the same as an empty text.
  virtual void SetNullValue(int row, int i) { SetValue(row, i, std::string_view()); }
  // Value i as the source stores it (see TDataWriter::SetStoredValue); by
  // default NULL through SetNullValue, any other value as its text form.
  virtual void SetStoredValue(int row, int i, const TStoredValue& v) {
    if (v.Kind == TStoredKind::Null)
      SetNullValue(row, i);
    else
      SetValue(row, i, v.Text);
  }
  virtual void SetDataSet(TUniQuery* query);

  // Deferred row results (see TDataWriter::DefersWrites); executors that run
  // each row at once keep the defaults.
  virtual bool Defers() const { return false; }
  virtual bool TakeResult(TWriteResult& result, bool flush) { return false; }
  virtual void DiscardUntaken() {}
  virtual void SetStopMargin(int64_t rows) {}
  virtual void TakeRecordLog(std::vector<std::string>& lines) {}

  // Rows written successfully since Open that the target has committed.
  virtual int64_t CommittedRows() const { return 0; }
  // With CountNotMatched (an update): rows that ran without error but
  // changed no target row (their key matched none).
  bool CountNotMatched = false;
  int64_t NotMatchedRows() const { return notMatched_; }

 protected:
  int64_t notMatched_ = 0;

 public:

  void SetSqlCreator(TSqlCreator* creator) { SqlCreator = creator; }
  void SetFieldNames(const std::vector<std::string>* names) { FieldNames = names; }
  int GetCommitCount() const { return CommitCount; }

 protected:
  TUniQuery* DataSet = nullptr;  // not owned
  int CommitCount = 1000;
  const std::vector<std::string>* FieldNames = nullptr;  // not owned
  TSqlCreator* SqlCreator = nullptr;                     // not owned
  int RowIndex = 0;
  std::unique_ptr<TDBHelper> Helper;
  int64_t committedRows_ = 0;
};

class TOneByOneExecutor : public TDBWriteExecutor {
 public:
  QM_CLASS_NAME(TOneByOneExecutor)
  void Open() override;
  void Close() override;
  void Write(int row) override;
  void SetValue(int row, int i, std::string_view text) override;
  // As an empty text (the same log and date bookkeeping), but a text or
  // binary value is bound as NULL instead of as an empty value, so a target
  // that keeps empty texts apart from NULL receives NULL.
  void SetNullValue(int row, int i) override;
  // A value that needs no conversion keeps its kind and content: on an
  // SQLite target, a field without a date format chosen by name receives
  // the stored integer, double, text or blob as it is (only its NULLIF
  // text, when the field has one, becomes NULL). Elsewhere integers and
  // doubles go into number fields as exact numbers (a double that a
  // decimal NUMBER column cannot hold is refused, a BINARY_DOUBLE or
  // BINARY_FLOAT column takes it), blobs into binary fields as bytes, and
  // every other value takes the text path of SetValue.
  void SetStoredValue(int row, int i, const TStoredValue& v) override;

  // The statement as error messages show it: every line followed by CR LF.
  const std::string& GetStatementText() const { return statementText_; }
  const std::string& GetRowDateText() const { return RowDateText; }
  int64_t CommittedRows() const override { return useTransactions_ ? committed_ : Successes(); }

 protected:
  enum class TBindGroup : uint8_t { Text, TextLob, BinaryLob, VarBytes, Integer, Float, Boolean, Date };
  // How a value for a field of that kind is bound.
  static TBindGroup GroupOfKind(TFieldType kind);
  // Rows of the parameter arrays the executor binds (1: one row per run).
  virtual int ArrayCapacity() const { return 1; }
  // Binds the value into array row slot_ of parameter i.
  void Bind(int row, int i, std::string_view text);
  void BindStored(int row, int i, const TStoredValue& v);
  void BindDouble(TUniValue& value, size_t i, double d, std::string_view text);
  // The value error of field i for text, raised from a binding failure.
  [[noreturn]] void ValueFailed(int i, std::string_view text, const std::exception& e) const;
  [[noreturn]] void FailRow(const std::string& message, bool lost);
  // The target stayed locked or cannot take any row: every row from now on
  // stops the item.
  [[noreturn]] void FailBusy(const EUniTargetFailed& e);
  // The message of a target-wide failure: why the item stops, then the
  // database's own text.
  static std::string TargetFailedMessage(const std::string& message, bool busy);
  // Raises the error of a writer that can take no more rows.
  [[noreturn]] void ThrowBroken() const;
  bool ConnectionBroken(const std::string& message, bool lost) const;
  // A lost-connection error code in an error text (for providers that do
  // not raise EUniConnectionLost).
  static bool MessageMeansLost(const std::string& message);
  // The "transaction lost" / "connection lost" message for a row's text.
  std::string BrokenMessage(const std::string& text) const;
  TUniConnection* Connection() const;
  bool UseTransactions() const { return useTransactions_; }
  // Rows that ran successfully and are not undone.
  virtual int64_t Successes() const { return written_; }
  int64_t committed_ = 0;  // Successes() at the last commit
  const std::string& StatementText() const { return statementText_; }

  std::string RowDateText;
  const KindInfo* Kind = nullptr;  // the connection's kind; null for another provider
  bool UseUnicode = false;
  std::vector<TUniParam*> Params;
  std::vector<TFieldType> Kinds;
  std::vector<TBindGroup> Groups;
  std::vector<char> Exact;         // the field takes stored values as they are
  std::vector<char> BinaryDouble;  // the column is BINARY_DOUBLE or BINARY_FLOAT
  int slot_ = 0;                          // the array row being bound
  std::string* dateText_ = &RowDateText;  // where the row's date values go
  bool broken_ = false;
  bool brokenBusy_ = false;  // broken_ by a lock that outlasted the busy timeout
  std::string brokenMessage_;

 private:
  bool useTransactions_ = true;
  int64_t written_ = 0;  // rows written successfully one by one
  std::string statementText_;
  std::string scratch_;  // reused per value
};

// TArrayExecutor ("array"): the same statement and the same bindings as
// TOneByOneExecutor, but rows are buffered in the parameter arrays and run
// many per execution, each failed row coming back with its own message
// (row-level errors of the data-access layer). What a user sees does not
// change: rows are reported one by one in source order by the record loop
// (TDataWriter::TakeWriteResult), with the same texts.
//
// Commit points: a batch holds at most the rows still needed to reach the
// next commit point given the successes so far (CommitCount minus the
// successes since the last one); when a batch reaches it, the commit is
// made before the next batch runs (or at Close), so every transaction holds
// exactly the rows it holds when rows run one by one.
//
// Stopping inside a batch (error limit, Stop): the loop may decide to stop
// after a row whose batch already ran the rows behind it. Such rows must
// not remain written. Two ways were weighed:
//  - sizing batches so that no stop can fall inside one: with the default
//    error limit of 50 and no failure yet a batch could hold only 51 rows,
//    about 20 executions per 1,000 rows, and a window run (where Stop can
//    come after any row) would be back to one row per execution;
//  - a savepoint before each batch that might be cut short, rolled back when
//    the stop falls inside it, after which only the rows before the stop
//    run again. This costs one extra statement per such batch (one more
//    round trip on a server: 3 per 1,000 rows with the commit) and a re-run
//    only on the rare stop.
// The savepoint is used; the loop tells the executor how many rows can run
// without a possible stop among them (SetStopMargin), so batches that
// cannot be cut short (no error limit, no Stop possible) run without one.
// Without transactions no undo is possible, and batches are sized to the
// margin instead.
//
// A failed row that ends the transaction (SQLite) stops its batch there:
// the rows behind it are not run, as they would not be one by one. A lost
// Oracle session fails a whole batch and the server cannot say at which
// row: the batch's first row is reported with the lost-connection message
// and the item stops (one by one, the row being sent when the session was
// lost would be the one reported); the committed rows are the same.
//
// Batches are also cut by bytes (MaxBatchBytes, large texts and large
// objects) and by MaxBatchRows. When the provider refuses a multi-row
// execution with an error that concerns the statement, that batch and the
// rest of the run go one row per execution.
//
// Overlap (a target reached over a network, with transactions): a batch
// runs on a thread of the executor while the record loop reads, converts
// and binds the rows of the next one. The parameter arrays then hold two
// batches and are used as a ring; nothing else changes: a batch still runs
// only after the outcomes of every row before it were taken (so the loop
// has decided, row by row, not to stop), its size is still chosen when it
// starts (given the successes so far, so the commit points are the same),
// and the statements reach the target in the same order. Rows bound beyond
// a commit point wait for the next batch. Without overlap (the default of
// the class; an in-process engine, a target without transactions) every
// batch runs at once on the caller's thread.
class TArrayExecutor : public TOneByOneExecutor {
 public:
  QM_CLASS_NAME(TArrayExecutor)
  TArrayExecutor();
  ~TArrayExecutor() override;
  void Open() override;
  void Close() override;
  // Buffers the bound row; runs the batch when it is full.
  void Write(int row) override;
  void SetValue(int row, int i, std::string_view text) override;
  void SetStoredValue(int row, int i, const TStoredValue& v) override;

  bool Defers() const override { return true; }
  bool TakeResult(TWriteResult& result, bool flush) override;
  void DiscardUntaken() override;
  void SetStopMargin(int64_t rows) override {
    margin_ = rows < 0 ? 0 : rows;
    failedSinceMargin_ = 0;
  }
  void TakeRecordLog(std::vector<std::string>& lines) override;

  int MaxBatchRows = 1000;
  // The batch size for SQLite targets.
  int InProcessBatchRows = 64;
  size_t MaxBatchBytes = size_t(16) << 20;
  // Asks for overlap (set before Open); Open grants it where it is sound.
  bool Overlap = false;
  bool Overlapping() const { return overlap_; }

  // Figures of the current run.
  int64_t GetExecutions() const { return executions_; }
  int64_t GetSavepoints() const { return savepoints_; }
  bool GetRefused() const { return refused_; }
  // The provider's message when it refused multi-row executions.
  const std::string& GetRefusedMessage() const { return refusedMessage_; }

 protected:
  int ArrayCapacity() const override { return BatchRows() * (overlap_ ? 2 : 1); }
  int64_t Successes() const override { return successes_; }

 private:
  class TRunner;
  enum class TRowState : uint8_t { Ok, Failed, Aborted, NotRun, Busy };
  int BatchRows() const { return MaxBatchRows < 1 ? 1 : MaxBatchRows; }
  // The array row of the row-th row written since the arrays were empty.
  int Slot(int64_t row) const { return static_cast<int>(row % ring_); }
  bool RingFull() const { return bound_ - taken_ >= ring_; }
  // Starts the next batch when it is due (with flush: whatever is written);
  // false when none started.
  bool StartBatch(bool flush);
  // Runs the batch of array rows [batchFirst_, batchFirst_ + batchRows_).
  void RunBatch();
  // Waits for the batch running on the runner; its error, if any, is raised.
  void Collect();
  int RunRowByRow(int first, int count);
  void CommitIfDue();
  void ResetRing();
  int BatchTarget() const;
  void ExecuteControl(TUniQuery* q);
  // Undoes the current batch: to its savepoint, or the whole transaction.
  void UndoBatch();

  bool overlap_ = false;
  int ring_ = 1;           // array rows
  // Rows since the arrays were last empty: written, started, outcome taken.
  int64_t bound_ = 0, started_ = 0, taken_ = 0;
  int batchFirst_ = 0, batchRows_ = 0;  // the last batch started (array rows)
  int64_t batchMargin_ = INT64_MAX;     // the stop margin it started with
  int64_t failedSinceMargin_ = 0;       // failed outcomes taken since SetStopMargin
  bool bytesDue_ = false;               // the rows not started reached MaxBatchBytes
  bool running_ = false;                // the batch runs on the runner
  std::string bindingDates_;            // dates of the row being bound
  int64_t successes_ = 0;       // rows that ran successfully (taken or not)
  int64_t takenSuccesses_ = 0;  // successful rows whose outcome was taken
  int64_t committedAt_ = 0;     // successes_ at the last commit
  int64_t notMatchedBeforeBatch_ = 0;  // notMatched_ when the last batch started
  int64_t batchChanges_ = 0;           // target rows the last batch changed
  int64_t margin_ = INT64_MAX;
  bool savepoint_ = false;      // the current batch can be undone (savepoint or whole rollback)
  // The transaction holds nothing since the last commit: a batch that starts
  // then needs no savepoint, since undoing it is a rollback of the whole
  // transaction (one round trip fewer per batch). Kinds that release their
  // savepoints keep them.
  bool freshTransaction_ = false;
  bool wholeRollback_ = false;  // the current batch is undone by a rollback
  bool refused_ = false;        // one row per execution from now on
  std::string refusedMessage_;
  int64_t executions_ = 0;
  int64_t savepoints_ = 0;
  std::vector<TRowState> states_;
  std::vector<std::string> messages_;
  std::vector<std::string> rowDates_;
  std::vector<size_t> maxLen_;
  std::vector<TUniRowError> errors_;
  std::vector<std::string> recordLog_;
  std::unique_ptr<TUniQuery> savepointQuery_, rollbackQuery_, releaseQuery_;
  std::unique_ptr<TRunner> runner_;  // last: its thread ends before the rest goes
};

// Reads a Boolean text: the words true/false, y/n, yes/no (any case), 是/否,
// or a number (non-zero is true). Anything else is raised as
// "'<text>' is not a valid boolean value".
bool ReadBooleanText(std::string_view text);

}  // namespace qm
