// The per-side factories making per-kind objects through the kind objects.
#include <gtest/gtest.h>

#include "platform/Config.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/sqlite/SqliteDBDictionary.h"
#include "kinds/sqlite/SqliteDBLogonOption.h"
#include "kinds/sqlite/SqliteKind.h"
#include "factory/DBObjectFactory.h"
#include "access/Messages.h"
#include "schema/TableCreator.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

// A logon form with its own class name, so that the test can tell the form the installed factory
// made from any other; it takes the base class's constructors unchanged.
class TTestLogonForm : public TDBLogonForm {
 public:
  using TDBLogonForm::TDBLogonForm;
  QM_CLASS_NAME(TTestLogonForm)
};

// Returns the message of the Exception that f throws, or "<no error>" if f returns normally;
// exceptions of other types are not caught and leave the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "<no error>";
}

class FactoryTest : public ::testing::Test {
 protected:
  test::ScopedHome home;
  // The default set of kinds, built with no configuration; the configuration test compares its
  // results with those of a set made with one.
  const TDatabaseKinds kinds;
};

TEST_F(FactoryTest, ObjectFactoryForSqlite) {
  TDBObjectFactory f(kinds.Require("Sqlite"));
  EXPECT_EQ(f.GetDBType(), "Sqlite");
  ASSERT_NE(f.GetLogon(), nullptr);
  ASSERT_NE(f.GetConnection(), nullptr);
  // The factory makes a single connection, which its logon, dictionary and executor all share
  // rather than each holding a separate one.
  EXPECT_EQ(f.GetConnection(), f.GetLogon()->GetConnection());
  EXPECT_EQ(f.GetConnection()->ProviderName, "SQLite");
  auto* dict = dynamic_cast<TSqliteDBDictionary*>(f.GetDictionary());
  ASSERT_NE(dict, nullptr);
  EXPECT_EQ(dict->GetConnection(), f.GetConnection());
  EXPECT_EQ(f.GetSqlExecutor()->ClassName(), "TUniSqlExecutor");
  EXPECT_NE(dynamic_cast<TSqliteDBLogonOption*>(f.GetLogon()->GetLogonOption()), nullptr);

  // The side works end to end: connect by parameters, run a script, list.
  const std::string db = home.Home() + "/side.db";
  f.GetConnection()->SpecificOptions.SetValue("ForceCreateDatabase", "True");
  ASSERT_TRUE(f.GetLogon()->LogonFromParams(ParamsFromArgs({"sqlite_database=" + db})));
  EXPECT_TRUE(f.GetSqlExecutor()->Execute("create table t1 (a int); create table t2 (b int);"));
  // The script holds two statements, and two tables are expected, so the executor must run every
  // statement and not only the first.
  EXPECT_EQ(f.GetDictionary()->GetTables("").size(), 2u);
}

TEST_F(FactoryTest, CreateConnectionProviderNames) {
  // Kind lookup ignores case: "Sqlite" and "sqlite" give the same kind, whose provider name is
  // spelled "SQLite".
  const std::pair<const char*, const char*> cases[] = {
      {"Sqlite", "SQLite"}, {"sqlite", "SQLite"}, {"Oracle", "Oracle"},
  };
  for (const auto& [kind, provider] : cases) {
    auto c = TDBObjectFactory::CreateConnection(kinds.Require(kind));
    EXPECT_EQ(c->ProviderName, provider) << kind;
    EXPECT_FALSE(c->LoginPrompt);
  }
}

// A kind name this program does not work with is refused where names become
// kinds, with one message; nothing is created.
TEST_F(FactoryTest, UnsupportedKindsAreRefused) {
  TUniConnection c;
  TDBConvertObjectFactory convert;
  convert.SetConnection(&c);
  for (const char* kind : {"MsSql", "SQL Server", "Postgres", "Mysql", "Access", "DB2", "DBF", "Foo"}) {
    SCOPED_TRACE(kind);
    const std::string expected =
        "The database kind \"" + std::string(kind) + "\" is not supported (supported: Oracle, Sqlite).";
    // Find reports an unknown name as null, while Require throws the message listing the supported
    // kinds.
    EXPECT_EQ(kinds.Find(kind), nullptr);
    EXPECT_EQ(ErrorOf([&] { kinds.Require(kind); }), expected);
  }
  // A connection is given a kind object, never a name: one without a kind
  // gets no dictionary, no dialect and no writer.
  c.ProviderName = "SQLite";
  EXPECT_EQ(ErrorOf([&] { TDBObjectFactory::NewDBDictionary(&c); }), uni_msg::kProviderNotDefined);
  EXPECT_EQ(ErrorOf([&] { convert.NewDataWriter(); }), uni_msg::kProviderNotDefined);
  EXPECT_EQ(ErrorOf([&] { convert.NewDialect(); }), uni_msg::kProviderNotDefined);
}

