#include "engine/DataConverter.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "platform/SysUtils.h"
#include "engine/ConvertItem.h"
#include "engine/Messages.h"
#include "log/Log.h"
#include "platform/TextUtil.h"
#include "pipeline/BadFileCreator.h"
#include "pipeline/DataReader.h"
#include "pipeline/DataWriter.h"
#include "pipeline/Messages.h"
#include "pipeline/FileWriter.h"
#include "pipeline/WriteExecutor.h"

namespace qm {

std::string CutForLog(std::string_view text, size_t max) {
  if (text.size() <= max) return std::string(text);
  size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  std::string out(text.substr(0, end));
  out += msg::CutNote(text.size());
  return out;
}

// ---------------------------------------------------------------- TIterativeConverter

bool TIterativeConverter::Execute() {
  try {
    Init();
    StartConvert();
    RunRecords();
    EndConvert();
  } catch (...) {
    try {
      CleanUp();
    } catch (const std::exception& e) {
      // The error being raised ends the item; this one is logged.
      GlobalLogger().Error(std::string(msg::kCleanUpFailed) + e.what());
    }
    throw;
  }
  CleanUp();
  return true;
}

void TIterativeConverter::RunRecords() {
  DataIndex = 0;
  CurrentStep = msg::kStepHasNext;
  while (HasNext() && !ShouldStop()) {
    CurrentStep = msg::kStepConvertOneRecord;
    ConvertOneRecord();
    AfterRecord();
    CurrentStep = msg::kStepNext;
    Next();
    ++DataIndex;
  }
}

void TIterativeConverter::AfterRecord() {
  CurrentStep = msg::kStepDoAfterConvertOneRecord;
  const int64_t converted = GetRecordIndex() - Status.ErrorCount;
  Status.Converted = converted < 0 ? 0 : converted;
  Status.DoProgress();
  if (ProcessMessages) ProcessMessages();
}

void TIterativeConverter::StartConvert() {
  Stopped = false;
  ErrorLimitReached = false;
  LoggedErrorCount = 0;
  CalcTotalRows();
  Status.Start();
}

void TIterativeConverter::EndConvert() {
  if (!Stopped) Status.FixTotal();
  Status.End();
}

bool TIterativeConverter::ShouldStop() {
  if (Stopped) return true;
  if (ErrorsToAllow > 0 && Status.ErrorCount > ErrorsToAllow) {
    ErrorLimitReached = true;
    Status.Message = msg::MaxErrorCountExceeded(ErrorsToAllow);
    GlobalLogger().Info(Status.Message);
    Status.DoMessage();
    return true;
  }
  return !IsTotalUnknown() && GetRecordIndex() > Status.Total;
}

bool TIterativeConverter::RecordErrorLogged() const { return Status.ErrorCount <= msg::kLoggedRecordErrors; }

void TIterativeConverter::ReportRecordError(const std::string& text, const std::string& message) {
  // A run with many failed rows keeps a readable log: the first ones are
  // shown in full (long values and messages cut), then one note; the rows
  // themselves are in the bad-records file.
  if (Status.ErrorCount > msg::kLoggedRecordErrors + 1) return;
  if (Status.ErrorCount == msg::kLoggedRecordErrors + 1) {
    Status.ErrorText = msg::MoreRecordErrorsNotLogged(msg::kLoggedRecordErrors);
    Status.DoError();
    return;
  }
  const std::string shown = CutForLog(message, msg::kLoggedMessageMax);
  Status.ErrorText = text + "\r\n" + shown;
  Status.DoError();
  if (LoggedErrorCount < 5) {
    GlobalLogger().Error(shown);
    ++LoggedErrorCount;
  }
}

void TIterativeConverter::HandleRecordException(const std::string& message) {
  Status.ErrorText = msg::OnRecordIndex(GetRecordIndex(), message);
  Status.DoError();
  GlobalLogger().Error(message);
}

// ---------------------------------------------------------------- TGridDataConverter

void TGridDataConverter::Init() {
  writerStarted_ = false;
  firstRejection_.clear();
  committedBase_ = 0;
  recordIndex_ = -1;
  reporting_ = nullptr;
  head_ = tail_ = 0;
  pendingImmediate_ = 0;
  DataReader = nullptr;
  DataWriter = nullptr;
  BadFileCreator = nullptr;
  TLogger& log = GlobalLogger();
  log.Debug("TGridDataConverter.Init ConvertItem.Prepare");
  ConvertItem->Prepare();
  log.Debug("TGridDataConverter.Init DataReader");
  DataReader = ConvertItem->DataReader;
  log.Debug("TGridDataConverter.Init DataWriter");
  DataWriter = ConvertItem->DataWriter;
  log.Debug("TGridDataConverter.Init BadFileCreator");
  BadFileCreator = &ConvertItem->BadFileCreator();
  BadFileCreator->StartCreate();  // nothing of an earlier item is reported for this one
  ErrorsToAllow = ConvertItem->GetErrorsToAllow();
  Status.SourceDescription = DataReader->GetSourceDescription();
  Status.DestDescription = DataWriter->GetDescription();
  log.Debug("TGridDataConverter.Init DataReader.Open");
  DataReader->Open();
  log.Debug("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen");
  ConvertItem->DoAfterDataReaderOpen();
  CheckOutputFiles();  // the bad-records file is named now; nothing is written yet
  log.Debug("TGridDataConverter.Init BadFileCreator.StartCreate");
  BadFileCreator->StartCreate();
  ColumnCount = DataReader->GetFieldCount();
}

void TGridDataConverter::CheckOutputFiles() {
  if (ProtectedFiles.empty()) return;
  std::vector<std::pair<const char*, std::string>> outputs;
  if (BadFileCreator && !BadFileCreator->GetFileName().empty())
    outputs.emplace_back("bad-records", BadFileCreator->GetFileName());
  if (auto* file = dynamic_cast<TFlatFileWriter*>(DataWriter)) {
    const std::string& name = file->GetResolvedFileName().empty() ? file->GetFileName() : file->GetResolvedFileName();
    if (!name.empty()) outputs.emplace_back("SQL script", name);
  }
  for (const auto& [output, path] : outputs)
    for (const auto& [what, input] : ProtectedFiles)
      if (!input.empty() && IsSameFile(path, input)) throw Exception(msg::OutputIsInputFile(output, what, path));
}

void TGridDataConverter::CalcTotalRows() {
  Status.Total = DataReader->GetRecordCount();
  GlobalLogger().Debug("CalcTotalRows: " + std::to_string(Status.Total));
}

void TGridDataConverter::StartConvert() {
  TIterativeConverter::StartConvert();
  TLogger& log = GlobalLogger();
  try {
    if (!(ConvertItem->DestOptions->PartOfMany && ConvertItem->WriterOpened)) {
      log.Debug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
      ConvertItem->WriterOpened = true;
      // What the writer says as it starts (the rows a Replace deletes)
      // reaches the log as a message of the item.
      DataWriter->OnNote = [this](const std::string& text) { Note(text); };
      try {
        DataWriter->BeforeWork();
      } catch (...) {
        CloseWriter();
        throw;
      }
      ++ConvertItem->DestOptions->WorkStarts;
    }
    const int64_t committed = DataWriter->GetCommittedRows();
    committedBase_ = committed > 0 ? committed : 0;
    writerStarted_ = true;
    log.Debug("TGridDataConverter.StartConvert DataReader.GotoIndex");
    if (!DataReader->IsRecordCountUnknown() && DataReader->GetRecordCount() > 0) DataReader->GotoIndex(1);
    log.Debug("TGridDataConverter.StartConvert Done");
  } catch (const std::exception& e) {
    HandleRecordException(e.what());
    throw Exception(e.what());
  }
}

void TGridDataConverter::EndConvert() {
  const TConvertDest& dest = *ConvertItem->DestOptions;
  try {
    if (!dest.PartOfMany || dest.IsLastPart) {
      GlobalLogger().Debug("TGridDataConverter.EndConvert DataWriter.AfterWork");
      ConvertItem->WriterOpened = false;
      DataWriter->AfterWork();
    }
    GlobalLogger().Debug("TGridDataConverter.EndConvert Done");
  } catch (const std::exception& e) {
    Status.WorkFailed = true;
    Status.WorkError = e.what();
    HandleRecordException(e.what());
    return;
  }
  if (BadFileCreator->GetHasBadRecords() && BadFileCreator->GetFailure().empty())
    HandleRecordException(msg::SeeBadFile(BadFileCreator->GetFileName()));
  TIterativeConverter::EndConvert();
}

void TGridDataConverter::CloseWriter() {
  ConvertItem->WriterOpened = false;
  try {
    DataWriter->AfterWork();
  } catch (const std::exception& e) {
    Status.WorkFailed = true;
    Status.WorkError = e.what();
    GlobalLogger().Error(e.what());
  }
}

void TGridDataConverter::CleanUp() {
  if (BadFileCreator) BadFileCreator->Finish();
  if (DataReader) DataReader->Close();
  // A writer left open by an error or by Stop commits the rows it accepted;
  // in a many-to-one run it stays open for the parts still to come.
  if (ConvertItem && DataWriter && ConvertItem->WriterOpened) {
    const TConvertDest& dest = *ConvertItem->DestOptions;
    if (!dest.PartOfMany || dest.IsLastPart || Stopped) CloseWriter();
  }
}

bool TGridDataConverter::HasNext() { return DataReader->HasRecord(); }
void TGridDataConverter::Next() { DataReader->Next(); }
bool TGridDataConverter::IsTotalUnknown() { return DataReader->IsRecordCountUnknown(); }
int64_t TGridDataConverter::GetRecordIndex() {
  if (recordIndex_ >= 0) return recordIndex_;
  return DataReader ? DataReader->GetRowNo() : 0;
}

int64_t TGridDataConverter::CommittedRows() const {
  if (!writerStarted_ || !DataWriter) return 0;
  const int64_t committed = DataWriter->GetCommittedRows();
  if (ConvertItem->WriterOpened) return Status.Converted;
  // A writer that cannot tell: its rows are kept unless closing it failed.
  if (committed < 0) return Status.WorkFailed ? 0 : Status.Converted;
  return committed > committedBase_ ? committed - committedBase_ : 0;
}

std::string TGridDataConverter::BadFileFailure() const {
  if (!BadFileCreator || BadFileCreator->GetFailure().empty()) return std::string();
  return pipemsg::BadFileNotWritten(BadFileCreator->GetFileName(), BadFileCreator->GetFailure(),
                                    BadFileCreator->GetRejectedRows(),
                                    BadFileCreator->GetRejectedRows() - BadFileCreator->GetWrittenRows());
}

std::string TGridDataConverter::TMoveFailure::DebugLine() const {
  return std::string("TGridDataConverter.ConvertOneRecord ") +
         (Read ? "DataReader.FilteredValue(" : "DataWriter.SetValue(") + std::to_string(Column) + ")";
}

bool TGridDataConverter::MoveValues(TMoveFailure& failure) {
  DataWriter->NewRow();
  for (int i = 0; i < ColumnCount; ++i) {
    std::string_view v;
    try {
      DataReader->GetStoredValue(i, stored_);
      v = stored_.Text;
    } catch (const std::exception& e) {
      failure = {true, i, {}, e.what(), {}};
      MoveFailureReason(failure, e);
      return false;
    }
    try {
      DataWriter->SetStoredValue(i, stored_);
    } catch (const std::exception& e) {
      failure = {false, i, v, e.what(), {}};
      MoveFailureReason(failure, e);
      return false;
    }
  }
  return true;
}

void TGridDataConverter::MoveFailureReason(TMoveFailure& failure, const std::exception& e) {
  if (const auto* value = dynamic_cast<const EValueError*>(&e)) {
    failure.Reason = value->Plain;
    return;
  }
  const size_t k = static_cast<size_t>(failure.Column);
  std::string column;
  if (!failure.Read && DataWriter && k < DataWriter->GetFieldNames().size())
    column = DataWriter->GetFieldNames()[k];
  else if (DataReader)
    column = DataReader->GetFieldName(failure.Column);
  failure.Reason = failure.Read ? std::string(pipemsg::LastLine(failure.Message)) + " (column " + column + ")"
                                : pipemsg::PlainValueError("", TrimView(failure.Value), column, failure.Message);
}

void TGridDataConverter::NoteRejection() {
  if (!firstRejection_.empty()) return;
  // As the reasons file's line: line breaks become one blank.
  firstRejection_ = pipemsg::kReasonRowPrefix + std::to_string(GetRecordIndex()) + pipemsg::kReasonSeparator;
  const size_t start = firstRejection_.size();
  for (char c : reason_) {
    if (c != '\r' && c != '\n')
      firstRejection_ += c;
    else if (firstRejection_.size() > start && firstRejection_.back() != ' ')
      firstRejection_ += ' ';
  }
  while (firstRejection_.size() > start && firstRejection_.back() == ' ') firstRejection_.pop_back();
  if (firstRejection_.size() == start) firstRejection_ += pipemsg::kNoReason;
}

void TGridDataConverter::ConvertOneRecord() {
  TMoveFailure failure;
  if (!MoveValues(failure)) {
    GlobalLogger().Debug(failure.DebugLine());
    reason_.swap(failure.Reason);
    if (failure.Read)
      ReadError(failure.Message);
    else
      SetValueError(failure.Message, failure.Column, failure.Value);
    return;
  }
  try {
    DataWriter->Write();
  } catch (const EWriterBusy&) {
    // The target stayed locked: the item stops; the row is not rejected.
    throw;
  } catch (const EWriterAborted& e) {
    // The failed row also ended the target's transaction or connection: the
    // row is reported like any other, then the item stops as failed.
    WriteReason(e);
    WriteError(e.what());
    throw;
  } catch (const std::exception& e) {
    WriteReason(e);
    ExplainNullRefusal(reason_, nullptr);
    WriteFailure(e.what());
  }
}

void TGridDataConverter::WriteReason(const std::exception& e, std::string& reason) {
  if (const auto* rejected = dynamic_cast<const ERowRejected*>(&e))
    reason = rejected->Plain;
  else
    reason.assign(pipemsg::LastLine(e.what()));  // the database's message follows the statement
}

void TGridDataConverter::WriteReason(const std::exception& e) { WriteReason(e, reason_); }

void TGridDataConverter::ExplainNullRefusal(std::string& reason, const std::vector<char>* emptyText) {
  if (reason.find(msg::kOracleNullRefusal) == std::string::npos || !DataWriter) return;
  // ORA-01400: cannot insert NULL into ("OWNER"."TABLE"."COLUMN")
  const size_t close = reason.rfind("\")");
  const size_t open = close == std::string::npos ? std::string::npos : reason.rfind(".\"", close);
  if (open == std::string::npos) return;
  const std::string column = reason.substr(open + 2, close - open - 2);
  const std::vector<std::string>& names = DataWriter->GetFieldNames();
  size_t k = names.size();
  for (size_t i = 0; i < names.size() && k == names.size(); ++i)
    if (names[i] == column) k = i;
  for (size_t i = 0; i < names.size() && k == names.size(); ++i)
    if (SameText(names[i], column)) k = i;
  if (k >= names.size() || static_cast<int>(k) >= ColumnCount) return;
  const int c = static_cast<int>(k);
  const bool empty = emptyText ? k < emptyText->size() && (*emptyText)[k] != 0
                               : DataReader->GetStoredKind(c) == TStoredKind::Text && DataReader->GetValue(c).empty();
  if (empty) reason += msg::EmptyTextIsNull(names[k]);
}

void TGridDataConverter::WriteFailure(const std::string& message) {
  if (Status.ErrorCount < 20)
    GlobalLogger().Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + std::string(RowDescription()) + ": " +
                         message);
  else if (Status.ErrorCount == 20)
    GlobalLogger().Debug(msg::kWriteErrorCountOver20);
  WriteError(message);
}

