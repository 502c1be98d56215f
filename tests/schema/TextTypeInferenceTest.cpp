// Which type a text column gets from its values: only one every value fits.
#include <gtest/gtest.h>

#include "schema/TextTypeInference.h"

namespace qm {
namespace {

TEST(TextTypeInference, ColumnTypeFromEveryValue) {
  struct Case {
    const char* name;
    std::vector<std::string> values;
    const char* type;    // "" stays text
    const char* format;  // of a date column
  } cases[] = {
      {"iso dates", {"2024-01-31", "2023-12-01"}, "date", "yyyy-mm-dd"},
      {"dates with times", {"31.01.2024 10:11:12", "01.12.2023 00:00:00"}, "date", "dd.mm.yyyy hh24:mi:ss"},
      {"fractions of a second", {"2024-01-31 10:11:12.345"}, "timestamp", "yyyy-mm-dd hh24:mi:ss.fff"},
      {"two-digit year last", {"31/01/24", "13/12/23"}, "date", "dd/mm/yy"},
      {"empty values do not count", {"", "2024-01-31", ""}, "date", "yyyy-mm-dd"},
      {"one value is no date", {"2024-01-31", "not a date"}, "", ""},
      {"two formats, no common one", {"2024-01-31", "31/01/2024"}, "", ""},
      {"a day that does not exist", {"2024-01-31", "2023-02-29"}, "", ""},
      {"times alone", {"10:11:12", "23:59:59"}, "", ""},
      {"year and month", {"2024-01", "2023-12"}, "", ""},
      {"a time zone", {"2024-01-31T10:11:12+01:00"}, "", ""},
      {"decimals", {"12.50", "-3", "0.125"}, "number(5,3)", ""},
      {"integers", {"7", "-12345"}, "number(5)", ""},
      {"digits that also read as dates are numbers", {"20240131", "20231201"}, "number(8)", ""},
      {"over 38 digits", {"1234567890123456789012345678901234567890"}, "number", ""},
      {"leading zeros stay text", {"01234", "12345"}, "", ""},
      {"exponents stay text", {"1E5"}, "", ""},
      {"blanks stay text", {" 12"}, "", ""},
      {"no value", {"", ""}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTextTypeInference inference(1);
    for (const auto& v : c.values) inference.Add(0, v);
    const TInferredTextType r = inference.Result(0);
    EXPECT_EQ(r.Type, c.type);
    EXPECT_EQ(r.DateFormat, c.format);
    // A column said to be settled is text, whatever came after.
    if (inference.Settled(0)) {
      EXPECT_EQ(r.Type, "");
    }
  }
}

// A settled column is one no later value can make a date or a number column:
// its values need not be read further.
TEST(TextTypeInference, SettledOnceAValueIsNeitherNumberNorDate) {
  struct Case {
    const char* name;
    std::vector<std::string> values;
    bool settled;
  } cases[] = {
      {"a name", {"Smith"}, true},
      {"dates so far", {"2024-01-31", "2023-12-01"}, false},
      {"numbers so far", {"12", "-3.5"}, false},
      {"no value yet", {"", ""}, false},
      {"a date, then a name", {"2024-01-31", "Smith"}, true},
      {"a number, then a name", {"12", "Smith"}, true},
      {"a date, then a number in no date format", {"2024-01-31", "-3.5"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTextTypeInference inference(2);
    for (const auto& v : c.values) inference.Add(1, v);
    EXPECT_EQ(inference.Settled(1), c.settled);
    EXPECT_FALSE(inference.Settled(0)) << "the other column saw nothing";
    if (!c.settled) continue;
    // Whatever follows, it stays text.
    for (const char* v : {"2024-01-31", "12", ""}) inference.Add(1, v);
    EXPECT_EQ(inference.Result(1).Type, "");
  }
}

}  // namespace
}  // namespace qm
