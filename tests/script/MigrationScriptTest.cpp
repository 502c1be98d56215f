// Migration scripts written from a corpus of SQLite tables (awkward and
// unicode names, BLOBs with every byte value, NULLs everywhere, long text,
// dates as text in several formats, composite keys, foreign keys) without a
// target: every Oracle statement passes the independent grammar and the DDL
// the server's rules; the same corpus as an SQLite script, run by sqlite3,
// recreates the source value for value; the SQL*Loader files keep the
// documented structure and load.sh drives a stand-in sqlldr.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/AsciiText.h"
#include "app/Quernmill.h"
#include "app/ScriptCommand.h"
#include "kinds/oracle/OracleDdlCheck.h"
#include "pipeline/PipelineTestUtil.h"
#include "pipeline/SqlCreator.h"
#include "script/Messages.h"
#include "script/MigrationScript.h"
#include "support/OracleDdlRules.h"
#include "support/OracleGrammar.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

std::string HexOf(const std::string& bytes) {
  std::string out;
  AppendHexBytes(out, bytes);
  return out;
}

std::string EveryByte(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(i % 256));
  return s;
}

// The corpus. "many" has 2,500 rows (commits every 1,000).
void MakeCorpus(const std::string& path) {
  test::SqliteFile db(path);
  db.Exec(R"SQL(
CREATE TABLE [Order Details] (OrderID TEXT NOT NULL, ProductID TEXT NOT NULL,
  [Unit Price] NUMERIC(10,2) DEFAULT 1.5, Quantity INTEGER NOT NULL DEFAULT 1, Discount REAL,
  PRIMARY KEY (OrderID, ProductID));
INSERT INTO [Order Details] VALUES ('10248', 'it''s', 14.5, 12, 0.1), ('x', 'y', NULL, 3, NULL),
  ('''); DROP TABLE parent; --', '&name', 2, 1, -2.5e-10), ('big', 'real', 1, 1, 1e100);
CREATE TABLE [Ünïcödé "Täble"] ([Größe] TEXT, [名前] TEXT, [it's] TEXT, [select] INTEGER);
INSERT INTO [Ünïcödé "Täble"] VALUES ('Straße', '日本語の名前', 'a' || char(10) || '/' || char(10) || 'b;' || char(10) || '.', 1),
  (NULL, NULL, NULL, NULL), ('', 'tab' || char(9) || 'end', char(13) || char(10) || '; --', 2);
CREATE TABLE blobs (id INTEGER PRIMARY KEY, small BLOB, big BLOB);
CREATE TABLE texts (id INTEGER PRIMARY KEY, short TEXT, long TEXT);
INSERT INTO texts VALUES (1, 'short', replace(printf('%.3000c', 'x'), 'x', 'é') || '''' || char(10) || '/' || char(10)),
  (2, NULL, NULL), (3, 'x', printf('%.4500c', '''')), (4, 'y', 'fits in one literal');
CREATE TABLE dates (id INTEGER PRIMARY KEY, d DATE, ts DATETIME);
INSERT INTO dates VALUES (1, '2024-01-31', '2024-01-31 10:11:12'), (2, '2024-02-29', '2024-01-31 10:11:13'),
  (3, NULL, NULL), (4, '1999-12-31', '1999-12-31 23:59:59'), (5, ' ''2024-3-1'' ', '  ');
CREATE TABLE twodigit (id INTEGER PRIMARY KEY, born TEXT);
INSERT INTO twodigit VALUES (1, '31/12/85'), (2, '01/02/03'), (3, '15/06/49'), (4, '15/06/50');
CREATE TABLE parent (code TEXT PRIMARY KEY, name VARCHAR(100) NOT NULL);
CREATE TABLE child (id INTEGER PRIMARY KEY, code TEXT NOT NULL REFERENCES parent(code), memo TEXT);
CREATE INDEX ix_child_memo ON child(memo);
INSERT INTO child VALUES (1, 'a', 'first'), (2, 'a', NULL);
INSERT INTO parent VALUES ('a', 'A');
CREATE TABLE many (id INTEGER PRIMARY KEY, v INTEGER, r REAL, t TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500)
  INSERT INTO many SELECT i, i * 7, i / 3.0, 'row ' || i FROM n;
)SQL");
  db.Exec("INSERT INTO blobs VALUES (1, X'" + HexOf(EveryByte(256)) + "', X'" + HexOf(EveryByte(5000)) +
          "'), (2, NULL, NULL), (3, X'', X'00')");
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The statements of an Oracle script as SQL*Plus reads them: comment and
// SET/WHENEVER/EXIT lines between statements are skipped, a line ending in ";"
// ends a statement, a block (DECLARE/BEGIN) ends at a line holding "/".
std::vector<std::string> ScriptStatements(const std::string& script) {
  std::vector<std::string> out;
  std::string cur;
  bool block = false;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);) {
    if (cur.empty() && !block) {
      if (line.empty() || line.rfind("--", 0) == 0 || line.rfind("SET ", 0) == 0 || line.rfind("WHENEVER ", 0) == 0 ||
          line == "EXIT")
        continue;
      block = line.rfind("DECLARE", 0) == 0 || line.rfind("BEGIN", 0) == 0;
    }
    if (block) {
      if (line == "/") {
        out.push_back(cur);
        cur.clear();
        block = false;
        continue;
      }
      cur += line + "\n";
      continue;
    }
    cur += (cur.empty() ? "" : "\n") + line;
    if (!line.empty() && line.back() == ';') {
      out.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

class MigrationScript : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = dir_.File("corpus.db");
    MakeCorpus(source_);
  }
  TScriptReport Write(const std::string& script, TScriptData data = TScriptData::Inserts,
                      const std::string& dialect = "Oracle") {
    return WriteFrom(source_, script, data, dialect);
  }
  static TScriptReport WriteFrom(const std::string& source, const std::string& script, TScriptData data,
                                 const std::string& dialect = "Oracle") {
    TScriptOptions o;
    o.SourcePath = source;
    o.ScriptPath = script;
    o.Data = data;
    o.Dialect = dialect;
    return WriteMigrationScript(o);
  }
  test::TempDir dir_;
  std::string source_;
};

TEST_F(MigrationScript, OracleScriptPassesTheGrammarAndTheServerRules) {
  const std::string path = dir_.File("out.sql");
  const TScriptReport r = Write(path);
  EXPECT_EQ(r.Rows, 4 + 3 + 3 + 4 + 5 + 4 + 2 + 1 + 2500);
  const std::string script = ReadAll(path);
  EXPECT_EQ(script.find('\r'), std::string::npos) << "LF only";
  EXPECT_NE(script.find("SET DEFINE OFF\n"), std::string::npos);
  EXPECT_NE(script.find("-- source: " + source_ + "\n"), std::string::npos);
  // SQL*Plus reads lines of limited length
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) ASSERT_LT(line.size(), 2400u) << line.substr(0, 80);

  const std::vector<std::string> statements = ScriptStatements(script);
  std::vector<std::string> ddl;
  size_t inserts = 0, commits = 0, lastInsert = 0, firstIndex = 0, blocks = 0;
  for (size_t i = 0; i < statements.size(); ++i) {
    const std::string& s = statements[i];
    if (s.rfind("create ", 0) == 0 || s.rfind("alter table", 0) == 0) ddl.push_back(s);
    if (s.rfind("INSERT INTO", 0) == 0) ++inserts, lastInsert = i;
    if (s.rfind("DECLARE", 0) == 0 && s.find("INSERT INTO") != std::string::npos) ++blocks, lastInsert = i;
    if (s == "COMMIT;") ++commits;
    if (!firstIndex && (s.rfind("create index", 0) == 0 || s.rfind("alter table", 0) == 0)) firstIndex = i;
  }
  // one statement per row: no value ended a literal or added a statement
  EXPECT_EQ(inserts + blocks, static_cast<size_t>(r.Rows));
  EXPECT_GE(blocks, 3u);  // the 5,000-byte BLOB and both long texts
  EXPECT_EQ(commits, 2u + 9u);  // two in "many", one after each table
  ASSERT_GT(firstIndex, 0u);
  EXPECT_GT(firstIndex, lastInsert) << "indexes and relations after the data";
  EXPECT_EQ(test::CheckRules(ddl), "");
  std::string all;
  for (const auto& s : ddl) all += s + "\n";
  EXPECT_NE(all.find("foreign key (\"code\") references \"parent\" (\"code\")"), std::string::npos) << all;
  EXPECT_NE(all.find("PRIMARY KEY(\"OrderID\",\"ProductID\")"), std::string::npos) << all;
  // the row-count check names every table
  EXPECT_NE(script.find("IF n <> 2500 THEN DBMS_OUTPUT.PUT_LINE('many: '"), std::string::npos);
  // dates read under their column's one format, written with one mask of
  // digits; two-digit years in the RR window; quotes and blanks gone
  for (const char* d : {"TO_DATE('2024-01-31 00:00:00', 'YYYY-MM-DD HH24:MI:SS')",
                        "TO_DATE('2024-03-01 00:00:00', 'YYYY-MM-DD HH24:MI:SS')",
                        "TO_TIMESTAMP('1999-12-31 23:59:59.000000000', 'YYYY-MM-DD HH24:MI:SS.FF9')",
                        "TO_DATE('1985-12-31 00:00:00', 'YYYY-MM-DD HH24:MI:SS')",
                        "TO_DATE('2003-02-01 00:00:00', 'YYYY-MM-DD HH24:MI:SS')",
                        "TO_DATE('2049-06-15 00:00:00', 'YYYY-MM-DD HH24:MI:SS')",
                        "TO_DATE('1950-06-15 00:00:00', 'YYYY-MM-DD HH24:MI:SS')"})
    EXPECT_NE(script.find(d), std::string::npos) << d;
  {
    // every date literal of the script has the one mask, none a YY
    size_t masks = 0;
    for (size_t at = script.find("TO_DATE("); at != std::string::npos; at = script.find("TO_DATE(", at + 1)) {
      const size_t end = script.find(')', at);
      const std::string call = script.substr(at, end - at);
      EXPECT_NE(call.find(", 'YYYY-MM-DD HH24:MI:SS'"), std::string::npos) << call;
      ++masks;
    }
    EXPECT_EQ(masks, 4u + 4u);  // "d" and "twodigit"; "ts" (DATETIME) is a TIMESTAMP
    EXPECT_EQ(script.find("YY'"), std::string::npos);
    EXPECT_EQ(script.find("'2024-3-1'"), std::string::npos);
  }

  const std::string missing = test::OracleGrammarMissing();
  ASSERT_EQ(missing, "");
  int rc = 0;
  const std::string report = test::RunOracleGrammar(statements, dir_.Path(), rc);
  EXPECT_EQ(rc, 0) << report;
}

TEST_F(MigrationScript, IdentifierLimitAndSchema) {
  {
    test::SqliteFile db(source_);
    db.Exec("CREATE TABLE quarterly_revenue_by_region_and_product_line (a_rather_long_column_name_of_forty_bytes INTEGER)");
  }
  for (int limit : {30, 128}) {
    TScriptOptions o;
    o.SourcePath = source_;
    o.ScriptPath = dir_.File("limit.sql");
    o.Tables = {"quarterly*"};
    o.IdentifierLimit = limit;
    // Written as a user types it: Oracle reads the unquoted name as SCOTT.
    o.Schema = limit == 30 ? "scott" : "SCOTT";
    o.Data = TScriptData::None;
    const TScriptReport r = WriteMigrationScript(o);
    ASSERT_EQ(r.Tables.size(), 1u);
    EXPECT_EQ(r.Tables[0].size(), limit == 30 ? 30u : 44u);
    const std::vector<std::string> statements = ScriptStatements(ReadAll(o.ScriptPath));
    EXPECT_EQ(test::CheckRules(statements, limit), "");
    // the start checks, then the table
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_NE(statements[0].find("UNISTR('\\00E9')"), std::string::npos) << statements[0];
    EXPECT_NE(statements[1].find("WHERE OWNER = 'SCOTT'"), std::string::npos) << statements[1];
    EXPECT_EQ(statements[2].rfind("create table \"SCOTT\".\"quarterly_revenue", 0), 0u) << statements[2];
  }
}

TEST(ScriptLiterals, NoValueEndsALiteralOrAStatement) {
  struct Case {
    std::string text, literal;
  } cases[] = {
      {"", "''"},
      {"it's", "'it''s'"},
      {"'); DROP TABLE t; --", "'''); DROP TABLE t; --'"},
      {"a\nb", "'a'||CHR(10)||'b'"},
      {"\n/\n", "CHR(10)||'/'||CHR(10)"},
      {"&name", "'&name'"},
      {"tab\tx", "'tab'||CHR(9)||'x'"},
      {"Straße 日本", "'Straße 日本'"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendOracleTextLiteral(out, c.text);
    EXPECT_EQ(out, c.literal) << c.text;
  }
  // long text: pieces of whole characters on lines of their own
  const std::string text = [] {
    std::string s = "a";
    for (int i = 0; i < 1500; ++i) s += "é";
    return s;
  }();
  std::string out;
  AppendOracleTextLiteral(out, text);
  std::istringstream lines(out);
  std::string joined;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 1010u);
    const size_t a = line.find('\''), b = line.rfind('\'');
    ASSERT_TRUE(a != std::string::npos && b > a) << line;
    joined += line.substr(a + 1, b - a - 1);
  }
  EXPECT_EQ(joined, text);
  EXPECT_EQ(PlainDecimal(0.1), "0.1");
  EXPECT_EQ(PlainDecimal(1e20), "100000000000000000000");
  EXPECT_EQ(PlainDecimal(-2.5e-10), "-0.00000000025");
  EXPECT_TRUE(ScriptNameMatches("ord?r*", "Order Details"));
  EXPECT_FALSE(ScriptNameMatches("ord?r", "Order Details"));
}

// The rows of a table with every value's storage class and exact bytes,
// sorted.
std::vector<std::string> TableValues(test::SqliteFile& db, const std::string& table) {
  std::vector<std::string> columns;
  for (const auto& row : db.Rows("SELECT name FROM pragma_table_info('" + table + "')")) columns.push_back(row);
  std::string select = "SELECT ";
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::string c = "\"" + columns[i] + "\"";
    select += (i ? "," : "") + std::string("typeof(") + c + ")||':'||CASE WHEN typeof(" + c +
              ")='real' THEN printf('%!.17g'," + c + ") ELSE hex(" + c + ") END";
  }
  std::string quoted = table;
  for (size_t p = 0; (p = quoted.find('"', p)) != std::string::npos; p += 2) quoted.insert(p, "\"");
  std::vector<std::string> rows = db.Rows(select + " FROM \"" + quoted + "\"");
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST_F(MigrationScript, SqliteScriptRecreatesTheSourceValueForValue) {
  const std::string path = dir_.File("lite.sql");
  Write(path, TScriptData::Inserts, "Sqlite");
  const std::string target = dir_.File("back.db");
  const std::string cmd = "sqlite3 -bail '" + target + "' < '" + path + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  test::SqliteFile src(source_), dst(target);
  const std::vector<std::string> tables = src.Rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  EXPECT_EQ(dst.Rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), tables);
  ASSERT_EQ(tables.size(), 9u);
  for (const auto& t : tables) EXPECT_EQ(TableValues(dst, t), TableValues(src, t)) << t;
  EXPECT_EQ(dst.Value("SELECT count(*) FROM pragma_index_list('child') WHERE origin = 'c'"), "1");
}

