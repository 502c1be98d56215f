/*
 * Implements the copy and plan subcommands: name=value arguments are checked before the
 * application starts, and again inside the processor, where they fill a TCopySpec. For copy, the
 * processor logs on to both sides, builds a session that copies a set of tables from the SQLite
 * source into a SQLite or Oracle target, and can save it with its logons. It then runs the session
 * through TCmdLineConvertSession and can verify the loaded tables afterwards, adding one unit to
 * the run report. The plan mode, or plan=1, only writes the plan of a saved or built session. Any
 * refusal found before the run removes a target file the logon created.
 */
#include "app/CopyCommand.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "app/CheckCommand.h"
#include "app/CheckVerifyMessages.h"
#include "app/CmdLineMessages.h"
#include "app/CmdLineSessions.h"
#include "app/CopyMessages.h"
#include "app/ParallelItems.h"
#include "app/Quernmill.h"
#include "app/ScriptCommand.h"
#include "app/SessionPlan.h"
#include "app/VerifyCommand.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBLogon.h"
#include "kinds/oracle/OracleDBHelper.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "schema/Messages.h"
#include "platform/AsciiText.h"
#include "platform/IniFile.h"
#include "platform/StopSignals.h"
#include "platform/TextUtil.h"
#include "factory/DBObjectFactory.h"
#include "schema/CreateTableCommand.h"
#include "schema/TableCreator.h"
#include "script/MigrationScript.h"
#include "session/ConvertSession.h"
#include "session/DataConvertModel.h"
#include "session/DestOptions.h"
#include "session/ItemMapOptions.h"
#include "session/Messages.h"
#include "session/SessionObjectFactory.h"
#include "session/SessionSides.h"
#include "session/SourceOptions.h"

