#pragma once
// Message texts and settings names of the support services (update check,
// exception reports), shared by code and tests.
#include <string>

namespace qm::supportmsg {

// config.ini
inline constexpr const char* kUpdateSection = "Update";
inline constexpr const char* kReportSection = "Report";
inline constexpr const char* kUrlKey = "URL";

// Settings store: values of the update check.
inline constexpr const char* kUpdateRegKey = "Software\\Brelvane\\Quernmill\\Update";
inline constexpr const char* kLastCheckValue = "LastCheck";          // seconds since 1970
inline constexpr const char* kRemindAfterValue = "RemindAfter";      // seconds since 1970
inline constexpr const char* kSkippedVersionValue = "SkippedVersion";

inline std::string HttpFailed(const std::string& url, const std::string& reason) {
  return "Cannot reach \"" + url + "\": " + reason;
}
inline std::string ResponseTooLarge(const std::string& url) {
  return "The answer of \"" + url + "\" is too large.";
}
inline std::string BadUpdateDocument(const std::string& reason) {
  return "The update information cannot be read: " + reason;
}
inline constexpr const char* kNoReportUrl = "No report address is set ([Report] URL= in config.ini).";
inline constexpr const char* kReportUrlNotHttps = "The report address must be an https:// address.";
inline std::string ReportSent(const std::string& url) { return "The report was sent to " + url + "."; }
inline std::string ReportSaved(const std::string& path) { return "The report was saved as \"" + path + "\"."; }

// Captions of the reminder dialog, for the window.
inline constexpr const char* kUpdateCaption = "Update available";
inline std::string UpdateAvailable(const std::string& version, const std::string& current) {
  return "Quernmill " + version + " is available (you have " + current + ").";
}
inline constexpr const char* kRemindLater = "Remind me later";
inline constexpr const char* kSkipVersion = "Skip this version";
// The window's "Check for update" when nothing is to be shown.
inline constexpr const char* kNoUpdateUrl = "No update address is set ([Update] URL= in config.ini).";
inline std::string UpToDate(const std::string& current) {
  return "You are using the latest version of Quernmill (" + current + ").";
}

}  // namespace qm::supportmsg
