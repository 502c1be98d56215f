/*
 * Carries a run's text lines to a log file and, for a window run, to the execute page and its
 * progress monitor. TOutputer appends a line to the log file. TConvertOutputer's Bind hooks the
 * status events to the Do methods, so SetStatus must come before Bind. The log outputer writes
 * errors, messages and an end summary to the log file. The progress outputer sends the same lines
 * to the page's lines view and to the log file, and drives its TGUIProgressMonitor from the start,
 * progress and end events.
 */
#include "engine/Outputer.h"

#include "engine/ConvertStatus.h"
#include "engine/Messages.h"
#include "log/Log.h"
#include "platform/TextUtil.h"

namespace qm {

void TOutputer::Output(const std::string& text) {
  // With no log file nothing is written here; the progress outputer still shows the line on the
  // page before it calls this.
  if (LogFile.empty()) return;
  // Without a handler, a failed write raises to the caller of Output.
  if (!OnWriteFailed) {
    AppendLogLine(LogFile, text);
    return;
  }
  try {
    AppendLogLine(LogFile, text);
  } catch (const std::exception& e) {
    OnWriteFailed(e.what());
  }
}

void TConvertOutputer::Bind() {
  // With no status there is nothing to bind to; the lambdas capture this, so the outputer must
  // outlive the status's use of them.
  if (!Status) return;
  Status->OnError = [this](TConvertStatus&) { DoError(); };
  Status->OnMessage = [this](TConvertStatus&) { DoMessage(); };
  Status->OnStart = [this](TConvertStatus&) { DoStart(); };
  Status->OnEnd = [this](TConvertStatus&) { DoEnd(); };
  Status->OnProgress = [this](TConvertStatus&) { DoProgress(); };
}

void TConvertOutputer::LogDescriptions(const std::function<void(const std::string&)>& write) {
  // The two lines are written together or not at all.
  if (Status->SourceDescription.empty() || Status->DestDescription.empty()) return;
  write(Status->SourceDescription);
  write(Status->DestDescription);
}

void TLogConvertOutputer::DoError() { Output(Status->ErrorText); }

void TLogConvertOutputer::DoMessage() { Output(Status->Message); }

void TLogConvertOutputer::DoEnd() {
  LogDescriptions([this](const std::string& line) { Output(line); });
  std::string line;
  AppendInt(line, Status->Converted);
  line += " records    Elapsed: " + FormatElapsed(Status->GetElapsed());
  // For 3 rejected rows this appends ".  3 rows can not convert."
  if (Status->ErrorCount > 0) line += ".  " + msg::RowsCanNotConvert(Status->ErrorCount);
  Output(line);
}

void TProgressConvertOutputer::Setup(TProgressView* progress, TOutputLinesView* lines) {
  Monitor.Setup(progress);
  OutputLines = lines;
}

void TProgressConvertOutputer::Clear() {
  if (OutputLines) OutputLines->Clear();
  Monitor.Reset();
}

void TProgressConvertOutputer::Output(const std::string& text) {
  if (OutputLines) OutputLines->AddLine(text);
  // The base call also appends the line to the log file.
  TConvertOutputer::Output(text);
}

void TProgressConvertOutputer::DoError() { Output(Status->ErrorText); }

void TProgressConvertOutputer::DoMessage() { Output(Status->Message); }

void TProgressConvertOutputer::DoStart() {
  Monitor.StartTick = GetTickMs();
  Monitor.SetTotal(Status->Total);
  // Progress(0) is always shown, since 0 is a multiple of any interval.
  Monitor.SetUpdateInterval(UpdateIntervalForTotal(Status->Total));
  Monitor.Progress(0);
}

void TProgressConvertOutputer::DoProgress() { Monitor.Progress(Status->Converted); }

void TProgressConvertOutputer::DoEnd() {
  Monitor.SetTotal(Status->Total);
  Monitor.Finish(Status->Converted);
  std::string line;
  AppendInt(line, Status->Converted);
  line += " records,    Elapsed: " + FormatElapsed(Status->GetElapsed());
  if (!Status->SourceDescription.empty() && !Status->DestDescription.empty())
    line += ".    " + Status->SourceDescription + ",    " + Status->DestDescription;
  line += ".    ";
  if (Status->ErrorCount > 0) line += msg::RowsCanNotConvert(Status->ErrorCount);
  Monitor.ShowStatus(line);
  // The log file (not the page) also gets the lines a command-line run writes.
  LogDescriptions([this](const std::string& line) { TOutputer::Output(line); });
  Output(line);
  std::string note;
  if (!Status->ErrorText.empty()) note = msg::kErrorSeeLog;
  note += Status->Message;
  if (!note.empty()) Monitor.ShowMessage(note);
}

}  // namespace qm
