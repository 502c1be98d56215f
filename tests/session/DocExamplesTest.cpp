// Every example session of docs/session-files.md loads as the kind its file
// name says, with the items it describes.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/IniFile.h"
#include "SessionTestUtil.h"

namespace qm {
namespace {

// One ini block of the Markdown page: file holds the name from its opening "; file: " line, or
// stays empty when the block has no such line, and text holds every line of the block, each ended
// with "\r\n".
struct Example {
  std::string file;  // from its first line, "; file: NAME"
  std::string text;
};

// The ```ini blocks of a Markdown text.
std::vector<Example> IniBlocks(const std::string& markdown) {
  std::vector<Example> out;
  std::istringstream in(markdown);
  std::string line;
  // True between an opening "```ini" fence and the next plain "```" line; fences of other
  // languages never switch it on, so their blocks are skipped whole.
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside && line == "```ini") {
      inside = true;
      // A new example is pushed as soon as the block opens, so out.back() in the branch below
      // always has an element to write to.
      out.push_back({});
    } else if (inside && line == "```") {
      inside = false;
    } else if (inside) {
      // Only the block's first line can name the file, because text is still empty then; substr(8)
      // drops the eight characters of "; file: ", so "; file: orders.uls" gives "orders.uls".
      if (out.back().text.empty() && line.rfind("; file: ", 0) == 0) out.back().file = line.substr(8);
      out.back().text += line + "\r\n";
    }
  }
  return out;
}

TEST(DocExamples, EverySessionOfTheSessionFilesPageLoads) {
  test::ScopedHome home;
  test::TempDir dir;
  const auto examples = IniBlocks(test::ReadFileBytes(QM_DOCS_DIR "/session-files.md"));
  // Kind and item count of each example.
  const std::map<std::string, std::pair<std::string, int>> expected = {
      {"customers.uld", {"TableToTable", 1}},     {"order_details.ulq", {"QueryToTable", 1}},
      {"orders.uls", {"TableSetToTable", 2}},     {"catalog.ula", {"TableSetToTableSet", 3}},
      {"everything.ula", {"TableSetToTableSet", 2}},
  };
  // Comparing counts first makes a block added to or removed from the page fail here, instead of
  // leaving an example unchecked.
  ASSERT_EQ(examples.size(), expected.size());
  for (const auto& e : examples) {
    SCOPED_TRACE(e.file);
    // This guard comes before expected.at below, which would throw on a name missing from the map.
    ASSERT_TRUE(expected.count(e.file)) << "an example without a known \"; file:\" line:\n" << e.text;
    // The example is written under its own file name, so the path opened keeps the extension of
    // that name.
    const std::string path = dir.File(e.file);
    test::WriteFileBytes(path, e.text);
    std::unique_ptr<TConvertSession> session;
    ASSERT_NO_THROW(session = test::Factory().OpenSession(path, {}));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->ConvertTypeOptions->ConvertType, expected.at(e.file).first);
    EXPECT_EQ(session->ItemCount(), expected.at(e.file).second);
    const TMyIniFile ini(path);
    // The saved file is read again as plain ini to check that each example names a source database
    // and has a Sqlite target.
    EXPECT_FALSE(ini.ReadString("SourceDB", "Database", "").empty());
    EXPECT_EQ(ini.ReadString("TargetDB", "DBType", ""), "Sqlite");
  }
}

}  // namespace
}  // namespace qm
