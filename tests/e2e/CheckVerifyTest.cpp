// "quernmill check" and "quernmill verify" through the real executable: the
// demo's sample source and sessions with an SQLite target, and the stand-in
// Oracle client for the Oracle side.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/CheckVerifyMessages.h"
#include "e2e/RunExe.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::FileExists;
using test::ProcResult;
using test::ReadFileBytes;
using test::WriteFileBytes;
using Db = test::SqliteFile;

using test::Has;

void Replace(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes past the inserted text, so a replacement that contains from is never
  // replaced again. With text "aa", from "a" and to "aa": the hit at 0 gives "aaa", the search
  // from 2 finds index 2 and gives "aaaa", and the search from 4 ends the loop.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Each test gets its own directory whose name contains a space, so every path passed to the
// executable contains one. It also gets source and target SQLite files built from the demo's SQL,
// and a copy of every demo session with @OUT@ replaced by that directory.
class CheckVerify : public testing::Test {
 protected:
  void SetUp() override {
    out = dir.Path() + "/run dir";
    std::filesystem::create_directories(out);
    source = out + "/shop.db";
    target = out + "/target.db";
    Db(source).Exec(ReadFileBytes(QM_DEMO_DIR "/sample.sql"));
    Db(target).Exec(ReadFileBytes(QM_DEMO_DIR "/target.sql"));
    for (const auto& entry : std::filesystem::directory_iterator(QM_DEMO_DIR "/sessions")) {
      std::string text = ReadFileBytes(entry.path().string());
      Replace(text, "@OUT@", out);
      WriteFileBytes(Session(entry.path().filename().string()), text);
    }
  }
  std::string Session(const std::string& name) const { return out + "/" + name; }
  // Copies session from under a new name with every a replaced by b. The expectation flags a
  // variant whose a is absent, because the copy would then be identical to the original; the file
  // is still written and its path returned.
  std::string Variant(const std::string& from, const std::string& name, const std::string& a, const std::string& b) {
    std::string text = ReadFileBytes(Session(from));
    EXPECT_TRUE(Has(text, a)) << a;
    Replace(text, a, b);
    WriteFileBytes(Session(name), text);
    return Session(name);
  }
  ProcResult Run(const std::vector<std::string>& args) { return test::RunExe(args, dir.Path()); }
  // Runs a session as a load, then verifies it.
  ProcResult Load(const std::string& session, int status) {
    const ProcResult r = Run({"session=" + Session(session), "logfile=" + out + "/run.log"});
    // On a wrong exit status the run's log file is printed, since the executable was told to write
    // it to run.log in out.
    EXPECT_EQ(r.status, status) << ReadFileBytes(out + "/run.log");
    return r;
  }
  ProcResult Verify(const std::string& session) { return Run({"verify", "session=" + Session(session)}); }

  // The home directory the executable runs under: the Oracle fixture writes its config below
  // DataHome(), and the rejected-rows file is expected below Home() in Documents/Quernmill.
  test::ScopedHome home;
  test::TempDir dir;
  std::string out, source, target;
};

// ---------------------------------------------------------------- check

TEST_F(CheckVerify, CheckReportsAnSqliteFileAndRefusesMissingOrForeignFiles) {
  // Naming only sqlite_database makes it the source side, and only that side is reported.
  const ProcResult good = Run({"check", "sqlite_database=" + source});
  EXPECT_EQ(good.status, 0) << good.err;
  for (const std::string& line :
       {checkmsg::SideHeader("source"), checkmsg::Item(checkmsg::kKind, "Sqlite"),
        checkmsg::Item(checkmsg::kDatabase, source), checkmsg::Item(checkmsg::kStatus, checkmsg::kLoggedOn),
        checkmsg::Item(checkmsg::kEncoding, "UTF-8"), checkmsg::Item(checkmsg::kPageSize, "")})
    EXPECT_TRUE(Has(good.out, line + (line.back() == ' ' ? "" : "\n"))) << line << "\n" << good.out;
  // Only the "3." start of the SQLite library version is fixed.
  EXPECT_TRUE(Has(good.out, checkmsg::Item(checkmsg::kLibraryVersion, "3."))) << good.out;
  EXPECT_FALSE(Has(good.out, "target:")) << "only the side named is checked";

  const std::string missing = out + "/missing.db";
  const std::string foreign = out + "/notes.txt";
  WriteFileBytes(foreign, "these are notes, not a database\n");
  // A missing file and a non-database file both end with status 1, nothing on stdout, and an error
  // that names the file.
  for (const std::string& file : {missing, foreign}) {
    const ProcResult bad = Run({"check", "sqlite_database=" + file});
    EXPECT_EQ(bad.status, 1) << file;
    EXPECT_TRUE(Has(bad.err, "quernmill: " + checkmsg::LogonFailed("source", ""))) << bad.err;
    EXPECT_TRUE(Has(bad.err, file)) << bad.err;
    // The engine's words, once, without the logon's own wrapper.
    EXPECT_FALSE(Has(bad.err, "Can not via")) << bad.err;
    EXPECT_EQ(bad.out, "");
  }
  EXPECT_FALSE(FileExists(missing)) << "a source that does not exist is never made";

  // A check with no logon arguments at all is refused rather than passing.
  const ProcResult nothing = Run({"check"});
  EXPECT_EQ(nothing.status, 1);
  EXPECT_TRUE(Has(nothing.err, checkmsg::kNothingToCheck)) << nothing.err;
}

TEST_F(CheckVerify, CheckWithASessionLogsOnToBothSectionsAndCreatesNoTarget) {
  const ProcResult both = Run({"check", "session=" + Session("customers.uld")});
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_TRUE(Has(both.out, "source:\n" + checkmsg::Item(checkmsg::kKind, "Sqlite"))) << both.out;
  EXPECT_TRUE(Has(both.out, "target:\n" + checkmsg::Item(checkmsg::kKind, "Sqlite"))) << both.out;
  EXPECT_TRUE(Has(both.out, checkmsg::Item(checkmsg::kDatabase, target))) << both.out;

  // A target file that is not there fails the check; a load would make it,
  // a check does not.
  const std::string absent = out + "/absent.db";
  // Only the target path in the session changes, so the source still logs on and is reported.
  const std::string session = Variant("customers.uld", "absent.uld", out + "/target.db", absent);
  const ProcResult r = Run({"check", "session=" + session});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.out, "source:\n")) << "the source is still reported\n" << r.out;
  EXPECT_TRUE(Has(r.err, checkmsg::LogonFailed("target", ""))) << r.err;
  EXPECT_FALSE(FileExists(absent));

  // A session with one logon section: only that side is checked.
  const std::string one = Variant("customers.uld", "one.uld", "[TargetDB]", "[Notes]");
  const ProcResult single = Run({"check", "session=" + one});
  EXPECT_EQ(single.status, 0) << single.err;
  EXPECT_TRUE(Has(single.out, "source:\n")) << single.out;
  EXPECT_FALSE(Has(single.out, "target:")) << single.out;
}

