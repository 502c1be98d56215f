// Dictionaries, logons and the script executor on real SQLite files built
// by the tests.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

#include "platform/Config.h"
#include "platform/IniFile.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/Messages.h"
#include "db/SqlExecutor.h"
#include "kinds/sqlite/SqliteDBDictionary.h"
#include "kinds/sqlite/SqliteDBHelper.h"
#include "kinds/sqlite/SqliteDBLogonOption.h"
#include "kinds/sqlite/SqliteKind.h"
#include "log/Log.h"
#include "support/TestSupport.h"
#include "access/UniConnection.h"
#include "access/UniQuery.h"

namespace qm {
namespace {

// Runs a batch straight through the SQLite library, not the code under test. sqlite3_open creates
// the file when it is absent, and sqlite3_exec runs every statement in the string. The error text
// is copied before sqlite3_free and the handle is closed before the assertion, so a failing batch
// still releases both. In a void helper an ASSERT only returns from the helper, so callers keep
// running after a failure here.
void ExecSqlite(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  const std::string msg = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// The schema covers the awkward cases the tests check: a quote in one table name and a space in
// another. AUTOINCREMENT creates sqlite_sequence, and the insert gives "O'Brien" a sequence row.
// comp gets its sequence row by hand, while "Order Details" gets none. The indexes are one
// single-column unique index, one two-column unique index and one non-unique index. The view is
// there so that views are listed apart from tables.
constexpr const char* kSchema = R"(
CREATE TABLE "O'Brien" (id INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(40) NOT NULL DEFAULT 'x',
                        price DECIMAL(10,2), code CHAR(3) UNIQUE, note TEXT);
INSERT INTO "O'Brien"(name) VALUES ('first');
CREATE TABLE "Order Details" (a INTEGER, b INTEGER, qty INT, PRIMARY KEY (a, b));
CREATE UNIQUE INDEX od_qty ON "Order Details"(qty);
CREATE UNIQUE INDEX od_two ON "Order Details"(qty, a);
CREATE INDEX od_plain ON "Order Details"(b);
CREATE TABLE comp (a INTEGER, b INTEGER, PRIMARY KEY (a, b));
INSERT INTO sqlite_sequence(name, seq) VALUES ('comp', 5);
CREATE VIEW v_names AS SELECT name FROM "O'Brien";
)";

class SqliteDbTest : public ::testing::Test {
 protected:
  // The file is built with the raw library before the connection opens it, and the dictionary is
  // made only once the connection is open.
  void SetUp() override {
    file = dir.File("shop.db");
    ExecSqlite(file, kSchema);
    conn.SetKind(SqliteKind());
    conn.Database = file;
    conn.Connect();
    dict = NewDBDictionaryFor(&conn);
  }

