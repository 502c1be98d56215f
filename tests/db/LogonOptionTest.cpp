// Logon options: INI sections, command-line parameters, the recent-logons
// list in the settings store, connection keys.
#include <gtest/gtest.h>

#include <memory>

#include "platform/Config.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "db/LogonOption.h"
#include "db/Messages.h"
#include "db/PasswordCrypt.h"
#include "kinds/sqlite/SqliteDBLogonOption.h"
#include "support/TestSupport.h"
#include "access/UniConnection.h"

namespace qm {
namespace {

class LogonOptionTest : public ::testing::Test {
 protected:
  test::ScopedHome home;
};

TEST_F(LogonOptionTest, IniSectionRoundTripAndLayout) {
  // The file sits inside the fixture's scoped home directory. The test saves it once and then
  // reads it back twice: first as raw INI values to pin the layout, then through LoadFromIni to
  // check that the values return unchanged.
  const std::string file = home.Home() + "/s.uld";
  TSqliteDBLogonOption o;
  o.Database = "/data/shop.db";
  o.Password = "secret";
  o.SavePassword = false;
  o.UseUnicode = "True";
  // SaveToIni writes every field into the named section. The raw reads below pin how it is stored:
  // booleans become "0"/"1", the kind name goes under DBType, and SSH keys appear only when UseSSH
  // is on.
  o.SaveToIni(file, "SourceDB");

  TMyIniFile ini(file);
  EXPECT_EQ(ini.ReadString("SourceDB", "SavePassword", "?"), "0");
  // PasswordEncrypted=1 tells LoadFromIni that Password holds hex to decrypt. If the key is
  // missing, the value is taken as plain text, as the hand-written file below shows.
  EXPECT_EQ(ini.ReadString("SourceDB", "PasswordEncrypted", "?"), "1");
  // Written scrambled even though SavePassword is off.
  EXPECT_EQ(ini.ReadString("SourceDB", "Password", "?"), "C6C29806552C0F3C");
  // UseUnicode is kept as text ("True") in the object but stored as "1". It is mapped back to
  // "True" on load.
  EXPECT_EQ(ini.ReadString("SourceDB", "UseUnicode", "?"), "1");
  EXPECT_EQ(ini.ReadString("SourceDB", "UseSSH", "?"), "0");
  EXPECT_EQ(ini.ReadString("SourceDB", "DBType", "?"), "Sqlite");
  EXPECT_EQ(ini.ReadString("SourceDB", "Database", "?"), "/data/shop.db");
  // With UseSSH off, no SSH key is written at all, not even empty ones.
  EXPECT_FALSE(ini.ValueExists("SourceDB", "SSHHost"));

  TSqliteDBLogonOption back;
  back.LoadFromIni(file, "SourceDB");
  EXPECT_EQ(back.Database, "/data/shop.db");
  // The password comes back decrypted even though SavePassword is false, because the INI always
  // carries the scrambled value.
  EXPECT_EQ(back.Password, "secret");
  EXPECT_TRUE(back.PasswordEncrypted);
  EXPECT_FALSE(back.SavePassword);
  EXPECT_EQ(back.UseUnicode, "True");
  EXPECT_FALSE(back.UseSSH);
}

TEST_F(LogonOptionTest, IniSectionWithSSH) {
  const std::string file = home.Home() + "/s.uld";
  TSqliteDBLogonOption o;
  o.Database = "/d.db";
  o.UseSSH = true;
  o.SSHOption.SSHHost = "gate.example";
  o.SSHOption.SSHPort = 2222;
  o.SSHOption.SSHUserName = "joe";
  o.SSHOption.SSHPassword = "abcdefgh";
  o.SaveToIni(file, "TargetDB");
  TMyIniFile ini(file);
  // The SSH password has its own PasswordEncrypted-style flag. An eight-character password fills
  // exactly one block, so it becomes 16 hex digits.
  EXPECT_EQ(ini.ReadString("TargetDB", "SSHPassword", ""), "81981167320C395B");
  EXPECT_EQ(ini.ReadString("TargetDB", "SSHPasswordEncrypted", ""), "1");
  // An empty main password is stored as an empty value.
  EXPECT_EQ(ini.ReadString("TargetDB", "Password", "?"), "");

  TSqliteDBLogonOption back;
  back.LoadFromIni(file, "TargetDB");
  EXPECT_TRUE(back.UseSSH);
  EXPECT_EQ(back.SSHOption.SSHHost, "gate.example");
  EXPECT_EQ(back.SSHOption.SSHPort, 2222);
  EXPECT_EQ(back.SSHOption.SSHUserName, "joe");
  EXPECT_EQ(back.SSHOption.SSHPassword, "abcdefgh");
}

// A copy holds its own SSH settings: changing or destroying one copy leaves
// the other whole (the sanitizer build checks there is no double free).
TEST_F(LogonOptionTest, CopiesOwnTheirSSHSettings) {
  // The original is on the heap so it can be destroyed at reset() while `assigned` still reads its
  // own SSH fields.
  auto original = std::make_unique<TSqliteDBLogonOption>();
  original->UseSSH = true;
  original->SSHOption.SSHHost = "gate.example";
  original->SSHOption.SSHPassword = "abcdefgh";
  {
    // Copy construction: changing the copy's host must leave the original's host alone.
    TSqliteDBLogonOption copy = *original;
    copy.SSHOption.SSHHost = "other.example";
    EXPECT_EQ(original->SSHOption.SSHHost, "gate.example");
  }
  TSqliteDBLogonOption assigned;
  // Copy assignment, checked after the source is destroyed.
  assigned = *original;
  original.reset();
  EXPECT_EQ(assigned.SSHOption.SSHHost, "gate.example");
  EXPECT_EQ(assigned.SSHOption.SSHPassword, "abcdefgh");
}

TEST_F(LogonOptionTest, IniDefaultsPlainPasswordAndBadHex) {
  const std::string file = home.Home() + "/hand.uld";
  // A hand-written file with CRLF line ends. SourceDB omits PasswordEncrypted, UseUnicode and
  // SSHPort. Bad claims an encrypted password whose text is not hex.
  test::WriteFileBytes(file,
                       "[SourceDB]\r\nPassword=plain\r\nDatabase=/x.db\r\nUseSSH=1\r\n"
                       "[Bad]\r\nPasswordEncrypted=1\r\nPassword=XYZ1\r\n");
  TSqliteDBLogonOption o;
  o.LoadFromIni(file, "SourceDB");
  EXPECT_EQ(o.Password, "plain");  // no "PasswordEncrypted": used as it is
  // Defaults for absent keys: UseUnicode "False", SSH port 22.
  EXPECT_EQ(o.UseUnicode, "False");
  EXPECT_EQ(o.SSHOption.SSHPort, 22);
  // Loading from a file that does not exist resets the fields instead of keeping the previous
  // load, so Database empties and UseSSH turns off.
  o.LoadFromIni(home.Home() + "/missing.uld", "SourceDB");
  EXPECT_EQ(o.Database, "");
  EXPECT_FALSE(o.UseSSH);
  try {
    // "XYZ1" contains non-hex digits, so loading throws kNotHexString rather than producing a
    // password.
    o.LoadFromIni(file, "Bad");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), dbmsg::kNotHexString);
  }
}

