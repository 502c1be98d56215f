#pragma once
// What the exception report dialog shows, saves and sends for an unhandled
// error of the window run: the message, system information, the debug trace
// and an optional screenshot. exception.log is written as before, apart from
// this.
//
// "Save report" writes one text file into the documents folder:
//
//   Quernmill exception report
//   Time: 2026-12-13 09:14:02
//   Message: <message>
//   Program: Quernmill <version> (<x64|x86>)
//   System: <OS release>
//
//   Debug trace:
//   <trace lines>
//
//   Screenshot: <file name> (PNG, base64)
//   <base64, 76 characters a line>
//
// named quernmill-report-<yyyymmdd-hhmmss>.txt (with "-2", "-3", ... when
// that name exists: a report never replaces another). "Send" posts the same
// text over HTTPS to [Report] URL= of config.ini, and is offered only when
// that is set.
#include <string>

#include "platform/Config.h"

namespace qm {

struct TErrorReport {
  std::string Time;  // local "yyyy-mm-dd hh:mm:ss"
  std::string Message;
  std::string ProgramVersion;
  std::string System;
  std::string Trace;
  std::string ScreenshotFile;  // a PNG the window saved, or empty

  // The report as one text (the screenshot read and encoded).
  std::string Text() const;
};

// The stack of the calling thread (glibc backtrace), one frame a line; the
// window calls it where it catches the error.
std::string CurrentTrace();
// A report of message with the system information filled in; trace empty
// means: the current trace.
TErrorReport BuildErrorReport(const std::string& message, const std::string& trace = "");
// Writes the report into folder (default: the product's documents folder)
// and returns the file's path; raises qm::Exception when it cannot.
std::string SaveErrorReport(const TErrorReport& report, const std::string& folder = "");
// True when config.ini names a report address.
bool CanSendErrorReport(const TAppConfig& config);
// Posts the report text to the address (https only); raises qm::Exception
// when no address is set, it is not https, or the post fails.
void SendErrorReport(const TErrorReport& report, const TAppConfig& config);
// Base64 (RFC 4648) in lines of 76 characters, each ended by "\n".
std::string Base64Lines(const std::string& bytes);

}  // namespace qm
