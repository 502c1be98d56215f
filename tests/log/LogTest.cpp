/*
 * Tests the logging layer in one process. A TLogger hands each message to its appenders in the
 * order they were added, and the text each appender receives already carries a level tag. Each
 * appender's own level decides what reaches it. The file appender writes timestamped CRLF lines,
 * and the memory appender keeps lines up to an optional size limit. TExceptionStat notes
 * error-level lines from the global logger and reports them once. The last test shares the global
 * logger between two threads and checks that no line is lost or torn.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "log/Exception.h"
#include "log/Log.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

// Keeps every text passed to Append, so the expectations see the level tag the logger put in front
// of each message.
class CollectingAppender : public TLogAppender {
 public:
  void Append(const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

TEST(LoggerTest, LevelFilteringAndTags) {
  TLogger logger;
  CollectingAppender app;
  // At info level the Debug("d") call never reaches this appender, so "d" is missing from the
  // expected lines.
  app.SetInfoLevel();
  logger.AddAppender(&app);
  logger.Debug("d");
  logger.Info("i");
  logger.Error("e");
  logger.Log(llWarn, "w");
  logger.Log(llFatal, "f");
  logger.Log(7, "odd");  // passes the level test but is tagged as debug
  EXPECT_EQ(app.lines, (std::vector<std::string>{"[info]\ti", "[error]\te", "[warn]\tw", "[fatal]\tf",
                                                 "[debug]\todd"}));
  // Levels outside the known range, below or above, fall back to the debug tag.
  EXPECT_STREQ(LogLevelTag(-1), "[debug]\t");
  EXPECT_STREQ(LogLevelTag(9), "[debug]\t");
}

TEST(LoggerTest, AppendersCalledInOrderAndNotAfterRemoval) {
  TLogger logger;
  std::vector<std::string> order;
  struct Named : TLogAppender {
    Named(std::vector<std::string>& o, std::string n) : o(o), n(std::move(n)) {}
    void Append(const std::string&) override { o.push_back(n); }
    std::vector<std::string>& o;
    std::string n;
  } a(order, "a"), b(order, "b");
  logger.AddAppender(&a);
  logger.AddAppender(&b);
  logger.Info("x");
  // After removal only b receives "y", which gives the order a, b, b.
  logger.RemoveAppender(&a);
  logger.Info("y");
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "b"}));
}

TEST(LoggerTest, RegistryNamesIgnoreCase) {
  // Registry lookup ignores case, and GetLogger with no name returns the logger registered as
  // "global".
  EXPECT_EQ(&TLog::GetLogger("cmdline"), &TLog::GetLogger("CMDLINE"));
  EXPECT_EQ(&TLog::GetLogger(), &TLog::GetLogger("global"));
  EXPECT_NE(&TLog::GetLogger("cmdline"), &TLog::GetLogger());
}

TEST(FileAppenderTest, WritesTimestampedCrLfLines) {
  test::TempDir dir;
  const std::string path = dir.File("run.log");
  TFileLogAppender app(path);
  TLogger logger;
  logger.AddAppender(&app);
  logger.Info("first");
  // AppendLogLine opens the file by its path and writes a line with a timestamp but no level tag,
  // after the appender's line.
  AppendLogLine(path, "plain");
  const std::string text = test::ReadFileBytes(path);
  // regex_match must cover the whole file, so it holds exactly these two lines: a bracketed
  // timestamp with milliseconds after a colon, then CR LF.
  std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] \[info\]\tfirst\r\n)"
                  R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] plain\r\n)");
  EXPECT_TRUE(std::regex_match(text, line)) << text;
}

TEST(FileAppenderTest, EmptyNameWritesNothingAndMissingFolderRaises) {
  // An appender with an empty name drops its text without raising.
  TFileLogAppender empty("");
  EXPECT_NO_THROW(empty.Append("x"));
  test::TempDir dir;
  TFileLogAppender bad(dir.File("no/such/folder/x.log"));
  EXPECT_THROW(bad.Append("x"), EInOutError);
  // The lock was released: a later line still gets written.
  AppendLogLine(dir.File("ok.log"), "after");
  EXPECT_TRUE(test::FileExists(dir.File("ok.log")));
}

// With a limit of 1024, the first 1,000 appends keep every line. The 1,001st cuts the text to
// exactly 1024 characters, starts it with "......", and sets AppendCount back to 0.
TEST(MemoryAppenderTest, TrimsOnlyOnThe1001stAppend) {
  TMemoryLogAppender app(llDebug, 1024);
  for (int i = 0; i < 1000; ++i) app.Append("0123456789");
  // Nothing trimmed yet: 1,000 lines of timestamp + TAB + 10 characters.
  EXPECT_EQ(app.Lines.size(), 1000u);
  app.Append("0123456789");
  const std::string text = app.GetText();
  EXPECT_EQ(text.size(), 1024u);
  EXPECT_EQ(text.substr(0, 6), "......");
  EXPECT_EQ(app.AppendCount, 0);
}

TEST(MemoryAppenderTest, UnboundedKeepsEverything) {
  // A limit of 0 keeps all 1,500 lines, and Clear leaves the text empty.
  TMemoryLogAppender app(llDebug, 0);
  for (int i = 0; i < 1500; ++i) app.Append("x");
  EXPECT_EQ(app.Lines.size(), 1500u);
  app.Clear();
  EXPECT_EQ(app.GetText(), "");
}

TEST(ExceptionStatTest, ReportsOnceThenClears) {
  // Static so that the captureless lambda given to SetReportHandler can reach it.
  static std::vector<std::string> reports;
  reports.clear();  // the test may run more than once in a process
  TExceptionStat::SetReportHandler([](const std::string& m) { reports.push_back(m); });
  TExceptionStat::Install();
  EXPECT_FALSE(TExceptionStat::HasErrors());
  GlobalLogger().Info("not an error");
  EXPECT_FALSE(TExceptionStat::HasErrors());
  GlobalLogger().Error("boom");
  EXPECT_TRUE(TExceptionStat::HasErrors());
  // The first call reports and clears the flag, so the second call finds no errors and reports
  // nothing.
  TExceptionStat::ReportIfErrors("Convert Has Exception.");
  TExceptionStat::ReportIfErrors("Convert Has Exception.");
  EXPECT_EQ(reports, (std::vector<std::string>{"Convert Has Exception."}));
  EXPECT_FALSE(TExceptionStat::HasErrors());
  // Uninstalling and resetting the handler keeps this global state out of later tests.
  TExceptionStat::Uninstall();
  TExceptionStat::SetReportHandler(nullptr);
}

// A second thread (as the SSH forwarding thread does) logs to the global
// logger while the main thread logs, attaches and detaches appenders: no
// line is lost or torn, no appender is reached after its removal.
TEST(LoggerThreadsTest, TwoThreadsLogAtOnce) {
  TLogger& logger = GlobalLogger();
  TMemoryLogAppender memory(llInfo, 0);
  // With no lock of its own, its vector keeps whole and complete lines only if the logger never
  // calls Append from two threads at once.
  struct Unsafe : TLogAppender {  // an appender with no lock of its own
    void Append(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
  } unsafe;
  unsafe.SetInfoLevel();
  logger.AddAppender(&memory);
  logger.AddAppender(&unsafe);
  constexpr int kLines = 20000;
  // Both loops start together once the flag is set, so their logging overlaps as much as it can.
  std::atomic<bool> go{false};
  std::thread second([&] {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < kLines; ++i) logger.Info("second thread line " + std::to_string(i));
  });
  go = true;
  for (int i = 0; i < kLines; ++i) {
    logger.Info("main thread line " + std::to_string(i));
    // Every 100 lines a short-lived appender is added and removed while the second thread logs. It
    // is destroyed at the end of the block, so any later call to it would reach a dead object.
    if (i % 100 == 0) {
      TMemoryLogAppender passing(llInfo, 0);
      logger.AddAppender(&passing);
      logger.Debug("dropped");
      logger.RemoveAppender(&passing);
      EXPECT_FALSE(memory.GetText().empty());
    }
  }
  second.join();
  logger.RemoveAppender(&unsafe);
  logger.RemoveAppender(&memory);
  // 2 × 20000 = 40000 info lines each. The debug "dropped" lines never reach these info-level
  // appenders.
  ASSERT_EQ(memory.Lines.size(), 2u * kLines);
  ASSERT_EQ(unsafe.lines.size(), 2u * kLines);
  int main = 0, other = 0;
  for (const auto& l : unsafe.lines) {
    // rfind with position 0 tests for a prefix, so a torn or mixed line matches neither prefix and
    // the counts fall short.
    if (l.rfind("[info]\tmain thread line ", 0) == 0) ++main;
    else if (l.rfind("[info]\tsecond thread line ", 0) == 0) ++other;
  }
  EXPECT_EQ(main, kLines);
  EXPECT_EQ(other, kLines);
}

}  // namespace
}  // namespace qm
