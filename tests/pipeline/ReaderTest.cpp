// Readers over real SQLite sources: values, counts, positioning, the filter
// readers and the bad-records file name.
#include <gtest/gtest.h>

#include "PipelineTestUtil.h"
#include "platform/Folders.h"
#include "pipeline/Messages.h"
#include "pipeline/UniDBReader.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::SqliteFile;
using test::TempDir;

class ReaderTest : public ::testing::Test {
 protected:
  // Each test starts from a new file holding IDs 1 to 10 with names "n1" to "n10" and B empty.
  void SetUp() override {
    SqliteFile f(dir.File("src.db"));
    f.Exec("create table T (ID integer, NAME text, B varbinary(16))");
    for (int i = 1; i <= 10; ++i)
      f.Exec("insert into T values (" + std::to_string(i) + ", 'n" + std::to_string(i) + "', null)");
    // Only row 1 gets bytes in B, so the hex rendering can be checked on the first row.
    f.Exec("update T set B = x'0AFF' where ID = 1");
    conn = test::ConnectSqlite(dir.File("src.db"));
    // The reader is declared after conn, so it is destroyed first while its connection still
    // exists.
    reader.SetConnection(conn.get());
  }
  // This only configures the source; the reader is opened later by the test or by Walk.
  void Use(const std::string& type, const std::string& sql, const std::string& table = "T") {
    reader.SourceType = type;
    reader.Sql = sql;
    reader.TableName = table;
  }
  // Walks the rows as the record loop does (to the end when the count is unknown).
  std::vector<std::string> Walk(TDataReader& r, int column = 0) {
    // With a known count, Walk reads at most that many rows from row 1; with an unknown count it
    // reads until HasRecord is false. A count of 0 skips GotoIndex and reads nothing.
    std::vector<std::string> out;
    r.Open();
    const int count = r.GetRecordCount();
    const bool unknown = r.IsRecordCountUnknown();
    if (count > 0) r.GotoIndex(1);
    for (int n = 0; (unknown || n < count) && r.HasRecord(); ++n) {
      out.emplace_back(r.FilteredValue(column));
      r.Next();
    }
    return out;
  }
  TempDir dir;
  std::unique_ptr<TUniConnection> conn;
  TUniDBReader reader;
};

TEST_F(ReaderTest, TableSourceReadsValuesCountAndDescriptions) {
  Use("Table", "select * from T order by ID");
  reader.Open();
  EXPECT_EQ(reader.GetRecordCount(), 10);
  EXPECT_FALSE(reader.IsRecordCountUnknown());
  ASSERT_EQ(reader.GetFieldCount(), 3);
  EXPECT_EQ(reader.GetFieldName(1), "NAME");
  EXPECT_EQ(reader.GetValue(0), "1");
  EXPECT_EQ(reader.GetValue(2), "0AFF");  // bytes as upper-case hex
  // The row text starts with a space and counts rows from 1.
  EXPECT_EQ(reader.GetRowDescription(), " Row 1");
  EXPECT_EQ(reader.GetSourceDescription(), "From Table: T");
  reader.SchemaName = "main";
  EXPECT_EQ(reader.GetDescription(), "DataReader class TUniDBReader\r\n Desc: From Table: main.T");
  // Closing resets the record and field counts to 0.
  reader.Close();
  EXPECT_EQ(reader.GetRecordCount(), 0);
  EXPECT_EQ(reader.GetFieldCount(), 0);
}

TEST_F(ReaderTest, ScriptRowsComeFromItsLastStatement) {
  Use("Query", "select NAME from T; pragma table_info(T); select ID from T where ID in (2, 4)");
  // Only the last statement's rows are returned: IDs 2 and 4.
  EXPECT_EQ(Walk(reader), (std::vector<std::string>{"2", "4"}));
  EXPECT_EQ(reader.GetSourceDescription(), "From Query: " + reader.Sql);
}