void TGridDataConverter::ReadError(const std::string& message) {
  ++Status.ErrorCount;
  AddBadRecord();  // what could be read of it: a rejected row is never lost
  ReportRecordError(msg::ReadDataError(std::string(RowDescription())), message);
}

void TGridDataConverter::SetValueError(const std::string& message, int column, std::string_view value) {
  ++Status.ErrorCount;
  NoteRejection();
  BadFileCreator->AddCurrentRecord(GetRecordIndex(), reason_);
  std::string text;
  if (RecordErrorLogged())
    text = msg::SetValueError(DataReader->GetRowDescription(), column, DataReader->GetFieldName(column),
                              CutForLog(value, msg::kLoggedValueMax));
  ReportRecordError(text, message);
}

void TGridDataConverter::WriteError(const std::string& message) {
  ++Status.ErrorCount;
  AddBadRecord();
  std::string text;
  if (RecordErrorLogged()) {
    text = msg::WriteDataErrorHead(std::string(RowDescription()));
    for (int i = 0; i < ColumnCount; ++i) {
      const std::string value = Trim(RowValue(i));
      text += msg::WriteDataErrorColumn(i, CutForLog(value, msg::kLoggedValueMax), value.size());
    }
  }
  ReportRecordError(text, message);
}

// ---------------------------------------------------------------- deferred row results

