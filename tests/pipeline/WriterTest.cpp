// Database writers over real SQLite targets: load types, commit points,
// value binding, failure texts and what happens to the transaction.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "PipelineTestUtil.h"
#include "platform/Config.h"
#include "pipeline/Messages.h"
#include "pipeline/UniDBWriter.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::SqliteFile;
using test::TempDir;
using test::TMemStruct;
using Rows = std::vector<std::vector<std::string>>;

// These cases pin the one-by-one method (config.ini [DBImport]
// WriteMethod=one_by_one); the array method is held to the same outcomes in
// ArrayWriteTest.cpp.
class WriterTest : public ::testing::Test {
 protected:
  // Each test gets a fresh target file; the SqliteFile handle is a second connection used to
  // create tables and to count what the writer has committed.
  void SetUp() override { target = std::make_unique<SqliteFile>(dir.File("target.db")); }
  void Connect() {
    conn = test::ConnectSqlite(dir.File("target.db"), *oneByOne);
    // The writer keeps the address of st, so changes made to st after this call are seen by it, as
    // the last test relies on.
    writer.SetConnection(conn.get());
    writer.SetTableStruct(&st);
  }
  // Writes rows as the record loop does; returns the indexes of failed rows.
  std::vector<int> WriteRows(const Rows& rows, bool before = true, bool after = true) {
    std::vector<int> failed;
    // before and after let a test run BeforeWork or AfterWork itself, or skip AfterWork to stand
    // for an item stopped midway.
    if (before) writer.BeforeWork();
    for (size_t r = 0; r < rows.size(); ++r) {
      try {
        writer.NewRow();
        for (size_t i = 0; i < rows[r].size(); ++i) writer.SetValue(static_cast<int>(i), rows[r][i]);
        writer.Write();
      } catch (const EWriterAborted&) {
        throw;
      } catch (const Exception&) {
        failed.push_back(static_cast<int>(r));
      }
    }
    if (after) writer.AfterWork();
    return failed;
  }
  // The config sets [DBImport] WriteMethod=one_by_one, and GetWriteMethod later confirms the
  // writer took it from this kind.
  const std::unique_ptr<DatabaseKind> oneByOne =
      NewSqliteKind(test::ConfigWith("DBImport", "WriteMethod", "one_by_one"));
  TempDir dir;
  std::unique_ptr<SqliteFile> target;
  std::unique_ptr<TUniConnection> conn;
  TMemStruct st;
  TSqliteWriter writer;
};

TEST_F(WriterTest, EachLoadTypeLeavesTheExpectedRows) {
  struct Case {
    const char* loadType;
    std::vector<std::string> rows;
    std::vector<int> failed;
  } cases[] = {
      {"Append", {"1|old1", "2|old2", "3|new3"}, {0}},  // row 2 breaks the key
      {"Replace", {"2|new2", "3|new3"}, {}},            // no truncate in SQLite: delete
      {"Update", {"1|old1", "2|new2"}, {}},
      {"Upsert", {"1|old1", "2|new2", "3|new3"}, {}},
  };
  for (const Case& c : cases) {
    // The table is rebuilt for each case so every load type starts from rows 1 and 2.
    target->Exec("drop table if exists T; create table T (ID integer primary key, NAME text);"
                 "insert into T values (1, 'old1'); insert into T values (2, 'old2');");
    // st is reset so the previous case's fields and load type do not carry over before Connect
    // binds it again.
    st = TMemStruct();
    st.Field("ID", TFieldType::ftInteger, "integer").Field("NAME", TFieldType::ftString, "text");
    st.LoadType = c.loadType;
    st.UpdateKey = "ID";
    Connect();
    EXPECT_EQ(WriteRows({{"2", "new2"}, {"3", "new3"}}), c.failed) << c.loadType;
    EXPECT_EQ(target->Rows("select ID, NAME from T order by ID"), c.rows) << c.loadType;
    EXPECT_EQ(writer.GetWriteMethod(), "one_by_one");
    EXPECT_EQ(writer.GetDescription(), "To Table: [T]");
  }
}

