// Values handed to the writers with their storage class: an SQLite target
// takes them as they are, the Oracle direct path binds exact numbers (seen
// through the stand-in client's recorded binds) and refuses what a decimal
// NUMBER cannot hold, and a target that cannot take any row stops the item
// instead of rejecting rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <limits>

#include "kinds/oracle/FakeClient.h"
#include "PipelineTestUtil.h"
#include "kinds/oracle/OciLoader.h"
#include "pipeline/Messages.h"
#include "pipeline/UniDBWriter.h"
#include "platform/Config.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

// The texts the values point into live as long as the test program.
std::string_view Keep(const std::string& text) {
  static std::deque<std::string> kept;
  return kept.emplace_back(text);
}
TStoredValue Int(int64_t v, const std::string& text) {
  TStoredValue s;
  s.Kind = TStoredKind::Integer;
  s.Integer = v;
  s.Text = Keep(text);
  return s;
}
TStoredValue Real(double v, const std::string& text) {
  TStoredValue s;
  s.Kind = TStoredKind::Float;
  s.Float = v;
  s.Text = Keep(text);
  return s;
}
TStoredValue Text(const std::string& text) {
  TStoredValue s;
  s.Kind = TStoredKind::Text;
  s.Text = Keep(text);
  return s;
}
TStoredValue Blob(const std::string& bytes) {
  TStoredValue s;
  s.Kind = TStoredKind::Blob;
  s.Text = Keep(bytes);
  s.Bytes = s.Text;
  return s;
}

class StoredValues : public ::testing::Test {
 protected:
  void SetUp() override {
    oci::ResetOciClientForTesting();
    fake.Reset();
  }
  void TearDown() override { oci::ResetOciClientForTesting(); }
  test::FakeClient fake;
  const std::unique_ptr<DatabaseKind> oracle = NewOracleKind(fake.Config());
  test::TempDir dir;
};

