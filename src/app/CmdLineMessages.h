#pragma once
// Message texts of the command-line run, shared by code and tests.
#include <cstdint>
#include <string>
#include <vector>

namespace qm::cmdmsg {

inline constexpr const char* kLoggerName = "cmdline";

inline constexpr const char* kNoSourceLogon = "Can not logon Source DB, no cmd params, no ini values.";
inline constexpr const char* kNoTargetLogon = "Can not logon Target DB, no cmd params, no ini values.";
inline std::string WorkspaceNotExists(const std::string& f) { return "workspace file: " + f + " not exists."; }
inline std::string SessionNotExists(const std::string& f) { return "session file: " + f + " not exists."; }
inline std::string InvalidSessionFile(const std::string& f) { return "invalid session file: " + f; }
inline std::string SessionUnreadable(const std::string& f, const std::string& reason) {
  return "session file: " + f + " can not be read: " + reason;
}
// A file with a session's extension whose contents are no session.
inline std::string NotASessionFile(const std::string& f, const std::string& reason) {
  return "not a session file (" + reason + "): " + f;
}
inline constexpr const char* kSessionNotText = "it is not a text file";
inline constexpr const char* kSessionNoSection =
    "it has none of the sections [Load], [Unload], [Import], [Export] or [Convert]";
inline std::string SessionLineNotSetting(size_t line) {
  return "line " + std::to_string(line) + " is neither a [section] nor a name=value setting";
}
inline std::string SessionUnknownKind(const std::string& type) {
  return "ConvertType=" + type + " is no kind of session; the file may be cut short";
}
// A session whose load options ask for a strict schema ("StrictSchema=1").
inline std::string StrictSchemaRefused(const std::string& f, size_t warnings) {
  return "session file: " + f + " was refused (StrictSchema=1): the target's schema would lose " +
         std::to_string(warnings) + " feature(s) of the source (see the schema report's lines)";
}
inline std::string NothingToRun(const std::string& f) {
  return "session file: " + f + " selects nothing to run.";
}
inline constexpr const char* kNoSqlFactory =
    "can not execute sql file, check your parameter sql/source_sql/dest_sql.";
inline constexpr const char* kStartSql = "start execute sql.";
inline constexpr const char* kEndSql = "end execute sql.";
inline constexpr const char* kExceptionPrefix = "exception: ";

// Section and argument names.
inline constexpr const char* kSourceDBSection = "SourceDB";
inline constexpr const char* kTargetDBSection = "TargetDB";
inline constexpr const char* kDBTypeKey = "DBType";
inline constexpr const char* kSaveToSqlFileKey = "SaveToSqlFile";
inline constexpr const char* kTableMapsKey = "TableMaps";

// Texts of this program's own (beyond the log lines above).
inline std::string UnknownArgument(const std::string& a) {
  return "unknown argument: " + a + " (arguments are name=value; see --help)";
}
// The comment of a saved logon section whose password is not stored.
inline std::string PasswordFromEnvironmentNote(const std::string& variable) {
  return "the password is not stored here: it is taken from the environment variable " + variable;
}
// Started without arguments where no display can show the window.
inline constexpr const char* kNoDisplay =
    "no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set); give arguments to run from the "
    "command line (see quernmill --help)";
// The value of an argument that may hold a password, as messages show it.
inline constexpr const char* kHiddenValue = "******";
// A name=value argument whose name this kind of run does not know.
inline std::string UnknownArgumentName(const std::string& name) { return "unknown argument: " + name; }
inline std::string UnknownArgumentListed(const std::string& name, const std::string& value,
                                         const std::vector<std::string>& known) {
  std::string text = UnknownArgumentName(name) + "=" + value + " (known names:";
  for (size_t i = 0; i < known.size(); ++i) text += (i == 0 ? " " : ", ") + known[i];
  return text + "; see --help)";
}
inline std::string LogonFailed(const std::string& side) { return "Can not logon " + side + " DB."; }
inline std::string TargetDatabaseCreated(const std::string& database) {
  return "Target database file did not exist and was created: " + database;
}
inline std::string SessionStoppedWhileLoading(const std::string& f, const std::string& what) {
  return "session stopped while it was loaded: " + f + " (" + what + ")";
}
inline std::string SessionFailed(const std::string& f) { return "session failed: " + f; }
// "session finished with rejected rows: F (3 rows rejected, kept in A, B)"
inline std::string SessionPartly(const std::string& f, int64_t rejected, const std::vector<std::string>& badFiles) {
  std::string text = "session finished with rejected rows: " + f + " (" + std::to_string(rejected) + " rows rejected";
  for (size_t i = 0; i < badFiles.size(); ++i) text += (i == 0 ? ", kept in " : ", ") + badFiles[i];
  return text + ")";
}
inline std::string SqlFileFailed(const std::string& f) { return "sql file failed: " + f; }
inline std::string CannotWriteLog(const std::string& reason) { return "can not write the log file: " + reason; }
// The log would be appended to an input file of the run.
inline std::string LogIsInputFile(const std::string& name, const std::string& path) {
  return "the log file is the " + name + " file: " + path;
}
// "source: Sqlite, database: /data/shop.db"
inline std::string SideUsed(const std::string& side, const std::string& kind, const std::string& database) {
  return side + ": " + kind + ", database: " + database;
}
// The session writes an SQL script of tables it creates: no target logon.
inline std::string ScriptWithoutTargetLogon(const std::string& kind) {
  return "target not logged on: the session writes an SQL script for " + kind;
}
inline std::string TargetKindFromSession(const std::string& kind) {
  return "target database kind from the session file: " + kind;
}
inline constexpr const char* kErrorPrefix = "quernmill: ";
inline constexpr const char* kWarningPrefix = "quernmill: warning: ";
// The environment variables that hold the passwords of a command-line run.
inline constexpr const char* kSourcePasswordVariable = "QUERNMILL_SOURCE_PASSWORD";
inline constexpr const char* kTargetPasswordVariable = "QUERNMILL_TARGET_PASSWORD";
// A password argument was given: "warning: the password argument
// oracle_password can be read by other users in the process list; ..."
inline std::string PasswordArgumentWarning(const std::string& name) {
  return std::string("warning: the password argument ") + name +
         " can be read by other users in the process list; set " + kSourcePasswordVariable + " or " +
         kTargetPasswordVariable + " in the environment instead";
}
// target_sqlite=FILE: the run's target is that SQLite file.
inline constexpr const char* kTargetSqliteArg = "target_sqlite";
inline std::string TwoTargets(const std::string& oracleArgument) {
  return "target_sqlite and " + oracleArgument + " name two targets; give one of them";
}
// A plan opens no target file that does not exist yet.
inline std::string TargetNotCreatedForPlan(const std::string& database) {
  return "target database file does not exist (a plan does not create it): " + database;
}
// A stop signal ended the run: "stopped by SIGINT (exit status 130)"
inline std::string StoppedBySignal(const std::string& name, int status) {
  return "stopped by " + name + " (exit status " + std::to_string(status) + ")";
}

// The run report on standard error (see RunReport.h).
// The meaning of an exit status: "success", "failure", "rows rejected",
// "stopped by SIGINT".
inline std::string ExitMeaning(int status, const std::string& signalName) {
  if (status == 0) return "success";
  if (status == 3) return "rows rejected";
  if (status > 128) return "stopped by " + signalName;
  return "failure";
}
// "ok: main.orders -> ORDERS: 120 read, 119 written, 1 rejected"
inline std::string ItemCounts(int64_t read, int64_t written, int64_t rejected) {
  return std::to_string(read) + " read, " + std::to_string(written) + " written, " + std::to_string(rejected) +
         " rejected";
}
inline constexpr const char* kItemArrow = " -> ";
// "query of order_details.ulq"
inline std::string QueryItemName(const std::string& sessionFileName) { return "query of " + sessionFileName; }
inline std::string NotMatchedCount(int64_t rows) { return ", " + std::to_string(rows) + " not matched"; }
inline constexpr const char* kLeftOutLabel = "; left out on purpose: ";
inline constexpr const char* kTriggersFiredLabel = "; triggers fired: ";
inline constexpr const char* kTriggersHeldLabel = "; triggers held: ";
inline constexpr const char* kBadRecordsLabel = "; bad records: ";
inline constexpr const char* kReasonsLabel = "; reasons: ";
inline constexpr const char* kFirstErrorLabel = "; first error: ";
inline constexpr const char* kSqlFileItem = "sql file ";
inline constexpr const char* kSqlFileOn = " on ";
// "run: 3 items ok, 1 partly, 0 failed; 130 rows read, 129 written, 1 rejected; exit status 3 (rows rejected)"
inline std::string RunTotals(int ok, int partly, int failed, int stopped, int64_t read, int64_t written,
                             int64_t rejected, int status, const std::string& meaning) {
  std::string text = "run: " + std::to_string(ok) + " items ok, " + std::to_string(partly) + " partly, " +
                     std::to_string(failed) + " failed";
  if (stopped > 0) text += ", " + std::to_string(stopped) + " stopped";
  return text + "; " + std::to_string(read) + " rows read, " + std::to_string(written) + " written, " +
         std::to_string(rejected) + " rejected; exit status " + std::to_string(status) + " (" + meaning + ")";
}
inline std::string CannotWriteSummary(const std::string& path, const std::string& reason) {
  return "can not write the summary file " + path + ": " + reason;
}
inline constexpr const char* kSummaryIsLink =
    "it is a symbolic link, which the summary is never written through (remove the link, or name another file)";
inline std::string SummaryIsInputFile(const std::string& name, const std::string& path) {
  return "the summary file is the " + name + " file: " + path;
}
// Arguments of the run report.
inline constexpr const char* kQuietArg = "quiet";
inline constexpr const char* kJobsArg = "jobs";
inline constexpr const char* kStrictArg = "strict";
inline constexpr const char* kTriggersArg = "triggers";
inline std::string BadTriggers(const std::string& value) {
  return "triggers=" + value + ": give hold (the target's triggers do not fire during the load), fire, or carried "
                               "(those the source has too are held)";
}
inline std::string BadStrict(const std::string& value) { return "strict=" + value + ": give 0 or 1"; }
inline std::string BadJobs(const std::string& value) {
  return "jobs=" + value + ": the number of items to run at once must be a whole number from 1 to 64";
}
inline constexpr const char* kSummaryArg = "summary";

// Side failures: an error line each, the run goes on.
inline constexpr const char* kNoExceptionLog = "The window run goes on without its exception log: ";
inline constexpr const char* kLaunchChoiceUnreadable = "Cannot read whether to show the start window: ";
inline constexpr const char* kProgressNameUnreadable = "The progress line shows the item without its name: ";
inline constexpr const char* kSourceCloseFailed = "Cannot close the source after reading it: ";

}  // namespace qm::cmdmsg
