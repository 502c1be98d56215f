// Values arrive as stored: a corpus of awkward values in columns of every
// affinity, copied into an SQLite target by the real executable, compared
// by SQLite itself (storage class and value) and by "quernmill verify",
// which must also see each change made by hand afterwards. The copies run
// both ways a table of one SQLite file reaches another: inside SQLite (the
// default) and row by row (config.ini [DBImport] InEngineCopy=0).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/CheckVerifyMessages.h"
#include "e2e/RunExe.h"
#include "engine/Messages.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::ProcResult;
using test::ReadFileBytes;
using Db = test::SqliteFile;
using test::Has;

// One column of each affinity, a column without a type and one of a type
// no map knows; every row puts one value into all of them.
constexpr const char* kTable =
    "create table vals (id integer primary key, u, i INTEGER, r REAL, t TEXT, b BLOB, n NUMERIC, odd MYTYPE, "
    "d DATETIME, bo BOOLEAN, v VARCHAR(5))";
const std::vector<std::string> kColumns = {"u", "i", "r", "t", "b", "n", "odd", "d", "bo", "v"};

// The values, as SQL expressions.
const std::vector<std::string> kValues = {
    // texts that look like something else
    "'null'", "'(null)'", "'NULL'", "''", "' '", "'FF'", "'1A'", "'0x10'", "'1,200.50'", "'$5'", "'yes'", "'true'",
    "'-'", "'N/A'", "'abc'", "'12'", "'12.5'", "' 12 '", "'1e3'", "'007'", "'2021-03-04'", "'31/12/1985'",
    // doubles: digits 16 and 17, signed zero, subnormal, extremes, infinities
    "3.141592653589793", "0.1 + 0.2", "123456789012345678.0", "-0.0", "4.9e-324", "2.2250738585072014e-308",
    "1.7976931348623157e308", "9e999", "-9e999", "1e15", "0.1",
    // 64-bit integers
    "9007199254740993", "9223372036854775807", "-9223372036854775808", "0", "-1",
    // blobs and texts with NUL bytes or invalid UTF-8
    "x''", "x'00'", "x'00FF41'", "x'616263'", "cast(x'61620063' as text)", "cast(x'C328' as text)", "x'C328'",
    "NULL"};

class FaithfulValues : public testing::Test {
 protected:
  void SetUp() override {
    out = dir.Path() + "/values";
    std::filesystem::create_directories(home.DataHome() + "/Quernmill");
    std::filesystem::create_directories(out);
    source = out + "/source.db";
    target = out + "/target.db";
    session = out + "/copy.ula";
    Db src(source);
    src.Exec(kTable);
    for (size_t k = 0; k < kValues.size(); ++k) {
      std::string row = "insert into vals values (" + std::to_string(k + 1);
      for (size_t c = 0; c < kColumns.size(); ++c) row += ", " + kValues[k];
      src.Exec(row + ")");
    }
  }
  ProcResult Run(const std::vector<std::string>& args) { return test::RunExe(args, dir.Path()); }
  ProcResult Copy(std::vector<std::string> more = {}) {
    std::vector<std::string> args{"copy", "sqlite_database=" + source, "target_sqlite=" + target,
                                  "logfile=" + out + "/run.log", "save=" + session};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  }
  ProcResult Verify() { return Run({"verify", "session=" + session}); }
  void CopyRowByRow() {
    test::WriteFileBytes(home.DataHome() + "/Quernmill/config.ini", "[DBImport]\r\nInEngineCopy=0\r\n");
  }
  bool CopiedInEngine() { return Has(ReadFileBytes(out + "/run.log"), msg::kInEngineCopy); }
  // Rows whose column c differs between source and target, by SQLite's own
  // comparison: storage class and value.
  std::vector<std::string> Differences() {
    Db db(target);
    db.Exec("attach '" + source + "' as s");
    std::vector<std::string> diffs;
    for (const auto& c : kColumns) {
      const auto rows = db.Rows("select a.id, typeof(a." + c + "), quote(a." + c + "), typeof(b." + c + "), quote(b." +
                                c + ") from s.vals a left join main.vals b on a.id = b.id where b.id is null or typeof(a." +
                                c + ") <> typeof(b." + c + ") or not (a." + c + " is b." + c + ")");
      for (const auto& r : rows) diffs.push_back(c + ": " + r);
    }
    return diffs;
  }

  test::ScopedHome home;
  test::TempDir dir;
  std::string out, source, target, session;
};

// Both ways of copying: inside SQLite (true) and row by row.
class FaithfulCopies : public FaithfulValues, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    FaithfulValues::SetUp();
    if (!GetParam()) CopyRowByRow();
  }
};

