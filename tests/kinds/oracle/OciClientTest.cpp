// The OCI driver against the fake client library (see fakeclient/FakeOci.cpp:
// it encodes our reading of Oracle's documentation, loaded here through the
// real loader by path).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "FakeClient.h"
#include "kinds/oracle/Messages.h"
#include "kinds/oracle/OciConnection.h"
#include "kinds/oracle/OciLoader.h"
#include "support/TestSupport.h"

using namespace qm;
using namespace qm::oci;

namespace {

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

class OciFake : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.Reset();
    lib.Load({fake.Path()});
    baseHandles = fake.LiveHandles();
  }
  TOciConnectParams Params() {
    TOciConnectParams p;
    p.Username = "scott";
    p.Password = "tiger";
    p.ConnectString = "ORCL";
    return p;
  }
  test::FakeClient fake;
  TOciLibrary lib;
  int baseHandles = 0;
};

}  // namespace

// ------------------------------------------------------------------ loader

TEST(OciLoader, MissingFileNamesEverySearchedPathAndTheInstallHint) {
  TOciLibrary lib;
  std::string msg = ErrorOf([&] { lib.Load({"/nonexistent/libclntsh.so", "libclntsh_missing.so.99"}); });
  EXPECT_NE(msg.find(oramsg::kClientNotLoaded), std::string::npos) << msg;
  EXPECT_NE(msg.find("/nonexistent/libclntsh.so: "), std::string::npos) << msg;
  EXPECT_NE(msg.find("libclntsh_missing.so.99: "), std::string::npos) << msg;
  // The loader's own text is kept (it names missing files and dependencies).
  EXPECT_NE(msg.find("No such file"), std::string::npos) << msg;
  EXPECT_NE(msg.find("LD_LIBRARY_PATH"), std::string::npos) << msg;
  EXPECT_NE(msg.find("Instant Client"), std::string::npos) << msg;
}

TEST(OciLoader, MissingSymbolsAreAllNamedInOneMessage) {
  TOciLibrary lib;
  std::string msg = ErrorOf([&] { lib.Load({QM_FAKE_CLIENT_PARTIAL}); });
  EXPECT_NE(msg.find("lacks the functions: "), std::string::npos) << msg;
  EXPECT_NE(msg.find("OCIPing"), std::string::npos) << msg;
  EXPECT_NE(msg.find("OCILobRead2"), std::string::npos) << msg;
  EXPECT_EQ(msg.find("OCIStmtExecute"), std::string::npos) << msg;
}

TEST(OciLoader, ClientVersionBelow11_2IsRefused) {
  test::FakeClient fake;
  struct Case {
    int major, minor;
    bool accepted;
  } cases[] = {{10, 2, false}, {11, 1, false}, {11, 2, true}, {12, 1, true}, {19, 0, true}, {23, 4, true}};
  for (const auto& c : cases) {
    fake.SetClientVersion(c.major, c.minor);
    TOciLibrary lib;
    std::string msg = ErrorOf([&] { lib.Load({fake.Path()}); });
    if (c.accepted) {
      EXPECT_EQ(msg, "<no error>") << c.major << "." << c.minor;
      EXPECT_EQ(lib.MajorVersion(), c.major);
    } else {
      EXPECT_NE(msg.find("version 11.2 or later is needed"), std::string::npos) << msg;
      EXPECT_NE(msg.find(std::to_string(c.major) + "." + std::to_string(c.minor)), std::string::npos) << msg;
    }
  }
  fake.Reset();
}

TEST(OciLoader, SearchOrderConfigThenLibraryNamesThenOracleHome) {
  {
    test::ScopedEnv home("ORACLE_HOME", "/opt/oracle/home");
    auto c = ClientLibraryCandidates("/cfg/libclntsh.so");
    ASSERT_GE(c.size(), 4u);
    EXPECT_EQ(c.front(), "/cfg/libclntsh.so");
    EXPECT_EQ(c[1], "libclntsh.so");
    EXPECT_NE(std::find(c.begin(), c.end(), "libclntsh.so.19.1"), c.end());
    EXPECT_NE(std::find(c.begin(), c.end(), "libclntsh.so.11.1"), c.end());
    EXPECT_EQ(c.back().rfind("/opt/oracle/home/lib/libclntsh.so", 0), 0u) << c.back();
    auto firstHome =
        std::find_if(c.begin(), c.end(), [](auto& s) { return s[0] == '/' && s.find("/opt") == 0; });
    auto lastPlain = std::find(c.begin(), c.end(), "libclntsh.so.11.1");
    EXPECT_LT(lastPlain, firstHome);
  }
  {
    test::ScopedEnv home("ORACLE_HOME", std::nullopt);
    auto c = ClientLibraryCandidates("");
    EXPECT_EQ(c.front(), "libclntsh.so");
    for (auto& s : c) EXPECT_EQ(s.find('/'), std::string::npos) << s;
  }
}

TEST(OciLoader, ProcessWideClientLoadsOnFirstUseAndRetriesAfterFailure) {
  ResetOciClientForTesting();
  test::ScopedEnv home("ORACLE_HOME", std::nullopt);
  test::ScopedEnv ld("LD_LIBRARY_PATH", "/nonexistent");
  // No real client on this machine: the configured path is the fake only in
  // the second call.
  try {
    OciClient("/nonexistent/libclntsh.so");
    ResetOciClientForTesting();
    GTEST_SKIP() << "an Oracle client library is installed on this machine";
  } catch (const Exception&) {
  }
  const TOciLibrary& lib = OciClient(QM_FAKE_CLIENT);
  EXPECT_EQ(lib.Path(), QM_FAKE_CLIENT);
  EXPECT_EQ(&OciClient("/other/ignored"), &lib);  // loaded once
  ResetOciClientForTesting();
}

