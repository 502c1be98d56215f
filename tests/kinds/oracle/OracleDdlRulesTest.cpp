// Table creation against the stand-in client's DDL rules (identifier limit,
// names unique in the schema, no key or index over a LOB): what the server
// refuses and how the DDL generator avoids it.
#include <gtest/gtest.h>

#include <sstream>

#include "FakeClient.h"
#include "support/OracleGrammar.h"
#include "support/TestSupport.h"
#include "platform/Config.h"
#include "db/SqlExecutor.h"
#include "db/TableInfo.h"
#include "kinds/oracle/OciLoader.h"
#include "kinds/oracle/Messages.h"
#include "kinds/oracle/OracleDdlCheck.h"
#include "kinds/oracle/OracleDBLogonOption.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/oracle/OracleTableCreator.h"
#include "log/Log.h"
#include "access/UniConnection.h"
#include "kinds/oracle/FakeLogon.h"

using namespace qm;

namespace {

class OracleDdlRules : public ::testing::Test {
 protected:
  void SetUp() override {
    oci::ResetOciClientForTesting();
    fake.Reset();
    conn.SetKind(*oracle);
    test::LogonToFakeServer(conn, "db");
  }
  void TearDown() override {
    conn.Close();
    oci::ResetOciClientForTesting();
  }
  static TTableInfo Table(const std::string& name, const std::vector<std::pair<std::string, std::string>>& columns,
                          const std::string& key) {
    TTableInfo info;
    info.TableName = name;
    for (const auto& c : columns) {
      info.FieldNames.push_back(c.first);
      info.FieldTypes.SetValue(c.first, c.second);
      info.PrimaryKeys.SetValue(c.first, c.first == key ? "-1" : "0");
      info.IndexTypes.SetValue(c.first, "No");
    }
    return info;
  }
  test::FakeClient fake;
  const std::unique_ptr<DatabaseKind> oracle = NewOracleKind(fake.Config());
  TUniConnection conn;
};

}  // namespace

TEST_F(OracleDdlRules, KeyOrIndexOverALobIsRefused) {
  conn.Connect();
  TUniSqlExecutor exec(&conn);
  TOracleTableCreator creator;
  creator.SetExecutor(&exec);
  TTableInfo notes = Table("NOTES", {{"BODY", "clob"}, {"TITLE", "varchar2(20)"}}, "BODY");
  creator.SetTableInfo(&notes);
  EXPECT_FALSE(creator.CreateTable());
  EXPECT_NE(creator.GetLastError().find("ORA-02329"), std::string::npos) << creator.GetLastError();

  TTableInfo indexed = Table("NOTES", {{"BODY", "clob"}, {"TITLE", "varchar2(20)"}}, "");
  indexed.IndexTypes.SetValue("IX_BODY", "NON_UNIQUE");
  indexed.IndexFields.SetValue("IX_BODY", "BODY");
  creator.SetTableInfo(&indexed);
  EXPECT_TRUE(creator.CreateTable()) << creator.GetLastError();
  ASSERT_EQ(creator.GetIndexErrors().size(), 1u);
  EXPECT_NE(creator.GetIndexErrors()[0].find("ORA-02327"), std::string::npos) << creator.GetIndexErrors()[0];
}

TEST_F(OracleDdlRules, ConstraintAndIndexNamesAreUniqueInTheSchema) {
  // the schema holds a constraint of an earlier run
  fake.AddQuery("from all_indexes", "NAME:VARCHAR2\nPK_ORDERS\n");
  conn.Connect();
  TUniSqlExecutor exec(&conn);
  conn.ExecSQL("create table OLD_ORDERS (ID number, CONSTRAINT pk_Orders PRIMARY KEY(ID))");
  TOracleTableCreator creator;
  creator.SetExecutor(&exec);
  TTableInfo orders = Table("Orders", {{"ID", "number"}}, "ID");
  TTableInfo spaced = Table("Order Details", {{"ID", "number"}, {"QTY", "number"}}, "ID");
  TTableInfo joined = Table("OrderDetails", {{"ID", "number"}, {"QTY", "number"}}, "ID");
  for (TTableInfo* t : {&spaced, &joined}) {
    t->IndexTypes.SetValue("IX_QTY", "NON_UNIQUE");
    t->IndexFields.SetValue("IX_QTY", "QTY");
  }
  for (TTableInfo* t : {&orders, &spaced, &joined}) {
    creator.SetTableInfo(t);
    EXPECT_TRUE(creator.CreateTable()) << t->TableName << ": " << creator.GetLastError();
    EXPECT_TRUE(creator.GetIndexErrors().empty()) << t->TableName << ": " << creator.GetIndexErrors()[0];
  }
  EXPECT_NE(creator.GetCreateTableSql().find("CONSTRAINT pk_OrderDetails_2 PRIMARY KEY"), std::string::npos);

  // without the run's and the schema's names the server refuses them
  conn.Close();
  fake.Reset();
  conn.Connect();
  conn.ExecSQL("create table OLD_ORDERS (ID number, CONSTRAINT pk_Orders PRIMARY KEY(ID))");
  TOracleTableCreator unaware;
  unaware.SetExecutor(&exec);
  unaware.SetTableInfo(&orders);
  EXPECT_FALSE(unaware.CreateTable());
  EXPECT_NE(unaware.GetLastError().find("ORA-02264"), std::string::npos) << unaware.GetLastError();
}

