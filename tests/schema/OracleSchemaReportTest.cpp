// SQLite schemas mapped onto Oracle: what is carried appears in the DDL (which
// the independent Oracle grammar must accept), and every feature that is not
// carried is one line of the schema report naming table, feature and source
// SQL.
#include <gtest/gtest.h>

#include "platform/Config.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/sqlite/SqliteKind.h"

#include "SchemaTestUtil.h"
#include "db/DBDictionary.h"
#include "kinds/oracle/OracleDdlCheck.h"
#include "schema/CreateTableCommand.h"
#include "schema/Messages.h"
#include "schema/OracleFromSqlite.h"
#include "support/OracleGrammar.h"
#include "support/TestSupport.h"
#include "access/UniConnection.h"

namespace qm {
namespace {

// One SQLite schema mapped onto Oracle, together with the text fragments expected or forbidden in
// the recorded statements and the fragments expected in the warning log.
struct ReportCase {
  const char* name;
  const char* sql;
  std::vector<std::string> ddl;      // parts of the statements
  std::vector<std::string> absent;   // never in the statements
  std::vector<std::string> report;   // parts of the schema report's lines
  std::vector<std::string> once;     // parts found in exactly one statement
};

// Each case is self-contained SQL written into its own database file. Fragments pin one detail
// without fixing the whole statement, and a trailing comma or blank marks where a column ends:
// "\"nick\" varchar2(255 char)," shows that no NOT NULL follows. The cases show double quotes in
// names becoming "_", clock defaults written as UTC, booleans gaining CHECK (x IN (0, 1)), and
// translatable CHECKs carried while untranslatable ones are named in the report.
const ReportCase kCases[] = {
    {"names with a double quote",
     R"(create table "say ""hi""" (id integer primary key, "x""y" text, "plain" text, "" text);
        create table child (id integer primary key, p integer references "say ""hi""" (id));
        insert into "say ""hi""" values (1, 'a', 'b', 'c'))",
     {"create table \"say _hi_\" (", "\"x_y\" varchar2(", "\"plain\" varchar2(", "\"_\" varchar2(",
      "references \"say _hi_\" (\"id\")"},
     {"\"\""},
     {"Schema: say \"hi\": table say \"hi\" holds a double quote, which the target's names cannot: created as say _hi_",
      "Schema: say _hi_: column x\"y holds a double quote, which the target's names cannot: created as x_y",
      "Schema: say _hi_: a column without a name, which the target's names cannot be: created as _"},
     {}},
    {"defaults",
     R"(create table products (id integer primary key, price numeric default 0, stock smallint default (0),
          discontinued bit not null default '0', added datetime default current_timestamp,
          stamp text default (datetime('now')), day date default current_date, two integer default (1+1),
          yes boolean default true, epoch integer default (strftime('%s','now')), fixed date default '2020-01-31',
          at timestamp default '2020-01-31 10:11:12.5', name text default 'O''Neil', odd blob default x'00',
          local datetime default (datetime('now', 'localtime')));
        insert into products (id, stamp, name) values (1, '2024-01-01 10:00:00', 'x'))",
     {"\"price\" number DEFAULT 0 ", "\"stock\" number(5) DEFAULT 0 ", "\"discontinued\" number(1) DEFAULT 0 ",
      "\"added\" timestamp DEFAULT SYS_EXTRACT_UTC(SYSTIMESTAMP) ",
      "DEFAULT TO_CHAR(SYS_EXTRACT_UTC(SYSTIMESTAMP), 'YYYY-MM-DD HH24:MI:SS') ",
      "\"day\" date DEFAULT TRUNC(CAST(SYS_EXTRACT_UTC(SYSTIMESTAMP) AS DATE)) ", "\"two\" number(19) DEFAULT (1+1) ",
      "\"yes\" number(1) DEFAULT 1 ", "\"epoch\" number(19) DEFAULT TRUNC((CAST(SYS_EXTRACT_UTC(SYSTIMESTAMP) AS DATE)",
      "CHECK (\"yes\" IN (0, 1))",
      "\"fixed\" date DEFAULT DATE '2020-01-31' ", "\"at\" timestamp DEFAULT TIMESTAMP '2020-01-31 10:11:12.5' ",
      "DEFAULT 'O''Neil' ", "\"local\" timestamp DEFAULT SYSTIMESTAMP "},
     {"sysdate", "'current_timestamp'", "'now'", "'1+1'", "'%s'", "\"odd\" blob DEFAULT"},
     {"Schema: products: the default of column odd has no blob form, not carried | DEFAULT x'00'"},
     {}},
    {"rules and relations",
     R"(create table parent (id integer primary key, code text collate nocase unique);
        create unique index code_nocase on parent (code collate nocase);
        create index code_rtrim on parent (code collate rtrim);
        create table child (id integer primary key,
          parent_id integer references parent (id) on delete cascade on update cascade,
          other_id integer references parent (id) on delete set null,
          qty integer check (qty > 0), total real generated always as (qty * 2) stored);
        create view child_view as select * from child;
        create trigger child_trigger after insert on child begin select 1; end;)",
     {"references \"parent\" (\"id\") on delete cascade", "references \"parent\" (\"id\") on delete set null",
      "(UPPER(\"code\"))", "CHECK (\"qty\" > 0)"},
     {"on update", "CHECK constraint"},
     {"Schema: parent: COLLATE nocase, not carried (Oracle compares as binary) | collate nocase",

      "Schema: parent: an index with COLLATE, created without it | CREATE INDEX code_rtrim",
      "Schema: child: ON UPDATE CASCADE of the relation to parent, not carried",
      "Schema: child: generated column total, created as a plain column with its values",
      "Schema: child_view: the view child_view is SQLite's SQL, not created on the target | CREATE VIEW child_view",
      "Schema: child_trigger: the trigger child_trigger is SQLite's SQL, not created on the target",
      // a UNIQUE column and a unique index over it: Oracle takes one index
      // per column list
      "Schema: parent: unique index sqlite_autoindex_parent_1 over the same columns as code_nocase, not created "
      "(Oracle takes one index per column list)"},
     {"(UPPER(\"code\"))"}},
    {"NULLs in unique columns, empty texts in NOT NULL columns",
     R"(create table people (id integer primary key, nick text unique, name text not null, code text not null);
        create index people_lower on people (lower(name));
        create unique index people_live on people (code) where code <> 'x';
        insert into people values (1, null, '', 'a'), (2, null, 'b', 'c'))",
     {"\"nick\" varchar2(255 char),", "\"name\" varchar2(10 char),", "\"code\" varchar2(10 char) not null"},
     {"\"nick\" varchar2(255 char) not null", "\"name\" varchar2(10 char) not null"},
     {"Schema: people: column name is NOT NULL and holds empty texts, which Oracle stores as NULL: created without "
      "NOT NULL",
      "Schema: people: index people_lower over an expression, not carried",
      "Schema: people: partial unique index people_live, not carried | WHERE code <> 'x'"},
     {}},
    {"CHECK constraints: the plain ones translated, the others named",
     R"(create table checks (id integer primary key, qty integer check (qty > 0), price real, code text,
          kind text not null default 'user' check (kind in ('user', 'admin')),
          age int check (age between 0 and 150), note text check (note is null or length(note) <= 100),
          born date check (born > '1900-01-01'), slug text check (slug = lower(slug)),
          flag int check (flag == 1 or flag!=2), "Odd Name" int check ("Odd Name" >= -1), tag text,
          constraint positive check (price >= 0 and not (qty < 0)), check (code <> ''),
          check (abs(qty) < 1000000), check (price + qty * 2 <= 1e9), check (code in ('a', 'b') and qty > 0),
          check (tag like 'ab%'), check (tag not like 'x\_%' escape '\'), check (upper(tag) = tag),
          check (substr(tag, 1, 2) in ('AB', 'CD')), check (substr(tag, 0, 2) <> 'Z'), check (tag glob 'A*'),
          check (qty like '1%'), check (lower(substr(tag, 2)) <> 'x'), check (tag like 'a%' escape 'a'),
          check (qty is not 0));
        insert into checks (id, qty, price, code, age, note, born, slug, flag) values
          (1, 1, 2.5, 'a', 30, 'x', '2000-01-01', 'abc', 1))",
     {"CHECK (\"qty\" > 0)", "CHECK (\"kind\" IN ('user', 'admin'))", "CHECK (\"age\" BETWEEN 0 AND 150)",
      "CHECK (\"note\" IS NULL OR LENGTH(\"note\") <= 100)", "CHECK (\"flag\" = 1 OR \"flag\" != 2)",
      "CHECK (\"Odd Name\" >= - 1)", "CHECK (\"price\" >= 0 AND NOT (\"qty\" < 0))", "CHECK (ABS(\"qty\") < 1000000)",
      "CHECK (\"price\" + \"qty\" * 2 <= 1e9)",
      // SQLite folds the case of ASCII letters only, in lower(), upper() and LIKE
      "CHECK (\"slug\" = TRANSLATE(\"slug\", 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz'))",
      "CHECK (TRANSLATE(\"tag\", 'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ') LIKE 'AB%')",
      "CHECK (TRANSLATE(\"tag\", 'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ') NOT LIKE 'X\\_%' "
      "ESCAPE '\\')",
      "CHECK (TRANSLATE(\"tag\", 'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ') = \"tag\")",
      "CHECK (SUBSTR(\"tag\", 1, 2) IN ('AB', 'CD'))",
      "CHECK (TRANSLATE(SUBSTR(\"tag\", 2), 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz') <> 'x')"},
     {"lower(", "'1900-01-01'", "<> ''", "'Z'", "GLOB", "'1%'", "ESCAPE 'a'", "ESCAPE 'A'"},
     {"Schema: checks: a CHECK constraint, not carried: it uses the date column born, which Oracle compares as a "
      "date and SQLite as its text | check (born > '1900-01-01')",
      "Schema: checks: a CHECK constraint, not carried: '' is NULL on Oracle | check (code <> '')",
      "Schema: checks: a CHECK constraint, not carried: it uses the number(19) column qty as text, which SQLite and "
      "Oracle write differently | check (code in ('a', 'b') and qty > 0)",
      "Schema: checks: a CHECK constraint, not carried: substr() with a start below 1, a length below 0 or computed "
      "ones counts otherwise on Oracle | check (substr(tag, 0, 2) <> 'Z')",
      "Schema: checks: a CHECK constraint, not carried: GLOB has no Oracle form of the same meaning | "
      "check (tag glob 'A*')",
      "Schema: checks: a CHECK constraint, not carried: it uses the number(19) column qty as text, which SQLite and "
      "Oracle write differently | check (qty like '1%')",
      "Schema: checks: a CHECK constraint, not carried: LIKE over something other than a column and a text (or "
      "ESCAPE with a letter), whose ASCII case SQLite ignores | check (tag like 'a%' escape 'a')",
      "Schema: checks: a CHECK constraint, not carried: SQLite's IS compares values, Oracle's only tests for NULL | "
      "check (qty is not 0)"},
     {}},
    {"virtual tables",
     R"(create virtual table docs using fts5(title, body); insert into docs values ('a', 'b');
        create virtual table boxes using rtree(id, minx, maxx); insert into boxes values (1, 0, 10))",
     {"create table \"docs\"", "create table \"boxes\""},
     {"docs_data", "docs_idx", "boxes_node", "boxes_parent", "boxes_rowid"},
     {"Schema: docs: a virtual table, created as a plain table | CREATE VIRTUAL TABLE docs using fts5(title, body)",
      "Schema: boxes: a virtual table, created as a plain table | CREATE VIRTUAL TABLE boxes using rtree(id, minx, maxx)"},
     {}},
    {"a composite key keeps the table's other indexes",
     R"(create table pt (a integer not null, b integer not null, primary key (a, b));
        create index pt_b on pt (b);
        create index pt_a on pt (a desc);
        create unique index pt_ab on pt (a, b);
        create table tk (code text primary key, n int);
        create index tk_code_n on tk (code, n))",
     {"on \"pt\" (\"b\")", "on \"pt\" (\"a\" DESC)", "on \"tk\" (\"code\",\"n\")",
      "CONSTRAINT pk_pt PRIMARY KEY(\"a\",\"b\")"},
     {"(\"a\",\"b\")\n", "sqlite_autoindex"},
     {"Schema: pt: unique index pt_ab over the same columns as the primary key, not created (Oracle takes one index "
      "per column list)"},
     {}},
    // Oracle's columns are typed and every table has a key-ordered index for
    // its primary key: STRICT and WITHOUT ROWID lose nothing there, so they
    // have no report line; the declared type names give the column types.
    {"table kinds, type names and untyped columns",
     R"(create table kinds (id integer primary key, big bigint, small smallint, tiny tinyint, dbl double,
          flt float, r real, ts timestamp, dt datetime, d date, t time, b boolean, dec decimal(10,2), n numeric,
          bl blob, loose, name varchar(40), raw);
        create table typed (id integer primary key, v text not null, a any) strict;
        create table kv (k text primary key, v int) without rowid;
        create table both_t (k integer primary key, v real) strict, without rowid;
        insert into kinds (id, big, loose, name, raw) values (1, 9000000000, 'abc', 'x', x'00ff'), (2, 1, 42, 'y', NULL);
        insert into typed values (1, 'x', 5), (2, 'y', 'text'), (3, 'z', x'0102');
        insert into kv values ('a', 1))",
     {"\"big\" number(19),", "\"small\" number(5),", "\"tiny\" number(3),", "\"dbl\" number,",
      "\"flt\" number,", "\"r\" number,", "\"ts\" timestamp,", "\"dt\" timestamp,", "\"d\" date,",
      "\"t\" varchar2(255 char),", "\"b\" number(1),", "\"dec\" number(10,2),", "\"n\" number,",
      "\"bl\" blob,", "\"name\" varchar2(40 char)", "CHECK (\"b\" IN (0, 1))",
      "\"loose\" varchar2(", "\"a\" varchar2(",
      "create table \"kv\"", "CONSTRAINT pk_kv PRIMARY KEY(\"k\")", "create table \"both_t\"",
      "CONSTRAINT pk_both_t PRIMARY KEY(\"k\")", "\"raw\" blob"},
     {"\"loose\" nvarchar2(255)", "\"a\" number", "strict", "without rowid", "organization"},
     // an untyped column of blobs only becomes a BLOB; blobs among other values are named
     {"Schema: typed: column a holds 1 blob values among 3 values: created as varchar2("},
     {}},
};

