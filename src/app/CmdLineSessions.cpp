#include "app/CmdLineSessions.h"

#include "platform/StopSignals.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

#include <sys/ioctl.h>
#include <unistd.h>

#include "app/CmdLineMessages.h"
#include "app/ParallelItems.h"
#include "app/SessionPlan.h"
#include "engine/ConvertStatus.h"
#include "engine/Outputer.h"
#include "engine/SessionExecutor.h"
#include "log/Exception.h"
#include "factory/DBObjectFactory.h"
#include "access/StopBreaker.h"
#include "access/UniConnection.h"
#include "platform/IniDocument.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/DataConvertModel.h"
#include "session/ItemWorkers.h"
#include "session/Messages.h"
#include "session/SessionObjectFactory.h"
#include "session/SessionSides.h"
#include "session/DestOptions.h"

namespace qm {
namespace {

// Forwards everything to the factory's outputer and, on a terminal, also
// draws the progress line of the running item. The executor binds its
// outputer to the record loop's status when it starts; binding this one
// binds the inner outputer first and chains the progress display after it.
class TProgressForwardingOutputer : public TConvertOutputer {
 public:
  TProgressForwardingOutputer(TOutputer& inner, TTerminalProgress* progress, TExecutableSession& session)
      : inner_(inner), progress_(progress), session_(session) {
    LogFile = inner.LogFile;
  }
  void Bind() override {
    if (!Status) return;
    if (auto* convert = dynamic_cast<TConvertOutputer*>(&inner_)) {
      convert->SetStatus(Status);
      convert->Bind();
    }
    if (!progress_) return;
    progress_->Bind(*Status, std::string());
    TConvertStatus::TEvent before = Status->OnStart;
    Status->OnStart = [this, before](TConvertStatus& s) {
      std::string name;
      try {
        name = session_.GetSourceName();
      } catch (const std::exception& e) {
        GlobalLogger().Error(cmdmsg::kProgressNameUnreadable + std::string(e.what()));
      }
      progress_->SetItem(name);
      if (before) before(s);
    };
  }
  void Output(const std::string& text) override { inner_.Output(text); }
  void DoError() override {}
  void DoMessage() override {}
  void DoStart() override {}
  void DoEnd() override {}
  void DoProgress() override {}

