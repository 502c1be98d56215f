// The data-access layer over real SQLite files: connection, queries,
// parameters, transactions, scripts.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <utility>
#include <vector>

#include "UniTestSupport.h"
#include "kinds/sqlite/SqliteKind.h"
#include "platform/StopSignals.h"
#include "log/Log.h"
#include "access/Messages.h"
#include "access/UniQuery.h"
#include "access/UniScript.h"

namespace qm {
namespace {

using test::BuildDb;
using test::Column;
using test::SqliteFixture;

// Runs f and returns the message of the Exception it throws, or the marker "<no error>" if it
// returns normally. Other exception types are not caught and reach the test framework. Comparing
// the result with an expected message therefore checks two things: that a throw happened, and what
// its text was.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "<no error>";
}

// ---- values and field kinds ----

class UniValues : public SqliteFixture {};

TEST_F(UniValues, EveryStorageClassReadsAsTheReaderExpects) {
  // Rows are keyed by k so the select can order them. Row 1 holds the smallest 64-bit integer and
  // a blob with a zero byte. Row 2 holds text cast from non-UTF-8 bytes and empty blobs. Row 3 is
  // all NULL. Row 4 stores text in the blob and binary columns. Column u has no declared type.
  Open(
      "create table v(k integer, i integer, r real, t text, b blob, bin binary(2), u);"
      "insert into v values (1, -9223372036854775808, 12.0, 'plain', x'0AFF00', x'0AFF', 5);"
      "insert into v values (2, 42, 0.1, cast(x'FF41FE' as text), x'', x'', 2.5);"
      "insert into v values (3, null, null, null, null, null, null);"
      "insert into v values (4, 7, 1e15, '', 'txt', 'ab', 'z');");
  TUniQuery q(&conn_);
  q.SetSQL("select i, r, t, b, bin, u from v order by k");
  q.Open();
  ASSERT_EQ(q.FieldCount(), 6);
  // The field references are taken once and read again after each Next, so the test expects each
  // TUniField to show the current row, not a snapshot of the first one.
  TUniField& i = q.Fields(0);
  TUniField& r = q.Fields(1);
  TUniField& t = q.Fields(2);
  TUniField& b = q.Fields(3);
  TUniField& bin = q.Fields(4);
  TUniField& u = q.Fields(5);

  // row 1
  EXPECT_EQ(i.AsText(), "-9223372036854775808");
  // A real stored as 12.0 is expected as "12", with no trailing ".0".
  EXPECT_EQ(r.AsText(), "12");
  EXPECT_EQ(t.AsText(), "plain");
  // The expected value is built with an explicit length of 3, so the trailing zero byte is
  // compared too; a plain literal would stop at it.
  EXPECT_EQ(b.AsBytes(), std::string("\x0A\xFF\x00", 3));
  EXPECT_EQ(b.AsText(), std::string("\x0A\xFF\x00", 3)) << "a blob kind reads as its bytes";
  // The binary(2) column is expected as four upper-case hex digits, while the blob column above
  // returns its raw bytes for both AsText and AsBytes.
  EXPECT_EQ(bin.AsText(), "0AFF") << "a bytes kind reads as upper-case hex";
  EXPECT_EQ(bin.AsBytes(), "\x0A\xFF");
  EXPECT_EQ(u.AsText(), "5");
  q.Next();
  // row 2: invalid UTF-8 passes through; empty blob is not NULL
  EXPECT_EQ(r.AsText(), "0.1");
  // These bytes are not valid UTF-8; the test expects them back unchanged, neither replaced nor
  // rejected.
  EXPECT_EQ(t.AsText(), "\xFF\x41\xFE");
  EXPECT_FALSE(b.IsNull());
  EXPECT_EQ(b.AsBytes(), "");
  EXPECT_EQ(u.AsText(), "2.5");
  q.Next();
  // row 3: NULL everywhere
  for (int c = 0; c < q.FieldCount(); ++c) {
    EXPECT_TRUE(q.Fields(c).IsNull()) << c;
    // NULL reads as empty text, so only IsNull tells it apart from the empty string in row 4.
    EXPECT_EQ(q.Fields(c).AsText(), "") << c;
  }
  q.Next();
  // row 4: empty text is not NULL; text in a blob column
  EXPECT_EQ(r.AsText(), "1E15");
  EXPECT_FALSE(t.IsNull());
  EXPECT_EQ(b.AsText(), "txt");
  // The binary column holds text in this row, so it comes back as stored rather than as hex.
  EXPECT_EQ(bin.AsText(), "ab") << "only binary values are shown as hex";
  q.Next();
  EXPECT_TRUE(q.Eof());
  // After the last Next the query is at Eof. Reading a field then is expected to throw
  // kNoCurrentRecord instead of returning the previous row's value.
  EXPECT_EQ(ErrorOf([&] { (void)i.AsText(); }), uni_msg::kNoCurrentRecord);
}

TEST_F(UniValues, FieldKindsFromDeclaredTypesAndOptions) {
  Open(
      "create table k(a integer, b bigint, c smallint, d boolean, e real, f decimal(10,2), g money,"
      " h date, i datetime, j timestamp, k char(3), l varchar(20), m text, n nvarchar, o blob,"
      " p binary(4), q varbinary(8), r guid, s json, t);");
  // Each case gives the expected kind of one column under three setups: no options, NativeDate set
  // to False, and UseUnicode set to True.
  struct Case {
    const char* col;
    TFieldType plain, noNativeDate, unicode;
  };
  using F = TFieldType;
  const Case cases[] = {
      {"a", F::ftInteger, F::ftInteger, F::ftInteger},
      {"b", F::ftLargeint, F::ftLargeint, F::ftLargeint},
      {"c", F::ftSmallint, F::ftSmallint, F::ftSmallint},
      {"d", F::ftBoolean, F::ftBoolean, F::ftBoolean},
      {"e", F::ftFloat, F::ftFloat, F::ftFloat},
      {"f", F::ftFloat, F::ftFloat, F::ftFloat},
      {"g", F::ftCurrency, F::ftCurrency, F::ftCurrency},
      {"h", F::ftDate, F::ftString, F::ftDate},
      {"i", F::ftDateTime, F::ftString, F::ftDateTime},
      {"j", F::ftTimeStamp, F::ftString, F::ftTimeStamp},
      {"k", F::ftFixedChar, F::ftFixedChar, F::ftFixedWideChar},
      {"l", F::ftString, F::ftString, F::ftWideString},
      {"m", F::ftMemo, F::ftMemo, F::ftWideMemo},
      {"n", F::ftMemo, F::ftMemo, F::ftWideMemo},
      {"o", F::ftBlob, F::ftBlob, F::ftBlob},
      {"p", F::ftBytes, F::ftBytes, F::ftBytes},
      {"q", F::ftVarBytes, F::ftVarBytes, F::ftVarBytes},
      {"r", F::ftGuid, F::ftGuid, F::ftGuid},
      {"s", F::ftString, F::ftString, F::ftWideString},
      {"t", F::ftString, F::ftString, F::ftWideString},
  };
  // Clears the options, sets at most one, and reconnects before opening, so each call sees only
  // its own option. The "where 1=0" filter yields no rows, so the kinds can come only from the
  // declared column types.
  auto kinds = [&](const char* option, const char* value) {
    conn_.SpecificOptions.Clear();
    if (option) conn_.SpecificOptions.SetValue(option, value);
    conn_.Connect();
    TUniQuery q(&conn_);
    q.SetSQL("select * from k where 1=0");
    q.Open();
    EXPECT_TRUE(q.Eof());
    std::vector<TFieldType> r;
    for (int c = 0; c < q.FieldCount(); ++c) r.push_back(q.Fields(c).DataType());
    return r;
  };
  const auto plain = kinds(nullptr, nullptr);
  const auto noNative = kinds("NativeDate", "False");
  const auto unicode = kinds("UseUnicode", "True");
  // Only the size of plain is checked; noNative and unicode are indexed by the same c, relying on
  // their having the same columns.
  ASSERT_EQ(plain.size(), std::size(cases));
  for (size_t c = 0; c < std::size(cases); ++c) {
    // Comparing FieldTypeName strings instead of enum values makes a failure print readable kind
    // names; the column name identifies the failing case.
    EXPECT_EQ(FieldTypeName(plain[c]), FieldTypeName(cases[c].plain)) << cases[c].col;
    EXPECT_EQ(FieldTypeName(noNative[c]), FieldTypeName(cases[c].noNativeDate)) << cases[c].col;
    EXPECT_EQ(FieldTypeName(unicode[c]), FieldTypeName(cases[c].unicode)) << cases[c].col;
  }
}

TEST_F(UniValues, ExpressionKindsComeFromTheFirstValue) {
  Open("create table e(x);");
  TUniQuery q(&conn_);
  q.SetSQL("select 1 as a, 1.5 as b, 'x' as c, x'00' as d, null as e");
  q.Open();
  // "A" finds the column named "a", so lookup by name ignores case, while FieldNames below returns
  // the names exactly as written in the select.
  EXPECT_EQ(q.FieldByName("A").DataType(), TFieldType::ftLargeint);
  EXPECT_EQ(q.FieldByName("b").DataType(), TFieldType::ftFloat);
  EXPECT_EQ(q.FieldByName("c").DataType(), TFieldType::ftString);
  EXPECT_EQ(q.FieldByName("d").DataType(), TFieldType::ftBlob);
  // A NULL expression has no value to take a kind from, and it is expected to come out as a
  // string.
  EXPECT_EQ(q.FieldByName("e").DataType(), TFieldType::ftString);
  EXPECT_EQ(q.FieldNames(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  // An unknown name throws, and the message quotes that name.
  EXPECT_EQ(ErrorOf([&] { q.FieldByName("nope"); }), "Field 'nope' not found");
}

// ---- parameters ----

class UniParamsDb : public SqliteFixture {};

TEST_F(UniParamsDb, RepeatedNameIsOneParameterAndPreparedStatementIsReused) {
  Open("create table p(a, b, c);");
  TUniQuery q(&conn_);
  // :x appears twice and :X once, and all three are expected to be one parameter, since names
  // match regardless of case. Count is therefore 2, with x first and y second, which is why
  // Params()[1] is y.
  q.SetSQL("insert into p values (:x, :X || '-' || :y, :x)");
  ASSERT_EQ(q.Params().Count(), 2);
  q.Prepare();
  TUniParam& x = q.ParamByName("x");
  TUniParam& y = q.Params()[1];
  // Each pass only changes the values and executes again; Prepared staying true shows the
  // statement is kept, not prepared anew.
  for (int n = 1; n <= 3; ++n) {
    x.SetAsInteger(n);
    y.SetAsString("v" + std::to_string(n));
    q.Execute();
    EXPECT_EQ(q.RowsAffected(), 1);
    EXPECT_TRUE(q.Prepared());
  }
  TUniQuery r(&conn_);
  r.SetSQL("select a || '|' || b || '|' || c as row from p order by a");
  r.Open();
  // In each row, a and c both hold that pass's x, and b joins x, "-" and y; for pass 2 that gives
  // "2|2-v2|2".
  EXPECT_EQ(Column(r, "row"), (std::vector<std::string>{"1|1-v1|1", "2|2-v2|2", "3|3-v3|3"}));
}

TEST_F(UniParamsDb, EveryValueKindIsStoredWithItsStorageClass) {
  Open("create table p(k integer, v);");
  TUniQuery q(&conn_);
  q.SetSQL("insert into p values (:k, :v)");
  q.Prepare();
  TUniParam& k = q.ParamByName("k");
  TUniParam& v = q.ParamByName("v");
  struct Case {
    std::function<void(TUniParam&)> set;
    const char* type;
    std::string text;
  };
  // Each case sets v one way and gives the storage class typeof(v) should report and the stored
  // text or bytes. A boolean is expected as integer 1. A decimal is expected as text, which keeps
  // digits beyond the 64-bit range.
  const std::vector<Case> cases = {
      {[](TUniParam& p) { p.SetNull(); }, "null", "<null>"},
      {[](TUniParam& p) { p.SetAsString("O'Brien"); }, "text", "O'Brien"},
      {[](TUniParam& p) { p.SetAsString(""); }, "text", ""},
      {[](TUniParam& p) { p.SetAsInteger(-42); }, "integer", "-42"},
      {[](TUniParam& p) { p.SetAsFloat(2.25); }, "real", "2.25"},
      {[](TUniParam& p) { p.SetAsBoolean(true); }, "integer", "1"},
      {[](TUniParam& p) { p.SetAsDecimal("12345678901234567890.5"); }, "text", "12345678901234567890.5"},
      {[](TUniParam& p) { p.SetAsBytes(std::string("\0\xFF", 2)); }, "blob", std::string("\0\xFF", 2)},
      {[](TUniParam& p) { p.SetAsBytes(""); }, "blob", ""},
      {[](TUniParam& p) { p.SetLob("long text", TFieldType::ftMemo); }, "text", "long text"},
      {[](TUniParam& p) { p.SetLob("AB", TFieldType::ftBlob); }, "blob", "AB"},
  };
  // k takes the case index, so ordering by k in the read-back pairs each row with its case.
  for (size_t n = 0; n < cases.size(); ++n) {
    k.SetAsInteger(static_cast<int64_t>(n));
    cases[n].set(v);
    q.Execute();
  }
  TUniQuery r(&conn_);
  r.SetSQL("select typeof(v) t, v from p order by k");
  r.Open();
  for (size_t n = 0; n < cases.size(); ++n, r.Next()) {
    ASSERT_FALSE(r.Eof());
    EXPECT_EQ(r.FieldByName("t").AsText(), cases[n].type) << n;
    // AsBytes is used so values with a zero byte compare in full; NULL maps to "<null>" to match
    // the first case.
    const std::string got = r.FieldByName("v").IsNull() ? "<null>" : std::string(r.FieldByName("v").AsBytes());
    EXPECT_EQ(got, cases[n].text) << n;
  }
}

TEST_F(UniParamsDb, ArrayRowsAreAppliedInOneExecute) {
  Open("create table p(a integer primary key, b);");
  TUniQuery q(&conn_);
  q.SetSQL("insert into p values (:a, :b)");
  // With an array size of 3, each parameter holds three values, set per row through Value(r), and
  // a single Execute applies all of them.
  q.SetArraySize(3);
  TUniParam& a = q.ParamByName("a");
  TUniParam& b = q.ParamByName("b");
  for (int r = 0; r < 3; ++r) {
    a.Value(r).SetInteger(r + 1);
    b.Value(r).SetText("row" + std::to_string(r + 1));
  }
  q.Execute();
  EXPECT_EQ(q.RowsAffected(), 3);
  // A failing row raises; the rows before it stay applied.
  a.Value(0).SetInteger(10);
  // Row 0 (10) goes in, row 1 collides with key 1 from the first batch, and row 2 (11) is never
  // stored. The expected table keeps 10 but has no 11, so the rows of one Execute are not undone
  // together.
  a.Value(1).SetInteger(1);  // duplicate key
  a.Value(2).SetInteger(11);
  EXPECT_NE(ErrorOf([&] { q.Execute(); }).find("UNIQUE constraint failed"), std::string::npos);
  TUniQuery r(&conn_);
  r.SetSQL("select a from p order by a");
  r.Open();
  EXPECT_EQ(Column(r, "a"), (std::vector<std::string>{"1", "2", "3", "10"}));
}

TEST_F(UniParamsDb, ParametersInAQueryAndRecordCount) {
  Open("create table p(a integer); insert into p values (1),(2),(3),(4),(5);");
  TUniQuery q(&conn_);
  // With QueryRecCount set, RecordCount is expected to give the full number of matches at Open: a
  // = 3, 4 and 5 exceed 2, so the count is 3.
  q.QueryRecCount = true;
  q.SetSQL("select a from p where a > :min order by a");
  q.ParamByName("min").SetAsInteger(2);
  q.Open();
  EXPECT_EQ(q.RecordCount(), 3);
  EXPECT_EQ(Column(q, "a"), (std::vector<std::string>{"3", "4", "5"}));
  // The same query is opened again with a new value; only 5 exceeds 4.
  q.ParamByName("min").SetAsInteger(4);
  q.Open();
  EXPECT_EQ(q.RecordCount(), 1) << "the count is taken again for each open";
  // RecNo counts from 1, so the first row after Open is record 1.
  EXPECT_EQ(q.RecNo(), 1);

  q.QueryRecCount = false;
  q.Open();
  // Without a count statement, RecordCount reports the rows fetched so far; with a single matching
  // row, this also gives 1.
  EXPECT_EQ(q.RecordCount(), 1) << "without a count statement: rows fetched so far";

  // A statement that ends in a line comment or a ";" is counted too.
  q.QueryRecCount = true;
  // Each text ends in a comment or a ";", which the count must cope with; both forms select all
  // five rows.
  for (const char* sql : {"select a from p -- all of them", "select a from p;\n"}) {
    q.SetSQL(sql);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 5) << sql;
  }
}

// ---- connection and transactions ----

class UniConnectionTest : public SqliteFixture {};

TEST_F(UniConnectionTest, ProviderComesFromTheKindAndErrorsAreClear) {
  BuildDb(path_, "create table t(a);");
  TUniConnection c;
  c.Database = path_;
  // A database is set but no kind, so Connect is refused.
  EXPECT_EQ(ErrorOf([&] { c.Connect(); }), uni_msg::kProviderNotDefined);
  c.ProviderName = "SQLite";  // a name alone makes no provider
  EXPECT_EQ(ErrorOf([&] { c.Connect(); }), uni_msg::kProviderNotDefined);
  EXPECT_FALSE(c.Connected());
  // SetKind supplies the provider, and ProviderName then reads "SQLite".
  c.SetKind(SqliteKind());
  EXPECT_EQ(c.Kind(), &SqliteKind());
  EXPECT_EQ(c.ProviderName, "SQLite");
  c.LoginPrompt = true;  // ignored
  c.Connect();
  EXPECT_TRUE(c.Connected());
  // ServerVersion is expected to equal the SQLite library's own version string.
  EXPECT_EQ(c.ServerVersion(), sqlite3_libversion());
  // ExecSQL returns the number of rows changed: the two-row insert gives 2.
  EXPECT_EQ(c.ExecSQL("insert into t values (1), (2)"), 2);
  c.Close();
  // After Close, ExecSQL throws kNotConnected and does not reconnect.
  EXPECT_EQ(ErrorOf([&] { c.ExecSQL("select 1"); }), uni_msg::kNotConnected);
}

TEST_F(UniConnectionTest, AutocommitOutsideTransactionsAndRollbackInside) {
  Open("create table t(a);");
  // A second connection to the same file sees only committed rows, so its count shows whether
  // conn_'s changes were committed.
  TUniConnection other;
  other.SetKind(SqliteKind());
  other.Database = path_;
  other.Connect();
  auto count = [&] {
    TUniQuery q(&other);
    q.SetSQL("select count(*) n from t");
    q.Open();
    return q.FieldByName("n").AsString();
  };

  conn_.ExecSQL("insert into t values (1)");
  EXPECT_FALSE(conn_.InTransaction());
  EXPECT_EQ(count(), "1") << "autocommit: visible to another connection at once";

  conn_.StartTransaction();
  EXPECT_TRUE(conn_.InTransaction());
  // A second StartTransaction throws kTransactionActive; transactions do not nest.
  EXPECT_EQ(ErrorOf([&] { conn_.StartTransaction(); }), uni_msg::kTransactionActive);
  conn_.ExecSQL("insert into t values (2)");
  conn_.Rollback();
  EXPECT_FALSE(conn_.InTransaction());
  EXPECT_EQ(count(), "1");

  conn_.StartTransaction();
  TUniQuery ins(&conn_);
  ins.SetSQL("insert into t values (:a)");
  ins.Prepare();
  for (int i = 0; i < 10; ++i) {
    ins.ParamByName("a").SetAsInteger(i);
    ins.Execute();
  }
  conn_.Commit();
  // One autocommitted row plus the ten committed inserts gives 11; the rolled-back row is not
  // counted.
  EXPECT_EQ(count(), "11");
  EXPECT_EQ(ErrorOf([&] { conn_.Commit(); }), uni_msg::kTransactionNotActive);
  EXPECT_EQ(ErrorOf([&] { conn_.Rollback(); }), uni_msg::kTransactionNotActive);

  // Closing with an open transaction rolls it back.
  conn_.StartTransaction();
  conn_.ExecSQL("insert into t values (99)");
  // Closing with the transaction still open discards the insert of 99, so the count stays 11.
  conn_.Close();
  EXPECT_EQ(count(), "11");
}

TEST_F(UniConnectionTest, ClosingTheConnectionReleasesOpenQueries) {
  Open("create table t(a); insert into t values (1),(2);");
  TUniQuery q(&conn_);
  q.SetSQL("select a from t order by a");
  q.Prepare();
  q.Open();
  ASSERT_TRUE(q.Active());
  // Closing the connection deactivates and unprepares the queries that use it. q stays attached,
  // so Open throws kNotConnected until Connect is called again, after which the query runs again.
  conn_.Close();
  EXPECT_FALSE(q.Active());
  EXPECT_FALSE(q.Prepared());
  EXPECT_EQ(ErrorOf([&] { q.Open(); }), uni_msg::kNotConnected);
  conn_.Connect();
  q.Open();
  EXPECT_EQ(Column(q, "a"), (std::vector<std::string>{"1", "2"}));

  // The connection may go first.
  auto c = std::make_unique<TUniConnection>();
  c->SetKind(SqliteKind());
  c->Database = path_;
  c->Connect();
  TUniQuery q2(c.get());
  q2.SetSQL("select a from t");
  q2.Open();
  // Destroying the connection first leaves q2 inactive, with Connection() returning null.
  c.reset();
  EXPECT_FALSE(q2.Active());
  EXPECT_EQ(q2.Connection(), nullptr);
}

TEST_F(UniConnectionTest, StatementErrorsCarryTheEngineMessage) {
  Open("create table t(a primary key);");
  TUniQuery q(&conn_);
  q.SetSQL("select * from nosuch");
  // The exception text carries the engine's message, and a failed Open leaves the query inactive.
  EXPECT_NE(ErrorOf([&] { q.Open(); }).find("no such table: nosuch"), std::string::npos);
  EXPECT_FALSE(q.Active());
  q.SetSQL("   ");
  // SQL made only of spaces is refused with kSqlEmpty.
  EXPECT_EQ(ErrorOf([&] { q.Execute(); }), uni_msg::kSqlEmpty);
  q.SetSQL("insert into t values (1)");
  q.Execute();
  // The same insert run a second time breaks the primary key.
  EXPECT_NE(ErrorOf([&] { q.Execute(); }).find("UNIQUE constraint failed: t.a"), std::string::npos);
  // The query stays usable after an error.
  q.SetSQL("select count(*) n from t");
  q.Open();
  EXPECT_EQ(q.FieldByName("n").AsText(), "1");
}

// ---- scripts ----

class UniScriptTest : public SqliteFixture {
 protected:
  // Every script test starts with table s created and empty.
  void SetUp() override {
    SqliteFixture::SetUp();
    Open("create table s(a);");
  }
  // Rows are read in rowid order, which here is the order they were inserted.
  std::vector<std::string> Values() {
    TUniQuery q(&conn_);
    q.SetSQL("select a from s order by rowid");
    q.Open();
    return Column(q, "a");
  }
  // The second statement fails because its table does not exist, and the last statement returns
  // rows.
  const std::string script_ =
      "insert into s values (1);\n"
      "insert into nosuch values (2);\n"
      "insert into s values (3);\n"
      "select a * 10 as x from s order by a;\n";
};

TEST_F(UniScriptTest, ErrorHandlerCanContinueAndLastRowsAreOpen) {
  TUniQuery result;
  TUniScript s(&conn_);
  s.SQL = script_;
  s.DataSet = &result;
  std::vector<std::string> failures;
  // The handler gets the error, the statement text without its ";" and newline, and an action to
  // set. eaContinue moves the run on to the next statement.
  s.OnError = [&](const Exception& e, std::string_view statement, TErrorAction& action) {
    failures.push_back(std::string(statement) + " => " + e.Message());
    action = eaContinue;
  };
  s.Execute();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], "insert into nosuch values (2) => no such table: nosuch");
  EXPECT_EQ(Values(), (std::vector<std::string>{"1", "3"}));
  // DataSet receives the last statement's rows and is left open: 1 and 3, each times 10.
  ASSERT_TRUE(result.Active());
  EXPECT_EQ(Column(result, "x"), (std::vector<std::string>{"10", "30"}));
}

