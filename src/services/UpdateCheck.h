#pragma once
// The update check of the window run.
//
// config.ini names the address ([Update] URL=); without one (the default)
// nothing is checked and no connection is ever made. With one, the check
// runs at most once a day (the time of the last check is kept in the
// settings store), on a background thread, and reads a small JSON document
// (see docs/update-check.md):
//
//   {"version": "1.4.0", "url": "https://example.org/download", "notes": "..."}
//
// "version" is required; "url" is kept only when it is an http(s) address;
// other members are ignored. The version is compared numerically, part by
// part, with the program's version. "Remind me later" hides the reminder
// for a day; "Skip this version" hides it until a newer version appears.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "platform/Config.h"
#include "platform/RegistryStore.h"

namespace qm {

struct TUpdateInfo {
  std::string Version;
  std::string Url;
  std::string Notes;
};

enum class TUpdateOutcome {
  UpToDate,   // the offered version is not newer
  Available,  // show the reminder
  Skipped,    // newer, but the user skipped this version
  Failed      // no answer or an unreadable one (Error says why)
};

struct TUpdateResult {
  TUpdateOutcome Outcome = TUpdateOutcome::Failed;
  TUpdateInfo Info;
  std::string Error;
};

// Reads the update document; raises qm::Exception
// (supportmsg::BadUpdateDocument) when it is not one.
TUpdateInfo ParseUpdateDocument(const std::string& json);
// <0, 0, >0 as a is older, the same as, or newer than b. Parts are the
// numbers between dots ("1.10" > "1.9"); missing parts count as 0; a part's
// text after its digits ("0-beta") makes it older than the plain number.
int CompareVersions(const std::string& a, const std::string& b);

class TUpdateChecker {
 public:
  using TCallback = std::function<void(const TUpdateResult&)>;
  static constexpr int64_t kCheckInterval = 24 * 60 * 60;  // seconds
  static constexpr int64_t kRemindDelay = 24 * 60 * 60;

  // The address is [Update] URL= of the configuration.
  TUpdateChecker(const TAppConfig& config, TRegistryStore store);
  // Stops a running check (it ends as Failed without calling back) and
  // waits for its thread.
  ~TUpdateChecker();
  TUpdateChecker(const TUpdateChecker&) = delete;
  TUpdateChecker& operator=(const TUpdateChecker&) = delete;

  // True when a check would run now: an address is set, the last check is
  // a day or more ago (or in the future: a clock set back), and no
  // "remind me later" is pending.
  bool Due() const;
  // When due: records the check time and starts the background check,
  // which calls onResult on its own thread (the window hands it over to
  // its own thread); true when started. Otherwise nothing happens.
  bool Start(TCallback onResult);
  // Waits for a started check to end.
  void Wait();
  // The check itself, on the calling thread (no due test, no time record).
  TUpdateResult CheckNow();

  void RemindLater();
  void SkipVersion(const std::string& version);

  const std::string& Url() const { return url_; }
  // Settings: the program version compared with (default: this build's)
  // and the clock (seconds since 1970).
  std::string CurrentVersion;
  std::function<int64_t()> Now;

 private:
  std::string SkippedVersion() const;
  TUpdateResult Check(const std::string& skipped) const;

  std::string url_;
  TRegistryStore store_;
  std::thread thread_;
  std::atomic<bool> cancel_{false};
};

}  // namespace qm
