// The statement builder: parameter names, statement texts per load type and
// dialect, NULL tests, number handling and script literals.
#include <gtest/gtest.h>

#include "PipelineTestUtil.h"
#include "platform/Locale.h"
#include "pipeline/Messages.h"
#include "pipeline/SqlCreator.h"
#include "support/OracleGrammar.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::TMemStruct;

// Holds no state; every test builds its own TMemStruct and TSqlCreator.
class SqlCreatorTest : public ::testing::Test {
 protected:
};

// Each name is p_ plus the field name with spaces, dots and hyphens turned into underscores, plus
// _0. A name already taken, compared without case, gets _001 appended, so "a-b" first meets
// p_A_B_0, then p_A_B_0_001, and ends as p_a_b_0_001_001.
TEST_F(SqlCreatorTest, ParameterNamesAreCleanedCutAndUnique) {
  // 40 characters, so p_ plus the name plus _0 goes past the 30-character limit and must be cut.
  const std::string long40(40, 'x');
  TMemStruct s;
  s.Field("Order Date").Field("A B").Field("A.B").Field("a-b").Field(long40).Field(long40 + "y").Field(long40 + "z");
  TSqlCreator c;
  c.SetTableStruct(&s);
  c.Prepare();
  // The first long name keeps 26 x's so that it ends at 30 characters with _0. The next two names
  // cut to the same text, so they drop to 24 x's to leave room for _001 and _002.
  const std::string cut = "p_" + std::string(26, 'x');
  const std::string cut26 = "p_" + std::string(24, 'x');
  const std::vector<std::string> expected{"p_Order_Date_0",  "p_A_B_0",      "p_A_B_0_001", "p_a_b_0_001_001",
                                          cut + "_0",        cut26 + "_001", cut26 + "_002"};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(c.GetParamName(static_cast<int>(i)), expected[i]) << i;
    EXPECT_LE(c.GetParamName(static_cast<int>(i)).size(), 30u);
  }
}

// The default structure writes table T with square-bracket quoting. Append and Replace give the
// same insert, and the load type is matched regardless of case. The key field is left out of the
// update's SET list and out of the upsert's DO UPDATE list.
TEST_F(SqlCreatorTest, SqliteStatementTextsPerLoadType) {
  TMemStruct s;
  s.Field("ID", TFieldType::ftInteger).Field("NAME", TFieldType::ftString);
  s.UpdateKey = "id";
  TSqlCreator c;
  c.SetTableStruct(&s);
  struct Case {
    const char* loadType;
    const char* sql;
  } cases[] = {
      {"Append", "insert into [T] ([ID],[NAME]) \r\n  values (:p_ID_0,:p_NAME_0) "},
      {"Replace", "insert into [T] ([ID],[NAME]) \r\n  values (:p_ID_0,:p_NAME_0) "},
      {"UPDATE", "update [T] set [NAME]=:p_NAME_0\r\nwhere [ID]=:p_ID_0 "},
      {"Upsert", "INSERT INTO [T] ([ID],[NAME])\r\nVALUES (:p_ID_0,:p_NAME_0)\r\nON CONFLICT ([ID]) DO UPDATE SET "
                 "[NAME]=excluded.[NAME]"},
  };
  for (const Case& k : cases) {
    // The load type is changed on the structure after SetTableStruct, and each GetStatementSql
    // call reads it anew.
    s.LoadType = k.loadType;
    EXPECT_EQ(c.GetStatementSql(), k.sql) << k.loadType;
  }
  EXPECT_EQ(c.GetTruncateSql(), "truncate table [T]");
  EXPECT_EQ(c.GetDeleteSql(), "delete from [T]");
}

