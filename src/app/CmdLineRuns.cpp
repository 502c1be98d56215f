// The command line's runs: a workspace, a session, an SQL file.
#include "app/CmdLineProcessor.h"
#include "app/CmdLineParts.h"
#include "schema/Messages.h"

#include "platform/AsciiText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "Version.h"
#include "platform/IniFile.h"
#include "platform/ProgramArgs.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"
#include "app/CmdLineMessages.h"
#include "app/ParallelItems.h"
#include "app/help/HelpText.h"
#include "db/DBLogon.h"
#include "engine/ConvertStatus.h"
#include "db/SqlExecutor.h"
#include "base/DBKind.h"
#include "platform/TextUtil.h"
#include "platform/StopSignals.h"
#include "factory/DBObjectFactory.h"
#include "log/Exception.h"
#include "session/DataConvertModel.h"
#include "session/ItemMapOptions.h"
#include "session/Messages.h"
#include "session/SessionSides.h"
#include "session/DestOptions.h"

namespace qm {

void TDBConvertCmdLineProcessor::RunWorkspace() {
  if (!IsRegularFile(WorkspaceFile)) {
    LogError(cmdmsg::WorkspaceNotExists(WorkspaceFile));
    NoteOutcome(TRunOutcome::Failed);
    return;
  }
  LogInfo(WorkspaceFile);
  std::vector<std::string> lines;
  try {
    lines = WorkspaceSessionFiles(LoadTextFile(WorkspaceFile));
  } catch (const std::exception& e) {
    LogError(e.what());
    NoteOutcome(TRunOutcome::Failed);
    return;
  }
  for (const auto& line : lines) {
    if (StopSignal()) break;  // no further session starts
    SessionFile = line;
    // Without logon arguments for a side, a session with its own logon
    // section logs on with it; one without runs on the logon it has.
    if (IsRegularFile(line) && (SourceDBFactory || DestDBFactory)) {
      MarkErrors();
      if (!LogonSides(true)) {
        NoteOutcome(TRunOutcome::Failed);
        ++failedCount_;
        ConsoleNote(cmdmsg::SessionFailed(line));
        TSessionReport unit;
        unit.File = line;
        unit.Outcome = kItemFailed;
        AddToReport(std::move(unit));
        continue;
      }
    }
    RunSession();
  }
}

TCmdLineRunContext TDBConvertCmdLineProcessor::MakeContext() {
  TCmdLineRunContext c;
  c.LogFile = LogFile;
  c.WorkspaceFile = WorkspaceFile;
  c.SourceDBFactory = SourceDBFactory;
  c.DestDBFactory = DestDBFactory;
  c.SourceConvertFactory = SourceConvertFactory;
  c.DestConvertFactory = DestConvertFactory;
  // Sessions read and write through these sides (the target may have been
  // switched to the kind the session file names).
  c.TargetScriptOnly = targetScriptOnly_;
  c.ShowProgress = ShowProgress;
  if (ShowProgress) {
    LiveLine.SetStream(Err);
    c.LiveLine = &LiveLine;
  }
  c.Jobs = ParseJobs(Param(cmdmsg::kJobsArg));
  c.StrictKeys = Param(cmdmsg::kStrictArg) == "1";
  if (const std::string triggers = Param(cmdmsg::kTriggersArg); !triggers.empty()) c.HoldTriggers = NormalHoldTriggers(triggers);
  c.LogWriteFailed = [this](const std::string& reason) { LogWriteFailed(reason); };
  return c;
}

void TDBConvertCmdLineProcessor::LogSidesUsed() {
  // Which databases this session reads and writes (never a password).
  if (SourceDBFactory && SourceDBFactory->GetConnection())
    LogInfo(cmdmsg::SideUsed("source", SourceDBFactory->GetDBType(), SourceDBFactory->GetConnection()->Database));
  if (DestDBFactory && DestDBFactory->GetConnection())
    LogInfo(cmdmsg::SideUsed("target", DestDBFactory->GetDBType(), DestDBFactory->GetConnection()->Database));
}

void TDBConvertCmdLineProcessor::RunSession() {
  MarkErrors();
  TSessionReport unit;
  unit.File = SessionFile;
  unit.Outcome = kItemFailed;
  if (!IsRegularFile(SessionFile)) {
    LogError(cmdmsg::SessionNotExists(SessionFile));
    NoteOutcome(TRunOutcome::Failed);
    AddToReport(std::move(unit));
    return;
  }
  // A workspace session may log on to the log file itself: nothing of it is
  // written there.
  for (auto [name, side] : {std::pair{"source database", SourceDBFactory}, std::pair{"target database", DestDBFactory}}) {
    if (!LogFile.empty() && side && side->GetConnection() && !side->GetConnection()->Database.empty() &&
        IsSameFile(LogFile, side->GetConnection()->Database)) {
      *Err << cmdmsg::kErrorPrefix << cmdmsg::LogIsInputFile(name, LogFile) << std::endl;
      NoteOutcome(TRunOutcome::Failed);
      ++failedCount_;
      unit.Error = cmdmsg::LogIsInputFile(name, LogFile);
      AddToReport(std::move(unit));
      return;
    }
  }
  LogInfo(SessionFile);
  const std::string problem = SessionFileProblem(SessionFile, SessionObjectFactory);
  if (!problem.empty()) {
    LogError(problem);
    NoteOutcome(TRunOutcome::Failed);
    AddToReport(std::move(unit));
    return;
  }
  LogSidesUsed();
  TRunOutcome outcome;
  TConvertSessionCmdHandler handler;
  try {
    handler.SessionObjectFactory = SessionObjectFactory;
    handler.Context = MakeContext();
    outcome = handler.Execute(SessionFile, LogFile);
  } catch (const std::exception& e) {
    // One session's failure does not stop a workspace. A stop signal that
    // ended a statement while the session was loaded is no error of its own.
    if (StopSignal())
      LogInfo(cmdmsg::SessionStoppedWhileLoading(SessionFile, e.what()));
    else
      LogError(e.what());
    outcome = TRunOutcome::Failed;
    // A session refused before it wrote anything leaves no new target file
    // behind (a workspace's earlier sessions may have written to it).
    if (handler.RefusedBeforeWriting && WorkspaceFile.empty()) RemoveCreatedTarget();
  }
  NoteOutcome(outcome);
  ++(outcome == TRunOutcome::Succeeded ? succeededCount_ : outcome == TRunOutcome::Partly ? partlyCount_ : failedCount_);
  unit.Items = std::move(handler.Items);
  // A query has no name of its own: the report names it by its session file.
  for (TItemResult& item : unit.Items)
    if (item.Kind == kKindQuery) item.Source = cmdmsg::QueryItemName(std::filesystem::path(SessionFile).filename().string());
  unit.Error = handler.AfterAllError;
  unit.Outcome = SessionReportOutcome(outcome, unit.Items);
  AddToReport(std::move(unit));
  if (outcome == TRunOutcome::Failed) ConsoleNote(cmdmsg::SessionFailed(SessionFile));
  // A stopped session without rejected rows has its own line (the signal's).
  if (outcome == TRunOutcome::Partly && handler.RejectedRows > 0)
    ConsoleNote(cmdmsg::SessionPartly(SessionFile, handler.RejectedRows, handler.BadFiles));
}

void TDBConvertCmdLineProcessor::RunSqlFile() {
  TDBObjectFactory* factory = nullptr;
  if (SqlMode == "source")
    factory = SourceDBFactory;
  else if (SqlMode == "dest")
    factory = DestDBFactory;
  else if (SourceDBFactory && SourceDBFactory->GetConnection() && SourceDBFactory->GetConnection()->Connected())
    factory = SourceDBFactory;
  else if (DestDBFactory && DestDBFactory->GetConnection() && DestDBFactory->GetConnection()->Connected())
    factory = DestDBFactory;  // only the target is logged on
  else
    factory = SourceDBFactory ? SourceDBFactory : DestDBFactory;
  MarkErrors();
  TSessionReport unit;
  unit.File = SqlFile;
  unit.Kind = kKindSql;
  TItemResult item;
  item.Kind = kKindSql;
  item.Source = SqlFile;
  if (factory && factory->GetConnection()) item.Target = factory->GetConnection()->Database;
  if (!factory) {
    LogError(cmdmsg::kNoSqlFactory);
    NoteOutcome(TRunOutcome::Failed);
    unit.Outcome = kItemFailed;
    AddToReport(std::move(unit));
    return;
  }
  LogInfo(cmdmsg::kStartSql);
  try {
    TUniSqlExecutor executor(factory->GetConnection());
    const std::string sql = DecodeText(LoadTextFile(SqlFile));
    LogInfo(sql);
    if (!executor.Execute(sql)) {
      NoteOutcome(TRunOutcome::Failed);
      ConsoleNote(cmdmsg::SqlFileFailed(SqlFile));
      item.Outcome = kItemFailed;
      item.FirstError = cmdmsg::SqlFileFailed(SqlFile);
    }
  } catch (const std::exception& e) {
    LogError(std::string(cmdmsg::kExceptionPrefix) + e.what());
    NoteOutcome(TRunOutcome::Failed);
    item.Outcome = kItemFailed;
    item.FirstError = e.what();
  }
  LogInfo(cmdmsg::kEndSql);
  unit.Outcome = item.Outcome;
  unit.Items.push_back(std::move(item));
  AddToReport(std::move(unit));
}

}  // namespace qm
