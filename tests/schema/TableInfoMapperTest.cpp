/*
 * Tests of TTableInfoMapper, which gets a source table description from a describe callback and
 * turns it into a TTableInfo for a destination kind. In doing so it maps the types, sizes text
 * from measured lengths, simplifies defaults and converts them first for the source kind and then
 * for the destination kind, and drops or rejects indexes over LOB columns. The static helpers
 * TidyLength, SimplifyDefaultValue and DequoteText are also checked on their own. Log output is
 * captured to check the debug and warning lines.
 */
#include "schema/TableInfoMapper.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/sqlite/SqliteKind.h"

#include <gtest/gtest.h>

#include "SchemaTestUtil.h"
#include "schema/Messages.h"
#include "schema/SchemaUtil.h"

namespace qm {
namespace {

// Builds table src with the given columns, each nullable and unindexed. Callers then add keys,
// defaults and indexes.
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

// Text without a declared length is sized from the data; a LOB only when a
// value does not fit VARCHAR2; keys and indexes never go over a LOB.
TEST(TableInfoMapper, OracleTextIsSizedFromTheData) {
  auto describe = [](const std::string&, const std::string&) {
    auto info = Describe({{"code", "text"},
                          {"region", "text"},
                          {"name", "ntext"},
                          {"body", "text"},
                          {"empty", "text"},
                          {"unknown", "text"},
                          {"pic", "blob"},
                          {"k2", "integer"}});
    info->PrimaryKeys.SetValue("code", "1");
    info->PrimaryKeys.SetValue("region", "2");
    info->IndexTypes.SetValue("ux_name", "UNIQUE");
    info->IndexFields.SetValue("ux_name", "name");
    info->IndexTypes.SetValue("ix_pic", "NON_UNIQUE");
    info->IndexFields.SetValue("ix_pic", "k2,pic");
    return info;
  };
  TTableInfoMapper mapper(describe);
  std::vector<std::string> asked;
  long long bodyBytes = 9000;
  // The source must return one TTextLength for each asked column, in the same order. The values
  // are characters, then bytes, then a flag for a measured length. An empty TTextLength stands for
  // a length that could not be found.
  mapper.SetTextLengthSource([&](const std::string&, const std::string& table,
                                 const std::vector<std::string>& columns) {
    EXPECT_EQ(table, "src");
    asked = columns;
    std::vector<TTextLength> out;
    for (const auto& c : columns) {
      if (c == "code") out.push_back({7, 7, true});
      else if (c == "region") out.push_back({12, 36, true});  // three bytes a character
      else if (c == "name") out.push_back({150, 300, true});
      else if (c == "body") out.push_back({bodyBytes, bodyBytes, true});
      else if (c == "empty") out.push_back({-1, -1, true});  // no value
      else out.push_back({});                                // unknown
    }
    return out;
  });
  test::LogCapture log;
  auto info = mapper.Map("Sqlite", "", "src", OracleKind(), "", "DST");
  // Only text columns without a declared length are measured; pic and k2 are never asked.
  EXPECT_EQ(asked, (std::vector<std::string>{"code", "region", "name", "body", "empty", "unknown"}));
  // Lengths are taken in characters and tidied up: code 7 becomes 10, region 12 becomes 20 (its 36
  // bytes do not decide), and the national name 150 becomes nvarchar2(200). body's 9000 bytes
  // exceed 4000, so it becomes a clob. A column with no values gets 255.
  EXPECT_EQ(info->FieldTypes.Value("code"), "varchar2(10 char)");
  EXPECT_EQ(info->FieldTypes.Value("region"), "varchar2(20 char)");
  EXPECT_EQ(info->FieldTypes.Value("name"), "nvarchar2(200)");
  EXPECT_EQ(info->FieldTypes.Value("body"), "clob");
  EXPECT_EQ(info->FieldTypes.Value("empty"), "varchar2(255 char)");
  EXPECT_EQ(info->FieldTypes.Value("unknown"), "clob");  // lengths the dictionary cannot tell
  // the composite text key and the unique index stay
  EXPECT_TRUE(ReadFlag(info->PrimaryKeys.Value("code")));
  EXPECT_TRUE(ReadFlag(info->PrimaryKeys.Value("region")));
  EXPECT_EQ(info->IndexFields.Value("ux_name"), "name");
  // an index with a declared LOB column is skipped with a warning naming it
  EXPECT_FALSE(info->IndexFields.Contains("ix_pic"));
  EXPECT_TRUE(log.Has(std::string("[warn]\t") + schema_msg::kLobIndexSkipped + "ix_pic (pic)"));

  // a key column whose values do not fit VARCHAR2: the table fails naming it
  bodyBytes = 4001;
  TTableInfoMapper keyed([&](const std::string& s, const std::string& t) {
    auto info = describe(s, t);
    info->IndexTypes.SetValue("ix_body", "NON_UNIQUE");
    info->IndexFields.SetValue("ix_body", "body");
    return info;
  });
  keyed.SetTextLengthSource([&](const std::string& s, const std::string& t, const std::vector<std::string>& c) {
    // Every other column is reported as one byte, so body is the only one too long.
    std::vector<TTextLength> out(c.size(), TTextLength{1, 1, true});
    for (size_t i = 0; i < c.size(); ++i)
      if (c[i] == "body") out[i] = {bodyBytes, bodyBytes, true};
    return out;
  });
  try {
    keyed.Map("Sqlite", "", "src", OracleKind(), "", "DST");
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), std::string(schema_msg::kLobKeyColumn) + "body (4001 bytes)");
  }

