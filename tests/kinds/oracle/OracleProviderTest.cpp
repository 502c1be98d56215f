// The Oracle provider and dictionary through the data-access layer, over the
// fake client library (fakeclient/FakeOci.cpp encodes our reading of the
// OCI documentation), found through config.ini's [Oracle] ClientLibrary.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "FakeClient.h"
#include "platform/Config.h"
#include "kinds/oracle/Messages.h"
#include "kinds/oracle/OciLoader.h"
#include "kinds/oracle/OracleDBDictionary.h"
#include "kinds/oracle/OracleDBLogonOption.h"
#include "kinds/oracle/OracleKind.h"
#include "support/TestSupport.h"
#include "access/UniConnection.h"
#include "access/UniMetaData.h"
#include "access/UniQuery.h"
#include "access/UniScript.h"
#include "kinds/oracle/FakeLogon.h"

using namespace qm;

namespace {

// SetUp only resets the client and the fake and sets the logon options. Each test calls Connect
// itself, so a test can replace the kind first.
class OracleProvider : public ::testing::Test {
 protected:
  void SetUp() override {
    oci::ResetOciClientForTesting();
    fake.Reset();
    conn.SetKind(*oracle);
    test::LogonToFakeServer(conn, "10.0.0.5", "SYSDBA");
  }
  void TearDown() override {
    conn.Close();
    oci::ResetOciClientForTesting();
  }
  test::FakeClient fake;
  // Declared before conn, so conn is destroyed before the kind it was given. A test may build a
  // new kind and call SetKind again.
  std::unique_ptr<DatabaseKind> oracle = NewOracleKind(fake.Config());
  TUniConnection conn;
};

}  // namespace

// The descriptor is built from the host with port 1521 and SID XE. The session mode is checked
// exactly as the fake logs it.
TEST_F(OracleProvider, LogonBuildsTheDescriptorAndModeFromTheLogonOptions) {
  conn.Connect();
  std::string log = fake.Log();
  EXPECT_NE(log.find("OCIServerAttach dblink=(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=10.0.0.5)(PORT=1521))"
                     "(CONNECT_DATA=(SID=XE)))"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("OCISessionBegin user=scott credt=1 mode=0x42"), std::string::npos) << log;
  EXPECT_NE(conn.ServerVersion().find("Oracle Database"), std::string::npos);
  conn.Close();
  EXPECT_FALSE(conn.Connected());
}

// The configured path, LD_LIBRARY_PATH and an unset ORACLE_HOME all point nowhere, so no fallback
// search can find a client.
TEST_F(OracleProvider, MissingClientGivesTheClearMessage) {
  auto cfg = std::make_shared<TAppConfig>();
  cfg->SetValue("Oracle", "ClientLibrary", "/nonexistent/libclntsh.so");
  oracle = NewOracleKind(cfg);
  conn.SetKind(*oracle);
  test::ScopedEnv ld("LD_LIBRARY_PATH", "/nonexistent");
  test::ScopedEnv home("ORACLE_HOME", std::nullopt);
  try {
    conn.Connect();
    // A machine with a real client installed would get past loading.
    GTEST_SKIP() << "an Oracle client library is installed on this machine";
  } catch (const Exception& e) {
    std::string msg = e.what();
    // rfind at position 0 tests whether the message starts with kClientNotLoaded. The message must
    // also name the tried path and the variable to set.
    EXPECT_EQ(msg.rfind(oramsg::kClientNotLoaded, 0), 0u) << msg;
    EXPECT_NE(msg.find("/nonexistent/libclntsh.so"), std::string::npos) << msg;
    EXPECT_NE(msg.find("LD_LIBRARY_PATH"), std::string::npos) << msg;
  }
}

// ID and N each appear twice in the statement but are bound once per name. The fake fails row 1,
// whose ID is NULL.
TEST_F(OracleProvider, ArrayWriteThroughTheLayerBindsOncePerNameAndReportsRowErrors) {
  conn.Connect();
  fake.AddError("MERGE INTO", 1400, "ORA-01400: cannot insert NULL into (\"SCOTT\".\"T\".\"ID\")", 1);
  TUniQuery q(&conn);
  q.SetSQL(
      "MERGE INTO \"T\" USING dual ON (\"ID\"=:ID)\r\nWHEN MATCHED THEN UPDATE SET \"N\"=:N\r\n"
      "WHEN NOT MATCHED THEN INSERT (\"ID\",\"N\")\r\nVALUES (:ID,:N)");
  q.Prepare();
  q.SetArraySize(3);
  TUniParam& id = q.ParamByName("ID");
  TUniParam& n = q.ParamByName("N");
  id.Value(0).SetInteger(1);
  id.Value(1).SetNull();
  id.Value(2).SetInteger(3);
  n.Value(0).SetDecimal("0.1");
  n.Value(1).SetDecimal("2");
  n.Value(2).SetDecimal("-12345678901234567890.5");
  conn.StartTransaction();
  try {
    q.Execute();
    ADD_FAILURE() << "row 1 must fail";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("ORA-01400"), std::string::npos);
  }
  std::string log = fake.Log();
  // The three rows go out as one execution with iters=3, not three separate calls.
  EXPECT_NE(log.find("OCIStmtExecute iters=3 mode=0x80"), std::string::npos) << log;
  // Decimals travel as text (dty=1). len=23 is the character count of "-12345678901234567890.5",
  // which has 20 digits plus the sign, the point and the final digit.
  EXPECT_NE(log.find("row=2 :N dty=1 ind=0 len=23 val=-12345678901234567890.5"), std::string::npos) << log;
  // Integers bind as dty=3. A NULL is sent as indicator -1 with no value.
  EXPECT_NE(log.find("row=1 :ID dty=3 ind=-1"), std::string::npos) << log;
  conn.Rollback();
}

