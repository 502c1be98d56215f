// The command line's logons: arguments, the target kind, each side from the arguments or the session file.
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

// ---------------------------------------------------------------------------
// TDBConvertCmdLineProcessor

TDBConvertCmdLineProcessor::TDBConvertCmdLineProcessor() = default;

// A target swap in UseTargetKind gives DestConvertFactory the owned factory's connection. The
// connection saved before the first swap is put back, so the convert factory keeps its own
// connection once the owned factory is released.
TDBConvertCmdLineProcessor::~TDBConvertCmdLineProcessor() {
  if (destConnectionReplaced_ && DestConvertFactory) DestConvertFactory->SetConnection(savedDestConnection_);
}

void TDBConvertCmdLineProcessor::CloseDatabases() {
  // Only a target in the source's own file needs this order; the others
  // close with their factories.
  TUniConnection* source = SourceDBFactory ? SourceDBFactory->GetConnection() : nullptr;
  // Nothing to do unless the source is an open connection with a Database name.
  if (!source || !source->Connected() || source->Database.empty()) return;
  bool sameFile = false;
  // All three target factories are checked, because a workspace may have moved DestDBFactory while
  // the original or owned factory still holds an open connection to the source's file.
  for (TDBObjectFactory* side : {DestDBFactory, originalDestDBFactory_, OwnedDestDBFactory.get()}) {
    TUniConnection* c = side && side != SourceDBFactory ? side->GetConnection() : nullptr;
    sameFile = sameFile || (c && c->Connected() && !c->Database.empty() && IsSameFile(c->Database, source->Database));
  }
  if (!sameFile) return;
  source->Close();
  for (TDBObjectFactory* side : {DestDBFactory, originalDestDBFactory_, OwnedDestDBFactory.get()})
    if (side && side->GetConnection() && side->GetConnection()->Connected()) side->GetConnection()->Close();
}

// Includes generic names such as "database" and "password" with no kind prefix; ParamsNameSide
// treats those as naming whichever side it is asked about.
std::vector<std::string> TDBConvertCmdLineProcessor::LogonArgumentNames() {
  return {"sqlite_database", "sqlite_password", "sqlite_unicode", "oracle_username", "oracle_password",
          "oracle_database", "oracle_mode",     "oracle_unicode", "database",        "password",
          "username",        "mode",            "unicode",        cmdmsg::kTargetSqliteArg};
}

std::vector<std::string> TDBConvertCmdLineProcessor::KnownArgumentNames() const {
  std::vector<std::string> names{"session", "workspace", "source_sql", "dest_sql", "sql", "logfile",
                                 cmdmsg::kQuietArg, cmdmsg::kSummaryArg, cmdmsg::kJobsArg, cmdmsg::kStrictArg,
                                 cmdmsg::kTriggersArg};
  for (const auto& n : LogonArgumentNames()) names.push_back(n);
  return names;
}

bool TDBConvertCmdLineProcessor::Process() {
  SessionFile = Param("session");
  // jobs, strict and triggers are checked before any logon, so a bad value stops the run with
  // nothing opened; e.g. strict=2 logs BadStrict and returns false.
  if (const std::string jobs = Param(cmdmsg::kJobsArg); !jobs.empty() && ParseJobs(jobs) == 0) {
    LogError(cmdmsg::BadJobs(jobs));
    return false;
  }
  if (const std::string strict = Param(cmdmsg::kStrictArg); !strict.empty() && strict != "0" && strict != "1") {
    LogError(cmdmsg::BadStrict(strict));
    return false;
  }
  // NormalHoldTriggers yields "?" for a value it does not accept.
  if (const std::string triggers = Param(cmdmsg::kTriggersArg); !triggers.empty() && NormalHoldTriggers(triggers) == "?") {
    LogError(cmdmsg::BadTriggers(triggers));
    return false;
  }
  MarkErrors();
  if (!Logon()) {
    // The session that could not run is in the report, with the logon's error.
    if (Param("workspace").empty() && !SessionFile.empty()) {
      TSessionReport unit;
      unit.File = SessionFile;
      unit.Outcome = kItemFailed;
      AddToReport(std::move(unit));
    }
    return false;
  }
  // A stop during logon returns true without running a workspace, a session or a statement file.
  if (StopSignal()) return true;  // stopped while logging on
  WorkspaceFile = Param("workspace");
  // A workspace takes precedence over a session, and a session over a statement file; when
  // ChooseSqlFile finds no file, nothing runs.
  if (!WorkspaceFile.empty()) {
    RunWorkspace();
  } else if (!SessionFile.empty()) {
    RunSession();
  } else {
    ChooseSqlFile();
    if (!SqlMode.empty()) RunSqlFile();
  }
  return true;
}

