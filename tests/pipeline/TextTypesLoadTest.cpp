// Dates and numbers held as text in an SQLite source: the created Oracle
// table types them from every value, and the load through the stand-in
// Oracle client converts each value with the format the check read it
// under, so that no row is rejected.
#include <gtest/gtest.h>

#include "kinds/oracle/FakeClient.h"
#include "kinds/oracle/OracleKind.h"
#include "PipelineTestUtil.h"
#include "platform/Config.h"
#include "db/DBDictionary.h"
#include "db/SqlExecutor.h"
#include "kinds/oracle/OciLoader.h"
#include "kinds/oracle/OracleTableCreator.h"
#include "pipeline/UniDBWriter.h"
#include "factory/DBObjectFactory.h"
#include "schema/CreateTableCommand.h"
#include "support/TestSupport.h"
#include "access/UniQuery.h"

namespace qm {
namespace {

class TextTypesLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    oci::ResetOciClientForTesting();
    fake.Reset();
    path = dir.File("src.db");
    test::SqliteFile db(path);
    db.Exec(
        "CREATE TABLE readings (id INTEGER PRIMARY KEY, taken TEXT, measured TEXT, amount TEXT, note TEXT);"
        "INSERT INTO readings VALUES (1, '2024-01-31', '2024-01-31 10:11:12.345', '12.50', 'a');"
        "INSERT INTO readings VALUES (2, ' ''2023-12-01'' ' || char(9), '2023-12-01 23:59:59.000', '-3', '');"
        "INSERT INTO readings VALUES (3, NULL, NULL, '0.125', NULL);"
        "INSERT INTO readings VALUES (4, '', '', '', 'b');");
  }
  void TearDown() override { oci::ResetOciClientForTesting(); }

  // Creates the table on the stand-in server, then loads every source row
  // into it with the created types and the formats the check found; returns
  // the outcome of each row.
  std::vector<TWriteResult> CreateAndLoad(bool typesFromData, std::string& ddl) {
    auto source = test::ConnectSqlite(path);
    std::unique_ptr<TDBDictionary> dictionary = NewDBDictionaryFor(source.get());
    auto oracle = test::ConnectFakeOracle(*oracleKind, "db");
    TUniSqlExecutor exec(oracle.get());
    TCreateDestTableCommand cmd(&exec, *oracleKind, dictionary.get());
    cmd.SetTextTypesFromData(typesFromData);
    cmd.CreateFromSourceTable("Sqlite", "", "readings", *oracleKind, "", "READINGS");
    ddl = fake.Log();
    formats = cmd.InferredDateFormats();

    // The target structure as the created table gives it.
    test::TMemStruct st("Oracle");
    st.Table = "READINGS";
    auto kindOf = [&](const std::string& column) {
      if (formats.Value(column).empty()) return std::make_pair(TFieldType::ftString, std::string("VARCHAR2"));
      if (column == "measured") return std::make_pair(TFieldType::ftTimeStamp, std::string("TIMESTAMP"));
      return std::make_pair(TFieldType::ftDateTime, std::string("DATE"));
    };
    const std::vector<std::string> columns = {"id", "taken", "measured", "amount", "note"};
    for (const auto& c : columns) {
      auto [kind, type] = kindOf(c);
      if ((c == "id" || c == "amount") && typesFromData) kind = TFieldType::ftFloat, type = "NUMBER";
      st.Field(c, kind, type);
      if (!formats.Value(c).empty()) st.Formats[c] = formats.Value(c);
    }
    TOracleWriter w;
    w.SetConnection(oracle.get());
    w.SetTableStruct(&st);
    w.BeforeWork();
    std::vector<TWriteResult> out;
    TWriteResult r;
    TUniQuery q(source.get());
    q.SetSQL("SELECT id, taken, measured, amount, note FROM readings ORDER BY id");
    q.Open();
    for (; !q.Eof(); q.Next()) {
      w.NewRow();
      for (int i = 0; i < 5; ++i) {
        if (q.Fields(i).IsNull())
          w.SetNullValue(i);
        else
          w.SetValue(i, q.Fields(i).AsText());
      }
      w.Write();
      while (w.TakeWriteResult(r, false)) out.push_back(r);
    }
    while (w.TakeWriteResult(r, true)) out.push_back(r);
    w.AfterWork();
    statements = fake.Log();
    return out;
  }

  test::TempDir dir;
  test::FakeClient fake;
  const std::unique_ptr<DatabaseKind> oracleKind = NewOracleKind(fake.Config());
  std::string path;
  TNameValueList formats;
  std::string statements;
};

TEST_F(TextTypesLoad, DatesAndNumbersAsTextAreTypedAndConvertedWithoutRejects) {
  std::string ddl;
  const std::vector<TWriteResult> results = CreateAndLoad(true, ddl);
  EXPECT_NE(ddl.find("\"taken\" date"), std::string::npos) << ddl;
  EXPECT_NE(ddl.find("\"measured\" timestamp"), std::string::npos) << ddl;
  EXPECT_NE(ddl.find("\"amount\" number(5,3)"), std::string::npos) << ddl;
  EXPECT_NE(ddl.find("\"note\" varchar2(10 char)"), std::string::npos) << ddl;
  EXPECT_EQ(formats.Value("taken"), "yyyy-mm-dd");
  EXPECT_EQ(formats.Value("measured"), "yyyy-mm-dd hh24:mi:ss.fff");
  ASSERT_EQ(results.size(), 4u);
  for (const auto& r : results) EXPECT_FALSE(r.Failed) << r.Message;
  // the values are read under the detected formats and bound in the
  // canonical form the statement's masks read
  EXPECT_NE(statements.find("to_date(:p_taken_0,'YYYY-MM-DD HH24:MI:SS')"), std::string::npos) << statements;
  EXPECT_NE(statements.find("to_timestamp(:p_measured_0,'YYYY-MM-DD HH24:MI:SS.FF9')"), std::string::npos)
      << statements;
  // as detection read them: quotes and blanks gone; empty text is NULL
  const std::string rows = fake.TableRows();
  EXPECT_NE(rows.find("1|2024-01-31 00:00:00|2024-01-31 10:11:12.345000000|12.50|a"), std::string::npos) << rows;
  EXPECT_NE(rows.find("2|2023-12-01 00:00:00|2023-12-01 23:59:59.000000000|-3|"), std::string::npos) << rows;
}

TEST_F(TextTypesLoad, SwitchedOffTheColumnsStayText) {
  std::string ddl;
  const std::vector<TWriteResult> results = CreateAndLoad(false, ddl);
  EXPECT_NE(ddl.find("\"taken\" varchar2(20 char)"), std::string::npos) << ddl;
  EXPECT_NE(ddl.find("\"amount\" varchar2(10 char)"), std::string::npos) << ddl;
  EXPECT_TRUE(formats.Empty());
  ASSERT_EQ(results.size(), 4u);
  for (const auto& r : results) EXPECT_FALSE(r.Failed) << r.Message;
}

}  // namespace
}  // namespace qm
