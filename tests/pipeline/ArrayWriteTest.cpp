// The array write method at the writer: outcomes in Write order, batches cut
// by bytes, and a lost Oracle session reported as such.
#include <gtest/gtest.h>

#include "kinds/oracle/FakeClient.h"
#include "kinds/oracle/OracleKind.h"
#include "PipelineTestUtil.h"
#include "platform/Config.h"
#include "kinds/oracle/Messages.h"
#include "kinds/oracle/OciLoader.h"
#include "kinds/oracle/OracleDBLogonOption.h"
#include "pipeline/Messages.h"
#include "pipeline/UniDBWriter.h"
#include "support/TestSupport.h"
#include "access/UniQuery.h"

namespace qm {
namespace {

class ArrayWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    oci::ResetOciClientForTesting();
    fake.Reset();
  }
  void TearDown() override { oci::ResetOciClientForTesting(); }
  std::unique_ptr<TUniConnection> ConnectOracle() { return test::ConnectFakeOracle(*oracle, "db"); }
  // The two text columns ID and V of st, written by w through conn.
  static void TwoColumns(TOracleWriter& w, test::TMemStruct& st, TUniConnection* conn) {
    st.Field("ID", TFieldType::ftString, "VARCHAR2(10)").Field("V", TFieldType::ftString, "VARCHAR2(10)");
    w.SetConnection(conn);
    w.SetTableStruct(&st);
  }
  // Writes rows (one text column each); returns the outcomes in order.
  std::vector<TWriteResult> WriteAll(TUniDBWriter& w, const std::vector<std::string>& rows,
                                     const std::function<void(TArrayExecutor&)>& tune = nullptr) {
    w.BeforeWork();
    auto* exec = dynamic_cast<TArrayExecutor*>(w.GetExecutor());
    EXPECT_NE(exec, nullptr);
    if (exec && tune) tune(*exec);
    std::vector<TWriteResult> out;
    TWriteResult r;
    for (const auto& v : rows) {
      w.NewRow();
      w.SetValue(0, v);
      w.SetValue(1, v);
      w.Write();
      while (w.TakeWriteResult(r, false)) out.push_back(r);
    }
    while (w.TakeWriteResult(r, true)) {
      out.push_back(r);
      if (r.Aborted) break;
    }
    if (exec) executions = exec->GetExecutions();
    try {
      w.AfterWork();  // the final commit fails when the session is gone
    } catch (const Exception& e) {
      afterWorkError = e.what();
    }
    return out;
  }
  test::TempDir dir;
  test::FakeClient fake;
  const std::unique_ptr<DatabaseKind> oracle = NewOracleKind(fake.Config());
  int64_t executions = 0;
  std::string afterWorkError;
};

TEST_F(ArrayWrite, BatchesAreCutByBytesAndOutcomesKeepTheirOrder) {
  test::SqliteFile db(dir.File("t.db"));
  db.Exec("create table T(ID text primary key, V text)");
  auto conn = test::ConnectSqlite(dir.File("t.db"));
  test::TMemStruct st;
  st.Field("ID", TFieldType::ftString, "TEXT").Field("V", TFieldType::ftString, "TEXT");
  TSqliteWriter w;
  w.SetConnection(conn.get());
  w.SetTableStruct(&st);
  std::vector<std::string> rows;
  for (int i = 0; i < 60; ++i) rows.push_back(std::to_string(i % 50) + std::string(1000, 'x'));
  auto results = WriteAll(w, rows, [](TArrayExecutor& e) { e.MaxBatchBytes = 4000; });
  ASSERT_EQ(results.size(), 60u);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(results[static_cast<size_t>(i)].Failed, i >= 50) << i;
  EXPECT_NE(results[55].Message.find("UNIQUE constraint failed"), std::string::npos) << results[55].Message;
  // About 2 KB per row against a 4 KB cap: batches of two rows.
  EXPECT_GE(executions, 30);
  EXPECT_LT(executions, 60);
  EXPECT_EQ(w.GetRowCount(), 50);
  EXPECT_EQ(db.Value("select count(*) from T"), "50");
}

