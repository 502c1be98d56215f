/*
 * Checks how TNumberFormatParser detects the shape of a number text and rewrites it, and covers
 * the small value helpers beside it: null and empty markers, field value text, elapsed time, date
 * templates, bind-parameter names and field kind classes. The table tests build one parser whose
 * machine separator is "." and one whose separator is ",". Each text is detected first, and the
 * detected shape is then passed to FormatNumber for the "DB" and the "SQL" target. Only the locale
 * test reads the separator from the process locale, which ScopedLocale sets for that test alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "ParseTestUtil.h"
#include "log/Exception.h"
#include "parse/NumberFormatParser.h"

namespace qm {
namespace {

// Most texts get the same shape under both separators. "1,234" is the exception: on a "." machine
// the comma groups thousands (nfNormal), while on a "," machine it is read as a decimal comma
// (nfNethedland).
struct ShapeCase {
  const char* text;
  TNumberFormat onPoint;  // machine separator "."
  TNumberFormat onComma;  // machine separator ","
};

TEST(NumberFormatParser, DetectsShapesInOrder) {
  const ShapeCase cases[] = {
      {"12,5", nfNethedland, nfNethedland},
      {"0,125", nfNethedland, nfNethedland},
      {"123-", nfNethedland, nfNethedland},
      {"1,234", nfNormal, nfNethedland},
      {"1,234,567", nfNormal, nfNormal},
      {"1.234,56", nfNethedland, nfNethedland},
      {"$1,200.50", nfDollar, nfDollar},  // the currency symbol is looked at first
      {" US$1.200,50", nfDollar, nfDollar},
      {"1,200.50", nfNethedland, nfNethedland},
      {"12,", nfNormal, nfNormal},
      {" TRUE ", nfBoolean, nfBoolean},
      {"no", nfBoolean, nfBoolean},
      {"\xE6\x98\xAF", nfBoolean, nfBoolean},
      {"\xE5\x90\xA6", nfBoolean, nfBoolean},
      {"FF", nfHex, nfHex},
      {"1A", nfHex, nfHex},
      {"ff", nfNormal, nfNormal},
      // Exponent forms are decimal numbers, never hexadecimal.
      {"1E5", nfNormal, nfNormal},
      {"12E3", nfNormal, nfNormal},
      {"1.5E-3", nfNormal, nfNormal},
      {"-2E+10", nfNormal, nfNormal},
      {"1E5A", nfHex, nfHex},
      {"0x1A", nfHex, nfHex},
      {"123", nfNormal, nfNormal},
      {"$1200.50", nfDollar, nfDollar},
      {"US$12.50", nfDollar, nfDollar},
      {"NumberInt(7)", nfNumberInt, nfNumberInt},
      {"NumberLong(42)", nfNumberLong, nfNumberLong},
      {"numberlong(42)", nfNormal, nfNormal},
      {"", nfNormal, nfNormal},
  };
  // Both separators are given explicitly, so these cases do not depend on the process locale.
  TNumberFormatParser point('.'), comma(',');
  for (const auto& c : cases) {
    // Wrapping the expected name in std::string makes EXPECT_EQ compare the text rather than two
    // char pointers, and a failure prints readable names.
    EXPECT_EQ(NumberFormatName(point.DetectNumberFormat(c.text)), std::string(NumberFormatName(c.onPoint))) << c.text;
    EXPECT_EQ(NumberFormatName(comma.DetectNumberFormat(c.text)), std::string(NumberFormatName(c.onComma))) << c.text;
  }
  // The name text keeps the enum's own spelling, so failure messages can be matched to the enum.
  EXPECT_STREQ(NumberFormatName(nfNethedland), "nfNethedland");
}

// The columns show that "DB" output uses the machine separator, while "SQL" output always uses
// ".". For example, "0,5" gives "0,5" for DB on a "," machine and "0.5" for SQL.
struct FormatCase {
  const char* text;
  const char* dbPoint;   // "DB", machine "."
  const char* sqlPoint;  // "SQL", machine "."
  const char* dbComma;   // "DB", machine ","
  const char* sqlComma;  // "SQL", machine ","
};

TEST(NumberFormatParser, FormatsForParametersAndSqlText) {
  const FormatCase cases[] = {
      {"0,5", "0.5", "0.5", "0,5", "0.5"},
      {"1,234", "1234", "1234", "1,234", "1.234"},
      {"1.234,56", "1234.56", "1234.56", "1.234,56", "1234.56"},
      {"1.234,5-", "-1234.5", "-1234.5", "1.234,5-", "-1234.5"},
      // A trailing minus with a decimal point (no comma): the point stays.
      {"123.45-", "-123.45", "-123.45", "123.45-", "-123.45"},
      {"1.234-", "-1234", "-1234", "1.234-", "-1234"},
      {"1.234.567-", "-1234567", "-1234567", "1.234.567-", "-1234567"},
      // A point after the first comma: the commas group thousands.
      {"1,200.50", "1200.50", "1200.50", "1200,50", "1200.50"},
      {"$1,200.50", "1200.50", "1200.50", "1200,50", "1200.50"},
      {"US$1.200,50", "1200.50", "1200.50", "1.200,50", "1200.50"},
      {"$12,5", "12.5", "12.5", "12,5", "12.5"},
      {"1E5", "1E5", "1E5", "1E5", "1E5"},
      {"12E3", "12E3", "12E3", "12E3", "12E3"},
      {"1.5E-3", "1.5E-3", "1.5E-3", "1,5E-3", "1.5E-3"},
      {"0x1A", "26", "26", "26", "26"},
      {"12.5", "12.5", "12.5", "12,5", "12.5"},
      {"1,234,567", "1234567", "1234567", "1,234,567", "1234567"},
      {"FF", "255", "255", "255", "255"},
      // Parameters use the machine's separator, as for any other number.
      {"$1200.50", "1200.50", "1200.50", "1200,50", "1200.50"},
      {"NumberLong(42)", "42", "42", "42", "42"},
      {" NumberInt( 7 ) ", "7", "7", "7", "7"},
      {"yes", "1", "1", "1", "1"},
      {"\xE5\x90\xA6", "0", "0", "0", "0"},
      {"\xE6\x98\xAF", "1", "1", "1", "1"},
      {"'12.5'", "12.5", "12.5", "12,5", "12.5"},
      {"\"1''5\"", "1''5", "1''5", "1''5", "1''5"},
      {"'12.5", "'12.5", "'12.5", "'12,5", "'12.5"},
  };
  TNumberFormatParser point('.'), comma(',');
  for (const auto& c : cases) {
    EXPECT_EQ(point.FormatNumber(c.text, point.DetectNumberFormat(c.text), "DB"), c.dbPoint) << c.text;
    EXPECT_EQ(point.FormatNumber(c.text, point.DetectNumberFormat(c.text), "SQL"), c.sqlPoint) << c.text;
    EXPECT_EQ(comma.FormatNumber(c.text, comma.DetectNumberFormat(c.text), "DB"), c.dbComma) << c.text;
    // The lower-case "sql" must give the same result as "SQL", so the target name is matched
    // without case.
    EXPECT_EQ(comma.FormatNumber(c.text, comma.DetectNumberFormat(c.text), "sql"), c.sqlComma) << c.text;
  }
  // Sixteen F digits are 2^64-1, which fits in 64 unsigned bits. With a seventeenth digit the
  // value overflows, and FormatNumber throws Exception instead.
  EXPECT_EQ(point.FormatNumber("FFFFFFFFFFFFFFFF", nfHex, "SQL"), "18446744073709551615");
  EXPECT_THROW(point.FormatNumber("1FFFFFFFFFFFFFFFF", nfHex, "SQL"), Exception);
}

TEST(NumberFormatParser, ReadsTheMachineSeparatorOnCreation) {
  // The German locale has "," as its decimal separator. The default-constructed parser picks it up
  // at creation, and the locale is restored when loc goes out of scope.
  test::ScopedLocale loc(test::GermanLocale());
  TNumberFormatParser p;
  EXPECT_EQ(p.DecimalSeparator(), ',');
  EXPECT_EQ(p.DetectNumberFormat("1,234"), nfNethedland);
}

TEST(ValueHelpers, NullAndEmptyMarkers) {
  // IsNullText matches only the exact lower-case forms; it neither trims spaces nor ignores case.
  EXPECT_TRUE(IsNullText("null"));
  EXPECT_TRUE(IsNullText("(null)"));
  EXPECT_FALSE(IsNullText("NULL"));
  EXPECT_FALSE(IsNullText(" null"));
  // The empty markers are the empty text, one or two dashes, and N/A in any case; "0" and a single
  // space are not markers.
  for (const char* t : {"", "-", "--", "N/A", "n/a", "n/A"}) EXPECT_TRUE(IsEmptyMarker(t)) << t;
  for (const char* t : {"---", " ", "NA", "0"}) EXPECT_FALSE(IsEmptyMarker(t)) << t;
}

TEST(ValueHelpers, FieldValueText) {
  TFieldValue v;
  // The fields are year, month, day, hour, minute, second, and a last part left at 0.
  v.DateTime = {2020, 3, 4, 5, 6, 7, 0};
  using enum TFieldType;
  v.Kind = ftDate;
  EXPECT_EQ(FieldValueToText(v), "2020-03-04");
  v.Kind = ftTime;
  EXPECT_EQ(FieldValueToText(v), "05:06:07");
  v.Kind = ftDateTime;
  EXPECT_EQ(FieldValueToText(v), "2020-03-04 05:06:07");
  v.Kind = ftTimeStamp;
  // With the default FractionDigits, Fraction counts milliseconds, so 5 prints as ".005".
  v.Fraction = 5;  // 5 ms, not 500
  EXPECT_EQ(FieldValueToText(v), "2020-03-04 05:06:07.005");
  v.Fraction = 123456;
  v.FractionDigits = 6;
  EXPECT_EQ(FieldValueToText(v), "2020-03-04 05:06:07.123456");
  v.Kind = ftTimeStampOffset;
  v.Fraction = 7;
  v.FractionDigits = 3;
  // An offset of 90 minutes prints as "01:30" with no plus sign; a negative offset gets a leading
  // "-".
  v.OffsetMinutes = 90;
  EXPECT_EQ(FieldValueToText(v), "2020-03-04 05:06:07.007 01:30");
  v.OffsetMinutes = -330;
  EXPECT_EQ(FieldValueToText(v), "2020-03-04 05:06:07.007 -05:30");
  v.Kind = ftString;
  v.Text = "abc";
  EXPECT_EQ(FieldValueToText(v), "abc");
  // The year is zero-padded to four digits, so 33 prints as "0033".
  v.DateTime.Year = 33;
  v.Kind = ftDate;
  EXPECT_EQ(FieldValueToText(v), "0033-03-04");
}

TEST(ValueHelpers, ElapsedAndRemainingTime) {
  // Seconds are rounded half to even: 1500 ms gives 2 s and 2500 ms also gives 2 s. Hours grow
  // past 99, and negative input clamps to zero.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "00:00:00"},        {1499, "00:00:01"},     {1500, "00:00:02"},  {2500, "00:00:02"},
      {59'600, "00:01:00"},   {3'599'500, "01:00:00"}, {3'723'000, "01:02:03"},
      {360'000'000, "100:00:00"}, {-5, "00:00:00"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(FormatElapsed(ms), text) << ms;
  // With 25 of 100 done in 1000 ms, the remaining 75 take 3000 ms at the same rate. When nothing
  // is done yet, or the total is zero, the estimate is 0.
  EXPECT_DOUBLE_EQ(EstimateRemaining(25, 100, 1000), 3000);
  EXPECT_DOUBLE_EQ(EstimateRemaining(0, 100, 1000), 0);
  EXPECT_DOUBLE_EQ(EstimateRemaining(5, 0, 1000), 0);
}

TEST(ValueHelpers, DateTemplates) {
  const TDateTimeParts now{2020, 3, 4, 5, 6, 7, 0};
  // Tokens such as #YYYY#, #mm#, #dd#, #hh#, #MI# and #ss# are each replaced wherever they appear,
  // and the year token is matched without case. A lone "#" stays as it is.
  EXPECT_EQ(ExpandDateTemplate("data_#YYYY##mm##dd#.sql", now), "data_20200304.sql");
  EXPECT_EQ(ExpandDateTemplate("#hh#-#MI#-#ss#_#yyyy#_#yyyy#", now), "05-06-07_2020_2020");
  EXPECT_EQ(ExpandDateTemplate("plain.sql", now), "plain.sql");
  EXPECT_EQ(ExpandDateTemplate("a#b", now), "a#b");
  // The overload without a time leaves text that has no tokens unchanged.
  EXPECT_EQ(ExpandDateTemplate("plain.sql"), "plain.sql");
}

TEST(ValueHelpers, ParameterNames) {
  // A name becomes "p_", then the name with every non-identifier character turned into "_", with
  // CR and LF dropped, and "_0" at the end, capped at 30 bytes. For example,
  // "p_abcdefghijklmnopqrstuvwxyz_0" is 2+26+2 = 30 bytes.
  const std::pair<const char*, const char*> cases[] = {
      {"Order Date", "p_Order_Date_0"},
      {"a/b", "p_a_0"},
      {"x.y-z:\"w\\?|`~!@#$%^&*()[]<>'", "p_x_y_z__w___________________0"},
      {"line\r\nbreak", "p_linebreak_0"},
      // Characters that break a prepared statement become "_" too.
      {"a,b;c=d+e{f}\tg", "p_a_b_c_d_e_f__g_0"},
      {"abcdefghijklmnopqrstuvwxyz0123456789", "p_abcdefghijklmnopqrstuvwxyz_0"},
      // Bind names are plain ASCII identifiers of at most 30 bytes.
      {"Gr\xC3\xB6\xC3\x9F" "e", "p_Gr__e_0"},
      {"", "p__0"},
  };
  for (const auto& [name, param] : cases) EXPECT_EQ(MakeParamName(name), param) << name;
  // A name of 40 two-byte characters stays within 30 bytes.
  std::string wide;
  // This builds 40 two-byte characters (80 bytes). Each character becomes one "_", and only 26 of
  // them fit between "p_" and "_0".
  for (int i = 0; i < 40; ++i) wide += "\xC3\xA9";
  EXPECT_EQ(MakeParamName(wide), "p_" + std::string(26, '_') + "_0");
}

TEST(ValueHelpers, FieldKindClasses) {
  using enum TFieldType;
  // These cases separate close kinds: ftBoolean is not a number kind, and ftBytes is not a LOB
  // even though it holds binary data.
  EXPECT_TRUE(IsDateTimeKind(ftTimeStampOffset));
  EXPECT_FALSE(IsDateTimeKind(ftString));
  EXPECT_TRUE(IsNumberKind(ftLargeint));
  EXPECT_TRUE(IsNumberKind(ftShortint));
  EXPECT_FALSE(IsNumberKind(ftBoolean));
  EXPECT_TRUE(IsBinaryLobKind(ftOraBlob));
  EXPECT_FALSE(IsBinaryLobKind(ftMemo));
  EXPECT_TRUE(IsTextLobKind(ftWideMemo));
  EXPECT_TRUE(IsLobKind(ftGraphic));
  EXPECT_TRUE(IsLobKind(ftOraClob));
  EXPECT_FALSE(IsLobKind(ftBytes));
}

}  // namespace
}  // namespace qm
