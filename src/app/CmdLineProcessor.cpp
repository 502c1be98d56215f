#include "app/CmdLineProcessor.h"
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
#include "app/help/HelpText.h"
#include "db/DBLogon.h"
#include "engine/ConvertStatus.h"
#include "db/SqlExecutor.h"
#include "registry/DBKind.h"
#include "platform/TextUtil.h"
#include "platform/StopSignals.h"
#include "registry/factory/DBObjectFactory.h"
#include "log/Exception.h"
#include "session/DataConvertModel.h"
#include "session/ItemMapOptions.h"
#include "session/Messages.h"
#include "session/SessionSides.h"

namespace qm {

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// What keeps a file from being run as a session, "" when nothing does.
std::string SessionFileProblem(const std::string& path, const TCmdLineSessionFactory* factory) {
  if (!IsRegularFile(path)) return cmdmsg::SessionNotExists(path);
  if (::access(path.c_str(), R_OK) != 0) return cmdmsg::SessionUnreadable(path, std::strerror(errno));
  if (!factory || !factory->IsSessionFile(path)) return cmdmsg::InvalidSessionFile(path);
  try {
    if (const std::string reason = factory->NotASessionReason(path); !reason.empty())
      return cmdmsg::NotASessionFile(path, reason);
  } catch (const std::exception& e) {
    return cmdmsg::SessionUnreadable(path, e.what());
  }
  return {};
}

// The lines of a text file as a string list loads them: CR LF, LF or CR
// end a line; a final line end adds no empty line.
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

// The text of a tagged line without its level tag.
std::string Untagged(const std::string& text) {
  const size_t tab = text.find('\t');
  return tab == std::string::npos ? text : text.substr(tab + 1);
}

}  // namespace

std::vector<std::string> WorkspaceSessionFiles(std::string_view bytes) { return TextLines(DecodeText(bytes)); }

std::string PasswordArgumentName(const TParamList& params) {
  for (const auto& e : params.Entries()) {
    const std::string name = LowerAscii(Trim(e.first));
    const bool password = name == "password" || (name.size() > 9 && name.compare(name.size() - 9, 9, "_password") == 0);
    if (password && !Trim(e.second).empty()) return name;
  }
  return {};
}

std::string EnvironmentPassword(bool source) {
  const char* value = std::getenv(source ? cmdmsg::kSourcePasswordVariable : cmdmsg::kTargetPasswordVariable);
  return value ? value : "";
}

// ---------------------------------------------------------------------------
// TCmdLineProcessor

// The run log seen from a logger: hands each line to the processor, which
// writes it to the log file (or, without one, error lines to standard
// error) and never lets a failed write stop the run.
class TCmdLineProcessor::TRunLogAppender : public TFileLogAppender {
 public:
  TRunLogAppender(TCmdLineProcessor& owner, int level) : TFileLogAppender(owner.LogFile), owner_(owner) {
    Level = level;
  }
  void Append(const std::string& text) override {
    owner_.WriteRunLog(text, text.rfind(LogLevelTag(llError), 0) == 0 || text.rfind(LogLevelTag(llFatal), 0) == 0);
  }

 private:
  TCmdLineProcessor& owner_;
};

TCmdLineProcessor::TCmdLineProcessor()
    : Arguments(ProgramArguments()), Logger(&TLog::GetLogger(cmdmsg::kLoggerName)),
      Out(&std::cout),
      Err(&std::cerr),
      ShowProgress(::isatty(STDERR_FILENO) == 1) {}

TCmdLineProcessor::~TCmdLineProcessor() {
  if (FileAppender) Logger->RemoveAppender(FileAppender.get());
  if (GlobalAppender) GlobalLogger().RemoveAppender(GlobalAppender.get());
}

int TCmdLineProcessor::ExitStatus() const {
  if (const int signal = StopSignal()) return 128 + signal;
  if (failed_) return kExitFailed;
  if (partly_) return kExitPartly;
  return kExitSucceeded;
}

void TCmdLineProcessor::NoteOutcome(TRunOutcome outcome) {
  if (outcome == TRunOutcome::Failed) failed_ = true;
  if (outcome == TRunOutcome::Partly) partly_ = true;
}

