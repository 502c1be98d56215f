// The record loop, the conversion item and the session executor over
// in-memory readers and writers.
#include <gtest/gtest.h>

#include "engine/BatchOutputer.h"
#include "engine/ConvertStatus.h"
#include "engine/Messages.h"
#include "engine/Outputer.h"
#include "EngineFakes.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::FakeDest;
using test::FakeSession;
using test::FakeWriter;

// The command-line outputer, collecting its lines instead of writing a file.
class LinesOutputer : public TLogConvertOutputer {
 public:
  // Keeps each text the outputer would write, in order, instead of writing it to a file.
  void Output(const std::string& text) override { lines.push_back(text); }
  // Matches a whole line exactly, so any multi-line error text has to be given in full.
  bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  std::vector<std::string> lines;
};

class Loop : public ::testing::Test {
 protected:
  // A clock that stands still: elapsed times print as 00:00:00.
  Loop() : writer({"A", "B", "C"}), dest(&writer) {
    SetTickSourceForTesting([] { return 0.0; });
  }
  ~Loop() override { SetTickSourceForTesting(nullptr); }
  // Bad-file path "<name>_bad.csv" inside the temporary directory; the default name is "src".
  std::string Bad(const std::string& name = "src") { return dir.File(name + "_bad.csv"); }
  // Sets the session and binds the outputer before every run, and returns Execute's result.
  bool Run() {
    exec.SetSession(&session);
    exec.SetOutputerAndBind(&out);
    return exec.Execute();
  }
  // The lines between "Start Convert" and the item's end, without the error texts.
  std::vector<std::string> Summary() const {
    // Returns the lines after the first "End Convert", which are the session summary. When there
    // is no such line, the result is empty, because it is then equal to end().
    auto it = std::find(out.lines.begin(), out.lines.end(), "End Convert");
    return std::vector<std::string>(it == out.lines.end() ? it : it + 1, out.lines.end());
  }

  test::ScopedHome home;
  test::TempDir dir;
  FakeWriter writer;
  FakeDest dest;
  FakeSession session;
  LinesOutputer out;
  TConvertSessionExecutor exec;
};

// The fake reader makes the values of row n "an  ", "bn  " and "cn  ". Each writer hook runs once,
// and no bad file is created when no row fails.
TEST_F(Loop, CleanTableToTableRun) {
  session.Add("orders", 10, &dest, Bad());
  EXPECT_TRUE(Run());
  const auto& st = exec.Converter.Status;
  EXPECT_EQ(st.Total, 10);
  EXPECT_EQ(st.Converted, 10);
  EXPECT_EQ(st.ErrorCount, 0);
  EXPECT_EQ(writer.committed.size(), 10u);
  EXPECT_EQ(writer.committed[9], (std::vector<std::string>{"a10  ", "b10  ", "c10  "}));
  EXPECT_EQ(writer.beforeWork, 1);
  EXPECT_EQ(writer.afterWork, 1);
  EXPECT_EQ(out.lines.front(), "Start Convert");
  EXPECT_TRUE(out.Has("From Table: src"));
  EXPECT_TRUE(out.Has("To Table: DST"));
  EXPECT_EQ(out.lines[out.lines.size() - 2], "Total Convert Records: 10");
  EXPECT_EQ(out.lines.back(), "End Convert");
  EXPECT_FALSE(test::FileExists(Bad()));
  EXPECT_EQ(session.succeeded, (std::vector<std::string>{"DB: test, Table: orders"}));
}

