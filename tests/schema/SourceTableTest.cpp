// Table creation from real SQLite source tables: the dictionary's
// description, mapped onto Oracle (statements compared as text) and onto
// SQLite (statements run on a real target).
#include <gtest/gtest.h>

#include "SchemaTestUtil.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/sqlite/SqliteKind.h"
#include "db/DBDictionary.h"
#include "schema/CreateTableCommand.h"
#include "schema/Messages.h"
#include "support/TestSupport.h"
#include "access/UniConnection.h"

namespace qm {
namespace {

const char* const kSourceSchema = R"SQL(
CREATE TABLE [Order Details] (
  [order id] INTEGER NOT NULL,
  [line no] INTEGER NOT NULL,
  product VARCHAR(40) DEFAULT 'O''Neil',
  qty NUMERIC(10,2) DEFAULT ((0)),
  status VARCHAR(10) DEFAULT 'OPEN',
  note TEXT DEFAULT 'Hello (world)',
  active BOOLEAN DEFAULT 1,
  PRIMARY KEY ([order id], [line no]));
CREATE INDEX [ix product] ON [Order Details](product);
CREATE UNIQUE INDEX ux_status ON [Order Details](status, product);
CREATE INDEX ix_note ON [Order Details](note);
CREATE INDEX ix_expr ON [Order Details](lower(product));
CREATE INDEX ix_part ON [Order Details](qty) WHERE qty > 0;
CREATE UNIQUE INDEX ux_live ON [Order Details](product) WHERE active = 1;
CREATE UNIQUE INDEX ux_lower ON [Order Details](lower(status));
INSERT INTO [Order Details] VALUES (1, 1, 'Grüße', 1.5, 'OPEN', 'Überprüfung läuft', 1);
CREATE TABLE customers (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  code TEXT NOT NULL UNIQUE,
  name NVARCHAR(300),
  created DATETIME DEFAULT CURRENT_TIMESTAMP);
INSERT INTO customers (code) VALUES ('a');
CREATE TABLE tkeys (k TEXT PRIMARY KEY, v BLOB);
CREATE TABLE accounts (region TEXT, code TEXT, name TEXT, PRIMARY KEY (region, code));
CREATE TABLE entries (id INTEGER PRIMARY KEY, [account region] TEXT, account TEXT, memo TEXT,
  FOREIGN KEY ([account region], account) REFERENCES accounts);
INSERT INTO accounts VALUES ('north', 'A-1', 'Cash');
INSERT INTO entries VALUES (1, 'north', 'A-1', 'opening');
)SQL";

class SourceTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("source.db");
    {
      test::SqliteDb db(path_);
      db.Exec(kSourceSchema);
    }
    conn_.SetKind(SqliteKind());
    conn_.Database = path_;
    conn_.Connect();
    dictionary_ = NewDBDictionaryFor(&conn_);
  }

  test::TempDir dir_;
  std::string path_;
  TUniConnection conn_;
  std::unique_ptr<TDBDictionary> dictionary_;
};

