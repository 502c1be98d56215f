// "quernmill copy" and "quernmill plan" through the real executable: a small
// source file copied into SQLite targets, the session a copy saves run
// again, target_sqlite= with session= and workspace=, plans that write
// nothing, and the failures a person meets.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/CmdLineMessages.h"
#include "app/CopyMessages.h"
#include "e2e/RunExe.h"
#include "script/Messages.h"
#include "support/MiniJson.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::FileExists;
using test::ProcResult;
using test::ReadFileBytes;
using test::WriteFileBytes;
using Db = test::SqliteFile;

using test::Has;

// Three tables, one with a blank in its name and an autoincrement key (so
// the file holds sqlite_sequence, which is never copied).
constexpr const char* kSourceSql = R"(
create table items (id integer primary key autoincrement, name text not null, price real, added text);
insert into items (name, price, added) values ('bolt', 0.25, '2024-01-02'), ('nut', 0.1, '2024-02-03'), ('washer', null, null);
create table "order lines" (order_no integer, line_no integer, item_id integer, qty integer, primary key (order_no, line_no));
insert into "order lines" values (1, 1, 1, 10), (1, 2, 2, 20), (2, 1, 3, 5);
create table audit_log (at text, what text);
insert into audit_log values ('2024-03-01 10:00:00', 'created'), ('2024-03-02 11:30:00', 'changed');
)";

// The names Tables() reports after a full copy, in its order by name; sqlite_sequence, which the
// autoincrement key puts in the source, is left out by the 'sqlite_%' filter.
const std::vector<std::string> kAllTables = {"audit_log", "items", "order lines"};

// Each test gets its own temp folder and home from the members below, and SetUp rebuilds the same
// source file, so no test sees files or settings another test wrote.
class Copy : public testing::Test {
 protected:
  // Only the source is written here: target and log are paths to files that do not exist yet, so
  // every test starts with no target database and no log.
  void SetUp() override {
    out = dir.Path() + "/copy dir";  // a blank in every path
    std::filesystem::create_directories(out);
    source = out + "/source.db";
    target = out + "/target.db";
    log = out + "/run.log";
    Db(source).Exec(kSourceSql);
  }

  ProcResult Run(std::vector<std::string> args) { return test::RunExe(args, dir.Path()); }
  // The extra arguments follow the fixed three: CopyTo(t, {"tables=items"}) runs "copy
  // sqlite_database=<source> target_sqlite=<t> tables=items".
  ProcResult CopyTo(const std::string& into, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"copy", "sqlite_database=" + source, "target_sqlite=" + into};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  }
  // Sorted by name so it can be compared with kAllTables; the LIKE filter drops SQLite's own
  // tables such as sqlite_sequence.
  static std::vector<std::string> Tables(const std::string& file) {
    return Db(file).Rows("select name from sqlite_master where type = 'table' and name not like 'sqlite_%' order by name");
  }
  // The name is double-quoted so "order lines" works, and ordering by the first two columns makes
  // the result independent of how either file stores its rows; every table used here has at least
  // two columns.
  static std::vector<std::string> Rows(const std::string& file, const std::string& table) {
    return Db(file).Rows("select * from \"" + table + "\" order by 1, 2");
  }
  // Every table's rows equal the source's.
  void ExpectSameRows(const std::string& file, const std::vector<std::string>& tables) {
    // Comparing the whole list also proves no extra table was made in the target.
    EXPECT_EQ(Tables(file), tables);
    for (const auto& t : tables) EXPECT_EQ(Rows(file, t), Rows(source, t)) << t;
  }
  // Every file under the folders with its size and modification time.
  static std::map<std::string, std::string> Snapshot(const std::vector<std::string>& folders) {
    std::map<std::string, std::string> files;
    for (const auto& folder : folders) {
      // A path that does not exist adds nothing, so Snapshot({target}) of a missing target is an
      // empty map.
      if (!std::filesystem::exists(folder)) continue;
      // A single file is recorded directly, which lets tests watch one database rather than a
      // folder.
      if (!std::filesystem::is_directory(folder)) {
        struct stat st {};
        ::stat(folder.c_str(), &st);
        files[folder] = std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec);
        continue;
      }
      for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        // The runner's own captures aside; folders by their presence.
        const std::string name = e.path().filename().string();
        if (name == "stdout.txt" || name == "stderr.txt") continue;
        // A folder's own times change whenever its entries do, so only its presence is recorded;
        // changes inside it show up through its files.
        if (e.is_directory()) {
          files[e.path().string()] = "folder";
          continue;
        }
        struct stat st {};
        ::stat(e.path().c_str(), &st);
        files[e.path().string()] = std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
                                   std::to_string(st.st_mtim.tv_nsec);
      }
    }
    return files;
  }
  // The log's lines without their times.
  static std::vector<std::string> Untimed(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      // A line counts as timed only if it starts with '[' and has a "] "; it is cut after the
      // first "] ".
      if (line.rfind('[', 0) == 0 && line.find("] ") != std::string::npos) line = line.substr(line.find("] ") + 2);
      // Everything from "Elapsed: " on is dropped, since durations vary between runs.
      if (const size_t at = line.find("Elapsed: "); at != std::string::npos) line = line.substr(0, at);
      lines.push_back(line);
      // At the last line end equals the text's size, so start passes it and the loop ends; a
      // trailing newline adds no empty line.
      start = end + 1;
    }
    return lines;
  }

  // home's folder is watched by APlanWritesNothing along with dir.
  test::ScopedHome home;
  test::TempDir dir;
  // out is "<temp>/copy dir"; source, target and log sit inside it so every path the program gets
  // holds a blank.
  std::string out, source, target, log;
};