TEST_F(ReaderTest, AQuerySourceIsRunOnceAndReadAgainFromItsFirstRow) {
  // Attaching the same name twice fails: a second execution would show.
  Use("Query", "attach ':memory:' as scratch; with recursive n(v) as (select 1 union all select v + 1 from n "
               "where v < 20) select v, 'n' || v from n");
  // The first open reads "n1" to "n3". Walk then opens again and still sees all twenty rows from
  // "n1", because the kept rows are read again instead of running the attach a second time.
  reader.Open();
  std::vector<std::string> sample;
  for (int i = 0; i < 3 && reader.HasRecord(); ++i, reader.Next()) sample.emplace_back(reader.GetValue(1));
  reader.Close();
  EXPECT_EQ(sample, (std::vector<std::string>{"n1", "n2", "n3"}));
  std::vector<std::string> all;
  for (int i = 1; i <= 20; ++i) all.push_back("n" + std::to_string(i));
  EXPECT_EQ(Walk(reader, 1), all);
  // Read past its kept rows, it runs again when opened again (and fails here).
  reader.Close();
  EXPECT_THROW(reader.Open(), std::exception);
}

TEST_F(ReaderTest, AQuerySourceThatWouldWriteIsRefusedBeforeItRuns) {
  // Each script writes or attaches somewhere, even when a select comes first, and each one must
  // throw at Open. Close after each case lets the next case open cleanly.
  for (const char* sql : {"delete from T", "select ID from T; delete from T", "create temp table X (V); select V from X",
                          "select ID from T; attach ':memory:' as scratch"}) {
    SCOPED_TRACE(sql);
    Use("Query", sql);
    test::LogCapture log;
    EXPECT_THROW(reader.Open(), Exception);
    reader.Close();
  }
  Use("Query", "select count(*) from T");
  // A read-only statement still works afterwards and gives the single row "10".
  EXPECT_EQ(Walk(reader), (std::vector<std::string>{"10"}));
}

TEST_F(ReaderTest, QueryEndingInACommentIsStillCounted) {
  // The count wraps the statement and puts a line break before its closing bracket, as the logged
  // text checked at 412 shows. A trailing line comment therefore cannot hide that bracket, and the
  // count is 3 (IDs 8 to 10).
  Use("Query", "select * from T where ID > 7 -- the last rows");
  test::LogCapture log;
  reader.Open();
  EXPECT_EQ(reader.GetRecordCount(), 3);
}

TEST_F(ReaderTest, FailedCountIsUnknownAndTheSourceIsReadToItsEnd) {
  // A statement that cannot stand inside a count: the rows still come.
  Use("Query", "pragma table_info(T)");
  test::LogCapture log;
  reader.Open();
  EXPECT_EQ(reader.GetRecordCount(), -1);
  EXPECT_TRUE(reader.IsRecordCountUnknown());
  EXPECT_TRUE(log.Has(std::string(pipemsg::kCountQueryError) + "select count(1) from (pragma table_info(T)\r\n) a\r\n"));
  // Column 1 of table_info holds the column names, so all three are read even though the count
  // failed.
  EXPECT_EQ(Walk(reader, 1), (std::vector<std::string>{"ID", "NAME", "B"}));
}

TEST_F(ReaderTest, StatementErrorPropagatesAfterBothLogLines) {
  Use("Query", "select * from NOPE");
  test::LogCapture log;
  EXPECT_THROW(reader.Open(), Exception);
  EXPECT_TRUE(log.Has("Script Error: select * from NOPE\r\n"));
}