bool TDBConvertCmdLineProcessor::SessionHasSection(const std::string& section) const {
  // A missing or non-regular session file counts as having no section, so the ini reader is never
  // handed such a path.
  if (!IsRegularFile(SessionFile)) return false;
  TMyIniFile ini(SessionFile);
  return ini.SectionExists(section);
}

// True when some section names a script file, at least one map entry is selected, and either every
// selected entry's third field is kToBeCreated or the file has no target section. E.g. one
// selected entry with a third field other than kToBeCreated, plus a TargetDB section, gives false.
bool TDBConvertCmdLineProcessor::SessionWritesScriptOnly() const {
  if (!IsRegularFile(SessionFile)) return false;
  TMyIniFile ini(SessionFile);
  bool script = false, mapped = false, allCreated = true;
  for (const auto& section : ini.ReadSections()) {
    if (!Trim(ini.ReadString(section, cmdmsg::kSaveToSqlFileKey, "")).empty()) script = true;
    std::string maps = ini.ReadString(section, cmdmsg::kTableMapsKey, "");
    // A map list without ";" is read as using "#" between fields, so it is rewritten to ";" before
    // being split.
    if (maps.find(';') == std::string::npos) maps = ReplaceAll(maps, "#", ";");
    for (const auto& entry : SplitSessionList(maps, '|')) {
      const auto parts = SplitSessionList(entry, ';');
      bool ok = false;
      // An entry whose first field is not a boolean text, or is false, is not selected and is
      // skipped.
      if (parts.empty() || !ParseBoolText(parts[0], &ok) || !ok) continue;  // not selected
      mapped = true;
      // An entry with fewer than three fields counts as not to be created.
      allCreated = allCreated && parts.size() > 2 && SameText(Trim(parts[2]), kToBeCreated);
    }
  }
  return script && mapped && (allCreated || !ini.SectionExists(cmdmsg::kTargetDBSection));
}

void TDBConvertCmdLineProcessor::SelectTargetKind() {
  // With no target, or with a target that is the source factory, the kind is left alone.
  if (!DestDBFactory || DestDBFactory == SourceDBFactory) return;
  // The first target factory is remembered once, so a later session can return to it.
  if (!originalDestDBFactory_) originalDestDBFactory_ = DestDBFactory;
  TMyIniFile ini(SessionFile);
  const std::string named = ini.ReadString(cmdmsg::kTargetDBSection, cmdmsg::kDBTypeKey, "");
  const std::string kind =
      named.empty() ? originalDestDBFactory_->GetDBType() : KindFromProviderName(NormalizeKindAbbreviation(named));
  // Already the current kind: nothing is rebuilt, so an open connection stays open.
  if (LowerAscii(kind) == LowerAscii(DestDBFactory->GetDBType())) return;
  if (LowerAscii(kind) == LowerAscii(originalDestDBFactory_->GetDBType())) {
    // A later session of a workspace goes back to the default target kind.
    DestDBFactory = originalDestDBFactory_;
    if (DestConvertFactory && destConnectionReplaced_) DestConvertFactory->SetConnection(savedDestConnection_);
    destConnectionReplaced_ = false;
    return;
  }
  if (!FindKind(kind)) {
    // An unknown kind would silently send the rows to the default target.
    throw Exception(msg::InvalidSessionValue(SessionFile, std::string("[") + cmdmsg::kTargetDBSection + "] " +
                                                               cmdmsg::kDBTypeKey, named, SupportedKindNames()));
  }
  UseTargetKind(kind);
  GlobalLogger().Debug(cmdmsg::TargetKindFromSession(kind));
}

const TDatabaseKinds& TDBConvertCmdLineProcessor::Kinds() {
  // Kinds given from outside take precedence; otherwise a default set is made on first use and
  // kept.
  if (kinds_) return *kinds_;
  if (!defaultKinds_) defaultKinds_ = std::make_unique<TDatabaseKinds>();
  return *defaultKinds_;
}