// ------------------------------------------------------------------ connect

TEST_F(OciFake, ConnectPassesUtf8CharsetUserModeAndSetsSessionFormats) {
  struct Case {
    TOciConnectMode mode;
    const char* modeText;
  } cases[] = {{TOciConnectMode::Normal, "mode=0x40"},
               {TOciConnectMode::SysDba, "mode=0x42"},
               {TOciConnectMode::SysOper, "mode=0x44"}};
  for (const auto& c : cases) {
    fake.Reset();
    {
      TOciConnection conn(lib);
      auto p = Params();
      p.Mode = c.mode;
      p.ConnectString = "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=h)(PORT=1521))(CONNECT_DATA=(SID=XE)))";
      conn.Connect(p);
      EXPECT_TRUE(conn.Connected());
      std::string log = fake.Log();
      EXPECT_NE(log.find("OCIEnvNlsCreate mode=1 charset=873 ncharset=873"), std::string::npos) << log;
      EXPECT_NE(log.find("OCIServerAttach dblink=" + p.ConnectString), std::string::npos) << log;
      EXPECT_NE(log.find(std::string("OCISessionBegin user=scott credt=1 ") + c.modeText), std::string::npos)
          << log;
      EXPECT_EQ(fake.LastPassword(), "tiger");
      EXPECT_NE(log.find("NLS_NUMERIC_CHARACTERS='.,' NLS_DATE_LANGUAGE='AMERICAN'"), std::string::npos)
          << log;
      EXPECT_NE(log.find("NLS_DATE_FORMAT='YYYY-MM-DD HH24:MI:SS'"), std::string::npos) << log;
      EXPECT_NE(conn.ServerVersion().find("Oracle Database"), std::string::npos);
    }
    EXPECT_EQ(fake.LiveHandles(), baseHandles) << "handles leaked";
    EXPECT_EQ(fake.PreparedStatements(), 0);
  }
}

TEST_F(OciFake, FailedLogonReportsOracleTextAndFreesEverything) {
  fake.AddError("@logon", 1017, "ORA-01017: invalid username/password; logon denied");
  {
    TOciConnection conn(lib);
    std::string msg = ErrorOf([&] { conn.Connect(Params()); });
    EXPECT_EQ(msg, "ORA-01017: invalid username/password; logon denied");
    EXPECT_FALSE(conn.Connected());
  }
  EXPECT_EQ(fake.LiveHandles(), baseHandles);
  std::string log = fake.Log();
  EXPECT_NE(log.find("OCIServerDetach"), std::string::npos) << "attached server must be detached";

  fake.Reset();
  fake.AddError("@attach", 12154, "ORA-12154: TNS:could not resolve the connect identifier specified");
  {
    TOciConnection conn(lib);
    EXPECT_NE(ErrorOf([&] { conn.Connect(Params()); }).find("ORA-12154"), std::string::npos);
  }
  EXPECT_EQ(fake.LiveHandles(), baseHandles);
}

// ------------------------------------------------------------------ statements

TEST_F(OciFake, BindsByNameOnceWithByteLengthsIndicatorsAndInt64) {
  TOciConnection conn(lib);
  conn.Connect(Params());
  const std::string sql =
      "MERGE INTO \"T\" USING dual ON (\"ID\"=:ID)\r\nWHEN MATCHED THEN UPDATE SET \"NAME\"=:NAME\r\n"
      "WHEN NOT MATCHED THEN INSERT (\"ID\",\"NAME\")\r\nVALUES (:ID,:NAME)";
  {
    TOciStatement st(conn, sql);
    EXPECT_EQ(st.StatementType(), OCI_STMT_MERGE);
    auto& id = st.AddParam("ID", TOciParamKind::Int64);
    auto& name = st.AddParam(":NAME", TOciParamKind::Text);
    id.SetInt64(0, 9007199254740993LL);  // not representable as a double
    name.SetText(0, "Grüße");            // 5 characters, 7 bytes
    id.SetInt64(1, -1);
    name.SetNull(1);
    id.SetInt64(2, 3);
    name.SetText(2, "a");
    auto errors = st.ExecuteArray(3);
    EXPECT_TRUE(errors.empty());
    std::string log = fake.Log();
    EXPECT_EQ(CountOf(log, "OCIBindByName name=:ID "), 1) << log;
    EXPECT_EQ(CountOf(log, "OCIBindByName name=:NAME "), 1) << log;
    EXPECT_NE(log.find("OCIBindByName name=:ID dty=3 value_sz=8"), std::string::npos) << log;
    EXPECT_NE(log.find("OCIBindByName name=:NAME dty=1 value_sz=7"), std::string::npos) << log;
    EXPECT_NE(log.find("row=0 :ID dty=3 ind=0 len=16 val=9007199254740993"), std::string::npos) << log;
    EXPECT_NE(log.find("row=0 :NAME dty=1 ind=0 len=7 val=Grüße"), std::string::npos) << log;
    EXPECT_NE(log.find("row=1 :NAME dty=1 ind=-1"), std::string::npos) << log;
    EXPECT_NE(log.find("row=2 :NAME dty=1 ind=0 len=1 val=a"), std::string::npos) << log;
    // Outside a transaction the statement commits on success; batch errors on.
    EXPECT_NE(log.find("OCIStmtExecute iters=3 mode=0xa0"), std::string::npos) << log;
    EXPECT_EQ(CountOf(log, "OCIStmtPrepare2"), 2);  // the session statement and this one, once
  }
  EXPECT_EQ(fake.PreparedStatements(), 0) << "statements must be released";
}

