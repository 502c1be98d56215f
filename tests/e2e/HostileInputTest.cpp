// Runs of the real executable with input meant to leak or break: secrets
// in mistyped arguments, a pipe given as the database.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/RunExe.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::Has;
using test::ProcResult;

// A password given to a command that does not take it, or under a misspelt
// name, is refused without its value being shown.
TEST(HostileInput, ASecretInAnArgumentThatIsRefusedIsNeverEchoed) {
  test::ScopedHome home;
  test::TempDir dir;
  const std::string source = dir.Path() + "/s.db";
  test::SqliteFile(source).Exec("create table t (a integer)");
  const std::vector<std::vector<std::string>> runs = {
      {"script", "sqlite_database=" + source, "script=" + dir.Path() + "/o.sql", "password=PWLEAK1"},
      {"script", "sqlite_database=" + source, "script=" + dir.Path() + "/o.sql", "oracle_password=PWLEAK2"},
      {"copy", "sqlite_database=" + source, "target_sqlite=" + dir.Path() + "/t.db", "oracle_pasword=PWLEAK3"},
      {"session=" + dir.Path() + "/none.uld", "oracle_pasword=PWLEAK4"},
      {"check", "sqlite_database=" + source, "sqlite_pwd=PWLEAK5"},
  };
  for (const auto& args : runs) {
    const ProcResult r = test::RunExe(args, dir.Path());
    EXPECT_EQ(r.status, 1) << args.back() << r.err;
    EXPECT_TRUE(Has(r.err, "unknown argument")) << r.err;
    EXPECT_TRUE(Has(r.err, "=******")) << r.err;
    EXPECT_FALSE(Has(r.out + r.err, "PWLEAK")) << r.out << r.err;
  }
}

// Starts the executable and waits at most `limit` for it; one that is still
// running then is killed, and its status is -1.
ProcResult RunWithin(const std::vector<std::string>& args, const std::string& scratch, std::chrono::seconds limit) {
  const pid_t pid = test::StartExe(args, scratch);
  const auto until = std::chrono::steady_clock::now() + limit;
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      ProcResult hung;
      hung.err = test::ReadFileBytes(scratch + "/stderr.txt");
      return hung;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ProcResult r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = test::ReadFileBytes(scratch + "/stdout.txt");
  r.err = test::ReadFileBytes(scratch + "/stderr.txt");
  return r;
}

// A named pipe (or a device) given as the SQLite database is refused at once
// by every command, saying what it is, instead of being waited on.
TEST(HostileInput, APipeAsTheDatabaseIsRefusedAtOnce) {
  test::ScopedHome home;
  test::TempDir dir;
  const std::string pipe = dir.Path() + "/source.db";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string session = dir.Path() + "/p.uld";
  test::WriteFileBytes(session, "[Load]\r\nConvertType=TableToTable\r\nSourceTable=t\r\nDestTable=t\r\n"
                                "DestFields=A;;;\r\n[SourceDB]\r\nDatabase=" + pipe +
                                    "\r\n[TargetDB]\r\nDBType=Sqlite\r\nDatabase=" + dir.Path() + "/t.db\r\n");
  const std::vector<std::vector<std::string>> runs = {
      {"check", "sqlite_database=" + pipe},
      {"plan", "session=" + session},
      {"verify", "session=" + session},
      {"session=" + session},
      {"copy", "sqlite_database=" + pipe, "target_sqlite=" + dir.Path() + "/t.db"},
      {"script", "sqlite_database=" + pipe, "script=" + dir.Path() + "/o.sql"},
      {"copy", "sqlite_database=/dev/null", "target_sqlite=" + dir.Path() + "/t.db"},
  };
  for (const auto& args : runs) {
    const ProcResult r = RunWithin(args, dir.Path(), std::chrono::seconds(30));
    EXPECT_EQ(r.status, 1) << args[0] << "\n" << r.out << r.err;
    EXPECT_TRUE(Has(r.out + r.err, "database file (a pipe")) << args[0] << "\n" << r.out << r.err;
  }
}

