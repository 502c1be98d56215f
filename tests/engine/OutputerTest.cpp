// Progress computations, outputer lines and batch outputers.
#include <gtest/gtest.h>

#include <regex>

#include "engine/BatchOutputer.h"
#include "engine/ConvertStatus.h"
#include "engine/Messages.h"
#include "engine/Outputer.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

// A settable clock for the elapsed and remaining times.
class FakeClock {
 public:
  FakeClock() {
    SetTickSourceForTesting([this] { return now; });
  }
  ~FakeClock() { SetTickSourceForTesting(nullptr); }
  double now = 1000000;
};

// Each case shows the milliseconds being rounded to whole seconds before they are split into
// hours, minutes and seconds: 59500 becomes 60 s and so prints 00:01:00. Halves go to the even
// second, so 2500 gives 2 and 3500 gives 4. Negative values get a leading minus, with -1500 giving
// -00:00:02, and hours are not capped at two digits: 360000000 ms is 100 hours.
TEST(Progress, FormatElapsedRoundsBeforeSplitting) {
  struct Case {
    double ms;
    const char* text;
  } cases[] = {
      {0, "00:00:00"},          {999.9, "00:00:01"},      {59499, "00:00:59"},     {59500, "00:01:00"},
      {2500, "00:00:02"},       {3500, "00:00:04"},       {3599999, "01:00:00"},   {3723000, "01:02:03"},
      {-1500, "-00:00:02"},     {-61000, "-00:01:01"},    {360000000, "100:00:00"},
  };
  // Streaming c.ms into the assertion names the failing case in the test output.
  for (const auto& c : cases) EXPECT_EQ(FormatElapsed(c.ms), c.text) << c.ms;
}

// Totals of 100 or less, zero and negative included, get an interval of 1. Larger totals get about
// a hundredth of the total, rounded: 150 gives 2 and 10001 gives 100. The interval is never above
// 100, so 1000000 also gives 100.
TEST(Progress, UpdateIntervalAndPercent) {
  struct Case {
    int64_t total, interval;
  } cases[] = {{-1, 1}, {0, 1}, {50, 1}, {99, 1}, {100, 1}, {150, 2}, {2000, 20}, {10000, 100}, {10001, 100}, {1000000, 100}};
  for (const auto& c : cases) EXPECT_EQ(UpdateIntervalForTotal(c.total), c.interval) << c.total;
  EXPECT_EQ(PercentText(37, 100), "37 %");
  EXPECT_EQ(PercentText(1, 8), "12 %");  // 12.5 rounds to even
  EXPECT_EQ(PercentText(3, 8), "38 %");  // 37.5 rounds to even
  // The estimate scales the elapsed time by the work left: 1000 ms for 25 of 100 is 40 ms each,
  // and 75 more give 3000. No progress or a zero total gives 0. A total of -1 makes the remaining
  // count negative, so the estimate is negative too.
  EXPECT_DOUBLE_EQ(EstimateRemaining(25, 100, 1000), 3000);
  EXPECT_DOUBLE_EQ(EstimateRemaining(0, 100, 1000), 0);
  EXPECT_DOUBLE_EQ(EstimateRemaining(10, 0, 1000), 0);
  EXPECT_LT(EstimateRemaining(10, -1, 1000), 0);
}

// Every tick here is a millisecond of the fake clock. StartTick is set by hand so that elapsed
// times are measured from the fake clock's value.
TEST(Progress, MonitorTextsWithKnownAndUnknownTotals) {
  FakeClock clock;
  TGUIProgressMonitor m;
  m.StartTick = clock.now;
  m.SetTotal(200);
  m.SetUpdateInterval(2);
  clock.now += 30000;
  m.Progress(50);
  EXPECT_EQ(m.BarPosition, 50);
  EXPECT_EQ(m.PercentLabel, "25 %");
  // 30000 ms for 50 of 200 records leaves 150 to go at 600 ms each, which is 90000 ms or 00:01:30.
  EXPECT_EQ(m.StatusText, "50 records / 200 records    Elapsed: 00:00:30    Remaining: 00:01:30");
  m.Progress(51);  // not a multiple of the interval: nothing changes
  EXPECT_EQ(m.BarPosition, 50);

  // With a zero total the percent label stays empty and the total shows as "> count". Remaining is
  // 0 because EstimateRemaining returns 0 for a zero total.
  TGUIProgressMonitor zero;
  zero.StartTick = clock.now;
  zero.SetTotal(0);
  zero.Progress(7);
  EXPECT_EQ(zero.PercentLabel, "");
  EXPECT_EQ(zero.StatusText, "7 records / > 7 records    Elapsed: 00:00:00    Remaining: 00:00:00");

  // With an unknown total of -1 the bar maximum is kept one past the position. Remaining is 10000
  // ms / 10 * (-1 - 10) = -11000, which prints as -00:00:11.
  TGUIProgressMonitor unknown;
  unknown.StartTick = clock.now - 10000;
  unknown.SetTotal(-1);
  unknown.Progress(10);
  EXPECT_EQ(unknown.BarMax, 11);
  EXPECT_EQ(unknown.BarPosition, 10);
  EXPECT_EQ(unknown.StatusText, "10 records / > 10 records    Elapsed: 00:00:10    Remaining: -00:00:11");
  // Finish sets both the bar maximum and the position to the final count.
  unknown.Finish(12);
  EXPECT_EQ(unknown.BarMax, 12);
  EXPECT_EQ(unknown.BarPosition, 12);
}

