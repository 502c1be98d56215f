/*
 * Checks the column type conversion of TDBFieldTypeMap and the field-kind lookup of
 * TFieldKindTypeMap, each case a source text paired with the exact text expected back. A
 * TDBFieldTypeMap converts only once both a source and a destination kind are set.
 * SetLiteralTypes(true) selects the literal table; without it, SQLite types are mapped by affinity
 * and Oracle types are kept within the server's ranges. ConvertTypes applies the conversion to
 * each name/value pair in order and logs each converted column at info level. Kinds with no map
 * give an empty text, while an unknown kind set after a known one leaves the earlier selection in
 * place.
 */
#include "schema/FieldTypeMap.h"
#include "kinds/oracle/OracleKind.h"

#include <gtest/gtest.h>

#include "SchemaTestUtil.h"

namespace qm {
namespace {

// One row of a conversion table: the type text handed in and the text ConvertType must return for
// it; both are string literals, so the struct owns no memory.
struct TypeCase {
  const char* source;
  const char* expected;
};


// Parameterised fixture: each TypeCase of the instantiation below becomes its own run, so each
// failing row is reported on its own.
class SqliteToOracle : public ::testing::TestWithParam<TypeCase> {};

// The acceptance table of the product's direction, row by row, as the literal
// type map gives it.
TEST_P(SqliteToOracle, ConvertsType) {
  // A fresh map per row keeps any selection from carrying over between parameters. The literal
  // switch picks the literal table, under which varchar(300) becomes clob rather than varchar2(300
  // char) as in the range-kept path.
  TDBFieldTypeMap m;
  m.SetSourceDBType("Sqlite");
  m.SetDestDBType("Oracle");
  m.SetLiteralTypes(true);
  EXPECT_EQ(m.ConvertType(GetParam().source), GetParam().expected) << GetParam().source;
}

// Literal table boundaries as listed: varchar(255) gives varchar2(255) and varchar(256) gives
// clob. An upper-case name or a non-numeric length falls back to varchar2(255), as do types the
// table lacks, such as double, bigint and timestamp. numeric(0) becomes number(255), and a blank
// before the parenthesis is accepted for float and decimal.
INSTANTIATE_TEST_SUITE_P(
    AcceptanceTable, SqliteToOracle,
    ::testing::Values(TypeCase{"integer", "number"}, TypeCase{"int", "number"}, TypeCase{"tinyint", "number"},
                      TypeCase{"numeric(,)", "number"}, TypeCase{"numeric(10,2)", "number(10,2)"},
                      TypeCase{"real", "number"}, TypeCase{"varchar(100)", "varchar2(100)"},
                      TypeCase{"nvarchar(100)", "varchar2(100)"}, TypeCase{"varchar(300)", "clob"},
                      TypeCase{"nvarchar(300)", "clob"}, TypeCase{"varchar", "varchar2(255)"},
                      TypeCase{"char(10)", "char(10)"}, TypeCase{"nchar(10)", "nchar(10)"},
                      TypeCase{"text", "clob"}, TypeCase{"clob", "clob"}, TypeCase{"ntext", "nclob"},
                      TypeCase{"blob", "blob"}, TypeCase{"date", "date"}, TypeCase{"datetime", "date"},
                      TypeCase{"boolean", "number(1)"}, TypeCase{"bit", "number(1)"},
                      TypeCase{"double", "varchar2(255)"}, TypeCase{"bigint", "varchar2(255)"},
                      TypeCase{"timestamp", "varchar2(255)"},
                      // length boundaries and odd texts
                      TypeCase{"varchar(255)", "varchar2(255)"}, TypeCase{"varchar(256)", "clob"},
                      TypeCase{"VARCHAR(100)", "varchar2(255)"}, TypeCase{"varchar(abc)", "varchar2(255)"},
                      TypeCase{"numeric(0)", "number(255)"},
                      // the float and decimal keys, with and without a blank before "("
                      TypeCase{"float", "number"}, TypeCase{"decimal(10,2)", "number(10,2)"},
                      TypeCase{"decimal (10,2)", "number(10,2)"}, TypeCase{"float (53)", "number(53)"}));

// Without the literal switch, Oracle types stay within the server's ranges:
// lengths in CHAR semantics, no precision over 38, CHAR/NCHAR/RAW beyond
// their limits as the next type that holds them.
// Without the literal map an SQLite column gets its Oracle type by SQLite's
// affinity rules and its declared name; a declared number is never narrowed.
TEST(DBFieldTypeMap, SqliteAffinityGivesTheOracleType) {
  // Integer names get a width by their size (int2 and smallint give number(5), tinyint gives
  // number(3), int8 and bigint give number(19)). Floating and bare numeric names give plain
  // number, and decimal(50,2) exceeds 38 digits, so it also drops to plain number. Text-like names
  // give varchar2(n char), and an empty or ANY type gives clob.
  const TypeCase cases[] = {
      {"integer", "number(19)"},       {"bigint", "number(19)"},        {"int", "number(19)"},
      {"unsigned big int", "number(19)"}, {"int8", "number(19)"},     {"smallint", "number(5)"},
      {"int2", "number(5)"},           {"tinyint", "number(3)"},        {"mediumint", "number(7)"},
      {"real", "number"},              {"double", "number"},            {"double precision", "number"},
      {"float", "number"},             {"numeric", "number"},           {"numeric(,)", "number"},
      {"decimal", "number"},           {"decimal(10,2)", "number(10,2)"}, {"numeric(10,5)", "number(10,5)"},
      {"decimal(50,2)", "number"},     {"boolean", "number(1)"},        {"bit", "number(1)"},
      {"date", "date"},                {"datetime", "timestamp"},       {"timestamp", "timestamp"},
      {"time", "varchar2(255 char)"},  {"blob", "blob"},                {"", "clob"},
      {"money", "number"},             {"varchar(40)", "varchar2(40 char)"}, {"text", "clob"},
      {"nvarchar(20)", "varchar2(20 char)"}, {"character(20)", "varchar2(20 char)"},
      // ANY holds any value as it is (in a STRICT table it is the only way
      // to say so): text sized from the data, as a column without a type
      {"any", "clob"},                 {"ANY", "clob"},
  };
  // The literal switch is left off here, so the affinity path is the one checked; the kinds are
  // set once and the map is reused for every row.
  TDBFieldTypeMap m;
  m.SetSourceDBType("Sqlite");
  m.SetDestDBType("Oracle");
  for (const auto& c : cases) EXPECT_EQ(m.ConvertType(c.source), c.expected) << c.source;
}

TEST(DBFieldTypeMap, OracleTypesWithinServerRanges) {
  // Range boundaries: varchar stays varchar2 in CHAR semantics up to 4000 and becomes clob at
  // 4001. char above 2000 becomes varchar2, and char(5000) becomes clob. nchar up to 1000 stays
  // nchar, nchar(1001) becomes nvarchar2 and nchar(3000) becomes nclob. A precision over 38, or of
  // 0, gives plain number.
  const TypeCase cases[] = {
      {"varchar(100)", "varchar2(100 char)"}, {"varchar(300)", "varchar2(300 char)"},
      {"varchar(4000)", "varchar2(4000 char)"}, {"varchar(4001)", "clob"},
      {"numeric(10,2)", "number(10,2)"},     {"numeric(50,2)", "number"},
      {"decimal(39)", "number"},             {"numeric(0)", "number"},
      {"char(10)", "char(10 char)"},         {"char(2001)", "varchar2(2001 char)"},
      {"char(5000)", "clob"},                {"nchar(1000)", "nchar(1000)"},
      {"nchar(1001)", "nvarchar2(1001)"},    {"nchar(3000)", "nclob"},
      {"text", "clob"},                      {"blob", "blob"},
  };
  for (const auto& c : cases) {
    TDBFieldTypeMap m;
    m.SetSourceDBType("Sqlite");
    m.SetDestDBType("Oracle");
    EXPECT_EQ(m.ConvertType(c.source), c.expected) << c.source;
  }
  // OracleTypeInRange applies the same ranges to a type already written in Oracle terms: raw over
  // its limit becomes blob, BYTE semantics become CHAR, an over-long nvarchar2 becomes nclob, and
  // a type without a length passes unchanged.
  EXPECT_EQ(OracleTypeInRange("raw(3000)"), "blob");
  EXPECT_EQ(OracleTypeInRange("varchar2(20 byte)"), "varchar2(20 char)");
  EXPECT_EQ(OracleTypeInRange("nvarchar2(2001)"), "nclob");
  EXPECT_EQ(OracleTypeInRange("date"), "date");
}

TEST(DBFieldTypeMap, OracleSourceIntoOracleAndSqliteIntoSqlite) {
  struct Case {
    const char* source;
    const char* dest;
    const char* type;
    const char* expected;
  };
  // Under the literal switch, number(10,0) loses its length from Oracle to Oracle and becomes
  // integer from Oracle into SQLite, while an SQLite type into SQLite stays as written.
  const Case cases[] = {
      {"Oracle", "Oracle", "number(10,0)", "number"},
      {"Oracle", "Sqlite", "number(10,0)", "integer"},
      {"Sqlite", "Sqlite", "boolean", "boolean"},
  };
  for (const auto& c : cases) {
    TDBFieldTypeMap m;
    m.SetSourceDBType(c.source);
    m.SetDestDBType(c.dest);
    m.SetLiteralTypes(true);
    EXPECT_EQ(m.ConvertType(c.type), c.expected) << c.source << " " << c.dest << " " << c.type;
  }
}

// Kinds this program does not work with have no maps: nothing is selected.
TEST(DBFieldTypeMap, UnsupportedKindsSelectNoMap) {
  // Each kind is tried as source, as destination and as a TFieldKindTypeMap kind; every direction
  // must give an empty text, which is how callers see that no map exists.
  for (const char* kind : {"SQL Server", "MsSql", "PostgreSQL", "MySQL", "DB2", "Access", "DBF"}) {
    TDBFieldTypeMap from;
    from.SetSourceDBType(kind);
    from.SetDestDBType("Oracle");
    EXPECT_EQ(from.ConvertType("varchar(20)"), "") << kind;
    TDBFieldTypeMap into;
    into.SetSourceDBType("Sqlite");
    into.SetDestDBType(kind);
    EXPECT_EQ(into.ConvertType("varchar(20)"), "") << kind;
    TFieldKindTypeMap kinds;
    kinds.SetDBType(kind);
    EXPECT_EQ(kinds.FieldKindToDBType("ftString"), "") << kind;
  }
}

TEST(DBFieldTypeMap, NoSelectionGivesEmptyAndUnknownKindKeepsPrevious) {
  TDBFieldTypeMap m;
  // With no kinds set the result is empty, and with only the source set the map still cannot pick
  // a table, so it stays empty.
  EXPECT_EQ(m.ConvertType("integer"), "");
  m.SetSourceDBType("Sqlite");
  EXPECT_EQ(m.ConvertType("integer"), "");
  m.SetDestDBType("Oracle");
  m.SetSourceDBType("Informix");  // unknown: the SQLite map stays selected
  EXPECT_EQ(m.ConvertType("integer"), "number");
}

TEST(DBFieldTypeMap, BaseTypeNameAndAdjustTypeLength) {
  // GetBaseTypeName trims blanks, lower-cases the name and drops a length list of digits and
  // commas, even an empty one such as "(,)"; a non-numeric argument such as "(max)" stays part of
  // the name.
  EXPECT_EQ(TDBFieldTypeMap::GetBaseTypeName(" VarChar(50) "), "varchar");
  EXPECT_EQ(TDBFieldTypeMap::GetBaseTypeName("numeric(,)"), "numeric");
  EXPECT_EQ(TDBFieldTypeMap::GetBaseTypeName("nvarchar(max)"), "nvarchar(max)");
  TDBFieldTypeMap m;
  m.SetDestDBType("Oracle");
  m.SetLiteralTypes(true);
  // With an Oracle destination and the literal switch on: a length-less nchar gets 255, char(n)
  // keeps n even past the server limit, nvarchar2 over 2000 becomes nclob, and a non-numeric
  // length is left as written.
  EXPECT_EQ(m.AdjustTypeLength("nchar"), "nchar(255)");
  EXPECT_EQ(m.AdjustTypeLength("char(3000)"), "char(3000)");  // char(n) never changes
  EXPECT_EQ(m.AdjustTypeLength("nvarchar2(2001)"), "nclob");
  EXPECT_EQ(m.AdjustTypeLength("varchar2(2000)"), "varchar2(2000)");
  EXPECT_EQ(m.AdjustTypeLength("varchar2(MAX)"), "varchar2(MAX)");
}

TEST(DBFieldTypeMap, SameKindSkipsConversion) {
  TDBFieldTypeMap m;
  m.SetSourceDBType("Oracle");
  m.SetDestDBType("Oracle");
  // The name "C=D" is stored as given, and the lookup below uses "c=d", so Value finds names
  // without regard to case.
  TNameValueList in;
  in.Add("A", "number(,)");
  in.Add("B", "varchar2(4000)");
  in.Add("C=D", "date");
  // The captured log must hold no ConvertType line, because a same-kind pair skips the per-column
  // conversion; the only change in the output is number(,) losing its empty length.
  test::LogCapture log;
  const TNameValueList out = m.ConvertTypes(in);
  ASSERT_EQ(out.Count(), 3);
  EXPECT_EQ(out.Value("A"), "number");
  EXPECT_EQ(out.Value("B"), "varchar2(4000)");
  EXPECT_EQ(out.Value("c=d"), "date");
  EXPECT_EQ(log.CountContaining("TDBFieldTypeMap.ConvertType"), 0);
}

TEST(DBFieldTypeMap, ConvertTypesKeepsOrderAndLogsOncePerColumn) {
  // The destination is set from a kind object built with the literal-map configuration, which is
  // why varchar(50) becomes varchar2(50) without CHAR semantics.
  const auto oracle = NewOracleKind(test::LiteralTypeMapConfig());
  TDBFieldTypeMap m;
  m.SetSourceDBType("Sqlite");
  m.SetDestKind(*oracle);
  TNameValueList in;
  in.Add("ID", "integer");
  in.Add("NAME", "varchar(50)");
  in.Add("NOTE", "text");
  test::LogCapture log;
  const TNameValueList out = m.ConvertTypes(in);
  ASSERT_EQ(out.Count(), 3);
  EXPECT_EQ(out.Name(0), "ID");
  EXPECT_EQ(out.ValueAt(1), "varchar2(50)");
  EXPECT_EQ(out.ValueAt(2), "clob");
  // One info line per column, in the form "source-kind type => dest-kind type".
  EXPECT_EQ(log.CountContaining("TDBFieldTypeMap.ConvertType: "), 3);
  EXPECT_TRUE(log.Has("[info]\tTDBFieldTypeMap.ConvertType: Sqlite varchar(50) => Oracle varchar2(50)"));
}

TEST(FieldKindTypeMap, OracleKinds) {
  TFieldKindTypeMap m;
  // Before SetDBType no table is selected, so even ftString gives an empty text.
  EXPECT_EQ(m.FieldKindToDBType("ftString"), "");  // no map selected
  m.SetDBType("Oracle");
  // Kinds missing from the Oracle table, including the made-up ftNoSuchKind, fall back to
  // varchar2(255).
  const std::pair<const char*, const char*> cases[] = {
      {"ftString", "varchar2(255)"}, {"ftWideString", "nvarchar2(255)"}, {"ftInteger", "number"},
      {"ftLargeint", "number"},      {"ftFloat", "number"},              {"ftBoolean", "number(1)"},
      {"ftDateTime", "date"},        {"ftTimeStamp", "timestamp"},       {"ftMemo", "clob"},
      {"ftBlob", "blob"},            {"ftSmallint", "varchar2(255)"},    {"ftNoSuchKind", "varchar2(255)"},
      {"ftGuid", "varchar2(255)"}};
  for (const auto& c : cases) EXPECT_EQ(m.FieldKindToDBType(c.first), c.second) << c.first;
}

// Large-object kinds must get large-object columns, never a 255-character one.
TEST(FieldKindTypeMap, LargeObjectKindsGetLobColumns) {
  struct Case {
    const char* db;
    const char* kind;
    const char* expected;
  };
  // Memo-like kinds map to the text LOB of the database (clob on Oracle, text on SQLite) and byte
  // kinds map to blob, so no large value lands in the 255-character fallback.
  const Case cases[] = {
      {"Oracle", "ftWideMemo", "clob"},    {"Oracle", "ftFmtMemo", "clob"},    {"Oracle", "ftOraClob", "clob"},
      {"Oracle", "ftOraBlob", "blob"},     {"Oracle", "ftVarBytes", "blob"},   {"Oracle", "ftGraphic", "blob"},
      {"Sqlite", "ftWideMemo", "text"},    {"Sqlite", "ftOraBlob", "blob"}};
  for (const auto& c : cases) {
    TFieldKindTypeMap m;
    m.SetDBType(c.db);
    EXPECT_EQ(m.FieldKindToDBType(c.kind), c.expected) << c.db << " " << c.kind;
  }
}

TEST(FieldKindTypeMap, DefaultFieldTypeReplacesStringOnly) {
  for (const char* db : {"Oracle", "Sqlite"}) {
    TFieldKindTypeMap m;
    m.SetDBType(db);
    // SetDefaultStringType replaces the ftString result on either database; the map after the loop
    // has no default set, and there ftWideString and unknown kinds keep their table values.
    m.SetDefaultStringType("nvarchar2(400)");
    EXPECT_EQ(m.FieldKindToDBType("ftString"), "nvarchar2(400)") << db;
  }
  TFieldKindTypeMap m;
  m.SetDBType("Oracle");
  EXPECT_EQ(m.FieldKindToDBType("ftWideString"), "nvarchar2(255)");
  EXPECT_EQ(m.FieldKindToDBType("ftUnknown"), "varchar2(255)");
}

}  // namespace
}  // namespace qm
