// Sessions loaded from session files and run through the library, from a
// SQLite source file into a SQLite target file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "kinds/sqlite/SqliteKind.h"
#include "support/SqliteFile.h"
#include "log/Exception.h"
#include "platform/Config.h"
#include "platform/Folders.h"
#include "engine/BatchOutputer.h"
#include "engine/Messages.h"
#include "engine/Outputer.h"
#include "pipeline/Messages.h"
#include "factory/DBObjectFactory.h"
#include "session/ConvertSessionExecuteController.h"
#include "session/ItemMapOptions.h"
#include "session/Messages.h"
#include "session/SessionSides.h"
#include "access/UniQuery.h"
#include "SessionTestUtil.h"

namespace qm {
namespace {

using test::Crlf;

using Db = test::SqliteFile;

// Collects every line the run reports so tests can look for exact messages; Has compares whole
// lines, so a line with extra text around the expected words does not match.
class LinesOutputer : public TLogConvertOutputer {
 public:
  void Output(const std::string& text) override { lines.push_back(text); }
  bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  std::vector<std::string> lines;
};

// Fixture for every test below. Each test gets a source SQLite file with 20 orders and a one-row
// jan table, and a target with an ORDERS table holding a single marker row. Both files are opened
// through connected factories, and those factories make up the sides that sessions are opened
// against.
class Run : public ::testing::Test {
 protected:
  // source is built from a fresh SqliteKind, while target uses the kind made from targetConfig.
  // That works only because targetKind is declared above target and so is built first; moving
  // either member declaration would hand target an empty pointer.
  Run() : source(SqliteKind()), target(*targetKind) {
    srcPath = dir.File("shop.db");
    dstPath = dir.File("target.db");
    Db src(srcPath);
    src.Exec("create table orders(id integer, customer text, created text)");
    // Ids 1 to 20 get customers c1 to c20 and zero-padded January dates, so i = 3 gives
    // '2024-01-03' and i = 12 gives '2024-01-12', which matches the strings the tests expect.
    for (int i = 1; i <= 20; ++i)
      src.Exec("insert into orders values(" + std::to_string(i) + ", 'c" + std::to_string(i) + "', '2024-01-" +
               (i < 10 ? "0" : "") + std::to_string(i) + "')");
    // jan has the same columns as orders. Its single row, id 100, is the one many-to-one and
    // table-set tests look for at the end of ORDERS.
    src.Exec("create table jan(id integer, customer text, created text)");
    src.Exec("insert into jan values(100, 'j', '2024-01-31')");
    Db dst(dstPath);
    dst.Exec("create table ORDERS(ID integer, CUSTOMER text, CREATED text)");
    // The -1 row marks the target's earlier content: it survives appends, vanishes under Replace
    // and stays when a run fails before writing.
    dst.Exec("insert into ORDERS values(-1, 'old', '')");
    // Both connections are opened before the convert factories take them, so those factories and
    // the sides share the connected objects.
    Connect(source, srcPath);
    Connect(target, dstPath);
    sourceConvert.SetConnection(source.GetConnection());
    targetConvert.SetConnection(target.GetConnection());
    sides = {&source, &sourceConvert, &target, &targetConvert};
  }

  // Points a factory's connection at a file and opens it. Tests also call this to reconnect the
  // target to another file.
  static void Connect(TDBObjectFactory& f, const std::string& path) {
    f.GetConnection()->Database = path;
    f.GetConnection()->Connect();
  }

  // Writes the session text to a file, opens it against the fixture's sides and lets prepare
  // adjust the loaded session before it runs. It then runs it with the line collector bound, keeps
  // the executor's record total and returns the target's ORDERS rows in ID order. Rows are read
  // through a new connection, so only committed rows show up.
  std::vector<std::string> RunFile(const std::string& name, const std::string& text,
                                   const std::function<void(TConvertSession&)>& prepare = {}) {
    const std::string file = dir.File(name);
    test::WriteFileBytes(file, text);
    auto session = test::Factory().OpenSession(file, sides);
    if (prepare) prepare(*session);
    TConvertSessionExecutor exec;
    exec.SetSession(session.get());
    exec.SetOutputerAndBind(&out);
    // A run that reports errors per item still returns true here; failures are checked through the
    // collected lines and the target's rows.
    EXPECT_TRUE(exec.Execute());
    totalRecords = exec.TotalRecords;
    return Db(dstPath).Rows("select ID, CUSTOMER, CREATED from ORDERS order by ID");
  }

