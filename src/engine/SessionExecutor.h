#pragma once
// Session execution: walks the items of a session, configures each, runs
// the record loop over it, gives it an outcome ("Success", "Partly",
// "Failed") and writes progress and summary lines through an outputer. The
// failure of one item never ends the session.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/DataConverter.h"
#include "engine/ItemResult.h"
#include "engine/Outputer.h"

namespace qm {

class TOutputer;
class TConvertOutputer;
class TBatchOutputer;
class TConvertItem;

// How the program runs: with its window or from the command line.
enum class TRunMode { Window, CommandLine };

// What the executor needs of a session.
class TExecutableSession {
 public:
  virtual ~TExecutableSession() = default;
  virtual int ItemCount() = 0;
  // Points the session's conversion item at item index.
  virtual void ConfigOne(int index) = 0;
  virtual bool CanConvert() = 0;
  virtual void AfterConvertOne(int index) = 0;
  // After the last item and its final commit (relations between tables).
  virtual void AfterConvertAll() {}
  virtual std::string GetSourceName() = 0;
  virtual std::string GetDestName() = 0;
  // The source and target names item index has in the session, without
  // configuring it (for an item that cannot be); "" where unknown.
  virtual void ItemNames(int /*index*/, std::string& /*source*/, std::string& /*target*/) {}
  virtual std::string GetItemDescription() = 0;
  // The source item type of the conversion ("Table", "TableSet", ...).
  virtual std::string GetSourceType() const = 0;
  virtual TConvertItem& GetConvertItem() = 0;
  virtual void ItemsConverted(const std::vector<std::string>& succeeded) = 0;
  virtual std::string GetDefaultExt() const = 0;
  // Writes the session's keys only into fileName.
  virtual void SaveContents(const std::string& fileName) = 0;
  // Items run at once: takes over what the items run on other (a session
  // of the same run, on connections of its own) left for the step after
  // the last item (the tables they created, for their relations).
  virtual void AdoptItemsOf(TExecutableSession& /*other*/) {}
  // Item index stopped: what it could not build yet (the indexes of a table
  // it made) is kept for the next run into the same target.
  virtual void ItemStopped(int /*index*/) {}
  // A stop broke AfterConvertAll: what it did not make is kept for the next
  // run into the same target.
  virtual void AfterAllStopped() {}
};

// One of the sessions that run items at once: a session of its own, logged
// on like the run's, whose items run on one thread. Closes its connections
// when destroyed.
class TItemWorker {
 public:
  virtual ~TItemWorker() = default;
  virtual TExecutableSession& Session() = 0;
};

// Items running at once, as far as they got: what a progress display shows
// while they run.
struct TRunningItem {
  int Index = 0;      // the item's place in the session
  std::string Name;   // its source
  int64_t Rows = 0;   // rows written so far (accepted by the writer)
  int64_t Rejected = 0;
};
struct TItemsAtOnceProgress {
  int Done = 0;   // items ended
  int Total = 0;  // items of the session
  std::vector<TRunningItem> Running;  // in item order; empty when none runs
};

class TSessionExecutor {
 public:
  virtual ~TSessionExecutor() = default;
  virtual void SetSession(TExecutableSession* session) { Session = session; }
  virtual bool Execute() = 0;
  virtual void Stop() = 0;
  void SetOutputer(TOutputer* outputer) { Outputer = outputer; }

  TExecutableSession* Session = nullptr;  // not owned
  TOutputer* Outputer = nullptr;          // not owned
};

class TConvertSessionExecutor : public TSessionExecutor {
 public:
  explicit TConvertSessionExecutor(TRunMode runMode = TRunMode::CommandLine) : RunMode(runMode) {}

  void SetSession(TExecutableSession* session) override;
  // The outputer, also bound to the record loop's status (an outputer set
  // with SetOutputer is bound as well when it is a TConvertOutputer).
  void SetOutputerAndBind(TConvertOutputer* outputer);
  void SetBatchOutputer(TBatchOutputer* outputer) { BatchOutputer = outputer; }
  // Called after every record (the window lets its events run there).
  void SetProcessMessages(std::function<void()> pump) { Converter.ProcessMessages = std::move(pump); }
  // Asked when an item's step fails: true when a stop was asked for that
  // may have ended the running call from another thread (a break). The
  // run then stops as Stop does and the item ends "stopped", not failed.
  std::function<bool()> StopRequested;

  bool Execute() override;
  void Stop() override;
  // Stops the run when StopRequested says so; true when it is stopped.
  bool StopSeen();
  virtual void ConvertAll();

