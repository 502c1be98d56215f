// The Oracle statements generated for a corpus of SQLite source schemas
// (composite text keys, long and colliding names, names starting with "_" or
// a digit, unicode, wide numerics, long text), checked two ways without a
// server: against the server's documented rules (identifier lengths,
// schema-wide unique index and constraint names, type ranges, no LOB in a
// key or an index), and by an independent Oracle grammar (the PL/SQL parser
// of dt-sql-parser, installed into tests/sqlgrammar by the test setup).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "SchemaTestUtil.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/sqlite/SqliteKind.h"
#include "db/DBDictionary.h"
#include "db/SqlExecutor.h"
#include "kinds/oracle/OracleDBHelper.h"
#include "schema/CreateTableCommand.h"
#include "schema/SchemaUtil.h"
#include "support/OracleDdlRules.h"
#include "support/OracleGrammar.h"
#include "support/TestSupport.h"
#include "access/UniConnection.h"

namespace qm {
namespace {

const char* const kCorpus = R"SQL(
CREATE TABLE [Order Details] (
  OrderID TEXT NOT NULL,
  ProductID TEXT NOT NULL,
  [Unit Price] NUMERIC(50,2) DEFAULT 1.5,
  Quantity INTEGER NOT NULL DEFAULT 1,
  Discount REAL DEFAULT 0,
  PRIMARY KEY (OrderID, ProductID));
INSERT INTO [Order Details] VALUES ('10248', 'QUESO-CABRALES', 14, 12, 0);
CREATE TABLE OrderDetails (RowKey TEXT PRIMARY KEY, Note TEXT);
INSERT INTO OrderDetails VALUES ('k-1', 'short note');
CREATE TABLE quarterly_revenue_by_region_and_product (id INTEGER PRIMARY KEY, region TEXT NOT NULL, amount REAL);
CREATE TABLE quarterly_revenue_by_region_and_channel (id INTEGER PRIMARY KEY, region TEXT, amount REAL);
CREATE INDEX ix_quarterly_revenue_region_lookup_1 ON quarterly_revenue_by_region_and_product(region);
CREATE INDEX ix_quarterly_revenue_region_lookup_2 ON quarterly_revenue_by_region_and_channel(region);
INSERT INTO quarterly_revenue_by_region_and_product VALUES (1, 'Nord-Pas-de-Calais', 12.5);
CREATE TABLE [_staging] ([_id] INTEGER PRIMARY KEY, [1st value] TEXT, [2nd value] TEXT);
CREATE INDEX [_ix_first] ON [_staging]([1st value]);
CREATE UNIQUE INDEX [2nd] ON [_staging]([2nd value], [1st value]);
INSERT INTO [_staging] VALUES (1, 'one', 'two');
CREATE TABLE [Ünïcödé Täble] (
  [Größe] TEXT NOT NULL UNIQUE,
  [名前] NTEXT,
  wide NUMERIC(60,10),
  code CHAR(3000),
  nat NCHAR(1500),
  body TEXT);
INSERT INTO [Ünïcödé Täble] VALUES ('Straße', '日本語の名前', 1.5, 'abc', 'xyz', printf('%.5000c', 'x'));
CREATE TABLE parent_accounts (account_code TEXT PRIMARY KEY, account_name VARCHAR(100) NOT NULL);
CREATE TABLE child_entries (entry_id INTEGER PRIMARY KEY,
  account_code TEXT NOT NULL REFERENCES parent_accounts(account_code), memo TEXT);
CREATE UNIQUE INDEX ux_entry_memo ON child_entries(account_code, memo);
CREATE TABLE readings (id INTEGER PRIMARY KEY, taken TEXT, logged TEXT, measured TEXT, day_first TEXT,
  amount TEXT, big TEXT, zip TEXT, note TEXT, blank TEXT, code TEXT UNIQUE);
INSERT INTO readings VALUES (1, '2024-01-31', '31.01.2024 10:11:12', '2024-01-31 10:11:12.345', '31/01/24',
  '12.50', '1234567890123456789012345678901234567890', '01234', '2024-01-31', NULL, '17');
INSERT INTO readings VALUES (2, '2023-12-01', '01.12.2023 00:00:00', '2023-12-01 23:59:59.000', '13/12/23',
  '-3', '1', '12345', 'not a date', '', '18');
INSERT INTO readings VALUES (3, NULL, '', NULL, '', '0.125', NULL, NULL, NULL, NULL, '19');
)SQL";

using test::CheckRules;

class OracleDdlCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("corpus.db");
    {
      test::SqliteDb db(path_);
      db.Exec(kCorpus);
    }
    conn_.SetKind(SqliteKind());
    conn_.Database = path_;
    conn_.Connect();
    dictionary_ = NewDBDictionaryFor(&conn_);
  }

  // Every table of the corpus mapped onto Oracle in one run (by an Oracle
  // kind with the given configuration).
  std::vector<std::string> GenerateDdl(std::shared_ptr<const TAppConfig> config = nullptr) {
    const auto oracle = NewOracleKind(std::move(config));
    test::RecordingExecutor exec;
    TCreateDestTableCommand cmd(&exec, *oracle, dictionary_.get());
    for (const auto& table : dictionary_->GetTables(""))
      created_.push_back(cmd.CreateFromSourceTable("Sqlite", "", table, *oracle, "", table));
    cmd.CreateIndexes();
    cmd.CreateRelations();
    return exec.Statements;
  }

  test::TempDir dir_;
  std::string path_;
  TUniConnection conn_;
  std::unique_ptr<TDBDictionary> dictionary_;
  std::vector<std::string> created_;
};