TEST_F(ReaderTest, CursorSettingsFollowTheStatement) {
  struct Case {
    const char* sql;
    bool uniDirectional, queryRecCount;
  } cases[] = {{"select * from T", true, true},
               {"select * from T -- declare x", false, true},
               {"select * from T -- unpivot", true, false},
               {"select * from T -- pivot", true, false}};
  // A "declare" anywhere in the text, even inside a comment, turns off UniDirectional, and "pivot"
  // or "unpivot" turns off QueryRecCount. The count is still 10 in every case.
  for (const Case& c : cases) {
    Use("Query", c.sql);
    reader.Open();
    EXPECT_EQ(reader.GetQuery()->UniDirectional, c.uniDirectional) << c.sql;
    EXPECT_EQ(reader.GetQuery()->QueryRecCount, c.queryRecCount) << c.sql;
    EXPECT_EQ(reader.GetRecordCount(), 10) << c.sql;
    reader.Close();
  }
}

TEST_F(ReaderTest, GotoIndexMovesOnlyForward) {
  Use("Table", "select * from T order by ID");
  reader.Open();
  reader.GotoIndex(3);
  EXPECT_EQ(reader.GetRowNo(), 3);
  EXPECT_EQ(reader.GetValue(0), "3");
  reader.GotoIndex(5);
  // Row 5 is kept after asking for row 2.
  reader.GotoIndex(2);  // nothing: never backwards
  EXPECT_EQ(reader.GetValue(0), "5");
}

TEST_F(ReaderTest, GotoFirstRowFromAnotherRowChecksTheQuery) {
  Use("Table", "select * from T order by ID");
  reader.Open();
  // Row 11 is past the last of the 10 rows. Going back to row 1 from there throws kQueryIsEnd
  // instead of rewinding, and after Close the same call throws kQueryNotActive.
  reader.GotoIndex(11);  // past the end
  try {
    reader.GotoIndex(1);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), pipemsg::kQueryIsEnd);
  }
  reader.Close();
  try {
    reader.GotoIndex(1);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), pipemsg::kQueryNotActive);
  }
}

TEST_F(ReaderTest, OpenFirstLimitsATableButNotAQuery) {
  Use("Table", "select * from T order by ID");
  // A Table source has " limit 4" appended to the reader's own Sql, so the change is visible
  // afterwards. A Query source's Sql is left as it was.
  reader.OpenFirst(4);
  EXPECT_EQ(reader.Sql, "select * from T order by ID limit 4");
  EXPECT_EQ(reader.GetRecordCount(), 4);
  Use("Query", "select * from T");
  reader.OpenFirst(4);
  EXPECT_EQ(reader.Sql, "select * from T");
}

TEST_F(ReaderTest, BadFileNameIsLowerCasedAndSafe) {
  // The name is built as the documents folder, then "/", then the lowercased table name with '/',
  // '\' and control characters such as tab turned into '_', then "_bad.csv". Dots are kept, so
  // "../x" becomes ".._x".
  test::ScopedHome home;
  const std::string folder = GetProductDocumentsFolder();
  struct Case {
    const char* table;
    const char* file;
  } cases[] = {{"Orders", "orders_bad.csv"},
               {"", "_bad.csv"},
               {"../x", ".._x_bad.csv"},
               {"a\\b/c", "a_b_c_bad.csv"},
               {"tab\tle\x01", "tab_le__bad.csv"}};
  for (const Case& c : cases) {
    reader.TableName = c.table;
    EXPECT_EQ(reader.GetBadFileName(), folder + "/" + c.file) << c.table;
  }
}

TEST_F(ReaderTest, PartRowWindowCounts) {
  struct Case {
    int first, max, count;
  } cases[] = {{4, 5, 5}, {8, 5, 3}, {11, 5, 0}, {1, -1, 10}, {1, 0, 0}};
  Use("Table", "select * from T order by ID");
  for (const Case& c : cases) {
    TPartRowDataReader part(&reader, c.first, c.max);
    part.Open();
    EXPECT_EQ(part.GetRecordCount(), c.count) << c.first << "/" << c.max;
  }
}