#ifdef QM_FAKE_CLIENT
// Adds an Oracle logon to the base fixture: config.ini under DataHome()/Quernmill points
// ClientLibrary at QM_FAKE_CLIENT, which is pasted into the literal, so it must expand to a string
// literal. Each test then scripts the client's answers with Script.
class CheckVerifyOracle : public CheckVerify {
 protected:
  void SetUp() override {
    CheckVerify::SetUp();
    const std::string appData = home.DataHome() + "/Quernmill";
    std::filesystem::create_directories(appData);
    WriteFileBytes(appData + "/config.ini", "[Oracle]\r\nClientLibrary=" QM_FAKE_CLIENT "\r\n");
  }
  // The stand-in client answers from this script (see FakeOci.cpp).
  void Script(const std::string& text) {
    // Every call rewrites the same oci.txt, so a later Script replaces the answers of an earlier
    // one.
    WriteFileBytes(out + "/oci.txt", text);
    env.reset();  // the old one restores the variable when it goes
    // The new object is made only after the reset: made first, it would set the variable, and the
    // old object's restore on destruction would then undo it.
    env = std::make_unique<test::ScopedEnv>("QM_FAKE_OCI_SCRIPT", out + "/oci.txt");
  }
  // Shared logon arguments; the database is given in host:port:name form, and that same text is
  // expected back in the reports.
  std::vector<std::string> logon = {"oracle_username=scott", "oracle_password=tiger",
                                    "oracle_database=dbhost:1521:ORCL"};
  std::unique_ptr<test::ScopedEnv> env;
};