// With a target schema, the names already taken are read for that owner
// (bound) and every index is created in it, beside its table: an index name
// without a schema lands in the logon's schema.
TEST_F(OracleDdlRules, IndexesOfAnotherSchemaAreCreatedInIt) {
  conn.Connect();
  TUniSqlExecutor exec(&conn);
  TOracleTableCreator creator;
  creator.SetExecutor(&exec);
  TTableInfo t = Table("Orders", {{"ID", "number"}, {"QTY", "number"}}, "ID");
  t.SchemaName = "HR";
  t.IndexTypes.SetValue("IX_QTY", "NON_UNIQUE");
  t.IndexFields.SetValue("IX_QTY", "QTY");
  creator.SetTableInfo(&t);
  ASSERT_TRUE(creator.CreateTable()) << creator.GetLastError();
  ASSERT_EQ(creator.GetIndexSql().size(), 1u);
  EXPECT_EQ(creator.GetIndexSql()[0].rfind("create index \"HR\".IX_QTY_Orders on \"HR\".\"Orders\" (", 0), 0u)
      << creator.GetIndexSql()[0];
  const std::string log = fake.Log();
  EXPECT_NE(log.find("where owner = :owner"), std::string::npos) << log;
  EXPECT_NE(log.find(":owner dty=1 ind=0 len=2 val=HR"), std::string::npos) << log;
  // without a schema: the session's current schema, names unqualified
  TTableInfo plain = Table("Lines", {{"ID", "number"}, {"QTY", "number"}}, "ID");
  plain.IndexTypes.SetValue("IX_QTY", "NON_UNIQUE");
  plain.IndexFields.SetValue("IX_QTY", "QTY");
  creator.SetTableInfo(&plain);
  ASSERT_TRUE(creator.CreateTable()) << creator.GetLastError();
  ASSERT_EQ(creator.GetIndexSql().size(), 1u);
  EXPECT_EQ(creator.GetIndexSql()[0].rfind("create index IX_QTY_Lines on \"Lines\" (", 0), 0u) << creator.GetIndexSql()[0];
  EXPECT_NE(fake.Log().find("from all_indexes where owner = SYS_CONTEXT('USERENV','CURRENT_SCHEMA')"), std::string::npos);
}

TEST_F(OracleDdlRules, IdentifierLimitFollowsTheCompatibleLevel) {
  const std::string longName(40, 'Q');
  conn.Connect();
  TUniSqlExecutor exec(&conn);
  // a 40-byte identifier on a server with the 30-byte limit
  EXPECT_THROW(conn.ExecSQL("create table \"" + longName + "\" (ID number)"), Exception);
  {
    TOracleTableCreator creator;
    creator.SetExecutor(&exec);  // compatible level unreadable: 30
    EXPECT_EQ(creator.GetMaxTableNameLength(), 30);
    TTableInfo t = Table(creator.CleanTableName(longName), {{creator.CleanFieldName(longName + "C"), "number"}}, "");
    creator.SetTableInfo(&t);
    EXPECT_TRUE(creator.CreateTable()) << creator.GetLastError();
  }
  conn.Close();
  fake.Reset();
  fake.SetIdentifierLimit(128);
  fake.AddQuery("from database_compatible_level", "VALUE:VARCHAR2\n19.0.0\n");
  conn.Connect();
  TOracleTableCreator creator;
  creator.SetExecutor(&exec);
  EXPECT_EQ(creator.GetMaxTableNameLength(), 128);
  TTableInfo t = Table(creator.CleanTableName(longName), {{"ID", "number"}}, "ID");
  EXPECT_EQ(t.TableName, longName);  // no needless rename
  creator.SetTableInfo(&t);
  EXPECT_TRUE(creator.CreateTable()) << creator.GetLastError();
}