TEST_F(OciFake, DecimalsTravelAsExactTextAndLobsAsLengthPrefixedValues) {
  TOciConnection conn(lib);
  conn.Connect(Params());
  TOciStatement st(conn, "insert into T (A,B,C,D) values (:A,:B,:C,:D)");
  auto& a = st.AddParam("A", TOciParamKind::Decimal);
  auto& b = st.AddParam("B", TOciParamKind::TextLob);
  auto& c = st.AddParam("C", TOciParamKind::BytesLob);
  auto& d = st.AddParam("D", TOciParamKind::Text);
  a.SetText(0, "12345678901234567890.123456789");
  std::string big(70000, 'x');
  b.SetText(0, big);
  c.SetText(0, std::string("\0\1\2", 3));
  d.SetText(0, big);  // longer than a VARCHAR2 bind: travels as a temporary CLOB
  conn.StartTransaction();
  EXPECT_TRUE(st.ExecuteArray(1).empty());
  std::string log = fake.Log();
  EXPECT_NE(log.find("val=12345678901234567890.123456789"), std::string::npos);
  EXPECT_NE(log.find("OCIBindByName name=:B dty=94 value_sz=70004"), std::string::npos)
      << log.substr(0, 2000);
  EXPECT_NE(log.find("OCIBindByName name=:C dty=95 value_sz=7"), std::string::npos);
  EXPECT_NE(log.find("OCIBindByName name=:D dty=112 value_sz=8"), std::string::npos) << log.substr(0, 2000);
  EXPECT_EQ(fake.Count("temporary lobs"), 0) << "temporary LOBs are freed after the execution";
  EXPECT_NE(log.find("row=0 :B dty=94 ind=0 len=70000 val=xxxx"), std::string::npos);
  EXPECT_NE(log.find("OCIStmtExecute iters=1 mode=0x80 "), std::string::npos)
      << "inside a transaction: no commit";
  conn.Commit();
  EXPECT_FALSE(conn.InTransaction());
}

TEST_F(OciFake, RowErrorsComeBackPerRowAndOtherRowsAreWritten) {
  for (bool withInfo : {false, true}) {
    SCOPED_TRACE(withInfo ? "OCI_SUCCESS_WITH_INFO" : "OCI_ERROR");
    fake.Reset();
    fake.SetBatchErrorsWithInfo(withInfo);
    TOciConnection conn(lib);
    conn.Connect(Params());
    fake.AddError("insert into T", 1, "ORA-00001: unique constraint (SCOTT.PK_T) violated", 1);
    fake.AddError("insert into T", 12899,
                  "ORA-12899: value too large for column \"SCOTT\".\"T\".\"A\" (actual: 5, maximum: 4)", 3);
    int before = fake.LiveHandles();
    TOciStatement st(conn, "insert into T (A) values (:A)");
    auto& a = st.AddParam("A", TOciParamKind::Text);
    for (int r = 0; r < 5; ++r) a.SetText(r, "v" + std::to_string(r));
    conn.StartTransaction();
    auto errors = st.ExecuteArray(5);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].Row, 1u);
    EXPECT_EQ(errors[0].Code, 1);
    EXPECT_EQ(errors[0].Message, "ORA-00001: unique constraint (SCOTT.PK_T) violated");
    EXPECT_EQ(errors[1].Row, 3u);
    EXPECT_EQ(errors[1].Code, 12899);
    EXPECT_EQ(st.RowCount(), 3u);
    EXPECT_TRUE(conn.Connected()) << "a row error keeps the connection";
    EXPECT_EQ(fake.LiveHandles(), before) << "the row-error handles are freed";
    // The offsets are read through a handle of their own: reading them
    // through the statement's error handle resets its other records.
    EXPECT_EQ(fake.Log().find("DML_ROW_OFFSET through the batch-error handle"), std::string::npos);

    // One row alone is the same path.
    auto one = st.ExecuteArray(2);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].Row, 1u);
  }
}

