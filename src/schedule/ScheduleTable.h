#pragma once
// The user's crontab as the schedule window sees it: our scheduled runs
// (see ScheduledRun.h) to list, add, change and delete, and every other
// line, kept byte for byte and shown read-only.
#include <string>
#include <vector>

#include "schedule/ScheduledRun.h"

namespace qm {

// Reads and writes the crontab through the crontab program, started
// without a shell: "crontab -l" and "crontab -" with the table on standard
// input. "no crontab for <user>" reads as an empty table; a missing program
// or one that refuses raises qm::Exception with a message for the user.
class TCrontab {
 public:
  explicit TCrontab(std::string program = "crontab") : program_(std::move(program)) {}
  std::string Read() const;
  void Write(const std::string& table) const;

 private:
  std::string program_;
};

// A line of the crontab that is not ours.
struct TForeignCronLine {
  std::string Text;     // the line as it is, without its line end
  bool IsJob = false;   // a job line (not empty, a comment or a variable)
  std::string When;     // job lines: the time fields ("@daily" or five fields)
  std::string Command;  // job lines: the rest
};

class TScheduleTable {
 public:
  explicit TScheduleTable(TCrontab crontab = TCrontab()) : crontab_(std::move(crontab)) {}

  // Reads the crontab (replaces whatever was loaded).
  void Load();
  // Parses a crontab text (what Load does after reading).
  void Parse(const std::string& table);
  // Writes every run's batch file, then the table through crontab, then
  // removes the files of runs deleted since the load.
  void Save();
  // The crontab text Save writes.
  std::string Render() const;

  const std::vector<TScheduledRun>& Runs() const { return runs_; }
  std::vector<TForeignCronLine> ForeignLines() const;
  const TScheduledRun* Find(const std::string& id) const;

  // Adds a run (a new Id is given) and returns the Id; raises with the
  // validation message when the run is not valid.
  std::string Add(TScheduledRun run);
  // Replaces the run of the same Id; raises when unknown or not valid.
  void Update(const TScheduledRun& run);
  void Remove(const std::string& id);

  // The program the batch files start; empty: the running program.
  std::string ProgramPath;

 private:
  struct Line {
    bool Ours = false;
    std::string Text;  // foreign lines
    std::string Id;    // our entries
  };
  TCrontab crontab_;
  std::vector<Line> lines_;
  std::vector<TScheduledRun> runs_;
  std::vector<std::string> removed_;
};

}  // namespace qm
