// The real quernmill executable, started as a user or a scheduler starts it:
// the demo's sample source, the demo's sessions (written into a temporary
// folder) and an SQLite target, checked through the target rows, the run
// log, the bad-records files and the exit status.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include "support/SqliteFile.h"
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/CmdLineMessages.h"
#include "app/Window.h"
#include "e2e/RunExe.h"
#include "engine/Messages.h"
#include "schema/Messages.h"
#include "pipeline/Messages.h"
#include "support/MiniJson.h"
#include "support/OracleGrammar.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

// The demo target's check refuses the quantity "two" (an SQLite target
// takes values as they are stored, so the target's own rule decides).
constexpr const char* kQuantityRefused = "CHECK constraint failed: typeof(QUANTITY) IN ('integer', 'null')";

using test::FileExists;
using test::ReadFileBytes;
using test::WriteFileBytes;

using test::ProcResult;
using test::RunExe;
using test::StartExe;
using test::WaitExe;


using Db = test::SqliteFile;

std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

using test::Has;

class E2E : public testing::Test {
 protected:
  void SetUp() override {
    out = dir.Path() + "/run dir";  // a blank in every path
    std::filesystem::create_directories(out);
    source = out + "/shop.db";
    target = out + "/target.db";
    log = out + "/run.log";
    Db(source).Exec(ReadFileBytes(QM_DEMO_DIR "/sample.sql"));
    Db(target).Exec(ReadFileBytes(QM_DEMO_DIR "/target.sql"));
    for (const auto& entry : std::filesystem::directory_iterator(QM_DEMO_DIR "/sessions")) {
      std::string text = ReadFileBytes(entry.path().string());
      Replace(text, "@OUT@", out);
      WriteFileBytes(Session(entry.path().filename().string()), Crlf(text));
    }
  }

  std::string Session(const std::string& name) const { return out + "/" + name; }
  // A copy of a demo session with some text replaced.
  std::string Variant(const std::string& from, const std::string& name,
                      const std::vector<std::pair<std::string, std::string>>& changes) const {
    std::string text = ReadFileBytes(Session(from));
    for (const auto& [a, b] : changes) {
      EXPECT_TRUE(Has(text, a)) << a;
      Replace(text, a, b);
    }
    WriteFileBytes(Session(name), text);
    return Session(name);
  }
  ProcResult Run(const std::vector<std::string>& args, rlim_t fileSizeLimit = 0) {
    return RunExe(args, dir.Path(), fileSizeLimit);
  }
  ProcResult RunSession(const std::string& name) {
    return Run({"session=" + Session(name), "logfile=" + log});
  }
  std::string Log() const { return FileExists(log) ? ReadFileBytes(log) : std::string(); }
  std::vector<std::string> Target(const std::string& sql) { return Db(target).Rows(sql); }
  std::string BadFile(const std::string& name) const { return home.Home() + "/Documents/Quernmill/" + name; }

  test::ScopedHome home;
  test::TempDir dir;
  std::string out, source, target, log;
};

TEST_F(E2E, TableToTableConvertsDatesAndNumbersHeldAsText) {
  const ProcResult r = RunSession("customers.uld");
  EXPECT_EQ(r.status, 0) << Log() << r.err;
  // Numbers held as text become numbers; an SQLite target keeps date text as
  // it is (only a target with date columns converts it); NULLs stay NULL.
  EXPECT_EQ(Target("select ID, NAME, COUNTRY, ifnull(JOINED, '<null>'), CREDIT, typeof(CREDIT) from CUSTOMERS order by ID"),
            (std::vector<std::string>{"1|Anna de Vries|NL|03/01/2019|1250.5|real",
                                      "2|Bram Jansen|NL|17/05/2020|80|integer", "3|Chloé Martin|FR|29/02/2020|0.5|real",
                                      "4|Dieter Müller|DE|11/11/2018|<null>|null", "5|Eve O'Neil|IE|01/07/2021|300|integer",
                                      "6|Farah Khan|GB|<null>|42.75|real"}))
      << Log();
  EXPECT_EQ(Target("select typeof(EMAIL) from CUSTOMERS where ID = 6"), (std::vector<std::string>{"null"}));
  const std::string text = Log();
  EXPECT_TRUE(Has(text, "] [info]\t" + Session("customers.uld") + "\r\n")) << text;
  EXPECT_TRUE(Has(text, "] Start Convert\r\n")) << text;
  EXPECT_TRUE(Has(text, "] Total Convert Records: 6\r\n")) << text;
  EXPECT_TRUE(text.ends_with("] End Convert\r\n")) << text;
  EXPECT_EQ(text.find("[error]"), std::string::npos) << text;
  // With a log file, standard error holds the run report only.
  EXPECT_EQ(r.err, "quernmill: ok: customers -> CUSTOMERS: 6 read, 6 written, 0 rejected\n"
                   "quernmill: run: 1 items ok, 0 partly, 0 failed; 6 rows read, 6 written, 0 rejected; "
                   "exit status 0 (success)\n");
}

TEST_F(E2E, QueryToTableRejectsARowIntoTheBadRecordsFile) {
  const ProcResult r = RunSession("order_details.ulq");
  EXPECT_EQ(r.status, 3) << Log() << r.err;
  const auto rows = Target("select ORDER_NO, LINE_NO, PRODUCT, QUANTITY from ORDER_DETAILS order by 1, 2");
  EXPECT_EQ(rows, (std::vector<std::string>{"1001|1|Hand mill, oak|1", "1001|2|Flour sieve|3", "1002|1|Millstone, 30 cm|1",
                                            "1003|1|Grain bin \"Large\"|2", "1004|1|Flour sieve|10"}))
      << Log();
  const std::string text = Log();
  EXPECT_TRUE(Has(text, "1 rows can not convert.")) << text;
  EXPECT_TRUE(Has(text, "Please see the Bad File: ")) << text;
  // A query source's file is named after the session file.
  const std::string bad = ReadFileBytes(BadFile("order_details_bad.csv"));
  EXPECT_EQ(bad.rfind("\xEF\xBB\xBF", 0), 0u) << "UTF-8 with byte-order mark";
  EXPECT_TRUE(Has(bad, "\"two\"")) << bad;
  EXPECT_FALSE(Has(bad, "\"Flour sieve\"")) << bad;
}

// Beside each bad-records file, one plain reason per rejected row, in the
// CSV's order, whichever way the rows are written.
TEST_F(E2E, EachRejectedRowHasItsReasonBesideTheBadRecordsFile) {
  const std::string config = home.DataHome() + "/Quernmill/config.ini";
  std::filesystem::create_directories(std::filesystem::path(config).parent_path());
  for (const char* method : {"array", "one_by_one"}) {
    SCOPED_TRACE(method);
    WriteFileBytes(config, std::string("[DBImport]\r\nWriteMethod=") + method + "\r\n");
    EXPECT_EQ(RunSession("order_details.ulq").status, 3) << Log();
    const std::string bad = ReadFileBytes(BadFile("order_details_bad.csv"));
    EXPECT_EQ(bad, "\xEF\xBB\xBF\"1003\",\"2\",\"Hand mill, oak\",\"two\",\"2023-05-20 08:00:00\"\r\n");
    EXPECT_EQ(ReadFileBytes(BadFile("order_details_bad.reasons.txt")),
              "row 5: " + std::string(kQuantityRefused) + "\n");
    EXPECT_EQ(RunSession("catalog.ula").status, 3) << Log();
    EXPECT_EQ(ReadFileBytes(BadFile("products_bad.reasons.txt")), "row 5: NOT NULL constraint failed: PRODUCTS.TITLE\n");
  }
}

TEST_F(E2E, TableSetToTableLoadsBothYearsIntoOneTable) {
  const ProcResult r = RunSession("orders.uls");
  EXPECT_EQ(r.status, 0) << Log() << r.err;
  EXPECT_EQ(Target("select ORDER_NO, PLACED from ORDERS order by ORDER_NO"),
            (std::vector<std::string>{"901|20220105", "902|20220317", "903|20221224", "1001|20230314",
                                      "1002|20230402", "1003|20230520", "1004|20230630"}))
      << Log();
  EXPECT_TRUE(Has(Log(), "] Succeeded 2 tables\r\n")) << Log();
}

TEST_F(E2E, TableSetToTableSetCreatesMissingTablesAndRejectsRuleBreakers) {
  const ProcResult r = RunSession("catalog.ula");
  EXPECT_EQ(r.status, 3) << Log() << r.err;
  EXPECT_EQ(Target("select CODE from PRODUCTS order by CODE"),
            (std::vector<std::string>{"P-100", "P-101", "P-102", "P-103"}))
      << Log();
  EXPECT_EQ(Target("select count(*) from \"order lines\""), (std::vector<std::string>{"6"})) << Log();
  EXPECT_EQ(Target("select count(*) from orders_2022"), (std::vector<std::string>{"3"})) << Log();
  const std::string text = Log();
  EXPECT_TRUE(Has(text, "] Total 3 tables\r\n")) << text;
  EXPECT_TRUE(Has(text, "] Succeeded 2 tables\r\n")) << text;
  EXPECT_TRUE(Has(text, "] Failed (partly) 1 tables\r\n")) << text;
  const std::string bad = ReadFileBytes(BadFile("products_bad.csv"));
  EXPECT_TRUE(Has(bad, "\"P-104\"")) << bad;
  EXPECT_FALSE(Has(bad, "\"P-100\"")) << bad;
}

