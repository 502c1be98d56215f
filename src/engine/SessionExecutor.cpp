#include "engine/SessionExecutor.h"

#include <algorithm>
#include <cstdio>

#include "app/Folders.h"
#include "app/SysUtils.h"
#include "engine/BatchOutputer.h"
#include "engine/ConvertItem.h"
#include "engine/Messages.h"
#include "engine/Outputer.h"
#include "log/Log.h"
#include "parse/TextUtil.h"
#include "pipeline/BadFileCreator.h"
#include "pipeline/DataWriter.h"

namespace qm {

void TConvertSessionExecutor::SetSession(TExecutableSession* session) {
  TSessionExecutor::SetSession(session);
  Converter.ConvertItem = session ? &session->GetConvertItem() : nullptr;
}

void TConvertSessionExecutor::SetOutputerAndBind(TConvertOutputer* outputer) {
  SetOutputer(outputer);
  ConvertOutputer = outputer;
}

void TConvertSessionExecutor::ReportLine(const std::string& text) {
  if (Outputer) Outputer->Output(text);
  GlobalLogger().Debug(text);
}

void TConvertSessionExecutor::DumpSession() {
  std::string path;
  try {
    path = GetAppDataDir(kProductName) + "recent." + Session->GetDefaultExt();
  } catch (const std::exception& e) {
    GlobalLogger().Error(std::string("Cannot dump session file: ") + e.what());
    return;
  }
  const std::string error = CheckWritableFile(path);
  if (!error.empty()) {
    GlobalLogger().Error("Cannot create template session file \"" + path + "\": " + error);
    return;
  }
  try {
    std::remove(path.c_str());  // rewritten from scratch every run
    Session->SaveContents(path);
    GlobalLogger().Debug(LoadTextFile(path));
  } catch (const std::exception& e) {
    GlobalLogger().Error(std::string("Cannot dump session file: ") + e.what());
  }
}

bool TConvertSessionExecutor::Execute() {
  if (RunMode == TRunMode::Window) DumpSession();
  bool result = true;
  try {
    ItemCount = Session->ItemCount();
    if (BatchOutputer) {
      BatchOutputer->Begin();
      BatchOutputer->SetItemTotal(ItemCount);
    }
    if (!ConvertOutputer) ConvertOutputer = dynamic_cast<TConvertOutputer*>(Outputer);
    if (ConvertOutputer) {
      ConvertOutputer->SetStatus(&Converter.Status);
      ConvertOutputer->Bind();
    }
    ConvertAll();
  } catch (const std::exception& e) {
    OutputQuietly(e.what());  // the outputer may be what failed
    GlobalLogger().Error(std::string("In TConvertSessionExecutor.Execute, ") + e.what());
    result = false;
    // A failure outside the item guards skips the end of ConvertAll: the
    // rows already accepted by a writer still open are committed now.
    CloseOpenWriter();
    Stopped = false;
  }
  TExceptionStat::ReportIfErrors(msg::kConvertHasException);
  return result;
}

void TConvertSessionExecutor::Stop() {
  Stopped = true;
  Converter.Stop();
  if (Outputer) Outputer->Output(msg::kStopped);
}

void TConvertSessionExecutor::UpdateBatchRow(const std::string& outcome) {
  if (!BatchOutputer) return;
  auto safe = [](const std::function<std::string()>& f) {
    try {
      return f();
    } catch (const std::exception& e) {
      GlobalLogger().Error(e.what());
      return std::string();
    }
  };
  BatchOutputer->SetSourceName(safe([&] { return Session->GetSourceName(); }));
  BatchOutputer->SetStatus(outcome);
  if (outcome != msg::kOutcomeFailed) BatchOutputer->SetRecordCount(Converter.Status.Converted);
  BatchOutputer->SetDestName(safe([&] { return Session->GetDestName(); }));
}

void TConvertSessionExecutor::ReportItemFailure(const std::string& message, const std::string& where) {
  if (Outputer) {
    Outputer->Output(msg::kConvertFailed);
    Outputer->Output(msg::ConvertExceptionAt(where));
    Outputer->Output(message);
    if (Trim(message) == "I/O error 32") Outputer->Output(msg::kCloseDataFile);
  }
  UpdateBatchRow(msg::kOutcomeFailed);
  GlobalLogger().Error("In " + where + ", " + message);
}

void TConvertSessionExecutor::CloseOpenWriter() {
  TConvertItem& item = Session->GetConvertItem();
  if (!item.WriterOpened || !item.DataWriter) return;
  item.WriterOpened = false;
  try {
    item.DataWriter->AfterWork();
  } catch (const std::exception& e) {
    OutputQuietly(e.what());
    GlobalLogger().Error(e.what());
  }
}

void TConvertSessionExecutor::OutputQuietly(const std::string& text) {
  if (!Outputer) return;
  try {
    Outputer->Output(text);
  } catch (const std::exception& e) {
    GlobalLogger().Error(e.what());
  }
}

void TConvertSessionExecutor::ConvertAll() {
  const std::string sourceType = Session->GetSourceType();
  const std::string itemWord =
      sourceType == "TableSet" ? "tables" : (sourceType == "MongoCollectionSet" ? "collections" : "files");
  TotalRecords = 0;
  FailedItems.clear();
  PartlyItems.clear();
  SucceededItems.clear();
  RejectedRows = 0;
  BadFiles.clear();
  int attempted = 0;
  ReportLine(msg::kStartConvert);
  for (int index = 0; index < ItemCount && !Stopped; ++index) {
    ++attempted;
    // Every item starts from zero, also one that converts no rows.
    Converter.Status.Converted = 0;
    Converter.Status.ErrorCount = 0;
    Converter.Status.WorkFailed = false;
    try {
      Session->ConfigOne(index);
    } catch (const std::exception& e) {
      ReportItemFailure(e.what(), "ConvertSession.ConfigOne(" + std::to_string(index) + ")");
      FailedItems.push_back("Item on index: " + std::to_string(index));
      continue;
    }
    const std::string itemName = Session->GetItemDescription();
    if (Session->CanConvert()) {
      try {
        Converter.Execute();
      } catch (const std::exception& e) {
        const std::string reason = Converter.CurrentStep.empty() ? std::string(e.what()) : Converter.CurrentStep;
        GlobalLogger().Debug("MaybeExceptReason: " + reason + " , DataIndex: " + std::to_string(Converter.DataIndex) + ". ");
        ReportItemFailure(e.what(), "GridDataConverter.Execute");
        FailedItems.push_back(itemName);
        continue;
      }
    }
    try {
      Session->AfterConvertOne(index);
    } catch (const std::exception& e) {
      // What follows the load (the target's indexes) failed: the rows the
      // writer committed stay and are counted, the item failed.
      if (!Converter.Status.WorkFailed) TotalRecords += Converter.Status.Converted;
      ReportItemFailure(e.what(), "ConvertSession.AfterConvertOne(" + std::to_string(index) + ")");
      FailedItems.push_back(itemName);
      continue;
    }
    if (Converter.Status.WorkFailed) {
      // The rows were not committed: the item failed and adds nothing.
      FailedItems.push_back(itemName);
      UpdateBatchRow(msg::kOutcomeFailed);
      continue;
    }
    TotalRecords += Converter.Status.Converted;
    if (Converter.Status.ErrorCount > 0) {
      RejectedRows += Converter.Status.ErrorCount;
      if (Converter.BadFileCreator && Converter.BadFileCreator->GetHasBadRecords()) {
        const std::string& bad = Converter.BadFileCreator->GetFileName();
        if (std::find(BadFiles.begin(), BadFiles.end(), bad) == BadFiles.end()) BadFiles.push_back(bad);
      }
    }
    std::string outcome = msg::kOutcomeSuccess;
    if (Converter.IsStopped() || Converter.Status.ErrorCount > 0) {
      outcome = msg::kOutcomePartly;
      FailedItems.push_back(itemName);
      if (!Converter.ErrorLimitReached) PartlyItems.push_back(itemName);
    } else {
      SucceededItems.push_back(itemName);
    }
    UpdateBatchRow(outcome);
  }
  CloseOpenWriter();
  Stopped = false;
  ReportLine(msg::TotalConvertRecords(TotalRecords));
  ReportLine(msg::kEndConvert);
  if (ItemCount > 1) {
    const int failed = static_cast<int>(FailedItems.size());
    ReportLine("Total " + std::to_string(ItemCount) + " " + itemWord);
    ReportLine("Converted " + std::to_string(attempted) + " " + itemWord);
    ReportLine("Succeeded " + std::to_string(attempted - failed) + " " + itemWord);
    ReportLine("Failed (partly) " + std::to_string(failed) + " " + itemWord);
    if (failed > 0) {
      ReportLine("Failed (partly) " + itemWord + ":");
      for (const auto& f : FailedItems) ReportLine(f);
    }
  }
  if (BatchOutputer) BatchOutputer->End(TotalRecords);
  Session->ItemsConverted(SucceededItems);
}

}  // namespace qm