// Spaces around the schema are trimmed and names are double-quoted. A DATE field with a format has
// its parameter wrapped in to_date with the mask 'YYYY-MM-DD HH24:MI:SS'. With no load type set,
// the statement is an insert.
TEST_F(SqlCreatorTest, OracleStatementsWrapDatesAndMerge) {
  TMemStruct s("Oracle");
  s.Schema = " SCOTT ";
  s.Table = "EMP";
  s.Field("ID", TFieldType::ftInteger, "NUMBER(10,0)").Field("HIRED", TFieldType::ftDateTime, "DATE");
  s.Formats["HIRED"] = "YYYY-MM-DD HH24:MI:SS";
  s.UpdateKey = "id";  // resolved to the field's own spelling
  TSqlCreator c;
  c.SetTableStruct(&s);
  EXPECT_EQ(c.GetStatementSql(),
            "insert into \"SCOTT\".\"EMP\" (\"ID\",\"HIRED\") \r\n"
            "  values (:p_ID_0,to_date(:p_HIRED_0,'YYYY-MM-DD HH24:MI:SS')) ");
  // Upsert becomes a MERGE against dual: the key goes into ON, the other fields into WHEN MATCHED,
  // and all fields into WHEN NOT MATCHED, with each date still wrapped.
  s.LoadType = "Upsert";
  EXPECT_EQ(c.GetStatementSql(),
            "MERGE INTO \"SCOTT\".\"EMP\" USING dual ON (\"ID\"=:p_ID_0)\r\n"
            "WHEN MATCHED THEN UPDATE SET \"HIRED\"=to_date(:p_HIRED_0,'YYYY-MM-DD HH24:MI:SS')\r\n"
            "WHEN NOT MATCHED THEN INSERT (\"ID\",\"HIRED\")\r\n"
            "VALUES (:p_ID_0,to_date(:p_HIRED_0,'YYYY-MM-DD HH24:MI:SS'))");
  EXPECT_EQ(c.GetTruncateSql(), "truncate table \"SCOTT\".\"EMP\"");
}

// "detect per record": the column's expression reads one mask and every
// value is rewritten to it, whatever its own layout.
TEST_F(SqlCreatorTest, OracleDetectPerRecordReadsEveryLayout) {
  TMemStruct s("Oracle");
  s.Table = "EMP";
  s.Field("HIRED", TFieldType::ftDateTime, "DATE");
  // With this format the expression carries no format text. It uses TO_TIMESTAMP_TZ with one fixed
  // mask, and ConvertDate rewrites each value to that mask.
  s.Formats["HIRED"] = "detect per record";
  TSqlCreator c;
  c.SetTableStruct(&s);
  const std::string sql = c.GetStatementSql();
  EXPECT_EQ(sql.find("DETECT PER RECORD"), std::string::npos) << sql;
  EXPECT_NE(sql.find("TO_TIMESTAMP_TZ(:p_HIRED_0,'YYYY-MM-DD HH24:MI:SS.FF6 TZH:TZM')"), std::string::npos) << sql;
  // A day-first value with a two-digit year: 31.01.20 becomes 2020-01-31 at midnight, with six
  // fractional digits.
  EXPECT_EQ(c.ConvertDate(0, "31.01.20"), "2020-01-31 00:00:00.000000");
  // The surrounding quotes are dropped and 10:11:12 PM becomes 22:11:12.
  EXPECT_EQ(c.ConvertDate(0, "'01/31/2020 10:11:12 PM'"), "2020-01-31 22:11:12.000000");
  // An offset in the value is kept after the time; the values without one carry none.
  EXPECT_EQ(c.ConvertDate(0, "2020-01-31T10:11:12+01:00"), "2020-01-31 10:11:12.000000 +01:00");
}