// The kind table answers by kind name, provider name and abbreviation, and
// each kind makes its own classes.
TEST_F(FactoryTest, KindObjectsMakeTheirOwnClasses) {
  const DatabaseKind* sqlite = kinds.Find("Sqlite");
  const DatabaseKind* oracle = kinds.Find("Oracle");
  ASSERT_NE(sqlite, nullptr);
  ASSERT_NE(oracle, nullptr);
  // Besides the kind name, Find accepts the provider name ("SQLite") and the abbreviation "Ora",
  // and each returns the same kind object.
  EXPECT_EQ(kinds.Find("SQLite"), sqlite);
  EXPECT_EQ(kinds.Find("Ora"), oracle);
  EXPECT_EQ(&kinds.Sqlite(), sqlite);
  EXPECT_EQ(&kinds.Oracle(), oracle);
  EXPECT_EQ(sqlite->Name(), "Sqlite");
  EXPECT_EQ(oracle->ProviderName(), "Oracle");
  EXPECT_TRUE(oracle->HasFeature(KindFeature::Schemas));
  EXPECT_FALSE(sqlite->HasFeature(KindFeature::Schemas));
  EXPECT_EQ(sqlite->NewDialect()->ClassName(), "TSqliteDBHelper");
  EXPECT_EQ(oracle->NewDialect()->ClassName(), "TOracleDBHelper");
  EXPECT_EQ(sqlite->NewDictionary()->ClassName(), "TSqliteDBDictionary");
  EXPECT_EQ(oracle->NewDictionary()->ClassName(), "TOracleDBDictionary");
  EXPECT_EQ(sqlite->NewLogonOption()->GetDBType(), "Sqlite");
  EXPECT_EQ(oracle->NewLogonOption()->GetDBType(), "Oracle");
  EXPECT_EQ(sqlite->NewTableCreator()->ClassName(), "TSqliteTableCreator");
  EXPECT_EQ(oracle->NewTableCreator()->ClassName(), "TOracleTableCreator");
  EXPECT_EQ(sqlite->NewWriter()->ClassName(), "TSqliteWriter");
  EXPECT_EQ(oracle->NewWriter()->ClassName(), "TOracleWriter");
  EXPECT_EQ(sqlite->NewDateFormatParser()->ClassName(), "TSqliteDateFormatParser");
  EXPECT_EQ(oracle->NewDateFormatParser()->ClassName(), "TOracleDateFormatParser");
  EXPECT_EQ(sqlite->NewProvider()->GetProviderName(), "SQLite");
  EXPECT_EQ(oracle->NewProvider()->GetProviderName(), "Oracle");
}

TEST_F(FactoryTest, NewObjectsByKind) {
  // The SQLite dialect quotes names in square brackets, so "a b" becomes "[a b]".
  EXPECT_EQ(kinds.Require("SQLite").NewDialect()->QuoteName("a b"), "[a b]");
  EXPECT_EQ(kinds.Require("Sqlite").NewLogonOption()->GetListKey(), "Software\\Brelvane\\SqliteList");
}

// A set of kinds made with a configuration hands it to every kind and to
// what the kinds make; the kinds of another set keep their own.
TEST_F(FactoryTest, EachSetOfKindsCarriesItsConfiguration) {
  auto config = std::make_shared<TAppConfig>();
  config->DefaultFieldType = "varchar2(77)";
  config->SetValue("Security", "PasswordKey", "k1");
  const TDatabaseKinds configured(config);
  EXPECT_EQ(&configured.Config(), config.get());
  for (const DatabaseKind* kind : {&configured.Sqlite(), &configured.Oracle()}) {
    SCOPED_TRACE(kind->Name());
    EXPECT_EQ(&kind->Config(), config.get());
    EXPECT_EQ(kind->NewTableCreator()->GetDefaultFieldType(), "varchar2(77)");
    EXPECT_EQ(kind->NewLogonOption()->PasswordKey, "k1");
  }
  // The default set never saw the configured field type or password key, so its Oracle kind still
  // gives its own defaults.
  EXPECT_NE(kinds.Oracle().NewTableCreator()->GetDefaultFieldType(), "varchar2(77)");
  EXPECT_EQ(kinds.Oracle().NewLogonOption()->PasswordKey, kDefaultPasswordKey);
}