TEST_F(OracleProvider, QueryReadsTextAndMetadataBindsItsRestrictions) {
  conn.Connect();
  fake.AddQuery("from EMP", "ID:NUMBER|NAME:VARCHAR2\n7|O'Neil\n");
  TUniQuery q(&conn);
  q.SetSQL("select ID, NAME from EMP");
  q.Open();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.FindField("NAME")->AsString(), "O'Neil");
  q.Close();

  // Restriction values go to the metadata query as binds. The table name deliberately contains
  // both quote characters.
  fake.AddQuery("from ALL_TAB_COLUMNS where OWNER", "TABLE_SCHEMA|TABLE_NAME|COLUMN_NAME\nSCOTT|T|A\n");
  TUniMetaData md(&conn);
  md.MetaDataKind = "Columns";
  md.Restrictions.SetValue("TABLE_SCHEMA", "SCOTT");
  md.Restrictions.SetValue("TABLE_NAME", "It's \"T\"");
  md.Open();
  ASSERT_FALSE(md.Eof());
  EXPECT_EQ(md.FindField("COLUMN_NAME")->AsString(), "A");
  std::string log = fake.Log();
  // The first "It's" in the log lies inside the bound value, 4 characters after "val=". So it
  // never appeared earlier in the statement text.
  EXPECT_EQ(log.find("It's"), log.find("val=It's \"T\"") + 4) << "the name arrives only as a bound value";
  EXPECT_EQ(
      log.find("OCIStmtPrepare2 language=1 mode=0 sql=select cast(null as varchar2(1)) TABLE_CATALOG") !=
          std::string::npos,
      true);
}

