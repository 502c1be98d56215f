/*
 * Tests scheduled runs end to end. TSchedule turns a schedule into five cron fields and a stored
 * text form. TScheduleTable loads and saves runs inside the user's crontab through TCrontab,
 * keeping every other line as it was. The installed line, once CronCommandToShell undoes its cron
 * escaping, is run with sh to show that it starts the program with the right session and records
 * the last run. ScopedHome, ScopedEnv and StandInCrontab give each test its own home, data folder
 * and crontab table, and Save must come before InstalledCronLine, which searches the saved table
 * text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/BatchOptions.h"
#include "log/Exception.h"
#include "platform/SysUtils.h"
#include "schedule/Messages.h"
#include "schedule/ScheduleTable.h"
#include "schedule/ScheduledRun.h"
#include "support/StandInCrontab.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::FileExists;
using test::ReadFileBytes;
using test::ScopedEnv;
using test::ScopedHome;
using test::TempDir;
using test::WriteFileBytes;
using test::StandInCrontab;
using test::WriteScript;

// Every run built here is daily at 02:30, which cron writes as the fields 30 2 * * *.
TScheduledRun DailyRun(const std::string& name, const std::string& session) {
  TScheduledRun run;
  run.Name = name;
  run.SessionFile = session;
  run.Schedule.Kind = TScheduleKind::Daily;
  run.Schedule.Hour = 2;
  run.Schedule.Minute = 30;
  return run;
}

// The command part of a cron line (after the five time fields).
std::string CronCommand(const std::string& line) {
  // Each pass skips blanks and then one field, so pos ends on the blank after the fifth field; for
  // "30 2 * * * cd x" the result is "cd x", and runs of several blanks between fields are allowed.
  size_t pos = 0;
  for (int i = 0; i < 5; ++i) {
    pos = line.find_first_not_of(' ', pos);
    pos = line.find(' ', pos);
  }
  return line.substr(pos + 1);
}

// The cron line of a run as installed in the stand-in table.
std::string InstalledCronLine(const std::string& table, const std::string& id) {
  // Each of our runs follows a marker comment holding id=<id>, and its cron line is the line right
  // after that marker.
  const size_t marker = table.find(std::string(schedmsg::kMarker) + "id=" + id);
  EXPECT_NE(marker, std::string::npos);
  const size_t start = table.find('\n', marker) + 1;
  return table.substr(start, table.find('\n', start) - start);
}

TEST(ScheduleKinds, CronFieldsAndStoredFormRoundTrip) {
  // Arguments left out default to day 1, no weekdays, interval 1, year 0 and month 1.
  auto make = [](TScheduleKind kind, int hour, int minute, int day = 1, unsigned days = 0, int interval = 1,
                 int year = 0, int month = 1) {
    TSchedule s;
    s.Kind = kind;
    s.Hour = hour;
    s.Minute = minute;
    s.Day = day;
    s.WeekDays = days;
    s.Interval = interval;
    s.Year = year;
    s.Month = month;
    return s;
  };
  struct Case {
    TSchedule schedule;
    const char* fields;
    const char* text;
  } cases[] = {
      {make(TScheduleKind::Once, 14, 5, 29, 0, 1, 2028, 2), "5 14 29 2 *", "once 2028-02-29 14:05"},
      {make(TScheduleKind::Daily, 2, 30), "30 2 * * *", "daily 02:30"},
      {make(TScheduleKind::Weekly, 23, 0, 1, 0b0101010), "0 23 * * 1,3,5", "weekly 23:00 1,3,5"},
      {make(TScheduleKind::Weekly, 0, 0, 1, 0b1000001), "0 0 * * 0,6", "weekly 00:00 0,6"},
      {make(TScheduleKind::Monthly, 6, 15, 31), "15 6 31 * *", "monthly 31 06:15"},
      {make(TScheduleKind::EveryMinutes, 0, 0, 1, 0, 15), "*/15 * * * *", "minutes 15"},
      {make(TScheduleKind::EveryMinutes, 0, 0, 1, 0, 1), "* * * * *", "minutes 1"},
      {make(TScheduleKind::EveryHours, 0, 5, 1, 0, 2), "5 */2 * * *", "hours 2 05"},
  };
  // Each case must validate, render its fields and text, and give identical output again after its
  // own text is parsed back.
  for (const auto& c : cases) {
    EXPECT_EQ(c.schedule.Validate(), "") << c.text;
    EXPECT_EQ(c.schedule.CronFields(), c.fields) << c.text;
    EXPECT_EQ(c.schedule.ToText(), c.text);
    TSchedule back;
    ASSERT_TRUE(TSchedule::FromText(c.text, back)) << c.text;
    EXPECT_EQ(back.CronFields(), c.fields) << c.text;
    EXPECT_EQ(back.ToText(), c.text);
  }
}