// A batch that may be cut short by a stop needs a way back: a savepoint, or,
// when it starts right after a commit, a rollback of the whole transaction
// (no savepoint round trip). Cut short either way, only the rows whose
// outcomes were taken stay, and the commits fall where they fall without it.
TEST_F(ArrayWrite, ABatchRightAfterACommitIsUndoneWithoutASavepoint) {
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut short" : "whole");
    fake.Reset();
    auto conn = ConnectOracle();
    test::TMemStruct st("Oracle");
    TOracleWriter w;
    TwoColumns(w, st, conn.get());
    std::vector<std::string> rows;
    for (int i = 0; i < 2600; ++i) rows.push_back("k" + std::to_string(i));
    w.BeforeWork();
    auto* exec = dynamic_cast<TArrayExecutor*>(w.GetExecutor());
    ASSERT_NE(exec, nullptr);
    ASSERT_EQ(exec->GetCommitCount(), 1000);
    exec->MaxBatchRows = 1000;
    exec->SetStopMargin(0);  // every batch may be cut short
    TWriteResult r;
    int taken = 0;
    for (const auto& v : rows) {
      w.NewRow();
      w.SetValue(0, v);
      w.SetValue(1, v);
      w.Write();
      while (w.TakeWriteResult(r, false)) ++taken;
    }
    if (cut) {
      // The loop stops after the 2,300th outcome: the batch then running
      // (rows 2,001..2,600, right after the commit at 2,000) goes back, and
      // its rows whose outcomes were taken run again.
      ASSERT_LE(taken, 2000);
      while (taken < 2300 && w.TakeWriteResult(r, true)) ++taken;
      w.DiscardWrites();
    } else {
      while (w.TakeWriteResult(r, true)) ++taken;
    }
    w.AfterWork();
    const std::string log = fake.Log();
    size_t savepoints = 0;
    for (size_t at = log.find("sql=SAVEPOINT "); at != std::string::npos; at = log.find("sql=SAVEPOINT ", at + 1))
      savepoints += log.rfind("OCIStmtExecute", at) > log.rfind('\n', at);
    EXPECT_LE(savepoints, 1u) << "only the first batch, before any commit, takes one\n" << log;
    const std::string table = fake.TableRows();
    size_t lines = 0;
    for (char c : table) lines += c == '\n';
    EXPECT_EQ(lines, cut ? 2300u : 2600u);
    EXPECT_NE(table.find("k2299|"), std::string::npos);
    if (cut) {
      EXPECT_EQ(table.find("k2300|"), std::string::npos);
    }
  }
}

TEST_F(ArrayWrite, LostOracleSessionStopsTheRunAsLost) {
  // The end of the channel, a killed session, an idle timeout, a lost TNS
  // reader, an illegal call on a dead session.
  const std::vector<std::pair<int, std::string>> codes = {
      {3113, "ORA-03113: end-of-file on communication channel"},
      {28, "ORA-00028: your session has been killed"},
      {2396, "ORA-02396: exceeded maximum idle time, please connect again"},
      {12570, "ORA-12570: TNS:packet reader failure"},
      {56600, "ORA-56600: an illegal OCI function call was issued"}};
  for (const auto& [code, text] : codes) {
    SCOPED_TRACE(text);
    fake.Reset();
    afterWorkError.clear();
    fake.AddValueError("k7", code, text);
    auto conn = ConnectOracle();
    test::TMemStruct st("Oracle");
    TOracleWriter w;
    TwoColumns(w, st, conn.get());
    auto results = WriteAll(w, {"k1", "k2", "k7", "k8"});
    ASSERT_FALSE(results.empty());
    const TWriteResult& last = results.back();
    EXPECT_TRUE(last.Failed);
    EXPECT_TRUE(last.Aborted);
    EXPECT_EQ(last.Message.rfind(pipemsg::kConnectionLost, 0), 0u) << last.Message;
    EXPECT_NE(last.Message.find(text.substr(0, 9)), std::string::npos);
    EXPECT_EQ(fake.TableRows(), "");
    EXPECT_NE(afterWorkError.find(oramsg::kConnectionLost), std::string::npos) << afterWorkError;
  }
}

