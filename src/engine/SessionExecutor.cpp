#include "engine/SessionExecutor.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <thread>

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

namespace {

// The lines of one of the items that run at once: each carries its item
// and is written whole, one line at a time, through the run's outputer.
class TItemLineOutputer : public TLogConvertOutputer {
 public:
  TItemLineOutputer(TOutputer& run, std::mutex& lock) : run_(run), lock_(lock) {}
  void SetItem(const std::string& name) { prefix_ = name.empty() ? std::string() : "[" + name + "] "; }
  void Output(const std::string& text) override {
    std::lock_guard<std::mutex> guard(lock_);
    run_.Output(prefix_ + text);
  }

 private:
  TOutputer& run_;
  std::mutex& lock_;
  std::string prefix_;
};

}  // namespace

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
    // Workers of items run at once that failed close their connections
    // now, and a next run of this executor starts without them.
    DropWorkers();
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
  if (quietStop_) return;
  bool parallel = false;
  {
    // Items running at once stop at their next row boundary.
    std::lock_guard<std::mutex> guard(workersLock_);
    parallel = !workerRuns_.empty();
    if (parallel) {
      for (auto& run : workerRuns_) run->Stop();
      if (stopSaid_.exchange(true)) return;  // said once for the run
    }
  }
  if (!Outputer) return;
  if (!parallel) {
    Outputer->Output(msg::kStopped);
    return;
  }
  std::lock_guard<std::mutex> guard(outputLock_);
  Outputer->Output(msg::kStopped);
}

void TConvertSessionExecutor::DropWorkers() {
  // The workers' connections close with them; their runs go first (they
  // use the workers' sessions).
  std::lock_guard<std::mutex> guard(workersLock_);
  workerRuns_.clear();
  workers_.clear();
  workerOutputers_.clear();
  boards_.clear();
}

