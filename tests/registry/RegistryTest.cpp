/*
 * Checks how a database kind and a role are turned into a qualified class name, how kind names are
 * normalised in three directions, and how TRttiUtil creates objects from registered names. The
 * three local classes give a base, a subclass of it and an unrelated class, so both a successful
 * typed creation and a failed cast can be shown. The last test attaches a TMemoryLogAppender to
 * the global logger to see that unknown names are logged as well as thrown.
 */
#include <gtest/gtest.h>

#include "log/Log.h"
#include "registry/DBKind.h"
#include "registry/RttiUtil.h"

namespace qm {
namespace {

class TBaseThing : public TObject {
 public:
  QM_CLASS_NAME(TBaseThing)
};
class TSqliteThing : public TBaseThing {
 public:
  QM_CLASS_NAME(TSqliteThing)
};
class TOther : public TObject {
 public:
  QM_CLASS_NAME(TOther)
};

// The kind is first brought to its canonical spelling, so SQLite and PostgreSQL become Sqlite and
// Postgres. The name is then built as U<kind><role>.T<kind><role>.
TEST(KindNamesTest, QualifiedClassName) {
  EXPECT_EQ(QualifiedClassName("Oracle", "DBHelper"), "UOracleDBHelper.TOracleDBHelper");
  EXPECT_EQ(QualifiedClassName("SQLite", "Writer"), "USqliteWriter.TSqliteWriter");
  EXPECT_EQ(QualifiedClassName("PostgreSQL", "DBHelper"), "UPostgresDBHelper.TPostgresDBHelper");
  EXPECT_EQ(QualifiedClassName("Sqlite", "DateFormatParser"),
            "USqliteDateFormatParser.TSqliteDateFormatParser");
}

TEST(KindNamesTest, Normalisations) {
  struct Case {
    const char* in;
    const char* abbrev;
    const char* toProvider;
    const char* fromProvider;
  };
  // Each row gives an input and the results of the three functions. Short forms expand only in
  // their exact letter case, so ora and ORACLE stay as they are. Canonical kinds map to provider
  // names and back. Provider text is matched loosely enough that a long SQL Server name gives
  // MsSql and a .dbf file name gives DBF.
  const Case cases[] = {
      {"Ora", "Oracle", "Ora", "Ora"},
      {"ora", "ora", "ora", "ora"},
      {"My", "Mysql", "My", "My"},
      {"PG", "Postgres", "PG", "PG"},
      {"Sql", "MsSql", "Sql", "Sql"},
      {"Mdb", "Access", "Mdb", "Mdb"},
      {"MsSql", "MsSql", "SQL Server", "MsSql"},
      {"Mysql", "Mysql", "MySQL", "Mysql"},
      {"Postgres", "Postgres", "PostgreSQL", "Postgres"},
      {"Sqlite", "Sqlite", "SQLite", "Sqlite"},
      {"ORACLE", "ORACLE", "ORACLE", "ORACLE"},
      {"Microsoft sql SERVER 2019", "Microsoft sql SERVER 2019", "Microsoft sql SERVER 2019", "MsSql"},
      {"MySQL", "MySQL", "MySQL", "Mysql"},
      {"PostgreSQL", "PostgreSQL", "PostgreSQL", "Postgres"},
      {"my.dbf", "my.dbf", "my.dbf", "DBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(NormalizeKindAbbreviation(c.in), c.abbrev);
    EXPECT_EQ(KindToProviderName(c.in), c.toProvider);
    EXPECT_EQ(KindFromProviderName(c.in), c.fromProvider);
  }
}

TEST(RttiUtilTest, CreatesRegisteredAndChecksType) {
  // Registration ties a qualified name to the class; CreateAs builds the object and then checks it
  // against the named base class.
  TRttiUtil::Register<TSqliteThing>("USqliteThing.TSqliteThing");
  TRttiUtil::Register<TOther>("UOther.TOther");
  auto obj = TRttiUtil::CreateAs<TBaseThing>("USqliteThing.TSqliteThing", "TBaseThing");
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->ClassName(), "TSqliteThing");
  try {
    // TOther is registered but does not derive from TBaseThing, so creation throws with the real
    // class named in the message.
    TRttiUtil::CreateAs<TBaseThing>("UOther.TOther", "TBaseThing");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Cast Error: TObject to TBaseThing, Real type: TOther");
  }
}

TEST(RttiUtilTest, UnknownNameIsLoggedAndRaised) {
  // The appender is removed before ASSERT_EQ, which returns early on failure and would otherwise
  // leave it attached to the global logger.
  TMemoryLogAppender trace(llDebug, 0);
  GlobalLogger().AddAppender(&trace);
  try {
    TRttiUtil::CreateObject(QualifiedClassName("MsSql", "DBHelper"));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Can not find class type: UMsSqlDBHelper.TMsSqlDBHelper");
  }
  EXPECT_THROW(TRttiUtil::CreateComponent("UNoForm.TNoForm", nullptr), Exception);
  GlobalLogger().RemoveAppender(&trace);
  // Two lines are captured for the two failed creations, and the first is the error for the
  // DBHelper name.
  ASSERT_EQ(trace.Lines.size(), 2u);
  EXPECT_NE(trace.Lines[0].find("[error]\tCan not find class type: UMsSqlDBHelper.TMsSqlDBHelper"),
            std::string::npos);
}

}  // namespace
}  // namespace qm
