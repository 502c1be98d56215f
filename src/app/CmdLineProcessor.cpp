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
#include "session/SessionKeys.h"
#include "session/SessionSides.h"

namespace qm {

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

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

namespace {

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

bool SecretArgumentName(const std::string& name) {
  const std::string n = LowerAscii(Trim(name));
  if (n.find("pass") != std::string::npos || n.find("pwd") != std::string::npos) return true;
  // A misspelt password argument ("oracle_pasword") holds a password all the same.
  return !NearestKnownKey(n, {"password", "sqlite_password", "oracle_password"}).empty();
}

std::string ShownArgument(const std::string& argument) {
  const size_t eq = argument.find('=');
  if (eq == std::string::npos) return argument;
  return SecretArgumentName(argument.substr(0, eq)) ? argument.substr(0, eq + 1) + cmdmsg::kHiddenValue : argument;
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
    LiveLine.Clear();
    *Err << cmdmsg::kWarningPrefix << Untagged(text) << std::endl;
    Report.SchemaWarnings.push_back(Untagged(text));
  }
  // A key of a session file that nothing reads: said once on standard
  // error, however often the file is read.
  if (text.rfind(std::string(LogLevelTag(llWarn)) + msg::kUnknownKeyPrefix, 0) == 0) {
    const std::string line = Untagged(text);
    if (std::find(keyWarnings_.begin(), keyWarnings_.end(), line) != keyWarnings_.end()) return;
    keyWarnings_.push_back(line);
    LiveLine.Clear();
    *Err << cmdmsg::kWarningPrefix << line << std::endl;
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
  if (error) LiveLine.Clear();
  if (error) *Err << cmdmsg::kErrorPrefix << Untagged(text) << std::endl;
}

void TCmdLineProcessor::LogWriteFailed(const std::string& reason) {
  std::lock_guard<std::recursive_mutex> guard(LogLock());
  failed_ = true;
  if (logWriteFailed_) return;
  logWriteFailed_ = true;
  // The summary says why the run failed.
  if (Report.RunError.empty()) Report.RunError = cmdmsg::CannotWriteLog(reason);
  LiveLine.Clear();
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
        *Err << cmdmsg::kErrorPrefix
             << cmdmsg::UnknownArgumentListed(Trim(e.first),
                                              SecretArgumentName(e.first) ? cmdmsg::kHiddenValue : Trim(e.second), known)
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

}  // namespace qm
