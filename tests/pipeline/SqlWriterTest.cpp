// SQL script output: the bytes of append and replace scripts.
#include <gtest/gtest.h>

#include "PipelineTestUtil.h"
#include "pipeline/SqlWriter.h"
#include "support/OracleGrammar.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::TempDir;
using test::TMemStruct;

// Each test writes its script into its own temporary directory.
class SqlWriterTest : public ::testing::Test {
 protected:
  // Drives a writer in the order it needs: BeforeWork, then for each row NewRow, SetValue for each
  // column and Write, then AfterWork. It returns the file's raw bytes; enc defaults to UTF-8.
  std::string Script(TMemStruct& st, const std::vector<std::vector<std::string>>& rows, const std::string& enc = "UTF-8") {
    TSqlWriter w;
    w.SetTableStruct(&st);
    w.SetEncoding(enc);
    w.SetFileName(dir.File("out/load.sql"));
    w.BeforeWork();
    for (const auto& row : rows) {
      w.NewRow();
      for (size_t i = 0; i < row.size(); ++i) w.SetValue(static_cast<int>(i), row[i]);
      w.Write();
    }
    w.AfterWork();
    return test::ReadFileBytes(dir.File("out/load.sql"));
  }
  TempDir dir;
};

// Each statement is the creator's insert with the values filled in, followed by a space, a
// semicolon and CR LF. O'Brien gets its quote doubled, (2) reads as -2, and the date placeholder -
// gives null.
TEST_F(SqlWriterTest, AppendScriptHoldsOneStatementPerRow) {
  TMemStruct st;
  st.Field("ID", TFieldType::ftInteger).Field("NAME", TFieldType::ftString).Field("D", TFieldType::ftDateTime);
  st.Formats["D"] = "yyyy-mm-dd";
  // A value that looks like a later field's reference stays as it is.
  const std::string script = Script(st, {{"1", "O'Brien", "2020-03-05"}, {"(2)", ":p_D_0 and :p_ID_0", "-"}});
  EXPECT_EQ(script,
            "insert into [T] ([ID],[NAME],[D]) \r\n  values (1,'O''Brien','2020-03-05') ;\r\n"
            "insert into [T] ([ID],[NAME],[D]) \r\n  values (-2,':p_D_0 and :p_ID_0',null) ;\r\n");
}

// A Replace script begins with one delete of the whole table. sysdate replaces the whole to_date
// expression, and the empty date 1900-01-01 gives null.
TEST_F(SqlWriterTest, OracleReplaceScriptStartsWithDeleteAndKeepsDateFunctions) {
  TMemStruct st("Oracle");
  st.Schema = "HR";
  st.Table = "EMP";
  st.LoadType = "Replace";
  st.Field("ID", TFieldType::ftInteger, "NUMBER").Field("HIRED", TFieldType::ftDateTime, "DATE");
  st.Formats["HIRED"] = "YYYY-MM-DD";
  // "Unicode" writes UTF-16 little-endian, as the expected bytes below are encoded.
  const std::string script = Script(st, {{"7", "2021-06-30"}, {"8", "sysdate"}, {"9", "1900-01-01"}}, "Unicode");
  std::string expected;
  AppendEncoded(expected,
                "delete from \"HR\".\"EMP\";\r\n"
                "insert into \"HR\".\"EMP\" (\"ID\",\"HIRED\") \r\n  values (7,to_date('2021-06-30 00:00:00','YYYY-MM-DD HH24:MI:SS')) ;\r\n"
                "insert into \"HR\".\"EMP\" (\"ID\",\"HIRED\") \r\n  values (8,sysdate) ;\r\n"
                "insert into \"HR\".\"EMP\" (\"ID\",\"HIRED\") \r\n  values (9,null) ;\r\n",
                TFileEncodingForm::Utf16LE);
  // The byte order mark FF FE comes once, before the encoded text.
  EXPECT_EQ(script, "\xFF\xFE" + expected);
}

// The bad value throws from SetValue. The writer then reports that it needs a source sample, and
// ReadSourceSample hands the sample to the structure exactly once.
TEST_F(SqlWriterTest, NumberThatIsNotANumberFailsTheRow) {
  TMemStruct st;
  st.Field("N", TFieldType::ftFloat);
  TSqlWriter w;
  w.SetTableStruct(&st);
  w.SetEncoding("UTF-8");
  w.SetFileName(dir.File("n.sql"));
  w.BeforeWork();
  w.NewRow();
  EXPECT_THROW(w.SetValue(0, "12); drop table t; --"), Exception);
  w.AfterWork();
  EXPECT_TRUE(w.NeedsSourceSample());
  w.ReadSourceSample({{"1"}});
  EXPECT_EQ(st.SampleCalls, 1);
}