  TRunMode RunMode;
  std::atomic<bool> Stopped{false};
  // Items run at once: up to Jobs items, each on a worker made by
  // NewItemWorker (with connections of its own). Items that write one
  // target run in item order on one worker. The results, lists and totals
  // are those of a run of one item after another, in item order. Without
  // NewItemWorker, or with Jobs 1, the items run one after another on the
  // session.
  int Jobs = 1;
  std::function<std::unique_ptr<TItemWorker>()> NewItemWorker;
  // When set, items run at once all run on threads of their own while the
  // calling thread waits in here until running() says they ended (the
  // window lets its events run, the command line draws its progress line);
  // the run's ProcessMessages is then never called from those threads.
  // Without it the calling thread runs items too.
  std::function<void(const std::function<bool()>& running)> WhileItemsRun;
  // Items running at once and how far they got; may be asked from any
  // thread while they run (nothing runs at once: Running is empty).
  TItemsAtOnceProgress ItemsAtOnce();
  int ItemCount = 0;
  int64_t TotalRecords = 0;
  TGridDataConverter Converter;
  TConvertOutputer* ConvertOutputer = nullptr;  // not owned
  TBatchOutputer* BatchOutputer = nullptr;      // not owned
  // Items that failed or ended "Partly" (the summary lists both), and of
  // those the ones that ended "Partly" with every row tried (rows rejected
  // or Stop pressed). An item whose error limit stopped it ends "Partly"
  // too but is not in PartlyItems: rows were left untried, it failed.
  std::vector<std::string> FailedItems;
  std::vector<std::string> PartlyItems;
  std::vector<std::string> SucceededItems;
  // Reports of bad-records files that could not be created or written (the
  // items concerned failed): for the caller to repeat on standard error.
  std::vector<std::string> BadFileFailures;
  // Rows rejected by the items that ran to their end or to their error
  // limit, and the bad-records files that hold them.
  int64_t RejectedRows = 0;
  std::vector<std::string> BadFiles;
  // One result per item that was started, in item order (an item that a
  // stop kept from starting has none).
  std::vector<TItemResult> ItemResults;
  // The step after the last item failed (relations between the tables):
  // its error, empty when it did not fail.
  std::string AfterAllError;
  // Told when an item starts (its entry in ItemResults exists, names not
  // yet) and when its result is settled (counts and outcome final, apart
  // from a shared writer's later commit); index into ItemResults.
  std::function<void(size_t)> OnItemStarted;
  std::function<void(size_t)> OnItemSettled;

 protected:
  // Runs item index of the session (the loop's body); false when it was
  // not started.
  void ConvertItemAt(int index);
  // Clears the lists and totals of a run.
  void ResetRun();
  // Runs the items on workers when Jobs and NewItemWorker allow it; false
  // when the run is one of one item after another. The workers stay in
  // workers_ until the run ends.
  bool ConvertParallel(int& attempted);
  // Ends the workers of items run at once (after their run, or its failure).
  void DropWorkers();
  // Where an item's part of the lists and totals begins and ends in the
  // worker that ran it.
  struct TItemSlice {
    int Index = 0;
    size_t Results[2] = {0, 0}, Failed[2] = {0, 0}, Partly[2] = {0, 0}, Succeeded[2] = {0, 0};
    size_t BadFailures[2] = {0, 0}, Bad[2] = {0, 0};
    int64_t Records = 0, Rejected = 0;
  };
  std::vector<TItemSlice> slices_;
  std::vector<std::unique_ptr<TItemWorker>> workers_;
  std::vector<std::unique_ptr<TConvertSessionExecutor>> workerRuns_;
  std::vector<std::unique_ptr<TOutputer>> workerOutputers_;
  std::mutex workersLock_;
  // What each worker runs (item index, -1: none) and its counts, written by
  // the worker at every row boundary, read by ItemsAtOnce.
  struct TWorkerBoard {
    std::atomic<int> Index{-1};
    std::atomic<int64_t> Rows{0}, Rejected{0};
  };
  std::vector<std::unique_ptr<TWorkerBoard>> boards_;
  std::vector<std::string> itemNames_;
  std::atomic<int> itemsDone_{0};
  // The run's outputer, while workers write through it: one line at a time.
  std::mutex outputLock_;
  // A worker's executor: its stop says nothing (the run's says it once).
  bool quietStop_ = false;
  std::atomic<bool> stopSaid_{false};
  // The item's bad-records file failed: reported in the log and kept in
  // BadFileFailures; false when it did not fail.
  bool ReportBadFileFailure();
  void ReportLine(const std::string& text);
  void ReportItemFailure(const std::string& message, const std::string& where);
  void UpdateBatchRow(const std::string& outcome);
  void DumpSession();
  // Commits a writer still open; false (after reporting it) when that
  // failed.
  bool CloseOpenWriter();
  // The shared writer of a many-to-one run failed its final commit: only
  // the rows it committed count, in part order; a part with rows that were
  // not committed has failed. failingRows: rows of the part that was
  // running then, not yet counted.
  void SettleSharedWriter(int64_t failingRows);
  struct TSharedPart {
    std::string Name;  // empty for a part that failed (its rows were not counted)
    int64_t Rows = 0;
    size_t Result = 0;  // its entry in ItemResults
  };
  // Rows of the failing part that SettleSharedWriter counted.
  int64_t settledFailingRows_ = 0;
  int64_t notMatchedBase_ = 0;  // not-matched rows of a shared writer before the current item
  // Lets the session keep what a stopped item could not build.
  void KeepStoppedItemsWork(int index);
  // The entry of ItemResults of the running item; SIZE_MAX between items.
  size_t currentResult_ = SIZE_MAX;
  // Fills the running item's result from the record loop: counts, files,
  // first rejected row, outcome; written: the rows the target kept.
  void SettleResult(const char* outcome, int64_t written);
  std::vector<TSharedPart> sharedParts_;  // finished parts of the open shared writer
  bool afterAllFailed_ = false;           // the step after the last item failed
  int64_t sharedBase_ = 0;                // TotalRecords before its first part
  // Output for a failure report, which must not fail in turn.
  void OutputQuietly(const std::string& text);
};

}  // namespace qm
