/*
 * Tests creating a table from a grid of column and index rows. TTableCreateHelper converts field
 * kinds to a destination's types, and TCreateTableModel fills, validates and edits the rows and
 * runs its statements through a table creator. TCreateTableCommand, TDestTableCreator,
 * TNewTableCreator and TCreateDestTableCommand drive that model from table info, field lists, a
 * source table or query, or an empty dialog. Statements go to a RecordingExecutor, or to a real
 * SQLite database when the result must be read back. The callback given to SetShowDialog receives
 * the model, and its result decides whether creation goes on.
 */
#include "schema/CreateTableCommand.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/sqlite/SqliteKind.h"

#include <gtest/gtest.h>

#include "SchemaTestUtil.h"
#include "kinds/oracle/OracleTableCreator.h"
#include "kinds/sqlite/SqliteTableCreator.h"
#include "schema/Messages.h"
#include "support/TestSupport.h"
#include "access/UniConnection.h"

namespace qm {
namespace {

// A server database's dictionary without a server.
class ServerDictionary : public TDBDictionary {
 public:
  QM_CLASS_NAME(ServerDictionary)
  ServerDictionary() {
    conn_.SetKind(OracleKind());
    SetConnection(&conn_);
  }
  // Two fixed schemas with HR as current let tests see schema matching and the default schema
  // without a server.
  std::vector<std::string> GetSchemas() override { return {"HR", "SCOTT"}; }
  std::string GetCurrentSchema() override { return "HR"; }

 private:
  TUniConnection conn_;
};

// A source whose table name, dictionary and structure each test sets directly; isTable chooses
// between a table source and a query source.
class FakeSource : public TDestTableSource {
 public:
  bool IsTableSource() const override { return isTable; }
  std::string GetDBType() const override { return "Sqlite"; }
  std::string GetSchemaName() const override { return ""; }
  std::string GetTableName() const override { return table; }
  TDBDictionary* GetDictionary() const override { return dictionary; }
  TTableStruct& PrepareTableStruct() override { return structure; }

