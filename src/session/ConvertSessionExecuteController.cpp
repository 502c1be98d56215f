#include "session/ConvertSessionExecuteController.h"

#include "engine/Messages.h"
#include "factory/DBObjectFactory.h"
#include "session/ConvertSession.h"
#include "session/ItemWorkers.h"
#include "session/Messages.h"
#include "session/SessionSides.h"

namespace qm {

TConvertSessionExecuteController::TConvertSessionExecuteController() { Executor.SetOutputerAndBind(&Outputer); }

void TConvertSessionExecuteController::SetSession(TConvertSession* session) {
  Session = session;
  Executor.SetSession(session);
}

bool TConvertSessionExecuteController::Execute() {
  const TSessionSides& sides = Session->Sides();
  if (sides.Source && sides.Source->GetLogon() && !sides.Source->GetLogon()->EnsureConnected()) return false;
  if (sides.Target && sides.Target->GetLogon() && !sides.Target->GetLogon()->EnsureConnected()) return false;
  Outputer.SetLogFile(Session->MiscOptions->LogFile);
  Outputer.Clear();
  Outputer.Output(msg::kConverting);
  // Items run at once on workers of their own when the session asks for it
  // and can; the Stop button ends their waits and breaks their calls too.
  Executor.Jobs = 1;
  Executor.NewItemWorker = nullptr;
  if (const int jobs = Session->MiscOptions->Jobs; jobs > 1) {
    const std::string problem = ItemsAtOnceProblem(*Session, sides);
    if (problem.empty()) {
      Executor.Jobs = jobs;
      Executor.NewItemWorker = ItemWorkerMaker(*Session, sides, [this] { return Executor.Stopped.load(); });
    } else {
      Outputer.Output(msg::JobsIgnored(jobs, problem));
    }
  }
  const bool executed = Executor.Execute();
  // The workers' file of the session's keys goes with the maker.
  Executor.NewItemWorker = nullptr;
  return executed;
}

void TConvertSessionExecuteController::Stop() {
  Executor.Stop();
  if (SetApplicationTitle) SetApplicationTitle(msg::kStoppedApplicationTitle);
}

void TNItemConvertSessionExecuteController::SetBatchOutputer(std::unique_ptr<TBatchOutputer> batch) {
  batch_ = std::move(batch);
  Executor.SetBatchOutputer(batch_.get());
}

}  // namespace qm