TItemsAtOnceProgress TConvertSessionExecutor::ItemsAtOnce() {
  TItemsAtOnceProgress progress;
  std::lock_guard<std::mutex> guard(workersLock_);
  if (boards_.empty()) return progress;
  progress.Done = itemsDone_.load();
  progress.Total = ItemCount;
  for (const auto& board : boards_) {
    const int index = board->Index.load();
    if (index < 0 || static_cast<size_t>(index) >= itemNames_.size()) continue;
    progress.Running.push_back({index, itemNames_[static_cast<size_t>(index)], board->Rows.load(std::memory_order_relaxed),
                                board->Rejected.load(std::memory_order_relaxed)});
  }
  std::sort(progress.Running.begin(), progress.Running.end(),
            [](const TRunningItem& a, const TRunningItem& b) { return a.Index < b.Index; });
  return progress;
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
  if (const TDataWriter* writer = Session->GetConvertItem().DataWriter; writer && Converter.WriterStarted()) {
    result.TriggersFired = writer->FiringTriggers;
    result.TriggersHeld = writer->HeldTriggers;
  }
  // An update's rows that matched no target row were read and not
  // rejected, but the target did not change for them.
  if (TDataWriter* writer = Session->GetConvertItem().DataWriter; writer && written > 0) {
    const int64_t notMatched = std::max<int64_t>(0, writer->GetNotMatchedRows() - notMatchedBase_);
    if (notMatched > 0) {
      result.NotMatched = std::min(notMatched, result.Written);
      result.Written -= result.NotMatched;
      OutputQuietly(msg::RowsNotMatched(result.NotMatched));
      GlobalLogger().Info(msg::RowsNotMatched(result.NotMatched));
    }
  }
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

void TConvertSessionExecutor::KeepStoppedItemsWork(int index) {
  try {
    Session->ItemStopped(index);
  } catch (const std::exception& e) {
    // The item stopped all the same; what could not be kept is said.
    OutputQuietly(e.what());
    GlobalLogger().Error(e.what());
  }
}

void TConvertSessionExecutor::ResetRun() {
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
}

void TConvertSessionExecutor::ConvertItemAt(int index) {
  const std::string sourceType = Session->GetSourceType();
  // Every item starts from zero, also one that converts no rows.
  Converter.Status.Converted = 0;
  Converter.Status.ErrorCount = 0;
  Converter.Status.WorkFailed = false;
  Converter.Status.WorkError.clear();
  ItemResults.emplace_back();
  ItemResults.back().Kind = sourceType == "Query" ? kKindQuery : kKindTable;
  ItemResults.back().Item = index;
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
      return;
    }
    ReportItemFailure(e.what(), "ConvertSession.ConfigOne(" + std::to_string(index) + ")");
    FailedItems.push_back(ItemResults.back().Source);
    SettleResult(kItemFailed, 0);
    return;
  }
  {
    TItemResult& result = ItemResults.back();
    if (const TConvertSource* source = Session->GetConvertItem().SourceOptions) result.LeftOut = source->LeftOutColumns;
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
  // A writer shared with earlier items counts their rows too.
  notMatchedBase_ = 0;
  if (sharedWriter && Session->GetConvertItem().WriterOpened && Session->GetConvertItem().DataWriter)
    notMatchedBase_ = Session->GetConvertItem().DataWriter->GetNotMatchedRows();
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
        KeepStoppedItemsWork(index);
        SettleResult(kItemStopped, TotalRecords - totalBefore);
        return;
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
      return;
    }
  }
  bool afterFailed = false;
  bool afterStopped = false;
  try {
    Session->AfterConvertOne(index);
  } catch (const std::exception& e) {
    if (Converter.IsStopped() || StopSeen()) {
      // The stop broke the statement that built an index: the item
      // stopped, it did not fail.
      OutputQuietly(msg::StoppedBeforeIndexes(itemName));
      GlobalLogger().Info(msg::StoppedBeforeIndexes(itemName));
      afterStopped = true;
    } else {
      // An index of the item's new table that cannot be built: the rows
      // stay committed, the item fails.
      ReportItemFailure(e.what(), "ConvertSession.AfterConvertOne(" + std::to_string(index) + ")");
      afterFailed = true;
    }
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
    return;
  }
  if (afterStopped) {
    KeepStoppedItemsWork(index);
    TotalRecords += Converter.Status.Converted;
    ReportBadFileFailure();
    FailedItems.push_back(itemName);
    PartlyItems.push_back(itemName);
    UpdateBatchRow(msg::kOutcomePartly);
    SettleResult(kItemStopped, TotalRecords - totalBefore);
    return;
  }
  if (afterFailed) {
    TotalRecords += Converter.Status.Converted;
    ReportBadFileFailure();
    FailedItems.push_back(itemName);
    SettleResult(kItemFailed, TotalRecords - totalBefore);
    return;
  }
  TotalRecords += Converter.Status.Converted;
  if (ReportBadFileFailure()) {
    // Rejected rows were lost: the item failed although its rows are in.
    FailedItems.push_back(itemName);
    UpdateBatchRow(msg::kOutcomeFailed);
    if (ItemResults.back().FirstError.empty()) ItemResults.back().FirstError = BadFileFailures.back();
    SettleResult(kItemFailed, TotalRecords - totalBefore);
    return;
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

bool TConvertSessionExecutor::ConvertParallel(int& attempted) {
  if (Jobs <= 1 || !NewItemWorker || !Outputer || ItemCount < 2) return false;
  // Items that write one target run in item order on one worker (a
  // "Replace" empties it once, before the first of them).
  std::vector<std::vector<int>> units;
  std::vector<std::string> names(static_cast<size_t>(ItemCount));
  {
    std::map<std::string, size_t> byTarget;
    for (int index = 0; index < ItemCount; ++index) {
      std::string source, target;
      Session->ItemNames(index, source, target);
      names[static_cast<size_t>(index)] = source;
      const std::string key = LowerCase(Trim(target));
      auto found = key.empty() ? byTarget.end() : byTarget.find(key);
      if (found != byTarget.end()) {
        units[found->second].push_back(index);
        continue;
      }
      if (!key.empty()) byTarget.emplace(key, units.size());
      units.push_back({index});
    }
  }
  const size_t count = std::min(units.size(), static_cast<size_t>(Jobs));
  if (count < 2) return false;
  DropWorkers();  // none is left of an earlier run; this one's come next
  // Every worker logs on (all at once) before any item starts: a logon
  // that fails ends the run before it made anything.
  {
    std::vector<std::unique_ptr<TItemWorker>> made(count);
    std::vector<std::exception_ptr> refused(count);
    auto make = [&](size_t w) {
      try {
        made[w] = NewItemWorker();
      } catch (...) {
        refused[w] = std::current_exception();  // raised below, on this thread
      }
    };
    {
      std::vector<std::thread> threads;
      for (size_t w = 1; w < count; ++w) threads.emplace_back(make, w);
      make(0);
      for (auto& t : threads) t.join();
    }
    for (auto& failure : refused)
      if (failure) std::rethrow_exception(failure);
    std::lock_guard<std::mutex> guard(workersLock_);
    workers_ = std::move(made);
    stopSaid_ = false;
    itemNames_ = names;
    itemsDone_ = 0;
    const bool waiting = static_cast<bool>(WhileItemsRun);
    for (auto& worker : workers_) {
      boards_.push_back(std::make_unique<TWorkerBoard>());
      TWorkerBoard* board = boards_.back().get();
      auto run = std::make_unique<TConvertSessionExecutor>(RunMode);
      run->quietStop_ = true;
      run->SetSession(&worker->Session());
      run->ItemCount = ItemCount;
      run->Converter.ProtectedFiles = Converter.ProtectedFiles;
      auto outputer = std::make_unique<TItemLineOutputer>(*Outputer, outputLock_);
      outputer->OnWriteFailed = Outputer->OnWriteFailed;
      run->SetOutputerAndBind(outputer.get());
      run->ConvertOutputer->SetStatus(&run->Converter.Status);
      run->ConvertOutputer->Bind();
      TConvertSessionExecutor* self = run.get();
      // The run's stop (a signal, the Stop button) reaches every worker at
      // its next row boundary.
      run->Converter.ProcessMessages = [this, self, board, waiting] {
        board->Rows.store(self->Converter.Status.Converted, std::memory_order_relaxed);
        board->Rejected.store(self->Converter.Status.ErrorCount, std::memory_order_relaxed);
        if (!waiting && Converter.ProcessMessages) Converter.ProcessMessages();
        if (Stopped && !self->Stopped) self->Stop();
      };
      run->StopRequested = [this] { return Stopped || (StopRequested && StopRequested()); };
      run->ResetRun();
      workerOutputers_.push_back(std::move(outputer));
      workerRuns_.push_back(std::move(run));
    }
  }
  std::atomic<size_t> next{0};
  std::vector<std::exception_ptr> failures(count);
  auto work = [&](size_t w) {
    TConvertSessionExecutor& run = *workerRuns_[w];
    TWorkerBoard& board = *boards_[w];
    auto& outputer = static_cast<TItemLineOutputer&>(*workerOutputers_[w]);
    try {
      for (size_t unit = next++; unit < units.size() && !Stopped; unit = next++) {
        for (int index : units[unit]) {
          if (Stopped || run.Stopped) break;
          TItemSlice slice;
          slice.Index = index;
          auto mark = [](size_t(&at)[2], const auto& list, int side) { at[side] = list.size(); };
          auto markAll = [&](int side) {
            mark(slice.Results, run.ItemResults, side);
            mark(slice.Failed, run.FailedItems, side);
            mark(slice.Partly, run.PartlyItems, side);
            mark(slice.Succeeded, run.SucceededItems, side);
            mark(slice.BadFailures, run.BadFileFailures, side);
            mark(slice.Bad, run.BadFiles, side);
          };
          markAll(0);
          const int64_t records = run.TotalRecords, rejected = run.RejectedRows;
          outputer.SetItem(names[static_cast<size_t>(index)]);
          SetThreadLogItem(names[static_cast<size_t>(index)]);
          board.Rows = 0;
          board.Rejected = 0;
          board.Index = index;
          run.ConvertItemAt(index);
          board.Index = -1;
          ++itemsDone_;
          run.currentResult_ = SIZE_MAX;
          markAll(1);
          slice.Records = run.TotalRecords - records;
          slice.Rejected = run.RejectedRows - rejected;
          run.slices_.push_back(slice);
        }
      }
      outputer.SetItem(std::string());
      SetThreadLogItem(std::string());
      if (!run.CloseOpenWriter()) {
        std::lock_guard<std::mutex> guard(outputLock_);
        Outputer->Output(msg::kConvertFailed);
      }
    } catch (...) {
      board.Index = -1;
      SetThreadLogItem(std::string());
      failures[w] = std::current_exception();
      Stop();  // the run ends as a stop ends it; the failure is reported
    }
  };
  if (WhileItemsRun) {
    std::atomic<size_t> ended{0};
    std::vector<std::thread> threads;
    for (size_t w = 0; w < count; ++w)
      threads.emplace_back([&, w] {
        work(w);
        ++ended;
      });
    try {
      WhileItemsRun([&] { return ended.load() < count; });
    } catch (...) {
      // The wait is the caller's; the items end as a stop ends them.
      Stop();
      for (auto& t : threads) t.join();
      throw;
    }
    for (auto& t : threads) t.join();
  } else {
    std::vector<std::thread> threads;
    for (size_t w = 1; w < count; ++w) threads.emplace_back(work, w);
    work(0);
    for (auto& t : threads) t.join();
  }
  // The lists and totals of the items, in item order.
  std::vector<std::pair<TItemSlice, TConvertSessionExecutor*>> all;
  for (auto& run : workerRuns_)
    for (const TItemSlice& slice : run->slices_) all.emplace_back(slice, run.get());
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first.Index < b.first.Index; });
  auto append = [](auto& to, const auto& from, const size_t (&at)[2]) {
    to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(at[0]), from.begin() + static_cast<std::ptrdiff_t>(at[1]));
  };
  for (const auto& [slice, run] : all) {
    ++attempted;
    const size_t first = ItemResults.size();
    append(ItemResults, run->ItemResults, slice.Results);
    append(FailedItems, run->FailedItems, slice.Failed);
    append(PartlyItems, run->PartlyItems, slice.Partly);
    append(SucceededItems, run->SucceededItems, slice.Succeeded);
    append(BadFileFailures, run->BadFileFailures, slice.BadFailures);
    for (size_t b = slice.Bad[0]; b < slice.Bad[1]; ++b)
      if (std::find(BadFiles.begin(), BadFiles.end(), run->BadFiles[b]) == BadFiles.end())
        BadFiles.push_back(run->BadFiles[b]);
    TotalRecords += slice.Records;
    RejectedRows += slice.Rejected;
    for (size_t r = first; r < ItemResults.size(); ++r) {
      if (OnItemStarted) OnItemStarted(r);
      if (OnItemSettled) OnItemSettled(r);
    }
  }
  for (auto& failure : failures)
    if (failure) std::rethrow_exception(failure);
  return true;
}