// Start keeps Total but zeroes Converted, ErrorCount and Message, and fires OnStart once. FixTotal
// replaces Total with Converted only while ErrorCount is 0.
TEST(Progress, StatusCountersAndEvents) {
  TConvertStatus s;
  int starts = 0;
  s.OnStart = [&](TConvertStatus&) { ++starts; };
  s.Total = 10;
  s.Converted = 5;
  s.ErrorCount = 2;
  s.Message = "m";
  s.Start();
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(s.Total, 10);
  EXPECT_EQ(s.Converted, 0);
  EXPECT_EQ(s.ErrorCount, 0);
  EXPECT_EQ(s.Message, "");
  s.Converted = 8;
  s.ErrorCount = 2;
  s.FixTotal();
  EXPECT_EQ(s.Total, 10);  // not corrected when records failed
  s.ErrorCount = 0;
  s.FixTotal();
  EXPECT_EQ(s.Total, 8);
  s.Converted = int64_t{5000000000};  // counts are 64-bit
  s.FixTotal();
  EXPECT_EQ(s.Total, int64_t{5000000000});
  s.End();  // unset events are skipped
}

// Splits a log file on CRLF. It checks that each line starts with a "[date time:ms] " stamp and
// returns the lines without that stamp, so the comparisons do not depend on the clock.
std::vector<std::string> LogLines(const std::string& file) {
  std::string text = test::ReadFileBytes(file);
  std::vector<std::string> lines;
  static const std::regex stamp(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] )");
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    std::string line = text.substr(start, end - start);
    EXPECT_TRUE(std::regex_search(line, stamp)) << line;
    lines.push_back(std::regex_replace(line, stamp, ""));
    start = end + 2;
  }
  return lines;
}

// The log outputer writes error and message texts as they are raised. At End it writes the source
// line, the destination line and an end line with the elapsed time and the failed-row count.
TEST(Outputers, LogOutputerLines) {
  FakeClock clock;
  test::TempDir dir;
  const std::string log = dir.File("run.log");
  TConvertStatus s;
  TLogConvertOutputer out(log);
  out.SetStatus(&s);
  out.Bind();
  s.SourceDescription = "DB: shop.db, Table: main.orders";
  s.DestDescription = "To Table: SALES.ORDERS";
  s.Total = 1200;
  s.Start();
  s.Converted = 1197;
  s.ErrorCount = 3;
  s.ErrorText = "Write Data Error, at:  Row 7";
  s.DoError();
  s.Message = msg::MaxErrorCountExceeded(2);
  s.DoMessage();
  // 61400 ms rounds down to 00:01:01. The second End prints the same elapsed time because Start is
  // not called again.
  clock.now += 61400;
  s.End();
  s.ErrorCount = 0;
  s.Converted = 1200;
  // With the source description cleared, the second End writes only its end line, and with no
  // errors that line has no failed-row note.
  s.SourceDescription.clear();
  s.End();
  EXPECT_EQ(LogLines(log), (std::vector<std::string>{
                               "Write Data Error, at:  Row 7",
                               "Maxinum error count (2) exceeded. ",
                               "DB: shop.db, Table: main.orders",
                               "To Table: SALES.ORDERS",
                               "1197 records    Elapsed: 00:01:01.  3 rows can not convert.",
                               "1200 records    Elapsed: 00:01:01",
                           }));
}