TEST_F(SourceTableTest, OracleStatementsFromSqliteTables) {
  test::RecordingExecutor exec;
  test::LogCapture log;
  TCreateDestTableCommand cmd(&exec, OracleKind(), dictionary_.get());
  EXPECT_EQ(cmd.CreateFromSourceTable("Sqlite", "", "Order Details", OracleKind(), "SCOTT", "Order Details"),
            "Order Details");
  ASSERT_EQ(exec.Statements.size(), 1u);  // the indexes wait for the data
  // text sized from the data in characters, numbers unquoted, INTEGER
  // columns wide enough for any 64-bit value
  EXPECT_EQ(exec.Statements[0],
            "create table \"SCOTT\".\"Order Details\" (\r\n"
            "\"order id\" number(19) not null ,\r\n"
            "\"line no\" number(19) not null ,\r\n"
            "\"product\" varchar2(40 char) DEFAULT 'O''Neil' ,\r\n"
            "\"qty\" number(10,2) DEFAULT 0 ,\r\n"
            "\"status\" varchar2(10 char) DEFAULT 'OPEN' ,\r\n"
            "\"note\" varchar2(20 char) DEFAULT 'Hello (world)' ,\r\n"
            "\"active\" number(1) DEFAULT 1 ,\r\n"
            "CONSTRAINT pk_OrderDetails PRIMARY KEY(\"order id\",\"line no\"),\r\n"
            "CHECK (\"active\" IN (0, 1))\r\n"
            ")");
  cmd.CreateIndexes();
  // the expression index and the partial unique index cannot be recreated
  // on Oracle: skipped with a warning naming them; the partial non-unique
  // one covers all rows
  EXPECT_EQ(std::vector<std::string>(exec.Statements.begin() + 1, exec.Statements.end()),
            (std::vector<std::string>{
                "create index \"SCOTT\".ix_part_OrderDetails on \"SCOTT\".\"Order Details\" (\"qty\")",
                "create index \"SCOTT\".ix_note_OrderDetails on \"SCOTT\".\"Order Details\" (\"note\")",
                "create unique index \"SCOTT\".ux_status_OrderDetails on \"SCOTT\".\"Order Details\" (\"status\",\"product\")",
                "create index \"SCOTT\".ixproduct_OrderDetails on \"SCOTT\".\"Order Details\" (\"product\")"}));
  EXPECT_TRUE(log.Has(std::string("[warn]\t") + schema_msg::kExpressionIndexSkipped + "ix_expr"));
  EXPECT_TRUE(log.Has(std::string("[warn]\t") + schema_msg::kExpressionIndexSkipped + "ux_lower"));
  EXPECT_TRUE(log.Has(std::string("[warn]\t") + schema_msg::kPartialIndexSkipped + "ux_live"));
  EXPECT_TRUE(log.Has(std::string("[warn]\t") + schema_msg::kPartialIndexFull + "ix_part"));
  const size_t ran = exec.Statements.size();
  cmd.CreateIndexes();  // ran once already: nothing runs again
  EXPECT_EQ(exec.Statements.size(), ran);

  exec.Statements.clear();
  cmd.CreateFromSourceTable("Sqlite", "", "customers", OracleKind(), "", "CUSTOMERS");
  cmd.CreateFromSourceTable("Sqlite", "", "tkeys", OracleKind(), "", "TKEYS");
  // source NOT NULL kept; a column without values gets the default length;
  // the TEXT key is a VARCHAR2 and stays a key
  ASSERT_GE(exec.Statements.size(), 2u);
  EXPECT_EQ(exec.Statements[0],
            "create table \"CUSTOMERS\" (\r\n"
            "\"id\" number(19) not null ,\r\n"
            "\"code\" varchar2(10 char) not null ,\r\n"
            "\"name\" varchar2(300 char),\r\n"
            "\"created\" timestamp DEFAULT SYS_EXTRACT_UTC(SYSTIMESTAMP) ,\r\n"
            "CONSTRAINT pk_CUSTOMERS PRIMARY KEY(\"id\")\r\n"
            ")");
  EXPECT_EQ(exec.Statements[1],
            "create table \"TKEYS\" (\r\n\"k\" varchar2(255 char) not null ,\r\n\"v\" blob,\r\n"
            "CONSTRAINT pk_TKEYS PRIMARY KEY(\"k\")\r\n)");
  // the indexes of both tables run after the data, the unique text index too
  cmd.CreateIndexes();
  ASSERT_EQ(exec.Statements.size(), 3u);
  EXPECT_EQ(exec.Statements[2],
            "create unique index sqlite_autoindex_customers_1_C on \"CUSTOMERS\" (\"code\")");
}

