#include <gtest/gtest.h>

#include <set>
#include <string>

#include "parse/DateFormatDetector.h"
#include "parse/DateFormatParser.h"
#include "parse/DateFormatTable.h"
#include "parse/Messages.h"
#include "platform/TextUtil.h"
#include "log/Log.h"

namespace qm {
namespace {

TEST(DateFormatTable, KeepsTheStoredVocabularyAndItsQuirks) {
  const auto& pats = TDateFormatDetector::Patterns();
  ASSERT_EQ(pats.size(), 88u);
  std::set<std::string> folded;
  for (const auto& p : pats) EXPECT_TRUE(folded.insert(UpperCase(p.Name)).second) << p.Name;
  // Names that sessions store, by position.
  EXPECT_EQ(pats[0].Name, "dd/mon/yyyy:hh24:mi:ss TZR");
  EXPECT_EQ(pats[58].Name, "ISODate");
  EXPECT_EQ(pats[73].Name, "dd-mm-yy hh24:mi");  // its pattern reads yy-mm-dd
  EXPECT_EQ(pats[73].Regex.Pattern(),
            R"(^(\d{2})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)");
  EXPECT_EQ(pats[85].Name, "Excel Time");
  EXPECT_EQ(pats[87].Name, "Excel DateTime");
  // The unescaped "." of "yyyy.mm.dd hh24:mi:ss.fff".
  EXPECT_EQ(pats[25].Regex.Pattern().substr(0, 11), R"(^(\d{4}).(1)");
}

struct DetectCase {
  const char* value;
  const char* expected;
};

TEST(DateFormatDetector, DetectsByTableOrder) {
  const DetectCase cases[] = {
      {" '2020-01-31' ", "yyyy-mm-dd"},
      {"\"2020-01-31\"", "yyyy-mm-dd"},
      {"Jan 5 2020 3:04PM", "mon dd yyyy hh:miAM"},
      {"05 JAN 2020", "dd mon yyyy"},
      {"Sun, 05 Jan 2020", "dy, dd mon yyyy"},
      {"2020-01-31T10:11:12.123Z", "yyyy-mm-ddThh24:mi:ss.fffZ"},
      {"2020-01-31t10:11:12.123z", "yyyy-mm-ddThh24:mi:ss.fffZ"},  // upper-cased before matching
      {"2020-01-31 10:11:12.7654321 +01:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR"},
      {"ISODate(\"2020-01-31T10:11:12.123+01:00\")", "ISODate"},
      {"43831", "Excel Date"},
      {"0.5", "Excel Time"},
      {"43831.25", "Excel DateTime"},
      {"999999", "Cannot Detect"},
      {"2020", "Excel Date"},
      {"01/02/2020", "mm/dd/yyyy"},
      {"13/02/2020", "dd/mm/yyyy"},
      {"20200101", "yyyymmdd"},
      {"200101", "yymmdd"},
      {"202001", "yyyymm"},
      {"2020-01-31 10:11:12", "yyyy-mm-dd hh24:mi:ss"},
      {"25-12-19 10:11", "dd-mm-yy hh24:mi"},
      {"19-05-31 10:11", "dd-mm-yy hh24:mi"},
      {"25-12-99 10:11", "Cannot Detect"},
      {"|1/|2/2020", "Cannot Detect"},
      {"|1/02/2020", "dd/mm/yyyy"},  // "[1|2]" admits "|"
      {"2020x01x31 10:11:12.123", "yyyy.mm.dd hh24:mi:ss.fff"},
      {"2020-01-31 10:11:12\n", "yyyy-mm-dd hh24:mi:ss"},
      {"", "Cannot Detect"},
      {"   ", "Cannot Detect"},
      {"hello", "Cannot Detect"},
      {"'2020-01-31", "Cannot Detect"},  // no closing quote: kept
  };
  TDateFormatDetector d;
  for (const auto& c : cases) EXPECT_EQ(d.Detect(c.value), c.expected) << "value: " << c.value;
}

TEST(DateFormatDetector, SurvivesInvalidUtf8AndHugeValues) {
  TDateFormatDetector d;
  EXPECT_EQ(d.Detect("\xC3\x28 2020"), "Cannot Detect");
  EXPECT_EQ(d.Detect("05 \xFF\xFE 2020"), "Cannot Detect");  // invalid bytes match nothing
  EXPECT_EQ(d.Detect("M\xC3\xA4r 05 2020 3:04PM"), "mon dd yyyy hh:miAM");
  EXPECT_EQ(d.Detect(std::string(1 << 20, '7')), "Cannot Detect");
  EXPECT_EQ(d.Detect(std::string(1 << 20, 'x') + " 05 2020 10:11"), "mon dd yyyy hh:miAM");
  EXPECT_EQ(d.Detect("0." + std::string(1 << 20, '5')), "Excel Time");
}

TEST(DateFormatParserDetection, ColumnRulesAndTheirGuards) {
  TDateFormatParser p;
  EXPECT_EQ(p.GetDefaultFormat(), "yyyy-mm-dd hh24:mi:ss");
  // Every sample counts, in any order.
  EXPECT_EQ(p.DetectColumnFormat({{"01/02/2020"}, {"13/02/2020"}}, 0), "dd/mm/yyyy");
  EXPECT_EQ(p.DetectColumnFormat({{"13/02/2020"}, {"01/02/2020"}}, 0), "dd/mm/yyyy");
  EXPECT_EQ(p.DetectColumnFormat({{"2020-01-31"}, {"N/A"}, {""}}, 0), "yyyy-mm-dd");
  EXPECT_EQ(p.DetectColumnFormat({{"n/a"}, {"N/A"}}, 0), p.GetDefaultFormat());
  EXPECT_EQ(p.DetectColumnFormat({{"2020-01-31"}, {"junk"}}, 0), p.GetDefaultFormat());
  EXPECT_EQ(p.DetectColumnFormat({}, 0), p.GetDefaultFormat());
  EXPECT_EQ(p.DetectColumnFormat({{"a"}}, 1), p.GetDefaultFormat());
  // A ragged later row does not crash.
  EXPECT_EQ(p.DetectColumnFormat({{"x", "2020-01-31"}, {"y"}}, 1), "yyyy-mm-dd");

  EXPECT_EQ(p.DetectColumnFormatRaw({{"2020-01-31"}, {"N/A"}}, 0), "Cannot Detect");
  EXPECT_EQ(p.DetectColumnFormatRaw({{"2020-01-31"}, {""}}, 0), "yyyy-mm-dd");
  EXPECT_EQ(p.DetectColumnFormatRaw({}, 0), "CANNOT DETECT");

  EXPECT_EQ(p.DetectDialectFormat("junk"), p.GetDefaultFormat());
  EXPECT_EQ(p.DetectDialectFormat("2020-01-31"), "yyyy-mm-dd");

  const auto& choices = p.GetFormatChoices();
  ASSERT_EQ(choices.size(), 89u);
  EXPECT_EQ(choices[0], "Auto Detect");
  EXPECT_EQ(choices[1], "dd/mon/yyyy:hh24:mi:ss TZR");
}

// One value per format of the table: it must detect as that format, and so
// as no format before it. A pattern that shadows a later one shows here.
TEST(DateFormatDetector, EveryFormatHasAValueThatDetectsAsIt) {
  const char* const examples[kDateFormatCount] = {
      "31/Jan/2020:10:11:12 +0100",                  // dd/mon/yyyy:hh24:mi:ss TZR
      "Jan 31 2020 10:11AM",                         // mon dd yyyy hh:miAM
      "01/31/2020",                                  // mm/dd/yyyy
      "2020.01.31",                                  // yyyy.mm.dd
      "31/01/2020",                                  // dd/mm/yyyy
      "31.01.2020",                                  // dd.mm.yyyy
      "31-01-2020",                                  // dd-mm-yyyy
      "31 Jan 2020",                                 // dd mon yyyy
      "Jan 31, 2020",                                // mon dd, yyyy
      "10:11:12",                                    // hh24:mi:ss
      "Jan 31 2020 10:11:12:123AM",                  // mon dd yyyy hh:mi:ss:fffAM
      "01-31-2020",                                  // mm-dd-yyyy
      "2020/01/31",                                  // yyyy/mm/dd
      "20200131",                                    // yyyymmdd
      "20200131101112",                              // yyyymmddhh24miss
      "31 Jan 2020 10:11:12:123",                    // dd mon yyyy hh24:mi:ss:fff
      "10:11:12:123",                                // hh24:mi:ss:fff
      "10:11:12 AM",                                 // hh24:mi:ss AM
      "2020-01-31 10:11:12",                         // yyyy-mm-dd hh24:mi:ss
      "2020-01-31 10:11",                            // yyyy-mm-dd hh24:mi
      "20200131 10:11:12",                           // yyyymmdd hh24:mi:ss
      "2020-01-31 10:11:12.5",                       // yyyy-mm-dd hh24:mi:ss.f
      "2020-01-31 10:11:12.55",                      // yyyy-mm-dd hh24:mi:ss.ff
      "2020-01-31 10:11:12.555",                     // yyyy-mm-dd hh24:mi:ss.fff
      "2020-01-31T10:11:12.555",                     // yyyy-mm-ddThh24:mi:ss.fff
      "2020.01.31 10:11:12.555",                     // yyyy.mm.dd hh24:mi:ss.fff
      "2020 01 31 10:11:12",                         // yyyy mm dd hh24:mi:ss
      "01/31/20",                                    // mm/dd/yy
      "99.12.31",                                    // yy.mm.dd
      "31/01/20",                                    // dd/mm/yy
      "31.01.20",                                    // dd.mm.yy
      "31-01-20",                                    // dd-mm-yy
      "31 Jan 20",                                   // dd mon yy
      "Jan 31, 20",                                  // mon dd, yy
      "01-31-20",                                    // mm-dd-yy
      "99/12/31",                                    // yy/mm/dd
      "991231",                                      // yymmdd
      "202001",                                      // yyyymm
      "2020-01",                                     // yyyy-mm
      "01/31/20 10:11:12 AM",                        // mm/dd/yy hh:mi:ss AM
      "2020-01-31",                                  // yyyy-mm-dd
      "31/01/2020 10:11:12",                         // dd/mm/yyyy hh24:mi:ss
      "01.31.2020 10.11.12",                         // mm.dd.yyyy hh24.mi.ss
      "2020/01/31 10:11",                            // yyyy/mm/dd hh24:mi
      "31/01/2020 10:11",                            // dd/mm/yyyy hh24:mi
      "31-Jan-20",                                   // dd-mon-yy
      "2020/01/31 AM 10:11:12",                      // yyyy/mm/dd AM hh:mi:ss
      "2020-01-31 AM 10:11:12",                      // yyyy-mm-dd AM hh:mi:ss
      "2020-01-31-10.11.12.123456",                  // yyyy-mm-dd-hh24.mi.ss.ffffff
      "2020-01-31 10:11:12.123456",                  // yyyy-mm-dd hh24:mi:ss.ffffff
      "2020-01-31 10:11:12.1234567",                 // yyyy-mm-dd hh24:mi:ss.fffffff
      "2020-01-31 10:11:12.123456789",               // yyyy-mm-dd hh24:mi:ss.fffffffff
      "2020-01-31 10:11:12.1234567 +01:00",          // yyyy-mm-dd hh24:mi:ss.fffffff TZR
      "2020-01-31 10:11:12.123456+01:00",            // yyyy-mm-dd hh24:mi:ss.ffffffTZR
      "Fri, 31 Jan 2020",                            // dy, dd mon yyyy
      "Fri, 31 Jan 2020 10:11:12 +0100",             // dy, dd mon yyyy hh24:mi:ss TZR
      "Fri Jan 31 2020 10:11:12 GMT+0100",           // dy mon dd yyyy hh24:mi:ss GMTTZR
      "Fri Jan 31 10:11:12 +0100 2020",              // dy mon dd hh24:mi:ss TZR yyyy
      "ISODate(\"2020-01-31T10:11:12.123+01:00\")",  // ISODate
      "2020-01-31 10:11:12+01:00",                   // yyyy-mm-dd hh24:mi:ssTZR
      "2020-01-31 10:11:12Z",                        // yyyy-mm-dd hh24:mi:ssZ
      "2020-01-31T10:11:12Z",                        // yyyy-mm-ddThh24:mi:ssZ
      "2020-01-31T10:11:12.123Z",                    // yyyy-mm-ddThh24:mi:ss.fffZ
      "2020-01-31T10:11:12.123456Z",                 // yyyy-mm-ddThh24:mi:ss.ffffffZ
      "2020-01-31T10:11:12.123456",                  // yyyy-mm-ddThh24:mi:ss.ffffff
      "2020-01-31T10:11:12",                         // yyyy-mm-ddThh24:mi:ss
      "2020-01-31T10:11:12+01:00",                   // yyyy-mm-ddThh24:mi:ssTZR
      "2020-01-31T10:11:12.123+01:00",               // yyyy-mm-ddThh24:mi:ss.fffTZR
      "31.01.2020.",                                 // dd.mm.yyyy.
      "31.01.2020. 10:11:12",                        // dd.mm.yyyy. hh24:mi:ss
      "31.01.2020 10:11:12",                         // dd.mm.yyyy hh24:mi:ss
      "2020/01/31 10:11:12",                         // yyyy/mm/dd hh24:mi:ss
      "01/31/20 10:11:12",                           // mm/dd/yy hh24:mi:ss
      "20-01-31 10:11",                              // dd-mm-yy hh24:mi (reads yy-mm-dd)
      "01/31/2020 10:11:12 AM",                      // mm/dd/yyyy hh:mi:ss AM
      "31/01/2020 10:11:12 AM",                      // dd/mm/yyyy hh:mi:ss AM
      "01/31/20 10:11 AM",                           // mm/dd/yy hh:mi AM
      "31/01/2020 10.11",                            // dd/mm/yyyy hh24.mi
      "2020_01_31_10:11:12",                         // yyyy_mm_dd_hh24:mi:ss
      "2020_01_31 10:11:12",                         // yyyy_mm_dd hh24:mi:ss
      "2020_01_31 10_11_12",                         // yyyy_mm_dd hh24_mi_ss
      "2020:01:31",                                  // yyyy:mm:dd
      "2020:01:31 10:11:12",                         // yyyy:mm:dd hh24:mi:ss
      "2020:01:31 10:11:12+01:00",                   // yyyy:mm:dd hh24:mi:ssTZR
      "2020-01-31 10:11:12 UTC",                     // yyyy-mm-dd hh24:mi:ss UTC
      "0.5",                                         // Excel Time
      "43831",                                       // Excel Date
      "43831.25",                                    // Excel DateTime
  };
  const auto& pats = TDateFormatDetector::Patterns();
  TDateFormatDetector d;
  for (std::size_t i = 0; i < kDateFormatCount; ++i) {
    const int got = d.DetectIndex(examples[i]);
    EXPECT_EQ(got, static_cast<int>(i)) << "format " << i + 1 << " \"" << pats[i].Name << "\": " << examples[i]
                                        << " detects as \"" << (got < 0 ? "Cannot Detect" : pats[got].Name) << "\"";
  }
}

// Collects what reaches the global logger while it lives.
class LogCapture {
 public:
  LogCapture() : appender_(llDebug, 0) { GlobalLogger().AddAppender(&appender_); }
  ~LogCapture() { GlobalLogger().RemoveAppender(&appender_); }
  std::string Text() const { return appender_.GetText(); }

