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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/CheckVerifyMessages.h"
#include "app/CmdLineMessages.h"
#include "app/Window.h"
#include "db/PasswordCrypt.h"
#include "e2e/RunExe.h"
#include "pipeline/Messages.h"
#include "script/Messages.h"
#include "session/Messages.h"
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

// ---------------------------------------------------------------- passwords

// A password from the environment is used, never written: the saved session
// has no password and says where it comes from; a later run of it takes the
// password from the environment again.
TEST_F(Unattended, APasswordFromTheEnvironmentIsNeverSaved) {
  const std::string saved = out + "/p.ula";
  {
    test::ScopedEnv sourcePw(cmdmsg::kSourcePasswordVariable, "Src-Secret-1");
    test::ScopedEnv targetPw(cmdmsg::kTargetPasswordVariable, "Tgt-Secret-2");
    const ProcResult r = Run({"copy", "sqlite_database=" + source, "target_sqlite=" + target, "save=" + saved});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  const std::string text = ReadFileBytes(saved);
  for (const char* secret : {"Src-Secret-1", "Tgt-Secret-2"}) {
    EXPECT_FALSE(Has(text, secret)) << text;
    EXPECT_FALSE(Has(text, EncryptPasswordWithKey(secret, kDefaultPasswordKey))) << text;
  }
  EXPECT_TRUE(Has(text, "; " + cmdmsg::PasswordFromEnvironmentNote(cmdmsg::kSourcePasswordVariable))) << text;
  EXPECT_TRUE(Has(text, "; " + cmdmsg::PasswordFromEnvironmentNote(cmdmsg::kTargetPasswordVariable))) << text;
  // The saved session still runs (it makes its tables anew).
  Db(target).Exec("drop table s");
  const ProcResult again = Run({"session=" + saved, "logfile=" + log});
  EXPECT_EQ(again.status, 0) << Log() << again.err;
  EXPECT_EQ(Count(target, "s"), "3");
}

// ---------------------------------------------------------------- runs that only look

// check, plan and verify open files read-only: a missing target stays
// missing, an existing one keeps its bytes and its journal mode (and check
// reports the mode the file has); a refused copy leaves no empty target.
TEST_F(Unattended, RunsThatOnlyLookChangeNoFile) {
  const std::string missing = out + "/missing.db";
  const std::string session = Session("s.uld", missing);
  const std::vector<std::vector<std::string>> onMissing = {
      {"check", "target_sqlite=" + missing},
      {"check", "session=" + session},
      {"plan", "session=" + session},
      {"verify", "session=" + session},
      {"verify", "session=" + session, "target_sqlite=" + missing},
      {"copy", "sqlite_database=" + source, "target_sqlite=" + missing, "tables=nosuch"},
      {"copy", "sqlite_database=" + source, "target_sqlite=" + missing, "exclude=s"},
  };
  for (const auto& args : onMissing) {
    SCOPED_TRACE(args[0] + " " + args.back());
    const ProcResult r = Run(args);
    EXPECT_NE(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(FileExists(missing)) << r.out << r.err;
  }

  Db(target).Exec("create table T (ID INTEGER, NAME VARCHAR(40)); insert into T values (1, 'one')");
  ASSERT_EQ(Db(target).Value("pragma journal_mode"), "delete");
  const std::string before = ReadFileBytes(target);
  const std::string onTarget = Session("t.uld", target);
  const std::vector<std::vector<std::string>> onExisting = {
      {"check", "target_sqlite=" + target},
      {"check", "session=" + onTarget},
      {"plan", "session=" + onTarget},
      {"verify", "session=" + onTarget},
  };
  for (const auto& args : onExisting) {
    SCOPED_TRACE(args[0] + " " + args.back());
    const ProcResult r = Run(args);
    if (args[0] == "check") {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(Has(r.out, checkmsg::Item(checkmsg::kJournalMode, "delete"))) << r.out;
    }
    EXPECT_FALSE(FileExists(target + "-wal")) << r.out << r.err;
    EXPECT_TRUE(ReadFileBytes(target) == before) << "the file is unchanged";
    EXPECT_EQ(Db(target).Value("pragma journal_mode"), "delete");
  }
}

// ---------------------------------------------------------------- quiet runs

// A run that went well with quiet=1 prints nothing, and its log holds no
// error line: a table with a key copied into a new file (which has no
// autoincrement counters yet) is no error.
TEST_F(Unattended, AQuietRunThatWentWellPrintsNothing) {
  Db(source).Exec("create table k (id integer primary key, v text); insert into k values (1, 'a'), (2, 'b')");
  const ProcResult r = Run({"copy", "sqlite_database=" + source, "target_sqlite=" + target, "quiet=1", "logfile=" + log});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(Has(Log(), "[error]")) << Log();
  EXPECT_EQ(Count(target, "k"), "2");
  const ProcResult bare = Run({"copy", "sqlite_database=" + source, "target_sqlite=" + out + "/second.db", "quiet=1"});
  EXPECT_EQ(bare.status, 0) << bare.err;
  EXPECT_EQ(bare.err, "");
}

// ---------------------------------------------------------------- reports

// An item that cannot even be set up is named by its source and target in
// the item line and the summary, not by its position.
TEST_F(Unattended, AFailedItemIsNamedBySourceAndTarget) {
  Db(source).Exec("create table gone (id integer, name text); insert into gone values (1, 'x')");
  const std::string saved = out + "/two.ula";
  ASSERT_EQ(Run({"copy", "sqlite_database=" + source, "target_sqlite=" + target, "save=" + saved}).status, 0);
  Db(source).Exec("drop table gone");
  Db(target).Exec("drop table s; drop table gone");
  const std::string summary = out + "/summary.json";
  const ProcResult r = Run({"session=" + saved, "logfile=" + log, "summary=" + summary});
  EXPECT_EQ(r.status, 1) << Log() << r.err;
  EXPECT_FALSE(Has(r.err, "Item on index")) << r.err;
  EXPECT_TRUE(Has(r.err, "quernmill: failed: gone -> gone: ")) << r.err;
  const test::Json json = test::JsonReader::Parse(ReadFileBytes(summary));
  bool named = false;
  for (const test::Json& item : json["sessions"][0]["items"].items) {
    if (item["outcome"].Str() != "failed") continue;
    named = item["source"].Str() == "gone" && item["target"].Str() == "gone";
    EXPECT_FALSE(item["first_error"].IsNull());
  }
  EXPECT_TRUE(named) << ReadFileBytes(summary);
}

// Every failure gives its reason in the summary; rows the target rejected
// keep the run's status 3 when a verify after the copy finds them missing.
TEST_F(Unattended, EveryFailureHasItsReasonInTheSummary) {
  const std::string summary = out + "/summary.json";
  auto Summary = [&] { return test::JsonReader::Parse(ReadFileBytes(summary)); };

  // Rows rejected by the target, then verified: still status 3.
  Db(target).Exec("create table s (id integer check (id < 3), name text)");
  ProcResult r = Run({"copy", "sqlite_database=" + source, "target_sqlite=" + target, "load=append", "verify=1",
                      "summary=" + summary});
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  EXPECT_EQ(Summary()["exit_status"].Int(), 3);

  // A target that changes what it stores: the verify fails the run, and
  // the summary says so.
  Db(target).Exec("drop table s; create table s (id integer, name text);"
                  "create trigger up after insert on s begin update s set name = upper(new.name) where id = new.id; end");
  r = Run({"copy", "sqlite_database=" + source, "target_sqlite=" + target, "load=append", "verify=1",
           "summary=" + summary});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  test::Json json = Summary();
  EXPECT_EQ(json["exit_status"].Int(), 1);
  ASSERT_FALSE(json["error"].IsNull()) << ReadFileBytes(summary);
  EXPECT_TRUE(Has(json["error"].Str(), "verify")) << json["error"].Str();
  EXPECT_FALSE(json["sessions"][0]["error"].IsNull()) << ReadFileBytes(summary);

  // A log that cannot be written.
  Db(target).Exec("create table T (ID INTEGER, NAME VARCHAR(40))");
  r = Run({"session=" + Session("s.uld", target), "logfile=/dev/full", "summary=" + summary});
  EXPECT_EQ(r.status, 1) << r.err;
  json = Summary();
  ASSERT_FALSE(json["error"].IsNull()) << ReadFileBytes(summary);
  EXPECT_TRUE(Has(json["error"].Str(), cmdmsg::CannotWriteLog(""))) << json["error"].Str();
}

// ---------------------------------------------------------------- rejected rows

// A bad-records file that cannot grow (a full disk; here a file size limit)
// keeps its reasons file in step, and the run says how many of the rejected
// rows are in neither, in its report and its summary.
TEST_F(Unattended, ABadRecordsFileThatCannotGrowSaysHowManyRowsItMisses) {
  constexpr int kRows = 20000;
  Db(source).Exec("delete from s; with recursive n(v) as (select 1 union all select v + 1 from n where v < " +
                  std::to_string(kRows) + ") insert into s select v, printf('%080d', v) from n");
  Db(target).Exec("create table T (ID INTEGER check (ID < 0), NAME VARCHAR(40))");
  std::string text = ReadFileBytes(Session("rejecting.uld", target));
  text.replace(text.find("ErrorsToAllow=0"), 15, "ErrorsToAllow=1000000");
  const std::string session = out + "/rejecting.uld";
  WriteFileBytes(session, text);
  const std::string summary = out + "/summary.json";
  // Every file of the run may grow to 1 MiB: only the bad-records file (and
  // its reasons) would grow beyond it.
  const pid_t pid = test::StartExe({"session=" + session, "logfile=" + log, "summary=" + summary}, dir.Path(),
                                   1024 * 1024);
  const ProcResult r = test::WaitExe(pid, dir.Path());
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string folder = home.Home() + "/Documents/Quernmill/";
  auto lines = [](const std::string& file) {
    const std::string bytes = FileExists(file) ? ReadFileBytes(file) : std::string();
    return static_cast<int64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  };
  const int64_t inCsv = lines(folder + "s_bad.csv"), inReasons = lines(folder + "s_bad.reasons.txt");
  ASSERT_GT(inCsv, 0) << r.err;
  ASSERT_LT(inCsv, kRows) << "the limit was reached: " << r.err;
  EXPECT_EQ(inCsv, inReasons) << "both files hold the same rows";
  const std::string said = pipemsg::BadFileNotWritten("", "", kRows, kRows - inCsv);
  const std::string counted = said.substr(said.find("): ") + 3);
  EXPECT_TRUE(Has(r.err, counted)) << r.err;
  EXPECT_TRUE(Has(Log(), counted)) << Log();
  const test::Json json = test::JsonReader::Parse(ReadFileBytes(summary));
  EXPECT_EQ(json["exit_status"].Int(), 1);
  EXPECT_TRUE(Has(json["sessions"][0]["items"][0]["first_error"].Str(), counted)) << ReadFileBytes(summary);
}

// ---------------------------------------------------------------- journal modes

// A refused run changes nothing in its files: a copy whose target is its
// own source, refused, leaves the file as it was (journal mode included).
TEST_F(Unattended, ARefusedRunLeavesItsFilesAsTheyWere) {
  const std::string before = ReadFileBytes(source);
  const ProcResult r = Run({"copy", "sqlite_database=" + source, "target_sqlite=" + source, "tables=s"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(Db(source).Value("pragma journal_mode"), "delete");
  EXPECT_FALSE(FileExists(source + "-wal"));
  EXPECT_TRUE(ReadFileBytes(source) == before) << "the file is unchanged";
}

// A load that ends while another run still reads its target cannot switch
// the file back to its rollback journal; the next load of that file does.
TEST_F(Unattended, TheJournalModeComesBackAfterOverlappingRuns) {
  Db(source).Exec("with recursive n(v) as (select 4 union all select v + 1 from n where v < 200000) "
                  "insert into s select v, 'n' || v from n");
  Db(target).Exec("create table T (ID INTEGER, NAME VARCHAR(40))");
  const std::string session = Session("s.uld", target);
  {
    test::RunningExe first({"session=" + session, "logfile=" + log}, dir.Path());
    for (int i = 0; i < 6000 && !FileExists(target + "-wal"); ++i) ::usleep(10000);
    // A second run reads the target while the first one ends.
    Db other(target);
    other.Exec("begin");
    other.Value("select count(*) from T");
    const ProcResult r = first.Wait();
    EXPECT_EQ(r.status, 0) << Log() << r.err;
    other.Exec("commit");
  }
  Db(source).Exec("delete from s where id > 3");
  const ProcResult second = Run({"session=" + session, "logfile=" + log});
  EXPECT_EQ(second.status, 0) << Log() << second.err;
  EXPECT_EQ(Db(target).Value("pragma journal_mode"), "delete");
  EXPECT_FALSE(FileExists(target + "-wal"));
  EXPECT_EQ(Count(target, "T"), "200003");

  // A file its owner keeps in write-ahead-log mode stays so.
  Db(target).Exec("pragma journal_mode=wal");
  EXPECT_EQ(Run({"session=" + session, "logfile=" + log}).status, 0) << Log();
  EXPECT_EQ(Db(target).Value("pragma journal_mode"), "wal");

  // Source and target in one file: the run closes the source first.
  Db(source).Exec("create table T (ID INTEGER, NAME VARCHAR(40))");
  const ProcResult same = Run({"session=" + Session("same.uld", source), "logfile=" + log});
  EXPECT_EQ(same.status, 0) << Log() << same.err;
  EXPECT_EQ(Db(source).Value("pragma journal_mode"), "delete");
}

// ---------------------------------------------------------------- messages

// What is wrong is said in plain words.
TEST_F(Unattended, MessagesSayWhatIsWrong) {
  const std::string folder = out + "/a folder";
  std::filesystem::create_directories(folder);
  std::string junk(300, '\0');
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 37 + 11) % 251);
  WriteFileBytes(out + "/junk.uld", junk);
  WriteFileBytes(out + "/cut.uld", "[Load]\r\nConvertType=TableTo");
  WriteFileBytes(out + "/words.uld", "just some words\nin a file\n");
  const std::string longName = out + "/" + std::string(252, 'n') + ".db";
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const std::vector<Case> cases = {
      {{"copy", "sqlite_database=" + folder, "target_sqlite=" + target}, "is a folder"},
      {{"session=" + out + "/junk.uld"}, "not a session file (" + std::string(cmdmsg::kSessionNotText) + ")"},
      {{"session=" + out + "/cut.uld"}, "not a session file (" + cmdmsg::SessionUnknownKind("TableTo")},
      {{"session=" + out + "/words.uld"}, "not a session file (" + cmdmsg::SessionLineNotSetting(1)},
      {{"copy", "sqlite_database=" + source, "target_sqlite=" + longName}, "file name is too long (255 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ProcResult r = Run(c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Has(r.err, c.said)) << r.err;
    EXPECT_FALSE(Has(r.err, "Can not logon")) << r.err;
    EXPECT_FALSE(FileExists(longName));
  }
}

// ---------------------------------------------------------------- awkward names

// A table name the copy cannot carry through unchanged is refused before
// any table is made; left out, the other tables copy.
TEST_F(Unattended, AwkwardTableNamesAreRefusedBeforeAnythingIsMade) {
  Db(source).Exec("create table \"  lead\" (id integer); insert into \"  lead\" values (1);"
                  "create table \"a/b\" (id integer); insert into \"a/b\" values (2)");
  for (const char* table : {"  lead", "a/b"}) {
    SCOPED_TRACE(table);
    const ProcResult r = Run({"copy", "sqlite_database=" + source, "target_sqlite=" + target, "logfile=" + log,
                              std::string("tables=s,") + (table[0] == ' ' ? "*lead" : table)});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Has(Log(), "\"" + std::string(table) + "\" cannot be copied")) << Log();
    EXPECT_FALSE(FileExists(target)) << "nothing is made";
  }
  const ProcResult rest = Run({"copy", "sqlite_database=" + source, "target_sqlite=" + target, "exclude=*lead,a/b"});
  EXPECT_EQ(rest.status, 0) << rest.err;
  EXPECT_EQ(Count(target, "s"), "3");
}

// Sessions, plans and verify refuse tables whose names a run cannot carry
// through unchanged, naming them, before anything is made in the target; a
// script refuses them as copy does and leaves them out with exclude=.
TEST_F(Unattended, AwkwardTableNamesAreRefusedBySessionsPlansVerifyAndScripts) {
  Db(source).Exec("create table \"  lead\" (id integer); insert into \"  lead\" values (1);"
                  "create table \"a/b\" (id integer); insert into \"a/b\" values (2);"
                  "create table \"trail \" (id integer); insert into \"trail \" values (3)");
  for (const std::string table : {"  lead", "a/b", "trail "}) {
    SCOPED_TRACE("[" + table + "]");
    std::filesystem::remove(target);
    Db(target).Exec("create table keep (id integer)");
    // Table s comes first: refused item by item, it would already be made.
    const std::string session = out + "/awkward.ula";
    WriteFileBytes(session,
                   "[Load]\r\nConvertType=TableSetToTableSet\r\nSourceType=TableSet\r\nDestType=TableSet\r\n"
                   "SourceSchema=\r\nShowViews=0\r\nSelectedItems=s,\"" + table + "\"\r\nDestSchema=\r\n"
                   "LoadType=Append\r\nTableMaps=-1;s;To Be Created|-1;" + table + ";To Be Created\r\n"
                   "FieldsMaps=\r\nLoadRowsType=All\r\nLoadRows=0\r\nSkipRows=0\r\nErrorsToAllow=0\r\n"
                   "[SourceDB]\r\nDatabase=" + source + "\r\n[TargetDB]\r\nDBType=Sqlite\r\nDatabase=" +
                       target + "\r\n");
    const std::string said = msg::AwkwardTableNamesRefused("\"" + table + "\"");
    std::filesystem::remove(log);
    const ProcResult run = Run({"session=" + session, "logfile=" + log});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Has(Log(), said)) << Log();
    EXPECT_EQ(Db(target).Value("select group_concat(name) from sqlite_master"), "keep") << "nothing is made";

    const ProcResult plan = Run({"plan", "session=" + session});
    EXPECT_EQ(plan.status, 1) << plan.out << plan.err;
    EXPECT_TRUE(Has(plan.out + plan.err, said)) << plan.out << plan.err;

    Run({"copy", "sqlite_database=" + source, "target_sqlite=" + target, "tables=s"});
    const ProcResult verify = Run({"verify", "session=" + session});
    EXPECT_EQ(verify.status, 1) << verify.out << verify.err;
    EXPECT_TRUE(Has(verify.out + verify.err, said)) << verify.out << verify.err;

    const std::string script = out + "/out.sql";
    const ProcResult refused =
        Run({"script", "sqlite_database=" + source, "script=" + script,
             "tables=s," + (table == "  lead" ? "*lead" : table == "trail " ? "trail*" : table)});
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_TRUE(Has(refused.out + refused.err, script_msg::AwkwardTableName(table))) << refused.err;
    EXPECT_FALSE(FileExists(script));
  }
  const std::string script = out + "/rest.sql";
  const ProcResult rest =
      Run({"script", "sqlite_database=" + source, "script=" + script, "exclude=*lead,a/b,trail*"});
  EXPECT_EQ(rest.status, 0) << rest.err;
  EXPECT_TRUE(Has(ReadFileBytes(script), "\"s\"")) << ReadFileBytes(script);
}

// ---------------------------------------------------------------- stops

// Waits for a started run after one stop signal; a run that needs a second
// signal is ended by force and reported.
ProcResult EndsAfterOneSignal(pid_t pid, const std::string& scratch) {
  for (int i = 0; i < 2000; ++i) {
    int wstatus = 0;
    if (::waitpid(pid, &wstatus, WNOHANG) == pid) {
      ProcResult r;
      r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
      r.out = ReadFileBytes(scratch + "/stdout.txt");
      r.err = ReadFileBytes(scratch + "/stderr.txt");
      return r;
    }
    ::usleep(10000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ADD_FAILURE() << "the run did not end after one stop signal";
  return {};
}

// A stop ends a statement that yields no rows, and a wait for a lock that
// another connection holds, without a second signal.
TEST_F(Unattended, AStopEndsAStatementThatYieldsNoRowsAndAWaitForALock) {
  Db(target).Exec("create table T (ID INTEGER, NAME VARCHAR(40))");
  const std::string endless = out + "/endless.ulq";
  WriteFileBytes(endless,
                 "[Load]\r\nConvertType=QueryToTable\r\nSourceType=Query\r\nDestType=Table\r\nColumns=\r\n"
                 "SelectedColumnNames=\r\nMapColumns=0\r\nSql=with recursive n(v) as (select 1 union all "
                 "select v + 1 from n) select v as id, 'x' as name from n where v < 0\r\nDestSchema=\r\nDestTable=T\r\n"
                 "LoadType=0\r\nSaveToSqlFile=\r\nSqlToSqlEncoding=\r\nDestFields=ID;INTEGER;;|NAME;VARCHAR(40);;\r\n"
                 "LoadRowsType=All\r\nLoadRows=0\r\nSkipRows=0\r\nErrorsToAllow=0\r\nLogFile=\r\n[SourceDB]\r\n"
                 "Database=" + source + "\r\n[TargetDB]\r\nDBType=Sqlite\r\nDatabase=" + target + "\r\n");
  {
    const pid_t pid = test::StartExe({"session=" + endless, "logfile=" + log}, dir.Path());
    // Loading the session runs the query once to learn its columns.
    for (int i = 0; i < 3000 && !Has(Log(), "endless.ulq"); ++i) ::usleep(10000);
    ::usleep(300000);
    ::kill(pid, SIGINT);
    const ProcResult r = EndsAfterOneSignal(pid, dir.Path());
    EXPECT_EQ(r.status, 130) << Log() << r.err;
    EXPECT_TRUE(Has(Log(), cmdmsg::StoppedBySignal("SIGINT", 130))) << Log();
  }

  // A target another writer holds, with a long wait allowed.
  const std::string appData = home.DataHome() + "/Quernmill";
  std::filesystem::create_directories(appData);
  WriteFileBytes(appData + "/config.ini", "[Sqlite]\r\nBusyTimeout=60\r\n");
  std::filesystem::remove(log);
  Db other(target);
  other.Exec("begin immediate; insert into T values (0, 'other writer')");
  const pid_t pid = test::StartExe({"session=" + Session("s.uld", target), "logfile=" + log}, dir.Path());
  for (int i = 0; i < 3000 && !Has(Log(), "Start Convert"); ++i) ::usleep(10000);
  ::usleep(500000);
  ::kill(pid, SIGTERM);
  const ProcResult r = EndsAfterOneSignal(pid, dir.Path());
  other.Exec("rollback");
  EXPECT_EQ(r.status, 143) << Log() << r.err;
  EXPECT_TRUE(Has(r.err, "quernmill: stopped: ")) << r.err;
  EXPECT_EQ(Count(target, "T"), "0");
}

// Whether the process has a handler of its own for the signal.
bool CatchesSignal(pid_t pid, int signal) {
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (!f) return false;
  char line[256];
  unsigned long long caught = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "SigCgt: %llx", &caught) == 1) break;
  std::fclose(f);
  return (caught >> (signal - 1)) & 1;
}

// The window takes a stop signal as its closing: it closes, and the program
// ends by itself with the signal's status (not killed by the signal).
TEST_F(Unattended, TheWindowClosesOnAStopSignal) {
  if (!HaveWindowRun()) GTEST_SKIP() << "built without the desktop";
  test::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const pid_t pid = test::StartExe({}, dir.Path());
    // Before its handler is in place the signal would end the process by
    // default, which proves nothing.
    for (int i = 0; i < 3000 && !CatchesSignal(pid, signal); ++i) ::usleep(10000);
    ::usleep(500000);
    ::kill(pid, signal);
    int wstatus = 0;
    bool ended = false;
    for (int i = 0; i < 2000 && !ended; ++i) {
      ended = ::waitpid(pid, &wstatus, WNOHANG) == pid;
      if (!ended) ::usleep(10000);
    }
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      ADD_FAILURE() << "the window did not close on the signal";
      continue;
    }
    ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus);
    EXPECT_EQ(WEXITSTATUS(wstatus), 128 + signal) << ReadFileBytes(dir.Path() + "/stderr.txt");
  }
}

