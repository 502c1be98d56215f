#include "engine/DataConverter.h"

#include "engine/ConvertItem.h"
#include "engine/Messages.h"
#include "log/Log.h"
#include "parse/TextUtil.h"
#include "pipeline/BadFileCreator.h"
#include "pipeline/DataReader.h"
#include "pipeline/DataWriter.h"
#include "pipeline/WriteExecutor.h"

namespace qm {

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
      GlobalLogger().Debug(std::string("CleanUp: ") + e.what());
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
    CurrentStep = msg::kStepDoAfterConvertOneRecord;
    const int64_t converted = GetRecordIndex() - Status.ErrorCount;
    Status.Converted = converted < 0 ? 0 : converted;
    Status.DoProgress();
    if (ProcessMessages) ProcessMessages();
    CurrentStep = msg::kStepNext;
    Next();
    ++DataIndex;
  }
}

void TIterativeConverter::StartConvert() {
  Stopped = false;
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
    Status.Message = msg::MaxErrorCountExceeded(ErrorsToAllow);
    GlobalLogger().Info(Status.Message);
    Status.DoMessage();
    return true;
  }
  return !IsTotalUnknown() && GetRecordIndex() > Status.Total;
}

void TIterativeConverter::ReportRecordError(const std::string& text, const std::string& message) {
  Status.ErrorText = text + "\r\n" + message;
  Status.DoError();
  if (LoggedErrorCount < 5) {
    GlobalLogger().Error(message);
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
  ErrorsToAllow = ConvertItem->GetErrorsToAllow();
  Status.SourceDescription = DataReader->GetSourceDescription();
  Status.DestDescription = DataWriter->GetDescription();
  log.Debug("TGridDataConverter.Init DataReader.Open");
  DataReader->Open();
  log.Debug("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen");
  ConvertItem->DoAfterDataReaderOpen();
  log.Debug("TGridDataConverter.Init BadFileCreator.StartCreate");
  BadFileCreator->StartCreate();
  ColumnCount = DataReader->GetFieldCount();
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
      try {
        DataWriter->BeforeWork();
      } catch (...) {
        CloseWriter();
        throw;
      }
    }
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
    HandleRecordException(e.what());
    return;
  }
  if (BadFileCreator->GetHasBadRecords()) HandleRecordException(msg::SeeBadFile(BadFileCreator->GetFileName()));
  TIterativeConverter::EndConvert();
}

void TGridDataConverter::CloseWriter() {
  ConvertItem->WriterOpened = false;
  try {
    DataWriter->AfterWork();
  } catch (const std::exception& e) {
    Status.WorkFailed = true;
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
int64_t TGridDataConverter::GetRecordIndex() { return DataReader ? DataReader->GetRowNo() : 0; }

void TGridDataConverter::ConvertOneRecord() {
  DataWriter->NewRow();
  for (int i = 0; i < ColumnCount; ++i) {
    std::string_view v;
    try {
      v = DataReader->FilteredValue(i);
    } catch (const std::exception& e) {
      GlobalLogger().Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + std::to_string(i) + ")");
      ReadError(e.what());
      return;
    }
    try {
      DataWriter->SetValue(i, v);
    } catch (const std::exception& e) {
      GlobalLogger().Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(i) + ")");
      SetValueError(e.what(), i, v);
      return;
    }
  }
  try {
    DataWriter->Write();
  } catch (const EWriterAborted& e) {
    // The failed row also ended the target's transaction or connection: the
    // row is reported like any other, then the item stops as failed.
    WriteError(e.what());
    throw;
  } catch (const std::exception& e) {
    if (Status.ErrorCount < 20)
      GlobalLogger().Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + DataReader->GetRowDescription() + ": " +
                           e.what());
    else if (Status.ErrorCount == 20)
      GlobalLogger().Debug(msg::kWriteErrorCountOver20);
    WriteError(e.what());
  }
}

void TGridDataConverter::ReadError(const std::string& message) {
  ++Status.ErrorCount;
  ReportRecordError(msg::ReadDataError(DataReader->GetRowDescription()), message);
}

void TGridDataConverter::SetValueError(const std::string& message, int column, std::string_view value) {
  ++Status.ErrorCount;
  const std::string text =
      msg::SetValueError(DataReader->GetRowDescription(), column, DataReader->GetFieldName(column), std::string(value));
  BadFileCreator->AddCurrentRecord();
  ReportRecordError(text, message);
}

void TGridDataConverter::WriteError(const std::string& message) {
  ++Status.ErrorCount;
  std::string text = msg::WriteDataErrorHead(DataReader->GetRowDescription());
  for (int i = 0; i < ColumnCount; ++i) text += msg::WriteDataErrorColumn(i, Trim(DataReader->GetValue(i)));
  BadFileCreator->AddCurrentRecord();
  ReportRecordError(text, message);
}

}  // namespace qm