void TDBConvertCmdLineProcessor::UseTargetKind(const std::string& kind) {
  if (!originalDestDBFactory_) originalDestDBFactory_ = DestDBFactory;
  // Each call makes a new owned factory, replacing the one from any earlier call. The convert
  // factory's connection is saved only on the first swap, so the saved connection is the one from
  // before any swap.
  OwnedDestDBFactory = std::make_unique<TDBObjectFactory>(Kinds().Require(kind));
  DestDBFactory = OwnedDestDBFactory.get();
  if (DestConvertFactory) {
    if (!destConnectionReplaced_) savedDestConnection_ = DestConvertFactory->GetConnection();
    destConnectionReplaced_ = true;
    DestConvertFactory->SetConnection(DestDBFactory->GetConnection());
  }
}

bool TDBConvertCmdLineProcessor::TargetFileMissing() const {
  // Only an SQLite target that is not to be created can be missing. A failing stat on the Database
  // path counts as missing, whatever the cause.
  if (CreateTarget || !DestDBFactory || LowerAscii(DestDBFactory->GetDBType()) != "sqlite") return false;
  const TUniConnection* conn = DestDBFactory->GetConnection();
  struct stat st {};
  return conn && !conn->Database.empty() && ::stat(conn->Database.c_str(), &st) != 0;
}

bool TDBConvertCmdLineProcessor::LogonSqliteTarget() {
  // The target named by target_sqlite= replaces any other target logon.
  for (const auto& e : Params.Entries()) {
    if (LowerAscii(e.first).rfind("oracle_", 0) == 0) {
      LogError(cmdmsg::TwoTargets(e.first));
      return false;
    }
  }
  // Switches to an SQLite target factory when the current target is of another kind.
  if (LowerAscii(DestDBFactory->GetDBType()) != "sqlite") UseTargetKind("Sqlite");
  TDBLogon* logon = DestDBFactory->GetLogon();
  TParamList params;
  // Only the target_sqlite= path goes into the logon parameters, under the sqlite_database name
  // that the logon options read.
  params.Add("sqlite_database", Param(cmdmsg::kTargetSqliteArg));
  logon->GetLogonOption()->LoadFromParams(params);
  logon->GetLogonOption()->ApplyToConnections(*logon->GetConnection(), *logon->GetSSHConnection());
  // The options are applied without logging on, so the file path is known; a missing file turns
  // the run into a script-only plan with no logon.
  if (TargetFileMissing()) {
    targetScriptOnly_ = true;
    LogInfo(cmdmsg::TargetNotCreatedForPlan(logon->GetConnection()->Database));
    return true;
  }
  // Creating a missing database needs both CreateTarget and CreateMissingTarget; the check
  // processor sets the latter to false.
  logon->CreateMissingDatabase = CreateTarget && CreateMissingTarget;
  logon->ReadOnly = ReadOnly;
  logon->FallbackPassword = EnvironmentPassword(false);
  if (!logon->LogonFromParams(params)) {
    LogError(cmdmsg::LogonFailed("Target"));
    return false;
  }
  ReportCreatedTarget();
  return true;
}

bool TDBConvertCmdLineProcessor::ParamsNameSide(const TDBObjectFactory* side) const {
  // A logon argument names a side when it holds "database" or "server" and
  // is either generic ("database=") or carries the side's kind
  // ("sqlite_database=" for the source, "oracle_database=" for the target).
  if (side != SourceDBFactory && !Param(cmdmsg::kTargetSqliteArg).empty()) return true;
  // The target side is judged by the original factory rather than an owned replacement. E.g. with
  // an Sqlite source and an Oracle target, for the source "sqlite_database" names it,
  // "oracle_database" is skipped and "database" counts as generic.
  const TDBObjectFactory* other = side == SourceDBFactory ? (originalDestDBFactory_ ? originalDestDBFactory_ : DestDBFactory)
                                                          : SourceDBFactory;
  const TDBObjectFactory* own = side == SourceDBFactory ? SourceDBFactory : (originalDestDBFactory_ ? originalDestDBFactory_ : DestDBFactory);
  const std::string ownPrefix = own ? LowerAscii(own->GetDBType()) + "_" : std::string();
  const std::string otherPrefix = other && other != own ? LowerAscii(other->GetDBType()) + "_" : std::string();
  for (const auto& e : Params.Entries()) {
    const std::string name = LowerAscii(e.first);
    if (name.find("database") == std::string::npos && name.find("server") == std::string::npos) continue;
    if (!ownPrefix.empty() && name.rfind(ownPrefix, 0) == 0) return true;
    if (!otherPrefix.empty() && name.rfind(otherPrefix, 0) == 0) continue;
    // A name without "_" is generic and names any side asked about; a name with an unrelated
    // prefix, e.g. "foo_database", names neither side.
    if (name.find('_') == std::string::npos) return true;  // generic
  }
  return false;
}