// Rows use "|" between fields and "\N" for NULL. The lookup trims " SCOTT " and strips the quotes
// from "\"My'T\"", as the bound lengths 5 and 4 show.
TEST_F(OracleProvider, DictionaryBindsOwnerAndTableNames) {
  conn.Connect();
  fake.AddQuery("ALL_TAB_COLUMNS WHERE TABLE_NAME=:TABLE_NAME",
                "COLUMN_NAME|DATA_TYPE|CHAR_LENGTH|DATA_PRECISION|DATA_SCALE|NULLABLE|DATA_DEFAULT\n"
                "ID|NUMBER|0|10|0|N|\\N\n"
                "NAME|VARCHAR2|30|\\N|\\N|Y|'x'\n"
                "D|DATE|0|\\N|\\N|Y|\\N\n");
  fake.AddQuery("all_ind_columns",
                "COLUMN_NAME|INDEX_NAME|UNIQUENESS\nID|PK_T|UNIQUE\nNAME|IX_T|NONUNIQUE\nD|IX_T|NONUNIQUE\n");
  fake.AddQuery("all_constraints", "COLUMN_NAME\nID\n");
  TOracleDBDictionary dict;
  dict.SetConnection(&conn);
  auto info = dict.GetTableInfo(" SCOTT ", "\"My'T\"");
  EXPECT_EQ(info->FieldNames, (std::vector<std::string>{"ID", "NAME", "D"}));
  // The type text is built from the parts: NUMBER with precision 10 and scale 0 becomes
  // number(10,0), VARCHAR2 uses CHAR_LENGTH, and DATE carries no size.
  EXPECT_EQ(info->FieldTypes.Value("ID"), "number(10,0)");
  EXPECT_EQ(info->FieldTypes.Value("NAME"), "varchar2(30)");
  EXPECT_EQ(info->FieldTypes.Value("D"), "date");
  // NULLABLE 'N' maps to "-1" and 'Y' maps to "0".
  EXPECT_EQ(info->NotNulls.Value("ID"), "-1");
  EXPECT_EQ(info->NotNulls.Value("NAME"), "0");
  EXPECT_EQ(info->DefaultValues.Value("NAME"), "'x'");
  // Index columns are joined with commas in row order. NONUNIQUE is reported as NON_UNIQUE, and a
  // name that is not an index gives "No".
  EXPECT_EQ(info->IndexFields.Value("IX_T"), "NAME,D");
  EXPECT_EQ(info->IndexTypes.Value("PK_T"), "UNIQUE");
  EXPECT_EQ(info->IndexTypes.Value("IX_T"), "NON_UNIQUE");
  EXPECT_EQ(info->IndexTypes.Value("NAME"), "No");
  EXPECT_EQ(info->PrimaryKeys.Value("ID"), "-1");
  std::string log = fake.Log();
  EXPECT_NE(log.find(":TABLE_NAME dty=1 ind=0 len=4 val=My'T"), std::string::npos) << log;
  EXPECT_NE(log.find(":OWNER dty=1 ind=0 len=5 val=SCOTT"), std::string::npos) << log;
  EXPECT_EQ(log.find("'SCOTT'"), std::string::npos) << "no name is pasted into a statement";
}