TEST_F(WriterTest, CommitsAfterEveryThousandWrittenRowsAndAtTheEnd) {
  // The check rejects only ID 1500, giving exactly one failed row out of 2500.
  target->Exec("create table C (ID integer check (ID <> 1500))");
  st.Table = "C";
  st.Field("ID", TFieldType::ftInteger, "integer");
  Connect();
  writer.BeforeWork();
  std::map<int, std::string> seen;  // source row -> committed rows seen by another connection
  // Commits follow each 1000 written rows: nothing is visible at 999, 1000 rows at 1000; row 1500
  // fails, so the 2000th written row is source row 2001 and the count stays 1000 until then. The
  // last 499 rows are committed only by AfterWork, giving 2499.
  const std::set<int> checkpoints{999, 1000, 1500, 2000, 2001, 2500};
  int failures = 0;
  for (int r = 1; r <= 2500; ++r) {
    writer.NewRow();
    writer.SetValue(0, std::to_string(r));
    try {
      writer.Write();
    } catch (const Exception&) {
      ++failures;
    }
    // The count comes through the other connection, so it sees committed rows only.
    if (checkpoints.count(r)) seen[r] = target->Value("select count(*) from C");
  }
  writer.AfterWork();
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(seen, (std::map<int, std::string>{
                      {999, "0"}, {1000, "1000"}, {1500, "1000"}, {2000, "1000"}, {2001, "2000"}, {2500, "2000"}}));
  EXPECT_EQ(target->Value("select count(*) from C"), "2499");
  EXPECT_EQ(writer.GetRowCount(), 2499);
}

TEST_F(WriterTest, ValuesAreBoundByKindWithoutLosingDigits) {
  target->Exec(
      "create table V (BIG integer, DEC text, I integer, B integer, D text, S text, N text, F real, L blob)");
  st.Table = "V";
  st.Field("BIG", TFieldType::ftLargeint, "integer")
      .Field("DEC", TFieldType::ftFMTBcd, "text")
      .Field("I", TFieldType::ftInteger, "integer")
      .Field("B", TFieldType::ftBoolean, "integer")
      .Field("D", TFieldType::ftDateTime, "text")
      .Field("S", TFieldType::ftString, "text")
      .Field("N", TFieldType::ftString, "text")
      .Field("F", TFieldType::ftFloat, "real")
      .Field("L", TFieldType::ftBlob, "blob");
  st.Formats["D"] = "yyyy-mm-dd";
  st.NullIfs["N"] = "none";
  Connect();
  // Per kind: 19-digit and minimum 64-bit integers and the long decimal text keep every digit;
  // "1,234", "(5)" and " 42 " read as 1234, -5 and 42; yes and no become 1 and 0. The zero date,
  // an empty date, "N/A", "--" and "-" become NULL, and "NONE" matches the NULLIF text "none"
  // despite its case. "1e3" is stored as the real 1000.0; empty strings stay empty texts and an
  // empty blob stays a blob.
  const Rows rows{
      {"1234567890123456789", "12345678901234567.123456789", "1,234", "yes", "2020-03-05", "(null)", "NONE", "2.5",
       "ab"},
      {"-9223372036854775808", "-0.000000000000000001", "(5)", "no", "0000-00-00 00:00:00.0", "NULL", "x", "1e3", ""},
      {"N/A", "--", " 42 ", "1", "", "", "", "-", "null"},
  };
  EXPECT_EQ(WriteRows(rows), std::vector<int>{});
  EXPECT_EQ(target->Rows("select BIG, DEC, I, B, D, S, N, F, typeof(L), L from V order by rowid"),
            (std::vector<std::string>{
                "1234567890123456789|12345678901234567.123456789|1234|1|2020-03-05|(null)|<null>|2.5|blob|ab",
                "-9223372036854775808|-0.000000000000000001|-5|0|<null>|NULL|x|1000.0|blob|",
                // The texts "null" and "(null)" are texts: only a NULLIF text is NULL.
                "<null>|<null>|42|1|<null>|||<null>|blob|null"}));
}

