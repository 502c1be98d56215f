/*
 * Tests the date format parsers: the generic TDateFormatParser and its Oracle and SQLite dialect
 * subclasses. They check how stored format choices map to dialect masks and back, and how Oracle
 * parameter expressions wrap the bound ParamName in conversion calls. They also cover how raw
 * values are cleaned, translated from the locale and rewritten before binding, and how
 * ParseDateTime turns text into a TDateTime or throws an Exception with a fixed message. Tests
 * that depend on month names, designators or the decimal separator install a ScopedLocale first.
 * The last tests pass every Oracle mask to the OracleMaskRules checker.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "OracleMaskRules.h"
#include "ParseTestUtil.h"
#include "kinds/oracle/OracleDateFormatParser.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/sqlite/SqliteDateFormatParser.h"
#include "kinds/sqlite/SqliteKind.h"
#include "log/Exception.h"
#include "parse/DateFormatParser.h"
#include "parse/Messages.h"
#include "platform/TextUtil.h"

namespace qm {
namespace {

using test::ScopedLocale;

// Renders a TDateTime as date text, a space, time text, a dot and three-digit milliseconds; adding
// 1000 and dropping the first digit zero-pads, e.g. MSec 50 gives 1050, then "050".
std::string Text(TDateTime v) {
  TDateTimeParts p = DecodeDateTime(v);
  std::string s;
  AppendDateText(s, p);
  s.push_back(' ');
  AppendTimeText(s, p);
  s.push_back('.');
  s += std::to_string(1000 + p.MSec).substr(1);
  return s;
}

// ---------------------------------------------------------------------------
// Oracle dialect forms

TEST(OracleDateFormatParser, DialectFormsOfTheVocabulary) {
  TOracleDateFormatParser p;
  const std::pair<const char*, const char*> cases[] = {
      {"yyyy-mm-dd hh24:mi:ss", "YYYY-MM-DD HH24:MI:SS"},
      {"dd/mon/yyyy:hh24:mi:ss TZR", "DD/MON/YYYY:HH24:MI:SS TZH:TZM"},
      {"yyyy-mm-dd hh24:mi:ss.ffffff", "YYYY-MM-DD HH24:MI:SS.FF6"},
      {"yyyy-mm-dd hh24:mi:ss.fffffff", "YYYY-MM-DD HH24:MI:SS.FF7"},
      {"yyyy-mm-ddThh24:mi:ss.fffZ", "YYYY-MM-DD\"T\"HH24:MI:SS.FF3\"Z\""},
      {"mon dd yyyy hh:miAM", "MON DD YYYY HH:MIAM"},
      {"Excel DateTime", "EXCEL DATETIME"},
      {"Excel Time", "EXCEL TIME"},
      {"ISODate", "ISODATE"},
      // Words and characters that are no format elements are literal text,
      // and a meridian indicator takes the 12-hour element.
      {"yyyy-mm-dd hh24:mi:ss UTC", "YYYY-MM-DD HH24:MI:SS \"UTC\""},
      {"dy mon dd yyyy hh24:mi:ss GMTTZR", "DY MON DD YYYY HH24:MI:SS \"GMT\"TZH:TZM"},
      {"hh24:mi:ss AM", "HH:MI:SS AM"},
      {"yyyy_mm_dd_hh24:mi:ss", "YYYY\"_\"MM\"_\"DD\"_\"HH24:MI:SS"},
      {"Cannot Detect", "CANNOT DETECT"},
      {"CANNOT DETECT", "CANNOT DETECT"},
  };
  // The format name is streamed with each failure so a failing row can be identified.
  for (const auto& [name, dialect] : cases) EXPECT_EQ(p.ToDialectFormat(name), dialect) << name;
  EXPECT_EQ(p.GetDefaultFormat(), "YYYY-MM-DD HH24:MI:SS");
}

// Every detector pattern must get a dialect form that no other pattern shares, and that form must
// lead back to the same name in both dialects.
TEST(OracleDateFormatParser, EveryNameRoundTripsThroughItsDialectForm) {
  TOracleDateFormatParser ora;
  TSqliteDateFormatParser lite;
  std::set<std::string> seen;
  for (const auto& pat : TDateFormatDetector::Patterns()) {
    const std::string d = ora.ToDialectFormat(pat.Name);
    // Forms are upper-cased before insertion, so two forms that differ only in letter case count
    // as a collision.
    EXPECT_TRUE(seen.insert(UpperCase(d)).second) << "collision: " << d;
    EXPECT_EQ(ora.FormatNameOfDialect(d), pat.Name);
    EXPECT_EQ(lite.FormatNameOfDialect(lite.ToDialectFormat(pat.Name)), pat.Name);
    // rfind with position 0 is a prefix test: it matches only names that start with "Excel".
    const bool requotes = pat.Name == "ISODate" || pat.Name.rfind("Excel", 0) == 0;
    if (requotes) {
      EXPECT_NE(ora.ToDialectFormat(d), d) << pat.Name;  // its letters T would be quoted
    } else {
      // For every other pattern the dialect form is a fixed point: converting it again changes
      // nothing.
      EXPECT_EQ(ora.ToDialectFormat(d), d) << pat.Name;
    }
    // A choice resolves to its format whatever the case it was stored in.
    ora.ConvertDateValue("1", d);
    EXPECT_EQ(ora.ResolvedFormat(), pat.Name);
  }
  // Pins the size of the choice list, so adding or removing a pattern must update this count.
  EXPECT_EQ(ora.GetFormatChoices().size(), 89u);
}

// ---------------------------------------------------------------------------
// Oracle parameter expressions, byte for byte

TEST(OracleDateFormatParser, ParameterExpressions) {
  TOracleDateFormatParser p;
  using enum TFieldType;
  // Shared inner calls that the expected expressions below are built from; the masks come from the
  // TZH:TZM and ISODATE rows.
  const std::string tz = "TO_TIMESTAMP_TZ(ParamName,'DD/MON/YYYY:HH24:MI:SS TZH:TZM')";
  const std::string iso = "TO_TIMESTAMP_TZ(ParamName,'YYYY-MM-DD\"T\"HH24:MI:SS.FF3TZH:TZM')";
  // One row per stored mask and column type, with the exact expression expected back.
  struct Case {
    const char* format;
    TFieldType kind;
    std::string expected;
  } cases[] = {
      {"YYYY-MM-DD HH24:MI:SS", ftDateTime, "YYYY-MM-DD HH24:MI:SS"},
      {"YYYY-MM-DD HH24:MI:SS.FF3", ftDateTime,
       "TO_DATE(to_char(TO_TIMESTAMP(ParamName,'YYYY-MM-DD HH24:MI:SS.FF3'),'YYYY-MM-DD HH24:MI:SS'),'YYYY-MM-DD "
       "HH24:MI:SS')"},
      {"YYYY-MM-DD HH24:MI:SS.FF6", ftTimeStamp, "YYYY-MM-DD HH24:MI:SS.FF6"},
      {"DD/MON/YYYY:HH24:MI:SS TZH:TZM", ftTimeStamp,
       "TO_TIMESTAMP(to_char(" + tz + ",'YYYY-MM-DD HH24:MI:SS.FF6'),'YYYY-MM-DD HH24:MI:SS.FF6')"},
      {"DD/MON/YYYY:HH24:MI:SS TZH:TZM", ftDate,
       "TO_DATE(to_char(" + tz + ",'YYYY-MM-DD HH24:MI:SS'),'YYYY-MM-DD HH24:MI:SS')"},
      {"DD/MON/YYYY:HH24:MI:SS TZH:TZM", ftTimeStampOffset, "DD/MON/YYYY:HH24:MI:SS TZH:TZM"},
      {"ISODATE", ftTimeStamp,
       "TO_TIMESTAMP(to_char(" + iso + ",'YYYY-MM-DD HH24:MI:SS.FF6'),'YYYY-MM-DD HH24:MI:SS.FF6')"},
      {"EXCEL DATETIME", ftDateTime, "YYYY-MM-DD HH24:MI:SS"},
      {"EXCEL DATE", ftDate, "YYYY-MM-DD"},
      {"EXCEL TIME", ftTime, "HH24:MI:SS"},
      // Two-digit years are read with the 50-year pivot.
      {"DD/MM/YY", ftDate, "DD/MM/RR"},
      {"YYMMDD", ftDate, "RRMMDD"},
      {"YYYYMMDD", ftDate, "YYYYMMDD"},
      {"MM/DD/YY HH:MI:SS AM", ftDateTime, "MM/DD/RR HH:MI:SS AM"},
  };
  // A result without ParamName is a bare mask that the caller wraps itself, as the rules test at
  // the end does. Otherwise the value is read with the stored mask and reformatted into the
  // column's type, e.g. FF3 for ftDateTime goes through TO_TIMESTAMP and ends in a TO_DATE mask
  // without fractions.
  for (const auto& c : cases) EXPECT_EQ(p.GetDateParamExpression(c.format, c.kind), c.expected) << c.format;
  // The stored choice keeps its name.
  EXPECT_EQ(p.ToDialectFormat("dd/mm/yy"), "DD/MM/YY");
}

// A stored choice is outside input: a quote in it must not end the SQL
// literal the mask is written into.
TEST(OracleDateFormatParser, QuotesInAChoiceStayInsideTheMask) {
  TOracleDateFormatParser p;
  using enum TFieldType;
  // The single quote is doubled so the literal goes on past it. Letters are upper-cased like any
  // other part of the mask, so "or" comes back as "OR".
  EXPECT_EQ(p.GetDateParamExpression("YYYY-MM-DD') or 1=1--", ftDate), "YYYY-MM-DD'') OR 1=1--");
  // In the nested form only the stored mask is escaped; the fixed inner and outer masks keep their
  // single quotes.
  EXPECT_EQ(p.GetDateParamExpression("YYYY-MM-DD HH24:MI:SS.FF3'", ftDateTime),
            "TO_DATE(to_char(TO_TIMESTAMP(ParamName,'YYYY-MM-DD HH24:MI:SS.FF3'''),'YYYY-MM-DD HH24:MI:SS'),"
            "'YYYY-MM-DD HH24:MI:SS')");
  // A stored mask with TZH:TZM is read through TO_TIMESTAMP_TZ even for a DATE column, and its
  // doubled quote stays inside that call.
  EXPECT_EQ(p.GetDateParamExpression("DD/MON/YYYY TZH:TZM'", ftDate),
            "TO_DATE(to_char(TO_TIMESTAMP_TZ(ParamName,'DD/MON/YYYY TZH:TZM'''),'YYYY-MM-DD HH24:MI:SS'),"
            "'YYYY-MM-DD HH24:MI:SS')");
}

// ---------------------------------------------------------------------------
// Value conversion

struct ConvertCase {
  // value is the raw field text, choice the stored format choice or name, and expected the text
  // that should come back.
  const char* value;
  const char* choice;
  const char* expected;
};

TEST(OracleDateFormatParser, ConvertsValues) {
  // A default-constructed LocaleInfo is active while loc lives, so results do not depend on the
  // machine's locale.
  ScopedLocale loc(LocaleInfo{});
  TOracleDateFormatParser p;
  // For FF7, six fraction digits are kept, e.g. .7654321 becomes .765432. Excel serials count
  // days, so 43831.5 is noon of 2020-01-01, and an empty value stays empty.
  const ConvertCase cases[] = {
      {"2019-05-06 10:11:12.7654321", "YYYY-MM-DD HH24:MI:SS.FF7", "2019-05-06 10:11:12.765432"},
      // Only a value that has the seventh digit loses one.
      {"2019-05-06 10:11:12", "YYYY-MM-DD HH24:MI:SS.FF7", "2019-05-06 10:11:12"},
      {"2019-05-06 10:11:12.765432", "YYYY-MM-DD HH24:MI:SS.FF7", "2019-05-06 10:11:12.765432"},
      {"2019-05-06 10:11:12.7654321 +01:00", "YYYY-MM-DD HH24:MI:SS.FF7 TZH:TZM", "2019-05-06 10:11:12.765432 +01:00"},
      {"2019-05-06 10:11:12 +01:00", "YYYY-MM-DD HH24:MI:SS.FF7 TZH:TZM", "2019-05-06 10:11:12 +01:00"},
      {"2019-05-06 10:11:12.7654321", "detect per record", "2019-05-06 10:11:12.765432"},
      {"43831.5", "EXCEL DATETIME", "2020-01-01 12:00:00"},
      {"43831", "EXCEL DATE", "2020-01-01"},
      {"0.25", "EXCEL TIME", "06:00:00"},
      {"0.25", "Excel Time", "06:00:00"},
      {"ISODate(\"2020-01-31T10:11:12.123+01:00\")", "ISODATE", "2020-01-31T10:11:12.123+01:00"},
      {"31/12/85", "DD/MM/YY", "31/12/85"},
      {"2020-01-31", "Auto Detect", "2020-01-31"},
      {"", "YYYY-MM-DD", ""},
      // The value Oracle reads is the one detection saw: no quotes, no tab.
      {"'2020-01-31'", "YYYY-MM-DD", "2020-01-31"},
      {"2020-01-31\t", "YYYY-MM-DD", "2020-01-31"},
      {"\"Jan 5 2020 3:04PM\"", "MON DD YYYY HH:MIAM", "jan 5 2020 3:04PM"},
  };
  // The value is streamed with each failure to identify the row.
  for (const auto& c : cases) EXPECT_EQ(p.ConvertDateValue(c.value, c.choice), c.expected) << c.value;
}

TEST(OracleDateFormatParser, SysdateBecomesTheCurrentTimeInTheChosenFormat) {
  TOracleDateFormatParser p;
  // Replaces every digit with 9, so the current time can be compared by its layout alone.
  auto shape = [](const std::string& v) {
    std::string s;
    for (char c : v) s.push_back(c >= '0' && c <= '9' ? '9' : c);
    return s;
  };
  EXPECT_EQ(shape(p.ConvertDateValue("sysdate", "YYYY-MM-DD HH24:MI:SS")), "9999-99-99 99:99:99");
  EXPECT_EQ(shape(p.ConvertDateValue("SYSDATE", "YYYY-MM-DD HH24:MI:SS.FF6")), "9999-99-99 99:99:99.999999");
  // The fraction of the current time is written as zeros.
  EXPECT_TRUE(p.ConvertDateValue("SYSDATE", "YYYY-MM-DD HH24:MI:SS.FF6").ends_with(".000000"));
  // Only the whole word is replaced; "sysdate2" passes through unchanged.
  EXPECT_EQ(p.ConvertDateValue("sysdate2", "YYYY-MM-DD HH24:MI:SS"), "sysdate2");
}

TEST(DateFormatParser, SpreadsheetSerialsIgnoreTheMachineSeparatorAndRejectNonNumbers) {
  // The German locale is active so that its separator is in force; the serials below still use a
  // dot.
  ScopedLocale loc(test::GermanLocale());
  TDateFormatParser p;
  EXPECT_EQ(p.ConvertDateValue("0.25", "Excel Time"), "06:00:00");
  EXPECT_EQ(p.ConvertDateValue("43831.5", "Excel DateTime"), "2020-01-01 12:00:00");
  // 43831.9999999 stays in the same day as 23:59:59; it does not carry into the next day.
  EXPECT_EQ(p.ConvertDateValue("43831.9999999", "Excel DateTime"), "2020-01-01 23:59:59");
  // A comma separator, text and exponent notation all throw rather than returning a partial value.
  EXPECT_THROW(p.ConvertDateValue("0,25", "Excel Time"), Exception);
  EXPECT_THROW(p.ConvertDateValue("abc", "Excel Date"), Exception);
  EXPECT_THROW(p.ConvertDateValue("1e12", "Excel Date"), Exception);
  try {
    p.ConvertDateValue("abc", "Excel Date");
  } catch (const Exception& e) {
    // The message is a quote, the value, then the text of msg::kNotAFloat.
    EXPECT_EQ(e.Message(), std::string("'abc") + msg::kNotAFloat);
  }
}

TEST(OracleDateFormatParser, TranslatesLocalMonthNamesAndDesignators) {
  {
    ScopedLocale loc(test::GermanLocale());
    TOracleDateFormatParser p;
    // The locale's short month names are replaced with the lower-case month names the mask reads,
    // e.g. Mai becomes may.
    EXPECT_EQ(p.ConvertDateValue("05 M\xC3\xA4r 2020", "DD MON YYYY"), "05 mar 2020");
    EXPECT_EQ(p.ConvertDateValue("05 Mai 2020", "DD MON YYYY"), "05 may 2020");
    // Empty designators never match.
    EXPECT_EQ(p.ConvertDateValue("Okt 5 2020 3:04", "MON DD YYYY HH:MIAM"), "oct 5 2020 3:04");
    // A value with no month name or designator is returned unchanged.
    EXPECT_EQ(p.ConvertDateValue("2020-01-31", "YYYY-MM-DD"), "2020-01-31");
  }
  {
    // Custom designators such as "a.m." and "p.m." are rewritten to the PM and AM that the mask
    // reads.
    LocaleInfo l;
    l.TimeAMString = "a.m.";
    l.TimePMString = "p.m.";
    ScopedLocale loc(l);
    TOracleDateFormatParser p;
    EXPECT_EQ(p.ConvertDateValue("Jan 5 2020 3:04p.m.", "MON DD YYYY HH:MIAM"), "jan 5 2020 3:04PM");
    EXPECT_EQ(p.ConvertDateValue("Jan 5 2020 3:04a.m.", "MON DD YYYY HH:MIAM"), "jan 5 2020 3:04AM");
  }
}

TEST(DateLocaleTranslator, LongerMonthNameIsTranslatedFirst) {
  LocaleInfo l;
  // "Jan" sits in the sixth slot here, so it stands for June, and "Ja" is a prefix of it.
  l.ShortMonthNames = {"Ja", "Fe", "Mr", "Ap", "Ma", "Jan", "Jl", "Au", "Se", "Oc", "No", "De"};
  TDateLocaleTranslator t(l);
  // "Jan 5" becomes "jun 5" because the longer name is tried first; if "Ja" matched first, the
  // leftover "n" would remain.
  EXPECT_EQ(t.TranslateMonth("Jan 5"), "jun 5");
  EXPECT_EQ(t.TranslateMonth("Ja 5"), "jan 5");
  // Month numbers are one-based: the sixth slot gives "6".
  EXPECT_EQ(t.MonthNameToNumber("Jan"), "6");
  // Empty text holds no designator.
  EXPECT_FALSE(t.HasLocalAmPm(""));
  LocaleInfo empty;
  empty.TimeAMString = "";
  empty.TimePMString = "";
  TDateLocaleTranslator none(empty);
  // With both designators empty nothing matches, so "PM" is left alone and the text comes back
  // unchanged.
  EXPECT_FALSE(none.HasLocalAmPm("3:04PM"));
  EXPECT_EQ(none.TranslateAmPm("3:04PM"), "3:04PM");
}

// ---------------------------------------------------------------------------
// ParseDateTime

TEST(DateFormatParser, ParsesDateTimes) {
  ScopedLocale loc(LocaleInfo{});
  TOracleDateFormatParser p;
  // Two-digit years pivot at 50: 49 gives 2049 and 50 gives 1950. A time-only value falls on
  // 1900-01-01, fractions are kept to milliseconds (.7654321 gives .765), and a TZR offset leaves
  // the clock time as written.
  const ConvertCase cases[] = {
      {"2020-01-31 10:11:12", "yyyy-mm-dd hh24:mi:ss", "2020-01-31 10:11:12.000"},
      {"2020-01-31 10:11:12", "YYYY-MM-DD HH24:MI:SS", "2020-01-31 10:11:12.000"},
      {"Jan 5 2020 3:04PM", "mon dd yyyy hh:miAM", "2020-01-05 15:04:00.000"},
      {"Jan 5 2020 12:30PM", "mon dd yyyy hh:miAM", "2020-01-05 12:30:00.000"},
      {"Jan 5 2020 12:30AM", "mon dd yyyy hh:miAM", "2020-01-05 00:30:00.000"},
      {"05 Jan 2020", "dd mon yyyy", "2020-01-05 00:00:00.000"},
      {"31/12/85", "dd/mm/yy", "1985-12-31 00:00:00.000"},
      {"31/12/19", "dd/mm/yy", "2019-12-31 00:00:00.000"},
      {"31/12/49", "dd/mm/yy", "2049-12-31 00:00:00.000"},
      {"31/12/50", "dd/mm/yy", "1950-12-31 00:00:00.000"},
      {"19851231", "yyyymmdd", "1985-12-31 00:00:00.000"},
      {"20200131", "yyyymmdd", "2020-01-31 00:00:00.000"},
      {"2020-01-31 10:11:12.05", "yyyy-mm-dd hh24:mi:ss.ff", "2020-01-31 10:11:12.050"},
      {"2020-01-31 10:11:12.5", "yyyy-mm-dd hh24:mi:ss.f", "2020-01-31 10:11:12.500"},
      {"2020-01-31 10:11:12.123", "yyyy-mm-dd hh24:mi:ss.fff", "2020-01-31 10:11:12.123"},
      {"2019-05-06 10:11:12.7654321", "yyyy-mm-dd hh24:mi:ss.fffffff", "2019-05-06 10:11:12.765"},
      {"31/Jan/2020:10:11:12 +05:30", "dd/mon/yyyy:hh24:mi:ss TZR", "2020-01-31 10:11:12.000"},
      {"10:11:12", "hh24:mi:ss", "1900-01-01 10:11:12.000"},
      {"43831.5", "Excel DateTime", "2020-01-01 12:00:00.000"},
      // Read as detection reads it: trimmed, without quotes, any letter case.
      {" '2020-01-31' ", "yyyy-mm-dd", "2020-01-31 00:00:00.000"},
      {"2020-01-31\t", "yyyy-mm-dd", "2020-01-31 00:00:00.000"},
      {"2020-01-31t10:11:12z", "yyyy-mm-ddThh24:mi:ssZ", "2020-01-31 10:11:12.000"},
  };
  // Each result is compared as text through Text, so milliseconds are part of the check.
  for (const auto& c : cases) EXPECT_EQ(Text(p.ParseDateTime(c.value, c.choice)), c.expected) << c.value;
  // A value that does not fit is an error, never a default date.
  const std::pair<const char*, const char*> misfits[] = {
      {"not a date", "yyyy-mm-dd"}, {"2020-01-31", "no such format"}, {"\xC3\x28", "yyyy-mm-dd"}, {"x", "Excel Date"}};
  for (const auto& [value, format] : misfits) {
    try {
      p.ParseDateTime(value, format);
      ADD_FAILURE() << value << " gave a date";
    } catch (const Exception& e) {
      // The message is built from the value and format exactly as they were passed.
      EXPECT_EQ(e.Message(), msg::DateDoesNotFit(value, format));
    }
  }

  try {
    // February 30 fits the mask but not the calendar, so it fails with the date encoding message,
    // not DateDoesNotFit.
    p.ParseDateTime("2020-02-30", "yyyy-mm-dd");
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), msg::kDateEncodeError);
  }
  try {
    // Hour 24 fits HH24 by shape but fails with the time encoding message.
    p.ParseDateTime("2020-01-31 24:00:00", "yyyy-mm-dd hh24:mi:ss");
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), msg::kTimeEncodeError);
  }
}

// ---------------------------------------------------------------------------
// SQLite

TEST(SqliteDateFormatParser, RebuildsRecognisedValuesAsText) {
  ScopedLocale loc(LocaleInfo{});
  TSqliteDateFormatParser p;
  // Recognised values are rebuilt as text without zero padding for month, day and hour, e.g.
  // 12:04AM becomes 0:04. Values that do not fit, such as "junk", come back unchanged instead of
  // throwing.
  const ConvertCase cases[] = {
      {"Jan 5 2020 3:04PM", "mon dd yyyy hh:miAM", "2020-1-5 15:04"},
      {"Jan 5 2020 12:04AM", "mon dd yyyy hh:miAM", "2020-1-5 0:04"},
      {"31/12/85", "dd/mm/yy", "1985-12-31"},
      {" 31/12/85 ", "dd/mm/yy", "1985-12-31"},
      {"19851231", "yyyymmdd", "1985-12-31"},
      {"10:11:12", "hh24:mi:ss", "10:11:12"},
      {"2020-01-31 10:11:12.05", "yyyy-mm-dd hh24:mi:ss.ff", "2020-01-31 10:11:12.05"},
      {"2020-01-31T10:11:12.123Z", "yyyy-mm-ddThh24:mi:ss.fffZ", "2020-01-31 10:11:12.123"},
      {"  2020-01-31  ", "Auto Detect", "2020-01-31"},
      {"202001", "yyyymm", "202001"},
      {"43831", "Excel Date", "2020-01-01"},
      {"junk", "yyyy-mm-dd", "junk"},
      {"ISODate(\"x\")", "ISODate", "ISODate(\"x\")"},
      // Converted as detected: quotes, tabs and letter case do not stop it.
      {"'2020-01-31'", "yyyy-mm-dd", "2020-01-31"},
      {"\"31/12/85\"\t", "dd/mm/yy", "1985-12-31"},
      {"2020-01-31\t", "Auto Detect", "2020-01-31"},
      {"2020-01-31t10:11:12z", "yyyy-mm-ddThh24:mi:ssZ", "2020-01-31 10:11:12"},
      {"'31.01.20'", "detect per record", "2020-01-31"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.ConvertDateValue(c.value, c.choice), c.expected) << c.value;
  // SQLite keeps the format name itself as both the dialect form and the parameter expression.
  EXPECT_EQ(p.ToDialectFormat("yyyy-mm-dd"), "yyyy-mm-dd");
  EXPECT_EQ(p.GetDateParamExpression("yyyy-mm-dd", TFieldType::ftDate), "yyyy-mm-dd");
}

TEST(DateFormatParser, OverlongAndInvalidValuesFailClearly) {
  ScopedLocale loc(LocaleInfo{});
  TOracleDateFormatParser ora;
  TSqliteDateFormatParser lite;
  // One mebibyte of the digit 9.
  const std::string big(1 << 20, '9');
  // A serial that long is rejected.
  EXPECT_THROW(ora.ConvertDateValue(big, "EXCEL DATE"), Exception);
  // A value without a seven-digit fraction passes through the FF7 mask untouched, however long it
  // is.
  EXPECT_EQ(ora.ConvertDateValue(big, "YYYY-MM-DD HH24:MI:SS.FF7"), big);
  try {
    ora.ConvertDateValue(big, "detect per record");
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), msg::DateNotDetected(big));
    // The message quotes only the start of the value, so it stays under 200 characters.
    EXPECT_LT(e.Message().size(), 200u) << "the message shows the start of the value only";
  }
  EXPECT_THROW(ora.ParseDateTime(big, "yyyy-mm-dd"), Exception);
  EXPECT_EQ(lite.ConvertDateValue(big, "yyyy-mm-dd"), big);
  // A byte that is no month name leaves the value as it was, in both dialects.
  EXPECT_EQ(ora.ConvertDateValue("05 \xFF 2020", "DD MON YYYY"), "05 \xFF 2020");
  EXPECT_EQ(lite.ConvertDateValue("05 \xFF 2020", "dd mon yyyy"), "05 \xFF 2020");
  EXPECT_EQ(lite.ConvertDateValue("2020-01-31 \xC3", "yyyy-mm-dd"), "2020-01-31 \xC3");
}

TEST(DateFormatParser, KeepsTheStateOfTheLastConversion) {
  ScopedLocale loc(LocaleInfo{});
  TOracleDateFormatParser p;
  p.ConvertDateValue("Jan 5 2020 3:04PM", "MON DD YYYY HH:MIAM");
  // ResolvedFormat holds the detector's pattern name, while GivenFormat keeps the choice exactly
  // as it was passed.
  EXPECT_EQ(p.ResolvedFormat(), "mon dd yyyy hh:miAM");
  EXPECT_EQ(p.GivenFormat(), "MON DD YYYY HH:MIAM");
  p.ConvertDateValue("2020-01-31", "detect per record");
  EXPECT_EQ(p.ResolvedFormat(), "yyyy-mm-dd");
  // The per-record choice is recognised whatever its letter case.
  p.ConvertDateValue("2020-01-31", "DETECT PER RECORD");
  EXPECT_EQ(p.ResolvedFormat(), "yyyy-mm-dd");
  EXPECT_THROW(p.ConvertDateValue("abc", "detect per record"), Exception);
  // A failed detection throws and leaves "Cannot Detect" as the resolved format.
  EXPECT_EQ(p.ResolvedFormat(), "Cannot Detect");
}

TEST(DateFormatParser, DialectParsersComeFromTheirKinds) {
  // Each kind hands out its own parser subclass.
  auto ora = OracleKind().NewDateFormatParser();
  ASSERT_TRUE(ora);
  EXPECT_EQ(ora->ClassName(), "TOracleDateFormatParser");
  // Virtual parts are in place right after creation.
  EXPECT_EQ(ora->GetDefaultFormat(), "YYYY-MM-DD HH24:MI:SS");
  // The counts of native formats differ by dialect: 2 for Oracle and 84 for SQLite.
  EXPECT_EQ(ora->NativeFormats().size(), 2u);
  auto lite = SqliteKind().NewDateFormatParser();
  ASSERT_TRUE(lite);
  EXPECT_EQ(lite->ClassName(), "TSqliteDateFormatParser");
  EXPECT_EQ(lite->NativeFormats().size(), 88u - 4u);
}

// ---------------------------------------------------------------------------
// Detect per record (Oracle): every value is detected by itself and written
// in the one mask of the column's expression.

TEST(OracleDateFormatParser, DetectPerRecordReadsEachValueByItsOwnFormat) {
  ScopedLocale loc(LocaleInfo{});
  TOracleDateFormatParser p;
  using enum TFieldType;
  const std::string tz = "TO_TIMESTAMP_TZ(ParamName,'YYYY-MM-DD HH24:MI:SS.FF6 TZH:TZM')";
  // Per record, every value arrives in one mask with FF6 and TZH:TZM, read through TO_TIMESTAMP_TZ
  // and converted to the column type. Only ftTimeStampOffset takes the mask bare.
  EXPECT_EQ(p.GetDateParamExpression("detect per record", ftDateTime),
            "TO_DATE(to_char(" + tz + ",'YYYY-MM-DD HH24:MI:SS'),'YYYY-MM-DD HH24:MI:SS')");
  EXPECT_EQ(p.GetDateParamExpression("Detect Per Record", ftTimeStamp),
            "TO_TIMESTAMP(to_char(" + tz + ",'YYYY-MM-DD HH24:MI:SS.FF6'),'YYYY-MM-DD HH24:MI:SS.FF6')");
  EXPECT_EQ(p.GetDateParamExpression("detect per record", ftTimeStampOffset), "YYYY-MM-DD HH24:MI:SS.FF6 TZH:TZM");
  // Each value is detected on its own and rewritten to six fraction digits. A value with an offset
  // gets it as ±HH:MM, e.g. -0530 becomes -05:30 and Z becomes +00:00.
  const ConvertCase cases[] = {
      {"2020-01-31", "", "2020-01-31 00:00:00.000000"},
      {"31.01.20", "", "2020-01-31 00:00:00.000000"},
      {"01/31/2020", "", "2020-01-31 00:00:00.000000"},
      {"Jan 5 2020 3:04PM", "", "2020-01-05 15:04:00.000000"},
      {"'2020-01-31 10:11:12.5'", "", "2020-01-31 10:11:12.500000"},
      {"2019-05-06 10:11:12.7654321 +01:00", "", "2019-05-06 10:11:12.765432 +01:00"},
      {"31/Jan/2020:10:11:12 -0530", "", "2020-01-31 10:11:12.000000 -05:30"},
      {"2020-01-31T10:11:12.123Z", "", "2020-01-31 10:11:12.123000 +00:00"},
      {"ISODate(\"2020-01-31T10:11:12.123+01:00\")", "", "2020-01-31 10:11:12.123000 +01:00"},
      {"43831.5", "", "2020-01-01 12:00:00.000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.ConvertDateValue(c.value, "detect per record"), c.expected) << c.value;
  // A value that is no date, or an impossible one, rejects its row.
  EXPECT_THROW(p.ConvertDateValue("soon", "detect per record"), Exception);
  // The impossible date throws as well, rather than being written in the mask.
  EXPECT_THROW(p.ConvertDateValue("2020-02-30", "detect per record"), Exception);
  // sysdate in the same mask, with the machine's offset.
  std::string now = p.ConvertDateValue("sysdate", "detect per record");
  for (char& c : now) c = (c >= '0' && c <= '9') ? '9' : c;
  EXPECT_TRUE(now == "9999-99-99 99:99:99.999999 +99:99" || now == "9999-99-99 99:99:99.999999 -99:99") << now;
}

// ---------------------------------------------------------------------------
// sysdate with Oracle masks

TEST(OracleDateFormatParser, FormatsOracleMaskElementsAsOracleDoes) {
  // Fields are year, month, day, hour, minute, second and milliseconds, so 42 prints as .042 under
  // FF3.
  const TDateTimeParts sun{2026, 12, 13, 16, 5, 9, 42};  // a Sunday afternoon
  // A Monday at 00:30, used to check that hour 0 prints as 12 AM and for the day-of-year and
  // seconds elements.
  const TDateTimeParts mon{2026, 1, 5, 0, 30, 0, 0};     // a Monday, half past midnight
  struct Case {
    const char* mask;
    // Each case is checked at offset 330 minutes, which TZH:TZM prints as +05:30.
    const TDateTimeParts& at;
    const char* expected;
  } cases[] = {
      {"DD-MON-YY", sun, "13-DEC-26"},
      {"MM/DD/YYYY HH:MI:SS AM", sun, "12/13/2026 04:05:09 PM"},
      {"MM/DD/YYYY HH:MI:SS AM", mon, "01/05/2026 12:30:00 AM"},
      {"DY, DD MON YYYY", sun, "SUN, 13 DEC 2026"},
      {"Dy, dd Mon yyyy", mon, "Mon, 05 Jan 2026"},
      {"YYYY-MM-DD HH24:MI:SS", sun, "2026-12-13 16:05:09"},
      {"YYYY-MM-DD HH24:MI:SS.FF3", sun, "2026-12-13 16:05:09.042"},
      {"YYYY-MM-DD HH24:MI:SS.FF6", sun, "2026-12-13 16:05:09.042000"},
      {"YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"", sun, "2026-12-13T16:05:09Z"},
      {"YYYY-MM-DD HH24:MI:SS \"UTC\"", sun, "2026-12-13 16:05:09 UTC"},
      {"MON DD YYYY HH:MIAM", sun, "DEC 13 2026 04:05PM"},
      {"DD/MM/RR", sun, "13/12/26"},
      {"YYYY\"_\"MM\"_\"DD", sun, "2026_12_13"},
      {"DD/MON/YYYY:HH24:MI:SS TZH:TZM", sun, "13/DEC/2026:16:05:09 +05:30"},
      {"MONTH DAY", mon, "JANUARY   MONDAY   "},
      {"DDD D SSSSS", mon, "005 2 01800"},
  };
  // The element's letter case sets the output case, so "Dy" gives "Mon". MONTH and DAY are padded
  // to nine characters. DDD is the day of the year (005), D the weekday with Monday as 2, and
  // SSSSS the seconds since midnight, 30 * 60 = 01800.
  for (const auto& c : cases)
    EXPECT_EQ(TOracleDateFormatParser::FormatOracleDateTime(c.mask, c.at, 330), c.expected) << c.mask;
  // A negative offset of 90 minutes prints as -01:30.
  EXPECT_EQ(TOracleDateFormatParser::FormatOracleDateTime("TZH:TZM", sun, -90), "-01:30");
}

TEST(OracleDateFormatParser, SysdateIsWrittenInTheMaskItIsReadWith) {
  ScopedLocale loc(LocaleInfo{});
  TOracleDateFormatParser p;
  auto shape = [](std::string v) {
    for (char& c : v) c = (c >= '0' && c <= '9') ? '9' : c;
    return v;
  };
  // DD-MON-YY is nine characters with an upper-case month, so no lower-case letter may appear.
  EXPECT_EQ(shape(p.ConvertDateValue("sysdate", "DD-MON-YY")).substr(0, 3), "99-");
  EXPECT_EQ(shape(p.ConvertDateValue("sysdate", "DD-MON-YY")).size(), 9u);
  EXPECT_EQ(p.ConvertDateValue("sysdate", "DD-MON-YY").find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
  const std::string ampm = p.ConvertDateValue("sysdate", "MM/DD/YYYY HH:MI:SS AM");
  // Only the first 20 characters are shaped; the designator after them depends on the current
  // hour.
  EXPECT_EQ(shape(ampm.substr(0, 20)), "99/99/9999 99:99:99 ");
  EXPECT_TRUE(ampm.ends_with(" AM") || ampm.ends_with(" PM")) << ampm;
  // The stored choice of "hh24:mi:ss AM" from earlier versions is read with the valid mask.
  const std::string legacy = p.ConvertDateValue("sysdate", "HH24:MI:SS AM");
  EXPECT_TRUE(legacy.ends_with(" AM") || legacy.ends_with(" PM")) << legacy;
  // The quoted literal UTC is written back as it stands.
  EXPECT_EQ(shape(p.ConvertDateValue("sysdate", "YYYY-MM-DD HH24:MI:SS UTC")), "9999-99-99 99:99:99 UTC");
  // An empty choice writes the current time in the default format.
  EXPECT_EQ(shape(p.ConvertDateValue("sysdate", "")), shape(p.ConvertDateValue("sysdate", "YYYY-MM-DD HH24:MI:SS")));
}

// ---------------------------------------------------------------------------
// Only valid masks reach Oracle

TEST(OracleDateFormatParser, EveryMaskSentToOracleKeepsOraclesRules) {
  ScopedLocale loc(LocaleInfo{});
  TOracleDateFormatParser p;
  using enum TFieldType;
  // A bare mask is wrapped in the function for the column type; DATE, time and DATETIME columns
  // all use to_date.
  auto wrap = [](TFieldType kind) {
    return kind == ftTimeStamp ? "to_timestamp" : kind == ftTimeStampOffset ? "to_timestamp_tz" : "to_date";
  };
  // The first entry of the choice list is skipped; every other choice is checked.
  std::vector<std::string> choices(p.GetFormatChoices().begin() + 1, p.GetFormatChoices().end());
  choices.push_back("detect per record");
  // Forms stored by earlier versions.
  for (const char* legacy : {"HH24:MI:SS AM", "YYYY-MM-DD HH24:MI:SS U\"T\"C", "DY MON DD YYYY HH24:MI:SS GM\"T\"TZH:TZM",
                             "YYYY_MM_DD HH24_MI_SS"})
    choices.push_back(legacy);
  int checked = 0;
  for (const auto& choice : choices) {
    // Every choice is tried against each of the five column types.
    for (TFieldType kind : {ftDate, ftTime, ftDateTime, ftTimeStamp, ftTimeStampOffset}) {
      std::string e = p.GetDateParamExpression(choice, kind);
      if (e.find("ParamName") == std::string::npos) e = std::string(wrap(kind)) + "(ParamName,'" + e + "')";
      // Lists every mask in the expression together with its calling function and its DATE,
      // TIMESTAMP or TIMESTAMP WITH TIME ZONE context.
      const auto uses = test::MasksOfExpression(e);
      ASSERT_FALSE(uses.empty()) << e;
      for (const auto& u : uses) {
        ++checked;
        for (const auto& problem : test::OracleMaskProblems(u.Mask, u.Context))
          ADD_FAILURE() << "choice \"" << choice << "\", " << u.Function << " mask \"" << u.Mask << "\": " << problem;
      }
    }
  }
  // Guards against the loop passing without having checked any mask.
  EXPECT_GT(checked, 0);
  // The legacy forms still name their formats.
  EXPECT_EQ(p.FormatNameOfDialect("HH24:MI:SS AM"), "hh24:mi:ss AM");
  EXPECT_EQ(p.FormatNameOfDialect("YYYY-MM-DD HH24:MI:SS U\"T\"C"), "yyyy-mm-dd hh24:mi:ss UTC");
  EXPECT_EQ(p.FormatNameOfDialect("yyyy_mm_dd hh24_mi_ss"), "yyyy_mm_dd hh24_mi_ss");
}

// The rules check itself finds what Oracle refuses.
TEST(OracleMaskRules, RefusesWhatOracleRefuses) {
  using test::TMaskContext;
  // Each mask is paired with the context it is used in and whether the checker should accept it.
  const struct {
    const char* mask;
    TMaskContext ctx;
    bool ok;
  } cases[] = {
      {"YYYY-MM-DD HH24:MI:SS", TMaskContext::Date, true},
      {"MON DD YYYY HH:MIAM", TMaskContext::Date, true},
      {"YYYY-MM-DD\"T\"HH24:MI:SS.FF3\"Z\"", TMaskContext::Timestamp, true},
      {"DD/MON/YYYY:HH24:MI:SS TZH:TZM", TMaskContext::TimestampTz, true},
      {"HH24:MI:SS AM", TMaskContext::Date, false},                      // 24-hour element with a meridian
      {"YYYY-MM-DD HH24:MI:SS U\"T\"C", TMaskContext::Date, false},      // U and C are no elements
      {"DY MON DD YYYY HH24:MI:SS GM\"T\"TZH:TZM", TMaskContext::TimestampTz, false},
      {"YYYY_MM_DD", TMaskContext::Date, false},                         // "_" is no punctuation
      {"YYYY-MM-DD HH24:MI:SS.FF3", TMaskContext::Date, false},          // no fractions in a DATE
      {"YYYY-MM-DD TZH:TZM", TMaskContext::Timestamp, false},            // no time zone in a TIMESTAMP
      {"YYYY-MM-DD YYYY", TMaskContext::Date, false},                    // the year twice
      {"DETECT PER RECORD", TMaskContext::Date, false},
      {"YYYY \"unclosed", TMaskContext::Date, false},
  };
  // A mask is accepted exactly when the checker reports no problems.
  for (const auto& c : cases) EXPECT_EQ(test::OracleMaskProblems(c.mask, c.ctx).empty(), c.ok) << c.mask;
}

}  // namespace
}  // namespace qm