// A table's foreign keys, each with its columns in order beside the columns
// they refer to; a table of another owner is named with it. The view's
// statement comes from the server's own text. Names are bound.
TEST_F(OracleProvider, DictionaryReadsForeignKeysAndViewText) {
  conn.Connect();
  // Consecutive rows with the same constraint name form one key, with columns in row order. A
  // referenced owner different from the table's owner is prefixed, as in HR.CURRENCIES, while the
  // same owner gives a bare name.
  fake.AddQuery("constraint_type = 'R'",
                "CONSTRAINT_NAME|COLUMN_NAME|R_OWNER|R_TABLE_NAME|R_COLUMN_NAME|DELETE_RULE\n"
                "FK_LINE_ORDER|ORDER_ID|SCOTT|ORDERS|ID|CASCADE\n"
                "FK_LINE_PART|PART_NO|SCOTT|PARTS|NO|NO ACTION\n"
                "FK_LINE_PART|PART_REV|SCOTT|PARTS|REV|NO ACTION\n"
                "FK_LINE_CUR|CUR|HR|CURRENCIES|CODE|NO ACTION\n");
  TOracleDBDictionary dict;
  dict.SetConnection(&conn);
  TTableInfo info;
  // The quoted name is stripped to Line's (6 bytes) and bound, never pasted into the SQL.
  dict.GetConstraints("SCOTT", "\"Line's\"", info);
  ASSERT_EQ(info.ForeignKeys.size(), 3u);
  EXPECT_EQ(info.ForeignKeys[0].Name, "FK_LINE_ORDER");
  EXPECT_EQ(info.ForeignKeys[0].Columns, std::vector<std::string>{"ORDER_ID"});
  EXPECT_EQ(info.ForeignKeys[0].RefTable, "ORDERS");
  EXPECT_EQ(info.ForeignKeys[0].OnDelete, "CASCADE");
  EXPECT_EQ(info.ForeignKeys[1].Columns, (std::vector<std::string>{"PART_NO", "PART_REV"}));
  EXPECT_EQ(info.ForeignKeys[1].RefColumns, (std::vector<std::string>{"NO", "REV"}));
  EXPECT_EQ(info.ForeignKeys[2].RefTable, "HR.CURRENCIES");
  std::string log = fake.Log();
  EXPECT_NE(log.find(":TABLE_NAME dty=1 ind=0 len=6 val=Line's"), std::string::npos) << log;
  EXPECT_NE(log.find(":OWNER dty=1 ind=0 len=5 val=SCOTT"), std::string::npos) << log;
  EXPECT_EQ(log.find("'Line"), std::string::npos) << "no name is pasted into a statement";

  fake.AddQuery("FROM ALL_VIEWS", "TEXT:VARCHAR2\nselect \"ID\",\"NAME\" from \"EMP\" where dept = 10\n");
  // The server's view text is wrapped in CREATE OR REPLACE VIEW with the quoted owner and name.
  // The fake row's trailing newline does not appear in the result.
  EXPECT_EQ(dict.GetViewSql("SCOTT", "EMP10"),
            std::optional<std::string>("CREATE OR REPLACE VIEW \"SCOTT\".\"EMP10\" AS\n"
                                       "select \"ID\",\"NAME\" from \"EMP\" where dept = 10"));
  log = fake.Log();
  EXPECT_NE(log.find(":TABLE_NAME dty=1 ind=0 len=5 val=EMP10"), std::string::npos) << log;
  // A header with no rows means the view is absent, which yields nullopt rather than empty text.
  fake.AddQuery("FROM ALL_VIEWS", "TEXT:VARCHAR2\n");
  EXPECT_EQ(dict.GetViewSql("SCOTT", "GONE"), std::nullopt);
}

// An existing table's virtual columns are named by the dictionary (the
// load leaves them out of the fields it writes).
TEST_F(OracleProvider, DictionaryNamesTheVirtualColumns) {
  conn.Connect();
  fake.AddQuery("VIRTUAL_COLUMN='YES'", "COLUMN_NAME\nTOTAL\nTAX\n");
  TOracleDBDictionary dict;
  dict.SetConnection(&conn);
  // Virtual column names come back in the server's row order.
  EXPECT_EQ(dict.GetGeneratedColumns("SCOTT", "LINES"), (std::vector<std::string>{"TOTAL", "TAX"}));
  const std::string log = fake.Log();
  EXPECT_NE(log.find(":TABLE_NAME dty=1 ind=0 len=5 val=LINES"), std::string::npos) << log;
  EXPECT_NE(log.find(":OWNER dty=1 ind=0 len=5 val=SCOTT"), std::string::npos) << log;
}