TEST_F(LogonOptionTest, Params) {
  struct Case {
    std::vector<std::string> args;
    const char* database;
    const char* password;
    const char* unicode;
  };
  // Case 1: when both forms are given, the kind-prefixed key is used over the bare one. Case 2:
  // bare keys are used when no prefixed key exists, and sqlite_unicode=TRUE comes back as "true".
  // Case 3: key names match case-insensitively, values are trimmed, the first of two duplicates
  // wins, and bare "unicode" is not read. Case 4: no arguments leaves the defaults.
  const Case cases[] = {
      {{"sqlite_database=/a.db", "database=/b.db", "sqlite_password=p1", "password=p2"}, "/a.db", "p1", "False"},
      {{"database=C:\\x.db", "password=p2", "sqlite_unicode=TRUE"}, "C:\\x.db", "p2", "true"},
      {{"SQLITE_DATABASE=  /c.db  ", "Sqlite_Database=/second.db", "unicode=true"}, "/c.db", "", "False"},
      {{}, "", "", "False"},
  };
  for (const auto& c : cases) {
    TSqliteDBLogonOption o;
    // ParamsFromArgs turns the key=value strings into the parameter set that LoadFromParams reads.
    o.LoadFromParams(ParamsFromArgs(c.args));
    EXPECT_EQ(o.Database, c.database);
    EXPECT_EQ(o.Password, c.password);
    EXPECT_EQ(o.UseUnicode, c.unicode);
  }
  TSqliteDBLogonOption o;
  o.Database = "/d b.db";
  o.Password = "pw";
  o.UseUnicode = "False";
  // Each value is written with its kind-prefixed key, a leading space and double quotes, so "/d
  // b.db" stays one argument when the text is appended to a command line.
  EXPECT_EQ(o.GetParamText(), " sqlite_database=\"/d b.db\" sqlite_password=\"pw\" sqlite_unicode=\"False\"");
}

