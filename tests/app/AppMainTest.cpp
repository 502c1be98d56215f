/*
 * Tests the program entry point and the single application object. RunWith drives RunProgram with
 * captured streams to check each kind of argument, and other tests check startup settings,
 * CreateApp with its factories and accessors, and how errors are logged or reported in window and
 * command-line runs. ReportCapture and LogCapture hook the exception-report handler and the global
 * logger for as long as they live, so the checks can read what was shown or logged. AppTest clears
 * the program arguments before and after each test, and TearDown also clears the app name. Small
 * TQuernmill subclasses override one hook each (kind abbreviations, IsSameDB, RunGui,
 * RunCommandLine) to steer the object under test.
 */
#include <gtest/gtest.h>

#include "batch/BatchFileCreator.h"
#include "session/SessionSaver.h"
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Version.h"
#include "platform/Config.h"
#include "platform/ExceptionReport.h"
#include "platform/Folders.h"
#include "platform/Locale.h"
#include "platform/Messages.h"
#include "platform/ProgramArgs.h"
#include "platform/RegistryStore.h"
#include "app/CmdLineProcessor.h"
#include "app/Quernmill.h"
#include "app/help/HelpText.h"
#include "app/Window.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "factory/DBObjectFactory.h"
#include "script/Messages.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::ScopedHome;

// Runs RunProgram with the given arguments and captures both streams.
struct ProgramRun {
  int status;
  std::string out, err;
};
// RunWith puts "quernmill" in as argv[0] and ends argv with a null pointer, as a C main expects.
// The char pointers point into the local args copy, so they stay valid through the call.
ProgramRun RunWith(std::vector<std::string> args) {
  args.insert(args.begin(), "quernmill");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Capture starts before RunProgram runs, so everything it prints to either stream ends up in the
  // returned strings.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = RunProgram(static_cast<int>(args.size()), argv.data());
  ProgramRun r{status, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
  return r;
}

// Collects the exception reports shown while it lives.
class ReportCapture {
 public:
  ReportCapture() {
    // Every message is recorded. The destructor sets the handler back to nullptr, so no report
    // arriving after this object is gone can reach its freed vector.
    SetExceptionReportHandler([this](const std::string& m) { Messages.push_back(m); });
  }
  ~ReportCapture() { SetExceptionReportHandler(nullptr); }
  std::vector<std::string> Messages;
};

class LogCapture {
 public:
  // The logger keeps the address of appender_, so the appender is removed in the destructor before
  // the member dies. The default level, llDebug, lets debug lines through too.
  explicit LogCapture(int level = llDebug) : appender_(level, 0) { GlobalLogger().AddAppender(&appender_); }
  ~LogCapture() { GlobalLogger().RemoveAppender(&appender_); }
  // Has checks whether part occurs anywhere in the text collected so far.
  bool Has(const std::string& part) const { return appender_.GetText().find(part) != std::string::npos; }

 private:
  TMemoryLogAppender appender_;
};

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Arguments left over from one test would make the next run a command-line run. TearDown also
    // undoes SetAppNameForTesting.
    SetProgramArguments(std::vector<std::string>{});
  }
  void TearDown() override {
    SetProgramArguments(std::vector<std::string>{});
    SetAppNameForTesting("");
  }
  // The paths these tests expect are built from home_.Home() and home_.DataHome().
  ScopedHome home_;
};