// The parameter's kind changes between executions without a new prepare. The final check finds
// exactly one prepare in the log.
TEST_F(OracleProvider, ParameterKindsMayChangeBetweenExecutionsAndDoublesTravelAsExactText) {
  conn.Connect();
  TUniQuery q(&conn);
  q.SetSQL("insert into T (A) values (:A)");
  q.Prepare();
  TUniParam& a = q.ParamByName("A");
  a.SetAsInteger(5);
  q.Execute();
  a.SetAsString("text now");
  q.Execute();
  a.SetAsFloat(0.1);
  q.Execute();
  q.SetArraySize(3);
  a.Value(0).SetText("x");
  a.Value(1).SetInteger(7);
  a.Value(2).SetFloat(2.5);
  q.Execute();
  std::string log = fake.Log();
  EXPECT_NE(log.find("row=0 :A dty=3 ind=0 len=1 val=5"), std::string::npos) << log;
  EXPECT_NE(log.find("row=0 :A dty=1 ind=0 len=8 val=text now"), std::string::npos) << log;
  // A double is sent as the short exact text "0.1" (len 3), not as binary.
  EXPECT_NE(log.find("row=0 :A dty=1 ind=0 len=3 val=0.1"), std::string::npos) << log;
  // In the mixed array execution, the integer in row 1 also travels as text (dty=1), unlike the
  // earlier single execution's dty=3.
  EXPECT_NE(log.find("row=1 :A dty=1 ind=0 len=1 val=7"), std::string::npos) << log;
  EXPECT_NE(log.find("row=2 :A dty=1 ind=0 len=3 val=2.5"), std::string::npos) << log;
  EXPECT_EQ(log.find("OCIStmtPrepare2 language=1 mode=0 sql=insert"),
            log.rfind("OCIStmtPrepare2 language=1 mode=0 sql=insert"))
      << "prepared once";
}

// config.ini [Oracle] BatchMemoryMB bounds one execution's bind buffers; the
// national flag of a parameter reaches the bind.
TEST_F(OracleProvider, BatchMemoryCapComesFromConfigAndNationalParamsUseTheNationalForm) {
  auto cfg = fake.Config();
  // The cap is 1 MB, which is 1048576 bytes. Each CLOB value is 600 × 1024 = 614400 bytes, so two
  // rows would need 1228800 and only one row fits per execution.
  cfg->SetValue("Oracle", "BatchMemoryMB", "1");
  oracle = NewOracleKind(cfg);
  conn.SetKind(*oracle);
  conn.Connect();
  TUniQuery q(&conn);
  q.SetSQL("insert into T (C,N) values (:C,:N)");
  q.Prepare();
  q.SetArraySize(4);
  TUniParam& c = q.ParamByName("C");
  TUniParam& n = q.ParamByName("N");
  c.DataType = TFieldType::ftOraClob;
  n.National = true;
  for (int r = 0; r < 4; ++r) {
    c.Value(r).SetText(std::string(600 * 1024, static_cast<char>('a' + r)));
    n.Value(r).SetText("n");
  }
  const long before = fake.Count("execute");
  q.Execute();
  EXPECT_EQ(fake.Count("execute") - before, 4) << "600 KB values against a 1 MB cap: one row per execution";
  // No single bind buffer may exceed the 1 MB cap.
  EXPECT_LE(fake.LargestBindBuffer(), 1L << 20);
  EXPECT_NE(fake.Log().find("OCIAttrSet bind name=:N form=2"), std::string::npos);
  // The row counts of the four split executions add up to the array size.
  EXPECT_EQ(q.RowsAffected(), 4);
}