  bool isTable = true;
  std::string table;
  TDBDictionary* dictionary = nullptr;
  TTableStruct structure;
};

class CreateTableCommandTest : public ::testing::Test {
 protected:
};

TEST_F(CreateTableCommandTest, HelperConvertsFieldKinds) {
  TNameValueList kinds;
  kinds.Add("NAME", "ftString");
  kinds.Add("PRICE", "ftFloat");
  kinds.Add("BODY", "ftWideMemo");
  TTableCreateHelper helper;
  test::LogCapture log;
  helper.ConvertFieldKinds(kinds, OracleKind());
  // Each kind maps to an Oracle type: ftString to varchar2(255), ftFloat to number and ftWideMemo
  // to clob, each line ending in CRLF.
  EXPECT_EQ(helper.ConvertedFields.Text(), "NAME=varchar2(255)\r\nPRICE=number\r\nBODY=clob\r\n");
  EXPECT_TRUE(log.Has("[debug]\tSource DB Type: Query"));
  EXPECT_TRUE(log.Has("[debug]\tDest DB Type: Oracle"));
  // A configured default field type replaces the string mapping, so NAME becomes nvarchar2(100).
  const auto oracle = NewOracleKind(test::ConfigWithDefaultFieldType("nvarchar2(100)"));
  helper.ConvertFieldKinds(kinds, *oracle);
  EXPECT_EQ(helper.ConvertedFields.Value("NAME"), "nvarchar2(100)");
}

TEST_F(CreateTableCommandTest, ModelFillsFromFieldList) {
  TOracleTableCreator creator;
  TCreateTableModel model;
  model.SetTableCreator(&creator);
  TNameValueList fields;
  fields.Add("id", "number");
  fields.Add("ID", "");
  fields.Add("my col#", "date");
  model.SetFieldList(&fields);
  // Names are upper-cased, a blank becomes an underscore and # is dropped, and a name repeated
  // after case folding gets _001. An empty type takes nvarchar2(255).
  model.FillFromFieldList();
  ASSERT_EQ(model.Columns.size(), 3u);
  EXPECT_EQ(model.Columns[0].FieldName, "ID");
  EXPECT_EQ(model.Columns[1].FieldName, "ID_001");
  EXPECT_EQ(model.Columns[1].DataType, "nvarchar2(255)");
  EXPECT_EQ(model.Columns[2].FieldName, "MY_COL");
  // MakeUniqueName adds _001 or raises an existing numeric suffix, and cuts the stem to fit the
  // length: 30 A's give 26 A's plus _001, again 30 characters.
  EXPECT_EQ(TCreateTableModel::MakeUniqueName("NAME", 30), "NAME_001");
  EXPECT_EQ(TCreateTableModel::MakeUniqueName(std::string(26, 'A') + "_001", 30), std::string(26, 'A') + "_002");
  EXPECT_EQ(TCreateTableModel::MakeUniqueName(std::string(30, 'A'), 30), std::string(26, 'A') + "_001");
}

// Index rows name the columns as the column rows were renamed.
TEST_F(CreateTableCommandTest, ModelIndexColumnsFollowRenamedColumns) {
  TOracleTableCreator creator;
  TCreateTableModel model;
  model.SetTableCreator(&creator);
  TTableInfo info;
  info.TableName = "order details";
  // Both "order id" and "Order-Id" turn into ORDER_ID, so the second becomes ORDER_ID_001.
  for (const char* c : {"order id", "Order-Id", "note"}) {
    info.FieldNames.push_back(c);
    info.FieldTypes.SetValue(c, "number");
  }
  info.PrimaryKeys.SetValue("order id", "1");
  // PrimaryKeys holds 1 and NotNulls -1, and both read as set.
  info.NotNulls.SetValue("order id", "-1");
  info.DefaultValues.SetValue("note", "0");
  info.IndexTypes.SetValue("ix_two", "UNIQUE");
  info.IndexFields.SetValue("ix_two", "Order-Id,note");
  model.FillFromTableInfo(info);
  EXPECT_EQ(model.TableName, "ORDER_DETAILS");
  ASSERT_EQ(model.Columns.size(), 3u);
  EXPECT_EQ(model.Columns[0].FieldName, "ORDER_ID");
  EXPECT_EQ(model.Columns[1].FieldName, "ORDER_ID_001");
  EXPECT_TRUE(model.Columns[0].PrimaryKey);
  EXPECT_TRUE(model.Columns[0].NotNull);
  EXPECT_EQ(model.Columns[2].DefaultValue, "0");
  ASSERT_EQ(model.Indexes.size(), 1u);
  // Index columns follow the same renaming, so Order-Id becomes ORDER_ID_001 and not ORDER_ID.
  EXPECT_EQ(model.Indexes[0].Columns, "ORDER_ID_001,NOTE");
  EXPECT_EQ(model.Indexes[0].IndexType, "UNIQUE");

  // and the statement built from the grids names existing columns
  test::RecordingExecutor exec;
  creator.SetExecutor(&exec);
  ASSERT_TRUE(model.Ok()) << model.Message;
  // Ok runs the create table statement first and the index statement second.
  ASSERT_EQ(exec.Statements.size(), 2u);
  // The index name keeps its own letter case and gains an underscore and the table name.
  EXPECT_EQ(exec.Statements[1],
            "create unique index ix_two_ORDER_DETAILS on \"ORDER_DETAILS\" (\"ORDER_ID_001\",\"NOTE\")");
  EXPECT_EQ(model.Message, "Table created.");
  EXPECT_FALSE(model.MessageIsError);
  EXPECT_TRUE(model.Created);
}

TEST_F(CreateTableCommandTest, ValidateInputMessagesInOrder) {
  TOracleTableCreator creator;
  TCreateTableModel m;
  m.SetTableCreator(&creator);
  // Each step leaves exactly one fault, so the messages show the order of the checks: table name,
  // any columns, each row's name and then type, the primary key type, duplicate columns, then
  // index rows.
  auto expectMessage = [&m](const std::string& text, TFocusPlace place) {
    EXPECT_FALSE(m.ValidateInput());
    EXPECT_EQ(m.Message, text);
    EXPECT_EQ(m.Focus, place);
  };
  expectMessage("Please input Table Name", TFocusPlace::TableName);
  m.TableName = "A B";
  expectMessage("Table Name can not contain char \"    \".", TFocusPlace::TableName);
  m.TableName = "T";
  expectMessage("No Field, Please add", TFocusPlace::Columns);
  m.Columns.resize(2);
  m.Columns[0] = {"ID", "number", "", true, true, false};
  expectMessage("Please input Field Name, Row: 2", TFocusPlace::ColumnName);
  m.Columns[1].FieldName = "A.B";
  expectMessage("Field Name can not contain char \" .  \". Row: 2", TFocusPlace::ColumnName);
  m.Columns[1].FieldName = "DOC";
  expectMessage("Please select Data Type, Row: 2", TFocusPlace::ColumnType);
  m.Columns[1].DataType = "clob";
  m.Columns[1].PrimaryKey = true;
  // A clob primary key is refused, and the tick is cleared from the row.
  expectMessage("can not set primary key to data type clob", TFocusPlace::ColumnPK);
  EXPECT_FALSE(m.Columns[1].PrimaryKey);  // unticked
  m.Columns.push_back({"ID", "number", "", false, false, false});
  expectMessage("Duplicate column name \"ID\" at row 1 and row 3", TFocusPlace::ColumnName);
  m.Columns[2].FieldName = "id";  // letter case makes no other name
  expectMessage("Duplicate column name \"id\" at row 1 and row 3", TFocusPlace::ColumnName);
  m.Columns[2].FieldName = "ID3";
  m.Indexes.resize(2);
  expectMessage("Please input Index Name, Row: 1", TFocusPlace::IndexName);
  m.Indexes[0] = {"IX1", "DOC", "NON_UNIQUE"};
  // 31 characters is one more than the 30-character index name limit.
  m.Indexes[1] = {std::string(31, 'I'), "", "UNIQUE"};
  expectMessage("Index Name length can not > 30. Row: 2", TFocusPlace::IndexName);
  m.Indexes[1].IndexName = "IX1";
  expectMessage("Please input Columns, Row: 2", TFocusPlace::IndexColumns);
  m.Indexes[1].Columns = "ID";
  expectMessage("Duplicate index name \"IX1\" at row 1 and row 2", TFocusPlace::IndexName);
  m.Indexes[1].IndexName = "IX2";
  EXPECT_TRUE(m.ValidateInput());

  TTableInfo info;
  // BuildTableInfo trims blanks from names and defaults, and it writes -1 for a set primary key
  // and 0 for an unset not null.
  m.Columns[1].DefaultValue = "  x ";
  m.Columns[2].FieldName = " ID2 ";
  m.BuildTableInfo(info);
  EXPECT_EQ(info.FieldNames, (std::vector<std::string>{"ID", "DOC", "ID2"}));
  EXPECT_EQ(info.PrimaryKeys.Value("ID"), "-1");
  EXPECT_EQ(info.NotNulls.Value("DOC"), "0");
  EXPECT_EQ(info.DefaultValues.Value("DOC"), "x");
  EXPECT_EQ(info.IndexTypes.Value("IX2"), "UNIQUE");
  EXPECT_EQ(info.IndexFields.Value("IX1"), "DOC");
}

TEST_F(CreateTableCommandTest, ModelEditingAndFailure) {
  TSqliteTableCreator creator;
  TCreateTableModel m;
  m.SetTableCreator(&creator);
  EXPECT_TRUE(m.SupportsAutoIncrement());
  // Deleting with no row selected (-1), or from an empty index list, returns a prompt and removes
  // nothing.
  EXPECT_EQ(m.DeleteColumn(-1), "Please select the COLUMN you want to delete.");
  EXPECT_EQ(m.DeleteIndex(0), "Please select the INDEX you want to delete.");
  m.InsertColumn(-1);
  m.Columns[0] = {"ID", "INTEGER", "", true, true, true};
  // Clearing not null also clears primary key and auto increment on that row.
  m.SetNotNull(0, false);
  EXPECT_FALSE(m.Columns[0].PrimaryKey);
  EXPECT_FALSE(m.Columns[0].AutoIncrement);
  m.TableName = "T";
  test::RecordingExecutor exec;
  // A statement matching create table fails, so Ok reports an error and Created stays false, while
  // Sql still holds the statement.
  exec.FailOn = {"create table"};
  creator.SetExecutor(&exec);
  EXPECT_FALSE(m.Ok());
  EXPECT_EQ(m.Message, "Table create failed.");
  EXPECT_TRUE(m.MessageIsError);
  EXPECT_FALSE(m.Created);
  // SQLite names are quoted in brackets and lines end in CRLF; no key clause appears, since the
  // key was cleared.
  EXPECT_EQ(m.Sql, "create table [T] (\r\n[ID] INTEGER\r\n)\r\n");
  m.SetViewOnly();
  // In view-only mode Ok succeeds even though the executor still fails.
  EXPECT_TRUE(m.Ok());
}

TEST_F(CreateTableCommandTest, SchemasAreListedBeforeTheDescriptionsIsSelected) {
  ServerDictionary dictionary;
  TOracleTableCreator creator;
  TCreateTableCommand command;
  command.SetDictionary(&dictionary);
  command.SetTableCreator(&creator);
  TTableCreateHelper helper;
  command.SetCreateHelper(&helper);
  bool shown = false;
  command.SetShowDialog([&shown](TCreateTableModel& m) {
    shown = true;
    return false;
  });
  TTableInfo info;
  info.SchemaName = "scott";
  info.TableName = "t";
  info.FieldNames = {"A"};
  // The dialog callback returns false, so ShowForTableInfo returns false, but only after the model
  // is filled: schemas shown, scott matched to SCOTT, and the table name upper-cased.
  EXPECT_FALSE(command.ShowForTableInfo(info));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(command.Dialog().SchemasVisible());
  EXPECT_EQ(command.Dialog().Schema, "SCOTT");
  EXPECT_EQ(command.GetTableName(), "T");

  // names only: Field_<i> for blanks, _2 for repeats, the default type
  helper.FieldNames = {"", "A", "A"};
  helper.TableName = "new";
  command.ShowForFieldList();
  EXPECT_EQ(command.FieldList().Text(),
            "Field_0=nvarchar2(255)\r\nA=nvarchar2(255)\r\nA_2=nvarchar2(255)\r\n");
  EXPECT_EQ(command.Dialog().Schema, "HR");  // the dictionary's current schema
}

TEST_F(CreateTableCommandTest, DestTableCreatorForTableAndQuerySources) {
  test::TempDir dir;
  const std::string path = dir.File("s.db");
  {
    test::SqliteDb db(path);
    db.Exec("CREATE TABLE src (id INTEGER PRIMARY KEY, name VARCHAR(20) DEFAULT 'x')");
  }
  TUniConnection conn;
  conn.SetKind(SqliteKind());
  conn.Database = path;
  conn.Connect();
  auto sourceDictionary = NewDBDictionaryFor(&conn);
  ServerDictionary target;
  test::RecordingExecutor exec;

  FakeSource source;
  source.table = "src";
  source.dictionary = sourceDictionary.get();
  TDestTableCreator creator(OracleKind(), &target, &exec);
  creator.SetSourceOptions(&source);
  creator.SetTargetSchema("SCOTT");
  creator.SetTargetTableName("DEST");
  ASSERT_TRUE(creator.Execute());
  EXPECT_EQ(creator.GetTableName(), "DEST");
  ASSERT_EQ(exec.Statements.size(), 1u);
  // INTEGER PRIMARY KEY becomes number(19) not null with a named primary key constraint,
  // VARCHAR(20) becomes varchar2(20 char) keeping its default, and the target schema qualifies the
  // table.
  EXPECT_EQ(exec.Statements[0],
            "create table \"SCOTT\".\"DEST\" (\r\n\"ID\" number(19) not null ,\r\n\"NAME\" varchar2(20 char) DEFAULT 'x' ,\r\n"
            "CONSTRAINT pk_DEST PRIMARY KEY(\"ID\")\r\n)");

  FakeSource query;
  query.isTable = false;
  // A query source has no dictionary, so its types come from the field kinds of the prepared
  // structure.
  query.structure.SetSelectedFields({"S", "F"});
  query.structure.SetFieldKind("S", TFieldType::ftString);
  query.structure.SetFieldKind("F", TFieldType::ftFloat);
  TDestTableCreator fromQuery(OracleKind(), &target, &exec);
  fromQuery.SetSourceOptions(&query);
  fromQuery.SetTargetTableName("Q");
  std::vector<TColumnRow> rows;
  fromQuery.SetShowDialog([&rows](TCreateTableModel& m) {
    rows = m.Columns;
    return false;
  });
  // Returning false from the dialog stops creation, so Execute returns false while the captured
  // rows already hold the converted types.
  EXPECT_FALSE(fromQuery.Execute());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].DataType, "varchar2(255)");
  EXPECT_EQ(rows[1].DataType, "number");
}