// Every Oracle statement the builder writes parses with an independent
// Oracle grammar (see tests/sqlgrammar).
TEST_F(SqlCreatorTest, OracleStatementsPassAnIndependentGrammar) {
  // Any text returned here fails the test before any statements are built.
  const std::string missing = test::OracleGrammarMissing();
  ASSERT_EQ(missing, "");
  TMemStruct s("Oracle");
  s.Schema = "SCOTT";
  // A table name with a space, field names with spaces and a name with non-ASCII UTF-8 bytes
  // exercise the quoting.
  s.Table = "Order Details";
  s.Field("ID", TFieldType::ftInteger, "NUMBER(10,0)")
      .Field("HIRED", TFieldType::ftDateTime, "DATE")
      .Field("Stamp", TFieldType::ftTimeStamp, "TIMESTAMP(6)")
      .Field("Unit Price", TFieldType::ftFloat, "NUMBER")
      .Field("Note", TFieldType::ftMemo, "CLOB")
      .Field("Item Name", TFieldType::ftString, "VARCHAR2(20 CHAR)")
      .Field("Gr\xC3\xB6\xC3\x9F" "e", TFieldType::ftString, "VARCHAR2(20 CHAR)");
  s.Formats["HIRED"] = "YYYY-MM-DD HH24:MI:SS";
  // A TIMESTAMP field with fractional seconds in its format, beside the DATE field.
  s.Formats["Stamp"] = "DD.MM.YYYY HH24:MI:SS.FF";
  s.UpdateKey = "ID";
  TSqlCreator c;
  c.SetTableStruct(&s);
  std::vector<std::string> statements;
  // One statement per load type, all with the single key ID.
  for (const char* loadType : {"Append", "Replace", "Update", "Upsert"}) {
    s.LoadType = loadType;
    statements.push_back(c.GetStatementSql());
  }
  // a composite key
  s.UpdateKey = "ID, Item Name";
  for (const char* loadType : {"Update", "Upsert"}) {
    s.LoadType = loadType;
    statements.push_back(c.GetStatementSql());
  }
  // the key as the only field: the MERGE only inserts, the update finds the row
  {
    TMemStruct k("Oracle");
    k.Field("ID", TFieldType::ftInteger, "NUMBER(10,0)").Field("CODE", TFieldType::ftString, "VARCHAR2(5 CHAR)");
    k.UpdateKey = "ID,CODE";
    TSqlCreator kc;
    kc.SetTableStruct(&k);
    k.LoadType = "Upsert";
    const std::string merge = kc.GetStatementSql();
    // Both fields form the key, so nothing is left to update and the MERGE has no WHEN MATCHED
    // branch; the key parts are joined with AND inside ON.
    EXPECT_EQ(merge.find("WHEN MATCHED"), std::string::npos) << merge;
    EXPECT_NE(merge.find("ON (\"ID\"=:p_ID_0 AND \"CODE\"=:p_CODE_0)"), std::string::npos) << merge;
    statements.push_back(merge);
    k.LoadType = "Update";
    statements.push_back(kc.GetStatementSql());
  }
  statements.push_back(c.GetTruncateSql());
  statements.push_back(c.GetDeleteSql());
  test::TempDir dir;
  int rc = 0;
  // RunOracleGrammar checks the statements using the temporary directory and sets rc; a non-zero
  // rc fails the test and prints the report.
  const std::string report = test::RunOracleGrammar(statements, dir.Path(), rc);
  EXPECT_EQ(rc, 0) << report;
}