TEST_F(AppTest, ProgramStatuses) {
  {
    // Without arguments: the window run (offscreen, ended by its test hook)
    // ends with 0; a build without the desktop says so with the usage and 2.
    test::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    // The window-close hook ends the offscreen window after 100 ms, so the run returns without any
    // input.
    test::ScopedEnv close("QM_WINDOW_CLOSE_AFTER_MS", "100");
    const ProgramRun none = RunWith({});
    EXPECT_EQ(none.out, "");
    // The expected status depends on whether this build has the window run.
    if (HaveWindowRun()) {
      EXPECT_EQ(none.status, 0) << none.err;
    } else {
      EXPECT_EQ(none.status, 2);
      EXPECT_NE(none.err.find("usage: quernmill"), std::string::npos);
    }
  }

  for (const char* help : {"--help", "-h"}) {
    const ProgramRun r = RunWith({help});
    EXPECT_EQ(r.status, 0) << help;
    EXPECT_EQ(r.out, HelpText()) << help;
    EXPECT_EQ(r.err, "");
  }

  // "script" is a subcommand with its own statuses
  const ProgramRun script = RunWith({"script"});
  EXPECT_EQ(script.status, 1);
  // With no further arguments, the script subcommand fails with status 1 and names sqlite_database
  // as the missing argument.
  EXPECT_NE(script.err.find(std::string(script_msg::kMissingArgument) + "sqlite_database"), std::string::npos);
  EXPECT_EQ(RunWith({"script", "--help"}).out, script_msg::kUsage);

  const ProgramRun version = RunWith({"--version"});
  EXPECT_EQ(version.status, 0);
  // The version line is "Quernmill " followed by QM_VERSION_TEXT and one line end.
  EXPECT_EQ(version.out, std::string("Quernmill ") + QM_VERSION_TEXT + "\n");

  // Any other argument, understood or not, selects the command-line run,
  // whose status says how it went.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"session=" + home_.Home() + "/a.uld"}, 1, "session file: " + home_.Home() + "/a.uld not exists."},
      {{"--nonsense"}, 1, "unknown argument: --nonsense"},
      {{"logfile=x.log", "--version"}, 0, ""},
  };
  for (const auto& c : cases) {
    const ProgramRun r = RunWith(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    if (c.err.empty())
      EXPECT_EQ(r.err, "") << c.args[0];
    else
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // Each case is checked again after its run: the global App must be null once RunProgram
    // returns.
    EXPECT_EQ(App, nullptr) << "the application object ends with its run";
  }
}

TEST_F(AppTest, StartupActionsReadConfigAndTheStartDialogSetting) {
  // config.ini is written with CR LF line ends into the product's app-data folder.
  // RunStartupActions must read ReadBuffer=300 from its [DBRead] section.
  test::WriteFileBytes(GetAppDataDir(kProductName) + "config.ini", "[DBRead]\r\nReadBuffer=300\r\n");
  // The stored text "-1" reads as true here, and "False" reads as false below.
  TRegistryStore::User().WriteString(kAppRegKey, "NotShowLaunch", "-1");
  const TStartupSettings first = RunStartupActions();
  EXPECT_TRUE(first.NotShowLaunch);
  ASSERT_NE(first.Config, nullptr);
  EXPECT_EQ(first.Config->ReadBuffer, 300);
  // Startup actions also install the debug helper's appender.
  EXPECT_NE(TDebugHelper::Appender(), nullptr);

  TRegistryStore::User().WriteString(kAppRegKey, "NotShowLaunch", "False");
  EXPECT_FALSE(RunStartupActions().NotShowLaunch);
}

// The configuration the application is made with reaches what its factories
// make (here the rows per fetch of a reader) and nothing else: a second
// application made without one has the built-in defaults.
TEST_F(AppTest, TheConfigurationTravelsWithTheApplicationsKinds) {
  // The config is shared, so the application and its kinds can be compared by address with
  // config.get().
  auto config = std::make_shared<TAppConfig>();
  config->ReadBuffer = 300;
  config->SetValue("Security", "PasswordKey", "k9");
  {
    const std::unique_ptr<TQuernmill> app = TConvertApp::CreateApp<TQuernmill>(config);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(&app->Config(), config.get());
    EXPECT_EQ(&app->DestDBFactory->GetKind().Config(), config.get());
    EXPECT_EQ(app->SourceConvertFactory->GetReadBufferRows(), 300);
    EXPECT_EQ(app->GetSourceLogonOption()->PasswordKey, "k9");
    // Require turns the abbreviation "Ora" into the kind named "Oracle".
    EXPECT_EQ(app->Kinds().Require("Ora").Name(), "Oracle");
  }
  const std::unique_ptr<TQuernmill> plain = TConvertApp::CreateApp<TQuernmill>();
  ASSERT_NE(plain, nullptr);
  // Without a config, a reader fetches 50 rows at a time and the password key is
  // kDefaultPasswordKey.
  EXPECT_EQ(plain->SourceConvertFactory->GetReadBufferRows(), 50);
  EXPECT_EQ(plain->GetSourceLogonOption()->PasswordKey, kDefaultPasswordKey);
}