// Every write fails. With a limit of 3 the run stops after the fourth failure, the one that
// exceeds the limit. A limit of 0 or -1 lets all 10 rows be tried.
TEST_F(Loop, ErrorLimitStopsAfterTheRecordThatExceedsIt) {
  struct Case {
    int64_t errorsToAllow;
    int attempted;
  } cases[] = {{3, 4}, {0, 10}, {-1, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errorsToAllow);
    FakeWriter w({"A", "B", "C"});
    w.failWrite = [](const auto&) { return true; };
    FakeDest d(&w);
    FakeSession s;
    s.errorsToAllow = c.errorsToAllow;
    s.Add("t", 10, &d, Bad("t" + std::to_string(c.errorsToAllow)));
    LinesOutputer o;
    TConvertSessionExecutor e;
    e.SetSession(&s);
    e.SetOutputerAndBind(&o);
    e.Execute();
    EXPECT_EQ(w.writeCalls, c.attempted);
    EXPECT_EQ(e.Converter.Status.ErrorCount, c.attempted);
    EXPECT_EQ(e.Converter.Status.Converted, 0);
    if (c.errorsToAllow == 3) {
      EXPECT_EQ(e.Converter.Status.Message, "Maxinum error count (3) exceeded. ");
      EXPECT_TRUE(o.Has("Maxinum error count (3) exceeded. "));
    }
  }
}

TEST_F(Loop, FailedWritesAreCountedReportedAndCopiedToTheBadFile) {
  // Rows 3 and 7 fail, so 8 of 10 are converted. Because ErrorCount is not 0, Total is left at 10.
  writer.failWrite = [](const auto& row) { return row[0] == "a3  " || row[0] == "a7  "; };
  session.Add("orders", 10, &dest, Bad("orders"));
  test::LogCapture log;
  Run();
  const auto& st = exec.Converter.Status;
  EXPECT_EQ(st.Converted, 8);
  EXPECT_EQ(st.ErrorCount, 2);
  EXPECT_EQ(st.Total, 10);  // not corrected: records failed
  EXPECT_TRUE(out.Has(
      "Write Data Error, at:  Row 3\r\n"
      "Col: 0  Value: a3  Length: 2\r\nCol: 1  Value: b3  Length: 2\r\nCol: 2  Value: c3  Length: 2\r\n"
      "\r\nconstraint violated"));
  // After the 10 rows the record index has reached 11, and that is the index the bad-file note
  // reports.
  EXPECT_TRUE(out.Has("On record index 11, Please see the Bad File: " + Bad("orders") + "."));
  EXPECT_TRUE(out.Has("8 records    Elapsed: 00:00:00.  2 rows can not convert."));
  // The bad file keeps each failed row as quoted, comma-separated values, and rows that were
  // written are left out.
  const std::string bad = test::ReadFileBytes(Bad("orders"));
  EXPECT_NE(bad.find("\"a3  \",\"b3  \",\"c3  \""), std::string::npos) << bad;
  EXPECT_NE(bad.find("\"a7  \""), std::string::npos);
  EXPECT_EQ(bad.find("\"a4  \""), std::string::npos);
  // The item ends "Partly": it is listed neither as succeeded nor lost.
  EXPECT_TRUE(session.succeeded.empty());
  EXPECT_EQ(log.Count("TGridDataConverter.ConvertOneRecord DataWriter.Write  Row 3: constraint violated"), 1);
}

// The reasons file gets the database's own message (all its lines, as one
// line), never the statement the log shows with it.
TEST_F(Loop, ARefusedRowsReasonIsTheDatabasesMessage) {
  // The database message spans lines. In the reasons file it becomes "row 3: " followed by those
  // lines joined by spaces, without the trailing newline. The log line keeps the statement and the
  // raw text.
  writer.failWrite = [](const auto& row) { return row[0] == "a3  "; };
  writer.rejectPlain = "ORA-20001: not today\nORA-06512: at \"SCOTT.TRG\", line 3\n";
  session.Add("orders", 4, &dest, Bad("orders"));
  Run();
  const std::string reason = "row 3: ORA-20001: not today ORA-06512: at \"SCOTT.TRG\", line 3";
  // The reasons file is named after the bad file, with orders_bad.csv giving
  // orders_bad.reasons.txt.
  EXPECT_EQ(test::ReadFileBytes(dir.File("orders_bad.reasons.txt")), reason + "\n");
  EXPECT_EQ(exec.Converter.FirstRejection(), reason);
  EXPECT_EQ(exec.ItemResults.at(0).FirstError, reason);
  EXPECT_TRUE(out.Has("Write Data Error, at:  Row 3\r\n"
                      "Col: 0  Value: a3  Length: 2\r\nCol: 1  Value: b3  Length: 2\r\nCol: 2  Value: c3  Length: 2\r\n"
                      "\r\ninsert into DST values (...)\r\n" + writer.rejectPlain))
      << testing::PrintToString(out.lines);
}