// The logon dialog comes from the factory the desktop installs; without
// one a logon says it has none.
TEST_F(FactoryTest, LogonDialogFromTheInstalledFactory) {
  // The logon form factory is installed globally, so this guard clears it when the test ends, even
  // when an ASSERT returns early; later tests then start with none installed.
  struct Restore {
    ~Restore() { TDBLogon::SetLogonFormFactory(nullptr); }
  } restore;
  // Cleared first so that the error case runs without any factory an earlier test may have left
  // installed.
  TDBLogon::SetLogonFormFactory(nullptr);
  auto logon = std::make_unique<TDBLogon>(kinds.Require("Sqlite"));
  EXPECT_EQ(ErrorOf([&] { logon->GetLogonForm(); }), "There is no logon dialog for Sqlite.");
  std::string askedFor;
  // The lambda records the kind name it is asked for, so the test can check which kind the logon
  // requested.
  TDBLogon::SetLogonFormFactory([&](const std::string& kind) {
    askedFor = kind;
    return std::make_unique<TTestLogonForm>();
  });
  TDBLogonForm* form = logon->GetLogonForm();
  EXPECT_EQ(askedFor, "Sqlite");
  EXPECT_EQ(form->ClassName(), "TTestLogonForm");
  EXPECT_EQ(form->Connection, logon->GetConnection());
  EXPECT_EQ(form->SSHConnection, logon->GetSSHConnection());
  EXPECT_EQ(form->LogonOption, logon->GetLogonOption());
  EXPECT_EQ(form->Logon, logon.get());
  // A second call returns the same form, so the logon keeps the first form it got.
  EXPECT_EQ(logon->GetLogonForm(), form);  // made once
}

TEST_F(FactoryTest, ConvertObjectFactory) {
  TDBConvertObjectFactory f;
  TUniConnection c;
  f.SetConnection(&c);
  // With no kind on the connection, the database type is empty; it then follows each kind set on
  // the connection.
  EXPECT_EQ(f.GetDBType(), "");
  c.SetKind(SqliteKind());
  EXPECT_EQ(f.GetDBType(), "Sqlite");
  c.SetKind(OracleKind());
  EXPECT_EQ(f.GetDBType(), "Oracle");
  // Rows per fetch follow the ReadBuffer of the connection's kind.
  const std::pair<int, int> buffers[] = {{0, 50}, {65536, 50}, {65535, 65535}, {1, 1}, {-3, 50}};
  for (const auto& [configured, used] : buffers) {
    auto cfg = std::make_shared<TAppConfig>();
    cfg->ReadBuffer = configured;
    // A new kind is made for each value, because a kind carries its configuration from when it is
    // made.
    const auto sqlite = NewSqliteKind(cfg);
    c.SetKind(*sqlite);
    EXPECT_EQ(f.GetReadBufferRows(), used) << configured;
  }
  // Leaves c on SqliteKind() rather than on the kind made in the last loop pass, whose owner went
  // out of scope at the end of that pass.
  c.SetKind(SqliteKind());
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST_F(FactoryTest, ReadersWritersAndParsers) {
  TDBConvertObjectFactory f;
  TUniConnection c;
  f.SetConnection(&c);
  auto cfg = std::make_shared<TAppConfig>();
  // 70000 is above 65535, so the reader falls back to 50 rows per fetch.
  cfg->ReadBuffer = 70000;  // out of range: 50
  const auto outOfRange = NewSqliteKind(cfg);
  c.SetKind(*outOfRange);
  auto reader = f.NewDataReader();
  ASSERT_NE(dynamic_cast<TUniDBReader*>(reader.get()), nullptr);
  EXPECT_EQ(reader->GetFetchRows(), 50);
  auto cfg200 = std::make_shared<TAppConfig>();
  cfg200->ReadBuffer = 200;
  const auto two = NewSqliteKind(cfg200);
  c.SetKind(*two);
  // A reader takes its fetch rows from the kind set on the connection at the moment it is made, so
  // this one uses 200.
  EXPECT_EQ(f.NewDataReader()->GetFetchRows(), 200);

  c.SetKind(OracleKind());
  auto writer = f.NewDataWriter();
  EXPECT_EQ(writer->ClassName(), "TOracleWriter");
  // The Oracle writer builds its query on the factory's connection c and not on a connection of
  // its own.
  EXPECT_EQ(dynamic_cast<TUniDBWriter&>(*writer).GetQuery().Connection(), &c);
}

}  // namespace
}  // namespace qm
