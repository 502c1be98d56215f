// The live self-check against the stand-in client: the steps in order, the
// awkward values bound as a load binds them, a difference named by row and
// column, and the scratch table dropped after every outcome. (Against a real
// server the same code runs in OracleLive.SelfCheckPasses.)
#include <gtest/gtest.h>

#include "FakeClient.h"
#include "kinds/oracle/Messages.h"
#include "kinds/oracle/OciLoader.h"
#include "kinds/oracle/OracleDBLogonOption.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/oracle/OracleSelfCheck.h"
#include "platform/Config.h"
#include "access/UniConnection.h"
#include "kinds/oracle/FakeLogon.h"

using namespace qm;

namespace {

class OracleSelfCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    oci::ResetOciClientForTesting();
    fake.Reset();
    conn.SetKind(*oracle);
    test::LogonToFakeServer(conn, "db");
    conn.Connect();
  }
  void TearDown() override {
    conn.Close();
    oci::ResetOciClientForTesting();
  }
  std::vector<std::string> Outcomes(const TSelfCheckResult& r) {
    std::vector<std::string> out;
    for (const auto& s : r.Steps) out.push_back(s.Name + (s.Passed ? ": ok" : ": failed"));
    return out;
  }
  test::FakeClient fake;
  const std::unique_ptr<DatabaseKind> oracle = NewOracleKind(fake.Config());
  TUniConnection conn;
};

}  // namespace

TEST_F(OracleSelfCheck, EveryStepRunsAndADifferenceIsNamed) {
  // the stand-in keeps no rows: it answers the read with one row that differs
  fake.AddQuery("from \"HR\".\"QM_CHECK_T\" order by",
                "ID:NUMBER|T:VARCHAR2|NT:NVARCHAR2|N:VARCHAR2|D:VARCHAR2|TS:VARCHAR2|C:CLOB|B:BLOB\n"
                "1|O'Brien|x|-12.5|1999-12-31 23:59:59|2024-02-29 10:11:12.123456|short|\\N\n");
  const TSelfCheckResult r = RunOracleSelfCheck(conn, "HR", "QM_CHECK_T");
  EXPECT_EQ(r.Table, "\"HR\".\"QM_CHECK_T\"");
  EXPECT_EQ(Outcomes(r), (std::vector<std::string>{"create scratch table: ok", "insert rows: ok", "merge rows: ok",
                                                    "read back and compare: failed", "drop scratch table: ok"}));
  EXPECT_FALSE(r.Passed());
  EXPECT_EQ(r.Steps[3].Detail.rfind("row 1 column T: expected 'O'Brien; -- \"quoted\" & :name', read 'O'Brien'", 0), 0u)
      << r.Steps[3].Detail;
  const std::string log = fake.Log();
  // the values travel as binds, dates with the load's masks, the national
  // text in the national form, the MERGE as a load's upsert
  EXPECT_NE(log.find("val=O'Brien; -- \"quoted\" & :name"), std::string::npos) << log;
  EXPECT_NE(log.find("to_date(:D,'YYYY-MM-DD HH24:MI:SS')"), std::string::npos);
  EXPECT_NE(log.find("MERGE INTO \"HR\".\"QM_CHECK_T\" USING dual ON (\"ID\"=:ID)"), std::string::npos);
  EXPECT_NE(log.find("drop table \"HR\".\"QM_CHECK_T\" purge"), std::string::npos);
}

TEST_F(OracleSelfCheck, TheTableIsDroppedAfterAFailedStepAndNothingElseIsTouched) {
  fake.AddError("insert into \"QM_CHECK_T\"", 1722, "ORA-01722: invalid number");
  const TSelfCheckResult r = RunOracleSelfCheck(conn, "", "QM_CHECK_T");
  EXPECT_EQ(Outcomes(r), (std::vector<std::string>{"create scratch table: ok", "insert rows: failed",
                                                    "merge rows: failed", "read back and compare: failed",
                                                    "drop scratch table: ok"}));
  EXPECT_NE(r.Steps[1].Detail.find("ORA-01722"), std::string::npos) << r.Steps[1].Detail;
  EXPECT_EQ(r.Steps[2].Detail, oramsg::kSkippedAfterFailure);
  const std::string log = fake.Log();
  EXPECT_NE(log.find("drop table \"QM_CHECK_T\" purge"), std::string::npos) << log;
  // a table that could not be made is not dropped
  fake.AddError("create table \"QM_CHECK_U\"", 1031, "ORA-01031: insufficient privileges");
  const TSelfCheckResult refused = RunOracleSelfCheck(conn, "", "QM_CHECK_U");
  EXPECT_FALSE(refused.Passed());
  EXPECT_NE(refused.Steps[0].Detail.find("ORA-01031"), std::string::npos);
  EXPECT_EQ(fake.Log().find("drop table \"QM_CHECK_U\""), std::string::npos);
  // a scratch name of its own each run
  fake.Reset();
  const TSelfCheckResult own = RunOracleSelfCheck(conn, "", "");
  EXPECT_EQ(own.Table.rfind("\"QM_CHECK_", 0), 0u) << own.Table;
}

// A stop asked for during the check: the steps after it are not run, and
// the table that was made is dropped all the same.
TEST_F(OracleSelfCheck, AStopSkipsTheStepsLeftAndStillDropsTheTable) {
  int asked = 0;
  const TSelfCheckResult r = RunOracleSelfCheck(conn, "", "QM_CHECK_S", [&] { return ++asked > 1; });
  EXPECT_EQ(Outcomes(r), (std::vector<std::string>{"create scratch table: ok", "insert rows: failed",
                                                    "merge rows: failed", "read back and compare: failed",
                                                    "drop scratch table: ok"}));
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(r.Steps[i].Detail, oramsg::kSkippedAfterStop) << i;
  const std::string log = fake.Log();
  EXPECT_EQ(log.find("insert into \"QM_CHECK_S\""), std::string::npos) << log;
  EXPECT_NE(log.find("drop table \"QM_CHECK_S\" purge"), std::string::npos) << log;
}
