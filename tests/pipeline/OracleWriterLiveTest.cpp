// The Oracle writer against a real server, run only when
// QUERNMILL_TEST_ORACLE is set to user/password@host:port/service;
// otherwise skipped with that reason.
#include <gtest/gtest.h>

#include <cstdlib>

#include "PipelineTestUtil.h"
#include "kinds/oracle/OracleKind.h"
#include "platform/Config.h"
#include "kinds/oracle/OciLoader.h"
#include "access/UniQuery.h"

namespace qm {
namespace {

class OracleWriterLive : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable is split at the first '/' and the last '@', so a password may itself contain
    // '@' but not '/'; for example "u/p@h/s" gives user "u", password "p" and server "h/s". A
    // value that is unset, lacks either mark, or has '@' before '/' skips the test.
    const char* v = std::getenv("QUERNMILL_TEST_ORACLE");
    const std::string s = v ? v : "";
    const size_t slash = s.find('/'), at = s.rfind('@');
    if (slash == std::string::npos || at == std::string::npos || at < slash)
      GTEST_SKIP() << "QUERNMILL_TEST_ORACLE (user/password@host:port/service) is not set";
    // The client is reset before connecting, so this test never reuses a client library that an
    // earlier test loaded.
    oci::ResetOciClientForTesting();
    conn.SetKind(OracleKind());
    conn.Username = s.substr(0, slash);
    conn.Password = s.substr(slash + 1, at - slash - 1);
    conn.Server = s.substr(at + 1);
    conn.Connect();
    // The drop runs inside a PL/SQL block that swallows every error, so a first run where the
    // table does not exist yet still reaches the create.
    conn.ExecSQL("begin execute immediate 'drop table QM_PIPE_T purge'; exception when others then null; end;");
    conn.ExecSQL("create table QM_PIPE_T (ID number(19) primary key, HIRED date, AMOUNT number(38,10))");
  }
  void TearDown() override {
    // TearDown also runs after GTEST_SKIP, when no connection was made, so it returns at once in
    // that case.
    if (!conn.Connected()) return;
    // Any error from the drop is discarded, so cleanup never turns a passing test into a failure.
    try {
      conn.ExecSQL("drop table QM_PIPE_T purge");
    } catch (...) {
    }
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    TUniQuery q(&conn);
    // Every column goes through to_char so it can be compared as text, and ordering by ID makes
    // the row order fixed.
    q.SetSQL("select to_char(ID), to_char(HIRED,'YYYY-MM-DD'), to_char(AMOUNT) from QM_PIPE_T order by ID");
    for (q.Open(); !q.Eof(); q.Next())
      out.push_back(q.Fields(0).AsString() + "|" + q.Fields(1).AsString() + "|" + q.Fields(2).AsString());
    return out;
  }
  TUniConnection conn;
};

TEST_F(OracleWriterLive, AppendThenUpsertKeepAllDigits) {
  test::TMemStruct st("Oracle");
  st.Table = "QM_PIPE_T";
  st.Field("ID", TFieldType::ftLargeint, "NUMBER")
      .Field("HIRED", TFieldType::ftDateTime, "DATE")
      .Field("AMOUNT", TFieldType::ftFMTBcd, "NUMBER");
  st.Formats["HIRED"] = "YYYY-MM-DD";
  st.UpdateKey = "ID";
  // The same structure is written twice: Append inserts both rows, then Upsert matches on the ID
  // key. Row 2 ends with the second pass's date, and each ID appears only once.
  for (const char* loadType : {"Append", "Upsert"}) {
    st.LoadType = loadType;
    TOracleWriter w;
    w.SetConnection(&conn);
    w.SetTableStruct(&st);
    w.BeforeWork();
    // "(1.5)" is a negative written in brackets and is expected back as -1.5.
    const std::vector<std::vector<std::string>> rows{
        {"1234567890123456789", "2020-03-05", "1234567890123456789012345678.0123456789"},
        {"2", loadType == std::string("Append") ? "2021-01-01" : "2022-02-02", "(1.5)"}};
    for (const auto& r : rows) {
      w.NewRow();
      for (size_t i = 0; i < r.size(); ++i) w.SetValue(static_cast<int>(i), r[i]);
      w.Write();
    }
    w.AfterWork();
  }
  // ID 2 sorts before the 19-digit ID because the query orders by the numeric column.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"2|2022-02-02|-1.5",
                                              "1234567890123456789|2020-03-05|1234567890123456789012345678.0123456789"}));
}

}  // namespace
}  // namespace qm