TEST_F(UniScriptTest, WithoutHandlerTheFirstErrorStopsTheRun) {
  TUniScript s(&conn_);
  s.SQL = script_;
  // With no handler, the run stops at statement two and throws its error; statement one stays
  // applied.
  EXPECT_EQ(ErrorOf([&] { s.Execute(); }), "no such table: nosuch");
  EXPECT_EQ(Values(), (std::vector<std::string>{"1"}));
}

TEST_F(UniScriptTest, AbortStopsQuietlyAndAHandlerMayRaise) {
  TUniScript s(&conn_);
  s.SQL = script_;
  // eaAbort ends the run without an exception, after the first insert was applied. In the second
  // run, the exception thrown by the handler reaches the caller unchanged.
  s.OnError = [](const Exception&, std::string_view, TErrorAction& action) { action = eaAbort; };
  s.Execute();
  EXPECT_EQ(Values(), (std::vector<std::string>{"1"}));
  s.OnError = [](const Exception& e, std::string_view, TErrorAction&) { throw Exception("Run sql error: " + e.Message()); };
  EXPECT_EQ(ErrorOf([&] { s.Execute(); }), "Run sql error: no such table: nosuch");
}

// A stop signal (SIGINT, SIGTERM, SIGHUP) ends a script before its next
// statement, with an error naming the signal.
TEST_F(UniScriptTest, AStopSignalEndsTheScriptBeforeItsNextStatement) {
  // SIGTERM is already pending when Execute starts, so the script stops before its first statement
  // and nothing is inserted. Reset's destructor clears the stop even if an expectation fails, so
  // later tests are not stopped.
  InstallProcessSignals();
  std::raise(SIGTERM);
  struct Reset {
    ~Reset() { ResetStopSignal(); }
  } reset;
  TUniScript s(&conn_);
  s.SQL = script_;
  EXPECT_EQ(ErrorOf([&] { s.Execute(); }), std::string(uni_msg::kScriptStoppedBySignal) + "SIGTERM");
  EXPECT_EQ(Values(), (std::vector<std::string>{}));
}

