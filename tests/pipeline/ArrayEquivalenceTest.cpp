// The "array" write method against "one_by_one": the same sessions (mixed
// failures, error limits, Stop, row windows) run with both methods through
// the record loop and the session executor, into SQLite files and into the
// fake Oracle client; targets, counts, outputer lines, log lines (without
// their time stamps), commit points and bad-records files must be equal
// byte for byte. Into Oracle the array method runs each batch while the
// next rows are read (overlap); it must also equal the same method with
// overlap off, also when the reader or the target fails in the middle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <regex>

#include "kinds/oracle/FakeClient.h"
#include "PipelineTestUtil.h"
#include "platform/Config.h"
#include "kinds/oracle/OciLoader.h"
#include "kinds/oracle/OracleDBLogonOption.h"
#include "engine/ConvertItem.h"
#include "engine/ConvertStatus.h"
#include "engine/Outputer.h"
#include "engine/SessionExecutor.h"
#include "pipeline/DataReader.h"
#include "engine/Messages.h"
#include "pipeline/Messages.h"
#include "pipeline/UniDBWriter.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using Table = std::vector<std::vector<std::string>>;

class RowsReader : public TDataReader {
 public:
  QM_CLASS_NAME(RowsReader)
  RowsReader(std::vector<std::string> names, Table rows, std::string badFile)
      : names_(std::move(names)), rows_(std::move(rows)), badFile_(std::move(badFile)) {}
  void Open() override {
    RowNo = 1;
    opened_ = true;
  }
  void Close() override { opened_ = false; }
  void GotoIndex(int64_t n) override { RowNo = n; }
  bool HasRecord() override { return RowNo >= 1 && RowNo <= static_cast<int>(rows_.size()); }
  void Next() override {
    if (failAt > 0 && RowNo + 1 == failAt) throw Exception(kReaderFailure);
    ++RowNo;
  }
  std::string GetFieldName(int i) override { return names_[static_cast<size_t>(i)]; }
  std::string_view GetValue(int i) override { return rows_[static_cast<size_t>(RowNo - 1)][static_cast<size_t>(i)]; }
  // The rows write NULL as "(null)".
  bool IsNullValue(int i) override { return GetValue(i) == "(null)"; }
  int64_t GetRecordCount() override { return opened_ ? static_cast<int>(rows_.size()) : 0; }
  int GetFieldCount() override { return static_cast<int>(names_.size()); }
  std::string GetSourceDescription() override { return "From Table: src"; }
  std::string GetBadFileName() override { return badFile_; }
  static constexpr const char* kReaderFailure = "The source file could not be read any further (disk I/O error)";
  int failAt = 0;  // Next fails on the way to this row

 private:
  std::vector<std::string> names_;
  Table rows_;
  std::string badFile_;
  bool opened_ = false;
};

class Source : public TConvertSource {
 public:
  explicit Source(RowsReader* r) : reader(r) {}
  void PrepareConvert() override {}
  TDataReader* DataReader() override { return reader; }
  TTableStructView* SourceTableStruct() override { return nullptr; }
  const TSampleRows& GetSampleRows() const override { return sample; }
  const std::vector<int>& GetSelectedPositions() const override { return positions; }
  int SelectedColumnCount() const override { return static_cast<int>(positions.size()); }
  int OriginColumnCount() const override { return reader->GetFieldCount(); }
  std::string DescribeForLog() const override { return "source"; }
  RowsReader* reader;
  TSampleRows sample;
  std::vector<int> positions;
};

class Dest : public TConvertDest {
 public:
  explicit Dest(TDataWriter* w) : writer(w) {}
  void PrepareConvert() override {}
  TDataWriter* DataWriter() override { return writer; }
  bool IsWriteData() const override { return true; }
  bool HasAutoDetectFormats() const override { return false; }
  std::string DescribeForLog() const override { return "dest"; }
  TDataWriter* writer;
};

