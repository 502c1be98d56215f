// The Oracle kind's pure parts: logon options, server texts and connect
// descriptors, the dialect helper's SQL texts, tnsnames.ora aliases and
// script splitting.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/IniFile.h"
#include "platform/TextUtil.h"
#include "kinds/oracle/Messages.h"
#include "kinds/oracle/OracleClient.h"
#include "kinds/oracle/OracleDBDictionary.h"
#include "kinds/oracle/OracleDBHelper.h"
#include "kinds/oracle/OracleDBLogonOption.h"
#include "kinds/oracle/OracleUniProvider.h"
#include "support/OracleGrammar.h"
#include "support/TestSupport.h"
#include "db/ResultEditor.h"
#include "access/UniConnection.h"

using namespace qm;

// ------------------------------------------------------------------ logon option

TEST(OracleLogonOption, ApplyToConnectionServerTextDirectModeAndOptions) {
  struct Case {
    const char* protocol;
    const char* server;
    const char* port;
    const char* database;
    const char* mode;
    const char* unicode;
    const char* expServer;
    bool direct;
    const char* connectMode;
    const char* charLength;
  } cases[] = {
      {"TCP/IP Connect", "10.0.0.5", "1521", "XE", "", "True", "10.0.0.5:1521:XE", true, "cmNormal", "0"},
      {"OCI Connect", "ignored", "1521", "ORCL", "SYSDBA", "False", "ORCL", false, "cmSysDBA", "1"},
      {"OCI Connect", "", "", "PROD.EXAMPLE.COM", "SysOper", "0", "PROD.EXAMPLE.COM", false, "cmSysOper",
       "1"},
      // A whole server text from parameters is used unchanged.
      {"", "", "", "dbhost:1521:ORCL", "normal", "true", "dbhost:1521:ORCL", true, "cmNormal", "0"},
      // From parameters without protocol or server: a TNS alias, as
      // "oracle_database=ALIAS" means (never a SID on an empty host).
      {"", "", "", "ORCL", "", "False", "ORCL", false, "cmNormal", "1"},
      // "OCI Connect" with a one-colon database (an Easy Connect host:port... is kept as alias text).
      {"OCI Connect", "", "", "host:1521/svc", "", "False", "host:1521/svc", false, "cmNormal", "1"},
  };
  // A fresh option and connection per case, so no option set by one case can leak into the next.
  for (const auto& c : cases) {
    TOracleDBLogonOption o;
    o.Username = "scott";
    o.Password = "tiger";
    o.Protocol = c.protocol;
    o.Server = c.server;
    o.Port = c.port;
    o.Database = c.database;
    o.Mode = c.mode;
    o.UseUnicode = c.unicode;
    TUniConnection conn;
    o.ApplyToConnection(conn);
    SCOPED_TRACE(c.database);
    EXPECT_EQ(conn.Username, "scott");
    EXPECT_EQ(conn.Password, "tiger");
    EXPECT_EQ(conn.Server, c.expServer);
    // Direct is "True" only where the result is a host:port:SID text; for an alias it stays empty,
    // not "False".
    EXPECT_EQ(conn.SpecificOptions.Value("Direct"), c.direct ? "True" : "");
    EXPECT_EQ(conn.SpecificOptions.Value("ConnectMode"), c.connectMode);
    // In every case shown, CharLength is "0" exactly where Direct is set and "1" where the alias
    // path is taken.
    EXPECT_EQ(conn.SpecificOptions.Value("CharLength"), c.charLength);
    // UseUnicode is copied verbatim: "0" stays "0" and "true" keeps its case.
    EXPECT_EQ(conn.SpecificOptions.Value("UseUnicode"), c.unicode);
  }
}