  test::ScopedHome home;
  test::TempDir dir;
  std::string srcPath, dstPath;
  // The target's kind and its settings (a test may change them before a run).
  const std::shared_ptr<TAppConfig> targetConfig = std::make_shared<TAppConfig>();
  const std::unique_ptr<DatabaseKind> targetKind = NewSqliteKind(targetConfig);
  TDBObjectFactory source, target;
  TDBConvertObjectFactory sourceConvert, targetConvert;
  // The databases the sessions of a test work on.
  TSessionSides sides;
  LinesOutputer out;
  int64_t totalRecords = 0;
};

// Builds a TableToTable session in the files' CRLF format. columns holds the stored positions and
// names holds the matching source column names. loadType is written as a number; the tests use 0
// for append, 1 for replace, and 2 and 3 with an UpdateKey. rows must end in CRLF because it is
// placed right before ErrorsToAllow.
std::string TableToTable(const std::string& columns, const std::string& names, int loadType, const std::string& rows) {
  return "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\nSourceStoreType=\r\n"
         "Columns=" + columns + "\r\nSelectedColumnNames=" + names + "\r\nMapColumns=1\r\nSourceSchema=\r\n"
         "ShowViews=0\r\nSourceTable=orders\r\nDestSchema=\r\nDestTable=ORDERS\r\nLoadType=" + std::to_string(loadType) +
         "\r\nSaveToSqlFile=\r\nSqlToSqlEncoding=\r\n"
         "DestFields=ID;INTEGER;;|CUSTOMER;TEXT;;|CREATED;TEXT;;\r\n" + rows + "ErrorsToAllow=50\r\nLogFile=\r\n";
}

// A replace of all rows, then an append of a part of the rows, into the same target.
TEST_F(Run, TableToTableReplaceAndAppend) {
  auto rows = RunFile("r.uld", TableToTable("1|2|3", "id|customer|created", 1, "LoadRowsType=All\r\n"));
  // Replace removed the -1 row, so exactly the 20 source rows remain. On failure, the last
  // reported line is printed.
  ASSERT_EQ(rows.size(), 20u) << (out.lines.empty() ? "" : out.lines.back());
  EXPECT_EQ(rows[0], "1|c1|2024-01-01");
  EXPECT_EQ(totalRecords, 20);
  EXPECT_TRUE(out.Has("Total Convert Records: 20"));

  // Append with SkipRows=5 and LoadRows=3 takes source ids 6, 7 and 8. That makes 20 + 3 = 23
  // rows, and each of ids 6 to 8 now appears twice.
  rows = RunFile("a.uld", TableToTable("1|2|3", "id|customer|created", 0,
                                       "LoadRowsType=Part\r\nLoadRows=3\r\nSkipRows=5\r\n"));
  ASSERT_EQ(rows.size(), 23u);
  // The whole result row is the single string "6": three ids appear twice, giving six rows.
  EXPECT_EQ(Db(dstPath).Rows("select count(*) from ORDERS where ID between 6 and 8"), (std::vector<std::string>{"6"}));
}

// Sessions built in one process on different databases each read and
// write their own, even when they are opened before either runs and run in
// the other order.
TEST_F(Run, SessionsOnDifferentSidesEachUseTheirOwn) {
  // A second pair of files with different data, so any mix-up between the two sessions would show
  // in the row counts.
  const std::string otherSrc = dir.File("other.db"), otherDst = dir.File("other_target.db");
  Db(otherSrc).Exec("create table orders(id integer, customer text, created text)");
  Db(otherSrc).Exec("insert into orders values(500, 'x', '2025-02-01'), (501, 'y', '2025-02-02')");
  Db(otherDst).Exec("create table ORDERS(ID integer, CUSTOMER text, CREATED text)");
  // The second sides get their own factories and connections; only the session file is shared.
  TDBObjectFactory source2(SqliteKind()), target2(SqliteKind());
  TDBConvertObjectFactory sourceConvert2, targetConvert2;
  Connect(source2, otherSrc);
  Connect(target2, otherDst);
  sourceConvert2.SetConnection(source2.GetConnection());
  targetConvert2.SetConnection(target2.GetConnection());
  const TSessionSides otherSides{&source2, &sourceConvert2, &target2, &targetConvert2};

  const std::string file = dir.File("both.uld");
  test::WriteFileBytes(file, TableToTable("1|2|3", "id|customer|created", 1, "LoadRowsType=All\r\n"));
  // Both sessions are opened from one file before either runs, so anything cached while loading
  // would have to be kept apart per session.
  auto first = test::Factory().OpenSession(file, sides);
  auto second = test::Factory().OpenSession(file, otherSides);
  // Each session sampled its own source while loading.
  EXPECT_EQ(first->SourceSetOptions->ItemOptions().SampleRows.size(), 10u);
  EXPECT_EQ(second->SourceSetOptions->ItemOptions().SampleRows.size(), 2u);
  // The sessions run in the reverse of their opening order, to show that the last-opened sides do
  // not leak into the first session.
  for (TConvertSession* session : {second.get(), first.get()}) {
    TConvertSessionExecutor exec;
    exec.SetSession(session);
    exec.SetOutputerAndBind(&out);
    EXPECT_TRUE(exec.Execute()) << ::testing::PrintToString(out.lines);
  }
  // The other target received only the other source's two ids, and the fixture target only its own
  // 20.
  EXPECT_EQ(Db(otherDst).Rows("select ID from ORDERS order by ID"), (std::vector<std::string>{"500", "501"}));
  const auto rows = Db(dstPath).Rows("select ID, CUSTOMER, CREATED from ORDERS order by ID");
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows.front(), "1|c1|2024-01-01");
  EXPECT_EQ(rows.back(), "20|c20|2024-01-20");
}

TEST_F(Run, WindowRunDumpsTheSessionAndWritesTheLogFile) {
  const std::string file = dir.File("w.uld");
  test::WriteFileBytes(file, TableToTable("1|2|3", "id|customer|created", 1, "LoadRowsType=All\r\n"));
  // The window run writes the session to recent.uld in the application data folder; the
  // command-line run does not.
  const std::string recent = GetAppDataDir(kProductName) + "recent.uld";
  // The command-line run goes first, so the file's existence after each pass tells the two modes
  // apart.
  for (TRunMode mode : {TRunMode::CommandLine, TRunMode::Window}) {
    auto session = test::Factory().OpenSession(file, sides);
    // Both passes log to the same run.log path, so the checks below read the log of the Window
    // pass.
    TLogConvertOutputer log(dir.File("run.log"));
    TConvertSessionExecutor exec(mode);
    exec.SetSession(session.get());
    exec.SetOutputerAndBind(&log);
    EXPECT_TRUE(exec.Execute());
    EXPECT_EQ(test::FileExists(recent), mode == TRunMode::Window);
  }
  // The dumped session keeps the session file's CRLF line format and its source table.
  EXPECT_NE(test::ReadFileBytes(recent).find("SourceTable=orders\r\n"), std::string::npos);
  const std::string text = test::ReadFileBytes(dir.File("run.log"));
  EXPECT_NE(text.find("] Start Convert\r\n["), std::string::npos) << text;
  // Only the leading digit of the elapsed time is fixed; the remaining digits depend on timing.
  EXPECT_NE(text.find("] 20 records    Elapsed: 00:00:0"), std::string::npos) << text;
  EXPECT_NE(text.find("] Total Convert Records: 20\r\n["), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("] End Convert\r\n")) << text;
}

// Loading a session whose DestTable does not exist in the target still fills its options and does
// not mark the session as changed.
TEST_F(Run, SessionWithAMissingTargetLoadsAndIsUnchanged) {
  const std::string file = dir.File("new.uld");
  std::string text = TableToTable("1|2|3", "id|customer|created", 1, "LoadRowsType=All\r\n");
  // Replaces the 16 characters of "DestTable=ORDERS" so the session names a table the target
  // lacks.
  text.replace(text.find("DestTable=ORDERS"), 16, "DestTable=NEWTAB");
  test::WriteFileBytes(file, text);
  auto session = test::Factory().OpenSession(file, sides);
  auto& dest = dynamic_cast<TTableDestOptions&>(session->DestSetOptions->ItemOptions());
  // The field names come from DestFields in the file, while the list of the target table's own
  // fields stays empty because that table is missing.
  EXPECT_EQ(dest.FieldNames, (std::vector<std::string>{"ID", "CUSTOMER", "CREATED"}));
  EXPECT_TRUE(dest.AllFieldNames.empty());
  auto& src = dynamic_cast<TTableSourceOptions&>(session->SourceSetOptions->ItemOptions());
  EXPECT_EQ(src.AllColumnNames, (std::vector<std::string>{"id", "customer", "created"}));
  // The source side still read its columns and a 10-row sample from orders.
  EXPECT_EQ(src.SampleRows.size(), 10u);
  EXPECT_FALSE(session->IsChanged());
}

// For each numeric LoadType, the target is rebuilt with rows 1 to 3 (customers old1 to old3), then
// the first two source rows are loaded. The expected rows show the result: 0 appends after the old
// rows; 1 leaves only the new rows; 2 and 3, keyed on ID, overwrite ids 1 and 2 and keep 3.
TEST_F(Run, LoadTypes) {
  struct Case {
    int loadType;
    std::vector<std::string> rows;
  } cases[] = {
      {0, {"1|old1|", "2|old2|", "3|old3|", "1|c1|2024-01-01", "2|c2|2024-01-02"}},
      {1, {"1|c1|2024-01-01", "2|c2|2024-01-02"}},
      {2, {"1|c1|2024-01-01", "2|c2|2024-01-02", "3|old3|"}},
      {3, {"1|c1|2024-01-01", "2|c2|2024-01-02", "3|old3|"}},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE adds the load type to any failure message inside the loop.
    SCOPED_TRACE(c.loadType);
    Db dst(dstPath);
    dst.Exec("drop table ORDERS");
    // ID is a primary key except for the append case, which needs room for the duplicate ids 1 and
    // 2 that it produces.
    dst.Exec(std::string("create table ORDERS(ID integer") + (c.loadType == 0 ? "" : " primary key") +
             ", CUSTOMER text, CREATED text)");
    dst.Exec("insert into ORDERS values(1, 'old1', ''), (2, 'old2', ''), (3, 'old3', '')");
    std::string text = TableToTable("1|2|3", "id|customer|created", c.loadType,
                                    "LoadRowsType=Part\r\nLoadRows=2\r\nSkipRows=0\r\n");
    // An insert of length 0 puts "\r\nUpdateKey=ID" just before the SaveToSqlFile line, so only
    // the keyed load types get a key.
    if (c.loadType >= 2) text.replace(text.find("\r\nSaveToSqlFile"), 0, "\r\nUpdateKey=ID");
    // out is shared by the fixture, so earlier cases' lines are cleared before each run.
    out.lines.clear();
    auto rows = RunFile("lt" + std::to_string(c.loadType) + ".uld", text);
    // With duplicate ids, ordering by ID would not fix the order between old and new rows; rowid
    // keeps the order of insertion instead.
    if (c.loadType == 0) rows = Db(dstPath).Rows("select ID, CUSTOMER, CREATED from ORDERS order by rowid");
    EXPECT_EQ(rows, c.rows) << ::testing::PrintToString(out.lines);
  }
}

// A check constraint rejects ids divisible by 5, so source ids 5, 10 and 15 fail. ErrorsToAllow=2
// stops the run at the third failure, id 15, which leaves ids 1 to 14 minus 5 and 10: 12 rows.
TEST_F(Run, ErrorLimitAndBadRecordsFile) {
  Db dst(dstPath);
  dst.Exec("drop table ORDERS");
  dst.Exec("create table ORDERS(ID integer check (ID % 5 <> 0), CUSTOMER text, CREATED text)");
  std::string text = TableToTable("1|2|3", "id|customer|created", 0, "LoadRowsType=All\r\n");
  // Replaces the 16 characters of "ErrorsToAllow=50" with a limit of 2.
  text.replace(text.find("ErrorsToAllow=50"), 16, "ErrorsToAllow=2");
  auto rows = RunFile("e.uld", text);
  // The target was recreated without the -1 row, so the 12 rows are all from the source.
  EXPECT_EQ(rows.size(), 12u) << ::testing::PrintToString(out.lines);
  EXPECT_EQ(totalRecords, 12);
  EXPECT_TRUE(out.Has("Maxinum error count (2) exceeded. "));
  // The rejected rows go to a CSV named after the source table, in the product's documents folder.
  const std::string bad = GetProductDocumentsFolder() + "/orders_bad.csv";
  EXPECT_TRUE(out.Has("On record index 16, Please see the Bad File: " + bad + ".")) << ::testing::PrintToString(out.lines);
  const std::string content = test::ReadFileBytes(bad);
  // The bad file must begin with those three bytes.
  EXPECT_EQ(content.rfind("\xEF\xBB\xBF", 0), 0u);
  // Id 15, the failure that exceeded the limit, is written with every field quoted. Id 14 was
  // accepted, so it is absent.
  EXPECT_NE(content.find("\"15\",\"c15\",\"2024-01-15\""), std::string::npos) << content;
  EXPECT_EQ(content.find("\"14\""), std::string::npos);
  bool countLine = false;
  for (const auto& l : out.lines)
    countLine = countLine || (l.rfind("12 records    Elapsed: 00:00:", 0) == 0 && l.ends_with(".  3 rows can not convert."));
  EXPECT_TRUE(countLine) << ::testing::PrintToString(out.lines);
}

// Stands in for the execute page's text view by keeping what it is told to show; Clear empties it,
// as a fresh page run would.
class MemoLines : public TOutputLinesView {
 public:
  void Clear() override { lines.clear(); }
  void AddLine(const std::string& t) override { lines.push_back(t); }
  std::vector<std::string> lines;
};

// The page controller runs a table set of jan and orders, appending into ORDERS, and writes both
// the page lines and the log file named in the session.
TEST_F(Run, ExecutePageRunWritesThePageAndTheLogFile) {
  const std::string file = dir.File("page.uls");
  const std::string log = dir.File("page.log");
  test::WriteFileBytes(file,
                       "[Load]\r\nConvertType=TableSetToTable\r\nSourceType=TableSet\r\nDestType=Table\r\n"
                       "SelectedItems=jan,orders\r\nDestTable=ORDERS\r\nLoadType=0\r\n"
                       "DestFields=ID;INTEGER;;|CUSTOMER;TEXT;;|CREATED;TEXT;;\r\nLoadRowsType=All\r\n"
                       "ErrorsToAllow=50\r\nLogFile=" + log + "\r\n");
  auto session = test::Factory().OpenSession(file, sides);
  TNItemConvertSessionExecuteController controller;
  MemoLines memo;
  // The controller's outputer writes its lines to memo; the null argument leaves it without the
  // first target Setup takes.
  controller.Outputer.Setup(nullptr, &memo);
  auto batch = std::make_unique<TProgressBatchOutputer>();
  TProgressBatchOutputer* bar = batch.get();
  // The progress batch outputer counts finished items. "tables" is the word used in its summary,
  // as in "Failed (partly) 0 tables".
  bar->Setup(nullptr, "tables");
  // The controller takes ownership of the batch outputer; bar keeps a raw pointer to read its
  // counters after the run.
  controller.SetBatchOutputer(std::move(batch));
  controller.SetSession(session.get());
  EXPECT_TRUE(controller.Execute());
  ASSERT_FALSE(memo.lines.empty());
  EXPECT_EQ(memo.lines.front(), "Converting...");
  EXPECT_EQ(memo.lines.back(), "Failed (partly) 0 tables");
  // Two items finished, and the batch bar advanced by one per item.
  EXPECT_EQ(bar->DoneCount, 2);
  EXPECT_EQ(bar->Monitor.BarPosition, 2);
  // The record-level bar ends at 20, one position for each record of orders.
  EXPECT_EQ(controller.Outputer.Monitor.BarPosition, 20);
  const std::string text = test::ReadFileBytes(log);
  EXPECT_NE(text.find("] Converting...\r\n"), std::string::npos);
  EXPECT_NE(text.find("] 20 records,    Elapsed: "), std::string::npos) << text;
  EXPECT_NE(text.find(".    From Table: orders,    To Table: [ORDERS].    \r\n"), std::string::npos) << text;
  // 1 old row + 1 jan row + 20 orders rows = 22, since LoadType=0 appends.
  EXPECT_EQ(Db(dstPath).Rows("select count(*) from ORDERS"), (std::vector<std::string>{"22"}));
}

TEST_F(Run, SqlFileDestinationWritesAScriptAndLeavesTheDatabase) {
  const std::string script = dir.File("out.sql");
  std::string text = TableToTable("1|2|3", "id|customer|created", 0, "LoadRowsType=Part\r\nLoadRows=2\r\nSkipRows=0\r\n");
  // Replaces the 14 characters of the empty "SaveToSqlFile=" with a script path, so the rows go to
  // a file instead of the target.
  text.replace(text.find("SaveToSqlFile="), 14, "SaveToSqlFile=" + script);
  // Replaces the 17 characters of "SqlToSqlEncoding=" to give the script an encoding.
  text.replace(text.find("SqlToSqlEncoding="), 17, "SqlToSqlEncoding=UTF-8");
  auto rows = RunFile("script.uld", text);
  // The target keeps only its -1 row because the statements were written to the script, not
  // executed.
  EXPECT_EQ(rows, (std::vector<std::string>{"-1|old|"})) << ::testing::PrintToString(out.lines);
  const std::string sql = test::ReadFileBytes(script);
  EXPECT_NE(sql.find("c1"), std::string::npos) << sql;
  EXPECT_NE(sql.find("c2"), std::string::npos) << sql;
  // LoadRows=2 takes only the first two source rows, so c3 must not appear.
  EXPECT_EQ(sql.find("c3"), std::string::npos) << sql;
}

// Skipping all 20 rows of a 20-row source is reported as an error for the item. The target keeps
// its one old row because the append wrote nothing.
TEST_F(Run, SkipPastTheEndFailsTheItem) {
  auto rows = RunFile("s.uld", TableToTable("1|2|3", "id|customer|created", 0,
                                            "LoadRowsType=Part\r\nLoadRows=3\r\nSkipRows=20\r\n"));
  EXPECT_TRUE(out.Has("Error: Skip rows (20) >= Total rows (20)"));
  EXPECT_EQ(rows.size(), 1u);
}

TEST_F(Run, VanishedSourceColumnFailsInsteadOfShiftingValues) {
  // Position 4 is past orders' three columns and "gone" matches none of them. The item must fail
  // by name instead of reading other columns in their place.
  auto rows = RunFile("v.uld", TableToTable("1|2|4", "id|customer|gone", 1, "LoadRowsType=All\r\n"));
  EXPECT_TRUE(out.Has("Source column \"gone\" no longer exists in the source.")) << ::testing::PrintToString(out.lines);
  // Replace has not emptied the target, so the failure happens before any write.
  EXPECT_EQ(rows, (std::vector<std::string>{"-1|old|"}));  // untouched
}

// The Sql value holds {<br>} between its parts, which the test name treats as a query across
// several lines. It adds 1000 to the ids and upper-cases the customers, so the rows show they came
// from the query.
TEST_F(Run, QueryToTableWithMultiLineQuery) {
  const std::string text =
      "[Load]\r\nConvertType=QueryToTable\r\nSourceType=Query\r\nDestType=Table\r\n"
      "Columns=\r\nSelectedColumnNames=\r\nMapColumns=0\r\n"
      "Sql=select id + 1000, upper(customer), created{<br>}from orders{<br>}where id <= 2;\r\n"
      "DestTable=ORDERS\r\nLoadType=0\r\nDestFields=ID;INTEGER;;|CUSTOMER;TEXT;;|CREATED;TEXT;;\r\n"
      "LoadRowsType=All\r\nErrorsToAllow=50\r\n";
  auto rows = RunFile("q.ulq", text);
  // Append keeps the -1 row, and the query's where clause limits the new rows to ids 1 and 2.
  EXPECT_EQ(rows, (std::vector<std::string>{"-1|old|", "1001|C1|2024-01-01", "1002|C2|2024-01-02"}))
      << ::testing::PrintToString(out.lines);
}

// A table set loaded into one table with LoadType=1 (replace). The -1 row is gone and both tables'
// rows remain (20 + 1 = 21), so the target was not emptied again between tables.
TEST_F(Run, TableSetToTableAppendsEveryTableThroughOneWriter) {
  const std::string text =
      "[Load]\r\nConvertType=TableSetToTable\r\nSourceType=TableSet\r\nDestType=Table\r\n"
      "SourceSchema=\r\nShowViews=0\r\nSelectedItems=jan,orders\r\nColumns=\r\nSelectedColumnNames=\r\nMapColumns=0\r\n"
      "DestTable=ORDERS\r\nLoadType=1\r\nDestFields=ID;INTEGER;;|CUSTOMER;TEXT;;|CREATED;TEXT;;\r\n"
      "LoadRowsType=All\r\nErrorsToAllow=50\r\n";
  auto rows = RunFile("m.uls", text);
  EXPECT_EQ(rows.size(), 21u) << ::testing::PrintToString(out.lines);
  EXPECT_EQ(rows.back(), "100|j|2024-01-31");
  EXPECT_TRUE(out.Has("Succeeded 2 tables"));
}

// A target that is not logged on: the set's tables are made by the script,
// one after the other in one file, and the target database is not touched.
// Running the same session again writes the same script, not a longer one.
TEST_F(Run, TableSetIntoAScriptWithoutTargetLogonMakesItsTables) {
  // The target is only scripted, not written, so create statements for tables to be made go into
  // the script.
  sides.TargetScriptOnly = true;
  const std::string script = dir.File("set.sql");
  const std::string text =
      "[Load]\r\nConvertType=TableSetToTableSet\r\nSourceType=TableSet\r\nDestType=TableSet\r\n"
      "SourceSchema=\r\nShowViews=0\r\nSelectedItems=orders,jan\r\nDestSchema=\r\nLoadType=Append\r\n"
      "TableMaps=-1;orders;ORDERS|-1;jan;To Be Created\r\nSaveToSqlFile=" + script +
      "\r\nLoadRowsType=All\r\nErrorsToAllow=50\r\n";
  test::WriteFileBytes(dir.File("set.ula"), text);
  auto session = test::Factory().OpenSession(dir.File("set.ula"), sides);
  std::string first;
  // Two runs of the same loaded session must produce the same script bytes, so the second run
  // replaces the file instead of adding to it.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    TConvertSessionExecutor exec;
    exec.SetSession(session.get());
    exec.SetOutputerAndBind(&out);
    EXPECT_TRUE(exec.Execute()) << ::testing::PrintToString(out.lines);
    const std::string written = test::ReadFileBytes(script);
    if (run == 0) first = written;
    EXPECT_EQ(written, first);
  }
  // Each table as the source made it, under the target's name.
  EXPECT_NE(first.find("CREATE TABLE [ORDERS](id integer"), std::string::npos) << first;
  // Within the script, each table is created before its inserts, and all of orders comes before
  // jan.
  EXPECT_LT(first.find("CREATE TABLE [ORDERS]"), first.find("insert into [ORDERS]")) << first;
  EXPECT_LT(first.find("insert into [ORDERS]"), first.find("CREATE TABLE [jan]")) << first;
  // The jan insert has the exact layout that the script writer uses for column lists and values.
  EXPECT_LT(first.find("CREATE TABLE [jan]"), first.find("insert into [jan] ([id],[customer],[created]) \r\n"
                                                           "  values (100,'j','2024-01-31') ;\r\n"))
      << first;
  // The target still holds what it held.
  EXPECT_EQ(Db(dstPath).Rows("select ID, CUSTOMER from ORDERS"), (std::vector<std::string>{"-1|old"}));
  // No jan table was made in the target file, showing the script was never executed there.
  EXPECT_EQ(Db(dstPath).Rows("select count(*) from sqlite_master where name = 'jan'"), (std::vector<std::string>{"0"}));
}