void TCmdLineProcessor::Log(int level, const std::string& text) {
  if (FileAppender) {
    Logger->Log(level, text);
  } else if (level >= llError) {
    // Before the log is set up: standard error.
    *Err << cmdmsg::kErrorPrefix << text << std::endl;
  }
}

void TCmdLineProcessor::WriteRunLog(const std::string& text, bool error) {
  std::lock_guard<std::recursive_mutex> guard(LogLock());
  // What the target's schema does not get is said on standard error too,
  // whatever quiet asks: it is something that went wrong.
  if (text.rfind(std::string(LogLevelTag(llWarn)) + schema_msg::kSchemaWarningPrefix, 0) == 0) {
    *Err << cmdmsg::kWarningPrefix << Untagged(text) << std::endl;
    Report.SchemaWarnings.push_back(Untagged(text));
  }
  if (!LogFile.empty()) {
    try {
      AppendLogLine(LogFile, text);
      return;
    } catch (const std::exception& e) {
      LogWriteFailed(e.what());
    }
  }
  // No log file, or it cannot be written: an error line must not be lost.
  if (error) *Err << cmdmsg::kErrorPrefix << Untagged(text) << std::endl;
}

void TCmdLineProcessor::LogWriteFailed(const std::string& reason) {
  std::lock_guard<std::recursive_mutex> guard(LogLock());
  failed_ = true;
  if (logWriteFailed_) return;
  logWriteFailed_ = true;
  // The summary says why the run failed.
  if (Report.RunError.empty()) Report.RunError = cmdmsg::CannotWriteLog(reason);
  *Err << cmdmsg::kErrorPrefix << cmdmsg::CannotWriteLog(reason) << std::endl;
}

void TCmdLineProcessor::LogInfo(const std::string& text) { Log(llInfo, text); }

void TCmdLineProcessor::LogError(const std::string& text) {
  if (errorsSinceMark_.empty()) errorsSinceMark_ = text;
  if (Report.RunError.empty()) Report.RunError = text;
  Log(llError, text);
}

std::string SessionReportOutcome(TRunOutcome outcome, const std::vector<TItemResult>& items) {
  bool stopped = false;
  for (const TItemResult& item : items) stopped = stopped || item.Outcome == kItemStopped;
  return outcome == TRunOutcome::Failed     ? kItemFailed
         : stopped                          ? kItemStopped
         : outcome == TRunOutcome::Partly   ? kItemPartly
                                            : kItemOk;
}

void TCmdLineProcessor::AddToReport(TSessionReport unit) {
  if (unit.Outcome == kItemFailed && unit.Error.empty()) {
    bool itemError = false;
    for (const TItemResult& item : unit.Items) itemError = itemError || item.Outcome == kItemFailed;
    if (!itemError) unit.Error = errorsSinceMark_;
  }
  Report.Add(std::move(unit), *Err);
}

void TCmdLineProcessor::FinishReport() {
  if (!ReportsRun) return;
  int status = ExitStatus();
  const int signal = StopSignal();
  if (!SummaryFile.empty()) {
    try {
      Report.WriteSummary(SummaryFile, status, cmdmsg::ExitMeaning(status, signal ? SignalName(signal) : ""));
    } catch (const std::exception& e) {
      // The load itself stands; the run fails.
      LogError(cmdmsg::CannotWriteSummary(SummaryFile, e.what()));
      failed_ = true;
      status = ExitStatus();
    }
  }
  if (Report.ShowsTotals(status))
    *Err << Report.TotalsLine(status, cmdmsg::ExitMeaning(status, signal ? SignalName(signal) : "")) << std::endl;
}

void TCmdLineProcessor::ConsoleNote(const std::string& text) {
  if (LogFile.empty()) *Err << cmdmsg::kErrorPrefix << text << std::endl;
}