// A target that does not exist is created, gets every table with its rows, and the log says it was
// created.
TEST_F(Copy, EveryTableGoesIntoANewSqliteTarget) {
  const ProcResult r = CopyTo(target, {"logfile=" + log});
  ASSERT_EQ(r.status, 0) << r.err << ReadFileBytes(log);
  ExpectSameRows(target, kAllTables);
  // Created with the source's keys.
  EXPECT_EQ(Db(target).Rows("select count(*) from pragma_table_info('order lines') where pk > 0"),
            (std::vector<std::string>{"2"}));
  EXPECT_TRUE(Has(ReadFileBytes(log), cmdmsg::TargetDatabaseCreated(target))) << ReadFileBytes(log);
}

// Names are matched case-blind with * and ? wildcards, lists may hold blanks after commas, and
// exclude= takes patterns too: "IT?MS" picks items, "audit*" drops audit_log.
TEST_F(Copy, TablesAndExcludeSelectByNameOrPattern) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> copied;
  } cases[] = {
      {{"tables=items"}, {"items"}},
      {{"tables=*", "exclude=audit*"}, {"items", "order lines"}},
      {{"tables=IT?MS, audit_log"}, {"audit_log", "items"}},
      {{"exclude=order ?ines,items"}, {"audit_log"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    // Each case writes its own file t1.db to t4.db so no case sees tables another one copied.
    const std::string into = out + "/t" + std::to_string(++n) + ".db";
    const ProcResult r = CopyTo(into, c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectSameRows(into, c.copied);
  }
}

// Source items are ids 1 to 3; the target table is ITEMS (upper case) holding id 1 as 'old bolt'
// and id 100. create fails; append adds 2 and 3 but rejects the clashing 1 (status 3); replace
// leaves exactly the source rows; update rewrites only the matching id 1; upsert rewrites 1, adds
// 2 and 3, and keeps 100.
TEST_F(Copy, EachLoadValue) {
  // The target already holds items 1 (under another name) and 100.
  auto prepare = [&] {
    // Removing and rebuilding the file puts every case on the same two starting rows.
    std::filesystem::remove(target);
    Db(target).Exec(
        "create table ITEMS (id integer primary key, name text not null, price real, added text);"
        "insert into ITEMS values (1, 'old bolt', 9, null), (100, 'kept', 1, null);");
  };
  struct Case {
    const char* load;
    int status;
    std::vector<std::string> rows;
  } cases[] = {
      {"create", 1, {"1|old bolt|9.0|<null>", "100|kept|1.0|<null>"}},
      {"append", 3, {"1|old bolt|9.0|<null>", "2|nut|0.1|2024-02-03", "3|washer|<null>|<null>", "100|kept|1.0|<null>"}},
      {"replace", 0, {"1|bolt|0.25|2024-01-02", "2|nut|0.1|2024-02-03", "3|washer|<null>|<null>"}},
      {"update", 0, {"1|bolt|0.25|2024-01-02", "100|kept|1.0|<null>"}},
      {"upsert", 0,
       {"1|bolt|0.25|2024-01-02", "2|nut|0.1|2024-02-03", "3|washer|<null>|<null>", "100|kept|1.0|<null>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.load);
    prepare();
    const ProcResult r = CopyTo(target, {"tables=items", std::string("load=") + c.load});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(Db(target).Rows("select * from ITEMS order by id"), c.rows);
    EXPECT_EQ(Tables(target), (std::vector<std::string>{"ITEMS"})) << "mapped by name, nothing else made";
  }
  // create refuses before anything is written, naming the tables.
  prepare();
  // Without tables= all three source tables are copied; the unchanged table list shows that
  // neither "order lines" nor audit_log was made before the refusal.
  const ProcResult refused = CopyTo(target, {"load=create"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(Has(refused.err, copy_msg::TablesExist("ITEMS"))) << refused.err;
  EXPECT_EQ(Tables(target), (std::vector<std::string>{"ITEMS"}));
  // A composite key: rows matched on every key column, the columns the
  // load does not write kept.
  std::filesystem::remove(target);
  // The target has an extra note column and a row (7,7) with no source match, to show that
  // matching uses both key columns and leaves unwritten columns alone.
  Db(target).Exec("create table \"ORDER LINES\" (order_no integer, line_no integer, item_id integer, qty integer,"
                  " note text, primary key (order_no, line_no));"
                  "insert into \"ORDER LINES\" values (1, 1, 9, 99, 'kept'), (7, 7, 7, 7, 'other');");
  // Both loads run one after the other on the same target; the rows are checked once, after the
  // two.
  for (const char* load : {"upsert", "update"}) {
    SCOPED_TRACE(load);
    const ProcResult composite = CopyTo(target, {"tables=order lines", std::string("load=") + load});
    EXPECT_EQ(composite.status, 0) << composite.err;
  }
  // (1,1) takes the source's item_id 1 and qty 10 but keeps note 'kept'; (1,2) and (2,1) came from
  // upsert with a null note; (7,7) is untouched.
  EXPECT_EQ(Db(target).Rows("select * from \"ORDER LINES\" order by order_no, line_no"),
            (std::vector<std::string>{"1|1|1|10|kept", "1|2|2|20|<null>", "2|1|3|5|<null>", "7|7|7|7|other"}));
  // Without a key there is nothing to match rows on: the item fails.
  std::filesystem::remove(target);
  // audit_log has no primary key, so update has no column to match rows on.
  const ProcResult keyless = CopyTo(target, {"tables=audit_log", "load=update"});
  EXPECT_EQ(keyless.status, 1);
  EXPECT_TRUE(Has(keyless.err, "needs a primary key")) << keyless.err;
}

// The source columns hold a blank and a dash, and the target names them with underscores in upper
// case; append must still fill them rather than leave them null.
TEST_F(Copy, ColumnsReachTheFieldsTheGeneratorNamedForThem) {
  // A target made by an earlier run (or on Oracle) names "unit price"
  // unit_price: its values must not be left out.
  Db(source).Exec("create table prices (id integer primary key, \"unit price\" real, \"in-stock\" integer);"
                  "insert into prices values (1, 2.5, 1), (2, 4.0, 0);");
  Db(target).Exec("create table PRICES (ID integer primary key, UNIT_PRICE real, IN_STOCK integer);");
  const ProcResult r = CopyTo(target, {"tables=prices", "load=append"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Db(target).Rows("select * from PRICES order by ID"), (std::vector<std::string>{"1|2.5|1", "2|4.0|0"}));
}

TEST_F(Copy, TheSavedSessionRunsTheSameCopyAgain) {
  // The session file is saved with .ula, the only extension save= accepts in
  // FailuresAreClearAndWriteNothing.
  const std::string saved = out + "/job.ula";
  const std::string firstLog = out + "/first.log";
  ProcResult r = CopyTo(target, {"save=" + saved, "logfile=" + firstLog, "exclude=audit_log", "load=replace"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.out, copy_msg::SessionSaved(saved))) << r.out;
  const std::string text = ReadFileBytes(saved);
  // Each of these settings must be written into the saved session text.
  for (const char* key : {"ConvertType=TableSetToTableSet", "LoadType=Replace", "TableMaps=-1;items;To Be Created",
                          "[SourceDB]", "[TargetDB]", "DBType=Sqlite"})
    EXPECT_TRUE(Has(text, key)) << key << "\n" << text;
  const auto firstRows = Rows(target, "items");

  // The target is removed so the second run has to create it again from the saved session alone.
  std::filesystem::remove(target);
  r = Run({"session=" + saved, "logfile=" + log});
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectSameRows(target, {"items", "order lines"});
  EXPECT_EQ(Rows(target, "items"), firstRows);
  // The rerun's log must match the first run's line for line once times are stripped.
  EXPECT_EQ(Untimed(ReadFileBytes(log)), Untimed(ReadFileBytes(firstLog)));
}

TEST_F(Copy, TargetSqliteReplacesTheTargetOfSessionsAndWorkspaces) {
  const std::string saved = out + "/job.ula";
  ASSERT_EQ(CopyTo(target, {"save=" + saved, "tables=audit_log"}).status, 0);
  // Taken after the first copy, so any later write to the session's own target shows up at the
  // end.
  const auto before = Snapshot({target});

  const std::string other = out + "/other.db";
  // target_sqlite= sends the saved copy to another file, and the log names that file as the
  // target.
  ProcResult r = Run({"session=" + saved, "target_sqlite=" + other, "logfile=" + log});
  ASSERT_EQ(r.status, 0) << r.err << ReadFileBytes(log);
  ExpectSameRows(other, {"audit_log"});
  EXPECT_TRUE(Has(ReadFileBytes(log), cmdmsg::SideUsed("target", "Sqlite", other))) << ReadFileBytes(log);

  const std::string list = out + "/list.txt";
  // The same session listed twice, so the workspace runs one copy twice into third.db.
  WriteFileBytes(list, saved + "\n" + saved + "\n");
  const std::string third = out + "/third.db";
  r = Run({"workspace=" + list, "target_sqlite=" + third, "sqlite_database=" + source});
  // The saved copy makes new tables only: the second run of the list finds
  // the table the first made and refuses it instead of adding its rows again.
  EXPECT_EQ(r.status, 1) << r.err;
  // Two rows, not four: only the first session added rows.
  EXPECT_EQ(Db(third).Rows("select count(*) from audit_log"), (std::vector<std::string>{"2"})) << "the first session";
  EXPECT_EQ(Snapshot({target}), before) << "the session's own target is left alone";

  // A session with target_sqlite= plus an Oracle target argument is refused as naming two targets.
  r = Run({"session=" + saved, "target_sqlite=" + other, "oracle_database=db:1521:xe"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, cmdmsg::TwoTargets("oracle_database"))) << r.err;
}

TEST_F(Copy, APlanWritesNothing) {
  const std::string saved = out + "/job.ula";
  ASSERT_EQ(CopyTo(target, {"save=" + saved, "tables=items,order lines", "load=replace"}).status, 0);
  std::filesystem::remove(target);
  // The snapshot covers the temp folder and the home, so a stray log, bad-records file or setting
  // anywhere there would show.
  const std::vector<std::string> watched{dir.Path(), home.Home()};
  const auto before = Snapshot(watched);

  // A target that does not exist is not made: every table is created.
  ProcResult r = Run({"plan", "session=" + saved});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  // The plan must list each item as n of 2, the CREATE TABLE it would run with the composite key,
  // the load type, the source row count (3 in each table) and each column's mapping.
  for (const std::string& part :
       {copy_msg::PlanItem(1, 2, "items", "items"), copy_msg::PlanItem(2, 2, "order lines", "order lines"),
        std::string(copy_msg::kTargetCreated), std::string("CREATE TABLE [order lines] (order_no integer"),
        std::string("primary key (order_no, line_no)"), std::string(copy_msg::kLoadType) + "Replace",
        std::string(copy_msg::kSourceRows) + "3",
        std::string("    qty integer -> qty integer"), std::string("    price real -> price real")})
    EXPECT_TRUE(Has(r.out, part)) << part << "\n" << r.out;
  EXPECT_TRUE(Has(r.out, copy_msg::kTargetNotOpened)) << r.out;
  EXPECT_FALSE(FileExists(target));

  // An existing target: mapped tables exist, a missing one would be made.
  Db(target).Exec("create table items (id integer primary key, name text, price real, added text);");
  // Taken after the test made the target, so even opening the target for the plan must not change
  // its size or modification time.
  const auto withTarget = Snapshot(watched);
  r = Run({"plan", "session=" + saved});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_TRUE(Has(r.out, copy_msg::PlanItem(1, 2, "items", "items") + "\n" + copy_msg::kTargetExists)) << r.out;
  EXPECT_TRUE(Has(r.out, copy_msg::PlanItem(2, 2, "order lines", "order lines") + "\n" + copy_msg::kTargetCreated))
      << r.out;
  EXPECT_EQ(Snapshot(watched), withTarget);

  // copy ... plan=1 plans the copy it would run.
  r = CopyTo(out + "/never.db", {"plan=1", "exclude=items"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.out, copy_msg::PlanHeading(copy_msg::kCopyRun, "TableSetToTableSet"))) << r.out;
  EXPECT_TRUE(Has(r.out, copy_msg::PlanItem(1, 2, "audit_log", "audit_log"))) << r.out;
  EXPECT_FALSE(FileExists(out + "/never.db"));
  // Update and upsert match rows on the key the created table will have.
  r = CopyTo(out + "/never.db", {"plan=1", "tables=items", "load=upsert"});
  ASSERT_EQ(r.status, 0) << r.err;
  // items has id as its primary key, so the planned upsert matches on id.
  EXPECT_TRUE(Has(r.out, std::string(copy_msg::kLoadType) + "Upsert\n" + copy_msg::kUpdateKey + "id\n")) << r.out;
  // a composite key: every column of it
  r = CopyTo(out + "/never.db", {"plan=1", "tables=order lines", "load=upsert"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.out, std::string(copy_msg::kUpdateKey) + "order_no,line_no\n")) << r.out;
  EXPECT_FALSE(FileExists(out + "/never.db"));
  // Removing the target the test made brings the folders back to their first state, so this
  // compares against the snapshot from before any plan.
  std::filesystem::remove(target);
  EXPECT_EQ(Snapshot(watched), before) << "no file, log, bad-records file or setting written";
}

TEST_F(Copy, EverySessionKindCanBePlanned) {
  // The demo's sessions and their SQLite target, written into this folder.
  Db(out + "/shop.db").Exec(ReadFileBytes(QM_DEMO_DIR "/sample.sql"));
  Db(out + "/target.db").Exec(ReadFileBytes(QM_DEMO_DIR "/target.sql"));
  const std::string demoTarget = out + "/target.db";
  struct Case {
    const char* session;
    std::vector<std::string> lines;
  } cases[] = {
      {"customers.uld",
       {copy_msg::PlanItem(1, 1, "customers", "CUSTOMERS"), "    joined text -> JOINED date format: dd/mm/yyyy"}},
      {"order_details.ulq", {"    ordered_at -> ORDERED_AT datetime format: yyyy-mm-dd hh24:mi:ss"}},
      {"orders.uls", {copy_msg::PlanItem(2, 2, "orders_2023", "ORDERS"), std::string(copy_msg::kSourceRows) + "4"}},
      {"catalog.ula",
       {copy_msg::PlanItem(1, 3, "products", "PRODUCTS") + "\n" + copy_msg::kTargetExists,
        copy_msg::PlanItem(2, 3, "order lines", "order lines") + "\n" + copy_msg::kTargetCreated}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.session);
    std::string text = ReadFileBytes(std::string(QM_DEMO_DIR "/sessions/") + c.session);
    // Every "@OUT@" in the session text becomes this test's folder, so the session's databases are
    // the ones built above; each search starts again from the front.
    for (size_t at = text.find("@OUT@"); at != std::string::npos; at = text.find("@OUT@")) text.replace(at, 5, out);
    WriteFileBytes(out + "/" + c.session, text);
    // Each plan must leave the demo target exactly as it was.
    const auto before = Snapshot({demoTarget});
    const ProcResult r = Run({"plan", "session=" + out + "/" + c.session});
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    for (const auto& line : c.lines) EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;
    EXPECT_EQ(Snapshot({demoTarget}), before);
  }
}

TEST_F(Copy, PlansThatCannotRunSaySo) {
  const std::string saved = out + "/job.ula";
  ASSERT_EQ(CopyTo(target, {"save=" + saved, "tables=items"}).status, 0);
  // Renaming the source table makes the saved mapping point at a table that no longer exists.
  Db(source).Exec("alter table items rename to goods;");
  ProcResult r = Run({"plan", "session=" + saved});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.out, std::string(copy_msg::kCannotPlan) + copy_msg::SourceTableNotFound("items"))) << r.out;
  EXPECT_TRUE(Has(r.err, copy_msg::PlanFailed(1))) << r.err;

  // sqlite_database= replaces the session's source with a file that does not exist; the login
  // fails before any plan is printed, so standard output stays empty.
  r = Run({"plan", "session=" + saved, "sqlite_database=" + out + "/missing.db"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "Can not via cmd login database")) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;

  r = Run({"plan", "session=" + out + "/nothing.ula"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, cmdmsg::SessionNotExists(out + "/nothing.ula"))) << r.err;
}

TEST_F(Copy, FailuresAreClearAndWriteNothing) {
  // Each case must fail with status 1 and its message; usage marks mistakes in the command line,
  // which also print the usage text, while failures found once the copy starts do not.
  const std::string s = "sqlite_database=" + source, t = "target_sqlite=" + target;
  struct Case {
    std::vector<std::string> args;
    std::string message;
    bool usage;
  } cases[] = {
      {{"copy", t}, std::string(copy_msg::kMissingArgument) + "sqlite_database", true},
      {{"copy", s}, copy_msg::kNoTarget, true},
      {{"copy", s, t, "oracle_username=scott"}, copy_msg::TwoTargets("oracle_username"), true},
      {{"copy", s, t, "load=merge"}, copy_msg::BadLoad("merge"), true},
      {{"copy", s, t, "colour=blue"}, std::string(copy_msg::kUnknownArgument) + "colour=blue", true},
      {{"copy", s, t, "tables"}, std::string(copy_msg::kNotNameValue) + "tables", true},
      {{"copy", s, t, "plan=1", "save=" + out + "/x.ula"}, copy_msg::NotWithPlan("save"), true},
      {{"copy", s, t, "save=" + out + "/x.uld"}, copy_msg::kSaveExtension, true},
      {{"plan", s}, std::string(copy_msg::kMissingArgument) + "session", true},
      {{"copy", "sqlite_database=" + out + "/none.db", t}, copy_msg::SourceMissing(out + "/none.db"), false},
      {{"copy", s, t, "tables=items,nope"}, std::string(script_msg::kTableNotFound) + "nope", false},
      {{"copy", s, t, "exclude=*"}, script_msg::kNoTables, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const ProcResult r = Run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, c.message)) << r.err;
    EXPECT_EQ(Has(r.err, "usage: quernmill "), c.usage) << r.err;
  }
  // Some case may leave the target file behind, but it must hold no table.
  if (FileExists(target)) { EXPECT_TRUE(Tables(target).empty()) << "no table written"; }
  // The save= cases failed, so no session file was written.
  EXPECT_FALSE(FileExists(out + "/x.ula"));
}

TEST_F(Copy, ABadOracleLogonFailsBeforeAnythingRuns) {
  // The Oracle target is meant to fail at logon; either message in the log is accepted, and no
  // "Start Convert" line may follow it.
  const ProcResult r = Run({"copy", "sqlite_database=" + source, "oracle_username=scott", "oracle_password=tiger",
                            "oracle_database=127.0.0.1:9:none", "logfile=" + log});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(ReadFileBytes(log), cmdmsg::LogonFailed("Target")) ||
              Has(ReadFileBytes(log), "Can not via cmd login database"))
      << ReadFileBytes(log);
  EXPECT_FALSE(Has(ReadFileBytes(log), "Start Convert"));
}


// The copy's items reach the run report: one line each on standard error, and
// the summary file; quiet=1 keeps only what went wrong.
TEST_F(Copy, ItemsReachTheReportAndTheSummary) {
  // One line per table on standard error, each name followed by " -> ", and each name quoted in
  // the summary JSON.
  const std::string summary = dir.Path() + "/copy.json";
  const ProcResult r = CopyTo(target, {"summary=" + summary});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string json = ReadFileBytes(summary);
  for (const auto& t : kAllTables) {
    EXPECT_TRUE(Has(r.err, t + " -> ")) << t << "\n" << r.err;
    EXPECT_TRUE(Has(json, "\"" + t + "\"")) << t << "\n" << json;
  }
  // Both spacings are accepted, so the test does not depend on how the JSON is laid out.
  EXPECT_TRUE(Has(json, "\"exit_status\": 0") || Has(json, "\"exit_status\":0")) << json;

  // A second target file, since the first one already holds every table; with quiet=1 and nothing
  // failing, no item line is printed.
  const ProcResult quiet = CopyTo(dir.Path() + "/quiet.db", {"quiet=1"});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_FALSE(Has(quiet.err, " -> ")) << quiet.err;
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// verify=1 checks the copy it just made; plan=1 and verify=1 do not go together.
TEST_F(Copy, VerifyAfterTheCopyComparesEveryTable) {
  const ProcResult r = CopyTo(target, {"verify=1"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Each table's verify result starts with its name and ": ", on standard output or error.
  for (const auto& t : kAllTables) EXPECT_TRUE(Has(r.out + r.err, t + ": ")) << t << "\n" << r.out << r.err;
  EXPECT_FALSE(Has(r.out + r.err, "values differ")) << r.out << r.err;

  // Combining verify=1 with plan=1 is refused at the command line with the same message save=
  // gets.
  const ProcResult both = CopyTo(dir.Path() + "/other.db", {"verify=1", "plan=1"});
  EXPECT_EQ(both.status, 1);
  EXPECT_TRUE(Has(both.err, copy_msg::NotWithPlan("verify"))) << both.err;
}

// The comparison's result reaches the summary file: per table, its result
// and lines; the rows a load rejected make "only rejected" (status 3 stays).
TEST_F(Copy, VerifyResultsReachTheSummary) {
  struct Case {
    const char* name;
    const char* targetSql;  // the target made before the copy ("" none)
    int status;
    const char* outcome;
    const char* auditResult;
  };
  // The second case's check constraint refuses the one audit_log row whose what is 'changed', so
  // the append ends with status 3 and verify reports "only rejected" rather than a mismatch.
  const Case cases[] = {
      {"new target", "", 0, "match", "match"},
      {"a row refused", "create table audit_log (at text, what text check (what <> 'changed'));", 3, "only rejected",
       "only rejected"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string into = dir.Path() + "/verified" + std::to_string(++n) + ".db";
    // An empty targetSql means no target is made before the copy; the test reads only its first
    // character.
    if (*c.targetSql) Db(into).Exec(c.targetSql);
    const std::string summary = dir.Path() + "/verified" + std::to_string(n) + ".json";
    const ProcResult r = CopyTo(into, {"verify=1", "summary=" + summary, "load=append"});
    ASSERT_EQ(r.status, c.status) << r.err;
    const test::Json json = test::JsonReader::Parse(ReadFileBytes(summary));
    // The first session's verify object in the summary; it must exist and name the overall
    // outcome.
    const test::Json& verify = json["sessions"][size_t{0}]["verify"];
    ASSERT_FALSE(verify.IsNull()) << ReadFileBytes(summary);
    EXPECT_EQ(verify["outcome"].Str(), c.outcome);
    std::map<std::string, std::string> results;
    for (size_t i = 0; i < verify["tables"].items.size(); ++i) {
      const test::Json& t = verify["tables"][i];
      results[t["table"].Str()] = t["result"].Str();
      EXPECT_GT(t["lines"].items.size(), 0u) << t["table"].Str();
    }
    // One result for each of the three tables, each with at least one line; items matches in both
    // cases.
    ASSERT_EQ(results.size(), kAllTables.size()) << ReadFileBytes(summary);
    EXPECT_EQ(results["audit_log"], c.auditResult) << ReadFileBytes(summary);
    EXPECT_EQ(results["items"], "match") << ReadFileBytes(summary);
  }

  // Without verify=1 the key is null.
  const std::string plain = dir.Path() + "/plain.json";
  // A plain copy with no verify=1 still writes the summary, with verify null.
  ASSERT_EQ(CopyTo(dir.Path() + "/plain.db", {"summary=" + plain}).status, 0);
  EXPECT_TRUE(test::JsonReader::Parse(ReadFileBytes(plain))["sessions"][size_t{0}]["verify"].IsNull());
}

}  // namespace
}  // namespace qm