TEST_F(E2E, SqlFileDestinationWritesAScriptAndLeavesTheTargetAlone) {
  const ProcResult r = RunSession("orders_script.uld");
  EXPECT_EQ(r.status, 0) << Log() << r.err;
  EXPECT_EQ(Target("select count(*) from ORDERS"), (std::vector<std::string>{"0"}));
  const std::string script = ReadFileBytes(out + "/orders_2023.sql");
  for (const char* part : {"1001", "1002", "1003", "1004", "ORDERS"}) EXPECT_TRUE(Has(script, part)) << script;
  EXPECT_FALSE(Has(script, "901")) << script;
}

TEST_F(E2E, AFailedItemOutranksRejectedRows) {
  // products ends "Partly"; the vanished source table fails outright.
  const std::string session = Variant("catalog.ula", "vanished.ula",
                                      {{"SelectedItems=products,", "SelectedItems=products,vanished,"},
                                       {"TableMaps=-1;products;PRODUCTS|", "TableMaps=-1;products;PRODUCTS|-1;vanished;To Be Created|"}});
  const ProcResult r = Run({"session=" + session, "logfile=" + log});
  EXPECT_EQ(r.status, 1) << Log();
  const std::string text = Log();
  EXPECT_TRUE(Has(text, "] Convert Failed\r\n")) << text;
  EXPECT_TRUE(Has(text, "] Total 4 tables\r\n")) << text;
  EXPECT_TRUE(Has(text, "] Failed (partly) 2 tables\r\n")) << text;
  EXPECT_EQ(Target("select count(*) from orders_2022"), (std::vector<std::string>{"3"})) << "later items still ran";
}

