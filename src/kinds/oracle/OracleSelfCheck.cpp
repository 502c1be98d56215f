/*
 * Runs a round trip against a live Oracle connection. It creates a scratch table with text,
 * national text, number, date, timestamp, CLOB and BLOB columns and inserts a fixed three-row
 * corpus. It then merges an update of row 3 and a new row 4 through the dialect's upsert SQL,
 * reads every row back as text and compares it with the expected rows. Steps are recorded in
 * order, and once one fails or a stop is requested the later ones are recorded as skipped. The
 * drop runs apart from the steps whenever the create succeeded.
 */
#include "kinds/oracle/OracleSelfCheck.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "kinds/oracle/Messages.h"
#include "kinds/oracle/OracleDBHelper.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "access/UniConnection.h"
#include "access/UniQuery.h"

namespace qm {
namespace {

// One row of the corpus, every value as text in the form it is read back:
// NUMBER by TO_CHAR, DATE and TIMESTAMP by the masks below, BLOB as bytes.
// An empty text is NULL (Oracle keeps '' as NULL).
struct TRow {
  int Id;
  std::string Text, National, Number, Date, Stamp, Clob, Blob;
};

// Both masks convert on the way in (ValueExprs) and on the way out (the read-back select).
// Changing one side alone makes every date compare unequal.
constexpr const char* kDateMask = "YYYY-MM-DD HH24:MI:SS";
constexpr const char* kStampMask = "YYYY-MM-DD HH24:MI:SS.FF6";
// This order matches ValueExprs, the values Compare builds and the select list; Compare reads
// index 7 as bytes.
const std::vector<std::string> kColumns = {"ID", "T", "NT", "N", "D", "TS", "C", "B"};

std::string Repeat(const std::string& piece, size_t times) {
  std::string s;
  s.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) s += piece;
  return s;
}

// Bytes 0 to 255 in order, repeated, so EveryByte(40) is 10,240 bytes.
std::string EveryByte(size_t times) {
  std::string one;
  for (int b = 0; b < 256; ++b) one.push_back(static_cast<char>(b));
  return Repeat(one, times);
}

// Row 3 holds empty values, stored and read back as NULL, and the outermost date and timestamp
// values. Row 2's CLOB is 14,000 repeats of a 4-byte piece, 56,000 bytes in all.
std::vector<TRow> Corpus() {
  return {
      {1, "O'Brien; -- \"quoted\" & :name", "Stra\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC", "-12.5", "1999-12-31 23:59:59",
       "2024-02-29 10:11:12.123456", "short", std::string("\x00\x01\xFF", 3)},
      {2, "\xC3\xA9\xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80", "\xF0\x9F\x98\x80 \xC3\xA9",
       "12345678901234567890.123456789", "2049-01-01 00:00:00", "1950-06-15 00:00:00.000001",
       Repeat("\xC3\xA9x\n", 14000), EveryByte(40)},
      {3, Repeat("x", 3000), "", "0", "0001-01-01 00:00:00", "9999-12-31 23:59:59.999999", "", ""},
  };
}

// The row MERGE writes over row 3, and the row it inserts.
TRow MergedRow3() {
  TRow r = Corpus()[2];
  r.Text = "merged";
  r.Number = "3";
  return r;
}
TRow MergedRow4() { return {4, "new by merge", "\xE2\x82\xAC", "4", "2000-02-29 12:00:00", "2000-02-29 12:00:00.500000", "c", "b"}; }

// Takes the low 32 bits of the steady clock count XORed with the pid shifted left 20, printed as 8
// hex digits, giving a 17-character name.
std::string ScratchName() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  char b[32];
  std::snprintf(b, sizeof b, "QM_CHECK_%08X", static_cast<unsigned>((now ^ (static_cast<long long>(getpid()) << 20)) & 0xFFFFFFFF));
  return b;
}

