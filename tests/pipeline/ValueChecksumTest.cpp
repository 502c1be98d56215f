// The canonical texts and checksums that compare a load with its target, and
// the conversion probe that converts source values as the writer binds them.
#include <gtest/gtest.h>

#include "PipelineTestUtil.h"
#include "pipeline/SqlCreator.h"
#include "pipeline/ValueChecksum.h"

namespace qm {
namespace {

using test::TMemStruct;

TEST(CanonicalNumberTest, EqualNumbersGetOneTextWhateverTheirForm) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"1250.50", "1250.5"},   {"+001250.5", "1250.5"},   {"1.2505E3", "1250.5"}, {"125050e-2", "1250.5"},
      {".5", "0.5"},           {"0.50", "0.5"},           {"-0.0", "0"},          {"0", "0"},
      {"80", "80"},            {"8E1", "80"},             {" 42.75 ", "42.75"},   {"-3", "-3"},
      {"1E20", "100000000000000000000"}, {"1.5E-7", "0.00000015"},
      // Past 15 significant digits both sides are rounded alike (a value kept
      // as a binary floating-point number reads back with 15).
      {"0.1000000000000000055", "0.1"}, {"123456789012345678", "123456789012346000"},
      {"9999999999999999", "10000000000000000"},
  };
  for (const auto& [text, expected] : cases) {
    std::string out;
    EXPECT_TRUE(CanonicalNumber(text, out)) << text;
    EXPECT_EQ(out, expected) << text;
  }
  for (const char* text : {"", "-", "two", "1.2.3", "1e", "12abc", "1,5", "e5"}) {
    std::string out;
    EXPECT_FALSE(CanonicalNumber(text, out)) << text;
  }
}

TEST(CanonicalDateTest, IsoFormsGetOneText) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"2020-02-29", "2020-02-29 00:00:00"},
      {"2020-02-29 13:05", "2020-02-29 13:05:00"},
      {"2020-02-29T13:05:07", "2020-02-29 13:05:07"},
      {"2020-02-29 13:05:07.250000", "2020-02-29 13:05:07.25"},
      {"2020-02-29 13:05:07.000", "2020-02-29 13:05:07"},
      {" 2019-01-03 00:00:00 ", "2019-01-03 00:00:00"},
  };
  for (const auto& [text, expected] : cases) {
    std::string out;
    EXPECT_TRUE(CanonicalDate(text, out)) << text;
    EXPECT_EQ(out, expected) << text;
  }
  for (const char* text : {"03/01/2019", "2019-13-01", "2019-01-03 25:00", "2019-01-03x", "20190103", ""}) {
    std::string out;
    EXPECT_FALSE(CanonicalDate(text, out)) << text;
  }
}

TEST(ColumnChecksumTest, OrderDoesNotCountButEveryValueAndNullDoes) {
  TColumnChecksum a, b, c, d;
  for (const char* v : {"x", "y", "z"}) a.AddValue(v);
  for (const char* v : {"z", "x", "y"}) b.AddValue(v);
  EXPECT_EQ(a, b);
  for (const char* v : {"x", "y", "y"}) c.AddValue(v);
  EXPECT_NE(a, c);
  d.AddValue("x");
  d.AddValue("y");
  d.AddNull();
  EXPECT_NE(a, d);
  EXPECT_EQ(d.Nulls, 1);
  TColumnChecksum empty;
  empty.AddValue("");
  TColumnChecksum null;
  null.AddNull();
  EXPECT_NE(empty, null) << "an empty text is not NULL";
}

class ConversionProbeTest : public ::testing::Test {
 protected:
  void SetUp() override { test::RegisterPipelineKinds(); }
};

TEST_F(ConversionProbeTest, ConvertsAsTheWriterBindsAndReadsBackTheSame) {
  TMemStruct s;
  s.Field("ID", TFieldType::ftInteger)
      .Field("CREDIT", TFieldType::ftFloat)
      .Field("OK", TFieldType::ftBoolean)
      .Field("NOTE", TFieldType::ftString);
  s.NullIfs["NOTE"] = "n/a";
  TSqlCreator creator;
  creator.SetTableStruct(&s);
  TConversionProbe probe;
  probe.Start(creator);
  ASSERT_EQ(probe.FieldCount(), 4);
  std::string source, target;
  struct Case {
    int field;
    const char* value;     // source text
    const char* readBack;  // what the target returns ("" with null: NULL)
    bool null;
  };
  const std::vector<Case> cases = {
      {0, " 7 ", "7", false},         {1, "1250.50", "1250.5", false}, {1, "(12.5)", "-12.5", false},
      {2, "yes", "1", false},         {2, "0", "0", false},            {3, "N/A", "", true},
      {3, "text", "text", false},     {1, "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const bool hasValue = probe.Convert(c.field, c.value, source);
    EXPECT_EQ(hasValue, !c.null);
    const bool readValue = probe.ReadBack(c.field, c.null, c.readBack, c.readBack, target);
    EXPECT_EQ(readValue, !c.null);
    if (hasValue && readValue) EXPECT_EQ(source, target);
  }
  // A value the writer refuses is refused here with the writer's words.
  try {
    probe.Convert(0, "two", source);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("'two'"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(probe.ConvertNull(3, source));
}

TEST_F(ConversionProbeTest, OracleKeepsEmptyTextAsNullAndLeavesUnreadDatesToTheServer) {
  TMemStruct s("Oracle");
  s.Field("NAME", TFieldType::ftString).Field("JOINED", TFieldType::ftDateTime).Field("CODE", TFieldType::ftFixedChar, "CHAR(5)");
  s.Formats["JOINED"] = "dd/mm/yyyy";
  TSqlCreator creator;
  creator.SetTableStruct(&s);
  TConversionProbe probe;
  probe.Start(creator);
  std::string text;
  EXPECT_FALSE(probe.Convert(0, "", text)) << "Oracle stores an empty text as NULL";
  std::string back;
  EXPECT_TRUE(probe.Convert(2, "NL", text));
  EXPECT_TRUE(probe.ReadBack(2, false, "NL   ", "NL   ", back));
  EXPECT_EQ(text, back) << "a CHAR column comes back padded with blanks";
  EXPECT_TRUE(probe.Convert(0, "NL ", text));
  EXPECT_TRUE(probe.ReadBack(0, false, "NL", "NL", back));
  EXPECT_NE(text, back) << "a VARCHAR2 column keeps its blanks";
  // A table format is read before binding: the bound text is the date.
  EXPECT_TRUE(probe.Convert(1, "03/01/2019", text));
  EXPECT_EQ(text, "2019-01-03 00:00:00");
  EXPECT_FALSE(probe.DateLeftToServer(1));
  // ...and a value that does not fit it is refused as the writer refuses it.
  EXPECT_THROW(probe.Convert(1, "2019-01-03", text), Exception);
  // A mask of the user's own is left to the server: the column is not compared.
  s.Formats["JOINED"] = "DD\"/\"MM\"/\"YYYY";
  probe.Start(creator);
  EXPECT_TRUE(probe.Convert(1, "03/01/2019", text));
  EXPECT_TRUE(probe.DateLeftToServer(1));
}

}  // namespace
}  // namespace qm