class OneItemSession : public TExecutableSession {
 public:
  int ItemCount() override { return 1; }
  void ConfigOne(int) override {
    item.SourceOptions = source;
    item.DestOptions = dest;
    item.IsMultiItem = false;
    item.LoadRowsType = loadRowsType;
    item.LoadRows = loadRows;
    item.SkipRows = skipRows;
    item.ErrorsToAllow = errorsToAllow;
  }
  bool CanConvert() override { return item.CanConvert(); }
  void AfterConvertOne(int) override {}
  std::string GetSourceName() override { return "src"; }
  std::string GetDestName() override { return "T"; }
  std::string GetItemDescription() override { return "DB: test, Table: src"; }
  std::string GetSourceType() const override { return "Table"; }
  TConvertItem& GetConvertItem() override { return item; }
  void ItemsConverted(const std::vector<std::string>&) override {}
  std::string GetDefaultExt() const override { return "uld"; }
  void SaveContents(const std::string&) override {}
  TConvertItem item;
  Source* source = nullptr;
  Dest* dest = nullptr;
  std::string loadRowsType = "All";
  int64_t loadRows = 0, skipRows = 0, errorsToAllow = 50;
};

class LinesOutputer : public TLogConvertOutputer {
 public:
  void Output(const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

// Source rows: ID, NAME, AMOUNT (integer text), CREATED (date text), NOTE.
// Failures are sprinkled at fixed rows: duplicate keys, missing names, bad
// numbers, bad dates; ids 2222 end the transaction in some scenarios.
Table SourceRows(int n) {
  Table rows;
  for (int r = 1; r <= n; ++r) {
    std::string id = std::to_string(r);
    if (r % 97 == 0) id = std::to_string(r - 1);  // duplicate key
    std::string name = r % 131 == 0 ? "(null)" : r % 139 == 0 ? "" : "name " + std::to_string(r);
    // The number format is detected at the first value (row 100), while
    // earlier rows still wait for their outcome.
    std::string amount = r < 100 ? "" : r % 151 == 0 ? "12x" : std::to_string(r * 7 % 1000);
    char date[16];
    std::snprintf(date, sizeof date, "2024-%02d-%02d", r % 12 + 1, r % 28 + 1);
    std::string created = r % 173 == 0 ? "2024-13-45" : r == 7 ? "2024-08-09" : date;
    rows.push_back({id, name, amount, created, r % 5 == 0 ? "" : "note"});
  }
  return rows;
}

struct Scenario {
  const char* name;
  int rows;
  int64_t errorsToAllow;
  int stopAfter = 0;  // Stop after this many records (0: none)
  int64_t skipRows = -1, loadRows = 0;
  bool loseTransaction = false;  // the row with id 2222 ends the transaction
  int readerFailsAt = 0;         // the reader fails on its way to this row
  bool commitsFail = false;      // every commit is refused (Oracle)
};

const Scenario kScenarios[] = {
    {"no limit", 2600, 0},
    {"limit 3", 2600, 3},
    {"limit 50", 2600, 50},
    {"stop in the middle", 2600, 50, 1500},
    {"stop before the first failure", 2600, 0, 90},
    {"row window", 2600, 0, 0, 300, 1200},
    {"row window and limit 3", 2600, 3, 0, 300, 1200},
    {"clean short", 40, 50},
    {"transaction lost", 2600, 0, 0, -1, 0, true},
};

struct Outcome {
  std::vector<std::string> target, lines, log;
  std::string badFile, reasons, commits;
  std::vector<std::string> items;  // the run report's results
  long executions = 0, undone = 0, rollbacks = 0;  // fake client only; not compared
  int64_t converted = 0, errors = 0, total = 0;
  bool executed = false;
  std::string error;     // what ended the run, if anything did
  bool overlapped = false;  // a batch ran while rows were read (not compared)
};

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  size_t b = 0;
  for (size_t e; (e = s.find('\n', b)) != std::string::npos; b = e + 1) out.push_back(s.substr(b, e - b));
  return out;
}

class ArrayEquivalence : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTickSourceForTesting([] { return 0.0; });
  }
  void TearDown() override {
    SetTickSourceForTesting(nullptr);
    oci::ResetOciClientForTesting();
  }

  // Runs one scenario with one method; prepare() sets up the target and
  // returns the connection to write to.
  Outcome RunOnce(const Scenario& sc, const std::string& method, const std::string& kind,
                  const std::function<std::unique_ptr<TUniConnection>(const DatabaseKind&)>& connect,
                  const std::function<std::vector<std::string>()>& targetRows,
                  const std::function<std::string()>& commits, bool overlap = true) {
    auto config = fake.Config();
    config->SetValue("DBImport", "WriteMethod", method);
    if (!overlap) config->SetValue("DBImport", "Overlap", "0");
    const auto targetKind = kind == "Oracle" ? NewOracleKind(config) : NewSqliteKind(config);
    oci::ResetOciClientForTesting();
    const std::string bad = dir.File("src_bad.csv");
    std::remove(bad.c_str());
    std::remove(dir.File("src_bad.reasons.txt").c_str());
    auto conn = connect(*targetKind);
    test::TMemStruct st(kind);
    st.Field("ID", TFieldType::ftInteger, "INTEGER")
        .Field("NAME", TFieldType::ftString, "TEXT")
        .Field("AMOUNT", TFieldType::ftInteger, "INTEGER")
        .Field("CREATED", TFieldType::ftDateTime, kind == "Oracle" ? "DATE" : "TEXT")
        .Field("NOTE", TFieldType::ftString, "TEXT");
    st.Formats["CREATED"] = "yyyy-mm-dd";
    std::unique_ptr<TUniDBWriter> writer;
    if (kind == "Oracle")
      writer = std::make_unique<TOracleWriter>();
    else
      writer = std::make_unique<TSqliteWriter>();
    writer->SetConnection(conn.get());
    writer->SetTableStruct(&st);
    RowsReader reader({"id", "name", "amount", "created", "note"}, SourceRows(sc.rows), bad);
    reader.failAt = sc.readerFailsAt;
    Source source(&reader);
    Dest dest(writer.get());
    OneItemSession session;
    session.source = &source;
    session.dest = &dest;
    session.errorsToAllow = sc.errorsToAllow;
    if (sc.skipRows >= 0) {
      session.loadRowsType = "Part";
      session.skipRows = sc.skipRows;
      session.loadRows = sc.loadRows;
    }
    LinesOutputer out;
    TMemoryLogAppender log(llDebug, 0);
    GlobalLogger().AddAppender(&log);
    TConvertSessionExecutor exec;
    exec.SetSession(&session);
    exec.SetOutputerAndBind(&out);
    int records = 0;
    Outcome o;
    if (sc.stopAfter > 0)
      exec.SetProcessMessages([&] {
        if (auto* array = dynamic_cast<TArrayExecutor*>(writer->GetExecutor()))
          o.overlapped = o.overlapped || array->Overlapping();
        if (++records == sc.stopAfter) exec.Stop();
      });
    // Array runs into Oracle wait a little on every call, as over a
    // network, so that the loop reads on while batches run.
    const bool slow = kind == "Oracle" && method == "array";
    if (slow) setenv("QM_FAKE_OCI_DELAY_MS", "10", 1);
    try {
      o.executed = exec.Execute();
    } catch (const std::exception& e) {
      o.error = e.what();
    }
    if (slow) unsetenv("QM_FAKE_OCI_DELAY_MS");
    GlobalLogger().RemoveAppender(&log);
    EXPECT_EQ(writer->GetWriteMethod(), method);
    o.converted = exec.Converter.Status.Converted;
    o.errors = exec.Converter.Status.ErrorCount;
    o.total = exec.Converter.Status.Total;
    static const std::regex elapsed("Elapsed: [0-9:]+");
    for (const auto& l : out.lines) o.lines.push_back(std::regex_replace(l, elapsed, "Elapsed: -"));
    for (const auto& l : log.Lines) o.log.push_back(l.substr(l.find('\t') + 1));
    o.badFile = test::FileExists(bad) ? test::ReadFileBytes(bad) : "<none>";
    const std::string reasons = dir.File("src_bad.reasons.txt");
    o.reasons = test::FileExists(reasons) ? test::ReadFileBytes(reasons) : "<none>";
    if (o.badFile != "<none>") {
      // One reason per rejected row, in the same order.
      size_t csvLines = 0, reasonLines = 0;
      for (size_t at = 0; (at = o.badFile.find("\r\n", at)) != std::string::npos; at += 2) ++csvLines;
      for (char c : o.reasons) reasonLines += c == '\n';
      EXPECT_EQ(csvLines, reasonLines) << o.reasons;
    }
    for (const TItemResult& r : exec.ItemResults)
      o.items.push_back(r.Outcome + " " + std::to_string(r.Read) + "/" + std::to_string(r.Written) + "/" +
                        std::to_string(r.Rejected) + " " + r.FirstError);
    conn->Close();
    o.target = targetRows();
    o.commits = commits();
    if (kind == "Oracle") {
      o.executions = fake.Count("execute");
      o.undone = fake.Count("rollback to savepoint");
      o.rollbacks = fake.Count("rollback");
    }
    return o;
  }

  void ExpectSame(const Outcome& a, const Outcome& b) {
    EXPECT_EQ(a.executed, b.executed);
    EXPECT_EQ(a.error, b.error);
    EXPECT_EQ(a.converted, b.converted);
    EXPECT_EQ(a.errors, b.errors);
    EXPECT_EQ(a.total, b.total);
    EXPECT_EQ(a.target.size(), b.target.size());
    EXPECT_TRUE(a.target == b.target);
    EXPECT_EQ(a.commits, b.commits);
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(a.badFile, b.badFile);
    EXPECT_EQ(a.reasons, b.reasons);
    EXPECT_EQ(a.items, b.items);
  }

  test::ScopedHome home;
  test::TempDir dir;
  test::FakeClient fake;
};

