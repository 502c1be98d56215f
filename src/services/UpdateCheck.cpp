/*
 * Decides when to look for a newer version, fetches a JSON update document and compares it with
 * the running version and with a skipped one. TUpdateChecker keeps the last check time, the
 * remind-after time and the skipped version in the settings store. Due reads them; Start records
 * the check and runs Check on one background thread; RemindLater and SkipVersion store the user's
 * choices. The destructor sets cancel_ and joins, so the thread never outlives the object, and the
 * callback is skipped when cancel_ is set before the result is ready.
 */
#include "services/UpdateCheck.h"

#include <ctime>

#include <nlohmann/json.hpp>

#include "Version.h"
#include "log/Exception.h"
#include "platform/TextUtil.h"
#include "services/HttpClient.h"
#include "services/Messages.h"

namespace qm {
namespace {

// Leading number of a version part and whether text follows it.
struct Part {
  uint64_t number = 0;
  bool suffix = false;
};

Part ReadPart(std::string_view s) {
  Part p;
  size_t i = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    if (p.number < UINT64_MAX / 10 - 10) p.number = p.number * 10 + static_cast<uint64_t>(s[i] - '0');
  // "12rc1" gives 12 with a suffix; an empty part gives 0 without one.
  p.suffix = i < s.size();
  return p;
}

// "1..2" gives "1", "" and "2"; an empty text gives one empty part.
std::vector<std::string_view> SplitDots(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

bool IsWebAddress(const std::string& url) {
  return StartsWith(LowerCase(url), "https://") || StartsWith(LowerCase(url), "http://");
}

int64_t SystemNow() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace

TUpdateInfo ParseUpdateDocument(const std::string& json) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(json);
  } catch (const nlohmann::json::exception& e) {
    throw Exception(supportmsg::BadUpdateDocument(e.what()));
  }
  if (!doc.is_object()) throw Exception(supportmsg::BadUpdateDocument("not a JSON object"));
  auto text = [&](const char* key) -> std::string {
    const auto it = doc.find(key);
    return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  TUpdateInfo info;
  info.Version = Trim(text("version"));
  // After trimming, the version must start with a digit, so "v1.2" is refused.
  if (info.Version.empty() || info.Version[0] < '0' || info.Version[0] > '9')
    throw Exception(supportmsg::BadUpdateDocument("no \"version\" text"));
  info.Url = text("url");
  if (!IsWebAddress(info.Url)) info.Url.clear();
  info.Notes = text("notes");
  return info;
}

// Example: "1.10" against "1.9" gives 1; "1.2" against "1.2.0" gives 0, because a missing part
// reads as 0; "1.2rc" against "1.2" gives -1, because a part with text after its number sorts
// before the plain one.
int CompareVersions(const std::string& a, const std::string& b) {
  const std::string ta = Trim(a), tb = Trim(b);
  const auto pa = SplitDots(ta), pb = SplitDots(tb);
  for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    const Part x = i < pa.size() ? ReadPart(pa[i]) : Part{};
    const Part y = i < pb.size() ? ReadPart(pb[i]) : Part{};
    if (x.number != y.number) return x.number < y.number ? -1 : 1;
    if (x.suffix != y.suffix) return x.suffix ? -1 : 1;
  }
  return 0;
}

// The address is read once here, so later changes to config.ini do not reach this object.
TUpdateChecker::TUpdateChecker(const TAppConfig& config, TRegistryStore store)
    : CurrentVersion(QM_VERSION_TEXT),
      Now(SystemNow),
      url_(Trim(config.Value(supportmsg::kUpdateSection, supportmsg::kUrlKey, ""))),
      store_(std::move(store)) {}

TUpdateChecker::~TUpdateChecker() {
  cancel_ = true;
  Wait();
}

bool TUpdateChecker::Due() const {
  if (url_.empty()) return false;
  const int64_t now = Now();
  const int64_t last = store_.ReadInteger(supportmsg::kUpdateRegKey, supportmsg::kLastCheckValue).value_or(0);
  const int64_t remind = store_.ReadInteger(supportmsg::kUpdateRegKey, supportmsg::kRemindAfterValue).value_or(0);
  // last > now covers a clock set back, which would otherwise block checks until the clock caught
  // up.
  const bool dayPassed = now - last >= kCheckInterval || last > now;
  // A reminder time holds off the check only while it lies no more than kRemindDelay ahead; a time
  // further out is ignored.
  return dayPassed && !(now < remind && remind - now <= kRemindDelay);
}

bool TUpdateChecker::Start(TCallback onResult) {
  // A finished thread stays joinable until Wait joins it, so Start refuses until then.
  if (thread_.joinable() || !Due()) return false;
  // The time is stored before the request, so a failed check also waits the full interval.
  store_.WriteInteger(supportmsg::kUpdateRegKey, supportmsg::kLastCheckValue, Now());
  // The thread reads no setting: what it needs is taken here.
  thread_ = std::thread([this, skipped = SkippedVersion(), onResult = std::move(onResult)] {
    TUpdateResult result = Check(skipped);
    // onResult runs on the worker thread, not on the thread that called Start.
    if (!cancel_ && onResult) onResult(result);
  });
  return true;
}

void TUpdateChecker::Wait() {
  if (thread_.joinable()) thread_.join();
}

std::string TUpdateChecker::SkippedVersion() const {
  return store_.ReadString(supportmsg::kUpdateRegKey, supportmsg::kSkippedVersionValue).value_or("");
}

TUpdateResult TUpdateChecker::CheckNow() { return Check(SkippedVersion()); }

TUpdateResult TUpdateChecker::Check(const std::string& skipped) const {
  TUpdateResult result;
  // Without an address, Check makes no request and returns only an error text.
  if (url_.empty()) {
    result.Error = supportmsg::BadUpdateDocument("no address");
    return result;
  }
  try {
    THttpRequest request;
    request.Url = url_;
    // A plain http address may redirect to https, never the other way or
    // to any other scheme.
    request.Protocols = StartsWith(LowerCase(url_), "https://") ? "https" : "http,https";
    request.FollowRedirects = true;
    // The destructor's cancel_ aborts a transfer in progress through this flag.
    request.Cancel = &cancel_;
    result.Info = ParseUpdateDocument(HttpRequest(request).Body);
  } catch (const std::exception& e) {
    result.Outcome = TUpdateOutcome::Failed;
    result.Error = e.what();
    return result;
  }
  // Example with current "1.4": a document with "1.4" gives UpToDate; "1.5" with skipped "1.5"
  // gives Skipped; "1.6" with skipped "1.5" gives Available.
  if (CompareVersions(result.Info.Version, CurrentVersion) <= 0)
    result.Outcome = TUpdateOutcome::UpToDate;
  else if (!skipped.empty() && CompareVersions(result.Info.Version, skipped) <= 0)
    result.Outcome = TUpdateOutcome::Skipped;
  else
    result.Outcome = TUpdateOutcome::Available;
  return result;
}

void TUpdateChecker::RemindLater() {
  store_.WriteInteger(supportmsg::kUpdateRegKey, supportmsg::kRemindAfterValue, Now() + kRemindDelay);
}

void TUpdateChecker::SkipVersion(const std::string& version) {
  store_.WriteString(supportmsg::kUpdateRegKey, supportmsg::kSkippedVersionValue, version);
}

}  // namespace qm
