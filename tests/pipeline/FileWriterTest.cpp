// File writers: encodings and byte-order marks, placeholders, backups, the
// delimited text writer and the bad-records file.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "platform/Folders.h"
#include "parse/DateTime.h"
#include "pipeline/BadFileCreator.h"
#include "pipeline/FileWriter.h"
#include "pipeline/Messages.h"
#include "PipelineTestUtil.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::ReadFileBytes;
using test::TempDir;

// Writes text through a fresh TTxtWriter in the given encoding, then returns the file's raw bytes
// so that callers compare the exact encoded output, marks included. OpenFile is called directly
// instead of BeforeWork, so no header or rows are involved, only WriteText and the closing
// AfterWork. Reusing one path across calls also exercises what happens to a file that already
// exists.
std::string WriteWith(const std::string& encoding, const std::string& text, const std::string& path) {
  TTxtWriter w;
  w.SetEncoding(encoding);
  w.SetFileName(path);
  w.OpenFile();
  w.WriteText(text);
  w.AfterWork();
  return ReadFileBytes(path);
}

// Each case pairs an encoding name with the exact bytes expected for the same three-character
// text. The 16-bit cases hold zero bytes, so they are built with an explicit length (10 with a
// two-byte mark, 8 without); a plain char pointer would stop at the first zero.
TEST(FileWriterTest, EncodingsWriteTheirMarkAndForm) {
  TempDir dir;
  const std::string text = "A\xC3\xA9\xF0\x9F\x98\x80";  // "A", e-acute, an emoji (surrogate pair)
  struct Case {
    const char* encoding;
    std::string bytes;
  } cases[] = {
      {"ANSI", text},
      {"UTF-8 + BOM", "\xEF\xBB\xBF" + text},
      {"UTF-8", text},
      {"utf-8 no mark UTF-8", text},
      {"Unicode", std::string("\xFF\xFE" "A\0\xE9\0\x3D\xD8\x00\xDE", 10)},
      {"Unicode Big Endian", std::string("\xFE\xFF" "\0A\0\xE9\xD8\x3D\xDE\x00", 10)},
      {"", std::string("A\0\xE9\0\x3D\xD8\x00\xDE", 8)},
      {"Latin-1", std::string("A\0\xE9\0\x3D\xD8\x00\xDE", 8)},
  };
  // The same e.txt is written for every case, and only the bytes of the latest write are compared,
  // so an earlier case's content cannot leak into a later one.
  for (const Case& c : cases) {
    EXPECT_EQ(WriteWith(c.encoding, text, dir.File("e.txt")), c.bytes) << "encoding " << c.encoding;
  }
}

TEST(FileWriterTest, ExistingFileIsKeptAsBakReplacingAnOlderOne) {
  TempDir dir;
  const std::string path = dir.File("out/sub/load.sql");  // folders are created
  WriteWith("UTF-8", "first", path);
  WriteWith("UTF-8", "second", path);
  EXPECT_EQ(WriteWith("UTF-8", "third", path), "third");
  EXPECT_EQ(ReadFileBytes(path + ".bak"), "second");
}

TEST(FileWriterTest, ShortOutputKeepsTheInitialLineBreakTail) {
  // The file is created holding one line break and written from its start.
  TempDir dir;
  EXPECT_EQ(WriteWith("UTF-8", "", dir.File("empty.txt")), "\r\n");
}

// Each #yyyy#, #MM# and #dd# in the name is replaced by the year, month and day padded to 4, 2 and
// 2 digits, which is what AppendInt builds here. Only the resolved name and the description are
// expanded; GetFileName returns the pattern as it was set.
TEST(FileWriterTest, DatePlaceholdersAreExpandedInTheFileName) {
  TempDir dir;
  TTxtWriter w;
  const TDateTimeParts before = NowParts();
  w.SetFileName(dir.File("load_#yyyy##MM##dd#.sql"));
  std::string expected = dir.File("load_");
  AppendInt(expected, before.Year, 4);
  AppendInt(expected, before.Month, 2);
  AppendInt(expected, before.Day, 2);
  expected += ".sql";
  EXPECT_EQ(w.GetResolvedFileName(), expected);
  EXPECT_EQ(w.GetFileName(), dir.File("load_#yyyy##MM##dd#.sql"));
  EXPECT_EQ(w.GetDescription(), "To File: " + expected);
}