INSTANTIATE_TEST_SUITE_P(Ways, FaithfulCopies, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "InsideSqlite" : "RowByRow");
                         });

TEST_P(FaithfulCopies, ACopyIntoTheSameTableKeepsEveryStorageClassAndValue) {
  Db(target).Exec(kTable);  // the same declared types on both sides
  const ProcResult r = Copy({"load=append"});
  ASSERT_EQ(r.status, 0) << r.err << ReadFileBytes(out + "/run.log");
  EXPECT_EQ(CopiedInEngine(), GetParam()) << ReadFileBytes(out + "/run.log");
  EXPECT_EQ(Differences(), std::vector<std::string>{});
  EXPECT_EQ(Db(target).Value("select count(*) from vals"), std::to_string(kValues.size()));

  const ProcResult v = Verify();
  EXPECT_EQ(v.status, 0) << v.out << v.err;
  EXPECT_TRUE(Has(v.out, verifymsg::ItemMatches("vals", static_cast<int64_t>(kValues.size()),
                                                static_cast<int>(kColumns.size()) + 1)))
      << v.out;
}

// The same into a file the copy creates: the table made from the source's
// own statement keeps every column's affinity, so every value arrives too.
TEST_P(FaithfulCopies, ACopyIntoANewFileKeepsEveryStorageClassAndValue) {
  const ProcResult r = Copy();
  ASSERT_EQ(r.status, 0) << r.err << ReadFileBytes(out + "/run.log");
  EXPECT_EQ(CopiedInEngine(), GetParam()) << ReadFileBytes(out + "/run.log");
  EXPECT_EQ(Differences(), std::vector<std::string>{});
  const ProcResult v = Verify();
  EXPECT_EQ(v.status, 0) << v.out << v.err;
}

TEST_F(FaithfulValues, VerifySeesEveryChangeMadeByHand) {
  Db(target).Exec(kTable);
  ASSERT_EQ(Copy({"load=append"}).status, 0);
  struct Case {
    const char* what;
    std::string change;
    std::string undo;
    const char* column;
  };
  auto id = [](const std::string& value) {
    for (size_t k = 0; k < kValues.size(); ++k)
      if (kValues[k] == value) return std::to_string(k + 1);
    return std::string("0");
  };
  const std::vector<Case> cases = {
      {"an integer stored as text with the same digits", "update vals set u = cast(u as text) where id = " + id("0"),
       "update vals set u = 0 where id = " + id("0"), "u"},
      {"a REAL's last bit", "update vals set r = 0.3 where id = " + id("0.1 + 0.2"),
       "update vals set r = 0.1 + 0.2 where id = " + id("0.1 + 0.2"), "r"},
      {"one blob byte", "update vals set b = x'00FF42' where id = " + id("x'00FF41'"),
       "update vals set b = x'00FF41' where id = " + id("x'00FF41'"), "b"},
      {"a blob stored as text", "update vals set b = cast(b as text) where id = " + id("x'616263'"),
       "update vals set b = x'616263' where id = " + id("x'616263'"), "b"},
      {"'null' made NULL", "update vals set t = NULL where id = " + id("'null'"),
       "update vals set t = 'null' where id = " + id("'null'"), "t"},
      {"a 64-bit integer rounded through a double",
       "update vals set i = cast(cast(i as real) as integer) where id = " + id("9007199254740993"),
       "update vals set i = 9007199254740993 where id = " + id("9007199254740993"), "i"},
      {"an empty blob made NULL", "update vals set b = NULL where id = " + id("x''"),
       "update vals set b = x'' where id = " + id("x''"), "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Db(target).Exec(c.change);
    const ProcResult v = Verify();
    EXPECT_EQ(v.status, 1) << v.out;
    EXPECT_TRUE(Has(v.out, verifymsg::ColumnDiffers("vals", c.column))) << v.out;
    EXPECT_TRUE(Has(v.out, verifymsg::SomeDiffer(1, 1))) << v.out;
    Db(target).Exec(c.undo);
  }
  const ProcResult again = Verify();
  EXPECT_EQ(again.status, 0) << again.out;
}

TEST_F(FaithfulValues, VerifyNamesTheRowsThatDiffer) {
  Db(target).Exec(kTable);
  ASSERT_EQ(Copy({"load=append"}).status, 0);
  Db(target).Exec("update vals set t = 'x' where id in (3, 5)");
  const ProcResult v = Verify();
  EXPECT_TRUE(Has(v.out, verifymsg::ColumnValuesDiffer("vals", "t", 2,
                                                      "id=3: expected TEXT 'NULL', target TEXT 'x'; "
                                                      "id=5: expected TEXT ' ', target TEXT 'x'")))
      << v.out;
}

}  // namespace
}  // namespace qm