// Every parameter is set on each call, nulls included, so nothing carries over from the previous
// row on the reused prepared query. An empty value is bound as NULL of the column's type.
void Bind(TUniQuery& q, const TRow& r) {
  q.ParamByName("ID").SetAsInteger(r.Id);
  auto text = [&](const char* name, const std::string& v, TFieldType kind) {
    TUniParam& p = q.ParamByName(name);
    p.DataType = kind;
    if (v.empty()) p.SetNull();
    else p.SetAsString(v);
  };
  text("T", r.Text, TFieldType::ftString);
  TUniParam& nt = q.ParamByName("NT");
  nt.National = true;
  if (r.National.empty()) nt.SetNull(TFieldType::ftWideString);
  else nt.SetAsWideString(r.National);
  text("N", r.Number, TFieldType::ftString);
  text("D", r.Date, TFieldType::ftString);
  text("TS", r.Stamp, TFieldType::ftString);
  TUniParam& c = q.ParamByName("C");
  if (r.Clob.empty()) c.SetNull(TFieldType::ftOraClob);
  else c.SetLob(r.Clob, TFieldType::ftOraClob);
  TUniParam& b = q.ParamByName("B");
  if (r.Blob.empty()) b.SetNull(TFieldType::ftOraBlob);
  else b.SetLob(r.Blob, TFieldType::ftOraBlob);
}

std::vector<std::string> ValueExprs() {
  return {":ID", ":T", ":NT", "to_number(:N)", std::string("to_date(:D,'") + kDateMask + "')",
          std::string("to_timestamp(:TS,'") + kStampMask + "')", ":C", ":B"};
}

// Values over 40 bytes are cut: the 3000-byte text shows its first 40 bytes followed by "...'" and
// "(3000 bytes)".
std::string Shown(const std::string& v) {
  if (v.empty()) return "NULL";
  if (v.size() > 40) return "'" + v.substr(0, 40) + "...' (" + std::to_string(v.size()) + " bytes)";
  return "'" + v + "'";
}

// The first difference between the rows read and the expected rows, "" when none.
std::string Compare(TUniQuery& q, const std::vector<TRow>& expected) {
  size_t n = 0;
  // Rows come ordered by ID, so row n is compared with expected[n]. NULL reads as "", matching the
  // corpus, and the first differing value returns at once.
  for (; !q.Eof(); q.Next(), ++n) {
    if (n >= expected.size()) break;
    const TRow& e = expected[n];
    const std::string values[] = {std::to_string(e.Id), e.Text, e.National, e.Number, e.Date, e.Stamp, e.Clob, e.Blob};
    for (int i = 0; i < static_cast<int>(kColumns.size()); ++i) {
      TUniField& f = q.Fields(i);
      const std::string actual = f.IsNull() ? std::string() : std::string(i == 7 ? f.AsBytes() : f.AsText());
      if (actual != values[i]) return oramsg::ValueDiffers(e.Id, kColumns[static_cast<size_t>(i)], Shown(values[i]), Shown(actual));
    }
  }
  // Counts any rows past the expected ones, so the row-count message reports the full number read.
  for (; !q.Eof(); q.Next()) ++n;
  if (n != expected.size()) return oramsg::RowsRead(expected.size(), n);
  return std::string();
}

}  // namespace

