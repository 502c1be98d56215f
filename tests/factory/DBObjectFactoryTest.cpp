// The per-side factories resolving per-kind classes through the registry.
#include <gtest/gtest.h>

#include "platform/Config.h"
#include "db/sqlite/SqliteDBDictionary.h"
#include "db/sqlite/SqliteDBLogonOption.h"
#include "db/sqlite/SqliteKind.h"
#include "registry/factory/DBObjectFactory.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

class TNotAHelper : public TObject {
 public:
  QM_CLASS_NAME(TNotAHelper)
};

class TNotAForm : public TComponent {
 public:
  using TComponent::TComponent;
  QM_CLASS_NAME(TNotAForm)
};

class TTestLogonForm : public TDBLogonForm {
 public:
  using TDBLogonForm::TDBLogonForm;
  QM_CLASS_NAME(TTestLogonForm)
};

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
  void SetUp() override {
    SetAppConfigForTesting(TAppConfig{});
    RegisterSqliteKind();
  }
  test::ScopedHome home;
};

TEST_F(FactoryTest, ObjectFactoryForSqlite) {
  if (!TRttiUtil::IsRegistered("SQLiteUniProvider.TSQLiteUniProvider"))
    GTEST_SKIP() << "the SQLite data-access provider is not built";
  TDBObjectFactory f("Sqlite");
  EXPECT_EQ(f.GetDBType(), "Sqlite");
  ASSERT_NE(f.GetLogon(), nullptr);
  ASSERT_NE(f.GetConnection(), nullptr);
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
  EXPECT_EQ(f.GetDictionary()->GetTables("").size(), 2u);
}

TEST_F(FactoryTest, CreateConnectionProviderNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"Sqlite", "SQLite"}, {"Oracle", "Oracle"}, {"Postgres", "PostgreSQL"}, {"sql server", "SQL Server"},
      {"MySQL", "MySQL"},
  };
  for (const auto& [kind, provider] : cases) {
    auto c = TDBObjectFactory::CreateConnection(kind);
    EXPECT_EQ(c->ProviderName, provider) << kind;
    EXPECT_FALSE(c->LoginPrompt);
  }
}

TEST_F(FactoryTest, LookupAndCastErrors) {
  EXPECT_EQ(ErrorOf([] { TDBObjectFactory::NewDBHelper("MsSql"); }),
            "Can not find class type: UMsSqlDBHelper.TMsSqlDBHelper");
  EXPECT_EQ(ErrorOf([] { TDBObjectFactory f("MsSql"); }),
            "Can not find class type: MsSqlUniProvider.TMsSqlUniProvider");
  // A kind no test registers a logon form for (another test of this program
  // registers one for Sqlite, and registrations live for the process).
  EXPECT_EQ(ErrorOf([] { TDBObjectFactory::NewLogonForm("Nobody"); }),
            "Can not find class type: UNobodyLogonForm.TNobodyLogonForm");

  TRttiUtil::Register<TNotAHelper>("UFooDBHelper.TFooDBHelper");
  EXPECT_EQ(ErrorOf([] { TDBObjectFactory::NewDBHelper("Foo"); }),
            "Cast Error: TObject to TDBHelper, Real type: TNotAHelper");
  TRttiUtil::Register<TNotAHelper>("UFooDBLogonOption.TFooDBLogonOption");
  EXPECT_EQ(ErrorOf([] { TDBObjectFactory::NewDBLogonOption("Foo"); }),
            "Cast Error: TObject to TDBLogonOption, Real type: TNotAHelper");
  TRttiUtil::Register<TNotAHelper>("FooUniProvider.TFooUniProvider");
  EXPECT_EQ(ErrorOf([] { TDBObjectFactory::NewDBLogon("Foo"); }),
            "Cast Error: TComponent to TUniProvider, Real type: TNotAHelper");
  TRttiUtil::RegisterComponentClass("UFooLogonForm.TFooLogonForm", [](TComponent* owner) {
    return std::unique_ptr<TComponent>(new TNotAForm(owner));
  });
  EXPECT_EQ(ErrorOf([] { TDBObjectFactory::NewLogonForm("Foo"); }),
            "Cast Error: TComponent to TDBLogonForm, Real type: TNotAForm");
}