// ReadFromConnection splits conn.Server on colons. A text without a colon ("ORCL") is an OCI
// alias. Fields past the third ("extra") are dropped. "h:" gives host h with empty port and
// database. ConnectMode maps back to a lower-case mode, and an empty ConnectMode reads as
// "normal".
TEST(OracleLogonOption, ReadFromConnectionSplitsTheServerText) {
  struct Case {
    const char* server;
    const char* protocol;
    const char* host;
    const char* port;
    const char* database;
    const char* connectMode;
    const char* mode;
  } cases[] = {
      {"ORCL", "OCI Connect", "", "", "ORCL", "cmSysDBA", "sysdba"},
      {"10.0.0.5:1521:XE", "TCP/IP Connect", "10.0.0.5", "1521", "XE", "cmSysOper", "sysoper"},
      {"h:1:S:extra", "TCP/IP Connect", "h", "1", "S", "", "normal"},
      {"h:", "TCP/IP Connect", "h", "", "", "cmNormal", "normal"},
  };
  for (const auto& c : cases) {
    TUniConnection conn;
    conn.Server = c.server;
    conn.Username = "u";
    conn.Password = "p";
    conn.SpecificOptions.SetValue("ConnectMode", c.connectMode);
    conn.SpecificOptions.SetValue("UseUnicode", "True");
    TOracleDBLogonOption o;
    o.ReadFromConnection(conn);
    SCOPED_TRACE(c.server);
    EXPECT_EQ(o.Protocol, c.protocol);
    EXPECT_EQ(o.Server, c.host);
    EXPECT_EQ(o.Port, c.port);
    EXPECT_EQ(o.Database, c.database);
    EXPECT_EQ(o.Mode, c.mode);
    EXPECT_EQ(o.Username, "u");
    EXPECT_EQ(o.UseUnicode, "True");
  }
}

// Validate checks username, password and database in that order and stops at the first empty one,
// so each filled field exposes the next message.
TEST(OracleLogonOption, ValidateInOrder) {
  TOracleDBLogonOption o;
  EXPECT_FALSE(o.Validate());
  EXPECT_EQ(o.ErrorText, oramsg::kEnterUsername);
  o.Username = "u";
  EXPECT_FALSE(o.Validate());
  EXPECT_EQ(o.ErrorText, oramsg::kEnterPassword);
  o.Password = "p";
  EXPECT_FALSE(o.Validate());
  EXPECT_EQ(o.ErrorText, "Please enter Database.");
  o.Database = "ORCL";
  EXPECT_TRUE(o.Validate());
}

// Prefixed "oracle_" keys win over generic ones, and values are trimmed (" scott " becomes
// "scott"). A prefixed mode is lower-cased while a generic unicode value is kept as given.
// Protocol and Server, which no parameter names, keep the values set before loading.
TEST(OracleLogonOption, ParamsPreferPrefixedKeysAndGetParamTextWritesTheServerText) {
  TOracleDBLogonOption o;
  o.Protocol = "TCP/IP Connect";
  o.Server = "keep";
  o.LoadFromParams(ParamsFromArgs({"username=generic", "oracle_username= scott ", "password=pw",
                                   "database=ORCL", "oracle_mode=SYSDBA", "unicode=TRUE"}));
  EXPECT_EQ(o.Username, "scott");
  EXPECT_EQ(o.Password, "pw");
  EXPECT_EQ(o.Database, "ORCL");
  EXPECT_EQ(o.Mode, "sysdba");      // prefixed: lower-cased
  EXPECT_EQ(o.UseUnicode, "TRUE");  // generic: unchanged
  EXPECT_EQ(o.Protocol, "TCP/IP Connect");
  EXPECT_EQ(o.Server, "keep");

  // oracle_database=ALIAS reaches the TNS alias, not a SID on an empty host.
  TOracleDBLogonOption alias;
  // Only a database is given, so the server text is the bare alias, and OracleConnectString passes
  // an alias through unchanged.
  alias.LoadFromParams(ParamsFromArgs({"oracle_username=scott", "oracle_database=SALESDB"}));
  EXPECT_EQ(alias.GetServerText(), "SALESDB");
  EXPECT_EQ(OracleConnectString(alias.GetServerText()), "SALESDB");

  // A generic mode keeps its case, and UseUnicode falls back to "False" when no parameter names
  // it.
  TOracleDBLogonOption empty;
  empty.LoadFromParams(ParamsFromArgs({"mode=SysOper"}));
  EXPECT_EQ(empty.Mode, "SysOper");
  EXPECT_EQ(empty.UseUnicode, "False");

  TOracleDBLogonOption t;
  t.Username = "scott";
  t.Password = "tiger";
  t.Protocol = "TCP/IP Connect";
  t.Server = "10.0.0.5";
  t.Port = "1521";
  t.Database = "XE";
  t.Mode = "normal";
  t.UseUnicode = "True";
  EXPECT_EQ(t.GetParamText(),
            " oracle_username=\"scott\" oracle_password=\"tiger\" oracle_database=\"10.0.0.5:1521:XE\""
            " oracle_mode=\"normal\" oracle_unicode=\"True\"");

  // A database text that is already a whole server text (host:port:SID, as
  // a logon from arguments keeps it) is written as it is, as the logon
  // itself uses it, never wrapped in another server and port.
  TOracleDBLogonOption whole;
  // No Server is set and the database already holds two colons; the port 1521 must not be added a
  // second time.
  whole.Protocol = "TCP/IP Connect";
  whole.Port = "1521";
  whole.Database = "dbhost:1521:ORCL";
  EXPECT_EQ(whole.GetServerText(), "dbhost:1521:ORCL");
  EXPECT_NE(whole.GetParamText().find(" oracle_database=\"dbhost:1521:ORCL\""), std::string::npos)
      << whole.GetParamText();
}