// A session that saves to an SQL file and whose tables are all "To Be
// Created" logs on to no target: the script creates the tables in the
// dialect of the kind the session names (Oracle without one) and holds their
// rows, the tables one after the other. No Oracle client is set up here, so
// any attempt to reach an Oracle target would fail the run.
TEST_F(E2E, ScriptOfTablesToBeCreatedNeedsNoTargetLogon) {
  // An index of the source follows its table's rows in the script.
  Db(source).Exec("create index lines_by_product on [order lines](product)");
  const std::string base =
      "[Load]\r\nConvertType=TableSetToTableSet\r\nSourceType=TableSet\r\nDestType=TableSet\r\nSourceSchema=\r\n"
      "ShowViews=0\r\nSelectedItems=orders_2023,order lines\r\nDestSchema=\r\nLoadType=Append\r\n"
      "TableMaps=-1;orders_2023;To Be Created|-1;order lines;To Be Created\r\nSaveToSqlFile=" + out +
      "/created.sql\r\nLoadRowsType=All\r\nErrorsToAllow=50\r\n[SourceDB]\r\nDatabase=" + source + "\r\n";
  const std::vector<std::string> oracle = {
      "create table \"orders_2023\" (\r\n\"order_no\" number(19) not null ,",
      "\"total\" number(5,2),",
      "CONSTRAINT pk_orders_2023 PRIMARY KEY(\"order_no\")\r\n);\r\n",
      "insert into \"orders_2023\" (\"order_no\",\"customer_id\",\"total\",\"placed\") \r\n"
      "  values (1001,1,172.50,20230314) ;\r\n",
      "create table \"order lines\" (",
      "CONSTRAINT pk_orderlines PRIMARY KEY(\"order_no\",\"line_no\")"};
  struct Case {
    const char* name;
    std::string targetSection;
    std::vector<std::string> expected;
    bool oracleGrammar;
  } cases[] = {
      {"no target section", "", oracle, true},
      // A logon section is not used when every table is made by the script.
      {"oracle logon section", "[TargetDB]\r\nDBType=Oracle\r\nDatabase=nowhere:1521/none\r\nUserName=scott\r\n",
       oracle, true},
      {"sqlite", "[TargetDB]\r\nDBType=Sqlite\r\n",
       // the source's own statements, under the generator's quoting
       {"CREATE TABLE [orders_2023] (\n  order_no    INTEGER PRIMARY KEY,",
        "insert into [orders_2023] ([order_no],[customer_id],[total],[placed]) \r\n"
        "  values (1001,1,'172.50','20230314') ;\r\n",
        "CREATE TABLE [order lines] ("},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(log);
    std::filesystem::remove(out + "/created.sql");
    WriteFileBytes(Session("created.ula"), base + c.targetSection);
    const ProcResult r = RunSession("created.ula");
    EXPECT_EQ(r.status, 0) << Log() << r.err;
    EXPECT_TRUE(Has(Log(), cmdmsg::ScriptWithoutTargetLogon(c.oracleGrammar ? "Oracle" : "Sqlite"))) << Log();
    EXPECT_FALSE(Has(Log(), "[error]")) << Log();
    const std::string script = FileExists(out + "/created.sql") ? ReadFileBytes(out + "/created.sql") : "";
    for (const std::string& part : c.expected) EXPECT_TRUE(Has(script, part)) << part << "\n" << script;
    EXPECT_LT(script.find(c.oracleGrammar ? "create table" : "CREATE TABLE"), script.find("insert into")) << script;
    const size_t index = script.find(c.oracleGrammar ? "(\"product\")" : "on [order lines](product)");
    EXPECT_NE(index, std::string::npos) << script;
    EXPECT_GT(index, script.rfind("insert into [order lines]") + 1) << script;
    EXPECT_GT(index, script.rfind("insert into \"order lines\"") + 1) << script;
    if (c.oracleGrammar) {
      std::vector<std::string> statements;
      for (size_t at = 0, end; (end = script.find(";\r\n", at)) != std::string::npos; at = end + 3)
        statements.push_back(script.substr(at, end + 3 - at));
      ASSERT_GT(statements.size(), 2u) << script;
      ASSERT_EQ(test::OracleGrammarMissing(), "");
      int rc = 0;
      const std::string report = test::RunOracleGrammar(statements, out, rc);
      EXPECT_EQ(rc, 0) << report;
    } else {
      // The SQLite script rebuilds both tables with every row.
      const std::string rebuilt = out + "/rebuilt.db";
      std::filesystem::remove(rebuilt);
      Db(rebuilt).Exec(script);
      EXPECT_EQ(Db(rebuilt).Rows("select count(*) from orders_2023"), Db(source).Rows("select count(*) from orders_2023"));
      EXPECT_EQ(Db(rebuilt).Rows("select count(*) from sqlite_master where type = 'index' and tbl_name = 'order lines' "
                                 "and sql like '%product%'"),
                (std::vector<std::string>{"1"}));
      EXPECT_EQ(Db(rebuilt).Rows("select * from [order lines] order by 1, 2"),
                Db(source).Rows("select * from [order lines] order by 1, 2"));
    }
  }
  // A session that saves to a file with its target logon still logs on.
  std::filesystem::remove(log);
  const ProcResult r = RunSession("orders_script.uld");
  EXPECT_EQ(r.status, 0) << Log() << r.err;
  EXPECT_FALSE(Has(Log(), "target not logged on")) << Log();
  EXPECT_TRUE(Has(ReadFileBytes(out + "/orders_2023.sql"), "insert into [ORDERS]"));
}

// Sessions that save to an SQL file but need the target keep logging on to
// it: a table set mapped onto an existing table (the rows go to the script,
// the table to be created is made in the target), and a single-table session
// without a logon section, which fails as it always did.
TEST_F(E2E, ScriptSessionsThatNeedTheTargetStillLogOn) {
  const std::string mixed = Session("mixed.ula");
  WriteFileBytes(mixed,
                 "[Load]\r\nConvertType=TableSetToTableSet\r\nSourceType=TableSet\r\nDestType=TableSet\r\n"
                 "SourceSchema=\r\nShowViews=0\r\nSelectedItems=orders_2023,order lines\r\nDestSchema=\r\n"
                 "LoadType=Append\r\nTableMaps=-1;orders_2023;ORDERS|-1;order lines;To Be Created\r\nSaveToSqlFile=" +
                     out + "/mixed.sql\r\nLoadRowsType=All\r\nErrorsToAllow=50\r\n[SourceDB]\r\nDatabase=" + source +
                     "\r\n[TargetDB]\r\nDBType=Sqlite\r\nDatabase=" + target + "\r\n");
  ProcResult r = RunSession("mixed.ula");
  EXPECT_EQ(r.status, 0) << Log() << r.err;
  EXPECT_FALSE(Has(Log(), "target not logged on")) << Log();
  const std::string script = ReadFileBytes(out + "/mixed.sql");
  EXPECT_TRUE(Has(script, "insert into [ORDERS] ([ORDER_NO],[CUSTOMER_ID],[TOTAL],[PLACED]) \r\n"
                          "  values (1001,1,172.50,'20230314') ;\r\n")) << script;
  EXPECT_TRUE(Has(script, "insert into [order lines] (")) << script;
  EXPECT_EQ(Target("select count(*) from [order lines]"), (std::vector<std::string>{"0"}));

  std::filesystem::remove(log);
  std::string single = ReadFileBytes(Session("orders_script.uld"));
  single.erase(single.find("[TargetDB]"));
  WriteFileBytes(Session("single.uld"), single);
  r = RunSession("single.uld");
  EXPECT_EQ(r.status, 1) << Log();
  EXPECT_TRUE(Has(Log(), cmdmsg::kNoTargetLogon)) << Log();
}

TEST_F(E2E, LoadTypes) {
  struct Case {
    const char* loadType;
    const char* updateKey;
    std::vector<std::string> rows;
  } cases[] = {
      {"0", "", {"1001|9", "1001|1", "1002|3", "1003|4", "1004|2"}},
      {"1", "", {"1001|1", "1002|3", "1003|4", "1004|2"}},
      {"2", "\r\nUpdateKey=ORDER_NO", {"1001|1", "1005|9"}},
      {"3", "\r\nUpdateKey=ORDER_NO", {"1001|1", "1002|3", "1003|4", "1004|2", "1005|9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loadType);
    Db db(target);
    db.Exec("drop table ORDERS");
    db.Exec(std::string("create table ORDERS (ORDER_NO INTEGER") + (c.loadType[0] == '0' ? "" : " PRIMARY KEY") +
            ", CUSTOMER_ID INTEGER, TOTAL NUMERIC(10,2), PLACED DATE)");
    db.Exec(c.loadType[0] == '0' ? "insert into ORDERS values (1001, 9, 1, null)"
                                 : "insert into ORDERS values (1001, 9, 1, null), (1005, 9, 1, null)");
    const std::string session =
        Variant("orders_script.uld", std::string("load") + c.loadType + ".uld",
                {{"LoadType=0", std::string("LoadType=") + c.loadType + c.updateKey},
                 {"SaveToSqlFile=" + out + "/orders_2023.sql", "SaveToSqlFile="}});
    const ProcResult r = Run({"session=" + session, "logfile=" + log});
    EXPECT_EQ(r.status, 0) << Log();
    EXPECT_EQ(db.Rows("select ORDER_NO, CUSTOMER_ID from ORDERS order by rowid"), c.rows) << Log();
  }
}

TEST_F(E2E, WorkspaceRunsPastAMissingAndAMalformedSession) {
  const std::string malformed =
      Variant("orders.uls", "malformed.uls", {{"DestFields=ORDER_NO;INTEGER;;|", "DestFields=ORDER_NO|"}});
  const std::string missing = out + "/missing.uld";
  const std::string notASession = out + "/notes.txt";
  WriteFileBytes(notASession, "[Load]\r\n");
  const std::string workspace = out + "/list.txt";
  WriteFileBytes(workspace, Session("customers.uld") + "\r\n" + missing + "\r\n" + malformed + "\r\n" + notASession +
                                "\r\n" + Session("orders.uls") + "\r\n");
  const ProcResult r = Run({"workspace=" + workspace, "session=" + Session("customers.uld"), "logfile=" + log});
  EXPECT_EQ(r.status, 1) << Log();
  const std::string text = Log();
  EXPECT_TRUE(Has(text, "[error]\t" + cmdmsg::SessionNotExists(missing) + "\r\n")) << text;
  EXPECT_TRUE(Has(text, "[error]\tTTableDestOptions.LoadFromFile, Parse Fields Error.")) << text;
  EXPECT_TRUE(Has(text, "[error]\t" + cmdmsg::InvalidSessionFile(notASession) + "\r\n")) << text;
  EXPECT_EQ(Target("select count(*) from CUSTOMERS"), (std::vector<std::string>{"6"})) << "first session ran";
  EXPECT_EQ(Target("select count(*) from ORDERS"), (std::vector<std::string>{"7"})) << "last session ran";
  EXPECT_TRUE(text.ends_with("] Succeeded 2 tables\r\n] Failed (partly) 0 tables\r\n") ||
              Has(text, "] Failed (partly) 0 tables\r\n"))
      << text;
}

TEST_F(E2E, WorkspaceOfGoodAndPartlySessionsEndsWithThree) {
  const std::string workspace = out + "/list.txt";
  WriteFileBytes(workspace, Session("customers.uld") + "\n" + Session("catalog.ula") + "\n");
  const ProcResult r = Run({"workspace=" + workspace, "session=" + Session("customers.uld"), "logfile=" + log});
  EXPECT_EQ(r.status, 3) << Log();
}

TEST_F(E2E, LogonFailuresStopBeforeAnythingRuns) {
  const std::string noSource = Variant("customers.uld", "nosource.uld", {{"[SourceDB]", "[Elsewhere]"}});
  const std::string badSource = Variant("customers.uld", "badsource.uld", {{"/shop.db", "/no such folder/shop.db"}});
  struct Case {
    std::vector<std::string> args;
    std::string logged;
  } cases[] = {
      {{"session=" + noSource}, cmdmsg::kNoSourceLogon},
      {{"session=" + badSource}, "Can not via ini login database "},
      // A listed session without a source section, and no logon arguments.
      {{"workspace=" + out + "/list.txt"}, cmdmsg::kNoSourceLogon},
  };
  WriteFileBytes(out + "/list.txt", noSource + "\n");
  for (auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::filesystem::remove(log);
    c.args.push_back("logfile=" + log);
    const ProcResult r = Run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(Log(), "[error]\t" + c.logged)) << Log();
    EXPECT_FALSE(Has(Log(), "Start Convert")) << Log();
  }
  EXPECT_EQ(Target("select count(*) from CUSTOMERS"), (std::vector<std::string>{"0"}));
}

TEST_F(E2E, ArgumentsAPersonTypes) {
  for (const char* help : {"--help", "-h"}) {
    const ProcResult r = Run({help});
    EXPECT_EQ(r.status, 0) << help;
    for (const char* part : {"session=", "workspace=", "logfile=", "source_sql=", "dest_sql=", "sql=",
                             "oracle_database=", "Exit status:", "  3  ", "DBType=Sqlite", "Example:"})
      EXPECT_TRUE(Has(r.out, part)) << part;
  }
  const ProcResult version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("Quernmill ", 0), 0u) << version.out;

  // Without arguments the program runs its window (offscreen here, closed
  // by the window run's test hook) and ends with 0.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QM_WINDOW_CLOSE_AFTER_MS", "300", 1);
  const ProcResult none = Run({});
  unsetenv("QM_WINDOW_CLOSE_AFTER_MS");
  EXPECT_EQ(none.status, HaveWindowRun() ? 0 : 2) << none.err;
  EXPECT_FALSE(Has(none.err, "usage: quernmill")) << none.err;

  const ProcResult unknown = Run({"session=" + Session("customers.uld"), "--frobnicate"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_TRUE(Has(unknown.err, cmdmsg::UnknownArgument("--frobnicate"))) << unknown.err;
  EXPECT_EQ(Target("select count(*) from CUSTOMERS"), (std::vector<std::string>{"0"})) << "nothing ran";
}

// A password argument draws one warning; one from the environment none.
// Neither is written to any file of the run, the settings or the
// documents folder, nor to standard error.
TEST_F(E2E, PasswordsStayOutOfEveryFileAndStandardError) {
  auto filesHolding = [&](const std::string& secret) {
    std::vector<std::string> found;
    for (const std::string& root : {home.Home(), out})
      for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file() && Has(ReadFileBytes(e.path().string()), secret)) found.push_back(e.path().string());
    return found;
  };
  const ProcResult argument =
      Run({"session=" + Session("customers.uld"), "logfile=" + log, "sqlite_database=" + source, "password=Arg-Secret-1"});
  EXPECT_EQ(argument.status, 0) << Log() << argument.err;
  // The warning comes first; the run's report lines follow.
  const std::string warning = cmdmsg::kErrorPrefix + cmdmsg::PasswordArgumentWarning("password") + "\n";
  EXPECT_EQ(argument.err.substr(0, warning.size()), warning) << argument.err;
  EXPECT_FALSE(Has(argument.err.substr(warning.size()), "warning")) << argument.err;
  EXPECT_EQ(filesHolding("Arg-Secret-1"), std::vector<std::string>{});

  test::ScopedEnv sourcePassword(cmdmsg::kSourcePasswordVariable, "Env-Secret-2");
  test::ScopedEnv targetPassword(cmdmsg::kTargetPasswordVariable, "Env-Secret-3");
  const ProcResult environment = Run({"session=" + Session("customers.uld"), "logfile=" + log});
  EXPECT_EQ(environment.status, 0) << Log() << environment.err;
  EXPECT_FALSE(Has(environment.err, "warning")) << environment.err;
  EXPECT_EQ(filesHolding("Env-Secret-"), std::vector<std::string>{});
  EXPECT_TRUE(Has(Log(), "End Convert")) << Log();
}

TEST_F(E2E, WithoutALogFileOutcomesReachStandardError) {
  const ProcResult partly = Run({"session=" + Session("catalog.ula")});
  EXPECT_EQ(partly.status, 3);
  // The line gives the number of rejected rows and the file that holds them.
  EXPECT_TRUE(Has(partly.err, cmdmsg::SessionPartly(Session("catalog.ula"), 1, {BadFile("products_bad.csv")})))
      << partly.err;

  // A missing session file is named as such, not as a missing logon.
  const ProcResult noLogon = Run({"session=" + out + "/gone.uld"});
  EXPECT_EQ(noLogon.status, 1);
  EXPECT_TRUE(Has(noLogon.err, cmdmsg::SessionNotExists(out + "/gone.uld"))) << noLogon.err;
  EXPECT_FALSE(Has(noLogon.err, cmdmsg::kNoSourceLogon)) << noLogon.err;

  const std::string workspace = out + "/list.txt";
  WriteFileBytes(workspace, out + "/gone.uld\n");
  const ProcResult missing = Run({"workspace=" + workspace, "session=" + Session("customers.uld")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(Has(missing.err, cmdmsg::SessionNotExists(out + "/gone.uld"))) << missing.err;
  EXPECT_FALSE(FileExists(log));
}

// The run report on standard error: one line per item (its first error
// named when a log file holds the error lines), and the final line with the
// totals and what the exit status means.
TEST_F(E2E, EveryItemHasItsLineAndTheRunItsTotals) {
  const std::string vanished = Variant("catalog.ula", "vanished.ula",
                                       {{"SelectedItems=products,", "SelectedItems=products,vanished,"},
                                        {"TableMaps=-1;products;PRODUCTS|", "TableMaps=-1;products;PRODUCTS|-1;vanished;To Be Created|"}});
  const std::string partlyLine = "quernmill: partly: products -> PRODUCTS: 5 read, 4 written, 1 rejected; bad records: " +
                                 BadFile("products_bad.csv") + "; reasons: " + BadFile("products_bad.reasons.txt");
  const std::string firstError = "; first error: row 5: NOT NULL constraint failed: PRODUCTS.TITLE";
  struct Case {
    std::string session;
    bool logFile;
    int status;
    std::vector<std::string> lines;  // in this order
    std::vector<std::string> absent;
  } cases[] = {
      {Session("catalog.ula"), true, 3,
       {partlyLine + firstError + "\n", "quernmill: ok: order lines -> order lines: 6 read, 6 written, 0 rejected\n",
        "quernmill: ok: orders_2022 -> orders_2022: 3 read, 3 written, 0 rejected\n",
        "quernmill: run: 2 items ok, 1 partly, 0 failed; 14 rows read, 13 written, 1 rejected; exit status 3 (rows rejected)\n"},
       {"insert into [PRODUCTS]"}},
      // Without a log file the error lines come first; the item line does
      // not repeat the error.
      {Session("catalog.ula"), false, 3,
       {"quernmill: Please see the Bad File: ", partlyLine + "\n", "quernmill: run: 2 items ok, 1 partly, 0 failed"},
       {firstError}},
      {Session("order_details.ulq"), true, 3,
       {"quernmill: partly: query of order_details.ulq -> ORDER_DETAILS: 6 read, 5 written, 1 rejected; bad records: " +
            BadFile("order_details_bad.csv") + "; reasons: " + BadFile("order_details_bad.reasons.txt") +
            "; first error: row 5: " + std::string(kQuantityRefused) + "\n"},
       {}},
      {vanished, true, 1,
       {"quernmill: failed: vanished -> vanished: 0 read, 0 written, 0 rejected; first error: ",
        "quernmill: run: 2 items ok, 1 partly, 1 failed; 14 rows read, 13 written, 1 rejected; exit status 1 (failure)\n"},
       {}},
      {out + "/gone.uld", true, 1,
       {"quernmill: run: 0 items ok, 0 partly, 0 failed; 0 rows read, 0 written, 0 rejected; exit status 1 (failure)\n"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.session + (c.logFile ? " with a log file" : ""));
    std::vector<std::string> args{"session=" + c.session};
    if (c.logFile) args.push_back("logfile=" + log);
    // An earlier case's bad-records files would make this run's numbered.
    std::error_code ec;
    for (const char* name : {"products_bad.csv", "products_bad.reasons.txt", "order_details_bad.csv",
                             "order_details_bad.reasons.txt"})
      std::filesystem::remove(BadFile(name), ec);
    const ProcResult r = Run(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    size_t at = 0;
    for (const std::string& line : c.lines) {
      const size_t found = r.err.find(line, at);
      EXPECT_NE(found, std::string::npos) << line << "\n--- in ---\n" << r.err;
      if (found != std::string::npos) at = found + line.size();
    }
    for (const std::string& text : c.absent) EXPECT_FALSE(Has(r.err, text)) << text << "\n--- in ---\n" << r.err;
    // The report is the last thing the run writes.
    EXPECT_TRUE(r.err.rfind("quernmill: run: ") != std::string::npos &&
                r.err.find('\n', r.err.rfind("quernmill: run: ")) == r.err.size() - 1)
        << r.err;
  }
}

// quiet=1 keeps only what went wrong: no line of an item that ended "ok",
// the final line only when the exit status is not 0.
TEST_F(E2E, QuietKeepsOnlyWhatWentWrong) {
  const ProcResult good = Run({"session=" + Session("customers.uld"), "logfile=" + log, "quiet=1"});
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.err, "");
  EXPECT_EQ(Target("select count(*) from CUSTOMERS"), (std::vector<std::string>{"6"}));

  const ProcResult partly = Run({"session=" + Session("catalog.ula"), "logfile=" + log, "quiet=1"});
  EXPECT_EQ(partly.status, 3);
  EXPECT_EQ(partly.err,
            "quernmill: partly: products -> PRODUCTS: 5 read, 4 written, 1 rejected; bad records: " +
                BadFile("products_bad.csv") + "; reasons: " + BadFile("products_bad.reasons.txt") +
                "; first error: row 5: NOT NULL constraint failed: PRODUCTS.TITLE\n"
                "quernmill: run: 2 items ok, 1 partly, 0 failed; 14 rows read, 13 written, 1 rejected; "
                "exit status 3 (rows rejected)\n");

  // Without a log file, the error lines stay.
  const ProcResult failed = Run({"session=" + out + "/gone.uld", "quiet=1"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(Has(failed.err, cmdmsg::SessionNotExists(out + "/gone.uld"))) << failed.err;
  EXPECT_TRUE(Has(failed.err, "exit status 1 (failure)")) << failed.err;

  const ProcResult loud = Run({"session=" + Session("customers.uld"), "logfile=" + log, "quiet=0"});
  EXPECT_TRUE(Has(loud.err, "quernmill: ok: customers -> CUSTOMERS")) << loud.err;
}

// summary=FILE.json: the run's results for machines, valid JSON that reads
// back to what the run did.
TEST_F(E2E, TheSummaryFileHoldsTheResultsForMachines) {
  const std::string summary = out + "/summary \"1\".json";
  const ProcResult r = Run({"session=" + Session("order_details.ulq"), "logfile=" + log, "summary=" + summary});
  EXPECT_EQ(r.status, 3) << r.err;
  const std::string text = ReadFileBytes(summary);
  const test::Json json = test::JsonReader::Parse(text);
  EXPECT_EQ(json["format"].Str(), "quernmill-run-summary");
  EXPECT_EQ(json["version"].Int(), 1);
  EXPECT_EQ(json["session"].Str(), Session("order_details.ulq"));
  EXPECT_TRUE(json["workspace"].IsNull());
  EXPECT_EQ(json["log_file"].Str(), log);
  for (const char* key : {"started", "ended"}) {
    const std::string& t = json[key].Str();
    EXPECT_EQ(t.size(), 20u) << t;
    EXPECT_TRUE(t[4] == '-' && t[10] == 'T' && t.back() == 'Z') << t;
  }
  EXPECT_LE(json["started"].Str(), json["ended"].Str());
  EXPECT_EQ(json["exit_status"].Int(), 3);
  EXPECT_EQ(json["exit_meaning"].Str(), "rows rejected");
  EXPECT_EQ(json["totals"]["items_partly"].Int(), 1);
  EXPECT_EQ(json["totals"]["rows_read"].Int(), 6);
  EXPECT_EQ(json["totals"]["rows_written"].Int(), 5);
  EXPECT_EQ(json["totals"]["rows_rejected"].Int(), 1);
  ASSERT_EQ(json["sessions"].items.size(), 1u);
  const test::Json& session = json["sessions"][0];
  EXPECT_EQ(session["file"].Str(), Session("order_details.ulq"));
  EXPECT_EQ(session["outcome"].Str(), "partly");
  const test::Json& item = session["items"][0];
  EXPECT_EQ(item["kind"].Str(), "query");
  EXPECT_EQ(item["target"].Str(), "ORDER_DETAILS");
  EXPECT_EQ(item["rows_read"].Int(), 6);
  EXPECT_EQ(item["rows_written"].Int(), 5);
  EXPECT_EQ(item["rows_rejected"].Int(), 1);
  EXPECT_EQ(item["bad_records_file"].Str(), BadFile("order_details_bad.csv"));
  EXPECT_EQ(item["reasons_file"].Str(), BadFile("order_details_bad.reasons.txt"));
  EXPECT_EQ(item["first_error"].Str(), "row 5: " + std::string(kQuantityRefused));
  EXPECT_EQ(item["outcome"].Str(), "partly");
  for (const auto& entry : std::filesystem::directory_iterator(out))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".summary")) << "no temporary file is left";
}

// A workspace run has one summary listing every session, also those that
// could not run.
TEST_F(E2E, AWorkspaceSummaryListsItsSessions) {
  const std::string workspace = out + "/list.txt";
  WriteFileBytes(workspace, Session("customers.uld") + "\n" + out + "/gone.uld\n" + Session("catalog.ula") + "\n");
  const std::string summary = out + "/summary.json";
  // The logons come from the session named beside the workspace.
  const ProcResult r = Run({"workspace=" + workspace, "session=" + Session("customers.uld"), "logfile=" + log,
                            "summary=" + summary});
  EXPECT_EQ(r.status, 1) << r.err;
  const test::Json json = test::JsonReader::Parse(ReadFileBytes(summary));
  EXPECT_TRUE(json["session"].IsNull());
  EXPECT_EQ(json["workspace"].Str(), workspace);
  EXPECT_EQ(json["exit_status"].Int(), 1);
  EXPECT_EQ(json["exit_meaning"].Str(), "failure");
  const test::Json& sessions = json["sessions"];
  ASSERT_EQ(sessions.items.size(), 3u);
  EXPECT_EQ(sessions[0]["outcome"].Str(), "ok");
  EXPECT_EQ(sessions[0]["items"][0]["rows_written"].Int(), 6);
  EXPECT_EQ(sessions[1]["file"].Str(), out + "/gone.uld");
  EXPECT_EQ(sessions[1]["outcome"].Str(), "failed");
  EXPECT_EQ(sessions[1]["error"].Str(), cmdmsg::SessionNotExists(out + "/gone.uld"));
  EXPECT_EQ(sessions[1]["items"].items.size(), 0u);
  EXPECT_EQ(sessions[2]["outcome"].Str(), "partly");
  EXPECT_EQ(sessions[2]["items"].items.size(), 3u);
  EXPECT_EQ(json["totals"]["items_ok"].Int(), 3);
  EXPECT_EQ(json["totals"]["rows_written"].Int(), 19);
}

// A summary that cannot be written fails the run; the load stands. A
// summary that would replace an input of the run is refused before
// anything runs.
TEST_F(E2E, ASummaryThatCannotBeWrittenFailsTheRunButNotTheLoad) {
  const std::string summary = out + "/no/such/folder/summary.json";
  const ProcResult r = Run({"session=" + Session("customers.uld"), "logfile=" + log, "summary=" + summary});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "quernmill: run: 1 items ok, 0 partly, 0 failed; 6 rows read, 6 written, 0 rejected; "
                         "exit status 1 (failure)\n"))
      << r.err;
  EXPECT_TRUE(Has(Log(), "[error]\t" + cmdmsg::CannotWriteSummary(summary, "No such file or directory"))) << Log();
  EXPECT_EQ(Target("select count(*) from CUSTOMERS"), (std::vector<std::string>{"6"}));

  const std::string before = ReadFileBytes(Session("customers.uld"));
  for (const std::string& input : {Session("customers.uld"), log}) {
    const ProcResult refused = Run({"session=" + Session("customers.uld"), "logfile=" + log, "summary=" + input});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Has(refused.err, "the summary file is the ")) << refused.err;
  }
  EXPECT_EQ(ReadFileBytes(Session("customers.uld")), before);
}

TEST_F(E2E, AnExistingLogIsAppendedTo) {
  WriteFileBytes(log, "earlier run\r\n");
  EXPECT_EQ(RunSession("customers.uld").status, 0);
  const std::string text = Log();
  EXPECT_EQ(text.rfind("earlier run\r\n", 0), 0u) << text;
  EXPECT_TRUE(Has(text, "End Convert")) << text;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Error lines written anywhere in the program (not only by the command
// line itself) reach the run log, or standard error without one.
TEST_F(E2E, EveryErrorLineReachesTheRunLogOrStandardError) {
  const std::string session = Variant("catalog.ula", "vanished.ula",
                                      {{"SelectedItems=products,", "SelectedItems=products,vanished,"},
                                       {"TableMaps=-1;products;PRODUCTS|", "TableMaps=-1;products;PRODUCTS|-1;vanished;To Be Created|"}});
  const ProcResult logged = Run({"session=" + session, "logfile=" + log});
  EXPECT_EQ(logged.status, 1) << Log();
  const std::string text = Log();
  // The item failure and the rejected row's own error line, as error lines.
  EXPECT_TRUE(Has(text, "] [error]\tIn ConvertSession.ConfigOne(1), " + schema_msg::SourceTableWithoutColumns("vanished")))
      << text;
  EXPECT_TRUE(Has(text, "] [error]\t")) << text;
  // With a log file, standard error holds the run report only: the failed
  // item's line names its error.
  EXPECT_FALSE(Has(logged.err, "quernmill: In ConvertSession")) << logged.err;
  EXPECT_TRUE(Has(logged.err, "quernmill: failed: vanished -> vanished: 0 read, 0 written, 0 rejected; first error: " +
                                  schema_msg::SourceTableWithoutColumns("vanished")))
      << logged.err;

  const ProcResult console = Run({"session=" + session});
  EXPECT_EQ(console.status, 1);
  EXPECT_TRUE(Has(console.err, std::string(cmdmsg::kErrorPrefix) + "In ConvertSession.ConfigOne(1), ")) << console.err;
}

// A log file that cannot be written (a full disk) does not stop the load:
// every row is loaded, the first failed write is reported once on standard
// error, error lines go there instead, and the run exits 1.
TEST_F(E2E, AFullDiskUnderTheLogDoesNotStopTheLoad) {
  const ProcResult r = Run({"session=" + Session("customers.uld"), "logfile=/dev/full"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(Target("select count(*) from CUSTOMERS"), (std::vector<std::string>{"6"})) << r.err;
  EXPECT_EQ(Count(r.err, cmdmsg::CannotWriteLog("")), 1u) << r.err;

  // Rows rejected on the way: the load still goes to its end.
  const ProcResult partly = Run({"session=" + Session("catalog.ula"), "logfile=/dev/full"});
  EXPECT_EQ(partly.status, 1) << partly.err;
  EXPECT_EQ(Target("select count(*) from orders_2022"), (std::vector<std::string>{"3"})) << partly.err;
  EXPECT_EQ(Count(partly.err, cmdmsg::CannotWriteLog("")), 1u) << partly.err;
}

// Customers 7 to count + 6 in the source, each about 200 bytes.
void AddManyCustomers(const std::string& source, int count) {
  Db(source).Exec("with recursive n(i) as (select 7 union all select i + 1 from n where i < " + std::to_string(count + 6) +
                  ") insert into customers (id, name, email, country, joined, credit) select i, 'Customer ' || i || "
                  "printf('%.150c', 'x'), 'c' || i || '@example.nl', 'NL', '01/01/2020', '12.5' from n");
}

// A target that outgrows the file size limit (ulimit -f) fails like a full
// disk: the run is not killed by SIGXFSZ, the log says why, the run exits 1
// and the target keeps whole commit blocks.
TEST_F(E2E, AFileSizeLimitFailsTheLoadLikeAFullDisk) {
  AddManyCustomers(source, 20000);
  const auto limit = static_cast<rlim_t>(std::filesystem::file_size(target) + 600 * 1024);
  const ProcResult r = Run({"session=" + Session("customers.uld"), "logfile=" + log}, limit);
  EXPECT_EQ(r.status, 1) << r.err << Log();
  const std::string text = Log();
  EXPECT_TRUE(Has(text, "database or disk is full (File too large)")) << text;
  EXPECT_TRUE(Has(text, "] End Convert\r\n")) << text;
  EXPECT_EQ(Target("pragma integrity_check"), (std::vector<std::string>{"ok"}));
  const int rows = std::stoi(Target("select count(*) from CUSTOMERS").at(0));
  EXPECT_LT(rows, 20006);
  EXPECT_EQ(rows % 1000, 0) << "whole commit blocks";
}

// A load long enough for a signal to land in the middle: it is started and
// signalled once the target's journal or write-ahead log shows the load writing.
class E2EStop : public E2E {
 protected:
  static constexpr int kRows = 300000;
  void SetUp() override {
    E2E::SetUp();
    AddManyCustomers(source, kRows);
  }
  pid_t StartMidLoad(const std::vector<std::string>& args) {
    const pid_t pid = StartExe(args, dir.Path());
    // A rollback journal, or the write-ahead log of a load-time target.
    auto writing = [&] { return FileExists(target + "-journal") || FileExists(target + "-wal"); };
    // Seen once is enough: a rollback journal goes at every commit and
    // comes back with the next rows, so a second look may miss it.
    bool seen = false;
    for (int i = 0; i < 6000 && !(seen = writing()); ++i) ::usleep(10000);
    EXPECT_TRUE(seen) << "the load did not start";
    ::usleep(300000);
    return pid;
  }
  int64_t TargetRows() { return std::stoll(Target("select count(*) from CUSTOMERS").at(0)); }
};

// The first signal stops the load like the Stop button: at a row boundary,
// the accepted rows committed, the summary lines and a line naming the
// signal in the log, exit status 128 + the signal's number.
TEST_F(E2EStop, ASignalStopsTheLoadAtARowBoundary) {
  const std::string summary = out + "/summary.json";
  const pid_t pid = StartMidLoad({"session=" + Session("customers.uld"), "logfile=" + log, "summary=" + summary});
  ::kill(pid, SIGINT);
  const ProcResult r = WaitExe(pid, dir.Path());
  EXPECT_EQ(r.status, 130) << r.err << Log();
  const std::string text = Log();
  EXPECT_TRUE(Has(text, "] Stopped\r\n")) << text;
  EXPECT_TRUE(Has(text, "] End Convert\r\n")) << text;
  EXPECT_TRUE(Has(text, cmdmsg::StoppedBySignal("SIGINT", 130))) << text;
  EXPECT_FALSE(FileExists(target + "-journal")) << "the stop committed and closed the target";
  EXPECT_EQ(Target("pragma integrity_check"), (std::vector<std::string>{"ok"}));
  const int64_t rows = TargetRows();
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, kRows + 6) << "the signal landed mid-load";
  EXPECT_TRUE(Has(text, "] Total Convert Records: " + std::to_string(rows) + "\r\n")) << "accepted rows committed\n" << text;
  EXPECT_TRUE(Has(r.err, "quernmill: stopped: customers -> CUSTOMERS: ")) << r.err;
  EXPECT_TRUE(Has(r.err, "0 failed, 1 stopped; ")) << r.err;
  EXPECT_TRUE(Has(r.err, std::to_string(rows) + " written, 0 rejected; exit status 130 (stopped by SIGINT)\n")) << r.err;
  const test::Json json = test::JsonReader::Parse(ReadFileBytes(summary));
  EXPECT_EQ(json["exit_status"].Int(), 130);
  EXPECT_EQ(json["exit_meaning"].Str(), "stopped by SIGINT");
  EXPECT_EQ(json["sessions"][0]["outcome"].Str(), "stopped");
  EXPECT_EQ(json["sessions"][0]["items"][0]["outcome"].Str(), "stopped");
  EXPECT_EQ(json["sessions"][0]["items"][0]["rows_written"].Int(), rows);
}

// A second signal while the run stops ends it at once; the open block is
// not committed (the target rolls it back), whole blocks stay.
TEST_F(E2EStop, ASecondSignalEndsTheRunAtOnce) {
  const pid_t pid = StartMidLoad({"session=" + Session("customers.uld"), "logfile=" + log});
  // Two different signals: a second one of the same kind could merge with
  // the first while it is pending.
  ::kill(pid, SIGINT);
  ::kill(pid, SIGTERM);
  const ProcResult r = WaitExe(pid, dir.Path());
  EXPECT_EQ(r.status, 143) << r.err << Log();
  EXPECT_TRUE(Has(r.err, "second signal")) << r.err;
  EXPECT_EQ(Target("pragma integrity_check"), (std::vector<std::string>{"ok"}));
  EXPECT_EQ(TargetRows() % 1000, 0) << "whole commit blocks";
}

// A workspace run stops too: no further session starts.
TEST_F(E2EStop, ASignalEndsAWorkspaceRun) {
  const std::string workspace = out + "/two.txt";
  WriteFileBytes(workspace, Session("customers.uld") + "\r\n" + Session("customers.uld") + "\r\n");
  const pid_t pid =
      StartMidLoad({"workspace=" + workspace, "session=" + Session("customers.uld"), "logfile=" + log});
  ::kill(pid, SIGHUP);
  const ProcResult r = WaitExe(pid, dir.Path());
  EXPECT_EQ(r.status, 129) << r.err << Log();
  EXPECT_EQ(Count(Log(), "] Start Convert\r\n"), 1u) << Log();
  EXPECT_TRUE(Has(Log(), cmdmsg::StoppedBySignal("SIGHUP", 129))) << Log();
}

// Crash consistency: the load killed with SIGKILL at random points. After
// each kill the target passes its integrity check and holds whole commit
// blocks; the source, the session and the log lines written before the run
// are unchanged; a Replace run afterwards restores the source exactly.
TEST_F(E2EStop, AKilledLoadLeavesWholeBlocksAndAReplaceRunRestoresTheSource) {
  const std::string session = Session("customers.uld");
  const std::string sourceBytes = ReadFileBytes(source), sessionBytes = ReadFileBytes(session);
  std::random_device device;
  const unsigned seed = device();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  for (int kill = 0; kill < 3; ++kill) {
    const std::string logBefore = Log();
    // The kill lands once the target holds a random number of the rows, so
    // that it falls inside the load however fast the build is.
    const int64_t after = std::uniform_int_distribution<int64_t>(0, kRows / 3)(random);
    const pid_t pid = StartExe({"session=" + session, "logfile=" + log}, dir.Path());
    // A look while the load switches the file to its write-ahead log may
    // find it locked: that look does not count.
    auto rowsSoFar = [&]() -> int64_t {
      try {
        return TargetRows();
      } catch (const std::exception&) {
        return -1;
      }
    };
    for (int i = 0; i < 3000; ++i) {
      if (FileExists(target + "-wal") && rowsSoFar() >= after) break;
      ::usleep(20000);
    }
    ::kill(pid, SIGKILL);
    EXPECT_EQ(WaitExe(pid, dir.Path()).status, 128 + SIGKILL);
    EXPECT_EQ(Target("pragma integrity_check"), (std::vector<std::string>{"ok"})) << "kill " << kill;
    const int64_t rows = TargetRows();
    EXPECT_EQ(rows % 1000, 0) << "kill " << kill << ": " << rows << " rows";
    EXPECT_LT(rows, kRows + 6) << "the kill landed mid-load";
    EXPECT_TRUE(ReadFileBytes(source) == sourceBytes) << "the source is untouched";
    EXPECT_TRUE(ReadFileBytes(session) == sessionBytes) << "the session is untouched";
    EXPECT_TRUE(Log().starts_with(logBefore)) << "earlier log lines are kept";
  }
  ASSERT_EQ(RunSession("customers.uld").status, 0) << Log();
  const std::string columns = "ID || '|' || NAME || '|' || ifnull(EMAIL, '') || '|' || COUNTRY || '|' || ifnull(JOINED, '')";
  EXPECT_TRUE(Target("select " + columns + " from CUSTOMERS order by ID") ==
              Db(source).Rows("select " + columns + " from customers order by id"))
      << "the target holds the source again";
}

// Rejected rows and their reasons reach their two files together: a run
// killed while it rejects row after row leaves files that hold the same rows
// (at most the row being written in one and not yet in the other).
TEST_F(E2EStop, AKilledRunLeavesTheBadRecordsAndReasonsFilesInStep) {
  // Every row's key is taken in the target already: every row is rejected.
  Db(target).Exec("attach '" + source + "' as s; insert into CUSTOMERS (ID, NAME) select id, 'taken' from s.customers");
  std::string text = ReadFileBytes(Session("customers.uld"));
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"ErrorsToAllow=50", "ErrorsToAllow=1000000"},
                                 {"LoadType=1", "LoadType=0"}}) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  const std::string session = out + "/rejecting.uld";
  WriteFileBytes(session, text);
  const std::string csv = BadFile("customers_bad.csv"), reasons = BadFile("customers_bad.reasons.txt");
  auto lines = [](const std::string& file) {
    const std::string bytes = FileExists(file) ? ReadFileBytes(file) : std::string();
    return static_cast<int64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  };
  const pid_t pid = StartExe({"session=" + session, "logfile=" + log}, dir.Path());
  for (int i = 0; i < 3000 && lines(reasons) < 2000; ++i) ::usleep(10000);
  ::kill(pid, SIGKILL);
  EXPECT_EQ(WaitExe(pid, dir.Path()).status, 128 + SIGKILL);
  const int64_t inReasons = lines(reasons), inCsv = lines(csv);
  EXPECT_GE(inReasons, 2000) << "the kill landed while rows were rejected";
  EXPECT_LE(std::abs(inCsv - inReasons), 1) << inCsv << " lines in the bad-records file, " << inReasons << " reasons";
}

// Replace empties the target before the load and is not atomic: the log
// says how many rows the target held before it was emptied.
TEST_F(E2E, ReplaceLogsTheRowsTheTargetHeldBeforeEmptyingIt) {
  ASSERT_EQ(RunSession("customers.uld").status, 0) << Log();
  EXPECT_TRUE(Has(Log(), pipemsg::RowsBeforeReplace("[CUSTOMERS]", 0))) << Log();
  Db(target).Exec("insert into CUSTOMERS (ID, NAME) values (100, 'extra')");
  ASSERT_EQ(RunSession("customers.uld").status, 0) << Log();
  const std::string text = Log();
  const size_t note = text.find(pipemsg::RowsBeforeReplace("[CUSTOMERS]", 7));
  ASSERT_NE(note, std::string::npos) << text;
  EXPECT_LT(text.rfind("] Start Convert\r\n"), note) << "logged as the item starts, before the table is emptied";
  EXPECT_EQ(Target("select count(*) from CUSTOMERS"), (std::vector<std::string>{"6"}));
}

// Many rejected rows: 60 products without a title, one with a 5,000
// character title, in front of the demo's own.
void AddBadProducts(const std::string& source) {
  Db db(source);
  db.Exec("insert into products values ('X0', '" + std::string(5000, 'T') + "', '1', 0, 1, null)");
  for (int i = 1; i <= 60; ++i) db.Exec("insert into products values ('X" + std::to_string(i) + "', null, '1', 0, 1, null)");
}

// A log stays readable when many rows fail: the first twenty failed rows
// of an item are shown, then one note; a long value is cut, saying so; the
// rows themselves are all in the bad-records file.
TEST_F(E2E, ManyFailedRowsKeepTheLogReadable) {
  AddBadProducts(source);
  const std::string session = Variant("catalog.ula", "many.ula", {{"ErrorsToAllow=50", "ErrorsToAllow=0"}});
  const ProcResult r = Run({"session=" + session, "logfile=" + log});
  EXPECT_EQ(r.status, 3) << Log();
  const std::string text = Log();
  EXPECT_EQ(Count(text, "Write Data Error, at: "), 20u) << text;
  EXPECT_EQ(Count(text, "More failed rows of this item are not logged"), 1u) << text;
  EXPECT_TRUE(Has(text, "62 rows can not convert.")) << text;
  EXPECT_FALSE(Has(text, std::string(1000, 'T'))) << "the long value is cut";
  EXPECT_TRUE(Has(text, "... (cut; 5000 bytes in all)  Length: 5000")) << text;
  EXPECT_LT(text.size(), 60000u);
  const std::string bad = ReadFileBytes(BadFile("products_bad.csv"));
  EXPECT_TRUE(Has(bad, std::string(5000, 'T'))) << "the bad-records file keeps the whole row";
  EXPECT_TRUE(Has(bad, "\"X60\"")) << bad;
  EXPECT_EQ(Target("select count(*) from PRODUCTS"), (std::vector<std::string>{"4"}));
}

// An item stopped by its error limit left rows untried: the run failed (1),
// it did not merely reject rows (3).
TEST_F(E2E, AnItemStoppedByItsErrorLimitFailsTheRun) {
  AddBadProducts(source);
  const std::string session = Variant("catalog.ula", "limit.ula", {{"ErrorsToAllow=50", "ErrorsToAllow=10"}});
  const ProcResult r = Run({"session=" + session, "logfile=" + log});
  EXPECT_EQ(r.status, 1) << Log();
  EXPECT_TRUE(Has(Log(), "Maxinum error count (10) exceeded.")) << Log();
  EXPECT_EQ(Target("select count(*) from orders_2022"), (std::vector<std::string>{"3"})) << "later items ran";

  const ProcResult console = Run({"session=" + session});
  EXPECT_EQ(console.status, 1);
  EXPECT_TRUE(Has(console.err, cmdmsg::SessionFailed(session))) << console.err;
}

// Session values are checked before anything runs: a refused value names
// the file, the key, the value and the accepted values; nothing is written.
TEST_F(E2E, SessionValuesAreCheckedBeforeAnythingRuns) {
  struct Case {
    const char* from;
    std::vector<std::pair<std::string, std::string>> changes;
    std::string logged;
  } cases[] = {
      {"customers.uld", {{"LoadType=1", "LoadType=Merge"}}, "LoadType=Merge is not accepted (accepted: 0, 1, 2, 3, "},
      {"catalog.ula", {{"LoadType=Replace", "LoadType=2"}}, "LoadType=2 is not accepted (accepted: 0, 1, Append"},
      {"customers.uld", {{"ErrorsToAllow=50", "ErrorsToAllow=-5"}}, "ErrorsToAllow=-5 is not accepted"},
      {"customers.uld", {{"SkipRows=0", "SkipRows=ten"}}, "SkipRows=ten is not accepted"},
      {"customers.uld", {{"LoadRows=0", "LoadRows=1.5"}}, "LoadRows=1.5 is not accepted"},
      {"customers.uld", {{"ConvertType=TableToTable", "ConvertType=TableToSheet"}}, "ConvertType=TableToSheet is not accepted"},
      {"customers.uld", {{"DBType=Sqlite", "DBType=Postgres"}}, "[TargetDB] DBType=Postgres is not accepted (accepted: Oracle, Sqlite)"},
      {"customers.uld", {{"[SourceDB]\r\n", "[SourceDB]\r\nDBType=MsSql\r\n"}},
       "[SourceDB] DBType=MsSql: The database kind \"MsSql\" is not supported (supported: Oracle, Sqlite)."},
      {"orders.uls", {{"SelectedItems=orders_2022,orders_2023", "SelectedItems="}}, "selects nothing to run."},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    std::filesystem::remove(log);
    const std::string name = "checked" + std::to_string(n++) + std::filesystem::path(c.from).extension().string();
    const std::string session = Variant(c.from, name, c.changes);
    const ProcResult r = Run({"session=" + session, "logfile=" + log});
    EXPECT_EQ(r.status, 1) << Log();
    EXPECT_TRUE(Has(Log(), "[error]\t")) << Log();
    EXPECT_TRUE(Has(Log(), c.logged)) << Log();
    if (c.logged.find("selects nothing") == std::string::npos) { EXPECT_TRUE(Has(Log(), session)) << Log(); }
    EXPECT_FALSE(Has(Log(), "Start Convert")) << Log();
  }
  EXPECT_EQ(Target("select count(*) from CUSTOMERS"), (std::vector<std::string>{"0"}));
  EXPECT_EQ(Target("select count(*) from PRODUCTS"), (std::vector<std::string>{"0"}));

  // A word in any case is a load type in a table file too.
  Db(target).Exec("insert into CUSTOMERS (ID, NAME) values (1, 'old name'), (99, 'kept')");
  const std::string upsert =
      Variant("customers.uld", "upsert.uld", {{"LoadType=1", "LoadType=upsert\r\nUpdateKey=ID"}});
  const ProcResult r = Run({"session=" + upsert, "logfile=" + log});
  EXPECT_EQ(r.status, 0) << Log();
  EXPECT_EQ(Target("select ID, NAME from CUSTOMERS where ID in (1, 99) order by ID"),
            (std::vector<std::string>{"1|Anna de Vries", "99|kept"}));
}

// Logons: each session of a workspace logs on with its own sections; a
// logon argument replaces only the side it names; a relative database path
// is the session file's neighbour; the log names what each session used.
TEST_F(E2E, EverySessionLogsOnWhereItSays) {
  const std::string target2 = out + "/target2.db";
  Db(target2).Exec(ReadFileBytes(QM_DEMO_DIR "/target.sql"));
  const std::string second =
      Variant("customers.uld", "second.uld", {{"Database=" + out + "/target.db", "Database=target2.db"},
                                              {"Database=" + out + "/shop.db", "Database=./shop.db"}});
  const std::string workspace = out + "/list.txt";
  WriteFileBytes(workspace, Session("orders.uls") + "\n" + second + "\n");
  const ProcResult r = Run({"workspace=" + workspace, "session=" + Session("orders.uls"), "logfile=" + log});
  EXPECT_EQ(r.status, 0) << Log();
  EXPECT_EQ(Target("select count(*) from CUSTOMERS"), (std::vector<std::string>{"0"})) << "not into the first target";
  EXPECT_EQ(Db(target2).Rows("select count(*) from CUSTOMERS"), (std::vector<std::string>{"6"})) << Log();
  EXPECT_EQ(Target("select count(*) from ORDERS"), (std::vector<std::string>{"7"})) << Log();
  const std::string text = Log();
  EXPECT_TRUE(Has(text, "[info]\t" + cmdmsg::SideUsed("target", "Sqlite", target2))) << text;
  EXPECT_TRUE(Has(text, "[info]\t" + cmdmsg::SideUsed("source", "Sqlite", source))) << text;

  // sqlite_database= names the source; the session's SQLite target stays.
  const std::string copy = out + "/copy.db";
  Db(copy).Exec(ReadFileBytes(QM_DEMO_DIR "/sample.sql") + "; delete from customers where id > 2;");
  std::filesystem::remove(log);
  const ProcResult side = Run({"session=" + Session("customers.uld"), "sqlite_database=" + copy, "logfile=" + log});
  EXPECT_EQ(side.status, 0) << Log();
  EXPECT_EQ(Target("select count(*) from CUSTOMERS"), (std::vector<std::string>{"2"})) << Log();
  EXPECT_TRUE(Has(Log(), "[info]\t" + cmdmsg::SideUsed("source", "Sqlite", copy))) << Log();
  EXPECT_FALSE(Has(Log(), "Password")) << Log();
}

// Output files (log, SQL script, bad-records file) that are one of the
// run's own inputs (same file or a hard link to it) are refused before
// anything is written to them.
TEST_F(E2E, OutputsThatAreTheRunsOwnInputsAreRefused) {
  const std::string sourceBytes = ReadFileBytes(source);
  const std::string targetLink = out + "/target-link.log";
  std::filesystem::create_hard_link(target, targetLink);
  const std::string targetBytes = ReadFileBytes(target);

  // The log file.
  for (const std::string& logFile : {source, targetLink}) {
    SCOPED_TRACE(logFile);
    const ProcResult r = Run({"session=" + Session("customers.uld"), "logfile=" + logFile});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "the log file is the ")) << r.err;
  }
  EXPECT_TRUE(ReadFileBytes(source) == sourceBytes);
  EXPECT_TRUE(ReadFileBytes(target) == targetBytes);

  // The SQL script: the session file itself, or a hard link to the source.
  const std::string script = Session("orders_script.uld");
  const std::string own = Variant("orders_script.uld", "own.uld", {{"SaveToSqlFile=" + out + "/orders_2023.sql", "SaveToSqlFile=" + out + "/own.uld"}});
  const std::string ownBytes = ReadFileBytes(own);
  const std::string sourceLink = out + "/source-link.sql";
  std::filesystem::create_hard_link(source, sourceLink);
  const std::string linked = Variant("orders_script.uld", "linked.uld", {{"SaveToSqlFile=" + out + "/orders_2023.sql", "SaveToSqlFile=" + sourceLink}});
  for (const auto& [session, expected] : {std::pair{own, msg::OutputIsInputFile("SQL script", "session", own)},
                                          std::pair{linked, msg::OutputIsInputFile("SQL script", "source database", sourceLink)}}) {
    SCOPED_TRACE(session);
    std::filesystem::remove(log);
    const ProcResult r = Run({"session=" + session, "logfile=" + log});
    EXPECT_EQ(r.status, 1) << Log();
    EXPECT_TRUE(Has(Log(), expected)) << Log();
  }
  EXPECT_EQ(ReadFileBytes(own), ownBytes) << "the session file is untouched";
  EXPECT_TRUE(FileExists(own));
  EXPECT_TRUE(ReadFileBytes(source) == sourceBytes);

  // The bad-records file: a hard link to the source database in its place.
  std::filesystem::create_directories(std::filesystem::path(BadFile("products_bad.csv")).parent_path());
  std::filesystem::create_hard_link(source, BadFile("products_bad.csv"));
  std::filesystem::remove(log);
  const ProcResult bad = Run({"session=" + Session("catalog.ula"), "logfile=" + log});
  EXPECT_EQ(bad.status, 1) << Log();
  EXPECT_TRUE(Has(Log(), msg::OutputIsInputFile("bad-records", "source database", BadFile("products_bad.csv")))) << Log();
  EXPECT_TRUE(ReadFileBytes(source) == sourceBytes);
}

