/*
 * Sends log messages to named loggers, each of which passes them on to a list of appenders it does
 * not own. TLog::GetLogger keeps the loggers in a registry whose names compare without regard to
 * case. TLogger::Log prefixes each message with the level tag and the calling thread's item tag.
 * It then hands the message to every appender whose Level is at or below the message's level. A
 * file appender writes timestamped lines through AppendLogLine. A memory appender keeps
 * timestamped lines and trims them to a size bound. One recursive lock guards the appender lists
 * and every Append call, and a second mutex also guards the file writes.
 */
#include "log/Log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <strings.h>

#include "log/Exception.h"

namespace qm {

namespace {

// Orders names with strcasecmp, so "global" and "Global" find the same map entry.
struct CaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }
};

// Created on first use, so it exists whatever the order of static setup; AppendLogLine takes it
// even when called directly, without the log lock.
std::mutex& LogFileLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

std::recursive_mutex& LogLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Values outside 1..4, negative ones included, fall through to the debug tag.
const char* LogLevelTag(int level) {
  switch (level) {
    case llInfo: return "[info]\t";
    case llWarn: return "[warn]\t";
    case llError: return "[error]\t";
    case llFatal: return "[fatal]\t";
    default: return "[debug]\t";
  }
}

std::string LogTimestamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  // Only the part below one second, e.g. 1,700,000,000,456 ms since the epoch gives 456.
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  // POSIX localtime_r fills the caller's tm with local time and shares no static buffer between
  // threads.
  localtime_r(&secs, &tm);
  char buf[64];  // room for any int the fields could hold
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d:%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return buf;
}

void AppendLogLine(const std::string& fileName, const std::string& text) {
  if (fileName.empty()) return;
  std::string line;
  // 32 covers the 23-character timestamp, its brackets and space, and the CR LF (28 in all).
  line.reserve(text.size() + 32);
  line += '[';
  line += LogTimestamp();
  line += "] ";
  line += text;
  line += "\r\n";
  // The lock covers only the open, write and close; the line is built before it is taken.
  std::lock_guard<std::mutex> guard(LogFileLock());
  // The file is opened in append mode and closed for each line. Binary mode writes the CR LF as it
  // is.
  std::FILE* f = std::fopen(fileName.c_str(), "ab");
  if (!f) throw EInOutError("I/O error: " + fileName + ": " + std::strerror(errno));
  const size_t written = std::fwrite(line.data(), 1, line.size(), f);
  const int closeResult = std::fclose(f);
  // The file is already closed here, so a short write or a failing close raises without leaving a
  // handle open.
  if (written != line.size() || closeResult != 0)
    throw EInOutError("I/O error: " + fileName + ": " + std::strerror(errno));
}

void TFileLogAppender::Append(const std::string& text) { AppendLogLine(FileName, text); }

void TMemoryLogAppender::Append(const std::string& text) {
  std::lock_guard<std::recursive_mutex> guard(LogLock());
  std::string line = LogTimestamp();
  line += '\t';
  line += text;
  Lines.push_back(std::move(line));
  if (MaxChars == 0) return;
  // The counter runs from 0 to 1000, so the size is checked on every 1,001st append and the
  // counter then starts again at 0.
  if (AppendCount < 1000) {
    ++AppendCount;
    return;
  }
  AppendCount = 0;
  // GetText takes LogLock again; this works only because the lock is recursive.
  const std::string all = GetText();
  if (static_cast<int64_t>(all.size()) <= MaxChars) return;
  // Keeps six dots plus the last MaxChars-6 characters, e.g. 1,018 characters for a bound of
  // 1,024. The cut may fall inside a line, so the first kept line can start partway through one.
  std::string kept = "......";
  kept.append(all, all.size() - static_cast<size_t>(MaxChars - 6), std::string::npos);
  Lines.clear();
  // Split again into lines on CR LF, as the text was joined.
  size_t start = 0;
  // The text ends in CR LF, so the loop stops with start equal to the size and adds no empty last
  // line.
  while (start < kept.size()) {
    size_t end = kept.find("\r\n", start);
    if (end == std::string::npos) {
      Lines.push_back(kept.substr(start));
      break;
    }
    Lines.push_back(kept.substr(start, end - start));
    start = end + 2;
  }
}

