// Items run at once ("jobs=N"): the same source of many tables copied with
// jobs=1 and jobs=4 ends the same in every way a user can see: the rows of
// every target table, the rejected rows and their bad-records files, the
// report lines and the summary in item order, the exit status, the
// relations added after the items, and what verify says. A stop signal
// ends every running item at a row boundary with exact counts.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/CmdLineMessages.h"
#include "e2e/RunExe.h"
#include "support/MiniJson.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::FileExists;
using test::Has;
using test::ProcResult;
using test::ReadFileBytes;
using Db = test::SqliteFile;

constexpr int kTables = 9;

class ParallelItems : public testing::Test {
 protected:
  void SetUp() override {
    source = dir.Path() + "/source.db";
    std::filesystem::create_directories(home.DataHome() + "/Quernmill");
    Db src(source);
    // A parent and a child whose relation is added after both tables hold
    // their rows; tables of different sizes; a table whose target (made
    // before the run) refuses some of its rows.
    src.Exec("create table parent (id integer primary key, name text)");
    src.Exec("create table child (id integer primary key, parent_id integer references parent (id), note text)");
    src.Exec("insert into parent " + Rows(1, 40) + "select i, 'p' || i from k");
    src.Exec("insert into child " + Rows(1, 400) + "select i, 1 + i % 40, 'c' || i from k");
    for (int t = 0; t < kTables; ++t) {
      const std::string name = "t" + std::to_string(t);
      src.Exec("create table " + name + " (id integer primary key, a text, b real)");
      src.Exec("insert into " + name + " " + Rows(1, 300 * (t + 1)) + "select i, 'v' || (i % 13), i * 0.5 from k");
    }
    src.Exec("create table picky (id integer primary key, code text)");
    src.Exec("insert into picky " + Rows(1, 120) + "select i, case when i % 10 = 0 then 'far too long' else 'ok' end from k");
  }
  static std::string Rows(int first, int n) {
    return "with recursive k(i) as (select " + std::to_string(first) + " union all select i + 1 from k limit " +
           std::to_string(n) + ") ";
  }
  // The folder of one run, with a target file that holds the table whose
  // rows are refused in part.
  std::string RunFolder(const std::string& name) {
    const std::string folder = dir.Path() + "/" + name;
    std::filesystem::create_directories(folder);
    Db(folder + "/target.db").Exec("create table picky (id integer primary key, code text check (length(code) < 5))");
    return folder;
  }
  // The report lines of standard error (the item lines and the run's line).
  static std::vector<std::string> ReportLines(const std::string& err) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < err.size()) {
      size_t end = err.find('\n', at);
      if (end == std::string::npos) end = err.size();
      const std::string line = err.substr(at, end - at);
      if (line.rfind("quernmill: ", 0) == 0) lines.push_back(line);
      at = end + 1;
    }
    return lines;
  }
  // Every table of a target file with its rows in key order.
  static std::map<std::string, std::vector<std::string>> Tables(const std::string& file) {
    std::map<std::string, std::vector<std::string>> tables;
    Db db(file);
    for (const std::string& name : db.Rows("select name from sqlite_master where type = 'table' order by name"))
      tables[name] = db.Rows("select * from \"" + name + "\" order by 1");
    return tables;
  }
  // The items of a summary file: name, outcome, counts, in order.
  static std::vector<std::string> SummaryItems(const std::string& file) {
    const test::Json json = test::JsonReader::Parse(ReadFileBytes(file));
    std::vector<std::string> items;
    const test::Json& list = json["sessions"][0]["items"];
    for (size_t i = 0; i < list.items.size(); ++i)
      items.push_back(list[i]["source"].Str() + " " + list[i]["outcome"].Str() + " " +
                      std::to_string(list[i]["rows_read"].Int()) + " " + std::to_string(list[i]["rows_written"].Int()) +
                      " " + std::to_string(list[i]["rows_rejected"].Int()));
    return items;
  }
  // The files of a folder other than the target and the run's own, with
  // their contents (the bad-records files).
  static std::map<std::string, std::string> BadFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && name.find("bad") != std::string::npos)
        files[name] = ReadFileBytes(entry.path().string());
    }
    return files;
  }

  test::TempDir dir;
  test::ScopedHome home;
  std::string source;
};