// The password holds an apostrophe, so the INI round trip is tested with a character that needs
// quoting.
TEST(OracleLogonOption, IniRoundTripAndPortDefault) {
  test::ScopedHome home;
  test::TempDir dir;
  std::string file = dir.File("s.uld");
  TOracleDBLogonOption o;
  o.Username = "scott";
  o.Password = "ti'ger";
  o.Protocol = "TCP/IP Connect";
  o.Server = "h";
  o.Port = "1600";
  o.Database = "XE";
  o.Mode = "SYSDBA";
  o.SaveToIni(file, "TargetDB");
  TOracleDBLogonOption r;
  r.LoadFromIni(file, "TargetDB");
  EXPECT_EQ(r.Username, "scott");
  EXPECT_EQ(r.Password, "ti'ger");
  EXPECT_EQ(r.Protocol, "TCP/IP Connect");
  EXPECT_EQ(r.Port, "1600");
  EXPECT_EQ(r.Database, "XE");
  EXPECT_EQ(r.Mode, "SYSDBA");
  TMyIniFile ini(file);
  EXPECT_EQ(ini.ReadString("TargetDB", "DBType", ""), "Oracle");
  // Only the stored text is checked to differ from the clear password; the round trip above shows
  // it still reads back intact.
  EXPECT_NE(ini.ReadString("TargetDB", "Password", ""), "ti'ger") << "stored scrambled";

  // Reading a file that does not exist leaves the defaults in place, including port 1521.
  TOracleDBLogonOption d;
  d.LoadFromIni(dir.File("missing.uld"), "TargetDB");
  EXPECT_EQ(d.Port, "1521");
}

TEST(OracleLogonOption, RegistryRoundTripUnderTheOracleList) {
  test::ScopedHome home;
  TOracleDBLogonOption o;
  EXPECT_EQ(o.GetListKey(), "Software\\Brelvane\\OracleList");
  o.Username = "scott";
  o.Protocol = "OCI Connect";
  o.Database = "ORCL";
  o.Mode = "Normal";
  o.SaveToRegistry("scott@ORCL");
  TOracleDBLogonOption r;
  r.LoadFromRegistry("scott@ORCL");
  EXPECT_EQ(r.Username, "scott");
  EXPECT_EQ(r.Protocol, "OCI Connect");
  EXPECT_EQ(r.Database, "ORCL");
  EXPECT_EQ(r.Mode, "Normal");
}

// ------------------------------------------------------------------ connect strings

TEST(OracleConnectString, DescriptorsAndAliases) {
  // Each case maps a server text to its connect string. host:port:SID becomes a TCP DESCRIPTION.
  // An empty port defaults to 1521 ("dbhost::ORCL"), and a fourth field is dropped. An empty host
  // ("::ORCL") falls back to the SID alone. Text without two colons, including Easy Connect's
  // host:port/service, passes unchanged.
  struct Case {
    const char* server;
    const char* expected;
  } cases[] = {
      {"10.0.0.5:1521:XE",
       "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=10.0.0.5)(PORT=1521))(CONNECT_DATA=(SID=XE)))"},
      {"dbhost::ORCL",
       "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=dbhost)(PORT=1521))(CONNECT_DATA=(SID=ORCL)))"},
      {"h:1600:S:ignored", "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=h)(PORT=1600))(CONNECT_DATA=(SID=S)))"},
      {"::ORCL", "ORCL"},
      {"ORCL", "ORCL"},
      {"PROD.EXAMPLE.COM", "PROD.EXAMPLE.COM"},
      {"host:1521/service", "host:1521/service"},
  };
  for (const auto& c : cases) EXPECT_EQ(OracleConnectString(c.server), c.expected) << c.server;
  // Texts holding parentheses, a non-digit port or a space throw instead of being placed inside
  // the descriptor.
  for (const char* bad : {"h)(HOST=evil:1521:XE", "h:15x:XE", "h:1521:X)(SERVICE_NAME=Y", "h h:1521:XE"})
    EXPECT_THROW(OracleConnectString(bad), Exception) << bad;
  // Only the exact text "OCI Connect" yields the bare database; an empty or differently cased
  // protocol builds host:port:database.
  EXPECT_EQ(OracleServerText("OCI Connect", "h", "1", "ORCL"), "ORCL");
  EXPECT_EQ(OracleServerText("", "h", "1", "ORCL"), "h:1:ORCL");
  EXPECT_EQ(OracleServerText("oci connect", "h", "1", "ORCL"), "h:1:ORCL") << "exact comparison";
}