TEST_F(Loop, WriteThatEndsTheTargetTransactionFailsTheItem) {
  // An aborting write on row 4 ends the item at once. The item becomes failed rather than partly,
  // and the row still goes to the bad file.
  writer.abortWrite = [](const auto& row) { return row[0] == "a4  "; };
  session.Add("orders", 10, &dest, Bad("orders"));
  Run();
  const auto& st = exec.Converter.Status;
  // The failing row is reported and kept; no later row is attempted or counted as bad.
  EXPECT_EQ(writer.writeCalls, 4);
  EXPECT_EQ(st.ErrorCount, 1);
  EXPECT_TRUE(session.succeeded.empty());
  EXPECT_EQ(exec.FailedItems.size(), 1u);
  EXPECT_TRUE(exec.PartlyItems.empty());
  EXPECT_NE(test::ReadFileBytes(Bad("orders")).find("\"a4  \""), std::string::npos);
}

// Row 4 fails when it is read and row 9 fails in SetValue. Each ends its own record without a
// Write, and the reader goes on to row 10.
TEST_F(Loop, SetValueAndReadFailuresEndTheRecord) {
  writer.failSetValueColumn = 1;  // fails for values holding a 9
  auto& item = session.Add("t", 10, &dest, Bad("t"));
  item.reader->failReadRow = 4;
  Run();
  EXPECT_EQ(exec.Converter.Status.ErrorCount, 2);
  EXPECT_EQ(writer.writeCalls, 8);  // rows 4 and 9 never reach Write
  // The last row set on the writer is row 10, which shows the loop went on after both failures.
  EXPECT_EQ(writer.row, (std::vector<std::string>{"a10  ", "b10  ", "c10  "}));
  EXPECT_TRUE(out.Has("Read Data Error, at:  Row 4\r\ncannot read"));
  EXPECT_TRUE(out.Has("Set Value Error, at  Row 9, Col: 1 [b], Value: b9  \r\nbad value"));
  const std::string bad = test::ReadFileBytes(Bad("t"));
  EXPECT_NE(bad.find("\"b9  \""), std::string::npos);
  EXPECT_NE(bad.find("\"a4  \""), std::string::npos);  // a row that failed to read is kept too
}

// With no limit, the first 20 of the 25 failures get the full log line. Then the over-20 notice is
// logged once, and the remaining 5 get only the short error line.
TEST_F(Loop, ManyWriteFailuresAreLoggedSparingly) {
  writer.failWrite = [](const auto&) { return true; };
  session.errorsToAllow = 0;
  session.Add("t", 25, &dest, Bad("t"));
  test::LogCapture log;
  Run();
  EXPECT_EQ(log.Count("TGridDataConverter.ConvertOneRecord DataWriter.Write  Row"), 20);
  EXPECT_EQ(log.Count(msg::kWriteErrorCountOver20), 1);
  EXPECT_EQ(log.Count("[error]\tconstraint violated"), 5);
}