bool TDBConvertCmdLineProcessor::LogonSide(bool source, bool fromSessionOnly) {
  TDBObjectFactory* factory = source ? SourceDBFactory : DestDBFactory;
  const bool fromParams = ParamsNameSide(factory);
  if (fromSessionOnly && fromParams) return true;  // a workspace line keeps the argument logon
  if (!source && !Param(cmdmsg::kTargetSqliteArg).empty()) return LogonSqliteTarget();
  if (fromParams) {
    // A target file that does not exist yet is made (never a source).
    if (!source) factory->GetLogon()->CreateMissingDatabase = CreateTarget && CreateMissingTarget;
    factory->GetLogon()->ReadOnly = ReadOnly;
    factory->GetLogon()->FallbackPassword = EnvironmentPassword(source);
    if (!factory->GetLogon()->LogonFromParams(Params)) {
      LogError(cmdmsg::LogonFailed(source ? "Source" : "Target"));
      return false;
    }
    if (!source) ReportCreatedTarget();
    return true;
  }
  if (!source) {
    targetScriptOnly_ = SessionWritesScriptOnly();
    if (targetScriptOnly_) {
      // The script is written in the dialect of the kind the session names
      // (the default target's kind without one); nothing on that side is
      // opened.
      SelectTargetKind();
      LogInfo(cmdmsg::ScriptWithoutTargetLogon(DestDBFactory->GetDBType()));
      return true;
    }
  }
  const std::string section = source ? cmdmsg::kSourceDBSection : cmdmsg::kTargetDBSection;
  std::string useSection;
  // When source and target share one factory and the session has no source section, the source
  // logs on with the target section.
  if (SessionHasSection(section))
    useSection = section;
  else if (source && DestDBFactory == SourceDBFactory && SessionHasSection(cmdmsg::kTargetDBSection))
    useSection = cmdmsg::kTargetDBSection;
  if (useSection.empty()) {
    // A workspace's session runs on the logon already made; there must be one.
    if (fromSessionOnly && factory->GetConnection() && factory->GetConnection()->Connected()) return true;
    LogError(source ? cmdmsg::kNoSourceLogon : cmdmsg::kNoTargetLogon);
    return false;
  }
  std::string& loggedOnWith = source ? sourceLogonFile_ : targetLogonFile_;
  // A workspace session in the same file as this side's last logon keeps that logon; a different
  // file logs the side on again.
  if (fromSessionOnly && IsSameFile(loggedOnWith, SessionFile)) return true;
  if (!source) {
    SelectTargetKind();
    factory = DestDBFactory;
  }
  // An open connection is closed before the new logon, so a later workspace session can switch
  // databases.
  if (factory->GetConnection() && factory->GetConnection()->Connected()) factory->GetConnection()->Close();
  if (!source && !CreateTarget) {
    // A plan: an SQLite target file that does not exist stays so.
    TDBLogon* logon = factory->GetLogon();
    // The session's options are loaded and applied without logging on, only to learn the path that
    // TargetFileMissing checks.
    logon->GetLogonOption()->LoadFromIni(SessionFile, useSection);
    logon->GetLogonOption()->ApplyToConnections(*logon->GetConnection(), *logon->GetSSHConnection());
    if (TargetFileMissing()) {
      targetScriptOnly_ = true;
      LogInfo(cmdmsg::TargetNotCreatedForPlan(logon->GetConnection()->Database));
      loggedOnWith = SessionFile;
      return true;
    }
  }
  if (!source) factory->GetLogon()->CreateMissingDatabase = CreateTarget && CreateMissingTarget;
  factory->GetLogon()->ReadOnly = ReadOnly;
  factory->GetLogon()->FallbackPassword = EnvironmentPassword(source);
  if (!factory->GetLogon()->LogonFromIni(SessionFile, useSection)) {
    LogError(cmdmsg::LogonFailed(source ? "Source" : "Target"));
    return false;
  }
  if (!source) ReportCreatedTarget();
  // The file is recorded only after a successful logon, so a failed one is retried by the next
  // session of a workspace.
  loggedOnWith = SessionFile;
  return true;
}