// ------------------------------------------------------------------ helper

TEST(OracleHelper, SchemaNamesFoldAsOracleReadsThem) {
  // A name that could be an unquoted identifier (letters, digits, _, $, #) is trimmed and
  // upper-cased. A quoted name loses its quotes and keeps its case. Text with an apostrophe or a
  // leading digit is returned as given, and empty stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"scott", "SCOTT"}, {" Sales_2$# ", "SALES_2$#"}, {"\"Mixed\"", "Mixed"}, {"o'brien", "o'brien"},
      {"1abc", "1abc"}, {"", ""}};
  for (const auto& [name, folded] : cases) EXPECT_EQ(FoldOracleName(name), folded) << name;
}

// The statements that hold a table's triggers during a load and let them
// fire again, a name with a quote and a schema among them.
TEST(OracleHelper, TriggerStatementsAreOracleSql) {
  // The trigger-list query inlines its names as literals, with the apostrophe doubled ('Order''s
  // Lines'). Hold and release use quoted identifiers with inner double quotes doubled, and an
  // empty schema leaves the name unqualified. statements[1] is not compared here; it is checked
  // only by the grammar run below.
  TOracleDBHelper h;
  const std::vector<std::string> statements{
      h.GetTableTriggersSql("SCOTT", "Order's Lines"), h.GetTableTriggersSql("", "EMP"),
      h.GetHoldTriggerSql("SCOTT", "TRG \"A\""), h.GetReleaseTriggerSql("", "EMP_STAMP", "")};
  EXPECT_EQ(statements[0], "select trigger_name, null from all_triggers where table_owner = 'SCOTT' and table_name = "
                           "'Order''s Lines' and status = 'ENABLED' order by trigger_name");
  EXPECT_EQ(statements[2], "alter trigger \"SCOTT\".\"TRG \"\"A\"\"\" disable");
  EXPECT_EQ(statements[3], "alter trigger \"EMP_STAMP\" enable");
  // The test fails instead of skipping when the grammar tool is absent. RunOracleGrammar parses
  // the texts in dir and sets rc to nonzero with a report naming the ones it rejects.
  ASSERT_EQ(test::OracleGrammarMissing(), "");
  test::TempDir dir;
  int rc = 0;
  const std::string report = test::RunOracleGrammar(statements, dir.Path(), rc);
  EXPECT_EQ(rc, 0) << report;
}

// The statements that write an edited grid row back.
TEST(OracleHelper, GridEditStatementsAreOracleSql) {
  // Set columns bind as :v0, :v1 and key columns as :k0, :k1. A key flagged true in the last
  // vector compares IS NULL and takes no placeholder, since "= NULL" never matches a row.
  TOracleDBHelper h;
  const std::string update = BuildRowUpdateSql(h, h.QualifiedName("SCOTT", "Order Lines"), {"QTY", "Note \"x\""},
                                               {"ORDER_ID", "LINE", "SHIPPED"}, {false, false, true});
  EXPECT_EQ(update,
            "UPDATE \"SCOTT\".\"Order Lines\" SET \"QTY\" = :v0, \"Note \"\"x\"\"\" = :v1 "
            "WHERE \"ORDER_ID\" = :k0 AND \"LINE\" = :k1 AND \"SHIPPED\" IS NULL");
  // kRowIdKey as the only key makes the WHERE clause compare ROWID rather than a quoted column.
  const std::string byAddress = BuildRowUpdateSql(h, h.QualifiedName("", "EMP"), {"SAL"}, {kRowIdKey}, {false});
  EXPECT_EQ(byAddress, "UPDATE \"EMP\" SET \"SAL\" = :v0 WHERE ROWID = :k0");
  const std::string insert = BuildRowInsertSql(h, h.QualifiedName("SCOTT", "Order Lines"), {"ORDER_ID", "Note \"x\""});
  EXPECT_EQ(insert, "INSERT INTO \"SCOTT\".\"Order Lines\" (\"ORDER_ID\", \"Note \"\"x\"\"\") VALUES (:v0, :v1)");
  const std::string del = BuildRowDeleteSql(h, h.QualifiedName("", "EMP"), {"EMPNO", "COMM"}, {false, true});
  EXPECT_EQ(del, "DELETE FROM \"EMP\" WHERE \"EMPNO\" = :k0 AND \"COMM\" IS NULL");
  ASSERT_EQ(test::OracleGrammarMissing(), "");
  test::TempDir dir;
  int rc = 0;
  // The savepoint texts are parsed together with the row statements, so the grammar also covers
  // the statements that wrap a grid edit.
  const std::string report = test::RunOracleGrammar(
      {update, byAddress, insert, del, "SAVEPOINT qm_grid_edit", "ROLLBACK TO SAVEPOINT qm_grid_edit"}, dir.Path(), rc);
  EXPECT_EQ(rc, 0) << report;
}

