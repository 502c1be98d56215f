#pragma once
// The command-line run: reads name=value arguments, attaches the run log,
// logs on to both databases (from logon arguments or from the session
// file's "SourceDB"/"TargetDB" sections), then runs one session, the
// sessions listed in a workspace file, or one SQL file on one side.
//
// Exit statuses (ExitStatus): 0 when everything ran and every item
// succeeded; 1 when anything failed (bad arguments, a logon, a missing or
// invalid session file, a session or item, an item stopped by its error
// limit, an SQL file, a log write); 3 when everything ran but some rows
// were rejected (an item ended "Partly" with every row tried).
//
// The log file receives the lines of the "cmdline" logger (info and above)
// and every error line of the global logger; without a log file, those
// error lines go to standard error so that a failing run never ends
// silently. A log write that fails (a full disk) never stops the run: the
// first failure is reported on standard error, error lines go there from
// then on, and the run exits 1 at its end.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/RunReport.h"
#include "db/LogonOption.h"
#include "engine/ItemResult.h"
#include "factory/DBObjectFactory.h"
#include "log/Log.h"
#include "session/SessionSides.h"

namespace qm {

class TDBObjectFactory;
class TDBConvertObjectFactory;
class TConvertStatus;
struct TItemsAtOnceProgress;

// Exit statuses of a command-line run.
inline constexpr int kExitSucceeded = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitPartly = 3;

// How one session run ended.
enum class TRunOutcome { Succeeded, Partly, Failed };

// What a session run gets from the command line.
struct TCmdLineRunContext {
  std::string LogFile;  // empty: no log file
  std::string WorkspaceFile;  // empty: not run from a workspace
  TDBObjectFactory* SourceDBFactory = nullptr;
  TDBObjectFactory* DestDBFactory = nullptr;
  TDBConvertObjectFactory* SourceConvertFactory = nullptr;
  TDBConvertObjectFactory* DestConvertFactory = nullptr;
  // The target is not logged on: the session writes a script.
  bool TargetScriptOnly = false;
  // The sides the run's sessions work on.
  TSessionSides Sides() const {
    return {SourceDBFactory, SourceConvertFactory, DestDBFactory, DestConvertFactory, TargetScriptOnly};
  }
  // Standard error is a terminal: a progress line per item may be shown
  // there (never in the log file).
  bool ShowProgress = false;
  // Items run at once ("jobs=N"); 0: as the session says ("Jobs", else 1).
  int Jobs = 0;
  // strict=1: a session file holding a key that nothing reads is refused
  // before anything runs (without it, each such key is a warning).
  bool StrictKeys = false;
  // triggers=: replaces the sessions' HoldTriggers ("", "1" or "Carried").
  std::optional<std::string> HoldTriggers;
  // The terminal's progress line (with ShowProgress; not owned): the progress
  // of the item, or of the items run at once.
  class TLiveLine* LiveLine = nullptr;
  // Called when a line could not be written to the log file (the run goes
  // on; the processor reports the first failure and fails the run).
  std::function<void(const std::string& reason)> LogWriteFailed;
};

// A session's outcome in the run report: "failed", "stopped" (an item was
// stopped), "partly" or "ok".
std::string SessionReportOutcome(TRunOutcome outcome, const std::vector<TItemResult>& items);

// An opened session, ready to run once.
class TCmdLineSession {
 public:
  virtual ~TCmdLineSession() = default;
  // Runs the session with the command-line log outputer on the context's
  // log file and the session executor (no "recent." copy, no exception
  // report) and answers how it ended: Succeeded when every item
  // succeeded, Partly when all ran but rows were rejected, else Failed.
  virtual TRunOutcome Execute(const TCmdLineRunContext& context) = 0;
  // After Execute: the rows rejected and the bad-records files holding them.
  int64_t RejectedRows = 0;
  std::vector<std::string> BadFiles;
  // After Execute: the result of every item started, and the error of the
  // step after the last item (empty when it did not fail).
  std::vector<TItemResult> Items;
  std::string AfterAllError;
  // After Execute: the run was refused before anything was written.
  bool RefusedBeforeWriting = false;
};

// What the command line needs of the session object factory.
class TCmdLineSessionFactory {
 public:
  virtual ~TCmdLineSessionFactory() = default;
  // True when the extension is one of the session extensions exactly.
  virtual bool IsSessionFile(const std::string& fileName) const = 0;
  // Why a file with a session's extension cannot be a session (not text,
  // no session section, a line that is no setting, an unknown kind); ""
  // when it may be one.
  virtual std::string NotASessionReason(const std::string& /*fileName*/) const { return {}; }
  // Opens a session file working on sides; raises an error for a file
  // that cannot be loaded as a session.
  virtual std::unique_ptr<TCmdLineSession> OpenSession(const std::string& fileName, const TSessionSides& sides) = 0;
};

// A line redrawn in place on a terminal (the items that run at once). A
// line written to the terminal meanwhile clears it first, so that it starts
// at the line's beginning; the next draw puts the line back. Every call
// takes the log lock, which the run's other writers of the terminal hold.
class TLiveLine {
 public:
  void SetStream(std::ostream* os) { os_ = os; }
  // Replaces the line's text (one that fits the terminal's width).
  void Draw(const std::string& text);
  // Rubs the line out (nothing when none is drawn).
  void Clear();
  // Draws text as the last state of the line and ends it.
  void End(const std::string& text);