std::string_view TGridDataConverter::RowDescription() {
  if (reporting_) return reporting_->RowDescription;
  rowDescription_ = DataReader->GetRowDescription();
  return rowDescription_;
}

std::string_view TGridDataConverter::RowValue(int i) {
  if (!reporting_) return DataReader->GetValue(i);
  const size_t k = static_cast<size_t>(i);
  if (k >= reporting_->ValueEnds.size()) return std::string_view();
  const size_t b = k == 0 ? 0 : reporting_->ValueEnds[k - 1];
  return std::string_view(reporting_->Values).substr(b, reporting_->ValueEnds[k] - b);
}

void TGridDataConverter::AddBadRecord() {
  NoteRejection();
  if (!reporting_) {
    BadFileCreator->AddCurrentRecord(GetRecordIndex(), reason_);
    return;
  }
  values_.clear();
  for (size_t i = 0; i < reporting_->ValueEnds.size(); ++i) values_.push_back(RowValue(static_cast<int>(i)));
  BadFileCreator->AddRecord(values_, reporting_->Binary, GetRecordIndex(), reason_);
}

void TGridDataConverter::RunRecords() {
  recordIndex_ = -1;
  reporting_ = nullptr;
  head_ = tail_ = 0;
  pendingImmediate_ = 0;
  if (RunInEngineCopy()) return;
  if (!DataWriter->DefersWrites()) {
    TIterativeConverter::RunRecords();
    return;
  }
  RunDeferredRecords();
}