 private:
  TMemoryLogAppender appender_;
};

TSampleRows Column(std::initializer_list<const char*> values) {
  TSampleRows rows;
  for (const char* v : values) rows.push_back({v});
  return rows;
}

TEST(DateFormatDetector, TwoDigitYearsReadLastUnlessAValueSaysOtherwise) {
  TDateFormatDetector d;
  // One value: the year is taken as the last part when both readings are dates.
  EXPECT_EQ(d.Detect("31.01.20"), "dd.mm.yy");
  EXPECT_EQ(d.Detect("20/01/31"), "dd/mm/yy");
  EXPECT_EQ(d.Detect("01.02.03"), "dd.mm.yy");
  // Only one reading is a date.
  EXPECT_EQ(d.Detect("99.12.31"), "yy.mm.dd");
  EXPECT_EQ(d.Detect("00.12.31"), "yy.mm.dd");  // day 0 does not exist
  EXPECT_EQ(d.Detect("30.02.20"), "yy.mm.dd");  // 30 February does not exist
  EXPECT_EQ(d.Detect("99/12/31"), "yy/mm/dd");
  // No reading is a valid date: the layout is still named, conversion reports it.
  EXPECT_EQ(d.Detect("2020-02-30"), "yyyy-mm-dd");
}

TEST(DateFormatParserDetection, TheColumnDecidesNotItsLastValue) {
  TDateFormatParser p;
  struct ColumnCase {
    TSampleRows rows;
    const char* expected;
  } cases[] = {
      // yy.mm.dd is the only reading under which every value is a date.
      {Column({"99.12.31", "31.01.20"}), "yy.mm.dd"},
      {Column({"31.01.20", "99.12.31"}), "yy.mm.dd"},
      // dd.mm.yy for years 00-31 too, once one value rules out year-first.
      {Column({"20.01.05", "31.12.19"}), "dd.mm.yy"},
      {Column({"99/12/31", "20/01/31"}), "yy/mm/dd"},
      {Column({"13/02/2020", "01/02/2020"}), "dd/mm/yyyy"},
      {Column({"02/13/2020", "01/02/2020"}), "mm/dd/yyyy"},
      // Only ambiguous values: the two-digit year is read last.
      {Column({"31.01.20", "01.02.03"}), "dd.mm.yy"},
      // Samples with no format in common: the last one decides, as ever.
      {Column({"2020-01-31", "31.01.2020"}), "dd.mm.yyyy"},
      {Column({"2020-01-31", ""}), "yyyy-mm-dd"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(p.DetectColumnFormat(c.rows, 0, "d"), c.expected) << c.rows.front()[0];
    EXPECT_EQ(p.DetectColumnFormatRaw(c.rows, 0, "d"), c.expected) << c.rows.front()[0];
  }

  // A column that stays ambiguous says so, naming the column and the other readings.
  LogCapture log;
  EXPECT_EQ(p.DetectColumnFormat(Column({"31.01.20", "01.02.03"}), 0, "shipped"), "dd.mm.yy");
  EXPECT_NE(log.Text().find(msg::DateColumnAmbiguous("shipped", "dd.mm.yy", "\"yy.mm.dd\"")), std::string::npos)
      << log.Text();
  // Readings with the same order of day, month and year are no ambiguity.
  LogCapture quiet;
  EXPECT_EQ(p.DetectColumnFormat(Column({"2020-01-31 10:11:12"}), 0, "stamp"), "yyyy-mm-dd hh24:mi:ss");
  EXPECT_EQ(quiet.Text().find("stamp"), std::string::npos) << quiet.Text();
}

}  // namespace
}  // namespace qm