 private:
  std::ostream* os_ = nullptr;
  size_t shown_ = 0;  // characters of the drawn line; 0: none drawn
  bool drawn_ = false;
};

class TCmdLineProcessor {
 public:
  TCmdLineProcessor();
  virtual ~TCmdLineProcessor();
  TCmdLineProcessor(const TCmdLineProcessor&) = delete;
  TCmdLineProcessor& operator=(const TCmdLineProcessor&) = delete;

  // The program arguments (argument 1 first); taken from the process at
  // construction, replaceable before Execute.
  std::vector<std::string> Arguments;
  // Params: one entry per argument, as name=value.
  TParamList Params;
  std::string LogFile;
  TCmdLineSessionFactory* SessionObjectFactory = nullptr;  // not owned
  TLogger* Logger;
  std::unique_ptr<TFileLogAppender> FileAppender;
  // Where usage, version and console errors go (standard streams by default).
  std::ostream* Out;
  std::ostream* Err;

  void SetSessionObjectFactory(TCmdLineSessionFactory* factory) { SessionObjectFactory = factory; }

  // The whole run: prepares the arguments and the log, then Process in a
  // guarded block. "--help"/"-h" print the usage and "--version" the
  // version (status 0); an argument without "=" is refused (status 1).
  bool Execute();
  virtual bool Process() { return false; }
  // The argument names this kind of run accepts (lower case); any other
  // name is refused before anything runs. Empty: the names are checked
  // elsewhere.
  virtual std::vector<std::string> KnownArgumentNames() const { return {}; }
  // After the run, before its report: the databases are closed, so that
  // a file that only this run had open gets its journal mode back.
  virtual void CloseDatabases() {}

  // The exit status of the run so far (see above).
  int ExitStatus() const;
  // Standard error is a terminal: progress lines and a final summary of the
  // sessions are shown there.
  bool ShowProgress;
  // The line of items run at once on that terminal.
  TLiveLine LiveLine;
  // "sessions: 3 succeeded, 1 with rejected rows, 1 failed"
  std::string SummaryText() const;
  // Writes one line of the run log (see above); error marks an error line.
  void WriteRunLog(const std::string& text, bool error);
  // A line could not be written to the log file: the run fails at its
  // end; the first failure is reported on standard error.
  void LogWriteFailed(const std::string& reason);

  // The run report (RunReport.h): the item lines are written as each unit
  // of work ends (AddToReport), the final line and the summary file
  // ("summary=") when the run ends. "quiet=1" keeps only what went wrong.
  TRunReport Report;
  // Off for the subcommands that load nothing (check, verify, plan): their
  // output is their report, with no totals line and no summary file.
  bool ReportsRun = true;
  bool Quiet = false;
  std::string SummaryFile;
  // Records a unit of work (a session or an SQL file) in the report and
  // writes its item lines on standard error. A unit without an error of
  // its own that failed gets the first error the command line logged since
  // MarkErrors.
  void AddToReport(TSessionReport unit);
  void MarkErrors() { errorsSinceMark_.clear(); }

 protected:
  bool Prepare();
  // The trimmed value of an argument, "" when absent.
  std::string Param(const std::string& name) const { return ParamValue(Params, name); }
  void LogInfo(const std::string& text);
  void LogError(const std::string& text);
  // Records the outcome of one unit of work for the exit status.
  void NoteOutcome(TRunOutcome outcome);
  // A line for a person at a terminal when there is no log file to read.
  void ConsoleNote(const std::string& text);

 private:
  class TRunLogAppender;
  void Log(int level, const std::string& text);
  // The error lines of the global logger, for the run log.
  std::unique_ptr<TFileLogAppender> GlobalAppender;
  // Ends the run: the summary file, then the final line.
  void FinishReport();
  std::string errorsSinceMark_;  // the first error logged since MarkErrors
  bool failed_ = false;
  bool logWriteFailed_ = false;
  std::vector<std::string> keyWarnings_;  // session-key warnings already on standard error
  bool partly_ = false;