#ifdef QM_FAKE_CLIENT
// SQL files run on one side. The target logs on to "Oracle" through the
// stand-in client library named in config.ini.
class E2ESql : public E2E {
 protected:
  void SetUp() override {
    E2E::SetUp();
    const std::string appData = home.DataHome() + "/Quernmill";
    std::filesystem::create_directories(appData);
    WriteFileBytes(appData + "/config.ini", "[Oracle]\r\nClientLibrary=" QM_FAKE_CLIENT "\r\n");
    logons = {"sqlite_database=" + source, "oracle_username=scott", "oracle_password=tiger",
              "oracle_database=dbhost:1521:ORCL", "logfile=" + log};
  }
  ProcResult RunSql(const std::string& action) {
    std::vector<std::string> args = logons;
    args.push_back(action);
    return Run(args);
  }
  std::vector<std::string> logons;
};

TEST_F(E2ESql, SourceSqlFileRunsOnTheSourceDatabase) {
  const std::string sql = out + "/fix.sql";
  WriteFileBytes(sql, "update customers set country = 'UK' where country = 'GB';\r\n"
                      "create table audit_note (note text);\r\ninsert into audit_note values ('fixed');\r\n");
  const ProcResult r = RunSql("source_sql=" + sql);
  EXPECT_EQ(r.status, 0) << Log() << r.err;
  EXPECT_EQ(Db(source).Rows("select note from audit_note"), (std::vector<std::string>{"fixed"})) << Log();
  EXPECT_EQ(Db(source).Rows("select count(*) from customers where country = 'UK'"), (std::vector<std::string>{"1"}));
  const std::string text = Log();
  EXPECT_TRUE(Has(text, "[info]\t" + std::string(cmdmsg::kStartSql))) << text;
  EXPECT_TRUE(Has(text, "[info]\t" + std::string(cmdmsg::kEndSql))) << text;
  // RunSql names the target with a password argument: its warning comes first.
  EXPECT_EQ(r.err, cmdmsg::kErrorPrefix + cmdmsg::PasswordArgumentWarning("oracle_password") +
                       "\nquernmill: ok: sql file " + sql + " on " + source +
                       "\nquernmill: run: 1 items ok, 0 partly, 0 failed; 0 rows read, 0 written, 0 rejected; "
                       "exit status 0 (success)\n");
}