// What a server refuses, the stand-in refuses too, with the server's
// message: NULL or '' into a NOT NULL column (row by row, the other rows
// written), a key or an index over 6,398 bytes, a MERGE without an update
// list or updating a column of its ON clause.
TEST_F(OciFake, TheStandInRefusesWhatAServerRefuses) {
  TOciConnection conn(lib);
  conn.Connect(Params());
  auto codeOf = [&](const std::string& sql) {
    try {
      TOciStatement st(conn, sql);
      st.Execute();
      return 0;
    } catch (const EOciError& e) {
      return e.Code;
    }
  };
  EXPECT_EQ(codeOf("create table \"NN_T\" (\"ID\" NUMBER(10) NOT NULL, \"NAME\" VARCHAR2(20 CHAR), \"CODE\" "
                   "VARCHAR2(5 CHAR), CONSTRAINT \"NN_T_PK\" PRIMARY KEY (\"CODE\"))"),
            0);
  struct Case {
    const char* sql;
    int code;
  } cases[] = {
      {"create table \"WIDE_T\" (\"A\" VARCHAR2(1000 CHAR), \"B\" VARCHAR2(1000 CHAR), CONSTRAINT \"WIDE_T_PK\" "
       "PRIMARY KEY (\"A\",\"B\"))", 1450},
      {"create table \"WIDE_U\" (\"A\" VARCHAR2(4000), \"B\" VARCHAR2(4000))", 0},
      {"create index \"IX_WIDE_U\" on \"WIDE_U\" (\"A\",\"B\")", 1450},
      {"create index \"IX_WIDE_A\" on \"WIDE_U\" (\"A\")", 0},
      {"MERGE INTO \"NN_T\" USING dual ON (\"ID\"=:ID)\r\nWHEN MATCHED THEN UPDATE SET \r\n"
       "WHEN NOT MATCHED THEN INSERT (\"ID\")\r\nVALUES (:ID)", 927},
      {"MERGE INTO \"NN_T\" USING dual ON (\"ID\"=:ID)\r\nWHEN MATCHED THEN UPDATE SET \"ID\"=:ID\r\n"
       "WHEN NOT MATCHED THEN INSERT (\"ID\")\r\nVALUES (:ID)", 38104},
  };
  for (const auto& c : cases) {
    if (std::string(c.sql).rfind("MERGE", 0) == 0) {
      TOciStatement st(conn, c.sql);
      st.AddParam("ID", TOciParamKind::Text).SetText(0, "1");
      try {
        st.ExecuteArray(1);
        EXPECT_EQ(c.code, 0) << c.sql;
      } catch (const EOciError& e) {
        EXPECT_EQ(e.Code, c.code) << c.sql;
      }
      continue;
    }
    EXPECT_EQ(codeOf(c.sql), c.code) << c.sql;
  }
  // NULL and '' into NOT NULL columns (ID, and CODE of the primary key)
  TOciStatement st(conn, "insert into \"NN_T\" (\"ID\",\"NAME\",\"CODE\") values (:p_ID_0,:p_NAME_0,:p_CODE_0)");
  auto& id = st.AddParam("p_ID_0", TOciParamKind::Text);
  auto& name = st.AddParam("p_NAME_0", TOciParamKind::Text);
  auto& code = st.AddParam("p_CODE_0", TOciParamKind::Text);
  id.SetText(0, "1"), name.SetNull(0), code.SetText(0, "a");
  id.SetNull(1), name.SetText(1, "x"), code.SetText(1, "b");
  id.SetText(2, ""), name.SetText(2, "y"), code.SetText(2, "c");
  id.SetText(3, "4"), name.SetText(3, "z"), code.SetNull(3);
  conn.StartTransaction();
  const auto errors = st.ExecuteArray(4);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].Row, 1u);
  EXPECT_EQ(errors[0].Message, "ORA-01400: cannot insert NULL into (\"SCOTT\".\"NN_T\".\"ID\")");
  EXPECT_EQ(errors[1].Row, 2u);
  EXPECT_EQ(errors[1].Code, 1400);
  EXPECT_EQ(errors[2].Row, 3u);
  EXPECT_EQ(errors[2].Message, "ORA-01400: cannot insert NULL into (\"SCOTT\".\"NN_T\".\"CODE\")");
  EXPECT_EQ(st.RowCount(), 1u);
  conn.Rollback();
}

// A value beyond its column fails its own row with the server's reason: a
// text longer than the column in bytes or, as declared, in characters
// (ORA-12899), a number beyond NUMBER(p,s) once rounded to s places
// (ORA-01438). The limits come from the table's DDL.
TEST_F(OciFake, ValuesBeyondTheirColumnFailTheirRow) {
  TOciConnection conn(lib);
  conn.Connect(Params());
  {
    TOciStatement ddl(conn, "create table \"SZ_T\" (\"B\" VARCHAR2(5), \"C\" VARCHAR2(3 CHAR), \"N\" NUMBER(5,2), "
                            "\"I\" NUMBER(3), \"S\" NUMBER(3,5), \"R\" NUMBER(4,-2), \"D\" DATE, \"U\" NUMBER)");
    ddl.Execute();
  }
  struct Case {
    const char* column;
    const char* value;
    const char* error;  // "" when the row is written
  } cases[] = {
      {"B", "abcde", ""},
      {"B", "abcdef", "ORA-12899: value too large for column \"SCOTT\".\"SZ_T\".\"B\" (actual: 6, maximum: 5)"},
      {"B", "\xC3\xA9\xC3\xA9\xC3\xA9", "ORA-12899: value too large for column \"SCOTT\".\"SZ_T\".\"B\" (actual: 6, maximum: 5)"},
      {"C", "\xC3\xA9\xC3\xA9\xC3\xA9", ""},
      {"C", "abcd", "ORA-12899: value too large for column \"SCOTT\".\"SZ_T\".\"C\" (actual: 4, maximum: 3)"},
      {"N", "999.99", ""},
      {"N", "999.994", ""},  // rounds to 999.99
      {"N", "-999.995", "ORA-01438: value larger than specified precision allowed for this column"},  // 1000.00
      {"N", "1000", "ORA-01438: value larger than specified precision allowed for this column"},
      {"N", "0.001", ""},
      {"I", "999", ""},
      {"I", "999.4", ""},
      {"I", "999.5", "ORA-01438: value larger than specified precision allowed for this column"},
      {"I", "1e3", "ORA-01438: value larger than specified precision allowed for this column"},
      {"S", "0.00999", ""},
      {"S", "0.01", "ORA-01438: value larger than specified precision allowed for this column"},
      {"R", "999949", ""},  // rounds to 999900
      {"R", "999950", "ORA-01438: value larger than specified precision allowed for this column"},
      {"U", "123456789012345678901234567890", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + "=" + c.value);
    TOciStatement st(conn, std::string("insert into \"SZ_T\" (\"") + c.column + "\") values (:p_V_0)");
    st.AddParam("p_V_0", TOciParamKind::Text).SetText(0, c.value);
    const auto errors = st.ExecuteArray(1);
    if (*c.error) {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].Message, c.error);
    } else {
      EXPECT_TRUE(errors.empty()) << errors[0].Message;
    }
  }
  // a conversion around the bind is the server's to check: not refused here
  TOciStatement dated(conn, "insert into \"SZ_T\" (\"D\",\"B\") values (to_date(:p_D_0,'YYYY-MM-DD HH24:MI:SS'),:p_B_0)");
  dated.AddParam("p_D_0", TOciParamKind::Text).SetText(0, "2024-01-31 00:00:00");
  dated.AddParam("p_B_0", TOciParamKind::Text).SetText(0, "abcdefg");
  const auto errors = dated.ExecuteArray(1);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Code, 12899);
}

