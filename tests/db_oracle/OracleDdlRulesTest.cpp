// Table creation against the stand-in client's DDL rules (identifier limit,
// names unique in the schema, no key or index over a LOB): what the server
// refuses and how the DDL generator avoids it.
#include <gtest/gtest.h>

#include "FakeClient.h"
#include "platform/Config.h"
#include "db/SqlExecutor.h"
#include "db/TableInfo.h"
#include "db/oracle/OciLoader.h"
#include "db/oracle/OracleDBLogonOption.h"
#include "db/oracle/OracleKind.h"
#include "db/oracle/OracleTableCreator.h"
#include "uni/UniConnection.h"

using namespace qm;

namespace {

// Each test starts with the Oracle kind registered, an app config whose Oracle ClientLibrary is
// fake.Path(), a fresh OCI client reset after that config is installed, a cleared FakeClient, and
// conn set up as scott/tiger over TCP/IP to db:1521, XE; nothing is connected yet, so each test
// calls conn.Connect() itself.
class OracleDdlRules : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterOracleKind();
    cfg.SetValue("Oracle", "ClientLibrary", fake.Path());
    SetAppConfigForTesting(cfg);
    oci::ResetOciClientForTesting();
    fake.Reset();
    conn.ProviderName = "Oracle";
    TOracleDBLogonOption o;
    o.Username = "scott";
    o.Password = "tiger";
    o.Protocol = "TCP/IP Connect";
    o.Server = "db";
    o.Port = "1521";
    o.Database = "XE";
    o.ApplyToConnection(conn);
  }
  // Closes the connection before restoring a default TAppConfig and resetting the OCI client, so
  // the next test does not start with this test's ClientLibrary setting or client state.
  void TearDown() override {
    conn.Close();
    SetAppConfigForTesting(TAppConfig());
    oci::ResetOciClientForTesting();
  }
  // Builds a TTableInfo in column order: each column's type goes into FieldTypes, the column named
  // by key gets "-1" in PrimaryKeys and every other column "0", and each column's IndexTypes entry
  // is "No". For example, Table("NOTES", {{"BODY","clob"},{"TITLE","varchar2(20)"}}, "BODY") marks
  // BODY "-1" and TITLE "0"; passing "" as key marks no column.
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
  TAppConfig cfg;
  test::FakeClient fake;
  TUniConnection conn;
};

}  // namespace

// A CLOB primary key fails the whole CreateTable with ORA-02329. An index over the CLOB does not:
// the table is still created, and the refusal is collected as the single entry of GetIndexErrors
// with ORA-02327.
TEST_F(OracleDdlRules, KeyOrIndexOverALobIsRefused) {
  conn.Connect();
  TUniSqlExecutor exec(&conn);
  TOracleTableCreator creator;
  creator.SetExecutor(&exec);
  TTableInfo notes = Table("NOTES", {{"BODY", "clob"}, {"TITLE", "varchar2(20)"}}, "BODY");
  creator.SetTableInfo(&notes);
  EXPECT_FALSE(creator.CreateTable());
  EXPECT_NE(creator.GetLastError().find("ORA-02329"), std::string::npos) << creator.GetLastError();

  // Same columns with no key. The index is declared by name in IndexTypes and IndexFields, next to
  // the per-column "No" entries that Table wrote.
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
  // The old constraint is made straight on the connection, outside the creator, so the creator can
  // learn of it only through its lookup of existing names.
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
    // The streamed message is evaluated only when the expectation fails, that is when the list is
    // not empty, so [0] there reads an existing element.
    EXPECT_TRUE(creator.GetIndexErrors().empty()) << t->TableName << ": " << creator.GetIndexErrors()[0];
  }
  // GetCreateTableSql holds the DDL of the last table created, joined: per this expectation,
  // "Order Details" and "OrderDetails" arrive at the same constraint name, and the one made later
  // in the run takes the "_2" suffix.
  EXPECT_NE(creator.GetCreateTableSql().find("CONSTRAINT pk_OrderDetails_2 PRIMARY KEY"), std::string::npos);

  // without the run's and the schema's names the server refuses them
  conn.Close();
  // After the reset no all_indexes answer is scripted, and a new creator knows none of the names
  // from the loop above.
  fake.Reset();
  conn.Connect();
  conn.ExecSQL("create table OLD_ORDERS (ID number, CONSTRAINT pk_Orders PRIMARY KEY(ID))");
  TOracleTableCreator unaware;
  unaware.SetExecutor(&exec);
  unaware.SetTableInfo(&orders);
  // Orders again gets pk_Orders, which OLD_ORDERS already holds, so the server refuses with
  // ORA-02264.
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
  // rfind(..., 0) == 0 checks for a prefix: the index name joins the index and the table name
  // (IX_QTY + "_Orders"), and both the index and its table are qualified with "HR".
  EXPECT_EQ(creator.GetIndexSql()[0].rfind("create index \"HR\".IX_QTY_Orders on \"HR\".\"Orders\" (", 0), 0u)
      << creator.GetIndexSql()[0];
  const std::string log = fake.Log();
  EXPECT_NE(log.find("where owner = :owner"), std::string::npos) << log;
  // The fake's log shows the :owner bind carrying HR, two bytes long, rather than the schema name
  // written into the SQL text.
  EXPECT_NE(log.find(":owner dty=1 ind=0 len=2 val=HR"), std::string::npos) << log;
  // without a schema: the session's current schema, names unqualified
  TTableInfo plain = Table("Lines", {{"ID", "number"}, {"QTY", "number"}}, "ID");
  plain.IndexTypes.SetValue("IX_QTY", "NON_UNIQUE");
  plain.IndexFields.SetValue("IX_QTY", "QTY");
  creator.SetTableInfo(&plain);
  ASSERT_TRUE(creator.CreateTable()) << creator.GetLastError();
  ASSERT_EQ(creator.GetIndexSql().size(), 1u);
  EXPECT_EQ(creator.GetIndexSql()[0].rfind("create index IX_QTY_Lines on \"Lines\" (", 0), 0u) << creator.GetIndexSql()[0];
  // Without SchemaName the lookup uses the session's CURRENT_SCHEMA and binds nothing.
  EXPECT_NE(fake.Log().find("from all_indexes where owner = SYS_CONTEXT('USERENV','CURRENT_SCHEMA')"), std::string::npos);
}

// A 40-byte name fails on the fake's default limit. With no compatible level scripted the creator
// assumes 30, and its Clean functions shorten the table name and the 41-byte field name so that
// the create succeeds; once 19.0.0 is reported and the fake allows 128 bytes, the same name passes
// unchanged.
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
  // The fake's own refusal limit is raised to match what the scripted compatible level 19.0.0
  // implies.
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