TEST_F(UniScriptTest, StatementsAreCutWhereTheEngineEndsThem) {
  TUniScript s(&conn_);
  std::vector<std::string> failures;
  s.OnError = [&](const Exception& e, std::string_view statement, TErrorAction& action) {
    failures.push_back(std::string(statement));
    action = eaContinue;
  };
  // Semicolons inside a comment, a string literal and the trigger body must not split statements,
  // and ";;" leaves an empty statement. "selec 1" fails on its own, and the insert after it on the
  // same line still runs. A last statement with no ";" runs too.
  s.SQL =
      "-- leading comment; with a semicolon\n"
      "create table t2(a);\n"
      "create trigger tr after insert on t2 begin insert into s values (new.a || ';x'); end;\n"
      "insert into t2 values ('semi;colon');;\n"
      "selec 1; insert into s values ('after syntax error');\n"
      "insert into s values ('no terminator')";
  s.Execute();
  EXPECT_EQ(failures, (std::vector<std::string>{"selec 1"}));
  // The trigger appends ";x" to the value inserted into t2.
  EXPECT_EQ(Values(), (std::vector<std::string>{"semi;colon;x", "after syntax error", "no terminator"}));
}

TEST_F(UniScriptTest, RowsBeforeTheLastStatementAreDroppedButItsEffectsKept) {
  TUniQuery result;
  TUniScript s(&conn_);
  s.DataSet = &result;
  // The first statement returns a row through "returning", but it is not the last statement, so
  // that row is dropped while the insert is kept. The last statement returns no rows, which leaves
  // result inactive.
  s.SQL = "insert into s values (1) returning a; insert into s values (2);";
  s.Execute();
  EXPECT_FALSE(result.Active()) << "the last statement returns no rows";
  EXPECT_EQ(Values(), (std::vector<std::string>{"1", "2"}));
  // The trailing comment and the lone ";" do not count as a last statement, so the select's rows
  // land in result.
  s.SQL = "select a from s; -- trailing comment\n ;";
  s.Execute();
  EXPECT_EQ(Column(result, "a"), (std::vector<std::string>{"1", "2"}));
}