// Splits a "VAR 10" data file into records and each record into fields
// (enclosure removed, doubled quotes undone; "<null>" for an empty
// unenclosed field).
std::vector<std::vector<std::string>> LoaderRecords(const std::string& data) {
  std::vector<std::vector<std::string>> out;
  size_t at = 0;
  while (at < data.size()) {
    const size_t len = std::stoul(data.substr(at, 10));
    const std::string rec = data.substr(at + 10, len);
    EXPECT_EQ(rec.size(), len);
    at += 10 + len;
    std::vector<std::string> fields;
    size_t i = 0;
    while (true) {
      std::string f;
      if (i < rec.size() && rec[i] == '"') {
        for (++i; i < rec.size(); ++i) {
          if (rec[i] == '"' && i + 1 < rec.size() && rec[i + 1] == '"') {
            f += '"';
            ++i;
          } else if (rec[i] == '"') {
            ++i;
            break;
          } else {
            f += rec[i];
          }
        }
      } else {
        while (i < rec.size() && rec[i] != ',') f += rec[i++];
        if (f.empty()) f = "<null>";
      }
      fields.push_back(f);
      if (i >= rec.size()) break;
      EXPECT_EQ(rec[i], ',');
      ++i;
    }
    out.push_back(fields);
  }
  return out;
}

