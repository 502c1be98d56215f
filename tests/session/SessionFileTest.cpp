// Session files as a whole: the saved layout, ".bak" copies, other sections
// and unknown keys kept, loading by section and by extension, change checks.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Folders.h"
#include "log/Log.h"
#include "platform/AppTestUtil.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "session/ItemMapOptions.h"
#include "session/Messages.h"
#include "session/SessionSaver.h"
#include "SessionTestUtil.h"

namespace qm {
namespace {

using test::Crlf;
using test::NewSessionOf;

// The example session: table orders of schema main into SALES.ORDERS,
// Replace, all rows, 50 errors allowed.
std::unique_ptr<TConvertSession> ExampleSession() {
  auto s = NewSessionOf(kTableToTable);
  auto& src = dynamic_cast<TTableSourceOptions&>(s->SourceSetOptions->ItemOptions());
  // Selected positions are zero-based while the file's Columns key counts from one: {0, 1, 2} is
  // written as Columns=1|2|3 in kExampleFile.
  src.SelectedPositions = {0, 1, 2};
  src.SelectedNames = {"id", "customer", "created"};
  src.MapColumns = true;
  src.SetSchema("main");
  src.SetItemName("orders");
  auto& dst = dynamic_cast<TTableDestOptions&>(s->DestSetOptions->ItemOptions());
  dst.SetSchema("SALES");
  dst.Table.DestTable = "ORDERS";
  // kLoadReplace is stored as LoadType=1. The other tests show kLoadUpdate as 2 and kLoadAppend as
  // 0.
  dst.Table.LoadType = kLoadReplace;
  // The database types are set before the fields are added. Each DestFields entry in kExampleFile
  // reads name;type;format;, so CREATED becomes CREATED;DATE;yyyy-mm-dd; with the type taken from
  // FieldDBTypes and the format from AddField's second argument.
  dst.FieldDBTypes.SetValue("ID", "NUMBER");
  dst.FieldDBTypes.SetValue("CUSTOMER", "VARCHAR2");
  dst.FieldDBTypes.SetValue("CREATED", "DATE");
  dst.AddField("ID", "", "");
  dst.AddField("CUSTOMER", "", "");
  dst.AddField("CREATED", "yyyy-mm-dd", "");
  return s;
}

// These are the exact bytes a fresh Save of ExampleSession writes: a single [Load] section, keys
// in a fixed order, CRLF line ends, and keys with empty values still written. Several tests below
// compare whole files against it.
const std::string kExampleFile = Crlf({
    "[Load]",
    "ConvertType=TableToTable",
    "SourceType=Table",
    "DestType=Table",
    "SourceStoreType=",
    "Columns=1|2|3",
    "SelectedColumnNames=id|customer|created",
    "MapColumns=1",
    "SourceSchema=main",
    "ShowViews=0",
    "SourceTable=orders",
    "DestSchema=SALES",
    "DestTable=ORDERS",
    "LoadType=1",
    "SaveToSqlFile=",
    "SqlToSqlEncoding=",
    "DestFields=ID;NUMBER;;|CUSTOMER;VARCHAR2;;|CREATED;DATE;yyyy-mm-dd;",
    "LoadRowsType=All",
    "LoadRows=0",
    "SkipRows=0",
    "ErrorsToAllow=50",
    "LogFile=",
});

TEST(SessionFile, NewSaveWritesTheWorkedExampleByteForByte) {
  test::ScopedHome home;
  test::TempDir dir;
  const std::string file = dir.File("orders.uld");
  // The file does not exist before this save, so there is nothing to copy and no ".bak" may
  // appear.
  ExampleSession()->Save(file);
  EXPECT_EQ(test::ReadFileBytes(file), kExampleFile);
  EXPECT_FALSE(test::FileExists(file + ".bak"));
}

TEST(SessionFile, WorkedExampleLoadsBackAndSavesUnchanged) {
  test::ScopedHome home;
  test::TempDir dir;
  const std::string file = dir.File("orders.uld");
  test::WriteFileBytes(file, kExampleFile);

  // The file carries ConvertType, SourceType and DestType, so the session type comes from the file
  // and not from the ".uld" extension.
  auto loaded = test::Factory().OpenSession(file, {});
  EXPECT_EQ(loaded->ConvertTypeOptions->ConvertType, kTableToTable);
  auto& src = dynamic_cast<TTableSourceOptions&>(loaded->SourceSetOptions->ItemOptions());
  EXPECT_EQ(src.SelectedPositions, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(src.Table.SourceTable, "orders");
  auto& dst = dynamic_cast<TTableDestOptions&>(loaded->DestSetOptions->ItemOptions());
  EXPECT_EQ(dst.Table.LoadType, kLoadReplace);
  EXPECT_EQ(dst.FieldNames, (std::vector<std::string>{"ID", "CUSTOMER", "CREATED"}));
  EXPECT_EQ(dst.FieldFormats.Value("CREATED"), "yyyy-mm-dd");
  EXPECT_EQ(loaded->MiscOptions->ErrorsToAllow, 50);

  // IsSame is expected to hold against a freshly built example even though the loaded session has
  // no database types yet (see the comment below).
  EXPECT_TRUE(loaded->IsSame(*ExampleSession()));
  // Right after loading, the options match what the file holds, so the session does not count as
  // changed.
  EXPECT_FALSE(loaded->IsChanged());

  // The database types are not read back; the structure supplies them.
  dst.FieldDBTypes.SetValue("ID", "NUMBER");
  dst.FieldDBTypes.SetValue("CUSTOMER", "VARCHAR2");
  dst.FieldDBTypes.SetValue("CREATED", "DATE");
  // The previous contents equal the new ones, so both the file and its ".bak" copy end up
  // identical to kExampleFile.
  loaded->Save(file);
  EXPECT_EQ(test::ReadFileBytes(file), kExampleFile);
  EXPECT_EQ(test::ReadFileBytes(file + ".bak"), kExampleFile);
}

TEST(SessionFile, SavingOverAFileKeepsBakOfThePreviousContents) {
  test::ScopedHome home;
  test::TempDir dir;
  const std::string file = dir.File("orders.uld");
  auto s = ExampleSession();
  s->Save(file);
  const std::string first = test::ReadFileBytes(file);
  // Only one value differs between the two saves, so ".bak" must equal the first save's bytes
  // exactly.
  s->MiscOptions->ErrorsToAllow = 7;
  s->Save(file);
  EXPECT_EQ(test::ReadFileBytes(file + ".bak"), first);
  EXPECT_NE(test::ReadFileBytes(file).find("ErrorsToAllow=7\r\n"), std::string::npos);
  s->MiscOptions->ErrorsToAllow = 8;
  // After this third save ".bak" holds the second version (ErrorsToAllow=7), not the first one.
  s->Save(file);  // an existing ".bak" is overwritten
  EXPECT_NE(test::ReadFileBytes(file + ".bak").find("ErrorsToAllow=7\r\n"), std::string::npos);
}

// A save that fails part way (here the last value it writes cannot be
// stored) leaves the session file exactly as it was.
TEST(SessionFile, AFailedSaveLeavesTheFileAsItWas) {
  test::ScopedHome home;
  test::TempDir dir;
  const std::string file = dir.File("orders.uld");
  auto s = ExampleSession();
  s->Save(file);
  const std::string before = test::ReadFileBytes(file);
  dynamic_cast<TTableDestOptions&>(s->DestSetOptions->ItemOptions()).Table.DestTable = "OTHER";
  s->MiscOptions->ErrorsToAllow = 7;
  // DestTable and ErrorsToAllow are changed too, so a save that wrote key by key would already
  // have altered those lines before it reached the LogFile value that cannot be stored.
  s->MiscOptions->LogFile = "two\nlines.log";
  EXPECT_THROW(s->Save(file), Exception);
  EXPECT_EQ(test::ReadFileBytes(file), before);
  // The first save had no earlier file to copy, so this ".bak" comes from the failed attempt. Only
  // the file and its ".bak" may be in the folder; no other stray file may remain.
  EXPECT_EQ(test::FolderEntries(dir.Path()), (std::vector<std::string>{"orders.uld", "orders.uld.bak"}));
}

// What the session cannot do around a save is an error line that says
// what and why, in the user's words: a ".bak" copy that cannot be made (the
// save goes on), a saved file that can no longer be read to compare.
TEST(SessionFile, SideFailuresAreErrorLinesWithTheirReason) {
  test::ScopedHome home;
  test::TempDir dir;
  TMemoryLogAppender log(llDebug, 0);
  // The appender is registered globally, so it must be removed before the stack object is
  // destroyed.
  GlobalLogger().AddAppender(&log);
  struct Remove {
    TMemoryLogAppender* log;
    // Removal happens in a destructor so that it still runs when an ASSERT below returns from the
    // test early.
    ~Remove() { GlobalLogger().RemoveAppender(log); }
  } remove{&log};
  // A session file that holds a password is saved under stricter file permissions (see the privacy
  // test), so the failing ".bak" copy is exercised both with and without one.
  for (bool password : {false, true}) {
    SCOPED_TRACE(password ? "with a password" : "without a password");
    log.Lines.clear();
    const std::string file = dir.File(password ? "p.uld" : "o.uld");
    auto s = ExampleSession();
    s->Save(file);
    if (password) TMyIniFile(file).WriteString("SourceDB", "Password", "0A1B");
    // A directory now sits at the ".bak" path, so copying the old file there fails. The save must
    // still write the session and log exactly one line that names that path.
    std::filesystem::create_directory(file + ".bak");  // no copy can take this name
    s->MiscOptions->ErrorsToAllow = 9;
    s->Save(file);
    EXPECT_NE(test::ReadFileBytes(file).find("ErrorsToAllow=9\r\n"), std::string::npos) << "the save went on";
    ASSERT_EQ(log.Lines.size(), 1u) << log.GetText();
    EXPECT_NE(log.Lines[0].find(file + ".bak"), std::string::npos) << log.Lines[0];
  }
  log.Lines.clear();
  const std::string file = dir.File("gone.uld");
  auto s = ExampleSession();
  s->Save(file);
  // A negative ErrorsToAllow makes the saved file unloadable, so IsChanged cannot compare against
  // it. It reports a change and logs one line that names the file and not the internal class name.
  TMyIniFile(file).WriteString("Load", "ErrorsToAllow", "-5");  // no longer readable as a session
  EXPECT_TRUE(s->IsChanged());
  ASSERT_EQ(log.Lines.size(), 1u) << log.GetText();
  EXPECT_NE(log.Lines[0].find(file), std::string::npos) << log.Lines[0];
  EXPECT_EQ(log.Lines[0].find("TConvertSession"), std::string::npos) << log.Lines[0];
}

// Saving over a session that holds a logon password keeps the file and its
// ".bak" copy private, even when the old file was readable by others.
TEST(SessionFile, SavedSessionWithAPasswordAndItsBakArePrivate) {
  test::ScopedHome home;
  test::TempDir dir;
  const std::string file = dir.File("orders.uld");
  ExampleSession()->Save(file);
  {
    TMyIniFile ini(file);
    ini.WriteString("TargetDB", "PasswordEncrypted", "1");
    ini.WriteString("TargetDB", "Password", "0011223344556677");
  }
  // The old file and the old ".bak" start out readable by others (0644). After the save both must
  // be 0600, because the session file holds a TargetDB password.
  std::filesystem::permissions(file, std::filesystem::perms(0644));
  test::WriteFileBytes(file + ".bak", "an older copy");
  std::filesystem::permissions(file + ".bak", std::filesystem::perms(0644));
  const std::string before = test::ReadFileBytes(file);
  // The session is loaded from the file that contains the password. After one option is changed
  // and saved, the [TargetDB] section and its password must still be in the new file.
  auto s = test::Factory().OpenSession(file, {});
  s->MiscOptions->LogFile = "/tmp/run.log";
  s->Save(file);
  auto mode = [](const std::string& p) { return static_cast<int>(std::filesystem::status(p).permissions()); };
  EXPECT_EQ(mode(file), 0600);
  EXPECT_EQ(mode(file + ".bak"), 0600);
  // ".bak" is replaced by a copy of the file as it was just before the save, not by the older text
  // written above.
  EXPECT_EQ(test::ReadFileBytes(file + ".bak"), before);
  EXPECT_EQ(TMyIniFile(file).ReadString("TargetDB", "Password", ""), "0011223344556677");
}

TEST(SessionFile, SaveKeepsLogonSectionsUnknownKeysAndComments) {
  test::ScopedHome home;
  test::TempDir dir;
  const std::string file = dir.File("orders.uld");
  // The hand-written file has a comment line, blank lines, [SourceDB], [TargetDB] and [Extra]
  // sections, an unknown FutureOption key and an UpdateKey key. Saving must keep all of them where
  // they stand.
  const std::string original = Crlf({
      "; written by hand",
      "[SourceDB]",
      "DBType=Sqlite",
      "Database=/data/shop.db",
      "",
      "[Load]",
      "ConvertType=TableToTable",
      "SourceType=Table",
      "DestType=Table",
      "SourceStoreType=",
      "FutureOption=keep me",
      "Columns=1|2|3",
      "SelectedColumnNames=id|customer|created",
      "MapColumns=1",
      "SourceSchema=main",
      "ShowViews=0",
      "SourceTable=orders",
      "DestSchema=SALES",
      "DestTable=ORDERS",
      "LoadType=2",
      "UpdateKey=ID",
      "SaveToSqlFile=",
      "SqlToSqlEncoding=",
      "DestFields=ID;NUMBER;;|CUSTOMER;VARCHAR2;;|CREATED;DATE;yyyy-mm-dd;",
      "LoadRowsType=All",
      "LoadRows=0",
      "SkipRows=0",
      "ErrorsToAllow=50",
      "LogFile=",
      "",
      "[TargetDB]",
      "DBType=Oracle",
      "UserName=sales",
      "",
      "[Extra]",
      "a=1",
  });
  test::WriteFileBytes(file, original);
  auto s = test::Factory().OpenSession(file, {});
  auto& dst = dynamic_cast<TTableDestOptions&>(s->DestSetOptions->ItemOptions());
  // LoadType=2 is read as kLoadUpdate, and that mode is what makes UpdateKey meaningful.
  EXPECT_EQ(dst.Table.LoadType, kLoadUpdate);
  EXPECT_EQ(dst.Table.UpdateKey, "ID");
  // Database types are not loaded, so they are supplied here. Without them DestFields would be
  // rewritten without its types and the byte-for-byte check would fail.
  dst.FieldDBTypes.SetValue("ID", "NUMBER");
  dst.FieldDBTypes.SetValue("CUSTOMER", "VARCHAR2");
  dst.FieldDBTypes.SetValue("CREATED", "DATE");

  // Unchanged options rewrite the file byte for byte.
  s->Save(file);
  EXPECT_EQ(test::ReadFileBytes(file), original);

  // A changed key is replaced in place; everything else stays, and a key the
  // options no longer write (UpdateKey under Append) is kept.
  dst.Table.LoadType = kLoadAppend;
  s->MiscOptions->LogFile = "/tmp/run.log";
  s->Save(file);
  std::string expected = original;
  // "LoadType=2" is 10 characters and "LogFile=" is 8, so each replace swaps exactly the old key
  // text for the new value. UpdateKey=ID stays in the expected text.
  expected.replace(expected.find("LoadType=2"), 10, "LoadType=0");
  expected.replace(expected.find("LogFile="), 8, "LogFile=/tmp/run.log");
  EXPECT_EQ(test::ReadFileBytes(file), expected);
}

TEST(SessionFile, MultiLineQueryIsStoredOnOneLineAndReadBackWithCrLf) {
  test::ScopedHome home;
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string sql;
  } cases[] = {
      {"crlf", "select *\r\nfrom orders\r\nwhere id > 1"},
      {"lf", "select *\nfrom orders\nwhere id > 1"},
      {"cr", "select *\rfrom orders\rwhere id > 1"},
  };
  // All three line-end styles must be written with the same {<br>} marker and read back with CRLF,
  // so line ends are normalised on save.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.File(std::string(c.name) + ".ulq");
    auto s = NewSessionOf(kQueryToTable);
    dynamic_cast<TQuerySourceOptions&>(s->SourceSetOptions->ItemOptions()).Query.Sql = c.sql;
    s->Save(file);
    // The ".ulq" extension is used for a query session. The whole query must sit on a single line
    // of the file.
    EXPECT_NE(test::ReadFileBytes(file).find("Sql=select *{<br>}from orders{<br>}where id > 1\r\n"), std::string::npos);
    auto back = test::Factory().OpenSession(file, {});
    EXPECT_EQ(dynamic_cast<TQuerySourceOptions&>(back->SourceSetOptions->ItemOptions()).Query.Sql,
              "select *\r\nfrom orders\r\nwhere id > 1");
  }
}

TEST(SessionFile, LongValuesAreReadWhole) {
  test::ScopedHome home;
  test::TempDir dir;
  const std::string file = dir.File("long.ulq");
  std::string sql = "select ";
  for (int i = 0; i < 3000; ++i) sql += "column_number_" + std::to_string(i) + ", ";
  sql += "1 from t";
  // Guards the test itself: 3000 names of about 19 to 20 bytes each push the value well past 50000
  // bytes, so a reader that cut long values short would be caught.
  ASSERT_GT(sql.size(), 50000u);
  auto s = NewSessionOf(kQueryToTable);
  dynamic_cast<TQuerySourceOptions&>(s->SourceSetOptions->ItemOptions()).Query.Sql = sql;
  s->Save(file);
  auto back = test::Factory().OpenSession(file, {});
  EXPECT_EQ(dynamic_cast<TQuerySourceOptions&>(back->SourceSetOptions->ItemOptions()).Query.Sql, sql);
}

TEST(SessionFile, SectionDetection) {
  test::TempDir dir;
  struct Case {
    std::string text;
    std::string section;
  } cases[] = {
      {"[LOAD]\r\nConvertType=TableToTable\r\n", "Load"},
      {"[Unload]\r\nx=1\r\n", "Unload"},
      {"[Import]\r\n", "Import"},
      {"[export]\r\n", "Export"},
      {"[Convert]\r\n", "Convert"},
      {"[Convert]\r\n[Load]\r\n", "Load"},  // "[load]" is tested first
      {"[Other]\r\nx=1\r\n", ""},
  };
  // Each case overwrites the same file. Section names match whatever their case, and the result
  // uses fixed spelling, as "[export]" gives "Export".
  for (const auto& c : cases) {
    const std::string file = dir.File("s.uld");
    test::WriteFileBytes(file, c.text);
    EXPECT_EQ(DetectSection(file), c.section) << c.text;
  }
  // A missing file gives the same empty result as a file with no known section.
  EXPECT_EQ(DetectSection(dir.File("missing.uld")), "");
}

// UTF-8 text as UTF-16 with a byte-order mark.
std::string Utf16(const std::string& utf8, bool bigEndian) {
  // Decodes UTF-8 by its lead byte: below 0x80 is one byte, below 0xE0 two, below 0xF0 three,
  // otherwise four. The mask keeps the lead byte's payload bits, and each following byte adds six
  // more. Input is assumed to be well-formed UTF-8.
  std::u32string cps;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    cps.push_back(cp);
    i += static_cast<size_t>(n);
  }
  std::string out;
  auto unit = [&](uint16_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  // The byte-order mark goes first, in the chosen byte order: FE FF for big-endian and FF FE for
  // little-endian, so a reader can tell which order follows.
  unit(0xFEFF);
  for (char32_t cp : cps) {
    if (cp < 0x10000) {
      unit(static_cast<uint16_t>(cp));
    } else {
      // Code points above 0xFFFF become a surrogate pair. For 0x10400, subtracting 0x10000 leaves
      // 0x400, which gives a high unit of 0xD800 + 1 = 0xD801 and a low unit of 0xDC00 + 0 =
      // 0xDC00.
      cp -= 0x10000;
      unit(static_cast<uint16_t>(0xD800 + (cp >> 10)));
      unit(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
    }
  }
  return out;
}

TEST(SessionFile, Utf16FilesAreDetectedAndLoaded) {
  test::ScopedHome home;
  test::TempDir dir;
  // Includes a logon section before the session section, an upper-case [LOAD] header, multi-byte
  // text in names and in the query, and a {<br>} marker. This covers the decoding and the section
  // search inside UTF-16 text.
  const std::string query = Crlf({
      "[SourceDB]",
      "Server=x",
      "[LOAD]",
      "ConvertType=QueryToTable",
      "SourceType=Query",
      "DestType=Table",
      "Columns=1|2",
      "SelectedColumnNames=n\xC2\xBA|caf\xC3\xA9",
      "Sql=select n\xC2\xBA, caf\xC3\xA9{<br>}from \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
      "DestTable=ORDERS",
      "LoadType=0",
      "DestFields=N;NUMBER;;|CAFE;VARCHAR2;;",
  });
  // Columns=1|2 must become positions {0, 1}, and the two TableMaps entries must become two item
  // maps.
  const std::string many = Crlf({
      "[Load]",
      "ConvertType=TableSetToTableSet",
      "SourceType=TableSet",
      "DestType=TableSet",
      "SelectedItems=a,b",
      "Columns=1|2",
      "MapColumns=1",
      "DestSchema=",
      "LoadType=Append",
      "TableMaps=-1;a;A|-1;b;B",
  });
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "UTF-16 BE" : "UTF-16 LE");
    // The extension names no conversion type: the type comes from the file.
    const std::string file = dir.File(bigEndian ? "be.txt" : "le.txt");
    test::WriteFileBytes(file, Utf16(query, bigEndian));
    EXPECT_EQ(DetectSection(file), "Load");
    auto type = TConvertTypeOptions::FromSessionFile(file);
    ASSERT_TRUE(type);
    EXPECT_EQ(type->ConvertType, kQueryToTable);

    auto s = test::Factory().OpenSession(file, {});
    EXPECT_EQ(s->ConvertTypeOptions->ConvertType, kQueryToTable);
    auto& src = dynamic_cast<TQuerySourceOptions&>(s->SourceSetOptions->ItemOptions());
    EXPECT_EQ(src.Query.Sql, "select n\xC2\xBA, caf\xC3\xA9\r\nfrom \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(src.SelectedNames, (std::vector<std::string>{"n\xC2\xBA", "caf\xC3\xA9"}));
    auto& dst = dynamic_cast<TTableDestOptions&>(s->DestSetOptions->ItemOptions());
    EXPECT_EQ(dst.FieldNames, (std::vector<std::string>{"N", "CAFE"}));
    // A file loaded from UTF-16 must not count as changed, so the change check has to read the
    // file the same way loading does.
    EXPECT_FALSE(s->IsChanged());

    // Saving rewrites the session's keys and keeps the logon section.
    s->Save(file);
    const std::string saved = test::ReadFileBytes(file);
    // The saved text is searched as UTF-8 bytes, so this save writes UTF-8 even though the loaded
    // file was UTF-16.
    EXPECT_NE(saved.find("[SourceDB]\r\nServer=x\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Sql=select n\xC2\xBA, caf\xC3\xA9{<br>}from"), std::string::npos) << saved;
    EXPECT_FALSE(s->IsChanged());

    // The many-to-many rule that looks for "MapColumns=" in the file's text.
    const std::string ula = dir.File(bigEndian ? "be.ula" : "le.ula");
    test::WriteFileBytes(ula, Utf16(many, bigEndian));
    auto m = test::Factory().OpenSession(ula, {});
    EXPECT_EQ(m->ConvertTypeOptions->ConvertType, kTableSetToTableSet);
    EXPECT_EQ(m->SourceSetOptions->ItemOptions().SelectedPositions, (std::vector<int>{0, 1}));
    EXPECT_EQ(m->ItemMapOptions->ItemCount(), 2);
  }
}

TEST(SessionFile, FromSessionFileNeedsSectionAndBothTypes) {
  test::TempDir dir;
  const std::string file = dir.File("s.uld");
  // The [LOAD] header matches in any case. A TableSetToTable type is many-to-one.
  test::WriteFileBytes(file, "[LOAD]\r\nConvertType=TableSetToTable\r\nSourceType=TableSet\r\nDestType=Table\r\n");
  auto t = TConvertTypeOptions::FromSessionFile(file);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->IsNTo1());
  // An empty SourceType alone is enough to give no result, even with ConvertType and DestType
  // present.
  test::WriteFileBytes(file, "[Load]\r\nConvertType=TableToTable\r\nSourceType=\r\nDestType=Table\r\n");
  EXPECT_FALSE(TConvertTypeOptions::FromSessionFile(file));
  // Both types are present, but outside a session section they are not read.
  test::WriteFileBytes(file, "[Settings]\r\nSourceType=Table\r\nDestType=Table\r\n");
  EXPECT_FALSE(TConvertTypeOptions::FromSessionFile(file));
}