TEST(ScheduleKinds, InvalidSchedulesAreRefusedWithTheirMessage) {
  // Each row breaks one rule. 2027-02-29 and month 13 are bad dates, and hour 24 and minute 60 are
  // bad times. An empty mask, or only bit 7 (0x80), gives no weekday, and day 32 is out of range.
  // Minute intervals of 0 and 60 and an hour interval of 24 are refused.
  struct Case {
    TScheduleKind kind;
    int year, month, day, hour, minute;
    unsigned days;
    int interval;
    const char* message;
  } cases[] = {
      {TScheduleKind::Once, 2027, 2, 29, 1, 0, 0, 1, schedmsg::kBadDate},  // not a leap year
      {TScheduleKind::Once, 2027, 13, 1, 1, 0, 0, 1, schedmsg::kBadDate},
      {TScheduleKind::Daily, 0, 1, 1, 24, 0, 0, 1, schedmsg::kBadTime},
      {TScheduleKind::Daily, 0, 1, 1, 1, 60, 0, 1, schedmsg::kBadTime},
      {TScheduleKind::Weekly, 0, 1, 1, 1, 0, 0, 1, schedmsg::kNoWeekDay},
      {TScheduleKind::Weekly, 0, 1, 1, 1, 0, 0x80, 1, schedmsg::kNoWeekDay},
      {TScheduleKind::Monthly, 0, 1, 32, 1, 0, 0, 1, schedmsg::kBadDay},
      {TScheduleKind::EveryMinutes, 0, 1, 1, 0, 0, 0, 0, schedmsg::kBadMinutes},
      {TScheduleKind::EveryMinutes, 0, 1, 1, 0, 0, 0, 60, schedmsg::kBadMinutes},
      {TScheduleKind::EveryHours, 0, 1, 1, 0, 0, 0, 24, schedmsg::kBadHours},
  };
  for (const auto& c : cases) {
    TSchedule s;
    s.Kind = c.kind;
    s.Year = c.year;
    s.Month = c.month;
    s.Day = c.day;
    s.Hour = c.hour;
    s.Minute = c.minute;
    s.WeekDays = c.days;
    s.Interval = c.interval;
    EXPECT_EQ(s.Validate(), c.message) << s.ToText();
  }
  // Stored texts are refused when empty, cut short, out of range, of an unknown kind, on an
  // impossible date or followed by extra words.
  for (const char* text : {"", "daily", "daily 24:00", "weekly 01:00 7", "monthly 0 01:00", "hourly 2", "once 2027-02-29 01:00",
                           "minutes 0", "daily 01:00 extra"}) {
    TSchedule s;
    EXPECT_FALSE(TSchedule::FromText(text, s)) << text;
  }
}