bool TCmdLineProcessor::Prepare() {
  if (Arguments.empty()) {
    failed_ = true;
    return false;
  }
  for (const auto& a : Arguments) {
    if (a == "--help" || a == "-h") {
      *Out << CommandLineUsage();
      return false;
    }
    if (a == "--version") {
      *Out << CommandLineVersion() << "\n";
      return false;
    }
  }
  for (const auto& a : Arguments) {
    if (a.find('=') == std::string::npos) {
      *Err << cmdmsg::kErrorPrefix << cmdmsg::UnknownArgument(a) << std::endl;
      failed_ = true;
      return false;
    }
  }
  Params = ParamsFromArgs(Arguments);
  // A misspelled name would otherwise be ignored (a run without its log).
  if (const std::vector<std::string> known = KnownArgumentNames(); !known.empty()) {
    for (const auto& e : Params.Entries()) {
      const std::string name = LowerAscii(Trim(e.first));
      if (std::find(known.begin(), known.end(), name) == known.end()) {
        *Err << cmdmsg::kErrorPrefix << cmdmsg::UnknownArgumentListed(Trim(e.first), Trim(e.second), known)
             << std::endl;
        failed_ = true;
        return false;
      }
    }
  }
  // Other users can read the arguments of a running program.
  if (const std::string name = PasswordArgumentName(Params); !name.empty())
    *Err << cmdmsg::kErrorPrefix << cmdmsg::PasswordArgumentWarning(name) << std::endl;
  LogFile = Param("logfile");
  SummaryFile = Param(cmdmsg::kSummaryArg);
  {
    bool quiet = false;
    const std::string text = Param(cmdmsg::kQuietArg);
    Quiet = !text.empty() && ParseBoolText(text, &quiet) && quiet;
  }
  if (Quiet) ShowProgress = false;  // nothing but what went wrong
  Report = TRunReport();
  Report.Quiet = Quiet;
  Report.NameErrors = !LogFile.empty();
  Report.LogFile = LogFile;
  // What runs, as Process chooses it: workspace, else session, else an SQL file.
  Report.WorkspaceFile = Param("workspace");
  if (Report.WorkspaceFile.empty()) Report.SessionFile = Param("session");
  for (const char* name : {"source_sql", "dest_sql", "sql"})
    if (Report.WorkspaceFile.empty() && Report.SessionFile.empty() && Report.SqlFile.empty()) Report.SqlFile = Param(name);
  Report.Start();
  if (!LogFile.empty() || !SummaryFile.empty()) {
    std::vector<std::pair<std::string, std::string>> inputs;
    for (const char* name : {"session", "workspace", "source_sql", "dest_sql", "sql"}) inputs.emplace_back(name, Param(name));
    inputs.emplace_back("target database", Param(cmdmsg::kTargetSqliteArg));
    // The databases named by logon arguments and by the session's sections.
    for (const auto& e : Params.Entries())
      if (LowerAscii(e.first).find("database") != std::string::npos) inputs.emplace_back("database", Trim(e.second));
    const std::string session = Param("session");
    if (IsRegularFile(session)) {
      const TMyIniFile ini(session);
      for (const char* section : {cmdmsg::kSourceDBSection, cmdmsg::kTargetDBSection}) {
        std::string db = ini.ReadString(section, "Database", "");
        if (!db.empty() && std::filesystem::path(db).is_relative())
          db = (std::filesystem::absolute(session).parent_path() / db).lexically_normal().string();
        inputs.emplace_back(section == cmdmsg::kSourceDBSection ? "source database" : "target database", db);
      }
    }
    for (const auto& [name, input] : inputs) {
      if (!input.empty() && !LogFile.empty() && IsSameFile(LogFile, input)) {
        *Err << cmdmsg::kErrorPrefix << cmdmsg::LogIsInputFile(name, LogFile) << std::endl;
        failed_ = true;
        return false;
      }
    }
    // The summary replaces its file at the end: never an input or the log.
    if (!LogFile.empty()) inputs.emplace_back("log", LogFile);
    for (const auto& [name, input] : inputs) {
      if (!input.empty() && !SummaryFile.empty() && IsSameFile(SummaryFile, input)) {
        *Err << cmdmsg::kErrorPrefix << cmdmsg::SummaryIsInputFile(name, SummaryFile) << std::endl;
        failed_ = true;
        return false;
      }
    }
  }
  if (!LogFile.empty()) {
    // Opened for append (created when missing): an existing log is kept.
    const int fd = ::open(LogFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    if (fd < 0) {
      *Err << cmdmsg::kErrorPrefix << cmdmsg::CannotWriteLog(LogFile + ": " + std::strerror(errno)) << std::endl;
      failed_ = true;
      return false;
    }
  }
  // The run's own lines at info level; every warning and error line of the
  // program (the global logger) as well.
  FileAppender = std::make_unique<TRunLogAppender>(*this, llInfo);
  Logger->AddAppender(FileAppender.get());
  GlobalAppender = std::make_unique<TRunLogAppender>(*this, llWarn);
  GlobalLogger().AddAppender(GlobalAppender.get());
  return true;
}

bool TCmdLineProcessor::Execute() {
  if (!Prepare()) return false;
  bool result = false;
  try {
    result = Process();
  } catch (const std::exception& e) {
    LogError(e.what());
    result = false;
  }
  if (!result) failed_ = true;
  try {
    CloseDatabases();
  } catch (const std::exception& e) {
    LogError(e.what());
    failed_ = true;
  }
  if (const int signal = StopSignal()) LogError(cmdmsg::StoppedBySignal(SignalName(signal), ExitStatus()));
  if (ShowProgress && succeededCount_ + partlyCount_ + failedCount_ > 1) *Err << SummaryText() << std::endl;
  FinishReport();
  return result;
}

std::string TCmdLineProcessor::SummaryText() const {
  return "sessions: " + std::to_string(succeededCount_) + " succeeded, " + std::to_string(partlyCount_) +
         " with rejected rows, " + std::to_string(failedCount_) + " failed";
}

// ---------------------------------------------------------------------------
// TConvertSessionCmdHandler

TRunOutcome TConvertSessionCmdHandler::Execute(const std::string& sessionFile, const std::string& logFile) {
  std::unique_ptr<TCmdLineSession> session = SessionObjectFactory->OpenSession(sessionFile, Context.Sides());
  if (!session) return TRunOutcome::Failed;
  TCmdLineRunContext context = Context;
  context.LogFile = logFile;
  TRunOutcome outcome;
  try {
    outcome = session->Execute(context);
  } catch (...) {
    RefusedBeforeWriting = session->RefusedBeforeWriting;
    throw;
  }
  RejectedRows = session->RejectedRows;
  BadFiles = session->BadFiles;
  Items = session->Items;
  AfterAllError = session->AfterAllError;
  return outcome;
}

// ---------------------------------------------------------------------------
// TDBConvertCmdLineProcessor

TDBConvertCmdLineProcessor::TDBConvertCmdLineProcessor() = default;

TDBConvertCmdLineProcessor::~TDBConvertCmdLineProcessor() {
  if (destConnectionReplaced_ && DestConvertFactory) DestConvertFactory->SetConnection(savedDestConnection_);
}

void TDBConvertCmdLineProcessor::CloseDatabases() {
  // Only a target in the source's own file needs this order; the others
  // close with their factories.
  TUniConnection* source = SourceDBFactory ? SourceDBFactory->GetConnection() : nullptr;
  if (!source || !source->Connected() || source->Database.empty()) return;
  bool sameFile = false;
  for (TDBObjectFactory* side : {DestDBFactory, originalDestDBFactory_, OwnedDestDBFactory.get()}) {
    TUniConnection* c = side && side != SourceDBFactory ? side->GetConnection() : nullptr;
    sameFile = sameFile || (c && c->Connected() && !c->Database.empty() && IsSameFile(c->Database, source->Database));
  }
  if (!sameFile) return;
  source->Close();
  for (TDBObjectFactory* side : {DestDBFactory, originalDestDBFactory_, OwnedDestDBFactory.get()})
    if (side && side->GetConnection() && side->GetConnection()->Connected()) side->GetConnection()->Close();
}

std::vector<std::string> TDBConvertCmdLineProcessor::LogonArgumentNames() {
  return {"sqlite_database", "sqlite_password", "sqlite_unicode", "oracle_username", "oracle_password",
          "oracle_database", "oracle_mode",     "oracle_unicode", "database",        "password",
          "username",        "mode",            "unicode",        cmdmsg::kTargetSqliteArg};
}

std::vector<std::string> TDBConvertCmdLineProcessor::KnownArgumentNames() const {
  std::vector<std::string> names{"session", "workspace", "source_sql", "dest_sql", "sql", "logfile",
                                 cmdmsg::kQuietArg, cmdmsg::kSummaryArg};
  for (const auto& n : LogonArgumentNames()) names.push_back(n);
  return names;
}

bool TDBConvertCmdLineProcessor::Process() {
  SessionFile = Param("session");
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
  if (StopSignal()) return true;  // stopped while logging on
  WorkspaceFile = Param("workspace");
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
  if (!IsRegularFile(SessionFile)) return false;
  TMyIniFile ini(SessionFile);
  return ini.SectionExists(section);
}

bool TDBConvertCmdLineProcessor::SessionWritesScriptOnly() const {
  if (!IsRegularFile(SessionFile)) return false;
  TMyIniFile ini(SessionFile);
  bool script = false, mapped = false, allCreated = true;
  for (const auto& section : ini.ReadSections()) {
    if (!Trim(ini.ReadString(section, cmdmsg::kSaveToSqlFileKey, "")).empty()) script = true;
    std::string maps = ini.ReadString(section, cmdmsg::kTableMapsKey, "");
    if (maps.find(';') == std::string::npos) maps = ReplaceAll(maps, "#", ";");
    for (const auto& entry : SplitSessionList(maps, '|')) {
      const auto parts = SplitSessionList(entry, ';');
      bool ok = false;
      if (parts.empty() || !ParseBoolText(parts[0], &ok) || !ok) continue;  // not selected
      mapped = true;
      allCreated = allCreated && parts.size() > 2 && SameText(Trim(parts[2]), kToBeCreated);
    }
  }
  return script && mapped && (allCreated || !ini.SectionExists(cmdmsg::kTargetDBSection));
}

void TDBConvertCmdLineProcessor::SelectTargetKind() {
  if (!DestDBFactory || DestDBFactory == SourceDBFactory) return;
  if (!originalDestDBFactory_) originalDestDBFactory_ = DestDBFactory;
  TMyIniFile ini(SessionFile);
  const std::string named = ini.ReadString(cmdmsg::kTargetDBSection, cmdmsg::kDBTypeKey, "");
  const std::string kind =
      named.empty() ? originalDestDBFactory_->GetDBType() : KindFromProviderName(NormalizeKindAbbreviation(named));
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

void TDBConvertCmdLineProcessor::UseTargetKind(const std::string& kind) {
  if (!originalDestDBFactory_) originalDestDBFactory_ = DestDBFactory;
  OwnedDestDBFactory = std::make_unique<TDBObjectFactory>(kind);
  DestDBFactory = OwnedDestDBFactory.get();
  if (DestConvertFactory) {
    if (!destConnectionReplaced_) savedDestConnection_ = DestConvertFactory->GetConnection();
    destConnectionReplaced_ = true;
    DestConvertFactory->SetConnection(DestDBFactory->GetConnection());
  }
}

bool TDBConvertCmdLineProcessor::TargetFileMissing() const {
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
  if (LowerAscii(DestDBFactory->GetDBType()) != "sqlite") UseTargetKind("Sqlite");
  TDBLogon* logon = DestDBFactory->GetLogon();
  TParamList params;
  params.Add("sqlite_database", Param(cmdmsg::kTargetSqliteArg));
  logon->GetLogonOption()->LoadFromParams(params);
  logon->GetLogonOption()->ApplyToConnections(*logon->GetConnection(), *logon->GetSSHConnection());
  if (TargetFileMissing()) {
    targetScriptOnly_ = true;
    LogInfo(cmdmsg::TargetNotCreatedForPlan(logon->GetConnection()->Database));
    return true;
  }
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
  if (fromSessionOnly && IsSameFile(loggedOnWith, SessionFile)) return true;
  if (!source) {
    SelectTargetKind();
    factory = DestDBFactory;
  }
  if (factory->GetConnection() && factory->GetConnection()->Connected()) factory->GetConnection()->Close();
  if (!source && !CreateTarget) {
    // A plan: an SQLite target file that does not exist stays so.
    TDBLogon* logon = factory->GetLogon();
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
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((file + suffix).c_str());
}

bool TDBConvertCmdLineProcessor::LogonSides(bool fromSessionOnly) {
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
    if (SourceDBFactory && !LogonSide(true, fromSessionOnly)) return false;
    if (DestDBFactory && DestDBFactory != SourceDBFactory && !LogonSide(false, fromSessionOnly)) return false;
  } catch (const std::exception& e) {
    LogError(e.what());
    return false;
  }
  return true;
}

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
      if (SqlMode == "check")
        onSource = !(DestDBFactory && ParamsNameSide(DestDBFactory)) || (SourceDBFactory && ParamsNameSide(SourceDBFactory));
      return LogonNamedSides(onSource, !onSource);
    }
  }
  return LogonSides(false);
}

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
  if (outcome == TRunOutcome::Partly)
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