TEST_F(WriterTest, LargeObjectsKeepOnePreparedStatement) {
  target->Exec("create table L (M text, B blob)");
  st.Table = "L";
  st.Field("M", TFieldType::ftMemo, "text").Field("B", TFieldType::ftBlob, "blob");
  Connect();
  writer.BeforeWork();
  // The statement is already prepared in BeforeWork, before any value, and both rows below go
  // through that one statement.
  EXPECT_TRUE(writer.GetQuery().Prepared());
  WriteRows({{"long text", "\x01\x02"}, {"", "x"}}, false, true);
  EXPECT_EQ(target->Rows("select M, typeof(M), hex(B) from L order by rowid"),
            (std::vector<std::string>{"long text|text|0102", "|text|78"}));
}

TEST_F(WriterTest, UnreadableValuesFailTheRowWithTheFieldName) {
  target->Exec("create table V (I integer, B integer, F real)");
  st.Table = "V";
  st.Field("I", TFieldType::ftInteger).Field("B", TFieldType::ftBoolean).Field("F", TFieldType::ftFloat);
  Connect();
  // Each case fails in SetValue, before Write; Message() carries the executor and field on its
  // first line and Plain is the shorter reason for the reasons file. Surrounding blanks are
  // dropped from the quoted value, as " (-5) " shows.
  writer.BeforeWork();
  // The message the log shows, and the plain reason of the reasons file.
  struct Case {
    int field;
    const char* value;
    const char* message;
    const char* plain;
  } cases[] = {
      {0, "12.5", "TOneByOneExecutor.SetValue I\r\n'12.5' is not a valid integer value", "'12.5' is not a whole number for I"},
      {0, " (-5) ", "TOneByOneExecutor.SetValue I\r\n'(-5)' is not a valid floating point value",
       "'(-5)' is not a whole number for I"},
      {1, "maybe", "TOneByOneExecutor.SetValue B\r\n'maybe' is not a valid boolean value",
       "'maybe' is not a true or false value for B"},
      {2, "12); drop table V; --", "TOneByOneExecutor.SetValue F\r\n'12); drop table V; --' is not a valid floating point value",
       "'12); drop table V; --' is not a number for F"},
  };
  for (const Case& c : cases) {
    writer.NewRow();
    try {
      writer.SetValue(c.field, c.value);
      ADD_FAILURE() << "accepted " << c.value;
    } catch (const EValueError& e) {
      EXPECT_EQ(e.Message(), c.message);
      EXPECT_EQ(e.Plain, c.plain);
    }
  }
  writer.AfterWork();
}

TEST(BooleanText, WordsAndNumbersAreRead) {
  const std::pair<const char*, bool> cases[] = {
      {"true", true}, {" YES ", true}, {"y", true}, {"\xE6\x98\xAF", true}, {"-1", true}, {"0.5", true},
      {"2e0", true},  {"False", false}, {"no", false}, {"N", false},        {"0", false},  {"0.0", false},
      {"0e5", false}, {"-0E+12", false},
  };
  // Words are read whatever their case and blanks; a number is true unless it is zero in any form,
  // so "0.5", "2e0" and "-1" are true while "0.0", "0e5" and "-0E+12" are false.
  for (const auto& [text, value] : cases) EXPECT_EQ(ReadBooleanText(text), value) << text;
  // An empty text, an incomplete exponent and a hex form are errors, not false.
  for (const char* bad : {"maybe", "1e", "0x1", ""}) EXPECT_THROW(ReadBooleanText(bad), Exception) << bad;
}