TEST(ScheduleQuoting, SingleQuotesAndCronPercent) {
  // ShellSingleQuoted wraps text in single quotes and writes an embedded quote as close,
  // backslash-quote, reopen.
  EXPECT_EQ(ShellSingleQuoted("a b"), "'a b'");
  EXPECT_EQ(ShellSingleQuoted("it's"), "'it'\\''s'");
  // CronEscaped puts a backslash before each %, and CronCommandToShell removes it again, giving
  // back the original command.
  EXPECT_EQ(CronEscaped("date +%Y"), "date +\\%Y");
  EXPECT_EQ(CronCommandToShell(CronEscaped("a%b'%'")), "a%b'%'");
  // An unescaped % ends the command: the rest would be standard input.
  EXPECT_EQ(CronCommandToShell("echo a%b"), "echo a");
  // A backslash escapes the next character whatever it is: "\\%" ends it.
  EXPECT_EQ(CronCommandToShell("a\\\\%b"), "a\\\\");
  // Three backslashes and then %: the first pair is kept as written, and the third backslash is
  // removed while the % is kept, so the command runs on to b.
  EXPECT_EQ(CronCommandToShell("a\\\\\\%b"), "a\\\\%b");
  // CronShellQuoted keeps the backslash inside single quotes but puts the % alone in double quotes
  // between two single-quoted parts, and the shell joins these back into the original text.
  EXPECT_EQ(CronCommandToShell(CronEscaped(CronShellQuoted("a\\%b"))), "'a\\'\"%\"'b'");
  // MarkerEncode percent-encodes characters such as the blank and % so that a name fits in the
  // marker line, and the decoder restores tabs and control bytes too.
  EXPECT_EQ(MarkerDecode(MarkerEncode("Nightly load 100% \t\x7f")), "Nightly load 100% \t\x7f");
  EXPECT_EQ(MarkerEncode("a b%"), "a%20b%25");
}

TEST(ScheduleTable, ForeignLinesAreKeptByteForByteAndOursRoundTrip) {
  ScopedHome home;
  StandInCrontab crontab;
  // The foreign text holds a comment, an environment setting, a blank line, a job with runs of
  // blanks and trailing blanks, an @reboot job and a comment that resembles a marker but is not
  // ours; the last line written after it has no line end.
  const std::string foreign =
      "# m h  dom mon dow   command\n"
      "MAILTO=\"ops@example.org\"\n"
      "\n"
      "*/5 *  * * *  /usr/bin/backup --quick   # trailing blanks  \n"
      "@reboot /usr/local/bin/start-it\n"
      "# Quernmill-run but not ours\n";
  WriteFileBytes(crontab.TableFile(), foreign + "0 1 * * * echo last-without-line-end");

  TScheduleTable table;
  table.ProgramPath = "/usr/bin/quernmill";
  table.Load();
  // A table holding only foreign lines yields no runs.
  EXPECT_TRUE(table.Runs().empty());
  TScheduledRun weekly = DailyRun("Weekly load", "/data/weekly.uld");
  weekly.Schedule.Kind = TScheduleKind::Weekly;
  // Bit 1 alone selects weekday 1, so the installed line begins 30 2 * * 1.
  weekly.Schedule.WeekDays = 0b10;
  weekly.WorkingFolder = "/data";
  const std::string weeklyId = table.Add(weekly);
  TScheduledRun off = DailyRun("Paused", "/data/paused.uld");
  // A disabled run is saved commented out, with its cron fields kept after "# ".
  off.Enabled = false;
  const std::string offId = table.Add(off);
  table.Save();

  const std::string written = crontab.Table();
  // Save keeps the foreign lines as a byte-identical prefix and adds a line end to the
  // unterminated last one.
  ASSERT_EQ(written.substr(0, foreign.size()), foreign);
  EXPECT_NE(written.find("0 1 * * * echo last-without-line-end\n"), std::string::npos);
  // An enabled run with a working folder first changes to it, hence "cd " right after the fields.
  EXPECT_EQ(InstalledCronLine(written, weeklyId).substr(0, 14), "30 2 * * 1 cd ");
  EXPECT_EQ(InstalledCronLine(written, offId).substr(0, 13), "# 30 2 * * * ");

  TScheduleTable again;
  again.Load();
  ASSERT_EQ(again.Runs().size(), 2u);
  weekly.Id = weeklyId;
  off.Id = offId;
  // Loading restores each run equal, field by field, to what was added, once the assigned id is
  // copied in.
  EXPECT_EQ(*again.Find(weeklyId), weekly);
  EXPECT_EQ(*again.Find(offId), off);
  const auto lines = again.ForeignLines();
  // Seven foreign lines: the six written plus the unterminated echo line. When holds the time part
  // or @reboot, Command drops the trailing blanks, and Text keeps the line exactly.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_FALSE(lines[0].IsJob);
  EXPECT_FALSE(lines[1].IsJob);
  EXPECT_FALSE(lines[2].IsJob);
  EXPECT_TRUE(lines[3].IsJob);
  EXPECT_EQ(lines[3].When, "*/5 *  * * *");
  EXPECT_EQ(lines[3].Command, "/usr/bin/backup --quick   # trailing blanks");
  EXPECT_EQ(lines[3].Text, "*/5 *  * * *  /usr/bin/backup --quick   # trailing blanks  ");
  EXPECT_EQ(lines[4].When, "@reboot");
  EXPECT_FALSE(lines[5].IsJob);

  // Enabling, changing and deleting touch only our lines.
  TScheduledRun changed = off;
  changed.Enabled = true;
  changed.Name = "Resumed";
  again.Update(changed);
  again.Remove(weeklyId);
  again.Save();
  const std::string rewritten = crontab.Table();
  EXPECT_EQ(rewritten.substr(0, foreign.size()), foreign);
  // Removing a run drops its id from the table and deletes its batch file, while the other run's
  // batch file stays.
  EXPECT_EQ(rewritten.find(weeklyId), std::string::npos);
  EXPECT_FALSE(FileExists(ScheduleBatchFile(weeklyId)));
  EXPECT_TRUE(FileExists(ScheduleBatchFile(offId)));
  TScheduleTable third;
  third.Load();
  ASSERT_EQ(third.Runs().size(), 1u);
  EXPECT_EQ(third.Runs()[0], changed);
  // Render of a freshly loaded table equals the saved text byte for byte.
  EXPECT_EQ(third.Render(), rewritten);
}