#ifdef QM_FAKE_CLIENT
// A call to Oracle that does not return (a lock another session holds, a
// long statement) is broken by one stop signal: the item ends "stopped", the
// table before it keeps its rows, and the counts are the rows the server
// holds. The stand-in client hangs the insert of the second table.
TEST_F(Unattended, AStopBreaksARunningOracleCallWithExactCounts) {
  Db(source).Exec("create table u (id integer, name text); insert into u values (7, 'seven'), (8, 'eight')");
  const std::string appData = home.DataHome() + "/Quernmill";
  std::filesystem::create_directories(appData);
  WriteFileBytes(appData + "/config.ini", "[Oracle]\r\nClientLibrary=" QM_FAKE_CLIENT "\r\n");
  const std::string script = out + "/oci.txt", blocked = out + "/blocked", rows = out + "/rows.txt";
  WriteFileBytes(script, "CURRENT_SCHEMA from dual\nCURRENT_SCHEMA:VARCHAR2\nSCOTT\n----\n!block\ninto \"u\"\n");
  test::ScopedEnv scriptEnv("QM_FAKE_OCI_SCRIPT", script), catalog("QM_FAKE_OCI_CATALOG", "1"),
      blockedEnv("QM_FAKE_OCI_BLOCKED", blocked), rowsEnv("QM_FAKE_OCI_ROWS", rows);
  const std::string summary = out + "/summary.json";
  const pid_t pid = test::StartExe({"copy", "sqlite_database=" + source, "oracle_username=scott",
                                    "oracle_database=dbhost:1521:ORCL", "tables=s,u", "logfile=" + log,
                                    "summary=" + summary},
                                   dir.Path());
  for (int i = 0; i < 3000 && !FileExists(blocked); ++i) ::usleep(10000);
  ASSERT_TRUE(FileExists(blocked)) << Log();
  ::kill(pid, SIGINT);
  const ProcResult r = EndsAfterOneSignal(pid, dir.Path());
  EXPECT_EQ(r.status, 130) << Log() << r.err;
  EXPECT_TRUE(Has(r.err, "quernmill: ok: s -> s: 3 read, 3 written, 0 rejected")) << r.err;
  EXPECT_TRUE(Has(r.err, "quernmill: stopped: u -> u: ")) << r.err;
  EXPECT_TRUE(Has(Log(), cmdmsg::StoppedBySignal("SIGINT", 130))) << Log();
  const test::Json json = test::JsonReader::Parse(ReadFileBytes(summary));
  const test::Json& items = json["sessions"][0]["items"];
  ASSERT_EQ(items.items.size(), 2u) << ReadFileBytes(summary);
  EXPECT_EQ(items[1]["outcome"].Str(), "stopped") << ReadFileBytes(summary);
  EXPECT_EQ(items[0]["rows_written"].Int(), 3) << ReadFileBytes(summary);
  EXPECT_EQ(items[1]["rows_written"].Int(), 0) << ReadFileBytes(summary);
  EXPECT_EQ(ReadFileBytes(rows), "3\n") << "the rows the server holds";
}