// Runs the full path for each case: write the database, read its dictionary, create every table,
// then the indexes, then the relations. The recorded statements follow that order.
TEST(OracleSchemaReport, EveryFeatureIsCarriedOrNamed) {
  // Stops at once when the grammar runner is not installed, instead of failing every case on it.
  ASSERT_EQ(test::OracleGrammarMissing(), "");
  test::TempDir dir;
  int n = 0;
  // SCOPED_TRACE labels every failure inside the loop with the case name.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A separate file per case (report1.db, report2.db, ...) keeps the tables of one case out of
    // another case's dictionary.
    const std::string path = dir.File("report" + std::to_string(++n) + ".db");
    { test::SqliteDb(path).Exec(c.sql); }
    TUniConnection conn;
    conn.SetKind(SqliteKind());
    conn.Database = path;
    conn.Connect();
    auto dictionary = NewDBDictionaryFor(&conn);
    // Only warning level and above is captured, and the report lines are read from here, so a
    // feature dropped without a warning fails the case.
    test::LogCapture log(llWarn);
    // Statements are recorded rather than executed, so no server is needed.
    test::RecordingExecutor exec;
    TCreateDestTableCommand cmd(&exec, OracleKind(), dictionary.get());
    // Each table keeps its source name on the target, so the fragments can name tables as in the
    // SQL.
    for (const auto& table : dictionary->GetTables("")) cmd.CreateFromSourceTable("Sqlite", "", table, OracleKind(), "", table);
    cmd.CreateIndexes();
    cmd.CreateRelations();
    std::string all;
    for (const auto& s : exec.Statements) all += s + "\n";
    for (const auto& part : c.ddl) EXPECT_NE(all.find(part), std::string::npos) << part << "\n" << all;
    for (const auto& part : c.absent) EXPECT_EQ(all.find(part), std::string::npos) << part << "\n" << all;
    // Counts statements, not occurrences: a fragment found twice within one statement still counts
    // once, while a fragment found in two statements fails.
    for (const auto& part : c.once) {
      size_t found = 0;
      for (const auto& s : exec.Statements) found += s.find(part) != std::string::npos;
      EXPECT_EQ(found, 1u) << part << "\n" << all;
    }
    std::string lines;
    for (const auto& l : log.Lines()) lines += l + "\n";
    for (const auto& part : c.report) EXPECT_NE(lines.find(part), std::string::npos) << part << "\n" << lines;
    int rc = 0;
    // The statements, exactly as recorded, must pass the independent grammar; rc 0 means none was
    // refused.
    const std::string report = test::RunOracleGrammar(exec.Statements, dir.Path(), rc);
    EXPECT_EQ(rc, 0) << report;
    // and the server's rules (what a plan checks)
    for (const auto& r : CheckOracleDdl(exec.Statements, 30)) ADD_FAILURE() << r.Reason << "\n" << exec.Statements[r.Statement];
  }
}

