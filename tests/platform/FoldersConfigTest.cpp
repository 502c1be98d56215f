/*
 * Tests for the platform layer's folder lookup and config reading: where the app data, exception
 * log and documents folders resolve from HOME and the XDG variables, when they are created, and
 * how config.ini values such as ReadBuffer, other keys and the SQLite busy timeout are read.
 * ScopedHome and ScopedEnv set the environment each test sees for its scope, so the paths compared
 * below are built from home.Home(), home.DataHome() and home.ConfigHome(). The ConfigFile fixture
 * writes a body into a temp config.ini and loads it through LoadAppConfig. The locale test saves
 * and restores LC_NUMERIC around its runs.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>

#include "platform/Config.h"
#include "platform/Folders.h"
#include "platform/Messages.h"
#include "log/Exception.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::ScopedEnv;
using test::ScopedHome;
using test::WriteFileBytes;

bool IsDir(const std::string& p) { return std::filesystem::is_directory(p); }

TEST(Folders, AppDataDirFollowsXdgDataHomeAndIsCreated) {
  ScopedHome home;
  // The returned folder ends with a slash and is created on the spot, as the next check shows.
  EXPECT_EQ(GetAppDataDir("Quernmill"), home.DataHome() + "/Quernmill/");
  EXPECT_TRUE(IsDir(home.DataHome() + "/Quernmill"));
  {
    // With XDG_DATA_HOME unset, or set to a relative path, the folder falls back to .local/share
    // under HOME.
    ScopedEnv unset("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(GetAppDataDir("Quernmill"), home.Home() + "/.local/share/Quernmill/");
  }
  {
    ScopedEnv relative("XDG_DATA_HOME", "relative/path");
    EXPECT_EQ(GetAppDataDir("Quernmill"), home.Home() + "/.local/share/Quernmill/")
        << "relative XDG paths are ignored";
  }
  EXPECT_EQ(GetExceptionLogPath("Quernmill"), home.DataHome() + "/Quernmill/exception.log");
  // The program file "quernmill" is named after the product: same folder.
  EXPECT_EQ(GetExceptionLogPath("quernmill"), home.DataHome() + "/Quernmill/exception.log");
  EXPECT_FALSE(std::filesystem::exists(home.DataHome() + "/quernmill"));
}

TEST(Folders, AppDataDirThatCannotBeCreatedRaisesCannotCreate) {
  ScopedHome home;
  // A plain file stands where a folder would have to be made, so creating afile/share/Quernmill
  // must fail; the message quotes the full path that could not be created.
  WriteFileBytes(home.Home() + "/afile", "x");
  ScopedEnv data("XDG_DATA_HOME", home.Home() + "/afile/share");
  try {
    GetAppDataDir("Quernmill");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Cannot create \"" + home.Home() + "/afile/share/Quernmill\"");
  }
  // Empty, dot, dot-dot and slashed names are refused rather than resolved.
  for (const char* bad : {"", ".", "..", "a/b"}) EXPECT_THROW(GetAppDataDir(bad), Exception) << bad;
}

TEST(Folders, RenamedProgramKeepsConfigUnderProductButExceptionLogUnderItsName) {
  ScopedHome home;
  // The config path is built from kProductName and the exception log from GetAppName(), so a
  // renamed program shares the config but logs under its own name.
  SetAppNameForTesting("mymill");
  EXPECT_EQ(GetAppName(), "mymill");
  const std::string config = GetAppDataDir(kProductName) + "config.ini";
  const std::string exceptionLog = GetExceptionLogPath(GetAppName());
  // Setting an empty name restores the real one: the base name of the program path, without an
  // .exe suffix.
  SetAppNameForTesting("");
  EXPECT_EQ(config, home.DataHome() + "/Quernmill/config.ini");
  EXPECT_EQ(exceptionLog, home.DataHome() + "/mymill/exception.log");
  EXPECT_NE(GetAppName(), "mymill");
  EXPECT_EQ(GetAppName().find(".exe"), std::string::npos);
  EXPECT_EQ(GetProgramPath().substr(GetProgramPath().rfind('/') + 1), GetAppName());
}

TEST(Folders, DocumentsFolder) {
  ScopedHome home;
  // With no user-dirs.dirs, the documents folder is Documents under HOME.
  EXPECT_EQ(GetUserDocumentsFolder(), home.Home() + "/Documents");
  std::filesystem::create_directories(home.ConfigHome());
  WriteFileBytes(home.ConfigHome() + "/user-dirs.dirs",
                 "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                 "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  // $HOME in user-dirs.dirs is expanded; the XDG_DOCUMENTS_DIR variable wins over the file and
  // loses its trailing slash.
  EXPECT_EQ(GetUserDocumentsFolder(), home.Home() + "/Dokumente");
  {
    ScopedEnv env("XDG_DOCUMENTS_DIR", home.Home() + "/FromEnv/");
    EXPECT_EQ(GetUserDocumentsFolder(), home.Home() + "/FromEnv");
  }
  // The product documents folder is created below the documents folder.
  EXPECT_EQ(GetProductDocumentsFolder(), home.Home() + "/Dokumente/Quernmill");
  EXPECT_TRUE(IsDir(home.Home() + "/Dokumente/Quernmill"));

  WriteFileBytes(home.Home() + "/Dokumente/blocker", "");
  ScopedEnv blocked("XDG_DOCUMENTS_DIR", home.Home() + "/Dokumente/blocker");
  // When the documents path is a file, the product path is still returned and no error is raised,
  // although the folder cannot be made.
  EXPECT_EQ(GetProductDocumentsFolder(), home.Home() + "/Dokumente/blocker/Quernmill")
      << "no error when not created";
}

class ConfigFile : public ::testing::Test {
 protected:
  // Writes the body as config.ini in the fixture's temp folder and loads that file, so each case
  // starts from its own text.
  TAppConfig Load(const std::string& body) {
    const std::string path = dir_.File("config.ini");
    WriteFileBytes(path, body);
    return LoadAppConfig(path);
  }
  test::TempDir dir_;
};

// stored is what the config keeps and effective what EffectiveReadBuffer makes of it: 0, negatives
// and values above 65535 are kept as read but used as 50, while 1 and 65535 pass through. [Unload]
// supplies the value when [DBRead] is missing, holds 50 or is not a number, but [DBRead]=100 wins
// over [Unload]=200. An overflowing 99999999999 is stored as INT32_MAX and then used as 50.
TEST_F(ConfigFile, ReadBufferRules) {
  const struct {
    const char* body;
    int stored;
    int effective;
  } cases[] = {
      {"", 50, 50},
      {"[DBRead]\r\nReadBuffer=0\r\n", 0, 50},
      {"[DBRead]\r\nReadBuffer=-5\r\n", -5, 50},
      {"[DBRead]\r\nReadBuffer=70000\r\n", 70000, 50},
      {"[DBRead]\r\nReadBuffer=65535\r\n", 65535, 65535},
      {"[DBRead]\r\nReadBuffer=1\r\n", 1, 1},
      {"[DBRead]\r\nReadBuffer=50\r\n[Unload]\r\nReadBuffer=200\r\n", 200, 200},
      {"[Unload]\r\nReadBuffer=200\r\n", 200, 200},
      {"[DBRead]\r\nReadBuffer=abc\r\n[Unload]\r\nReadBuffer=300\r\n", 300, 300},
      {"[DBRead]\r\nReadBuffer=100\r\n[Unload]\r\nReadBuffer=200\r\n", 100, 100},
      {"[Unload]\r\nReadBuffer=0\r\n", 0, 50},
      {"[DBRead]\r\nReadBuffer=99999999999\r\n", INT32_MAX, 50},
  };
  for (const auto& c : cases) {
    const TAppConfig cfg = Load(c.body);
    EXPECT_EQ(cfg.ReadBuffer, c.stored) << c.body;
    EXPECT_EQ(EffectiveReadBuffer(cfg.ReadBuffer), c.effective) << c.body;
  }
}

TEST_F(ConfigFile, DefaultFieldTypeAndOtherKeys) {
  const TAppConfig cfg = Load(
      "[DBImport]\r\nDefaultFieldType=varchar2(4000)\r\nWriteMethod= Array \r\n"
      "[Security]\r\nPasswordKey=k1\r\npasswordkey=k2\r\n");
  // Section and key lookups ignore case and values are trimmed; of two keys differing only in case
  // the first (k1) is kept, and a missing key gives the caller's default.
  EXPECT_EQ(cfg.DefaultFieldType, "varchar2(4000)");
  EXPECT_EQ(cfg.Value("dbimport", "writemethod", "x"), "Array");
  EXPECT_EQ(cfg.Value("Security", "PasswordKey", "x"), "k1");
  EXPECT_EQ(cfg.Value("Security", "Missing", "x"), "x");
  EXPECT_EQ(cfg.FileName, dir_.File("config.ini"));
}

TEST_F(ConfigFile, MissingFileGivesDefaultsAndDefaultLocationIsTheProductFolder) {
  ScopedHome home;
  // Without a file the defaults hold and FileName stays empty.
  const TAppConfig none = LoadAppConfig();
  EXPECT_EQ(none.ReadBuffer, 50);
  EXPECT_EQ(none.DefaultFieldType, "");
  EXPECT_EQ(none.FileName, "");
  // A config.ini in the product data folder is found by the no-argument load, and plain \n line
  // ends are read as well.
  WriteFileBytes(home.DataHome() + "/Quernmill/config.ini", "[DBRead]\nReadBuffer=500\n");
  const TAppConfig found = LoadAppConfig();
  EXPECT_EQ(found.ReadBuffer, 500);
  EXPECT_EQ(found.FileName, home.DataHome() + "/Quernmill/config.ini");
}

// Seconds with a fraction read the same under a comma-decimal locale.
TEST(BusyTimeout, SecondsAreReadTheSameUnderEveryLocale) {
  // Seconds become milliseconds; empty, negative, non-numeric and comma-decimal texts all fall
  // back to kDefaultBusyTimeoutMs, so "1,5" is refused even under a comma locale and "1.5" gives
  // 1500 under both.
  struct Case {
    const char* text;
    int ms;
  } cases[] = {{"1.5", 1500}, {" 2 ", 2000}, {"0", 0}, {"", kDefaultBusyTimeoutMs}, {"1,5", kDefaultBusyTimeoutMs},
               {"-1", kDefaultBusyTimeoutMs}, {"abc", kDefaultBusyTimeoutMs}};
  const bool comma = test::CommaDecimalLocaleAvailable();
  // The current locale name is copied into a string first, because the pointer setlocale returns
  // may be overwritten by the later setlocale calls.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    // The comma-decimal locale is only tried when the system has one; "C" always runs.
    if (std::string(locale) != "C" && !comma) continue;
    std::setlocale(LC_NUMERIC, locale);
    for (const Case& c : cases) {
      TAppConfig config;
      config.SetValue(kBusyTimeoutSection, kBusyTimeoutKey, c.text);
      EXPECT_EQ(SqliteBusyTimeoutMs(config), c.ms) << locale << " '" << c.text << "'";
    }
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace qm