// Table set to table set: orders goes into the existing ORDERS with customer unmapped, and jan
// into a table the run creates.
TEST_F(Run, TableSetToTableSetIntoExistingAndCreatedTables) {
  const std::string text =
      "[Load]\r\nConvertType=TableSetToTableSet\r\nSourceType=TableSet\r\nDestType=TableSet\r\n"
      "SourceSchema=\r\nShowViews=0\r\nSelectedItems=orders,jan\r\n"
      "DestSchema=\r\nLoadType=Append\r\n"
      "TableMaps=-1;orders;ORDERS|-1;jan;To Be Created\r\n"
      "FieldsMaps=\"orders=-1;id;ID;;0|0;customer;;;0|-1;created;CREATED;;0\"\r\n"
      "LoadRowsType=All\r\nErrorsToAllow=50\r\n";
  auto rows = RunFile("n.ula", text);
  ASSERT_EQ(rows.size(), 21u) << ::testing::PrintToString(out.lines);
  // rows[0] is the kept -1 row (Append), so rows[1] is source id 1 with a null customer.
  EXPECT_EQ(rows[1], "1|<null>|2024-01-01");  // customer not mapped
  EXPECT_EQ(Db(dstPath).Rows("select * from jan"), (std::vector<std::string>{"100|j|2024-01-31"}))
      << ::testing::PrintToString(out.lines);
  EXPECT_TRUE(out.Has("Succeeded 2 tables"));
  // 20 orders rows + 1 jan row = 21 records.
  EXPECT_EQ(totalRecords, 21);
}