// The script supplies both character sets and compatible level 19.0.0, and the check must report
// them together with the identifier limit that IdentifierLimit(128, "19.0.0") words.
TEST_F(CheckVerifyOracle, CheckReportsTheServerTheClientAndTheIdentifierLimit) {
  Script("NLS_CHARACTERSET'\nVALUE\nAL32UTF8\n----\nNLS_NCHAR_CHARACTERSET'\nVALUE\nAL16UTF16\n----\n"
         "database_compatible_level\nVALUE\n19.0.0\n");
  std::vector<std::string> args = {"check"};
  args.insert(args.end(), logon.begin(), logon.end());
  const ProcResult r = Run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  for (const std::string& line :
       {std::string("target:"), checkmsg::Item(checkmsg::kKind, "Oracle"),
        checkmsg::Item(checkmsg::kDatabase, "dbhost:1521:ORCL"), checkmsg::Item(checkmsg::kUser, "scott"),
        checkmsg::Item(checkmsg::kServerVersion, "Oracle Database 19c"), checkmsg::Item(checkmsg::kClientVersion, "19."),
        checkmsg::Item(checkmsg::kCharacterSet, "AL32UTF8"),
        checkmsg::Item(checkmsg::kNationalCharacterSet, "AL16UTF16"),
        checkmsg::Item(checkmsg::kIdentifierLimit, checkmsg::IdentifierLimit(128, "19.0.0"))})
    EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;
  // Every failure path is checked too: the password must appear on neither stream.
  EXPECT_FALSE(Has(r.out + r.err, "tiger")) << "never the password";
}

// deep=1 puts the Oracle side to work: every step reported, a failed one
// (the stand-in keeps no table to read back from) makes the status 1, and the
// scratch table is dropped all the same. A bad deep= value is refused.
TEST_F(CheckVerifyOracle, DeepCheckReportsEachStepAndDropsItsTable) {
  Script("database_compatible_level\nVALUE\n19.0.0\n");
  std::vector<std::string> args = {"check", "deep=1"};
  args.insert(args.end(), logon.begin(), logon.end());
  const ProcResult r = Run(args);
  // Status 1 comes from the read-back step, which the script does not answer; the drop step is
  // still expected to report ok.
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  for (const std::string& line :
       {checkmsg::Item(checkmsg::SelfCheckItem("create scratch table"), "ok: \"QM_CHECK_"),
        checkmsg::Item(checkmsg::SelfCheckItem("insert rows"), checkmsg::SelfCheckOutcome(true, "3 rows")),
        checkmsg::Item(checkmsg::SelfCheckItem("merge rows"), checkmsg::SelfCheckOutcome(true, "1 row updated, 1 inserted")),
        checkmsg::Item(checkmsg::SelfCheckItem("read back and compare"),
                       checkmsg::SelfCheckOutcome(false, "ORA-00942: table or view does not exist")),
        checkmsg::Item(checkmsg::SelfCheckItem("drop scratch table"), checkmsg::SelfCheckOutcome(true, ""))})
    EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;
  // Only the deep value changes, so the refusal is due to "yes" alone.
  args[1] = "deep=yes";
  const ProcResult bad = Run(args);
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(Has(bad.err, checkmsg::kBadDeep)) << bad.err;
}