// Update and Upsert both check the key. An empty key, an unknown name, the same field twice in
// different case, and empty parts next to a comma are all refused with an Exception.
TEST_F(SqlCreatorTest, UpdateKeyMustNameExactlyOneTargetField) {
  TMemStruct s;
  s.Field("ID").Field("CODE").Field("NAME");
  TSqlCreator c;
  c.SetTableStruct(&s);
  for (const char* loadType : {"Update", "Upsert"}) {
    s.LoadType = loadType;
    for (const char* key : {"", "NOPE", "ID,NOPE", "ID,id", "ID,", ","}) {
      s.UpdateKey = key;
      try {
        c.GetStatementSql();
        ADD_FAILURE() << loadType << " accepted key '" << key << "'";
      } catch (const Exception& e) {
        // no key at all is said as such, never as a key with an empty name
        EXPECT_EQ(e.Message(), *key == '\0' ? std::string(pipemsg::kUpdateKeyMissing)
                                             : std::string("Update key ") + key + " is not one of the target fields.");
      }
    }
  }
  s.LoadType = "Update";
  // Spaces around the key are trimmed and case is ignored, giving [CODE]; every other field goes
  // into SET.
  s.UpdateKey = " code ";
  EXPECT_EQ(c.GetStatementSql(), "update [T] set [ID]=:p_ID_0,[NAME]=:p_NAME_0\r\nwhere [CODE]=:p_CODE_0 ");
  // a composite key: every part names one field
  s.UpdateKey = "code, id";
  // The WHERE clause lists the key fields in field order, ID before CODE, while the ON CONFLICT
  // below keeps the key's own order, CODE before ID.
  EXPECT_EQ(c.GetStatementSql(), "update [T] set [NAME]=:p_NAME_0\r\nwhere [ID]=:p_ID_0 and [CODE]=:p_CODE_0 ");
  s.LoadType = "Upsert";
  EXPECT_EQ(c.GetStatementSql(),
            "INSERT INTO [T] ([ID],[CODE],[NAME])\r\nVALUES (:p_ID_0,:p_CODE_0,:p_NAME_0)\r\n"
            "ON CONFLICT ([CODE],[ID]) DO UPDATE SET [NAME]=excluded.[NAME]");
}

// A NULLIF text is matched without case and can be looked up by field index or by field name in
// any case. It applies only to its own field, and an empty value does not count as a match.
TEST_F(SqlCreatorTest, NullTests) {
  TMemStruct s;
  s.Field("A").Field("B");
  s.NullIfs["A"] = "none";
  TSqlCreator c;
  c.SetTableStruct(&s);
  c.Prepare();
  EXPECT_TRUE(c.IsNullValue(0, "NONE"));
  EXPECT_TRUE(c.IsNullValue("a", "None"));
  EXPECT_FALSE(c.IsNullValue(1, "none"));
  EXPECT_FALSE(c.IsNullValue(0, ""));
  // IsEmptyDate accepts these placeholder texts and zero dates, including the empty string.
  for (const char* t : {"", "-", "--", "null", "n/a", "N/A", "1899-12-31", "1899-12-31 00:00:00", "1900-01-01",
                        "1900-01-01 00:00:00", "0000-00-00 00:00:00.0", "00-00-0000", "0/0/0 0:0:0.0"})
    EXPECT_TRUE(TSqlCreator::IsEmptyDate(t)) << t;
  // The match is exact: uppercase NULL, three hyphens, a day after 1900-01-01 and a single space
  // are not empty dates.
  for (const char* t : {"NULL", "---", "1900-01-02", " "}) EXPECT_FALSE(TSqlCreator::IsEmptyDate(t)) << t;
}

// The first value with a decimal comma, 0,5, fixes the column's shape as nfNethedland, so 1.234,5
// then reads as 1234.5. A later value in another shape throws an Exception that names the shape.
TEST_F(SqlCreatorTest, TheFirstValueSetsTheColumnsShapeAndOtherShapesAreRefused) {
  TMemStruct s;
  s.Field("N", TFieldType::ftFloat);
  TSqlCreator c;
  c.SetTableStruct(&s);
  c.Prepare();
  // Collects the log lines written while the test runs.
  test::LogCapture log;
  EXPECT_EQ(c.ParseNumber(0, "0,5", "SQL"), "0.5");
  EXPECT_EQ(c.ParseNumber(0, "2,25", "SQL"), "2.25");
  EXPECT_EQ(c.ParseNumber(0, "1.234,5", "SQL"), "1234.5");
  EXPECT_EQ(c.ParseNumber(0, "12", "SQL"), "12");  // a plain number fits every shape
  // "1.5" in a comma-decimal column would be read as 15: it is refused.
  for (const char* other : {"1.5", "1,200.50"}) {
    try {
      c.ParseNumber(0, other, "SQL");
      ADD_FAILURE() << "accepted " << other;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), std::string("'") + other + pipemsg::kNotInColumnShape + "nfNethedland)");
    }
  }
  int lines = 0;
  for (const std::string& l : log.Lines())
    if (l.find("In TSqlCreator.ParseNumber, N => nfNethedland") != std::string::npos) ++lines;
  // The shape is logged once, when the first value sets it, not once for each value.
  EXPECT_EQ(lines, 1);
  c.Prepare();  // forgotten at the next run
  EXPECT_FALSE(c.NumberFormatKnown(0));
}