TEST_F(Run, TableSetToTableSetImportTypesAndIndexesOfCreatedTables) {
  // The index on the source jan must be carried over to the jan that the run creates.
  Db(srcPath).Exec("create index jan_customer on jan(customer)");
  struct Case {
    const char* loadType;
    const char* orders;            // count, min and max ID of ORDERS afterwards
    std::vector<std::string> jan;  // the created target jan afterwards
    int64_t total;
  } cases[] = {
      {"Append", "21|-1|20", {"100|j|2024-01-31"}, 21},
      {"Replace", "20|1|20", {"100|j|2024-01-31"}, 21},
      {"Struct Only", "1|-1|-1", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loadType);
    {
      // The block closes this connection before the run. Each case starts with no jan in the
      // target and only the -1 row in ORDERS.
      Db dst(dstPath);
      dst.Exec("drop table if exists jan");
      dst.Exec("delete from ORDERS");
      dst.Exec("insert into ORDERS values(-1, 'old', '')");
    }
    out.lines.clear();
    const std::string text =
        "[Load]\r\nConvertType=TableSetToTableSet\r\nSourceType=TableSet\r\nDestType=TableSet\r\n"
        "SourceSchema=\r\nShowViews=0\r\nSelectedItems=orders,jan\r\nDestSchema=\r\nLoadType=" +
        std::string(c.loadType) +
        "\r\nTableMaps=-1;orders;ORDERS|-1;jan;To Be Created\r\n"
        "FieldsMaps=\"orders=-1;id;ID;;0|-1;customer;CUSTOMER;;0|-1;created;CREATED;;0\"\r\n"
        "LoadRowsType=All\r\nErrorsToAllow=50\r\n";
    RunFile("types.ula", text);
    Db dst(dstPath);
    EXPECT_EQ(dst.Rows("select count(*), min(ID), max(ID) from ORDERS"), (std::vector<std::string>{c.orders}))
        << ::testing::PrintToString(out.lines);
    // Struct Only creates jan but leaves it empty, so no rows are expected.
    EXPECT_EQ(dst.Rows("select * from jan"), c.jan) << ::testing::PrintToString(out.lines);
    // Every load type, including Struct Only, builds the one index copied from the source.
    EXPECT_EQ(dst.Rows("select count(*) from sqlite_master where type = 'index' and tbl_name = 'jan'"),
              (std::vector<std::string>{"1"}));
    EXPECT_EQ(totalRecords, c.total);
    EXPECT_TRUE(out.Has("Succeeded 2 tables")) << ::testing::PrintToString(out.lines);
  }
}