// A copy into an SQLite file, whose writes take turns, and its verify: the
// rows copied inside SQLite and row by row through the writer.
TEST_F(ParallelItems, OneAndFourJobsEndTheSameIntoAnSqliteFile) {
  for (const char* config : {"", "[DBImport]\r\nInEngineCopy=0\r\n"}) {
    SCOPED_TRACE(config);
    test::WriteFileBytes(home.DataHome() + "/Quernmill/config.ini", config);
    struct TRun {
      ProcResult result;
      std::string folder;
    };
    std::map<int, TRun> runs;
    for (int jobs : {1, 4}) {
      const std::string folder = RunFolder("jobs" + std::to_string(jobs) + (*config ? "rows" : ""));
      const std::string badFolder = home.Home() + "/Documents/Quernmill";
      std::filesystem::remove_all(badFolder);
      runs[jobs].folder = folder;
      runs[jobs].result = test::RunExe({"copy", "sqlite_database=" + source, "target_sqlite=" + folder + "/target.db",
                                        "load=append", "verify=1", "logfile=" + folder + "/run.log",
                                        "summary=" + folder + "/summary.json", "jobs=" + std::to_string(jobs)},
                                       dir.Path());
      // The bad-records files go to one folder: kept with the run's own.
      if (std::filesystem::exists(badFolder))
        std::filesystem::copy(badFolder, folder + "/bad", std::filesystem::copy_options::recursive);
    }
    const TRun& one = runs[1];
    const TRun& four = runs[4];
    EXPECT_EQ(one.result.status, 3) << one.result.err;
    EXPECT_EQ(four.result.status, one.result.status) << four.result.err;
    EXPECT_EQ(ReportLines(four.result.err), ReportLines(one.result.err)) << four.result.err;
    EXPECT_TRUE(Has(one.result.err, "120 read, 108 written, 12 rejected")) << one.result.err;
    const std::vector<std::string> items = SummaryItems(one.folder + "/summary.json");
    EXPECT_EQ(items.size(), static_cast<size_t>(kTables + 3));
    EXPECT_EQ(SummaryItems(four.folder + "/summary.json"), items);
    EXPECT_EQ(Tables(four.folder + "/target.db"), Tables(one.folder + "/target.db"));
    const std::map<std::string, std::string> bad = BadFiles(one.folder + "/bad");
    EXPECT_FALSE(bad.empty());
    EXPECT_EQ(BadFiles(four.folder + "/bad"), bad);
    // The relation between the tables made by the run, after both.
    for (const TRun* run : {&one, &four})
      EXPECT_EQ(Db(run->folder + "/target.db").Value("select count(*) from pragma_foreign_key_list('child')"), "1")
          << run->folder;
    // The log's lines each carry their item when items run at once.
    const std::string log = ReadFileBytes(four.folder + "/run.log");
    EXPECT_TRUE(Has(log, "] [t3] ")) << log;
    EXPECT_TRUE(Has(log, "]\t[t3] ")) << "the lines an item logs on its way too\n" << log;
    EXPECT_FALSE(Has(log, "locked")) << log;
    EXPECT_EQ(Db(four.folder + "/target.db").Value("pragma integrity_check"), "ok");
    // Standard error that is no terminal gets no line redrawn in place.
    for (const TRun* run : {&one, &four}) {
      EXPECT_FALSE(Has(run->result.err, "\r")) << run->result.err;
      EXPECT_FALSE(Has(run->result.err, "items done")) << run->result.err;
    }
  }
}

// A number of jobs that is no number is refused before anything runs; a
// session of one table runs as before and says why its items run one after
// another.
TEST_F(ParallelItems, BadNumbersAreRefused) {
  for (const char* jobs : {"0", "65", "two", "-1"}) {
    const std::string folder = RunFolder(std::string("bad") + jobs);
    const ProcResult r = test::RunExe({"copy", "sqlite_database=" + source, "target_sqlite=" + folder + "/target.db",
                                       std::string("jobs=") + jobs},
                                      dir.Path());
    EXPECT_EQ(r.status, 1) << jobs;
    EXPECT_TRUE(Has(r.err, cmdmsg::BadJobs(jobs))) << r.err;
    EXPECT_EQ(Db(folder + "/target.db").Value("select count(*) from sqlite_master"), "1") << "nothing was made";
  }
}

// Runs the program with standard error on a terminal of `columns` columns
// (standard output to a file, no input): its exit status and the lines the
// terminal shows, each as it stands once the program went on to the next
// (a carriage return goes back to the line's beginning and writes over it).
struct TTerminalRun {
  int status = -1;
  std::string raw;
  std::vector<std::string> lines;
};
TTerminalRun RunOnTerminal(const std::vector<std::string>& args, const std::string& scratch, unsigned short columns) {
  std::vector<std::string> all{QM_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string outFile = scratch + "/stdout.txt";
  winsize size{};
  size.ws_col = columns;
  size.ws_row = 24;
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, &size);
  if (pid < 0) throw std::runtime_error("no pseudo-terminal");
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::execv(QM_EXE, argv.data());
    ::_exit(127);
  }
  TTerminalRun run;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n > 0) {
      run.raw.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the program closed the terminal (EIO)
    }
  }
  ::close(terminal);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  std::string line;
  size_t cursor = 0;
  for (char c : run.raw) {
    if (c == '\n') {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      run.lines.push_back(line);
      line.clear();
      cursor = 0;
    } else if (c == '\r') {
      cursor = 0;
    } else {
      if (cursor < line.size()) line[cursor] = c;
      else line.push_back(c);
      ++cursor;
    }
  }
  if (!line.empty()) run.lines.push_back(line);
  return run;
}