TEST(SessionFile, OpenSessionFallsBackToTheExtension) {
  test::ScopedHome home;
  test::TempDir dir;
  const std::string file = dir.File("old.uld");
  // With SourceType empty the file names no type, so ".uld" decides: a table-to-table session with
  // a single-item source whose table comes from the file.
  test::WriteFileBytes(file, "[Load]\r\nSourceType=\r\nSourceTable=orders\r\nDestTable=ORDERS\r\n");
  auto s = test::Factory().OpenSession(file, {});
  EXPECT_EQ(s->ConvertTypeOptions->ConvertType, kTableToTable);
  EXPECT_NE(dynamic_cast<T1ItemSourceSetOptions*>(s->SourceSetOptions), nullptr);
  EXPECT_EQ(dynamic_cast<TTableSourceOptions&>(s->SourceSetOptions->ItemOptions()).Table.SourceTable, "orders");

  // An unregistered extension gives no convert type, which is refused;
  // so is a convert type the program does not know.
  const std::string accepted = "QueryToTable, TableSetToTable, TableSetToTableSet, TableToTable";
  const std::string other = dir.File("old.txt");
  test::WriteFileBytes(other, "[Settings]\r\nx=1\r\n");
  const std::string unknown = dir.File("new.uld");
  test::WriteFileBytes(unknown, "[Load]\r\nConvertType=TableToSheet\r\nSourceType=Table\r\nDestType=Sheet\r\n");
  // The ".txt" file has no session section and its extension is unregistered, so the reported
  // value is empty. The ".uld" file names TableToSheet, which is reported as written.
  for (const auto& [path, value] : {std::pair{other, ""}, std::pair{unknown, "TableToSheet"}}) {
    try {
      test::Factory().OpenSession(path, {});
      ADD_FAILURE() << "expected an error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), msg::InvalidSessionValue(path, "ConvertType", value, accepted));
    }
  }
}