TEST_F(MigrationScript, LoaderFilesKeepTheDocumentedStructure) {
  {
    test::SqliteFile db(source_);
    // a record of 1.2 MB: 20 CLOB texts short enough to stay in the data file
    std::string create = "CREATE TABLE huge (id INTEGER PRIMARY KEY", insert = "INSERT INTO huge VALUES (1";
    for (int k = 0; k < 20; ++k) {
      create += ", t" + std::to_string(k) + " TEXT";
      insert += ", printf('%.60000c', 'h')";
    }
    db.Exec(create + "); " + insert + ")");
    // a CHECK constraint, which a direct path load must keep working
    db.Exec("CREATE TABLE checked (id INTEGER PRIMARY KEY, qty INTEGER CHECK (qty > 0)); "
            "INSERT INTO checked VALUES (1, 5)");
  }
  const std::string path = dir_.File("out.sql");
  const TScriptReport r = Write(path, TScriptData::Sqlldr);
  const std::string script = ReadAll(path);
  // the foreign keys come after the load, in keys.sql
  EXPECT_EQ(script.find("foreign key"), std::string::npos) << script;
  const std::string keys = ReadAll(dir_.File("keys.sql"));
  EXPECT_NE(keys.find("foreign key (\"code\") references \"parent\" (\"code\")"), std::string::npos) << keys;
  EXPECT_EQ(keys.substr(keys.size() - 5), "EXIT\n");
  EXPECT_EQ(script.find("INSERT INTO"), std::string::npos) << "the DDL script holds no rows";
  EXPECT_NE(script.find("create table \"many\""), std::string::npos);
  EXPECT_EQ(script.find("rows, the source had"), std::string::npos) << "the row check runs after the load";
  const std::string check = ReadAll(dir_.File("check_rows.sql"));
  EXPECT_NE(check.find("IF n <> 2500 THEN DBMS_OUTPUT.PUT_LINE('many: '"), std::string::npos) << check;
  int controls = 0;
  bool sawChecked = false;
  for (const auto& f : r.Files) {
    if (f.size() < 4 || f.substr(f.size() - 4) != ".ctl") continue;
    ++controls;
    const std::string ctl = ReadAll(f);
    const std::string stem = f.substr(dir_.Path().size() + 1, f.size() - dir_.Path().size() - 5);
    // the clauses in their documented order
    size_t at = 0;
    for (const std::string& clause :
         {std::string("LOAD DATA\n"), std::string("CHARACTERSET AL32UTF8\n"), std::string("LENGTH SEMANTICS BYTE\n"),
          "INFILE '" + stem + ".dat' \"VAR 10\"\n", "BADFILE '" + stem + ".bad'\n", std::string("APPEND\n"),
          std::string("INTO TABLE \""), std::string("FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"'\n"),
          std::string("TRAILING NULLCOLS\n("), std::string("\n)\n")}) {
      const size_t p = ctl.find(clause, at);
      ASSERT_NE(p, std::string::npos) << clause << " in\n" << ctl;
      at = p + clause.size();
    }
    EXPECT_EQ(at, ctl.size());
    // CHECK constraints are evaluated during the direct path load
    if (stem.find("_checked") != std::string::npos) {
      sawChecked = true;
      EXPECT_NE(ctl.find("\nEVALUATE CHECK_CONSTRAINTS\nFIELDS"), std::string::npos) << ctl;
    }
    if (stem.find("_huge") != std::string::npos) EXPECT_EQ(ctl.find("EVALUATE"), std::string::npos) << ctl;
    // buffers beyond the 1 MB default only for a record that needs them
    EXPECT_EQ(ctl.find("\nOPTIONS (READSIZE=1310720, BINDSIZE=1310720)\nLOAD DATA\n") != std::string::npos,
              stem.find("_huge") != std::string::npos)
        << ctl.substr(0, 200);
    // one field line per column (and a filler field before a LOB column),
    // each "name type ..." with a quoted column name; dates with a mask of
    // digits only
    const std::string list = ctl.substr(ctl.find("\n(\n") + 3, ctl.rfind("\n)\n") - ctl.find("\n(\n") - 3);
    std::istringstream fields(list);
    size_t count = 0, lines = 0;
    for (std::string line; std::getline(fields, line);) {
      ++lines;
      EXPECT_EQ(line.back() == ',', lines < static_cast<size_t>(std::count(list.begin(), list.end(), '\n')) + 1) << line;
      if (line.find(" FILLER CHAR(") != std::string::npos) {
        ++count;
        continue;
      }
      EXPECT_TRUE(line.rfind("  \"", 0) == 0) << line;
      if (line.find(" LOBFILE(") != std::string::npos) continue;  // nothing of the record
      ++count;
      EXPECT_TRUE(line.find(" CHAR(") != std::string::npos ||
                  line.find(" DATE \"YYYY-MM-DD HH24:MI:SS\"") != std::string::npos ||
                  line.find(" TIMESTAMP \"YYYY-MM-DD HH24:MI:SS.FF9\"") != std::string::npos)
          << line;
    }
    const auto records = LoaderRecords(ReadAll(dir_.File(stem + ".dat")));
    for (const auto& rec : records) EXPECT_EQ(rec.size(), count) << stem;
    if (stem.find("_texts") != std::string::npos) {
      // "long" is a CLOB: a filler marking NULL, then the text
      ASSERT_EQ(records.size(), 4u);
      EXPECT_EQ(records[2][3], std::string(4500, '\''));
      EXPECT_EQ(records[1][1], "<null>");
      EXPECT_EQ(records[1][2], "N");
      EXPECT_NE(records[0][3].find("'\n/\n"), std::string::npos);
    }
    if (stem.find("_blobs") != std::string::npos) {
      // BLOBs: the name of a file of raw bytes, empty for NULL
      ASSERT_EQ(records.size(), 3u);
      EXPECT_EQ(records[0][1], stem + "_lobs/1_2.bin");
      EXPECT_EQ(ReadAll(dir_.File(records[0][1])), EveryByte(256));
      EXPECT_EQ(ReadAll(dir_.File(records[0][2])), EveryByte(5000));
      EXPECT_EQ(records[1][2], "<null>");
      EXPECT_NE(ctl.find("\"big\" LOBFILE(LOBFILE_3) TERMINATED BY EOF NULLIF LOBFILE_3=BLANKS"), std::string::npos)
          << ctl;
    }
    if (stem.find("_dates") != std::string::npos) {
      ASSERT_EQ(records.size(), 5u);
      EXPECT_EQ(records[1][1], "2024-02-29 00:00:00");
      EXPECT_EQ(records[4][1], "2024-03-01 00:00:00");
      EXPECT_EQ(records[4][2], "<null>");
      EXPECT_NE(ctl.find("\"d\" DATE \"YYYY-MM-DD HH24:MI:SS\""), std::string::npos) << ctl;
    }
    if (stem.find("_twodigit") != std::string::npos) {
      ASSERT_EQ(records.size(), 4u);
      EXPECT_EQ(records[0][1], "1985-12-31 00:00:00");
      EXPECT_EQ(records[3][1], "1950-06-15 00:00:00");
    }
  }
  EXPECT_EQ(controls, 11);
  EXPECT_TRUE(sawChecked);
}

// The column types of a CREATE TABLE statement of the script, by column name.
std::map<std::string, std::string> CreatedTypes(const std::string& script, const std::string& table) {
  std::map<std::string, std::string> out;
  const size_t at = script.find("create table \"" + table + "\" (\n");
  if (at == std::string::npos) return out;
  std::istringstream in(script.substr(at, script.find("\n);", at) - at));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '"') continue;
    const size_t end = line.find('"', 1);
    std::string type = line.substr(end + 2);
    type = type.substr(0, type.find_first_of(" ,("));
    out[line.substr(1, end - 1)] = LowerAscii(type);
  }
  return out;
}

