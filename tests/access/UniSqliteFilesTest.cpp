// The SQLite provider against its metadata lists and against files that are
// not (good) databases.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>

#include "UniTestSupport.h"
#include "kinds/sqlite/SqliteKind.h"
#include "kinds/sqlite/SQLiteUniMessages.h"
#include "log/Log.h"
#include "access/Messages.h"
#include "access/UniMetaData.h"
#include "access/UniQuery.h"

namespace qm {
namespace {

using test::BuildDb;
using test::Column;
using test::SqliteFixture;

// ---- metadata lists ----

class UniMetaDataTest : public SqliteFixture {
 protected:
  // The schema covers names that need quoting (a space, an apostrophe), a composite primary key, a
  // unique column, a descending index, an expression index and a view. The autoincrement column
  // makes SQLite add its sqlite_sequence table.
  void SetUp() override {
    SqliteFixture::SetUp();
    Open(
        "create table \"Order Details\" (OrderID integer not null, ProductID integer not null,"
        "  UnitPrice decimal(10, 2) default 0, Qty smallint, Note varchar(40), Amount numeric(12),"
        "  primary key (OrderID, ProductID));"
        "create table [O'Brien] (id integer primary key autoincrement, name text unique, code char(3));"
        "create index \"ix od qty\" on \"Order Details\" (Qty desc, Note);"
        "create unique index ix_lower on [O'Brien] (lower(name), code);"
        "create view v_orders as select OrderID from \"Order Details\";"
        "insert into [O'Brien] (name) values ('x');");
  }
  // Opens kind with restrictions (name, value pairs) and returns one line per
  // row: the given fields joined by "|".
  std::vector<std::string> List(const std::string& kind, std::vector<std::pair<std::string, std::string>> restr,
                                const std::vector<std::string>& fields) {
    TUniMetaData md(&conn_);
    md.MetaDataKind = kind;
    for (auto& [n, v] : restr) md.Restrictions.SetValue(n, v);
    md.Open();
    std::vector<TUniField*> fs;
    // The fields are fetched once before the loop; as Next moves, they show the current row.
    for (const auto& f : fields) fs.push_back(&md.FieldByName(f));
    std::vector<std::string> out;
    for (; !md.Eof(); md.Next()) {
      std::string line;
      // A null shows as "<null>" so it differs from empty text; for example, a row with name "x"
      // and a null code gives "x|<null>".
      for (size_t i = 0; i < fs.size(); ++i) line += (i ? "|" : "") + (fs[i]->IsNull() ? "<null>" : fs[i]->AsString());
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(UniMetaDataTest, TablesAndViewsByType) {
  using V = std::vector<std::string>;
  // sqlite_sequence is listed as a plain table, and the catalog restriction is the database file's
  // path.
  EXPECT_EQ(List("Tables", {{"TABLE_TYPE", "TABLE"}, {"TABLE_CATALOG", path_}}, {"TABLE_NAME"}),
            (V{"O'Brien", "Order Details", "sqlite_sequence"}));
  EXPECT_EQ(List("Tables", {{"TABLE_TYPE", "VIEW"}}, {"TABLE_NAME", "TABLE_TYPE"}), (V{"v_orders|VIEW"}));
  // With no restrictions the list holds the three tables and the view.
  EXPECT_EQ(List("Tables", {}, {"TABLE_NAME"}).size(), 4u);
  // The name matches without regard to case, and the stored spelling comes back.
  EXPECT_EQ(List("Tables", {{"TABLE_NAME", "o'brien"}}, {"TABLE_NAME", "TABLE_TYPE"}), (V{"O'Brien|TABLE"}));
  TUniMetaData md(&conn_);
  md.MetaDataKind = "Tables";
  md.Open();
  // The field list is fixed, whatever rows there are.
  EXPECT_EQ(md.FieldNames(), (V{"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"}));
}

// A length comes only from a size in the declared type (varchar(40) gives 40), while numeric types
// give precision and scale: decimal(10, 2) gives 10 and 2, and numeric(12) gives 12 and 0.
// NULLABLE is 0 only for not-null columns, and the default is the declared text.
TEST_F(UniMetaDataTest, ColumnsWithTypesLengthsNullabilityAndDefaults) {
  using V = std::vector<std::string>;
  // DATA_TYPE is the declared type as the engine reports it (it spells its
  // own type names INTEGER, TEXT, ... in capitals).
  EXPECT_EQ(List("Columns", {{"TABLE_NAME", "order details"}},
                 {"TABLE_NAME", "COLUMN_NAME", "POSITION", "DATA_TYPE", "DATA_LENGTH", "DATA_PRECISION", "DATA_SCALE",
                  "NULLABLE", "DEFAULT_VALUE"}),
            (V{
                "Order Details|OrderID|1|INTEGER|<null>|<null>|<null>|0|<null>",
                "Order Details|ProductID|2|INTEGER|<null>|<null>|<null>|0|<null>",
                "Order Details|UnitPrice|3|decimal|<null>|10|2|1|0",
                "Order Details|Qty|4|smallint|<null>|<null>|<null>|1|<null>",
                "Order Details|Note|5|varchar|40|<null>|<null>|1|<null>",
                "Order Details|Amount|6|numeric|<null>|12|0|1|<null>",
            }));
  EXPECT_EQ(List("Columns", {{"TABLE_NAME", "O'Brien"}}, {"COLUMN_NAME", "DATA_TYPE", "DATA_LENGTH"}),
            (V{"id|INTEGER|<null>", "name|TEXT|<null>", "code|char|3"}));
  EXPECT_EQ(List("Columns", {{"TABLE_NAME", "v_orders"}}, {"COLUMN_NAME"}), (V{"OrderID"})) << "views have columns";
  // The column restriction also ignores case.
  EXPECT_EQ(List("Columns", {{"TABLE_NAME", "Order Details"}, {"COLUMN_NAME", "note"}}, {"COLUMN_NAME"}), (V{"Note"}));
}

// Primary keys and unique constraints bring automatic indexes. O'Brien's integer primary key adds
// none, so each table has two indexes and the database has four.
TEST_F(UniMetaDataTest, IndexesIncludeAutomaticOnes) {
  using V = std::vector<std::string>;
  // Sorting first keeps the checks independent of the order in which indexes are listed.
  auto sorted = [](V v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(List("Indexes", {{"TABLE_NAME", "Order Details"}}, {"TABLE_NAME", "INDEX_NAME", "UNIQUE"})),
            (V{"Order Details|ix od qty|0", "Order Details|sqlite_autoindex_Order Details_1|1"}));
  EXPECT_EQ(sorted(List("Indexes", {{"TABLE_NAME", "O'Brien"}}, {"INDEX_NAME", "UNIQUE"})),
            (V{"ix_lower|1", "sqlite_autoindex_O'Brien_1|1"}));
  EXPECT_EQ(List("Indexes", {}, {"INDEX_NAME"}).size(), 4u);
}

// Positions count from 1 in key order, and SORT_ORDER follows the index definition, ASC when none
// is given.
TEST_F(UniMetaDataTest, IndexColumnsInKeyOrderWithSortOrder) {
  using V = std::vector<std::string>;
  EXPECT_EQ(List("IndexColumns", {{"TABLE_NAME", "Order Details"}, {"INDEX_NAME", "sqlite_autoindex_Order Details_1"}},
                 {"INDEX_NAME", "COLUMN_NAME", "COLUMN_POSITION", "SORT_ORDER"}),
            (V{"sqlite_autoindex_Order Details_1|OrderID|1|ASC", "sqlite_autoindex_Order Details_1|ProductID|2|ASC"}));
  EXPECT_EQ(List("IndexColumns", {{"TABLE_NAME", "Order Details"}, {"INDEX_NAME", "ix od qty"}},
                 {"COLUMN_NAME", "SORT_ORDER"}),
            (V{"Qty|DESC", "Note|ASC"}));
  // An expression column has no name.
  EXPECT_EQ(List("IndexColumns", {{"INDEX_NAME", "ix_lower"}}, {"TABLE_NAME", "COLUMN_NAME"}),
            (V{"O'Brien|<null>", "O'Brien|code"}));
}

// Each name is passed as a value: a quoted or injected name matches no table, and the last check
// shows the table is still there after the third name.
TEST_F(UniMetaDataTest, NamesAreBoundNotPasted) {
  for (const char* hostile : {"x' or '1'='1", "\"Order Details\"", "O'Brien'); drop table [O'Brien]; --"}) {
    EXPECT_TRUE(List("Columns", {{"TABLE_NAME", hostile}}, {"COLUMN_NAME"}).empty()) << hostile;
    EXPECT_TRUE(List("Indexes", {{"TABLE_NAME", hostile}}, {"INDEX_NAME"}).empty()) << hostile;
  }
  EXPECT_EQ(List("Tables", {{"TABLE_NAME", "O'Brien"}}, {"TABLE_NAME"}).size(), 1u);
}

// An unknown kind fails with a message ending in the kind name; opening over a closed connection
// fails with the not-connected message.
TEST_F(UniMetaDataTest, UnknownKindAndClosedConnection) {
  TUniMetaData md(&conn_);
  md.MetaDataKind = "Procedures";
  try {
    md.Open();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), std::string(uni_msg::kUnknownMetaDataKind) + "Procedures");
  }
  conn_.Close();
  md.MetaDataKind = "Tables";
  try {
    md.Open();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), uni_msg::kNotConnected);
  }
}

// ---- files that are not (good) databases ----

std::string RandomBytes(size_t n, unsigned seed) {
  // Takes the low byte of each generated number; the same seed always gives the same bytes, so the
  // files are identical on every run.
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xff);
  return s;
}