// "TableMaps" separates its parts with ";" and "|": a table name holding
// one cannot be stored, and an entry with more parts cannot be read back.
TEST(SessionFile, TableMapsRefuseNamesHoldingTheirSeparators) {
  test::ScopedHome home;
  test::TempDir dir;
  const std::string file = dir.File("maps.ula");
  // Each TableMaps entry has three parts joined by ";" (-1, source name, destination name), and
  // entries are joined by "|".
  test::WriteFileBytes(file, Crlf({"[Load]", "ConvertType=TableSetToTableSet", "SourceType=TableSet",
                                   "DestType=TableSet", "SelectedItems=a", "DestSchema=", "LoadType=Append",
                                   "TableMaps=-1;a;A"}));
  auto s = test::Factory().OpenSession(file, {});
  const std::string before = test::ReadFileBytes(file);
  auto& map = dynamic_cast<TNToNItemMapOptions&>(*s->ItemMapOptions);
  for (const char* name : {"odd;name", "odd|name"}) {
    SCOPED_TRACE(name);
    // A source name that holds a separator is refused with a message that names it. The
    // destination case below is checked only for throwing.
    map.Items = {{true, "a", "A"}, {true, name, "B"}};
    try {
      s->Save(file);
      FAIL() << "saved";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), msg::TableMapsNameRefused(name));
    }
    map.Items = {{true, "a", name}};
    EXPECT_THROW(s->Save(file), Exception);
  }
  // Both refusals happened before anything was written, so the file bytes stay exactly as loaded.
  EXPECT_EQ(test::ReadFileBytes(file), before) << "nothing was written";
  test::WriteFileBytes(file, Crlf({"[Load]", "ConvertType=TableSetToTableSet", "SourceType=TableSet",
                                   "DestType=TableSet", "SelectedItems=a", "DestSchema=", "LoadType=Append",
                                   "TableMaps=-1;a;A|-1;odd;name;ODD"}));
  try {
    test::Factory().OpenSession(file, {});
    FAIL() << "loaded";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), msg::TableMapsEntryRefused("-1;odd;name;ODD"));
  }
}