// With WriteHeader set, the field names come first, quoted like the values. In the values,
// embedded quotes are doubled, the CRLF in "two\r\nlines\nhere" becomes one space and the lone LF
// is dropped, giving "two lineshere". The empty value is still written as a pair of quotes, and
// every line ends with CRLF.
TEST(FileWriterTest, TxtWriterQuotesEscapesAndDelimits) {
  TempDir dir;
  TTxtWriter w;
  w.SetEncoding("UTF-8");
  w.FieldNames = {"A", "B", "C"};
  w.SourceFieldNames = w.FieldNames;
  w.WriteHeader = true;
  w.SetFileName(dir.File("t.csv"));
  w.BeforeWork();
  w.NewRow();
  w.SetValue(0, "say \"hi\"");
  w.SetValue(1, "two\r\nlines\nhere");
  w.SetValue(2, "");
  w.Write();
  w.AfterWork();
  EXPECT_EQ(ReadFileBytes(dir.File("t.csv")),
            "\"A\",\"B\",\"C\"\r\n"
            "\"say \"\"hi\"\"\",\"two lineshere\",\"\"\r\n");
}

// With QuoteAll off, a field is left unquoted only when FieldKinds gives it a numeric type, here N
// as ftInteger; the string S stays quoted. TrailingDelimiter puts one more ';' after the last
// field, so the row reads 12;"x"; followed by CRLF.
TEST(FileWriterTest, TxtWriterLeavesNumbersUnquotedOnlyWhenAskedTo) {
  TempDir dir;
  TTxtWriter w;
  w.SetEncoding("UTF-8");
  w.FieldNames = {"N", "S"};
  w.SourceFieldNames = w.FieldNames;
  w.FieldKinds = {{"N", TFieldType::ftInteger}, {"S", TFieldType::ftString}};
  w.QuoteAll = false;
  w.TrailingDelimiter = true;
  w.Delimiter = ";";
  w.SetFileName(dir.File("n.csv"));
  w.BeforeWork();
  w.NewRow();
  w.SetValue(0, "12");
  w.SetValue(1, "x");
  w.Write();
  w.AfterWork();
  EXPECT_EQ(ReadFileBytes(dir.File("n.csv")), "12;\"x\";\r\n");
}

// A reader over fixed rows, for the bad-records file.
class TListReader : public TDataReader {
 public:
  QM_CLASS_NAME(TListReader)
  std::vector<std::string> Names;
  std::vector<std::vector<std::string>> Data;
  std::string Table = "Orders";
  // RowNo is one-based: Open makes the first row current, and GetValue reads Data[RowNo - 1].
  void Open() override { RowNo = 1; }
  void Close() override {}
  // Only moves forward. A target at or before the current row leaves RowNo where it is.
  void GotoIndex(int64_t n) override {
    while (RowNo < n) Next();
  }
  // True while RowNo lies in 1..Data.size(), so a reader with no Data has no current record even
  // right after Open.
  bool HasRecord() override { return RowNo >= 1 && RowNo <= static_cast<int>(Data.size()); }
  void Next() override { ++RowNo; }
  std::string GetFieldName(int i) override { return Names[static_cast<size_t>(i)]; }
  // No bounds check: callers must read only while HasRecord is true.
  std::string_view GetValue(int i) override { return Data[static_cast<size_t>(RowNo - 1)][static_cast<size_t>(i)]; }
  int64_t GetRecordCount() override { return static_cast<int>(Data.size()); }
  int GetFieldCount() override { return static_cast<int>(Names.size()); }
  std::string GetSourceDescription() override { return "list"; }
  std::string BadName;
  // With BadName empty, the name is Table plus the bad-file suffix in the product documents
  // folder. Tests set BadName to force a path that cannot be used.
  std::string GetBadFileName() override {
    return BadName.empty() ? GetProductDocumentsFolder() + "/" + Table + pipemsg::kBadFileSuffix : BadName;
  }
};

