#pragma once
// Outputers: receive the text lines of a run and, bound to a record loop's
// status, turn its events into lines and progress displays.
#include <functional>
#include <memory>
#include <string>

#include "engine/ProgressMonitor.h"

namespace qm {

class TConvertStatus;

class TOutputer {
 public:
  virtual ~TOutputer() = default;
  std::string LogFile;  // empty: no log file
  // When set, a line that cannot be written to the log file is handed here
  // with the reason instead of raising (the run goes on).
  std::function<void(const std::string& reason)> OnWriteFailed;

  void SetLogFile(const std::string& fileName) { LogFile = fileName; }
  virtual void Bind() = 0;
  virtual void Clear() {}
  // Appends "[time] text" to the log file when there is one.
  virtual void Output(const std::string& text);
};

class TConvertOutputer : public TOutputer {
 public:
  void SetStatus(TConvertStatus* status) { Status = status; }
  // Connects the status events to the Do operations.
  void Bind() override;
  virtual void DoError() = 0;
  virtual void DoMessage() = 0;
  virtual void DoStart() = 0;
  virtual void DoEnd() = 0;
  virtual void DoProgress() = 0;

  TConvertStatus* Status = nullptr;  // not owned

 protected:
  // The item's source and destination lines of a log file, written alike by
  // every run (command line and window) through write.
  void LogDescriptions(const std::function<void(const std::string&)>& write);
};

// The command-line outputer: the log file only.
class TLogConvertOutputer : public TConvertOutputer {
 public:
  TLogConvertOutputer() = default;
  explicit TLogConvertOutputer(const std::string& logFile) { LogFile = logFile; }
  void DoError() override;
  void DoMessage() override;
  void DoStart() override {}
  void DoEnd() override;
  void DoProgress() override {}
};

// The lines list of the execute page.
class TOutputLinesView {
 public:
  virtual ~TOutputLinesView() = default;
  virtual void Clear() = 0;
  virtual void AddLine(const std::string& text) = 0;
};

// The window outputer: the page's lines, its monitor and the log file.
class TProgressConvertOutputer : public TConvertOutputer {
 public:
  // Hands the monitor its view and keeps the lines view (both may be null).
  void Setup(TProgressView* progress, TOutputLinesView* lines);

  void Clear() override;
  void Output(const std::string& text) override;
  void DoError() override;
  // A message of the item (the rows a Replace deletes, the error limit):
  // the page's lines and the log file.
  void DoMessage() override;
  void DoStart() override;
  void DoEnd() override;
  void DoProgress() override;

  TGUIProgressMonitor Monitor;
  TOutputLinesView* OutputLines = nullptr;  // not owned
};

}  // namespace qm