TEST_F(WriterTest, FailedRowReportsTheStatementAndLogsItsDates) {
  target->Exec("create table T (ID integer not null, D text)");
  st.Field("ID", TFieldType::ftInteger).Field("D", TFieldType::ftDate);
  Connect();
  writer.BeforeWork();
  test::LogCapture log;
  writer.NewRow();
  // A NULL for the not-null ID makes Write fail at the database, after binding.
  writer.SetNullValue(0);
  writer.SetValue(1, " 2020-01-02 ");
  try {
    writer.Write();
    FAIL();
  } catch (const Exception& e) {
    // The failure text starts with the statement, whose parameters are named p_ plus the field
    // name plus _0.
    const std::string head = "insert into [T] ([ID],[D]) \r\n  values (:p_ID_0,:p_D_0) \r\n\r\n";
    EXPECT_EQ(e.Message().substr(0, head.size()), head);
    EXPECT_NE(e.Message().find("NOT NULL"), std::string::npos);
  }
  // The logged date value is the trimmed text that was bound; the failed row is not counted.
  EXPECT_TRUE(log.Has("In TUniDBWriter.Write, All Date: D=>\"2020-01-02\"    "));
  EXPECT_EQ(writer.GetRowCount(), 0);
  writer.AfterWork();
}

TEST_F(WriterTest, BeforeWorkFailures) {
  // No target fields.
  Connect();
  try {
    writer.BeforeWork();
    FAIL();
  } catch (const Exception& e) {
    // With no target fields, BeforeWork stops before touching the database.
    EXPECT_EQ(e.Message(), "FieldNames is not init.");
  }
  // Replace on a missing table: truncate and delete both fail.
  st.Table = "NOPE";
  st.LoadType = "Replace";
  st.Field("ID");
  try {
    writer.BeforeWork();
    FAIL();
  } catch (const Exception& e) {
    // The message begins with the delete statement that failed on the missing table.
    EXPECT_EQ(e.Message().rfind("delete from [NOPE]\r\n", 0), 0u) << e.Message();
  }
  // An update key with a part that is no target field writes nothing.
  target->Exec("create table K (ID integer, CODE text); insert into K values (1, 'a')");
  st.Table = "K";
  st.Fields = {"ID", "CODE"};
  st.LoadType = "Update";
  st.UpdateKey = "ID,NAME";
  try {
    writer.BeforeWork();
    FAIL();
  } catch (const Exception& e) {
    // A key part naming no target field is refused before any write, so the K table keeps its row.
    EXPECT_EQ(e.Message(), "Update key ID,NAME is not one of the target fields.");
  }
  EXPECT_EQ(target->Rows("select * from K"), std::vector<std::string>{"1|a"});
  // The statement cannot be prepared.
  st.Table = "NOPE";
  st.Fields = {"ID"};
  st.LoadType = "Append";
  try {
    writer.BeforeWork();
    FAIL();
  } catch (const Exception& e) {
    // When preparing fails, the message begins with the insert statement that could not be
    // prepared.
    EXPECT_EQ(e.Message().rfind("insert into [NOPE] ([ID]) \r\n  values (:p_ID_0) \r\n\r\n", 0), 0u) << e.Message();
  }
  // After a failed BeforeWork, SetValue and Write throw and AfterWork stays quiet.
  EXPECT_THROW(writer.SetValue(0, "1"), Exception);  // not open: an error, not a crash
  EXPECT_THROW(writer.Write(), Exception);
  EXPECT_NO_THROW(writer.AfterWork());
}

TEST_F(WriterTest, RowsWrittenBeforeAnItemErrorAreCommittedByAfterWork) {
  target->Exec("create table T (ID integer)");
  st.Field("ID", TFieldType::ftInteger);
  Connect();
  // The item stops after three rows (the loop's error path still calls AfterWork).
  WriteRows({{"1"}, {"2"}, {"3"}}, true, false);
  EXPECT_EQ(target->Value("select count(*) from T"), "0");
  writer.AfterWork();
  EXPECT_EQ(target->Value("select count(*) from T"), "3");
}