// The options describe themselves for the run log: the item, the value
// kinds of the selected fields and the database types of the table.
TEST_F(Run, OptionsDescriptionsListFieldKindsAndDatabaseTypes) {
  const std::string file = dir.File("d.uld");
  // Only positions 1 and 3 (id and created) are selected, so the field lists skip customer while
  // the DB type lists still show every column.
  test::WriteFileBytes(file, TableToTable("1|3", "id|created", 1, "LoadRowsType=All\r\n"));
  auto session = test::Factory().OpenSession(file, sides);
  auto& src = dynamic_cast<TTableSourceOptions&>(session->SourceSetOptions->ItemOptions());
  auto& dst = dynamic_cast<TTableDestOptions&>(session->DestSetOptions->ItemOptions());
  // The descriptions print DBDescription as given, so fixed names keep the expected text
  // independent of the temp paths.
  src.DBDescription = "shop.db";
  dst.DBDescription = "target.db";
  // The destination fields are reset to ID and CREATED with empty types, and Refresh then fills
  // them from the target.
  dst.ClearFields();
  dst.AddField("ID", "", "");
  dst.AddField("CREATED", "", "");
  // PrepareConvert reads the source's field kinds; without it the data type list would be empty.
  src.PrepareConvert();
  dst.Refresh();
  std::string text;
  // text is passed in again for each description; the equality checks show that each call replaces
  // its content.
  src.GetDescription(text);
  // The source describes both the kinds of the selected fields and the database types of all three
  // columns. Text columns appear as ftMemo.
  EXPECT_EQ(text, Crlf({"DataConvertModel class TTableSourceOptions", "Source:DB: shop.db, Table: orders",
                        "Source Field Data Type:", "id=ftInteger", "created=ftMemo", "", "Source Field DB Type:",
                        "id=integer", "customer=text", "created=text"}));
  dst.GetDescription(text);
  EXPECT_EQ(text, Crlf({"DataConvertModel class TTableDestOptions", "Dest Field Data Type:", "ID=ftInteger",
                        "CREATED=ftMemo", "", "Dest All Field DB Type:", "ID=integer", "CUSTOMER=text", "CREATED=text"}));

  const std::string qfile = dir.File("d.ulq");
  // A query source has no table, so its description shows the SQL and only the two selected
  // columns.
  test::WriteFileBytes(qfile, "[Load]\r\nConvertType=QueryToTable\r\nSourceType=Query\r\nDestType=Table\r\n"
                              "Sql=select id, customer from orders\r\nDestTable=ORDERS\r\n");
  auto query = test::Factory().OpenSession(qfile, sides);
  auto& q = dynamic_cast<TQuerySourceOptions&>(query->SourceSetOptions->ItemOptions());
  q.PrepareConvert();
  q.GetDescription(text);
  EXPECT_EQ(text, Crlf({"DataConvertModel class TQuerySourceOptions", "Source:select id, customer from orders",
                        "Source Field Data Type:", "id=ftInteger", "customer=ftMemo"}));

  // Before anything was read the lists are empty, the headings stay.
  auto fresh = test::NewSessionOf(kTableToTable, sides);
  fresh->DestSetOptions->ItemOptions().GetDescription(text);
  EXPECT_EQ(text, "DataConvertModel class TTableDestOptions\r\nDest Field Data Type:\r\n\r\nDest All Field DB Type:\r\n");
}

// ---------------------------------------------------------------- Stop and many-to-one writer life

class RecordingBatch : public TBatchOutputer {
 public:
  void SetSourceName(const std::string& t) override { sources.push_back(t); }
  void SetStatus(const std::string& t) override { statuses.push_back(t); }
  void SetRecordCount(int64_t n) override { counts.push_back(n); }
  void SetDestName(const std::string&) override {}
  void Begin() override {}
  void SetItemTotal(int64_t) override {}
  void End(int64_t) override {}
  void Message(const std::string&) override {}
  std::vector<std::string> sources, statuses;
  std::vector<int64_t> counts;
};

// The text of every line of a run log, after its "[time] " stamp.
std::vector<std::string> LogTexts(const std::string& path) {
  std::vector<std::string> out;
  const std::string text = test::ReadFileBytes(path);
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find("\r\n", p);
    if (e == std::string::npos) e = text.size();
    const std::string line = text.substr(p, e - p);
    const size_t stamp = line.rfind("] ", 30);
    out.push_back(line.rfind('[', 0) == 0 && stamp != std::string::npos ? line.substr(stamp + 2) : line);
    // Skips the CRLF. After a last line with no CRLF, p passes the end and the loop stops.
    p = e + 2;
  }
  return out;
}

// Gives lines.size() when the line is missing, so an index comparison against size tells found
// from not found.
size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