  // the literal map keeps the CLOBs (and drops the key over them)
  const auto literal = NewOracleKind(test::LiteralTypeMapConfig());
  // The literal map turns text into clob without looking at the data.
  auto old = mapper.Map("Sqlite", "", "src", *literal, "", "DST");
  EXPECT_EQ(old->FieldTypes.Value("code"), "clob");
}

TEST(TableInfoMapper, TidyLengths) {
  // Each row is length, limit and expected size. Lengths round up to the next step (10, 20, 50,
  // 200 and so on) and never go past the limit: 2001 with limit 4000 gives 4000, and 1999 with
  // limit 2000 gives 2000.
  const long long cases[][3] = {{1, 4000, 10}, {10, 4000, 10}, {11, 4000, 20}, {21, 4000, 50},
                                {101, 4000, 200}, {2001, 4000, 4000}, {3999, 4000, 4000}, {1999, 2000, 2000}};
  for (const auto& c : cases) EXPECT_EQ(TTableInfoMapper::TidyLength(c[0], c[1]), c[2]) << c[0];
}

TEST(TableInfoMapper, SimplifyDefaultValue) {
  // Outer quotes, doubled brackets, casts and N prefixes are removed and doubled quotes become
  // one. A sequence default gives nothing, and text that cannot be read stays as it was.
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
  // A quote at either end is removed even when its partner is missing.
  EXPECT_EQ(TTableInfoMapper::DequoteText("\"12\"", '"'), "12");
  EXPECT_EQ(TTableInfoMapper::DequoteText("\"12", '"'), "12");
  EXPECT_EQ(TTableInfoMapper::DequoteText("12\"", '"'), "12");
  EXPECT_EQ(TTableInfoMapper::DequoteText("\"\"\"\"\"\"", '"'), "");
  EXPECT_EQ(TTableInfoMapper::DequoteText("12", '"'), "12");
}