// However the loss is noticed (a write, a query) and whatever comes next (a
// new query, a script, a commit), the layer raises EUniConnectionLost, the
// type the writer stops on; never a plain error that reads like a bad row.
TEST_F(OracleProvider, LostSessionIsRaisedAsConnectionLostByEveryLaterCall) {
  const std::string text = "ORA-03113: end-of-file on communication channel";
  struct Case {
    const char* noticedBy;
    std::function<void(TUniConnection&)> run;
    // Only cases in `first` set this. Cases in `later` run after the session is already lost.
    const char* failing = "";  // the statement the server drops the session on
  };
  const std::vector<Case> first = {
      {"a write",
       [](TUniConnection& c) {
         TUniQuery q(&c);
         q.SetSQL("insert into T (A) values (:A)");
         q.ParamByName("A").SetAsString("x");
         q.Execute();
       },
       "insert into T"},
      {"a query",
       [](TUniConnection& c) {
         TUniQuery q(&c);
         q.SetSQL("select A from T");
         q.Open();
       },
       "select A from T"},
  };
  const std::vector<Case> later = {
      {"a new query",
       [](TUniConnection& c) {
         TUniQuery q(&c);
         q.SetSQL("select 1 from dual");
         q.Open();
       }},
      {"a script",
       [](TUniConnection& c) {
         TUniScript s(&c);
         s.SQL = "update T set A = 1;\n";
         s.Execute();
       }},
      {"a statement without parameters", [](TUniConnection& c) { c.ExecSQL("delete from T"); }},
  };
  // The specific handler comes first. Any other std::exception therefore counts as a failure,
  // because it would read like a bad row.
  auto expectLost = [](const std::function<void()>& f) {
    try {
      f();
      ADD_FAILURE() << "no error raised";
    } catch (const EUniConnectionLost& e) {
      EXPECT_NE(std::string(e.what()).find(oramsg::kConnectionLost), std::string::npos) << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "raised as a plain error: " << e.what();
    }
  };
  // Covers 2 × 3 = 6 pairings. Each starts by closing, resetting the fake and reconnecting, so one
  // pairing's dropped session does not leak into the next.
  for (const Case& f : first)
    for (const Case& l : later) {
      SCOPED_TRACE(std::string(f.noticedBy) + ", then " + l.noticedBy);
      conn.Close();
      fake.Reset();
      conn.Connect();
      fake.AddError(f.failing, 3113, text);
      expectLost([&] { f.run(conn); });
      expectLost([&] { l.run(conn); });
    }
}

// Going row by row through an array (the writer's fallback) binds just the
// row that runs, so the cost per row does not grow with its position; a
// range that starts after the first row is one execution binding just that
// range. The failed row is still reported under its own array row.
TEST_F(OracleProvider, RowByRowExecutionBindsOnlyTheRowItRuns) {
  conn.Connect();
  TUniQuery q(&conn);
  q.SetSQL("insert into T (A) values (:A)");
  q.Prepare();
  q.SetArraySize(4);
  TUniParam& a = q.ParamByName("A");
  for (int r = 0; r < 4; ++r) a.Value(r).SetText("r" + std::to_string(r));
  // Collects each log line that starts with two spaces and "row=", without the leading spaces.
  // These are the per-value bind lines.
  auto boundRows = [](const std::string& log) {
    std::vector<std::string> rows;
    for (size_t at = log.find("  row="); at != std::string::npos; at = log.find("  row=", at + 1))
      rows.push_back(log.substr(at + 2, log.find('\n', at) - at - 2));
    return rows;
  };
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> calls;  // (first, count)
    std::vector<const char*> bound;          // the execution's row of each value bound
  };
  // Either way there are four bound values. Per-row calls always bind execution row 0, while the
  // range (1,3) binds execution rows 0 to 2 for array rows 1 to 3.
  for (const Case& c : {Case{"one call per row", {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, {"row=0 ", "row=0 ", "row=0 ", "row=0 "}},
                        Case{"a range after the first row", {{0, 1}, {1, 3}}, {"row=0 ", "row=0 ", "row=1 ", "row=2 "}}}) {
    SCOPED_TRACE(c.name);
    fake.Reset();
    // The fake rejects the value "r2", which is array row 2 in both cases.
    fake.AddValueError("r2", 1400, "ORA-01400: cannot insert NULL into (\"SCOTT\".\"T\".\"A\")");
    conn.Close();
    conn.Connect();
    q.Prepare();
    std::vector<TUniRowError> errors;
    // Only the log written after this point is parsed, so earlier binds are not counted.
    const size_t start = fake.Log().size();
    // Each call is expected to return its full count even when one of its rows fails.
    for (auto [first, count] : c.calls) EXPECT_EQ(q.ExecuteRows(first, count, errors), count);
    const auto rows = boundRows(fake.Log().substr(start));
    ASSERT_EQ(rows.size(), 4u) << fake.Log();
    for (size_t r = 0; r < 4; ++r) EXPECT_EQ(rows[r].substr(0, 6), c.bound[r]) << rows[r];
    EXPECT_NE(rows[3].find("val=r3"), std::string::npos) << rows[3];
    ASSERT_EQ(errors.size(), 1u);
    // The error is reported under array row 2, even though in the range case it was execution row
    // 1.
    EXPECT_EQ(errors[0].Row, 2);
    EXPECT_NE(errors[0].Message.find("ORA-01400"), std::string::npos);
    // r3 is stored, so execution continued past the failed row.
    EXPECT_EQ(fake.TableRows(), "r0\nr1\nr3\n");
  }
}

