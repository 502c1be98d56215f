// The reader of a date column under its one format: each value read
// without regular expressions gives the date and time that the
// pattern-based parser gives, two-digit years follow the RR window, and
// values that do not fit the column's format are refused, never read under
// another format.
#include <gtest/gtest.h>

#include <string>

#include "parse/DateColumnReader.h"
#include "parse/DateFormatDetector.h"
#include "parse/DateFormatParser.h"
#include "parse/Messages.h"

namespace qm {
namespace {

// AppendCanonical writes the date and time as "yyyy-mm-dd hh:mm:ss" plus a fraction of the given
// number of digits. With 0 digits there is no fraction, and with 9 digits the seven parsed digits
// 1234567 appear as "123456700".
std::string Canonical(const TDateReading& r, int digits) {
  std::string s;
  TDateColumnReader::AppendCanonical(s, r, digits);
  return s;
}

// Builds a reader for one format and turns the outcome into one string, "refused" or the canonical
// text, so each table row needs a single comparison.
std::string ReadAs(const std::string& format, const std::string& value, int digits = 0) {
  TDateColumnReader reader(format);
  TDateReading r;
  if (!reader.Read(value, r)) return "refused";
  return Canonical(r, digits);
}

TEST(DateColumnReader, ReadsTheValuesOfItsFormat) {
  struct Case {
    const char* format;
    const char* value;
    // The number of fraction digits to print, not the number read from the value.
    int digits;
    const char* expected;
  } cases[] = {
      {"yyyy-mm-dd", "2021-03-03", 0, "2021-03-03 00:00:00"},
      {"yyyy-mm-dd", "  '2021-3-4'  ", 0, "2021-03-04 00:00:00"},   // trimmed and dequoted as detection does
      {"yyyy-mm-dd", "\"2021-03-05\"", 0, "2021-03-05 00:00:00"},
      {"dd/mm/yyyy hh24:mi", "31/12/1999 23:59", 0, "1999-12-31 23:59:00"},
      {"mm/dd/yyyy", "12/31/1999", 0, "1999-12-31 00:00:00"},
      {"dd/mm/yy", "31/12/85", 0, "1985-12-31 00:00:00"},   // RR: not 2085
      {"dd/mm/yy", "01/02/03", 0, "2003-02-01 00:00:00"},
      {"yymmdd", "491231", 0, "2049-12-31 00:00:00"},
      {"yyyymmddhh24miss", "20210303101112", 0, "2021-03-03 10:11:12"},
      {"yyyymmdd", "20240229", 0, "2024-02-29 00:00:00"},
      {"dd mon yyyy", "03 Mar 2021", 0, "2021-03-03 00:00:00"},
      {"dd-mon-yy", "03-MAR-99", 0, "1999-03-03 00:00:00"},
      {"mon dd, yyyy", "March 3, 2021", 0, "2021-03-03 00:00:00"},
      {"mon dd yyyy hh:miAM", "Mar  3 2021  1:05PM", 0, "2021-03-03 13:05:00"},
      {"mm/dd/yyyy hh:mi:ss AM", "3/3/2021 12:00:01 AM", 0, "2021-03-03 00:00:01"},
      {"yyyy-mm-dd hh24:mi:ss.fff", "2021-03-03 10:11:12.345", 3, "2021-03-03 10:11:12.345"},
      {"yyyy-mm-dd hh24:mi:ss.fffffff", "2021-03-03 10:11:12.1234567", 9, "2021-03-03 10:11:12.123456700"},
      {"yyyy-mm-ddThh24:mi:ss.fffZ", "2021-03-03t10:11:12.345z", 3, "2021-03-03 10:11:12.345"},
      {"yyyy-mm-dd hh24:mi:ssTZR", "2021-03-03 10:11:12+02:00", 0, "2021-03-03 10:11:12"},
      {"dy, dd mon yyyy hh24:mi:ss TZR", "Wed, 03 Mar 2021 10:11:12 -0500", 0, "2021-03-03 10:11:12"},
      {"yyyy-mm-dd hh24:mi:ss UTC", "2021-03-03 10:11:12 UTC", 0, "2021-03-03 10:11:12"},
      {"yyyy_mm_dd hh24_mi_ss", "2021_03_03 10_11_12", 0, "2021-03-03 10:11:12"},
      {msg::kExcelDate, "44258", 0, "2021-03-03 00:00:00"},
      {msg::kExcelDateTime, "44258.5", 0, "2021-03-03 12:00:00"},
      // refused: another layout, impossible dates and times, trailing text
      {"yyyy-mm-dd", "03/03/2021", 0, "refused"},
      {"dd/mm/yyyy", "31/02/2021", 0, "refused"},
      {"dd/mm/yyyy", "12/31/2021", 0, "refused"},
      {"yyyy-mm-dd hh24:mi:ss", "2021-03-03 24:00:00", 0, "refused"},
      {"yyyy-mm-dd", "2021-03-03x", 0, "refused"},
      {"yyyy-mm-dd", "0000-01-01", 0, "refused"},
      {"dd mon yyyy", "03 Foo 2021", 0, "refused"},
      {"yyyy-mm-dd", "", 0, "refused"},
      {"ISODate", "ISODate(\"2021-03-03\")", 0, "refused"},  // no reader of its own
  };
  // The format and the value name the failing row.
  for (const auto& c : cases) EXPECT_EQ(ReadAs(c.format, c.value, c.digits), c.expected) << c.format << " " << c.value;
}

TEST(DateColumnReader, TwoDigitYearsFollowTheRRWindow) {
  struct Case {
    int twoDigits, currentYear, expected;
  } cases[] = {{85, 2026, 1985}, {49, 2026, 2049}, {0, 2026, 2000}, {50, 2026, 1950},
               {49, 2051, 2149}, {85, 2051, 2085}, {10, 1999, 2010}, {99, 1999, 1999}};
  // Traced from the cases: when the current year's last two digits are below 50, values 0–49 fall
  // in its own century and 50–99 in the one before (2026: 49→2049, 50→1950). From 50 on, values
  // 0–49 fall in the next century and 50–99 in its own (2051: 49→2149, 85→2085; 1999: 10→2010,
  // 99→1999).
  for (const auto& c : cases)
    EXPECT_EQ(TDateColumnReader::RRYear(c.twoDigits, c.currentYear), c.expected) << c.twoDigits << " " << c.currentYear;
}

// Every value the detector reads as a valid date is read by the reader of
// the detected format to the same date and time as the pattern-based
// parser (while the current year lies before 2050, RR and a pivot at 50
// agree).
TEST(DateColumnReader, AgreesWithThePatternParserOnDetectedValues) {
  // Each value must be detected as some format, and that format must have a reader that accepts
  // the value.
  const char* values[] = {
      "31/01/2024", "2024-01-31", "01/31/2024", "2024.01.31", "31.01.2024", "31-01-2024", "31 Jan 2024",
      "Jan 31, 2024", "Jan 31 2024 10:11AM", "Jan 31 2024 10:11:12:345PM", "01-31-2024", "2024/01/31", "20240131",
      "20240131101112", "31 Jan 2024 10:11:12:345", "2024-01-31 10:11:12", "2024-01-31 10:11", "20240131 10:11:12",
      "2024-01-31 10:11:12.3", "2024-01-31 10:11:12.34", "2024-01-31 10:11:12.345", "2024-01-31T10:11:12.345",
      "2024 01 31 10:11:12", "01/31/24", "31/01/24", "31-01-24", "31 Jan 24", "Jan 31, 24", "240131", "202401",
      "2024-01", "01/31/24 10:11:12 PM", "31/01/2024 10:11:12", "01.31.2024 10.11.12", "2024/01/31 10:11",
      "31/01/2024 10:11", "31-Jan-24", "2024/01/31 PM 10:11:12", "2024-01-31-10.11.12.123456",
      "2024-01-31 10:11:12.123456", "2024-01-31 10:11:12.1234567", "2024-01-31 10:11:12.123456789",
      "Wed, 31 Jan 2024", "2024-01-31 10:11:12Z", "2024-01-31T10:11:12Z", "2024-01-31T10:11:12.345Z",
      "2024-01-31T10:11:12.123456Z", "2024-01-31T10:11:12.123456", "2024-01-31T10:11:12", "31.01.2024.",
      "31.01.2024. 10:11:12", "31.01.2024 10:11:12", "2024/01/31 10:11:12", "01/31/24 10:11:12", "24-01-31 10:11",
      "01/31/2024 10:11:12 AM", "31/01/2024 12:11:12 AM", "01/31/24 10:11 PM", "31/01/2024 10.11",
      "2024_01_31_10:11:12", "2024_01_31 10:11:12", "2024_01_31 10_11_12", "2024:01:31", "2024:01:31 10:11:12",
      "2024-01-31 10:11:12 UTC", "1/2/2024", "2024-1-2 3:04:05",
  };
  TDateFormatDetector detector;
  TDateFormatParser parser;
  for (const char* v : values) {
    // Detection fails the whole test at once, since there is no format to build a reader for.
    const std::string& format = detector.Detect(v);
    ASSERT_NE(format, msg::kCannotDetect) << v;
    TDateColumnReader reader(format);
    // Ok must hold for every format the detector returns for these values.
    ASSERT_TRUE(reader.Ok()) << format;
    TDateReading r;
    ASSERT_TRUE(reader.Read(v, r)) << v << " as " << format;
    // DecodeDateTime splits the parser's result into parts, so each field can be compared on its
    // own.
    const TDateTimeParts expected = DecodeDateTime(parser.ParseDateTime(v, format));
    // These two formats carry no day or time, so only the year and month are compared.
    if (format == "yyyymm" || format == "yyyy-mm") {
      EXPECT_EQ(r.Parts.Year, expected.Year) << v;
      EXPECT_EQ(r.Parts.Month, expected.Month) << v;
      continue;
    }
    EXPECT_EQ(r.Parts.Year, expected.Year) << v << " as " << format;
    EXPECT_EQ(r.Parts.Month, expected.Month) << v << " as " << format;
    EXPECT_EQ(r.Parts.Day, expected.Day) << v << " as " << format;
    EXPECT_EQ(r.Parts.Hour, expected.Hour) << v << " as " << format;
    EXPECT_EQ(r.Parts.Minute, expected.Minute) << v << " as " << format;
    EXPECT_EQ(r.Parts.Second, expected.Second) << v << " as " << format;
    // Parts keep milliseconds, so a longer fraction such as 123456789 is compared only down to the
    // millisecond.
    EXPECT_EQ(r.Parts.MSec, expected.MSec) << v << " as " << format;
  }
}

}  // namespace
}  // namespace qm