// On a terminal the progress is one line redrawn in place: per item with
// one job, of the items running with several. The error lines written
// meanwhile (no log file) and the report each stand on a line of their
// own, as on a run into a file.
TEST_F(ParallelItems, OnATerminalTheProgressLineNeverHoldsAnotherLine) {
  // Big enough for the progress to be drawn while the picky rows are refused.
  Db(source).Exec("insert into picky " + Rows(121, 30000) + "select i, case when i % 10 = 0 then 'far too long' else 'ok' end from k");
  const std::string total = std::to_string(kTables + 3);
  const std::regex itemsLine("^[0-9]+ of " + total + " items done.*");
  const std::regex rowsLine("^[a-z0-9_.]+  [0-9]+(/[0-9]+)? rows  [0-9]+ rows/s  [0-9:]+ elapsed(  [0-9:]+ left)?(  [0-9]+ rejected)?$");
  for (const std::string jobs : {"1", "3"}) {
    SCOPED_TRACE("jobs=" + jobs);
    const std::string piped = RunFolder("piped" + jobs), shown = RunFolder("terminal" + jobs);
    const ProcResult file = test::RunExe(
        {"copy", "sqlite_database=" + source, "target_sqlite=" + piped + "/target.db", "load=append", "jobs=" + jobs},
        dir.Path());
    const TTerminalRun terminal = RunOnTerminal(
        {"copy", "sqlite_database=" + source, "target_sqlite=" + shown + "/target.db", "load=append", "jobs=" + jobs},
        dir.Path(), 100);
    EXPECT_EQ(terminal.status, file.status) << terminal.raw;
    std::vector<std::string> report;
    int itemLines = 0, rowLines = 0;
    for (const std::string& line : terminal.lines) {
      // A line of progress is never mixed with another one.
      if (std::regex_match(line, itemsLine)) {
        ++itemLines;
        EXPECT_LE(line.size(), 99u) << "within the terminal's width: " << line;
      } else if (std::regex_match(line, rowsLine)) {
        ++rowLines;
      } else {
        EXPECT_FALSE(Has(line, "items done") || Has(line, " rows/s ")) << line << "\n" << terminal.raw;
      }
      if (line.rfind("quernmill: ", 0) == 0) report.push_back(line);
    }
    if (jobs == "1") {
      EXPECT_EQ(itemLines, 0) << terminal.raw;
      EXPECT_EQ(rowLines, kTables + 3) << "one line per item\n" << terminal.raw;
    } else {
      EXPECT_EQ(itemLines, 1) << "the line's last state stays, once\n" << terminal.raw;
      EXPECT_NE(std::find(terminal.lines.begin(), terminal.lines.end(), total + " of " + total + " items done"),
                terminal.lines.end())
          << terminal.raw;
    }
    // As the terminal shows them: a line's own carriage return (an SQL text's)
    // goes back to its beginning, and nothing follows it.
    std::vector<std::string> expected = ReportLines(file.err);
    for (std::string& line : expected)
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // Each run's rejected rows are in files of its own: numbered after the
    // earlier runs' files of the same table.
    const std::regex numbered("picky_bad\\.[0-9]+\\.");
    for (auto* lines : {&report, &expected})
      for (std::string& line : *lines) line = std::regex_replace(line, numbered, "picky_bad.");
    EXPECT_EQ(report, expected) << terminal.raw;
    // Rows were refused (the error lines) while the line was shown.
    EXPECT_TRUE(Has(terminal.raw, "picky")) << terminal.raw;
    EXPECT_EQ(Tables(shown + "/target.db"), Tables(piped + "/target.db"));
  }
}