 protected:
  int succeededCount_ = 0;
  int partlyCount_ = 0;
  int failedCount_ = 0;
};

// Runs one session file: opens it through the session factory and runs it.
class TConvertSessionCmdHandler {
 public:
  TCmdLineSessionFactory* SessionObjectFactory = nullptr;  // not owned
  TCmdLineRunContext Context;
  // After Execute: as the session's (see TCmdLineSession).
  int64_t RejectedRows = 0;
  std::vector<std::string> BadFiles;
  std::vector<TItemResult> Items;
  std::string AfterAllError;
  bool RefusedBeforeWriting = false;

  TRunOutcome Execute(const std::string& sessionFile, const std::string& logFile);
};

class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
 public:
  TDBConvertCmdLineProcessor();
  ~TDBConvertCmdLineProcessor() override;

  std::string WorkspaceFile;
  std::string SessionFile;
  std::string SqlFile;
  std::string SqlMode;  // "source", "dest" or "check"
  TDBObjectFactory* SourceDBFactory = nullptr;            // not owned
  TDBObjectFactory* DestDBFactory = nullptr;              // not owned (see below)
  TDBConvertObjectFactory* SourceConvertFactory = nullptr;  // not owned
  TDBConvertObjectFactory* DestConvertFactory = nullptr;    // not owned

  void SetSourceDBFactory(TDBObjectFactory* f) { SourceDBFactory = f; }
  void SetDestDBFactory(TDBObjectFactory* f) { DestDBFactory = f; }
  void SetSourceConvertFactory(TDBConvertObjectFactory* f) { SourceConvertFactory = f; }
  void SetDestConvertFactory(TDBConvertObjectFactory* f) { DestConvertFactory = f; }
  // The kinds a session's target kind name is looked up in (not owned); a
  // processor given none uses kinds with the built-in defaults.
  void SetKinds(const TDatabaseKinds* kinds) { kinds_ = kinds; }
  const TDatabaseKinds& Kinds();

  // Logs on and runs the action; its sessions work on the sides logged on.
  bool Process() override;
  // A session, workspace or SQL file run: its action, report and logon names.
  std::vector<std::string> KnownArgumentNames() const override;
  // The source first: a target that is the source's own file is then
  // closed last, alone, and restores its journal mode.
  void CloseDatabases() override;
  // The logon names of both sides (with target_sqlite), for every run.
  static std::vector<std::string> LogonArgumentNames();

  // Logs both sides on. Each side logs on from the logon arguments when
  // one of them names it (a generic "database=" names both sides,
  // "sqlite_database=" only the source, "oracle_database=" only the
  // target), else from the session file's "SourceDB"/"TargetDB" section.
  // A workspace's sessions with their own sections log on with them.
  bool Logon();
  void RunWorkspace();
  void RunSession();
  void RunSqlFile();

  // When the session file's "TargetDB" section names another registered
  // database kind in "DBType" (for example "Sqlite"), the run's target is
  // that kind: the processor makes (and owns) a database factory of that
  // kind, DestDBFactory points to it and DestConvertFactory is bound to
  // its connection for the run (restored afterwards).
  std::unique_ptr<TDBObjectFactory> OwnedDestDBFactory;
  const TDatabaseKinds* kinds_ = nullptr;          // not owned
  std::unique_ptr<TDatabaseKinds> defaultKinds_;  // when none was given

  // A target that does not exist yet is created by the logon (a load).
  // Without (a plan), nothing is created: an SQLite target file that does
  // not exist leaves the target unopened, as a session writing a script.
  bool CreateTarget = true;
  // A target file that does not exist is created by the logon (a load);
  // runs that only read the target (check, verify) turn this off.
  bool CreateMissingTarget = true;
  // Runs that only look (check, plan, verify) open both sides read-only:
  // nothing is created, and no file changes its journal mode.
  bool ReadOnly = false;

 protected:
  TCmdLineRunContext MakeContext();
  // The sides logged on, for the sessions of the run.
  TSessionSides RunSides() const {
    return {SourceDBFactory, SourceConvertFactory, DestDBFactory, DestConvertFactory, targetScriptOnly_};
  }
  // Which databases a session reads and writes, for the run log.
  void LogSidesUsed();
  bool TargetScriptOnly() const { return targetScriptOnly_; }

 private:
  // The run's target becomes a new database factory of this kind (owned).
  void UseTargetKind(const std::string& kind);
  // target_sqlite=FILE: the target is that SQLite file, whatever the
  // session's "TargetDB" section says.
  bool LogonSqliteTarget();
  // The target's options name an SQLite file that does not exist and
  // CreateTarget is off.
  bool TargetFileMissing() const;

