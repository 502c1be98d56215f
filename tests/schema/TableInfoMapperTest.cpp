#include "schema/TableInfoMapper.h"

#include <gtest/gtest.h>

#include "SchemaTestUtil.h"

namespace qm {
namespace {

std::unique_ptr<TTableInfo> Describe(std::initializer_list<std::pair<const char*, const char*>> columns) {
  auto info = std::make_unique<TTableInfo>();
  info->TableName = "src";
  for (const auto& c : columns) {
    info->FieldNames.push_back(c.first);
    info->FieldTypes.SetValue(c.first, c.second);
    info->NotNulls.SetValue(c.first, "0");
    info->IndexTypes.SetValue(c.first, "No");
  }
  return info;
}

TEST(TableInfoMapper, SimplifyDefaultValue) {
  const std::pair<const char*, const char*> cases[] = {
      {"'abc'", "abc"},
      {"((0))", "0"},
      {"'abc'::character varying", "abc"},
      {"nextval('t_id_seq'::regclass)", ""},
      {"(getdate())", "getdate())"},
      {"N'x'", "x"},
      {"'O''Neil'", "O'Neil"},
      {"'a' || 'b'", "a"},
      {"'unterminated", "'unterminated"},
      {"CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"},
      // an upper-case N that does not start a national literal stays
      {"'OPEN'", "OPEN"},
      {"'NONE'", "NONE"},
      {"'Nancy'", "Nancy"},
      // brackets inside a quoted literal are text
      {"'Hello (world)'", "Hello (world)"},
      {"'(x)'", "(x)"},
  };
  for (const auto& c : cases) EXPECT_EQ(TTableInfoMapper::SimplifyDefaultValue(c.first), c.second) << c.first;
}

TEST(TableInfoMapper, SimplifyLogsEveryDefault) {
  test::LogCapture log;
  TTableInfoMapper::SimplifyDefaultValue("abc");
  EXPECT_TRUE(log.Has("[debug]\tTTableInfoMapper.SimplifyDefaultValue: abc => abc"));
}

TEST(TableInfoMapper, DequoteText) {
  EXPECT_EQ(TTableInfoMapper::DequoteText("\"12\"", '"'), "12");
  EXPECT_EQ(TTableInfoMapper::DequoteText("\"12", '"'), "12");
  EXPECT_EQ(TTableInfoMapper::DequoteText("12\"", '"'), "12");
  EXPECT_EQ(TTableInfoMapper::DequoteText("\"\"\"\"\"\"", '"'), "");
  EXPECT_EQ(TTableInfoMapper::DequoteText("12", '"'), "12");
}

// The whole road for SQLite to Oracle on a description as the SQLite
// dictionary delivers it.
TEST(TableInfoMapper, MapsSqliteTableOntoOracle) {
  TTableInfoMapper mapper([](const std::string& schema, const std::string& table) {
    EXPECT_EQ(schema, "");
    EXPECT_EQ(table, "orders");
    auto info = Describe({{"id", "integer"},
                          {"name", "varchar(50)"},
                          {"status", "varchar(10)"},
                          {"active", "boolean"},
                          {"flag", "boolean"},
                          {"note", "text"},
                          {"qty", "numeric(,)"},
                          {"gone", "varchar(5)"},
                          {"seen", "boolean"}});
    info->PrimaryKeys.SetValue("id", "1");
    info->AutoIncrements.SetValue("id", "-1");
    info->DefaultValues.SetValue("name", "'O''Neil'");
    info->DefaultValues.SetValue("status", "'OPEN'");
    info->DefaultValues.SetValue("active", "1");
    info->DefaultValues.SetValue("flag", "'false'");
    info->DefaultValues.SetValue("qty", "((0))");
    info->DefaultValues.SetValue("gone", "NULL");
    info->DefaultValues.SetValue("seen", "TRUE");
    info->IndexTypes.SetValue("ix_note", "NON_UNIQUE");
    info->IndexFields.SetValue("ix_note", "note");
    info->IndexTypes.SetValue("ix_two", "UNIQUE");
    info->IndexFields.SetValue("ix_two", "note,name");
    return info;
  });
  test::LogCapture log;
  auto info = mapper.Map("Sqlite", "", "orders", "Oracle", "SCOTT", "ORDERS");
  ASSERT_TRUE(info);
  EXPECT_TRUE(log.Has("[debug]\tTTableInfoMapper.Map: Sqlite .orders to Oracle SCOTT.ORDERS"));
  EXPECT_EQ(info->SchemaName, "SCOTT");
  EXPECT_EQ(info->TableName, "ORDERS");
  EXPECT_EQ(info->FieldTypes.Value("id"), "number");
  EXPECT_EQ(info->FieldTypes.Value("name"), "varchar2(50)");
  EXPECT_EQ(info->FieldTypes.Value("active"), "number(1)");
  EXPECT_EQ(info->FieldTypes.Value("note"), "clob");
  EXPECT_EQ(info->FieldTypes.Value("qty"), "number");
  EXPECT_EQ(info->FieldTypes.Name(0), "id");
  EXPECT_EQ(info->DefaultValues.Value("name"), "O'Neil");
  EXPECT_EQ(info->DefaultValues.Value("status"), "OPEN");
  EXPECT_EQ(info->DefaultValues.Value("active"), "1");  // DEFAULT 1 stays true
  EXPECT_EQ(info->DefaultValues.Value("flag"), "0");
  EXPECT_EQ(info->DefaultValues.Value("seen"), "1");
  EXPECT_EQ(info->DefaultValues.Value("qty"), "0");
  EXPECT_FALSE(info->DefaultValues.Contains("gone"));  // NULL disappears on Oracle
  // one-column index on a clob is dropped, the two-column one stays
  EXPECT_FALSE(info->IndexTypes.Contains("ix_note"));
  EXPECT_FALSE(info->IndexFields.Contains("ix_note"));
  EXPECT_EQ(info->PrimaryKeys.Value("note"), "false");
  EXPECT_EQ(info->IndexFields.Value("ix_two"), "note,name");
  EXPECT_EQ(info->PrimaryKeys.Value("id"), "-1");
  EXPECT_TRUE(log.Has("[debug]\tTTableInfoMapper.ConvertDefaultValuesBySourceDBType: 'false' => 0"));
  EXPECT_TRUE(log.Has("[debug]\tTTableInfoMapper.ConvertDefaultValuesByDestDBType: NULL => "));
}

TEST(TableInfoMapper, SqliteBooleanDefaults) {
  const std::pair<const char*, const char*> cases[] = {
      {"1", "1"}, {"0", "0"}, {"2", "1"}, {"0.0", "0"}, {"true", "1"}, {"'t'", "1"},
      {"false", "0"}, {"'no'", "0"}};
  for (const auto& c : cases) {
    TTableInfoMapper mapper;
    mapper.SetKinds("Sqlite", "Oracle");
    auto info = Describe({{"b", "boolean"}});
    info->DefaultValues.SetValue("b", c.first);
    mapper.ConvertDefaultValuesBySourceDBType(*info);
    EXPECT_EQ(info->DefaultValues.Value("b"), c.second) << c.first;
  }
  // NULL stays NULL (and the Oracle step then drops it)
  TTableInfoMapper mapper;
  mapper.SetKinds("Sqlite", "Oracle");
  auto info = Describe({{"b", "boolean"}});
  info->DefaultValues.SetValue("b", "NULL");
  mapper.ConvertDefaultValuesBySourceDBType(*info);
  EXPECT_EQ(info->DefaultValues.Value("b"), "NULL");
}

TEST(TableInfoMapper, SameKindOnlySimplifiesDefaults) {
  TTableInfoMapper mapper([](const std::string&, const std::string&) {
    auto info = Describe({{"b", "boolean"}, {"c", "text"}, {"n", "integer"}});
    info->DefaultValues.SetValue("b", "'yes'");
    info->DefaultValues.SetValue("n", "NULL");
    info->IndexTypes.SetValue("ix_c", "NON_UNIQUE");
    info->IndexFields.SetValue("ix_c", "c");
    info->AutoIncrements.SetValue("n", "-1");
    return info;
  });
  auto info = mapper.Map("Sqlite", "", "t", "Sqlite", "", "t2");
  EXPECT_EQ(info->FieldTypes.Value("b"), "boolean");
  EXPECT_EQ(info->DefaultValues.Value("b"), "yes");
  EXPECT_EQ(info->DefaultValues.Value("n"), "NULL");
  EXPECT_TRUE(info->IndexTypes.Contains("ix_c"));  // SQLite builds indexes on anything
  EXPECT_EQ(info->PrimaryKeys.Value("n"), "-1");   // RemoveLobIndexes ran
}

TEST(TableInfoMapper, OtherKindRules) {
  {
    TTableInfoMapper m;
    m.SetKinds("MySQL", "Oracle");
    auto info = Describe({{"b", "bit"}, {"n", "int"}});
    info->DefaultValues.SetValue("b", "b'1'");
    info->DefaultValues.SetValue("n", "\"5\"");
    m.ConvertDefaultValuesBySourceDBType(*info);
    EXPECT_EQ(info->DefaultValues.Value("b"), "1");
    EXPECT_EQ(info->DefaultValues.Value("n"), "5");
  }
  {
    TTableInfoMapper m;
    m.SetKinds("PostgreSQL", "Oracle");
    auto info = Describe({{"id", "integer"}});
    info->DefaultValues.SetValue("id", "nextval('x_seq')");
    m.ConvertDefaultValuesBySourceDBType(*info);
    EXPECT_FALSE(info->DefaultValues.Contains("id"));
  }
  {
    TTableInfoMapper m;
    m.SetKinds("Sqlite", "MySQL");
    auto info = Describe({{"a", "timestamp"}, {"b", "timestamp"}, {"n", "int"}, {"t", "longtext"}});
    info->DefaultValues.SetValue("a", "x");
    info->DefaultValues.SetValue("b", "y");
    info->DefaultValues.SetValue("n", "null");
    info->DefaultValues.SetValue("t", "z");
    m.ConvertDefaultValuesByDestDBType(*info);
    EXPECT_EQ(info->DefaultValues.Count(), 1);
    EXPECT_EQ(info->DefaultValues.Value("n"), "0");
  }
  {
    TTableInfoMapper m;
    m.SetKinds("Sqlite", "DB2");
    auto info = Describe({{"d", "decimal(33,2)"}, {"e", "decimal(10,2)"}, {"f", "numeric(18,0)"}});
    info->AutoIncrements.SetValue("f", "-1");
    m.AdjustDestFieldTypes(*info);
    EXPECT_EQ(info->FieldTypes.Value("d"), "double");
    EXPECT_EQ(info->FieldTypes.Value("e"), "decimal(10,2)");
    EXPECT_EQ(info->FieldTypes.Value("f"), "bigint");
  }
}

TEST(TableInfoMapper, MissingSourceDescriptionIsAnError) {
  TTableInfoMapper mapper;
  EXPECT_THROW(mapper.Map("Sqlite", "", "t", "Oracle", "", "T"), Exception);
}

}  // namespace
}  // namespace qm