// An AUTOINCREMENT key becomes an identity column that goes on after the
// source's last value where the server has them (12c on), else it is named.
TEST(OracleSchemaReport, AutoincrementBecomesAnIdentityColumn) {
  test::TempDir dir;
  const std::string path = dir.File("identity.db");
  {
    // seq is raised to 40 while the largest id is 2, so an identity start of 41 can only come from
    // sqlite_sequence (40 + 1), not from the rows.
    test::SqliteDb(path).Exec(
        "create table tracks (id integer primary key autoincrement, name text not null);"
        "insert into tracks (name) values ('a'), ('b'); update sqlite_sequence set seq = 40 where name = 'tracks';");
  }
  TUniConnection conn;
  conn.SetKind(SqliteKind());
  conn.Database = path;
  conn.Connect();
  // The dictionary is built once and shared by both cases; only the command's identifier limit
  // differs between them.
  auto dictionary = NewDBDictionaryFor(&conn);
  // An empty report text means no AUTOINCREMENT warning may appear at all.
  struct Case {
    int limit;  // bytes: 128 means a 12.2 or later server
    const char* ddl;
    const char* report;
  } cases[] = {
      {128, "\"id\" number(19) GENERATED BY DEFAULT AS IDENTITY (START WITH 41) not null ,", ""},
      {30, "\"id\" number(19) not null ,",
       "Schema: tracks: AUTOINCREMENT of column id not carried: identity columns need a server of version 12c or "
       "later | sqlite_sequence 40"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    test::LogCapture log(llWarn);
    test::RecordingExecutor exec;
    TCreateDestTableCommand cmd(&exec, OracleKind(), dictionary.get());
    // The identifier limit alone decides here whether an identity column is written or the
    // AUTOINCREMENT is named in the log.
    cmd.SetIdentifierLimit(c.limit);
    cmd.CreateFromSourceTable("Sqlite", "", "tracks", OracleKind(), "", "tracks");
    // Only the table is created, with no indexes or relations, so exactly one statement is
    // recorded.
    ASSERT_EQ(exec.Statements.size(), 1u);
    EXPECT_NE(exec.Statements[0].find(c.ddl), std::string::npos) << exec.Statements[0];
    // *c.report != 0 is true for a non-empty report text, and the log must mention AUTOINCREMENT
    // exactly in that case.
    EXPECT_EQ(log.Has("AUTOINCREMENT"), *c.report != 0);
    if (*c.report) { EXPECT_TRUE(log.Has(c.report)); }
    // The grammar knows identity columns but not their options in
    // parentheses (Oracle's "identity_options"): those are checked above.
    std::vector<std::string> statements = exec.Statements;
    // Works on a copy so the checks above keep the full text. The erase runs from the blank before
    // "(START WITH" through the first ")" after it: for "IDENTITY (START WITH 41) not null" it
    // removes 16 characters and leaves "IDENTITY not null".
    for (auto& st : statements)
      if (const size_t at = st.find(" (START WITH "); at != std::string::npos) st.erase(at, st.find(')', at) + 1 - at);
    int rc = 0;
    const std::string report = test::RunOracleGrammar(statements, dir.Path(), rc);
    EXPECT_EQ(rc, 0) << report;
  }
}

// A rowid key (a lone INTEGER PRIMARY KEY without AUTOINCREMENT) becomes an
// identity column only when asked for (config.ini [DBImport]
// RowidKeysAsIdentity=1), going on after the largest key; another key never.
TEST(OracleSchemaReport, RowidKeysBecomeIdentityColumnsWhenAskedFor) {
  test::TempDir dir;
  const std::string path = dir.File("rowid.db");
  {
    // Three key shapes: plain is a rowid key holding 7 and 40, so its identity must start at 41;
    // typed declares INT, which is not INTEGER, so it is no rowid key; pair has a composite key.
    test::SqliteDb(path).Exec(
        "create table plain (id integer primary key, name text);"
        "insert into plain values (7, 'a'), (40, 'b');"
        "create table typed (id int primary key, name text); insert into typed values (5, 'c');"
        "create table pair (a integer, b integer, primary key (a, b));");
  }
  // Each pass builds a fresh SQLite kind from a configuration holding the switch, and a fresh
  // connection and dictionary read through that kind.
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked);
    const auto sqlite = NewSqliteKind(test::ConfigWith("DBImport", "RowidKeysAsIdentity", asked ? "1" : "0"));
    TUniConnection conn;
    conn.SetKind(*sqlite);
    conn.Database = path;
    conn.Connect();
    auto dictionary = NewDBDictionaryFor(&conn);
    test::RecordingExecutor exec;
    TCreateDestTableCommand cmd(&exec, OracleKind(), dictionary.get());
    // 128 permits identity columns, so only the switch decides whether one appears.
    cmd.SetIdentifierLimit(128);
    for (const char* table : {"plain", "typed", "pair"}) cmd.CreateFromSourceTable("Sqlite", "", table, OracleKind(), "", table);
    std::string all;
    for (const auto& st : exec.Statements) all += st + "\n";
    // START WITH 41 is the largest key of plain (40) plus one.
    EXPECT_EQ(all.find("\"id\" number(19) GENERATED BY DEFAULT AS IDENTITY (START WITH 41)") != std::string::npos, asked)
        << all;
    // typed's key is 5, so START WITH 6 would mean an INT key was taken for a rowid key.
    EXPECT_EQ(all.find("IDENTITY (START WITH 6)"), std::string::npos) << "an INT key is no rowid\n" << all;
    size_t identities = 0;
    // Counts every IDENTITY occurrence by restarting one past the last hit; with the switch on,
    // only plain may have one.
    for (size_t at = all.find("IDENTITY"); at != std::string::npos; at = all.find("IDENTITY", at + 1)) ++identities;
    EXPECT_EQ(identities, asked ? 1u : 0u) << all;
  }
}