TEST_F(ArrayEquivalence, SqliteTargetsCountsLogsAndBadFilesMatchOneByOne) {
  const std::string path = dir.File("target.db");
  bool loseTransaction = false;
  auto connect = [&](const DatabaseKind& kind) {
    std::remove(path.c_str());
    test::SqliteFile db(path);
    db.Exec(
        "create table T(ID integer primary key, NAME text not null, AMOUNT integer, "
        "CREATED text check (CREATED is null or date(CREATED) is not null), NOTE text)");
    if (loseTransaction)
      db.Exec("create trigger lose before insert on T when NEW.ID = 2222 begin select raise(rollback, 'gone'); end");
    return test::ConnectSqlite(path, kind);
  };
  auto rows = [&] { return test::SqliteFile(path).Rows("select * from T order by rowid"); };
  auto commits = [] { return std::string(); };
  for (const Scenario& sc : kScenarios) {
    SCOPED_TRACE(sc.name);
    loseTransaction = sc.loseTransaction;
    Outcome one = RunOnce(sc, "one_by_one", "Sqlite", connect, rows, commits);
    Outcome array = RunOnce(sc, "array", "Sqlite", connect, rows, commits);
    EXPECT_GT(one.target.size(), 0u);
    if (sc.errorsToAllow != 3 && sc.rows > 100 && sc.stopAfter != 90) { EXPECT_GT(one.errors, 10); }
    ExpectSame(one, array);
  }
}