TEST_F(CheckVerifyOracle, CheckNamesARefusedLogonAndStillReportsTheOtherSide) {
  // The scripted logon refusal carries error code 1017; the check must still report the SQLite
  // source and leave out the target block.
  Script("!error @logon\n1017|ORA-01017: invalid username/password; logon denied\n");
  std::vector<std::string> args = {"check", "sqlite_database=" + source};
  args.insert(args.end(), logon.begin(), logon.end());
  const ProcResult r = Run(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.out, "source:\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "target:")) << r.out;
  // The error joins the database text and the server's message behind one "quernmill: " prefix.
  EXPECT_TRUE(Has(r.err, "quernmill: " + checkmsg::LogonFailed("target", "dbhost:1521:ORCL: ORA-01017: invalid "
                                                                          "username/password; logon denied")))
      << r.err;
  EXPECT_FALSE(Has(r.out + r.err, "tiger")) << "never the password";
}

// The load into Oracle as the server would hold it: dates by the field's
// format (dd/mm/yyyy), numbers held as text (".5" as Oracle returns 0.5),
// NULLs. The table is in the stand-in's catalog; its rows are the script's.
const char* const kOracleTarget =
    "CURRENT_SCHEMA from dual\nCURRENT_SCHEMA:VARCHAR2\nSCOTT\n----\n"
    "!ddl\nCREATE TABLE CUSTOMERS (ID NUMBER(10), NAME VARCHAR2(60), EMAIL VARCHAR2(80), COUNTRY VARCHAR2(2), "
    "JOINED DATE, CREDIT NUMBER(10,2))\n----\n"
    "\"CREDIT\" from\nID:NUMBER|NAME|EMAIL|COUNTRY|JOINED:DATE|CREDIT:NUMBER\n"
    "1|Anna de Vries|anna@example.nl|NL|2019-01-03 00:00:00|1250.5\n"
    "2|Bram Jansen|bram@example.nl|NL|2020-05-17 00:00:00|80\n"
    "3|Chlo\xC3\xA9 Martin|chloe@example.fr|FR|2020-02-29 00:00:00|.5\n"
    "4|Dieter M\xC3\xBCller|dieter@example.de|DE|2018-11-11 00:00:00|\\N\n"
    "5|Eve O'Neil|eve@example.ie|IE|2021-07-01 00:00:00|300\n"
    "6|Farah Khan|\\N|GB|\\N|42.75\n";

TEST_F(CheckVerifyOracle, VerifyReadsDatesByTheFieldFormatAndNumbersHeldAsText) {
  const std::string session =
      Variant("customers.uld", "oracle.uld", "DBType=Sqlite\nDatabase=" + target,
              "DBType=Oracle\nUsername=SCOTT\nPassword=tiger\nServer=dbhost\nPort=1521\nDatabase=ORCL");
  Script(kOracleTarget);
  const ProcResult same = Verify("oracle.uld");
  EXPECT_EQ(same.status, 0) << same.out << same.err;
  // ItemMatches takes rows, then columns compared: six customers over six columns.
  EXPECT_TRUE(Has(same.out, verifymsg::ItemMatches("CUSTOMERS", 6, 6))) << same.out;

  // Day and month swapped in one row: the date column differs.
  std::string swapped = kOracleTarget;
  // Only JOINED values change in the script, so CREDIT must stay out of the report.
  Replace(swapped, "2020-05-17 00:00:00", "2020-17-05 00:00:00");
  Replace(swapped, "2019-01-03 00:00:00", "2019-03-01 00:00:00");
  Script(swapped);
  const ProcResult differ = Verify("oracle.uld");
  EXPECT_EQ(differ.status, 1) << differ.out;
  EXPECT_TRUE(Has(differ.out, verifymsg::ColumnDiffers("CUSTOMERS", "JOINED") + "\n")) << differ.out;
  EXPECT_FALSE(Has(differ.out, "CUSTOMERS.CREDIT")) << differ.out;
  EXPECT_FALSE(Has(differ.out + differ.err, "tiger"));
}

// An Oracle table compared by the kind of each column, not by the load's
// conversions: the target as the server would return it through the
// check's own read expressions (numbers by TO_CHAR TM9, timestamps with
// nine fraction digits, RAW as hexadecimal digits). An exact load matches;
// each hand-made change below is caught in its column.
const char* const kAwkwardSource = R"(
create table awk (id integer, r real, t text, b blob, ts text, big integer, m text);
insert into awk values (1, 3.141592653589793, 'null', x'00FF10', '2024-05-06 07:08:09.123456', 9007199254740993, '1.005');
insert into awk values (2, 0.1, 'abc', x'', null, -5, '12');
)";
// A TableToTable load of the awk columns 1 to 7 into AWK. DestFields gives each target column as
// NAME;TYPE;; joined by "|", and @SRC@ is replaced by the source path before the session is
// written.
const char* const kAwkwardSession =
    "[Load]\nConvertType=TableToTable\nSourceType=Table\nDestType=Table\nSourceStoreType=\nColumns=1|2|3|4|5|6|7\n"
    "SelectedColumnNames=id|r|t|b|ts|big|m\nMapColumns=1\nSourceSchema=main\nShowViews=0\nSourceTable=awk\n"
    "DestSchema=\nDestTable=AWK\nLoadType=1\nSaveToSqlFile=\nSqlToSqlEncoding=\n"
    "DestFields=ID;NUMBER(10);;|R;NUMBER;;|T;VARCHAR2(20);;|B;RAW(16);;|TS;TIMESTAMP(6);;|BIG;NUMBER(19);;|M;NUMBER(10,2);;\n"
    "LoadRowsType=All\nLoadRows=0\nSkipRows=0\nErrorsToAllow=50\nLogFile=\n[SourceDB]\nDatabase=@SRC@\n[TargetDB]\n"
    "DBType=Oracle\nUsername=SCOTT\nPassword=tiger\nServer=dbhost\nPort=1521\nDatabase=ORCL\n";