namespace qm {
namespace {

// Logon arguments either subcommand accepts.
bool IsLogonArgument(const std::string& name) {
  // Names are compared exactly, so they must already be lower case, as SplitArguments makes them.
  for (const char* n : {"sqlite_database", "sqlite_password", "sqlite_unicode", "oracle_username", "oracle_password",
                        "oracle_database", "oracle_mode", "oracle_unicode", cmdmsg::kTargetSqliteArg})
    if (name == n) return true;
  return false;
}

// Name is trimmed and lower-cased; Value is only trimmed.
struct TSplitArgument {
  std::string Name, Value;
};

// name=value pieces; "" and the error text for a piece without "=".
std::string SplitArguments(const std::vector<std::string>& args, std::vector<TSplitArgument>& out) {
  // The cut is at the first "=", so "Tables = a=b" gives {"tables", "a=b"}. A piece with no "=" or
  // starting with "=" ends the split with an error, leaving the pieces before it in out.
  for (const auto& a : args) {
    const size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0) return copy_msg::kNotNameValue + a;
    out.push_back({LowerAscii(Trim(a.substr(0, eq))), Trim(a.substr(eq + 1))});
  }
  return {};
}

// The oracle_ argument given beside target_sqlite, "" when none.
std::string OracleArgument(const std::vector<TSplitArgument>& args) {
  // A prefix test; it returns the first oracle_ name in argument order, even one such as
  // oracle_unicode that names no database.
  for (const auto& a : args)
    if (a.Name.rfind("oracle_", 0) == 0) return a.Name;
  return {};
}

// Writes the error prefix, the error and a newline, then the whole usage text, and returns the
// failure exit code.
int UsageError(const std::string& error, const char* usage) {
  std::fprintf(stderr, "%s%s\n%s", cmdmsg::kErrorPrefix, error.c_str(), usage);
  return kExitFailed;
}

// Only an exact "--help" or "-h" counts, at any position, so it wins over any bad argument beside
// it.
bool WantsHelp(const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

}  // namespace

namespace {

// A logon's section of a saved session. A password the environment gave is
// never written: the section says where it comes from instead.
void SaveLogon(TDBLogon& logon, const std::string& file, const std::string& section, bool source) {
  // Without a logon option nothing is written. When the password came from the fallback, it is
  // blanked only for the save and put back on both the success and the exception path, so the
  // logon in memory keeps working. The note about the environment variable is added only after a
  // successful save.
  TDBLogonOption* option = logon.GetLogonOption();
  if (!option) return;
  if (!logon.PasswordFromFallback) {
    option->SaveToIni(file, section);
    return;
  }
  const std::string password = option->Password;
  option->Password.clear();
  try {
    option->SaveToIni(file, section);
  } catch (...) {
    option->Password = password;
    throw;
  }
  option->Password = password;
  TMyIniFile(file).WriteComment(section, cmdmsg::PasswordFromEnvironmentNote(
                                             source ? cmdmsg::kSourcePasswordVariable : cmdmsg::kTargetPasswordVariable));
}

}  // namespace

// Maps a load= value to the session's load type, ignoring case and blanks: " Upsert " gives
// kLoadUpsert. "create" and "append" both load as append; create's difference is enforced by
// BuildCopySession. Any other value gives "", which callers treat as refused.
std::string CopyLoadType(const std::string& load) {
  const std::string l = LowerAscii(Trim(load));
  if (l == "create" || l == "append") return kLoadAppend;
  if (l == "replace") return kLoadReplace;
  if (l == "update") return kLoadUpdate;
  if (l == "upsert") return kLoadUpsert;
  return {};
}

// job may be null, and then the arguments are only checked. A repeated name overrides the earlier
// value. job is written only when every check passes.
std::string CheckCopyArguments(const std::vector<std::string>& args, TCopySpec* job) {
  std::vector<TSplitArgument> split;
  if (std::string error = SplitArguments(args, split); !error.empty()) return error;
  TCopySpec s;
  bool plan = false, verify = false, haveSource = false, haveSqlite = false, haveOracle = false;
  std::string save, logfile;
  for (const auto& [name, value] : split) {
    if (name == "tables") {
      s.Tables = SplitArgumentList(value);
    } else if (name == "exclude") {
      s.Exclude = SplitArgumentList(value);
    } else if (name == "load") {
      if (CopyLoadType(value).empty()) return copy_msg::BadLoad(value);
      s.Load = LowerAscii(value);
    } else if (name == "schema") {
      s.Schema = value;
    } else if (name == "save") {
      save = value;
    } else if (name == "logfile") {
      logfile = value;
    } else if (name == "plan") {
      if (value != "0" && value != "1") return copy_msg::BadFlag(name, value);
      plan = value == "1";
    } else if (name == cmdmsg::kJobsArg) {
      // jobs= is only checked here; ParseJobs returning 0 marks a bad value.
      if (ParseJobs(value) == 0) return cmdmsg::BadJobs(value);
    } else if (name == "quiet" || name == "summary") {
      // The run report's options, read by the command-line run.
    } else if (name == "verify") {
      if (value != "0" && value != "1") return copy_msg::BadFlag(name, value);
      verify = value == "1";
    } else if (name == "strict_schema") {
      if (value != "0" && value != "1") return copy_msg::BadFlag(name, value);
      s.StrictSchema = value == "1";
    } else if (name == "drop_columns") {
      s.DropColumns = SplitArgumentList(value);
    } else if (name == cmdmsg::kTriggersArg) {
      s.Triggers = NormalHoldTriggers(value);
      if (s.Triggers == "?") return cmdmsg::BadTriggers(value);
    } else if (IsLogonArgument(name)) {
      // A logon argument with an empty value does not count, so "sqlite_database=" still fails the
      // source check below.
      haveSource = haveSource || (name == "sqlite_database" && !value.empty());
      haveSqlite = haveSqlite || (name == cmdmsg::kTargetSqliteArg && !value.empty());
      haveOracle = haveOracle || (name == "oracle_database" && !value.empty());
    } else {
      return copy_msg::kUnknownArgument + ShownArgument(name + "=" + value);
    }
  }
  if (!haveSource) return std::string(copy_msg::kMissingArgument) + "sqlite_database";
  // target_sqlite together with any oracle_ argument is refused by naming that argument, even when
  // oracle_database is empty.
  if (haveSqlite && !OracleArgument(split).empty()) return copy_msg::TwoTargets(OracleArgument(split));
  if (!haveSqlite && !haveOracle) return copy_msg::kNoTarget;
  // A plan writes nothing and runs no load, so save, logfile and verify cannot go with it.
  if (plan && !save.empty()) return copy_msg::NotWithPlan("save");
  if (plan && !logfile.empty()) return copy_msg::NotWithPlan("logfile");
  if (plan && verify) return copy_msg::NotWithPlan("verify");
  // The extension check ignores case: "run.ULA" is accepted, "run.ini" is refused.
  if (!save.empty() && LowerAscii(std::filesystem::path(save).extension().string()) != ".ula")
    return copy_msg::kSaveExtension;
  if (job) *job = s;
  return {};
}

// Besides the logon names, a plan also accepts the unprefixed database, password, username, mode
// and unicode names. session= must be given and non-empty; logfile= is refused outright.
std::string CheckPlanArguments(const std::vector<std::string>& args) {
  std::vector<TSplitArgument> split;
  if (std::string error = SplitArguments(args, split); !error.empty()) return error;
  bool haveSession = false, haveSqlite = false;
  for (const auto& [name, value] : split) {
    if (name == "session") {
      haveSession = !value.empty();
    } else if (name == "logfile") {
      return copy_msg::NotWithPlan("logfile");
    } else if (name == cmdmsg::kStrictArg) {
      if (value != "0" && value != "1") return cmdmsg::BadStrict(value);
    } else if (IsLogonArgument(name) || name == "database" || name == "password" || name == "username" ||
               name == "mode" || name == "unicode") {
      haveSqlite = haveSqlite || (name == cmdmsg::kTargetSqliteArg && !value.empty());
    } else {
      return copy_msg::kUnknownArgument + ShownArgument(name + "=" + value);
    }
  }
  if (!haveSession) return std::string(copy_msg::kMissingArgument) + "session";
  if (haveSqlite && !OracleArgument(split).empty()) return copy_msg::TwoTargets(OracleArgument(split));
  return {};
}

// Throws unless the source has a dictionary and a target exists. The casts below expect the option
// classes that the table-set-to-table-set kind creates; any mismatch raises instead of building a
// partial session.
std::unique_ptr<TConvertSession> BuildCopySession(const TConvertSessionObjectFactory& factory, const TSessionSides& sides,
                                                  const TCopySpec& job) {
  if (!sides.Source || !sides.Source->GetDictionary() || !sides.Target)
    throw Exception("copy: the source and the target must be logged on");
  auto session = factory.NewSession(TConvertTypeOptions::FromConvertType(kTableSetToTableSet), sides);
  auto* source = dynamic_cast<TNItemSourceSetOptions*>(session->SourceSetOptions);
  auto* choice = source ? dynamic_cast<TSchemaChoiceOptions*>(&source->Choice()) : nullptr;
  auto* dest = dynamic_cast<TNItemDestSetOptions*>(session->DestSetOptions);
  auto* container = dest ? dynamic_cast<TSchemaContainOptions*>(&dest->Container()) : nullptr;
  auto* map = dynamic_cast<TNToNItemMapOptions*>(session->ItemMapOptions);
  if (!choice || !container || !map) throw Exception("copy: the session of many tables cannot be built");

  // The candidates are the tables of the source schema that the session's choice names, filtered
  // by tables= and exclude=.
  const std::vector<std::string> tables = SelectSourceTables(
      sides.Source->GetDictionary()->GetTables(choice->Schema.SourceSchema), job.Tables, job.Exclude);
  // Names the run cannot carry through unchanged are refused before any
  // table is made: blanks around the name, or a "/".
  for (const auto& table : tables)
    if (IsAwkwardTableName(table)) throw Exception(copy_msg::AwkwardTableName(table));
  choice->SelectedItems.SelectedItems = tables;
  // An Oracle target reads an unquoted schema=scott as SCOTT.
  container->Schema.DestSchema =
      SameText(sides.Target->GetDBType(), "Oracle") ? FoldOracleName(job.Schema) : job.Schema;
  // CopyLoadType runs again on the already checked load value, so an empty load gives "" here.
  container->Batch.LoadType = CopyLoadType(job.Load);
  container->Batch.StrictSchema = job.StrictSchema;
  container->Batch.HoldTriggers = job.Triggers;
  container->Refresh();  // the target's tables (none when it is not logged on)

  // An existing target has the source table's name, or the name the run
  // would give the table it makes from it.
  const std::unique_ptr<TTableCreator> creator = sides.Target->GetKind().NewTableCreator();
  // Each target name is the first existing table matching the source name or its cleaned name,
  // compared case-insensitively. Otherwise it stays kToBeCreated, and the item is marked to be
  // made.
  std::vector<std::string> existing;
  map->Items.clear();
  for (const auto& table : tables) {
    std::string target = kToBeCreated;
    const std::string made = creator ? creator->CleanTableName(table) : table;
    for (const auto& name : container->TableNames) {
      if (SameText(name, table) || SameText(name, made)) {
        target = name;
        break;
      }
    }
    if (target != kToBeCreated) existing.push_back(target);
    map->Items.push_back({true, table, target});
  }
  // Only load=create refuses existing tables, listing every one found.
  if (job.Load == "create" && !existing.empty()) throw Exception(copy_msg::TablesExist(JoinNames(existing)));
  // A name of drop_columns= that is no column of a copied table is a typo,
  // and would leave out nothing: refused.
  for (const auto& entry : job.DropColumns) {
    bool known = false;
    for (const auto& table : tables) {
      for (const auto& column : sides.Source->GetDictionary()->GetFieldNames(choice->Schema.SourceSchema, table))
        known = known || SameText(entry, column) || SameText(entry, table + "." + column);
      if (known) break;
    }
    if (!known) throw Exception(copy_msg::UnknownDropColumn(entry));
  }
  if (auto* columns = dynamic_cast<TTableItemMapDestColumnOptions*>(&map->DestColumn())) {
    columns->DropColumns = job.DropColumns;
    // A saved copy of new tables runs again as copy would: into new tables only.
    columns->NewTablesOnly = job.Load == "create";
  }

  // As a load from a file ends: the first item selected, every object refreshed.
  choice->ConfigItemOptions(source->ItemOptions(), 0);
  // The selected item's options are refreshed before every model of the session refreshes.
  source->ItemOptions().Refresh();
  for (TDataConvertModel* model : session->Models()) model->Refresh();
  return session;
}

// ---------------------------------------------------------------------------
// TCopyCmdLineProcessor

TCopyCmdLineProcessor::TCopyCmdLineProcessor(TMode mode, const TConvertSessionObjectFactory& factory)
    : mode_(mode), factory_(factory) {
  // A plan-mode processor writes no run report. Process also turns it off for plan=1.
  ReportsRun = mode != TMode::Plan;
}

TCopyCmdLineProcessor::~TCopyCmdLineProcessor() = default;

// Process: plan mode opens the target read-only and makes no target file; copy mode may create
// one. The source and target SQLite paths are expanded to absolute ones before logon, so a saved
// session keeps them.
bool TCopyCmdLineProcessor::Process() {
  const bool plan = mode_ == TMode::Plan || Param("plan") == "1";
  if (plan) ReportsRun = false;
  CreateTarget = !plan;
  ReadOnly = plan;
  // Files named by the arguments are kept with their full paths: a saved
  // session reads them from wherever it is run.
  for (const char* name : {"sqlite_database", cmdmsg::kTargetSqliteArg})
    if (!Param(name).empty()) Params.SetValue(name, ExpandFileName(Param(name)));
  if (mode_ == TMode::Plan) {
    SessionFile = Param("session");
    if (!IsRegularFile(SessionFile)) {
      LogError(cmdmsg::SessionNotExists(SessionFile));
      return false;
    }
    if (!factory_.IsSessionFile(SessionFile)) {
      LogError(cmdmsg::InvalidSessionFile(SessionFile));
      return false;
    }
  } else {
    SessionFile.clear();
    // Separate messages for a folder, for something that exists but is not a regular file, and for
    // a missing path.
    if (!IsRegularFile(Param("sqlite_database"))) {
      std::error_code ec;
      const std::string path = Param("sqlite_database");
      LogError(std::filesystem::is_directory(path, ec)    ? copy_msg::SourceIsFolder(path)
               : std::filesystem::exists(path, ec)        ? copy_msg::SourceNotAFile(path)
                                                          : copy_msg::SourceMissing(path));
      return false;
    }
  }
  if (!Logon()) return false;
  // A stop seen during logon ends the processor as handled, without building or running anything.
  if (StopSignal()) return true;
  if (mode_ == TMode::Plan) {
    std::unique_ptr<TConvertSession> session = factory_.ReadSession(SessionFile, RunSides());
    // strict=1 with unknown keys marks the run Failed but still returns true, as the other
    // refusals here do.
    if (Param(cmdmsg::kStrictArg) == "1" && !session->UnknownKeys.empty()) {
      LogError(msg::UnknownKeysRefused(SessionFile, session->UnknownKeys.size(), "strict=1"));
      NoteOutcome(TRunOutcome::Failed);
      return true;
    }
    return RunPlan(*session, SessionFile);
  }
  TCopySpec job;
  std::unique_ptr<TConvertSession> session;
  try {
    // The second check of the arguments, now filling job. Any failure here or in the build removes
    // a newly created target file before the exception propagates.
    const std::string error = CheckCopyArguments(Arguments, &job);
    if (!error.empty()) throw Exception(error);
    session = BuildCopySession(factory_, RunSides(), job);
  } catch (...) {
    // A refused copy leaves no empty target file behind.
    RemoveCreatedTarget();
    throw;
  }
  // copy with plan=1 writes the plan of the built session and runs nothing.
  if (plan) return RunPlan(*session, copy_msg::kCopyRun);
  if (SessionWantsStrictSchema(*session)) {
    // The run's plan, made first on a session of its own: any line of the
    // schema report refuses the run before a table is made or a row written
    // (a new target file included).
    std::unique_ptr<TConvertSession> probe = BuildCopySession(factory_, RunSides(), job);
    const std::vector<std::string> lines = SessionSchemaReport(*probe);
    if (!lines.empty()) {
      LogError(copy_msg::StrictSchemaRefused(static_cast<int>(lines.size())));
      NoteOutcome(TRunOutcome::Failed);
      RemoveCreatedTarget();
      return true;
    }
  }
  // verify=1 installs the check only when no AfterLoad is set already; it gathers per-table
  // results into verifyTables_.
  if (Param("verify") == "1" && !AfterLoad)
    AfterLoad = [this](TConvertSession& loaded) { return VerifySession(loaded, *Out, &verifyTables_); };
  return RunCopy(std::move(session));
}

// The return value is always true; a plan with failed entries is reported through the logged error
// and the Failed outcome.
bool TCopyCmdLineProcessor::RunPlan(TConvertSession& session, const std::string& what) {
  const int failed = WriteSessionPlan(session, what, *Out);
  Out->flush();
  if (failed > 0) {
    LogError(copy_msg::PlanFailed(failed));
    NoteOutcome(TRunOutcome::Failed);
  }
  return true;
}

// With save=, the session is saved first and both logon sections are added to the same file
// afterwards. The saved file name then names the run in the log and in the report; otherwise the
// generic copy name is used.
bool TCopyCmdLineProcessor::RunCopy(std::unique_ptr<TConvertSession> session) {
  const std::string save = Param("save");
  if (!save.empty()) {
    // The session as it is about to run, with the logons it runs on.
    session->Save(save);
    SaveLogon(*SourceDBFactory->GetLogon(), save, cmdmsg::kSourceDBSection, true);
    SaveLogon(*DestDBFactory->GetLogon(), save, cmdmsg::kTargetDBSection, false);
    *Out << copy_msg::SessionSaved(save) << std::endl;
  }
  const std::string name = save.empty() ? std::string(copy_msg::kCopyRun) : save;
  LogInfo(name);
  LogSidesUsed();
  TCmdLineConvertSession run(factory_, save, std::move(session));
  TRunOutcome outcome;
  // An exception from Execute, including a refusal before writing, is logged and counts as Failed
  // rather than propagating.
  try {
    outcome = run.Execute(MakeContext());
  } catch (const std::exception& e) {
    LogError(e.what());
    outcome = TRunOutcome::Failed;
  }
  std::string afterLoadError;
  std::string verifyOutcome;
  verifyTables_.clear();
  // The verification runs only after a load that did not fail. Its exit code maps to match, only
  // rejected or failed, and a failed result becomes "differ" when any table differs.
  if (outcome != TRunOutcome::Failed && AfterLoad) {
    const int verified = AfterLoad(run.Session());
    verifyOutcome = verified == kExitSucceeded ? verifymsg::kResultMatch
                    : verified == kExitPartly  ? verifymsg::kResultOnlyRejected
                                               : verifymsg::kResultFailed;
    for (const auto& table : verifyTables_)
      if (verified == kExitFailed && table.Result == verifymsg::kResultDiffer) verifyOutcome = verifymsg::kResultDiffer;
    // Only verified Partly with a Partly load keeps Partly. For example, verified Partly after a
    // Succeeded load turns the outcome into Failed.
    if (verified == kExitPartly && outcome == TRunOutcome::Partly) {
      // Every row the load wrote matches; the differences are the rows the
      // target rejected: the load's status (rows rejected) stands, and the
      // verify lines above say where.
      LogInfo(copy_msg::kVerifyAfterRejects);
    } else if (verified != kExitSucceeded) {
      outcome = TRunOutcome::Failed;
      afterLoadError = copy_msg::kVerifyFailed;
      LogError(afterLoadError);
    }
  }
  NoteOutcome(outcome);
  // Exactly one of the three counters grows per run.
  ++(outcome == TRunOutcome::Succeeded ? succeededCount_ : outcome == TRunOutcome::Partly ? partlyCount_ : failedCount_);
  TSessionReport unit;
  unit.File = name;
  unit.Items = run.Items;
  // An error after all items takes precedence over the verification error in the report.
  unit.Error = !run.AfterAllError.empty() ? run.AfterAllError : afterLoadError;
  unit.Outcome = SessionReportOutcome(outcome, unit.Items);
  // The verify fields are filled only when verify=1 and the verification actually ran, so a failed
  // load reports no verification.
  if (!verifyOutcome.empty() && Param("verify") == "1") {
    unit.Verified = true;
    unit.VerifyOutcome = verifyOutcome;
    unit.VerifyTables = std::move(verifyTables_);
  }
  AddToReport(std::move(unit));
  if (outcome == TRunOutcome::Failed) ConsoleNote(cmdmsg::SessionFailed(name));
  // The partly note appears only when rows were actually rejected; a Partly outcome without
  // rejected rows gets no console note.
  if (outcome == TRunOutcome::Partly && run.RejectedRows > 0)
    ConsoleNote(cmdmsg::SessionPartly(name, run.RejectedRows, run.BadFiles));
  return true;
}

// Maps a subcommand name to its processor; an unknown name gives null.
std::unique_ptr<TDBConvertCmdLineProcessor> NewSubcommandProcessor(const std::string& name,
                                                                   const TConvertSessionObjectFactory& factory) {
  if (name == "copy") return std::make_unique<TCopyCmdLineProcessor>(TCopyCmdLineProcessor::TMode::Copy, factory);
  if (name == "plan") return std::make_unique<TCopyCmdLineProcessor>(TCopyCmdLineProcessor::TMode::Plan, factory);
  if (name == "check") return NewCheckProcessor();
  if (name == "verify") return NewVerifyProcessor(factory);
  return nullptr;
}

// argv[0] is skipped. Help is checked before anything else, and the arguments are checked without
// a job, so a usage error prints the usage and never starts the application.
int RunCopyCommand(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (WantsHelp(args)) {
    std::fputs(copy_msg::kCopyUsage, stdout);
    return kExitSucceeded;
  }
  const std::string error = CheckCopyArguments(args);
  if (!error.empty()) return UsageError(error, copy_msg::kCopyUsage);
  return RunApplication(args, "copy");
}

int RunPlanCommand(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (WantsHelp(args)) {
    std::fputs(copy_msg::kPlanUsage, stdout);
    return kExitSucceeded;
  }
  const std::string error = CheckPlanArguments(args);
  if (!error.empty()) return UsageError(error, copy_msg::kPlanUsage);
  return RunApplication(args, "plan");
}

}  // namespace qm
