/*
 * Tests how TTableStruct reads sample rows. Static checks decide whether every value in a column
 * is a number, an integer or a float, or whether any value is long. The readers use those checks
 * to turn "Auto Detect" date formats into real masks, to mark number fields and to pick field
 * kinds. The date parser follows the kind that SetKind or SetSide gives the struct. The last test
 * fills a struct from a real SQLite table and runs the date matchers against it.
 */
#include "schema/TableStruct.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/sqlite/SqliteKind.h"

#include <gtest/gtest.h>

#include "SchemaTestUtil.h"
#include "platform/Locale.h"
#include "db/DBDictionary.h"
#include "support/TestSupport.h"
#include "access/UniConnection.h"

namespace qm {
namespace {

class TableStructTest : public ::testing::Test {
 protected:
};

// Makes a one-column sample in which each value is its own row, so column 0 is the one tested. For
// example, Column({"1", "2"}) gives the rows {"1"} and {"2"}.
TSampleRows Column(std::initializer_list<const char*> values) {
  TSampleRows rows;
  for (const char* v : values) rows.push_back({v});
  return rows;
}

TEST_F(TableStructTest, SampleTests) {
  struct Case {
    TSampleRows rows;
    bool numbers, integers, floats;
  };
  // The "N/A", "n/a" and empty values are skipped rather than rejected, so the "-1e5" column still
  // counts as numbers and floats. A column with nothing left after skipping, or with no rows at
  // all, is false for all three checks.
  const Case cases[] = {
      {Column({"1", "2"}), true, true, true},
      {Column({"1", "2.5"}), true, false, true},
      {Column({"-1e5", "N/A", ""}), true, false, true},
      {Column({"1,5"}), false, false, false},
      {Column({"N/A", "n/a", ""}), false, false, false},  // every value skipped
      {Column({"3000000000"}), true, false, true},        // beyond 32 bits, still a 64-bit integer
      {Column({"12abc"}), false, false, false},
      {TSampleRows{}, false, false, false},
  };
  for (const auto& c : cases) {
    // The empty case has no rows[0], so the failure label falls back to "(none)".
    const std::string label = c.rows.empty() ? "(none)" : c.rows[0][0];
    EXPECT_EQ(TTableStruct::AllValuesAreNumbers(c.rows, 0), c.numbers) << label;
    EXPECT_EQ(TTableStruct::AllValuesAreIntegers(c.rows, 0), c.integers) << label;
    EXPECT_EQ(TTableStruct::AllValuesAreFloats(c.rows, 0), c.floats) << label;
  }
  // A one-field row has no column 1, and the check answers false instead of reading past the row.
  EXPECT_FALSE(TTableStruct::AllValuesAreNumbers(Column({"1"}), 1));  // beyond the first row
  // The long limit lies between 255 and 256 characters, and an empty value earlier in the column
  // does not stop the scan.
  EXPECT_TRUE(TTableStruct::AnyValueIsLong(Column({"", std::string(256, 'x').c_str()}), 0));
  EXPECT_FALSE(TTableStruct::AnyValueIsLong(Column({std::string(255, 'x').c_str()}), 0));

  LocaleInfo comma;
  comma.DecimalSeparator = ',';
  // Float parsing follows the locale's decimal separator: under ',' the value "1,5" is a float and
  // "1.5" is not. The default locale is restored afterwards so later tests do not run under the
  // comma.
  SetLocaleForTesting(comma);
  EXPECT_TRUE(TTableStruct::AllValuesAreFloats(Column({"1,5"}), 0));
  EXPECT_FALSE(TTableStruct::AllValuesAreFloats(Column({"1.5"}), 0));
  SetLocaleForTesting(LocaleInfo{});
}

// The format is set as "d" and read as "D", so format names match without regard to case. The N/A
// and empty dates are skipped, and the two real dates give the Oracle parser's mask.
TEST_F(TableStructTest, AutoDetectUsesTheKindsParser) {
  TTableStruct s;
  s.SetKind(&OracleKind());
  s.SetSelectedFields({"ID", "D"});
  s.DateFormats.SetValue("d", "Auto Detect");
  EXPECT_TRUE(s.HasAutoDetectFormats());
  s.ReadSourceSample({{"1", "2020-01-01"}, {"2", "N/A"}, {"3", ""}, {"4", "2020-01-03"}});
  EXPECT_EQ(s.DateFormats.Value("D"), "YYYY-MM-DD");
  EXPECT_FALSE(s.HasAutoDetectFormats());
}

// Only C has a date format, and its index 2 is beyond the two sample columns, so the message gives
// index 2 against column count minus one, which is 1.
TEST_F(TableStructTest, SampleShorterThanTheFieldsIsAnError) {
  TTableStruct s;
  s.SetKind(&OracleKind());
  s.SetSelectedFields({"A", "B", "C"});
  s.DateFormats.SetValue("C", "auto detect");
  try {
    s.ReadSourceSample({{"x", "y"}});
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TTableStruct.ReadSourceSample, FieldName: C FieldIndex: 2 >  Source Column Count: 2 - 1");
  }
  // The field-type reader checks every selected field, so with one column B at index 1 is the
  // first that fails.
  EXPECT_THROW(s.ReadSourceSampleForToFile({{"x", "y"}}), Exception);
  try {
    s.ReadSourceSampleForFieldTypes({{"x"}});
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "TTableStruct.ReadSourceSampleForFieldTypes, FieldName: B FieldIndex: 1 >  Source Column Count: 1 - 1");
  }
}

// A date format for a field that does not take part is skipped, not looked
// up at position -1.
TEST_F(TableStructTest, DateFormatOfUnselectedFieldIsSkipped) {
  // GONE is not among the selected fields, so its format stays "Auto Detect" and a log line names
  // it.
  TTableStruct s;
  s.SetKind(&OracleKind());
  s.SetSelectedFields({"D"});
  s.DateFormats.SetValue("GONE", "Auto Detect");
  s.DateFormats.SetValue("D", "Auto Detect");
  test::LogCapture log;
  s.ReadSourceSample({{"2020-01-01"}});
  EXPECT_EQ(s.DateFormats.Value("GONE"), "Auto Detect");
  EXPECT_EQ(s.DateFormats.Value("D"), "YYYY-MM-DD");
  EXPECT_TRUE(log.Has("GONE"));
}

// YM holds only digit values, so its old date format is dropped and it becomes a number field,
// looked up here as "ym". "1,5" is not a number under the default '.' separator.
TEST_F(TableStructTest, SampleForSqlFile) {
  TTableStruct s;
  s.SetKind(&OracleKind());
  s.SetSelectedFields({"YM", "AMOUNT", "TEXT", "D"});
  s.DateFormats.SetValue("YM", "old");
  s.ReadSourceSampleForToFile({{"202001", "1,5", "abc", "2020-01-01"}, {"202002", "2", "d", "2020-01-02"}});
  EXPECT_FALSE(s.DateFormats.Contains("YM"));
  EXPECT_TRUE(s.NumberFields.Contains("ym"));
  EXPECT_FALSE(s.NumberFields.Contains("AMOUNT"));
  EXPECT_FALSE(s.NumberFields.Contains("TEXT"));
  EXPECT_EQ(s.DateFormats.Value("D"), "YYYY-MM-DD");
}

// No kind is set, so the plain parser is used. The 300-character value makes LONG a memo, and an
// all-N/A column stays a string. An empty sample sets F back to ftString.
TEST_F(TableStructTest, SampleForFieldTypes) {
  TTableStruct s;  // the plain parser: its dialect forms keep "ff" for fractions
  s.SetSelectedFields({"LONG", "F", "I", "NA", "D", "TS"});
  const std::string longText(300, 'x');
  s.ReadSourceSampleForFieldTypes({{longText.c_str(), "1", "1", "N/A", "2020-01-01 10:00:00", "2020-01-01 10:00:00.123"},
                                   {"2020-01-01", "2.5", "2", "n/a", "2020-01-02 11:00:00", "2020-01-02 11:00:00.456"}});
  const TNameValueList kinds = s.GetFieldKindNames();
  EXPECT_EQ(kinds.Text(),
            "LONG=ftMemo\r\nF=ftFloat\r\nI=ftInteger\r\nNA=ftString\r\nD=ftDateTime\r\nTS=ftTimeStamp\r\n");
  EXPECT_TRUE(s.IsDateTimeField("d"));
  EXPECT_FALSE(s.IsDateTimeField("I"));
  s.ReadSourceSampleForFieldTypes({});
  EXPECT_EQ(s.GetFieldKindNames().Value("F"), "ftString");
}

// Clear resets the load type, fields and table name but keeps the kind. Setting the same kind
// again returns the same parser object, and a null kind brings back the plain parser.
TEST_F(TableStructTest, ClearKeepsKindAndParser) {
  TTableStruct s;
  EXPECT_EQ(s.GetParser().ClassName(), "TDateFormatParser");
  s.SetKind(&OracleKind());
  TDateFormatParser* parser = &s.GetParser();
  EXPECT_EQ(parser->ClassName(), "TOracleDateFormatParser");
  s.TableName = "T";
  s.SetSelectedFields({"A"});
  s.Clear();
  EXPECT_EQ(s.LoadType, "Replace");
  EXPECT_TRUE(s.SelectedFields.Empty());
  EXPECT_EQ(s.TableName, "");
  EXPECT_EQ(s.GetDBType(), "Oracle");
  s.SetKind(&OracleKind());
  EXPECT_EQ(&s.GetParser(), parser);
  s.SetKind(nullptr);
  EXPECT_EQ(s.GetParser().ClassName(), "TDateFormatParser");
}

TEST_F(TableStructTest, FillStructFromSqliteTable) {
  test::TempDir dir;
  const std::string path = dir.File("s.db");
  {
    test::SqliteDb db(path);
    db.Exec("CREATE TABLE [my t] (id INTEGER, name VARCHAR(20), born DATETIME, note TEXT)");
  }
  TUniConnection conn;
  conn.SetKind(SqliteKind());
  conn.Database = path;
  conn.Connect();
  auto dictionary = NewDBDictionaryFor(&conn);
  TDBTableStruct s;
  s.SetSide(dictionary.get(), &conn);
  EXPECT_EQ(s.Kind(), &SqliteKind());
  EXPECT_EQ(s.GetParser().ClassName(), "TSqliteDateFormatParser");
  s.Clear();
  s.TableName = "my t";
  test::LogCapture log;
  s.FillStruct();
  EXPECT_EQ(s.SelectedFields.Names(), (std::vector<std::string>{"id", "name", "born", "note"}));
  EXPECT_EQ(s.QueryFields.Count(), 4);
  EXPECT_EQ(s.FieldDBTypes.Value("name"), "varchar(20)");
  EXPECT_TRUE(s.IsDateTimeField("born"));
  EXPECT_TRUE(log.Has("[info]\tTDBTableStruct.FillStruct, DBType: Sqlite"));
  EXPECT_TRUE(log.Has("[info]\tTDBTableStruct.FillStruct, FetchFieldNamesAndTypes: select * from [my t] where 1=0"));

  // Only the table matcher finds a format, and only for the datetime column; the plain base
  // matcher has format choices but never matches.
  TTableDateFormatMatcher matcher(s);
  EXPECT_EQ(matcher.MatchFormat("id", 0, {{"2020-01-01"}}), "");
  EXPECT_NE(matcher.MatchFormat("born", 0, {{"2020-01-01"}}), "");
  TDateFormatMatcher base(&s.GetParser());
  EXPECT_EQ(base.MatchFormat("born", 0, {{"2020-01-01"}}), "");  // never enabled
  EXPECT_FALSE(base.GetFormatChoices().empty());
  TFileDateFormatMatcher file(&s.GetParser());
  EXPECT_EQ(file.MatchFormat("x", 0, {{"202001"}}), "");
  EXPECT_EQ(file.MatchFormat("x", 0, {{"abc"}}), "");
}

}  // namespace
}  // namespace qm