// One value into one Oracle column: what the server receives, or why the
// row is refused before anything is sent.
TEST_F(StoredValues, TheOracleDirectPathBindsExactNumbersAndRefusesWhatNumberCannotHold) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    TFieldType kind;
    const char* type;
    TStoredValue value;
    const char* bound;   // the recorded bind; nullptr: refused
    const char* reason;  // a part of the refusal's plain reason
  };
  // The texts of the stored values are the reader's text forms.
  const std::string pi = "3.141592653589793", sum = "0.30000000000000004", big = "9007199254740993";
  const Case cases[] = {
      {TFieldType::ftFloat, "NUMBER", Real(3.141592653589793, pi), "3.141592653589793", nullptr},
      {TFieldType::ftFloat, "NUMBER", Real(0.1 + 0.2, sum), "0.30000000000000004", nullptr},
      {TFieldType::ftFloat, "NUMBER", Real(123456789012345678.0, "1.2345678901234568E17"), "123456789012345680", nullptr},
      {TFieldType::ftLargeint, "NUMBER(19)", Int(9007199254740993, big), "9007199254740993", nullptr},
      {TFieldType::ftLargeint, "NUMBER(19)", Int(INT64_MIN, "-9223372036854775808"), "-9223372036854775808", nullptr},
      {TFieldType::ftInteger, "NUMBER(9)", Real(42.0, "42"), "42", nullptr},
      {TFieldType::ftInteger, "NUMBER(9)", Real(2.5, "2.5"), nullptr, "'2.5' is not a whole number"},
      {TFieldType::ftFloat, "NUMBER", Real(inf, "INF"), nullptr, pipemsg::kBeyondNumberRange},
      {TFieldType::ftFloat, "NUMBER", Real(1e300, "1E300"), nullptr, pipemsg::kBeyondNumberRange},
      {TFieldType::ftFloat, "NUMBER", Real(5e-324, "5E-324"), nullptr, pipemsg::kBeyondNumberRange},
      {TFieldType::ftFloat, "BINARY_DOUBLE", Real(inf, "INF"), "inf", nullptr},
      {TFieldType::ftFloat, "BINARY_DOUBLE", Real(1e300, "1E300"), "1e+300", nullptr},
      {TFieldType::ftFloat, "NUMBER", Text("12.5"), "12.5", nullptr},
      {TFieldType::ftFloat, "NUMBER", Text("FF"), nullptr, "FF"},
      {TFieldType::ftFloat, "NUMBER", Text("yes"), nullptr, "yes"},
      {TFieldType::ftFloat, "NUMBER", Blob(std::string("\0\1", 2)), nullptr, pipemsg::kBinaryNotANumber},
      {TFieldType::ftString, "VARCHAR2(40)", Text("null"), "null", nullptr},
      {TFieldType::ftString, "VARCHAR2(40)", Text("(null)"), "(null)", nullptr},
      {TFieldType::ftString, "VARCHAR2(40)", Real(0.1 + 0.2, sum), "0.30000000000000004", nullptr},
      {TFieldType::ftString, "VARCHAR2(40)", Int(9007199254740993, big), "9007199254740993", nullptr},
      {TFieldType::ftBlob, "BLOB", Blob("a\xFF" "b"), "a\xFF" "b", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " <- " + std::string(c.value.Text));
    fake.Reset();
    auto conn = test::ConnectFakeOracle(*oracle, "db");
    test::TMemStruct st("Oracle");
    st.Table = "T";
    st.Field("V", c.kind, c.type);
    TOracleWriter w;
    w.SetConnection(conn.get());
    w.SetTableStruct(&st);
    w.BeforeWork();
    w.NewRow();
    bool refused = false;
    try {
      w.SetStoredValue(0, c.value);
      w.Write();
    } catch (const EValueError& e) {
      refused = true;
      EXPECT_TRUE(c.reason && e.Plain.find(c.reason) != std::string::npos) << e.Plain;
    }
    TWriteResult r;
    while (w.TakeWriteResult(r, true)) EXPECT_FALSE(r.Failed) << r.Message;
    w.AfterWork();
    EXPECT_EQ(refused, c.bound == nullptr);
    EXPECT_EQ(fake.TableRows(), c.bound ? std::string(c.bound) + "\n" : "");
  }
}

// An SQLite target that cannot be written (here: a connection that may only
// read) stops the item at its first row; no row counts as rejected.
TEST_F(StoredValues, ATargetThatCannotTakeAnyRowStopsTheItem) {
  for (const char* method : {"one_by_one", "array"}) {
    SCOPED_TRACE(method);
    const auto sqlite = NewSqliteKind(test::ConfigWith("DBImport", "WriteMethod", method));
    const std::string file = dir.File(std::string(method) + ".db");
    test::SqliteFile(file).Exec("create table T (A integer)");
    auto conn = test::ConnectSqlite(file, *sqlite);
    test::TMemStruct st;
    st.Table = "T";
    st.Field("A", TFieldType::ftInteger, "integer");
    TSqliteWriter w;
    w.SetConnection(conn.get());
    w.SetTableStruct(&st);
    w.BeforeWork();
    conn->ExecSQL("pragma query_only = 1");
    bool stopped = false;
    std::string message;
    for (int row = 0; row < 3 && !stopped; ++row) {
      w.NewRow();
      w.SetStoredValue(0, Int(row, std::to_string(row)));
      try {
        w.Write();
        TWriteResult r;
        while (w.TakeWriteResult(r, true)) {
          EXPECT_TRUE(!r.Failed || r.Busy) << r.Message;
          if (r.Failed) {
            stopped = true;
            message = r.Message;
          }
        }
      } catch (const EWriterBusy& e) {
        stopped = true;
        message = e.what();
      }
    }
    EXPECT_TRUE(stopped);
    EXPECT_NE(message.find(pipemsg::kTargetFailed), std::string::npos) << message;
    EXPECT_NE(message.find("readonly"), std::string::npos) << message;
    w.AfterWork();
  }
}

}  // namespace
}  // namespace qm
