/*
 * Builds, formats, saves and posts exception reports. BuildErrorReport fills a TErrorReport with
 * the local time, the program version, the system description and a glibc stack trace.
 * TErrorReport::Text joins these fields and appends the screenshot as base64 lines.
 * SaveErrorReport writes that text to a new file that never replaces another, and SendErrorReport
 * posts it through HttpRequest to [Report] URL= of config.ini. Saving and sending each call Text,
 * so the screenshot file is read again each time.
 */
#include "services/ErrorReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>

#include "log/Exception.h"
#include "platform/Folders.h"
#include "platform/Messages.h"
#include "platform/SysUtils.h"
#include "platform/TextUtil.h"
#include "services/HttpClient.h"
#include "services/Messages.h"

namespace qm {
namespace {

// Formats the current local time with strftime; a result longer than the 64-byte buffer makes
// strftime return 0, and the text is then empty.
std::string LocalTime(const char* format) {
  const std::time_t now = std::time(nullptr);
  // localtime_r fills the caller's struct, so calls from several threads share no static buffer.
  std::tm local{};
  ::localtime_r(&now, &local);
  char buf[64];
  return std::string(buf, std::strftime(buf, sizeof buf, format, &local));
}

// Gives the last path component: "/tmp/shot.png" gives "shot.png", and a path without "/" comes
// back whole.
std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One line of the report: line breaks of the value kept readable but
// indented, so that a message cannot pose as another field.
std::string Field(const char* name, const std::string& value) {
  // CRLF becomes LF first, so each break is indented only once: a Message of "a\r\nb" gives
  // "Message: a\n  b\n".
  return std::string(name) + ": " + ReplaceAll(ReplaceAll(value, "\r\n", "\n"), "\n", "\n  ") + "\n";
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception(msg::CannotOpenFile(path, std::strerror(errno)));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Checking after the read as well as after the open means a failed read raises instead of
  // returning a short PNG.
  if (in.bad()) throw Exception(msg::CannotOpenFile(path, std::strerror(errno)));
  return bytes;
}

}  // namespace

// Each 3 input bytes give 4 characters; a last group of 1 byte ends in "==" and one of 2 bytes
// ends in "=", so 4 input bytes give 8 characters.
std::string Base64Lines(const std::string& bytes) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out, line;
  auto flush = [&] {
    out += line + "\n";
    line.clear();
  };
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Bytes past the end read as 0, so the last group is packed like a full one and only its
    // padding differs.
    const auto b = [&](size_t k) { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u; };
    const unsigned v = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
    line += table[(v >> 18) & 63];
    line += table[(v >> 12) & 63];
    line += i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=';
    line += i + 2 < bytes.size() ? table[v & 63] : '=';
    // 76 characters are exactly 19 groups, so a line only ever ends after a whole group.
    if (line.size() == 76) flush();
  }
  // Ends the last short line; empty input gives an empty string, not a lone "\n".
  if (!line.empty()) flush();
  return out;
}

std::string TErrorReport::Text() const {
  std::string out = "Quernmill exception report\n";
  out += Field("Time", Time);
  out += Field("Message", Message);
  out += Field("Program", ProgramVersion);
  out += Field("System", System);
  out += "\nDebug trace:\n" + (Trace.empty() ? std::string("(none)") : Trace);
  // Keeps the screenshot section on a line of its own whatever the trace ends with.
  if (out.back() != '\n') out += '\n';
  if (!ScreenshotFile.empty()) {
    // A screenshot that cannot be read leaves a note, never a lost report.
    try {
      const std::string png = ReadBytes(ScreenshotFile);
      out += "\nScreenshot: " + FileName(ScreenshotFile) + " (PNG, base64)\n" + Base64Lines(png);
    } catch (const std::exception& e) {
      out += "\nScreenshot: " + std::string(e.what()) + "\n";
    }
  }
  return out;
}

std::string CurrentTrace() {
  void* frames[64];
  // Takes at most 64 frames, innermost first, so this function's own frame appears at the top.
  const int n = ::backtrace(frames, 64);
  // backtrace_symbols returns one malloc'd block that holds both the array and its strings, so one
  // free releases all of it.
  std::unique_ptr<char*, void (*)(void*)> names(::backtrace_symbols(frames, n), std::free);
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (names) {
      out += names.get()[i];
    } else {
      // When no symbol names could be made, each frame is written as its bare address.
      char buf[32];
      std::snprintf(buf, sizeof buf, "%p", frames[i]);
      out += buf;
    }
    out += '\n';
  }
  return out;
}

TErrorReport BuildErrorReport(const std::string& message, const std::string& trace) {
  TErrorReport report;
  report.Time = LocalTime("%Y-%m-%d %H:%M:%S");
  report.Message = message;
  report.ProgramVersion = std::string(kProductName) + " " + GetAppVersionText();
  report.System = GetOSDescription();
  // A caller that caught the trace where the error happened passes it in; otherwise the trace is
  // taken here, inside the report code.
  report.Trace = trace.empty() ? CurrentTrace() : trace;
  return report;
}

std::string SaveErrorReport(const TErrorReport& report, const std::string& folder) {
  const std::string dir = folder.empty() ? GetProductDocumentsFolder() : folder;
  const std::string text = report.Text();
  // The stamp has one-second precision, so two saves in the same second collide and go through the
  // suffix loop below.
  const std::string stem = dir + "/quernmill-report-" + LocalTime("%Y%m%d-%H%M%S");
  for (int n = 1;; ++n) {
    // n = 1 gives the plain stem, n = 2 adds "-2"; when every name up to "-1000" exists, the last
    // EEXIST raises.
    const std::string path = stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".txt";
    // O_EXCL: an existing report (or a link planted in its place) is never
    // written through.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      // Only an existing name moves on to the next suffix; any other open error raises at once.
      if (errno == EEXIST && n < 1000) continue;
      throw Exception(msg::CannotCreateFile(path, std::strerror(errno)));
    }
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        // errno is saved before close and unlink can change it; the partial file is removed so
        // that no truncated report remains.
        const int e = errno;
        ::close(fd);
        ::unlink(path.c_str());
        throw Exception(msg::CannotWriteFile(path, std::strerror(e)));
      }
      done += static_cast<size_t>(w);
    }
    // close can report a delayed write error, so its failure also raises, though the file then
    // stays in place.
    if (::close(fd) != 0) throw Exception(msg::CannotWriteFile(path, std::strerror(errno)));
    return path;
  }
}

bool CanSendErrorReport(const TAppConfig& config) {
  // A URL made only of spaces counts as unset, matching the Trim in SendErrorReport.
  return !Trim(config.Value(supportmsg::kReportSection, supportmsg::kUrlKey, "")).empty();
}

void SendErrorReport(const TErrorReport& report, const TAppConfig& config) {
  const std::string url = Trim(config.Value(supportmsg::kReportSection, supportmsg::kUrlKey, ""));
  if (url.empty()) throw Exception(supportmsg::kNoReportUrl);
  // The scheme check ignores case; Protocols = "https" below also keeps libcurl from using any
  // other scheme.
  if (!StartsWith(LowerCase(url), "https://")) throw Exception(supportmsg::kReportUrlNotHttps);
  THttpRequest request;
  request.Url = url;
  request.Protocols = "https";
  request.Post = true;
  request.Body = report.Text();
  // The response is not used; a failed post, or a status of 400 or above, raises from HttpRequest.
  HttpRequest(request);
}

}  // namespace qm
