/*
 * Tests for TMyIniFile, the text codec and the atomic file writer, checked only through the bytes
 * they leave on disk and through what reads back. Each test builds a file under a TempDir with
 * WriteFileBytes and opens TMyIniFile on it. It then compares ReadString results, or the raw file
 * from ReadFileBytes, with exact expectations. Reads cover key case, trimming, duplicates,
 * encodings and lenient number parsing. Writes cover byte-for-byte keeping of untouched lines,
 * refusal of text that would add lines, update scopes and batches that drop their pending writes
 * when left without Commit, and the file modes the writer sets.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <algorithm>
#include <string>

#include "platform/AppTestUtil.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "log/Exception.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Builds UTF-16 bytes with a leading byte order mark. Each code unit is split into its low and
// high byte and emitted high byte first for big endian, so 0x0041 gives 41 00 little endian and 00
// 41 big endian.
std::string Utf16(const std::u16string& s, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : s) {
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

TEST(IniFileRead, CaseTrimQuotesDuplicatesAndComments) {
  TempDir dir;
  const std::string path = dir.File("s.uld");
  // The file mixes a key before any section, a comment line, a padded key and value, a repeated
  // key in another case, a line with no '=', a second [load] header and a header with blanks
  // inside the brackets.
  WriteFileBytes(path,
                 "top=ignored\r\n"
                 "[Load]\r\n"
                 "; Comment=not a key\r\n"
                 "  SourceTable =  \"Orders\"  \r\n"
                 "Empty=\r\n"
                 "sourcetable=second\r\n"
                 "no equals sign here\r\n"
                 "[load]\r\n"
                 "Extra=from duplicate section\r\n"
                 "[ Other ]\r\n"
                 "Tab=\tvalue with tab\t\r\n");
  TMyIniFile ini(path);
  // Section and key match without case, and the blanks around key and value are trimmed while the
  // quotes stay. The first SourceTable line wins over the later 'second'.
  EXPECT_EQ(ini.ReadString("LOAD", "SOURCETABLE", "d"), "\"Orders\"");
  EXPECT_EQ(ini.ReadString("Load", "Empty", "d"), "");
  EXPECT_EQ(ini.ReadString("Load", "Missing", "d"), "d");
  // A line starting with ';' is a comment, so the 'Comment=' text on it is never a key.
  EXPECT_EQ(ini.ReadString("Load", "Comment", "d"), "d");
  EXPECT_EQ(ini.ReadString("Load", "Extra", "d"), "d") << "only the first of duplicate sections is read";
  // The key above the first header belongs to no section, so it cannot be reached through Load.
  EXPECT_EQ(ini.ReadString("Load", "top", "d"), "d");
  // The blanks inside '[ Other ]' and the tabs around the value are trimmed as well.
  EXPECT_EQ(ini.ReadString("other", "tab", "d"), "value with tab");
  // ValueExists is true for a key whose value is empty; only an absent key gives false.
  EXPECT_TRUE(ini.ValueExists("load", "empty"));
  EXPECT_FALSE(ini.ValueExists("load", "missing"));
  EXPECT_TRUE(ini.SectionExists("OTHER"));
  // Each section is listed once, in file order, with the spelling of its first header, so [load]
  // adds nothing and Other comes back trimmed.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Load", "Other"}));
  // Keys keep their file spelling; the repeated sourcetable and the line without '=' are not
  // listed.
  EXPECT_EQ(ini.ReadSection("load"), (std::vector<std::string>{"SourceTable", "Empty"}));
  EXPECT_EQ(ini.ReadSectionValues("load"), (std::vector<std::string>{"SourceTable=\"Orders\"", "Empty="}));
}

TEST(IniFileRead, LongValuesAreReadWhole) {
  TempDir dir;
  const std::string path = dir.File("long.ini");
  // Lines of several hundred thousand characters must come back whole, and the key after them must
  // still be found, so a long line never runs into the next one.
  const std::string big(400000, 'x');
  const std::string sql = "select " + std::string(307201, 'a') + " from t";
  WriteFileBytes(path, "[Load]\r\nFields=" + big + "\r\nSql=" + sql + "\r\nAfter=1\r\n");
  TMyIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Load", "Fields", ""), big);
  EXPECT_EQ(ini.ReadString("Load", "Sql", ""), sql);
  EXPECT_EQ(ini.ReadInteger("Load", "After", 0), 1);
}

TEST(IniFileRead, EncodingsAndLineEnds) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::u16string text = u"[S]\r\nName=Gr\u00FC\u00DFe \u20AC\r\n";
  const std::string expected =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC";
  // The same section and value in six byte forms must all give the same UTF-8 text. This covers
  // CRLF and bare LF, a UTF-8 BOM with no final line end, UTF-16 of either byte order, and bytes
  // that are not valid UTF-8, which are read as Windows-1252.
  const Case cases[] = {
      {"utf8 crlf",
       "[S]\r\nName=Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC\r\n"},
      {"utf8 lf",
       "[S]\nName=Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC\n"},
      {"utf8 bom",
       "\xEF\xBB\xBF[S]\r\nName=Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC"},
      {"utf16 le", Utf16(text, false)},
      {"utf16 be", Utf16(text, true)},
      {"windows-1252",
       "[S]\r\nName=Gr\xFC\xDF"
       "e \x80\r\n"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    // Every case overwrites the same file, and a fresh TMyIniFile reads it again.
    const std::string path = dir.File("enc.ini");
    WriteFileBytes(path, c.bytes);
    TMyIniFile ini(path);
    EXPECT_EQ(ini.ReadString("s", "name", "?"), expected) << c.name;
  }
}

TEST(IniFileWrite, UntouchedContentIsKeptByteForByte) {
  TempDir dir;
  const std::string path = dir.File("s.ini");
  const std::string original =
      "; header comment\r\n"
      "[SourceDB]\r\n"
      "Database = /data/a.db\r\n"
      "UseUnicode=True\r\n"
      "\r\n"
      "[Load]\r\n"
      "B=2\r\n"
      "A = old value\r\n"
      "; trailing comment\r\n"
      "C=\"quoted\"\r\n"
      "\r\n";
  WriteFileBytes(path, original);
  TMyIniFile ini(path);
  // Only the text after '=' is replaced; the blanks around '=' and every other byte stay. 'A = old
  // value' is the 13 characters swapped in the expectation.
  ini.WriteString("load", "a", "new value");
  std::string expected = original;
  expected.replace(expected.find("A = old value"), 13, "A = new value");
  EXPECT_EQ(ReadFileBytes(path), expected);

  ini.WriteInteger("Load", "D", 42);  // new key: after the last key of its section
  // 12 is the length of C="quoted" with its CRLF, so the new key goes straight after the section's
  // last key and before the blank line. It does not follow the comment above C.
  expected.insert(expected.find("C=\"quoted\"\r\n") + 12, "D=42\r\n");
  EXPECT_EQ(ReadFileBytes(path), expected);

  ini.WriteBool("New", "Flag", true);  // new section: at the end
  // A new section is appended after the file's last byte; here the file already ends with a blank
  // line, so none is added.
  expected += "[New]\r\nFlag=1\r\n";
  EXPECT_EQ(ReadFileBytes(path), expected);

  // A second object reads the edited file to show that the edits kept it readable and kept the key
  // order.
  TMyIniFile again(path);
  EXPECT_EQ(again.ReadString("SourceDB", "Database", ""), "/data/a.db");
  EXPECT_EQ(again.ReadSection("Load"), (std::vector<std::string>{"B", "A", "C", "D"}));
}

TEST(IniFileWrite, LfFileIsWrittenWithCrLfAndUtf16BecomesUtf8) {
  TempDir dir;
  const std::string lf = dir.File("lf.ini");
  WriteFileBytes(lf, "[A]\nx=1\n;c\n[B]\ny=2");
  TMyIniFile ini(lf);
  ini.WriteString("B", "y", "3");
  // One write saves the whole file. Every LF becomes CRLF, even on lines that did not change,
  // while the last line, which had no line end, still has none.
  EXPECT_EQ(ReadFileBytes(lf), "[A]\r\nx=1\r\n;c\r\n[B]\r\ny=3");

  const std::string u16 = dir.File("u16.ini");
  WriteFileBytes(u16, Utf16(u"[A]\r\nName=\u00E9t\u00E9\r\n", false));
  TMyIniFile wide(u16);
  wide.WriteString("A", "Other", "x");
  // The UTF-16 file is saved back as UTF-8 with no BOM, and the new key follows Name at the end of
  // [A].
  EXPECT_EQ(ReadFileBytes(u16), "[A]\r\nName=\xC3\xA9t\xC3\xA9\r\nOther=x\r\n");
}

TEST(IniFileWrite, DeleteEraseAndMissingFile) {
  TempDir dir;
  const std::string path = dir.File("sub/none.ini");
  // Opening a path whose folder does not exist is allowed; reads give their defaults and the
  // section list is empty.
  TMyIniFile missing(path);
  EXPECT_EQ(missing.ReadString("a", "b", "def"), "def");
  EXPECT_TRUE(missing.ReadSections().empty());
  EXPECT_THROW(missing.WriteString("a", "b", "c"), Exception) << "the folder does not exist";
  EXPECT_FALSE(test::FileExists(path));

  const std::string p2 = dir.File("d.ini");
  // Section A appears twice, as [A] and [a], and key x twice in the first, as x and X.
  WriteFileBytes(p2, "[A]\r\nx=1\r\ny=2\r\nX=dup\r\n[B]\r\nz=3\r\n[a]\r\nw=4\r\n");
  TMyIniFile ini(p2);
  // Deleting X also removes x=1, so every line of that key, in any case, is gone from the section.
  ini.DeleteKey("a", "X");
  EXPECT_FALSE(ini.ValueExists("A", "x")) << "a later duplicate must not reappear";
  // EraseSection removes both [A] and [a] with all their lines, leaving only [B].
  ini.EraseSection("A");
  EXPECT_EQ(ReadFileBytes(p2), "[B]\r\nz=3\r\n");
}

TEST(IniFileWrite, NamesAndValuesThatWouldChangeTheFileAreRefused) {
  TempDir dir;
  const std::string path = dir.File("x.ini");
  WriteFileBytes(path, "[Load]\r\nA=1\r\n");
  TMyIniFile ini(path);
  // A value with CR or LF would add lines to the file, here a whole new section, so it is refused.
  EXPECT_THROW(ini.WriteString("Load", "Sql", "select 1\r\n[Evil]\r\nx=1"), Exception);
  EXPECT_THROW(ini.WriteString("Load", "Sql", "line1\nline2"), Exception);
  // A key holding '=' would split differently when read back, and a section name with a line break
  // or an empty key cannot be written either.
  EXPECT_THROW(ini.WriteString("Load", "a=b", "1"), Exception);
  EXPECT_THROW(ini.WriteString("Lo\nad", "a", "1"), Exception);
  EXPECT_THROW(ini.WriteString("Load", "", "1"), Exception);
  // After five refused writes the file is unchanged.
  EXPECT_EQ(ReadFileBytes(path), "[Load]\r\nA=1\r\n");
  // The {<br>} text holds no line break, so it is stored and read as it stands.
  ini.WriteString("Load", "Sql", "select 1{<br>}from dual");
  EXPECT_EQ(ini.ReadString("Load", "Sql", ""), "select 1{<br>}from dual");
}

TEST(IniFileRead, LenientIntegersAndBooleans) {
  struct Case {
    const char* text;
    int64_t integer;  // read with default -7
    int boolean;      // read with default true: 1 / 0
  };
  // Integers take decimal, 0x hex and $ hex with blanks trimmed. Trailing letters, words, empty
  // text and a value past the int64 range give the default -7. With a default of true, '0' and
  // 'false' in any case still read as false.
  const Case cases[] = {
      {"12", 12, 1},
      {"-3", -3, 1},
      {"0", 0, 0},
      {"0x1F", 31, 1},
      {"$10", 16, 1},
      {"abc", -7, 1},
      {"", -7, 1},
      {"12abc", -7, 1},
      {"True", -7, 1},
      {"false", -7, 0},
      {"FALSE", -7, 0},
      {" 5 ", 5, 1},
      {"99999999999999999999", -7, 1},
  };
  TempDir dir;
  const std::string path = dir.File("n.ini");
  std::string body = "[N]\r\n";
  // Keys k0, k1 and so on follow the case order, so a case's index names its key.
  for (size_t i = 0; i < std::size(cases); ++i)
    body += "k" + std::to_string(i) + "=" + cases[i].text + "\r\n";
  WriteFileBytes(path, body);
  TMyIniFile ini(path);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string key = "k" + std::to_string(i);
    EXPECT_EQ(ini.ReadInteger("N", key, -7), cases[i].integer) << cases[i].text;
    EXPECT_EQ(ini.ReadBool("N", key, true), cases[i].boolean == 1) << cases[i].text;
  }
  // k6 holds empty text, so the bool default comes back whichever default is given.
  EXPECT_FALSE(ini.ReadBool("N", "k6", false)) << "empty gives the default";
}

TEST(IniFileShared, TwoObjectsOnOneFileDoNotLoseEachOthersWrites) {
  TempDir dir;
  const std::string path = dir.File("s.uld");
  TMyIniFile a(path), b(path);
  a.WriteString("Load", "A", "1");
  b.WriteString("SourceDB", "Database", "x.db");
  a.WriteString("Load", "B", "2");
  // The expected bytes hold the keys of both objects, so a's second write must start from the file
  // as b left it, not from a's earlier copy. A new section that follows a key gets a blank line
  // before it.
  EXPECT_EQ(ReadFileBytes(path), "[Load]\r\nA=1\r\nB=2\r\n\r\n[SourceDB]\r\nDatabase=x.db\r\n");
  EXPECT_EQ(b.ReadString("Load", "B", ""), "2");
}

TEST(IniFileShared, BeginUpdateWritesOnceAtTheEnd) {
  TempDir dir;
  const std::string path = dir.File("s.uld");
  TMyIniFile ini(path);
  ini.BeginUpdate();
  ini.WriteString("Load", "A", "1");
  ini.WriteString("Load", "B", "2");
  // Between BeginUpdate and EndUpdate the writes stay in memory: the file is not even created yet,
  // although reads already see them.
  EXPECT_FALSE(test::FileExists(path));
  EXPECT_EQ(ini.ReadString("Load", "A", ""), "1");
  ini.EndUpdate();
  EXPECT_EQ(ReadFileBytes(path), "[Load]\r\nA=1\r\nB=2\r\n");
}

// A write that fails inside an update (here a value that would break the
// file's structure) leaves the file as it was: the writes before it in the
// same update are dropped, not flushed by the scope or the object's end.
TEST(IniFileShared, AnUpdateLeftByAnExceptionWritesNothing) {
  TempDir dir;
  const std::string path = dir.File("s.uld");
  const std::string original = "[Load]\r\nA=old\r\nB=old\r\n";
  struct Case {
    const char* name;
    void (*save)(TMyIniFile&);
  } cases[] = {
      {"scope",
       [](TMyIniFile& ini) {
         // The second write throws before Commit, so leaving the scope must drop A=new as well.
         TIniUpdate update(ini);
         ini.WriteString("Load", "A", "new");
         ini.WriteString("Load", "B", "line\nbreak");
         update.Commit();
       }},
      {"nested scopes",
       [](TMyIniFile& ini) {
         // The inner Commit only hands C to the outer scope; the later throw drops both A and C.
         TIniUpdate outer(ini);
         ini.WriteString("Load", "A", "new");
         {
           TIniUpdate inner(ini);
           ini.WriteString("Load", "C", "new");
           inner.Commit();
         }
         ini.WriteString("Load", "B", "line\nbreak");
         outer.Commit();
       }},
      {"begin without end",
       [](TMyIniFile& ini) {
         // The throw skips EndUpdate, and neither the file nor the object keeps A.
         ini.BeginUpdate();
         ini.WriteString("Load", "A", "new");
         ini.WriteString("Load", "B", "line\nbreak");
         ini.EndUpdate();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(path, original);
    {
      TMyIniFile ini(path);
      EXPECT_THROW(c.save(ini), Exception);
      EXPECT_EQ(ini.ReadString("Load", "A", ""), "old") << "memory follows the file";
    }
    // The file stays as it was after the object is destroyed too, so destruction does not flush
    // pending writes.
    EXPECT_EQ(ReadFileBytes(path), original);
  }
  // An inner scope that is left by an exception drops its own writes only.
  WriteFileBytes(path, original);
  TMyIniFile ini(path);
  {
    // Here the outer scope commits; only the inner scope's C is dropped, and A reaches the file.
    TIniUpdate outer(ini);
    ini.WriteString("Load", "A", "new");
    try {
      TIniUpdate inner(ini);
      ini.WriteString("Load", "C", "dropped");
      throw Exception("stop");
    } catch (const Exception&) {
    }
    outer.Commit();
  }
  EXPECT_EQ(ReadFileBytes(path), "[Load]\r\nA=new\r\nB=old\r\n");
}

// Every object opened on a file while a batch on it is open shares the
// batch's text: the file is written once, by Commit, or not at all.
TEST(IniFileShared, ABatchWritesItsFileOnceOrNotAtAll) {
  TempDir dir;
  const std::string path = dir.File("s.uld");
  const std::string original = "[Load]\r\nA=old\r\n";
  WriteFileBytes(path, original);
  {
    // While the batch lives, every TMyIniFile opened on this file works on the batch's text and
    // not on the disk.
    TIniFileBatch batch(path);
    TMyIniFile(path).WriteString("Load", "A", "new");
    // The '/./' path names the same file in another spelling and still joins the batch.
    TMyIniFile(dir.Path() + "/./s.uld").WriteString("Load", "B", "new");
    EXPECT_EQ(ReadFileBytes(path), original);
    // A new object sees B although the file does not hold it yet.
    EXPECT_EQ(TMyIniFile(path).ReadString("Load", "B", ""), "new");
    batch.Commit();
  }
  EXPECT_EQ(ReadFileBytes(path), "[Load]\r\nA=new\r\nB=new\r\n");
  {
    TIniFileBatch batch(path);
    // The batch ends without Commit, so this write is dropped from both the file and memory.
    TMyIniFile(path).WriteString("Load", "A", "dropped");
  }
  EXPECT_EQ(ReadFileBytes(path), "[Load]\r\nA=new\r\nB=new\r\n");
  EXPECT_EQ(TMyIniFile(path).ReadString("Load", "A", ""), "new");
  TMyIniFile(path).WriteString("Load", "A", "after");
  EXPECT_EQ(ReadFileBytes(path), "[Load]\r\nA=after\r\nB=new\r\n") << "no batch open: written at once";
}

TEST(AtomicWrite, FailedWriteLeavesTheOriginalFileAndNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.File("s.uld");
  const std::string original = "[Load]\r\nA=1\r\n";
  WriteFileBytes(path, original);
  TMyIniFile ini(path);
  {
    test::ScopedFileSizeLimit limit(4096);  // the write below stops after 4 KiB
    // The write reaches the size limit partway through and throws.
    EXPECT_THROW(ini.WriteString("Load", "Big", std::string(100000, 'z')), Exception);
  }
  EXPECT_EQ(ReadFileBytes(path), original);
  // The folder holds only the original file, so the partly written temporary file was removed.
  EXPECT_EQ(test::FolderEntries(dir.Path()), (std::vector<std::string>{"s.uld"}));
  EXPECT_EQ(ini.ReadString("Load", "Big", "none"), "none") << "memory follows the file after a failed write";
  ini.WriteString("Load", "B", "2");
  // The object still works after the failure, and the next write adds B after A.
  EXPECT_EQ(ReadFileBytes(path), original + "B=2\r\n");

  const std::string folderPath = dir.File("folder");
  std::filesystem::create_directory(folderPath);
  EXPECT_THROW(AtomicWriteFile(folderPath, "x"), Exception) << "rename over a folder fails";
  // The failed rename leaves no temporary file beside the folder.
  EXPECT_EQ(test::FolderEntries(dir.Path()), (std::vector<std::string>{"folder", "s.uld"}));
}

TEST(AtomicWrite, KeepsTheModeOfAnExistingFileAndFollowsSymlinks) {
  TempDir dir;
  const std::string path = dir.File("f.txt");
  WriteFileBytes(path, "old");
  std::filesystem::permissions(path, std::filesystem::perms(0640));
  // Replacing the file keeps its 0640 mode instead of giving it a new default.
  AtomicWriteFile(path, "new");
  EXPECT_EQ(ReadFileBytes(path), "new");
  EXPECT_EQ(static_cast<int>(std::filesystem::status(path).permissions()), 0640);

  const std::string link = dir.File("link.txt");
  std::filesystem::create_symlink(path, link);
  // Writing through the link replaces the target's content and leaves the link itself in place.
  AtomicWriteFile(link, "via link");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(path), "via link");
}

// A file written in pieces appears whole at Commit; one given up (no
// Commit) leaves the old file and no temporary file. New files get the
// mode less the umask, which the writer never changes.
TEST(AtomicWrite, StreamedCommitAbandonAndModes) {
  TempDir dir;
  const std::string path = dir.File("out.sql");
  WriteFileBytes(path, "old");
  {
    // Destroyed without Commit: the pieces written are thrown away.
    TAtomicFile file(path);
    file.Write("first ");
    EXPECT_EQ(ReadFileBytes(path), "old");
  }
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_EQ(test::FolderEntries(dir.Path()), (std::vector<std::string>{"out.sql"}));
  {
    TAtomicFile file(path);
    file.Write("first ");
    file.Write("second");
    file.Commit();
  }
  EXPECT_EQ(ReadFileBytes(path), "first second");
  EXPECT_EQ(test::FolderEntries(dir.Path()), (std::vector<std::string>{"out.sql"}));

  // With umask 027, new files lose group write and all other bits: 0644 becomes 0640 and 0755
  // becomes 0750. With force set the mode is applied as given, so 0600 and 0666 stay.
  const mode_t oldMask = ::umask(027);
  struct Case {
    const char* name;
    unsigned mode;
    bool force;
    int want;
  } cases[] = {{"new.txt", 0644, false, 0640}, {"new.sh", 0755, false, 0750}, {"private.ini", 0600, true, 0600},
               {"wide.txt", 0666, true, 0666}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AtomicWriteFile(dir.File(c.name), "x", c.mode, c.force);
    EXPECT_EQ(static_cast<int>(std::filesystem::status(dir.File(c.name)).permissions()), c.want);
    // umask returns the mask it replaces, so getting 027 back shows the writer did not change it.
    EXPECT_EQ(::umask(027), 027) << "the umask is left alone";
  }
  ::umask(oldMask);

  // A folder that cannot take a new file: the error names the target.
  const std::string locked = dir.File("locked");
  std::filesystem::create_directory(locked);
  std::filesystem::permissions(locked, std::filesystem::perms(0500));
  // The check runs only where the 0500 folder really refuses writing, which a process that ignores
  // folder modes would not see.
  if (::access(locked.c_str(), W_OK) != 0) {
    try {
      AtomicWriteFile(locked + "/f.txt", "x");
      FAIL() << "written";
    } catch (const EFileWriteError& e) {
      // The message names the target path, and Reason holds the cause.
      EXPECT_NE(e.Message().find(locked + "/f.txt"), std::string::npos) << e.Message();
      EXPECT_FALSE(e.Reason.empty());
    }
  }
  // Write access is restored so that the TempDir can be removed.
  std::filesystem::permissions(locked, std::filesystem::perms(0700));
}

// A file with a password, scrambled or not, is written 0600: when the
// password is added to a new or an existing wider file, and when any key of
// a wider file that already holds one is written.
TEST(IniFileWrite, FilesHoldingAPasswordAreWrittenPrivate) {
  TempDir dir;
  // With umask 022 a new file would otherwise be 0644.
  const mode_t oldMask = ::umask(022);
  auto mode = [](const std::string& p) { return static_cast<int>(std::filesystem::status(p).permissions()); };
  struct Case {
    const char* name;
    const char* before;  // nullptr: no file yet
    int beforeMode;
    const char* section;
    const char* key;
    const char* value;
    int after;
  } cases[] = {
      {"new file without password", nullptr, 0, "Load", "SourceTable", "orders", 0644},
      {"new file with empty password", nullptr, 0, "SourceDB", "Password", "", 0644},
      {"new file with password", nullptr, 0, "SourceDB", "Password", "0AA6FFD20BF3C79B", 0600},
      {"password into a 0666 file", "[Load]\r\nA=1\r\n", 0666, "TargetDB", "Password", "secret", 0600},
      {"SSH password", "[Load]\r\nA=1\r\n", 0644, "SourceDB", "sshpassword", "AB", 0600},
      {"other key of a 0644 file with a password", "[SourceDB]\r\nPassword=AB12\r\n", 0644, "Load", "A", "2",
       0600},
      {"0640 file without password keeps its mode", "[Load]\r\nA=1\r\n", 0640, "Load", "A", "2", 0640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".uld");
    if (c.before) {
      WriteFileBytes(path, c.before);
      std::filesystem::permissions(path, std::filesystem::perms(c.beforeMode));
    }
    TMyIniFile ini(path);
    ini.WriteString(c.section, c.key, c.value);
    EXPECT_EQ(mode(path), c.after);
    // HoldsPassword is true exactly in the cases whose file ended at 0600.
    EXPECT_EQ(ini.HoldsPassword(), c.after == 0600);
  }
  // Removing the password does not widen the file again.
  const std::string path = dir.File("new file with password.uld");
  // Writing an empty password over the stored one leaves the file at 0600.
  TMyIniFile(path).WriteString("SourceDB", "Password", "");
  EXPECT_EQ(mode(path), 0600);
  ::umask(oldMask);
}

TEST(TextCodec, DecodesAndDetects) {
  TTextEncoding e{};
  // Bytes that are not valid UTF-8 are decoded as Windows-1252, and that choice is reported
  // through the out parameter.
  EXPECT_EQ(DecodeText("\x80\x81\x9F\xA0\xFF", &e), "\xE2\x82\xAC\xC2\x81\xC5\xB8\xC2\xA0\xC3\xBF");
  EXPECT_EQ(e, TTextEncoding::Windows1252);
  // Overlong forms and encoded surrogates are invalid, and a four-byte sequence is valid.
  EXPECT_FALSE(IsValidUtf8("\xC0\x80"));      // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // surrogate
  EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80"));
  // A UTF-16 surrogate pair becomes one four-byte UTF-8 character, while a lone surrogate is
  // replaced rather than refused.
  EXPECT_EQ(DecodeText(std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6)), "\xF0\x9F\x98\x80");  // surrogate pair
  EXPECT_EQ(DecodeText(std::string("\xFF\xFE\x00\xD8", 4)), "\xEF\xBF\xBD");              // lone surrogate
}

}  // namespace
}  // namespace qm