// Open makes row 1 current, and Next runs before each add, so rows 2 and 3 are written and row 1
// is not. Every field is quoted with its quotes doubled, the CRLF inside the note is flattened to
// one space, and the file starts with the UTF-8 mark.
TEST(BadFileCreatorTest, FailedRowsAreWrittenAsUtf8CsvWithMark) {
  test::ScopedHome home;
  TListReader reader;
  reader.Names = {"ID", "NOTE", "CITY"};
  reader.Data = {{"1", "fine", "Oslo"}, {"2", "He said \"no\"\r\nthen left", "K\xC3\xB8ge"}, {"3", "", "x,y"}};
  reader.Open();
  TBadFileCreator bad;
  bad.SetReader(&reader);
  bad.StartCreate();
  reader.Next();
  bad.AddCurrentRecord();
  reader.Next();
  bad.AddCurrentRecord();
  bad.Finish();
  EXPECT_TRUE(bad.GetHasBadRecords());
  EXPECT_EQ(ReadFileBytes(bad.GetFileName()),
            "\xEF\xBB\xBF"
            "\"2\",\"He said \"\"no\"\" then left\",\"K\xC3\xB8ge\"\r\n"
            "\"3\",\"\",\"x,y\"\r\n");
}

// The reasons file pairs line by line with the CSV: the source row number
// and the reason, line breaks flattened; it goes with the CSV (".bak" of an
// earlier one, numbered beside a numbered CSV, removed by a clean run).
TEST(BadFileCreatorTest, EveryRejectedRowHasItsReasonInTheSameOrder) {
  // The earlier creator takes the unnumbered pair with row 9. After that, bad adds row 1, then row
  // 3 twice: once through AddRecord with explicit values and once as the current record. The two
  // Next calls move the reader from row 1 to row 3 before that.
  test::ScopedHome home;
  TListReader reader;
  reader.Names = {"ID", "QTY"};
  reader.Data = {{"1", "two"}, {"2", "3"}, {"3", "x\"y"}};
  reader.Open();
  {
    TBadFileCreator earlier;
    earlier.SetReader(&reader);
    earlier.StartCreate();
    earlier.AddCurrentRecord(9, "old reason");
    earlier.Finish();
  }
  const std::string folder = GetProductDocumentsFolder();
  {
  TBadFileCreator bad;
  bad.SetReader(&reader);
  bad.StartCreate();
  bad.AddCurrentRecord(1, "'two' is not a whole number for QTY");
  reader.Next();
  reader.Next();
  const std::string_view kept[] = {"3", "x\"y"};
  // Line breaks, including the blank line, collapse to single spaces and trailing blanks are
  // trimmed, so the reason becomes "insert into T ... CHECK constraint failed: T".
  bad.AddRecord({kept[0], kept[1]}, {0, 0}, 3, "insert into T ...\r\n\r\nCHECK constraint\r\nfailed: T  ");
  // An empty reason is written as pipemsg::kNoReason, so every CSV line still has its reasons
  // line.
  bad.AddCurrentRecord(3, "");
  // Another run of the same table at the same time: the next numbered pair.
  TBadFileCreator other;
  other.SetReader(&reader);
  // Started while bad is still open, so it has to take the next free number, 3, rather than share
  // bad's pair.
  other.StartCreate();
  other.AddCurrentRecord(7, "busy");
  other.Finish();
  bad.Finish();
  // The earlier run's pair keeps its name: this run's pair is numbered.
  EXPECT_EQ(bad.GetReasonsFileName(), folder + "/Orders_bad.2.reasons.txt");
  EXPECT_EQ(ReadFileBytes(bad.GetFileName()), "\xEF\xBB\xBF\"1\",\"two\"\r\n\"3\",\"x\"\"y\"\r\n\"3\",\"x\"\"y\"\r\n");
  EXPECT_EQ(ReadFileBytes(bad.GetReasonsFileName()),
            "row 1: 'two' is not a whole number for QTY\n"
            "row 3: insert into T ... CHECK constraint failed: T\n"
            "row 3: " + std::string(pipemsg::kNoReason) + "\n");
  // The earlier run's reasons file is neither rewritten nor moved aside to a .bak.
  EXPECT_EQ(ReadFileBytes(folder + "/Orders_bad.reasons.txt"), "row 9: old reason\n");
  EXPECT_FALSE(test::FileExists(folder + "/Orders_bad.reasons.txt.bak"));
  EXPECT_EQ(other.GetReasonsFileName(), folder + "/Orders_bad.3.reasons.txt");
  EXPECT_EQ(ReadFileBytes(other.GetReasonsFileName()), "row 7: busy\n");
  }  // both runs end

  // A reader with no Data: nothing is added, so this creator has nothing to write.
  TListReader empty;
  empty.Names = {"ID"};
  empty.Open();
  TBadFileCreator clean;
  clean.SetReader(&empty);
  clean.StartCreate();
  clean.Finish();
  // A clean run makes no file and removes none of the earlier runs'.
  for (const char* name : {"/Orders_bad.csv", "/Orders_bad.reasons.txt", "/Orders_bad.2.csv", "/Orders_bad.2.reasons.txt",
                           "/Orders_bad.3.csv", "/Orders_bad.3.reasons.txt"})
    EXPECT_TRUE(test::FileExists(folder + name)) << name;
}

