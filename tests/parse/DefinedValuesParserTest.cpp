#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parse/DefinedValuesParser.h"

namespace qm {
namespace {

std::vector<std::string> Substitute(std::vector<std::string> lines) {
  TDefinedValuesParser p(lines);
  p.ParseDefines();
  p.ReplaceDefinedValues();
  return lines;
}

TEST(DefinedValuesParser, SubstitutesDefinedReferences) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(Substitute({"DEFINE cust=42", "select * from t where id = &&cust"}),
            (Lines{"DEFINE cust=42", "select * from t where id = 42"}));
  EXPECT_EQ(Substitute({"DEFINE name = \"John Smith\"", "select '&&name' from dual"}),
            (Lines{"DEFINE name = \"John Smith\"", "select 'John Smith' from dual"}));
  EXPECT_EQ(Substitute({"DEFINE a=1 b=2", "&&a+&&b"}), (Lines{"DEFINE a=1 b=2", "1+2"}));
  EXPECT_EQ(Substitute({"DEFINE a=1", "&&zz &&a"}), (Lines{"DEFINE a=1", "&&zz 1"}));
  // The first reference in the text decides: &&x1 is cut by the value of x.
  EXPECT_EQ(Substitute({"DEFINE x=A x1=B", "&&x &&x1"}), (Lines{"DEFINE x=A x1=B", "A A1"}));
  EXPECT_EQ(Substitute({"DEFINE x=A x1=B", "&&x1 &&x"}), (Lines{"DEFINE x=A x1=B", "B A"}));
  // Lower-case keyword: no definition.
  EXPECT_EQ(Substitute({"define a=1", "&&a"}), (Lines{"define a=1", "&&a"}));
  // DEFINE inside a longer word still counts; names compare without case, replacement does not.
  EXPECT_EQ(Substitute({"xDEFINE A=1", "&&a &&A"}), (Lines{"xDEFINE A=1", "1 1"}));
  // Empty lines and line structure survive.
  EXPECT_EQ(Substitute({"DEFINE v=9", "", "&&v", ""}), (Lines{"DEFINE v=9", "", "9", ""}));
  EXPECT_EQ(Substitute({"select 1 from dual"}), (Lines{"select 1 from dual"}));
}

// A value that refers to its own name is put in once per reference; many
// references no longer double the text again and again.
TEST(DefinedValuesParser, ASelfReferringValueIsReplacedOnce) {
  std::string refs;
  for (int i = 0; i < 40; ++i) refs += "&&a ";
  const auto out = Substitute({"DEFINE a=&&a&&a", refs});
  std::string expected;
  for (int i = 0; i < 40; ++i) expected += "&&a&&a ";
  EXPECT_EQ(out.at(1), expected);
}

TEST(DefinedValuesParser, DefinitionsAreCollectedLikeCommandLineWords) {
  std::vector<std::string> lines = {"-- DEFINE x=1 \"\"y=2 z", "DEFINE   p= \"a b\"  q =c"};
  TDefinedValuesParser p(lines);
  p.ParseDefines();
  const auto& v = p.DefinedValues();
  EXPECT_EQ(v.Value("x"), "1");
  EXPECT_EQ(v.Value("y"), "2");
  EXPECT_EQ(v.Value("p"), "a b");
  EXPECT_EQ(v.Value("q"), "c");
  EXPECT_FALSE(v.Contains("z"));  // a word without "=" defines nothing
  p.ParseDefines();                // rebuilt, not appended
  EXPECT_EQ(v.Count(), 5);

  EXPECT_EQ(TDefinedValuesParser::SplitCommandLine("a \"b c\"d \"\"e\t f"),
            (std::vector<std::string>{"a", "b cd", "e", "f"}));
}

TEST(DefinedValuesParser, AsksThroughTheInputBox) {
  std::vector<std::string> lines;
  TDefinedValuesParser p(lines);
  EXPECT_EQ(p.AskValue("x"), "");
  std::string caption, prompt;
  p.InputQuery = [&](const std::string& c, const std::string& pr, std::string& value) {
    caption = c;
    prompt = pr;
    value = "42";
    return true;
  };
  EXPECT_EQ(p.AskValue("cust"), "42");
  EXPECT_EQ(caption, "Set Value");
  EXPECT_EQ(prompt, "Enter value for \"cust\"");
  p.InputQuery = [](const std::string&, const std::string&, std::string& value) {
    value = "typed";
    return false;
  };
  EXPECT_EQ(p.AskValue("cust"), "");
}

}  // namespace
}  // namespace qm