TEST_F(FactoryTest, NewObjectsByKind) {
  EXPECT_EQ(TDBObjectFactory::NewDBHelper("SQLite")->QuoteName("a b"), "[a b]");
  EXPECT_EQ(TDBObjectFactory::NewDBLogonOption("Sqlite")->GetListKey(), "Software\\Brelvane\\SqliteList");
  TRttiUtil::RegisterComponentClass("USqliteLogonForm.TSqliteLogonForm", [](TComponent* owner) {
    return std::unique_ptr<TComponent>(new TTestLogonForm(owner));
  });
  EXPECT_EQ(TDBObjectFactory::NewLogonForm("Sqlite")->ClassName(), "TTestLogonForm");
  if (TRttiUtil::IsRegistered("SQLiteUniProvider.TSQLiteUniProvider")) {
    auto logon = TDBObjectFactory::NewDBLogon("Sqlite");
    TDBLogonForm* form = logon->GetLogonForm();
    EXPECT_EQ(form->Connection, logon->GetConnection());
    EXPECT_EQ(form->SSHConnection, logon->GetSSHConnection());
    EXPECT_EQ(form->LogonOption, logon->GetLogonOption());
  }
}

TEST_F(FactoryTest, ConvertObjectFactory) {
  TDBConvertObjectFactory f;
  TUniConnection c;
  f.SetConnection(&c);
  const std::pair<const char*, const char*> kinds[] = {
      {"SQLite", "Sqlite"}, {"Oracle", "Oracle"}, {"SQL Server", "MsSql"}, {"PostgreSQL", "Postgres"}};
  for (const auto& [provider, kind] : kinds) {
    c.ProviderName = provider;
    EXPECT_EQ(f.GetDBType(), kind);
  }
  const std::pair<int, int> buffers[] = {{0, 50}, {65536, 50}, {65535, 65535}, {1, 1}, {-3, 50}};
  for (const auto& [configured, used] : buffers) {
    TAppConfig cfg;
    cfg.ReadBuffer = configured;
    SetAppConfigForTesting(cfg);
    EXPECT_EQ(TDBConvertObjectFactory::GetReadBufferRows(), used) << configured;
  }
  SetAppConfigForTesting(TAppConfig{});
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

class TTestWriter : public TUniDBWriter {
 public:
  QM_CLASS_NAME(TTestWriter)
};

TEST_F(FactoryTest, ReadersWritersAndParsers) {
  TDBConvertObjectFactory f;
  TUniConnection c;
  c.ProviderName = "SQLite";
  f.SetConnection(&c);
  TAppConfig cfg;
  cfg.ReadBuffer = 70000;  // out of range: 50
  SetAppConfigForTesting(cfg);
  auto reader = f.NewDataReader();
  ASSERT_NE(dynamic_cast<TUniDBReader*>(reader.get()), nullptr);
  EXPECT_EQ(reader->GetFetchRows(), 50);
  cfg.ReadBuffer = 200;
  SetAppConfigForTesting(cfg);
  EXPECT_EQ(f.NewDataReader()->GetFetchRows(), 200);
  SetAppConfigForTesting(TAppConfig{});

  c.ProviderName = "DB2";
  TRttiUtil::Register<TNotAHelper>("UDB2Reader.TDB2Reader");
  EXPECT_EQ(ErrorOf([&] { f.NewDataReader(); }), "Cast Error: TObject to TDBReader, Real type: TNotAHelper");

  c.ProviderName = "MsSql";
  EXPECT_EQ(ErrorOf([&] { f.NewDataWriter(); }), "Can not find class type: UMsSqlWriter.TMsSqlWriter");
  c.ProviderName = "Foo";
  TRttiUtil::Register<TNotAHelper>("UFooWriter.TFooWriter");
  EXPECT_EQ(ErrorOf([&] { f.NewDataWriter(); }), "Cast Error: TObject to TDBWriter, Real type: TNotAHelper");
  TRttiUtil::Register<TTestWriter>("UFooWriter.TFooWriter");
  auto writer = f.NewDataWriter();
  EXPECT_EQ(writer->ClassName(), "TTestWriter");

  EXPECT_EQ(ErrorOf([] { TDBConvertObjectFactory::NewDateFormatParser("MsSql"); }),
            "Can not find class type: UMsSqlDateFormatParser.TMsSqlDateFormatParser");
  EXPECT_EQ(ErrorOf([] { TDBObjectFactory::NewTableCreator("Postgres"); }),
            "Can not find class type: UPostgresTableCreator.TPostgresTableCreator");
  TRttiUtil::Register<TNotAHelper>("UFooTableCreator.TFooTableCreator");
  EXPECT_EQ(ErrorOf([] { TDBObjectFactory::NewTableCreator("Foo"); }),
            "Cast Error: TObject to TTableCreator, Real type: TNotAHelper");
}

}  // namespace
}  // namespace qm