// What SQL*Loader's documentation allows for LOB columns, checked on a
// control file's field list (one field a line): a filler field carries no
// NULLIF (SQL*Loader-00413); TERMINATED BY EOF only with LOBFILE (-00260);
// a LOBFILE's name comes from a filler field before it; only LOB columns
// load from LOBFILEs, CLOB text with its character set; a BLOB never takes
// a field of the data file (hex text is not its bytes); every LOB column has
// a NULLIF (the only way to load NULL into a LOB) and none tests its own
// text (a text of blanks would become NULL). Returns the problems found.
std::string LoaderControlProblems(const std::string& ctl, const std::map<std::string, std::string>& types) {
  std::string problems;
  const size_t open = ctl.find("\n(\n"), close = ctl.rfind("\n)\n");
  if (open == std::string::npos || close == std::string::npos) return "no field list\n";
  std::set<std::string> fillers;
  std::istringstream in(ctl.substr(open + 3, close - open - 3));
  for (std::string line; std::getline(in, line);) {
    line = SchemaTrim(line);
    if (!line.empty() && line.back() == ',') line.pop_back();
    // a quoted name may hold blanks and doubled quotes
    size_t end = line.find(' ');
    if (!line.empty() && line.front() == '"') {
      end = 1;
      while ((end = line.find('"', end)) != std::string::npos && end + 1 < line.size() && line[end + 1] == '"') end += 2;
      end = end == std::string::npos ? line.size() : end + 1;
    }
    std::string name = line.substr(0, end);
    const std::string rest = line.substr(name.size());
    const bool filler = rest.find(" FILLER ") == 0;
    const bool lobfile = rest.find(" LOBFILE(") == 0;
    if (name.size() > 1 && name.front() == '"') name = name.substr(1, name.size() - 2);
    if (filler) {
      if (rest.find("NULLIF") != std::string::npos || rest.find("DEFAULTIF") != std::string::npos)
        problems += line + ": a filler field with a NULLIF or DEFAULTIF\n";
      fillers.insert(name);
      continue;
    }
    if (rest.find("TERMINATED BY EOF") != std::string::npos && !lobfile) problems += line + ": EOF without LOBFILE\n";
    const auto type = types.find(name);
    if (type == types.end()) {
      problems += line + ": not a column of the table\n";
      continue;
    }
    const bool blob = type->second == "blob", clob = type->second == "clob" || type->second == "nclob";
    if (lobfile) {
      const size_t a = rest.find('(') + 1;
      const std::string source = rest.substr(a, rest.find_first_of(" )", a) - a);
      if (!fillers.count(source)) problems += line + ": the LOBFILE's name is not a filler field before it\n";
      if (!blob && !clob) problems += line + ": only LOB columns load from LOBFILEs\n";
      if (clob && rest.find(" CHARACTERSET AL32UTF8)") == std::string::npos)
        problems += line + ": CLOB text without its character set\n";
    } else if (blob) {
      problems += line + ": a BLOB from a field of the data file\n";
    }
    if (blob || clob) {
      const size_t nullif = rest.find(" NULLIF ");
      if (nullif == std::string::npos)
        problems += line + ": a LOB without NULLIF loads NULL as an empty LOB\n";
      else if (rest.find("\"" + name + "\"=", nullif) != std::string::npos)
        problems += line + ": NULLIF on the LOB's own text\n";
      else if (!fillers.count(rest.substr(nullif + 8, rest.find('=', nullif) - nullif - 8)))
        problems += line + ": NULLIF does not test a filler field\n";
    }
  }
  return problems;
}

// LOB columns in the loader files: a BLOB value is a file of its raw bytes
// (an empty file for an empty BLOB), a long CLOB text likewise; NULL is an
// empty filler field; shorter CLOB text stays in the data file, its NULL
// marked in a filler field so a text of blanks stays text. The control file
// passes the documented rules; load.sh runs sqlldr where the names resolve.
TEST_F(MigrationScript, LoaderFilesCarryLobsAsTheirOwnFiles) {
  const std::string source = dir_.File("lobs.db");
  const std::string longText = [] {
    std::string s;
    for (int i = 0; i < 40000; ++i) s += "\xC3\xA9";  // 80,000 bytes
    return s;
  }();
  {
    test::SqliteFile db(source);
    // a column named like the filler field the loader files would give "img"
    db.Exec("CREATE TABLE pics (id INTEGER PRIMARY KEY, img BLOB, doc TEXT, note TEXT, LOBFILE_2 TEXT)");
    db.Exec("INSERT INTO pics VALUES (1, X'" + HexOf(EveryByte(300)) + "', '" + longText + "', printf('%.5000c', 'n'), 'x'),"
            " (2, NULL, NULL, NULL, NULL), (3, X'', '', '   ', 'y'), (4, X'00', 'short', '', 'z')");
  }
  TScriptOptions o;
  o.SourcePath = source;
  o.ScriptPath = dir_.File("lobs.sql");
  o.Data = TScriptData::Sqlldr;
  WriteMigrationScript(o);
  const std::string ctl = ReadAll(dir_.File("1_pics.ctl"));
  const auto types = CreatedTypes(ReadAll(o.ScriptPath), "pics");
  ASSERT_EQ(types.at("img"), "blob");
  ASSERT_EQ(types.at("doc"), "clob");
  ASSERT_EQ(types.at("note"), "clob");
  EXPECT_EQ(LoaderControlProblems(ctl, types), "") << ctl;
  // the filler's name is no column's name
  EXPECT_NE(ctl.find("  LOBFILE_2_ FILLER CHAR("), std::string::npos) << ctl;
  EXPECT_NE(ctl.find("  \"LOBFILE_2\" CHAR("), std::string::npos) << ctl;

  const auto records = LoaderRecords(ReadAll(dir_.File("1_pics.dat")));
  ASSERT_EQ(records.size(), 4u);
  // id, img's file, doc's file, note's NULL mark, note, LOBFILE_2
  for (const auto& r : records) ASSERT_EQ(r.size(), 6u);
  const std::string lobs = "1_pics_lobs/";
  const std::vector<std::vector<std::string>> expected = {
      {"1", lobs + "1_2.bin", lobs + "1_3.txt", "<null>", std::string(5000, 'n'), "x"},
      {"2", "<null>", "<null>", "N", "<null>", "<null>"},
      {"3", lobs + "3_2.bin", "<null>", "<null>", "   ", "y"},
      {"4", lobs + "4_2.bin", lobs + "4_3.txt", "N", "<null>", "z"},
  };
  EXPECT_EQ(records, expected);
  // the recording stand-in: where sqlldr runs, the names find the bytes
  const std::string fake = dir_.File("sqlldr");
  {
    std::ofstream f(fake);
    f << "#!/bin/sh\npwd >>\"" << dir_.File("where.txt") << "\"\necho \"$*\" >>\"" << dir_.File("calls.txt")
      << "\"\nexit 0\n";
  }
  ::chmod(fake.c_str(), 0755);
  const std::string cmd = "cd / && SQLLDR='" + fake + "' '" + dir_.File("load.sh") + "' 'scott/tiger@db' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string where = ReadAll(dir_.File("where.txt"));
  ASSERT_FALSE(where.empty());
  where.pop_back();
  EXPECT_NE(ReadAll(dir_.File("calls.txt")).find("control=1_pics.ctl"), std::string::npos);
  const std::map<std::string, std::string> files = {
      {lobs + "1_2.bin", EveryByte(300)}, {lobs + "1_3.txt", longText}, {lobs + "3_2.bin", ""},
      {lobs + "4_2.bin", std::string(1, '\0')}, {lobs + "4_3.txt", "short"}};
  for (const auto& [name, bytes] : files) {
    struct stat st {};
    ASSERT_EQ(::stat((where + "/" + name).c_str(), &st), 0) << name;
    EXPECT_EQ(ReadAll(where + "/" + name), bytes) << name;
  }
  // nothing else in the folder: no file for NULL or ''
  size_t count = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.File("1_pics_lobs"))) count += e.is_regular_file();
  EXPECT_EQ(count, files.size());
}