// A key or an index whose columns may hold more than the server's key length
// (6,398 bytes in an 8K block; a VARCHAR2(n CHAR) counts 4 bytes a
// character) is refused by the server (ORA-01450): the generator leaves it
// out before creation and names it in the schema report; the table is made.
// The limit follows the block size of the schema's default tablespace when
// the dictionary tells it; when it cannot, 8K blocks are assumed and the
// report says so.
TEST_F(OracleDdlRules, KeysLongerThanTheBlockAllowsAreLeftOutAndNamed) {
  struct Case {
    const char* what;
    TTableInfo info;
    const char* created;  // in the CREATE TABLE text
    const char* left;     // absent from every statement
    const char* report;   // the schema report's line, "" when none
  };
  auto keyed = [](TTableInfo t) {
    t.PrimaryKeys.SetValue("CODE", "-1");
    t.PrimaryKeys.SetValue("PART", "-1");
    return t;
  };
  auto indexed = [](TTableInfo t, const char* index, const char* columns) {
    t.IndexTypes.SetValue(index, "NON_UNIQUE");
    t.IndexFields.SetValue(index, columns);
    return t;
  };
  const std::string assumed = std::string("; ") + oramsg::kKeyLimitAssumed;
  const std::string longIndex = "Schema: NOTES: index IX_BODY, not created: its columns may hold 8000 bytes, more than a "
                                "key of the target holds (";
  const std::string longKey = "Schema: CODES: the primary key, not created: its columns may hold 8000 bytes, more than "
                              "a key of the target holds (";
  for (long blockSize : {0L, 8192L, 16384L, 4096L}) {
    SCOPED_TRACE(blockSize);
    fake.Reset();
    if (blockSize) fake.SetBlockSize(blockSize);
    conn.Close();
    conn.Connect();
    TUniSqlExecutor exec(&conn);
    const std::string limit = blockSize == 16384 ? "" : blockSize == 4096 ? "3118)" : "6398)";
    std::vector<Case> cases;
    const std::string indexLine = limit.empty() ? "" : longIndex + limit + (blockSize ? "" : assumed);
    const std::string keyLine = limit.empty() ? "" : longKey + limit + (blockSize ? "" : assumed);
    cases.push_back({"long index",
                     indexed(Table("NOTES", {{"ID", "number"}, {"TITLE", "varchar2(1000 char)"},
                                             {"BODY", "varchar2(1000 char)"}},
                                   "ID"),
                             "IX_BODY", "TITLE,BODY"),
                     "CONSTRAINT pk_NOTES PRIMARY KEY", limit.empty() ? "" : "IX_BODY", indexLine.c_str()});
    cases.push_back({"long key",
                     keyed(Table("CODES", {{"CODE", "varchar2(1000 char)"}, {"PART", "nvarchar2(2000)"}}, "")),
                     "\"CODE\" varchar2(1000 char) not null", limit.empty() ? "" : "PRIMARY KEY", keyLine.c_str()});
    cases.push_back({"short enough",
                     indexed(Table("TAGS", {{"ID", "number"}, {"TAG", "varchar2(500 char)"}, {"N", "number"}}, "ID"),
                             "IX_TAG", "TAG,N"),
                     "create index IX_TAG", "", ""});
    for (auto& c : cases) {
      SCOPED_TRACE(c.what);
      TMemoryLogAppender log(llWarn, 0);
      GlobalLogger().AddAppender(&log);
      TOracleTableCreator creator;
      creator.SetExecutor(&exec);
      creator.SetTableInfo(&c.info);
      const bool created = creator.CreateTable();
      GlobalLogger().RemoveAppender(&log);
      EXPECT_TRUE(created) << creator.GetLastError();
      EXPECT_TRUE(creator.GetIndexErrors().empty()) << creator.GetIndexErrors()[0];
      std::string all = creator.GetSql();
      for (const auto& i : creator.GetIndexSql()) all += "\n" + i;
      EXPECT_NE(all.find(c.created), std::string::npos) << all;
      if (*c.left) {
        EXPECT_EQ(all.find(c.left), std::string::npos) << all;
      }
      std::string lines;
      for (const auto& l : log.Lines) lines += l + "\n";
      if (*c.report) {
        // the whole line: nothing after the note
        EXPECT_NE(lines.find(std::string(c.report) + "\n"), std::string::npos) << lines;
      } else {
        EXPECT_EQ(lines.find("Schema:"), std::string::npos) << lines;
      }
      // the fallback is said once in the log
      EXPECT_EQ(lines.find(oramsg::kBlockSizeUnreadable) != std::string::npos, blockSize == 0) << lines;
    }
  }
  // The dictionary questions, for the logon's schema and another, pass the
  // independent grammar.
  fake.Reset();
  conn.Close();
  conn.Connect();
  TUniSqlExecutor exec(&conn);
  TTableInfo other = Table("T", {{"ID", "number"}}, "ID");
  other.SchemaName = "HR";
  TTableInfo mine = Table("U", {{"ID", "number"}}, "ID");
  for (TTableInfo* info : {&other, &mine}) {
    TOracleTableCreator creator;
    creator.SetExecutor(&exec);
    creator.SetTableInfo(info);
    creator.CreateTable();
  }
  std::vector<std::string> questions;
  std::istringstream log(fake.Log());
  for (std::string line; std::getline(log, line);)
    if (const size_t at = line.find("sql=select ts.block_size");
        at != std::string::npos && line.find("OCIStmtExecute") != std::string::npos)
      questions.push_back(line.substr(at + 4));
  ASSERT_EQ(questions.size(), 3u);
  ASSERT_EQ(test::OracleGrammarMissing(), "");
  test::TempDir dir;
  int rc = 0;
  const std::string report = test::RunOracleGrammar(questions, dir.Path(), rc);
  EXPECT_EQ(rc, 0) << report;
}