TEST_F(ReaderTest, PartRowWindowIsBoundedByTheReaderItself) {
  // Rows 4..6 of 10, read as the loop does, with a known and an unknown count.
  Use("Table", "select * from T order by ID");
  TPartRowDataReader part(&reader, 4, 3);
  // The window covers rows 4 to 6 of the source.
  EXPECT_EQ(Walk(part), (std::vector<std::string>{"4", "5", "6"}));

  reader.Close();
  Use("Query", "pragma table_info(T)");
  // With an unknown count, the window still stops after its one row: the second table_info row,
  // "NAME". Its own row number is then 2, one past the window.
  TPartRowDataReader unknown(&reader, 2, 1);
  unknown.Open();
  EXPECT_TRUE(unknown.IsRecordCountUnknown());
  EXPECT_EQ(Walk(unknown, 1), (std::vector<std::string>{"NAME"}));
  EXPECT_EQ(unknown.GetRowNo(), 2);
}

TEST_F(ReaderTest, PartColumnMapsColumnsAndEmptyEntries) {
  Use("Table", "select * from T order by ID");
  // Entries are source column indexes written as text; "-1" makes an empty column with no name and
  // an empty value. Entry 2 maps to source column 0, so FilteredValue(2) reads ID 1.
  const std::vector<std::string> map{"1", "-1", "0"};
  TPartColumnDataReader cols(&reader, &map);
  cols.Open();
  EXPECT_EQ(cols.GetFieldCount(), 3);
  EXPECT_EQ(cols.GetFieldName(0), "NAME");
  EXPECT_EQ(cols.GetFieldName(1), "");
  EXPECT_EQ(cols.GetValue(1), "");
  EXPECT_EQ(cols.FilteredValue(2), "1");
  EXPECT_EQ(cols.GetDescription(),
            "FilterDataReader class TPartColumnDataReader\r\n DataReader class TUniDBReader\r\n Desc: From Table: T");
  const std::vector<std::string> bad{"x"};
  // An entry that is not a number is refused when the map is set.
  EXPECT_THROW(cols.SetColumnMap(&bad), Exception);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// A source that says it holds five billion rows and positions without reading.
class HugeCountReader : public TDataReader {
 public:
  QM_CLASS_NAME(HugeCountReader)
  void Open() override {}
  void Close() override {}
  // Positioning only stores the row number, so any row can be reached without reading.
  void GotoIndex(int64_t n) override { RowNo = n; }
  // Rows exist only from 1 to kRows.
  bool HasRecord() override { return RowNo >= 1 && RowNo <= kRows; }
  void Next() override { ++RowNo; }
  std::string GetFieldName(int) override { return "ID"; }
  std::string_view GetValue(int) override { return "x"; }
  int64_t GetRecordCount() override { return kRows; }
  int GetFieldCount() override { return 1; }
  std::string GetBadFileName() override { return ""; }
  std::string GetSourceDescription() override { return "huge"; }
  // This is above the range of a 32-bit int, so any row or count kept in an int would overflow.
  static constexpr int64_t kRows = 5'000'000'000;
};

TEST(PartRowWindow, CountsAndPositionsBeyondTwoBillionRows) {
  HugeCountReader inner;
  // The window starts at inner row 4,000,000,001 and holds 3 rows, so its count is 3. Its row 1
  // moves the inner reader to that exact row.
  TPartRowDataReader part(&inner, 4'000'000'001, 3);
  part.Open();
  EXPECT_EQ(part.GetRecordCount(), 3);
  part.GotoIndex(1);
  EXPECT_EQ(inner.GetRowNo(), 4'000'000'001);
  EXPECT_EQ(part.GetRowNo(), 1);
  // With no limit, the tail holds 5,000,000,000 − 4,999,999,999 + 1 = 2 rows.
  TPartRowDataReader tail(&inner, 4'999'999'999, -1);
  EXPECT_EQ(tail.GetRecordCount(), 2);
}

}  // namespace
}  // namespace qm