// Relations between the tables of a run are added after all rows are loaded,
// naming the tables and columns as they were created; one that fails is
// raised with its reason and statement (the run reports it) and the rows stay.
TEST_F(SourceTableTest, OracleRelationsFollowTheData) {
  test::RecordingExecutor exec;
  test::LogCapture log;
  TCreateDestTableCommand cmd(&exec, OracleKind(), dictionary_.get());
  cmd.CreateFromSourceTable("Sqlite", "", "entries", OracleKind(), "", "LEDGER ENTRIES");
  cmd.CreateFromSourceTable("Sqlite", "", "accounts", OracleKind(), "", "LEDGER ACCOUNTS");
  ASSERT_EQ(exec.Statements.size(), 2u);
  EXPECT_EQ(exec.Statements[0].find("FOREIGN KEY"), std::string::npos) << exec.Statements[0];
  exec.FailOn = {"foreign key"};
  cmd.CreateIndexes();
  EXPECT_EQ(exec.Statements.size(), 2u) << "relations wait for the end of the run";
  EXPECT_THROW(cmd.CreateRelations(), Exception);
  ASSERT_EQ(exec.Statements.size(), 3u);
  EXPECT_EQ(exec.Statements[2],
            "alter table \"LEDGER ENTRIES\" add constraint fk_entries_1 foreign key (\"account region\",\"account\") "
            "references \"LEDGER ACCOUNTS\" (\"region\",\"code\")");
  ASSERT_EQ(cmd.Creator()->GetIndexErrors().size(), 1u);
  EXPECT_TRUE(log.Has(schema_msg::kCreateIndexFailed));
  cmd.CreateRelations();  // once
  EXPECT_EQ(exec.Statements.size(), 3u);
}

// Target names are cut like column names and stay unique in the run.
TEST_F(SourceTableTest, LongTargetNamesAreCutAndUnique) {
  test::RecordingExecutor exec;
  TCreateDestTableCommand cmd(&exec, OracleKind(), dictionary_.get());
  const std::string prefix = "QUARTERLY_REVENUE_BY_REGION_AND";  // 31 bytes
  EXPECT_EQ(cmd.CreateFromSourceTable("Sqlite", "", "tkeys", OracleKind(), "", prefix + "_PRODUCT"),
            "QUARTERLY_REVENUE_BY_REGION_AN");
  EXPECT_EQ(cmd.CreateFromSourceTable("Sqlite", "", "tkeys", OracleKind(), "", prefix + "_CHANNEL"),
            "QUARTERLY_REVENUE_BY_REGION__2");
  EXPECT_EQ(cmd.CreateFromSourceTable("Sqlite", "", "tkeys", OracleKind(), "", prefix + "_STORE"),
            "QUARTERLY_REVENUE_BY_REGION__3");
  // the same target again keeps its name; a short name is never changed
  EXPECT_EQ(cmd.CreateFromSourceTable("Sqlite", "", "tkeys", OracleKind(), "", prefix + "_CHANNEL"),
            "QUARTERLY_REVENUE_BY_REGION__2");
  EXPECT_EQ(cmd.CreateFromSourceTable("Sqlite", "", "tkeys", OracleKind(), "", "TKEYS"), "TKEYS");
}

TEST_F(SourceTableTest, FailedCreateTableIsAnErrorWithTheServerMessage) {
  test::RecordingExecutor exec;
  exec.FailOn = {"create table"};
  TCreateDestTableCommand cmd(&exec, OracleKind(), dictionary_.get());
  try {
    cmd.CreateFromSourceTable("Sqlite", "", "tkeys", OracleKind(), "", "TKEYS");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Create table failed: TKEYS: ORA-00955: name is already used by an existing object");
  }
}

// Every index statement runs; the ones that failed are raised, each with
// its table, the database's reason and the statement (which names the
// index), and they do not run again.
TEST_F(SourceTableTest, FailedIndexesAreRaisedWithTheirStatements) {
  test::RecordingExecutor exec;
  TCreateDestTableCommand cmd(&exec, OracleKind(), dictionary_.get());
  cmd.CreateFromSourceTable("Sqlite", "", "Order Details", OracleKind(), "", "ORDER_DETAILS");
  const size_t indexes = cmd.Creator()->GetIndexSql().size();
  ASSERT_GE(indexes, 2u);
  exec.FailOn = {"create unique index"};
  try {
    cmd.CreateIndexes();
    FAIL() << "no error";
  } catch (const Exception& e) {
    const auto& failed = cmd.Creator()->GetFailedIndexSql();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].rfind("create unique index ", 0), 0u) << failed[0];
    EXPECT_EQ(e.Message(), schema_msg::CreateIndexError("ORDER_DETAILS", failed[0],
                                                        "ORA-00955: name is already used by an existing object"));
  }
  EXPECT_EQ(exec.Statements.size(), 1 + indexes) << "the other indexes still ran";
  EXPECT_NO_THROW(cmd.CreateIndexes());
  EXPECT_EQ(exec.Statements.size(), 1 + indexes);
}