TEST_F(ArrayEquivalence, OracleTargetsCountsCommitPointsLogsAndBadFilesMatchOneByOne) {
  bool loseConnection = false;
  bool refuse = false;
  auto connect = [&](const DatabaseKind& kind) {
    fake.Reset();
    fake.SetQuiet(true);
    fake.SetUniqueBind("#1");
    fake.AddValueError("#2=<null>", 1400, "ORA-01400: cannot insert NULL into (\"QM\".\"T\".\"NAME\")");
    // An empty text is NULL to Oracle.
    fake.AddValueError("#2=", 1400, "ORA-01400: cannot insert NULL into (\"QM\".\"T\".\"NAME\")");
    // A bad date text is refused before it is bound; the server refuses a
    // date the check constraint does not take (row 7).
    fake.AddValueError("2024-08-09 00:00:00", 2290, "ORA-02290: check constraint (QM.T_CREATED_CK) violated");
    if (loseConnection) fake.AddValueError("2222", 3113, "ORA-03113: end-of-file on communication channel");
    if (refuse) fake.RefuseArrays(3137, "ORA-03137: malformed TTC packet from client rejected");
    return test::ConnectFakeOracle(kind, "10.0.0.5");
  };
  auto rows = [&] { return Split(fake.TableRows()); };
  auto commits = [&] { return fake.CommitLog(); };
  std::vector<Scenario> scenarios(std::begin(kScenarios), std::end(kScenarios) - 1);
  scenarios.push_back({"refused arrays", 1200, 50});
  for (const Scenario& sc : scenarios) {
    SCOPED_TRACE(sc.name);
    refuse = std::string(sc.name) == "refused arrays";
    Outcome one = RunOnce(sc, "one_by_one", "Oracle", connect, rows, commits);
    Outcome array = RunOnce(sc, "array", "Oracle", connect, rows, commits);
    Outcome serial = RunOnce(sc, "array", "Oracle", connect, rows, commits, false);
    EXPECT_GT(one.target.size(), 0u);
    EXPECT_FALSE(one.commits.empty());
    ExpectSame(one, array);
    ExpectSame(serial, array);
    if (sc.stopAfter > 0) {
      EXPECT_TRUE(array.overlapped);
      EXPECT_FALSE(serial.overlapped);
    }
    // The array run really ran batches, and undid rows where a stop fell
    // inside one.
    if (!refuse && sc.rows > 100) { EXPECT_LT(array.executions * 10, one.executions) << array.executions; }
    const std::string name = sc.name;
    if (name == "no limit") {
      auto has = [&](const char* part) {
        for (const auto& l : one.log)
          if (l.find(part) != std::string::npos) return true;
        return false;
      };
      EXPECT_TRUE(has(pipemsg::kAllDateLog));
      EXPECT_TRUE(has(pipemsg::kParseNumberLog));
      // The rows refused for an empty name say why; those with NULL do not.
      EXPECT_NE(one.reasons.find("row 139: ORA-01400: cannot insert NULL into (\"QM\".\"T\".\"NAME\")" +
                                 msg::EmptyTextIsNull("NAME")),
                std::string::npos)
          << one.reasons;
      EXPECT_EQ(one.reasons.find("row 131: ORA-01400: cannot insert NULL into (\"QM\".\"T\".\"NAME\")" +
                                 msg::EmptyTextIsNull("NAME")),
                std::string::npos)
          << one.reasons;
    }
    if (name == "limit 3" || name == "limit 50" || name == "stop in the middle" || name == "row window and limit 3") {
      // A batch that starts right after a commit is undone by a rollback of
      // the whole transaction, others back to their savepoint.
      EXPECT_GE(array.undone + array.rollbacks - one.rollbacks, 1);
    }
    EXPECT_EQ(one.undone, 0);
  }
}

