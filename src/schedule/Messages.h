#pragma once
// Message texts and fixed names of the scheduled runs, shared by code and
// tests.
#include <string>

namespace qm::schedmsg {

// The comment line that marks an entry of the crontab as one of ours.
inline constexpr const char* kMarker = "# Quernmill-run ";
// Folder below the data folder that holds each run's batch file and status.
inline constexpr const char* kFolder = "schedule";

inline constexpr const char* kCrontabNotFound =
    "The \"crontab\" command was not found. Install the cron package to schedule runs.";
inline std::string CrontabFailed(const std::string& action, int status, const std::string& errors) {
  return "The \"crontab\" command refused to " + action + " (exit status " + std::to_string(status) + ")" +
         (errors.empty() ? std::string(".") : ": " + errors);
}
inline std::string CrontabNotStarted(const std::string& reason) { return "Cannot run \"crontab\". " + reason; }

inline constexpr const char* kEnterName = "Please enter a name for the scheduled run.";
inline constexpr const char* kEnterSession = "Please choose the session file to run.";
inline constexpr const char* kBadCharacter =
    "The name, session, working folder, log and batch file must not contain a line break or NUL character.";
inline constexpr const char* kBatNotRunnable =
    "A .bat batch file cannot run here; choose a shell batch file (.sh).";
inline constexpr const char* kBatchNotAbsolute = "Please choose the batch file with its full path.";
inline constexpr const char* kBadTime = "The time must be between 00:00 and 23:59.";
inline constexpr const char* kBadDate = "The date is not a valid calendar date.";
inline constexpr const char* kBadDay = "The day of the month must be between 1 and 31.";
inline constexpr const char* kNoWeekDay = "Please choose at least one day of the week.";
inline constexpr const char* kBadMinutes = "The number of minutes must be between 1 and 59.";
inline constexpr const char* kBadHours = "The number of hours must be between 1 and 23.";
inline constexpr const char* kBadDataFolder =
    "The data folder must not contain a line break or NUL character to schedule runs.";
inline std::string UnknownRun(const std::string& id) { return "There is no scheduled run \"" + id + "\"."; }

}  // namespace qm::schedmsg