 protected:
  bool SessionHasSection(const std::string& section) const;
  // True when SessionFile is a table set saved to an SQL file and either
  // every table it maps is "To Be Created" or it has no target logon
  // section: such a session is run without logging on to the target.
  bool SessionWritesScriptOnly() const;
  void SelectTargetKind();
  // True when a logon argument names this side (see Logon).
  bool ParamsNameSide(const TDBObjectFactory* side) const;
  // Logs one side on, from the arguments naming it or from SessionFile's
  // section. fromSessionOnly (a workspace line): a side named by arguments,
  // or without a section in SessionFile, keeps its logon.
  bool LogonSide(bool source, bool fromSessionOnly);
  // Logs that the target file was created by the logon just made.
  void ReportCreatedTarget();
  // A run refused before it wrote anything: a target file its logon
  // created is closed and removed again.
  void RemoveCreatedTarget();
  bool LogonSides(bool fromSessionOnly);
  // Logs on the sides asked for, from the arguments or the session file.
  bool LogonNamedSides(bool source, bool target);
  // SqlFile and SqlMode from the arguments ("" when none names one).
  void ChooseSqlFile();
  TDBObjectFactory* originalDestDBFactory_ = nullptr;
  std::string sourceLogonFile_, targetLogonFile_;
  class TUniConnection* savedDestConnection_ = nullptr;
  bool destConnectionReplaced_ = false;
  // The running session writes a script only; the target is not logged on.
  bool targetScriptOnly_ = false;
};

// The progress display of a command-line run on a terminal: one line per
// item, redrawn in place (table, rows done/total, rows per second, elapsed,
// remaining), finished with a line end. Drawn on the run's live line, which
// the run log rubs out before it writes a line of its own. Never written to
// a log file.
class TTerminalProgress {
 public:
  // width: the terminal's columns a line may take (asked at each draw);
  // none: any.
  explicit TTerminalProgress(TLiveLine& line, std::function<size_t()> width = nullptr)
      : line_(line), width_(std::move(width)) {}
  // Chains the status's start, progress and end events to this display,
  // keeping the handlers already there. Item is the name shown.
  void Bind(TConvertStatus& status, const std::string& item);
  // The name shown from the next line on.
  void SetItem(const std::string& item) { item_ = item; }
  // Redraws the line (at most every 200 ms of the item's elapsed time).
  void Update(const TConvertStatus& status);
  // Draws the final line of the item and ends it.
  void Finish(const TConvertStatus& status);

  // "orders  1200/5000 rows  600 rows/s  0:02 elapsed  0:06 left", and
  // "  2 rejected" when rows were; a total of 0 or less is unknown and shows
  // neither total nor time left. Within width characters (0: any), the name
  // shortened ("ord...") before the figures; control characters of the name
  // show as "?".
  static std::string FormatLine(const std::string& item, int64_t done, int64_t total, double elapsedMs,
                                int64_t rejected = 0, size_t width = 0);
  // "m:ss", or "h:mm:ss" from one hour on.
  static std::string FormatDuration(double seconds);
  // The line of items run at once: "3 of 200 items done, running: orders
  // 1200 rows, lines 300 rows (2 rejected)"; within width characters
  // (0: any), running items left out are counted ("and 2 more"). Control
  // characters of names show as "?".
  static std::string FormatItemsLine(const TItemsAtOnceProgress& progress, size_t width);

 private:
  TLiveLine& line_;
  std::function<size_t()> width_;
  std::string item_;
  double lastDrawMs_ = -1;
};

// True for an existing regular file (a session, workspace or database file).
bool IsRegularFile(const std::string& path);

// The session files a workspace file lists, one per line, from the file's
// bytes (any of the text encodings a session file may have).
std::vector<std::string> WorkspaceSessionFiles(std::string_view bytes);

// The name of the first argument that gives a password in the clear
// (password=, sqlite_password=, oracle_password=, any *_password= with a
// value), "" when none does.
std::string PasswordArgumentName(const TParamList& params);
// True for an argument name that may hold a password: it holds "pass" or
// "pwd", or is a misspelling of a password argument's name.
bool SecretArgumentName(const std::string& name);
// "name=value" as messages show it: the value of a secret name hidden.
std::string ShownArgument(const std::string& argument);
// The password the environment holds for one side of a command-line run
// (QUERNMILL_SOURCE_PASSWORD or QUERNMILL_TARGET_PASSWORD), "" when unset.
std::string EnvironmentPassword(bool source);

// The usage text of --help (HelpText): every subcommand and argument, the
// exit statuses and examples.
std::string CommandLineUsage();
// "Quernmill <version>"
std::string CommandLineVersion();

}  // namespace qm
