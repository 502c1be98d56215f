/*
 * Tests the command-line processor. The arguments pick one action (a session, a workspace list or
 * an SQL file), logons come from arguments, the environment or session sections, and the exit
 * status, log file and standard error follow from each outcome. The CmdLineTest fixture builds two
 * SQLite files and a real object factory for each side. A FakeSessionFactory records each session
 * run instead of converting anything. Run wires all of these into a new processor, collects Out
 * and Err in strings, and reads the log file back. The tests at the end cover the terminal
 * progress lines: how they are formatted, fitted to a width and cleaned of control characters, and
 * how the live line is redrawn and interrupted.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/CmdLineMessages.h"
#include "app/CmdLineProcessor.h"
#include "engine/ConvertStatus.h"
#include "engine/SessionExecutor.h"
#include "db/PasswordCrypt.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/sqlite/SqliteKind.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "factory/DBObjectFactory.h"
#include "session/SessionSides.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::FileExists;
using test::ReadFileBytes;
using test::ScopedHome;
using test::TempDir;
using test::WriteFileBytes;

// A session factory standing in for the real one: sessions end as the
// test says, a session named "*malformed*" cannot be opened, and every run
// is recorded with the context it got.
class FakeSessionFactory : public TCmdLineSessionFactory {
 public:
  // One entry per executed session: its file, the context the processor passed in, and the sides
  // it was opened on.
  struct Run {
    std::string file;
    TCmdLineRunContext context;
    TSessionSides sides;  // the sides the session was opened on
  };
  // Keyed by the session path exactly as the processor passes it.
  std::map<std::string, TRunOutcome> outcomes;  // by file; Succeeded when absent
  std::vector<Run> runs;

  // Only .uld, .ulq, .uls and .ula count as session files. The comparison is case-sensitive, so
  // "C.ULD" is refused, and a name without a dot is refused too.
  bool IsSessionFile(const std::string& f) const override {
    const auto dot = f.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = f.substr(dot);
    return ext == ".uld" || ext == ".ulq" || ext == ".uls" || ext == ".ula";
  }
  // Any path containing "malformed" throws the same kind of load error the workspace and status
  // tests expect. Every other path opens with its configured outcome, or Succeeded when none is
  // set.
  std::unique_ptr<TCmdLineSession> OpenSession(const std::string& f, const TSessionSides& sides) override {
    if (f.find("malformed") != std::string::npos) throw Exception("Can not load session \"" + f + "\": bad");
    auto it = outcomes.find(f);
    return std::make_unique<Session>(this, f, sides, it == outcomes.end() ? TRunOutcome::Succeeded : it->second);
  }

 private:
  struct Session : TCmdLineSession {
    Session(FakeSessionFactory* o, std::string f, const TSessionSides& s, TRunOutcome r)
        : owner(o), file(std::move(f)), sides(s), result(r) {}
    TRunOutcome Execute(const TCmdLineRunContext& c) override {
      owner->runs.push_back({file, c, sides});
      AppendLogLine(c.LogFile, "End Convert " + file);
      return result;
    }
    // Raw back-pointer. The factory is a fixture member, so it outlives every session it opens.
    FakeSessionFactory* owner;
    std::string file;
    TSessionSides sides;
    TRunOutcome result;
  };
};

// A table is always created first, so the file has a schema. Any extra sql runs in the same exec
// call.
void MakeDatabase(const std::string& path, const std::string& sql = "") {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, ("create table seed(a integer);" + sql).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// The file is opened read-only, so checking a missing file never creates one, and a failed open
// returns false. The table name is bound as a parameter rather than pasted into the query.
bool HasTable(const std::string& path, const std::string& table) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return false;
  sqlite3_stmt* st = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(db, "select 1 from sqlite_master where type='table' and name=?", -1, &st, nullptr) ==
      SQLITE_OK) {
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    found = sqlite3_step(st) == SQLITE_ROW;
  }
  // Both calls run on every path. sqlite3_finalize accepts a null statement and does nothing with
  // it.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return found;
}

class CmdLineTest : public testing::Test {
 protected:
  // Both databases exist before each test. Tests that need fresh, unconnected factories replace
  // sourceFactory and destFactory themselves.
  void SetUp() override {
    source = dir.File("source.db");
    target = dir.File("target.db");
    MakeDatabase(source);
    MakeDatabase(target);
    log = dir.File("run.log");
    sourceFactory = std::make_unique<TDBObjectFactory>(SqliteKind());
    destFactory = std::make_unique<TDBObjectFactory>(SqliteKind());
  }

  // A session file with logon sections for both sides.
  std::string SessionWithLogons(const std::string& name, const std::string& targetExtra = "") {
    // Writes an INI file with CR LF line ends. TargetDB is the last section, so targetExtra lines
    // land inside it.
    const std::string path = dir.File(name);
    WriteFileBytes(path, "[Session]\r\nConvertType=TableToTable\r\n[SourceDB]\r\nDatabase=" + source +
                             "\r\n[TargetDB]\r\nDatabase=" + target + "\r\n" + targetExtra);
    return path;
  }

  struct Result {
    int status;
    std::string out, err, log;
  };
  // Every call builds a new processor. Only the factories, the session recorder and the log file
  // carry over between calls in one test.
  Result Run(std::vector<std::string> args) {
    TDBConvertCmdLineProcessor p;
    p.Arguments = std::move(args);
    p.SetSessionObjectFactory(&sessions);
    p.SetSourceDBFactory(sourceFactory.get());
    p.SetDestDBFactory(destFactory.get());
    p.SetSourceConvertFactory(&sourceConvert);
    p.SetDestConvertFactory(&destConvert);
    std::ostringstream out, err;
    p.Out = &out;
    p.Err = &err;
    p.ShowProgress = showProgress;
    p.Execute();
    // When the run made no log file, the log text is empty.
    return {p.ExitStatus(), out.str(), err.str(), FileExists(log) ? ReadFileBytes(log) : std::string()};
  }

  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
  // Info and Error build the log's line form: a level tag, a tab, the text and CR LF. Has matches
  // them wherever they occur, without the prefix before the tag.
  static std::string Info(const std::string& t) { return "[info]\t" + t + "\r\n"; }
  static std::string Error(const std::string& t) { return "[error]\t" + t + "\r\n"; }

  ScopedHome home;
  TempDir dir;
  std::string source, target, log;
  std::unique_ptr<TDBObjectFactory> sourceFactory, destFactory;
  // The convert factories are members so the tests can compare their connections after the
  // processor is gone.
  TDBConvertObjectFactory sourceConvert, destConvert;
  FakeSessionFactory sessions;
  bool showProgress = false;
};

TEST_F(CmdLineTest, SessionRunsWithLogonsFromItsSections) {
  const std::string session = SessionWithLogons("job.uld");
  WriteFileBytes(log, "earlier run\r\n");
  // The padded log path is trimmed and used as the log file, and the blank " logfile = " argument
  // does not get in its way.
  const auto r = Run({"session=" + session, " logfile = ", "logfile=  " + log + "  "});
  EXPECT_EQ(r.status, kExitSucceeded) << r.err << r.log;
  EXPECT_TRUE(sourceFactory->GetLogon()->IsConnected());
  EXPECT_TRUE(destFactory->GetLogon()->IsConnected());
  EXPECT_EQ(sourceFactory->GetConnection()->Database, source);
  EXPECT_EQ(destFactory->GetConnection()->Database, target);
  ASSERT_EQ(sessions.runs.size(), 1u);
  EXPECT_EQ(sessions.runs[0].context.LogFile, log);
  EXPECT_EQ(sessions.runs[0].context.DestDBFactory, destFactory.get());
  // rfind(x, 0) == 0 is a prefix test: the old contents come first, unchanged.
  EXPECT_EQ(r.log.rfind("earlier run\r\n", 0), 0u) << "an existing log is appended to";
  const auto infoPos = r.log.find(Info(session));
  const auto endPos = r.log.find("] End Convert " + session);
  EXPECT_NE(infoPos, std::string::npos) << r.log;
  EXPECT_NE(endPos, std::string::npos) << r.log;
  EXPECT_LT(infoPos, endPos);
  // Only the run's final line (this stand-in session reports no items).
  EXPECT_EQ(r.err, std::string(cmdmsg::kErrorPrefix) + cmdmsg::RunTotals(0, 0, 0, 0, 0, 0, 0, 0, "success") + "\n");
}

TEST_F(CmdLineTest, ExitStatusFollowsTheSessionOutcome) {
  const std::string session = SessionWithLogons("job.uld");
  const std::string malformed = SessionWithLogons("malformed.uld");
  struct Case {
    std::string file;
    TRunOutcome outcome;
    int status;
  } cases[] = {
      {session, TRunOutcome::Succeeded, kExitSucceeded},
      {session, TRunOutcome::Partly, kExitPartly},
      {session, TRunOutcome::Failed, kExitFailed},
      {malformed, TRunOutcome::Succeeded, kExitFailed},
  };
  for (const auto& c : cases) {
    // The outcomes map keeps its entries between cases, and each case sets its file's outcome
    // before running. The malformed file fails while loading, so its Succeeded setting is never
    // used.
    sessions.outcomes[c.file] = c.outcome;
    const auto r = Run({"session=" + c.file, "logfile=" + log});
    EXPECT_EQ(r.status, c.status) << c.file << " " << static_cast<int>(c.outcome);
  }
  EXPECT_TRUE(Has(ReadFileBytes(log), Error("Can not load session \"" + malformed + "\": bad")));
}

TEST_F(CmdLineTest, WorkspaceRunsEveryLineAndReportsFailures) {
  const std::string a = SessionWithLogons("a.uld");
  const std::string b = SessionWithLogons("b.ulq");
  const std::string malformed = SessionWithLogons("malformed.uls");
  const std::string upper = SessionWithLogons("C.ULD");
  const std::string missing = dir.File("missing.uld");
  const std::string workspace = dir.File("list.txt");
  // A byte-order mark, CR LF and LF line ends, an empty line in the middle.
  WriteFileBytes(workspace, "\xEF\xBB\xBF" + a + "\r\n" + missing + "\r\n" + malformed + "\n\n" + upper + "\n" + b +
                                "\n");
  // The workspace wins over session=, so only its lines run. The lines are a, missing, malformed,
  // an empty line, C.ULD and b. Only a and b are executed, two runs in all, and the failures make
  // the whole status failed.
  const auto r = Run({"workspace=" + workspace, "session=" + a, "logfile=" + log, "sqlite_database=" + source});
  EXPECT_EQ(r.status, kExitFailed);
  ASSERT_EQ(sessions.runs.size(), 2u) << r.log;
  EXPECT_EQ(sessions.runs[0].file, a);
  EXPECT_EQ(sessions.runs[1].file, b);
  for (const auto& expected :
       {Info(workspace), Info(a), Error(cmdmsg::SessionNotExists(missing)), Info(malformed),
        Error(cmdmsg::SessionNotExists("")), Error(cmdmsg::InvalidSessionFile(upper)), Info(b)})
    EXPECT_TRUE(Has(r.log, expected)) << expected << "\n" << r.log;
}

TEST_F(CmdLineTest, WorkspaceOfPartlySessionsGivesStatusThree) {
  const std::string a = SessionWithLogons("a.uld");
  const std::string b = SessionWithLogons("b.uld");
  sessions.outcomes[b] = TRunOutcome::Partly;
  const std::string workspace = dir.File("list.txt");
  WriteFileBytes(workspace, a + "\n" + b + "\n");
  // One Partly with the rest Succeeded gives kExitPartly. Once a session Fails, kExitFailed wins
  // over Partly.
  EXPECT_EQ(Run({"workspace=" + workspace, "sqlite_database=" + source}).status, kExitPartly);
  sessions.outcomes[a] = TRunOutcome::Failed;
  EXPECT_EQ(Run({"workspace=" + workspace, "sqlite_database=" + source}).status, kExitFailed);
}

TEST_F(CmdLineTest, LogonFailuresStopBeforeAnythingRuns) {
  const std::string bare = dir.File("bare.uld");
  WriteFileBytes(bare, "[Session]\r\nConvertType=TableToTable\r\n[SourceDB]\r\nDatabase=" + source + "\r\n");
  const std::string workspace = dir.File("list.txt");
  // A listed session without logon sections, and no logon arguments.
  const std::string noLogons = dir.File("nologons.uld");
  WriteFileBytes(noLogons, "[Session]\r\nConvertType=TableToTable\r\n");
  WriteFileBytes(workspace, noLogons + "\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"workspace without logons", {"workspace=" + workspace}, cmdmsg::kNoSourceLogon},
      {"no target section", {"session=" + bare}, cmdmsg::kNoTargetLogon},
      // The logons would come from the session file: its own fault is named.
      {"missing session file", {"session=" + dir.File("nope.uld")}, cmdmsg::SessionNotExists(dir.File("nope.uld"))},
      {"not a session file", {"session=" + dir.File("list.txt")}, cmdmsg::InvalidSessionFile(dir.File("list.txt"))},
  };
  // Every case must fail with a log line naming its own cause, and no case may run a session.
  for (const auto& c : cases) {
    // The log is removed so each case checks only the lines it wrote.
    std::remove(log.c_str());
    auto args = c.args;
    args.push_back("logfile=" + log);
    const auto r = Run(args);
    EXPECT_EQ(r.status, kExitFailed) << c.name;
    EXPECT_TRUE(Has(r.log, Error(c.message))) << c.name << "\n" << r.log;
  }
  EXPECT_TRUE(sessions.runs.empty());
}

// The environment supplies each side's password when no argument (and no
// stored password of a session section) does; a password argument draws one
// warning; no password reaches the log or standard error.
TEST_F(CmdLineTest, PasswordsFromTheEnvironment) {
  test::ScopedEnv sourcePw(cmdmsg::kSourcePasswordVariable, "src-Env-Pw1");
  test::ScopedEnv targetPw(cmdmsg::kTargetPasswordVariable, "tgt-Env-Pw2");
  const std::string stored = dir.File("stored.uld");
  // The stored password is encrypted with the default key and marked with PasswordEncrypted=1. The
  // table expects it to win over the environment on the source side.
  WriteFileBytes(stored, "[Session]\r\nConvertType=TableToTable\r\n[SourceDB]\r\nDatabase=" + source +
                             "\r\nPasswordEncrypted=1\r\nPassword=" + EncryptPasswordWithKey("stored-Pw3", kDefaultPasswordKey) +
                             "\r\n[TargetDB]\r\nDatabase=" + target + "\r\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string sourcePassword, targetPassword;
    std::string warned;  // the argument named by the warning, "" for none
  } cases[] = {
      {"sections without passwords", {"session=" + SessionWithLogons("plain.uld")}, "src-Env-Pw1", "tgt-Env-Pw2", ""},
      {"a stored password stays", {"session=" + stored}, "stored-Pw3", "tgt-Env-Pw2", ""},
      {"logon arguments", {"session=" + stored, "database=" + source}, "src-Env-Pw1", "tgt-Env-Pw2", ""},
      {"password argument", {"session=" + stored, "database=" + source, "password=arg-Pw4"}, "arg-Pw4", "arg-Pw4",
       "password"},
      {"kind's password argument", {"session=" + stored, "sqlite_password=arg-Pw5"}, "stored-Pw3", "tgt-Env-Pw2",
       "sqlite_password"},
      {"empty password argument", {"session=" + stored, "oracle_password="}, "stored-Pw3", "tgt-Env-Pw2", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(log.c_str());
    // Fresh factories for each case, so a password set on a connection in one case cannot show up
    // in the next.
    sourceFactory = std::make_unique<TDBObjectFactory>(SqliteKind());
    destFactory = std::make_unique<TDBObjectFactory>(SqliteKind());
    auto args = c.args;
    args.push_back("logfile=" + log);
    const auto r = Run(args);
    EXPECT_EQ(r.status, kExitSucceeded) << r.err << r.log;
    EXPECT_EQ(sourceFactory->GetConnection()->Password, c.sourcePassword);
    EXPECT_EQ(destFactory->GetConnection()->Password, c.targetPassword);
    // Standard error: the warning, if any, before the run's totals line.
    std::string err = r.err;
    // Everything from the totals line on is cut off. What is left must be empty, or exactly the
    // one warning line.
    const size_t totals = err.rfind(std::string(cmdmsg::kErrorPrefix) + "run: ");
    ASSERT_NE(totals, std::string::npos) << r.err;
    err.erase(totals);
    if (c.warned.empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(err, cmdmsg::kErrorPrefix + cmdmsg::PasswordArgumentWarning(c.warned) + "\n");
    }
    // Whatever the case, no password, whether from the environment, the file or an argument, may
    // appear in the log or on standard error.
    for (const char* pw : {"src-Env-Pw1", "tgt-Env-Pw2", "stored-Pw3", "arg-Pw4", "arg-Pw5"}) {
      EXPECT_FALSE(Has(r.log, pw)) << r.log;
      EXPECT_FALSE(Has(r.err, pw)) << r.err;
    }
  }
  // A failing logon names the database, never the password.
  sourceFactory = std::make_unique<TDBObjectFactory>(SqliteKind());
  destFactory = std::make_unique<TDBObjectFactory>(SqliteKind());
  // The logon to a missing file fails, and the message must name the file but not the password
  // argument.
  const auto failed = Run({"database=" + dir.File("gone.db"), "password=arg-Pw6", "sql=" + dir.File("x.sql")});
  EXPECT_EQ(failed.status, kExitFailed);
  EXPECT_TRUE(Has(failed.err, dir.File("gone.db"))) << failed.err;
  EXPECT_FALSE(Has(failed.err, "arg-Pw6")) << failed.err;
}

// An SQLite target file that does not exist yet is created, and the log
// says so; a target in a folder that is not there is a clear error; a
// source file is never created.
TEST_F(CmdLineTest, MissingSqliteFiles) {
  const std::string fresh = dir.File("fresh.db");
  const std::string noFolder = dir.File("no folder");
  struct Case {
    const char* name;
    std::string source, target;
    int status;
    std::string logged;
  } cases[] = {
      {"new target", source, fresh, kExitSucceeded, Info(cmdmsg::TargetDatabaseCreated(fresh))},
      {"target folder missing", source, noFolder + "/t.db", kExitFailed,
       "The folder of the database file does not exist: " + noFolder + ", for " + noFolder + "/t.db"},
      {"source missing", dir.File("gone.db"), target, kExitFailed, "Database file not found: " + dir.File("gone.db")},
  };
  // Cases run in order, each with new factories and its own session file. A session runs only when
  // the logon succeeds.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(log.c_str());
    sessions.runs.clear();
    sourceFactory = std::make_unique<TDBObjectFactory>(SqliteKind());
    destFactory = std::make_unique<TDBObjectFactory>(SqliteKind());
    const std::string session = dir.File("files.uld");
    WriteFileBytes(session, "[Session]\r\nConvertType=TableToTable\r\n[SourceDB]\r\nDatabase=" + c.source +
                                "\r\n[TargetDB]\r\nDBType=Sqlite\r\nDatabase=" + c.target + "\r\n");
    const auto r = Run({"session=" + session, "logfile=" + log});
    EXPECT_EQ(r.status, c.status) << r.log;
    EXPECT_TRUE(Has(r.log, c.logged)) << r.log;
    EXPECT_EQ(sessions.runs.size(), c.status == kExitSucceeded ? 1u : 0u);
  }
  // The final checks apply after all cases: the new target was created, and neither the missing
  // folder nor the missing source was.
  EXPECT_TRUE(FileExists(fresh));
  EXPECT_FALSE(FileExists(noFolder));
  EXPECT_FALSE(FileExists(dir.File("gone.db")));
}

TEST_F(CmdLineTest, LogonArgumentsReplaceOnlyTheSideTheyName) {
  // "sqlite_database=" names the source: the target still logs on from the
  // session's "TargetDB" section (here an SQLite target it names).
  destFactory = std::make_unique<TDBObjectFactory>(OracleKind());
  const std::string other = dir.File("other.db");
  MakeDatabase(other);
  const std::string session = SessionWithLogons("job.uld", "DBType=Sqlite\r\n");
  const auto r = Run({"session=" + session, "logfile=" + log, "sqlite_database=" + other});
  EXPECT_EQ(r.status, kExitSucceeded) << r.log;
  EXPECT_EQ(sourceFactory->GetConnection()->Database, other) << "the source came from the arguments";
  EXPECT_TRUE(Has(r.log, "[info]\t" + cmdmsg::SideUsed("source", "Sqlite", other))) << r.log;
  EXPECT_TRUE(Has(r.log, "[info]\t" + cmdmsg::SideUsed("target", "Sqlite", target))) << r.log;
  EXPECT_EQ(sessions.runs.size(), 1u);

  // "oracle_database=" names the target only: the source keeps its section,
  // and the Oracle logon (no client here) fails the run.
  const auto oracle = Run({"session=" + SessionWithLogons("job2.uld"), "logfile=" + log, "oracle_database=db:1521:X"});
  EXPECT_EQ(oracle.status, kExitFailed);
  EXPECT_EQ(sourceFactory->GetConnection()->Database, source) << "the source came from the section";
  EXPECT_TRUE(Has(oracle.log, "[error]\tCan not via cmd login database ")) << oracle.log;

  // A generic "database=" names both sides, as before.
  const auto both = Run({"session=" + SessionWithLogons("job3.uld"), "logfile=" + log, "database=" + other});
  // database= applies to both sides. The source takes the argument's file even though the run as a
  // whole fails.
  EXPECT_EQ(both.status, kExitFailed);
  EXPECT_EQ(sourceFactory->GetConnection()->Database, other);
}

TEST_F(CmdLineTest, TargetSectionCanNameAnotherKind) {
  // The session's target kind, Sqlite, differs from the dest factory's kind, Oracle. The processor
  // builds its own SQLite factory in OwnedDestDBFactory and points the dest convert factory at
  // that factory's connection for the run.
  destFactory = std::make_unique<TDBObjectFactory>(OracleKind());
  TUniConnection* before = destConvert.GetConnection();
  const std::string session = SessionWithLogons("job.uld", "DBType=Sqlite\r\n");
  {
    // The processor lives in its own scope. The checks after the brace see the state after its
    // destructor has run, with the convert connection restored and the Oracle factory never
    // connected.
    TDBConvertCmdLineProcessor p;
    p.Arguments = {"session=" + session, "logfile=" + log};
    p.SetSessionObjectFactory(&sessions);
    p.SetSourceDBFactory(sourceFactory.get());
    p.SetDestDBFactory(destFactory.get());
    p.SetDestConvertFactory(&destConvert);
    EXPECT_TRUE(p.Execute());
    EXPECT_EQ(p.ExitStatus(), kExitSucceeded) << ReadFileBytes(log);
    ASSERT_NE(p.OwnedDestDBFactory, nullptr);
    EXPECT_EQ(p.DestDBFactory->GetDBType(), "Sqlite");
    EXPECT_TRUE(p.DestDBFactory->GetLogon()->IsConnected());
    EXPECT_EQ(p.DestDBFactory->GetConnection()->Database, target);
    EXPECT_EQ(destConvert.GetConnection(), p.DestDBFactory->GetConnection());
    ASSERT_EQ(sessions.runs.size(), 1u);
    EXPECT_EQ(sessions.runs[0].context.DestDBFactory, p.DestDBFactory);
    // The sessions read and write through the switched target.
    EXPECT_EQ(sessions.runs[0].sides.Source, sourceFactory.get());
    EXPECT_EQ(sessions.runs[0].sides.Target, p.DestDBFactory);
    EXPECT_EQ(sessions.runs[0].sides.TargetConvert, &destConvert);
  }
  EXPECT_EQ(destConvert.GetConnection(), before) << "restored after the run";
  EXPECT_FALSE(destFactory->GetLogon()->IsConnected());
}

TEST_F(CmdLineTest, OnlyTheActionWithPrecedenceRuns) {
  const std::string session = SessionWithLogons("job.uld");
  const std::string workspace = dir.File("list.txt");
  WriteFileBytes(workspace, session + "\n");
  // Writes a script that creates the named table and inserts one row, and returns the script's
  // path.
  auto sqlFile = [&](const std::string& name, const std::string& table) {
    WriteFileBytes(dir.File(name), "create table " + table + "(x integer);\ninsert into " + table + " values (1);\n");
    return dir.File(name);
  };
  const std::string logon = "sqlite_database=" + source;
  // Both sides are SQLite here and log on to the source file from the
  // arguments, so whichever side an SQL file runs on, its table lands there.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool sessionRuns;
    const char* sourceTable;  // created on the source, "" for none
  } cases[] = {
      {"session beats sql", {"session=" + session, "sql=" + sqlFile("a.sql", "t_a")}, true, ""},
      {"workspace beats session", {"workspace=" + workspace, "session=" + dir.File("other.uld"), logon}, true, ""},
      {"source_sql beats dest_sql and sql",
       {logon, "sql=" + sqlFile("b.sql", "t_b"), "dest_sql=" + sqlFile("c.sql", "t_c"),
        "source_sql=" + sqlFile("d.sql", "t_d")},
       false, "t_d"},
      {"dest_sql beats sql", {logon, "sql=" + sqlFile("e.sql", "t_e"), "dest_sql=" + sqlFile("f.sql", "t_f")}, false,
       "t_f"},
      {"sql on the source", {logon, "SQL=" + sqlFile("g.sql", "t_g")}, false, "t_g"},
  };
  for (const auto& c : cases) {
    sessions.runs.clear();
    sourceFactory = std::make_unique<TDBObjectFactory>(SqliteKind());
    destFactory = std::make_unique<TDBObjectFactory>(SqliteKind());
    const auto r = Run(c.args);
    EXPECT_EQ(r.status, kExitSucceeded) << c.name << r.err;
    EXPECT_EQ(sessions.runs.size(), c.sessionRuns ? 1u : 0u) << c.name;
    // Only the winning script may leave a table on the source. None of the losing scripts' tables
    // may appear there.
    for (const char* t : {"t_a", "t_b", "t_c", "t_e"}) { EXPECT_FALSE(HasTable(source, t)) << c.name << " " << t; }
    if (*c.sourceTable) { EXPECT_TRUE(HasTable(source, c.sourceTable)) << c.name; }
  }
}

TEST_F(CmdLineTest, SqlFileOnTheTarget) {
  WriteFileBytes(dir.File("t.sql"), "create table only_target(x integer);");
  // Only a target side: dest_sql runs there.
  TDBConvertCmdLineProcessor p;
  p.Arguments = {"dest_sql=" + dir.File("t.sql"), "logfile=" + log};
  // With no source factory, database= logs on the target only, and dest_sql runs there.
  p.SetSourceDBFactory(nullptr);
  p.SetDestDBFactory(destFactory.get());
  p.Arguments.push_back("database=" + target);
  EXPECT_TRUE(p.Execute());
  EXPECT_EQ(p.ExitStatus(), kExitSucceeded) << ReadFileBytes(log);
  EXPECT_TRUE(HasTable(target, "only_target"));
  const std::string text = ReadFileBytes(log);
  // The start-SQL entry is followed directly by the next entry, which begins with '['.
  EXPECT_TRUE(Has(text, Info(cmdmsg::kStartSql) + "[")) << text;
  // Each statement of the file is logged at info level.
  EXPECT_TRUE(Has(text, "[info]\tcreate table only_target(x integer);")) << text;
  EXPECT_TRUE(Has(text, Info(cmdmsg::kEndSql))) << text;
}

TEST_F(CmdLineTest, FailingSqlFileIsLoggedAndEndsTheRun) {
  // The first statement succeeds and the second refers to a table that doesn't exist. The
  // missing.sql case fails before any statement runs.
  WriteFileBytes(dir.File("bad.sql"), "create table ok1(x integer);\nselect * from no_such_table;\n");
  const std::vector<std::vector<std::string>> runs = {
      {"sql=" + dir.File("bad.sql")},
      {"sql=" + dir.File("missing.sql")},
  };
  for (const auto& args : runs) {
    std::remove(log.c_str());
    auto a = args;
    a.push_back("sqlite_database=" + source);
    a.push_back("logfile=" + log);
    const auto r = Run(a);
    EXPECT_EQ(r.status, kExitFailed) << args[0];
    // The exception entry is logged before the end-SQL entry, so a failing file still logs its
    // end.
    const auto exc = r.log.find("[error]\t" + std::string(cmdmsg::kExceptionPrefix));
    const auto end = r.log.find(Info(cmdmsg::kEndSql));
    EXPECT_NE(exc, std::string::npos) << r.log;
    EXPECT_NE(end, std::string::npos) << r.log;
    EXPECT_LT(exc, end);
  }
  // The table created before the failure is still there after the failing statement.
  EXPECT_TRUE(HasTable(source, "ok1")) << "statements before the failing one ran";
}

TEST_F(CmdLineTest, SqlFileWithoutItsSide) {
  WriteFileBytes(dir.File("a.sql"), "select 1;");
  TDBConvertCmdLineProcessor p;
  // dest_sql needs a target factory, and this processor has only a source, so it fails with
  // kNoSqlFactory.
  p.Arguments = {"dest_sql=" + dir.File("a.sql"), "sqlite_database=" + source, "logfile=" + log};
  p.SetSourceDBFactory(sourceFactory.get());
  p.Execute();
  EXPECT_EQ(p.ExitStatus(), kExitFailed);
  EXPECT_TRUE(Has(ReadFileBytes(log), Error(cmdmsg::kNoSqlFactory)));
}

TEST_F(CmdLineTest, ArgumentsAPersonTypes) {
  auto r = Run({"--help"});
  EXPECT_EQ(r.status, kExitSucceeded);
  EXPECT_EQ(r.out, CommandLineUsage());
  // -h wins over an action: only the usage is printed.
  r = Run({"session=x.uld", "-h"});
  EXPECT_EQ(r.status, kExitSucceeded);
  EXPECT_EQ(r.out, CommandLineUsage());
  r = Run({"--version"});
  EXPECT_EQ(r.status, kExitSucceeded);
  EXPECT_EQ(r.out.rfind("Quernmill ", 0), 0u) << r.out;

  const std::string session = SessionWithLogons("job.uld");
  // "session" without "=" is an unknown argument. The run stops before any logon or session, and
  // only that one error line reaches standard error.
  r = Run({"session", session, "logfile=" + log});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_EQ(r.err, std::string(cmdmsg::kErrorPrefix) + cmdmsg::UnknownArgument("session") + "\n");
  EXPECT_TRUE(sessions.runs.empty());
  EXPECT_FALSE(sourceFactory->GetLogon()->IsConnected());
}

TEST_F(CmdLineTest, WithoutLogFileErrorsReachStandardError) {
  const std::string session = SessionWithLogons("job.uld");
  sessions.outcomes[session] = TRunOutcome::Failed;
  // With no log file, a session's failure goes to standard error.
  auto r = Run({"session=" + session});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_TRUE(Has(r.err, cmdmsg::SessionFailed(session))) << r.err;
  r = Run({"workspace=" + dir.File("none.txt"), "sqlite_database=" + source});
  EXPECT_EQ(r.status, kExitFailed);
  // Standard error holds the missing-workspace error, then the totals line ending in "failure". No
  // log file is created.
  EXPECT_EQ(r.err, std::string(cmdmsg::kErrorPrefix) + cmdmsg::WorkspaceNotExists(dir.File("none.txt")) + "\n" +
                       cmdmsg::kErrorPrefix + cmdmsg::RunTotals(0, 0, 0, 0, 0, 0, 0, 1, "failure") + "\n");
  EXPECT_FALSE(FileExists(log));
}

TEST_F(CmdLineTest, UnwritableLogFileFailsTheRun) {
  const std::string session = SessionWithLogons("job.uld");
  // A log file that can't be written fails the run before any session is opened.
  const auto r = Run({"session=" + session, "logfile=" + dir.File("no/such/folder/run.log")});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_TRUE(Has(r.err, "can not write the log file")) << r.err;
  EXPECT_TRUE(sessions.runs.empty());
}

TEST_F(CmdLineTest, LogFileThatIsAnInputOfTheRunIsRefused) {
  const std::string session = SessionWithLogons("job.uld");
  const std::string before = ReadFileBytes(session);
  struct Case {
    std::string action, log;
  } cases[] = {{"session=" + session, "logfile=" + session},
               {"session=" + session, "logfile=" + dir.Path() + "/./job.uld"},
               {"workspace=" + dir.File("list.txt"), "logfile=" + dir.File("list.txt")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    const auto r = Run({c.action, c.log});
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_TRUE(Has(r.err, "the log file is the ")) << r.err;
  }
  EXPECT_TRUE(sessions.runs.empty());
  EXPECT_EQ(ReadFileBytes(session), before) << "the session file is left as it was";
}

TEST_F(CmdLineTest, TerminalShowsASummaryButTheLogDoesNot) {
  const std::string a = SessionWithLogons("a.uld");
  const std::string b = SessionWithLogons("b.uld");
  const std::string c = SessionWithLogons("c.uld");
  sessions.outcomes[b] = TRunOutcome::Partly;
  sessions.outcomes[c] = TRunOutcome::Failed;
  const std::string workspace = dir.File("list.txt");
  WriteFileBytes(workspace, a + "\n" + b + "\n" + c + "\n");
  showProgress = true;
  const auto r = Run({"workspace=" + workspace, "sqlite_database=" + source, "logfile=" + log});
  EXPECT_EQ(r.status, kExitFailed);
  // With showProgress on, the terminal gets a one-line summary of session outcomes before the
  // totals. The log never does.
  EXPECT_EQ(r.err, "sessions: 1 succeeded, 1 with rejected rows, 1 failed\n" + std::string(cmdmsg::kErrorPrefix) +
                       cmdmsg::RunTotals(0, 0, 0, 0, 0, 0, 0, 1, "failure") + "\n");
  EXPECT_FALSE(Has(r.log, "sessions:"));
  ASSERT_EQ(sessions.runs.size(), 3u);
  // The processor passes ShowProgress on to each session through its context.
  EXPECT_TRUE(sessions.runs[0].context.ShowProgress);
}

TEST(CmdLineProgress, LinesShowRowsRateAndTimes) {
  struct Case {
    int64_t done, total;
    double ms;
    const char* line;
  } cases[] = {
      {1200, 5000, 2000, "orders  1200/5000 rows  600 rows/s  0:02 elapsed  0:06 left"},
      {0, 5000, 0, "orders  0/5000 rows  0 rows/s  0:00 elapsed"},
      {300, 0, 3000, "orders  300 rows  100 rows/s  0:03 elapsed"},
      {7200, 10800, 7200000, "orders  7200/10800 rows  1 rows/s  2:00:00 elapsed  1:00:00 left"},
  };
  for (const auto& c : cases) EXPECT_EQ(TTerminalProgress::FormatLine("orders", c.done, c.total, c.ms), c.line);

  // Within the terminal's width (a wrapped line leaves a copy behind at
  // every redraw): the name gives way first; names cannot steer the terminal.
  struct Fit {
    const char* name;
    int64_t rejected;
    // A width of 0 means no limit.
    size_t width;
    const char* line;
  } fits[] = {
      {"orders", 0, 0, "orders  1200/5000 rows  600 rows/s  0:02 elapsed  0:06 left"},
      {"orders", 2, 0, "orders  1200/5000 rows  600 rows/s  0:02 elapsed  0:06 left  2 rejected"},
      {"orders", 0, 60, "orders  1200/5000 rows  600 rows/s  0:02 elapsed  0:06 left"},
      {"order_lines_of_the_year", 0, 60, "orde...  1200/5000 rows  600 rows/s  0:02 elapsed  0:06 left"},
      {"order_lines_of_the_year", 2, 60, "order_lines_of_the_year  1200/5000 rows  600 rows/s  0:02 el"},
      {"ünïcödé_tåble_name", 0, 60, "ünïc...  1200/5000 rows  600 rows/s  0:02 elapsed  0:06 left"},
      {"orders", 0, 20, "orders  1200/5000 ro"},
      {"bad\x1b]0;title\x07name", 0, 0, "bad?]0;title?name  1200/5000 rows  600 rows/s  0:02 elapsed  0:06 left"},
  };
  for (const auto& f : fits) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(TTerminalProgress::FormatLine(f.name, 1200, 5000, 2000, f.rejected, f.width), f.line);
  }

  double now = 0;
  // A controlled clock replaces the tick source. It is reset to nullptr afterwards so other tests
  // use the real one.
  SetTickSourceForTesting([&now] { return now; });
  std::ostringstream os;
  TLiveLine live;
  live.SetStream(&os);
  TTerminalProgress progress(live);
  TConvertStatus status;
  int endCalls = 0;
  // This handler is bound before Bind, and it must still be called exactly once when the status
  // ends.
  status.OnEnd = [&endCalls](TConvertStatus&) { ++endCalls; };
  progress.Bind(status, "t1");
  status.Total = 1000;
  status.Start();
  // Ten updates, 50 ms apart, up to 500 ms and 1000 rows. Redraws are limited to one per 200 ms.
  for (int i = 1; i <= 10; ++i) {
    now = i * 50.0;
    status.Converted = i * 100;
    status.DoProgress();
  }
  status.ErrorCount = 2;
  status.End();
  SetTickSourceForTesting(nullptr);
  EXPECT_EQ(endCalls, 1) << "handlers already bound keep running";
  const std::string text = os.str();
  // Redrawn in place, at most every 200 ms, ended with one line end.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 4) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find("\rt1  1000/1000 rows"), std::string::npos) << text;
  EXPECT_NE(text.find("2 rejected\n"), std::string::npos) << text;
}

TEST(TerminalProgress, TheLineOfItemsRunAtOnce) {
  // Three items done of 200, with three running: orders, lines (2 rejected) and notes.
  const TItemsAtOnceProgress three{3, 200, {{4, "orders", 1200, 0}, {9, "lines", 300, 2}, {11, "notes", 0, 0}}};
  struct Case {
    TItemsAtOnceProgress progress;
    size_t width;
    const char* line;
  } cases[] = {
      {three, 0, "3 of 200 items done, running: orders 1200 rows, lines 300 rows (2 rejected), notes 0 rows"},
      {three, 89, "3 of 200 items done, running: orders 1200 rows, lines 300 rows (2 rejected), notes 0 rows"},
      // What does not fit is counted.
      {three, 88, "3 of 200 items done, running: orders 1200 rows, lines 300 rows (2 rejected) and 1 more"},
      {three, 70, "3 of 200 items done, running: orders 1200 rows and 2 more"},
      {three, 40, "3 of 200 items done, 3 running"},
      {three, 12, "3 of 200 ite"},
      {{200, 200, {}}, 79, "200 of 200 items done"},
      // A name's control characters never reach the terminal.
      {{0, 2, {{0, "a\x1b[2Jb\rc", 5, 0}}}, 0, "0 of 2 items done, running: a?[2Jb?c 5 rows"},
      // Width in characters, not bytes: a name in UTF-8 is not cut short.
      {{0, 1, {{0, "\xc3\xa9t\xc3\xa9", 7, 0}}}, 42, "0 of 1 items done, running: \xc3\xa9t\xc3\xa9 7 rows"},
  };
  for (const auto& c : cases) {
    const std::string line = TTerminalProgress::FormatItemsLine(c.progress, c.width);
    EXPECT_EQ(line, c.line) << c.width;
  }
}

TEST(TerminalProgress, ALineWrittenMeanwhileStartsWhereTheLiveLineStood) {
  std::ostringstream os;
  TCmdLineProcessor processor;
  processor.Err = &os;
  processor.LiveLine.SetStream(&os);
  // The second, shorter draw is padded with spaces (38 − 17 = 21) to cover the first, then
  // redrawn. Before the error line, the live line is blanked with 17 spaces. After End, Clear
  // writes nothing.
  processor.LiveLine.Draw("1 of 5 items done, running: t1 10 rows");
  processor.LiveLine.Draw("2 of 5 items done");
  // No log file: an error line goes to the terminal, on a line of its own.
  processor.WriteRunLog(std::string(LogLevelTag(llError)) + "boom", true);
  processor.LiveLine.Draw("3 of 5 items done");
  processor.LiveLine.End("5 of 5 items done");
  processor.LiveLine.Clear();  // ended: nothing to rub out
  const std::string pad(38 - 17, ' ');
  EXPECT_EQ(os.str(), "\r1 of 5 items done, running: t1 10 rows"
                      "\r2 of 5 items done" + pad + "\r2 of 5 items done"
                      "\r" + std::string(17, ' ') + "\r" + cmdmsg::kErrorPrefix + "boom\n"
                      "\r3 of 5 items done\r5 of 5 items done\n");
}

TEST(CmdLineUsage, NamesEveryArgumentAndExitStatus) {
  const std::string usage = CommandLineUsage();
  // Each argument name must start a line indented by two spaces in the usage text.
  for (const char* name : {"session=", "workspace=", "source_sql=", "dest_sql=", "sql=", "logfile=",
                           "sqlite_database=", "sqlite_password=", "sqlite_unicode=", "oracle_username=",
                           "oracle_password=", "oracle_database=", "oracle_mode=", "oracle_unicode=", "database=",
                           "password=", "username=", "mode=", "unicode=", "--help", "-h", "--version"})
    EXPECT_NE(usage.find("\n  " + std::string(name)), std::string::npos) << name;
  // The usage lists exit statuses 0, 1 and 3, each on its own indented line.
  for (const char* status : {"\n  0  ", "\n  1  ", "\n  3  "}) EXPECT_NE(usage.find(status), std::string::npos);
  EXPECT_NE(usage.find("Example:\n  quernmill session="), std::string::npos);
}

}  // namespace
}  // namespace qm