// Failures that end the item while a batch runs on its own thread: the
// reader failing between rows (the rows before it are still reported,
// written and committed), and the target refusing every commit (the batch
// after the first commit point cannot run). Overlap on and off end the
// same, and the failure reaches the item's report with its message.
TEST_F(ArrayEquivalence, FailuresWhileABatchRunsEndTheItemAsWithoutOverlap) {
  bool commitsFail = false;
  auto connect = [&](const DatabaseKind& kind) {
    fake.Reset();
    fake.SetQuiet(true);
    fake.SetUniqueBind("#1");
    fake.AddValueError("#2=<null>", 1400, "ORA-01400: cannot insert NULL into (\"QM\".\"T\".\"NAME\")");
    fake.AddValueError("#2=", 1400, "ORA-01400: cannot insert NULL into (\"QM\".\"T\".\"NAME\")");
    if (commitsFail) fake.AddError("@commit", 3135, "ORA-03135: connection lost contact");
    return test::ConnectFakeOracle(kind, "10.0.0.5");
  };
  auto rows = [&] { return Split(fake.TableRows()); };
  auto commits = [&] { return fake.CommitLog(); };
  Scenario readerFails{"reader fails", 2600, 0};
  readerFails.readerFailsAt = 1500;
  Scenario readerFailsStopping{"reader fails, window run", 2600, 0, 2000};
  readerFailsStopping.readerFailsAt = 1500;
  Scenario commitFails{"commits fail", 2600, 0};
  commitFails.commitsFail = true;
  Scenario commitFailsStopping{"commits fail, window run", 2600, 0, 2000};
  commitFailsStopping.commitsFail = true;
  for (const Scenario& sc : {readerFails, readerFailsStopping, commitFails, commitFailsStopping}) {
    SCOPED_TRACE(sc.name);
    commitsFail = sc.commitsFail;
    Outcome overlapped = RunOnce(sc, "array", "Oracle", connect, rows, commits);
    Outcome serial = RunOnce(sc, "array", "Oracle", connect, rows, commits, false);
    ExpectSame(serial, overlapped);
    if (sc.stopAfter > 0) { EXPECT_TRUE(overlapped.overlapped); }
    ASSERT_EQ(overlapped.items.size(), 1u);
    const std::string& item = overlapped.items[0];
    std::string said;
    for (const auto& l : overlapped.lines) said += l + "\n";
    if (sc.readerFailsAt > 0) {
      // Every row before the failing read was written and committed.
      EXPECT_NE(item.find(RowsReader::kReaderFailure), std::string::npos) << item;
      EXPECT_NE(said.find(RowsReader::kReaderFailure), std::string::npos) << said;
      EXPECT_EQ(overlapped.converted + overlapped.errors, sc.readerFailsAt - 1);
      EXPECT_EQ(static_cast<int64_t>(overlapped.target.size()), overlapped.converted);
    } else {
      EXPECT_NE(said.find("ORA-03135"), std::string::npos) << said;
      EXPECT_TRUE(overlapped.target.empty());  // no commit was taken
      EXPECT_LT(overlapped.converted, 1100);
    }
  }
}

}  // namespace
}  // namespace qm
