#include <gtest/gtest.h>

#include <set>
#include <string>

#include "parse/DateFormatDetector.h"
#include "parse/DateFormatParser.h"
#include "parse/DateFormatTable.h"
#include "parse/Messages.h"
#include "parse/TextUtil.h"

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

TEST(DateFormatParserDetection, ColumnRulesLastUsableSampleDecides) {
  TDateFormatParser p;
  EXPECT_EQ(p.GetDefaultFormat(), "yyyy-mm-dd hh24:mi:ss");
  EXPECT_EQ(p.DetectColumnFormat({{"01/02/2020"}, {"13/02/2020"}}, 0), "dd/mm/yyyy");
  EXPECT_EQ(p.DetectColumnFormat({{"13/02/2020"}, {"01/02/2020"}}, 0), "mm/dd/yyyy");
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

}  // namespace
}  // namespace qm