TEST_F(AppTest, OneApplicationObjectAndItsAccessors) {
  EXPECT_EQ(App, nullptr);
  // Before any CreateApp, Instance throws with this exact message. FAIL only runs if nothing was
  // thrown.
  try {
    TApp::Instance();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TApp not create.");
  }
  EXPECT_THROW(TConvertApp::ConvertApp(), Exception);
  try {
    TDBConvertApp::DBConvertApp();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TDBConvertApp not create.");
  }

  std::unique_ptr<TQuernmill> app = TConvertApp::CreateApp<TQuernmill>();
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(TQuernmill::Instance(), app.get());
  EXPECT_EQ(TApp::Instance(), app.get());
  EXPECT_EQ(TDBConvertApp::DBConvertApp(), app.get());
  // A second CreateApp while one object lives returns null and throws nothing.
  EXPECT_EQ(TConvertApp::CreateApp<TQuernmill>(), nullptr) << "a second object is refused silently";
  EXPECT_EQ(App, app.get());

  EXPECT_EQ(app->SourceDBType, "Sqlite");
  EXPECT_EQ(app->DestDBType, "Oracle");
  EXPECT_FALSE(app->IsSameDB());
  EXPECT_TRUE(app->UseIsoDateTimeText());
  EXPECT_EQ(app->GetSourceDBInfo(), "") << "no logon yet";
  EXPECT_EQ(app->GetDestDBInfo(), "");
  EXPECT_FALSE(app->GuiMode);
  ASSERT_TRUE(app->SessionManager);
  ASSERT_TRUE(app->LogonBatchFileCreator);
  EXPECT_EQ(app->LogonBatchFileCreator->SourceLogonOption, app->GetSourceLogonOption());
  EXPECT_EQ(app->LogonBatchFileCreator->DestLogonOption, app->GetDestLogonOption());
  EXPECT_NE(app->LogonBatchFileCreator->SourceLogonOption, nullptr);

  // Destroying the owner's object sets the global App back to null.
  app.reset();
  EXPECT_EQ(App, nullptr);
}

// A product whose source kind is empty and whose target is given by the
// abbreviation "Ora".
class TAbbrevApp : public TQuernmill {
 protected:
  // An empty source abbreviation gives no source DB factory, a null source logon option and empty
  // source info. The source convert factory still exists, with no connection.
  std::string SourceDBAbbreviation() const override { return ""; }
  std::string DestDBAbbreviation() const override { return "Ora"; }
};

TEST_F(AppTest, KindAbbreviationsAreNormalisedAndAnEmptyKindHasNoFactory) {
  const auto app = TConvertApp::CreateApp<TAbbrevApp>();
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->SourceDBType, "");
  EXPECT_EQ(app->DestDBType, "Oracle");
  EXPECT_EQ(app->SourceDBFactory, nullptr);
  ASSERT_NE(app->DestDBFactory, nullptr);
  EXPECT_EQ(app->DestDBFactory->GetDBType(), "Oracle");
  ASSERT_NE(app->SourceConvertFactory, nullptr) << "both convert factories always exist";
  EXPECT_EQ(app->SourceConvertFactory->GetConnection(), nullptr);
  EXPECT_EQ(app->GetSourceLogonOption(), nullptr);
  EXPECT_EQ(app->GetSourceDBInfo(), "");
}

class TUnknownKindApp : public TQuernmill {
 protected:
  // An abbreviation no kind knows makes construction fail. CreateApp then returns null and shows
  // exactly one report listing the supported kinds.
  std::string DestDBAbbreviation() const override { return "Nosuch"; }
};

TEST_F(AppTest, FailedConstructionIsReportedAndAbandoned) {
  ReportCapture reports;
  EXPECT_EQ(TConvertApp::CreateApp<TUnknownKindApp>(), nullptr);
  EXPECT_EQ(App, nullptr);
  ASSERT_EQ(reports.Messages.size(), 1u);
  EXPECT_EQ(reports.Messages[0], "The database kind \"Nosuch\" is not supported (supported: Oracle, Sqlite).");
}

class TSameDBApp : public TQuernmill {
 public:
  // With IsSameDB true, one DB factory serves both sides, so DestDBFactory and SourceDBFactory are
  // the same pointer.
  bool IsSameDB() override { return true; }
};

