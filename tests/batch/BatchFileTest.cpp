/*
 * Covers making a shell or .bat script that runs a session. Log and script names are proposed from
 * the session path, and the command line is quoted in the form the script's extension chooses. The
 * options are validated in a fixed order, and passwords are masked in displayed logon text.
 * TLogonBatchOptions carries the paths and logon options. Once it validates, WriteFiles stores the
 * logons into the session file and writes the script. The last test runs generated scripts with sh
 * to show odd paths reach the program as single, unchanged arguments.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/IniFile.h"
#include "batch/BatchFileCreator.h"
#include "batch/BatchOptions.h"
#include "batch/Messages.h"
#include "db/PasswordCrypt.h"
#include "kinds/sqlite/SqliteDBLogonOption.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::FileExists;
using test::ReadFileBytes;
using test::ScopedHome;
using test::TempDir;
using test::WriteFileBytes;

// Returns the permission bits including setuid, setgid and sticky. A failed stat is recorded and
// yields 0 from the zeroed struct.
mode_t FileMode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Runs a shell command line; returns its standard output and sets status.
std::string Capture(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = ::pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// Only the last extension of the file name is replaced: "/s/job.tar.ula" gives "/s/job.tar.log",
// and a dot in a folder is ignored. A name with no extension, or with only a leading dot such as
// ".hidden", gets the new extension appended.
TEST(BatchFileNames, ProposalsReplaceTheFileNamesExtension) {
  struct Case {
    const char* session;
    const char* log;
    const char* batch;
  } cases[] = {
      {"/s/job.uld", "/s/job.log", "/s/job.sh"},
      // Only the file name's extension is replaced, not a folder's.
      {"/a.uld/job.uld", "/a.uld/job.log", "/a.uld/job.sh"},
      // Without an extension the proposals are appended, never the session itself.
      {"/s/job", "/s/job.log", "/s/job.sh"},
      {"/s.d/job", "/s.d/job.log", "/s.d/job.sh"},
      {"/s/.hidden", "/s/.hidden.log", "/s/.hidden.sh"},
      {"/s/job.tar.ula", "/s/job.tar.log", "/s/job.tar.sh"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProposeLogFile(c.session), c.log) << c.session;
    EXPECT_EQ(ProposeBatchFile(c.session), c.batch) << c.session;
  }
  // SetSessionFile also fills both proposals into the dialog's edit fields.
  TLogonBatchFileCreateDlg dlg;
  dlg.SetSessionFile("/s/job.uld");
  EXPECT_EQ(dlg.edtSessionFile, "/s/job.uld");
  EXPECT_EQ(dlg.edtLogFile, "/s/job.log");
  EXPECT_EQ(dlg.edtBatchFile, "/s/job.sh");
}

// The script form follows the batch file's extension in any case. A .sh gets a #!/bin/sh line and
// LF endings, while "JOB.BAT" gets no shebang and ends with CRLF.
TEST(BatchFileText, OrdinaryPathsGiveTheOneCommandLine) {
  TLogonBatchOptions o;
  o.ProgramPath = "/P/quernmill";
  o.SessionFile = "/s/job.uld";
  o.LogFile = "/s/job.log";
  o.BatchFile = "/s/job.sh";
  EXPECT_EQ(o.GetBatchFileText(), "#!/bin/sh\n\"/P/quernmill\"  session=\"/s/job.uld\" logfile=\"/s/job.log\"\n");
  o.BatchFile = "/s/JOB.BAT";
  EXPECT_EQ(o.GetBatchFileText(), "\"/P/quernmill\"  session=\"/s/job.uld\" logfile=\"/s/job.log\"\r\n");
}

// ShellDoubleQuoted escapes only backslash, quote, dollar and backtick, the characters sh treats
// specially inside double quotes. BatDoubleQuoted only doubles %. GetCommandLine applies one of
// them by extension, so "50%" becomes "50%%" in a .bat and "$HOME" becomes "\$HOME" in a .sh.
TEST(BatchFileText, SpecialCharactersAreEscapedPerForm) {
  EXPECT_EQ(ShellDoubleQuoted(R"(a\b"c$d`e%f g'h!)"), R"(a\\b\"c\$d\`e%f g'h!)");
  EXPECT_EQ(BatDoubleQuoted("C:\\100% $x `y`"), "C:\\100%% $x `y`");
  TLogonBatchOptions o;
  o.ProgramPath = "/P/q";
  o.SessionFile = "/s/50%.uld";
  o.LogFile = "/s/$HOME.log";
  o.BatchFile = "/s/run.bat";
  EXPECT_EQ(o.GetCommandLine(), "\"/P/q\"  session=\"/s/50%%.uld\" logfile=\"/s/$HOME.log\"");
  o.BatchFile = "/s/run.sh";
  EXPECT_EQ(o.GetCommandLine(), "\"/P/q\"  session=\"/s/50%.uld\" logfile=\"/s/\\$HOME.log\"");
}

// Validate returns true with an empty ErrorText, or false with the first problem. The rows fix the
// order: an empty source logon is reported before empty paths. Paths naming the same file are
// caught even when spelled with "/./x/../". Line feed, carriage return and NUL are refused in any
// path, and a double quote only when the script is a .bat.
TEST(BatchOptionsValidate, ReportsTheFirstProblem) {
  TempDir dir;
  const std::string db = dir.File("src.db");
  WriteFileBytes(db, "");
  TSqliteDBLogonOption source, dest;
  source.Database = db;
  dest.Database = db;
  struct Case {
    const char* name;
    std::string session, log, batch;
    std::string sourceDb;
    std::string expected;  // "" = valid
  } cases[] = {
      {"empty session", "", "l", "b", db, batchmsg::kEnterSessionFile},
      {"empty log", "s.uld", "", "b", db, batchmsg::kEnterLogFile},
      {"empty batch", "s.uld", "l", "", db, batchmsg::kEnterBatchFile},
      {"source logon first", "", "", "", "", "Please choose Sqlite file."},
      {"missing source file", "s.uld", "l", "b", dir.File("none.db"), "File " + dir.File("none.db") + " not exists."},
      {"batch is session", dir.File("s.uld"), dir.File("s.log"), dir.File("s.uld"), db, batchmsg::kBatchIsSessionFile},
      {"batch is session, other spelling", dir.File("s.uld"), dir.File("s.log"), dir.Path() + "/./x/../s.uld", db,
       batchmsg::kBatchIsSessionFile},
      {"log is session", dir.File("s.uld"), dir.File("s.uld"), dir.File("s.sh"), db, batchmsg::kLogIsSessionFile},
      // The script would run the lines a later run appends to it.
      {"log is batch", dir.File("s.uld"), dir.File("s.sh"), dir.File("s.sh"), db, batchmsg::kLogIsBatchFile},
      {"line feed", dir.File("s\n.uld"), dir.File("s.log"), dir.File("s.sh"), db, batchmsg::BadCharInPath("session")},
      {"carriage return", dir.File("s.uld"), dir.File("s\r.log"), dir.File("s.sh"), db, batchmsg::BadCharInPath("log")},
      {"NUL", dir.File("s.uld"), dir.File("s.log"), dir.File(std::string("s\0.sh", 5)), db,
       batchmsg::BadCharInPath("batch")},
      {"quote in a .bat", dir.File("s\".uld"), dir.File("s.log"), dir.File("s.bat"), db,
       batchmsg::QuoteInBatPath("session")},
      {"valid", dir.File("s.uld"), dir.File("s.log"), dir.File("s.sh"), db, ""},
      {"quote in a .sh is fine", dir.File("s\".uld"), dir.File("s.log"), dir.File("s.sh"), db, ""},
  };
  for (const auto& c : cases) {
    TLogonBatchOptions o;
    // source is shared by all rows, so its Database is set each time, while dest keeps the
    // existing file.
    source.Database = c.sourceDb;
    o.SourceLogonOption = &source;
    o.DestLogonOption = &dest;
    o.SessionFile = c.session;
    o.LogFile = c.log;
    o.BatchFile = c.batch;
    EXPECT_EQ(o.Validate(), c.expected.empty()) << c.name;
    EXPECT_EQ(o.ErrorText, c.expected) << c.name;
  }
}

// Only the first value whose key ends in password is replaced by six asterisks, even an empty one.
// An unterminated value is masked to the end and closed with a quote. Text without such a key is
// unchanged.
TEST(BatchPasswordMask, MasksTheFirstPasswordValue) {
  struct Case {
    const char* text;
    const char* masked;
  } cases[] = {
      {R"( sqlite_database="/d/a.db" sqlite_password="secret" sqlite_unicode="True")",
       R"( sqlite_database="/d/a.db" sqlite_password="******" sqlite_unicode="True")"},
      {R"( password="" x="1")", R"( password="******" x="1")"},
      {R"( a_password="p1" b_password="p2")", R"( a_password="******" b_password="p2")"},
      {R"( database="/d/a.db")", R"( database="/d/a.db")"},
      {R"( password="unterminated)", R"( password="******")"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskPassword(c.text), c.masked) << c.text;
}

// The whole password is masked whatever quotes it holds, so a password cannot leak or add a field
// such as sqlite_unicode. The options keep the real password, and a null option gives an empty
// string.
TEST(BatchPasswordMask, WholePasswordIsMaskedEvenWithQuotes) {
  TSqliteDBLogonOption o;
  o.Database = "/d/a.db";
  o.UseUnicode = "True";
  for (const std::string pw : {"secret", "se\"cr\"et", "x\" sqlite_unicode=\"y", ""}) {
    o.Password = pw;
    const std::string text = MaskedParamText(&o);
    EXPECT_EQ(text, R"( sqlite_database="/d/a.db" sqlite_password="******" sqlite_unicode="True")") << pw;
    EXPECT_EQ(o.Password, pw) << "the options keep their password";
  }
  EXPECT_EQ(MaskedParamText(nullptr), "");
}

// Prepare fills the labels. The unset unicode option shows as "False", and with no destination
// logon both destination labels stay empty.
TEST(BatchDialog, LabelsShowKindsAndMaskedLogons) {
  TSqliteDBLogonOption source;
  source.Database = "/d/a.db";
  source.Password = "pw";
  TLogonBatchFileCreator creator;
  creator.SourceLogonOption = &source;
  auto dlg = creator.CreateDialog();
  auto* logonDlg = dynamic_cast<TLogonBatchFileCreateDlg*>(dlg.get());
  ASSERT_NE(logonDlg, nullptr);
  EXPECT_EQ(logonDlg->Caption, "Create Batch File");
  logonDlg->Prepare();
  EXPECT_EQ(logonDlg->lblSourceDBType, "Sqlite (Source DB)");
  EXPECT_EQ(logonDlg->lblSourceDBOptionString,
            R"( sqlite_database="/d/a.db" sqlite_password="******" sqlite_unicode="False")");
  EXPECT_EQ(logonDlg->lblDestDBType, "");
  EXPECT_EQ(logonDlg->lblDestDBOptionString, "");
}

class BatchWriteTest : public testing::Test {
 protected:
  // The session already holds a SourceDB section with an old Database and an unrelated Extra key,
  // so writing can be seen to replace one and keep the other.
  void SetUp() override {
    db = dir.File("src.db");
    WriteFileBytes(db, "");
    source.Database = db;
    source.Password = "s3cret";
    dest.Database = db;
    session = dir.File("job.uld");
    WriteFileBytes(session, "[Session]\r\nConvertType=TableToTable\r\n[SourceDB]\r\nDatabase=old.db\r\nExtra=keep\r\n");
  }
  ScopedHome home;
  TempDir dir;
  std::string db, session;
  TSqliteDBLogonOption source, dest;
};

// WriteBatch proposes job.sh and job.log from the session. It stores the source logon into the
// session, with the password encrypted by the default key, and the target's kind under TargetDB.
// It then writes an owner-executable LF script and leaves the log for the run to create.
TEST_F(BatchWriteTest, WritesLogonSectionsAndAnExecutableScript) {
  TLogonBatchFileCreator creator;
  creator.SourceLogonOption = &source;
  creator.DestLogonOption = &dest;
  auto dlg = creator.CreateDialog();
  dlg->SetSessionFile(session);
  dlg->Options().ProgramPath = "/opt/q/quernmill";
  ASSERT_TRUE(dlg->WriteBatch()) << dlg->MessageText;
  EXPECT_EQ(dlg->MessageText, "File " + dir.File("job.sh") + " Created.");

  TMyIniFile ini(session);
  EXPECT_EQ(ini.ReadString("Session", "ConvertType", ""), "TableToTable");
  EXPECT_EQ(ini.ReadString("SourceDB", "Database", ""), db);
  EXPECT_EQ(ini.ReadString("SourceDB", "Extra", ""), "keep");
  EXPECT_EQ(ini.ReadString("SourceDB", "Password", ""), EncryptPasswordWithKey("s3cret", kDefaultPasswordKey));
  EXPECT_EQ(ini.ReadString("TargetDB", "DBType", ""), "Sqlite");

  const std::string script = dir.File("job.sh");
  EXPECT_EQ(ReadFileBytes(script),
            "#!/bin/sh\n\"/opt/q/quernmill\"  session=\"" + session + "\" logfile=\"" + dir.File("job.log") + "\"\n");
  EXPECT_NE(FileMode(script) & 0100, 0u);
  EXPECT_FALSE(FileExists(dir.File("job.log"))) << "the log is written by the run, not here";
}

// The session file that receives a scrambled password becomes readable by
// its owner only, whatever its mode was; without a password it keeps it.
TEST_F(BatchWriteTest, SessionWithAPasswordBecomesPrivate) {
  // Each pass rewrites the session and resets it to 0664, so the second pass starts from the same
  // mode. Without a password the Password key is still written, empty, since the default "-" does
  // not come back.
  for (const bool withPassword : {true, false}) {
    SCOPED_TRACE(withPassword);
    WriteFileBytes(session, "[Session]\r\nConvertType=TableToTable\r\n");
    ::chmod(session.c_str(), 0664);
    source.Password = withPassword ? "s3cret" : "";
    TLogonBatchOptions o;
    o.ProgramPath = "/P/q";
    o.SourceLogonOption = &source;
    o.DestLogonOption = &dest;
    o.SessionFile = session;
    o.LogFile = dir.File("job.log");
    o.BatchFile = dir.File("job.sh");
    ASSERT_TRUE(o.Validate()) << o.ErrorText;
    o.WriteFiles();
    EXPECT_EQ(FileMode(session), withPassword ? 0600u : 0664u);
    EXPECT_EQ(TMyIniFile(session).ReadString("SourceDB", "Password", "-"),
              withPassword ? EncryptPasswordWithKey("s3cret", kDefaultPasswordKey) : "");
  }
}

TEST_F(BatchWriteTest, ReplacesAnExistingScriptAndMakesItExecutable) {
  const std::string script = dir.File("job.sh");
  // The old text is longer than the new, so leftover bytes would show. No logon options are set,
  // and Validate still passes.
  WriteFileBytes(script, "old content that is much longer than the new one ...........................\n");
  ::chmod(script.c_str(), 0644);
  TLogonBatchOptions o;
  o.ProgramPath = "/P/q";
  o.SessionFile = session;
  o.LogFile = dir.File("job.log");
  o.BatchFile = script;
  ASSERT_TRUE(o.Validate()) << o.ErrorText;
  o.WriteFiles();
  EXPECT_EQ(ReadFileBytes(script), o.GetBatchFileText());
  EXPECT_EQ(FileMode(script), 0755u);
}

// An empty source database fails validation, so the session keeps its bytes and no script appears.
TEST_F(BatchWriteTest, FailedValidationWritesNothing) {
  TLogonBatchFileCreator creator;
  source.Database = "";
  creator.SourceLogonOption = &source;
  auto dlg = creator.CreateDialog();
  dlg->SetSessionFile(session);
  const std::string before = ReadFileBytes(session);
  EXPECT_FALSE(dlg->WriteBatch());
  EXPECT_EQ(dlg->MessageText, "Please choose Sqlite file.");
  EXPECT_EQ(ReadFileBytes(session), before);
  EXPECT_FALSE(FileExists(dir.File("job.sh")));
}

// The generated script, run by sh, hands the stand-in program exactly the
// paths it was given, whatever characters they hold, and runs nothing else.
TEST_F(BatchWriteTest, GeneratedScriptPassesHostilePathsUnchanged) {
  const std::string program = dir.File("print args");
  // The program, whose path holds a space, prints each argument on its own line, so any word
  // splitting or expansion would change the output.
  WriteFileBytes(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n");
  ::chmod(program.c_str(), 0755);
  const std::string pwned = dir.File("pwned");
  // Each name tries a kind of shell expansion, quoting or metacharacter. The pwned file appears
  // only if some command substitution runs.
  const std::vector<std::string> names = {
      "plain name",
      "dollar $HOME and ${HOME} and $(touch " + pwned + ")",
      "back `touch " + pwned + "` quote",
      "double \" quote and single ' quote",
      "percent %PATH% 100%",
      "back\\slash \\\" and trailing\\",
      "glob * ? [a] ; & | < > ! #",
  };
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    // Each name gets its own folder, numbered by its index. The folder names hold no single quote,
    // which keeps the single-quoted sh command below intact.
    const std::string folder = dir.File("f " + std::to_string(&name - names.data()));
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    TLogonBatchOptions o;
    o.ProgramPath = program;
    o.SessionFile = folder + "/" + name + ".uld";
    o.LogFile = folder + "/" + name + ".log";
    o.BatchFile = folder + "/" + "run.sh";
    ASSERT_TRUE(o.Validate()) << o.ErrorText;
    o.WriteFiles();
    int status = -1;
    const std::string out = Capture("sh '" + o.BatchFile + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "session=" + o.SessionFile + "\nlogfile=" + o.LogFile + "\n");
    // Run directly as well (shebang and mode).
    const std::string direct = Capture("'" + o.BatchFile + "'", &status);
    EXPECT_EQ(direct, out);
    EXPECT_FALSE(FileExists(pwned));
  }
}

}  // namespace
}  // namespace qm