// The per-statement callback: every statement that ran, with the rows it
// changed, in order; a failed one is not reported; a raise ends the run.
TEST_F(UniScriptTest, EachStatementThatRanIsReportedWithItsAffectedRows) {
  TUniScript s(&conn_);
  s.SQL =
      "insert into s values (1);\n"
      "insert into s select a + 1 from s union all select 7;\n"
      "select * from s;\n"
      "insert into nosuch values (2);\n"
      "begin;\n"
      "update s set a = a;\n"
      "commit;\n"
      "create table s2(b);\n"
      "update s set a = 0 where a < 0;\n";
  std::vector<std::string> seen;
  // Receives each statement's text and the number of rows it changed.
  s.OnStatement = [&](std::string_view statement, int64_t rows) {
    seen.push_back(std::string(statement) + " => " + std::to_string(rows));
  };
  s.OnError = [](const Exception&, std::string_view, TErrorAction& action) { action = eaContinue; };
  s.Execute();
  // The second statement adds 2 rows (1 + 1 and 7). A select reports 0, and the failing insert is
  // absent. "update s set a = a" touches all 3 rows (1, 2, 7), while "where a < 0" matches none.
  EXPECT_EQ(seen, (std::vector<std::string>{"insert into s values (1) => 1",
                                            "insert into s select a + 1 from s union all select 7 => 2",
                                            "select * from s => 0", "begin => 0", "update s set a = a => 3",
                                            "commit => 0", "create table s2(b) => 0",
                                            "update s set a = 0 where a < 0 => 0"}));

  s.SQL = "insert into s values (8); insert into s values (9);";
  // The callback runs after its statement, so throwing from it keeps the insert of 8 and ends the
  // run before 9.
  s.OnStatement = [](std::string_view, int64_t) { throw Exception("Cancelled"); };
  EXPECT_EQ(ErrorOf([&] { s.Execute(); }), "Cancelled");
  EXPECT_EQ(Values().back(), "8");
}