TEST_F(OracleDdlCorpus, DdlKeepsTheServerRules) {
  const std::vector<std::string> ddl = GenerateDdl();
  ASSERT_GE(ddl.size(), 7u);
  EXPECT_EQ(CheckRules(ddl), "");
  std::string all;
  for (const auto& s : ddl) all += s + "\n";
  // every key survives, the text that fits VARCHAR2 is no LOB
  EXPECT_NE(all.find("PRIMARY KEY(\"OrderID\",\"ProductID\")"), std::string::npos) << all;
  EXPECT_NE(all.find("PRIMARY KEY(\"RowKey\")"), std::string::npos) << all;
  EXPECT_NE(all.find("PRIMARY KEY(\"account_code\")"), std::string::npos) << all;
  EXPECT_NE(all.find("\"body\" clob"), std::string::npos) << all;
  // and every relation, after the data
  EXPECT_NE(all.find("alter table \"child_entries\" add constraint fk_child_entries_1 foreign key "
                     "(\"account_code\") references \"parent_accounts\" (\"account_code\")"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("\"OrderID\" varchar2(10 char) not null"), std::string::npos) << all;
  EXPECT_NE(all.find("\"名前\" nvarchar2(10)"), std::string::npos) << all;
  // dates and numbers held as text, decided from every value; a column with
  // one other value, numbers with leading zeros and key columns stay text
  for (const char* column : {"\"taken\" date", "\"logged\" date", "\"measured\" timestamp", "\"day_first\" date",
                             "\"amount\" number(5,3)", "\"big\" number,", "\"zip\" varchar2(10 char)",
                             "\"note\" varchar2(10 char)", "\"blank\" varchar2(10 char)", "\"code\" varchar2(10 char)"})
    EXPECT_NE(all.find(column), std::string::npos) << column << "\n" << all;
  // the switch keeps them text
  {
    const std::vector<std::string> text = GenerateDdl(test::ConfigWith("DBImport", "TextTypesFromData", "0"));
    std::string joined;
    for (const auto& s : text) joined += s + "\n";
    EXPECT_NE(joined.find("\"taken\" varchar2(10 char)"), std::string::npos) << joined;
    EXPECT_NE(joined.find("\"amount\" varchar2(10 char)"), std::string::npos) << joined;
  }
  // the rules check finds what the literal type map breaks
  conn_.Close();
  conn_.Connect();
  const std::string literalBroken = CheckRules(GenerateDdl(test::LiteralTypeMapConfig()));
  EXPECT_NE(literalBroken.find("NUMBER precision 50"), std::string::npos) << literalBroken;
  EXPECT_NE(literalBroken.find("BYTE semantics"), std::string::npos) << literalBroken;
}

TEST_F(OracleDdlCorpus, RulesCheckCatchesBrokenDdl) {
  const std::string broken = CheckRules({
      "create table \"ORDERS\" (\r\n\"NOTE\" clob,\r\n\"NAME\" varchar2(20),\r\n\"P\" number(50,2),\r\n"
      "CONSTRAINT pk_ORDERS PRIMARY KEY(\"NOTE\")\r\n)",
      "create index _ix on \"ORDERS\" (\"NOTE\")",
      "create index pk_ORDERS on \"ORDERS\" (\"NAME\")",
  });
  EXPECT_NE(broken.find("key over LOB column NOTE"), std::string::npos) << broken;
  EXPECT_NE(broken.find("VARCHAR2 in BYTE semantics"), std::string::npos) << broken;
  EXPECT_NE(broken.find("NUMBER precision 50"), std::string::npos) << broken;
  EXPECT_NE(broken.find("must start with a letter: _ix"), std::string::npos) << broken;
  EXPECT_NE(broken.find("index over LOB column NOTE"), std::string::npos) << broken;
  EXPECT_NE(broken.find("name used twice in the schema: pk_ORDERS"), std::string::npos) << broken;
}

TEST_F(OracleDdlCorpus, StatementsPassAnIndependentOracleGrammar) {
  const std::string missing = test::OracleGrammarMissing();
  ASSERT_EQ(missing, "");
  std::vector<std::string> statements = GenerateDdl();
  // the other statement kinds the program writes to Oracle
  TOracleDBHelper helper;
  statements.push_back(helper.GetUpsertSql("SCOTT", "Order Details", {":p_OrderID_0", ":p_ProductID_0", "12.5"},
                                           {"OrderID", "ProductID", "Unit Price"}, "OrderID"));
  statements.push_back(helper.AddRowLimit("select \"OrderID\", count(*) from \"Order Details\" group by \"OrderID\"", 50));
  statements.push_back(helper.AddRowLimit("select * from \"SOMEWHERE\" order by 1", 50));
  int rc = 0;
  const std::string report = test::RunOracleGrammar(statements, dir_.Path(), rc);
  EXPECT_EQ(rc, 0) << report;

  // the grammar refuses what a server refuses
  const std::string refused = test::RunOracleGrammar({"select * from \"SOMEWHERE\" order by 1 where ROWNUM <= 50",
                                          "create index _ix on \"ORDERS\" (\"NOTE\")"},
                                         dir_.Path(), rc);
  EXPECT_EQ(rc, 1) << refused;
  EXPECT_NE(refused.find("2 statements, 2 refused"), std::string::npos) << refused;
}

// The corpus created on a real server (QUERNMILL_TEST_ORACLE =
// user/password@host:port/service): every table, key, index and relation is
// accepted. The tables are dropped again.
TEST_F(OracleDdlCorpus, LiveServerAcceptsTheCorpus) {
  const char* target = std::getenv("QUERNMILL_TEST_ORACLE");
  if (!target || !*target) GTEST_SKIP() << "QUERNMILL_TEST_ORACLE (user/password@host:port/service) is not set";
  const std::string t = target;
  const size_t slash = t.find('/'), at = t.rfind('@');
  ASSERT_TRUE(slash != std::string::npos && at != std::string::npos && at > slash) << "user/password@connect";
  TUniConnection oracle;
  oracle.SetKind(OracleKind());
  oracle.Username = t.substr(0, slash);
  oracle.Password = t.substr(slash + 1, at - slash - 1);
  oracle.Server = t.substr(at + 1);
  oracle.Connect();
  TUniSqlExecutor exec(&oracle);
  TCreateDestTableCommand cmd(&exec, OracleKind(), dictionary_.get());
  std::vector<std::string> tables;
  try {
    for (const auto& table : dictionary_->GetTables(""))
      tables.push_back(cmd.CreateFromSourceTable("Sqlite", "", table, OracleKind(), "", "QM_" + table));
    cmd.CreateIndexes();
    cmd.CreateRelations();
    EXPECT_TRUE(cmd.Creator()->GetIndexErrors().empty()) << cmd.Creator()->GetIndexErrors()[0];
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
    try {
      oracle.ExecSQL("drop table " + TOracleDBHelper().QuoteName(*it) + " cascade constraints purge");
    } catch (const std::exception& e) {
      ADD_FAILURE() << "drop " << *it << ": " << e.what();
    }
  }
  EXPECT_EQ(tables.size(), dictionary_->GetTables("").size());
}

}  // namespace
}  // namespace qm