// The load type is matched without regard to case. A skip of 99 with a load of 10 over 100 rows
// leaves only row 100. A skip equal to the row count fails the item. "All" ignores skip and load.
TEST_F(Loop, RowWindows) {
  struct Case {
    const char* type;
    int64_t skip, load;
    int rows;
    std::vector<std::string> firstColumn;
    std::string error;
  } cases[] = {
      {"Part", 0, 3, 100, {"a1  ", "a2  ", "a3  "}, ""},
      {"PART", 99, 10, 100, {"a100  "}, ""},
      {"part", 100, 10, 100, {}, "Error: Skip rows (100) >= Total rows (100)"},
      {"Part", 5, 10, 0, {}, ""},  // an empty source never fails the skip check
      {"All", 2, 1, 4, {"a1  ", "a2  ", "a3  ", "a4  "}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.skip));
    FakeWriter w({"A", "B", "C"});
    FakeDest d(&w);
    FakeSession s;
    s.loadRowsType = c.type;
    s.skipRows = c.skip;
    s.loadRows = c.load;
    s.Add("t", c.rows, &d, Bad("w"));
    LinesOutputer o;
    TConvertSessionExecutor e;
    e.SetSession(&s);
    e.SetOutputerAndBind(&o);
    e.Execute();
    std::vector<std::string> first;
    for (const auto& r : w.committed) first.push_back(r[0]);
    EXPECT_EQ(first, c.firstColumn);
    if (!c.error.empty()) {
      EXPECT_TRUE(o.Has(c.error));
      EXPECT_TRUE(o.Has("Convert Failed"));
    } else {
      // When the window is valid, DataIndex ends equal to the number of rows written.
      EXPECT_EQ(e.Converter.DataIndex, static_cast<int64_t>(c.firstColumn.size()));
    }
  }
}

// Three read columns into a two-column writer raise the count error. A four-column writer takes
// the three columns, and the executor is reused with a new session without binding the outputer
// again.
TEST_F(Loop, ColumnCountCheck) {
  FakeWriter narrow({"A", "B"});
  FakeDest d(&narrow);
  session.Add("t", 2, &d, Bad("t"));
  Run();
  EXPECT_TRUE(out.Has("ReadColumnCount: 3 > WriteColumnCount: 2, SourceOptions.SelectedColumnCount: 0, "
                      "SourceOptions.OriginColumnCount: 3. "));
  EXPECT_TRUE(out.Has("ConvertSessionExecutor.Convert GridDataConverter.Execute Exception"));

  FakeWriter wide({"A", "B", "C", "D"});
  FakeDest d2(&wide);
  FakeSession s2;
  s2.Add("t", 2, &d2, Bad("t2"));
  exec.SetSession(&s2);
  exec.Execute();
  EXPECT_EQ(wide.committed.size(), 2u);
}

TEST_F(Loop, AutoDetectFormatsAreSampledForOneItemOnTheSelectedColumns) {
  writer.needsSample = true;
  dest.autoDetect = true;
  auto& item = session.Add("t", 3, &dest, Bad());
  // positions {2, 0} take column 2 and then column 0 from each sample row, so {"1", "x",
  // "2020-01-02"} becomes {"2020-01-02", "1"}.
  item.source->sampleRows = {{"1", "x", "2020-01-02"}, {"2", "y", "2020-02-03"}};
  item.source->positions = {2, 0};
  Run();
  EXPECT_EQ(writer.sample, (TSampleRows{{"2020-01-02", "1"}, {"2020-02-03", "2"}}));
}

// The final commit fails after 5 rows, so the note names record index 6. Nothing counts toward
// TotalRecords, and the failed item does not raise the batch's done count.
TEST_F(Loop, FailedFinalCommitIsAFailedItem) {
  writer.failAfterWork = true;
  session.Add("t", 5, &dest, Bad());
  TProgressBatchOutputer batch;
  exec.SetBatchOutputer(&batch);
  Run();
  EXPECT_TRUE(exec.Converter.Status.WorkFailed);
  EXPECT_EQ(exec.TotalRecords, 0);
  EXPECT_TRUE(out.Has("On record index 6, commit failed"));
  EXPECT_TRUE(out.Has("Total Convert Records: 0"));
  EXPECT_TRUE(session.succeeded.empty());
  EXPECT_EQ(batch.DoneCount, 0);
}

