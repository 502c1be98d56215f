#include "engine/SessionExecutor.h"

#include <algorithm>
#include <cstdio>

#include "platform/Folders.h"
#include "platform/SysUtils.h"
#include "engine/BatchOutputer.h"
#include "engine/ConvertItem.h"
#include "engine/Messages.h"
#include "engine/Outputer.h"
#include "log/Log.h"
#include "platform/TextUtil.h"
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
    afterAllFailed_ = false;
    ConvertAll();
    if (afterAllFailed_) result = false;
  } catch (const std::exception& e) {
    OutputQuietly(e.what());  // the outputer may be what failed
    GlobalLogger().Error(std::string("In TConvertSessionExecutor.Execute, ") + e.what());
    result = false;
    // A failure outside the item guards skips the end of ConvertAll: the
    // rows already accepted by a writer still open are committed now.
    CloseOpenWriter();
    Stopped = false;
  }
  // The caller tells the user how the run went, from its outcome; error
  // lines logged on the way are no report of their own.
  TExceptionStat::ClearErrors();
  return result;
}

void TConvertSessionExecutor::Stop() {
  Stopped = true;
  Converter.Stop();
  if (Outputer) Outputer->Output(msg::kStopped);
}

bool TConvertSessionExecutor::StopSeen() {
  if (!Stopped && StopRequested && StopRequested()) Stop();
  return Stopped;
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
  if (currentResult_ < ItemResults.size() && ItemResults[currentResult_].FirstError.empty())
    ItemResults[currentResult_].FirstError = message;
  if (Outputer) {
    Outputer->Output(msg::kConvertFailed);
    Outputer->Output(msg::ConvertExceptionAt(where));
    Outputer->Output(message);
    if (Trim(message) == "I/O error 32") Outputer->Output(msg::kCloseDataFile);
  }
  UpdateBatchRow(msg::kOutcomeFailed);
  GlobalLogger().Error("In " + where + ", " + message);
}

bool TConvertSessionExecutor::CloseOpenWriter() {
  TConvertItem& item = Session->GetConvertItem();
  if (!item.WriterOpened || !item.DataWriter) return true;
  item.WriterOpened = false;
  try {
    item.DataWriter->AfterWork();
  } catch (const std::exception& e) {
    OutputQuietly(e.what());
    GlobalLogger().Error(e.what());
    return false;
  }
  return true;
}

void TConvertSessionExecutor::SettleSharedWriter(int64_t failingRows) {
  TDataWriter* writer = Session->GetConvertItem().DataWriter;
  int64_t remaining = writer ? writer->GetCommittedRows() : -1;
  if (remaining < 0) remaining = 0;  // a writer that cannot tell: nothing is sure
  int64_t counted = 0;
  auto erase = [](std::vector<std::string>& list, const std::string& name) {
    auto it = std::find(list.begin(), list.end(), name);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
  };
  for (const TSharedPart& part : sharedParts_) {
    if (part.Name.empty()) {
      // A part that failed on its own: its accepted rows come first in the
      // writer but were never counted.
      remaining -= std::min(remaining, part.Rows);
      continue;
    }
    if (part.Rows <= remaining) {
      remaining -= part.Rows;
      counted += part.Rows;
      continue;
    }
    counted += remaining;
    const int64_t lost = part.Rows - remaining;
    remaining = 0;
    const std::string text = msg::PartRowsNotCommitted(part.Name, lost);
    ReportLine(text);
    if (part.Result < ItemResults.size()) {
      TItemResult& result = ItemResults[part.Result];
      result.Written -= std::min(result.Written, lost);
      result.Outcome = kItemFailed;
      result.FirstError = text;
    }
    // Rows of it are gone: it failed, whatever it reported when it ended.
    if (erase(SucceededItems, part.Name)) FailedItems.push_back(part.Name);
    erase(PartlyItems, part.Name);
  }
  settledFailingRows_ = std::min(remaining, failingRows);
  counted += settledFailingRows_;
  TotalRecords = sharedBase_ + counted;
  sharedParts_.clear();
}

bool TConvertSessionExecutor::ReportBadFileFailure() {
  const std::string text = Converter.BadFileFailure();
  if (text.empty()) return false;
  OutputQuietly(text);
  GlobalLogger().Error(text);
  BadFileFailures.push_back(text);
  return true;
}

void TConvertSessionExecutor::OutputQuietly(const std::string& text) {
  if (!Outputer) return;
  try {
    Outputer->Output(text);
  } catch (const std::exception& e) {
    // The text is in the log all the same.
    GlobalLogger().Error(std::string(msg::kMessageNotShown) + e.what());
  }
}