// The rows as the check's reads return them, expected to match the source exactly: 0.1 read back
// as .1, '1.005' rounded to the scale of 2 as 1.01, the timestamp with nine fraction digits, the
// bytes in hex, and the empty blob x'' as \N, which stands for NULL.
const char* const kAwkwardTarget =
    "CURRENT_SCHEMA from dual\nCURRENT_SCHEMA:VARCHAR2\nSCOTT\n----\n"
    "!ddl\nCREATE TABLE AWK (ID NUMBER(10), R NUMBER, T VARCHAR2(20), B RAW(16), TS TIMESTAMP(6), BIG NUMBER(19), "
    "M NUMBER(10,2))\n----\n"
    "\"M\" from\nID|R|T|B|TS|BIG|M\n"
    "1|3.141592653589793|null|00FF10|2024-05-06 07:08:09.123456000|9007199254740993|1.01\n"
    "2|.1|abc|\\N|\\N|-5|12\n";

TEST_F(CheckVerifyOracle, VerifyComparesEachColumnByItsKindWithoutTheLoadsConversions) {
  Db(source).Exec(kAwkwardSource);
  std::string session = kAwkwardSession;
  Replace(session, "@SRC@", source);
  WriteFileBytes(Session("awk.uld"), session);
  Script(kAwkwardTarget);
  const ProcResult exact = Verify("awk.uld");
  EXPECT_EQ(exact.status, 0) << exact.out << exact.err;
  // Two rows, with all seven columns compared.
  EXPECT_TRUE(Has(exact.out, verifymsg::ItemMatches("AWK", 2, 7))) << exact.out;

  // from is replaced by to in the target script; column is the column expected in the report.
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    const char* column;  // the column named; "" for the row count
  };
  const Case cases[] = {
      {"a REAL cut to 15 digits", "|3.141592653589793|", "|3.14159265358979|", "R"},
      {"0.1 cut to 0.10000000001", "|.1|", "|.10000000001|", "R"},
      {"the text 'null' made NULL", "|null|", "|\\N|", "T"},
      {"one byte of a binary value", "|00FF10|", "|00FF11|", "B"},
      {"a 64-bit integer rounded through a double", "|9007199254740993|", "|9007199254740992|", "BIG"},
      {"a timestamp's fraction lost", "07:08:09.123456000", "07:08:09.000000000", "TS"},
      {"a value not rounded to the column's scale", "|1.01\n", "|1\n", "M"},
      {"a row missing", "2|.1|abc|\\N|\\N|-5|12\n", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string changed = kAwkwardTarget;
    // ASSERT stops the test if the pattern is missing: Replace would then change nothing and the
    // case would compare the exact rows.
    ASSERT_TRUE(Has(changed, c.from));
    Replace(changed, c.from, c.to);
    Script(changed);
    const ProcResult r = Verify("awk.uld");
    EXPECT_EQ(r.status, 1) << r.out;
    // An empty column name selects the row-count report: dropping row 2 leaves 2 source rows
    // against 1.
    if (*c.column)
      EXPECT_TRUE(Has(r.out, "AWK." + std::string(c.column) + ": values differ")) << r.out;
    else
      EXPECT_TRUE(Has(r.out, verifymsg::RowCountsDiffer("AWK", 2, 1))) << r.out;
    EXPECT_FALSE(Has(r.out, verifymsg::ItemMatches("AWK", 2, 7))) << r.out;
  }
}