// The rules a plan checks the statements it shows against, without a
// server: each broken rule names its statement and the server's error; the
// generator's own forms pass.
TEST(OracleDdlCheck, NamesTheStatementsTheServerWouldRefuse) {
  const std::vector<std::string> base = {
      "create table \"T\" (\r\n\"ID\" number(19) not null ,\r\n\"NAME\" varchar2(1000 char),\r\n"
      "\"BODY\" varchar2(1000 char),\r\n\"DOC\" clob,\r\nCONSTRAINT pk_T PRIMARY KEY(\"ID\"),\r\n"
      "CHECK (\"ID\" IN (0, 1))\r\n)",
      "create unique index ix_name on \"T\" (UPPER(\"NAME\"))",
  };
  struct Case {
    const char* what;
    std::string statement;  // added after base
    int limit;
    const char* refusal;  // "" when the server takes it
    long long maxKeyBytes = 0;  // 0: the 8K blocks' limit
  } cases[] = {
      {"an index of its own", "create index ix_body on \"T\" (\"BODY\")", 30, ""},
      {"the same list again", "create index ix_name2 on \"T\" (UPPER(\"NAME\"))", 30, "ORA-01408"},
      {"the key's list again", "create index ix_id on \"T\" (\"ID\")", 30, "ORA-01408"},
      {"a name used", "create index pk_T on \"T\" (\"BODY\")", 30, "ORA-00955"},
      {"a long name", "create index ix_a_very_long_index_name_beyond_30 on \"T\" (\"BODY\")", 30, "ORA-00972"},
      {"a long name on 12.2", "create index ix_a_very_long_index_name_beyond_30 on \"T\" (\"BODY\")", 128, ""},
      {"an index over a LOB", "create index ix_doc on \"T\" (\"DOC\")", 30, "ORA-02327"},
      {"a key over a LOB", "create table \"U\" (\r\n\"A\" blob,\r\nCONSTRAINT pk_U PRIMARY KEY(\"A\")\r\n)", 30,
       "ORA-02329"},
      {"a key too long", "create index ix_both on \"T\" (\"NAME\",\"BODY\")", 30, "ORA-01450"},
      {"a key that 16K blocks hold", "create index ix_both on \"T\" (\"NAME\",\"BODY\")", 30, "", 12958},
      {"VARCHAR2 too long", "create table \"U\" (\r\n\"A\" varchar2(4001)\r\n)", 30, "ORA-00910"},
      {"NUMBER precision", "create table \"U\" (\r\n\"A\" number(39)\r\n)", 30, "ORA-01727"},
      {"a table made twice", "create table \"T\" (\r\n\"A\" number\r\n)", 30, "ORA-00955"},
      {"a relation named as an index", "alter table \"T\" add constraint ix_name foreign key (\"ID\") references \"T\" (\"ID\")",
       30, ""},
      {"a relation named as the key", "alter table \"T\" add constraint pk_T foreign key (\"ID\") references \"T\" (\"ID\")",
       30, "ORA-02264"},
      // A name cannot hold a double quote, however quoted.
      {"a table name with a double quote", "create table \"W\"\"X\" (\r\n\"A\" number\r\n)", 30,
       "a name holds a double quote"},
      {"a column name with a double quote", "create table \"U\" (\r\n\"A\"\"B\" number\r\n)", 30,
       "a name holds a double quote"},
      {"an empty column name", "create table \"U\" (\r\n\"\" number\r\n)", 30, "ORA-01741"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> statements = base;
    statements.push_back(c.statement);
    const std::vector<TOracleDdlRefusal> refusals = CheckOracleDdl(statements, c.limit, c.maxKeyBytes);
    if (!*c.refusal) {
      EXPECT_TRUE(refusals.empty()) << refusals[0].Reason;
      continue;
    }
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].Statement, 2u);
    EXPECT_EQ(refusals[0].Reason.rfind(c.refusal, 0), 0u) << refusals[0].Reason;
  }
}