TEST(ScheduleTable, UnknownOrInvalidRunsAreRefused) {
  ScopedHome home;
  TScheduleTable table;
  TScheduledRun run = DailyRun("Load", "/data/a.uld");
  // A line break in a name would split the cron line, so Add refuses it with kBadCharacter; the
  // inner catch checks the message and rethrows it for EXPECT_THROW.
  run.Name = "two\nlines";
  EXPECT_THROW(
      {
        try {
          table.Add(run);
        } catch (const Exception& e) {
          EXPECT_EQ(e.Message(), schedmsg::kBadCharacter);
          throw;
        }
      },
      Exception);
  // A name made only of blanks is refused too.
  run.Name = " ";
  EXPECT_THROW(table.Add(run), Exception);
  run = DailyRun("Load", "/data/a.uld");
  run.Id = "nosuchid";
  // Update and Remove of an id that is not in the table both throw.
  EXPECT_THROW(table.Update(run), Exception);
  EXPECT_THROW(table.Remove("nosuchid"), Exception);
}

TEST(ScheduleTable, ALineBreakInTheDataFolderNeverReachesTheCrontab) {
  TempDir root;
  // The data folder's name holds line breaks and a whole cron line. Save refuses it with
  // kBadDataFolder, and the table text stays exactly as before.
  const std::string data = root.File("a\n* * * * * touch injected\n");
  std::filesystem::create_directories(data);
  ScopedEnv env("XDG_DATA_HOME", data);
  StandInCrontab crontab;
  WriteFileBytes(crontab.TableFile(), "0 1 * * * true\n");
  TScheduleTable table;
  table.Load();
  table.Add(DailyRun("Load", "/data/a.uld"));
  try {
    table.Save();
    ADD_FAILURE() << "saved";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), schedmsg::kBadDataFolder);
  }
  EXPECT_EQ(crontab.Table(), "0 1 * * * true\n");
}