void TGridDataConverter::Note(const std::string& text) {
  GlobalLogger().Info(text);
  Status.Message = text;
  Status.DoMessage();
}

bool TGridDataConverter::RunInEngineCopy() {
  // A part of a many-to-one run shares its writer with the others; a row
  // window or a column subset is the reader's work.
  if (ConvertItem->DestOptions->PartOfMany || Stopped) return false;
  std::unique_ptr<TInEngineCopy> copy = DataWriter->InEngineCopyFrom(*DataReader);
  if (!copy) return false;
  Note(msg::kInEngineCopy);
  copy->StopRequested = [this] {
    if (ProcessMessages) ProcessMessages();
    return Stopped.load();
  };
  CurrentStep = msg::kStepInEngineCopy;
  DataIndex = 0;
  TInEngineCopy::TBlock outcome = TInEngineCopy::TBlock::Done;
  try {
    // A stop (the desktop's button, a signal) ends the copy between blocks:
    // every block before it is committed and counted.
    while (!Stopped) {
      outcome = copy->CopyBlock();
      if (outcome != TInEngineCopy::TBlock::Copied) break;
      DataIndex += copy->Rows;
      Status.Converted = DataIndex;
      Status.DoProgress();
      if (ProcessMessages) ProcessMessages();
    }
  } catch (...) {
    try {
      copy->Finish();
    } catch (const std::exception& f) {
      // The error being raised ends the item; this one is logged.
      GlobalLogger().Error(std::string(msg::kCleanUpFailed) + f.what());
    }
    throw;
  }
  copy->Finish();
  if (outcome == TInEngineCopy::TBlock::Stopped) Stopped = true;
  if (outcome != TInEngineCopy::TBlock::Refused) return true;
  Note(msg::InEngineCopyRefused(copy->Reason));
  DataIndex = 0;
  Status.Converted = 0;
  Status.DoProgress();
  return false;
}