// One table of date texts, one column per format, written three ways: the
// script's literals, the loader's data fields and what the direct path binds
// (with its statement's mask). All three give the date detection validated
// (two-digit years in the RR window, quotes and blanks gone; "yy-mm-dd
// hh24:mi" values read year first), written out here by hand.
TEST_F(MigrationScript, ScriptLoaderAndDirectPathReadDatesAlike) {
  const std::vector<std::string> columns = {"ymdhm", "dmy2", "quoted", "monyy", "ampm"};
  const std::vector<std::vector<std::string>> texts = {
      {"85-03-12 10:00", "31/12/85", " '2024-3-1' ", "05-Mar-20", "03/15/2020 03:04:05 PM"},
      {"03-12-31 23:59", "01/02/03", "\"2024-12-31\"", "31-Dec-99", "12/01/1999 12:00:00 AM"},
      {"49-01-02 0:05", "15/06/50", "2024-02-29", "01-JAN-49", "02/29/2024 12:30:00 PM"},
  };
  const std::vector<std::vector<std::string>> expected = {
      {"1985-03-12 10:00:00", "1985-12-31 00:00:00", "2024-03-01 00:00:00", "2020-03-05 00:00:00",
       "2020-03-15 15:04:05"},
      {"2003-12-31 23:59:00", "2003-02-01 00:00:00", "2024-12-31 00:00:00", "1999-12-31 00:00:00",
       "1999-12-01 00:00:00"},
      {"2049-01-02 00:05:00", "1950-06-15 00:00:00", "2024-02-29 00:00:00", "2049-01-01 00:00:00",
       "2024-02-29 12:30:00"},
  };
  const std::string source = dir_.File("dates.db");
  {
    test::SqliteFile db(source);
    db.Exec("CREATE TABLE d (id INTEGER PRIMARY KEY, ymdhm TEXT, dmy2 TEXT, quoted DATE, monyy TEXT, ampm TEXT)");
    for (size_t r = 0; r < texts.size(); ++r) {
      std::string values = std::to_string(r + 1);
      for (const std::string& t : texts[r]) values += ", '" + ReplaceAll(t, "'", "''") + "'";
      db.Exec("INSERT INTO d VALUES (" + values + ")");
    }
  }
  TScriptOptions o;
  o.SourcePath = source;
  o.Dialect = "Oracle";
  // the script: TO_DATE('<canonical>', 'YYYY-MM-DD HH24:MI:SS') per value
  o.ScriptPath = dir_.File("inserts.sql");
  o.Data = TScriptData::Inserts;
  WriteMigrationScript(o);
  std::vector<std::vector<std::string>> script;
  for (const std::string& st : ScriptStatements(ReadAll(o.ScriptPath))) {
    if (st.rfind("INSERT INTO \"d\"", 0) != 0) continue;
    std::vector<std::string> row;
    for (size_t at = st.find("TO_DATE('"); at != std::string::npos; at = st.find("TO_DATE('", at + 1)) {
      const size_t b = at + 9;
      row.push_back(st.substr(b, st.find('\'', b) - b));
      EXPECT_EQ(st.substr(st.find('\'', b), 27), "', 'YYYY-MM-DD HH24:MI:SS')") << st;
    }
    script.push_back(row);
  }
  EXPECT_EQ(script, expected);
  // the loader files: the data fields, read with the same mask
  o.ScriptPath = dir_.File("loader.sql");
  o.Data = TScriptData::Sqlldr;
  const TScriptReport r = WriteMigrationScript(o);
  std::vector<std::vector<std::string>> loader;
  for (const std::string& f : r.Files) {
    if (f.size() < 6 || f.substr(f.size() - 6) != "_d.ctl") continue;
    const std::string ctl = ReadAll(f);
    for (const std::string& c : columns)
      EXPECT_NE(ctl.find("\"" + c + "\" DATE \"YYYY-MM-DD HH24:MI:SS\""), std::string::npos) << ctl;
    for (auto rec : LoaderRecords(ReadAll(f.substr(0, f.size() - 4) + ".dat"))) {
      rec.erase(rec.begin());
      loader.push_back(rec);
    }
  }
  EXPECT_EQ(loader, expected);
  // the direct path: each column's format detected from its values as a
  // load detects it, each value converted and bound for the statement
  test::TMemStruct st("Oracle");
  st.Table = "D";
  TSampleRows rows;
  for (const auto& t : texts) rows.push_back(t);
  for (size_t k = 0; k < columns.size(); ++k) {
    st.Field(columns[k], TFieldType::ftDateTime, "DATE");
    st.Formats[columns[k]] = st.Parser->DetectColumnFormat(rows, static_cast<int>(k), columns[k]);
  }
  TSqlCreator creator;
  creator.SetTableStruct(&st);
  creator.Prepare();
  std::vector<std::vector<std::string>> direct;
  for (const auto& t : texts) {
    std::vector<std::string> row;
    for (size_t k = 0; k < columns.size(); ++k) {
      const int i = static_cast<int>(k);
      EXPECT_EQ(creator.GetValueExpr(i), "to_date(:" + creator.GetParamName(i) + ",'YYYY-MM-DD HH24:MI:SS')");
      row.push_back(creator.ConvertDate(i, t[k]));
    }
    direct.push_back(row);
  }
  EXPECT_EQ(direct, expected);
}

TEST_F(MigrationScript, LoadShellRunsSqlldrPerTableAndStopsAtTheFirstFailure) {
  const std::string path = dir_.File("out.sql");
  Write(path, TScriptData::Sqlldr);
  const std::string fake = dir_.File("sqlldr");
  {
    std::ofstream f(fake);
    f << "#!/bin/sh\n"
         "echo \"$*\" >>\"" << dir_.File("calls.txt") << "\"\n"
         "for a; do case $a in parfile=*) cat \"${a#parfile=}\" >>\"" << dir_.File("parfiles.txt") << "\";; esac; done\n"
         "case \"$*\" in *\"$FAIL_ON\"*) exit 2;; esac\n"
         "exit 0\n";
  }
  ::chmod(fake.c_str(), 0755);
  const std::string load = dir_.File("load.sh");
  std::string cmd = "SQLLDR='" + fake + "' FAIL_ON=never '" + load + "' 'scott/tiger@db' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::vector<std::string> calls;
  {
    std::istringstream in(ReadAll(dir_.File("calls.txt")));
    for (std::string l; std::getline(in, l);) calls.push_back(l);
  }
  ASSERT_EQ(calls.size(), 9u);
  size_t parent = 99, child = 99;
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].find("tiger"), std::string::npos) << "no password on the command line";
    EXPECT_NE(calls[i].find("control="), std::string::npos);
    EXPECT_NE(calls[i].find("errors=0"), std::string::npos);
    if (calls[i].find("_parent.ctl") != std::string::npos) parent = i;
    if (calls[i].find("_child.ctl") != std::string::npos) child = i;
    // the keys come after the load: every table on the direct path
    EXPECT_NE(calls[i].find("direct=true"), std::string::npos) << calls[i];
  }
  EXPECT_LT(parent, child) << "referenced tables load first";
  // the session's language settings do not change what the files mean
  EXPECT_NE(ReadAll(load).find("NLS_LANG=AMERICAN_AMERICA.AL32UTF8\nNLS_NUMERIC_CHARACTERS='.,'\n"),
            std::string::npos);
  EXPECT_NE(ReadAll(dir_.File("parfiles.txt")).find("userid=\"scott/tiger@db\""), std::string::npos);

  // a table with rejected rows stops the run
  std::remove(dir_.File("calls.txt").c_str());
  cmd = "SQLLDR='" + fake + "' FAIL_ON=_parent.ctl '" + load + "' 'scott/tiger@db' >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string calls2 = ReadAll(dir_.File("calls.txt"));
  EXPECT_EQ(static_cast<size_t>(std::count(calls2.begin(), calls2.end(), '\n')), parent + 1);
}

// A value the target would refuse keeps its row out of the script and the
// loader files: the row goes to the bad-records file beside the script
// with its reason, the other rows go on, the row-count check expects what
// was written, and the command exits 3.
TEST_F(MigrationScript, RowsTheTargetWouldRefuseGoToTheBadRecordsFile) {
  const std::string evil = dir_.File("evil.db");
  {
    test::SqliteFile db(evil);
    db.Exec("CREATE TABLE Evil (id INTEGER PRIMARY KEY, amount NUMERIC, born DATE);"
            "INSERT INTO Evil VALUES (1, 12.5, '2021-03-03'), (2, '1,200.50', '2021-03-04'), (3, 7, 'yesterday'),"
            " (4, 8, '2021-03-05');");
  }
  for (TScriptData data : {TScriptData::Inserts, TScriptData::Sqlldr}) {
    SCOPED_TRACE(data == TScriptData::Inserts ? "inserts" : "sqlldr");
    const std::string script = dir_.File("evil.sql");
    const TScriptReport r = WriteFrom(evil, script, data);
    EXPECT_EQ(r.Rejected, 2);
    ASSERT_EQ(r.BadFiles, std::vector<std::string>{dir_.File("evil_bad.csv")});
    const std::string bad = ReadAll(dir_.File("evil_bad.csv"));
    EXPECT_NE(bad.find("\"2\",\"1,200.50\",\"2021-03-04\""), std::string::npos) << bad;
    EXPECT_NE(bad.find("\"3\",\"7\",\"yesterday\""), std::string::npos) << bad;
    EXPECT_EQ(bad.find("2021-03-05"), std::string::npos) << bad;
    const std::string reasons = ReadAll(dir_.File("evil_bad.reasons.txt"));
    EXPECT_EQ(reasons,
              "row 2: column amount: not a number: 1,200.50\n"
              "row 3: column born: 'yesterday' does not fit the column's date format \"yyyy-mm-dd\"\n");
    const std::string check = ReadAll(data == TScriptData::Inserts ? script : dir_.File("check_rows.sql"));
    EXPECT_NE(check.find("IF n <> 2 THEN"), std::string::npos) << check;
    if (data == TScriptData::Inserts) {
      const std::string text = ReadAll(script);
      EXPECT_NE(text.find("VALUES (1,12.5,TO_DATE('2021-03-03 00:00:00'"), std::string::npos) << text;
      EXPECT_NE(text.find("VALUES (4,8,TO_DATE('2021-03-05 00:00:00'"), std::string::npos) << text;
      EXPECT_EQ(text.find("VALUES (2,"), std::string::npos);
      EXPECT_EQ(text.find("VALUES (3,"), std::string::npos);
    } else {
      const std::string dat = ReadAll(dir_.File("1_Evil.dat"));
      EXPECT_NE(dat.find("2021-03-05 00:00:00"), std::string::npos) << dat;
      EXPECT_EQ(dat.find("1,200.50"), std::string::npos) << dat;
    }
    // The next script's rejects would otherwise go beside these, numbered.
    std::remove(dir_.File("evil_bad.csv").c_str());
    std::remove(dir_.File("evil_bad.reasons.txt").c_str());
  }
  std::vector<std::string> args = {"script", "sqlite_database=" + evil, "script=" + dir_.File("cmd.sql")};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  EXPECT_EQ(RunScriptCommand(static_cast<int>(argv.size()), argv.data()), 3);
}

