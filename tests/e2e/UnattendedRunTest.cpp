// Runs of the real executable as a nightly job and a user who makes
// mistakes meet them: workspaces of sessions with their own logons, SQL
// files on one side, misspelled arguments, passwords from the environment,
// read-only checks, honest reports and messages that say what is wrong.
// Each case builds its own small source in a temporary folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/CmdLineMessages.h"
#include "e2e/RunExe.h"
#include "script/Messages.h"
#include "support/MiniJson.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::FileExists;
using test::Has;
using test::ProcResult;
using test::ReadFileBytes;
using test::WriteFileBytes;
using Db = test::SqliteFile;

class Unattended : public testing::Test {
 protected:
  void SetUp() override {
    out = dir.Path() + "/run dir";
    std::filesystem::create_directories(out);
    source = out + "/src.db";
    target = out + "/target.db";
    log = out + "/run.log";
    Db src(source);
    src.Exec("create table s (id integer, name text)");
    src.Exec("insert into s values (1, 'one'), (2, 'two'), (3, 'three')");
  }

  // A session of table s into table T of an SQLite target, with its own
  // logon sections unless sections is false.
  std::string Session(const std::string& name, const std::string& into, bool sections = true,
                      const std::string& extra = "") {
    const std::string path = out + "/" + name;
    std::string text =
        "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\nColumns=1|2\r\n"
        "SelectedColumnNames=id|name\r\nMapColumns=1\r\nSourceSchema=main\r\nShowViews=0\r\nSourceTable=s\r\n"
        "DestSchema=\r\nDestTable=T\r\nLoadType=0\r\nSaveToSqlFile=\r\nSqlToSqlEncoding=\r\n"
        "DestFields=ID;INTEGER;;|NAME;VARCHAR(40);;\r\nLoadRowsType=All\r\nLoadRows=0\r\nSkipRows=0\r\n"
        "ErrorsToAllow=0\r\nLogFile=\r\n" + extra;
    if (sections)
      text += "[SourceDB]\r\nDatabase=" + source + "\r\n[TargetDB]\r\nDBType=Sqlite\r\nDatabase=" + into + "\r\n";
    WriteFileBytes(path, text);
    return path;
  }
  ProcResult Run(const std::vector<std::string>& args) { return test::RunExe(args, dir.Path()); }
  std::string Log() const { return FileExists(log) ? ReadFileBytes(log) : std::string(); }
  static std::string Count(const std::string& file, const std::string& table) {
    return Db(file).Value("select count(*) from \"" + table + "\"");
  }
  static bool HasTable(const std::string& file, const std::string& table) {
    return Db(file).Value("select count(*) from sqlite_master where name = '" + table + "'") == "1";
  }

  test::ScopedHome home;
  test::TempDir dir;
  std::string out, source, target, log;
};

// ---------------------------------------------------------------- arguments

// A misspelled name is refused in every kind of run, naming it and the
// names that are known; nothing runs and nothing is created.
TEST_F(Unattended, AnUnknownArgumentIsRefusedInEveryMode) {
  const std::string session = Session("s.uld", target);
  const std::string sql = out + "/x.sql";
  WriteFileBytes(sql, "create table made (x integer);\n");
  const std::string ws = out + "/ws.txt";
  WriteFileBytes(ws, session + "\n");
  const std::vector<std::vector<std::string>> cases = {
      {"session=" + session, "logfle=" + log},
      {"workspace=" + ws, "logfle=" + log},
      {"sql=" + sql, "sqlite_database=" + source, "sumary=x.json"},
      {"check", "sqlite_database=" + source, "quite=1"},
      {"verify", "session=" + session, "target_sqlit=" + target},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const ProcResult r = Run(args);
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string name = args.back().substr(0, args.back().find('='));
    EXPECT_TRUE(Has(r.err, cmdmsg::UnknownArgumentName(name))) << r.err;
    EXPECT_TRUE(Has(r.err, "logfile")) << "the known names are listed: " << r.err;
    EXPECT_FALSE(FileExists(log));
    EXPECT_FALSE(FileExists(target));
    EXPECT_FALSE(HasTable(source, "made"));
  }
}