// ---------------------------------------------------------------------------
// TTerminalProgress

std::string TTerminalProgress::FormatDuration(double seconds) {
  const int64_t s = seconds < 0 ? 0 : static_cast<int64_t>(seconds + 0.5);
  auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  if (s >= 3600) return std::to_string(s / 3600) + ":" + two(s / 60 % 60) + ":" + two(s % 60);
  return std::to_string(s / 60) + ":" + two(s % 60);
}

std::string TTerminalProgress::FormatLine(const std::string& item, int64_t done, int64_t total, double elapsedMs) {
  const double seconds = elapsedMs / 1000.0;
  const int64_t rate = seconds > 0 ? static_cast<int64_t>(static_cast<double>(done) / seconds) : 0;
  std::string line = item + "  " + std::to_string(done);
  if (total > 0) line += "/" + std::to_string(total);
  line += " rows  " + std::to_string(rate) + " rows/s  " + FormatDuration(seconds) + " elapsed";
  if (total > 0 && rate > 0 && done <= total)
    line += "  " + FormatDuration(static_cast<double>(total - done) / static_cast<double>(rate)) + " left";
  return line;
}

void TTerminalProgress::Draw(const std::string& line) {
  os_ << '\r' << line;
  if (line.size() < lastWidth_) os_ << std::string(lastWidth_ - line.size(), ' ');
  lastWidth_ = line.size();
  os_.flush();
}