// Brackets make a number negative. NumberInt and NumberLong wrappers, a dollar sign, thousands
// commas and surrounding quotes are removed. Anything else, such as a sign inside brackets, an
// unclosed bracket or exponent form, fails with the floating point message.
TEST_F(SqlCreatorTest, NumberValuesAreValidatedAndBracketsRead) {
  TMemStruct s;
  s.Field("N", TFieldType::ftFloat);
  TSqlCreator c;
  c.SetTableStruct(&s);
  c.Prepare();
  struct Case {
    const char* text;
    const char* number;  // nullptr: the value fails
  } cases[] = {
      {"12.5", "12.5"},          {"(12.5)", "-12.5"},     {"(1,234.50)", "-1234.50"},     {"( 7 )", "-7"},          {"NumberInt(42)", "42"},
      {"NumberLong(-3)", "-3"},  {"$1200.50", "1200.50"}, {"$1,200.50", "1200.50"},     {"1,200.50", "1200.50"},
      {"'12.5'", "12.5"},
      // hexadecimal-looking digits and words are no numbers in a number column
      {"FF", nullptr},           {"1A", nullptr},         {"0x10", nullptr},        {"yes", nullptr},
      {"(-5)", nullptr},         {"1(2)", nullptr},       {"(12", nullptr},
      {"12); drop table t; --", nullptr},                 {"1e5", nullptr},         {"abc", nullptr},
      {"Num(1)x", nullptr},      {"()", nullptr},
  };
  for (const Case& k : cases) {
    c.Prepare();  // each value is the first of its column
    if (k.number) {
      EXPECT_EQ(c.NumberValue(0, k.text, TNumberTarget::SQL, false), k.number) << k.text;
    } else {
      try {
        c.NumberValue(0, k.text, TNumberTarget::SQL, false);
        ADD_FAILURE() << "accepted " << k.text;
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), std::string("'") + k.text + "' is not a valid floating point value");
      }
    }
  }
  // With the DB target and the last argument true, exponent form passes unchanged, where the SQL
  // target refused it above.
  EXPECT_EQ(c.NumberValue(0, "1e5", TNumberTarget::DB, true), "1e5");
}

// The machine's locale uses a decimal comma and a point for thousands. Values read in that shape
// are bound with a point and no thousands separator.
TEST_F(SqlCreatorTest, ParameterNumbersOnADecimalCommaMachineAreBoundWithAPoint) {
  LocaleInfo comma;
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = '.';
  SetLocaleForTesting(comma);
  TMemStruct s;
  s.Field("N", TFieldType::ftFloat);
  TSqlCreator c;
  c.SetTableStruct(&s);
  c.Prepare();
  EXPECT_EQ(c.NumberValue(0, "12,5", TNumberTarget::DB, true), "12.5");
  EXPECT_EQ(c.NumberValue(0, "1.234,5", TNumberTarget::DB, true), "1234.5");
  EXPECT_EQ(c.NumberValue(0, "(0,25)", TNumberTarget::DB, true), "-0.25");
  // Restores the default locale so later tests are not read with a decimal comma. It is reached
  // even when an EXPECT above fails, since EXPECT does not end the test.
  SetLocaleForTesting(LocaleInfo{});
}