TEST_F(E2ESql, FailingSqlFileIsLoggedAndFailsTheRun) {
  const std::string sql = out + "/broken.sql";
  WriteFileBytes(sql, "insert into no_such_table values (1);\r\n");
  const ProcResult r = RunSql("sql=" + sql);
  EXPECT_EQ(r.status, 1) << Log();
  const std::string text = Log();
  EXPECT_TRUE(Has(text, "no_such_table")) << text;
  EXPECT_TRUE(text.ends_with("[info]\t" + std::string(cmdmsg::kEndSql) + "\r\n")) << text;
}

TEST_F(E2ESql, DestSqlFileRunsOnTheTarget) {
  const std::string sql = out + "/target.sql";
  WriteFileBytes(sql, "create table t (a number)");
  const ProcResult r = RunSql("dest_sql=" + sql);
  EXPECT_EQ(r.status, 0) << Log() << r.err;
  EXPECT_TRUE(Has(Log(), "[info]\tcreate table t (a number)")) << Log();
  EXPECT_EQ(Db(source).Rows("select count(*) from sqlite_master where name = 't'"), (std::vector<std::string>{"0"}))
      << "not run on the source";
}

TEST_F(E2ESql, SessionWinsOverSqlFiles) {
  const std::string sql = out + "/fix.sql";
  WriteFileBytes(sql, "create table should_not_exist (a);\r\n");
  const ProcResult r =
      Run({"session=" + Session("customers.uld"), "source_sql=" + sql, "sql=" + sql, "logfile=" + log});
  EXPECT_EQ(r.status, 0) << Log();
  EXPECT_EQ(Db(source).Rows("select count(*) from sqlite_master where name = 'should_not_exist'"),
            (std::vector<std::string>{"0"}));
  EXPECT_EQ(Target("select count(*) from CUSTOMERS"), (std::vector<std::string>{"6"}));
}
#endif

}  // namespace
}  // namespace qm