// A long statement can be stopped: from the progress handler (which also
// runs while the engine works, so a window can stay alive) and through
// Interrupt; the connection stays usable and the handler can be removed.
TEST_F(UniConnectionTest, ALongStatementIsInterruptedAndTheConnectionStaysUsable) {
  Open("create table t(a); insert into t values (1);");
  // The recursive CTE has no limit and never finishes on its own, so only a stop can end it.
  const char* kEndless = "with recursive c(n) as (select 1 union all select n + 1 from c) select count(*) from c";
  int calls = 0;
  // The handler counts its calls, calls Interrupt on the 50th, and returns false. The statement
  // ends with "interrupted", and calls staying at 50 shows the handler was not called again.
  ASSERT_TRUE(conn_.SetProgressHandler([&] {
    ++calls;
    if (calls == 50) conn_.Interrupt();
    return false;
  }));
  TUniQuery q(&conn_);
  q.SetSQL(kEndless);
  EXPECT_EQ(ErrorOf([&] { q.Open(); }), "interrupted");
  EXPECT_EQ(calls, 50);

  calls = 0;
  // Returning true stops the statement; here that happens on the third call.
  conn_.SetProgressHandler([&] { return ++calls == 3; });
  EXPECT_EQ(ErrorOf([&] { q.Open(); }), "interrupted");
  EXPECT_EQ(calls, 3);

  // An empty function removes the handler; calls staying at 3 shows it no longer runs.
  conn_.SetProgressHandler({});
  q.SetSQL("select count(*) as n from t");
  q.Open();
  EXPECT_EQ(q.FieldByName("n").AsText(), "1");
  EXPECT_EQ(calls, 3);
  // Nothing runs and no result is open: an interrupt is harmless.
  q.Close();
  // An Interrupt with nothing running does not affect the next statement.
  conn_.Interrupt();
  EXPECT_EQ(conn_.ExecSQL("insert into t values (2)"), 1);
}