TEST_F(LogonOptionTest, RecentLogonsRoundTripWithEscaping) {
  TSqliteDBLogonOption o;
  // Recent logons for this kind are kept under one list key in the user's settings store.
  EXPECT_EQ(o.GetListKey(), "Software\\Brelvane\\SqliteList");
  o.Database = "C:\\data\\a.db";
  o.Password = "secret";
  o.SavePassword = true;
  o.UseUnicode = "True";
  o.UseSSH = true;
  o.SSHOption.SSHHost = "gate";
  o.SSHOption.SSHPort = 2200;
  o.SSHOption.SSHUserName = "joe";
  o.SSHOption.SSHPassword = "abcdefgh";
  o.SSHOption.SSHSavePassword = false;
  // The subkey is named after the database. Its backslashes are stored as "//" (see the SubKeys
  // check) so the name does not create nested keys.
  o.SaveToRegistry(o.Database);

  TRegistryStore reg = TRegistryStore::User();
  const std::string list = "Software\\Brelvane\\SqliteList";
  EXPECT_EQ(reg.SubKeys(list), std::vector<std::string>{"C://data//a.db"});
  const std::string key = list + "\\C://data//a.db";
  EXPECT_EQ(reg.ReadString(key, "Password").value_or("?"), "C6C29806552C0F3C");
  // SSHPassword is stored empty because SSHSavePassword is off, while Password is kept because
  // SavePassword is on.
  EXPECT_EQ(reg.ReadString(key, "SSHPassword").value_or("?"), "");  // SSHSavePassword off
  // Inside the entry, Database keeps its real backslashes.
  EXPECT_EQ(reg.ReadString(key, "Database").value_or("?"), "C:\\data\\a.db");

  // Other entries: a "LastTime" key is never listed, "_$slash$_" is "\".
  reg.CreateKey(list + "\\LastTime");
  // GetRecentLogons turns both "//" and "_$slash$_" back into "\" and leaves out the LastTime key.
  reg.CreateKey(list + "\\D:_$slash$_b.db");
  std::vector<std::string> names;
  o.GetRecentLogons(names);
  EXPECT_EQ(names, (std::vector<std::string>{"C:\\data\\a.db", "D:\\b.db"}));

  TSqliteDBLogonOption back;
  // LoadFromRegistry takes the unescaped name and finds the escaped subkey itself.
  back.LoadFromRegistry("C:\\data\\a.db");
  EXPECT_EQ(back.Database, "C:\\data\\a.db");
  EXPECT_EQ(back.Password, "secret");
  EXPECT_TRUE(back.SavePassword);
  EXPECT_EQ(back.UseUnicode, "True");
  EXPECT_TRUE(back.UseSSH);
  EXPECT_EQ(back.SSHOption.SSHHost, "gate");
  EXPECT_EQ(back.SSHOption.SSHPort, 2200);
  EXPECT_EQ(back.SSHOption.SSHPassword, "");

  // Password not saved when "Save Password" is off.
  back.SavePassword = false;
  // Saving under the same name overwrites the entry. With SavePassword off, the stored Password
  // becomes empty.
  back.SaveToRegistry("C:\\data\\a.db");
  EXPECT_EQ(reg.ReadString(key, "Password").value_or("?"), "");
}