// SQLite to SQLite: the statements run on a real target and recreate keys,
// indexes and defaults.
TEST_F(SourceTableTest, SqliteTargetRecreatesTables) {
  const std::string targetPath = dir_.File("target.db");
  { test::SqliteDb create(targetPath); }
  TUniConnection target;
  target.SetKind(SqliteKind());
  target.Database = targetPath;
  target.Connect();
  TUniSqlExecutor exec(&target);
  TCreateDestTableCommand cmd(&exec, SqliteKind(), dictionary_.get());
  for (const char* table : {"Order Details", "customers", "tkeys", "accounts", "entries"}) {
    EXPECT_EQ(cmd.CreateFromSourceTable("Sqlite", "", table, SqliteKind(), "", table), table);
    EXPECT_TRUE(cmd.Creator()->GetLastError().empty()) << cmd.Creator()->GetLastError();
    cmd.CreateIndexes();
    EXPECT_TRUE(cmd.Creator()->GetIndexErrors().empty()) << table << ": " << cmd.Creator()->GetIndexErrors()[0];
  }
  cmd.CreateRelations();
  target.Close();

  test::SqliteDb db(targetPath);
  db.Exec("INSERT INTO [Order Details] ([order id], [line no]) VALUES (1, 1)");
  auto rows = db.Query("SELECT product, qty, status, note, active FROM [Order Details]");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"O'Neil", "0", "OPEN", "Hello (world)", "1"}));
  EXPECT_THROW(db.Exec("INSERT INTO [Order Details] ([order id], [line no]) VALUES (1, 1)"), Exception);
  auto pk = db.Query("SELECT name FROM pragma_table_info('Order Details') WHERE pk > 0 ORDER BY pk");
  EXPECT_EQ(pk, (std::vector<std::vector<std::string>>{{"order id"}, {"line no"}}));
  // Every index as the source has it: partial and expression ones included,
  // names unchanged (a target of the same kind has the same name rules).
  auto idx = db.Query("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
  EXPECT_EQ(idx, (std::vector<std::vector<std::string>>{
                     {"ix product"}, {"ix_expr"}, {"ix_note"}, {"ix_part"}, {"ux_live"}, {"ux_lower"}, {"ux_status"}}));
  // the partial unique index keeps its condition
  db.Exec("INSERT INTO [Order Details] ([order id], [line no], product, active, status) VALUES (2, 1, 'p', 0, 's0')");
  db.Exec("INSERT INTO [Order Details] ([order id], [line no], product, active, status) VALUES (2, 2, 'p', 0, 's1')");
  db.Exec("INSERT INTO [Order Details] ([order id], [line no], product, active, status) VALUES (2, 3, 'p', 1, 's2')");
  EXPECT_THROW(db.Exec("INSERT INTO [Order Details] ([order id], [line no], product, active, status) VALUES (2, 4, 'p', 1, 's3')"),
               Exception);

  db.Exec("INSERT INTO customers (code) VALUES ('x')");
  EXPECT_THROW(db.Exec("INSERT INTO customers (code) VALUES ('x')"), Exception);  // UNIQUE kept
  auto created = db.Query("SELECT created FROM customers");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0][0].size(), 19u) << created[0][0];  // a time, not the keyword's text
  EXPECT_EQ(db.Query("SELECT name FROM sqlite_sequence WHERE name = 'customers'").size(), 1u);  // AUTOINCREMENT

  // the relation is part of CREATE TABLE, as the source wrote it (a
  // relation to the referenced table's key names no columns)
  EXPECT_EQ(db.Query("SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list('entries') ORDER BY seq"),
            (std::vector<std::vector<std::string>>{{"accounts", "account region", ""}, {"accounts", "account", ""}}));
  db.Exec("PRAGMA foreign_keys = ON");
  EXPECT_THROW(db.Exec("INSERT INTO entries (id, [account region], account) VALUES (9, 'south', 'X')"), Exception);

  db.Exec("INSERT INTO tkeys (k) VALUES ('a')");
  EXPECT_THROW(db.Exec("INSERT INTO tkeys (k) VALUES ('a')"), Exception);  // the TEXT key
}

}  // namespace
}  // namespace qm