class UniBadFiles : public SqliteFixture {
 protected:
  // Returns the message of a failed connect, or "<connected>" on success; a failure must leave the
  // connection closed.
  std::string ConnectError(const std::string& path, const std::string& password = "") {
    TUniConnection c;
    c.SetKind(SqliteKind());
    c.Database = path;
    c.Password = password;
    try {
      c.Connect();
    } catch (const Exception& e) {
      EXPECT_FALSE(c.Connected());
      return e.Message();
    }
    return "<connected>";
  }
};

TEST_F(UniBadFiles, ClearMessageNamingTheFileAndFileUntouched) {
  namespace m = sqlite_uni_msg;
  // A real database, then a truncated and a damaged copy of it.
  const std::string good = dir_.File("good.db");
  // 200 rows with 500-byte blobs make the file larger than eight 4096-byte pages, which the
  // assertion below checks before the truncated copy is cut.
  BuildDb(good,
          "create table t(a, b); with recursive n(i) as (select 1 union all select i + 1 from n where i < 200)"
          " insert into t select i, randomblob(500) from n;");
  const std::string full = test::ReadFileBytes(good);
  ASSERT_GT(full.size(), 8u * 4096);
  // The truncated copy keeps only the first two pages.
  test::WriteFileBytes(dir_.File("truncated.db"), full.substr(0, 2 * 4096));
  std::string damaged = full;
  // The damaged copy keeps the first 100 bytes and overwrites the rest of the first page with one
  // fixed byte.
  for (size_t i = 100; i < 4096; ++i) damaged[i] = static_cast<char>(0xA5);
  test::WriteFileBytes(dir_.File("damaged.db"), damaged);
  test::WriteFileBytes(dir_.File("notes.db"), "This is a text file, not a database.\nSecond line.\n");
  // Random content: the 8192-byte file is expected to be reported as encrypted, while the 700-byte
  // one is expected only as not a database.
  test::WriteFileBytes(dir_.File("encrypted.db"), RandomBytes(8192, 7));
  test::WriteFileBytes(dir_.File("odd.db"), RandomBytes(700, 9));
  std::filesystem::create_directory(dir_.File("folder.db"));

  struct Case {
    std::string file;
    std::string password;
    std::string expected;  // the whole message, or a part of it when partial
    bool partial;
  };
  const std::string encrypted =
      std::string(m::kCannotOpen) + dir_.File("encrypted.db") + ": " + m::kEncryptedNotSupported;
  // Every message names the file; only the damaged file is matched on part of its text, the word
  // "malformed" plus the path.
  const std::vector<Case> cases = {
      {"missing.db", "", std::string(m::kFileNotFound) + dir_.File("missing.db"), false},
      {"folder.db", "", std::string(m::kIsDirectory) + dir_.File("folder.db"), false},
      {"notes.db", "", "file is not a database: " + dir_.File("notes.db"), false},
      {"odd.db", "", "file is not a database: " + dir_.File("odd.db"), false},
      {"truncated.db", "", std::string(m::kTruncated) + ": " + dir_.File("truncated.db"), false},
      {"damaged.db", "", "malformed", true},
      {"encrypted.db", "", encrypted, false},
      {"encrypted.db", "wrong key", encrypted, false},
  };
  for (const auto& c : cases) {
    const std::string path = dir_.File(c.file);
    const bool existed = test::FileExists(path);
    // The original bytes are kept to show the connect writes nothing; a missing file or the folder
    // has no bytes to keep.
    const std::string before = existed && c.file != "folder.db" ? test::ReadFileBytes(path) : "";
    const std::string msg = ConnectError(path, c.password);
    if (c.partial) {
      EXPECT_NE(msg.find(c.expected), std::string::npos) << c.file << ": " << msg;
      EXPECT_NE(msg.find(path), std::string::npos) << c.file << ": " << msg;
    } else {
      EXPECT_EQ(msg, c.expected) << c.file;
    }
    // The file neither appears nor disappears, keeps its bytes, and has no journal file left
    // beside it.
    EXPECT_EQ(test::FileExists(path), existed) << c.file;
    if (existed && c.file != "folder.db") { EXPECT_EQ(test::ReadFileBytes(path), before) << c.file; }
    EXPECT_FALSE(test::FileExists(path + "-journal")) << c.file;
  }
  // An empty database name has its own message.
  EXPECT_EQ(ConnectError(""), m::kNoFileName);
}