TEST(SessionFile, ChangeChecks) {
  test::ScopedHome home;
  test::TempDir dir;
  const std::string file = dir.File("orders.uld");
  auto s = ExampleSession();
  // A session that has never been saved has no file to compare against, so it counts as changed.
  EXPECT_TRUE(s->IsChanged());  // no file yet
  EXPECT_FALSE(s->IsEmpty());
  s->Save(file);
  EXPECT_FALSE(s->IsChanged());
  auto& src = dynamic_cast<TTableSourceOptions&>(s->SourceSetOptions->ItemOptions());
  src.SelectedPositions = {0, 2};
  src.SelectedNames = {"id", "created"};
  EXPECT_TRUE(s->IsChanged());

  bool asked = false;
  TSessionSaver saver(*s);
  // AskSave puts the prompt text, a CRLF and the file path into the question, and returns true
  // when the answer is yes.
  EXPECT_TRUE(saver.AskSave([&](const std::string& q) {
    asked = true;
    EXPECT_EQ(q, std::string(msg::kSaveChangedSession) + "\r\n" + file);
    return true;
  }));
  EXPECT_TRUE(asked);

  // A file that can no longer be read counts as changed: the edits are not lost.
  test::WriteFileBytes(file, "[Load]\r\nColumns=1|x\r\n");
  // The selection is set back to what the file first held, but the file now fails to load
  // (Columns=1|x), so the session must still report a change.
  src.SelectedPositions = {0, 1, 2};
  EXPECT_TRUE(s->IsChanged());
}

