#include "session/ConvertSessionExecuteController.h"

#include "engine/Messages.h"
#include "factory/DBObjectFactory.h"
#include "session/ConvertSession.h"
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
  return Executor.Execute();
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