// The loop of a writer that reports rows later. Records are read, bound and
// written ahead; each is reported (errors, bad-records file, progress,
// pending messages) once the outcomes of all rows before it are known, in
// source order and with the texts of an immediate run. Whether the loop
// stops (Stop, error limit) is decided when a record has been reported,
// before the next one: the rows read ahead of that point are then
// discarded (undone by the writer when they ran), the counters, DataIndex
// and the record index stand where an immediate run would have left them.
void TGridDataConverter::RunDeferredRecords() {
  DataIndex = 0;
  CurrentStep = msg::kStepHasNext;
  // An error of the reader while rows are pending: the records before it
  // are reported first; if they stop the loop, the error never happens.
  auto readerFailed = [&]() -> bool {
    std::exception_ptr error = std::current_exception();
    const std::string step = CurrentStep;
    const int64_t index = DataIndex;
    if (Settle(true)) return true;
    CurrentStep = step;
    DataIndex = index;
    recordIndex_ = -1;
    std::rethrow_exception(error);
  };
  while (true) {
    bool more = false;
    try {
      more = HasNext();
    } catch (const std::exception&) {
      if (head_ == tail_) throw;
      if (readerFailed()) return;
    }
    if (!more) break;
    if (head_ == tail_) {
      recordIndex_ = -1;
      if (ShouldStop()) return;
    } else if (!IsTotalUnknown() && DataReader->GetRowNo() > Status.Total) {
      // The record window ends here: report what is pending first.
      if (Settle(true)) return;
      recordIndex_ = -1;
      if (ShouldStop()) return;
    }
    int64_t margin = INT64_MAX;
    if (ProcessMessages) {
      margin = 0;  // Stop may come after any record
    } else if (ErrorsToAllow > 0) {
      margin = ErrorsToAllow - Status.ErrorCount - pendingImmediate_ + 1;
      if (margin < 0) margin = 0;
    }
    DataWriter->SetStopMargin(margin);
    CurrentStep = msg::kStepConvertOneRecord;
    if (tail_ == pending_.size()) {
      // A writer that runs a batch while the next rows are read may never
      // let the queue run empty: the reported records at its front are
      // reused (swapped to the back, buffers and all) once they are at
      // least half of it, so it stays as long as the rows in flight.
      if (head_ > 0 && head_ * 2 >= pending_.size()) {
        std::rotate(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(head_), pending_.end());
        tail_ -= head_;
        head_ = 0;
      } else {
        pending_.emplace_back();
      }
    }
    TPendingRecord& rec = pending_[tail_++];
    rec.Pass = DataIndex;
    ReadRecord(rec);
    CurrentStep = msg::kStepNext;
    try {
      Next();
    } catch (const std::exception&) {
      if (readerFailed()) return;
    }
    ++DataIndex;
    if (Settle(false)) return;
  }
  Settle(true);
}

