#pragma once
// Named loggers that fan each message out to their appenders.
//
// Two loggers are used by the program: "Global" (every part writes to it)
// and "cmdline" (the lines of a command-line run's log file). Appenders are
// not owned by the logger: whoever attaches one detaches and frees it.
//
// Loggers and the appenders here may be called from any thread: one
// process-wide lock (LogLock) guards every logger's appender list, every
// call of an appender's Append and the memory appenders' lines, so an
// appender's Append never runs twice at once. Appends to log files are
// serialised by their own lock as well (AppendLogLine).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

enum LogLevel : int { llDebug = 0, llInfo = 1, llWarn = 2, llError = 3, llFatal = 4 };

// "[debug]\t", "[info]\t", ... ; a value other than 1..4 gets the debug tag.
const char* LogLevelTag(int level);

// The lock held while a logger walks its appenders and an appender appends.
// Recursive: an appender may log or detach itself from within Append.
std::recursive_mutex& LogLock();

class TLogAppender {
 public:
  virtual ~TLogAppender() = default;
  // Receives the already tagged message.
  virtual void Append(const std::string& text) = 0;
  int Level = llDebug;
  void SetDebugLevel() { Level = llDebug; }
  void SetInfoLevel() { Level = llInfo; }
  void SetErrorLevel() { Level = llError; }
};

// Appends "[yyyy-mm-dd hh:mm:ss:zzz] text" CR LF to FileName, opening and
// closing the file for every line. Writes nothing when FileName is empty.
class TFileLogAppender : public TLogAppender {
 public:
  explicit TFileLogAppender(std::string fileName) : FileName(std::move(fileName)) {}
  void Append(const std::string& text) override;
  std::string FileName;
};

// Keeps a bounded text in memory; the bound is checked on every 1,001st append.
// Lines may be read directly only while no other thread logs (tests);
// GetText and Clear take the log lock.
class TMemoryLogAppender : public TLogAppender {
 public:
  TMemoryLogAppender(int level, int64_t maxChars) : MaxChars(maxChars) { Level = level; }
  void Append(const std::string& text) override;
  // All kept lines, each followed by CR LF.
  std::string GetText() const;
  void Clear();

  int AppendCount = 0;
  std::vector<std::string> Lines;
  int64_t MaxChars = 0;  // 0 means unbounded
};

class TLogger {
 public:
  void AddAppender(TLogAppender* appender);
  void RemoveAppender(TLogAppender* appender);
  void Log(int level, const std::string& text);
  void Debug(const std::string& text) { Log(llDebug, text); }
  void Info(const std::string& text) { Log(llInfo, text); }
  void Error(const std::string& text) { Log(llError, text); }
  // True when some appender would accept a message of this level; lets a
  // caller skip building a costly text that nobody would keep.
  bool Accepts(int level) const;
  // A copy of the appender list, taken under the log lock.
  std::vector<TLogAppender*> Appenders() const;

 private:
  std::vector<TLogAppender*> appenders_;
};

// The logger registry (class operations only). Names compare without case.
class TLog {
 public:
  static TLogger& GetLogger(std::string_view name = "Global");
};

// Shortcut for TLog::GetLogger() ("Global").
TLogger& GlobalLogger();

// The item the calling thread works on, when several run at once: the
// thread's log lines then carry it ("[error]\t[orders] ..."); empty: none.
void SetThreadLogItem(const std::string& item);
// The calling thread's item tag ("[orders] "; empty: none).
const std::string& ThreadLogItem();

// Appends one timestamped line to a file under the process-wide log lock.
// Does nothing for an empty file name; raises EInOutError on failure.
void AppendLogLine(const std::string& fileName, const std::string& text);

// "yyyy-mm-dd hh:mm:ss:zzz" of the current local time.
std::string LogTimestamp();

// The debug trace: a memory appender of everything (MaxChars 524,288),
// attached to the global logger for the whole run.
class TDebugHelper {
 public:
  static void Install();  // creates and attaches it once
  static TMemoryLogAppender* Appender();
  static std::string GetLogText();
  static void ClearLog();
};

// The error sentinel of a window run (errors only, MaxChars 1,024).
class TExceptionStat {
 public:
  static void Install();    // creates and attaches the sentinel
  static void Uninstall();  // detaches and frees it
  static bool HasErrors();
  static void ClearErrors();
  // When errors were seen: hands message to the report callback, then clears.
  static void ReportIfErrors(const std::string& message);
  // Shows the exception report; the window run sets it.
  static void SetReportHandler(void (*handler)(const std::string& message));
};

}  // namespace qm