TEST_F(LogonOptionTest, RegistryDefaultsAndPlainPassword) {
  TRegistryStore reg = TRegistryStore::User();
  // An entry written by hand holds only Password and Database, with no PasswordEncrypted,
  // SavePassword, UseUnicode or UseSSH.
  const std::string key = "Software\\Brelvane\\SqliteList\\/old.db";
  reg.WriteString(key, "Password", "plain");
  reg.WriteString(key, "Database", "/old.db");
  TSqliteDBLogonOption o;
  o.LoadFromRegistry("/old.db");
  EXPECT_EQ(o.Password, "plain");
  // A missing UseUnicode value reads as "0" from the store, whereas the INI default is "False".
  EXPECT_EQ(o.UseUnicode, "0");  // missing value
  EXPECT_FALSE(o.SavePassword);
  EXPECT_FALSE(o.UseSSH);

  // SetLastLogon records one name per purpose string. The empty purpose is stored as LastServer on
  // the list key, as the last check reads.
  o.SetLastLogon("/old.db", "Source");
  o.SetLastLogon("/other.db", "");
  EXPECT_EQ(o.GetLastLogon("Source"), "/old.db");
  EXPECT_EQ(o.GetLastLogon(""), "/other.db");
  // A purpose never set returns an empty name.
  EXPECT_EQ(o.GetLastLogon("Dest"), "");
  EXPECT_EQ(reg.ReadString("Software\\Brelvane\\SqliteList", "LastServer").value_or("?"), "/other.db");
}

TEST_F(LogonOptionTest, ConnectionKeys) {
  struct Case {
    const char* user;
    const char* server;
    int port;
    const char* database;
    const char* key;
  };
  // The key joins user@server:port:database and drops parts that are empty or zero. With only a
  // database the key is the path alone, and with nothing the key is empty.
  const Case cases[] = {
      {"", "", 0, "/data/a.db", "/data/a.db"},
      {"scott", "db1", 1521, "ORCL", "scott@db1:1521:ORCL"},
      {"scott", "db1", 1521, "", "scott@db1:1521"},
      {"", "db1", 0, "", "db1"},
      {"", "", 0, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeConnectionKey(c.user, c.server, c.port, c.database), c.key);

  TUniConnection conn;
  TSqliteDBLogonOption o;
  o.Database = "/x/y.db";
  o.Password = "k";
  o.UseUnicode = "True";
  // After these two calls, the connection's specific options hold Direct, NativeDate and the
  // logon's UseUnicode.
  o.PrepareConnection(conn);
  o.ApplyToConnection(conn);
  EXPECT_EQ(conn.SpecificOptions.Value("Direct"), "True");
  EXPECT_EQ(conn.SpecificOptions.Value("NativeDate"), "False");
  EXPECT_EQ(conn.SpecificOptions.Value("UseUnicode"), "True");
  // For a Sqlite connection, the key is the database path alone, as in the first case above.
  EXPECT_EQ(o.GetConnectionKey(conn), "/x/y.db");
  TSqliteDBLogonOption read;
  // ReadFromConnection recovers the database, password and UseUnicode from the connection the
  // option was applied to.
  read.ReadFromConnection(conn);
  EXPECT_EQ(read.Database, "/x/y.db");
  EXPECT_EQ(read.Password, "k");
  EXPECT_EQ(read.UseUnicode, "True");
}

TEST_F(LogonOptionTest, DescriptionAndValidate) {
  TSqliteDBLogonOption o;
  o.UseSSH = true;
  o.UseUnicode = "False";
  // UseSSH prints as -1 when true, and UseUnicode prints as its stored text.
  EXPECT_EQ(o.GetDescription(), "DBType: Sqlite, UseSSH: -1, UseUnicode: False");
  EXPECT_EQ(o.GetDisplayName(), "Sqlite");

  // Validate fails first when no database is chosen and then when the file does not exist, putting
  // the message in ErrorText. Any existing file, even an empty one, passes.
  EXPECT_FALSE(o.Validate());
  EXPECT_EQ(o.ErrorText, "Please choose Sqlite file.");
  o.Database = home.Home() + "/none.db";
  EXPECT_FALSE(o.Validate());
  EXPECT_EQ(o.ErrorText, "File " + o.Database + " not exists.");
  test::WriteFileBytes(o.Database, "");
  EXPECT_TRUE(o.Validate());
}

}  // namespace
}  // namespace qm