void TGridDataConverter::ReadRecord(TPendingRecord& rec) {
  const int64_t saved = recordIndex_;
  recordIndex_ = -1;
  rec.Kind = TPendingRecord::Written;
  rec.Aborted = false;
  rec.Busy = false;
  rec.RecordIndex = GetRecordIndex();
  recordIndex_ = saved;
  rec.RowDescription = DataReader->GetRowDescription();
  rec.Values.clear();
  rec.ValueEnds.clear();
  rec.Binary.clear();
  rec.EmptyText.clear();
  rec.Log.clear();
  rec.DebugLine.clear();
  rec.Text.clear();
  rec.Message.clear();
  rec.Reason.clear();
  TMoveFailure failure;
  for (int i = 0; i < ColumnCount; ++i) {
    char binary = 0, empty = 0;
    try {
      const std::string_view value = DataReader->GetValue(i);
      rec.Values.append(value);
      binary = DataReader->IsBinaryValue(i) ? 1 : 0;
      empty = value.empty() && DataReader->GetStoredKind(i) == TStoredKind::Text ? 1 : 0;
    } catch (const std::exception& e) {
      // A value that cannot be read fails the record as a read error.
      if (failure.Column < 0) {
        failure = {true, i, {}, e.what(), {}};
        MoveFailureReason(failure, e);
      }
    }
    rec.ValueEnds.push_back(rec.Values.size());
    rec.Binary.push_back(binary);
    rec.EmptyText.push_back(empty);
  }
  const bool failed = failure.Column >= 0 || !MoveValues(failure);
  if (failed) {
    rec.Kind = failure.Read ? TPendingRecord::ReadFailed : TPendingRecord::SetValueFailed;
    rec.DebugLine = failure.DebugLine();
    if (!failure.Read)
      rec.Text = msg::SetValueError(rec.RowDescription, failure.Column, DataReader->GetFieldName(failure.Column),
                                    CutForLog(failure.Value, msg::kLoggedValueMax));
    rec.Message = std::move(failure.Message);
    rec.Reason = std::move(failure.Reason);
  } else {
    try {
      DataWriter->Write();
    } catch (const EWriterAborted& e) {
      rec.Kind = TPendingRecord::WriteFailed;
      rec.Aborted = true;
      rec.Busy = dynamic_cast<const EWriterBusy*>(&e) != nullptr;
      rec.Message = e.what();
      WriteReason(e, rec.Reason);
    } catch (const std::exception& e) {
      rec.Kind = TPendingRecord::WriteFailed;
      rec.Message = e.what();
      WriteReason(e, rec.Reason);
      ExplainNullRefusal(rec.Reason, &rec.EmptyText);
    }
  }
  if (rec.Kind != TPendingRecord::Written) ++pendingImmediate_;
  DataWriter->TakeRecordLog(rec.Log);
}

