/*
 * Turns a scheduled run into the text the crontab holds, and back again. It covers schedule
 * checks, cron time fields, the stored "when" form and its parser, quoting for sh and for cron,
 * percent-encoding of marker values, and the shell command that starts the batch file and records
 * its result. ScheduleTable renders each entry with ScheduleMarkerLine and ScheduleCronLine, the
 * latter raising on an invalid run, and reads entries back with ParseScheduleMarker. ReadLastRun
 * reads the status file that the command's printf writes, line for line in the same order.
 */
#include "schedule/ScheduledRun.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "batch/BatchOptions.h"
#include "log/Exception.h"
#include "platform/Folders.h"
#include "platform/SysUtils.h"
#include "platform/TextUtil.h"
#include "schedule/Messages.h"

namespace qm {
namespace {

// The length 3 is needed so the NUL is part of the set; built from the literal alone, the string
// would end before it.
bool HasLineBreakOrNul(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

std::string Two(int v) {
  std::string s;
  AppendInt(s, v, 2);
  return s;
}

// Gives the "hh:mm" of the stored form, e.g. 2 and 30 give "02:30".
std::string TimeText(int hour, int minute) { return Two(hour) + ":" + Two(minute); }

bool ParseInt(const std::string& s, int lo, int hi, int& out) {
  // Only unsigned decimal digits, at most four, so the value stays within 0..9999 and cannot
  // overflow; leading zeros are fine ("007" is 7). On failure out is not touched.
  if (s.empty() || s.size() > 4) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

bool ParseTime(const std::string& s, int& hour, int& minute) {
  // The hour may have one digit ("2:30" reads), and "02:30:00" fails since "30:00" is not a
  // number.
  const size_t colon = s.find(':');
  return colon != std::string::npos && ParseInt(s.substr(0, colon), 0, 23, hour) &&
         ParseInt(s.substr(colon + 1), 0, 59, minute);
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1..12; Validate checks Month before it calls this. E.g. 2028 is a leap year, so its
  // February has 29 days; 2100 is not.
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

std::string WeekDayList(unsigned days) {
  std::string out;
  // Bits in ascending order, e.g. WeekDays 42 (bits 1, 3 and 5) gives "1,3,5".
  for (int d = 0; d < 7; ++d)
    if (days & (1u << d)) out += (out.empty() ? "" : ",") + std::to_string(d);
  return out;
}

class TScheduleBatchOptions : public TBatchOptions {
 public:
  void WriteFiles() override { WriteBatchFile(); }
};

}  // namespace

std::string TSchedule::Validate() const {
  // EveryMinutes has no time of its own, and EveryHours uses only Minute, so Hour is checked for
  // the other kinds only.
  const bool timed = Kind != TScheduleKind::EveryMinutes;
  if (timed && (Minute < 0 || Minute > 59 || (Kind != TScheduleKind::EveryHours && (Hour < 0 || Hour > 23))))
    return schedmsg::kBadTime;
  switch (Kind) {
    case TScheduleKind::Once:
      // The year range keeps the four digits of the stored form; the day is checked against the
      // real month length, so 2027-02-29 fails.
      if (Year < 1970 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month))
        return schedmsg::kBadDate;
      break;
    case TScheduleKind::Weekly:
      // At least one of bits 0..6 must be set, and no bit above 6.
      if ((WeekDays & 0x7f) == 0 || (WeekDays & ~0x7fu) != 0) return schedmsg::kNoWeekDay;
      break;
    case TScheduleKind::Monthly:
      // Any month length is accepted: cron skips a month that has no such day, so day 31 runs in
      // seven months only.
      if (Day < 1 || Day > 31) return schedmsg::kBadDay;
      break;
    case TScheduleKind::EveryMinutes:
      if (Interval < 1 || Interval > 59) return schedmsg::kBadMinutes;
      break;
    case TScheduleKind::EveryHours:
      if (Interval < 1 || Interval > 23) return schedmsg::kBadHours;
      break;
    case TScheduleKind::Daily:
      break;
  }
  return {};
}

std::string TSchedule::CronFields() const {
  const std::string m = std::to_string(Minute), h = std::to_string(Hour);
  switch (Kind) {
    case TScheduleKind::Once:
      // Day and month only; the year is checked by the command ScheduleShellCommand puts in front.
      return m + " " + h + " " + std::to_string(Day) + " " + std::to_string(Month) + " *";
    case TScheduleKind::Daily:
      return m + " " + h + " * * *";
    case TScheduleKind::Weekly:
      return m + " " + h + " * * " + WeekDayList(WeekDays);
    case TScheduleKind::Monthly:
      return m + " " + h + " " + std::to_string(Day) + " * *";
    case TScheduleKind::EveryMinutes:
      return Interval == 1 ? "* * * * *" : "*/" + std::to_string(Interval) + " * * * *";
    case TScheduleKind::EveryHours:
      return m + " " + (Interval == 1 ? std::string("*") : "*/" + std::to_string(Interval)) + " * * *";
  }
  return {};
}

std::string TSchedule::ToText() const {
  switch (Kind) {
    case TScheduleKind::Once: {
      std::string date;
      AppendInt(date, Year, 4);
      return "once " + date + "-" + Two(Month) + "-" + Two(Day) + " " + TimeText(Hour, Minute);
    }
    case TScheduleKind::Daily:
      return "daily " + TimeText(Hour, Minute);
    case TScheduleKind::Weekly:
      return "weekly " + TimeText(Hour, Minute) + " " + WeekDayList(WeekDays);
    case TScheduleKind::Monthly:
      return "monthly " + std::to_string(Day) + " " + TimeText(Hour, Minute);
    case TScheduleKind::EveryMinutes:
      return "minutes " + std::to_string(Interval);
    case TScheduleKind::EveryHours:
      return "hours " + std::to_string(Interval) + " " + Two(Minute);
  }
  return {};
}

bool TSchedule::FromText(const std::string& text, TSchedule& out) {
  const auto w = Words(text);
  if (w.empty()) return false;
  TSchedule s;
  const std::string& kind = w[0];
  // Each kind needs its exact word count, so extra or missing words fail.
  if (kind == "once" && w.size() == 3) {
    s.Kind = TScheduleKind::Once;
    const auto& d = w[1];
    // Fixed positions: "2027-03-01" needs its dashes at 4 and 7. Years below 1970 read here but
    // are rejected by Validate below.
    if (d.size() != 10 || d[4] != '-' || d[7] != '-' || !ParseInt(d.substr(0, 4), 0, 9999, s.Year) ||
        !ParseInt(d.substr(5, 2), 1, 12, s.Month) || !ParseInt(d.substr(8, 2), 1, 31, s.Day) ||
        !ParseTime(w[2], s.Hour, s.Minute))
      return false;
  } else if (kind == "daily" && w.size() == 2) {
    s.Kind = TScheduleKind::Daily;
    if (!ParseTime(w[1], s.Hour, s.Minute)) return false;
  } else if (kind == "weekly" && w.size() == 3) {
    s.Kind = TScheduleKind::Weekly;
    if (!ParseTime(w[1], s.Hour, s.Minute)) return false;
    std::istringstream in(w[2]);
    std::string day;
    // "1,3,5" sets bits 1, 3 and 5; a repeated day sets the same bit; an empty list sets none and
    // fails Validate; an empty item, as in ",1", fails ParseInt.
    while (std::getline(in, day, ',')) {
      int d = 0;
      if (!ParseInt(day, 0, 6, d)) return false;
      s.WeekDays |= 1u << d;
    }
  } else if (kind == "monthly" && w.size() == 3) {
    s.Kind = TScheduleKind::Monthly;
    if (!ParseInt(w[1], 1, 31, s.Day) || !ParseTime(w[2], s.Hour, s.Minute)) return false;
  } else if (kind == "minutes" && w.size() == 2) {
    s.Kind = TScheduleKind::EveryMinutes;
    if (!ParseInt(w[1], 1, 59, s.Interval)) return false;
  } else if (kind == "hours" && w.size() == 3) {
    s.Kind = TScheduleKind::EveryHours;
    if (!ParseInt(w[1], 1, 23, s.Interval) || !ParseInt(w[2], 0, 59, s.Minute)) return false;
  } else {
    return false;
  }
  // Catches what the field ranges allow but the kind does not, such as "once 2027-02-30 02:30";
  // out is written only on success.
  if (!s.Validate().empty()) return false;
  out = s;
  return true;
}

std::string TScheduledRun::Validate() const {
  // The order decides which message the user sees: name, session, characters, batch file, then the
  // schedule. The Id is not checked.
  if (Trim(Name).empty()) return schedmsg::kEnterName;
  if (SessionFile.empty()) return schedmsg::kEnterSession;
  // These values go into the marker and the cron line, where a line break would split the entry.
  for (const std::string* s : {&Name, &SessionFile, &WorkingFolder, &LogFile, &BatchFile})
    if (HasLineBreakOrNul(*s)) return schedmsg::kBadCharacter;
  if (!BatchFile.empty()) {
    if (IsWindowsBatchFile(BatchFile)) return schedmsg::kBatNotRunnable;
    // A name without "/" would be looked up in PATH by sh.
    if (BatchFile[0] != '/') return schedmsg::kBatchNotAbsolute;
  }
  return Schedule.Validate();
}

// E.g. it's becomes 'it'\''s': the quote closes, an escaped quote follows, then the quote opens
// again.
std::string ShellSingleQuoted(const std::string& text) { return "'" + ReplaceAll(text, "'", "'\\''") + "'"; }

std::string CronEscaped(const std::string& text) { return ReplaceAll(text, "%", "\\%"); }

// E.g. "a\%b" gives "a%b", "a%b" gives "a", and "\n" (backslash, n) keeps both characters.
std::string CronCommandToShell(const std::string& command) {
  // The escape state runs over every backslash: "\\" keeps both and
  // escapes nothing, so "\\%" still ends the command.
  std::string out;
  out.reserve(command.size());
  bool escaped = false;
  for (char c : command) {
    if (escaped) {
      // The backslash already appended is replaced, so "\%" turns into "%" alone.
      if (c == '%') out.back() = '%';
      else out += c;
      escaped = false;
    } else if (c == '\\') {
      out += c;
      escaped = true;
    } else if (c == '%') {
      break;
    } else {
      out += c;
    }
  }
  return out;
}

std::string CronShellQuoted(const std::string& text) {
  // E.g. 50% becomes '50'"%"'': the "%" stands in double quotes of its own, so after CronEscaped a
  // backslash of the text is followed by a quote, never by that "%".
  return ReplaceAll(ShellSingleQuoted(text), "%", "'\"%\"'");
}

std::string ScheduleFolder() { return GetAppDataDir(kProductName) + schedmsg::kFolder + "/"; }
std::string ScheduleBatchFile(const std::string& id) { return ScheduleFolder() + id + ".sh"; }
std::string ScheduleStatusFile(const std::string& id) { return ScheduleFolder() + id + ".status"; }
std::string ScheduleDefaultLogFile(const std::string& id) { return ScheduleFolder() + id + ".log"; }

std::string EffectiveLogFile(const TScheduledRun& run) {
  return run.LogFile.empty() ? ScheduleDefaultLogFile(run.Id) : run.LogFile;
}

std::string EffectiveBatchFile(const TScheduledRun& run) {
  return run.BatchFile.empty() ? ScheduleBatchFile(run.Id) : run.BatchFile;
}

TScheduledRun ProposeScheduledRun(const std::string& sessionFile, const std::string& logFile,
                                  const std::string& batchFile) {
  TScheduledRun run;
  run.Name = FileNameWithoutExt(sessionFile);
  run.SessionFile = sessionFile;
  run.LogFile = logFile;
  run.BatchFile = batchFile;
  const size_t slash = sessionFile.rfind('/');
  // Only for an absolute session path: "/home/u/s.qms" gives "/home/u", and "/s.qms" gives "/"
  // (slash at 0); a relative path leaves the cron default.
  if (slash != std::string::npos && sessionFile[0] == '/') run.WorkingFolder = sessionFile.substr(0, slash ? slash : 1);
  run.Schedule.Kind = TScheduleKind::Daily;
  return run;
}

std::string ScheduleShellCommand(const TScheduledRun& run) {
  // A line break would end the cron line and start another one.
  if (const std::string error = run.Validate(); !error.empty()) throw Exception(error);
  // The folder's paths go onto the cron line without passing Validate.
  if (HasLineBreakOrNul(ScheduleFolder())) throw Exception(schedmsg::kBadDataFolder);
  std::string cmd;
  if (run.Schedule.Kind == TScheduleKind::Once) {
    std::string year;
    AppendInt(year, run.Schedule.Year, 4);
    // Cron has no year field, so in any other year the line exits at once with status 0 and writes
    // no status file; the "%" here is escaped later by CronEscaped.
    cmd += "[ \"$(date +%Y)\" = " + year + " ] || exit 0; ";
  }
  if (!run.WorkingFolder.empty()) {
    // A folder that begins with "-" would read as an option of cd.
    const std::string folder = run.WorkingFolder[0] == '-' ? "./" + run.WorkingFolder : run.WorkingFolder;
    // E.g. "-x" is written as "./-x".
    cmd += "cd " + CronShellQuoted(folder) + " && ";
  }
  const std::string status = ScheduleStatusFile(run.Id);
  // In "cd X && B; rc=$?" a failing cd skips the batch file and its status is kept, so a bad
  // folder still shows in the status file. The three printf arguments become the three lines
  // ReadLastRun reads. Writing ".tmp" and then mv leaves the status file either old or whole.
  cmd += CronShellQuoted(EffectiveBatchFile(run)) + "; rc=$?; printf '%s\\n' \"$rc\" \"$(date '+%Y-%m-%d %H:%M:%S')\" " +
         CronShellQuoted(EffectiveLogFile(run)) + " > " + CronShellQuoted(status + ".tmp") + " && mv -f " +
         CronShellQuoted(status + ".tmp") + " " + CronShellQuoted(status);
  return cmd;
}

std::string ScheduleCronLine(const TScheduledRun& run) {
  // ScheduleShellCommand raises on an invalid run, so this does too.
  return run.Schedule.CronFields() + " " + CronEscaped(ScheduleShellCommand(run));
}

std::string MarkerEncode(const std::string& text) {
  // Spaces, control bytes, "%" and DEL are encoded, so each value stays one word on one line and
  // Words can split the marker; bytes from 0x80 up pass as they are.
  return PercentEncoded(text, [](unsigned char c) { return !(c <= ' ' || c == '%' || c == 0x7f); });
}

std::string MarkerDecode(const std::string& text) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must be hex, in either case, and inside the text, e.g. "%20" gives a space;
    // anything else, such as "%zz" or a "%" near the end, is kept as it is.
    if (text[i] == '%' && i + 2 < text.size() && nibble(text[i + 1]) >= 0 && nibble(text[i + 2]) >= 0) {
      out += static_cast<char>(nibble(text[i + 1]) * 16 + nibble(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ScheduleMarkerLine(const TScheduledRun& run) {
  // The Id is not encoded, being letters and digits only; an empty value gives e.g. "folder=" and
  // reads back as empty.
  return std::string(schedmsg::kMarker) + "id=" + run.Id + " name=" + MarkerEncode(run.Name) +
         " session=" + MarkerEncode(run.SessionFile) + " folder=" + MarkerEncode(run.WorkingFolder) +
         " log=" + MarkerEncode(run.LogFile) + " batch=" + MarkerEncode(run.BatchFile) + " when=" + MarkerEncode(run.Schedule.ToText());
}

bool ParseScheduleMarker(const std::string& line, TScheduledRun& out) {
  if (!StartsWith(line, schedmsg::kMarker)) return false;
  TScheduledRun run;
  bool haveWhen = false;
  for (const auto& word : Words(line.substr(std::string(schedmsg::kMarker).size()))) {
    const size_t eq = word.find('=');
    // Words without "=" and unknown keys are skipped; a repeated key takes its last value, and the
    // last "when" decides haveWhen.
    if (eq == std::string::npos) continue;
    const std::string key = word.substr(0, eq), value = MarkerDecode(word.substr(eq + 1));
    if (key == "id") run.Id = value;
    else if (key == "name") run.Name = value;
    else if (key == "session") run.SessionFile = value;
    else if (key == "folder") run.WorkingFolder = value;
    else if (key == "log") run.LogFile = value;
    else if (key == "batch") run.BatchFile = value;
    else if (key == "when") haveWhen = TSchedule::FromText(value, run.Schedule);
  }
  // A marker without a valid schedule or an alphanumeric Id is not ours, and out stays as it was;
  // Enabled keeps its default and is set by the table's parse.
  if (run.Id.empty() || !haveWhen) return false;
  for (char c : run.Id)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  out = run;
  return true;
}

void WriteScheduleBatchFile(const TScheduledRun& run, const std::string& programPath) {
  TScheduleBatchOptions options;
  options.SessionFile = run.SessionFile;
  options.LogFile = EffectiveLogFile(run);
  // Always the run's own schedule/<id>.sh, never run.BatchFile; Save calls this only when
  // BatchFile is empty.
  options.BatchFile = ScheduleBatchFile(run.Id);
  options.ProgramPath = programPath;
  options.WriteBatchFile();
}

TLastRun ReadLastRun(const std::string& id) {
  TLastRun last;
  std::ifstream in(ScheduleStatusFile(id));
  std::string status;
  // No file, or an empty one, reads as never run.
  if (!std::getline(in, status)) return last;
  int code = 0;
  // The trimmed first line must be a number 0..9999; missing later lines leave FinishedAt and
  // LogFile empty.
  if (!ParseInt(Trim(status), 0, 9999, code)) return last;
  last.Known = true;
  last.ExitStatus = code;
  std::getline(in, last.FinishedAt);
  std::getline(in, last.LogFile);
  return last;
}

}  // namespace qm