TEST_F(SqlWriterTest, RealValuesInExponentFormAreWrittenAsNumbers) {
  // SQLite gives large and small REAL values in exponent form.
  TMemStruct st;
  st.Field("F", TFieldType::ftFloat);
  // Values in exponent form are written as given, keeping the case and sign of the exponent.
  EXPECT_EQ(Script(st, {{"1.0e+20"}, {"1.5e-07"}, {"-2E3"}}),
            "insert into [T] ([F]) \r\n  values (1.0e+20) ;\r\n"
            "insert into [T] ([F]) \r\n  values (1.5e-07) ;\r\n"
            "insert into [T] ([F]) \r\n  values (-2E3) ;\r\n");
  TSqlWriter w;
  w.SetTableStruct(&st);
  w.SetEncoding("UTF-8");
  w.SetFileName(dir.File("e.sql"));
  w.BeforeWork();
  // Malformed exponent forms are refused: trailing SQL, no exponent digits, no leading digits, and
  // a second exponent.
  for (const char* bad : {"1e5); drop table t; --", "1e", "e5", "1e5e5"}) {
    w.NewRow();
    EXPECT_THROW(w.SetValue(0, bad), Exception) << bad;
  }
  w.AfterWork();
}

// Binary data is the dialect's hex literal and a NULL source value is NULL
// for every type; a script without an encoding is UTF-8.
TEST_F(SqlWriterTest, BlobsAndNullsAsLiteralsOfTheDialect) {
  // Six bytes, including a NUL, a quote, CR LF, a semicolon and 0xFF; the length argument keeps
  // the NUL from ending the string. They come out as lowercase hex, so none of them can end the
  // literal or the statement.
  const std::string bytes("\x00'\r\n;\xff", 6);
  struct Case {
    std::string kind, row1, row2;
  } cases[] = {
      {"Sqlite", "insert into [T] ([ID],[B],[S]) \r\n  values (1,X'00270d0a3bff','x') ;\r\n",
       "insert into [T] ([ID],[B],[S]) \r\n  values (null,null,null) ;\r\n"},
      {"Oracle", "insert into \"T\" (\"ID\",\"B\",\"S\") \r\n  values (1,HEXTORAW('00270d0a3bff'),'x') ;\r\n",
       "insert into \"T\" (\"ID\",\"B\",\"S\") \r\n  values (null,null,null) ;\r\n"},
  };
  // The same two rows are written for each dialect; only the quoting and the hex literal form
  // differ.
  for (const auto& c : cases) {
    TMemStruct st(c.kind);
    st.Field("ID", TFieldType::ftInteger).Field("B", TFieldType::ftBlob).Field("S", TFieldType::ftString);
    TSqlWriter w;
    w.SetTableStruct(&st);
    w.SetFileName(dir.File("blob.sql"));  // no encoding named
    w.BeforeWork();
    w.NewRow();
    w.SetValue(0, "1");
    w.SetValue(1, bytes);
    w.SetValue(2, "x");
    w.Write();
    w.NewRow();
    // Every column set to NULL gives null, whatever its type.
    for (int i = 0; i < 3; ++i) w.SetNullValue(i);
    w.Write();
    w.AfterWork();
    // With no encoding named, the bytes are the plain text with no byte order mark.
    EXPECT_EQ(test::ReadFileBytes(dir.File("blob.sql")), c.row1 + c.row2) << c.kind;
  }
}