TEST(BadFileCreatorTest, AReasonsFileThatCannotBeCreatedIsAFileFailure) {
  test::ScopedHome home;
  TListReader reader;
  reader.Names = {"ID"};
  reader.Data = {{"1"}};
  reader.Open();
  TBadFileCreator bad;
  bad.SetReader(&reader);
  // A folder where the reasons file should be.
  std::filesystem::create_directories(bad.GetReasonsFileName());
  std::filesystem::create_directories(bad.GetReasonsFileName() + ".bak/x");
  bad.StartCreate();
  test::LogCapture log;
  bad.AddCurrentRecord(1, "why");
  bad.Finish();
  // The failure text is kept, and the row is still counted as rejected even though its reason went
  // nowhere.
  EXPECT_FALSE(bad.GetFailure().empty());
  EXPECT_EQ(bad.GetRejectedRows(), 1);
}

TEST(BadFileCreatorTest, PlainReasons) {
  struct Case {
    const char* what;
    std::string value, inner, expected;
  } cases[] = {
      {pipemsg::kWholeNumberWord, "two", "'two' is not a valid floating point value", "'two' is not a whole number for Q"},
      {pipemsg::kNumberWord, "1,2,3", "x", "'1,2,3' is not a number for Q"},
      {pipemsg::kDateWord, "31.02.2023", "TSqlCreator\r\nbad day\r\n", "'31.02.2023' is not a date for Q (bad day)"},
      {"", "v", "outer\r\ninner reason", "inner reason (column Q, value 'v')"},
      {pipemsg::kNumberWord, std::string(300, 'x') + "\xC3\xB8", "",
       "'" + std::string(pipemsg::kReasonValueMax, 'x') + "...' is not a number for Q"},
  };
  // The cases cover three forms: a kind word names the value and column; a date also adds the
  // inner message's last line in parentheses; an empty word puts the inner message's last line
  // first. A value longer than kReasonValueMax is cut and followed by "...".
  for (const auto& c : cases) EXPECT_EQ(pipemsg::PlainValueError(c.what, c.value, "Q", c.inner), c.expected) << c.inner;
  // LastLine skips the trailing empty lines and trims spaces, so "a\r\nb c \r\n\r\n" gives "b c".
  EXPECT_EQ(pipemsg::LastLine("a\r\nb c \r\n\r\n"), "b c");
  EXPECT_EQ(pipemsg::LastLine(""), "");
  // The two-byte character does not fit whole after the 199 x's, so it is dropped rather than
  // split, and "..." follows.
  EXPECT_EQ(pipemsg::ReasonValue(std::string(199, 'x') + "\xC3\xB8"), std::string(199, 'x') + "...")
      << "a character is never cut in two";
}

TEST(BadFileCreatorTest, RunWithoutFailuresLeavesAnEarlierRunsFile) {
  test::ScopedHome home;
  TListReader reader;
  reader.Names = {"ID"};
  reader.Data = {{"1"}};
  reader.Open();
  TBadFileCreator bad;
  bad.SetReader(&reader);
  // The file is there before StartCreate; since no rows are added, Finish leaves it holding "old".
  test::WriteFileBytes(bad.GetFileName(), "old");
  bad.StartCreate();
  bad.Finish();
  EXPECT_FALSE(bad.GetHasBadRecords());
  EXPECT_EQ(ReadFileBytes(bad.GetFileName()), "old");
}

