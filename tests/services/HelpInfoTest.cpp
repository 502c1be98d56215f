/*
 * Tests the help services. ManualFiles looks for Markdown documentation under the same prefix as
 * the program's bin folder, LibraryNotices and AboutText describe versions and folders, and
 * ListLogFiles and ReadLogTail list and read run logs. SetModified pins file times so that
 * ordering by modification time does not depend on when the files were written.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <utime.h>

#include <filesystem>
#include <string>

#include "Version.h"
#include "log/Exception.h"
#include "services/HelpInfo.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::ScopedHome;
using test::TempDir;
using test::WriteFileBytes;

// Sets both access and modification time to when. An ASSERT inside a void helper ends only the
// helper, though the test is still marked failed.
void SetModified(const std::string& path, time_t when) {
  utimbuf times{when, when};
  ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

TEST(HelpInfo, ManualIsTheDocumentationInstalledBesideTheProgram) {
  TempDir prefix;
  std::filesystem::create_directories(prefix.File("bin"));
  const std::string doc = prefix.File("share/doc/quernmill");
  // Before the folder exists, the result is either empty or the system-wide README, depending on
  // the machine running the test.
  EXPECT_TRUE(ManualFiles(prefix.File("bin/quernmill")).empty() ||
              ManualFiles(prefix.File("bin/quernmill"))[0] == "/usr/share/doc/quernmill/README.md");
  std::filesystem::create_directories(doc);
  for (const char* name : {"support-services.md", "README.md", "scheduled-runs.md", "notes.txt"})
    WriteFileBytes(doc + "/" + name, "# x\n");
  // Only the .md files appear, in exactly this order, and notes.txt is left out.
  EXPECT_EQ(ManualFiles(prefix.File("bin/quernmill")),
            (std::vector<std::string>{doc + "/README.md", doc + "/scheduled-runs.md", doc + "/support-services.md"}));
}

TEST(HelpInfo, AboutNamesVersionLibrariesAndFolders) {
  ScopedHome home;
  const auto libs = LibraryNotices();
  ASSERT_FALSE(libs.empty());
  EXPECT_EQ(libs[0].Name, "SQLite");
  // The first notice carries the version that the linked SQLite library reports at run time.
  EXPECT_EQ(libs[0].Version, sqlite3_libversion());
  for (const auto& lib : libs) {
    EXPECT_FALSE(lib.Version.empty()) << lib.Name;
    EXPECT_FALSE(lib.Licence.empty()) << lib.Name;
  }
  const std::string text = AboutText();
  EXPECT_EQ(text.rfind("Quernmill " QM_VERSION_TEXT "\n", 0), 0u);
  // ScopedHome points the data and config homes into a temporary folder, so the exact paths can be
  // matched.
  EXPECT_NE(text.find("  Data: " + home.DataHome() + "/Quernmill/\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Settings: " + home.ConfigHome() + "/Brelvane/registry.ini\n"), std::string::npos) << text;
}

TEST(HelpInfo, RunLogsNewestFirstAndTheirTailFromALineStart) {
  TempDir a, b;
  WriteFileBytes(a.File("old.log"), "1\n");
  WriteFileBytes(b.File("new.log"), "2\n");
  WriteFileBytes(a.File("notes.txt"), "x");
  SetModified(a.File("old.log"), 1'000'000);
  SetModified(b.File("new.log"), 2'000'000);
  // The missing folder is skipped and notes.txt is ignored. Logs from both folders are merged and
  // sorted newest first.
  const auto logs = ListLogFiles({a.Path(), b.Path(), a.File("missing")});
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0].Path, b.File("new.log"));
  EXPECT_EQ(logs[0].Modified, 2'000'000);
  EXPECT_EQ(logs[1].Path, a.File("old.log"));
  EXPECT_EQ(logs[1].Size, 2);

  WriteFileBytes(a.File("run.log"), "first line\nsecond\nthird\n");
  EXPECT_EQ(ReadLogTail(a.File("run.log")), "first line\nsecond\nthird\n");
  // The file is 24 bytes. Its last 10 bytes begin inside "second", so the tail moves forward to
  // the next line start. A 13-byte tail already starts on a line and is kept whole.
  EXPECT_EQ(ReadLogTail(a.File("run.log"), 10), "third\n");   // cut inside "second"
  EXPECT_EQ(ReadLogTail(a.File("run.log"), 13), "second\nthird\n");  // starts exactly at a line
  EXPECT_THROW(ReadLogTail(a.File("missing.log")), Exception);
}

}  // namespace
}  // namespace qm