TEST(SessionFile, EmptySessionsAreNotOfferedForSaving) {
  test::ScopedHome home;
  auto s = NewSessionOf(kTableToTable);
  EXPECT_TRUE(s->IsEmpty());
  bool asked = false;
  // An empty session returns false without calling the question callback at all.
  EXPECT_FALSE(TSessionSaver(*s).AskSave([&](const std::string&) { return asked = true; }));
  EXPECT_FALSE(asked);
  // Empty database and table names still produce the full two-line description with blank values.
  EXPECT_EQ(s->GetDescription(), "From : DB: , Table: \r\nTo : DB: , Table: ");
}

TEST(SessionFile, RecentListsKeepTheNewestFirstPerType) {
  test::ScopedHome home;
  test::TempDir dir;
  auto s = ExampleSession();
  // Twelve files are saved one after another, then s5 is saved again. The list keeps ten entries
  // with the latest save first, so s5 moves to the front ahead of s11.
  for (int i = 0; i < 12; ++i) s->Save(dir.File("s" + std::to_string(i) + ".uld"));
  s->Save(dir.File("s5.uld"));
  auto items = TRecentFileList(std::string(kAppRegKey) + "\\TableSessions").Items();
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items[0], dir.File("s5.uld"));
  EXPECT_EQ(items[1], dir.File("s11.uld"));
  // Each session type has its own list, so table saves leave the query-session list empty.
  EXPECT_TRUE(TRecentFileList(std::string(kAppRegKey) + "\\QuerySessions").Items().empty());
}

