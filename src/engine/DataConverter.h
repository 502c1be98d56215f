#pragma once
// The record loop: TIterativeConverter is the template of one item's run
// (Init, StartConvert, the records, EndConvert, CleanUp); TGridDataConverter
// moves each record column by column as text from the reader to the writer.
//
// The loop is free of windows: after every record it calls ProcessMessages
// (the desktop lets pending window events run there, the command line passes
// nothing) and it ends before the next record once Stop was called.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/DataWriter.h"

#include "engine/ConvertStatus.h"

namespace qm {

class TConvertItem;
class TDataReader;
class TDataWriter;
class TBadFileCreator;

// A value or message as the log shows it: at most max bytes (never cutting
// a UTF-8 character in two), followed by a note with the full size.
std::string CutForLog(std::string_view text, size_t max);

class TIterativeConverter {
 public:
  virtual ~TIterativeConverter() = default;

  // Runs one item. Errors that end the item propagate after CleanUp.
  bool Execute();
  void Stop() { Stopped = true; }
  bool IsStopped() const { return Stopped; }

  // Set from another thread too (a stop of items running at once).
  std::atomic<bool> Stopped{false};
  int64_t ErrorsToAllow = 0;  // 0 or less: no limit
  TConvertStatus Status;
  int LoggedErrorCount = 0;
  // The error limit stopped the item's loop: rows were left untried.
  bool ErrorLimitReached = false;
  int64_t DataIndex = 0;
  std::string CurrentStep;
  // Called after every record.
  std::function<void()> ProcessMessages;

 protected:
  virtual void Init() {}
  virtual void StartConvert();
  virtual void EndConvert();
  virtual void CleanUp() {}
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual void ConvertOneRecord() = 0;
  virtual bool IsTotalUnknown() { return Status.Total == -1; }
  virtual void CalcTotalRows() = 0;
  virtual int64_t GetRecordIndex() = 0;

  bool ShouldStop();
  // The failed record just counted is one whose text reaches the log.
  bool RecordErrorLogged() const;
  void ReportRecordError(const std::string& text, const std::string& message);
  void HandleRecordException(const std::string& message);
  virtual void RunRecords();
  // The end of one record's pass (Converted, OnProgress, pending messages).
  void AfterRecord();
};

class TGridDataConverter : public TIterativeConverter {
 public:
  TConvertItem* ConvertItem = nullptr;  // not owned
  int ColumnCount = 0;
  TDataReader* DataReader = nullptr;
  TDataWriter* DataWriter = nullptr;
  TBadFileCreator* BadFileCreator = nullptr;
  // (what, path) of the files the run reads or logs to (session, databases,
  // log): an item whose bad-records file or SQL script is one of them fails
  // before anything is written.
  std::vector<std::pair<std::string, std::string>> ProtectedFiles;

  // After Execute: the report of a bad-records file that could not be
  // created or written (the item's rejected rows are not all in it); empty
  // when there was none.
  std::string BadFileFailure() const;
  // After Execute, also one that failed: the rows of this item that the
  // target has committed (for a part of a many-to-one run whose writer
  // stays open: the rows it took, which the later parts commit).
  int64_t CommittedRows() const;
  // The item began writing (its writer was open for it).
  bool WriterStarted() const { return writerStarted_; }
  // After Execute: the first row the item rejected, as its reasons-file
  // line says it ("row 5: 'two' is not a whole number for QUANTITY");
  // empty when it rejected none.
  const std::string& FirstRejection() const { return firstRejection_; }

 protected:
  void Init() override;
  void StartConvert() override;
  void EndConvert() override;
  void CleanUp() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  bool IsTotalUnknown() override;
  void CalcTotalRows() override;
  int64_t GetRecordIndex() override;

