// Scenarios against a real Oracle server, run only when QUERNMILL_TEST_ORACLE
// is set to user/password@host:port/service (and an Oracle client library
// can be loaded); otherwise every test here is skipped with that reason.
// They also pin the Oracle facts the program relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/Config.h"
#include "kinds/oracle/OciLoader.h"
#include "kinds/oracle/OracleDBDictionary.h"
#include "kinds/oracle/OracleDBHelper.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/oracle/OracleSelfCheck.h"
#include "access/UniConnection.h"
#include "access/UniQuery.h"

using namespace qm;

namespace {

// The three parts that Target() cuts out of QUERNMILL_TEST_ORACLE. SetUp copies them into the
// connection's Username, Password and Server.
struct LiveTarget {
  std::string user, password, connect;
};

// The user is everything before the first '/', and the connect text is everything after the last
// '@'. The password is what lies between them, so it may itself contain '/' or '@'. Example:
// "u/p@h:1521/svc" gives slash=1 and at=3, so the parts are "u", "p" and "h:1521/svc".
std::optional<LiveTarget> Target() {
  const char* v = std::getenv("QUERNMILL_TEST_ORACLE");
  if (!v || !*v) return std::nullopt;
  std::string s = v;
  size_t slash = s.find('/');
  size_t at = s.rfind('@');
  // The value is rejected if it is unset, empty, lacks either separator, or has its last '@'
  // before its first '/'. For example "a@b/c" gives at=1 and slash=3, so it is refused.
  if (slash == std::string::npos || at == std::string::npos || at < slash) return std::nullopt;
  return LiveTarget{s.substr(0, slash), s.substr(slash + 1, at - slash - 1), s.substr(at + 1)};
}

class OracleLive : public ::testing::Test {
 protected:
  // A missing target skips the test. A failed logon is a fatal failure, so the test body does not
  // run. The client is reset first so each test loads it afresh.
  void SetUp() override {
    auto t = Target();
    if (!t) GTEST_SKIP() << "QUERNMILL_TEST_ORACLE (user/password@host:port/service) is not set";
    oci::ResetOciClientForTesting();
    conn.SetKind(OracleKind());
    conn.Username = t->user;
    conn.Password = t->password;
    conn.Server = t->connect;  // Easy Connect text: handed to the client unchanged
    try {
      conn.Connect();
    } catch (const Exception& e) {
      FAIL() << "cannot log on to the server named by QUERNMILL_TEST_ORACLE: " << e.what();
    }
    // The drop sits in a PL/SQL block that swallows any error, so a first run with no table left
    // over still succeeds.
    conn.ExecSQL(
        "begin execute immediate 'drop table QM_LIVE_T purge'; exception when others then null; end;");
    // NAME has byte length semantics, so multi-byte text overflows it. N(30,10) holds 20 integer
    // digits plus 10 fraction digits, which is exactly the decimal written later.
    conn.ExecSQL(
        "create table QM_LIVE_T (ID number(10) primary key, NAME varchar2(4 byte), N number(30,10))");
  }
  // Drop errors are swallowed so that cleanup cannot hide the test's own result. Nothing runs if
  // SetUp never connected.
  void TearDown() override {
    if (conn.Connected()) {
      try {
        conn.ExecSQL("drop table QM_LIVE_T purge");
      } catch (...) {
      }
      conn.Close();
    }
  }
  // Returns the first column of the first row as text. An empty result gives the marker "<no
  // row>", and an SQL NULL gives "<null>", so these cases are never confused with real values.
  std::string One(const std::string& sql) {
    TUniQuery q(&conn);
    q.SetSQL(sql);
    q.Open();
    return q.Eof() ? std::string("<no row>") : (q.Fields(0).IsNull() ? "<null>" : q.Fields(0).AsString());
  }
  TUniConnection conn;
};

}  // namespace

// Pins the session formats the program relies on: '.' as the decimal sign and ',' as the group
// sign, English month abbreviations, no leading zero before the point, and a UTF-8 round trip.
TEST_F(OracleLive, ConnectionAndSessionSettings) {
  EXPECT_NE(conn.ServerVersion().find("Oracle"), std::string::npos);
  EXPECT_EQ(One("select value from nls_session_parameters where parameter='NLS_NUMERIC_CHARACTERS'"), ".,");
  EXPECT_EQ(One("select to_char(date '2024-03-05','DD-MON-YYYY') from dual"), "05-MAR-2024");
  EXPECT_EQ(One("select 1/4 from dual"), ".25");
  EXPECT_EQ(One("select 'Grüße' from dual"), "Grüße");
}

// An empty schema is passed. The unquoted table name comes back uppercase, NAME shows as
// varchar2(4) without its byte qualifier, and a key column is marked "-1".
TEST_F(OracleLive, MetadataOfACreatedTable) {
  TOracleDBDictionary dict;
  dict.SetConnection(&conn);
  auto info = dict.GetTableInfo("", "QM_LIVE_T");
  EXPECT_EQ(info->FieldNames, (std::vector<std::string>{"ID", "NAME", "N"}));
  EXPECT_EQ(info->FieldTypes.Value("NAME"), "varchar2(4)");
  EXPECT_EQ(info->PrimaryKeys.Value("ID"), "-1");
  auto tables = dict.GetTables(dict.GetCurrentSchema());
  EXPECT_NE(std::find(tables.begin(), tables.end(), "QM_LIVE_T"), tables.end());
}