// Doubles travel with every digit: as numbers into NUMBER columns, and as
// the same shortest text a load binds into text columns (an untyped column
// that holds them). A double a NUMBER column cannot hold (beyond 1e126, or
// so small that Oracle would keep 0 instead) is refused, like an infinity.
TEST_F(MigrationScript, DoublesKeepEveryDigitAndNumbersOracleCannotHoldAreRefused) {
  const std::string path = dir_.File("doubles.db");
  {
    test::SqliteFile db(path);
    db.Exec("CREATE TABLE d (id INTEGER PRIMARY KEY, r REAL, u);"
            "INSERT INTO d VALUES (1, 2.5, 3.141592653589793), (2, 0.0, 1.0 / 3), (3, NULL, 1e-320),"
            " (4, 1e-200, 'a'), (5, -1e-140, 'b'), (6, 5e126, 'c'), (7, 1e125, 0.1), (8, -0.0, 9e999),"
            " (9, 1.0000000000000002, 'd');");
  }
  for (TScriptData data : {TScriptData::Inserts, TScriptData::Sqlldr}) {
    SCOPED_TRACE(data == TScriptData::Inserts ? "inserts" : "sqlldr");
    const std::string script = dir_.File("doubles.sql");
    const TScriptReport r = WriteFrom(path, script, data);
    EXPECT_EQ(r.Rejected, 3);
    EXPECT_EQ(ReadAll(dir_.File("d_bad.reasons.txt")),
              "row 4: column r: a number Oracle cannot hold: 1E-200\n"
              "row 5: column r: a number Oracle cannot hold: -1E-140\n"
              "row 6: column r: a number Oracle cannot hold: 5E126\n");
    const std::string bad = ReadAll(dir_.File("d_bad.csv"));
    EXPECT_NE(bad.find("\"4\",\"1E-200\",\"a\""), std::string::npos) << bad;
    const std::string out = ReadAll(data == TScriptData::Inserts ? script : dir_.File("1_d.dat"));
    for (const char* text : {"3.141592653589793", "0.3333333333333333", "1E-320", "INF"})
      EXPECT_NE(out.find(std::string(data == TScriptData::Inserts ? "'" : "\"") + text), std::string::npos)
          << text << "\n" << out;
    EXPECT_NE(out.find("1.0000000000000002"), std::string::npos) << out;
    EXPECT_EQ(out.find("3.14159265358979'"), std::string::npos) << "fifteen digits lose the value\n" << out;
    EXPECT_EQ(out.find("1E-200"), std::string::npos) << out;
  }
}

// The end and the start of an Oracle script: a count that differs fails
// it, EXIT ends it; a second run stops before creating anything, or with
// replace drops the script's own tables first (a table that is not there
// is no error); no line is longer than SQL*Plus reads.
TEST_F(MigrationScript, OracleScriptStartsAndEndsSafely) {
  {
    test::SqliteFile db(source_);
    std::string wide = "CREATE TABLE wide (";
    for (int k = 0; k < 120; ++k) wide += (k ? ", " : "") + std::string("a_fairly_long_column_name_") + std::to_string(k) + " TEXT";
    db.Exec(wide + ")");
    db.Exec("INSERT INTO wide (a_fairly_long_column_name_0, a_fairly_long_column_name_119) VALUES ('x', 'y')");
  }
  for (bool replace : {false, true}) {
    TScriptOptions o;
    o.SourcePath = source_;
    o.ScriptPath = dir_.File("start.sql");
    o.Replace = replace;
    o.Tables = {"parent", "child", "wide"};
    WriteMigrationScript(o);
    const std::string script = ReadAll(o.ScriptPath);
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) ASSERT_LE(line.size(), 2499u) << line.substr(0, 80);
    EXPECT_EQ(script.substr(script.size() - 5), "EXIT\n");
    EXPECT_NE(script.find("RAISE_APPLICATION_ERROR(-20002, differ || ' tables do not hold the rows of the source"),
              std::string::npos);
    const size_t create = script.find("create table");
    ASSERT_NE(create, std::string::npos);
    const size_t nls = script.find("UNISTR('\\00E9')");
    EXPECT_LT(nls, create);
    EXPECT_NE(script.find("NLS_LANG=AMERICAN_AMERICA.AL32UTF8"), std::string::npos);
    if (!replace) {
      const size_t stop = script.find("RAISE_APPLICATION_ERROR(-20001");
      EXPECT_LT(stop, create);
      EXPECT_NE(script.find("AND TABLE_NAME IN (\n    'child',\n    'parent',\n    'wide');"), std::string::npos) << script;
      EXPECT_EQ(script.find("DROP TABLE"), std::string::npos);
    } else {
      EXPECT_EQ(script.find("RAISE_APPLICATION_ERROR(-20001"), std::string::npos);
      // with the keys that refer to them; only "table or view does not exist" is passed over
      for (const char* t : {"child", "parent", "wide"})
        EXPECT_LT(script.find("EXECUTE IMMEDIATE 'DROP TABLE \"" + std::string(t) + "\" CASCADE CONSTRAINTS PURGE'"),
                  create)
            << t;
      EXPECT_NE(script.find("IF SQLCODE <> -942 THEN"), std::string::npos);
    }
    int rc = 0;
    const std::string report = test::RunOracleGrammar(ScriptStatements(script), dir_.Path(), rc);
    EXPECT_EQ(rc, 0) << report;
  }
}

// Schemas shaped like the well-known sample databases, written here with
// their awkward parts: self-references (employees reporting to employees),
// tables that refer to each other (a store's manager is staff of a store),
// composite keys, names with blanks, non-ASCII text, dates and timestamps as
// text, pictures as BLOBs, a long text value and a unique index wider than a
// key may be.
const char* const kNorthwindLike = R"SQL(
CREATE TABLE Categories (CategoryID INTEGER PRIMARY KEY AUTOINCREMENT, CategoryName VARCHAR(15) NOT NULL,
  Description TEXT, Picture BLOB);
INSERT INTO Categories (CategoryName, Description, Picture) VALUES ('Beverages', 'Soft drinks, coffees, teas', X'FFD8FFE000104A46'),
  ('Condiments', 'Sweet and savory sauces', NULL);
CREATE TABLE Employees (EmployeeID INTEGER PRIMARY KEY, LastName VARCHAR(20) NOT NULL, FirstName VARCHAR(10) NOT NULL,
  BirthDate DATETIME, HireDate DATETIME, ReportsTo INTEGER REFERENCES Employees (EmployeeID), Notes TEXT);
INSERT INTO Employees VALUES (1, 'Davolio', 'Nancy', '1948-12-08 00:00:00', '1992-05-01 00:00:00', 2, 'Education includes a BA in psychology.'),
  (2, 'Fuller', 'Andrew', '1952-02-19 00:00:00', '1992-08-14 00:00:00', NULL, 'Andrew received his BTS commercial.'),
  (3, 'Peacock', 'Margaret', '1937-09-19 00:00:00', '1993-05-03 00:00:00', 2, 'Café, crème brûlée');
CREATE TABLE Customers (CustomerID VARCHAR(5) PRIMARY KEY, CompanyName VARCHAR(40) NOT NULL, City VARCHAR(15), Country VARCHAR(15));
INSERT INTO Customers VALUES ('ALFKI', 'Alfreds Futterkiste', 'Berlin', 'Germany'),
  ('BOLID', 'Bólido Comidas preparadas', 'Madrid', 'Spain'), ('LINOD', 'LINO-Delicateses', 'I. de Margarita', 'Venezuela');
CREATE TABLE Orders (OrderID INTEGER PRIMARY KEY, CustomerID VARCHAR(5) REFERENCES Customers (CustomerID),
  EmployeeID INTEGER REFERENCES Employees (EmployeeID), OrderDate DATETIME, Freight NUMERIC DEFAULT 0);
INSERT INTO Orders VALUES (10248, 'ALFKI', 1, '1996-07-04 00:00:00', 32.38), (10249, 'BOLID', 3, '1996-07-05 00:00:00', 11.61);
CREATE TABLE [Order Details] (OrderID INTEGER NOT NULL REFERENCES Orders (OrderID), ProductID INTEGER NOT NULL,
  UnitPrice NUMERIC NOT NULL DEFAULT 0, Quantity SMALLINT NOT NULL DEFAULT 1, Discount REAL NOT NULL DEFAULT 0,
  PRIMARY KEY (OrderID, ProductID));
