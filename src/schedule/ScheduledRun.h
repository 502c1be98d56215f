#pragma once
// Scheduled runs of saved sessions as entries of the user's crontab.
//
// Each run of ours is two lines of the crontab: a marker comment that holds
// its definition, then its cron line (commented out with "#" while the run
// is disabled):
//
//   # Quernmill-run id=<id> name=<name> session=<file> folder=<folder> log=<file> batch=<file> when=<schedule>
//   30 2 * * * cd '<folder>' && '<batch>'; rc=$?; printf ... > '<status>'
//
// The values of the marker are percent-encoded (every byte below "!", "%"
// and DEL), so one line always holds them; <schedule> is described at
// TSchedule::ToText. The marker is what the program reads back: a cron line
// of ours edited by hand is written anew from its marker on the next save.
//
// The cron line runs the session through its batch file: one made by the
// "Create Batch File" dialog, or the run's own, of the same form (the
// program with session="..." and logfile="..."), kept in the data folder as
// schedule/<id>.sh. After the run
// the line writes schedule/<id>.status: the exit status, the end time
// ("yyyy-mm-dd hh:mm:ss", local) and the log file, one per line. Every path
// on the cron line is single-quoted for sh (a "%" in it double-quoted on
// its own) and every "%" written as "\%", as cron wants.
//
// A run "once" has a date; cron knows no year, so its line first checks
// the year and does nothing in any other year: it runs on that date and
// time of that year only. The entry stays in the table (shown as done once
// the date has passed) until it is deleted.
#include <cstdint>
#include <string>
#include <vector>

namespace qm {

enum class TScheduleKind { Once, Daily, Weekly, Monthly, EveryMinutes, EveryHours };

struct TSchedule {
  TScheduleKind Kind = TScheduleKind::Daily;
  int Year = 0, Month = 1, Day = 1;  // Once: the date; Monthly: Day only
  int Hour = 0, Minute = 0;          // the time; EveryHours: Minute past the hour
  // Weekly: bit 0 Sunday, bit 1 Monday, ... bit 6 Saturday.
  unsigned WeekDays = 0;
  // EveryMinutes: 1..59; EveryHours: 1..23. Cron counts from the full hour
  // (or midnight), so a value that does not divide 60 (or 24) gives a
  // shorter last interval.
  int Interval = 1;

  // "" when valid, else the message to show.
  std::string Validate() const;
  // The five time fields of the cron line.
  std::string CronFields() const;
  // The stored form: "once 2027-03-01 02:30", "daily 02:30",
  // "weekly 02:30 1,3,5" (0 = Sunday), "monthly 15 02:30", "minutes 15",
  // "hours 2 05" (every 2 hours at minute 5).
  std::string ToText() const;
  // Reads ToText's form; false when the text is not one.
  static bool FromText(const std::string& text, TSchedule& out);

  bool operator==(const TSchedule&) const = default;
};

struct TScheduledRun {
  std::string Id;  // given on Add; letters and digits only
  std::string Name;
  std::string SessionFile;
  std::string WorkingFolder;  // empty: the cron default (the home folder)
  std::string LogFile;        // empty: schedule/<id>.log in the data folder
  // A batch file of the "Create Batch File" dialog to run (full path, a
  // shell script); empty: the run's own schedule/<id>.sh, written from
  // SessionFile and LogFile on every save. A batch file of the user's
  // decides itself which session and log it uses; the run's SessionFile and
  // LogFile then only describe it.
  std::string BatchFile;
  TSchedule Schedule;
  bool Enabled = true;

  // "" when valid, else the message to show.
  std::string Validate() const;
  bool operator==(const TScheduledRun&) const = default;
};

// The last run of an entry, read from its status file.
struct TLastRun {
  bool Known = false;  // false: never ran (or no status file)
  int ExitStatus = 0;
  std::string FinishedAt;  // local "yyyy-mm-dd hh:mm:ss"
  std::string LogFile;
};

// Quotes text for sh: in single quotes, each ' written as '\''.
std::string ShellSingleQuoted(const std::string& text);
// Escapes text for the command part of a cron line: "%" becomes "\%".
// Cron cannot give "%" right after a backslash this way (the backslash
// escapes the next one), so the paths of the command are quoted with
// CronShellQuoted, which puts every "%" in double quotes of its own.
std::string CronEscaped(const std::string& text);
// ShellSingleQuoted with each "%" outside the single quotes: '"%"'.
std::string CronShellQuoted(const std::string& text);
// What cron does with the command part before handing it to /bin/sh -c:
// "\%" becomes "%", and an unescaped "%" ends the command (the rest is
// standard input, dropped here); a backslash escapes the next character,
// whatever it is.
std::string CronCommandToShell(const std::string& command);

// Paths of an entry's files in the data folder ("schedule/<id>.*").
std::string ScheduleFolder();
std::string ScheduleBatchFile(const std::string& id);
std::string ScheduleStatusFile(const std::string& id);
std::string ScheduleDefaultLogFile(const std::string& id);
// The log file a run writes: LogFile, or the default one.
std::string EffectiveLogFile(const TScheduledRun& run);
// The batch file a run starts: BatchFile, or its own one.
std::string EffectiveBatchFile(const TScheduledRun& run);

// The shell command of the cron line (before cron escaping). Raises
// qm::Exception when the run is not valid or the data folder holds a line
// break.
std::string ScheduleShellCommand(const TScheduledRun& run);
// The whole cron line: time fields and escaped command.
std::string ScheduleCronLine(const TScheduledRun& run);
// The marker comment line.
std::string ScheduleMarkerLine(const TScheduledRun& run);
// Reads a marker line; false when it is not one of ours (or damaged).
bool ParseScheduleMarker(const std::string& line, TScheduledRun& out);

// A new run proposed for a batch file just written by the "Create Batch
// File" dialog ("Create && Schedule Task"): named after the session file,
// running that batch file in the session's folder, daily at 00:00.
TScheduledRun ProposeScheduledRun(const std::string& sessionFile, const std::string& logFile,
                                  const std::string& batchFile);

// Writes the run's own batch file that runs the session (program: programPath, or the
// running program when empty).
void WriteScheduleBatchFile(const TScheduledRun& run, const std::string& programPath);
TLastRun ReadLastRun(const std::string& id);

// Percent-encoding of the marker values.
std::string MarkerEncode(const std::string& text);
std::string MarkerDecode(const std::string& text);

}  // namespace qm