// A lines view that keeps what the outputer adds, so the tests can compare it; Clear empties it.
class Lines : public TOutputLinesView {
 public:
  void Clear() override { lines.clear(); }
  void AddLine(const std::string& t) override { lines.push_back(t); }
  std::vector<std::string> lines;
};

// The progress outputer takes its update interval from Total at Start: 2000 / 100 = 20. Progress
// then updates only on multiples of 20, so 40 shows 2 % and 41 leaves the bar at 40.
TEST(Outputers, ProgressOutputerEndLineAndNote) {
  FakeClock clock;
  TConvertStatus s;
  Lines lines;
  TProgressConvertOutputer out;
  out.Setup(nullptr, &lines);
  out.SetStatus(&s);
  out.Bind();
  s.Total = 2000;
  s.SourceDescription = "src";
  s.DestDescription = "dst";
  s.Start();
  EXPECT_EQ(out.Monitor.UpdateInterval, 20);
  s.Converted = 40;
  s.DoProgress();
  EXPECT_EQ(out.Monitor.PercentLabel, "2 %");
  s.Converted = 41;
  s.DoProgress();
  EXPECT_EQ(out.Monitor.BarPosition, 40);  // thinned

  s.ErrorCount = 4;
  s.ErrorText = "Write Data Error";
  s.DoError();
  s.Message = msg::MaxErrorCountExceeded(3);
  clock.now += 5000;
  s.End();
  // The end line uses Converted at End (41) and 5000 ms elapsed, and appends the source,
  // destination and failed-row count, separated by commas.
  const std::string end = "41 records,    Elapsed: 00:00:05.    src,    dst.    4 rows can not convert.";
  EXPECT_EQ(lines.lines, (std::vector<std::string>{"Write Data Error", end}));
  EXPECT_EQ(out.Monitor.StatusText, end);
  // Message was never raised through DoMessage, yet End still puts it into MessageText after the
  // error note.
  EXPECT_EQ(out.Monitor.MessageText, "Error, please see log.    Maxinum error count (3) exceeded. ");

  // Clear empties both the lines view and the monitor's message text.
  out.Clear();
  EXPECT_TRUE(lines.lines.empty());
  EXPECT_EQ(out.Monitor.MessageText, "");
}

// A window run's log file holds the lines a command-line run writes for the
// same item (its messages, the source and destination lines), in the same
// order; the window adds its own end line.
TEST(Outputers, AWindowRunLogsTheLinesOfACommandLineRun) {
  FakeClock clock;
  test::TempDir dir;
  // Drives each outputer through the same events: start, a message, one failed row, then End with
  // 6 of 7 converted.
  auto run = [&](TConvertOutputer& out) {
    TConvertStatus s;
    out.SetStatus(&s);
    out.Bind();
    s.SourceDescription = "From Table: orders";
    s.DestDescription = "To Table: [ORDERS]";
    s.Total = 7;
    s.Start();
    s.Message = "Replace: [ORDERS] held 412 rows before it was emptied";
    s.DoMessage();
    s.ErrorCount = 1;
    s.ErrorText = "Write Data Error, at:  Row 3";
    s.DoError();
    s.Converted = 6;
    s.End();
  };
  TLogConvertOutputer commandLine(dir.File("cmd.log"));
  run(commandLine);
  Lines memo;
  TProgressConvertOutputer window;
  // The log file is set before Setup, so the window outputer also writes a log while filling its
  // lines view.
  window.SetLogFile(dir.File("window.log"));
  window.Setup(nullptr, &memo);
  run(window);

  const std::vector<std::string> cmd = LogLines(dir.File("cmd.log"));
  // The five command-line lines are the message, the error, the source line, the destination line
  // and the end line, in that order.
  ASSERT_EQ(cmd.size(), 5u);
  const std::string windowEnd =
      "6 records,    Elapsed: 00:00:00.    From Table: orders,    To Table: [ORDERS].    1 rows can not convert.";
  // The window log matches the command-line log except for its last line, which is the window's
  // own comma-separated end line.
  std::vector<std::string> expected(cmd.begin(), cmd.end() - 1);
  expected.push_back(windowEnd);
  EXPECT_EQ(LogLines(dir.File("window.log")), expected);
  EXPECT_EQ(cmd[0], "Replace: [ORDERS] held 412 rows before it was emptied");
  EXPECT_EQ(cmd[2], "From Table: orders");
  EXPECT_EQ(cmd[3], "To Table: [ORDERS]");
  // The page's lines show the message too, without the log-only lines.
  EXPECT_EQ(memo.lines, (std::vector<std::string>{"Replace: [ORDERS] held 412 rows before it was emptied",
                                                  "Write Data Error, at:  Row 3", windowEnd}));
}