// The schema is trimmed but not upper-cased (" scott " becomes "scott"), unlike FoldOracleName.
// The key goes in ON, the other fields in UPDATE SET, and every field in INSERT, with lines joined
// by CRLF.
TEST(OracleHelper, MergeUpsertByteForByte) {
  TOracleDBHelper h;
  EXPECT_EQ(h.GetUpsertSql(" scott ", "EMP", {":ID", ":NAME", ":SAL"}, {"ID", "NAME", "SAL"}, "ID"),
            "MERGE INTO \"scott\".\"EMP\" USING dual ON (\"ID\"=:ID)\r\n"
            "WHEN MATCHED THEN UPDATE SET \"NAME\"=:NAME,\"SAL\"=:SAL\r\n"
            "WHEN NOT MATCHED THEN INSERT (\"ID\",\"NAME\",\"SAL\")\r\n"
            "VALUES (:ID,:NAME,:SAL)");
  // The key in the middle; the key comparison is exact ("id" is another field).
  EXPECT_EQ(h.GetUpsertSql("", "T", {":A", ":B", ":C"}, {"A", "id", "ID"}, "id"),
            "MERGE INTO \"T\" USING dual ON (\"id\"=:B)\r\n"
            "WHEN MATCHED THEN UPDATE SET \"A\"=:A,\"ID\"=:C\r\n"
            "WHEN NOT MATCHED THEN INSERT (\"A\",\"id\",\"ID\")\r\n"
            "VALUES (:A,:B,:C)");
  // A key that is not among the fields throws rather than producing an ON clause over a missing
  // bind.
  EXPECT_THROW(h.GetUpsertSql("", "T", {":A"}, {"A"}, "B"), Exception);
  // a composite key; a key without other fields only inserts
  EXPECT_EQ(h.GetUpsertSql("", "T", {":A", ":B", ":C"}, {"A", "B", "C"}, std::vector<std::string>{"C", "A"}),
            "MERGE INTO \"T\" USING dual ON (\"C\"=:C AND \"A\"=:A)\r\n"
            "WHEN MATCHED THEN UPDATE SET \"B\"=:B\r\n"
            "WHEN NOT MATCHED THEN INSERT (\"A\",\"B\",\"C\")\r\n"
            "VALUES (:A,:B,:C)");
  // When the key covers every field, nothing is left to set, so the WHEN MATCHED clause is left
  // out; an UPDATE SET with no columns would not parse.
  EXPECT_EQ(h.GetUpsertSql("", "T", {":A"}, {"A"}, "A"),
            "MERGE INTO \"T\" USING dual ON (\"A\"=:A)\r\n"
            "WHEN NOT MATCHED THEN INSERT (\"A\")\r\n"
            "VALUES (:A)");
}

