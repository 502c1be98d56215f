// Rows a server refuses for a value beyond its column are rejected one by
// one with the server's reason, the other rows written: through the Oracle
// writer against the stand-in client, whose limits come from the table's DDL.
#include <gtest/gtest.h>

#include "kinds/oracle/FakeClient.h"
#include "PipelineTestUtil.h"
#include "kinds/oracle/OciLoader.h"
#include "platform/Config.h"

namespace qm {
namespace {

// Whatever the load type, a value the server refuses fails its own row
// with the server's message and the other rows are written.
TEST(OracleRefusals, ValuesBeyondTheirColumnRejectTheirRowWithTheServersReason) {
  test::FakeClient fake;
  const auto kind = NewOracleKind(fake.Config());
  oci::ResetOciClientForTesting();
  const std::vector<std::vector<std::string>> rows = {
      {"1", "short", "999.99"}, {"2", "too long", "1"}, {"3", "ok", "1000"}, {"", "x", "1"}, {"5", "fine", "-0.5"}};
  for (const char* loadType : {"append", "update", "upsert"}) {
    SCOPED_TRACE(loadType);
    fake.Reset();
    auto oracle = test::ConnectFakeOracle(*kind, "db");
    oracle->ExecSQL("create table \"T\" (\"ID\" NUMBER(10) NOT NULL, \"NAME\" VARCHAR2(5), \"AMOUNT\" NUMBER(5,2))");
    test::TMemStruct st("Oracle");
    st.Table = "T";
    st.LoadType = loadType;
    st.UpdateKey = "ID";
    st.Field("ID", TFieldType::ftInteger, "NUMBER").Field("NAME", TFieldType::ftString, "VARCHAR2")
        .Field("AMOUNT", TFieldType::ftFloat, "NUMBER");
    TOracleWriter w;
    w.SetConnection(oracle.get());
    w.SetTableStruct(&st);
    w.BeforeWork();
    std::vector<TWriteResult> results;
    TWriteResult r;
    for (const auto& row : rows) {
      w.NewRow();
      for (int i = 0; i < 3; ++i) w.SetValue(i, row[static_cast<size_t>(i)]);
      w.Write();
      while (w.TakeWriteResult(r, false)) results.push_back(r);
    }
    while (w.TakeWriteResult(r, true)) results.push_back(r);
    w.AfterWork();
    ASSERT_EQ(results.size(), rows.size());
    EXPECT_FALSE(results[0].Failed) << results[0].Message;
    EXPECT_TRUE(results[1].Failed);
    EXPECT_EQ(results[1].Plain, "ORA-12899: value too large for column \"SCOTT\".\"T\".\"NAME\" (actual: 8, maximum: 5)");
    EXPECT_TRUE(results[2].Failed);
    EXPECT_EQ(results[2].Plain, "ORA-01438: value larger than specified precision allowed for this column");
    EXPECT_FALSE(results[4].Failed) << results[4].Message;
    if (std::string(loadType) == "append") {
      // (an update or a merge with a NULL key finds no row)
      EXPECT_TRUE(results[3].Failed);
      EXPECT_EQ(results[3].Plain, "ORA-01400: cannot insert NULL into (\"SCOTT\".\"T\".\"ID\")");
      const std::string table = fake.TableRows();
      EXPECT_NE(table.find("short"), std::string::npos) << table;
      EXPECT_NE(table.find("fine"), std::string::npos) << table;
      EXPECT_EQ(table.find("too long"), std::string::npos) << table;
    }
    oracle->Close();
  }
  oci::ResetOciClientForTesting();
}

}  // namespace
}  // namespace qm