TEST_F(WriterTest, StrayTransactionIsRolledBackAndLogged) {
  target->Exec("create table T (ID integer)");
  st.Field("ID", TFieldType::ftInteger);
  Connect();
  // A transaction with an uncommitted row is open on the writer's connection before BeforeWork;
  // the writer rolls it back and logs it, so row 99 never lands.
  conn->StartTransaction();
  conn->ExecSQL("insert into T values (99)");
  test::LogCapture log;
  WriteRows({{"1"}});
  EXPECT_TRUE(log.Has(pipemsg::kStrayTransaction));
  EXPECT_EQ(target->Rows("select ID from T"), std::vector<std::string>{"1"});
}

TEST_F(WriterTest, RowThatEndsTheTransactionStopsTheItem) {
  target->Exec("create table T (ID integer);"
               "create trigger T_guard before insert on T when new.ID = 3 begin select raise(rollback, 'guard'); end;");
  st.Field("ID", TFieldType::ftInteger);
  Connect();
  writer.BeforeWork();
  EXPECT_TRUE(WriteRows({{"1"}, {"2"}}, false, false).empty());
  try {
    WriteRows({{"3"}}, false, false);
    FAIL() << "the lost transaction was not noticed";
  } catch (const EWriterAborted& e) {
    EXPECT_EQ(e.Message().rfind(pipemsg::kTransactionLost, 0), 0u) << e.Message();
  }
  // Once aborted, each later row throws again rather than being written or counted.
  EXPECT_THROW(WriteRows({{"4"}}, false, false), EWriterAborted);  // no further rows are counted
  EXPECT_NO_THROW(writer.AfterWork());
  // Rows 1 and 2 were in the rolled-back transaction, so nothing remains.
  EXPECT_EQ(target->Value("select count(*) from T"), "0");
}

TEST_F(WriterTest, WriterWithoutConnectionFailsCleanly) {
  st.Field("ID", TFieldType::ftInteger);
  writer.SetTableStruct(&st);
  // With no connection set, BeforeWork raises an Exception and AfterWork still returns without
  // one.
  EXPECT_THROW(writer.BeforeWork(), Exception);
  EXPECT_NO_THROW(writer.AfterWork());
}

TEST_F(WriterTest, OracleWriterRefusesBFileColumns) {
  TMemStruct ora("Oracle");
  ora.Field("ID", TFieldType::ftInteger, "NUMBER").Field("DOC", TFieldType::ftUnknown, "BFILE");
  TOracleWriter w;
  w.SetTableStruct(&ora);
  try {
    // The BFILE column is refused by BeforeWork on a writer that has no connection.
    w.BeforeWork();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "BFILE is not supported now.");
  }
  // The method is the one the target connection's kind was configured with.
  w.ChooseWriteMethod();
  EXPECT_EQ(w.GetWriteMethod(), "array");
  const auto oracle = NewOracleKind(test::ConfigWith("DBImport", "WriteMethod", "one_by_one"));
  TUniConnection target;
  target.SetKind(*oracle);
  w.SetConnection(&target);
  w.ChooseWriteMethod();
  EXPECT_EQ(w.GetWriteMethod(), "one_by_one");
}

TEST_F(WriterTest, NeedsSourceSampleOnlyForAutoDetectFormats) {
  st.Field("D", TFieldType::ftDateTime);
  writer.SetTableStruct(&st);
  // A sample is needed only once a field's format is "AUTO DETECT", set here after SetTableStruct;
  // ReadSourceSample hands the rows to the struct, which counts the call.
  EXPECT_FALSE(writer.NeedsSourceSample());
  EXPECT_FALSE(writer.NeedsSourceStruct());
  st.Formats["D"] = "AUTO DETECT";
  EXPECT_TRUE(writer.NeedsSourceSample());
  writer.ReadSourceSample({{"2020-01-01"}});
  EXPECT_EQ(st.SampleCalls, 1);
}

}  // namespace
}  // namespace qm