bool TGridDataConverter::Settle(bool flush) {
  while (head_ < tail_) {
    TPendingRecord& rec = pending_[head_];
    // The writer's lines for this record come first (an immediate run logs
    // them while binding); every record before it has been reported.
    for (const std::string& line : rec.Log) GlobalLogger().Debug(line);
    rec.Log.clear();
    const TWriteResult* result = nullptr;
    if (rec.Kind == TPendingRecord::Written) {
      if (!DataWriter->TakeWriteResult(result_, flush)) return false;
      result = &result_;
    } else {
      --pendingImmediate_;
    }
    ++head_;
    Report(rec, result);
    if (head_ < tail_) {
      // The next record was read: would the loop have gone on to it?
      recordIndex_ = pending_[head_].RecordIndex;
      if (ShouldStop()) {
        DataWriter->DiscardWrites();
        head_ = tail_ = 0;
        pendingImmediate_ = 0;
        return true;
      }
    } else {
      recordIndex_ = -1;
    }
  }
  head_ = tail_ = 0;
  return false;
}

void TGridDataConverter::Report(TPendingRecord& rec, const TWriteResult* result) {
  reporting_ = &rec;
  recordIndex_ = rec.RecordIndex;
  DataIndex = rec.Pass;
  CurrentStep = msg::kStepConvertOneRecord;
  TLogger& log = GlobalLogger();
  try {
    switch (rec.Kind) {
      case TPendingRecord::ReadFailed:
        log.Debug(rec.DebugLine);
        reason_.swap(rec.Reason);
        ReadError(rec.Message);
        break;
      case TPendingRecord::SetValueFailed:
        log.Debug(rec.DebugLine);
        reason_.swap(rec.Reason);
        ++Status.ErrorCount;
        AddBadRecord();
        ReportRecordError(rec.Text, rec.Message);
        break;
      case TPendingRecord::WriteFailed:
        reason_.swap(rec.Reason);
        if (rec.Busy) throw EWriterBusy(rec.Message);
        if (rec.Aborted) {
          WriteError(rec.Message);
          throw EWriterAborted(rec.Message);
        }
        WriteFailure(rec.Message);
        break;
      case TPendingRecord::Written:
        if (result && result->Failed) {
          if (result->Plain.empty())
            reason_.assign(pipemsg::LastLine(result->Message));
          else
            reason_.assign(result->Plain);
          ExplainNullRefusal(reason_, &rec.EmptyText);
          if (result->Busy) throw EWriterBusy(result->Message);
          if (result->Aborted) {
            // As an immediate run: reported, then the item stops.
            WriteError(result->Message);
            throw EWriterAborted(result->Message);
          }
          WriteFailure(result->Message);
        }
        break;
    }
  } catch (...) {
    reporting_ = nullptr;
    throw;
  }
  reporting_ = nullptr;
  AfterRecord();
  CurrentStep = msg::kStepNext;
  DataIndex = rec.Pass + 1;
}

}  // namespace qm