TEST(BadFileCreatorTest, UnusablePathFallsBackToTheDocumentsFolder) {
  test::ScopedHome home;
  TListReader reader;
  reader.Names = {"ID"};
  reader.Data = {{"1"}};
  // /dev/null is not a folder, so nothing can be created below it. The creator then uses the
  // documents folder and keeps the base name orders_bad.csv.
  reader.BadName = "/dev/null/no/orders_bad.csv";
  reader.Open();
  TBadFileCreator bad;
  bad.SetReader(&reader);
  bad.StartCreate();
  bad.AddCurrentRecord();
  bad.Finish();
  EXPECT_EQ(bad.GetFileName(), GetProductDocumentsFolder() + "/orders_bad.csv");
  EXPECT_EQ(ReadFileBytes(bad.GetFileName()), "\xEF\xBB\xBF\"1\"\r\n");
}

TEST(BadFileCreatorTest, FileErrorsAreLoggedAndTheRunGoesOn) {
  test::ScopedHome home;
  // A plain file where the documents folder of the product should be.
  const std::string folder = GetUserDocumentsFolder() + "/Quernmill";
  // Both the given path and the fallback folder are made unusable: the product folder's place is
  // taken by a plain file.
  std::filesystem::create_directories(GetUserDocumentsFolder());
  test::WriteFileBytes(folder, "not a folder");
  TListReader reader;
  reader.Names = {"ID"};
  reader.Data = {{"1"}};
  reader.BadName = "/dev/null/no/orders_bad.csv";
  reader.Open();
  TBadFileCreator bad;
  bad.SetReader(&reader);
  bad.StartCreate();
  test::LogCapture log;
  // Neither add throws. The error goes to the log, no file exists so GetHasBadRecords stays false,
  // yet GetRejectedRows counts both rows.
  EXPECT_NO_THROW(bad.AddCurrentRecord());
  EXPECT_NO_THROW(bad.AddCurrentRecord());
  EXPECT_FALSE(bad.GetHasBadRecords());
  EXPECT_TRUE(log.Has(pipemsg::kCreateBadFileError));
  EXPECT_NO_THROW(bad.Finish());
  // Kept for the run to report: the rows are not in any file.
  EXPECT_FALSE(bad.GetFailure().empty());
  EXPECT_EQ(bad.GetRejectedRows(), 2);
}

// A bad-records file of one row from reader (Table "Orders") in the product's
// documents folder; the creator is left open.
struct TOpenBadFile {
  // Builds a one-row reader, makes that row current, and starts the creator with it added but not
  // finished. reader is declared before bad, so bad, which points at it, is destroyed first.
  explicit TOpenBadFile(const std::string& value) {
    reader.Names = {"ID"};
    reader.Data = {{value}};
    reader.Open();
    bad.SetReader(&reader);
    bad.StartCreate();
    bad.AddCurrentRecord();
  }
  TListReader reader;
  TBadFileCreator bad;
};

TEST(BadFileCreatorTest, AnEarlierRunsFileIsNeverReplaced) {
  test::ScopedHome home;
  std::string earlier;
  {
    // An earlier run: its session ended.
    TOpenBadFile first("earlier row");
    // The first run finishes and goes out of scope before the second starts, so its file is a
    // finished earlier run's file.
    first.bad.Finish();
    earlier = first.bad.GetFileName();
  }
  TOpenBadFile second("new row");
  second.bad.Finish();
  EXPECT_EQ(second.bad.GetFileName(), GetProductDocumentsFolder() + "/Orders_bad.2.csv");
  EXPECT_EQ(ReadFileBytes(second.bad.GetFileName()), "\xEF\xBB\xBF\"new row\"\r\n");
  EXPECT_EQ(ReadFileBytes(earlier), "\xEF\xBB\xBF\"earlier row\"\r\n");
  EXPECT_FALSE(test::FileExists(earlier + ".bak"));
}