// Defaults without a faithful Oracle form are refused, never written as text.
TEST(OracleSchemaReport, DefaultsWithoutAnOracleFormAreRefused) {
  // OracleDefaultFromSqlite returns whether a default has an Oracle form for the column type and
  // writes that form to out. "2020-01-31T10:11" on a date is padded to seconds inside TO_DATE,
  // while a fractional time on a date is refused. A quoted "12.5" on a number loses its quotes,
  // and -3 stays bare on a number but is quoted on text. NULL passes on a date, and current_time
  // is refused on a date but becomes a UTC TO_CHAR on text.
  struct Case {
    const char* sqlite;
    const char* type;
    const char* expected;  // "" when refused
  } cases[] = {
      {"current_time", "date", ""},
      {"'not a date'", "date", ""},
      {"'2020-01-31 10:11:12.5'", "date", ""},
      {"'2020-01-31T10:11'", "date", "TO_DATE('2020-01-31 10:11:00', 'YYYY-MM-DD HH24:MI:SS')"},
      {"(random())", "number(19)", ""},
      {"'abc'", "number", ""},
      {"'12.5'", "number", "12.5"},
      {"-3", "number(19)", "-3"},
      {"-3", "varchar2(10 char)", "'-3'"},
      {"NULL", "date", "NULL"},
      {"current_time", "varchar2(255 char)", "TO_CHAR(SYS_EXTRACT_UTC(SYSTIMESTAMP), 'HH24:MI:SS')"},
      {"('a' || 'b')", "varchar2(10 char)", ""},
  };
  for (const auto& c : cases) {
    std::string out;
    const bool ok = OracleDefaultFromSqlite(c.sqlite, c.type, out);
    // out is compared only when the call succeeds, so whatever it holds after a refusal does not
    // matter; an empty expected text stands for refusal.
    EXPECT_EQ(ok ? out : std::string(), c.expected) << c.sqlite << " on " << c.type;
    EXPECT_EQ(ok, std::string(c.expected) != "") << c.sqlite << " on " << c.type;
  }
}

}  // namespace
}  // namespace qm