  // Members are constructed in declaration order and destroyed in reverse, so home is set up
  // before the directory and the connection and is torn down after them.
  test::ScopedHome home;
  test::TempDir dir;
  std::string file;
  TUniConnection conn;
  std::unique_ptr<TDBDictionary> dict;
};

// GetTables is sorted before comparing because only its contents are asserted, not its order. The
// expected list leaves out both sqlite_sequence and the view.
TEST_F(SqliteDbTest, ListsTablesViewsAndNoSchemas) {
  ASSERT_EQ(dict->ClassName(), "TSqliteDBDictionary");
  auto tables = dict->GetTables("");
  std::sort(tables.begin(), tables.end());
  EXPECT_EQ(tables, (std::vector<std::string>{"O'Brien", "Order Details", "comp"}));
  EXPECT_EQ(dict->GetViews(""), std::vector<std::string>{"v_names"});
  // One name asked at a time agrees with the list: tables only, any case.
  for (const auto& [name, exists] : std::vector<std::pair<std::string, bool>>{
           {"order details", true}, {"O'Brien", true}, {"main", false}, {"v_names", false},
           {"sqlite_sequence", false}, {"missing", false}, {"comp' or '1'='1", false}}) {
    // The empty schema and "main" must give the same answer. The name with quotes and "or" must
    // come back false like any other missing table.
    EXPECT_EQ(dict->TableExists("", name), exists) << name;
    EXPECT_EQ(dict->TableExists("main", name), exists) << name;
  }
  EXPECT_TRUE(dict->GetSchemas().empty());
  EXPECT_EQ(dict->GetCurrentSchema(), "");
  EXPECT_FALSE(dict->IsServerDatabase());
  EXPECT_EQ(dict->GetConnectionKey(), file);
  EXPECT_EQ(dict->GetDatabaseName(), file);
  // The generated statements wrap names in square brackets, so the single quote in O'Brien needs
  // no escaping.
  EXPECT_EQ(dict->GetSelectAllSql("", "Order Details"), "select * from [Order Details]");
  EXPECT_EQ(dict->GetCountSql("", "O'Brien"), "select count(1) from [O'Brien]");
  EXPECT_EQ(dict->GetDropTableSql("", "comp"), "drop table [comp]");
}

TEST_F(SqliteDbTest, TableInfoWithQuotedNames) {
  auto info = dict->GetTableInfo("", "O'Brien");
  EXPECT_EQ(info->TableName, "O'Brien");
  EXPECT_EQ(info->FieldNames, (std::vector<std::string>{"id", "name", "price", "code", "note"}));
  EXPECT_EQ(info->FieldTypes.Value("id"), "integer");
  EXPECT_EQ(info->FieldTypes.Value("name"), "varchar(40)");
  EXPECT_EQ(info->FieldTypes.Value("price"), "decimal(10,2)");
  EXPECT_EQ(info->FieldTypes.Value("code"), "char(3)");
  EXPECT_EQ(info->FieldTypes.Value("note"), "text");
  // Flags are text: "-1" means true and "0" means false.
  EXPECT_EQ(info->NotNulls.Value("name"), "-1");
  EXPECT_EQ(info->NotNulls.Value("note"), "0");
  // The default is kept as written in the DDL, quotes included. A column without a default has no
  // entry at all.
  EXPECT_EQ(info->DefaultValues.Value("name"), "'x'");
  EXPECT_FALSE(info->DefaultValues.Contains("note"));
  // IndexTypes is keyed both by column name ("No" for an unindexed column) and by index name.
  EXPECT_EQ(info->IndexTypes.Value("note"), "No");
  EXPECT_EQ(info->PrimaryKeys.Value("id"), "1");
  EXPECT_EQ(info->AutoIncrements.Value("id"), "-1");
  // The automatic index of the UNIQUE constraint.
  bool found = false;
  // The automatic index behind UNIQUE has a name SQLite chooses, so it is found by its field list
  // instead.
  for (const auto& [index, fields] : info->IndexFields.Entries())
    if (fields == "code") {
      found = true;
      EXPECT_EQ(info->IndexTypes.Value(index), "UNIQUE");
    }
  EXPECT_TRUE(found);

  auto od = dict->GetTableInfo("", "Order Details");
  EXPECT_EQ(od->PrimaryKeys.Value("a"), "1");
  EXPECT_EQ(od->PrimaryKeys.Value("b"), "2");
  // Two integer key columns but no sequence row, so no column counts as auto-increment.
  EXPECT_EQ(od->AutoIncrements.Count(), 0);  // no sequence row for this table
  EXPECT_EQ(od->IndexTypes.Value("od_qty"), "UNIQUE");
  EXPECT_EQ(od->IndexTypes.Value("od_plain"), "NON_UNIQUE");
  // Index fields are joined with commas in index order, not table order.
  EXPECT_EQ(od->IndexFields.Value("od_two"), "qty,a");

  // Composite key with a sequence row: only the last key column.
  auto comp = dict->GetTableInfo("", "comp");
  // For comp, the sequence row marks only the last primary-key column.
  EXPECT_EQ(comp->AutoIncrements.Value("b"), "-1");
  EXPECT_FALSE(comp->AutoIncrements.Contains("a"));
}

TEST_F(SqliteDbTest, UniqueIndexFields) {
  // SQLite: the primary-key columns.
  EXPECT_EQ(dict->GetUniqueIndexFields("", "Order Details"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(dict->GetUniqueIndexFields("", "O'Brien"), std::vector<std::string>{"id"});
  // Generic rule: single-column unique indexes only.
  TUniDBDictionary generic;
  generic.SetConnection(&conn);
  EXPECT_EQ(generic.GetUniqueIndexFields("", "Order Details"), std::vector<std::string>{"qty"});
}

TEST_F(SqliteDbTest, FieldNamesAndFieldTypes) {
  EXPECT_EQ(dict->GetFieldNames("", "Order Details"), (std::vector<std::string>{"a", "b", "qty"}));
  {
    // An unreadable table has no field names; the error line says which
    // table and why, in plain words.
    TMemoryLogAppender lines(llError, 0);
    GlobalLogger().AddAppender(&lines);
    const bool empty = dict->GetFieldNames("", "no such table").empty();
    GlobalLogger().RemoveAppender(&lines);
    EXPECT_TRUE(empty);
    ASSERT_EQ(lines.Lines.size(), 1u);
    EXPECT_NE(lines.Lines[0].find(dbmsg::kFieldNamesUnreadable), std::string::npos) << lines.Lines[0];
    EXPECT_NE(lines.Lines[0].find("no such table: "), std::string::npos) << lines.Lines[0];  // the reason
  }
  auto types = dict->GetDBFieldTypes("", "O'Brien");
  EXPECT_EQ(types.Value("name"), "varchar(40)");
  EXPECT_EQ(types.Value("price"), "decimal(10,2)");
  // Names keep the table's declaration order.
  EXPECT_EQ(types.Names(), (std::vector<std::string>{"id", "name", "price", "code", "note"}));
}

// Without AUTOINCREMENT the file has no sqlite_sequence table. Table info must still load, and an
// INTEGER PRIMARY KEY alone is not reported as auto-increment.
TEST_F(SqliteDbTest, DatabaseWithoutSequenceTable) {
  const std::string plain = dir.File("plain.db");
  ExecSqlite(plain, "CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT);");
  TUniConnection c;
  c.SetKind(SqliteKind());
  c.Database = plain;
  c.Connect();
  auto d = NewDBDictionaryFor(&c);
  auto info = d->GetTableInfo("", "t");
  EXPECT_EQ(info->PrimaryKeys.Value("k"), "1");
  EXPECT_EQ(info->AutoIncrements.Count(), 0);
  EXPECT_EQ(d->GetTables(""), std::vector<std::string>{"t"});
}

TEST(ColumnTypeText, GenericRules) {
  struct Case {
    const char *type, *len, *prec, *scale, *info, *fieldTypes;
  };
  // Each row gives both texts. A length of -1 becomes MAX in one and stays -1 in the other;
  // varchar2 loses its length in FieldTypeText; empty precision and scale still print "(,)"; the
  // integer row shows its length and precision ignored. Type names come back lower-case.
  const Case cases[] = {
      {"VARCHAR", "-1", "", "", "varchar(MAX)", "varchar(-1)"},
      {"nvarchar", "20", "", "", "nvarchar(20)", "nvarchar(20)"},
      {"varchar2", "10", "", "", "varchar2(10)", "varchar2"},
      {"numeric", "", "", "", "numeric(,)", "numeric(,)"},
      {"Decimal", "", "8", "3", "decimal(8,3)", "decimal(8,3)"},
      {"char", "2", "", "", "char(2)", "char(2)"},
      {"integer", "4", "10", "0", "integer", "integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(TDBDictionary::ColumnTypeText(c.type, c.len, c.prec, c.scale), c.info);
    EXPECT_EQ(TDBDictionary::FieldTypeText(c.type, c.len, c.prec, c.scale), c.fieldTypes);
  }
}

TEST_F(SqliteDbTest, SqlExecutorStopsAtFirstFailingStatement) {
  TUniSqlExecutor ex(&conn);
  EXPECT_TRUE(ex.Execute("create table x1 (a int); insert into x1 values (1); insert into x1 values (2);"));
  EXPECT_TRUE(ex.Succeeded);
  try {
    // The first insert of this batch runs before the failing one and is kept, and the last never
    // runs. That is why the count below is 3 (rows 1, 2, 3).
    ex.Execute("insert into x1 values (3); insert into nowhere values (1); insert into x1 values (4);");
    FAIL() << "no error";
  } catch (const Exception& e) {
    // The error text must name the missing table.
    EXPECT_NE(std::string(e.what()).find("nowhere"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(ex.Succeeded);
  TUniQuery q(&conn);
  q.SetSQL("select count(*) from x1");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString(), "3");
}

class SqliteLogonTest : public SqliteDbTest {};

TEST_F(SqliteLogonTest, LogonFromIniAndDisconnect) {
  const std::string session = dir.File("s.uld");
  TSqliteDBLogonOption o;
  o.Database = file;
  o.SaveToIni(session, "SourceDB");
  // The connection options are checked before any logon, as the logon object sets them up.
  TDBLogon logon(SqliteKind());
  EXPECT_EQ(logon.GetConnection()->ProviderName, "SQLite");
  EXPECT_EQ(logon.GetConnection()->SpecificOptions.Value("Direct"), "True");
  EXPECT_EQ(logon.GetConnection()->SpecificOptions.Value("NativeDate"), "False");
  EXPECT_TRUE(logon.LogonFromIni(session, "SourceDB"));
  EXPECT_TRUE(logon.IsConnected());
  EXPECT_EQ(logon.GetConnectionKey(), file);
  logon.Disconnect();
  EXPECT_FALSE(logon.IsConnected());
  // After Disconnect, EnsureConnected opens the same database again.
  EXPECT_TRUE(logon.EnsureConnected());  // reopens
}

TEST_F(SqliteLogonTest, FailedLogonsNameThePath) {
  const std::string missing = dir.File("missing.db");
  const std::string text = dir.File("notes.db");
  test::WriteFileBytes(text, "this is a text file, not a database\n");
  const std::string session = dir.File("s.uld");
  TSqliteDBLogonOption o;
  o.Database = missing;
  o.SaveToIni(session, "SourceDB");
  o.Database = dir.Path();  // a directory
  o.SaveToIni(session, "Folder");

  TDBLogon logon(SqliteKind());
  struct Case {
    std::function<void()> run;
    std::string prefix;
  };
  // One logon object serves all four cases. Each message starts with the logon's prefix and the
  // path followed by ". ", and each failure must leave the logon disconnected. The cases are a
  // missing file, a directory, a text file and a missing file again.
  const Case cases[] = {
      {[&] { logon.LogonFromIni(session, "SourceDB"); }, std::string(dbmsg::kIniLogonFailed) + missing + ". "},
      {[&] { logon.LogonFromIni(session, "Folder"); }, std::string(dbmsg::kIniLogonFailed) + dir.Path() + ". "},
      {[&] { logon.LogonFromParams(ParamsFromArgs({"sqlite_database=" + text})); },
       std::string(dbmsg::kCmdLogonFailed) + text + ". "},
      {[&] { logon.LogonFromParams(ParamsFromArgs({"database=" + missing})); },
       std::string(dbmsg::kCmdLogonFailed) + missing + ". "},
  };
  for (const auto& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << "no error for " << c.prefix;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.prefix, 0), 0u) << e.what();
    }
    EXPECT_FALSE(logon.IsConnected());
  }
  // A failed logon neither creates the missing file nor alters the text file.
  EXPECT_FALSE(test::FileExists(missing));
  EXPECT_EQ(test::ReadFileBytes(text), "this is a text file, not a database\n");
}

TEST_F(SqliteLogonTest, ParamsLogonOpensNoTunnelAndIniLogonReportsSSH) {
  TDBLogon logon(SqliteKind());
  // UseSSH is set on the option, yet a logon from parameters must not open a tunnel.
  logon.GetLogonOption()->UseSSH = true;
  EXPECT_TRUE(logon.LogonFromParams(ParamsFromArgs({"sqlite_database=" + file})));
  EXPECT_FALSE(logon.GetSSHConnection()->IsChannelConnected());
  logon.Disconnect();

  // An SSH logon from a section whose SSH host refuses connections.
  const std::string session = dir.File("ssh.uld");
  TSqliteDBLogonOption o;
  o.Database = file;
  o.UseSSH = true;
  o.SSHOption.SSHHost = "127.0.0.1";
  // Port 1 refuses connections, so the SSH step fails. The message names the database path, then
  // the SSH stage.
  o.SSHOption.SSHPort = 1;  // nothing listens there
  o.SSHOption.SSHUserName = "nobody";
  o.SaveToIni(session, "SourceDB");
  try {
    logon.LogonFromIni(session, "SourceDB");
    FAIL() << "no error";
  } catch (const Exception& e) {
    const std::string prefix = std::string(dbmsg::kIniLogonFailed) + file + dbmsg::kAtSSHConnect;
    EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
  }
}

TEST_F(SqliteLogonTest, EnsureConnectedShowsAndSwallowsErrors) {
  TDBLogon logon(SqliteKind());
  ASSERT_TRUE(logon.LogonFromParams(ParamsFromArgs({"sqlite_database=" + file})));
  EXPECT_TRUE(logon.EnsureConnected());
  logon.Disconnect();
  logon.GetConnection()->Database = dir.File("gone.db");
  std::string shown;
  // The handler is static, so it is reset afterwards; otherwise it would keep a lambda that refers
  // to the destroyed local shown.
  TDBLogon::SetMessageHandler([&](const std::string& m) { shown = m; });
  EXPECT_FALSE(logon.EnsureConnected());
  TDBLogon::SetMessageHandler(nullptr);
  EXPECT_NE(shown.find("gone.db"), std::string::npos) << shown;
}

}  // namespace
}  // namespace qm

#include "kinds/sqlite/SqliteLogonConnect.h"

namespace qm {
namespace {

TEST_F(SqliteLogonTest, DialogConnectAndCreateDatabase) {
  TUniConnection c;
  c.SetKind(SqliteKind());
  c.Database = file;
  c.Password = "any";  // a plain file ignores the password
  SqliteDialogConnect(c);
  EXPECT_TRUE(c.Connected());
  // The dialog connect passes the password on as the EncryptionKey option.
  EXPECT_EQ(c.SpecificOptions.Value("EncryptionKey"), "any");
  c.Close();

  // A file that looks encrypted: every attempt fails, the last message is shown.
  const std::string enc = dir.File("secret.db");
  // A fixed byte pattern that is not a readable database, written so the file can be compared byte
  // for byte afterwards.
  std::string bytes(1024, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  test::WriteFileBytes(enc, bytes);
  c.Database = enc;
  try {
    SqliteDialogConnect(c);
    FAIL() << "opened";
  } catch (const Exception& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("not supported by this build"), std::string::npos) << m;
    EXPECT_NE(m.find(enc), std::string::npos) << m;
  }
  EXPECT_EQ(test::ReadFileBytes(enc), bytes);

  // No password: the default algorithm, errors propagate.
  c.Password = " ";
  c.Database = dir.File("none.db");
  EXPECT_THROW(SqliteDialogConnect(c), Exception);
  EXPECT_EQ(c.SpecificOptions.Value("EncryptionAlgorithm"), "leDefault");
  EXPECT_FALSE(test::FileExists(dir.File("none.db")));

  const std::string fresh = dir.File("new.db");
  // CreateSqliteDatabase leaves the connection closed and removes ForceCreateDatabase. Because of
  // that, the later Connect to a misspelt path fails instead of creating it.
  CreateSqliteDatabase(c, fresh);
  EXPECT_TRUE(test::FileExists(fresh));
  EXPECT_FALSE(c.Connected());
  EXPECT_FALSE(c.SpecificOptions.Contains("ForceCreateDatabase"));
  c.Database = dir.File("typo.db");
  EXPECT_THROW(c.Connect(), Exception);
  EXPECT_FALSE(test::FileExists(dir.File("typo.db")));
}

}  // namespace
}  // namespace qm

#include "platform/RegistryStore.h"

namespace qm {
namespace {

TEST_F(SqliteLogonTest, DialogLogonRemembersTheLogon) {
  TDBLogon logon(SqliteKind());
  auto* o = dynamic_cast<TSqliteDBLogonOption*>(logon.GetLogonOption());
  ASSERT_NE(o, nullptr);
  o->Database = dir.File("missing.db");
  // A failed dialog logon records nothing as the last logon for the section.
  EXPECT_THROW(logon.LogonFromDialog("Source", SqliteDialogConnect), Exception);
  EXPECT_EQ(o->GetLastLogon("Source"), "");  // nothing remembered

  o->Database = file;
  o->Password = "pw";
  o->SavePassword = true;
  // With SavePassword set, success records the path as last and recent logon and stores the
  // password in an entry keyed by the path.
  ASSERT_TRUE(logon.LogonFromDialog("Source", SqliteDialogConnect));
  EXPECT_EQ(o->GetLastLogon("Source"), file);
  std::vector<std::string> recent;
  o->GetRecentLogons(recent);
  EXPECT_EQ(recent, std::vector<std::string>{file});
  TSqliteDBLogonOption back;
  back.LoadFromRegistry(file);
  EXPECT_EQ(back.Database, file);
  EXPECT_EQ(back.Password, "pw");
}

// Two files whose names differ only in letter case are two logons, each
// with its own saved password.
TEST_F(SqliteLogonTest, FilesThatDifferOnlyInCaseKeepTheirOwnLogons) {
  const std::string upper = dir.File("Sales.db");
  const std::string lower = dir.File("sales.db");
  ExecSqlite(upper, "create table t(a);");
  ExecSqlite(lower, "create table t(a);");
  // Both files are logged on in turn with their own passwords. The entries must then stay apart,
  // so the path key is compared with its case intact.
  for (const auto& [path, password] : {std::pair{upper, std::string("upper-pw")}, std::pair{lower, std::string("lower-pw")}}) {
    TDBLogon logon(SqliteKind());
    auto* o = dynamic_cast<TSqliteDBLogonOption*>(logon.GetLogonOption());
    ASSERT_NE(o, nullptr);
    o->Database = path;
    o->Password = password;
    o->SavePassword = true;
    ASSERT_TRUE(logon.LogonFromDialog("Source", SqliteDialogConnect));
  }
  TSqliteDBLogonOption a, b;
  a.LoadFromRegistry(upper);
  b.LoadFromRegistry(lower);
  EXPECT_EQ(a.Database, upper);
  EXPECT_EQ(a.Password, "upper-pw");
  EXPECT_EQ(b.Database, lower);
  EXPECT_EQ(b.Password, "lower-pw");
}

// A settings store that cannot be read is left alone: the logon still
// works, the failure to remember it is reported, the file is unchanged.
TEST_F(SqliteLogonTest, DialogLogonWithADamagedSettingsStoreLeavesItAlone) {
  const std::string store = TRegistryStore::DefaultFileName();
  // The store's directory may not exist yet in the test home, so it is created before the damaged
  // file is written.
  std::filesystem::create_directories(std::filesystem::path(store).parent_path());
  const std::string damaged = "[Software\\Brelvane\\SqliteList\\/old.db]\r\nPassword=s:x\r\n\xFF\xFE\r\n";
  test::WriteFileBytes(store, damaged);
  // Debug level is captured because the test looks for the "not saved" report wherever it is
  // logged.
  TMemoryLogAppender log(llDebug, 0);
  GlobalLogger().AddAppender(&log);
  TDBLogon logon(SqliteKind());
  auto* o = dynamic_cast<TSqliteDBLogonOption*>(logon.GetLogonOption());
  ASSERT_NE(o, nullptr);
  o->Database = file;
  const bool ok = logon.LogonFromDialog("Source", SqliteDialogConnect);
  GlobalLogger().RemoveAppender(&log);
  EXPECT_TRUE(ok);
  EXPECT_NE(log.GetText().find("the change was not saved"), std::string::npos) << log.GetText();
  // The unreadable store must be left byte-identical rather than rewritten.
  EXPECT_EQ(test::ReadFileBytes(store), damaged);
}

}  // namespace
}  // namespace qm