// Binary data longer than an Oracle RAW literal is appended to a temporary
// BLOB in chunks of 2,000 bytes inside the row's own PL/SQL block, which the
// independent Oracle grammar accepts.
TEST_F(SqlWriterTest, LongOracleBlobIsBuiltInChunks) {
  // 4500 bytes are too many for one literal, so the first row's value goes into a temporary BLOB
  // in a block, as 2000, 2000 and 500 bytes. The second row's 2000 bytes fit one literal and stay
  // a plain insert.
  TMemStruct st("Oracle");
  st.Field("ID", TFieldType::ftInteger).Field("B", TFieldType::ftBlob).Field("S", TFieldType::ftString);
  const std::string bytes(4500, '\x5a');
  TSqlWriter w;
  w.SetTableStruct(&st);
  w.SetFileName(dir.File("long.sql"));
  w.BeforeWork();
  for (int row = 0; row < 2; ++row) {
    w.NewRow();
    w.SetValue(0, std::to_string(row + 1));
    w.SetValue(1, row == 0 ? bytes : std::string(2000, '\x5a'));
    w.SetValue(2, "x");
    w.Write();
  }
  w.AfterWork();
  const std::string script = test::ReadFileBytes(dir.File("long.sql"));
  // 2000 bytes of 0x5a are 4000 hex characters.
  const std::string hex2000 = [] {
    std::string h;
    for (int i = 0; i < 2000; ++i) h += "5a";
    return h;
  }();
  // Builds the expected literal: the hex is split every 1000 characters, and the pieces are joined
  // with a quote, a newline and ||.
  auto literal = [](const std::string& hex) {
    std::string out = "HEXTORAW('";
    for (size_t at = 0; at < hex.size(); at += 1000) out += (at ? "'\n||'" : "") + hex.substr(at, 1000);
    return out + "')";
  };
  // The WRITEAPPEND length counts bytes, not hex characters, so the last chunk of 500 bytes is
  // 1000 hex characters.
  const std::string block = "DECLARE\r\n  qm_blob_2 BLOB;\r\nBEGIN\r\nDBMS_LOB.CREATETEMPORARY(qm_blob_2, TRUE);\r\n"
                            "DBMS_LOB.WRITEAPPEND(qm_blob_2, 2000, " + literal(hex2000) + ");\r\n"
                            "DBMS_LOB.WRITEAPPEND(qm_blob_2, 2000, " + literal(hex2000) + ");\r\n"
                            "DBMS_LOB.WRITEAPPEND(qm_blob_2, 500, " + literal(hex2000.substr(0, 1000)) + ");\r\n"
                            "insert into \"T\" (\"ID\",\"B\",\"S\") \r\n  values (1,qm_blob_2,'x') ;\r\nEND;\r\n";
  const std::string second = "insert into \"T\" (\"ID\",\"B\",\"S\") \r\n  values (2," + literal(hex2000) + ",'x') ;\r\n";
  // Only the block is followed by a / line; the plain insert ends with its semicolon.
  EXPECT_EQ(script, block + "/\r\n" + second);
  ASSERT_EQ(test::OracleGrammarMissing(), "");
  int rc = 0;
  // The block and the plain insert are checked as separate statements.
  const std::string report = test::RunOracleGrammar({block, second}, dir.Path(), rc);
  EXPECT_EQ(rc, 0) << report;
}

// Text longer than an Oracle literal holds (4,000 bytes) arrives whole as
// TO_CLOB pieces of at most 1,000 bytes, never cut inside a character, quotes
// doubled per piece; a text of exactly 4,000 bytes stays one literal.
TEST_F(SqlWriterTest, LongOracleTextIsWrittenInClobPieces) {
  TMemStruct st("Oracle");
  st.Field("ID", TFieldType::ftInteger).Field("S", TFieldType::ftMemo);
  std::string longText;
  for (int i = 0; i < 1700; ++i) longText += "\xC3\xA9'";  // 5,100 bytes: two-byte characters and quotes
  const std::string script = Script(st, {{"1", longText}, {"2", std::string(4000, 'a')}});
  // The search starts after the first character so that it finds the second row's insert, which
  // separates out the first statement.
  const size_t second = script.find("insert", 1);
  ASSERT_NE(second, std::string::npos);
  const std::string first = script.substr(0, second);
  // Read back independently: the pieces' texts, quotes undoubled, in order.
  std::string whole;
  size_t pieces = 0;
  // Walks each TO_CLOB(' piece up to its closing quote, which is a quote not followed by another;
  // a doubled quote is kept once by skipping its second character.
  for (size_t at = 0; (at = first.find("TO_CLOB('", at)) != std::string::npos; ++pieces) {
    std::string piece;
    for (at += 9; !(first[at] == '\'' && first[at + 1] != '\''); ++at) {
      piece.push_back(first[at]);
      if (first[at] == '\'') ++at;
    }
    EXPECT_LE(piece.size(), 1000u);
    // A first byte of the form 10xxxxxx is a UTF-8 continuation byte, meaning the piece would
    // start in the middle of a character.
    EXPECT_NE(static_cast<unsigned char>(piece[0]) & 0xC0, 0x80u) << "a piece starts inside a character";
    whole += piece;
  }
  // 5100 bytes in pieces of at most 1000 need at least six, and the writer uses exactly six.
  EXPECT_EQ(pieces, 6u);
  EXPECT_TRUE(whole == longText) << "the pieces do not give the text back";
  // 4000 bytes is the limit itself, so the second row keeps one plain literal.
  EXPECT_NE(script.find("(2,'" + std::string(4000, 'a') + "')"), std::string::npos);
  ASSERT_EQ(test::OracleGrammarMissing(), "");
  int rc = 0;
  // The first statement, without its closing semicolon.
  const std::string report = test::RunOracleGrammar({first.substr(0, first.rfind(';'))}, dir.Path(), rc);
  EXPECT_EQ(rc, 0) << report;
}

}  // namespace
}  // namespace qm
