/*
 * Checks the kind-name helpers and the kind table. Three normalisation functions each rewrite only
 * certain spellings. FindKind and RequireKind accept only Sqlite and Oracle by their listed names,
 * and KindHasFeature answers per kind. Names outside the table pass through the normalisers
 * unchanged, get null from FindKind and an exception from RequireKind.
 */
#include <gtest/gtest.h>

#include "log/Exception.h"
#include "log/Log.h"
#include "base/DBKind.h"

namespace qm {
namespace {

// The rows show the rewrites are case-sensitive: only "Ora" becomes "Oracle", and only "Sqlite"
// becomes the provider name "SQLite". "SQLite 3" comes back from the provider name as "Sqlite",
// while "ora" and "ORACLE" pass unchanged.
TEST(KindNamesTest, Normalisations) {
  struct Case {
    const char* in;
    const char* abbrev;
    const char* toProvider;
    const char* fromProvider;
  };
  const Case cases[] = {
      {"Ora", "Oracle", "Ora", "Ora"},
      {"ora", "ora", "ora", "ora"},
      {"Sqlite", "Sqlite", "SQLite", "Sqlite"},
      {"SQLite 3", "SQLite 3", "SQLite 3", "Sqlite"},
      {"ORACLE", "ORACLE", "ORACLE", "ORACLE"},
      // Kinds this program does not work with pass unchanged.
      {"My", "My", "My", "My"},
      {"MsSql", "MsSql", "MsSql", "MsSql"},
      {"PostgreSQL", "PostgreSQL", "PostgreSQL", "PostgreSQL"},
      {"my.dbf", "my.dbf", "my.dbf", "my.dbf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(NormalizeKindAbbreviation(c.in), c.abbrev);
    EXPECT_EQ(KindToProviderName(c.in), c.toProvider);
    EXPECT_EQ(KindFromProviderName(c.in), c.fromProvider);
  }
}

// The two kinds by every name they go by; features answer per kind; any
// other name is refused with the names that are supported.
TEST(KindTableTest, FindsTheTwoKindsAndRefusesOthers) {
  struct Case {
    const char* text;
    const char* kind;  // null: not supported
  };
  // Sqlite is matched in any case, but Oracle only as "Oracle" or "Ora", so "ORACLE" is refused.
  // The empty name is refused too.
  const Case cases[] = {{"Sqlite", "Sqlite"}, {"SQLite", "Sqlite"}, {"sqlite", "Sqlite"},
                        {"Oracle", "Oracle"}, {"Ora", "Oracle"},    {"ORACLE", nullptr},
                        {"MsSql", nullptr},   {"SQL Server", nullptr}, {"Mysql", nullptr},
                        {"Postgres", nullptr}, {"Access", nullptr}, {"DB2", nullptr},
                        {"DBF", nullptr},     {"", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const KindInfo* k = FindKind(c.text);
    if (!c.kind) {
      EXPECT_EQ(k, nullptr);
      // ADD_FAILURE marks the case when RequireKind returns instead of throwing.
      try {
        RequireKind(c.text);
        ADD_FAILURE();
      } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The database kind \"" + std::string(c.text) + "\" is not supported (supported: Oracle, Sqlite).");
      }
      continue;
    }
    ASSERT_NE(k, nullptr);
    EXPECT_STREQ(k->Name, c.kind);
    // RequireKind returns the very entry FindKind found.
    EXPECT_EQ(&RequireKind(c.text), k);
  }
  EXPECT_STREQ(FindKind("Sqlite")->ProviderName, "SQLite");
  EXPECT_STREQ(FindKind("Oracle")->ProviderName, "Oracle");
}

TEST(KindTableTest, Features) {
  struct Case {
    KindFeature feature;
    bool sqlite;
    bool oracle;
  };
  const Case cases[] = {
      {KindFeature::Schemas, false, true},         {KindFeature::SingleFile, true, false},
      {KindFeature::InProcess, true, false},       {KindFeature::UpperCaseNames, false, true},
      {KindFeature::DynamicTyping, true, false},   {KindFeature::ReleaseSavepoint, true, false},
      {KindFeature::CompareLargeText, true, false},
  };
  // Lookup here goes by the provider spelling "SQLite", and a kind outside the table reports no
  // feature at all.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.feature));
    EXPECT_EQ(KindHasFeature("SQLite", c.feature), c.sqlite);
    EXPECT_EQ(KindHasFeature("Oracle", c.feature), c.oracle);
    EXPECT_FALSE(KindHasFeature("MsSql", c.feature));
  }
}

}  // namespace
}  // namespace qm
