/*
 * Checks the error report path from end to end. Base64Lines wraps encoded bytes in lines,
 * BuildErrorReport fills the message, trace, version, system and time, and SaveErrorReport writes
 * each report to a new owner-only file in the product documents folder. SendErrorReport posts only
 * to a configured https address. The HttpClient test drives HttpRequest against a LocalHttpServer
 * that records each raw request, so the tests can check the method, headers, body, the answer
 * limit and how many connections were made.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "Version.h"
#include "log/Exception.h"
#include "platform/Folders.h"
#include "services/ErrorReport.h"
#include "services/HttpClient.h"
#include "services/Messages.h"
#include "support/TestSupport.h"
#include "services/LocalHttpServer.h"

namespace qm {
namespace {

using test::FileExists;
using test::LocalHttpServer;
using test::ReadFileBytes;
using test::ScopedEnv;
using test::ScopedHome;
using test::TempDir;
using test::WriteFileBytes;

TEST(ErrorReport, Base64OfKnownVectors) {
  std::string line;
  // Nineteen groups of three input bytes give 19 × 4 = 76 output characters, which is one full
  // line before its break.
  for (int i = 0; i < 19; ++i) line += "YWFh";  // "aaa": 57 bytes fill one line
  struct Case {
    std::string in, out;
  } cases[] = {{"", ""},
               {"f", "Zg==\n"},
               {"fo", "Zm8=\n"},
               {"foobar", "Zm9vYmFy\n"},
               {std::string("\0\xff\x10", 3), "AP8Q\n"},
               {std::string(57, 'a'), line + "\n"},
               {std::string(58, 'a'), line + "\nYQ==\n"}};
  // Empty input gives an empty string with no line break. With 58 bytes the last byte spills onto
  // a second line, padded with two '='. Only the size is streamed on failure because the input may
  // hold unprintable bytes.
  for (const auto& c : cases) EXPECT_EQ(Base64Lines(c.in), c.out) << c.in.size();
}

TEST(ErrorReport, SavedAsOneFileInTheDocumentsFolderNeverOverwriting) {
  ScopedHome home;
  TempDir shots;
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\0');
  WriteFileBytes(shots.File("window.png"), png);

  // The message holds a line break followed by text shaped like a field, so the saved text can
  // show that it stays inside the Message field.
  TErrorReport report = BuildErrorReport("Access violation\nTime: forged", "frame one\nframe two");
  report.ScreenshotFile = shots.File("window.png");
  EXPECT_NE(report.ProgramVersion.find(QM_VERSION_TEXT), std::string::npos);
  EXPECT_FALSE(report.System.empty());
  EXPECT_EQ(report.Time.size(), 19u);

  // Two saves of the same report must get different names but hold identical text, so an existing
  // report is never overwritten.
  const std::string first = SaveErrorReport(report);
  const std::string second = SaveErrorReport(report);
  EXPECT_NE(first, second);
  EXPECT_EQ(std::filesystem::path(first).parent_path(), GetProductDocumentsFolder());
  const std::string text = ReadFileBytes(first);
  EXPECT_EQ(ReadFileBytes(second), text);
  // rfind at position 0 matches only at the very start, so the header and Time line must open the
  // file.
  EXPECT_EQ(text.rfind("Quernmill exception report\nTime: " + report.Time + "\n", 0), 0u);
  // A line break in the message cannot make a field of its own.
  EXPECT_NE(text.find("Message: Access violation\n  Time: forged\n"), std::string::npos);
  EXPECT_NE(text.find("Program: Quernmill " QM_VERSION_TEXT), std::string::npos);
  EXPECT_NE(text.find("System: " + report.System + "\n"), std::string::npos);
  EXPECT_NE(text.find("\nDebug trace:\nframe one\nframe two\n"), std::string::npos);
  // The screenshot is named by its file name alone, and its bytes follow in the same wrapped
  // Base64 as the known vectors.
  EXPECT_NE(text.find("\nScreenshot: window.png (PNG, base64)\n" + Base64Lines(png)), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(first.c_str(), &st), 0);
  // Only the owner may read or write the saved report.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A screenshot that is gone leaves a note; the report is still written.
  report.ScreenshotFile = shots.File("gone.png");
  EXPECT_NE(ReadFileBytes(SaveErrorReport(report)).find("Screenshot: Cannot open file"), std::string::npos);
  // A folder passed explicitly is used as given: a missing folder is reported as an Exception, not
  // created.
  EXPECT_THROW(SaveErrorReport(report, shots.File("no/such/folder")), Exception);
}

TEST(ErrorReport, TraceIsTheCallersStack) {
  const TErrorReport report = BuildErrorReport("boom");
  // When no trace is passed in, at least two line breaks show that more than one frame was
  // captured.
  EXPECT_GE(std::count(report.Trace.begin(), report.Trace.end(), '\n'), 2);
}

TEST(ErrorReport, SendOnlyOverHttpsToTheConfiguredAddress) {
  // Clearing the proxy variables keeps every request going straight to the local server.
  ScopedEnv proxy("http_proxy", std::nullopt), all("ALL_PROXY", std::nullopt);
  LocalHttpServer server([](const std::string&) { return LocalHttpServer::Response(200, "ok"); });
  const TErrorReport report = BuildErrorReport("boom", "trace");
  TAppConfig config;
  // A fresh config has no report address, so sending is refused with kNoReportUrl.
  EXPECT_FALSE(CanSendErrorReport(config));
  try {
    SendErrorReport(report, config);
    ADD_FAILURE() << "sent without an address";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), supportmsg::kNoReportUrl);
  }
  // A plain http address counts as configured for CanSendErrorReport, yet SendErrorReport still
  // refuses it with its own message.
  config.SetValue("Report", "URL", server.Url("/report"));
  EXPECT_TRUE(CanSendErrorReport(config));
  try {
    SendErrorReport(report, config);
    ADD_FAILURE() << "sent over http";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), supportmsg::kReportUrlNotHttps);
  }
  // An https address the local plain server cannot speak fails as such.
  config.SetValue("Report", "URL", "https://127.0.0.1:" + std::to_string(server.Port()) + "/report");
  EXPECT_THROW(SendErrorReport(report, config), Exception);
  // The TLS handshake may reach the plain server once, but never more than once.
  EXPECT_LE(server.Connections(), 1);
}

TEST(HttpClient, PostsTheBodyAndLimitsTheAnswer) {
  ScopedEnv proxy("http_proxy", std::nullopt), all("ALL_PROXY", std::nullopt);
  LocalHttpServer server([](const std::string& request) {
    return LocalHttpServer::Response(200, request.find("/big") != std::string::npos ? std::string(5000, 'x') : "ok");
  });
  THttpRequest request;
  request.Url = server.Url("/report");
  // Allowing the http scheme is what lets the client talk to the plain local server.
  request.Protocols = "http";
  request.Post = true;
  request.Body = "Quernmill exception report\nMessage: boom\n";
  const THttpResponse response = HttpRequest(request);
  EXPECT_EQ(response.Status, 200);
  EXPECT_EQ(response.Body, "ok");
  ASSERT_EQ(server.Requests().size(), 1u);
  const std::string sent = server.Requests()[0];
  EXPECT_EQ(sent.rfind("POST /report HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(sent.find("Content-Type: text/plain; charset=utf-8\r\n"), std::string::npos);
  // Everything after the blank line that ends the head is compared, so the body must arrive byte
  // for byte.
  EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4), request.Body);

  request.Post = false;
  request.Url = server.Url("/big");
  // The server answers /big with 5000 bytes, five times this limit, so the request must fail with
  // ResponseTooLarge naming the URL.
  request.MaxResponseBytes = 1000;
  try {
    HttpRequest(request);
    ADD_FAILURE() << "no limit";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), supportmsg::ResponseTooLarge(request.Url));
  }
  // A scheme that is not allowed is refused before any connection.
  request.Protocols = "https";
  request.Url = server.Url("/");
  // Comparing connection counts before and after shows that an http URL is rejected by the
  // https-only protocol list without touching the server.
  const int before = server.Connections();
  EXPECT_THROW(HttpRequest(request), Exception);
  EXPECT_EQ(server.Connections(), before);
}

}  // namespace
}  // namespace qm