void TTerminalProgress::Update(const TConvertStatus& status) {
  const double elapsed = status.GetElapsed();
  if (lastDrawMs_ >= 0 && elapsed - lastDrawMs_ < 200) return;
  lastDrawMs_ = elapsed;
  Draw(FormatLine(item_, status.Converted, status.Total, elapsed));
}

void TTerminalProgress::Finish(const TConvertStatus& status) {
  const double elapsed = status.EndTick > status.StartTick ? status.EndTick - status.StartTick : status.GetElapsed();
  std::string line = FormatLine(item_, status.Converted, status.Total, elapsed);
  if (status.ErrorCount > 0) line += "  " + std::to_string(status.ErrorCount) + " rejected";
  Draw(line);
  os_ << std::endl;
  lastDrawMs_ = -1;
  lastWidth_ = 0;
}

void TTerminalProgress::Bind(TConvertStatus& status, const std::string& item) {
  item_ = item;
  auto chain = [](TConvertStatus::TEvent& event, std::function<void(TConvertStatus&)> added) {
    TConvertStatus::TEvent before = event;
    event = [before, added](TConvertStatus& s) {
      if (before) before(s);
      added(s);
    };
  };
  chain(status.OnStart, [this](TConvertStatus&) {
    lastDrawMs_ = -1;
    lastWidth_ = 0;
  });
  chain(status.OnProgress, [this](TConvertStatus& s) { Update(s); });
  chain(status.OnEnd, [this](TConvertStatus& s) { Finish(s); });
}

// ---------------------------------------------------------------------------
// Usage

std::string CommandLineVersion() { return std::string("Quernmill ") + QM_VERSION_TEXT; }

std::string CommandLineUsage() { return HelpText(); }

}  // namespace qm
