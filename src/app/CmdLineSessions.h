#pragma once
// The command line's view of the session object factory: opens session
// files and runs them with the command-line outputer (the log file) and the
// session executor in command-line mode, optionally drawing a progress line
// per item on a terminal.
#include <memory>
#include <string>

#include "app/CmdLineProcessor.h"

namespace qm {

class TSessionObjectFactory;
class TConvertSession;
class TConvertSessionExecutor;

// One opened session, run once.
class TCmdLineConvertSession : public TCmdLineSession {
 public:
  TCmdLineConvertSession(const TSessionObjectFactory& factory, std::string fileName,
                         std::unique_ptr<TConvertSession> session);
  ~TCmdLineConvertSession() override;

  TRunOutcome Execute(const TCmdLineRunContext& context) override;
  TConvertSession& Session() { return *session_; }
  // A session of its own, read as this one was: a session whose load
  // options ask for a strict schema makes its plan on it first and is
  // refused when the plan's schema report has any line. Unset: no check.
  std::function<std::unique_ptr<TConvertSession>()> StrictSchemaProbe;

  // How a finished run ended: Failed when the run raised or an item failed
  // for real (failed items that did not end "Partly"), else Partly when
  // rows were rejected, else Succeeded.
  static TRunOutcome OutcomeOf(bool executed, const TConvertSessionExecutor& executor);

 private:
  const TSessionObjectFactory& factory_;
  std::string fileName_;
  std::unique_ptr<TConvertSession> session_;
};

class TCmdLineSessionAdapter : public TCmdLineSessionFactory {
 public:
  // factory: not owned; must outlive the adapter.
  explicit TCmdLineSessionAdapter(const TSessionObjectFactory& factory) : factory_(factory) {}

  bool IsSessionFile(const std::string& fileName) const override;
  std::string NotASessionReason(const std::string& fileName) const override;
  // Loads the session on sides (the options sample the source and read
  // the target structure while loading).
  std::unique_ptr<TCmdLineSession> OpenSession(const std::string& fileName, const TSessionSides& sides) override;

 private:
  const TSessionObjectFactory& factory_;
};

}  // namespace qm