// National columns take their text in the national form; text too long for
// a VARCHAR2 bind fails only its own row.
TEST_F(ArrayWrite, OracleNationalAndLongTextColumnsKeepEveryOtherRow) {
  fake.SetNationalBind(":p_V_0");  // the bind of column V
  fake.SetColumnBytes(":p_V_0", 4000);
  auto conn = ConnectOracle();
  test::TMemStruct st("Oracle");
  st.Field("ID", TFieldType::ftString, "VARCHAR2").Field("V", TFieldType::ftString, "NVARCHAR2");
  TOracleWriter w;
  w.SetConnection(conn.get());
  w.SetTableStruct(&st);
  const std::string city = "\xC5\x81\xC3\xB3\x64\xC5\xBA";  // Łódź
  const std::string tooLong(5000, 'x');
  auto results = WriteAll(w, {"k1", city, tooLong, "k4"});
  ASSERT_EQ(results.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(results[i].Failed, i == 2) << i << " " << results[i].Message;
  EXPECT_NE(results[2].Message.find("ORA-12899"), std::string::npos) << results[2].Message;
  EXPECT_FALSE(w.GetExecutor() && dynamic_cast<TArrayExecutor*>(w.GetExecutor())->GetRefused())
      << "the batch is not refused as a whole";
  const std::string rows = fake.TableRows();
  EXPECT_TRUE(rows == "k1|k1\n" + city + "|" + city + "\nk4|k4\n") << rows.substr(0, 200);
}

// The loop stops after a failed row inside a batch that already ran: the
// batch is undone and only the rows before the stop that were written run
// again. A row that failed stays out even when it would pass the second
// time (here it fails only while the connection has made fewer than three
// changes, as a lock timeout would fail only once).
TEST_F(ArrayWrite, StopInsideABatchDoesNotWriteARowReportedAsFailed) {
  test::SqliteFile db(dir.File("t.db"));
  db.Exec("create table T(ID text, V text)");
  db.Exec(
      "create trigger once before insert on T when NEW.ID = 'k3' and total_changes() < 3 "
      "begin select raise(abort, 'database is locked'); end");
  auto conn = test::ConnectSqlite(dir.File("t.db"));
  test::TMemStruct st;
  st.Field("ID", TFieldType::ftString, "TEXT").Field("V", TFieldType::ftString, "TEXT");
  TSqliteWriter w;
  w.SetConnection(conn.get());
  w.SetTableStruct(&st);
  w.BeforeWork();
  w.SetStopMargin(0);  // a stop may come after any row
  for (const char* v : {"k1", "k2", "k3", "k4", "k5"}) {
    w.NewRow();
    w.SetValue(0, v);
    w.SetValue(1, v);
    w.Write();
  }
  TWriteResult r;
  std::vector<bool> failed;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(w.TakeWriteResult(r, true));
    failed.push_back(r.Failed);
  }
  EXPECT_EQ(failed, (std::vector<bool>{false, false, true}));
  EXPECT_NE(r.Message.find("database is locked"), std::string::npos) << r.Message;
  w.DiscardWrites();
  w.AfterWork();
  EXPECT_EQ(w.GetRowCount(), 2);
  EXPECT_EQ(db.Value("select group_concat(ID) from T"), "k1,k2");
}

TEST(UniRowErrors, OracleLostSessionIsRaisedAsItsOwnTypeWithItsText) {
  test::FakeClient fake;
  const auto oracle = NewOracleKind(fake.Config());
  oci::ResetOciClientForTesting();
  fake.AddError("insert", 3135, "ORA-03135: connection lost contact");
  TUniConnection c;
  c.SetKind(*oracle);
  c.Server = "db:1521:XE";
  c.Username = "scott";
  c.Password = "tiger";
  c.Connect();
  TUniQuery q(&c);
  q.SetSQL("insert into T (A) values (:a)");
  q.SetArraySize(2);
  std::vector<TUniRowError> errors;
  try {
    q.ExecuteRows(0, 2, errors);
    ADD_FAILURE() << "no error";
  } catch (const EUniConnectionLost& e) {
    EXPECT_NE(std::string(e.what()).find("ORA-03135: connection lost contact"), std::string::npos) << e.what();
  }
  oci::ResetOciClientForTesting();
}

TEST(UniRowErrors, SqliteReportsEveryFailedRowAndStopsWhereTheTransactionEnds) {
  test::TempDir dir;
  {
    test::SqliteFile db(dir.File("r.db"));
    db.Exec("create table T(A integer primary key)");
    db.Exec("create trigger t before insert on T when NEW.A = 9 begin select raise(rollback, 'gone'); end");
  }
  auto conn = test::ConnectSqlite(dir.File("r.db"));
  TUniQuery q(conn.get());
  q.SetSQL("insert into T (A) values (:a)");
  q.SetArraySize(6);
  const int values[] = {1, 2, 1, 3, 9, 4};
  for (int i = 0; i < 6; ++i) q.ParamByName("a").Value(i).SetInteger(values[i]);
  std::vector<TUniRowError> errors;
  conn->StartTransaction();
  EXPECT_EQ(q.ExecuteRows(0, 4, errors), 4);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Row, 2);
  EXPECT_NE(errors[0].Message.find("UNIQUE"), std::string::npos) << errors[0].Message;
  errors.clear();
  EXPECT_EQ(q.ExecuteRows(4, 2, errors), 1);  // row 4 ended the transaction
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Row, 4);
  EXPECT_FALSE(conn->InTransaction());
}

}  // namespace
}  // namespace qm