// A plain name is wrapped in double quotes, and a name already wrapped in quotes is kept as it is.
TEST(OracleHelper, QuotingRowLimitDatesAndFormats) {
  TOracleDBHelper h;
  EXPECT_EQ(h.QuoteName("EMP"), "\"EMP\"");
  EXPECT_EQ(h.QuoteName("\"My Emp\""), "\"My Emp\"");
  // A double quote inside a name cannot end the identifier and add SQL.
  EXPECT_EQ(h.QuoteName("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(h.QuoteName("x\" number, \"y"), "\"x\"\" number, \"\"y\"");
  // This text starts and ends with a quote but holds further quotes, so it is treated as one raw
  // name, with every quote doubled and the whole wrapped again.
  EXPECT_EQ(h.QuoteName("\"a\" || \"b\""), "\"\"\"a\"\" || \"\"b\"\"\"");
  // A blank schema is treated as none, so the name stays unqualified.
  EXPECT_EQ(h.QualifiedName(" ", "EMP"), "\"EMP\"");
  // The query is wrapped: a limit after ORDER BY / GROUP BY would be
  // invalid, and "where" inside a name or text is no WHERE clause.
  const std::pair<const char*, const char*> limits[] = {
      {"select * from T", "select * from (select * from T) where ROWNUM <= 10"},
      {"select * from T where A=1", "select * from (select * from T where A=1) where ROWNUM <= 10"},
      {"select * from NOWHERE", "select * from (select * from NOWHERE) where ROWNUM <= 10"},
      {"select A from T order by A", "select * from (select A from T order by A) where ROWNUM <= 10"},
      {"select A, count(*) from T group by A;  ", "select * from (select A, count(*) from T group by A) where ROWNUM <= 10"},
  };
  // The whole query becomes a subquery filtered by ROWNUM <= n. A trailing semicolon and spaces
  // are dropped first, as the last case shows, because they would break the subquery.
  for (const auto& l : limits) EXPECT_EQ(h.AddRowLimit(l.first, 10), l.second) << l.first;
  // Date, time and datetime share to_date, timestamps use to_timestamp, and offsets use
  // to_timestamp_tz. Other types get an empty text, meaning no conversion.
  EXPECT_EQ(h.GetStringToDateFunction(TFieldType::ftDate), "to_date");
  EXPECT_EQ(h.GetStringToDateFunction(TFieldType::ftTime), "to_date");
  EXPECT_EQ(h.GetStringToDateFunction(TFieldType::ftDateTime), "to_date");
  EXPECT_EQ(h.GetStringToDateFunction(TFieldType::ftTimeStamp), "to_timestamp");
  EXPECT_EQ(h.GetStringToDateFunction(TFieldType::ftTimeStampOffset), "to_timestamp_tz");
  EXPECT_EQ(h.GetStringToDateFunction(TFieldType::ftString), "");
  EXPECT_EQ(h.GetCurrentDateFunction(), "sysdate");
  EXPECT_EQ(h.GetTestSql(), "select sysdate from dual");
  EXPECT_TRUE(h.NeedsStringToDateFunction());
  // A real format wraps the column in to_char and aliases it with its own name, so the result
  // column keeps its name. "Default" or an empty format leaves the quoted column.
  EXPECT_EQ(h.FormatDateColumn("D", "yyyy-mm-dd"), "to_char(\"D\",'yyyy-mm-dd') \"D\"");
  EXPECT_EQ(h.FormatDateColumn("D", "Default"), "\"D\"");
  EXPECT_EQ(h.FormatDateColumn("D", ""), "\"D\"");
  // ltrim removes the leading blank that Oracle's to_char keeps for a number's sign.
  EXPECT_EQ(h.FormatNumberColumn("N", "999.99"), "ltrim(to_char(\"N\",'999.99')) \"N\"");
  EXPECT_EQ(h.FormatNumberColumn("N", ""), "\"N\"");
  // A quote in a format cannot end the literal.
  EXPECT_EQ(h.FormatDateColumn("D", "dd') x"), "to_char(\"D\",'dd'') x') \"D\"");
  // PIVOT and UNPIVOT are refused in either case, but only as keywords; the identifier t_pivot
  // passes.
  TUniConnection conn;
  EXPECT_FALSE(h.IsQuerySupported(conn, "select * from t PIVOT (sum(x) for y in (1))"));
  EXPECT_FALSE(h.IsQuerySupported(conn, "select * from t unpivot (x for y in (a))"));
  EXPECT_TRUE(h.IsQuerySupported(conn, "select a from t_pivot"));
}

// A loader needs bin/sqlldr under ORACLE_HOME and Direct not "True". The steps run with no file
// (refused), then with the file (allowed), then with Direct "True" (refused again).
TEST(OracleHelper, LoaderNeedsSqlldrInOracleHomeAndDirectFalse) {
  test::TempDir dir;
  test::ScopedEnv home("ORACLE_HOME", dir.Path());
  TOracleDBHelper h;
  TUniConnection conn;
  conn.SpecificOptions.SetValue("Direct", "False");
  EXPECT_FALSE(SqlLoaderExists());
  EXPECT_FALSE(h.CanUseLoader(conn));
  std::string bin = dir.Path() + "/bin";
  std::filesystem::create_directories(bin);
  test::WriteFileBytes(bin + "/sqlldr", "#!/bin/sh\n");
  EXPECT_TRUE(SqlLoaderExists());
  EXPECT_TRUE(h.CanUseLoader(conn));
  conn.SpecificOptions.SetValue("Direct", "True");
  EXPECT_FALSE(h.CanUseLoader(conn));
}