// The same refusals where an UPDATE or a MERGE sets the value (a MERGE's
// value goes in by either branch, so both are judged), and for RAW columns
// (bytes of binary binds, hex text counted as bytes); NULL set into a NOT
// NULL column by an UPDATE fails its row with the update's own message.
// Binds that only compare (WHERE, ON) are never judged.
TEST_F(OciFake, UpdatedAndMergedValuesBeyondTheirColumnFailTheirRow) {
  TOciConnection conn(lib);
  conn.Connect(Params());
  {
    TOciStatement ddl(conn, "create table \"UM_T\" (\"K\" VARCHAR2(2) NOT NULL, \"B\" VARCHAR2(3), "
                            "\"N\" NUMBER(3,1), \"R\" RAW(4), \"M\" VARCHAR2(3) NOT NULL)");
    ddl.Execute();
  }
  const std::string tooWide = "ORA-12899: value too large for column \"SCOTT\".\"UM_T\".";
  const std::string precision = "ORA-01438: value larger than specified precision allowed for this column";
  const std::string update = "update \"UM_T\" set \"B\"=:B,\"N\"=:N,\"M\"=:M\r\nwhere \"K\"=:K ";
  const std::string merge =
      "MERGE INTO \"UM_T\" USING dual ON (\"K\"=:K)\r\nWHEN MATCHED THEN UPDATE SET \"B\"=:B,\"N\"=:N,\"M\"=:M\r\n"
      "WHEN NOT MATCHED THEN INSERT (\"K\",\"B\",\"N\",\"M\")\r\nVALUES (:K,:B,:N,:M)";
  const std::string mergeKeyOnly =
      "MERGE INTO \"UM_T\" USING dual ON (\"K\"=:K)\r\nWHEN NOT MATCHED THEN INSERT (\"K\",\"M\")\r\nVALUES (:K,:M)";
  struct Case {
    const std::string* sql;
    const char* k;
    const char* b;
    const char* n;
    const char* m;  // nullptr: NULL
    std::string error;  // "" when the row is written
  } cases[] = {
      {&update, "toolong-but-a-key", "abc", "99.9", "x", ""},  // WHERE only compares
      {&update, "k", "abcd", "1", "x", tooWide + "\"B\" (actual: 4, maximum: 3)"},
      {&update, "k", "a", "99.96", "x", precision},
      {&update, "k", "a", "1", nullptr, "ORA-01407: cannot update (\"SCOTT\".\"UM_T\".\"M\") to NULL"},
      {&update, "k", "a", "1", "", "ORA-01407: cannot update (\"SCOTT\".\"UM_T\".\"M\") to NULL"},
      {&merge, "k", "abc", "-99.9", "x", ""},
      {&merge, "k", "\xC3\xA9\xC3\xA9", "1", "x", tooWide + "\"B\" (actual: 4, maximum: 3)"},
      {&merge, "k", "a", "100", "x", precision},
      {&merge, "kkk", "a", "1", "x", tooWide + "\"K\" (actual: 3, maximum: 2)"},  // the insert branch
      {&mergeKeyOnly, "k", nullptr, nullptr, "wxyz", tooWide + "\"M\" (actual: 4, maximum: 3)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.sql + " K=" + c.k);
    TOciStatement st(conn, *c.sql);
    st.AddParam("K", TOciParamKind::Text).SetText(0, c.k);
    if (c.sql != &mergeKeyOnly) {
      st.AddParam("B", TOciParamKind::Text).SetText(0, c.b);
      st.AddParam("N", TOciParamKind::Decimal).SetText(0, c.n);
    }
    TOciParam& m = st.AddParam("M", TOciParamKind::Text);
    if (c.m)
      m.SetText(0, c.m);
    else
      m.SetNull(0);
    const auto errors = st.ExecuteArray(1);
    if (!c.error.empty()) {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].Message, c.error);
    } else {
      EXPECT_TRUE(errors.empty()) << errors[0].Message;
    }
  }
  // RAW(4): four bytes fit, five do not, as bytes or as hex text; one row
  // of an array fails alone
  TOciStatement raw(conn, "insert into \"UM_T\" (\"K\",\"M\",\"R\") values (:K,:M,:R)");
  TOciParam& k = raw.AddParam("K", TOciParamKind::Text);
  TOciParam& m = raw.AddParam("M", TOciParamKind::Text);
  TOciParam& r = raw.AddParam("R", TOciParamKind::Bytes);
  const char* values[] = {"\x01\x02\x03\x04", "\x01\x02\x03\x04\x05", ""};
  for (size_t i = 0; i < 3; ++i) {
    k.SetText(i, "k");
    m.SetText(i, "m");
    r.SetText(i, values[i]);
  }
  auto errors = raw.ExecuteArray(3);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Row, 1u);
  EXPECT_EQ(errors[0].Message, tooWide + "\"R\" (actual: 5, maximum: 4)");
  TOciStatement hex(conn, "update \"UM_T\" set \"R\"=:R\r\nwhere \"K\"=:K ");
  hex.AddParam("R", TOciParamKind::Text).SetText(0, "0102030405");
  hex.AddParam("K", TOciParamKind::Text).SetText(0, "k");
  errors = hex.ExecuteArray(1);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Message, tooWide + "\"R\" (actual: 5, maximum: 4)");
}