void TConvertSessionExecutor::SettleResult(const char* outcome, int64_t written) {
  if (currentResult_ >= ItemResults.size()) return;
  TItemResult& result = ItemResults[currentResult_];
  const TConvertStatus& status = Converter.Status;
  result.Read = status.Converted + status.ErrorCount;
  result.Rejected = status.ErrorCount;
  result.Written = written < 0 ? 0 : written;
  // The record loop ran for this item when it counted rows; its creator
  // is then this item's.
  if (status.ErrorCount > 0) {
    if (Converter.BadFileCreator && Converter.BadFileCreator->GetHasBadRecords()) {
      result.BadFile = Converter.BadFileCreator->GetFileName();
      result.ReasonsFile = Converter.BadFileCreator->GetReasonsFileName();
    }
    if (result.FirstError.empty()) result.FirstError = Converter.FirstRejection();
  }
  result.Outcome = outcome;
  if (OnItemSettled) OnItemSettled(currentResult_);
}

void TConvertSessionExecutor::ConvertAll() {
  const std::string sourceType = Session->GetSourceType();
  const std::string itemWord =
      sourceType == "TableSet" ? "tables" : (sourceType == "MongoCollectionSet" ? "collections" : "files");
  TotalRecords = 0;
  sharedParts_.clear();
  sharedBase_ = 0;
  BadFileFailures.clear();
  FailedItems.clear();
  PartlyItems.clear();
  SucceededItems.clear();
  RejectedRows = 0;
  BadFiles.clear();
  ItemResults.clear();
  AfterAllError.clear();
  currentResult_ = SIZE_MAX;
  int attempted = 0;
  ReportLine(msg::kStartConvert);
  for (int index = 0; index < ItemCount && !Stopped; ++index) {
    ++attempted;
    // Every item starts from zero, also one that converts no rows.
    Converter.Status.Converted = 0;
    Converter.Status.ErrorCount = 0;
    Converter.Status.WorkFailed = false;
    Converter.Status.WorkError.clear();
    ItemResults.emplace_back();
    ItemResults.back().Kind = sourceType == "Query" ? kKindQuery : kKindTable;
    currentResult_ = ItemResults.size() - 1;
    if (OnItemStarted) OnItemStarted(currentResult_);
    const int64_t totalBefore = TotalRecords;
    try {
      Session->ConfigOne(index);
    } catch (const std::exception& e) {
      // The reports name the item as the session does.
      std::string source, target;
      Session->ItemNames(index, source, target);
      ItemResults.back().Source = source.empty() ? "Item on index: " + std::to_string(index) : source;
      ItemResults.back().Target = target;
      if (StopSeen()) {
        // A stop broke the call that prepared the item (a table being made).
        FailedItems.push_back(ItemResults.back().Source);
        PartlyItems.push_back(ItemResults.back().Source);
        SettleResult(kItemStopped, 0);
        continue;
      }
      ReportItemFailure(e.what(), "ConvertSession.ConfigOne(" + std::to_string(index) + ")");
      FailedItems.push_back(ItemResults.back().Source);
      SettleResult(kItemFailed, 0);
      continue;
    }
    {
      TItemResult& result = ItemResults.back();
      try {
        result.Source = Session->GetSourceName();
        result.Target = Session->GetDestName();
      } catch (const std::exception& e) {
        GlobalLogger().Error(std::string(msg::kReportItemUnnamed) + e.what());
      }
    }
    const std::string itemName = Session->GetItemDescription();
    const TConvertDest* dest = Session->GetConvertItem().DestOptions;
    const bool sharedWriter = dest && dest->PartOfMany;
    if (sharedWriter && sharedParts_.empty() && !Session->GetConvertItem().WriterOpened) sharedBase_ = TotalRecords;
    if (Session->CanConvert()) {
      try {
        Converter.Execute();
      } catch (const std::exception& e) {
        if ((Converter.IsStopped() || StopSeen()) && !sharedWriter) {
          // A stop ended the running statement (a read without rows, a
          // wait for a lock): the item stopped; it did not fail.
          TotalRecords += Converter.CommittedRows();
          FailedItems.push_back(itemName);
          PartlyItems.push_back(itemName);
          SettleResult(kItemStopped, TotalRecords - totalBefore);
          continue;
        }
        const std::string reason = Converter.CurrentStep.empty() ? std::string(e.what()) : Converter.CurrentStep;
        GlobalLogger().Debug("MaybeExceptReason: " + reason + " , DataIndex: " + std::to_string(Converter.DataIndex) + ". ");
        ReportItemFailure(e.what(), "GridDataConverter.Execute");
        if (!sharedWriter) {
          // The rows accepted before the failure stay committed: say how many.
          const int64_t committed = Converter.CommittedRows();
          if (Converter.WriterStarted()) OutputQuietly(msg::RowsCommittedBeforeFailure(committed));
          TotalRecords += committed;
        }
        ReportBadFileFailure();
        FailedItems.push_back(itemName);
        if (sharedWriter) {
          if (Converter.Status.WorkFailed)
            SettleSharedWriter(0);  // closing the shared writer after this part failed as well
          else
            sharedParts_.push_back({std::string(), Converter.Status.Converted, currentResult_});  // its rows stay in the writer
          SettleResult(kItemFailed, 0);
        } else {
          SettleResult(kItemFailed, TotalRecords - totalBefore);
        }
        continue;
      }
    }
    bool afterFailed = false;
    try {
      Session->AfterConvertOne(index);
    } catch (const std::exception& e) {
      // An index of the item's new table that cannot be built: the rows
      // stay committed, the item fails.
      ReportItemFailure(e.what(), "ConvertSession.AfterConvertOne(" + std::to_string(index) + ")");
      afterFailed = true;
    }
    if (Converter.Status.WorkFailed) {
      // The final commit failed: the item failed; only committed rows count.
      ReportItemFailure(Converter.Status.WorkError, "GridDataConverter.EndConvert");
      FailedItems.push_back(itemName);
      int64_t written = 0;
      if (sharedWriter) {
        SettleSharedWriter(Converter.Status.Converted);
        written = settledFailingRows_;
      } else {
        const int64_t committed = Converter.CommittedRows();
        OutputQuietly(msg::RowsCommittedBeforeFailure(committed));
        TotalRecords += committed;
        written = committed;
      }
      ReportBadFileFailure();
      SettleResult(kItemFailed, written);
      continue;
    }
    if (afterFailed) {
      TotalRecords += Converter.Status.Converted;
      ReportBadFileFailure();
      FailedItems.push_back(itemName);
      SettleResult(kItemFailed, TotalRecords - totalBefore);
      continue;
    }
    TotalRecords += Converter.Status.Converted;
    if (ReportBadFileFailure()) {
      // Rejected rows were lost: the item failed although its rows are in.
      FailedItems.push_back(itemName);
      UpdateBatchRow(msg::kOutcomeFailed);
      if (ItemResults.back().FirstError.empty()) ItemResults.back().FirstError = BadFileFailures.back();
      SettleResult(kItemFailed, TotalRecords - totalBefore);
      continue;
    }
    if (Converter.Status.ErrorCount > 0) {
      RejectedRows += Converter.Status.ErrorCount;
      if (Converter.BadFileCreator && Converter.BadFileCreator->GetHasBadRecords()) {
        const std::string& bad = Converter.BadFileCreator->GetFileName();
        if (std::find(BadFiles.begin(), BadFiles.end(), bad) == BadFiles.end()) BadFiles.push_back(bad);
      }
    }
    std::string outcome = msg::kOutcomeSuccess;
    const char* reported = kItemOk;
    if (Converter.IsStopped() || Converter.Status.ErrorCount > 0) {
      outcome = msg::kOutcomePartly;
      FailedItems.push_back(itemName);
      if (!Converter.ErrorLimitReached) PartlyItems.push_back(itemName);
      if (Converter.IsStopped()) {
        reported = kItemStopped;
      } else if (Converter.ErrorLimitReached) {
        reported = kItemFailed;
        const std::string& first = Converter.FirstRejection();
        ItemResults.back().FirstError = Converter.Status.Message + (first.empty() ? "" : " (" + first + ")");
      } else {
        reported = kItemPartly;
      }
    } else {
      SucceededItems.push_back(itemName);
    }
    if (sharedWriter) sharedParts_.push_back({itemName, Converter.Status.Converted, currentResult_});
    UpdateBatchRow(outcome);
    SettleResult(reported, TotalRecords - totalBefore);
  }
  currentResult_ = SIZE_MAX;
  if (!CloseOpenWriter() && !sharedParts_.empty()) SettleSharedWriter(0);
  try {
    Session->AfterConvertAll();
  } catch (const std::exception& e) {
    ReportItemFailure(e.what(), "ConvertSession.AfterConvertAll");
    AfterAllError = e.what();
    afterAllFailed_ = true;
  }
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
