// The keys an Oracle table is compared by: the same value on both sides
// gives the same key, a changed value a different one; and the read
// expressions are Oracle SQL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/OracleGrammar.h"
#include "support/TestSupport.h"
#include "verify/ColumnChecksum.h"
#include "verify/OracleValue.h"

namespace qm {
namespace {

std::string Dec(const std::string& text, int scale = -1) {
  std::string key;
  return NumberKeyOfDecimal(text, scale, key) ? key : "<none>";
}
std::string Dbl(double v, int scale = -1) {
  std::string key;
  return NumberKeyOfDouble(v, scale, key) ? key : "<none>";
}
// The result of NumberKeyOfInteger is not checked, because every int64 has a key; the key is
// returned as the call leaves it.
std::string Int(int64_t v, int scale = -1) {
  std::string key;
  NumberKeyOfInteger(v, scale, key);
  return key;
}

// Each pair must give one key. The scale rounds half away from zero: "1.005" at scale 2 becomes
// 1.01. The double nearest 1.005 lies below it, so it rounds to "1". A double matches any decimal
// text that reads back to the same double.
TEST(OracleValue, NumbersReadBackAsTheSourceGaveThem) {
  // Source value (its own kind) against the text TO_CHAR(..., 'TM9') gives
  // for what the column holds.
  struct Same {
    std::string source, target;
  };
  const std::vector<Same> same = {
      {Dec("1250.50", 2), Dec("1250.5")},
      {Dec("0.5"), Dec(".5")},
      {Dec("-0.0"), Dec("0")},
      {Dec(" 12 "), Dec("12")},
      {Dec("1.2E+03"), Dec("1200")},
      {Dec("1.005", 2), Dec("1.01")},       // half away from zero
      {Dec("-1.005", 2), Dec("-1.01")},
      {Dec("0.004", 2), Dec("0")},
      {Dec("99.995", 2), Dec("100")},
      {Dec("12.7", 0), Dec("13")},
      {Dbl(3.141592653589793), Dec("3.141592653589793")},
      {Dbl(3.141592653589793), Dec("3.1415926535897931")},  // more digits, the same double
      {Dbl(0.30000000000000004), Dec(".30000000000000004")},
      {Dbl(1e17), Dec("100000000000000000")},
      {Dbl(std::ldexp(1.0, 60)), Dec("1152921504606846976")},
      {Dbl(1.005, 2), Dec("1")},  // the double 1.005 is 1.00499999999999989...
      {Dbl(2.5, 0), Dec("3")},
      {Dbl(-0.0), Dec("0")},
      {Int(9007199254740993), Dec("9007199254740993")},
      {Int(std::numeric_limits<int64_t>::min()), Dec("-9223372036854775808")},
      {Int(42, 2), Dec("42")},
  };
  for (size_t i = 0; i < same.size(); ++i) {
    EXPECT_NE(same[i].source, "<none>") << i;
    EXPECT_EQ(same[i].source, same[i].target) << i;
  }
  struct Differ {
    std::string source, target;
  };
  // Pairs that must not meet. Each key keeps every digit the source holds: the int64 2^53+1
  // differs from 2^53, and a double's shortest text differs from a shorter rounding of it.
  const std::vector<Differ> differ = {
      {Dbl(3.141592653589793), Dec("3.14159265358979")},
      {Dbl(0.30000000000000004), Dec(".3")},
      {Int(9007199254740993), Dec("9007199254740992")},
      {Dec("1.005", 2), Dec("1")},
      {Dec("12"), Dec("12.000000001")},
      {Int(-5), Dec("5")},
  };
  for (size_t i = 0; i < differ.size(); ++i) EXPECT_NE(differ[i].source, differ[i].target) << i;
  // Only a plain signed decimal with an optional exponent is read. Separators, currency signs,
  // hex, a second point, a lone or bare exponent, a doubled sign and an inner space are all
  // refused, though outer spaces (" 12 ") are accepted above.
  for (const char* bad : {"", "1,200.50", "$5", "FF", "1.2.3", "e5", "1e", "--1", "12 34"})
    EXPECT_EQ(Dec(bad), "<none>") << bad;
  EXPECT_EQ(Dbl(std::numeric_limits<double>::infinity()), "<none>");
  EXPECT_EQ(Dbl(std::nan("")), "<none>");
}

// ClassifyOracleType reads type names in either case. The scale column is checked only for Number
// and the fraction column only for Timestamp.
TEST(OracleValue, ColumnTypesAsTheDictionaryAndCreateTableNameThem) {
  struct Case {
    const char* type;
    TOracleColumnClass cls;
    int scale, fraction;
  };
  // NUMBER(10) and INTEGER fix the scale at 0, while bare NUMBER, "number(,)" and FLOAT give -1,
  // the same no-rounding scale Dec uses. TIMESTAMP without a precision means 6 fraction digits. A
  // zoned timestamp, LONG RAW and intervals fall to Other.
  const Case cases[] = {
      {"NUMBER(10,2)", TOracleColumnClass::Number, 2, 6},
      {"number(10,0)", TOracleColumnClass::Number, 0, 6},
      {"NUMBER(10)", TOracleColumnClass::Number, 0, 6},
      {"number(,0)", TOracleColumnClass::Number, 0, 6},
      {"number(,)", TOracleColumnClass::Number, -1, 6},
      {"NUMBER", TOracleColumnClass::Number, -1, 6},
      {"INTEGER", TOracleColumnClass::Number, 0, 6},
      {"FLOAT", TOracleColumnClass::Number, -1, 6},
      {"BINARY_DOUBLE", TOracleColumnClass::BinaryDouble, -1, 6},
      {"BINARY_FLOAT", TOracleColumnClass::BinaryFloat, -1, 6},
      {"DATE", TOracleColumnClass::Date, -1, 6},
      {"TIMESTAMP(3)", TOracleColumnClass::Timestamp, -1, 3},
      {"timestamp", TOracleColumnClass::Timestamp, -1, 6},
      {"TIMESTAMP(6) WITH TIME ZONE", TOracleColumnClass::Other, -1, 6},
      {"VARCHAR2(60 CHAR)", TOracleColumnClass::Text, -1, 6},
      {"nvarchar2(20)", TOracleColumnClass::Text, -1, 6},
      {"CLOB", TOracleColumnClass::Text, -1, 6},
      {"CHAR(2)", TOracleColumnClass::PaddedText, -1, 6},
      {"NCHAR(2)", TOracleColumnClass::PaddedText, -1, 6},
      {"BLOB", TOracleColumnClass::Blob, -1, 6},
      {"RAW(16)", TOracleColumnClass::Raw, -1, 6},
      {"LONG RAW", TOracleColumnClass::Other, -1, 6},
      {"INTERVAL DAY(2) TO SECOND(6)", TOracleColumnClass::Other, -1, 6},
  };
  for (const Case& c : cases) {
    const TOracleColumnType t = ClassifyOracleType(c.type);
    // The enum class is cast to int so that gtest can print both sides when they differ.
    EXPECT_EQ(static_cast<int>(t.Class), static_cast<int>(c.cls)) << c.type;
    if (t.Class == TOracleColumnClass::Number) { EXPECT_EQ(t.Scale, c.scale) << c.type; }
    if (t.Class == TOracleColumnClass::Timestamp) { EXPECT_EQ(t.FractionDigits, c.fraction) << c.type; }
  }
}

TEST(OracleValue, MomentsBinaryNumbersAndTwoDigitYears) {
  TDateParts d;
  // ReadStoredDate keeps all nine fraction digits. MomentKey then rounds to the requested count:
  // .123456789 at 6 digits gives .123457, and at 0 digits the fraction is dropped.
  ASSERT_TRUE(ReadStoredDate("2024-05-06 07:08:09.123456789", d));
  EXPECT_EQ(MomentKey(d, 0), "2024-05-06 07:08:09");
  EXPECT_EQ(MomentKey(d, 6), "2024-05-06 07:08:09.123457");
  EXPECT_EQ(MomentKey(d, 3), "2024-05-06 07:08:09.123");
  ASSERT_TRUE(ReadStoredDate("2024-05-06 07:08:09.120000000", d));
  // Trailing zeros of the fraction are dropped even when 9 digits are asked for: .120000000 prints
  // as .12.
  EXPECT_EQ(MomentKey(d, 9), "2024-05-06 07:08:09.12");
  ASSERT_TRUE(ReadStoredDate("2024-05-06", d));
  // A date with no time reads as midnight, and no fraction is printed for it.
  EXPECT_EQ(MomentKey(d, 6), "2024-05-06 00:00:00");

  // RR: the year a two-digit year means, as Oracle reads it.
  EXPECT_EQ(YearOfTwoDigits(85, 2026), 1985);
  EXPECT_EQ(YearOfTwoDigits(31, 2026), 2031);
  EXPECT_EQ(YearOfTwoDigits(49, 2026), 2049);
  EXPECT_EQ(YearOfTwoDigits(50, 2026), 1950);
  // With the current year at 2075, in the second half of its century, a low year such as 10 moves
  // into the next century (2110), while 85 stays at 2085.
  EXPECT_EQ(YearOfTwoDigits(10, 2075), 2110);
  EXPECT_EQ(YearOfTwoDigits(85, 2075), 2085);

  // The bits as UTL_RAW.CAST_FROM_BINARY_DOUBLE gives them (big-endian).
  std::string key;
  // false keeps the full double and gives 16 hex digits. true narrows to BINARY_FLOAT and gives 8.
  // key is reused, so each call must replace its contents rather than append.
  BinaryKeyOfDouble(1.0, false, key);
  EXPECT_EQ(key, "3FF0000000000000");
  BinaryKeyOfDouble(-0.0, false, key);
  EXPECT_EQ(key, "8000000000000000");
  BinaryKeyOfDouble(0.1, true, key);
  EXPECT_EQ(key, "3DCCCCCD");
  // The length is passed explicitly so the leading NUL byte is kept; every byte becomes two
  // uppercase hex digits.
  EXPECT_EQ(HexKey(std::string("\x00\xff\x10", 3)), "00FF10");
}

TEST(ColumnChecksumTest, OrderDoesNotCountButEveryValueAndNullDoes) {
  TColumnChecksum a, b, c, d;
  // The same three values added in another order must give an equal checksum.
  for (const char* v : {"x", "y", "z"}) a.AddValue(v);
  for (const char* v : {"z", "x", "y"}) b.AddValue(v);
  EXPECT_EQ(a, b);
  // Swapping z for a second y changes the checksum, so duplicates are counted and do not collapse.
  for (const char* v : {"x", "y", "y"}) c.AddValue(v);
  EXPECT_NE(a, c);
  d.AddValue("x");
  d.AddValue("y");
  // AddNull counts apart from the values in Nulls, and it still changes the checksum's equality.
  d.AddNull();
  EXPECT_NE(a, d);
  EXPECT_EQ(d.Nulls, 1);
  TColumnChecksum empty;
  empty.AddValue("");
  TColumnChecksum null;
  null.AddNull();
  EXPECT_NE(empty, null) << "an empty text is not NULL";
}

// Joins the read expression of each supported class into one select and hands it to the Oracle
// grammar checker. The test is skipped when OracleGrammarMissing gives a reason.
TEST(OracleValue, TheReadExpressionsAreOracleSql) {
  const std::string missing = test::OracleGrammarMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  std::string sql = "select ";
  const char* types[] = {"NUMBER(10,2)", "BINARY_DOUBLE", "BINARY_FLOAT", "DATE", "TIMESTAMP(6)", "VARCHAR2(20)",
                         "CHAR(2)", "BLOB", "RAW(16)"};
  int n = 0;
  for (const char* type : types) {
    // Columns are quoted as "C1", "C2" and so on, and each expression is aliased back to its
    // column name.
    const std::string column = "\"C" + std::to_string(++n) + "\"";
    if (n > 1) sql += ", ";
    sql += OracleReadExpression(ClassifyOracleType(type), column) + " " + column;
  }
  sql += " from \"SCOTT\".\"T\"";
  test::TempDir dir;
  int rc = 0;
  // A nonzero rc means the grammar refused the statement; the checker's report and the SQL are
  // printed with the failure.
  const std::string report = test::RunOracleGrammar({sql}, dir.Path(), rc);
  EXPECT_EQ(rc, 0) << report << "\n" << sql;
}

}  // namespace
}  // namespace qm
