// Password scrambling: pinned vectors computed with an independent DES/MD5
// implementation (openssl), so stored texts keep decrypting identically.
#include <gtest/gtest.h>

#include "platform/Config.h"
#include "db/Messages.h"
#include "db/LogonOption.h"
#include "db/PasswordCrypt.h"
#include "kinds/sqlite/SqliteKind.h"
#include "log/Exception.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

std::string Encrypt(const std::string& plain) { return EncryptPasswordWithKey(plain, kDefaultPasswordKey); }
std::string Decrypt(const std::string& hex) { return DecryptPasswordWithKey(hex, kDefaultPasswordKey); }

struct Vector {
  const char* plain;
  const char* hex;
};

TEST(PasswordCrypt, PinnedVectorsWithDefaultPassphrase) {
  const Vector vectors[] = {
      {"abcdefgh", "81CA7C0C3ADF2F8E"},                   // exactly one block: 16 digits
      {"abcdefghi", "81CA7C0C3ADF2F8E6B7A8FDCCDB408EF"},  // 9 characters: 32 digits
      {"secret", "C671E83E638CBF48"},                     // padded with U+0000
      {"\xC3\xA9t\xC3\xA9", "652961487101571F"},          // "été": Latin-1 low bytes
      {"", ""},
  };
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.plain);
    EXPECT_EQ(Encrypt(v.plain), v.hex);
    EXPECT_EQ(Decrypt(v.hex), v.plain);
  }
  // Lower-case digits decrypt too.
  EXPECT_EQ(Decrypt("c671e83e638cbf48"), "secret");
}

// The stored form keeps one byte per character: a password beyond U+00FF
// is refused when it would be saved, never changed; Latin-1 passwords keep
// every character; what earlier versions stored still decrypts.
TEST(PasswordCrypt, OnlyPasswordsThatComeBackUnchangedAreStored) {
  for (const char* latin1 : {"\xC3\x86r\xC3\xB8sk\xC3\xB8" "bing", "caf\xC3\xA9 \xC3\xBF"})
    EXPECT_EQ(Decrypt(Encrypt(latin1)), latin1) << latin1;
  for (const char* wide : {"\xE2\x82\xAC" "z", "za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87"}) {
    try {
      Encrypt(wide);
      ADD_FAILURE() << "stored " << wide;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), dbmsg::kPasswordNotStorable);
    }
  }
  // U+20AC (euro sign) was once stored as its low byte 0xAC; that value
  // decrypts as before.
  EXPECT_EQ(Decrypt("C97E2D74C1612A90"), "\xC2\xAC" "z");
}

TEST(PasswordCrypt, Errors) {
  try {
    Encrypt(std::string("abc\0", 4));
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), dbmsg::kLastCharNull);
  }
  for (const char* bad : {"C671E83E638CBF4G", "zz", "C6 1"}) {
    SCOPED_TRACE(bad);
    try {
      Decrypt(bad);
      FAIL() << "no error";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), dbmsg::kNotHexString);
    }
  }
}

TEST(PasswordCrypt, OddDigitAndPartialBlockAreIgnored) {
  EXPECT_EQ(Decrypt("C671E83E638CBF48A"), "secret");
  EXPECT_EQ(Decrypt("C671E83E638CBF48AB12"), "secret");
  EXPECT_EQ(Decrypt("AB12"), "");
}

TEST(PasswordCrypt, PassphraseComesFromConfig) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("config.ini"), "[Security]\r\nPasswordKey=12345\r\n");
  const auto config = std::make_shared<const TAppConfig>(LoadAppConfig(dir.File("config.ini")));
  EXPECT_EQ(PasswordPassphrase(*config), "12345");
  EXPECT_EQ(EncryptPasswordWithKey("secret", PasswordPassphrase(*config)), "F4C36FDCAA1FA24E");
  EXPECT_EQ(DecryptPasswordWithKey("F4C36FDCAA1FA24E", PasswordPassphrase(*config)), "secret");
  EXPECT_EQ(PasswordPassphrase(TAppConfig{}), kDefaultPasswordKey);
  // A logon option scrambles with the passphrase of the kind that made it.
  EXPECT_EQ(NewSqliteKind(config)->NewLogonOption()->PasswordKey, "12345");
  EXPECT_EQ(SqliteKind().NewLogonOption()->PasswordKey, kDefaultPasswordKey);
}

}  // namespace
}  // namespace qm