void TDBConvertCmdLineProcessor::ReportCreatedTarget() {
  TUniConnection* conn = DestDBFactory ? DestDBFactory->GetConnection() : nullptr;
  if (conn && conn->DatabaseCreated()) LogInfo(cmdmsg::TargetDatabaseCreated(conn->Database));
}

void TDBConvertCmdLineProcessor::RemoveCreatedTarget() {
  TUniConnection* conn = DestDBFactory ? DestDBFactory->GetConnection() : nullptr;
  if (!conn || !conn->DatabaseCreated()) return;
  const std::string file = conn->Database;
  conn->Close();
  // The database file and its journal, WAL and shared-memory companions are removed; a failing
  // unlink is not checked.
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((file + suffix).c_str());
}

bool TDBConvertCmdLineProcessor::LogonSides(bool fromSessionOnly) {
  // The session file is checked only when at least one side is not named by the arguments.
  const bool anyFromSession = (SourceDBFactory && !ParamsNameSide(SourceDBFactory)) ||
                              (DestDBFactory && DestDBFactory != SourceDBFactory && !ParamsNameSide(DestDBFactory));
  if (anyFromSession && !SessionFile.empty()) {
    // The logons come from the session file: a file that cannot be one is
    // named as such, not as a missing logon.
    const std::string problem = SessionFileProblem(SessionFile, SessionObjectFactory);
    if (!problem.empty()) {
      LogError(problem);
      return false;
    }
  }
  try {
    // The source logs on first. A target that is the source factory is not logged on a second
    // time, and an exception from either logon becomes a logged error and false.
    if (SourceDBFactory && !LogonSide(true, fromSessionOnly)) return false;
    if (DestDBFactory && DestDBFactory != SourceDBFactory && !LogonSide(false, fromSessionOnly)) return false;
  } catch (const std::exception& e) {
    LogError(e.what());
    return false;
  }
  return true;
}

// source_sql takes precedence over dest_sql, and dest_sql over sql; SqlMode ends as "source",
// "dest", "check" or empty.
void TDBConvertCmdLineProcessor::ChooseSqlFile() {
  SqlMode.clear();
  SqlFile = Param("source_sql");
  if (!SqlFile.empty()) {
    SqlMode = "source";
    return;
  }
  SqlFile = Param("dest_sql");
  if (!SqlFile.empty()) {
    SqlMode = "dest";
    return;
  }
  SqlFile = Param("sql");
  if (!SqlFile.empty()) SqlMode = "check";
}

bool TDBConvertCmdLineProcessor::LogonNamedSides(bool source, bool target) {
  try {
    if (source && SourceDBFactory && !LogonSide(true, false)) return false;
    if (target && DestDBFactory && DestDBFactory != SourceDBFactory && !LogonSide(false, false)) return false;
  } catch (const std::exception& e) {
    LogError(e.what());
    return false;
  }
  return true;
}

bool TDBConvertCmdLineProcessor::Logon() {
  // With neither factory there is nothing to log on to, which counts as success.
  if (!SourceDBFactory && !DestDBFactory) return true;
  const bool workspace = !Param("workspace").empty();
  if (workspace && SessionFile.empty()) {
    // The sides the arguments name log on now; the others with each listed
    // session's own sections.
    return LogonNamedSides(SourceDBFactory && ParamsNameSide(SourceDBFactory),
                           DestDBFactory && ParamsNameSide(DestDBFactory));
  }
  if (!workspace && SessionFile.empty()) {
    ChooseSqlFile();
    if (!SqlMode.empty()) {
      // A statement file needs the side it runs on only: "sql=" the source
      // unless only the target is named.
      bool onSource = SqlMode == "source";
      // sql= runs on the target only when the arguments name the target and not the source; in
      // every other case it runs on the source.
      if (SqlMode == "check")
        onSource = !(DestDBFactory && ParamsNameSide(DestDBFactory)) || (SourceDBFactory && ParamsNameSide(SourceDBFactory));
      return LogonNamedSides(onSource, !onSource);
    }
  }
  // Every other case, including a single-session run, logs on both sides through LogonSides.
  return LogonSides(false);
}

}  // namespace qm