// Matches part anywhere in a line, unlike LinesOutputer::Has, which needs the whole line.
bool AnyContains(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// The record loop's pump runs after every record: these sessions copy row by
// row (a table of another SQLite file is otherwise copied inside SQLite,
// where the pump runs between blocks).
void CopyRowByRow(TAppConfig& targetConfig) {
  targetConfig.SetValue(pipemsg::kWriteMethodSection, pipemsg::kInEngineCopyKey, "0");
}

// The pump stops the executor at the 7th record. The rows taken so far must be committed, with the
// item reported as partly done.
TEST_F(Run, StopFromThePumpCommitsTheRowsWrittenSoFar) {
  CopyRowByRow(*targetConfig);
  const std::string file = dir.File("stop.uld");
  const std::string logPath = dir.File("stop.log");
  test::WriteFileBytes(file, TableToTable("1|2|3", "id|customer|created", 1, "LoadRowsType=All\r\n"));
  auto session = test::Factory().OpenSession(file, sides);
  TLogConvertOutputer log(logPath);
  RecordingBatch batch;
  TConvertSessionExecutor exec;
  exec.SetSession(session.get());
  exec.SetOutputerAndBind(&log);
  exec.SetBatchOutputer(&batch);
  int records = 0;
  // The callback runs once per record, as CopyRowByRow sets up, so records counts records; the 7th
  // call presses Stop.
  exec.SetProcessMessages([&] {
    if (++records == 7) exec.Stop();
  });
  EXPECT_TRUE(exec.Execute());

  // Replace emptied the table; the seven rows accepted before Stop are committed.
  std::vector<std::string> expected;
  // The padded date "2024-01-0" + i is right only for i up to 9; here i runs from 1 to 7.
  for (int i = 1; i <= 7; ++i)
    expected.push_back(std::to_string(i) + "|c" + std::to_string(i) + "|2024-01-0" + std::to_string(i));
  EXPECT_EQ(Db(dstPath).Rows("select ID, CUSTOMER, CREATED from ORDERS order by ID"), expected);
  EXPECT_EQ(records, 7);  // no record after the one that pressed Stop
  EXPECT_EQ(exec.TotalRecords, 7);
  EXPECT_EQ(exec.Converter.Status.Converted, 7);
  EXPECT_EQ(exec.Converter.Status.ErrorCount, 0);
  // Exactly one status was set, Partly, and the count of 7 was reported once.
  EXPECT_EQ(batch.statuses, (std::vector<std::string>{"Partly"}));
  EXPECT_EQ(batch.counts, (std::vector<int64_t>{7}));
  EXPECT_EQ(exec.PartlyItems.size(), 1u);
  // The writer is closed after a stop, so nothing stays open on the target.
  EXPECT_FALSE(session->GetConvertItem().WriterOpened);

  const auto lines = LogTexts(logPath);
  // Each missing line would give lines.size(). Checking end first makes the order comparisons
  // meaningful.
  const size_t start = IndexOf(lines, "Start Convert"), stopped = IndexOf(lines, "Stopped"),
               total = IndexOf(lines, "Total Convert Records: 7"), end = IndexOf(lines, "End Convert");
  ASSERT_LT(end, lines.size()) << ::testing::PrintToString(lines);
  EXPECT_LT(start, stopped);
  EXPECT_LT(stopped, total);
  // The record total comes right before "End Convert", which is the last line of the log.
  EXPECT_EQ(total + 1, end);
  EXPECT_EQ(end + 1, lines.size());  // a one-item session has no per-table summary
  bool countLine = false;
  for (const auto& l : lines) countLine = countLine || l.rfind("7 records    Elapsed: 00:00:", 0) == 0;
  EXPECT_TRUE(countLine) << ::testing::PrintToString(lines);
  // A one-item run prints no "Total 1 ..." table summary.
  EXPECT_FALSE(AnyContains(lines, "Total 1")) << ::testing::PrintToString(lines);
}

TEST_F(Run, StopOnTheExecutePageRetitlesTheApplication) {
  CopyRowByRow(*targetConfig);
  const std::string file = dir.File("page-stop.uld");
  test::WriteFileBytes(file, TableToTable("1|2|3", "id|customer|created", 1, "LoadRowsType=All\r\n"));
  auto session = test::Factory().OpenSession(file, sides);
  TConvertSessionExecuteController controller;
  MemoLines memo;
  controller.Outputer.Setup(nullptr, &memo);
  std::string title;
  // The controller reports the stopped state through this callback, which the test captures in
  // place of a window title.
  controller.SetApplicationTitle = [&](const std::string& t) { title = t; };
  controller.SetSession(session.get());
  int records = 0;
  // The pump hook sits on the controller's executor; the 3rd record stops the controller itself.
  controller.Executor.SetProcessMessages([&] {
    if (++records == 3) controller.Stop();
  });
  EXPECT_TRUE(controller.Execute());
  EXPECT_EQ(title, "QuernmillConvert Stop");
  EXPECT_NE(std::find(memo.lines.begin(), memo.lines.end(), "Stopped"), memo.lines.end())
      << ::testing::PrintToString(memo.lines);
  // Replace removed the -1 row, so the count is just the 3 committed rows.
  EXPECT_EQ(Db(dstPath).Rows("select count(*) from ORDERS"), (std::vector<std::string>{"3"}));
}

// The window's run of tables at once (the session's Jobs): the workers run
// while the window waits; a wait that failed leaves nothing behind that the
// next run of the same page would use.
TEST_F(Run, TablesAtOnceFromTheWindowRunAgainAfterAFailedWait) {
  const std::string file = dir.File("at-once.ula");
  test::WriteFileBytes(file,
                       "[Load]\r\nConvertType=TableSetToTableSet\r\nSourceType=TableSet\r\nDestType=TableSet\r\n"
                       "SourceSchema=\r\nShowViews=0\r\nSelectedItems=orders,jan\r\n"
                       "DestSchema=\r\nLoadType=Replace\r\n"
                       "TableMaps=-1;orders;ORDERS|-1;jan;To Be Created\r\n"
                       "LoadRowsType=All\r\nErrorsToAllow=50\r\nJobs=2\r\n");
  // Jobs=2 asks for the items to run at once, which sends control through WhileItemsRun instead of
  // the one-by-one loop.
  auto session = test::Factory().OpenSession(file, sides);
  ASSERT_EQ(session->MiscOptions->Jobs, 2);
  TConvertSessionExecuteController controller;
  MemoLines memo;
  controller.Outputer.Setup(nullptr, &memo);
  controller.SetSession(session.get());
  int waits = 0;
  std::set<std::string> seen;
  // The hook plays the window's wait loop: running() reports whether any worker is still busy. The
  // first call throws, which makes the first Execute fail. The second call polls until the workers
  // are done, noting each running item's name.
  controller.Executor.WhileItemsRun = [&](const std::function<bool()>& running) {
    ++waits;
    if (waits == 1) throw Exception("the window went away");
    while (running()) {
      // What the window shows meanwhile, read while the items run.
      for (const TRunningItem& item : controller.Executor.ItemsAtOnce().Running) seen.insert(item.Name);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Both items finished by the time running() returned false.
    EXPECT_EQ(controller.Executor.ItemsAtOnce().Done, 2);
  };
  // The thrown wait makes Execute return false.
  EXPECT_FALSE(controller.Execute());
  // waits is 1 only if the run went through the at-once path.
  ASSERT_EQ(waits, 1) << "the tables ran at once";
  // The same controller and session must run again after the failed wait, and this time succeed.
  EXPECT_TRUE(controller.Execute()) << ::testing::PrintToString(memo.lines);
  EXPECT_EQ(waits, 2);
  // Only the two selected tables may appear as running items.
  for (const std::string& name : seen) EXPECT_TRUE(name == "orders" || name == "jan") << name;
  const auto& results = controller.Executor.ItemResults;
  ASSERT_EQ(results.size(), 2u) << ::testing::PrintToString(memo.lines);
  // Each item result must be OK; on failure, its source and first error are printed.
  for (const TItemResult& r : results) EXPECT_EQ(r.Outcome, kItemOk) << r.Source << ": " << r.FirstError;
  // Replace emptied ORDERS, so only the 20 orders rows are there, and the created jan holds its
  // one row.
  EXPECT_EQ(Db(dstPath).Rows("select count(*) from ORDERS"), (std::vector<std::string>{"20"}));
  EXPECT_EQ(Db(dstPath).Rows("select count(*) from jan"), (std::vector<std::string>{"1"}));
  // Lines of the items carry their item.
  EXPECT_NE(std::find(memo.lines.begin(), memo.lines.end(), "[jan] From Table: jan"), memo.lines.end())
      << ::testing::PrintToString(memo.lines);
}

// Columns empty: every table converts its columns; otherwise the columns
// chosen by name in the file.
std::string TableSetToTable(const std::string& items, int loadType, const std::string& columns = "",
                            const std::string& names = "") {
  return "[Load]\r\nConvertType=TableSetToTable\r\nSourceType=TableSet\r\nDestType=Table\r\n"
         "SourceSchema=\r\nShowViews=0\r\nSelectedItems=" + items + "\r\nColumns=" + columns +
         "\r\nSelectedColumnNames=" + names + "\r\nMapColumns=" + (columns.empty() ? "0" : "1") +
         "\r\nDestTable=ORDERS\r\nLoadType=" + std::to_string(loadType) +
         "\r\nDestFields=ID;INTEGER;;|CUSTOMER;TEXT;;|CREATED;TEXT;;\r\n"
         "LoadRowsType=All\r\nErrorsToAllow=50\r\n";
}

// Replace into ORDERS from orders then jan. Stop at the 5th record commits ids 1 to 5 and jan
// never starts.
TEST_F(Run, StopInTheFirstOfManyTablesCommitsAndStartsNoFurtherTable) {
  const std::string file = dir.File("stop.uls");
  test::WriteFileBytes(file, TableSetToTable("orders,jan", 1));
  auto session = test::Factory().OpenSession(file, sides);
  RecordingBatch batch;
  TConvertSessionExecutor exec;
  exec.SetSession(session.get());
  exec.SetOutputerAndBind(&out);
  exec.SetBatchOutputer(&batch);
  int records = 0;
  exec.SetProcessMessages([&] {
    if (++records == 5) exec.Stop();
  });
  EXPECT_TRUE(exec.Execute());
  EXPECT_EQ(Db(dstPath).Rows("select ID from ORDERS order by ID"), (std::vector<std::string>{"1", "2", "3", "4", "5"}))
      << ::testing::PrintToString(out.lines);
  EXPECT_EQ(exec.TotalRecords, 5);
  EXPECT_EQ(batch.statuses, (std::vector<std::string>{"Partly"}));
  EXPECT_FALSE(session->GetConvertItem().WriterOpened);
  // The table summary follows "Total 2 tables" in a fixed order: converted, succeeded, failed.
  const size_t total = IndexOf(out.lines, "Total 2 tables");
  // Needs lines up to index total + 4, so the three summary lines and a line after them all exist.
  ASSERT_LT(total + 4, out.lines.size()) << ::testing::PrintToString(out.lines);
  EXPECT_EQ(out.lines[total + 1], "Converted 1 tables");
  EXPECT_EQ(out.lines[total + 2], "Succeeded 0 tables");
  EXPECT_EQ(out.lines[total + 3], "Failed (partly) 1 tables");
  // The last line names the table that ended partly: orders.
  EXPECT_TRUE(out.lines.back().ends_with("Table: orders")) << out.lines.back();
}

// Many tables into one target table: whichever table fails, the rows the
// other tables delivered are committed once, and no row goes through a
// writer that is not open.
TEST_F(Run, ManyToOneWriterSurvivesAFailingFirstMiddleOrLastTable) {
  // wide has one column too many for ORDERS, and short lacks created.
  Db src(srcPath);
  src.Exec("create table wide(id integer, customer text, created text, extra text)");
  src.Exec("insert into wide values(500, 'w', '2024-02-01', 'x')");
  src.Exec("create table short(id integer, customer text)");
  src.Exec("insert into short values(600, 's')");
  struct Case {
    const char* items;
    bool byName;             // the file chooses the columns id, customer, created
    const char* failedLine;  // the last line of the summary
    const char* message;     // printed for the failed table
  } cases[] = {
      {"missing,orders,jan", false, "Table: missing", "no such table: missing"},
      {"wide,orders,jan", false, "Table: wide", "ReadColumnCount: 4 > WriteColumnCount: 3"},
      {"orders,missing,jan", false, "Table: missing", "no such table: missing"},
      {"orders,jan,missing", false, "Table: missing", "no such table: missing"},
      {"short,orders,jan", true, "Table: short", "Source column \"created\" no longer exists in the source."},
      {"orders,jan,short", true, "Table: short", "Source column \"created\" no longer exists in the source."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    {
      Db dst(dstPath);
      dst.Exec("delete from ORDERS");
      dst.Exec("insert into ORDERS values(-1, 'old', '')");
    }
    out.lines.clear();
    const std::string file = dir.File("many.uls");
    // The same file path is rewritten for each case before a new session is opened from it.
    test::WriteFileBytes(file, c.byName ? TableSetToTable(c.items, 1, "1|2|3", "id|customer|created")
                                        : TableSetToTable(c.items, 1));
    auto session = test::Factory().OpenSession(file, sides);
    TConvertSessionExecutor exec;
    exec.SetSession(session.get());
    exec.SetOutputerAndBind(&out);
    EXPECT_TRUE(exec.Execute());
    // The shared writer must be closed after the run, whichever table failed.
    EXPECT_FALSE(session->GetConvertItem().WriterOpened);

    // Read through a second connection: only committed rows are seen.
    EXPECT_EQ(Db(dstPath).Rows("select count(*), min(ID), max(ID) from ORDERS"), (std::vector<std::string>{"21|1|100"}))
        << ::testing::PrintToString(out.lines);
    EXPECT_EQ(exec.TotalRecords, 21);
    EXPECT_TRUE(AnyContains(out.lines, c.message)) << ::testing::PrintToString(out.lines);
    // No row may be sent to the writer after it closed; the message for that case must be absent.
    EXPECT_FALSE(AnyContains(out.lines, pipemsg::kWriterNotOpen)) << ::testing::PrintToString(out.lines);
    EXPECT_TRUE(out.Has("Succeeded 2 tables")) << ::testing::PrintToString(out.lines);
    EXPECT_TRUE(out.Has("Failed (partly) 1 tables"));
    ASSERT_FALSE(out.lines.empty());
    EXPECT_TRUE(out.lines.back().ends_with(c.failedLine)) << out.lines.back();
  }
}

// ---------------------------------------------------------------- honest runs

std::string TableSetToTableSet(const std::string& loadType, const std::string& items, const std::string& maps,
                               const std::string& fieldsMaps = "") {
  // Builds a table-set-to-table-set session. loadType is a name such as Append, Replace or Struct
  // Only. maps gives the TableMaps entries; fieldsMaps, if empty, leaves the field maps blank.
  return "[Load]\r\nConvertType=TableSetToTableSet\r\nSourceType=TableSet\r\nDestType=TableSet\r\n"
         "SourceSchema=\r\nShowViews=0\r\nSelectedItems=" + items + "\r\nDestSchema=\r\nLoadType=" + loadType +
         "\r\nTableMaps=" + maps + "\r\nFieldsMaps=" + fieldsMaps + "\r\nLoadRowsType=All\r\nErrorsToAllow=50\r\n";
}

// A target the run must create and cannot: the item fails with the table's
// name and the database's reason, also for "Struct Only" (which used to
// report it made); the other items run.
TEST_F(Run, ATargetThatCannotBeCreatedFailsItsItem) {
  // A view named jan in the target makes creating the jan table fail.
  Db(dstPath).Exec("create view jan as select * from ORDERS");
  const std::string maps = "-1;jan;To Be Created|-1;orders;ORDERS";
  const std::string fields = "\"orders=-1;id;ID;;0|-1;customer;CUSTOMER;;0|-1;created;CREATED;;0\"";
  for (const char* loadType : {"Append", "Struct Only"}) {
    SCOPED_TRACE(loadType);
    out.lines.clear();
    // jan comes first in the list, so orders has to run after jan's failure.
    RunFile("view.ula", TableSetToTableSet(loadType, "jan,orders", maps, fields));
    // The failure names the table and passes on SQLite's own reason.
    EXPECT_TRUE(AnyContains(out.lines, "Create table failed: jan: view [jan] already exists"))
        << ::testing::PrintToString(out.lines);
    EXPECT_TRUE(out.Has("Convert Failed"));
    // orders still runs and succeeds, under both load types.
    EXPECT_TRUE(out.Has("Succeeded 1 tables")) << ::testing::PrintToString(out.lines);
    EXPECT_TRUE(out.Has("Failed (partly) 1 tables"));
  }
}

// An index of a created table that cannot be built fails its item; the
// rows stay committed and counted.
TEST_F(Run, AnIndexThatCannotBeBuiltFailsItsItem) {
  int calls = 0;
  // Runs after the session is loaded: it replaces the dest column options' index step with one
  // that counts its calls and throws.
  auto failingIndexes = [&](TConvertSession& session) {
    auto& map = dynamic_cast<TNToNItemMapOptions&>(*session.ItemMapOptions);
    dynamic_cast<TTableItemMapDestColumnOptions&>(map.DestColumn()).CreateIndexes = [&] {
      ++calls;
      throw Exception("Create index failed on table jan: boom");
    };
  };
  RunFile("ix.ula",
          TableSetToTableSet("Append", "jan,orders", "-1;jan;To Be Created|-1;orders;ORDERS",
                             "\"orders=-1;id;ID;;0|-1;customer;CUSTOMER;;0|-1;created;CREATED;;0\""),
          failingIndexes);
  // Only jan was created by the run; the existing ORDERS gets no index step.
  EXPECT_EQ(calls, 1) << "only the item that created its table builds indexes";
  EXPECT_TRUE(out.Has("Create index failed on table jan: boom")) << ::testing::PrintToString(out.lines);
  // The throw surfaces from the per-item step after conversion (item 0, jan), so jan's rows were
  // already written.
  EXPECT_TRUE(out.Has("ConvertSessionExecutor.Convert ConvertSession.AfterConvertOne(0) Exception"));
  EXPECT_EQ(Db(dstPath).Rows("select * from jan"), (std::vector<std::string>{"100|j|2024-01-31"}));
  // jan's 1 row plus orders' 20 still count, though jan's item failed.
  EXPECT_EQ(totalRecords, 21);
  EXPECT_TRUE(out.Has("Succeeded 1 tables")) << ::testing::PrintToString(out.lines);
  EXPECT_TRUE(out.Has("Failed (partly) 1 tables"));
}

// A table-to-table run into a table that is not there says so by name.
TEST_F(Run, AMissingTargetTableIsNamed) {
  std::string text = TableToTable("1|2|3", "id|customer|created", 0, "LoadRowsType=All\r\n");
  // Replaces the 16 characters of "DestTable=ORDERS" with a table the target lacks.
  text.replace(text.find("DestTable=ORDERS"), 16, "DestTable=NOPE");
  RunFile("nope.uld", text);
  // The empty first argument stands for the schema, which the session leaves blank.
  EXPECT_TRUE(out.Has(msg::TargetTableNotFound("", "NOPE"))) << ::testing::PrintToString(out.lines);
  EXPECT_TRUE(out.Has("Convert Failed"));
}

// Several sources into one target with "Replace": the target is emptied
// once, before the first of them; the later ones append.
TEST_F(Run, ReplaceEmptiesATargetSharedBySeveralSourcesOnce) {
  const std::string map = "-1;id;ID;;0|-1;customer;CUSTOMER;;0|-1;created;CREATED;;0";
  // Both orders and jan map to ORDERS with the same field map, so Replace must empty ORDERS only
  // once, before orders.
  const std::string text = TableSetToTableSet("Replace", "orders,jan", "-1;orders;ORDERS|-1;jan;ORDERS",
                                              "\"orders=" + map + "\",\"jan=" + map + "\"");
  // The same file is run twice. The second run empties ORDERS again, giving 21 rows, not 42.
  for (int run = 0; run < 2; ++run) {  // a second run of the same session empties it again
    SCOPED_TRACE(run);
    auto rows = RunFile("shared.ula", text);
    ASSERT_EQ(rows.size(), 21u) << ::testing::PrintToString(out.lines);
    EXPECT_EQ(rows.front(), "1|c1|2024-01-01");
    EXPECT_EQ(rows.back(), "100|j|2024-01-31");
  }
  // The first of them fails before writing: the next one still empties it.
  out.lines.clear();
  // The orders map names a source column nope that does not exist, so that item fails before
  // writing.
  const std::string broken = "-1;id;ID;;0|-1;nope;CUSTOMER;;0";
  auto rows = RunFile("broken.ula", TableSetToTableSet("Replace", "orders,jan", "-1;orders;ORDERS|-1;jan;ORDERS",
                                                       "\"orders=" + broken + "\",\"jan=" + map + "\""));
  EXPECT_TRUE(out.Has(msg::MissingSourceColumn("nope"))) << ::testing::PrintToString(out.lines);
  // jan, the next item, takes over the emptying: only its row is left, and -1 is gone.
  EXPECT_EQ(rows, (std::vector<std::string>{"100|j|2024-01-31"}));
}

// Many-to-one into a target whose final commit fails (a deferred foreign
// key): no row was committed, so none counts, no part succeeded, the
// failing part has its failure block and the target is left unlocked.
TEST_F(Run, ManyToOneFinalCommitFailureCountsNothingUncommitted) {
  {
    // The block closes this connection before the run. PARENT holds ids 1 to 20, and ORDERS checks
    // its ids against them only at commit.
    Db dst(dstPath);
    dst.Exec("drop table ORDERS");
    dst.Exec("create table PARENT(ID integer primary key)");
    dst.Exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 20) insert into PARENT select i from n");
    dst.Exec("create table ORDERS(ID integer references PARENT(ID) deferrable initially deferred, CUSTOMER text, "
             "CREATED text)");
  }
  TUniQuery pragma(target.GetConnection());
  pragma.SetSQL("PRAGMA foreign_keys = ON");
  pragma.Execute();
  // LoadType=0 appends. orders' ids 1 to 20 have parents, but jan's 100 does not, so the final
  // commit fails.
  RunFile("fk.uls", TableSetToTable("orders,jan", 0));  // jan's 100 has no parent
  // The rows were never committed, so the record total is 0.
  EXPECT_EQ(totalRecords, 0) << ::testing::PrintToString(out.lines);
  EXPECT_TRUE(out.Has("Total Convert Records: 0"));
  EXPECT_TRUE(out.Has(msg::ConvertExceptionAt("GridDataConverter.EndConvert"))) << ::testing::PrintToString(out.lines);
  EXPECT_TRUE(AnyContains(out.lines, "FOREIGN KEY constraint failed"));
  // The failure block for the failing part counts the 20 rows it had delivered.
  EXPECT_TRUE(AnyContains(out.lines, "20 rows of ")) << ::testing::PrintToString(out.lines);
  EXPECT_TRUE(out.Has("Succeeded 0 tables"));
  EXPECT_TRUE(out.Has("Failed (partly) 2 tables"));
  Db dst(dstPath);
  EXPECT_EQ(dst.Rows("select count(*) from ORDERS"), (std::vector<std::string>{"0"}));
  // The insert succeeds only if the failed transaction no longer holds the target's write lock.
  EXPECT_NO_THROW(dst.Exec("insert into PARENT values (500)")) << "the failed transaction was rolled back";
}

// A column list stored as positions only: positions that still name
// columns are read as those columns; one past the columns fails the item by
// position instead of moving values into other fields.
TEST_F(Run, StoredPositionsWithoutNames) {
  // Names are empty, so positions 1, 2 and 3 are read as the source's first three columns in
  // order.
  auto rows = RunFile("pos.uld", TableToTable("1|2|3", "", 1, "LoadRowsType=All\r\n"));
  EXPECT_EQ(rows.size(), 20u) << ::testing::PrintToString(out.lines);
  EXPECT_EQ(rows.front(), "1|c1|2024-01-01");

  // narrow has two columns, so position 3 points past its end.
  Db(srcPath).Exec("create table narrow(id integer, created text); insert into narrow values(7, '2024-03-01')");
  std::string text = TableToTable("1|3", "", 1, "LoadRowsType=All\r\n");
  text.replace(text.find("SourceTable=orders"), 18, "SourceTable=narrow");
  // DestFields is cut to ID and CREATED to match the two selected positions.
  text.replace(text.find("DestFields="), std::string("DestFields=ID;INTEGER;;|CUSTOMER;TEXT;;|CREATED;TEXT;;").size(),
               "DestFields=ID;INTEGER;;|CREATED;TEXT;;");
  out.lines.clear();
  rows = RunFile("narrow.uld", text);
  // The message gives both the stored position and how many columns the source has.
  EXPECT_TRUE(AnyContains(out.lines, "Source column position 3 no longer exists in the source, which has 2 columns"))
      << ::testing::PrintToString(out.lines);
  // The failing run was a Replace, yet the 20 rows from the first run remain, so the target was
  // never emptied.
  EXPECT_EQ(rows.size(), 20u) << "the target is untouched";
}

// Names that need quoting: a column "[br]", a table "[x]" and a generated
// column are copied as they are into tables the run creates.
TEST_F(Run, NamesWithBracketsAndGeneratedColumns) {
  Db src(srcPath);
  // The source table has a bracketed name, a column with brackets and a virtual generated column
  // that doubles it.
  src.Exec("create table \"[x]\"(\"[br]\" integer, twice integer generated always as (\"[br]\" * 2) virtual)");
  src.Exec("insert into \"[x]\"(\"[br]\") values (21)");
  // Unlike the other entries, the selected item is written with double quotes, while the map uses
  // the bare [x].
  RunFile("names.ula", TableSetToTableSet("Append", "\"[x]\"", "-1;[x];To Be Created"));
  // Either summary line is accepted, since a single item may report either.
  EXPECT_TRUE(out.Has("Succeeded 1 tables") || out.Has("Total Convert Records: 1")) << ::testing::PrintToString(out.lines);
  Db dst(dstPath);
  // The created table keeps the brackets as part of its name.
  EXPECT_EQ(dst.Rows("select name from sqlite_master where type = 'table' and name like '%x%'"),
            (std::vector<std::string>{"[x]"}));
  // The generated column works in the copy: 21 * 2 = 42, with only the one stored value inserted.
  EXPECT_EQ(dst.Rows("select \"[br]\", twice from \"[x]\""), (std::vector<std::string>{"21|42"}))
      << ::testing::PrintToString(out.lines);
  EXPECT_EQ(totalRecords, 1);
}

// Source and target in one SQLite file: the rows go through the source's
// connection (a second one could not commit while the source is read); the
// same table as source and target is refused.
TEST_F(Run, SourceAndTargetInTheSameFile) {
  Db src(srcPath);
  src.Exec("create table ORDERS2(ID integer, CUSTOMER text, CREATED text)");
  src.Exec("create table big(id integer, customer text, created text)");
  // 2500 rows make a larger read than the 20-row orders table, for the writes through the source's
  // connection to cover.
  src.Exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 2500) "
           "insert into big select i, 'c' || i, '' from n");
  // The target connection is closed and reopened on the source file, so source and target share
  // one SQLite file.
  target.GetConnection()->Close();
  Connect(target, srcPath);
  std::string text = TableToTable("1|2|3", "id|customer|created", 1, "LoadRowsType=All\r\n");
  text.replace(text.find("SourceTable=orders"), 18, "SourceTable=big");
  text.replace(text.find("DestTable=ORDERS"), 16, "DestTable=ORDERS2");
  RunFile("same.uld", text);
  // src is a separate connection, so the 2500 rows it sees here were committed.
  EXPECT_EQ(src.Rows("select count(*), max(ID) from ORDERS2"), (std::vector<std::string>{"2500|2500"}))
      << ::testing::PrintToString(out.lines);
  EXPECT_EQ(totalRecords, 2500);

  out.lines.clear();
  text = TableToTable("1|2|3", "id|customer|created", 0, "LoadRowsType=All\r\n");
  // The target table is the source table itself, which must be refused.
  text.replace(text.find("DestTable=ORDERS"), 16, "DestTable=orders");
  RunFile("itself.uld", text);
  // The refusal names the table and the file both sides use.
  EXPECT_TRUE(out.Has(msg::SameSourceAndTargetTable("orders", srcPath))) << ::testing::PrintToString(out.lines);
  // Append was refused, so orders keeps its 20 rows and is not doubled.
  EXPECT_EQ(src.Rows("select count(*) from orders"), (std::vector<std::string>{"20"}));
}

}  // namespace
}  // namespace qm