class Controllers : public TConvertSessionFormMapper {
 public:
  void LoadAll() override { ++loads; }
  void SaveAll() override { ++saves; }
  bool ValidateAll() override { return valid; }
  int loads = 0, saves = 0;
  bool valid = true;
};

TEST(SaveOnLeave, ChangedSessionsAreOfferedAndFailuresKeepTheWizardOpen) {
  test::ScopedHome home;
  test::TempDir dir;
  const std::string file = dir.File("orders.uld");
  auto s = ExampleSession();
  s->Save(file);
  Controllers controllers;
  TConvertSessionSaveLoadAgent agent(*s, controllers);
  int asked = 0;
  auto no = [&](const std::string&) { return ++asked, false; };
  auto yes = [&](const std::string&) { return ++asked, true; };
  auto chooseSame = [&](TConvertSession&, bool*) { return file; };

  // SaveAll ran once even though nothing was asked, so the form values are pushed into the session
  // before the change check.
  EXPECT_TRUE(agent.SaveIfChanged(no, chooseSame, {}));  // unchanged: closes without asking
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(controllers.saves, 1);

  // A file that no longer loads counts as changed: the user is asked.
  test::WriteFileBytes(file, "[Load]\r\nColumns=x\r\n");
  EXPECT_TRUE(agent.SaveIfChanged(no, chooseSame, {}));
  EXPECT_EQ(asked, 1);
  // Answering No still lets the wizard close (true) and leaves the damaged file untouched.
  EXPECT_EQ(test::ReadFileBytes(file), "[Load]\r\nColumns=x\r\n");  // No: nothing saved

  controllers.valid = false;
  // When validation fails, SaveIfChanged returns false even though the user said yes, so the
  // wizard stays open.
  EXPECT_FALSE(agent.SaveIfChanged(yes, chooseSame, {}));
  controllers.valid = true;
  EXPECT_TRUE(agent.SaveIfChanged(yes, chooseSame, {}));
  EXPECT_FALSE(s->IsChanged());  // saved over the damaged file, keys replaced in place

  std::string shown;
  s->MiscOptions->ErrorsToAllow = 1;
  auto chooseBad = [&](TConvertSession&, bool*) { return dir.File("missing/folder/x.uld"); };
  // The chosen path is in a folder that does not exist, so the save fails. SaveIfChanged returns
  // false and passes the error to the display callback.
  EXPECT_FALSE(agent.SaveIfChanged(yes, chooseBad, [&](const std::string& m) { shown = m; }));
  EXPECT_EQ(shown.rfind("Can not save session\r\n", 0), 0u) << shown;

  agent.LoadSession(file);
  EXPECT_EQ(controllers.loads, 1);
  // The failed save left the file at its value from the successful save above, so reloading brings
  // ErrorsToAllow back from 1 to 50.
  EXPECT_EQ(s->MiscOptions->ErrorsToAllow, 50);
}

