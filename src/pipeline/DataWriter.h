#pragma once
// TDataWriter: the abstract writer that receives the rows of the record
// loop, one value at a time (NewRow, SetValue for each column, Write).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "log/Exception.h"
#include "pipeline/StoredValue.h"
#include "pipeline/TableStructView.h"
#include "base/ClassName.h"

namespace qm {

// Raised for a row the target refuses. The message is the writer's own (the
// log shows it, with the statement); Plain says why in plain words: the
// database's own message, without the statement.
class ERowRejected : public Exception {
 public:
  ERowRejected(const std::string& message, std::string plain) : Exception(message), Plain(std::move(plain)) {}
  std::string Plain;
};

// Raised by SetValue for a value the target column cannot take; Plain names
// the value and the column ("'two' is not a whole number for QUANTITY").
class EValueError : public ERowRejected {
 public:
  using ERowRejected::ERowRejected;
};

// The outcome of one written row of a writer that reports rows later.
struct TWriteResult {
  bool Failed = false;
  // The failure also ended the target's transaction or connection: the
  // record loop reports the row, then stops the item (as EWriterAborted).
  bool Aborted = false;
  // The row met a lock of the target that outlasted the busy timeout: the
  // item stops (as EWriterBusy) and the row is not counted as rejected.
  bool Busy = false;
  std::string Message;
  std::string Plain;  // of a failed row: the database's own message
};

class TDataReader;

// A copy of a whole source table that runs inside the target's engine (the
// source attached to the target and read by the INSERT itself), block by
// block, each block committed on its own. The rows reach the target exactly
// as the record loop would write them: a writer offers it only when no value
// would be converted on the way (see TDataWriter::InEngineCopyFrom).
class TInEngineCopy {
 public:
  enum class TBlock : uint8_t {
    Copied,  // Rows were copied and committed
    Done,    // no rows were left; nothing was copied
    // The block failed (a row the target refuses, a source page it cannot
    // read, a full disk): the block was undone, and so was every block
    // committed before it (the target is as it was before the copy). The
    // rows are to be written one by one, where each failure is reported.
    Refused,
    // StopRequested answered true while the block ran: the block was undone,
    // the blocks before it stay committed.
    Stopped,
  };
  // Asked now and then while a block runs (and between blocks by the
  // caller): true ends the block at once.
  std::function<bool()> StopRequested;
  virtual ~TInEngineCopy() = default;
  // Copies the next block. Raises for what ends the item at once (a lock
  // held beyond the timeout): that block is undone, the blocks before it
  // stay committed.
  virtual TBlock CopyBlock() = 0;
  // The rows of the last block (Copied), and the reason of a Refused one.
  int64_t Rows = 0;
  std::string Reason;
  // Ends the copy: the target's engine lets go of the source; the writer is
  // ready for rows again. Safe after any outcome; raises only when the
  // target cannot be used any more.
  virtual void Finish() = 0;
};

class TDataWriter {
 public:
  virtual ~TDataWriter() = default;
  // The class's own name, as logs and messages show it.
  virtual std::string ClassName() const = 0;
  virtual const std::vector<std::string>& GetFieldNames() = 0;
  virtual void BeforeWork() {}
  // A line for the run log that the writer has to say while it works (the
  // record loop shows it as a message of the item).
  std::function<void(const std::string& text)> OnNote;
  // Set by BeforeWork of a database writer: the target table's triggers
  // that fire during this load, and those held from firing.
  std::vector<std::string> FiringTriggers, HeldTriggers;
  virtual void AfterWork() {}
  virtual void NewRow() {}
  virtual void SetValue(int i, std::string_view text) {}
  // Value i of the row is NULL. Writers that cannot tell NULL from empty
  // text keep the default, which writes the empty text.
  virtual void SetNullValue(int i) { SetValue(i, std::string_view()); }
  // Value i of the row as the source stores it. Writers that take texts
  // keep the default: NULL through SetNullValue, any other value as its
  // text form.
  virtual void SetStoredValue(int i, const TStoredValue& v) {
    if (v.Kind == TStoredKind::Null)
      SetNullValue(i);
    else
      SetValue(i, v.Text);
  }
  virtual void Write() {}
  virtual std::string GetDescription() { return std::string(); }
  virtual bool NeedsSourceStruct() { return true; }
  virtual void InitBySourceTableStruct(TTableStructView& structure) {}
  virtual bool NeedsSourceSample() { return false; }
  virtual void ReadSourceSample(const TSampleRows& rows) {}
  // The rows of the current work (since BeforeWork) that the target has
  // committed, also after a failure; -1 when the writer cannot tell (every
  // row it took is kept).
  virtual int64_t GetCommittedRows() { return -1; }
  // Rows of an update that ran but changed no target row (0 for writers
  // that cannot tell).
  virtual int64_t GetNotMatchedRows() { return 0; }

  // Writers that run rows in batches (DefersWrites true) only buffer a row
  // in Write; its outcome is known once its batch has run. The record loop
  // takes the outcomes in Write order and reports every row in source order:
  //  - TakeWriteResult: the next row's outcome; false when it is not known
  //    yet. With flush the rows still buffered run first, so every written
  //    row has an outcome.
  //  - DiscardWrites: forgets every written row whose outcome was not
  //    taken; rows of it that already ran are undone.
  //  - SetStopMargin: how many rows may run in one batch before the loop
  //    might have to stop among them (0: any batch may be cut short, so the
  //    writer must be able to undo it).
  //  - TakeRecordLog: debug lines the writer produced for the current record
  //    (logged by the loop when it reports that record).
  // Writers that write at once keep the defaults.
  virtual bool DefersWrites() { return false; }
  virtual bool TakeWriteResult(TWriteResult& result, bool flush) { return false; }
  virtual void DiscardWrites() {}
  virtual void SetStopMargin(int64_t rows) {}
  virtual void TakeRecordLog(std::vector<std::string>& lines) {}

  // After BeforeWork: a copy of reader's rows that never leaves the target's
  // engine, when the writer can offer one for this reader (same engine, a
  // whole table, no value converted, an empty target); null otherwise. The
  // reader stays where it is, so a Refused copy goes on row by row.
  virtual std::unique_ptr<TInEngineCopy> InEngineCopyFrom(TDataReader& reader) { return nullptr; }

  // "DataWriter class " + class name + CR LF + " Desc: " + GetDescription
  std::string GetLogDescription();
};

}  // namespace qm
