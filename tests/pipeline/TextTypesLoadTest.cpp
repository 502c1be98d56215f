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
#include "kinds/sqlite/SqliteDBDictionary.h"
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

// The source's text columns as the dictionary reads them for their types,
// with each read's columns and row limit.
class TRecordingDictionary : public TSqliteDBDictionary {
 public:
  bool ScanColumnValues(const std::string& schema, const std::string& table, const std::vector<std::string>& columns,
                        int64_t rowLimit, const TValueVisitor& visit) override {
    std::string read = rowLimit > 0 ? "first " + std::to_string(rowLimit) + ":" : "all:";
    for (const auto& c : columns) read += " " + c;
    reads.push_back(read);
    return TSqliteDBDictionary::ScanColumnValues(schema, table, columns, rowLimit, visit);
  }
  std::vector<std::string> reads;
};

// Columns settled by the first rows are not read to the end; a value that
// tells a column is text may still come in the last rows.
TEST_F(TextTypesLoad, EveryValueCountsThoughSettledColumnsAreReadOnce) {
  test::SqliteFile db(path);
  db.Exec(
      "CREATE TABLE late (id INTEGER PRIMARY KEY, name TEXT, day TEXT, late_text TEXT, late_number TEXT, amount TEXT);"
      "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k LIMIT 3000) "
      "INSERT INTO late SELECT i, 'name ' || i, printf('2024-01-%02d', 1 + i % 28), "
      "CASE WHEN i = 2999 THEN 'soon' ELSE printf('2023-12-%02d', 1 + i % 28) END, "
      "CASE WHEN i = 2500 THEN 'n/a' ELSE i || '.5' END, i FROM k;");
  auto source = test::ConnectSqlite(path);
  TRecordingDictionary dictionary;
  dictionary.SetConnection(source.get());
  auto oracle = test::ConnectFakeOracle(*oracleKind, "db");
  TUniSqlExecutor exec(oracle.get());
  TCreateDestTableCommand cmd(&exec, *oracleKind, &dictionary);
  cmd.SetTextTypesFromData(true);
  cmd.CreateFromSourceTable("Sqlite", "", "late", *oracleKind, "", "LATE");
  const std::string ddl = fake.Log();
  EXPECT_NE(ddl.find("\"name\" varchar2("), std::string::npos) << ddl;
  EXPECT_NE(ddl.find("\"day\" date"), std::string::npos) << ddl;
  EXPECT_NE(ddl.find("\"late_text\" varchar2("), std::string::npos) << "its last rows hold a word\n" << ddl;
  EXPECT_NE(ddl.find("\"late_number\" varchar2("), std::string::npos) << "row 2500 holds a word\n" << ddl;
  EXPECT_NE(ddl.find("\"amount\" number(4)"), std::string::npos) << ddl;
  EXPECT_EQ(cmd.InferredDateFormats().Value("day"), "yyyy-mm-dd");
  EXPECT_TRUE(cmd.InferredDateFormats().Value("late_text").empty());
  ASSERT_GE(dictionary.reads.size(), 2u);
  EXPECT_EQ(dictionary.reads[0], "first 1000: name day late_text late_number amount");
  EXPECT_EQ(dictionary.reads[1], "all: day late_text late_number amount") << "the name was settled by its first value";
}

}  // namespace
}  // namespace qm