// A stop signal while four items run: every item ends at a row boundary
// and its written count is what its target table holds.
TEST_F(ParallelItems, AStopEndsEveryRunningItemWithExactCounts) {
  {
    Db src(source);
    for (int t = 0; t < 4; ++t)
      src.Exec("insert into t" + std::to_string(t) + " " + Rows(100000, 150000) + "select i, 'w' || i, i from k");
  }
  // A commit every row: slow enough to stop in the middle.
  test::WriteFileBytes(home.DataHome() + "/Quernmill/config.ini",
                       "[DBImport]\r\nInEngineWholeTableBytes=0\r\nInEngineBlockRows=1\r\n");
  const std::string folder = RunFolder("stop");
  const std::string target = folder + "/target.db", log = folder + "/run.log";
  const pid_t pid = test::StartExe({"copy", "sqlite_database=" + source, "target_sqlite=" + target, "tables=t0,t1,t2,t3",
                                    "logfile=" + log, "summary=" + folder + "/summary.json", "jobs=4"},
                                   dir.Path());
  for (int i = 0; i < 3000 && !(FileExists(log) && Has(ReadFileBytes(log), "Start Convert")); ++i) ::usleep(10000);
  ::usleep(700000);
  ::kill(pid, SIGINT);
  const ProcResult r = test::WaitExe(pid, dir.Path());
  EXPECT_EQ(r.status, 130) << r.err << ReadFileBytes(log);
  const std::string text = ReadFileBytes(log);
  EXPECT_TRUE(Has(text, cmdmsg::StoppedBySignal("SIGINT", 130))) << text;
  const test::Json json = test::JsonReader::Parse(ReadFileBytes(folder + "/summary.json"));
  const test::Json& items = json["sessions"][0]["items"];
  int stopped = 0;
  for (size_t i = 0; i < items.items.size(); ++i) {
    const std::string name = items[i]["source"].Str();
    const std::string outcome = items[i]["outcome"].Str();
    EXPECT_TRUE(outcome == "ok" || outcome == "stopped") << name << " " << outcome;
    stopped += outcome == "stopped" ? 1 : 0;
    // An item the stop ended before its table was made holds no rows.
    Db db(target);
    const bool made = db.Value("select count(*) from sqlite_master where name = '" + name + "'") == "1";
    const std::string held = made ? db.Value("select count(*) from " + name) : "0";
    EXPECT_EQ(std::to_string(items[i]["rows_written"].Int()), held) << name << " holds what its count says";
  }
  EXPECT_GT(stopped, 1) << "items were running together when the stop came\n" << ReadFileBytes(folder + "/summary.json");
  EXPECT_EQ(Db(target).Value("pragma integrity_check"), "ok");
}

#ifdef QM_FAKE_CLIENT
// A copy into Oracle (the stand-in client, which holds the tables it is
// given): the same rows committed, the same report, and the same
// statements that write with one job and with four.
TEST_F(ParallelItems, OneAndFourJobsEndTheSameIntoOracle) {
  const std::string appData = home.DataHome() + "/Quernmill";
  test::WriteFileBytes(appData + "/config.ini", "[Oracle]\r\nClientLibrary=" QM_FAKE_CLIENT "\r\n");
  const std::string script = dir.Path() + "/oci.txt";
  test::WriteFileBytes(script, "CURRENT_SCHEMA from dual\nCURRENT_SCHEMA:VARCHAR2\nSCOTT\n");
  test::ScopedEnv scriptEnv("QM_FAKE_OCI_SCRIPT", script), catalog("QM_FAKE_OCI_CATALOG", "1");
  std::map<int, ProcResult> results;
  std::map<int, std::string> rows, writes;
  for (int jobs : {1, 4}) {
    const std::string folder = RunFolder("oracle" + std::to_string(jobs));
    test::ScopedEnv rowsEnv("QM_FAKE_OCI_ROWS", folder + "/rows.txt"), tripsEnv("QM_FAKE_OCI_TRIPS", folder + "/trips.txt");
    results[jobs] = test::RunExe({"copy", "sqlite_database=" + source, "oracle_username=scott", "oracle_password=tiger",
                                  "oracle_database=dbhost:1521:ORCL", "logfile=" + folder + "/run.log",
                                  "jobs=" + std::to_string(jobs)},
                                 dir.Path());
    rows[jobs] = ReadFileBytes(folder + "/rows.txt");
    // The statements that make tables, keys and rows, with their counts
    // (each connection's logon sets its session up: not counted).
    const std::string trips = ReadFileBytes(folder + "/trips.txt");
    const std::regex writing(R"(^\d+\t(create table|alter table|insert into)[^\n]*$)",
                             std::regex::multiline | std::regex::icase);
    for (auto it = std::sregex_iterator(trips.begin(), trips.end(), writing); it != std::sregex_iterator(); ++it)
      writes[jobs] += it->str() + "\n";
  }
  EXPECT_EQ(results[1].status, 0) << results[1].err;
  EXPECT_EQ(results[4].status, results[1].status) << results[4].err;
  EXPECT_EQ(ReportLines(results[4].err), ReportLines(results[1].err)) << results[4].err;
  EXPECT_NE(rows[1], "");
  EXPECT_EQ(rows[4], rows[1]);
  EXPECT_NE(writes[1], "");
  EXPECT_EQ(writes[4], writes[1]);
}
#endif

}  // namespace
}  // namespace qm