// A "Failed" item does not advance the bar, so three of the four items give position 3. End(30)
// puts the record total at the end of the status text.
TEST(Outputers, ProgressBatchSkipsFailedItems) {
  TProgressBatchOutputer b;
  b.Setup(nullptr, "tables");
  b.Begin();
  b.SetItemTotal(4);
  const char* outcomes[] = {"Success", "Failed", "Partly", "Success"};
  for (int i = 0; i < 4; ++i) {
    b.SetSourceName("t" + std::to_string(i));
    b.SetStatus(outcomes[i]);
    if (std::string(outcomes[i]) != "Failed") b.SetRecordCount(10);
    b.SetDestName("T" + std::to_string(i));
  }
  EXPECT_EQ(b.Monitor.BarPosition, 3);
  EXPECT_EQ(b.Monitor.BarMax, 4);
  b.End(30);
  EXPECT_TRUE(b.Monitor.StatusText.ends_with("    Total Records: 30")) << b.Monitor.StatusText;
  // rfind with position 0 checks that the status text starts with the item counts.
  EXPECT_EQ(b.Monitor.StatusText.rfind("3 tables / 4 tables", 0), 0u) << b.Monitor.StatusText;
}

// A grid stub whose column 3 is a list column. Cell and SetCell take the column first and the row
// second, and AddListItem keeps the added entries in items.
class Grid : public TBatchGridView {
 public:
  explicit Grid(std::vector<std::vector<std::string>> rows) : cells(std::move(rows)) {}
  int RowCount() const override { return static_cast<int>(cells.size()); }
  std::string Cell(int c, int r) const override { return cells[r][c]; }
  void SetCell(int c, int r, const std::string& t) override { cells[r][c] = t; }
  bool IsListColumn(int c) const override { return c == 3; }
  bool HasListItem(int, const std::string& t) const override {
    return std::find(items.begin(), items.end(), t) != items.end();
  }
  void AddListItem(int, const std::string& t) override { items.push_back(t); }
  std::vector<std::vector<std::string>> cells;
  std::vector<std::string> items;
};

// Going by the cells written, column 0 holds the source name, 1 the status, 2 the record count and
// 3 the destination. Begin clears the status and count cells of each row.
TEST(Outputers, GridBatchFindsRowsAndColoursStatus) {
  Grid g({{"Orders", "old", "9", ""}, {"items", "old", "9", ""}, {"orders", "", "", ""}});
  TGridBatchOutputer b(0, 1, 2, 3);
  b.SetGrid(&g);
  b.Begin();
  EXPECT_EQ(g.cells[0][1], "");
  EXPECT_EQ(g.cells[1][2], "");
  b.SetSourceName("orders");  // the exact match wins over the earlier case-insensitive one
  EXPECT_EQ(b.CurrentRow, 2);
  b.SetSourceName("ITEMS");
  EXPECT_EQ(b.CurrentRow, 1);
  b.SetStatus("Partly");
  b.SetRecordCount(int64_t{3000000000});
  b.SetDestName("ITEMS_NEW");
  // A name that matches no row leaves CurrentRow unchanged, so it stays at 1.
  b.SetSourceName("nothing");
  EXPECT_EQ(b.CurrentRow, 1);
  EXPECT_EQ(g.cells[1], (std::vector<std::string>{"items", "Partly", "3000000000", "ITEMS_NEW"}));
  // ITEMS_NEW was missing from the list column's items, so SetDestName added it once.
  EXPECT_EQ(g.items, (std::vector<std::string>{"ITEMS_NEW"}));

  // Each known status maps to its own colour value, and the empty status maps to a different one.
  EXPECT_EQ(TGridBatchOutputer::StatusColor("Failed"), 0x0000FFu);
  EXPECT_EQ(TGridBatchOutputer::StatusColor("Partly"), 0x800080u);
  EXPECT_EQ(TGridBatchOutputer::StatusColor("Success"), 0x008000u);
  EXPECT_EQ(TGridBatchOutputer::StatusColor(""), 0x008080u);
}

}  // namespace
}  // namespace qm