TEST_F(CreateTableCommandTest, NewTableAndFieldListCommands) {
  test::SqliteDb db;
  test::SqliteExecutor exec(db);
  TNewTableCreator creator(SqliteKind(), nullptr, &exec);
  // The dialog starts with no columns. The callback fills one row and calls Ok itself, and Execute
  // passes that result on.
  creator.SetShowDialog([](TCreateTableModel& m) {
    EXPECT_TRUE(m.Columns.empty());
    m.TableName = "fresh";
    m.InsertColumn(-1);
    m.Columns[0] = {"id", "INTEGER", "", true, true, true};
    return m.Ok();
  });
  ASSERT_TRUE(creator.Execute());
  EXPECT_EQ(creator.GetTableName(), "fresh");
  EXPECT_EQ(db.Query("SELECT name FROM pragma_table_info('fresh')").size(), 1u);

  TCreateDestTableCommand command(&exec, SqliteKind(), nullptr);
  TNameValueList fields;
  fields.Add("a b", "TEXT");
  fields.Add("c", "");
  // The dot in my.table and the blank in a b both become underscores, and the empty type becomes
  // NVARCHAR(255) for SQLite.
  EXPECT_EQ(command.CreateFromFieldList("", "my.table", fields), "my_table");
  auto columns = db.Query("SELECT name, type FROM pragma_table_info('my_table')");
  EXPECT_EQ(columns, (std::vector<std::vector<std::string>>{{"a_b", "TEXT"}, {"c", "NVARCHAR(255)"}}));
  // A second create under the same name throws, since the table now exists.
  EXPECT_THROW(command.CreateFromFieldList("", "my.table", fields), Exception);  // exists already
}

}  // namespace
}  // namespace qm
