// The pieces an independent verify is made of: exact comparison of stored
// values, SQLite's own affinity, dates read by format names.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "verify/AffinityEngine.h"
#include "verify/DateText.h"
#include "verify/StoredCell.h"

namespace qm {
namespace {

// Builders for a cell of each storage kind, so the tables can list cells inline; a NULL is a
// default-constructed cell.
TStoredCell Int(int64_t v) {
  TStoredCell c;
  c.SetInteger(v);
  return c;
}
TStoredCell Real(double v) {
  TStoredCell c;
  c.SetFloat(v);
  return c;
}
TStoredCell Text(std::string_view v) {
  TStoredCell c;
  c.SetText(v);
  return c;
}
TStoredCell Blob(std::string_view v) {
  TStoredCell c;
  c.SetBlob(v);
  return c;
}
TStoredCell Null() { return TStoredCell(); }

TEST(StoredCell, EqualOnlyInKindAndEveryBit) {
  struct Case {
    TStoredCell a, b;
    bool same;
  };
  const Case cases[] = {
      {Int(5), Int(5), true},
      {Int(5), Text("5"), false},
      {Int(5), Real(5.0), false},
      {Real(0.1 + 0.2), Real(0.3), false},
      {Real(0.1 + 0.2), Real(0.30000000000000004), true},
      {Real(-0.0), Real(0.0), false},
      {Text(std::string_view("a\0b", 3)), Text(std::string_view("a\0c", 3)), false},
      {Text("abc"), Blob("abc"), false},
      {Blob(""), Null(), false},
      {Text(""), Null(), false},
      {Null(), Null(), true},
      {Int(9007199254740993), Int(9007199254740992), false},
  };
  // Both cells are described on failure so the message shows exactly what was compared.
  for (const Case& c : cases) EXPECT_EQ(SameCell(c.a, c.b), c.same) << DescribeCell(c.a) << " / " << DescribeCell(c.b);
  // REAL prints with 17 significant digits so the text reads back to the same double. TEXT escapes
  // a NUL or non-ASCII byte as \xHH, and BLOB gives its length and hex.
  EXPECT_EQ(DescribeCell(Real(0.1 + 0.2)), "REAL 0.30000000000000004");
  EXPECT_EQ(DescribeCell(Text(std::string_view("a\0\xC3", 3))), "TEXT 'a\\x00\\xC3'");
  EXPECT_EQ(DescribeCell(Blob("\x01\xFF")), "BLOB 2 bytes 01FF");
}

// These follow SQLite's substring rules in order: INT anywhere gives Integer (POINT holds INT),
// then CHAR, CLOB or TEXT give Text, then an empty name or BLOB gives Blob, then REAL, FLOA or
// DOUB give Real. Anything else is Numeric, STRING included.
TEST(Affinity, DeclaredTypesFollowSqlitesRules) {
  const std::pair<const char*, TAffinity> cases[] = {
      {"INTEGER", TAffinity::Integer},      {"bigint", TAffinity::Integer},  {"POINT", TAffinity::Integer},
      {"VARCHAR(10)", TAffinity::Text},     {"nclob", TAffinity::Text},      {"TEXT", TAffinity::Text},
      {"", TAffinity::Blob},                {"BLOB", TAffinity::Blob},       {"REAL", TAffinity::Real},
      {"double precision", TAffinity::Real}, {"FLOAT", TAffinity::Real},     {"NUMERIC", TAffinity::Numeric},
      {"DECIMAL(10,2)", TAffinity::Numeric}, {"DATETIME", TAffinity::Numeric}, {"BOOLEAN", TAffinity::Numeric},
      {"STRING", TAffinity::Numeric},
  };
  for (const auto& [type, affinity] : cases) EXPECT_EQ(AffinityOfDeclaredType(type), affinity) << type;
}

// Apply changes the cell in place. Integer and Numeric affinity turn a well-formed numeric text
// into a number, and an integral real into an integer ("1e3" becomes 1000, 3.0 becomes 3). They
// leave 2.5 and malformed text alone. Text affinity renders numbers but keeps blobs. Blob affinity
// changes nothing, and NULL stays NULL.
TEST(Affinity, ValuesBecomeWhatSqliteStores) {
  TAffinityEngine engine;
  struct Case {
    TAffinity affinity;
    TStoredCell in, out;
  };
  const Case cases[] = {
      {TAffinity::Integer, Text("12"), Int(12)},
      {TAffinity::Integer, Text("1,200.50"), Text("1,200.50")},
      {TAffinity::Integer, Text("FF"), Text("FF")},
      {TAffinity::Integer, Real(3.0), Int(3)},
      {TAffinity::Integer, Real(2.5), Real(2.5)},
      {TAffinity::Numeric, Text("12.50"), Real(12.5)},
      {TAffinity::Numeric, Text("1e3"), Int(1000)},
      {TAffinity::Real, Int(5), Real(5.0)},
      {TAffinity::Real, Text("0.30000000000000004"), Real(0.30000000000000004)},
      {TAffinity::Text, Int(5), Text("5")},
      {TAffinity::Text, Blob("ab"), Blob("ab")},
      {TAffinity::Blob, Text("12"), Text("12")},
      {TAffinity::Integer, Null(), Null()},
  };
  for (const Case& c : cases) {
    // The case is const, so Apply works on a copy.
    TStoredCell v = c.in;
    engine.Apply(c.affinity, v);
    EXPECT_TRUE(SameCell(v, c.out)) << DescribeCell(c.in) << " -> " << DescribeCell(v);
  }
}

// Outer spaces and single quotes are stripped, and one-digit days and months are accepted. A month
// of 31 or trailing text is refused. A format without day parts takes day 1, and one without a
// date part describes only the time.
TEST(DateText, ReadsTheSessionsFormatNames) {
  struct Case {
    const char* text;
    const char* format;
    const char* moment;  // nullptr: not readable in that format
  };
  const Case cases[] = {
      {"31/12/2021", "dd/mm/yyyy", "2021-12-31 00:00:00"},
      {" '1/2/2021' ", "dd/mm/yyyy", "2021-02-01 00:00:00"},
      {"12/31/2021", "dd/mm/yyyy", nullptr},
      {"2021-03-04 05:06:07.25", "yyyy-mm-dd hh24:mi:ss.ff", "2021-03-04 05:06:07.25"},
      {"20210304", "yyyymmdd", "2021-03-04 00:00:00"},
      {"Mar 4 2021 5:06PM", "mon dd yyyy hh:miAM", "2021-03-04 17:06:00"},
      {"04 March 2021", "dd mon yyyy", "2021-03-04 00:00:00"},
      {"12:30:00 am", "hh24:mi:ss AM", "00:30:00"},
      {"2021-03", "yyyy-mm", "2021-03-01 00:00:00"},
      {"2021-03-04x", "yyyy-mm-dd", nullptr},
  };
  for (const Case& c : cases) {
    TDateParts d;
    const bool read = ReadDateByFormat(c.text, c.format, d);
    EXPECT_EQ(read, c.moment != nullptr) << c.text;
    // The moment is compared only when the text was read, so a wrong refusal is reported once, by
    // the check above.
    if (read && c.moment) { EXPECT_EQ(DescribeDate(d), c.moment) << c.text; }
  }
  TDateParts two, four;
  // The two-digit year 85 must land on 1985 to match the stored date; one second later no longer
  // matches, and the dotted stored form is refused.
  ASSERT_TRUE(ReadDateByFormat("31/12/85", "dd/mm/yy", two));
  ASSERT_TRUE(ReadStoredDate("1985-12-31", four));
  EXPECT_TRUE(SameMoment(two, four));
  ASSERT_TRUE(ReadStoredDate("1985-12-31 00:00:01", four));
  EXPECT_FALSE(SameMoment(two, four));
  EXPECT_FALSE(ReadStoredDate("31.12.1985", four));
}

}  // namespace
}  // namespace qm