 private:
  TOutputer& inner_;
  TTerminalProgress* progress_;
  TExecutableSession& session_;
};

// The width of the terminal on standard error (80 when it says none).
size_t TerminalWidth() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// Waits for the items running at once: redraws their line every 200 ms and
// stops the run on a stop signal; the line's last state stays.
std::function<void(const std::function<bool()>&)> ItemsLineDrawer(TConvertSessionExecutor& executor, TLiveLine& line) {
  return [&executor, &line](const std::function<bool()>& running) {
    using namespace std::chrono;
    auto drawn = steady_clock::now() - seconds(1);
    while (running()) {
      if (StopSignal() && !executor.Stopped) executor.Stop();
      if (steady_clock::now() - drawn >= milliseconds(200)) {
        // One column short of the width: a full line would wrap the cursor.
        line.Draw(TTerminalProgress::FormatItemsLine(executor.ItemsAtOnce(), std::max<size_t>(TerminalWidth(), 2) - 1));
        drawn = steady_clock::now();
      }
      std::this_thread::sleep_for(milliseconds(20));
    }
    TItemsAtOnceProgress last = executor.ItemsAtOnce();
    line.End(TTerminalProgress::FormatItemsLine(last, std::max<size_t>(TerminalWidth(), 2) - 1));
  };
}

}  // namespace

TCmdLineConvertSession::TCmdLineConvertSession(const TSessionObjectFactory& factory, std::string fileName,
                                               std::unique_ptr<TConvertSession> session)
    : factory_(factory), fileName_(std::move(fileName)), session_(std::move(session)) {}

TCmdLineConvertSession::~TCmdLineConvertSession() = default;

TRunOutcome TCmdLineConvertSession::OutcomeOf(bool executed, const TConvertSessionExecutor& executor) {
  // Every item that ended "Partly" is in both lists; more failed items than
  // partly ones means some item failed outright.
  if (!executed || executor.FailedItems.size() > executor.PartlyItems.size()) return TRunOutcome::Failed;
  if (!executor.PartlyItems.empty()) return TRunOutcome::Partly;
  return TRunOutcome::Succeeded;
}

TRunOutcome TCmdLineConvertSession::Execute(const TCmdLineRunContext& context) {
  std::unique_ptr<TOutputer> outputer = factory_.NewOutputer(fileName_, context.LogFile);
  std::unique_ptr<TSessionExecutor> executor = factory_.NewExecutor(TRunMode::CommandLine);
  auto* convertExecutor = dynamic_cast<TConvertSessionExecutor*>(executor.get());
  if (!outputer || !convertExecutor) throw Exception("The session of " + fileName_ + " cannot be run.");
  if (context.StrictKeys && !session_->UnknownKeys.empty()) {
    RefusedBeforeWriting = true;
    throw Exception(msg::UnknownKeysRefused(fileName_, session_->UnknownKeys.size(), "strict=1"));
  }
  if (session_->ItemCount() == 0) throw Exception(cmdmsg::NothingToRun(fileName_));
  if (context.HoldTriggers) SetHoldTriggers(*session_->DestSetOptions, *context.HoldTriggers);
  // Refused before its first item makes anything.
  if (const std::string problem = AwkwardTableNamesProblem(*session_); !problem.empty()) {
    RefusedBeforeWriting = true;
    throw Exception(problem);
  }
  if (StrictSchemaProbe && SessionWantsStrictSchema(*session_)) {
    const std::unique_ptr<TConvertSession> probe = StrictSchemaProbe();
    const std::vector<std::string> lines = SessionSchemaReport(*probe);
    if (!lines.empty()) {
      RefusedBeforeWriting = true;
      throw Exception(cmdmsg::StrictSchemaRefused(fileName_, lines.size()));
    }
  }
  outputer->OnWriteFailed = context.LogWriteFailed;

  std::unique_ptr<TTerminalProgress> progress;
  if (context.ShowProgress && context.LiveLine)
    progress = std::make_unique<TTerminalProgress>(*context.LiveLine, [] { return std::max<size_t>(TerminalWidth(), 2) - 1; });
  TProgressForwardingOutputer forwarding(*outputer, progress.get(), *session_);
  // The run's own files, which no output of an item may be.
  auto& protectedFiles = convertExecutor->Converter.ProtectedFiles;
  protectedFiles = {{"session", fileName_}, {"log", context.LogFile}, {"workspace", context.WorkspaceFile}};
  if (context.SourceDBFactory && context.SourceDBFactory->GetConnection())
    protectedFiles.emplace_back("source database", context.SourceDBFactory->GetConnection()->Database);
  if (context.DestDBFactory && context.DestDBFactory->GetConnection())
    protectedFiles.emplace_back("target database", context.DestDBFactory->GetConnection()->Database);
  convertExecutor->SetSession(session_.get());
  convertExecutor->SetOutputerAndBind(&forwarding);
  // A stop signal stops the run as the Stop button does: at the next row
  // boundary, committing the rows accepted so far; no further item starts.
  convertExecutor->SetProcessMessages([convertExecutor] {
    if (StopSignal() && !convertExecutor->Stopped) convertExecutor->Stop();
  });
  // A statement that runs long without a row boundary (a query that yields
  // no rows, a wait for a lock another connection holds) ends on a stop
  // too: a wait at once, a statement that reads after half a second (a
  // load that yields rows stops at its next row before that).
  TUniConnection* sourceConnection = context.SourceDBFactory ? context.SourceDBFactory->GetConnection() : nullptr;
  TUniConnection* targetConnection = context.DestDBFactory ? context.DestDBFactory->GetConnection() : nullptr;
  auto stopNow = [convertExecutor] {
    if (!StopSignal()) return false;
    if (!convertExecutor->Stopped) convertExecutor->Stop();
    return true;
  };
  std::optional<std::chrono::steady_clock::time_point> stopSeen;
  auto stopReading = [stopNow, &stopSeen] {
    if (!stopNow()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (!stopSeen) stopSeen = now;
    return now - *stopSeen >= std::chrono::milliseconds(500);
  };
  struct THandlers {
    TUniConnection* source;
    TUniConnection* target;
    ~THandlers() {
      for (TUniConnection* c : {source, target})
        if (c) {
          c->SetWaitHandler({});
          c->SetProgressHandler({});
        }
    }
  } handlers{sourceConnection, targetConnection};
  // A connection that cannot call back during a statement (Oracle) has its
  // running call broken on a stop instead, after the same half second.
  std::vector<TUniConnection*> breakable;
  for (TUniConnection* c : {sourceConnection, targetConnection})
    if (c && !c->SetWaitHandler(stopNow) && c->Connected() &&
        std::find(breakable.begin(), breakable.end(), c) == breakable.end())
      breakable.push_back(c);
  // One connection for both sides also writes: it is never interrupted.
  if (sourceConnection && sourceConnection != targetConnection) sourceConnection->SetProgressHandler(stopReading);
  convertExecutor->StopRequested = [] { return StopSignal() != 0; };
  // Items run at once on workers of their own when the run or the session
  // asks for it and the session can.
  if (const int jobs = context.Jobs > 0 ? context.Jobs : session_->MiscOptions->Jobs; jobs > 1) {
    const std::string problem = ParallelItemsProblem(*session_, context);
    if (problem.empty()) {
      convertExecutor->Jobs = jobs;
      convertExecutor->NewItemWorker =
          ItemWorkerMaker(*session_, context.Sides(), [] { return StopSignal() != 0; });
      // On a terminal this thread draws the line of the items running at
      // once (and sees the stop signal) while they all run on threads.
      if (progress && context.LiveLine) convertExecutor->WhileItemsRun = ItemsLineDrawer(*convertExecutor, *context.LiveLine);
    } else {
      forwarding.Output(msg::JobsIgnored(jobs, problem));
    }
  }
  bool executed = false;
  {
    TStopBreaker breaker(breakable, [] { return StopSignal() != 0; });
    executed = convertExecutor->Execute();
  }
  // Rejected rows that the bad-records file lacks: on standard error too,
  // whether or not a log file is written (an item's line of the run report
  // names it when it is the item's first error).
  if (!context.LogFile.empty())
    for (const std::string& text : convertExecutor->BadFileFailures) {
      bool inItemLine = false;
      for (const TItemResult& item : convertExecutor->ItemResults) inItemLine = inItemLine || item.FirstError == text;
      if (!inItemLine) std::cerr << cmdmsg::kErrorPrefix << text << std::endl;
    }
  RejectedRows = convertExecutor->RejectedRows;
  BadFiles = convertExecutor->BadFiles;
  Items = convertExecutor->ItemResults;
  AfterAllError = convertExecutor->AfterAllError;
  return OutcomeOf(executed, *convertExecutor);
}

bool TCmdLineSessionAdapter::IsSessionFile(const std::string& fileName) const {
  return factory_.IsSessionFile(fileName);
}

std::string TCmdLineSessionAdapter::NotASessionReason(const std::string& fileName) const {
  const std::string bytes = LoadTextFile(fileName);
  if (bytes.find('\0') != std::string::npos) return cmdmsg::kSessionNotText;
  TIniDocument ini;
  ini.Parse(DecodeText(bytes));
  if (!ini.MalformedLines().empty()) return cmdmsg::SessionLineNotSetting(ini.MalformedLines().front() + 1);
  const std::string section = DetectSection(fileName);
  if (section.empty() || !ini.SectionExists(section)) return cmdmsg::kSessionNoSection;
  bool found = false;
  const std::string type = ini.Value(section, "ConvertType", &found);
  if (found && !TIniDocument::Trim(type).empty()) {
    // A kind names its source and its target ("TableToTable"): one cut
    // short would silently run as the extension's kind. Another full name
    // is refused by the session's own check, with the accepted kinds.
    const auto kind = TConvertTypeOptions::FromConvertType(std::string(TIniDocument::Trim(type)));
    if (kind->SourceType.empty() || kind->DestType.empty())
      return cmdmsg::SessionUnknownKind(std::string(TIniDocument::Trim(type)));
  }
  return {};
}

std::unique_ptr<TCmdLineSession> TCmdLineSessionAdapter::OpenSession(const std::string& fileName,
                                                                     const TSessionSides& sides) {
  // Loading samples the source (a query runs to learn its columns): a stop
  // ends a statement that runs long there too.
  TUniConnection* source = sides.Source ? sides.Source->GetConnection() : nullptr;
  TUniConnection* target = sides.Target ? sides.Target->GetConnection() : nullptr;
  std::optional<std::chrono::steady_clock::time_point> stopSeen;
  struct TReading {
    TUniConnection* c;
    ~TReading() {
      if (c) c->SetProgressHandler({});
    }
  } reading{source && source != target ? source : nullptr};
  if (reading.c)
    reading.c->SetProgressHandler([&stopSeen] {
      if (!StopSignal()) return false;
      const auto now = std::chrono::steady_clock::now();
      if (!stopSeen) stopSeen = now;
      return now - *stopSeen >= std::chrono::milliseconds(500);
    });
  std::unique_ptr<TConvertSession> session = factory_.OpenSession(fileName, sides);
  if (!session) return nullptr;
  auto run = std::make_unique<TCmdLineConvertSession>(factory_, fileName, std::move(session));
  run->StrictSchemaProbe = [this, fileName, sides]() -> std::unique_ptr<TConvertSession> {
    if (auto* convert = dynamic_cast<const TConvertSessionObjectFactory*>(&factory_))
      return convert->ReadSession(fileName, sides);
    return factory_.OpenSession(fileName, sides);
  };
  return run;
}

}  // namespace qm
