// Parameter name scanning and REAL value texts: pure functions, table-driven.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "kinds/sqlite/SQLiteUniProvider.h"
#include "access/UniParam.h"

namespace qm {
namespace {

TEST(ParseSqlParamNames, FindsDistinctNamesOutsideLiteralsAndComments) {
  struct Case {
    const char* sql;
    std::vector<std::string> names;
  };
  // Names are kept in first-seen order and matched without regard to case, keeping the first
  // spelling. Colons inside quoted texts, bracketed or backquoted names, comments, "::" casts and
  // ":=" assignments are not parameters, and a literal that never closes hides the rest of the
  // text.
  const Case cases[] = {
      {"insert into t values (:a, :B, :a)", {"a", "B"}},
      {"x = :Name and y = :NAME and z = :name", {"Name"}},
      {"select ':x', \"col:y\", [z:w], `q:r` from t where a = :A", {"A"}},
      {"select 'it''s :not' , :yes from t", {"yes"}},
      {"select 1 -- :c\n, :d /* :e */ from t", {"d"}},
      {"select a::int, :p from t", {"p"}},
      {"begin x := :v; end;", {"v"}},
      {"select :1, :2, :1", {"1", "2"}},
      {"select ':unterminated", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSqlParamNames(c.sql), c.names) << c.sql;
}

TEST(UniParams, LookupIsCaseInsensitiveAndMissingNameIsNamed) {
  TUniParams params;
  params.Assign({"Id", "name"});
  EXPECT_EQ(params.IndexOf("ID"), 0);
  // A lookup in another case returns the very same parameter object.
  EXPECT_EQ(&params.ParamByName("NAME"), &params[1]);
  EXPECT_EQ(params.FindParam("other"), nullptr);
  try {
    params.ParamByName("other");
    FAIL() << "no error";
  } catch (const Exception& e) {
    // The message names the missing parameter.
    EXPECT_EQ(e.Message(), "Parameter 'other' not found");
  }
}

TEST(UniParams, LobKeepsTextOrBytesByKind) {
  TUniParam p("x");
  p.SetLob("abc", TFieldType::ftMemo);
  EXPECT_EQ(p.Value().Kind(), TUniValueKind::Text);
  // The blob starts with a zero byte, so its length must be kept rather than stopping at the first
  // zero.
  p.SetLob(std::string("\0\1", 2), TFieldType::ftBlob);
  EXPECT_EQ(p.Value().Kind(), TUniValueKind::Bytes);
  EXPECT_EQ(p.Value().Buffer(), std::string_view("\0\1", 2));
  EXPECT_EQ(p.DataType, TFieldType::ftBlob);
  // Clear makes the value null but keeps the data type.
  p.Clear();
  EXPECT_TRUE(p.IsNull());
  EXPECT_EQ(p.DataType, TFieldType::ftBlob);
}

TEST(SQLiteFloatToText, ShortestExactDigitsNoExponentBelow1e15) {
  struct Case {
    double v;
    const char* text;
  };
  // Digits are the shortest that read back to the same double, so 0.1 + 0.2 needs seventeen of
  // them. Plain notation is used below 1e15, and E notation from 1e15 up and for tiny values such
  // as 1.5e-7. The literal 9007199254740993 is not a double and is stored as ...992.
  const Case cases[] = {
      {12.0, "12"},
      {100.0, "100"},
      {-2.5, "-2.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {3.141592653589793, "3.141592653589793"},
      {9007199254740993.0, "9.007199254740992E15"},
      {123456789012345678.0, "1.2345678901234568E17"},
      {0.1, "0.1"},
      {5e-324, "5E-324"},
      {1.7976931348623157e308, "1.7976931348623157E308"},
      {1.0 / 3.0, "0.3333333333333333"},
      {2.0 / 3.0, "0.6666666666666666"},
      {123456789.125, "123456789.125"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1E15"},
      {1.5e20, "1.5E20"},
      {-1e300, "-1E300"},
      {0.00001, "0.00001"},
      {0.000123, "0.000123"},
      {1.5e-7, "1.5E-7"},
      {0.0, "0"},
      {9.9999999999999999e14, "1E15"},
      {INFINITY, "INF"},
      {-INFINITY, "-INF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SQLiteFloatToText(c.v), c.text) << c.v;
    // The text reads back as the very same double.
    if (std::isfinite(c.v)) { EXPECT_EQ(std::strtod(SQLiteFloatToText(c.v).c_str(), nullptr), c.v) << c.v; }
  }
}

}  // namespace
}  // namespace qm
