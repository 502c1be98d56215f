/*
 * Tests for TRegistryStore, which keeps backslash-separated key paths and named values in an
 * INI-form file under the user's config folder. They also cover the helpers on top of it:
 * ReadUserRegString, TextToBool and TRecentFileList. Each test runs under ScopedHome, so the store
 * starts in a fresh home, and often reads back through a second store object to prove what reached
 * disk. Checks cover the file location and modes, round-trips of names and values, subkeys,
 * refusal to save over a damaged file, escaping of bytes that are not UTF-8, and failed writes
 * that leave the file as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/AppTestUtil.h"
#include "platform/Messages.h"
#include "platform/RegistryStore.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::ReadFileBytes;
using test::ScopedHome;
using test::WriteFileBytes;

// Returns only the permission bits; when stat fails, st stays zeroed and the result is 0.
int ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return static_cast<int>(st.st_mode & 0777);
}

// Collects what reaches the global logger while it lives.
class LogCapture {
 public:
  // The appender takes messages from debug level up and is detached in the destructor, so the
  // capture must not outlive the scope it watches.
  LogCapture() : appender_(llDebug, 0) { GlobalLogger().AddAppender(&appender_); }
  ~LogCapture() { GlobalLogger().RemoveAppender(&appender_); }
  std::string Text() const { return appender_.GetText(); }
  // Counts matching lines, not occurrences, so a line that names the part twice counts once.
  int Count(const std::string& part) const {
    int n = 0;
    for (const auto& l : appender_.Lines)
      if (l.find(part) != std::string::npos) ++n;
    return n;
  }

 private:
  TMemoryLogAppender appender_;
};

TEST(RegistryStore, UserStoreLivesUnderXdgConfigHomeWithPrivateModes) {
  ScopedHome home;
  // XDG_CONFIG_HOME is used when it is set, and ~/.config when it is not.
  EXPECT_EQ(TRegistryStore::DefaultFileName(), home.ConfigHome() + "/Brelvane/registry.ini");
  {
    test::ScopedEnv noXdg("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(TRegistryStore::DefaultFileName(), home.Home() + "/.config/Brelvane/registry.ini");
  }
  TRegistryStore store = TRegistryStore::User();
  store.WriteString(kAppRegKey, "NotShowLaunch", "-1");
  EXPECT_EQ(ModeOf(store.FileName()), 0600);
  // The first write creates the folder 0700 and the file 0600.
  EXPECT_EQ(ModeOf(home.ConfigHome() + "/Brelvane"), 0700);
  // Each value is stored with a type prefix, 's:' for text.
  EXPECT_EQ(ReadFileBytes(store.FileName()), "[Software\\Brelvane\\Quernmill]\r\nNotShowLaunch=s:-1\r\n");
}

TEST(RegistryStore, ValuesRoundTripWhateverTheyHold) {
  ScopedHome home;
  TRegistryStore store = TRegistryStore::User();
  const std::string key = "Software\\Brelvane\\SqliteList\\C://data//a.db";
  // Blanks, line breaks, '%', '=', ';' and '[' in names and values would be misread in INI form,
  // so the store has to encode them to get them back.
  const std::pair<std::string, std::string> values[] = {
      {"Database", "C:\\data\\a.db"},
      {"Password", "  two blanks before and after  "},
      {"Multi", "line1\r\nline2\nline3"},
      {"Percent", "100% = 50%+50%"},
      {"Name=With;Equals", "x"},
      {";Leading", "[y]"},
      {"Empty", ""},
      {"Unicode",
       "Gr\xC3\xBC\xC3\x9F"
       "e"},
  };
  for (const auto& [n, v] : values) store.WriteString(key, n, v);
  store.WriteInteger(key, "Port", 1521);
  store.WriteInteger(key, "Negative", -42);

  TRegistryStore reread(store.FileName());
  for (const auto& [n, v] : values) EXPECT_EQ(reread.ReadString(key, n), v) << n;
  EXPECT_EQ(reread.ReadInteger(key, "Port"), 1521);
  // An integer also reads back as its decimal text, and text that is not a number gives no
  // integer.
  EXPECT_EQ(reread.ReadString(key, "Port"), "1521");
  EXPECT_EQ(reread.ReadInteger(key, "Negative"), -42);
  EXPECT_EQ(reread.ReadInteger(key, "Database"), std::nullopt);
  EXPECT_EQ(reread.ReadString(key, "Missing"), std::nullopt);
  EXPECT_EQ(reread.ReadString("software\\BRELVANE\\sqlitelist\\C://data//a.db", "database"), "C:\\data\\a.db")
      << "key paths and value names compare without case";
  EXPECT_EQ(reread.ReadString("Software\\Brelvane\\SqliteList\\c://DATA//a.db", "Database"), std::nullopt)
      << "the part that holds a file path compares with case";
  // Two more names for Port and Negative; names keep their write order, so index 4 is the fifth
  // one written.
  EXPECT_EQ(reread.ValueNames(key).size(), std::size(values) + 2);
  EXPECT_EQ(reread.ValueNames(key)[4], "Name=With;Equals");
}

TEST(RegistryStore, KeysAndSubkeys) {
  ScopedHome home;
  TRegistryStore store = TRegistryStore::User();
  store.WriteString("Software\\Brelvane\\OracleList\\scott@orcl", "Username", "scott");
  store.WriteString("Software\\Brelvane\\OracleList\\LastTime", "x", "1");
  // CreateKey makes an empty key that still exists and is listed.
  store.CreateKey("Software\\Brelvane\\OracleList\\sys@orcl");
  store.WriteString("Software\\Brelvane\\OracleList\\scott@orcl\\Deeper", "v", "1");
  // A parent path counts as a key although it holds no values itself, but a shortened name such as
  // Oracle does not.
  EXPECT_TRUE(store.KeyExists("Software\\Brelvane"));
  EXPECT_TRUE(store.KeyExists("Software\\Brelvane\\OracleList\\sys@orcl"));
  EXPECT_FALSE(store.KeyExists("Software\\Brelvane\\Oracle"));
  // Only direct children are listed, in creation order; Deeper is not among them.
  EXPECT_EQ(store.SubKeys("Software\\Brelvane\\OracleList"),
            (std::vector<std::string>{"scott@orcl", "LastTime", "sys@orcl"}));
  store.DeleteKey("Software\\Brelvane\\OracleList\\scott@orcl");
  // DeleteKey removes the whole subtree below the key.
  EXPECT_FALSE(store.KeyExists("Software\\Brelvane\\OracleList\\scott@orcl\\Deeper"));
  EXPECT_EQ(store.SubKeys("Software\\Brelvane\\OracleList"),
            (std::vector<std::string>{"LastTime", "sys@orcl"}));
  store.DeleteValue("Software\\Brelvane\\OracleList\\LastTime", "x");
  EXPECT_EQ(store.ReadString("Software\\Brelvane\\OracleList\\LastTime", "x"), std::nullopt);
}

TEST(RegistryStore, DamagedFileGivesDefaultsAndIsNeverSavedOver) {
  ScopedHome home;
  TRegistryStore store = TRegistryStore::User();
  std::filesystem::create_directories(home.ConfigHome() + "/Brelvane");
  // The NUL and control bytes after the last line make the file count as damaged.
  static const char kDamaged[] = "[Software\\Brelvane\\Quernmill]\r\nNotShowLaunch=s:-1\r\n\0\0\x01garbage";
  const std::string damaged(kDamaged, sizeof kDamaged - 1);
  WriteFileBytes(store.FileName(), damaged);
  LogCapture log;
  // Reads over a damaged file give nothing and log the damage once.
  EXPECT_EQ(store.ReadString(kAppRegKey, "NotShowLaunch"), std::nullopt);
  EXPECT_FALSE(store.KeyExists(kAppRegKey));
  EXPECT_EQ(log.Count("is damaged"), 1) << log.Text();

  // A write is refused and says so; the damaged file stays as it was and a
  // copy is kept beside it.
  try {
    store.WriteString(kAppRegKey, "NotNotifyUpdate", "False");
    ADD_FAILURE() << "the write over a damaged store went through";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), msg::RegistryNotSaved(store.FileName(), "binary content"));
  }
  EXPECT_EQ(ReadFileBytes(store.FileName()), damaged);
  EXPECT_EQ(ReadFileBytes(store.FileName() + ".damaged"), damaged);
  // ReadUserRegString reports the refused write as an error and goes on.
  EXPECT_EQ(ReadUserRegString(kAppRegKey, "NotNotifyUpdate"), "");
  EXPECT_GE(log.Count("the change was not saved"), 1) << log.Text();
  EXPECT_EQ(ReadFileBytes(store.FileName()), damaged);

  // The first copy is kept: a later damage does not replace it.
  WriteFileBytes(store.FileName(), "[a]\r\nthis line has no equals sign\r\n");
  // A line with no '=' also counts as damage, so this write is refused as well.
  EXPECT_THROW(store.WriteString("a", "x", "1"), Exception);
  EXPECT_EQ(ReadFileBytes(store.FileName() + ".damaged"), damaged);

  for (const std::string& bad :
       {std::string("[a]\r\nthis line has no equals sign\r\n"), std::string("[a]\r\nx=\xFF\xFE\r\n")}) {
    WriteFileBytes(store.FileName(), bad);
    // Both a line without '=' and raw bytes that are not UTF-8 make the file damaged, so no names
    // are listed.
    EXPECT_TRUE(store.ValueNames("a").empty()) << bad;
  }
}

TEST(RegistryStore, BytesThatAreNotUtf8AreEscapedAndTheStoreStaysReadable) {
  ScopedHome home;
  TRegistryStore store = TRegistryStore::User();
  const std::string other = "Software\\Brelvane\\SqliteList\\/data/other.db";
  store.WriteString(other, "Password", "kept");
  // A Latin-1 file name: "/data/caf\xE9.db", as a Latin-1 file system holds it.
  const std::string latin1 = "/data/caf\xE9.db";
  const std::string key = "Software\\Brelvane\\SqliteList\\" + latin1;
  // Bytes that are not UTF-8 are written in %XX form, so the file stays valid UTF-8 and reads back
  // as the original bytes.
  store.WriteString(key, "Database", latin1);
  store.WriteString(key, "Name\xFF", "\xC3\x28 half \xE2\x82 and whole \xE2\x82\xAC");

  TRegistryStore reread(store.FileName());
  EXPECT_EQ(reread.ReadString(key, "Database"), latin1);
  EXPECT_EQ(reread.ReadString(key, "Name\xFF"), "\xC3\x28 half \xE2\x82 and whole \xE2\x82\xAC");
  EXPECT_EQ(reread.ReadString(other, "Password"), "kept");
  // Subkeys that hold such bytes are listed decoded, in creation order.
  EXPECT_EQ(reread.SubKeys("Software\\Brelvane\\SqliteList"),
            (std::vector<std::string>{"/data/other.db", latin1}));
  // A further write keeps everything: the file was never taken as damaged.
  reread.WriteString(other, "Username", "u");
  EXPECT_EQ(reread.ReadString(other, "Password"), "kept");
  EXPECT_EQ(reread.ReadString(key, "Database"), latin1);
  const std::string bytes = ReadFileBytes(store.FileName());
  EXPECT_NE(bytes.find("caf%E9.db"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\xE2\x82\xAC"), std::string::npos) << "well-formed UTF-8 is kept as it is";
  EXPECT_FALSE(std::filesystem::exists(store.FileName() + ".damaged"));
}

TEST(RegistryStore, KeyPartsThatHoldPathsCompareCaseSensitively) {
  ScopedHome home;
  TRegistryStore store = TRegistryStore::User();
  const std::string upper = "Software\\Brelvane\\SqliteList\\/data/Sales.db";
  const std::string lower = "Software\\Brelvane\\SqliteList\\/data/sales.db";
  store.WriteString(upper, "Password", "upper-secret");
  store.WriteString(lower, "Password", "lower-secret");
  EXPECT_EQ(store.ReadString(upper, "Password"), "upper-secret");
  EXPECT_EQ(store.ReadString(lower, "Password"), "lower-secret");
  EXPECT_EQ(store.SubKeys("Software\\Brelvane\\SqliteList"),
            (std::vector<std::string>{"/data/Sales.db", "/data/sales.db"}));
  // The names the program defines keep their case-insensitive lookup.
  EXPECT_EQ(store.ReadString("SOFTWARE\\brelvane\\sqlitelist\\/data/Sales.db", "PASSWORD"), "upper-secret");
  EXPECT_TRUE(store.KeyExists("software\\BRELVANE\\SqliteList"));
  // Deleting the lowercase key leaves the one that differs only in case.
  store.DeleteKey(lower);
  EXPECT_FALSE(store.KeyExists(lower));
  EXPECT_EQ(store.ReadString(upper, "Password"), "upper-secret");
}

TEST(RegistryStore, FailedWriteLeavesTheStoreAsItWas) {
  ScopedHome home;
  TRegistryStore store = TRegistryStore::User();
  store.WriteString(kAppRegKey, "CheckUpdateDate", "20260101");
  const std::string before = ReadFileBytes(store.FileName());
  {
    test::ScopedFileSizeLimit limit(2048);
    // The write stops at the size limit and throws.
    EXPECT_THROW(store.WriteString(kAppRegKey, "Big", std::string(50000, 'b')), Exception);
  }
  EXPECT_EQ(ReadFileBytes(store.FileName()), before);
  // Only the store and its lock file remain; the temporary file was removed.
  EXPECT_EQ(test::FolderEntries(home.ConfigHome() + "/Brelvane"),
            (std::vector<std::string>{"registry.ini", "registry.ini.lock"}));
}

TEST(RegistryStore, ReadUserRegStringCreatesAMissingValueAsEmptyText) {
  ScopedHome home;
  // A missing value reads as empty text and is also stored as empty, so a later store read gets ""
  // rather than nothing.
  EXPECT_EQ(ReadUserRegString(kAppRegKey, "NotNotifyUpdate"), "");
  EXPECT_EQ(TRegistryStore::User().ReadString(kAppRegKey, "NotNotifyUpdate"), "");
  WriteUserRegString(kAppRegKey, "NotNotifyUpdate", "False");
  EXPECT_EQ(ReadUserRegString(kAppRegKey, "NotNotifyUpdate"), "False");
}

TEST(RegistryStore, BooleanText) {
  const struct {
    const char* text;
    bool def;
    bool expected;
  } cases[] = {{"-1", false, true},    {"1", false, true},    {"0", true, false},   {"True", false, true},
               {"FALSE", true, false}, {"true", false, true}, {"", true, true},     {"", false, false},
               {"yes", true, true},    {"yes", false, false}, {" 7 ", false, true}, {"-0", true, false}};
  for (const auto& c : cases) EXPECT_EQ(TextToBool(c.text, c.def), c.expected) << '"' << c.text << '"';
  // true is stored as "-1".
  EXPECT_EQ(BoolToRegText(true), "-1");
  EXPECT_EQ(BoolToRegText(false), "0");
}

TEST(RecentFileList, KeepsTenNewestFirstAndMovesReAddedNamesToTheFront) {
  ScopedHome home;
  const std::string key = std::string(kAppRegKey) + "\\TableSessions";
  TRecentFileList list(key);
  // Twelve names go into ten places, newest first, so 1 and 2 are dropped.
  for (int i = 1; i <= 12; ++i) list.Add("/s/" + std::to_string(i) + ".uld");
  auto items = list.Items();
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items.front(), "/s/12.uld");
  EXPECT_EQ(items.back(), "/s/3.uld");

  // Adding a name that is already listed moves it to the front without a second copy, and the
  // count stays at 10.
  list.Add("/s/5.uld");
  items = list.Items();
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items[0], "/s/5.uld");
  EXPECT_EQ(std::count(items.begin(), items.end(), "/s/5.uld"), 1);
  EXPECT_EQ(items[1], "/s/12.uld");

  list.Remove("/s/12.uld");
  EXPECT_EQ(list.Items().size(), 9u);
  // A list under another key starts empty.
  TRecentFileList other(std::string(kAppRegKey) + "\\SqlFileList");
  EXPECT_TRUE(other.Items().empty()) << "lists are kept per key";
  list.Clear();
  EXPECT_TRUE(list.Items().empty());
}

}  // namespace
}  // namespace qm