// ------------------------------------------------------------------ tnsnames.ora

TEST(OracleTnsNames, AliasesFromText) {
  // An alias is the text before "=" at the start of an entry, in file order. Comment lines,
  // indented ones too, and the continuation lines of a multi-line entry give none. A ".WORLD"
  // suffix is dropped in either case (ORCL.WORLD becomes ORCL), while other domains are kept
  // whole.
  const std::string text =
      "# a comment line with ORCL = (x)\n"
      "ORCL.WORLD =\n"
      "  (DESCRIPTION =\n"
      "    (ADDRESS_LIST = (ADDRESS = (PROTOCOL = TCP)(HOST = db1)(PORT = 1521)))\n"
      "    (CONNECT_DATA = (SERVICE_NAME = orcl.world)))\n"
      "   # indented comment\n"
      "PROD.EXAMPLE.COM = (DESCRIPTION = (ADDRESS = (HOST = p)(PORT = 1521))(CONNECT_DATA = (SID = P)))\n"
      "MY-DB=(DESCRIPTION=(ADDRESS=(HOST=m)))\n"
      "db2.world=(DESCRIPTION=(ADDRESS=(HOST=x)))\n"
      "X1 = (DESCRIPTION = (ADDRESS = (HOST = a.b.c)) (CONNECT_DATA = (SID = X1)))\n";
  EXPECT_EQ(TnsAliasesFromText(text),
            (std::vector<std::string>{"ORCL", "PROD.EXAMPLE.COM", "MY-DB", "db2", "X1"}));
  // Empty text, or text holding only comments, yields an empty list.
  EXPECT_TRUE(TnsAliasesFromText("").empty());
  EXPECT_TRUE(TnsAliasesFromText("# only comments\n").empty());
}

TEST(OracleTnsNames, FileLookupOrderAndUnconfiguredClientLeavesTheList) {
  test::TempDir admin, home;
  // A nullopt value unsets the variable, so neither location is known to the lookup.
  test::ScopedEnv tnsAdmin("TNS_ADMIN", std::nullopt);
  test::ScopedEnv oracleHome("ORACLE_HOME", std::nullopt);
  std::vector<std::string> list{"kept"};
  // With no tnsnames.ora found, the caller's list is left as it was.
  GetTnsAliases(list);
  EXPECT_EQ(list, std::vector<std::string>{"kept"});

  std::filesystem::create_directories(home.Path() + "/network/admin");
  test::WriteFileBytes(home.Path() + "/network/admin/tnsnames.ora", "HOMEDB=(DESCRIPTION=())\n");
  test::ScopedEnv setHome("ORACLE_HOME", home.Path());
  GetTnsAliases(list);
  // A found file replaces the list: "kept" is gone rather than appended to.
  EXPECT_EQ(list, std::vector<std::string>{"HOMEDB"});

  test::WriteFileBytes(admin.Path() + "/tnsnames.ora", "ADMINDB.WORLD=(DESCRIPTION=())\nB=()\n");
  test::ScopedEnv setAdmin("TNS_ADMIN", admin.Path());
  // TNS_ADMIN is chosen while ORACLE_HOME is still set, so it takes precedence over ORACLE_HOME.
  EXPECT_EQ(FindTnsNamesFile(), admin.Path() + "/tnsnames.ora");
  GetTnsAliases(list);
  EXPECT_EQ(list, (std::vector<std::string>{"ADMINDB", "B"}));
}

// ------------------------------------------------------------------ dictionary names, scripts