// The whole road for SQLite to Oracle on a description as the SQLite
// dictionary delivers it.
TEST(TableInfoMapper, MapsSqliteTableOntoOracle) {
  const auto literal = NewOracleKind(test::LiteralTypeMapConfig());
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
  // The arguments are source kind, source schema, source table, destination kind, destination
  // schema and destination table.
  auto info = mapper.Map("Sqlite", "", "orders", *literal, "SCOTT", "ORDERS");
  ASSERT_TRUE(info);
  EXPECT_TRUE(log.Has("[debug]\tTTableInfoMapper.Map: Sqlite .orders to Oracle SCOTT.ORDERS"));
  EXPECT_EQ(info->SchemaName, "SCOTT");
  EXPECT_EQ(info->TableName, "ORDERS");
  // The destination types come from the literal map: integer becomes number, boolean becomes
  // number(1), text becomes clob, and a numeric with empty precision becomes number.
  EXPECT_EQ(info->FieldTypes.Value("id"), "number");
  EXPECT_EQ(info->FieldTypes.Value("name"), "varchar2(50)");
  EXPECT_EQ(info->FieldTypes.Value("active"), "number(1)");
  EXPECT_EQ(info->FieldTypes.Value("note"), "clob");
  EXPECT_EQ(info->FieldTypes.Value("qty"), "number");
  EXPECT_EQ(info->FieldTypes.Name(0), "id");
  EXPECT_EQ(info->DefaultValues.Value("name"), "O'Neil");
  EXPECT_EQ(info->DefaultValues.Value("status"), "OPEN");
  EXPECT_EQ(info->DefaultValues.Value("active"), "1");  // DEFAULT 1 stays true
  // Boolean defaults become 1 or 0 in the source step; the Oracle step then removes the NULL
  // default of gone.
  EXPECT_EQ(info->DefaultValues.Value("flag"), "0");
  EXPECT_EQ(info->DefaultValues.Value("seen"), "1");
  EXPECT_EQ(info->DefaultValues.Value("qty"), "0");
  EXPECT_FALSE(info->DefaultValues.Contains("gone"));  // NULL disappears on Oracle
  // one-column index on a clob is dropped, the two-column one stays
  EXPECT_FALSE(info->IndexTypes.Contains("ix_note"));
  EXPECT_FALSE(info->IndexFields.Contains("ix_note"));
  // Key flags are rewritten: note's flag reads "false", and id's "1" becomes "-1".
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
    mapper.SetKinds("Sqlite", OracleKind());
    auto info = Describe({{"b", "boolean"}});
    info->DefaultValues.SetValue("b", c.first);
    mapper.ConvertDefaultValuesBySourceDBType(*info);
    EXPECT_EQ(info->DefaultValues.Value("b"), c.second) << c.first;
  }
  // NULL stays NULL (and the Oracle step then drops it)
  TTableInfoMapper mapper;
  mapper.SetKinds("Sqlite", OracleKind());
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
  // With the same kind on both sides, types stay as they are and 'yes' is only dequoted, not
  // converted to 1.
  auto info = mapper.Map("Sqlite", "", "t", SqliteKind(), "", "t2");
  EXPECT_EQ(info->FieldTypes.Value("b"), "boolean");
  EXPECT_EQ(info->DefaultValues.Value("b"), "yes");
  EXPECT_EQ(info->DefaultValues.Value("n"), "NULL");
  EXPECT_TRUE(info->IndexTypes.Contains("ix_c"));  // SQLite builds indexes on anything
  EXPECT_EQ(info->PrimaryKeys.Value("n"), "-1");   // RemoveLobIndexes ran
}

// A kind this program does not work with has no rules of its own: its
// defaults and types pass as described.
TEST(TableInfoMapper, UnsupportedKindsHaveNoRules) {
  TTableInfoMapper m;
  // MySQL is given as the source kind; its defaults must pass through untouched.
  m.SetKinds("MySQL", OracleKind());
  auto info = Describe({{"b", "bit"}, {"n", "int"}});
  info->DefaultValues.SetValue("b", "b'1'");
  info->DefaultValues.SetValue("n", "\"5\"");
  m.ConvertDefaultValuesBySourceDBType(*info);
  EXPECT_EQ(info->DefaultValues.Value("b"), "b'1'");
  EXPECT_EQ(info->DefaultValues.Value("n"), "\"5\"");
}

TEST(TableInfoMapper, MissingSourceDescriptionIsAnError) {
  TTableInfoMapper mapper;
  // A mapper built without a describe callback has no description to map, so Map throws.
  EXPECT_THROW(mapper.Map("Sqlite", "", "t", OracleKind(), "", "T"), Exception);
}

}  // namespace
}  // namespace qm
