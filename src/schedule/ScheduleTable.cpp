/*
 * Keeps the user's crontab as an ordered list of lines: foreign lines hold their exact text, and
 * each entry of ours holds only its run Id. The run definitions live in runs_, and the Ids deleted
 * since the last parse live in removed_. Load reads the table through TCrontab, and Parse rebuilds
 * all three lists; Add, Update and Remove change only these lists. Render regenerates each entry
 * from its run where its Id stands, so entries keep their places among foreign lines. Save
 * installs that text and only then deletes the files of removed runs.
 */
#include "schedule/ScheduleTable.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "log/Exception.h"
#include "platform/SysUtils.h"
#include "platform/TextUtil.h"
#include "schedule/Messages.h"

namespace qm {
namespace {

TProgramResult RunCrontab(const std::vector<std::string>& argv, const std::string& input) {
  try {
    // EProgramNotFound is caught first so it gets its own message; any other Exception from
    // starting the program becomes CrontabNotStarted. A non-zero exit status does not throw here;
    // the callers check it.
    return RunProgram(argv, input);
  } catch (const EProgramNotFound&) {
    throw Exception(schedmsg::kCrontabNotFound);
  } catch (const Exception& e) {
    throw Exception(schedmsg::CrontabNotStarted(e.what()));
  }
}

std::string NewId(const std::vector<TScheduledRun>& runs) {
  static const char* hex = "0123456789abcdef";
  std::random_device device;
  for (;;) {
    std::string id;
    // The low four bits of each random value pick a hex digit, so the Id is twelve characters from
    // 0-9 and a-f, which ParseScheduleMarker's letters-and-digits check accepts; on a clash with
    // an existing Id the loop draws again.
    for (int i = 0; i < 12; ++i) id += hex[device() & 15];
    if (std::none_of(runs.begin(), runs.end(), [&](const TScheduledRun& r) { return r.Id == id; })) return id;
  }
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  // A final "\n" adds no empty last line: "a\nb\n" gives {"a","b"}, "a\n\nb" gives {"a","","b"}
  // and "" gives none. Render ends every line with "\n", so a table without a final line break
  // gets one on save.
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
  return lines;
}

}  // namespace

std::string TCrontab::Read() const {
  const TProgramResult r = RunCrontab({program_, "-l"}, "");
  if (r.ExitStatus == 0) return r.Output;
  // "crontab -l" fails when the user has no table yet; that case, told apart by its error text,
  // reads as an empty table.
  if (ContainsText(r.Errors, "no crontab for")) return {};
  throw Exception(schedmsg::CrontabFailed("read the table", r.ExitStatus, Trim(r.Errors)));
}

void TCrontab::Write(const std::string& table) const {
  const TProgramResult r = RunCrontab({program_, "-"}, table);
  if (r.ExitStatus != 0) throw Exception(schedmsg::CrontabFailed("install the table", r.ExitStatus, Trim(r.Errors)));
}

void TScheduleTable::Load() { Parse(crontab_.Read()); }

void TScheduleTable::Parse(const std::string& table) {
  lines_.clear();
  runs_.clear();
  removed_.clear();
  const auto lines = SplitLines(table);
  for (size_t i = 0; i < lines.size(); ++i) {
    TScheduledRun run;
    // Find searches only the runs parsed so far, so a second marker with an Id already seen stays
    // a foreign line, and so does the line after it.
    if (ParseScheduleMarker(lines[i], run) && !Find(run.Id)) {
      run.Enabled = false;
      // The cron line of the entry follows its marker; "#" in front of it
      // means the run is disabled. A marker without its line is a disabled
      // run.
      if (i + 1 < lines.size() && Contains(lines[i + 1], run.Id) && !StartsWith(lines[i + 1], schedmsg::kMarker)) {
        run.Enabled = !StartsWith(TrimView(lines[i + 1]), "#");
        ++i;
      }
      lines_.push_back({true, {}, run.Id});
      runs_.push_back(run);
    } else {
      lines_.push_back({false, lines[i], {}});
    }
  }
}

std::string TScheduleTable::Render() const {
  std::string out;
  for (const auto& line : lines_) {
    if (!line.Ours) {
      out += line.Text + "\n";
      continue;
    }
    const TScheduledRun* run = Find(line.Id);
    // Remove erases the line entries of its run; this skips any left without one. ScheduleCronLine
    // raises on a run that is not valid, so Render raises instead of producing a table.
    if (!run) continue;
    out += ScheduleMarkerLine(*run) + "\n";
    out += (run->Enabled ? "" : "# ") + ScheduleCronLine(*run) + "\n";
  }
  return out;
}

void TScheduleTable::Save() {
  // The whole table first: a run that cannot be written stops the save
  // before anything changed.
  const std::string table = Render();
  // Not ForceFolders: a backslash is part of a name here, not a separator.
  if (!runs_.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(ScheduleFolder(), ec);
  }
  for (const auto& run : runs_)
    if (run.BatchFile.empty()) WriteScheduleBatchFile(run, ProgramPath);
  crontab_.Write(table);
  // Reached only after crontab accepted the table; if Write raises, removed_ stays and the files
  // are kept. Failures of unlink are ignored.
  for (const auto& id : removed_)
    for (const auto& path : {ScheduleBatchFile(id), ScheduleStatusFile(id)}) ::unlink(path.c_str());
  removed_.clear();
}

std::vector<TForeignCronLine> TScheduleTable::ForeignLines() const {
  std::vector<TForeignCronLine> out;
  for (const auto& line : lines_) {
    if (line.Ours) continue;
    TForeignCronLine f;
    f.Text = line.Text;
    const std::string_view t = TrimView(line.Text);
    const size_t firstBlank = t.find_first_of(" \t");
    const std::string_view firstWord = t.substr(0, firstBlank);
    // A job is a non-empty line that is not a comment and whose first word has no "=", which
    // leaves out variable settings such as "SHELL=/bin/sh".
    f.IsJob = !t.empty() && t[0] != '#' && firstWord.find('=') == std::string_view::npos;
    if (f.IsJob) {
      // "@reboot cmd" or five time fields and the command.
      size_t pos = 0;
      const int fields = t[0] == '@' ? 1 : 5;
      // Each pass skips blanks, then moves past one word. "30 2 * * * run x" gives When "30 2 * *
      // *" and Command "run x"; "@daily run" gives When "@daily"; a line with fewer words than
      // fields puts all of it in When with an empty Command.
      for (int n = 0; n < fields && pos < t.size(); ++n) {
        pos = t.find_first_not_of(" \t", pos);
        pos = pos == std::string_view::npos ? t.size() : t.find_first_of(" \t", pos);
        if (pos == std::string_view::npos) pos = t.size();
      }
      f.When = std::string(t.substr(0, pos));
      f.Command = Trim(t.substr(pos));
    }
    out.push_back(std::move(f));
  }
  return out;
}

const TScheduledRun* TScheduleTable::Find(const std::string& id) const {
  for (const auto& run : runs_)
    if (run.Id == id) return &run;
  return nullptr;
}

std::string TScheduleTable::Add(TScheduledRun run) {
  // The Id is given before validation, and nothing is stored when validation fails; a new entry
  // goes after every existing line of the table.
  run.Id = NewId(runs_);
  if (const std::string error = run.Validate(); !error.empty()) throw Exception(error);
  lines_.push_back({true, {}, run.Id});
  runs_.push_back(run);
  return run.Id;
}

void TScheduleTable::Update(const TScheduledRun& run) {
  auto it = std::find_if(runs_.begin(), runs_.end(), [&](const TScheduledRun& r) { return r.Id == run.Id; });
  if (it == runs_.end()) throw Exception(schedmsg::UnknownRun(run.Id));
  // Replacing only the runs_ element keeps the entry's place in lines_; Enabled is taken from the
  // given run too.
  if (const std::string error = run.Validate(); !error.empty()) throw Exception(error);
  *it = run;
}

void TScheduleTable::Remove(const std::string& id) {
  auto it = std::find_if(runs_.begin(), runs_.end(), [&](const TScheduledRun& r) { return r.Id == id; });
  if (it == runs_.end()) throw Exception(schedmsg::UnknownRun(id));
  runs_.erase(it);
  lines_.erase(std::remove_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.Ours && l.Id == id; }),
               lines_.end());
  // The run's files are deleted on the next Save, not here, so nothing on disk changes before the
  // table is installed.
  removed_.push_back(id);
}

}  // namespace qm