void TConvertSessionExecutor::ConvertAll() {
  const std::string sourceType = Session->GetSourceType();
  const std::string itemWord =
      sourceType == "TableSet" ? "tables" : (sourceType == "MongoCollectionSet" ? "collections" : "files");
  ResetRun();
  int attempted = 0;
  ReportLine(msg::kStartConvert);
  TExecutableSession* afterAll = Session;
  if (ConvertParallel(attempted)) {
    // The step after the last item runs on the first worker, which takes
    // over what the others made.
    afterAll = &workers_.front()->Session();
    for (size_t w = 1; w < workers_.size(); ++w) afterAll->AdoptItemsOf(workers_[w]->Session());
  } else {
    for (int index = 0; index < ItemCount && !Stopped; ++index) {
      ++attempted;
      ConvertItemAt(index);
    }
    currentResult_ = SIZE_MAX;
    if (!CloseOpenWriter() && !sharedParts_.empty()) SettleSharedWriter(0);
  }
  try {
    afterAll->AfterConvertAll();
  } catch (const std::exception& e) {
    if (Stopped) {
      // The stop broke the statements after the last item (relations,
      // views, triggers): the run stopped; it did not fail.
      OutputQuietly(msg::kStoppedBeforeRelations);
      GlobalLogger().Log(llWarn, std::string(msg::kStoppedBeforeRelations) + " (" + e.what() + ")");
      try {
        afterAll->AfterAllStopped();
      } catch (const std::exception& kept) {
        GlobalLogger().Error(kept.what());
      }
    } else {
      ReportItemFailure(e.what(), "ConvertSession.AfterConvertAll");
      AfterAllError = e.what();
      afterAllFailed_ = true;
    }
  }
  DropWorkers();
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