// exclude= names tables as tables= does: a name that is no table of the
// source (and no pattern) is refused before anything is copied.
TEST_F(Unattended, AMisspelledExcludedTableIsRefused) {
  const ProcResult r = Run({"copy", "sqlite_database=" + source, "target_sqlite=" + target, "exclude=ss"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(Has(r.err + ReadFileBytes(dir.Path() + "/stdout.txt"), script_msg::kExcludedTableNotFound + std::string("ss"))) << r.err;
  EXPECT_FALSE(FileExists(target) && HasTable(target, "s")) << "nothing is copied";
  // A pattern that matches nothing leaves nothing out, as with tables=.
  const ProcResult p = Run({"copy", "sqlite_database=" + source, "target_sqlite=" + target, "exclude=zz*"});
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(Count(target, "s"), "3");
}

// ---------------------------------------------------------------- logons

// A workspace of sessions that carry their own logon sections runs each
// with its own; a listed session without sections and without logon
// arguments fails alone, naming the missing logon.
TEST_F(Unattended, AWorkspaceRunsSessionsOnTheirOwnLogonSections) {
  const std::string t1 = out + "/one.db", t2 = out + "/two.db", t3 = out + "/three.db";
  for (const auto& t : {t1, t2, t3}) Db(t).Exec("create table T (ID INTEGER, NAME VARCHAR(40))");
  const std::string ws = out + "/ws.txt";
  WriteFileBytes(ws, Session("a.uld", t1) + "\n" + Session("b.uld", t2) + "\n");
  const std::string summary = out + "/summary.json";
  ProcResult r = Run({"workspace=" + ws, "logfile=" + log, "summary=" + summary});
  EXPECT_EQ(r.status, 0) << Log() << r.err;
  EXPECT_EQ(Count(t1, "T"), "3") << Log();
  EXPECT_EQ(Count(t2, "T"), "3") << Log();
  const test::Json json = test::JsonReader::Parse(ReadFileBytes(summary));
  EXPECT_EQ(json["sessions"].items.size(), 2u);

  std::filesystem::remove(log);
  WriteFileBytes(ws, Session("c.uld", t3, false) + "\n" + Session("d.uld", t3) + "\n");
  r = Run({"workspace=" + ws, "logfile=" + log});
  EXPECT_EQ(r.status, 1) << Log() << r.err;
  EXPECT_TRUE(Has(Log(), cmdmsg::kNoSourceLogon)) << Log();
  EXPECT_EQ(Count(t3, "T"), "3") << "the next session still runs: " << Log();
}

// A statement file needs the logon of the side it runs on only.
TEST_F(Unattended, AnSqlFileLogsOnToItsOwnSideOnly) {
  const std::string sql = out + "/x.sql";
  WriteFileBytes(sql, "create table made (x integer);\ninsert into made values (7);\n");
  struct Case {
    std::string action, logon, runsOn;
  };
  const std::vector<Case> cases = {
      {"sql=", "sqlite_database=" + source, source},
      {"source_sql=", "sqlite_database=" + source, source},
      {"dest_sql=", "target_sqlite=" + target, target},
      {"sql=", "target_sqlite=" + target, target},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action + c.logon);
    for (const auto& file : {source, target})
      if (FileExists(file)) Db(file).Exec("drop table if exists made");
    const ProcResult r = Run({c.action + sql, c.logon, "logfile=" + log});
    EXPECT_EQ(r.status, 0) << Log() << r.err;
    EXPECT_EQ(Db(c.runsOn).Value("select x from made"), "7") << Log();
    EXPECT_FALSE(Has(Log(), "Can not logon")) << Log();
  }
}

}  // namespace
}  // namespace qm