// Many-to-one: the shared writer's final commit fails. Only the rows it
// committed count, in part order; a part with rows lost has failed, and the
// part running then gets its own failure block.
TEST_F(Loop, ManyToOneFailedFinalCommitCountsOnlyCommittedRows) {
  // Three parts of 3 rows share one writer. Committing every 4 rows commits rows 1-8, so the final
  // failure loses only row 9 and p2 is left with 2 written. With commitEvery 0 nothing is
  // committed, and the summary lists p2 first.
  struct Case {
    int commitEvery;
    int64_t total;
    std::vector<std::string> summary;
    std::vector<std::pair<int64_t, std::string>> items;  // written, outcome per part
  } cases[] = {
      // rows 1-8 committed by the periodic commits: p0 and p1 whole, 2 of p2
      {4, 8, {"Total 3 tables", "Converted 3 tables", "Succeeded 2 tables", "Failed (partly) 1 tables",
              "Failed (partly) tables:", "DB: test, Table: p2"},
       {{3, kItemOk}, {3, kItemOk}, {2, kItemFailed}}},
      // nothing committed before the final commit
      {0, 0, {"Total 3 tables", "Converted 3 tables", "Succeeded 0 tables", "Failed (partly) 3 tables",
              "Failed (partly) tables:", "DB: test, Table: p2", "DB: test, Table: p0", "DB: test, Table: p1"},
       {{0, kItemFailed}, {0, kItemFailed}, {0, kItemFailed}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commitEvery);
    FakeWriter w({"A", "B", "C"});
    w.failAfterWork = true;
    w.commitEvery = c.commitEvery;
    FakeDest d(&w);
    FakeSession s;
    s.manyToOne = true;
    s.sourceType = "TableSet";
    // Bad-file names include the case and the part, so no two runs share a file.
    for (int i = 0; i < 3; ++i) s.Add("p" + std::to_string(i), 3, &d, Bad("fc" + std::to_string(c.commitEvery) + std::to_string(i)));
    LinesOutputer o;
    TConvertSessionExecutor e;
    e.SetSession(&s);
    e.SetOutputerAndBind(&o);
    e.Execute();
    EXPECT_EQ(w.committed.size(), static_cast<size_t>(c.total));
    EXPECT_EQ(e.TotalRecords, c.total);
    EXPECT_TRUE(o.Has("Total Convert Records: " + std::to_string(c.total))) << testing::PrintToString(o.lines);
    EXPECT_TRUE(o.Has(msg::kConvertFailed)) << testing::PrintToString(o.lines);
    EXPECT_TRUE(o.Has(msg::ConvertExceptionAt("GridDataConverter.EndConvert")));
    auto end = std::find(o.lines.begin(), o.lines.end(), "End Convert");
    ASSERT_NE(end, o.lines.end());
    EXPECT_EQ(std::vector<std::string>(end + 1, o.lines.end()), c.summary);
    EXPECT_TRUE(e.PartlyItems.empty());
    // The reported results say the same, part by part.
    ASSERT_EQ(e.ItemResults.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(e.ItemResults[i].Read, 3) << i;
      EXPECT_EQ(e.ItemResults[i].Written, c.items[i].first) << i;
      EXPECT_EQ(e.ItemResults[i].Outcome, c.items[i].second) << i;
      // FirstError is empty exactly for the parts that ended ok.
      EXPECT_EQ(e.ItemResults[i].FirstError.empty(), c.items[i].second == kItemOk) << i;
    }
    if (c.total == 0) {
      EXPECT_EQ(e.ItemResults[0].FirstError, msg::PartRowsNotCommitted("DB: test, Table: p0", 3));
    }
  }
}

// The writer reports 3 committed rows at the failed commit. Those 3 count toward TotalRecords,
// while the item is still not listed as succeeded.
TEST_F(Loop, AFailedItemCountsTheRowsItLeftCommitted) {
  // The last commit failed after 3 of 5 rows had been committed.
  writer.failAfterWork = true;
  writer.committedRows = 3;
  session.Add("t", 5, &dest, Bad());
  Run();
  EXPECT_EQ(exec.TotalRecords, 3);
  EXPECT_TRUE(out.Has("Rows committed before the failure: 3"));
  EXPECT_TRUE(out.Has("Total Convert Records: 3"));
  EXPECT_TRUE(session.succeeded.empty());
}

// t1 writes 3, t2 fails while being configured, and t3 writes 2 of 4, for a TotalRecords of 5. Run
// still returns true with failed items.
TEST_F(Loop, SessionSummaryWithFailedAndPartlyItems) {
  FakeWriter w2({"A", "B", "C"}), w3({"A", "B", "C"});
  FakeDest d2(&w2), d3(&w3);
  w3.failWrite = [](const auto& row) { return row[0] == "a1  " || row[0] == "a2  "; };
  session.sourceType = "TableSet";
  session.Add("t1", 3, &dest, Bad("t1"));
  session.Add("t2", 3, &d2, Bad("t2")).failConfig = "I/O error 32 ";
  session.Add("t3", 4, &d3, Bad("t3"));
  EXPECT_TRUE(Run());
  EXPECT_EQ(exec.TotalRecords, 5);
  EXPECT_TRUE(out.Has("ConvertSessionExecutor.Convert ConvertSession.ConfigOne(1) Exception"));
  EXPECT_TRUE(out.Has("Please close data file if it is opened in other application."));
  EXPECT_EQ(Summary(), (std::vector<std::string>{"Total 3 tables", "Converted 3 tables", "Succeeded 1 tables",
                                                 "Failed (partly) 2 tables", "Failed (partly) tables:",
                                                 "Item on index: 1", "DB: test, Table: t3"}));
  // The results of the run reports: one per item, with the first error.
  ASSERT_EQ(exec.ItemResults.size(), 3u);
  const TItemResult &t1 = exec.ItemResults[0], &t2 = exec.ItemResults[1], &t3 = exec.ItemResults[2];
  EXPECT_EQ(t1.Outcome, kItemOk);
  EXPECT_EQ(t1.Written, 3);
  EXPECT_EQ(t1.FirstError, "");
  EXPECT_EQ(t1.BadFile, "");
  EXPECT_EQ(t2.Outcome, kItemFailed);
  // The configuration failed before t2 got a description, so the item is named by its index.
  EXPECT_EQ(t2.Source, "Item on index: 1");
  EXPECT_EQ(t2.FirstError, "I/O error 32 ");
  EXPECT_EQ(t3.Outcome, kItemPartly);
  EXPECT_EQ(t3.Read, 4);
  EXPECT_EQ(t3.Written, 2);
  EXPECT_EQ(t3.Rejected, 2);
  EXPECT_EQ(t3.BadFile, Bad("t3"));
  EXPECT_EQ(t3.ReasonsFile, dir.File("t3_bad.reasons.txt"));
  EXPECT_EQ(t3.FirstError, "row 1: constraint violated");
  EXPECT_EQ(test::ReadFileBytes(t3.ReasonsFile), "row 1: constraint violated\nrow 2: constraint violated\n");
}

// What follows an item's load (its indexes) fails: the rows stay committed
// and counted, the item is a failed one, reported at error level.
TEST_F(Loop, FailureAfterTheLoadFailsTheItem) {
  // t1's 3 rows and t2's 2 rows are both counted. The failure after t1's load is logged once at
  // error level, naming AfterConvertOne and item index 0.
  FakeWriter w2({"A", "B", "C"});
  FakeDest d2(&w2);
  session.sourceType = "TableSet";
  session.Add("t1", 3, &dest, Bad("t1")).failAfter = "index IX_T1 cannot be created";
  session.Add("t2", 2, &d2, Bad("t2"));
  test::LogCapture log;
  EXPECT_TRUE(Run());
  EXPECT_EQ(exec.TotalRecords, 5);
  EXPECT_EQ(exec.FailedItems, (std::vector<std::string>{"DB: test, Table: t1"}));
  EXPECT_TRUE(exec.PartlyItems.empty());
  EXPECT_TRUE(out.Has("index IX_T1 cannot be created"));
  EXPECT_EQ(log.Count("[error]\tIn ConvertSession.AfterConvertOne(0), index IX_T1 cannot be created"), 1);
}

// A stop that breaks the statement building an index after the rows: the
// item stopped (no failure line), its rows stay counted.
TEST_F(Loop, AStopThatBreaksTheIndexBuildStopsTheItem) {
  session.sourceType = "TableSet";
  session.Add("t1", 10, &dest, Bad("t1")).failAfter = "Create index failed: interrupted";
  int pumped = 0;
  // A pump hook stops the run on its third call. The failure text set for after the load then
  // yields a stopped outcome with no error line.
  exec.SetProcessMessages([&] {
    if (++pumped == 3) exec.Stop();
  });
  test::LogCapture log;
  Run();
  ASSERT_EQ(exec.ItemResults.size(), 1u);
  EXPECT_EQ(exec.ItemResults[0].Outcome, kItemStopped);
  EXPECT_EQ(exec.ItemResults[0].FirstError, "");
  EXPECT_EQ(log.Count("[error]"), 0);
  EXPECT_FALSE(out.Has("Create index failed"));
  EXPECT_TRUE(out.Has(msg::StoppedBeforeIndexes("DB: test, Table: t1")));
}

TEST_F(Loop, StopFromThePumpEndsTheRunAfterTheCurrentRecord) {
  session.sourceType = "TableSet";
  std::vector<std::unique_ptr<FakeWriter>> writers;
  std::vector<std::unique_ptr<FakeDest>> dests;
  for (int i = 0; i < 5; ++i) {
    writers.push_back(std::make_unique<FakeWriter>(std::vector<std::string>{"A", "B", "C"}));
    dests.push_back(std::make_unique<FakeDest>(writers.back().get()));
    session.Add("t" + std::to_string(i), 10, dests.back().get(), Bad("s" + std::to_string(i)));
  }
  int pumped = 0;
  exec.SetProcessMessages([&] {
    if (++pumped == 13) exec.Stop();  // third record of the second table
  });
  TProgressBatchOutputer batch;
  exec.SetBatchOutputer(&batch);
  Run();
  EXPECT_EQ(writers[1]->committed.size(), 3u);  // accepted rows are committed
  // The third table's writer was never started.
  EXPECT_EQ(writers[2]->beforeWork, 0);
  EXPECT_TRUE(out.Has("Stopped"));
  EXPECT_EQ(Summary()[1], "Converted 2 tables");
  EXPECT_EQ(Summary()[3], "Failed (partly) 1 tables");
  // The stopped table counts among the two converted tables.
  EXPECT_EQ(batch.DoneCount, 2);  // "Partly" counts as done
  EXPECT_FALSE(exec.Stopped);     // cleared for the next run
}

TEST_F(Loop, StructOnlyItemsStartFromZero) {
  FakeWriter w2({"A", "B", "C"});
  FakeDest d2(&w2);
  // writeData false makes t2 a structure-only item. Its writer is never started and its count is
  // reported as 0.
  d2.writeData = false;
  session.sourceType = "TableSet";
  session.Add("t1", 4, &dest, Bad("t1"));
  session.Add("t2", 9, &d2, Bad("t2"));
  // A batch outputer that keeps only the statuses and record counts it is given.
  struct Counts : TBatchOutputer {
    void SetSourceName(const std::string&) override {}
    void SetStatus(const std::string& s) override { status.push_back(s); }
    void SetRecordCount(int64_t n) override { counts.push_back(n); }
    void SetDestName(const std::string&) override {}
    void Begin() override {}
    void SetItemTotal(int64_t) override {}
    void End(int64_t) override {}
    void Message(const std::string&) override {}
    std::vector<std::string> status;
    std::vector<int64_t> counts;
  } batch;
  exec.SetBatchOutputer(&batch);
  Run();
  EXPECT_EQ(batch.status, (std::vector<std::string>{"Success", "Success"}));
  EXPECT_EQ(batch.counts, (std::vector<int64_t>{4, 0}));
  EXPECT_EQ(exec.TotalRecords, 4);
  EXPECT_EQ(w2.beforeWork, 0);
}

// Many-to-one: all parts write through one writer, opened once and closed
// once whatever fails in between.
TEST_F(Loop, ManyToOneWriterLife) {
  // Each good part commits 3 rows. A part that fails to prepare or to be configured loses its 3,
  // leaving 6.
  struct Case {
    const char* name;
    int failPrepare;  // part whose source fails to prepare
    int failConfig;   // part that cannot be configured
    size_t committed;
  } cases[] = {
      {"all parts", -1, -1, 9},
      {"first part fails", 0, -1, 6},
      {"last part fails", 2, -1, 6},
      {"last part not configured", -1, 2, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWriter w({"A", "B", "C"});
    FakeDest d(&w);
    FakeSession s;
    s.manyToOne = true;
    s.sourceType = "TableSet";
    for (int i = 0; i < 3; ++i) {
      auto& it = s.Add("p" + std::to_string(i), 3, &d, Bad(std::string(c.name) + std::to_string(i)));
      if (i == c.failPrepare) it.source->failPrepare = "table is gone";
      if (i == c.failConfig) it.failConfig = "no such table";
    }
    LinesOutputer o;
    TConvertSessionExecutor e;
    e.SetSession(&s);
    e.SetOutputerAndBind(&o);
    e.Execute();
    // Whatever fails, the shared writer is started once, finished once and prepared once, and it
    // ends with nothing pending and not open.
    EXPECT_EQ(w.beforeWork, 1);
    EXPECT_EQ(w.afterWork, 1);
    EXPECT_EQ(d.prepares, 1);
    EXPECT_EQ(w.committed.size(), c.committed);
    EXPECT_TRUE(w.pending.empty());
    EXPECT_FALSE(s.item.WriterOpened);
  }
}

// The log file stops being writable in the middle of a many-to-one run: the
// failure report cannot be written either. The run ends as failed instead of
// throwing, and the rows the writer already accepted are committed.
TEST_F(Loop, FailingOutputerEndsTheRunAndClosesTheWriter) {
  // Throws from the kConvertFailed line onward, so the failure report itself cannot be written.
  struct BrokenLog : LinesOutputer {
    void Output(const std::string& text) override {
      if (text == msg::kConvertFailed) broken = true;
      if (broken) throw Exception("I/O error: run.log: No space left on device");
      LinesOutputer::Output(text);
    }
    bool broken = false;
  } broken;
  session.manyToOne = true;
  session.sourceType = "TableSet";
  session.Add("p0", 3, &dest, Bad("p0"));
  session.Add("p1", 3, &dest, Bad("p1")).failConfig = "no such table";
  session.Add("p2", 3, &dest, Bad("p2"));
  exec.SetSession(&session);
  exec.SetOutputerAndBind(&broken);
  bool result = true;
  EXPECT_NO_THROW(result = exec.Execute());
  EXPECT_FALSE(result);
  // Only p0's 3 rows were committed; p1 failed configuration, and after that every output throws.
  EXPECT_EQ(writer.afterWork, 1);
  EXPECT_EQ(writer.committed.size(), 3u);
  EXPECT_TRUE(writer.pending.empty());
  EXPECT_FALSE(session.item.WriterOpened);
}

TEST_F(Loop, ManyToOneStopClosesTheWriter) {
  session.manyToOne = true;
  session.sourceType = "TableSet";
  for (int i = 0; i < 3; ++i) session.Add("p" + std::to_string(i), 4, &dest, Bad("m" + std::to_string(i)));
  int pumped = 0;
  // Stopping on the sixth pump leaves p0's 4 rows and 2 of p1's committed. Both parts count as
  // converted, and the writer is still finished once.
  exec.SetProcessMessages([&] {
    if (++pumped == 6) exec.Stop();
  });
  Run();
  EXPECT_EQ(writer.beforeWork, 1);
  EXPECT_EQ(writer.afterWork, 1);
  EXPECT_EQ(writer.committed.size(), 6u);
  EXPECT_EQ(Summary()[1], "Converted 2 tables");
}

}  // namespace
}  // namespace qm