TEST(BadFileCreatorTest, RunsAtTheSameTimeKeepTheirRowsApart) {
  test::ScopedHome home;
  TOpenBadFile a("row of a");
  // Three creators open at once take the unnumbered name, then .2 and .3, in the order they start.
  TOpenBadFile b("row of b");
  TOpenBadFile c("row of c");
  // A run that ends without rejected rows meanwhile leaves the others alone.
  TListReader reader;
  reader.Names = {"ID"};
  reader.Open();
  // A clean run started while the others are open must not remove or rename their files.
  TBadFileCreator clean;
  clean.SetReader(&reader);
  clean.StartCreate();
  clean.Finish();
  for (TOpenBadFile* run : {&a, &b, &c}) run->bad.Finish();
  const std::string folder = GetProductDocumentsFolder();
  EXPECT_EQ(a.bad.GetFileName(), folder + "/Orders_bad.csv");
  EXPECT_EQ(b.bad.GetFileName(), folder + "/Orders_bad.2.csv");
  EXPECT_EQ(c.bad.GetFileName(), folder + "/Orders_bad.3.csv");
  for (TOpenBadFile* run : {&a, &b, &c})
    EXPECT_EQ(ReadFileBytes(run->bad.GetFileName()), "\xEF\xBB\xBF\"" + run->reader.Data[0][0] + "\"\r\n");
  EXPECT_FALSE(test::FileExists(folder + "/Orders_bad.csv.bak"));
}

TEST(BadFileCreatorTest, ASymbolicLinkAtThePathIsNotFollowed) {
  test::ScopedHome home;
  TempDir dir;
  const std::string victim = dir.File("victim.txt");
  test::WriteFileBytes(victim, "precious");
  const std::string folder = GetProductDocumentsFolder();
  // The unnumbered name is a link to a file outside the folder. The run must not write through it;
  // it takes .2 and creates a regular file there.
  std::filesystem::create_symlink(victim, folder + "/Orders_bad.csv");
  TOpenBadFile run("rejected");
  run.bad.Finish();
  EXPECT_EQ(ReadFileBytes(victim), "precious");
  EXPECT_EQ(run.bad.GetFileName(), folder + "/Orders_bad.2.csv");
  EXPECT_FALSE(std::filesystem::is_symlink(run.bad.GetFileName()));
  EXPECT_EQ(ReadFileBytes(run.bad.GetFileName()), "\xEF\xBB\xBF\"rejected\"\r\n");
  // A clean run leaves the link and its target alone.
  TListReader reader;
  reader.Names = {"ID"};
  reader.Open();
  TBadFileCreator clean;
  clean.SetReader(&reader);
  clean.StartCreate();
  clean.Finish();
  EXPECT_EQ(ReadFileBytes(victim), "precious");
  EXPECT_TRUE(std::filesystem::is_symlink(folder + "/Orders_bad.csv"));
}

TEST(BadFileCreatorTest, AFullDiskIsKeptAsTheFileFailure) {
  test::ScopedHome home;
  // Files of this process may not grow past 64 KiB while the rows are written.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // SIGXFSZ is ignored so that a write past the size limit fails with an error instead of ending
  // the process.
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  TListReader reader;
  reader.Names = {"ID"};
  reader.Data.assign(200, {std::string(1000, 'x')});
  reader.Open();
  TBadFileCreator bad;
  bad.SetReader(&reader);
  bad.StartCreate();
  struct rlimit small = old;
  // The limit is set only after StartCreate has made the files. 200 rows of 1000 bytes then run
  // past 64 KiB partway through.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  for (size_t i = 0; i < reader.Data.size(); ++i, reader.Next()) bad.AddCurrentRecord();
  bad.Finish();
  // The old limit and signal handler are restored before the checks below.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(bad.GetFailure().empty());
  EXPECT_EQ(bad.GetRejectedRows(), 200);
  // The rows that reached the file are in the reasons file too, line for
  // line, and the message says how many did not.
  const int64_t written = bad.GetWrittenRows();
  EXPECT_GT(written, 0);
  EXPECT_LT(written, 200);
  const std::string csv = ReadFileBytes(bad.GetFileName());
  const std::string reasons = ReadFileBytes(bad.GetReasonsFileName());
  auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
  EXPECT_EQ(lines(reasons), written);
  EXPECT_GE(lines(csv), written);
  // The message gives the total rejected and the count missing from the file; for example, if 60
  // rows were written, it says 140 of the 200 are not in it.
  EXPECT_EQ(pipemsg::BadFileNotWritten(bad.GetFileName(), bad.GetFailure(), 200, 200 - written),
            "The bad-records file \"" + bad.GetFileName() + "\" could not be written (" + bad.GetFailure() + "): " +
                std::to_string(200 - written) + " of the 200 rejected rows are not in it.");
}

}  // namespace
}  // namespace qm