// Interrupt reaches the client as OCIBreak on the session; without a
// session nothing is called.
TEST_F(OracleProvider, InterruptBreaksTheRunningCall) {
  // With no session, Interrupt must call nothing.
  conn.Interrupt();
  EXPECT_EQ(fake.Log().find("OCIBreak"), std::string::npos);
  conn.Connect();
  EXPECT_FALSE(conn.SetProgressHandler([] { return false; }));
  conn.Interrupt();
  EXPECT_NE(fake.Log().find("OCIBreak"), std::string::npos);
  // Clears the handler so it does not outlive this test.
  conn.SetProgressHandler({});
}

// A call that hangs (a long statement, an unreachable server, a logon that
// waits) is stopped by Interrupt from another thread: it fails with the
// server's ORA-01013, nothing is left allocated, and the connection works
// again afterwards. Before the session exists the break goes to the server
// handle.
TEST_F(OracleProvider, InterruptFromAnotherThreadStopsAHangingCall) {
  const std::string cancelled = "ORA-01013: user requested cancel of current operation";
  struct Case {
    const char* block;
    // A false value means the call that hangs is Connect itself, so the connection should still be
    // closed afterwards.
    bool connected;  // the call hangs on an open connection
    const char* brokenHandle;
  };
  // @attach and @logon make Connect hang before a session exists, so the break goes to the server
  // handle. The select hangs on an open session.
  for (const Case& c : {Case{"@attach", false, "OCIBreak type=8"}, Case{"@logon", false, "OCIBreak type=8"},
                        Case{"select 1 from dual", true, "OCIBreak type=3"}}) {
    SCOPED_TRACE(c.block);
    fake.Reset();
    if (c.connected) conn.Connect();
    const int handlesBefore = fake.LiveHandles();
    fake.BlockNext(c.block);
    std::string error;
    // done is atomic because the worker writes it while this thread polls it. error is read only
    // after join.
    std::atomic<bool> done{false};
    std::thread worker([&] {
      try {
        if (c.connected) {
          TUniQuery q;
          q.SetConnection(&conn);
          q.SetSQL(c.block);
          q.Open();
        } else {
          conn.Connect();
        }
      } catch (const std::exception& e) {
        error = e.what();
      }
      done = true;
    });
    // Waits up to 10 s for the fake to report the call blocked, so Interrupt is not sent before
    // the call starts.
    EXPECT_TRUE(fake.WaitBlocked(10000));
    conn.Interrupt();
    // Polls up to 1000 × 10 ms, which is 10 s. If the call is still running, Release unblocks it
    // so that join cannot hang the suite.
    for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) {
      ADD_FAILURE() << "the interrupt did not stop the call";
      fake.Release();
    }
    worker.join();
    EXPECT_NE(error.find(cancelled), std::string::npos) << error;
    EXPECT_NE(fake.Log().find(c.brokenHandle), std::string::npos) << fake.Log();
    EXPECT_EQ(conn.Connected(), c.connected);
    if (!c.connected) {
      // A logon stopped part way must free every handle it allocated.
      EXPECT_EQ(fake.LiveHandles(), handlesBefore);
    }
    // Reconnecting and running a statement shows the connection works after the cancel. Closing
    // leaves the next case starting disconnected.
    conn.Connect();
    EXPECT_NO_THROW(conn.ExecSQL("delete from t"));
    conn.Close();
  }
}