TEST(SaveOnLeave, BatchButtonOpensTheBatchFileCreatorAfterSaving) {
  test::ScopedHome home;
  test::TempDir dir;
  auto s = ExampleSession();
  TSessionManager manager;
  std::vector<std::string> opened;
  manager.OpenBatchFileCreator = [&](const std::string& f) { opened.push_back(f); };
  const std::string file = dir.File("b.uld");
  // The chooser sets the batch flag through its pointer. Only a successful save with the flag set
  // opens the batch file creator, once, with the saved path.
  EXPECT_TRUE(manager.SaveAs(*s, [&](TConvertSession&, bool* batch) { return *batch = true, file; }));
  EXPECT_TRUE(manager.SaveAs(*s, [&](TConvertSession&, bool* batch) { return *batch = false, file; }));
  // An empty file name makes SaveAs return false and opens nothing, even though the flag is set.
  EXPECT_FALSE(manager.SaveAs(*s, [&](TConvertSession&, bool* batch) { return *batch = true, std::string(); }));
  EXPECT_EQ(opened, (std::vector<std::string>{file}));
}

TEST(SaveDialog, NameChecks) {
  test::ScopedHome home;
  test::TempDir dir;

  // A name made only of spaces counts as empty and gets the choose-a-file message.
  std::string name = "  ";
  EXPECT_EQ(CheckSessionFileName(name, "uld"), msg::kChooseSessionFile);

  name = "my session";
  // A bare name is put under the product documents folder, with spaces replaced by underscores and
  // the default extension added, and the file is created.
  EXPECT_EQ(CheckSessionFileName(name, "uld"), "");
  EXPECT_EQ(name, GetProductDocumentsFolder() + "/my_session.uld");
  EXPECT_TRUE(test::FileExists(name));

  name = dir.File("kept.ulq");
  test::WriteFileBytes(name, "[Load]\r\n");
  // An existing file keeps its name and its ".ulq" extension and is not overwritten.
  EXPECT_EQ(CheckSessionFileName(name, "uld"), "");
  EXPECT_EQ(test::ReadFileBytes(name), "[Load]\r\n");

  name = dir.File("no/such/folder/x");
  // The extension is added even when the folder cannot be created. The error message starts with
  // the full path and ends with a fixed request to choose another file.
  std::string error = CheckSessionFileName(name, "uls");
  EXPECT_EQ(name, dir.File("no/such/folder/x.uls"));
  EXPECT_EQ(error.rfind("Can not create Session file \"" + name + "\": ", 0), 0u) << error;
  EXPECT_TRUE(error.ends_with(", please select another file."));
}

}  // namespace
}  // namespace qm