 private:
  void RunRecords() override;
  // Copies the item's rows inside the target's engine when the writer offers
  // it for this reader; false when the record loop is to write them.
  bool RunInEngineCopy();
  // A line of the item for the log (a message of the item's status).
  void Note(const std::string& text);
  // What stopped MoveValues: reading column Column, or setting it in the writer.
  struct TMoveFailure {
    bool Read = false;
    int Column = -1;
    std::string_view Value;
    std::string Message;
    std::string Reason;  // the plain reason of the rejected row
    // "TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(i)" or
    // "... DataWriter.SetValue(i)".
    std::string DebugLine() const;
  };
  // Starts a writer row and hands it every value of the reader's current
  // row; false, with the failure, when a value cannot be read or set (the
  // record then ends there).
  bool MoveValues(TMoveFailure& failure);
  TStoredValue stored_;  // reused for every value
  // The failure of column (read or set) as a rejected row's plain reason.
  void MoveFailureReason(TMoveFailure& failure, const std::exception& e);
  // ReadError and SetValueError take the row's plain reason from reason_.
  void ReadError(const std::string& message);
  void SetValueError(const std::string& message, int column, std::string_view value);
  void WriteError(const std::string& message);
  void CloseWriter();
  void CheckOutputFiles();
  bool failed_ = false;  // the item ended with an error
  bool writerStarted_ = false;   // the item wrote through an open writer
  int64_t committedBase_ = 0;    // the writer's committed rows when the item began

  // Writers that report rows later (TDataWriter::DefersWrites): every
  // record is kept with what its report needs until all rows before it are
  // settled, then reported exactly as it would have been at once.
  struct TPendingRecord {
    enum TKind : uint8_t { Written, ReadFailed, SetValueFailed, WriteFailed };
    TKind Kind = Written;
    bool Aborted = false;     // WriteFailed with EWriterAborted
    bool Busy = false;        // ... with EWriterBusy: the item stops, no rejected row
    int64_t RecordIndex = 0;  // GetRecordIndex when it was read
    int64_t Pass = 0;         // DataIndex when it was read
    std::string RowDescription;
    std::string Values;               // the reader's values, back to back
    std::vector<size_t> ValueEnds;    // end of value i in Values
    std::vector<char> Binary;         // value i is the raw bytes of a binary value
    std::vector<char> EmptyText;      // value i is an empty text (not NULL)
    std::string DebugLine, Text, Message, Reason;
    std::vector<std::string> Log;     // debug lines of the writer for it
  };
  void RunDeferredRecords();
  void ReadRecord(TPendingRecord& rec);
  // Reports the records whose outcome is known (all with flush). True when
  // the loop must stop before the next record; the rows not reported are
  // then discarded.
  bool Settle(bool flush);
  void Report(TPendingRecord& rec, const TWriteResult* result);
  void WriteFailure(const std::string& message);
  // Copies the row being reported into the bad-records file with reason_.
  void AddBadRecord();
  void NoteRejection();
  // reason_ := the plain reason of a row the writer refused.
  void WriteReason(const std::exception& e);
  static void WriteReason(const std::exception& e, std::string& reason);
  // A reason that is Oracle's refusal of NULL for a column whose value was an
  // empty text (emptyText: the record's flags; null: the reader's current
  // row) says so.
  void ExplainNullRefusal(std::string& reason, const std::vector<char>* emptyText);
  std::string reason_;           // the plain reason of the row being rejected
  std::string firstRejection_;
  // The row description and values of the record being reported (the
  // reader's current ones outside a deferred report).
  std::string_view RowDescription();
  std::string_view RowValue(int i);
  std::string rowDescription_;
  int64_t pendingImmediate_ = 0;  // pending records that failed before Write
  std::vector<TPendingRecord> pending_;
  size_t head_ = 0, tail_ = 0;
  TPendingRecord* reporting_ = nullptr;  // the record being reported
  int64_t recordIndex_ = -1;             // GetRecordIndex while reader is ahead
  std::vector<std::string_view> values_;
  TWriteResult result_;
};

}  // namespace qm