TSelfCheckResult RunOracleSelfCheck(TUniConnection& connection, const std::string& schema,
                                    const std::string& tableName, const std::function<bool()>& stopRequested) {
  TOracleDBHelper h;
  const std::string name = tableName.empty() ? ScratchName() : tableName;
  TSelfCheckResult result;
  result.Table = h.QualifiedName(schema, name);
  // work returns the step's detail; a leading '!' marks a failure and is stripped, and an
  // exception fails the step with its message. After a failed step, later steps keep the stop
  // label if a stop caused it, otherwise the after-failure label.
  auto step = [&](const char* title, const std::function<std::string()>& work) {
    TSelfCheckStep s;
    s.Name = title;
    if (!result.Steps.empty() && !result.Steps.back().Passed) {
      s.Detail = result.Steps.back().Detail == oramsg::kSkippedAfterStop ? oramsg::kSkippedAfterStop
                                                                          : oramsg::kSkippedAfterFailure;
      result.Steps.push_back(s);
      return;
    }
    if (stopRequested && stopRequested()) {
      s.Detail = oramsg::kSkippedAfterStop;
      result.Steps.push_back(s);
      return;
    }
    try {
      s.Detail = work();
      s.Passed = s.Detail.empty() || s.Detail[0] != '!';
      if (!s.Passed) s.Detail.erase(0, 1);
    } catch (const std::exception& e) {
      // The step's failure is the check's finding: reported in its line.
      s.Detail = e.what();
    }
    result.Steps.push_back(s);
  };
  // Set only once the create statement returns, so a failed create leaves nothing to drop.
  bool created = false;
  step(oramsg::kStepCreate, [&] {
    connection.ExecSQL("create table " + result.Table +
                       " (\"ID\" NUMBER(10) PRIMARY KEY, \"T\" VARCHAR2(4000 CHAR), \"NT\" NVARCHAR2(200), "
                       "\"N\" NUMBER, \"D\" DATE, \"TS\" TIMESTAMP(6), \"C\" CLOB, \"B\" BLOB)");
    created = true;
    return result.Table;
  });
  step(oramsg::kStepInsert, [&] {
    std::string values;
    for (const auto& v : ValueExprs()) values += (values.empty() ? "" : ",") + v;
    TUniQuery q(&connection);
    q.SetSQL("insert into " + result.Table + " (" + h.QuoteNames(kColumns) + ") values (" + values + ")");
    q.Prepare();
    // The three rows commit together. If an Execute throws, the transaction stays open until the
    // drop's rollback.
    connection.StartTransaction();
    const auto rows = Corpus();
    for (const TRow& r : rows) {
      Bind(q, r);
      q.Execute();
    }
    connection.Commit();
    return std::to_string(rows.size()) + " rows";
  });
  step(oramsg::kStepMerge, [&] {
    TUniQuery q(&connection);
    q.SetSQL(h.GetUpsertSql(schema, name, ValueExprs(), kColumns, std::vector<std::string>{"ID"}));
    q.Prepare();
    connection.StartTransaction();
    for (const TRow& r : {MergedRow3(), MergedRow4()}) {
      Bind(q, r);
      q.Execute();
    }
    connection.Commit();
    // The detail is fixed text, not a count from the server; the read-back step checks the
    // outcome.
    return std::string("1 row updated, 1 inserted");
  });
  step(oramsg::kStepReadBack, [&] {
    TUniQuery q(&connection);
    // TM9 gives a number's shortest text, so -12.5 reads back as -12.5 without padding.
    q.SetSQL(std::string("select \"ID\", \"T\", \"NT\", to_char(\"N\", 'TM9'), to_char(\"D\", '") + kDateMask +
             "'), to_char(\"TS\", '" + kStampMask + "'), \"C\", \"B\" from " + result.Table + " order by \"ID\"");
    q.Open();
    std::vector<TRow> expected = Corpus();
    expected[2] = MergedRow3();
    expected.push_back(MergedRow4());
    const std::string diff = Compare(q, expected);
    q.Close();
    return diff.empty() ? std::to_string(expected.size()) + " rows equal" : "!" + diff;
  });
  // The table goes whatever happened before.
  TSelfCheckStep drop;
  drop.Name = oramsg::kStepDrop;
  // Runs outside step, so the drop is never skipped. The rollback first ends any transaction a
  // failed insert or merge left open, and a failed drop is logged and reported rather than thrown.
  if (created) {
    try {
      if (connection.InTransaction()) connection.Rollback();
      connection.ExecSQL("drop table " + result.Table + " purge");
      drop.Passed = true;
    } catch (const std::exception& e) {
      drop.Detail = e.what();
      GlobalLogger().Error("self-check: " + result.Table + " not dropped: " + e.what());
    }
  } else {
    drop.Passed = true;
    drop.Detail = "nothing created";
  }
  result.Steps.push_back(drop);
  return result;
}

}  // namespace qm