// Closing (or connecting again) from the progress handler, under the
// statement that runs, would free what the engine works with: the
// statement is stopped, the connection stays open and usable, and the next
// Close closes it.
TEST_F(UniConnectionTest, AConnectionIsNeverClosedUnderARunningStatement) {
  Open("create table t(a); insert into t values (1);");
  TUniQuery q(&conn_);
  q.SetSQL("with recursive c(n) as (select 1 union all select n + 1 from c) select count(*) from c");
  // Close stops the statement itself; a refused Connect leaves the stop to
  // the handler.
  struct Case {
    const char* name;
    std::function<void()> call;
    bool handlerStops;
  };
  const std::vector<Case> cases = {
      {"Close", [&] { conn_.Close(); }, false},
      {"Connect", [&] { EXPECT_EQ(ErrorOf([&] { conn_.Connect(); }), uni_msg::kBusy); }, true},
  };
  // For each case, the handler records InStatement and runs the case's call on its fifth call. The
  // Close case returns false, so the stop must come from Close itself. The Connect case returns
  // true from the fifth call on. The 100000 bound ends the statement if no stop came, and
  // EXPECT_LT then reports it.
  for (const auto& [name, call, handlerStops] : cases) {
    int calls = 0;
    bool inside = false;
    conn_.SetProgressHandler([&] {
      inside = conn_.InStatement();
      if (++calls == 5) call();
      // A stop that did not come never hangs the test.
      return calls >= 5 && (handlerStops || calls > 100000);
    });
    EXPECT_EQ(ErrorOf([&] { q.Open(); }), "interrupted") << name;
    EXPECT_LT(calls, 100000) << name;
    EXPECT_TRUE(inside) << name;
    EXPECT_FALSE(conn_.InStatement()) << name;
    // Even a Close made inside the handler leaves the connection open here.
    ASSERT_TRUE(conn_.Connected()) << name;
    // The stop was for that statement only.
    q.SetSQL("select count(*) as n from t");
    q.Open();
    EXPECT_EQ(q.FieldByName("n").AsText(), "1") << name;
    q.Close();
    // Restores the endless statement for the next case.
    q.SetSQL("with recursive c(n) as (select 1 union all select n + 1 from c) select count(*) from c");
  }
  conn_.SetProgressHandler({});
  // With the handler removed and nothing running, this Close does close the connection.
  conn_.Close();
  EXPECT_FALSE(conn_.Connected());
}

}  // namespace
}  // namespace qm