TEST(OracleDictionary, NamesAreTrimmedAndDequoted) {
  // Outer quotes are stripped and inner doubled quotes undoubled ("My ""Q"" Tab" becomes My "Q"
  // Tab); surrounding blanks are trimmed.
  EXPECT_EQ(TOracleDBDictionary::DictionaryName("  EMP "), "EMP");
  EXPECT_EQ(TOracleDBDictionary::DictionaryName("\"My \"\"Q\"\" Tab\""), "My \"Q\" Tab");
  // An apostrophe stays single; only double quotes, the identifier delimiter, are undoubled.
  EXPECT_EQ(TOracleDBDictionary::DictionaryName("O'Neil"), "O'Neil");
  // The names travel as binds: the statement texts hold none of them.
  EXPECT_EQ(TOracleDBDictionary::FieldTypesSql(true),
            "SELECT COLUMN_NAME,DATA_TYPE FROM ALL_TAB_COLUMNS WHERE TABLE_NAME=:TABLE_NAME  and "
            "OWNER=:OWNER  order "
            "by COLUMN_ID");
  // The schema list is every user plus PUBLIC, sorted by its single column.
  EXPECT_EQ(
      TOracleDBDictionary::kSchemasSql,
      std::string(
          "select username from sys.all_users  union all  select 'PUBLIC' username from dual  order by 1"));
}

// Every dictionary query names its owner: the bound one, or the session's
// current schema (where unqualified names resolve) - never every schema's
// table of that name, never the logon user's views alone. Key and index
// columns come in their order.
TEST(OracleDictionary, EveryQueryIsBoundToItsOwner) {
  // Seven dictionary queries, each in its owner form and its current-schema form, give fourteen
  // statements. All are parsed by the grammar at the end.
  std::vector<std::string> statements;
  for (bool withOwner : {true, false}) {
    for (const std::string& sql :
         {TOracleDBDictionary::FieldTypesSql(withOwner), TOracleDBDictionary::ColumnsSql(withOwner),
          TOracleDBDictionary::IndexesSql(withOwner), TOracleDBDictionary::PrimaryKeySql(withOwner),
          TOracleDBDictionary::GeneratedColumnsSql(withOwner), TOracleDBDictionary::ForeignKeysSql(withOwner),
          TOracleDBDictionary::ViewTextSql(withOwner)}) {
      const std::string lower = LowerCase(sql);
      // Matching on lower-cased text makes the check independent of keyword case, though the owner
      // condition must still be written without spaces.
      EXPECT_NE(lower.find(withOwner ? "owner=:owner" : "owner=sys_context('userenv','current_schema')"),
                std::string::npos)
          << sql;
      EXPECT_EQ(lower.find("user_"), std::string::npos) << sql;
      EXPECT_NE(lower.find("order by"), std::string::npos) << sql;
      statements.push_back(sql);
    }
  }
  // These orders keep multi-column keys, indexes and foreign keys in column position order, so
  // they are rebuilt with the same column sequence.
  EXPECT_NE(TOracleDBDictionary::IndexesSql(true).find("order by i.index_name, c.column_position"), std::string::npos);
  EXPECT_NE(TOracleDBDictionary::PrimaryKeySql(true).find("order by cols.position"), std::string::npos);
  EXPECT_NE(TOracleDBDictionary::ForeignKeysSql(true).find("order by c.constraint_name, cc.position"),
            std::string::npos);
  ASSERT_EQ(test::OracleGrammarMissing(), "");
  test::TempDir dir;
  int rc = 0;
  const std::string report = test::RunOracleGrammar(statements, dir.Path(), rc);
  EXPECT_EQ(rc, 0) << report;
}

TEST(OracleScript, SplitsSqlAndPlSqlPieces) {
  struct Case {
    const char* script;
    const char* statement;
    size_t length;
  } cases[] = {
      {"select 1 from dual; select 2 from dual;", "select 1 from dual", 19},
      {"insert into t values ('a;b'); x", "insert into t values ('a;b')", 29},
      {"-- c;\n/* ; */ update t set a=1;", "update t set a=1", 31},
      {"  ;rest", "", 3},
      {"\n/\nselect 1 from dual", "", 3},
      {"BEGIN\n  x := 1;\nEND;\n/\nselect 1 from dual", "BEGIN\n  x := 1;\nEND;", 23},
      {"create or replace procedure p is begin null; end;\n/\n",
       "create or replace procedure p is begin null; end;", 52},
      {"create table t (a number)\n/\nx", "create table t (a number)", 28},
      {"select q'[it's;]' from dual;", "select q'[it's;]' from dual", 28},
      {"select 1 from dual", "select 1 from dual", 18},
      {"   ", "", 3},
  };
  for (const auto& c : cases) {
    // A caller can advance by Length to reach the next statement; blank text yields an empty
    // statement whose length still covers the whole input.
    auto p = SplitFirstOracleStatement(c.script);
    EXPECT_EQ(p.Statement, c.statement) << c.script;
    EXPECT_EQ(p.Length, c.length) << c.script;
  }
}