TEST_F(OciFake, LostConnectionIsReportedAsSuchNotAsARowError) {
  // Every error after which the session is gone: a killed session (28), an
  // idle timeout (2396), a lost network or instance, ...
  // The list of ODPI-C's dpiError__setFromOCI, written out here on its own.
  for (int code : {22,   28,   31,   45,    378,   602,   603,   609,   1012,  1041,  1043,  1089,  1092,
                   2396, 3113, 3114, 3122,  3135,  12153, 12537, 12547, 12570, 12583, 27146, 28511, 56600}) {
    SCOPED_TRACE(code);
    fake.Reset();
    TOciConnection conn(lib);
    conn.Connect(Params());
    char buf[16];
    std::snprintf(buf, sizeof buf, "ORA-%05d", code);
    std::string text = std::string(buf) + ": the session is gone";
    fake.AddError("insert into T", code, text);
    TOciStatement st(conn, "insert into T (A) values (:A)");
    st.AddParam("A", TOciParamKind::Text).SetText(0, "x");
    try {
      st.ExecuteArray(1);
      ADD_FAILURE() << "no error for " << code;
    } catch (const EOciError& e) {
      EXPECT_TRUE(e.ConnectionLost) << code;
      EXPECT_EQ(e.Code, code);
      EXPECT_EQ(std::string(e.what()), oramsg::kConnectionLost + text);
    }
    EXPECT_FALSE(conn.Connected());
  }
  // An ordinary statement error is not a lost connection.
  fake.Reset();
  TOciConnection conn(lib);
  conn.Connect(Params());
  fake.AddError("insert into NOPE", 942, "ORA-00942: table or view does not exist");
  TOciStatement st(conn, "insert into NOPE (A) values (1)");
  try {
    st.ExecuteArray(1);
    ADD_FAILURE();
  } catch (const EOciError& e) {
    EXPECT_FALSE(e.ConnectionLost);
    EXPECT_EQ(std::string(e.what()), "ORA-00942: table or view does not exist");
  }
  EXPECT_TRUE(conn.Connected());
}

// QM_FAKE_OCI_DELAY_MS holds every call that would reach a server (a slow
// network for whole-program runs): counted per call, never for a fetch the
// prefetched rows answer, and not at all without the variable.
TEST_F(OciFake, ADelayFromTheEnvironmentHoldsEveryCallThatReachesTheServer) {
  fake.AddQuery("from DEPT", "ID:NUMBER\n1\n2\n");
  ::setenv("QM_FAKE_OCI_DELAY_MS", "1", 1);
  struct Unset {
    ~Unset() { ::unsetenv("QM_FAKE_OCI_DELAY_MS"); }
  } unset;
  EXPECT_EQ(fake.Count("delayed calls"), 0);
  TOciConnection conn(lib);
  conn.Connect(Params());
  const long afterLogon = fake.Count("delayed calls");
  EXPECT_GE(afterLogon, 2) << "attach and session begin";
  auto delayedBy = [&](const std::function<void()>& step) {
    const long before = fake.Count("delayed calls");
    step();
    return fake.Count("delayed calls") - before;
  };
  EXPECT_EQ(delayedBy([&] {
              TOciStatement st(conn, "insert into T (A) values (:A)");
              st.AddParam("A", TOciParamKind::Text).SetText(0, "x");
              st.ExecuteArray(1);
            }),
            1);
  EXPECT_EQ(delayedBy([&] { conn.Commit(); }), 1);
  EXPECT_EQ(delayedBy([&] { conn.Ping(); }), 1);
  EXPECT_EQ(delayedBy([&] {
              TOciStatement q(conn, "select ID from DEPT");
              q.Execute();
              while (q.Fetch()) {
              }
            }),
            1)
      << "the rows came with the execution";
  EXPECT_EQ(fake.Count("delayed ms"), fake.Count("delayed calls"));
  ::unsetenv("QM_FAKE_OCI_DELAY_MS");
  EXPECT_EQ(delayedBy([&] { conn.Commit(); }), 0);
}

