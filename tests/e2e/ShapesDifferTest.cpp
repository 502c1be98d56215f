// Runs of the real executable where the target differs from the source: an
// existing table with fewer columns, two columns mapped onto one field,
// misspelt session keys. Nothing may be lost while the run says "ok".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/RunExe.h"
#include "session/Messages.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::FileExists;
using test::Has;
using test::ProcResult;
using test::ReadFileBytes;
using test::WriteFileBytes;
using Db = test::SqliteFile;

class ShapesDiffer : public testing::Test {
 protected:
  void SetUp() override {
    out = dir.Path() + "/shapes dir";
    std::filesystem::create_directories(out);
    source = out + "/s.db";
    target = out + "/t.db";
    log = out + "/run.log";
    Db(source).Exec(
        "create table lines (ord integer primary key, line text, item text);"
        "insert into lines values (1, 'a', 'x'), (2, 'b', 'y'), (3, 'c', 'z');"
        "create table five (a integer, b text, c text, d text, e text);"
        "insert into five values (1, 'b1', 'c1', 'd1', 'e1'), (2, 'b2', 'c2', 'd2', 'e2');");
    // The target has the table with fewer columns.
    Db(target).Exec("create table lines (ord integer primary key, line text);"
                    "create table FOUR (A integer, B text, C text, D text);");
  }

  ProcResult Run(std::vector<std::string> args) { return test::RunExe(args, dir.Path()); }
  ProcResult CopyLines(std::vector<std::string> more = {}) {
    std::vector<std::string> args{"copy", "sqlite_database=" + source, "target_sqlite=" + target, "tables=lines",
                                  "load=append"};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  }
  std::string Count(const std::string& table) { return Db(target).Value("select count(*) from " + table); }

  // A session of many tables: five into the existing FOUR.
  std::string ManySession(const std::string& extra) {
    const std::string path = out + "/five.ula";
    WriteFileBytes(path, "[Load]\r\nConvertType=TableSetToTableSet\r\nSourceType=TableSet\r\nDestType=TableSet\r\n"
                         "SourceStoreType=\r\nSourceSchema=main\r\nShowViews=0\r\nSelectedItems=five\r\nDestSchema=\r\n"
                         "LoadType=Append\r\nTableMaps=-1;five;FOUR\r\nLoadRowsType=All\r\nLoadRows=0\r\nSkipRows=0\r\n"
                         "ErrorsToAllow=0\r\nLogFile=\r\n" +
                             extra + "[SourceDB]\r\nDatabase=" + source + "\r\n[TargetDB]\r\nDBType=Sqlite\r\nDatabase=" +
                             target + "\r\n");
    return path;
  }
  // A session of one table: lines into the existing lines.
  std::string OneSession(const std::string& name, const std::string& loadKeys, const std::string& fields) {
    const std::string path = out + "/" + name;
    WriteFileBytes(path, "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\n"
                         "Columns=1|2\r\nSelectedColumnNames=ord|line\r\nMapColumns=1\r\nSourceSchema=main\r\n"
                         "ShowViews=0\r\nSourceTable=lines\r\nDestSchema=\r\nDestTable=lines\r\n" +
                             loadKeys + "SaveToSqlFile=\r\nDestFields=" + fields +
                             "\r\nLoadRowsType=All\r\nLoadRows=0\r\nSkipRows=0\r\nErrorsToAllow=0\r\nLogFile=\r\n"
                             "[SourceDB]\r\nDatabase=" +
                             source + "\r\n[TargetDB]\r\nDBType=Sqlite\r\nDatabase=" + target + "\r\n");
    return path;
  }

  test::ScopedHome home;
  test::TempDir dir;
  std::string out, source, target, log;
};

// ---------------------------------------------------------------- a column the target lacks