TEST_F(AppTest, FactoriesPerSideAndOneSharedFactoryWhenSameDB) {
  std::unique_ptr<TQuernmill> app = TConvertApp::CreateApp<TQuernmill>();
  ASSERT_NE(app, nullptr);
  ASSERT_NE(app->SourceDBFactory, nullptr);
  ASSERT_NE(app->DestDBFactory, nullptr);
  EXPECT_NE(app->SourceDBFactory, app->DestDBFactory);
  EXPECT_EQ(app->SourceDBFactory->GetDBType(), "Sqlite");
  EXPECT_EQ(app->DestDBFactory->GetDBType(), "Oracle");
  EXPECT_EQ(app->SourceConvertFactory->GetConnection(), app->SourceDBFactory->GetConnection());
  EXPECT_EQ(app->DestConvertFactory->GetConnection(), app->DestDBFactory->GetConnection());
  EXPECT_EQ(app->GetSourceLogonOption(), app->SourceDBFactory->GetLogon()->GetLogonOption());
  EXPECT_NE(app->GetDestLogonOption(), nullptr);
  // FreeDBFactories sets the factory pointers back to null before the object itself is destroyed.
  app->FreeDBFactories();
  EXPECT_EQ(app->SourceDBFactory, nullptr);
  EXPECT_EQ(app->DestConvertFactory, nullptr);
  app.reset();

  const auto same = TConvertApp::CreateApp<TSameDBApp>();
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->DestDBFactory, same->SourceDBFactory);
  EXPECT_EQ(same->DestConvertFactory->GetConnection(), same->SourceDBFactory->GetConnection());
  EXPECT_EQ(TConvertApp::CreateApp<TSameDBApp>(), nullptr) << "one application object at a time";
  // Destroyed at the end of the scope: the shared factory is freed once (the
  // sanitizer checks).
}

TEST_F(AppTest, SourceDBInfoAfterLogonToSqlite) {
  const std::unique_ptr<TQuernmill> app = TConvertApp::CreateApp<TQuernmill>();
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->GetSourceDBInfo(), "");
  TUniConnection* connection = app->SourceDBFactory->GetConnection();
  const std::string file = home_.Home() + "/source.db";
  // The source file is made with the SQLite C library itself, so Connect has a real database to
  // open.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "create table t (id integer)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  connection->Database = file;
  connection->Connect();
  const std::string version = connection->ServerVersion();
  // The version the connection reports contains the version of the linked SQLite library.
  EXPECT_NE(version.find(sqlite3_libversion()), std::string::npos) << version;
  // The info is two CR LF-separated lines, kind first and then the version.
  EXPECT_EQ(app->GetSourceDBInfo(), "DB Type: Sqlite\r\nVersion: " + version);
  EXPECT_EQ(app->GetDestDBInfo(), "") << "the target is not logged on";
  std::string info;
  app->GetSystemInfo(info);
  // System info gains a "Source DB Version" line only for a side that is logged on, so there is no
  // Dest line here.
  EXPECT_NE(info.find("\r\nSource DB Version: " + version), std::string::npos) << info;
  EXPECT_EQ(info.find("Dest DB Version"), std::string::npos);
  connection->Close();
}

// A window run whose window only records what it sees.
class TWindowApp : public TQuernmill {
 public:
  // The overridden RunGui stores what it observed in static members, because the test reads them
  // after Run has returned.
  void RunGui() override {
    SawGuiMode = GuiMode;
    AppendersDuringRun = GlobalLogger().Appenders().size();
    SawFileAppender = FileAppender != nullptr;
    if (FileAppender) LogPath = FileAppender->FileName;
    // Logging an error during the run sets the error sentinel, and HandleApplicationException then
    // reports the exception and clears the sentinel.
    GlobalLogger().Error("window error");
    SawErrors = TExceptionStat::HasErrors();
    HandleApplicationException(std::runtime_error("unhandled in window"));
    ErrorsAfterHandler = TExceptionStat::HasErrors();
  }
  // ErrorsAfterHandler starts out true, so a run that never gets past the handler fails the
  // EXPECT_FALSE check below.
  static inline bool SawGuiMode = false, SawFileAppender = false, SawErrors = false,
                     ErrorsAfterHandler = true;
  static inline std::string LogPath;
  static inline size_t AppendersDuringRun = 0;
};