// One array execution of three rows in which only row 1 is too long. After the commit, rows 0 and
// 2 are stored, which proves that one failed row does not discard the others.
TEST_F(OracleLive, WritesRowsAndReportsRowErrorsAndOracleFacts) {
  TOracleDBHelper h;
  TUniQuery q(&conn);
  q.SetSQL(h.GetUpsertSql("", "QM_LIVE_T", {":ID", ":NAME", ":N"}, {"ID", "NAME", "N"}, "ID"));
  q.Prepare();
  q.SetArraySize(3);
  q.ParamByName("ID").Value(0).SetInteger(1);
  q.ParamByName("NAME").Value(0).SetText("");  // '' is NULL in Oracle
  q.ParamByName("N").Value(0).SetDecimal("12345678901234567890.0123456789");
  q.ParamByName("ID").Value(1).SetInteger(2);
  q.ParamByName("NAME").Value(1).SetText("äää");  // 6 bytes into 4 bytes: ORA-12899
  q.ParamByName("N").Value(1).SetNull();
  q.ParamByName("ID").Value(2).SetInteger(3);
  q.ParamByName("NAME").Value(2).SetText("ok");
  q.ParamByName("N").Value(2).SetNull();
  conn.StartTransaction();
  try {
    q.Execute();
    ADD_FAILURE() << "row 2 must fail";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("ORA-12899"), std::string::npos) << e.what();
  }
  conn.Commit();
  EXPECT_EQ(One("select count(*) from QM_LIVE_T"), "2");
  EXPECT_EQ(One("select nvl(NAME,'<null>') from QM_LIVE_T where ID=1"), "<null>");
  // The full 30-digit value comes back unchanged, so the decimal travelled without losing
  // precision.
  EXPECT_EQ(One("select to_char(N) from QM_LIVE_T where ID=1"), "12345678901234567890.0123456789");
  // Identifier length limit: 30 bytes before 12.2, 128 bytes since.
  std::string longName(129, 'X');
  // 129 characters is one over the 128-byte limit, so this fails on any server version.
  try {
    conn.ExecSQL("create table " + longName + " (A number)");
    ADD_FAILURE() << "a 129-character name must be refused";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("ORA-00972"), std::string::npos) << e.what();
  }
}

// National columns, long text into VARCHAR2 and CLOB columns and a batch
// over the memory cap, against a real server.
TEST_F(OracleLive, NationalFormLongTextAsLobsAndBatchesCutToTheirCap) {
  // QM_LIVE_N is created and dropped here, since TearDown drops only QM_LIVE_T.
  conn.ExecSQL(
      "begin execute immediate 'drop table QM_LIVE_N purge'; exception when others then null; end;");
  conn.ExecSQL(
      "create table QM_LIVE_N (ID number(10) primary key, V varchar2(4000 byte), NV nvarchar2(100), "
      "NC nclob, C clob)");
  const std::string city = "\xC5\x81\xC3\xB3\x64\xC5\xBA\xE2\x82\xAC";  // Łódź€
  TUniQuery q(&conn);
  q.SetSQL("insert into QM_LIVE_N (ID,V,NV,NC,C) values (:ID,:V,:NV,:NC,:C)");
  q.Prepare();
  q.SetArraySize(4);
  q.ParamByName("NV").National = true;
  q.ParamByName("NC").National = true;
  q.ParamByName("C").DataType = TFieldType::ftOraClob;
  // Rows 1 (4001 bytes) and 3 (70000 bytes) exceed V's 4000 bytes and should fail. Rows 0 and 2
  // fit.
  const std::vector<std::string> texts = {"short", std::string(4001, 'v'), std::string(3999, 'w'),
                                          std::string(70000, 'l')};
  for (int r = 0; r < 4; ++r) {
    q.ParamByName("ID").Value(r).SetInteger(r);
    q.ParamByName("V").Value(r).SetText(texts[static_cast<size_t>(r)]);
    q.ParamByName("NV").Value(r).SetText(city);
    q.ParamByName("NC").Value(r).SetText(city + std::string(5000, 'n'));
    // C gets 200000 × (r+1) bytes. Row 2 therefore holds 600000 bytes, which is the length checked
    // below.
    q.ParamByName("C").Value(r).SetText(std::string(size_t(200000) * (r + 1), 'c'));
  }
  conn.StartTransaction();
  try {
    q.Execute();
    ADD_FAILURE() << "rows 1 and 3 are too long for V";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("ORA-12899"), std::string::npos) << e.what();
  }
  conn.Commit();
  // The count of 2 means rows 0 and 2 survived while rows 1 and 3 were rejected.
  EXPECT_EQ(One("select count(*) from QM_LIVE_N"), "2");
  EXPECT_EQ(One("select NV from QM_LIVE_N where ID=0"), city);
  EXPECT_EQ(One("select NC from QM_LIVE_N where ID=2"), city + std::string(5000, 'n'));
  EXPECT_EQ(One("select dbms_lob.getlength(C) from QM_LIVE_N where ID=2"), "600000");
  conn.ExecSQL("drop table QM_LIVE_N purge");
}

// The self-check users run ("quernmill check ... deep=1") passes on a real
// server and leaves nothing behind.
TEST_F(OracleLive, SelfCheckPasses) {
  const TSelfCheckResult r = RunOracleSelfCheck(conn, "");
  for (const auto& s : r.Steps) EXPECT_TRUE(s.Passed) << s.Name << ": " << s.Detail;
  // Drops the first and last character of r.Table to get the name that user_tables is searched
  // for.
  const std::string name = r.Table.substr(1, r.Table.size() - 2);
  EXPECT_EQ(One("select count(*) from user_tables where table_name = '" + name + "'"), "0");
}
