#pragma once
// The program's only network access: one HTTP GET or POST through libcurl,
// used by the update check and by sending an exception report. Timeouts
// bound every request, the answer is limited in size, and the allowed
// schemes (of the address and of any redirect) are given by the caller.
#include <atomic>
#include <string>

namespace qm {

struct THttpRequest {
  std::string Url;
  // Schemes libcurl may use, for the address and for redirects: "https", or
  // "http,https".
  std::string Protocols = "https";
  bool FollowRedirects = false;  // at most 3, only to the allowed schemes
  long ConnectTimeoutSeconds = 10;
  long TimeoutSeconds = 30;
  size_t MaxResponseBytes = 64 * 1024;
  // POST when set (body sent as is), GET otherwise.
  bool Post = false;
  std::string Body;
  std::string ContentType = "text/plain; charset=utf-8";
  // When set and it turns true, the transfer stops (as a failure).
  const std::atomic<bool>* Cancel = nullptr;
};

struct THttpResponse {
  long Status = 0;
  std::string Body;
};

// Performs the request; raises qm::Exception (supportmsg::HttpFailed, or
// ResponseTooLarge) when it fails or the server answers with status 400 or
// above.
THttpResponse HttpRequest(const THttpRequest& request);

}  // namespace qm