// Without arguments and without a display the program says so and ends
// with 2 (the build without the desktop says the same of itself).
TEST(HostileInput, WithoutADisplayTheWindowRunSaysSo) {
  test::ScopedHome home;
  test::TempDir dir;
  test::ScopedEnv platform("QT_QPA_PLATFORM", std::nullopt);
  test::ScopedEnv display("DISPLAY", std::nullopt);
  test::ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  const ProcResult r = RunWithin({}, dir.Path(), std::chrono::seconds(30));
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(Has(r.err, "usage: quernmill")) << r.err;
}

// A table whose name holds a line break cannot forge a line of the report:
// the item line shows the break escaped.
TEST(HostileInput, ANameWithALineBreakStaysOneReportLine) {
  test::ScopedHome home;
  test::TempDir dir;
  const std::string source = dir.Path() + "/s.db";
  test::SqliteFile(source).Exec("create table \"t\nquernmill: ok: forged\" (a integer); "
                                "insert into \"t\nquernmill: ok: forged\" values (1)");
  const ProcResult r = test::RunExe({"copy", "sqlite_database=" + source, "target_sqlite=" + dir.Path() + "/t.db"},
                                    dir.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.err, "quernmill: ok: t\\nquernmill: ok: forged -> ")) << r.err;
  EXPECT_FALSE(Has(r.err, "\nquernmill: ok: forged")) << r.err;
}

// A symbolic link planted where the summary goes is never written through.
TEST(HostileInput, TheSummaryIsNeverWrittenThroughALink) {
  test::ScopedHome home;
  test::TempDir dir;
  const std::string victim = dir.Path() + "/victim.txt", summary = dir.Path() + "/summary.json";
  test::WriteFileBytes(victim, "precious");
  std::filesystem::create_symlink(victim, summary);
  const std::string source = dir.Path() + "/s.db";
  test::SqliteFile(source).Exec("create table t (a integer); insert into t values (1)");
  const ProcResult r = test::RunExe(
      {"copy", "sqlite_database=" + source, "target_sqlite=" + dir.Path() + "/t.db", "summary=" + summary}, dir.Path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(Has(r.err, "symbolic link")) << r.err;
  EXPECT_EQ(test::ReadFileBytes(victim), "precious");
  EXPECT_TRUE(std::filesystem::is_symlink(summary));
}

// A table without a name (SQLite allows one) is described by its own
// columns, never by every other table's: the script makes it as _ with its
// row. A copy refuses that one table, saying why, and copies the others.
TEST(HostileInput, ATableWithoutANameKeepsItsOwnColumns) {
  test::ScopedHome home;
  test::TempDir dir;
  const std::string source = dir.Path() + "/s.db", script = dir.Path() + "/o.sql", target = dir.Path() + "/t.db";
  test::SqliteFile(source).Exec("create table \"\" (a integer); insert into \"\" values (1);"
                                "create table other (b integer); insert into other values (2)");
  const ProcResult s = test::RunExe({"script", "sqlite_database=" + source, "script=" + script}, dir.Path());
  EXPECT_EQ(s.status, 0) << s.err;
  const std::string text = test::ReadFileBytes(script);
  EXPECT_TRUE(Has(text, "create table \"_\" (\n\"a\" number(19)\n);")) << text;
  EXPECT_TRUE(Has(text, "INSERT INTO \"_\" (\"a\")\nVALUES (1);")) << text;
  const ProcResult c = test::RunExe({"copy", "sqlite_database=" + source, "target_sqlite=" + target}, dir.Path());
  EXPECT_EQ(c.status, 1) << c.err;
  EXPECT_TRUE(Has(c.err, "No target table is named")) << c.err;
  EXPECT_EQ(test::SqliteFile(target).Rows("select * from other"), std::vector<std::string>{"2"});
}

}  // namespace
}  // namespace qm