TEST_F(AppTest, WindowRunLogsErrorsToExceptionLogUnderTheProgramName) {
  // The app name is set before CreateApp, so the exception log lands at
  // DataHome/mymill/exception.log.
  SetAppNameForTesting("mymill");
  ReportCapture reports;
  const auto app = TConvertApp::CreateApp<TWindowApp>();
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->AppName, "mymill");
  const size_t appendersBefore = GlobalLogger().Appenders().size();
  EXPECT_EQ(app->Run(), 0);
  EXPECT_EQ(App, app.get()) << "the run ends, the object lives on with its owner";
  EXPECT_TRUE(TWindowApp::SawGuiMode);
  EXPECT_TRUE(TWindowApp::SawFileAppender);
  EXPECT_TRUE(TWindowApp::SawErrors);
  EXPECT_FALSE(TWindowApp::ErrorsAfterHandler) << "the handler clears the error sentinel";
  EXPECT_EQ(TWindowApp::LogPath, home_.DataHome() + "/mymill/exception.log");
  EXPECT_EQ(reports.Messages, (std::vector<std::string>{"unhandled in window"}));
  // The window run adds two appenders while it lasts, the exception log and the error sentinel,
  // and removes both when it ends.
  EXPECT_EQ(TWindowApp::AppendersDuringRun, appendersBefore + 2) << "exception.log and the error sentinel";
  EXPECT_EQ(GlobalLogger().Appenders().size(), appendersBefore) << "both window-run appenders are detached";

  const std::string log = test::ReadFileBytes(TWindowApp::LogPath);
  // Each entry ends with "] [error]", a tab, the message and CR LF. The exception log takes no
  // debug lines.
  EXPECT_NE(log.find("] [error]\twindow error\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] [error]\tunhandled in window\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("[debug]"), std::string::npos);
}

TEST_F(AppTest, UnhandledErrorOutsideAWindowRunIsOnlyLogged) {
  ReportCapture reports;
  LogCapture log;
  const std::unique_ptr<TQuernmill> app = TConvertApp::CreateApp<TQuernmill>();
  ASSERT_NE(app, nullptr);
  // Outside a window run nothing is reported. The exception is only logged at error level.
  app->HandleApplicationException(std::runtime_error("quiet"));
  EXPECT_TRUE(reports.Messages.empty());
  EXPECT_TRUE(log.Has("[error]\tquiet"));
}

class TThrowingCommandLine : public TQuernmill {
 public:
  bool RunCommandLine() override { throw Exception("processor failed"); }
};

TEST_F(AppTest, ErrorEscapingTheCommandLineRunIsLoggedAtErrorLevel) {
  // A session= argument makes this a command-line run, so Run calls the overridden RunCommandLine.
  // Its exception is logged and turns into status 1.
  SetProgramArguments(std::vector<std::string>{"session=x.uld"});
  LogCapture log;
  const auto app = TConvertApp::CreateApp<TThrowingCommandLine>();
  ASSERT_NE(app, nullptr);
  EXPECT_TRUE(app->IsCommandLineMode());
  EXPECT_EQ(app->Run(), 1) << "logged, and the run's status says it failed";
  // The "Start" debug line is logged before the command line runs.
  EXPECT_TRUE(log.Has("[debug]\tStart "));
  EXPECT_TRUE(log.Has("[error]\tprocessor failed"));
}

TEST_F(AppTest, SystemInfo) {
  // The German locale is in effect only while GetSystemInfo runs, and is reset before the checks
  // so later tests see the default.
  LocaleInfo de;
  de.DecimalSeparator = ',';
  de.LanguageName = "German";
  SetLocaleForTesting(de);
  const std::unique_ptr<TQuernmill> app = TConvertApp::CreateApp<TQuernmill>();
  ASSERT_NE(app, nullptr);
  std::string text = "replaced";
  app->GetSystemInfo(text);
  SetLocaleForTesting(LocaleInfo{});
  const auto first = text.find("\r\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_GT(first, 0u) << "the operating-system description comes first";
  // Everything from the first line end on is exactly the language line and the decimal-separator
  // line.
  EXPECT_EQ(text.substr(first), "\r\nSystem Language: German\r\nSystem Decimal Separator: ,");
}

}  // namespace
}  // namespace qm