// Into a server a few milliseconds away the next rows are read while a
// batch runs; a stop then still ends the table at a row boundary: the rows
// reported as written are exactly the rows the server holds.
TEST_F(Unattended, AStopWhileABatchRunsEndsWithTheServersCount) {
  Db(source).Exec(
      "create table big (id integer primary key, name text);"
      "with recursive c(x) as (select 1 union all select x + 1 from c where x < 100000) "
      "insert into big select x, 'name ' || x from c");
  const std::string appData = home.DataHome() + "/Quernmill";
  std::filesystem::create_directories(appData);
  WriteFileBytes(appData + "/config.ini", "[Oracle]\r\nClientLibrary=" QM_FAKE_CLIENT "\r\n");
  const std::string script = out + "/oci.txt", rows = out + "/rows.txt";
  WriteFileBytes(script, "CURRENT_SCHEMA from dual\nCURRENT_SCHEMA:VARCHAR2\nSCOTT\n");
  test::ScopedEnv scriptEnv("QM_FAKE_OCI_SCRIPT", script), catalog("QM_FAKE_OCI_CATALOG", "1"),
      rowsEnv("QM_FAKE_OCI_ROWS", rows), delay("QM_FAKE_OCI_DELAY_MS", "5");
  const std::string summary = out + "/summary.json";
  const pid_t pid = test::StartExe({"copy", "sqlite_database=" + source, "oracle_username=scott",
                                    "oracle_database=dbhost:1521:ORCL", "tables=big", "logfile=" + log,
                                    "summary=" + summary},
                                   dir.Path());
  // The rows start after the source is prepared (and the target created).
  for (int i = 0; i < 3000 && !Has(Log(), "SourceOptions.PrepareConvert"); ++i) ::usleep(10000);
  ASSERT_TRUE(Has(Log(), "SourceOptions.PrepareConvert")) << Log();
  ::usleep(700000);
  ::kill(pid, SIGINT);
  const ProcResult r = EndsAfterOneSignal(pid, dir.Path());
  EXPECT_EQ(r.status, 130) << Log() << r.err;
  const test::Json json = test::JsonReader::Parse(ReadFileBytes(summary));
  const test::Json& item = json["sessions"][0]["items"][0];
  EXPECT_EQ(item["outcome"].Str(), "stopped") << ReadFileBytes(summary);
  const int64_t written = item["rows_written"].Int();
  EXPECT_GT(written, 0) << ReadFileBytes(summary);
  EXPECT_LT(written, 100000) << "the signal landed mid-load";
  EXPECT_EQ(ReadFileBytes(rows), std::to_string(written) + "\n") << "the rows the server holds";
  EXPECT_TRUE(Has(r.err, std::to_string(written) + " written, 0 rejected; exit status 130")) << r.err;
}
#endif

}  // namespace
}  // namespace qm