TEST_F(OciFake, QueriesReadEveryColumnAsTextWithPrefetch) {
  fake.AddQuery("from EMP",
                "ID:NUMBER|NAME:VARCHAR2|HIRED:DATE|NOTE:CLOB\n"
                "1|Ann|2024-01-02 03:04:05|long text ü\n"
                "2.5|\\N|\\N|\\N\n");
  {
    TOciConnection conn(lib);
    conn.Connect(Params());
    TOciStatement st(conn, "select * from EMP where ID > :X");
    st.AddParam("X", TOciParamKind::Int64).SetInt64(0, 0);
    st.Execute();
    ASSERT_EQ(st.Columns().size(), 4u);
    EXPECT_EQ(st.Columns()[0].Name, "ID");
    EXPECT_EQ(st.Columns()[3].DataType, 112);
    ASSERT_TRUE(st.Fetch());
    EXPECT_EQ(st.Text(0), "1");
    EXPECT_EQ(st.Text(1), "Ann");
    EXPECT_EQ(st.Text(2), "2024-01-02 03:04:05");
    EXPECT_EQ(st.Text(3), "long text ü");
    ASSERT_TRUE(st.Fetch());
    EXPECT_EQ(st.Text(0), "2.5");
    EXPECT_TRUE(st.IsNull(1));
    EXPECT_TRUE(st.IsNull(3));
    EXPECT_FALSE(st.Fetch());
    std::string log = fake.Log();
    EXPECT_NE(log.find("OCIAttrSet stmt attr=11 value=500"), std::string::npos) << "prefetch";
    EXPECT_NE(log.find("OCIStmtExecute iters=0 mode=0x0 sql=select"), std::string::npos);
  }
  EXPECT_EQ(fake.LiveHandles(), baseHandles) << "describe and LOB descriptors freed";
  EXPECT_EQ(fake.PreparedStatements(), 0);
}

TEST_F(OciFake, DisconnectRollsBackAnOpenTransaction) {
  TOciConnection conn(lib);
  conn.Connect(Params());
  conn.StartTransaction();
  fake.Reset();
  conn.Disconnect();
  std::string log = fake.Log();
  size_t rb = log.find("OCITransRollback");
  size_t end = log.find("OCISessionEnd");
  ASSERT_NE(rb, std::string::npos);
  EXPECT_LT(rb, end);
  EXPECT_EQ(fake.LiveHandles(), baseHandles);
}

TEST_F(OciFake, AValueLongerThanItsBufferIsRefusedNotCut) {
  fake.AddQuery("from LONGS", "TXT:LONG\nshort\n" + std::string(70000, 'y') + "\n");
  TOciConnection conn(lib);
  conn.Connect(Params());
  TOciStatement st(conn, "select TXT from LONGS");
  st.Execute();
  ASSERT_TRUE(st.Fetch());
  EXPECT_EQ(st.Text(0), "short");
  try {
    st.Fetch();
    ADD_FAILURE() << "a cut value must not pass";
  } catch (const EOciError& e) {
    EXPECT_EQ(e.Code, 1406);
    EXPECT_NE(std::string(e.what()).find("TXT"), std::string::npos);
  }
}

// ------------------------------------------------------------ bind rules

TEST_F(OciFake, NationalColumnsAreBoundAndReadInTheNationalForm) {
  TOciConnection conn(lib);
  conn.Connect(Params());
  fake.SetNationalBind(":N");
  fake.SetNationalBind(":L");
  const std::string city = "\xC5\x81\xC3\xB3\x64\xC5\xBA";  // Łódź
  const std::string longText = city + std::string(4100, 'x');
  {
    TOciStatement st(conn, "insert into T (N,L,P) values (:N,:L,:P)");
    auto& n = st.AddParam("N", TOciParamKind::Text);
    auto& l = st.AddParam("L", TOciParamKind::Text);
    auto& plain = st.AddParam("P", TOciParamKind::Text);
    n.National = true;
    l.National = true;  // an NCLOB: the long value is a temporary NCLOB
    n.SetText(0, city);
    l.SetText(0, longText);
    plain.SetText(0, "p");
    EXPECT_TRUE(st.ExecuteArray(1).empty());
    // The form follows the column at every execution.
    n.National = false;
    n.SetText(0, city);
    l.SetText(0, "short");
    EXPECT_TRUE(st.ExecuteArray(1).empty());
  }
  std::string log = fake.Log();
  EXPECT_NE(log.find("OCIAttrSet bind name=:N form=2"), std::string::npos) << log;
  EXPECT_NE(log.find("OCILobCreateTemporary form=2 lobtype=2"), std::string::npos) << log;
  EXPECT_EQ(log.find("OCIAttrSet bind name=:P"), std::string::npos) << "other binds keep the implicit form";
  // Text in the national form arrives whole; in the implicit form the
  // server passes it through the database character set.
  EXPECT_EQ(fake.TableRows(), city + "|" + longText + "|p\n??d?|short|p\n");
  EXPECT_EQ(fake.Count("temporary lobs"), 0);

  // An NCLOB is read in the national form (else ORA-24806).
  fake.AddQuery("from NOTES", "ID:NUMBER|NOTE:NCLOB|PLAIN:CLOB\n1|" + city + "|plain text\n");
  TOciStatement q(conn, "select ID, NOTE, PLAIN from NOTES");
  q.Execute();
  ASSERT_TRUE(q.Fetch());
  EXPECT_EQ(q.Text(1), city);
  EXPECT_EQ(q.Text(2), "plain text");
}

