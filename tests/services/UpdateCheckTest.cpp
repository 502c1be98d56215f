/*
 * Tests the update checker. CompareVersions orders version texts, ParseUpdateDocument reads and
 * filters the JSON answer, and TUpdateChecker fetches that answer over HTTP from a
 * LocalHttpServer. Fixture builds every checker over one shared TRegistryStore file and a settable
 * clock, so the last check time, skipped version and reminder written by one checker are seen by
 * the next. Connection counts on the server show whether any request was made at all.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "Version.h"
#include "log/Exception.h"
#include "services/HttpClient.h"
#include "services/Messages.h"
#include "services/UpdateCheck.h"
#include "support/TestSupport.h"
#include "services/LocalHttpServer.h"

namespace qm {
namespace {

using test::LocalHttpServer;
using test::ScopedEnv;
using test::TempDir;

// No proxy of the machine running the tests may stand between the check
// and the local server.
struct NoProxy {
  ScopedEnv a{"http_proxy", std::nullopt}, b{"https_proxy", std::nullopt}, c{"HTTPS_PROXY", std::nullopt},
      d{"ALL_PROXY", std::nullopt}, e{"all_proxy", std::nullopt};
};

struct Fixture {
  NoProxy noProxy;
  TempDir dir;
  TRegistryStore store{dir.File("registry.ini")};
  // A fixed clock value. Tests move it forward by the check interval or the reminder delay to
  // cross their thresholds.
  int64_t now = 1'800'000'000;

  std::unique_ptr<TUpdateChecker> Checker(const std::string& url) {
    TAppConfig config;
    // An empty url leaves the Update URL unset, which is the case where no request may be made.
    if (!url.empty()) config.SetValue("Update", "URL", url);
    auto checker = std::make_unique<TUpdateChecker>(config, store);
    // Pinned so that the offered 1.4.0 counts as available and 1.3.2 as up to date.
    checker->CurrentVersion = "1.3.2";
    checker->Now = [this] { return now; };
    return checker;
  }
};

std::string Document(const std::string& version) {
  return R"({"version": ")" + version + R"(", "url": "https://example.org/get", "notes": "Faster \u00e9 loads"})";
}

TEST(UpdateVersions, CompareNumericallyPartByPart) {
  struct Case {
    const char* a;
    const char* b;
    int result;
  } cases[] = {
      {"1.4.0", "1.3.2", 1},  {"1.10", "1.9", 1},     {"1.3", "1.3.0", 0},     {"1.3.0.1", "1.3", 1},
      {"2", "10", -1},        {"1.4.0-beta", "1.4.0", -1}, {"1.4.0-beta", "1.3.9", 1}, {" 1.2 ", "1.2", 0},
      {"99999999999999999999999", "1", 1},
  };
  // Each case is checked both ways, so swapping the arguments must negate the result. Parts
  // compare as numbers, so 1.10 is above 1.9, and a 23-digit part must still compare. A suffixed
  // version sorts below its plain release but above the previous one.
  for (const auto& c : cases) {
    EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << c.a << " vs " << c.b;
    EXPECT_EQ(CompareVersions(c.b, c.a), -c.result) << c.b << " vs " << c.a;
  }
}

TEST(UpdateDocument, ReadsTheDocumentedMembers) {
  TUpdateInfo info = ParseUpdateDocument(Document("1.4.0"));
  EXPECT_EQ(info.Version, "1.4.0");
  EXPECT_EQ(info.Url, "https://example.org/get");
  EXPECT_EQ(info.Notes, "Faster \xC3\xA9 loads");
  // Only web addresses are kept for the window to open.
  for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "ftp://x/y", ""}) {
    // The url is spliced into an otherwise valid document, so only the url filter can empty it.
    info = ParseUpdateDocument(std::string(R"({"version": "2.0", "url": ")") + url + "\"}");
    EXPECT_EQ(info.Url, "") << url;
  }
  for (const char* bad : {"", "[]", "{\"version\": 2}", "{\"url\": \"https://x\"}", "{\"version\": \"latest\"}",
                          "{\"version\": \"1.0\"", "<html>"}) {
    // Each is rejected: empty text, an array, a numeric version, no version, a version with no
    // digits, cut-off JSON, and HTML.
    EXPECT_THROW(ParseUpdateDocument(bad), Exception) << bad;
  }
}

TEST(UpdateCheck, BackgroundCheckAgainstALocalServerAtMostOnceADay) {
  Fixture f;
  LocalHttpServer server([](const std::string&) { return LocalHttpServer::Response(200, Document("1.4.0")); });
  auto checker = f.Checker(server.Url());
  // A new store holds no last check time, so the first check is due.
  ASSERT_TRUE(checker->Due());

  std::mutex m;
  std::condition_variable cv;
  std::optional<TUpdateResult> got;
  std::thread::id callbackThread;
  // Start returns true once a background check has begun. The callback records the result and its
  // thread under m.
  ASSERT_TRUE(checker->Start([&](const TUpdateResult& r) {
    std::lock_guard<std::mutex> lock(m);
    got = r;
    callbackThread = std::this_thread::get_id();
    cv.notify_all();
  }));
  {
    std::unique_lock<std::mutex> lock(m);
    // The predicate covers both a callback that ran before the wait and spurious wakeups. The test
    // fails after 30 seconds.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return got.has_value(); }));
  }
  // Wait joins the check, so the store value and server counts below are final.
  checker->Wait();
  EXPECT_EQ(got->Outcome, TUpdateOutcome::Available) << got->Error;
  EXPECT_EQ(got->Info.Version, "1.4.0");
  EXPECT_EQ(got->Info.Url, "https://example.org/get");
  // The callback runs on the checker's own thread, not on the caller's.
  EXPECT_NE(callbackThread, std::this_thread::get_id());
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].rfind("GET /latest.json HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(server.Requests()[0].find("User-Agent: Quernmill/" QM_VERSION_TEXT), std::string::npos);
  // The store holds the clock's value at the time of the check.
  EXPECT_EQ(f.store.ReadInteger(supportmsg::kUpdateRegKey, supportmsg::kLastCheckValue), f.now);

  // Within a day (also for a new checker: the time is in the store) nothing
  // is asked again.
  f.now += TUpdateChecker::kCheckInterval - 1;
  // One second short of the interval is still not due, and Start refuses without calling back or
  // connecting. One more second makes the check due.
  auto next = f.Checker(server.Url());
  EXPECT_FALSE(next->Due());
  EXPECT_FALSE(next->Start([](const TUpdateResult&) { ADD_FAILURE() << "checked twice a day"; }));
  next->Wait();
  EXPECT_EQ(server.Connections(), 1);
  f.now += 1;
  EXPECT_TRUE(next->Due());
}

TEST(UpdateCheck, SkipThisVersionAndRemindMeLaterAreRemembered) {
  Fixture f;
  std::string offered = "1.4.0";
  LocalHttpServer server([&](const std::string&) { return LocalHttpServer::Response(200, Document(offered)); });
  auto checker = f.Checker(server.Url());
  // With the current version at 1.3.2, the offered 1.4.0 is newer.
  EXPECT_EQ(checker->CheckNow().Outcome, TUpdateOutcome::Available);

  checker->SkipVersion("1.4.0");
  // Skipping matches only that exact version: 1.4.1 is offered again, and a version not above
  // 1.3.2 gives UpToDate, not Skipped.
  EXPECT_EQ(f.Checker(server.Url())->CheckNow().Outcome, TUpdateOutcome::Skipped);
  offered = "1.4.1";
  EXPECT_EQ(f.Checker(server.Url())->CheckNow().Outcome, TUpdateOutcome::Available);
  offered = "1.3.2";
  EXPECT_EQ(f.Checker(server.Url())->CheckNow().Outcome, TUpdateOutcome::UpToDate);

  // The reminder is stored, so a new checker is not due until kRemindDelay has passed on the
  // clock.
  checker->RemindLater();
  auto later = f.Checker(server.Url());
  EXPECT_FALSE(later->Due());
  f.now += TUpdateChecker::kRemindDelay;
  EXPECT_TRUE(later->Due());
}

TEST(UpdateCheck, FailuresAreReportedNeverFollowedElsewhere) {
  Fixture f;
  std::string response;
  // The captured response is swapped for each case, so one server serves every failure.
  LocalHttpServer server([&](const std::string&) { return response; });
  struct Case {
    std::string response;
    const char* errorPart;
  } cases[] = {
      {LocalHttpServer::Response(404, "missing"), "404"},
      {LocalHttpServer::Response(200, "<html>not json</html>"), "update information cannot be read"},
      // A redirect to another scheme is not followed.
      {LocalHttpServer::Response(302, "", "Location: file:///etc/passwd\r\n"), "Cannot reach"},
      {LocalHttpServer::Response(200, std::string(100 * 1024, ' ')), "too large"},
  };
  // Each answer must end as Failed with an error that names its cause, and no notes may carry text
  // from the redirect target.
  for (const auto& c : cases) {
    response = c.response;
    const TUpdateResult r = f.Checker(server.Url())->CheckNow();
    EXPECT_EQ(r.Outcome, TUpdateOutcome::Failed) << c.errorPart;
    EXPECT_NE(r.Error.find(c.errorPart), std::string::npos) << r.Error;
    EXPECT_EQ(r.Info.Notes.find("root:"), std::string::npos);
  }
  // A redirect within http(s) is followed.
  LocalHttpServer target([](const std::string&) { return LocalHttpServer::Response(200, Document("9.0")); });
  // A redirect to another http server is followed, and its 9.0 counts as available.
  response = LocalHttpServer::Response(302, "", "Location: " + target.Url() + "\r\n");
  EXPECT_EQ(f.Checker(server.Url())->CheckNow().Outcome, TUpdateOutcome::Available);
}

TEST(UpdateCheck, WithoutAnAddressNothingIsEverAsked) {
  Fixture f;
  LocalHttpServer server([](const std::string&) { return LocalHttpServer::Response(200, Document("9.0")); });
  // Every request of libcurl would go to the local server through these.
  ScopedEnv proxy("http_proxy", server.Url("/")), all("ALL_PROXY", server.Url("/"));
  // With no URL, the checker is never due, Start refuses, CheckNow fails and no check time is
  // stored. This holds even though the proxy variables would route any request to the server.
  auto checker = f.Checker("");
  EXPECT_FALSE(checker->Due());
  EXPECT_FALSE(checker->Start([](const TUpdateResult&) { ADD_FAILURE() << "called back"; }));
  checker->Wait();
  EXPECT_EQ(checker->CheckNow().Outcome, TUpdateOutcome::Failed);
  EXPECT_FALSE(f.store.ReadInteger(supportmsg::kUpdateRegKey, supportmsg::kLastCheckValue).has_value());
  // An address made only of spaces also counts as none.
  auto blank = f.Checker("   ");
  EXPECT_FALSE(blank->Start(nullptr));
  // The short pause gives any stray request time to arrive before the connections are counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(server.Connections(), 0);
}

TEST(UpdateCheck, DestroyingTheCheckerStopsARunningCheck) {
  Fixture f;
  std::atomic<bool> release{false};
  // The handler holds the connection until release, so the check is still in flight when the
  // checker is destroyed.
  LocalHttpServer server([&](const std::string&) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return LocalHttpServer::Response(200, Document("9.0"));
  });
  // Timed from before Start until after the checker is destroyed, which must end the transfer
  // without calling back.
  const auto start = std::chrono::steady_clock::now();
  {
    auto checker = f.Checker(server.Url());
    ASSERT_TRUE(checker->Start([](const TUpdateResult&) { ADD_FAILURE() << "called back after stop"; }));
    while (server.Connections() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Well before the transfer's own timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // Lets the blocked handler return, so the server's destructor can join its thread.
  release = true;
}

}  // namespace
}  // namespace qm
