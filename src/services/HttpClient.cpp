/*
 * Runs one blocking HTTP request through libcurl's easy interface. HttpRequest initialises libcurl
 * once per process and takes the schemes, redirects, timeouts and size cap from THttpRequest. The
 * body is collected by Write into a Sink that stops the transfer before the cap is passed, and
 * Progress lets a caller's atomic flag abort it. Failures come back as qm::Exception carrying
 * libcurl's error text.
 */
#include "services/HttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "Version.h"
#include "log/Exception.h"
#include "services/Messages.h"

namespace qm {
namespace {

void GlobalInit() {
  static std::once_flag once;
  // call_once makes concurrent first requests run the global init exactly once.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Links the response body to its size cap; tooLarge records that a stop came from the cap and not
// from the network.
struct Sink {
  std::string* body;
  size_t max;
  bool tooLarge = false;
};

size_t Write(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  // Example: a cap of 65536 with 65000 bytes held refuses a 1000-byte chunk; returning fewer bytes
  // than given makes libcurl end the transfer with a write error.
  if (sink->body->size() + n > sink->max) {
    sink->tooLarge = true;
    return 0;  // stops the transfer
  }
  sink->body->append(data, n);
  return n;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(user);
  // A nonzero return aborts the transfer, and perform then reports it as a failure.
  return cancel && cancel->load() ? 1 : 0;
}

}  // namespace

THttpResponse HttpRequest(const THttpRequest& request) {
  GlobalInit();
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw Exception(supportmsg::HttpFailed(request.Url, "cannot start the transfer"));
  THttpResponse response;
  Sink sink{&response.Body, request.MaxResponseBytes};
  char error[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.Url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, request.Protocols.c_str());
  // Redirects are held to the same scheme list as the address itself.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, request.Protocols.c_str());
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.FollowRedirects ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, request.ConnectTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, request.TimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // safe on a background thread
  // A status of 400 or above makes perform fail instead of returning the error page as a body.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  // Lets libcurl refuse a response whose announced size is already over the cap, before any of the
  // body arrives.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.MaxResponseBytes));
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Quernmill/" QM_VERSION_TEXT);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  if (request.Cancel) {
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, request.Cancel);
    // libcurl calls the transfer-info callback only while progress is switched on.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  }
  // The header list must live until perform returns, so it is held to the end of the function.
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, curl_slist_free_all);
  if (request.Post) {
    headers.reset(curl_slist_append(nullptr, ("Content-Type: " + request.ContentType).c_str()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // POSTFIELDS does not copy the body, so request.Body is used in place during perform; the
    // explicit size sends bodies that contain zero bytes in full.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.Body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
  }
  const CURLcode rc = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.Status);
  // Tested before rc, because a stop made by Write shows up as a write error and is reported here
  // as too large.
  if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) throw Exception(supportmsg::ResponseTooLarge(request.Url));
  if (rc != CURLE_OK)
    throw Exception(supportmsg::HttpFailed(request.Url, error[0] ? error : curl_easy_strerror(rc)));
  return response;
}

}  // namespace qm