TEST_F(OciFake, TextOverAVarchar2BindTravelsAsATemporaryLobAndFailsOnlyItsOwnRow) {
  TOciConnection conn(lib);
  conn.Connect(Params());
  fake.SetColumnBytes(":A", 4000);  // VARCHAR2(4000)
  TOciStatement st(conn, "insert into T (ID,A) values (:ID,:A)");
  auto& id = st.AddParam("ID", TOciParamKind::Int64);
  auto& a = st.AddParam("A", TOciParamKind::Text);
  const std::string fits(3000, 'y');
  const std::string tooLong(2001, 'e');  // 2,001 characters ...
  std::string wide;
  for (int i = 0; i < 2001; ++i) wide += "\xC3\xA9";  // ... and 4,002 bytes
  struct Row {
    std::string value;
    bool fails;
  };
  const std::vector<Row> rows = {{"a", false}, {wide, true}, {fits, false}, {std::string(65535, 'z'), true},
                                 {"", false},  {tooLong, false}};
  for (size_t r = 0; r < rows.size(); ++r) {
    id.SetInt64(r, static_cast<int64_t>(r));
    if (rows[r].value.empty())
      a.SetNull(r);
    else
      a.SetText(r, rows[r].value);
  }
  auto errors = st.ExecuteArray(static_cast<ub4>(rows.size()));
  std::string log = fake.Log();
  EXPECT_EQ(log.find("ORA-01461"), std::string::npos);
  EXPECT_NE(log.find("OCIBindByName name=:A dty=112 value_sz=8"), std::string::npos) << log.substr(0, 3000);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].Row, 1u);
  EXPECT_EQ(errors[0].Code, 12899);
  EXPECT_NE(errors[0].Message.find("(actual: 4002, maximum: 4000)"), std::string::npos) << errors[0].Message;
  EXPECT_EQ(errors[1].Row, 3u);
  EXPECT_EQ(st.RowCount(), 4u);
  const std::string table = fake.TableRows();
  EXPECT_NE(table.find("0|a\n"), std::string::npos);
  EXPECT_NE(table.find("2|" + fits + "\n"), std::string::npos);
  EXPECT_NE(table.find("4|<null>\n"), std::string::npos);
  EXPECT_NE(table.find("5|" + tooLong + "\n"), std::string::npos);
  EXPECT_EQ(fake.Count("temporary lobs created"), 2) << "one per value over 4,000 bytes";
  EXPECT_EQ(fake.Count("temporary lobs"), 0) << "and every one freed";
  // The long values run apart from the short ones, which stay VARCHAR2 binds.
  EXPECT_NE(log.find("OCIBindByName name=:A dty=1 value_sz=3000"), std::string::npos);
  EXPECT_EQ(fake.CommitLog(), "0|4|") << "committed together, as one execution";
  EXPECT_EQ(log.find("temporary LOB never freed"), std::string::npos);

  // Short texts stay VARCHAR2 binds.
  for (size_t r = 0; r < 2; ++r) a.SetText(r, "short");
  EXPECT_TRUE(st.ExecuteArray(2).empty());
  EXPECT_NE(fake.Log().find("OCIBindByName name=:A dty=1 value_sz=5"), std::string::npos);
}

TEST_F(OciFake, ABatchIsCutToItsMemoryCapWithTheSameOutcomeForEveryRow) {
  for (bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction ? "in a transaction" : "committing");
    fake.Reset();
    TOciConnection conn(lib);
    conn.Connect(Params());
    fake.AddValueError("s7", 1, "ORA-00001: unique constraint (QM.T_PK) violated");
    TOciStatement st(conn, "insert into T (ID,C) values (:ID,:C)");
    st.MaxBindBytes = 32 * 1024;
    auto& id = st.AddParam("ID", TOciParamKind::Int64);
    auto& c = st.AddParam("C", TOciParamKind::TextLob);
    // One large value among small ones: padded to it, the whole batch
    // would take 20 x 50 KB. Larger than the cap, it runs alone, as a
    // temporary LOB.
    const ub4 n = 20;
    for (ub4 r = 0; r < n; ++r) {
      id.SetInt64(r, r);
      c.SetText(r, r == 5 ? std::string(50000, 'L') : "s" + std::to_string(r));
    }
    if (inTransaction) conn.StartTransaction();
    auto errors = st.ExecuteArray(n);
    EXPECT_LE(fake.LargestBindBuffer(), 32 * 1024);
    EXPECT_EQ(fake.Count("temporary lobs created"), 1);
    EXPECT_EQ(fake.Count("temporary lobs"), 0);
    EXPECT_GT(fake.Count("execute"), 2);  // the session statement and several parts
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Row, 7u) << "rows are numbered in the whole array";
    EXPECT_EQ(st.RowCount(), n - 1);
    if (inTransaction) {
      EXPECT_EQ(fake.TableRows(), "") << "nothing is committed inside the caller's transaction";
      conn.Commit();
    }
    const std::string table = fake.TableRows();
    EXPECT_EQ(CountOf(table, "\n"), int(n - 1));
    EXPECT_NE(table.find("5|" + std::string(50000, 'L') + "\n"), std::string::npos);
    EXPECT_EQ(table.find("\n7|"), std::string::npos);
    // The session statement at logon, then the parts together.
    EXPECT_EQ(fake.CommitLog(), "0|19|") << "the parts are committed together";
  }
  // A statement error in a later part undoes the earlier parts.
  fake.Reset();
  TOciConnection conn(lib);
  conn.Connect(Params());
  fake.RefuseArrays(3137, "ORA-03137: malformed TTC packet from client rejected");
  TOciStatement st(conn, "insert into T (ID,C) values (:ID,:C)");
  st.MaxBindBytes = 2048;
  auto& id = st.AddParam("ID", TOciParamKind::Int64);
  auto& c = st.AddParam("C", TOciParamKind::TextLob);
  const char* values[] = {"b", "c", "d"};
  id.SetInt64(0, 0);
  c.SetText(0, std::string(1500, 'a'));  // alone in the first part
  for (ub4 r = 1; r < 4; ++r) {
    id.SetInt64(r, r);
    c.SetText(r, values[r - 1]);
  }
  EXPECT_THROW(st.ExecuteArray(4), EOciError);
  EXPECT_EQ(fake.TableRows(), "");
  EXPECT_GE(fake.Count("rollback"), 1);
}