// One connection is reused across the attempts: each cipher name with a key fails with the
// encrypted-not-supported message and the path.
TEST_F(UniBadFiles, EveryCipherAttemptFailsWithTheLastMessage) {
  const std::string path = dir_.File("enc.db");
  test::WriteFileBytes(path, RandomBytes(4096, 3));
  TUniConnection c;
  c.SetKind(SqliteKind());
  c.Database = path;
  for (const char* algorithm : {"leTripleDES", "leBlowfish", "leAES256", "leDefault"}) {
    c.SpecificOptions.SetValue("EncryptionAlgorithm", algorithm);
    c.SpecificOptions.SetValue("EncryptionKey", "secret");
    try {
      c.Connect();
      FAIL() << algorithm;
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(sqlite_uni_msg::kEncryptedNotSupported), std::string::npos) << algorithm;
      EXPECT_NE(e.Message().find(path), std::string::npos) << algorithm;
    }
  }
}

TEST_F(UniBadFiles, CreateOnlyWhenForcedAndPasswordOfPlainFileIgnored) {
  const std::string path = dir_.File("sub.db");
  TUniConnection c;
  c.SetKind(SqliteKind());
  c.Database = path;
  // By default a missing file is not created: Connect throws and the path stays absent.
  EXPECT_THROW(c.Connect(), Exception);
  EXPECT_FALSE(test::FileExists(path));

  // With ForceCreateDatabase the connect creates the file, and the table written before Close
  // shows it is a working database.
  c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
  c.SpecificOptions.SetValue("Direct", "True");
  c.Connect();
  c.ExecSQL("create table t(a)");
  c.Close();
  EXPECT_TRUE(test::FileExists(path));

  // A missing folder is the engine's error, naming the path.
  c.Database = dir_.File("no/such/folder.db");
  try {
    c.Connect();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(c.Database), std::string::npos) << e.Message();
  }

  // Captures debug-level log output while a plain file is opened with a password.
  TMemoryLogAppender log(llDebug, 0);
  GlobalLogger().AddAppender(&log);
  // Clearing the options removes the force-create setting, so this connect must find the file
  // created above.
  c.SpecificOptions.Clear();
  c.Database = path;
  c.Password = "not needed";
  c.Connect();
  GlobalLogger().RemoveAppender(&log);
  EXPECT_TRUE(c.Connected());
  // The ignored-password notice names the file, while the password text itself must not appear
  // anywhere in the log.
  EXPECT_NE(log.GetText().find(sqlite_uni_msg::kPasswordIgnored + path), std::string::npos) << log.GetText();
  EXPECT_EQ(log.GetText().find("not needed"), std::string::npos) << "the password is never logged";
}

}  // namespace
}  // namespace qm
