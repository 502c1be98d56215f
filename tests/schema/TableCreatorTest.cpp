/*
 * Tests of the table creators for the Oracle and SQLite kinds. Each test fills a TTableInfo,
 * passes it to a creator with SetTableInfo, calls BuildSql, and then reads the CREATE TABLE text,
 * the index statements or the prepared field names. The expected strings fix the exact layout,
 * including the CRLF breaks and the spaces left around constraints. Later tests cover name
 * cleaning and length limits, names made unique across a schema through an overridden
 * ReadExistingObjectNames, failures reported through a recording executor, and SQLite statements
 * run on a real database.
 */
#include "schema/TableCreator.h"

#include <gtest/gtest.h>

#include <set>

#include "SchemaTestUtil.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/oracle/OracleTableCreator.h"
#include "kinds/sqlite/SqliteTableCreator.h"
#include "schema/Messages.h"
#include "schema/SchemaUtil.h"

namespace qm {
namespace {

class TableCreatorTest : public ::testing::Test {
 protected:

  // Enters a column in every per-name map the creators read. Flags are stored as the strings "-1"
  // (true) and "0" (false). IndexTypes shares its keys between columns and indexes, and a column
  // is entered in it with the value No.
  static void AddColumn(TTableInfo& info, const std::string& name, const std::string& type, bool key = false,
                        const std::string& def = "", bool autoInc = false) {
    info.FieldNames.push_back(name);
    info.FieldTypes.SetValue(name, type);
    info.PrimaryKeys.SetValue(name, key ? "-1" : "0");
    info.AutoIncrements.SetValue(name, autoInc ? "-1" : "0");
    info.DefaultValues.SetValue(name, def);
    info.IndexTypes.SetValue(name, "No");
  }
  // An index is keyed by its own name in IndexTypes and IndexFields. Its columns are given as
  // comma-separated text, such as "qty,note".
  static void AddIndex(TTableInfo& info, const std::string& name, const std::string& columns, bool unique) {
    info.IndexTypes.SetValue(name, unique ? "UNIQUE" : "NON_UNIQUE");
    info.IndexFields.SetValue(name, columns);
  }
};

TEST_F(TableCreatorTest, OracleOrdersExample) {
  TTableInfo info;
  info.TableName = "Orders";
  AddColumn(info, "ID", "number", true);
  AddColumn(info, "NAME", "varchar2(50)", false, "abc");
  AddIndex(info, "IX_NAME", "NAME", true);
  TOracleTableCreator c;
  // The creator keeps this pointer: BuildSql writes NotNulls back into info, and later tests edit
  // info and rebuild without calling SetTableInfo again.
  c.SetTableInfo(&info);
  c.BuildSql();
  // In the Oracle layout, names are double-quoted and varchar2 lengths are measured in characters
  // ("50 char"). The key becomes a named CONSTRAINT pk_<table> after the columns, and lines are
  // joined by CRLF.
  EXPECT_EQ(c.GetCreateTableSql(),
            "create table \"Orders\" (\r\n"
            "\"ID\" number not null ,\r\n"
            "\"NAME\" varchar2(50 char) DEFAULT 'abc' ,\r\n"
            "CONSTRAINT pk_Orders PRIMARY KEY(\"ID\")\r\n"
            ")");
  ASSERT_EQ(c.GetIndexSql().size(), 1u);
  // The index name is the given name, then "_", then the table name.
  EXPECT_EQ(c.GetIndexSql()[0], "create unique index IX_NAME_Orders on \"Orders\" (\"NAME\")");
  // GetSql joins the table statement and each index statement, each followed by CRLF.
  EXPECT_EQ(c.GetSql(), c.GetCreateTableSql() + "\r\n" + c.GetIndexSql()[0] + "\r\n");
  // A unique index leaves its column nullable (many NULLs are allowed in
  // a unique column); only the key becomes NOT NULL.
  EXPECT_NE(info.NotNulls.Value("NAME"), "-1");
  // The key column is marked "-1" in NotNulls by BuildSql itself.
  EXPECT_EQ(info.NotNulls.Value("ID"), "-1");
}

TEST_F(TableCreatorTest, SqliteTextsAndKeys) {
  TTableInfo info;
  info.TableName = "t";
  AddColumn(info, "id", "integer", true, "", true);
  // An empty type is replaced by the creator's default field type, NVARCHAR(255) here.
  AddColumn(info, "name", "", false, "x");
  AddIndex(info, "ix_id", "id", true);   // on the key: no statement
  AddIndex(info, "ix_t", "name", false);  // already ends with the table name
  TSqliteTableCreator c;
  c.SetTableInfo(&info);
  c.BuildSql();
  // A single-column key with auto increment is written inline as PRIMARY KEY AUTOINCREMENT instead
  // of as a CONSTRAINT.
  EXPECT_EQ(c.GetCreateTableSql(),
            "create table [t] (\r\n"
            "[id] integer not null  PRIMARY KEY AUTOINCREMENT,\r\n"
            "[name] NVARCHAR(255) DEFAULT 'x' \r\n"
            ")");
  // ix_id covers only the key column and gives no statement. ix_t already ends in "_t", so the
  // table name is not appended a second time.
  ASSERT_EQ(c.GetIndexSql().size(), 1u);
  EXPECT_EQ(c.GetIndexSql()[0], "create index ix_t on [t] ([name])");

  TTableInfo plain;
  plain.TableName = "p";
  AddColumn(plain, "a", "TEXT");
  AddColumn(plain, "b", "TEXT");
  // The same creator is reused: SetTableInfo followed by BuildSql replaces the earlier output.
  c.SetTableInfo(&plain);
  c.BuildSql();
  // With no key and no default, a column line is only its name and type, with no trailing space.
  EXPECT_EQ(c.GetCreateTableSql(), "create table [p] (\r\n[a] TEXT,\r\n[b] TEXT\r\n)");

  TTableInfo composite;
  composite.TableName = "my-table x";
  AddColumn(composite, "a", "INTEGER", true);
  AddColumn(composite, "b", "TEXT", true);
  AddColumn(composite, "c", "TEXT");
  c.SetTableInfo(&composite);
  c.BuildSql();
  // Two key columns give a CONSTRAINT even on SQLite. In the constraint name, the space of
  // "my-table x" is dropped and the hyphen becomes "_", which gives pk_my_tablex.
  EXPECT_EQ(c.GetCreateTableSql(),
            "create table [my-table x] (\r\n[a] INTEGER not null ,\r\n[b] TEXT not null ,\r\n[c] TEXT,\r\n"
            "CONSTRAINT pk_my_tablex PRIMARY KEY([a],[b])\r\n)");
}

TEST_F(TableCreatorTest, DefaultClauses) {
  struct Case {
    const char* type;
    const char* def;
    const char* clause;
  };
  // Each row gives a type, a default and the exact clause the Oracle creator must write after the
  // type, outer spaces included. Any date default becomes sysdate and any timestamp default
  // becomes CURRENT_TIMESTAMP. On number(1), true and false words become 1 and 0. Single quotes
  // inside a literal are doubled.
  const Case oracle[] = {
      {"date", "2020-01-01", " DEFAULT sysdate "},
      {"timestamp(6)", "x", " DEFAULT CURRENT_TIMESTAMP "},
      {"number(1)", "TRUE", " DEFAULT 1 "},
      {"number(1)", "false", " DEFAULT 0 "},
      {"number(1)", "1", " DEFAULT 1 "},
      // numbers of number columns unquoted (a quoted one depends on NLS settings)
      {"number", "12", " DEFAULT 12 "},
      {"number(10,2)", "-1.5", " DEFAULT -1.5 "},
      {"number", "12abc", " DEFAULT '12abc' "},
      {"varchar2(20 char)", "12", " DEFAULT '12' "},
      {"varchar2(20 char)", "O'Neil", " DEFAULT 'O''Neil' "},
      // a number(1) default that is not a plain number is a quoted literal
      {"number(1)", "1) , x number(2", " DEFAULT '1) , x number(2' "},
      {"varchar2(20 char)", "x'); drop table t; --", " DEFAULT 'x''); drop table t; --' "},
      // a NULL default is no value, not the text NULL
      {"varchar2(20 char)", "NULL", " DEFAULT NULL "},
      {"number(1)", "null", " DEFAULT NULL "},
  };
  // A fresh info and creator for each row keep one case's state out of the next.
  for (const auto& k : oracle) {
    TTableInfo info;
    info.TableName = "T";
    AddColumn(info, "C", k.type, false, k.def);
    TOracleTableCreator c;
    c.SetTableInfo(&info);
    c.BuildSql();
    EXPECT_EQ(c.GetCreateTableSql(), std::string("create table \"T\" (\r\n\"C\" ") + k.type + k.clause + "\r\n)")
        << k.type << " " << k.def;
  }
  TTableInfo info;
  info.TableName = "t";
  AddColumn(info, "c", "TEXT", false, "O'Neil");
  TSqliteTableCreator s;
  s.SetTableInfo(&info);
  s.BuildSql();
  // SQLite doubles the single quote in the same way.
  EXPECT_EQ(s.GetCreateTableSql(), "create table [t] (\r\n[c] TEXT DEFAULT 'O''Neil' \r\n)");
  // Changing the default through the kept pointer and building again rebuilds the text.
  info.DefaultValues.SetValue("c", "NULL");
  s.BuildSql();
  EXPECT_EQ(s.GetCreateTableSql(), "create table [t] (\r\n[c] TEXT DEFAULT NULL \r\n)");
}

// The key constraint depends on whether a key clause was written, not on
// the words PRIMARY KEY appearing somewhere in the text.
TEST_F(TableCreatorTest, KeyConstraintNotSuppressedByText) {
  TTableInfo info;
  // The table name and the NOTE default both contain the words PRIMARY KEY. The constraint must
  // still appear, named pk_PRIMARYKEY with the space removed.
  info.TableName = "PRIMARY KEY";
  AddColumn(info, "ID", "number", true);
  AddColumn(info, "NOTE", "varchar2(20)", false, "primary key");
  TOracleTableCreator c;
  c.SetTableInfo(&info);
  c.BuildSql();
  EXPECT_NE(c.GetCreateTableSql().find("CONSTRAINT pk_PRIMARYKEY PRIMARY KEY(\"ID\")"), std::string::npos)
      << c.GetCreateTableSql();
}

TEST_F(TableCreatorTest, ConstraintAndIndexNamesAreSanitised) {
  TTableInfo info;
  // The dot, the slash and the parentheses each become "_", which gives order_details_a_b_ in both
  // the key and index names. The quoted table name keeps its original text.
  info.TableName = "order.details/a(b)";
  AddColumn(info, "ID", "number", true);
  AddColumn(info, "NAME", "varchar2(10)");
  AddIndex(info, "ix.name", "NAME", false);
  TOracleTableCreator c;
  c.SetTableInfo(&info);
  c.BuildSql();
  EXPECT_NE(c.GetCreateTableSql().find("CONSTRAINT pk_order_details_a_b_ PRIMARY KEY"), std::string::npos)
      << c.GetCreateTableSql();
  ASSERT_EQ(c.GetIndexSql().size(), 1u);
  EXPECT_EQ(c.GetIndexSql()[0], "create index ix_name_order_details_a_b_ on \"order.details/a(b)\" (\"NAME\")");
  // $, #, _ and the bytes above ASCII stay as they are; the hyphen and the space each become "_".
  EXPECT_EQ(TTableCreator::SanitizeObjectName("a$b#c_d-e f\xC3\xA9"), "a$b#c_d_e_f\xC3\xA9");
}

TEST_F(TableCreatorTest, LongAndDuplicateNamesFitTheMaximum) {
  // Each column name is 40 bytes plus its number, which is more than the 30-byte Oracle limit.
  const std::string long40(40, 'A');
  TTableInfo info;
  info.TableName = "T";
  for (int i = 0; i < 12; ++i) AddColumn(info, long40 + std::to_string(i), "number");
  AddIndex(info, "IX", long40 + "11", false);
  TOracleTableCreator c;
  c.SetTableInfo(&info);
  c.BuildSql();
  const auto& names = c.GetPreparedFieldNames();
  ASSERT_EQ(names.size(), 12u);
  // The first name is cut to 30 bytes. The second would be the same, so it gets "_2" and is cut to
  // 28 bytes to fit (28 + 2 = 30). Index 10 is the eleventh copy, so it needs "_11" and keeps 27
  // bytes (27 + 3 = 30).
  EXPECT_EQ(names[0], std::string(30, 'A'));
  EXPECT_EQ(names[1], std::string(28, 'A') + "_2");
  EXPECT_EQ(names[10], std::string(27, 'A') + "_11");
  std::set<std::string> seen;
  for (const auto& n : names) {
    EXPECT_LE(n.size(), 30u) << n;
    EXPECT_TRUE(seen.insert(n).second) << n;
  }
  // the index names the column as the table has it
  ASSERT_EQ(c.GetIndexSql().size(), 1u);
  // The index follows the column's renamed form, names[11], and not the source name.
  EXPECT_EQ(c.GetIndexSql()[0], "create index IX_T on \"T\" (\"" + names[11] + "\")");
}

TEST_F(TableCreatorTest, DuplicateIndexNamesGetANumber) {
  TTableInfo info;
  info.TableName = "T";
  AddColumn(info, "A", "number");
  AddColumn(info, "B", "number");
  AddIndex(info, "IX_SAME_T", "A", false);
  AddIndex(info, "IX.SAME_T", "B", false);  // the same once "." becomes "_"
  TOracleTableCreator c;
  c.SetTableInfo(&info);
  c.BuildSql();
  ASSERT_EQ(c.GetIndexSql().size(), 2u);
  // The second index name becomes IX_SAME_T_2. No "_T" suffix is added, because the name already
  // ends with the table name.
  EXPECT_EQ(c.GetIndexSql()[1], "create index IX_SAME_T_2 on \"T\" (\"B\")");
}

// Oracle index and constraint names are unique per schema, not per table.
TEST_F(TableCreatorTest, OracleObjectNamesAreUniqueInTheSchema) {
  // The override supplies the names the HR schema already holds; any other schema holds none.
  struct Existing : TOracleTableCreator {
    std::vector<std::string> ReadExistingObjectNames(const std::string& schema) override {
      return schema == "HR" ? std::vector<std::string>{"PK_EMP", "IX_A_EMP"} : std::vector<std::string>{};
    }
  };
  Existing c;
  // One creator builds every table, so names it produced earlier count as taken.
  auto build = [&](TTableInfo& info) {
    c.SetTableInfo(&info);
    c.BuildSql();
    return c.GetSql();
  };
  TTableInfo spaced, joined;
  spaced.TableName = "Order Details";
  joined.TableName = "OrderDetails";
  for (TTableInfo* t : {&spaced, &joined}) AddColumn(*t, "ID", "number", true);
  // "Order Details" and "OrderDetails" both clean to OrderDetails, so the second table built gets
  // pk_OrderDetails_2.
  EXPECT_NE(build(spaced).find("CONSTRAINT pk_OrderDetails PRIMARY KEY"), std::string::npos);
  EXPECT_NE(build(joined).find("CONSTRAINT pk_OrderDetails_2 PRIMARY KEY"), std::string::npos);
  // building a table again keeps the names it had
  EXPECT_NE(build(joined).find("CONSTRAINT pk_OrderDetails_2 PRIMARY KEY"), std::string::npos);

  // two long table names with the same 30-byte prefix
  const std::string prefix = "QUARTERLY_REVENUE_BY_REGION_AND";
  TTableInfo first, second;
  first.TableName = prefix + "_PRODUCT";
  second.TableName = prefix + "_CHANNEL";
  for (TTableInfo* t : {&first, &second}) {
    AddColumn(*t, "A", "number");
    AddIndex(*t, "IX", "A", false);
  }
  build(first);
  const std::string a = c.GetIndexSql().at(0);
  build(second);
  const std::string b = c.GetIndexSql().at(0);
  // IX_ plus the table name is cut to 30 bytes: IX_QUARTERLY_REVENUE_BY_REGION is exactly 30. The
  // second table would produce the same name, so it is cut to 28 bytes and gets "_2".
  EXPECT_EQ(a, "create index IX_QUARTERLY_REVENUE_BY_REGION on \"" + first.TableName + "\" (\"A\")");
  EXPECT_EQ(b, "create index IX_QUARTERLY_REVENUE_BY_REGI_2 on \"" + second.TableName + "\" (\"A\")");

  // names the target schema holds already; names starting with "_" or a digit
  TTableInfo emp;
  emp.SchemaName = "HR";
  emp.TableName = "EMP";
  AddColumn(emp, "ID", "number", true);
  AddColumn(emp, "A", "number");
  AddColumn(emp, "B", "number");
  AddColumn(emp, "C", "number");
  AddIndex(emp, "IX_A", "A", false);
  AddIndex(emp, "_b", "B", false);
  AddIndex(emp, "1c", "C", false);
  build(emp);
  // HR already holds PK_EMP, and the comparison ignores case, so pk_EMP becomes pk_EMP_2.
  EXPECT_NE(c.GetCreateTableSql().find("CONSTRAINT pk_EMP_2 PRIMARY KEY"), std::string::npos);
  ASSERT_EQ(c.GetIndexSql().size(), 3u);
  // IX_A_EMP is taken in HR, so it gets "_2". Once a schema is set, the index and the table are
  // both written schema-qualified.
  EXPECT_EQ(c.GetIndexSql()[0], "create index \"HR\".IX_A_EMP_2 on \"HR\".\"EMP\" (\"A\")");
  // Index names starting with "_" or a digit get an IX_ prefix before the table suffix is added.
  EXPECT_EQ(c.GetIndexSql()[1], "create index \"HR\".IX_b_EMP on \"HR\".\"EMP\" (\"B\")");
  EXPECT_EQ(c.GetIndexSql()[2], "create index \"HR\".IX_1c_EMP on \"HR\".\"EMP\" (\"C\")");
}

// Source NOT NULL columns stay NOT NULL besides key and unique columns.
TEST_F(TableCreatorTest, SourceNotNullColumnsStayNotNull) {
  TTableInfo info;
  info.TableName = "T";
  AddColumn(info, "A", "number");
  AddColumn(info, "B", "number");
  // Only the "-1" flag carries NOT NULL through; "0" leaves the column nullable.
  info.NotNulls.SetValue("A", "-1");
  info.NotNulls.SetValue("B", "0");
  TOracleTableCreator c;
  c.SetTableInfo(&info);
  c.BuildSql();
  EXPECT_EQ(c.GetCreateTableSql(), "create table \"T\" (\r\n\"A\" number not null ,\r\n\"B\" number\r\n)");
}

// 128-byte identifiers from compatible 12.2 on, 30 before or when unknown.
TEST_F(TableCreatorTest, OracleIdentifierLimitFollowsTheServer) {
  EXPECT_EQ(OracleIdentifierLimit("12.2.0"), 128);
  EXPECT_EQ(OracleIdentifierLimit("19.0.0"), 128);
  EXPECT_EQ(OracleIdentifierLimit("12.1.0.2"), 30);
  EXPECT_EQ(OracleIdentifierLimit("11.2.0.4.0"), 30);
  EXPECT_EQ(OracleIdentifierLimit(""), 30);
  const std::string longName(40, 'N');
  TOracleTableCreator c;
  // The default limit is 30. After SetMaxIdentifierLength(128), the 40-byte name passes untouched.
  EXPECT_EQ(c.CleanFieldName(longName).size(), 30u);
  c.SetMaxIdentifierLength(128);
  EXPECT_EQ(c.CleanFieldName(longName), longName);
}

TEST_F(TableCreatorTest, Utf8NamesAreNeverSplit) {
  // 11 three-byte characters: 33 bytes, cut to 30 bytes = 10 characters.
  std::string name;
  for (int i = 0; i < 11; ++i) name += "\xE8\xA1\xA8";
  TOracleTableCreator c;
  // 30 bytes is exactly ten whole three-byte characters.
  EXPECT_EQ(c.CleanFieldName(name).size(), 30u);
  std::string twoByte;  // 16 two-byte characters: 32 bytes -> 15 characters
  for (int i = 0; i < 16; ++i) twoByte += "\xC3\xA9";
  // Fifteen two-byte characters fill the 30 bytes without splitting one.
  EXPECT_EQ(c.CleanTableName(twoByte).size(), 30u);
  // A cut at 2 bytes would split the two-byte character, so only "a" remains.
  EXPECT_EQ(Utf8Cut("a\xC3\xA9", 2), "a");
  // Dropping from the end removes the whole three-byte character, not just its last byte.
  EXPECT_EQ(Utf8DropLast("ab\xE8\xA1\xA8", 1), "ab");

  TTableInfo info;
  info.TableName = "T";
  AddColumn(info, name, "number");
  AddColumn(info, name + "x", "number");
  c.SetTableInfo(&info);
  c.BuildSql();
  const auto& names = c.GetPreparedFieldNames();
  // Leaving room for "_2" gives 28 bytes, which is rounded down to 27 so that no character is
  // split.
  EXPECT_EQ(names[1], names[0].substr(0, 27) + "_2");  // 9 characters + "_2"
}

TEST_F(TableCreatorTest, CleanAndCheckNames) {
  TOracleTableCreator o;
  // Oracle field cleaning trims the outer spaces and upper-cases the name; the characters between
  // the letters come out as underscores.
  EXPECT_EQ(o.CleanFieldName(" my col#\xEF\xBC\x88x\xEF\xBC\x89 "), "MY_COL_X_");
  EXPECT_EQ(o.CleanTableName("[a.b]<br/>c"), "A_B<BR_>C");  // "/" goes before "<br/>" has its turn
  // The limit check reports a name over 30 bytes and accepts exactly 30.
  EXPECT_EQ(o.CheckTableName(std::string(31, 'a')), "Table Name length can not > 30.");
  EXPECT_EQ(o.CheckTableName(std::string(30, 'a')), "");
  // The message lists every character that is not allowed, each within the quoted part.
  EXPECT_EQ(o.CheckTableName("a b$"), "Table Name can not contain char \" $    \".");
  EXPECT_EQ(o.CheckFieldName("a-b"), "Field Name can not contain char \" -  \".");
  EXPECT_EQ(o.CheckIndexName(std::string(31, 'i')), "Index Name length can not > 30.");
  EXPECT_EQ(o.CheckFieldName("\"q\"\xEF\xBC\x88"), "");  // quotes and full-width parentheses are not reported
  TSqliteTableCreator s;
  EXPECT_EQ(s.CleanFieldName("My Col"), "My_Col");
  // The SQLite creator accepts a 255-byte table name.
  EXPECT_EQ(s.CheckTableName(std::string(255, 'a')), "");
}

TEST_F(TableCreatorTest, KindAnswers) {
  TSqliteTableCreator s;
  TOracleTableCreator o;
  EXPECT_TRUE(s.SupportsAutoIncrement());
  EXPECT_FALSE(o.SupportsAutoIncrement());
  EXPECT_EQ(s.GetDefaultFieldType(), "NVARCHAR(255)");
  EXPECT_EQ(o.GetDefaultFieldType(), "nvarchar2(255)");
  // The Oracle creator offers 16 data types.
  EXPECT_EQ(o.GetDataTypes().size(), 16u);
  EXPECT_TRUE(o.IsLobType("CLOB"));
  EXPECT_TRUE(s.IsLobType("text"));
  EXPECT_FALSE(o.IsLobType("varchar2(255)"));
  // A kind built from a configuration passes its default field type on to the creators it makes.
  const auto oracle = NewOracleKind(test::ConfigWithDefaultFieldType("varchar2(100)"));
  auto configured = oracle->NewTableCreator();
  EXPECT_EQ(configured->ClassName(), "TOracleTableCreator");
  EXPECT_EQ(configured->GetDefaultFieldType(), "varchar2(100)");
  EXPECT_NE(OracleKind().NewTableCreator()->GetDefaultFieldType(), "varchar2(100)")
      << "the setting belongs to the kind made with it";
}

TEST_F(TableCreatorTest, FailuresAreReportedNotRaised) {
  TTableInfo info;
  info.TableName = "T";
  AddColumn(info, "A", "number");
  AddColumn(info, "B", "number");
  AddIndex(info, "IX1", "A", false);
  AddIndex(info, "IX2", "B", false);
  TOracleTableCreator c;
  c.SetTableInfo(&info);
  // The executor records each statement it gets and fails those containing any FailOn text. The
  // resulting message is what GetLastError later returns.
  test::RecordingExecutor exec;
  c.SetExecutor(&exec);

  exec.FailOn = {"create table"};
  test::LogCapture log;
  // CreateTable returns false, stops before running any index, and logs the error with the
  // kCreateTableFailed prefix.
  EXPECT_FALSE(c.CreateTable());
  EXPECT_EQ(exec.Statements.size(), 1u);  // no index after a failed table
  EXPECT_EQ(c.GetLastError(), "ORA-00955: name is already used by an existing object");
  EXPECT_TRUE(log.Has(std::string("[error]\t") + schema_msg::kCreateTableFailed + "ORA-00955"));

  exec.Statements.clear();
  exec.FailOn = {"IX1"};
  // A failed index does not fail CreateTable. It is collected in GetIndexErrors, and the earlier
  // table error is cleared.
  EXPECT_TRUE(c.CreateTable());
  ASSERT_EQ(exec.Statements.size(), 3u);  // the second index still runs
  EXPECT_EQ(c.GetIndexErrors().size(), 1u);
  EXPECT_EQ(c.GetLastError(), "");

  exec.Statements.clear();
  exec.FailOn.clear();
  // CreateTableOnly runs only the table statement. CreateIndexes then runs the two index
  // statements.
  EXPECT_TRUE(c.CreateTableOnly());
  EXPECT_EQ(exec.Statements.size(), 1u);
  c.CreateIndexes();
  EXPECT_EQ(exec.Statements.size(), 3u);
}

// The SQLite statements run on a real SQLite database and recreate keys,
// indexes and defaults.
TEST_F(TableCreatorTest, SqliteDdlExecutes) {
  TTableInfo info;
  info.TableName = "Order Details";
  AddColumn(info, "order id", "INTEGER", true);
  AddColumn(info, "line", "INTEGER", true);
  // A default holding a quote and brackets must come back from the database unchanged.
  AddColumn(info, "note", "TEXT", false, "O'Neil (x)");
  AddColumn(info, "qty", "NUMERIC", false, "0");
  AddIndex(info, "ix note", "note", false);
  AddIndex(info, "ux_qty", "qty,note", true);
  test::SqliteDb db;
  test::SqliteExecutor exec(db);
  TSqliteTableCreator c;
  c.SetTableInfo(&info);
  c.SetExecutor(&exec);
  ASSERT_TRUE(c.CreateTable()) << c.GetLastError();
  EXPECT_TRUE(c.GetIndexErrors().empty());
  // Only the key columns are given, so note and qty must be filled from their defaults.
  db.Exec("insert into [Order Details] ([order id],[line]) values (1,1)");
  auto rows = db.Query("select note, qty from [Order Details]");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "O'Neil (x)");
  EXPECT_EQ(rows[0][1], "0");
  // The same pair of key values a second time breaks the composite key.
  EXPECT_THROW(db.Exec("insert into [Order Details] ([order id],[line]) values (1,1)"), Exception);  // the key
  // "sql is not null" leaves out the indexes SQLite makes automatically for keys, which have no
  // SQL text.
  auto idx = db.Query("select name, sql from sqlite_master where type='index' and sql is not null order by name");
  ASSERT_EQ(idx.size(), 2u);
  // The space in "ix note" is dropped and "_OrderDetails" is added.
  EXPECT_EQ(idx[0][0], "ixnote_OrderDetails");
  EXPECT_EQ(idx[1][0], "ux_qty_OrderDetails");
  EXPECT_EQ(c.GetIndexSql()[1], "create unique index ux_qty_OrderDetails on [Order Details] ([qty],[note])");
  auto pk = db.Query("select name, pk from pragma_table_info('Order Details') where pk > 0 order by pk");
  ASSERT_EQ(pk.size(), 2u);
  EXPECT_EQ(pk[0][0], "order id");
}

}  // namespace
}  // namespace qm