std::string TMemoryLogAppender::GetText() const {
  std::lock_guard<std::recursive_mutex> guard(LogLock());
  std::string out;
  size_t n = 0;
  for (const auto& l : Lines) n += l.size() + 2;
  out.reserve(n);
  for (const auto& l : Lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

void TMemoryLogAppender::Clear() {
  std::lock_guard<std::recursive_mutex> guard(LogLock());
  Lines.clear();
}

// The same pointer may be added twice, and it then receives each message twice.
void TLogger::AddAppender(TLogAppender* appender) {
  std::lock_guard<std::recursive_mutex> guard(LogLock());
  appenders_.push_back(appender);
}

std::vector<TLogAppender*> TLogger::Appenders() const {
  std::lock_guard<std::recursive_mutex> guard(LogLock());
  return appenders_;
}

void TLogger::RemoveAppender(TLogAppender* appender) {
  std::lock_guard<std::recursive_mutex> guard(LogLock());
  // Removes every entry equal to the pointer; the appender itself is not deleted.
  appenders_.erase(std::remove(appenders_.begin(), appenders_.end(), appender), appenders_.end());
}

// Uses the same threshold as Log: a logger with no appenders accepts nothing.
bool TLogger::Accepts(int level) const {
  std::lock_guard<std::recursive_mutex> guard(LogLock());
  for (auto* a : appenders_)
    if (level >= a->Level) return true;
  return false;
}

namespace {
// Each thread has its own tag, which is empty until that thread sets one.
thread_local std::string t_logItem;
}  // namespace

// Stored already bracketed and followed by a space, so Log only concatenates it.
void SetThreadLogItem(const std::string& item) { t_logItem = item.empty() ? std::string() : "[" + item + "] "; }

const std::string& ThreadLogItem() { return t_logItem; }

void TLogger::Log(int level, const std::string& text) {
  std::lock_guard<std::recursive_mutex> guard(LogLock());
  // Copy: an appender may detach itself while we walk the list.
  for (TLogAppender* a : std::vector<TLogAppender*>(appenders_)) {
    if (level >= a->Level) {
      std::string tagged = LogLevelTag(level);
      tagged += t_logItem;
      tagged += text;
      a->Append(tagged);
    }
  }
}

// An empty name means "Global". A logger is created on the first request for its name and is never
// removed. It lives behind a unique_ptr, so the reference returned stays valid.
TLogger& TLog::GetLogger(std::string_view name) {
  std::lock_guard<std::recursive_mutex> guard(LogLock());
  static std::map<std::string, std::unique_ptr<TLogger>, CaseLess> loggers;
  std::string key(name.empty() ? std::string_view("Global") : name);
  auto it = loggers.find(key);
  if (it == loggers.end()) it = loggers.emplace(key, std::make_unique<TLogger>()).first;
  return *it->second;
}

TLogger& GlobalLogger() {
  // Looked up once; later calls skip the registry and its lock.
  static TLogger& global = TLog::GetLogger("Global");
  return global;
}

namespace {
std::unique_ptr<TMemoryLogAppender> g_debugTrace;
std::unique_ptr<TMemoryLogAppender> g_errorSentinel;
// The report callback; when it is null, ReportIfErrors only clears the errors.
void (*g_reportHandler)(const std::string&) = nullptr;
}  // namespace

void TDebugHelper::Install() {
  // A second Install does nothing, so the trace is attached at most once.
  if (g_debugTrace) return;
  g_debugTrace = std::make_unique<TMemoryLogAppender>(llDebug, 524288);
  GlobalLogger().AddAppender(g_debugTrace.get());
}
TMemoryLogAppender* TDebugHelper::Appender() { return g_debugTrace.get(); }
std::string TDebugHelper::GetLogText() { return g_debugTrace ? g_debugTrace->GetText() : std::string(); }
void TDebugHelper::ClearLog() {
  if (g_debugTrace) g_debugTrace->Clear();
}

void TExceptionStat::Install() {
  if (g_errorSentinel) return;
  g_errorSentinel = std::make_unique<TMemoryLogAppender>(llError, 1024);
  GlobalLogger().AddAppender(g_errorSentinel.get());
}
// Detaches before freeing, so no later Log reaches the freed appender.
void TExceptionStat::Uninstall() {
  if (!g_errorSentinel) return;
  GlobalLogger().RemoveAppender(g_errorSentinel.get());
  g_errorSentinel.reset();
}
// Level llError lets only error and fatal messages in, so any kept text means one was logged since
// the last clear.
bool TExceptionStat::HasErrors() { return g_errorSentinel && !g_errorSentinel->GetText().empty(); }
void TExceptionStat::ClearErrors() {
  if (g_errorSentinel) g_errorSentinel->Clear();
}
void TExceptionStat::ReportIfErrors(const std::string& message) {
  if (!HasErrors()) return;
  if (g_reportHandler) g_reportHandler(message);
  // Errors are cleared whether or not a handler was set.
  ClearErrors();
}
void TExceptionStat::SetReportHandler(void (*handler)(const std::string&)) { g_reportHandler = handler; }

}  // namespace qm