INSERT INTO [Order Details] VALUES (10248, 11, 14, 12, 0), (10248, 42, 9.8, 10, 0.15), (10249, 14, 18.6, 9, 0);
)SQL";

const char* const kChinookLike = R"SQL(
CREATE TABLE Artist (ArtistId INTEGER PRIMARY KEY, Name NVARCHAR(120));
INSERT INTO Artist VALUES (1, 'AC/DC'), (2, 'Antônio Carlos Jobim'), (3, 'Motörhead'), (4, '喜多郎'), (5, NULL);
CREATE TABLE Album (AlbumId INTEGER PRIMARY KEY, Title NVARCHAR(160) NOT NULL, ArtistId INTEGER NOT NULL REFERENCES Artist (ArtistId));
CREATE INDEX IFK_AlbumArtistId ON Album (ArtistId);
INSERT INTO Album VALUES (1, 'For Those About To Rock We Salute You', 1), (2, 'Warner 25 Anos', 2), (3, 'Ace Of Spades', 3);
CREATE TABLE Employee (EmployeeId INTEGER PRIMARY KEY, LastName NVARCHAR(20) NOT NULL, ReportsTo INTEGER REFERENCES Employee (EmployeeId),
  BirthDate DATETIME, HireDate DATETIME, Notes TEXT);
INSERT INTO Employee VALUES (1, 'Adams', NULL, '1962-02-18 00:00:00', '2002-08-14 00:00:00', NULL),
  (2, 'Edwards', 1, '1958-12-08 00:00:00', '2002-05-01 00:00:00', printf('%.5000c', 'é'));
CREATE TABLE Track (TrackId INTEGER PRIMARY KEY, Name NVARCHAR(200) NOT NULL, AlbumId INTEGER REFERENCES Album (AlbumId),
  Composer NVARCHAR(220), Milliseconds INTEGER NOT NULL, Bytes INTEGER, UnitPrice NUMERIC(10,2) NOT NULL);
INSERT INTO Track VALUES (1, 'For Those About To Rock (We Salute You)', 1, 'Angus Young, Malcolm Young, Brian Johnson', 343719, 11170334, 0.99),
  (2, 'Águas De Março', 2, 'Antônio Carlos Jobim', 185338, 6045050, 0.99), (3, 'Ace Of Spades', 3, NULL, 169900, 5572929, 0.99);
CREATE TABLE Playlist (PlaylistId INTEGER PRIMARY KEY, Name NVARCHAR(120));
INSERT INTO Playlist VALUES (1, 'Music'), (2, 'Grunge');
CREATE TABLE PlaylistTrack (PlaylistId INTEGER NOT NULL REFERENCES Playlist (PlaylistId), TrackId INTEGER NOT NULL REFERENCES Track (TrackId),
  PRIMARY KEY (PlaylistId, TrackId));
INSERT INTO PlaylistTrack VALUES (1, 1), (1, 2), (2, 3);
)SQL";

const char* const kSakilaLike = R"SQL(
CREATE TABLE store (store_id INTEGER PRIMARY KEY, manager_staff_id INTEGER NOT NULL REFERENCES staff (staff_id),
  last_update TIMESTAMP NOT NULL);
CREATE TABLE staff (staff_id INTEGER PRIMARY KEY, first_name VARCHAR(45) NOT NULL, store_id INTEGER NOT NULL REFERENCES store (store_id),
  picture BLOB, last_update TIMESTAMP NOT NULL);
INSERT INTO store VALUES (1, 1, '2006-02-15 04:57:12'), (2, 2, '2006-02-15 04:57:12');
INSERT INTO staff VALUES (1, 'Mike', 1, X'89504E470D0A1A0A', '2006-02-15 03:57:16'), (2, 'Jon', 2, NULL, '2006-02-15 03:57:16');
CREATE TABLE actor (actor_id INTEGER PRIMARY KEY, first_name VARCHAR(45) NOT NULL, last_name VARCHAR(45) NOT NULL,
  last_update TIMESTAMP NOT NULL);
CREATE INDEX idx_actor_last_name ON actor (last_name);
INSERT INTO actor VALUES (1, 'PENELOPE', 'GUINESS', '2006-02-15 04:34:33'), (2, 'NICK', 'WAHLBERG', '2006-02-15 04:34:33');
CREATE TABLE film (film_id INTEGER PRIMARY KEY, title VARCHAR(255) NOT NULL, description TEXT, release_year VARCHAR(4),
  rental_rate DECIMAL(4,2) NOT NULL DEFAULT 4.99, length SMALLINT, rating VARCHAR(10) DEFAULT 'G',
  special_features VARCHAR(100), last_update TIMESTAMP NOT NULL);
INSERT INTO film VALUES (1, 'ACADEMY DINOSAUR', 'A Epic Drama of a Feminist And a Mad Scientist', '2006', 0.99, 86, 'PG',
  'Deleted Scenes,Behind the Scenes', '2006-02-15 05:03:42'), (2, 'ACE GOLDFINGER', NULL, '2006', 4.99, 48, 'G', NULL, '2006-02-15 05:03:42');
CREATE TABLE film_actor (actor_id INTEGER NOT NULL REFERENCES actor (actor_id), film_id INTEGER NOT NULL REFERENCES film (film_id),
  last_update TIMESTAMP NOT NULL, PRIMARY KEY (actor_id, film_id));
INSERT INTO film_actor VALUES (1, 1, '2006-02-15 05:05:03'), (2, 1, '2006-02-15 05:05:03'), (2, 2, '2006-02-15 05:05:03');
CREATE TABLE film_text (film_id INTEGER PRIMARY KEY, title VARCHAR(2000) NOT NULL, note VARCHAR(2000));
CREATE UNIQUE INDEX ux_film_text ON film_text (title, note);
INSERT INTO film_text VALUES (1, 'ACADEMY DINOSAUR', 'x'), (2, 'ACE GOLDFINGER', NULL);
CREATE TABLE rental (rental_id INTEGER PRIMARY KEY, rental_date DATETIME NOT NULL, inventory_id INTEGER NOT NULL,
  customer_id INTEGER NOT NULL, return_date DATETIME, staff_id INTEGER NOT NULL REFERENCES staff (staff_id),
  last_update TIMESTAMP NOT NULL, UNIQUE (rental_date, inventory_id, customer_id));
INSERT INTO rental VALUES (1, '2005-05-24 22:53:30', 367, 130, '2005-05-26 22:04:30', 1, '2006-02-15 21:30:53'),
  (2, '2005-05-24 22:54:33', 1525, 459, NULL, 2, '2006-02-15 21:30:53');
)SQL";