// Literal writes a value as script text according to its field class. Text is quoted with quotes
// doubled, and null, (null) and NULL stay strings; only the field's NULLIF text gives null.
TEST_F(SqlCreatorTest, ScriptLiteralsByFieldClass) {
  TMemStruct s("Oracle");
  s.Field("TXT", TFieldType::ftString, "VARCHAR2(20)")
      .Field("NUM", TFieldType::ftFloat, "NUMBER")
      .Field("D", TFieldType::ftDateTime, "DATE")
      .Field("FLAG", TFieldType::ftBoolean, "NUMBER(1)");
  s.Formats["D"] = "YYYY-MM-DD";
  s.NullIfs["TXT"] = "-";
  TSqlCreator c;
  c.SetTableStruct(&s);
  c.Prepare();
  // Numbers get brackets and thousands commas read, and N/A, nan with spaces and -- give null.
  // Booleans yes and 0 give 1 and 0, and an empty value gives null. whole comes back true for the
  // empty date and for SYSDATE, which stand in for the whole to_date expression.
  struct Case {
    int field;
    const char* value;
    const char* literal;
    bool whole;
  } cases[] = {
      {0, "O'Brien", "'O''Brien'", false},
      {0, "Tom'&Jerry", "'Tom&Jerry'", false},
      {0, "null", "'null'", false},
      {0, "(null)", "'(null)'", false},
      {0, "NULL", "'NULL'", false},
      {0, "-", "null", false},  // the field's NULLIF text
      {0, "a\r\nb", "'a\r\nb'", false},
      {1, "(12.5)", "-12.5", false},
      {1, "N/A", "null", false},
      {1, " nan ", "null", false},
      {1, "--", "null", false},
      {1, "1,234", "1234", false},
      {2, "1900-01-01", "null", true},
      {2, "SYSDATE", "sysdate", true},
      {2, "2020-03-05", "'2020-03-05 00:00:00'", false},
      {3, "yes", "1", false},
      {3, "0", "0", false},
      {3, "", "null", false},
  };
  for (const Case& k : cases) {
    bool whole = false;
    EXPECT_EQ(c.Literal(k.field, k.value, whole), k.literal) << k.value;
    EXPECT_EQ(whole, k.whole) << k.value;
  }
  bool whole = false;
  // A number followed by SQL text and a boolean text like maybe throw instead of being quoted.
  EXPECT_THROW(c.Literal(1, "12); drop table t; --", whole), Exception);
  EXPECT_THROW(c.Literal(3, "maybe", whole), Exception);
}

// FillValue replaces one field's parameter in a statement with its literal. :p_A_0 is replaced
// without touching :p_A_0_0, which starts with the same text.
TEST_F(SqlCreatorTest, FillValueReplacesWholeReferencesOnly) {
  TMemStruct s("Oracle");
  s.Field("A", TFieldType::ftString).Field("A 0", TFieldType::ftString).Field("D", TFieldType::ftDateTime, "DATE");
  s.Formats["D"] = "YYYY-MM-DD";
  TSqlCreator c;
  c.SetTableStruct(&s);
  const std::string sql = c.GetStatementSql();
  EXPECT_EQ(sql, "insert into \"T\" (\"A\",\"A 0\",\"D\") \r\n  values (:p_A_0,:p_A_0_0,to_date(:p_D_0,'YYYY-MM-DD HH24:MI:SS')) ");
  std::string row = c.FillValue(sql, 0, "x");
  EXPECT_EQ(row, "insert into \"T\" (\"A\",\"A 0\",\"D\") \r\n  values ('x',:p_A_0_0,to_date(:p_D_0,'YYYY-MM-DD HH24:MI:SS')) ");
  // "-" is an empty date, so the whole to_date expression gives way to null.
  row = c.FillValue(row, 2, "-");
  EXPECT_EQ(row, "insert into \"T\" (\"A\",\"A 0\",\"D\") \r\n  values ('x',:p_A_0_0,null) ");
}

}  // namespace
}  // namespace qm