TEST_F(ShapesDiffer, AColumnTheExistingTargetLacksRefusesTheTableBeforeAnyRow) {
  const ProcResult r = CopyLines({"strict_schema=1", "verify=1"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(Has(r.err, "no field for the source column(s) \"item\" of \"lines\"")) << r.err;
  EXPECT_TRUE(Has(r.err, "drop_columns=")) << r.err;
  EXPECT_FALSE(Has(r.err, "ok: lines")) << r.err;
  EXPECT_EQ(Count("lines"), "0");

  // The plan says the same, and fails.
  const ProcResult plan = CopyLines({"plan=1"});
  EXPECT_EQ(plan.status, 1) << plan.out << plan.err;
  EXPECT_TRUE(Has(plan.out, "no field for the source column(s) \"item\"")) << plan.out;
}

TEST_F(ShapesDiffer, AColumnNamedAsLeftOutIsNamedByThePlanTheReportAndTheSummary) {
  const std::string summary = out + "/summary.json";
  const ProcResult plan = CopyLines({"plan=1", "drop_columns=lines.item"});
  EXPECT_EQ(plan.status, 0) << plan.out << plan.err;
  EXPECT_TRUE(Has(plan.out, "left out on purpose (the target has no field for them): item")) << plan.out;

  const ProcResult r = CopyLines({"drop_columns=item", "logfile=" + log, "summary=" + summary, "verify=1"});
  EXPECT_EQ(r.status, 0) << r.err << ReadFileBytes(log);
  EXPECT_TRUE(Has(r.out, "lines: source column(s) item left out on purpose, not compared")) << r.out;
  EXPECT_EQ(Count("lines"), "3");
  EXPECT_TRUE(Has(r.err, "left out on purpose: item")) << r.err;
  EXPECT_TRUE(Has(ReadFileBytes(log), "column(s) \"item\" left out on purpose")) << ReadFileBytes(log);
  EXPECT_TRUE(Has(ReadFileBytes(summary), "\"columns_left_out\": [\n            \"item\"")) << ReadFileBytes(summary);
}

TEST_F(ShapesDiffer, ADropColumnsNameThatIsNoColumnIsRefused) {
  const ProcResult r = CopyLines({"drop_columns=itme"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(Has(r.err, "drop_columns: \"itme\" is no column of a copied table")) << r.err;
  EXPECT_EQ(Count("lines"), "0");
}

TEST_F(ShapesDiffer, ASessionOfManyTablesWithoutAFieldsMapFollowsTheSameRule) {
  ProcResult r = Run({"session=" + ManySession(""), "logfile=" + log});
  EXPECT_EQ(r.status, 1) << r.err << ReadFileBytes(log);
  EXPECT_TRUE(Has(ReadFileBytes(log), "no field for the source column(s) \"e\" of \"five\"")) << ReadFileBytes(log);
  EXPECT_EQ(Count("FOUR"), "0");

  // verify of the same session: the column that did not arrive is a
  // difference, unless the session names it as left out.
  const ProcResult verify = Run({"verify", "session=" + ManySession("")});
  EXPECT_EQ(verify.status, 1) << verify.out << verify.err;
  EXPECT_TRUE(Has(verify.out + verify.err, "no field for the source column(s) \"e\"")) << verify.out << verify.err;

  r = Run({"session=" + ManySession("DropColumns=five.e\r\n"), "logfile=" + log});
  EXPECT_EQ(r.status, 0) << r.err << ReadFileBytes(log);
  EXPECT_EQ(Db(target).Rows("select * from FOUR order by A"), (std::vector<std::string>{"1|b1|c1|d1", "2|b2|c2|d2"}));
}

// ---------------------------------------------------------------- one target field, one source

TEST_F(ShapesDiffer, TwoColumnsMappedOntoOneFieldAreRefusedWhenTheSessionLoads) {
  struct Case {
    const char* what;
    std::string session;
  } cases[] = {
      {"DestFields", OneSession("dup.uld", "LoadType=Append\r\n", "ORD;;;|ord;;;")},
      {"FieldsMaps", ManySession("FieldsMaps=\"five=-1;a;A;;0|-1;b;B;;0|-1;c;B;;0|-1;d;D;;0|0;e;;;0\"\r\n")},
  };
  for (const auto& c : cases) {
    const ProcResult r = Run({"session=" + c.session});
    EXPECT_EQ(r.status, 1) << c.what << r.err;
    EXPECT_TRUE(Has(r.err, "is mapped from more than one source column")) << c.what << r.err;
    const ProcResult plan = Run({"plan", "session=" + c.session});
    EXPECT_EQ(plan.status, 1) << c.what << plan.out << plan.err;
    EXPECT_TRUE(Has(plan.out + plan.err, "is mapped from more than one source column")) << c.what << plan.out;
  }
  EXPECT_EQ(Count("lines"), "0");
  EXPECT_EQ(Count("FOUR"), "0");
}

// ---------------------------------------------------------------- misspelt keys

TEST_F(ShapesDiffer, AMisspeltKeyIsNamedWithTheNearestKnownKey) {
  const std::string session = OneSession("typo.uld", "LoadTpye=Replace\r\nUpdateKy=ORD\r\n", "ORD;;;|LINE;;;");
  const ProcResult r = Run({"session=" + session, "logfile=" + log});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const auto& [key, nearest] : {std::pair{"LoadTpye", "LoadType"}, std::pair{"UpdateKy", "UpdateKey"}}) {
    const std::string warning = msg::UnknownSessionKey(session, "Load", key, nearest);
    EXPECT_TRUE(Has(r.err, warning)) << r.err;
    EXPECT_TRUE(Has(ReadFileBytes(log), warning)) << ReadFileBytes(log);
  }
}

TEST_F(ShapesDiffer, StrictRefusesASessionWithAnUnknownKeyBeforeAnythingRuns) {
  const std::string fields = "ORD;;;|LINE;;;";
  const ProcResult byArgument =
      Run({"session=" + OneSession("a.uld", "LoadTpye=Replace\r\n", fields), "strict=1"});
  EXPECT_EQ(byArgument.status, 1) << byArgument.err;
  EXPECT_TRUE(Has(byArgument.err, "strict=1 refuses the session")) << byArgument.err;
  const ProcResult byKey = Run({"session=" + OneSession("b.uld", "LoadTpye=Replace\r\nStrict=1\r\n", fields)});
  EXPECT_EQ(byKey.status, 1) << byKey.err;
  EXPECT_TRUE(Has(byKey.err, "Strict=1 refuses the session")) << byKey.err;
  const ProcResult plan = Run({"plan", "session=" + OneSession("c.uld", "LoadTpye=Replace\r\n", fields), "strict=1"});
  EXPECT_EQ(plan.status, 1) << plan.out << plan.err;
  EXPECT_EQ(Count("lines"), "0");
  // A file without unknown keys runs under strict=1.
  const ProcResult clean = Run({"session=" + OneSession("d.uld", "LoadType=Append\r\n", fields), "strict=1"});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(Count("lines"), "3");
}

TEST_F(ShapesDiffer, AnUnknownConvertTypeIsRefusedNotReplacedByTheExtensionsKind) {
  const std::string path = out + "/odd.uld";
  WriteFileBytes(path, "[Load]\r\nConvertType=TableToTabel\r\nSourceTable=lines\r\nDestTable=lines\r\n"
                       "[SourceDB]\r\nDatabase=" + source + "\r\n[TargetDB]\r\nDBType=Sqlite\r\nDatabase=" + target + "\r\n");
  const ProcResult r = Run({"session=" + path});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(Has(r.err, "ConvertType=TableToTabel is not accepted")) << r.err;
  EXPECT_EQ(Count("lines"), "0");
}

// ---------------------------------------------------------------- run modes

// Source tables into one target: each load type keeps every row of every
// source whether the items run one after another or at once. The first
// table (the one whose Replace empties the target) is wide and slow to set
// up, the others small: items run at once on workers of their own would
// write before the first one empties the target.
TEST_F(ShapesDiffer, SourcesIntoOneTargetKeepEveryRowWithAnyJobs) {
  std::string wide = "create table a (id integer, name text";
  for (int c = 0; c < 150; ++c) wide += ", c" + std::to_string(c) + " text";
  wide += ");";
  Db(source).Exec(wide +
                  "with recursive n(v) as (select 1 union all select v + 1 from n where v < 3000) "
                  "insert into a (id, name, c0, c149) select v, 'a' || v, '2024-01-01', 'x' from n;"
                  "create table b (id integer, name text); insert into b values (3001, 'b');"
                  "create table c (id integer, name text); insert into c values (3002, 'c');"
                  "create table d (id integer, name text); insert into d values (3003, 'd');");
  for (const char* load : {"Replace", "Append"}) {
    for (const char* jobs : {"1", "4"}) {
      std::string create = "drop table if exists T; create table T (id integer, name text";
      for (int c = 0; c < 150; ++c) create += ", c" + std::to_string(c) + " text";
      Db(target).Exec(create + "); insert into T (id, name) values (-1, 'old row')");
      const std::string path = out + "/shared.ula";
      WriteFileBytes(path, std::string("[Load]\r\nConvertType=TableSetToTableSet\r\nSourceType=TableSet\r\n"
                                       "DestType=TableSet\r\nSourceSchema=main\r\nSelectedItems=a,b,c,d\r\n"
                                       "LoadType=") +
                               load +
                               "\r\nTableMaps=-1;a;T|-1;b;T|-1;c;T|-1;d;T\r\nErrorsToAllow=0\r\n[SourceDB]\r\n"
                               "Database=" +
                               source + "\r\n[TargetDB]\r\nDBType=Sqlite\r\nDatabase=" + target + "\r\n");
      const ProcResult r = Run({"session=" + path, std::string("jobs=") + jobs});
      const std::string what = std::string(load) + " jobs=" + jobs;
      EXPECT_EQ(r.status, 0) << what << r.err;
      const bool replace = std::string(load) == "Replace";
      EXPECT_EQ(Db(target).Value("select count(*) || '|' || min(id) || '|' || max(id) from T"),
                replace ? "3003|1|3003" : "3004|-1|3003")
          << what;
      EXPECT_EQ(Db(target).Value("select count(distinct id) from T"), replace ? "3003" : "3004") << what;
    }
  }
}

// ---------------------------------------------------------------- re-runs

// The session copy saves runs again as copy would: into new tables only, so
// a second run (or one after a stopped first run) never appends the rows
// again.
TEST_F(ShapesDiffer, ASavedCopyRunsAgainIntoNewTablesOnly) {
  const std::string fresh = out + "/fresh.db", saved = out + "/copy.ula";
  const ProcResult first = Run({"copy", "sqlite_database=" + source, "target_sqlite=" + fresh, "tables=lines,five",
                                "save=" + saved});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(Has(ReadFileBytes(saved), "NewTablesOnly=1")) << ReadFileBytes(saved);
  for (const char* jobs : {"1", "2"}) {
    const ProcResult again = Run({"session=" + saved, std::string("jobs=") + jobs});
    EXPECT_EQ(again.status, 1) << again.err;
    EXPECT_TRUE(Has(again.err, "the target already has \"lines\"")) << again.err;
    EXPECT_EQ(Db(fresh).Value("select count(*) from lines"), "3");
    EXPECT_EQ(Db(fresh).Value("select count(*) from five"), "2");
  }
  // Into a new file the saved session makes the same copy.
  const ProcResult other = Run({"session=" + saved, "target_sqlite=" + out + "/other.db"});
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(Db(out + "/other.db").Rows("select * from lines order by 1"), Db(fresh).Rows("select * from lines order by 1"));
}

// The shortest session of many tables the documentation shows runs the
// same one after another and at once.
TEST_F(ShapesDiffer, TheShortestSessionOfManyTablesRunsTheSameWithAnyJobs) {
  Db(source).Exec("create table customers (id integer primary key, name text);"
                  "insert into customers values (1, 'ann'), (2, 'bob');"
                  "create table products (code text, title text, price real);"
                  "insert into products values ('p1', 'one', 1.5), ('p2', null, 2);");
  std::vector<std::string> results;
  for (const char* jobs : {"1", "4"}) {
    const std::string db = out + "/new" + jobs + ".db", path = out + "/everything" + jobs + ".ula";
    WriteFileBytes(path, "; file: everything.ula\r\n[Load]\r\nConvertType=TableSetToTableSet\r\n"
                         "SelectedItems=customers,products\r\nLoadType=Append\r\n"
                         "TableMaps=-1;customers;To Be Created|-1;products;To Be Created\r\n[SourceDB]\r\nDatabase=" +
                             source + "\r\n[TargetDB]\r\nDBType=Sqlite\r\nDatabase=" + db + "\r\n");
    const ProcResult r = Run({"session=" + path, std::string("jobs=") + jobs});
    EXPECT_EQ(r.status, 0) << jobs << r.err;
    EXPECT_FALSE(Has(r.err, "warning")) << r.err;
    std::string all;
    for (const std::string& table : {"customers", "products"})
      for (const auto& row : Db(db).Rows("select * from " + table + " order by 1")) all += row + "\n";
    results.push_back(all);
  }
  EXPECT_EQ(results[0], "1|ann\n2|bob\np1|one|1.5\np2|<null>|2.0\n");
  EXPECT_EQ(results[1], results[0]);
}

// ---------------------------------------------------------------- partial copies

// A foreign key to a table the copy does not take is not created, on a
// new SQLite file and in an Oracle script; the schema report names it, and
// strict_schema=1 refuses the run.
TEST_F(ShapesDiffer, APartialCopyCarriesOnlyTheForeignKeysThatCanStand) {
  Db(source).Exec("create table Artist (ArtistId integer primary key, Name text);"
                  "create table Genre (GenreId integer primary key);"
                  "create table Album (AlbumId integer primary key, Title text,"
                  " ArtistId integer not null references Artist (ArtistId),"
                  " GenreId integer, foreign key (GenreId) references Genre (GenreId));"
                  "insert into Artist values (1, 'a'); insert into Genre values (1);"
                  "insert into Album values (10, 't', 1, 1);");
  const std::string fresh = out + "/albums.db";
  const ProcResult strict = Run({"copy", "sqlite_database=" + source, "target_sqlite=" + fresh, "tables=Album,Genre",
                                 "strict_schema=1"});
  EXPECT_EQ(strict.status, 1) << strict.err;
  EXPECT_TRUE(Has(strict.err, "a foreign key to Artist, which the target does not get, is not created")) << strict.err;
  EXPECT_FALSE(FileExists(fresh));

  const ProcResult r = Run({"copy", "sqlite_database=" + source, "target_sqlite=" + fresh, "tables=Album,Genre"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.err, "Schema: Album: a foreign key to Artist")) << r.err;
  const std::string ddl = Db(fresh).Value("select sql from sqlite_master where name = 'Album'");
  EXPECT_FALSE(Has(ddl, "Artist (")) << ddl;
  EXPECT_TRUE(Has(ddl, "references Genre")) << ddl;  // the table the copy takes keeps its key
  EXPECT_EQ(Db(fresh).Value("pragma foreign_key_check"), "");
  EXPECT_EQ(Db(fresh).Value("select count(*) from Album"), "1");

  const std::string script = out + "/albums.sql";
  const ProcResult s = Run({"script", "sqlite_database=" + source, "script=" + script, "tables=Album"});
  EXPECT_EQ(s.status, 0) << s.err;
  const std::string text = ReadFileBytes(script);
  EXPECT_FALSE(Has(text, "references \"Artist\"")) << text;
  EXPECT_FALSE(Has(text, "references \"Genre\"")) << text;
  EXPECT_TRUE(Has(text, "a foreign key to Artist, which the target does not get")) << text;
  EXPECT_TRUE(Has(text, "a foreign key to Genre, which the target does not get")) << text;
}

// ---------------------------------------------------------------- triggers

// A reload into a copy fires none of the triggers the copy carried from the
// source (they would rewrite the rows); triggers=fire lets them, and the
// plan and the report name them either way. A held trigger is back after
// the load, also after one that failed.
TEST_F(ShapesDiffer, TriggersTheCopyCarriedAreHeldDuringAReload) {
  Db(source).Exec("create table film (id integer primary key, title text not null, last_update text);"
                  "insert into film values (1, 'a', '2006-02-15'), (2, 'b', '2006-02-15');"
                  "create trigger film_stamp after insert on film begin"
                  " update film set last_update = 'stamped' where rowid = new.rowid; end;");
  const std::string copy = out + "/films.db";
  auto run = [&](std::vector<std::string> more) {
    std::vector<std::string> args{"copy", "sqlite_database=" + source, "target_sqlite=" + copy, "tables=film"};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  };
  auto stamps = [&] { return Db(copy).Rows("select last_update from film order by id"); };
  const std::vector<std::string> original{"2006-02-15", "2006-02-15"};
  auto triggerKept = [&] {
    return Db(copy).Value("select count(*) from sqlite_master where type = 'trigger' and name = 'film_stamp'") == "1";
  };
  ASSERT_EQ(run({}).status, 0);
  EXPECT_EQ(stamps(), original);
  ASSERT_TRUE(triggerKept());

  const ProcResult plan = run({"load=replace", "triggers=fire", "plan=1"});
  EXPECT_TRUE(Has(plan.out, "triggers that fire during the load (triggers=hold, or HoldTriggers=1, holds them): "
                            "film_stamp")) << plan.out;
  const ProcResult heldPlan = run({"load=replace", "plan=1"});
  EXPECT_TRUE(Has(heldPlan.out, "triggers held during the load: film_stamp")) << heldPlan.out;

  const ProcResult reload = run({"load=replace"});
  EXPECT_EQ(reload.status, 0) << reload.err;
  EXPECT_TRUE(Has(reload.err, "; triggers held: film_stamp")) << reload.err;
  EXPECT_EQ(stamps(), original);
  EXPECT_TRUE(triggerKept());

  const ProcResult fired = run({"load=replace", "triggers=fire"});
  EXPECT_EQ(fired.status, 0) << fired.err;
  EXPECT_TRUE(Has(fired.err, "; triggers fired: film_stamp")) << fired.err;
  EXPECT_EQ(stamps(), (std::vector<std::string>{"stamped", "stamped"}));

  // A load with a row the target refuses after the trigger was held: it is
  // back all the same.
  Db(copy).Exec("drop table film; create table film (id integer primary key, title text check (title <> 'bad'),"
                " last_update text); create trigger film_stamp after insert on film begin"
                " update film set last_update = 'stamped' where rowid = new.rowid; end;");
  Db(source).Exec("insert into film values (3, 'bad', 'x')");
  const ProcResult failed = run({"load=replace", "triggers=hold"});
  EXPECT_NE(failed.status, 0) << failed.err;
  EXPECT_TRUE(triggerKept()) << failed.err;
  EXPECT_EQ(run({"triggers=sometimes"}).status, 1);
}

// ---------------------------------------------------------------- resuming

// The indexes a stopped copy could not build are kept (pending.ini of the
// data folder, as the stopped run leaves them); the next run into that
// table builds them after its rows and forgets them.
TEST_F(ShapesDiffer, ARunAfterAStoppedOneBuildsTheIndexesItLeft) {
  Db(source).Exec("create index lines_line on lines (line)");
  const std::string fresh = out + "/resumed.db";
  ASSERT_EQ(Run({"copy", "sqlite_database=" + source, "target_sqlite=" + fresh, "tables=lines"}).status, 0);
  // As a run stopped while the index was built leaves the target.
  Db(fresh).Exec("drop index lines_line");
  const std::string pending = home.DataHome() + "/Quernmill/pending.ini";
  WriteFileBytes(pending, "[Sqlite:" + std::filesystem::weakly_canonical(fresh).string() +
                              "]\r\nlines#1=CREATE INDEX lines_line on [lines](line)\r\n");
  const ProcResult r = Run({"copy", "sqlite_database=" + source, "target_sqlite=" + fresh, "tables=lines",
                            "load=upsert", "logfile=" + log});
  EXPECT_EQ(r.status, 0) << r.err << ReadFileBytes(log);
  EXPECT_EQ(Db(fresh).Value("select count(*) from sqlite_master where type = 'index' and name = 'lines_line'"), "1");
  EXPECT_TRUE(Has(ReadFileBytes(log), "1 index statement(s) an earlier, stopped run left were run")) << ReadFileBytes(log);
  EXPECT_FALSE(Has(ReadFileBytes(pending), "lines#1")) << ReadFileBytes(pending);
}

// The same for what a stop kept from the step after the last item (the
// views, triggers and relations between the tables a copy made).
TEST_F(ShapesDiffer, ARunAfterAStoppedOneMakesTheViewsItLeft) {
  Db(source).Exec("create view lines_v as select ord, line from lines");
  const std::string fresh = out + "/views.db";
  ASSERT_EQ(Run({"copy", "sqlite_database=" + source, "target_sqlite=" + fresh, "tables=lines"}).status, 0);
  ASSERT_EQ(Db(fresh).Value("select count(*) from sqlite_master where name = 'lines_v'"), "1");
  // As a run stopped while its views were made leaves the target.
  Db(fresh).Exec("drop view lines_v");
  const std::string pending = home.DataHome() + "/Quernmill/pending.ini";
  WriteFileBytes(pending, "[Sqlite:" + std::filesystem::weakly_canonical(fresh).string() +
                              " after the last item]\r\nrelations#1=CREATE VIEW lines_v AS SELECT ord, line FROM lines\r\n");
  const ProcResult r = Run({"copy", "sqlite_database=" + source, "target_sqlite=" + fresh, "tables=lines",
                            "load=upsert", "logfile=" + log});
  EXPECT_EQ(r.status, 0) << r.err << ReadFileBytes(log);
  EXPECT_EQ(Db(fresh).Value("select count(*) from sqlite_master where name = 'lines_v'"), "1");
  EXPECT_TRUE(Has(ReadFileBytes(log), "1 statement(s) of relations, views or triggers an earlier, stopped run left"))
      << ReadFileBytes(log);
  EXPECT_FALSE(Has(ReadFileBytes(pending), "relations#1")) << ReadFileBytes(pending);
}

// ---------------------------------------------------------------- counts

// An update's rows that match no target row are counted as not matched,
// never as written, whichever way the rows are written.
TEST_F(ShapesDiffer, UpdateCountsRowsThatMatchedNothingAsNotMatched) {
  const std::string appData = home.DataHome() + "/Quernmill";
  std::filesystem::create_directories(appData);
  for (const char* method : {"array", "one_by_one"}) {
    SCOPED_TRACE(method);
    WriteFileBytes(appData + "/config.ini", std::string("[DBImport]\r\nWriteMethod=") + method + "\r\n");
    Db(target).Exec("delete from lines; insert into lines values (1, 'old'), (7, 'seven')");
    const std::string summary = out + "/update.json";
    const std::string session = OneSession("upd.uld", "LoadType=Update\r\nUpdateKey=ORD\r\n", "ORD;;;|LINE;;;");
    const ProcResult r = Run({"session=" + session, "summary=" + summary});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.err, "lines -> lines: 3 read, 1 written, 0 rejected, 2 not matched")) << r.err;
    const std::string json = ReadFileBytes(summary);
    EXPECT_TRUE(Has(json, "\"rows_written\": 1,")) << json;
    EXPECT_TRUE(Has(json, "\"rows_not_matched\": 2,")) << json;
    EXPECT_EQ(Db(target).Rows("select * from lines order by ord"), (std::vector<std::string>{"1|a", "7|seven"}));
  }
}

// ---------------------------------------------------------------- bad-records files

// A later run of the same table, clean or not, never deletes or replaces
// the bad-records files of an earlier run.
TEST_F(ShapesDiffer, AnEarlierRunsBadRecordsFilesStay) {
  Db(target).Exec("create table L2 (ORD integer, LINE text check (LINE <> 'b'))");
  auto session = [&](const std::string& name, const std::string& table) {
    const std::string path = out + "/" + name;
    WriteFileBytes(path, "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\n"
                         "Columns=1|2\r\nSelectedColumnNames=ord|line\r\nMapColumns=1\r\nSourceTable=lines\r\n"
                         "DestTable=" + table + "\r\nLoadType=Replace\r\nDestFields=ORD;;;|LINE;;;\r\n"
                         "ErrorsToAllow=10\r\n[SourceDB]\r\nDatabase=" + source +
                         "\r\n[TargetDB]\r\nDBType=Sqlite\r\nDatabase=" + target + "\r\n");
    return path;
  };
  const std::string docs = home.Home() + "/Documents/Quernmill";
  const ProcResult first = Run({"session=" + session("rejects.uld", "L2")});
  EXPECT_EQ(first.status, 3) << first.err;
  ASSERT_TRUE(FileExists(docs + "/lines_bad.csv")) << first.err;
  const std::string firstRows = ReadFileBytes(docs + "/lines_bad.csv");
  const std::string firstReasons = ReadFileBytes(docs + "/lines_bad.reasons.txt");

  // A clean run of the same source table into another target.
  const ProcResult clean = Run({"session=" + session("clean.uld", "lines")});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(ReadFileBytes(docs + "/lines_bad.csv"), firstRows);
  EXPECT_EQ(ReadFileBytes(docs + "/lines_bad.reasons.txt"), firstReasons);

  // Another run with rejects: files of its own, named in its report.
  const ProcResult second = Run({"session=" + session("rejects.uld", "L2")});
  EXPECT_EQ(second.status, 3) << second.err;
  EXPECT_EQ(ReadFileBytes(docs + "/lines_bad.csv"), firstRows);
  EXPECT_TRUE(Has(second.err, docs + "/lines_bad.2.csv")) << second.err;
  EXPECT_TRUE(FileExists(docs + "/lines_bad.2.reasons.txt"));
}

}  // namespace
}  // namespace qm