// A source value the column's type gives no form to is named, and its
// column is left out rather than called equal or different.
TEST_F(CheckVerifyOracle, VerifyNamesSourceValuesItCannotReadForTheColumnsType) {
  Db(source).Exec(kAwkwardSource);
  // '1,005.50' contains a thousands separator, so NUMBER(10,2) cannot read it.
  Db(source).Exec("update awk set m = '1,005.50' where id = 2");
  std::string session = kAwkwardSession;
  Replace(session, "@SRC@", source);
  WriteFileBytes(Session("awk.uld"), session);
  std::string target = kAwkwardTarget;
  // The target holds 1005.5 anyway; M is left out, so AWK is reported as 2 rows over 6 columns,
  // with one value named by its type and text.
  Replace(target, "|-5|12\n", "|-5|1005.5\n");
  Script(target);
  const ProcResult r = Verify("awk.uld");
  EXPECT_TRUE(Has(r.out, verifymsg::ValuesNotCompared("AWK", "M", 1, "NUMBER(10,2)", "TEXT '1,005.50'"))) << r.out;
  EXPECT_TRUE(Has(r.out, verifymsg::ItemMatches("AWK", 2, 6))) << r.out;
}
#endif

// ---------------------------------------------------------------- verify

TEST_F(CheckVerify, VerifyAfterACleanRunMatchesDespiteConversions) {
  // CREDIT is text in the source ("1250.50") and a number in the target
  // (1250.5): the load's conversion makes them the same value.
  Load("customers.uld", 0);
  // The target file's bytes are taken before the verify, so any write to it shows up as a change.
  const std::string before = ReadFileBytes(target);
  const ProcResult r = Verify("customers.uld");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The whole stdout is fixed: one matching item, then the summary line.
  EXPECT_EQ(r.out, verifymsg::ItemMatches("CUSTOMERS", 6, 6) + "\n" + verifymsg::AllMatch(1) + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(ReadFileBytes(target) == before) << "verify writes nothing";
}

TEST_F(CheckVerify, VerifyNamesTheTableAndColumnThatDiffer) {
  struct Case {
    const char* change;
    std::vector<std::string> lines;
  };
  // Each case is one SQL change to the target and the exact report lines it must produce. An extra
  // row makes the counts 6 against 7, and the columns are then not compared.
  const std::vector<Case> cases = {
      {"update CUSTOMERS set NAME = 'Bram Janssen' where ID = 2",
       {verifymsg::ColumnValuesDiffer("CUSTOMERS", "NAME", 1,
                                      "ID=2: expected TEXT 'Bram Jansen', target TEXT 'Bram Janssen'")}},
      {"update CUSTOMERS set EMAIL = NULL where ID = 1",
       {verifymsg::ColumnValuesDiffer("CUSTOMERS", "EMAIL", 1, "ID=1: expected TEXT 'anna@example.nl', target NULL")}},
      {"update CUSTOMERS set CREDIT = 1250.51 where ID = 1",
       {verifymsg::ColumnValuesDiffer("CUSTOMERS", "CREDIT", 1, "ID=1: expected REAL 1250.5, target REAL 1250.51")}},
      {"insert into CUSTOMERS (ID, NAME) values (7, 'Extra')",
       {verifymsg::RowCountsDiffer("CUSTOMERS", 6, 7), verifymsg::ExtraTargetRows("CUSTOMERS", 1),
        verifymsg::ColumnsNotCompared("CUSTOMERS")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // Each case loads again first; the test relies on this restoring the target, so that changes
    // from earlier cases do not build up.
    Load("customers.uld", 0);
    Db(target).Exec(c.change);
    const ProcResult r = Verify("customers.uld");
    EXPECT_EQ(r.status, 1) << r.out;
    std::string expected;
    for (const auto& line : c.lines) expected += line + "\n";
    EXPECT_EQ(r.out, expected + verifymsg::SomeDiffer(1, 1) + "\n");
  }
}

TEST_F(CheckVerify, VerifyExplainsRowsTheRunRejected) {
  // QUANTITY "two" is no number: the target's check rejects that row (status 3).
  Load("order_details.ulq", 3);
  const ProcResult r = Verify("order_details.ulq");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(Has(r.out, verifymsg::RowCountsDiffer("ORDER_DETAILS", 6, 5))) << r.out;
  EXPECT_TRUE(Has(r.out, verifymsg::RowsRejected("ORDER_DETAILS", 1,
                                                 "CHECK constraint failed: typeof(QUANTITY) IN ('integer', 'null')")))
      << r.out;
  // The report points to the bad-rows file under the test's home, in Documents/Quernmill.
  EXPECT_TRUE(Has(r.out, verifymsg::BadFileHolds("ORDER_DETAILS", home.Home() + "/Documents/Quernmill/order_details_bad.csv")))
      << r.out;
  // The remaining rows are the converted ones: their columns compare.
  EXPECT_FALSE(Has(r.out, verifymsg::ColumnsNotCompared("ORDER_DETAILS"))) << r.out;
  EXPECT_FALSE(Has(r.out, "ORDER_DETAILS.")) << r.out;

  // A changed value in a converted row is still caught in its column.
  Db(target).Exec("update ORDER_DETAILS set QUANTITY = 4 where ORDER_NO = 1004");
  const ProcResult changed = Verify("order_details.ulq");
  EXPECT_TRUE(Has(changed.out, verifymsg::ColumnDiffers("ORDER_DETAILS", "QUANTITY"))) << changed.out;

  // A row added in the target makes up the count of the rejected one: the
  // counts agree, the table does not.
  Load("order_details.ulq", 3);
  Db(target).Exec("insert into ORDER_DETAILS (ORDER_NO, LINE_NO, PRODUCT, QUANTITY) values (1005, 1, 'Extra', 1)");
  const ProcResult madeUp = Verify("order_details.ulq");
  EXPECT_EQ(madeUp.status, 1) << madeUp.out;
  EXPECT_TRUE(Has(madeUp.out, verifymsg::ColumnsNotCompared("ORDER_DETAILS"))) << madeUp.out;
  EXPECT_TRUE(Has(madeUp.out, verifymsg::SomeDiffer(1, 1))) << madeUp.out;
}

TEST_F(CheckVerify, VerifyAddsThePartsOfAManyToOneLoad) {
  // The source rows of the parts are added up: 7 rows against the target, over 4 columns.
  Load("orders.uls", 0);
  const ProcResult r = Verify("orders.uls");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, verifymsg::ItemMatches("ORDERS", 7, 4))) << r.out;
  EXPECT_TRUE(Has(r.out, verifymsg::AllMatch(1))) << r.out;

  // Removing the row with the highest rowid leaves 6 of the 7 rows.
  Db(target).Exec("delete from ORDERS where rowid = (select max(rowid) from ORDERS)");
  const ProcResult less = Verify("orders.uls");
  EXPECT_EQ(less.status, 1);
  EXPECT_TRUE(Has(less.out, verifymsg::RowCountsDiffer("ORDERS", 7, 6))) << less.out;
}

TEST_F(CheckVerify, VerifyComparesEachTableOfAManyToManyLoadAndCreatesNone) {
  Load("catalog.ula", 3);  // one product has no title: the target refuses it
  const ProcResult r = Verify("catalog.ula");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(Has(r.out, verifymsg::RowCountsDiffer("PRODUCTS", 5, 4))) << r.out;
  EXPECT_TRUE(Has(r.out, verifymsg::RowsRejected("PRODUCTS", 1, "NOT NULL constraint failed: PRODUCTS.TITLE"))) << r.out;
  // The other rows pair up with the target's and are compared.
  EXPECT_FALSE(Has(r.out, verifymsg::ColumnsNotCompared("PRODUCTS"))) << r.out;
  EXPECT_FALSE(Has(r.out, verifymsg::ColumnDiffers("PRODUCTS", ""))) << r.out;
  // The other items are reported by their session names, with their own counts of rows and
  // columns.
  EXPECT_TRUE(Has(r.out, verifymsg::ItemMatches("order lines", 6, 7))) << r.out;
  EXPECT_TRUE(Has(r.out, verifymsg::ItemMatches("orders_2022", 3, 4))) << r.out;
  EXPECT_TRUE(Has(r.out, verifymsg::SomeDiffer(1, 3))) << r.out;

  // A target table that is gone is named, never made again.
  Db(target).Exec("drop table orders_2022");
  const ProcResult gone = Verify("catalog.ula");
  EXPECT_EQ(gone.status, 1);
  EXPECT_TRUE(Has(gone.out, verifymsg::ItemFailed("orders_2022", verifymsg::TargetTableMissing("orders_2022")) + "\n"))
      << gone.out;
  // The query on sqlite_master confirms that verify did not create orders_2022 again.
  EXPECT_EQ(Db(target).Rows("select count(*) from sqlite_master where name = 'orders_2022'"),
            (std::vector<std::string>{"0"}));
}

TEST_F(CheckVerify, VerifyComparesBinaryValuesByTheirBytes) {
  // With a title on P-104 the catalog load is expected to end with status 0, unlike the run above.
  Db(source).Exec("update products set title = 'Flour bag' where code = 'P-104'");
  Load("catalog.ula", 0);
  const ProcResult same = Verify("catalog.ula");
  EXPECT_EQ(same.status, 0) << same.out;
  EXPECT_TRUE(Has(same.out, verifymsg::ItemMatches("PRODUCTS", 5, 6))) << same.out;
  // Only the last byte changes, FF to FE; the report gives the key, the byte count and both values
  // in hex.
  Db(target).Exec("update PRODUCTS set PICTURE = x'00FF00FE' where CODE = 'P-103'");
  const ProcResult differ = Verify("catalog.ula");
  EXPECT_EQ(differ.status, 1);
  EXPECT_TRUE(Has(differ.out, verifymsg::ColumnValuesDiffer("PRODUCTS", "PICTURE", 1,
                                                             "CODE='P-103': expected BLOB 4 bytes 00FF00FF, "
                                                             "target BLOB 4 bytes 00FF00FE")))
      << differ.out;
}

TEST_F(CheckVerify, VerifyRefusesWhatItCannotCompare) {
  // Verify without a session is refused before anything is read.
  const ProcResult none = Run({"verify"});
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(Has(none.err, verifymsg::kSessionRequired)) << none.err;

  // A session that writes an SQL script has no target table to read.
  const ProcResult script = Verify("orders_script.uld");
  EXPECT_EQ(script.status, 1);
  // Either message is accepted, on either stream, as long as the session that writes a script is
  // refused.
  EXPECT_TRUE(Has(script.out + script.err, verifymsg::kWritesScript) ||
              Has(script.out + script.err, verifymsg::kNoTargetForScript))
      << script.out << script.err;
}

}  // namespace
}  // namespace qm
