// How the migration script's files reach the disk: whole or not at all,
// under a name no leftover can block, with the mode each file needs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/Quernmill.h"
#include "script/MigrationScript.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

TEST(ScriptFiles, ALeftoverOfAnEarlierRunBlocksNoFile) {
  test::TempDir dir;
  const std::string source = dir.File("s.db");
  {
    test::SqliteFile db(source);
    db.Exec("CREATE TABLE t (a INTEGER)");
    db.Exec("INSERT INTO t VALUES (1)");
  }
  // What an interrupted writer may leave beside its file, as a folder so
  // that it cannot be taken over by an open or a rename.
  for (const char* leftover : {"out.sql.part", "t.dat.part", "t.ctl.part", "load.sh.part"})
    std::filesystem::create_directory(dir.File(leftover));
  TScriptOptions o;
  o.SourcePath = source;
  o.ScriptPath = dir.File("out.sql");
  o.Data = TScriptData::Sqlldr;
  const TScriptReport r = WriteMigrationScript(o);
  EXPECT_FALSE(r.Files.empty());
  for (const auto& f : r.Files) EXPECT_TRUE(std::filesystem::is_regular_file(f)) << f;
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("out.sql")));
  const auto perms = std::filesystem::status(dir.File("load.sh")).permissions();
  EXPECT_EQ(static_cast<int>(perms), 0755);
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace qm
