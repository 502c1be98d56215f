#pragma once
// The run behind the wizard's last page, without its widgets: makes sure
// both database sides are connected, points the window outputer at the
// session's log file and runs the executor. The page hands the outputer its
// views (progress, lines) and, for many-table runs, a batch outputer.
#include <functional>
#include <memory>
#include <string>

#include "engine/BatchOutputer.h"
#include "engine/Outputer.h"
#include "engine/SessionExecutor.h"

namespace qm {

class TConvertSession;

class TConvertSessionExecuteController {
 public:
  TConvertSessionExecuteController();
  virtual ~TConvertSessionExecuteController() = default;

  void SetSession(TConvertSession* session);
  // Connects both sides (source first; the target only when the source
  // succeeded); false when either fails. Otherwise runs the session.
  bool Execute();
  // Stops the run after its current record; the application title then
  // reads "QuernmillConvert Stop".
  void Stop();

  TConvertSession* Session = nullptr;  // not owned
  // Sets the application's title (the desktop passes its own; none on the
  // command line).
  std::function<void(const std::string&)> SetApplicationTitle;
  TProgressConvertOutputer Outputer;
  TConvertSessionExecutor Executor{TRunMode::Window};
};

// The many-table page's controller: adds the batch outputer of the page.
class TNItemConvertSessionExecuteController : public TConvertSessionExecuteController {
 public:
  // Owns the batch outputer the page made (grid or progress).
  void SetBatchOutputer(std::unique_ptr<TBatchOutputer> batch);

 private:
  std::unique_ptr<TBatchOutputer> batch_;
};

}  // namespace qm
