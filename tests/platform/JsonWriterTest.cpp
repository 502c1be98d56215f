// The JSON writer: what it writes reads back (through an independent strict
// reader) as exactly what was given, whatever bytes the strings hold.
#include <gtest/gtest.h>

#include <string>

#include "platform/JsonWriter.h"
#include "platform/TextCodec.h"
#include "support/MiniJson.h"

namespace qm {
namespace {

// Each text goes in as both key and value and must read back the same, so quotes, backslashes,
// control bytes including NUL and multi-byte UTF-8 all have to survive escaping.
TEST(JsonWriterTest, StringsReadBackAsGiven) {
  // The NUL is added with std::string(1, '\0') because a string literal would end at it.
  const std::string cases[] = {
      "",
      "plain",
      "quote \" and backslash \\ and slash /",
      "line\nbreaks\r\nand\ttabs",
      std::string("nul ") + std::string(1, '\0') + " bell \a escape \x1B del \x7F",
      "UTF-8: K\xC3\xB8ge, \xE2\x82\xAC, \xF0\x9F\x98\x80",
      "C:\\out\\load_#yyyy#.sql",
  };
  for (const std::string& text : cases) {
    TJsonWriter w;
    w.BeginObject().Key(text).String(text).EndObject();
    const std::string json = w.Text();
    EXPECT_TRUE(IsValidUtf8(json)) << json;
    const test::Json back = test::JsonReader::Parse(json);
    ASSERT_EQ(back.members.size(), 1u) << json;
    EXPECT_EQ(back.members[0].first, text) << json;
    EXPECT_EQ(back[text].Str(), text) << json;
  }
}

// Text that is not valid UTF-8 is converted, so the JSON stays valid UTF-8.
TEST(JsonWriterTest, TextThatIsNotUtf8IsTakenAsWindows1252) {
  TJsonWriter w;
  w.BeginArray().String("caf\xE9").EndArray();
  EXPECT_TRUE(IsValidUtf8(w.Text()));
  EXPECT_EQ(test::JsonReader::Parse(w.Text())[0].Str(), "caf\xC3\xA9");
}

TEST(JsonWriterTest, NestingNumbersAndNulls) {
  TJsonWriter w;
  w.BeginObject();
  // The number is written as integer text with every digit kept.
  w.Key("n").Number(-9007199254740993LL);
  w.Key("empty").BeginArray().EndArray();
  // StringOrNull writes null for empty text.
  w.Key("none").StringOrNull("");
  w.Key("list").BeginArray().BeginObject().Key("ok").Bool(true).EndObject().Number(0).Null().EndArray();
  w.Key("inner").BeginObject().EndObject();
  w.EndObject();
  const std::string json = w.Text();
  // The layout is fixed: a two-space indent per level, empty containers as [] and {}, and a final
  // newline.
  EXPECT_EQ(json,
            "{\n  \"n\": -9007199254740993,\n  \"empty\": [],\n  \"none\": null,\n  \"list\": [\n    {\n"
            "      \"ok\": true\n    },\n    0,\n    null\n  ],\n  \"inner\": {}\n}\n");
  const test::Json back = test::JsonReader::Parse(json);
  EXPECT_TRUE(back["none"].IsNull());
  EXPECT_TRUE(back["list"][0]["ok"].boolean);
  EXPECT_EQ(back["empty"].items.size(), 0u);
}

TEST(MiniJsonTest, RefusesWhatIsNotJson) {
  // The reader refuses trailing commas, missing separators, raw tabs, leading zeros, trailing
  // text, lone surrogate escapes and cut-off literals, so the tests above cannot pass on a lenient
  // reader.
  for (const char* bad : {"{\"a\":1,}", "[1 2]", "\"a\tb\"", "{\"a\" 1}", "01", "[1] x", "\"\\ud800\"", "nul"})
    EXPECT_THROW(test::JsonReader::Parse(bad), std::runtime_error) << bad;
  EXPECT_EQ(test::JsonReader::Parse("\"\\ud83d\\ude00\"").Str(), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace qm