TEST(ScheduleCrontab, NoTableMissingProgramAndRefusal) {
  ScopedHome home;
  {
    StandInCrontab crontab;
    // With no table, Read returns empty text instead of throwing, and loading gives neither runs
    // nor foreign lines.
    EXPECT_EQ(TCrontab().Read(), "");  // "no crontab for tester"
    TScheduleTable table;
    table.Load();
    EXPECT_TRUE(table.Runs().empty());
    EXPECT_TRUE(table.ForeignLines().empty());
  }
  {
    // In Refuse mode the crontab tool fails, and the message names the action, the exit status 1
    // and the tool's error text. Write fails the same way.
    StandInCrontab crontab(StandInCrontab::Refuse);
    try {
      TCrontab().Read();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), schedmsg::CrontabFailed(
                                 "read the table", 1, "You (tester) are not allowed to use this program (crontab)"));
    }
    EXPECT_THROW(TCrontab().Write("* * * * * true\n"), Exception);
  }
  {
    TempDir empty;
    // With PATH pointing at an empty folder the crontab program cannot be found, which is reported
    // as kCrontabNotFound.
    ScopedEnv path("PATH", empty.Path());
    try {
      TScheduleTable().Load();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), schedmsg::kCrontabNotFound);
    }
  }
}

// A stand-in for the program: writes its working folder and arguments, one
// per line, and ends with status 3.
struct StandInProgram {
  TempDir dir;
  std::string program = dir.File("quernmill");
  std::string record = dir.File("args");
  // The script writes pwd and then each argument on its own line to the record file, whose path is
  // shell-quoted into the script.
  StandInProgram() {
    WriteScript(program, "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > " +
                             ShellSingleQuoted(record) + "\nexit 3\n");
  }
};

TEST(ScheduleRun, InstalledCronLineRunsExactlyThatSessionAndRecordsTheStatus) {
  // The data folder, the session, the working folder and the log all hold
  // blanks, quotes, $, %, ; and backquotes.
  TempDir root;
  // The text holds a quote, double quotes, $HOME, %Y, a semicolon, backquotes, 100% and
  // backslashes before % and at the end, so cron unescaping and shell quoting must both be right.
  const std::string odd = "it's \"odd\" $HOME %Y; `true` 100% a\\%b\\";
  const std::string base = root.File(odd);
  std::filesystem::create_directories(base + "/data");
  std::filesystem::create_directories(base + "/work");
  ScopedEnv data("XDG_DATA_HOME", base + "/data");
  StandInCrontab crontab;
  StandInProgram program;

  TScheduledRun run = DailyRun("Odd; name %", base + "/sess $x; 'a' \"b\" %d.uld");
  run.WorkingFolder = base + "/work";
  run.LogFile = base + "/run %m.log";
  TScheduleTable table;
  table.ProgramPath = program.program;
  const std::string id = table.Add(run);
  table.Save();

  // The line comes from the saved table, is unescaped as cron would do it, and is run with sh, as
  // cron runs it.
  const std::string line = InstalledCronLine(crontab.Table(), id);
  const std::string shell = CronCommandToShell(CronCommand(line));
  const TProgramResult result = RunProgram({"sh", "-c", shell}, "");
  // The program exits 3, but the installed command still exits 0, and the 3 shows up in the
  // last-run record read below.
  EXPECT_EQ(result.ExitStatus, 0) << result.Errors;
  // The record holds the working folder, then session= and logfile= arguments carrying the exact
  // paths.
  EXPECT_EQ(ReadFileBytes(program.record),
            base + "/work\nsession=" + run.SessionFile + "\nlogfile=" + run.LogFile + "\n");

  const TLastRun last = ReadLastRun(id);
  ASSERT_TRUE(last.Known);
  EXPECT_EQ(last.ExitStatus, 3);
  EXPECT_EQ(last.LogFile, run.LogFile);
  // FinishedAt is a 19-character timestamp.
  EXPECT_EQ(last.FinishedAt.size(), 19u) << last.FinishedAt;
  // No .tmp file is left next to the status file after the run.
  EXPECT_FALSE(FileExists(ScheduleStatusFile(id) + ".tmp"));
}