// The rules a script and its loader files keep, checked on what they say:
// dates with the one mask of digits (never a two-digit year, no quotes kept
// in a value), the proof of the client's character set before anything is
// made, no line over 2,499 bytes, the row check that fails and EXIT at the
// end, the DDL within the server's rules (key length included) and the
// independent grammar; loader runs with the foreign keys after every load,
// NLS-free field masks, LOB columns as documented. Returns the problems.
std::string SampleScriptProblems(const std::string& source, const std::string& dir, const std::string& name) {
  std::string problems;
  for (TScriptData data : {TScriptData::Inserts, TScriptData::Sqlldr}) {
    const std::string folder = dir + "/" + name + (data == TScriptData::Sqlldr ? "-sqlldr" : "-inserts");
    std::filesystem::create_directories(folder);
    TScriptOptions o;
    o.SourcePath = source;
    o.ScriptPath = folder + "/out.sql";
    o.Data = data;
    const TScriptReport report = WriteMigrationScript(o);
    const std::string script = ReadAll(o.ScriptPath);
    const std::string where = name + (data == TScriptData::Sqlldr ? " (loader) " : " ");
    if (report.Rejected != 0) problems += where + "rows rejected\n";
    // item 4: SQL*Plus line length
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);)
      if (line.size() > 2499) problems += where + "line of " + std::to_string(line.size()) + " bytes\n";
    // item 1: dates
    for (const char* call : {"TO_DATE(", "TO_TIMESTAMP("})
      for (size_t at = script.find(call); at != std::string::npos; at = script.find(call, at + 1)) {
        const std::string text = script.substr(at, script.find(')', at) - at);
        const bool date = call[3] == 'D';
        if (text.find(date ? ", 'YYYY-MM-DD HH24:MI:SS'" : ", 'YYYY-MM-DD HH24:MI:SS.FF9'") == std::string::npos ||
            text.find("''") != std::string::npos)
          problems += where + "date call " + text + "\n";
      }
    if (script.find("YY'") != std::string::npos) problems += where + "a two-digit year mask\n";
    // item 3: the character set is proven before anything is made
    const size_t probe = script.find("UNISTR('\\00E9')"), create = script.find("create table");
    if (probe == std::string::npos || create == std::string::npos || probe > create)
      problems += where + "no character set proof before the first table\n";
    // item 6: the end
    const std::string ending = data == TScriptData::Sqlldr ? ReadAll(folder + "/check_rows.sql") : script;
    if (ending.find("RAISE_APPLICATION_ERROR(-20002") == std::string::npos) problems += where + "row check never fails\n";
    if (ending.size() < 5 || ending.substr(ending.size() - 5) != "EXIT\n") problems += where + "no EXIT at the end\n";
    // DDL rules, key length (item 8) and grammar
    const std::vector<std::string> statements = ScriptStatements(script);
    std::vector<std::string> ddl;
    for (const auto& s : statements)
      if (s.rfind("create ", 0) == 0 || s.rfind("alter table", 0) == 0) ddl.push_back(s);
    std::vector<std::string> keyStatements = ddl;
    if (data == TScriptData::Sqlldr)
      for (const auto& s : ScriptStatements(ReadAll(folder + "/keys.sql")))
        if (s.rfind("alter table", 0) == 0 || s.rfind("create ", 0) == 0) keyStatements.push_back(s);
    const std::string rules = test::CheckRules(keyStatements);
    if (!rules.empty()) problems += where + rules;
    for (const auto& r : CheckOracleDdl(keyStatements, 30)) problems += where + r.Reason + "\n";
    int rc = 0;
    const std::string grammar = test::RunOracleGrammar(statements, folder, rc);
    if (rc != 0) problems += where + "grammar: " + grammar + "\n";
    if (data != TScriptData::Sqlldr) continue;
    // item 5: keys after every load, control files free of NLS settings
    if (script.find("foreign key") != std::string::npos) problems += where + "a foreign key before the load\n";
    const std::string load = ReadAll(folder + "/load.sh");
    if (load.find("NLS_LANG=AMERICAN_AMERICA.AL32UTF8") == std::string::npos) problems += where + "load.sh sets no NLS_LANG\n";
    for (const auto& f : report.Files) {
      if (f.size() < 4 || f.substr(f.size() - 4) != ".ctl") continue;
      const std::string ctl = ReadAll(f);
      // the table's name as the script quotes it (doubled quotes kept)
      const size_t into = ctl.find("INTO TABLE \"") + 12;
      size_t close = into;
      while ((close = ctl.find('"', close)) != std::string::npos && ctl[close + 1] == '"') close += 2;
      const std::string table = ctl.substr(into, close - into);
      problems += LoaderControlProblems(ctl, CreatedTypes(script, table));
      std::istringstream fields(ctl.substr(ctl.find("\n(\n") + 3));
      for (std::string line; std::getline(fields, line);) {
        if (line == ")" || line.find(" FILLER CHAR(") != std::string::npos || line.find(" LOBFILE(") != std::string::npos)
          continue;
        if (line.find(" CHAR(") == std::string::npos && line.find(" DATE \"YYYY-MM-DD HH24:MI:SS\"") == std::string::npos &&
            line.find(" TIMESTAMP \"YYYY-MM-DD HH24:MI:SS.FF9\"") == std::string::npos)
          problems += where + table + ": a field that needs an NLS setting: " + line + "\n";
      }
    }
  }
  return problems;
}

// The scripts and loader files of sample-shaped databases and of the corpus
// keep every rule.
TEST_F(MigrationScript, SampleDatabasesKeepEveryRule) {
  ASSERT_EQ(test::OracleGrammarMissing(), "");
  const std::vector<std::pair<std::string, const char*>> samples = {
      {"northwind", kNorthwindLike}, {"chinook", kChinookLike}, {"sakila", kSakilaLike}};
  for (const auto& [name, sql] : samples) {
    SCOPED_TRACE(name);
    const std::string source = dir_.File(name + ".db");
    test::SqliteFile(source).Exec(sql);
    EXPECT_EQ(SampleScriptProblems(source, dir_.Path(), name), "");
  }
  EXPECT_EQ(SampleScriptProblems(source_, dir_.Path(), "corpus"), "");
  // The self-reference and the tables that refer to each other have their
  // keys in keys.sql, after every table is loaded.
  EXPECT_NE(ReadAll(dir_.File("northwind-sqlldr/keys.sql")).find("references \"Employees\""), std::string::npos);
  const std::string sakilaKeys = ReadAll(dir_.File("sakila-sqlldr/keys.sql"));
  EXPECT_NE(sakilaKeys.find("references \"staff\""), std::string::npos) << sakilaKeys;
  EXPECT_NE(sakilaKeys.find("references \"store\""), std::string::npos) << sakilaKeys;
  // The unique index wider than a key may be is named, not made.
  const std::string sakila = ReadAll(dir_.File("sakila-inserts/out.sql"));
  EXPECT_EQ(sakila.find("index ux_film_text on"), std::string::npos);
  EXPECT_NE(sakila.find("-- Schema: film_text: index ux_film_text, not created"), std::string::npos);
}

int RunCommand(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return RunScriptCommand(static_cast<int>(argv.size()), argv.data());
}

TEST_F(MigrationScript, CommandLineChecks) {
  const std::string out = dir_.File("cmd.sql");
  const std::string src = "sqlite_database=" + source_;
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"script", src}, 1},
      {{"script", "script=" + out}, 1},
      {{"script", src, "script=" + out, "data=csv"}, 1},
      {{"script", src, "script=" + out, "identifier_limit=64"}, 1},
      {{"script", src, "script=" + out, "colour=red"}, 1},
      {{"script", src, "script=" + source_}, 1},                           // the output is the input
      {{"script", src, "script=" + out, "tables=no_such_table"}, 1},       // nothing half-written
      {{"script", src, "script=" + out, "tables=many", "exclude=m*"}, 1},  // nothing left
      {{"script", "sqlite_database=" + dir_.File("missing.db"), "script=" + out}, 1},
      {{"script", "sqlite_database=" + dir_.File("calls.txt"), "script=" + out}, 1},
      {{"script", src, "script=" + dir_.File("no/such/dir/x.sql")}, 1},
      {{"script", src, "script=" + dir_.File("load.sh"), "data=sqlldr"}, 1},
  };
  {
    std::ofstream f(dir_.File("calls.txt"));
    f << "not a database, long enough to be read as one: 0123456789012345678901234567890123456789";
  }
  const std::string before = ReadAll(source_);
  for (const auto& c : cases) {
    EXPECT_EQ(RunCommand(c.args), c.status) << c.args.back();
    struct stat st {};
    EXPECT_NE(::stat(out.c_str(), &st), 0) << c.args.back();
    EXPECT_NE(::stat((out + ".part").c_str(), &st), 0) << c.args.back();
  }
  EXPECT_EQ(ReadAll(source_), before);
  ASSERT_EQ(RunCommand({"script", src, "script=" + out, "tables=Order*,many,t?xts", "exclude=many"}), 0);
  const std::string script = ReadAll(out);
  EXPECT_NE(script.find("create table \"Order Details\""), std::string::npos);
  EXPECT_NE(script.find("create table \"texts\""), std::string::npos);
  EXPECT_EQ(script.find("create table \"many\""), std::string::npos);
  EXPECT_NE(script.find("-- options: tables=Order*,many,t?xts exclude=many\n"), std::string::npos);
}

// The command reads config.ini as a run does: the literal type map of
// [DBImport] LiteralTypeMap=1 gives the lengths in bytes instead of characters.
TEST_F(MigrationScript, TheCommandFollowsConfigIni) {
  test::ScopedHome home;
  const std::string src = "sqlite_database=" + source_;
  const std::string plain = dir_.File("plain.sql"), literal = dir_.File("literal.sql");
  ASSERT_EQ(RunCommand({"script", src, "script=" + plain, "data=none"}), 0);
  EXPECT_NE(ReadAll(plain).find(" char)"), std::string::npos) << ReadAll(plain);
  std::filesystem::create_directories(home.DataHome() + "/Quernmill");
  test::WriteFileBytes(home.DataHome() + "/Quernmill/config.ini", "[DBImport]\r\nLiteralTypeMap=1\r\n");
  ASSERT_EQ(RunCommand({"script", src, "script=" + literal, "data=none"}), 0);
  const std::string script = ReadAll(literal);
  EXPECT_EQ(script.find(" char)"), std::string::npos) << script;
  EXPECT_NE(script.find("varchar2("), std::string::npos) << script;
}

}  // namespace
}  // namespace qm