TEST(ScheduleRun, CreateAndScheduleRunsTheBatchFileOfTheDialog) {
  ScopedHome home;
  StandInCrontab crontab;
  StandInProgram program;
  TempDir jobs;
  // The batch file as the "Create Batch File" dialog writes it.
  TLogonBatchOptions options;
  options.SessionFile = jobs.File("night job.uld");
  options.LogFile = jobs.File("night job.log");
  options.BatchFile = jobs.File("night job.sh");
  options.ProgramPath = program.program;
  ASSERT_TRUE(options.Validate()) << options.ErrorText;
  options.WriteFiles();
  const std::string batchText = ReadFileBytes(options.BatchFile);

  // ProposeScheduledRun names the run after the session file without its extension and takes the
  // working folder from the files' folder.
  TScheduledRun run = ProposeScheduledRun(options.SessionFile, options.LogFile, options.BatchFile);
  EXPECT_EQ(run.Name, "night job");
  EXPECT_EQ(run.WorkingFolder, jobs.Path());
  TScheduleTable table;
  const std::string id = table.Add(run);
  table.Save();
  // A run that uses the user's batch file gets no batch file of its own, and the user's file is
  // left byte for byte.
  EXPECT_FALSE(FileExists(ScheduleBatchFile(id)));
  EXPECT_EQ(ReadFileBytes(options.BatchFile), batchText);

  const std::string line = InstalledCronLine(crontab.Table(), id);
  const TProgramResult result = RunProgram({"sh", "-c", CronCommandToShell(CronCommand(line))}, "");
  EXPECT_EQ(result.ExitStatus, 0) << result.Errors;
  EXPECT_EQ(ReadFileBytes(program.record),
            jobs.Path() + "\nsession=" + options.SessionFile + "\nlogfile=" + options.LogFile + "\n");
  EXPECT_EQ(ReadLastRun(id).ExitStatus, 3);
  EXPECT_EQ(ReadLastRun(id).LogFile, options.LogFile);

  TScheduleTable again;
  again.Load();
  run.Id = id;
  EXPECT_EQ(*again.Find(id), run);
  again.Remove(id);
  again.Save();
  EXPECT_TRUE(FileExists(options.BatchFile));  // the user's file stays
  // Removing the run also deletes its status file.
  EXPECT_FALSE(FileExists(ScheduleStatusFile(id)));

  // What sh cannot run is refused.
  run.BatchFile = jobs.File("job.bat");
  // A .bat file is refused as not runnable by sh.
  EXPECT_EQ(run.Validate(), schedmsg::kBatNotRunnable);
  run.BatchFile = "job.sh";  // sh would look it up in PATH
  EXPECT_EQ(run.Validate(), schedmsg::kBatchNotAbsolute);
}

TEST(ScheduleRun, OnceRunsOnlyInItsYear) {
  ScopedHome home;
  StandInCrontab crontab;
  StandInProgram program;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  const int thisYear = local.tm_year + 1900;

  TScheduleTable table;
  table.ProgramPath = program.program;
  // Both Once runs are on 1 January at 02:30 and share the same cron fields, next year's first.
  // Only this year's run starts the program, so the year is checked inside the command at run
  // time.
  for (int year : {thisYear + 1, thisYear}) {
    TScheduledRun run = DailyRun("Once", "/data/once.uld");
    run.Schedule.Kind = TScheduleKind::Once;
    run.Schedule.Year = year;
    run.Schedule.Month = 1;
    run.Schedule.Day = 1;
    const std::string id = table.Add(run);
    table.Save();
    const std::string line = InstalledCronLine(crontab.Table(), id);
    EXPECT_EQ(line.substr(0, 11), "30 2 1 1 * ");
    const TProgramResult result = RunProgram({"sh", "-c", CronCommandToShell(CronCommand(line))}, "");
    EXPECT_EQ(result.ExitStatus, 0) << result.Errors;
    // For next year's run there is no record and no last-run entry, yet the command still exits 0.
    EXPECT_EQ(FileExists(program.record), year == thisYear) << year;
    EXPECT_EQ(ReadLastRun(id).Known, year == thisYear) << year;
  }
}

TEST(ScheduleRun, NeverRunGivesNoLastRun) {
  ScopedHome home;
  // An id that never ran has no status file, so Known is false.
  EXPECT_FALSE(ReadLastRun("abc").Known);
}

}  // namespace
}  // namespace qm
