#include "session/ItemWorkers.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "access/StopBreaker.h"
#include "access/UniConnection.h"
#include "factory/DBObjectFactory.h"
#include "log/Exception.h"
#include "session/ConvertSession.h"
#include "session/DestOptions.h"
#include "session/ItemMapOptions.h"
#include "session/Messages.h"
#include "session/SessionObjectFactory.h"
#include "session/SessionSides.h"

namespace qm {

namespace {

// A worker's sides and session; its connections close when it ends.
class TSessionItemWorker : public TItemWorker {
 public:
  ~TSessionItemWorker() override {
    Breaker.reset();
    Session_.reset();
    for (TDBObjectFactory* side : {Target.get(), Source.get()})
      if (side && side->GetConnection()) {
        side->GetConnection()->SetWaitHandler({});
        side->GetConnection()->Close();
      }
  }
  TExecutableSession& Session() override { return *Session_; }

  std::unique_ptr<TDBObjectFactory> Source, Target;
  TDBConvertObjectFactory SourceConvert, TargetConvert;
  std::unique_ptr<TConvertSession> Session_;
  std::unique_ptr<TStopBreaker> Breaker;
};

// A connection of its own to what first is connected to, with the same
// settings (an SSH tunnel's local end included).
std::unique_ptr<TDBObjectFactory> LogonLike(const TDBObjectFactory& first, bool turns) {
  auto side = std::make_unique<TDBObjectFactory>(first.GetKind());
  const TUniConnection& from = *first.GetConnection();
  TUniConnection& to = *side->GetConnection();
  if (from.Kind()) to.SetKind(*from.Kind());
  to.Server = from.Server;
  to.Port = from.Port;
  to.Username = from.Username;
  to.Password = from.Password;
  to.Database = from.Database;
  to.SpecificOptions = from.SpecificOptions;
  // The first logon made the file where it had to; the journal mode of a
  // load is the first connection's to set and give back (it set it up
  // before the workers log on): a worker syncs as it does.
  to.SpecificOptions.Remove("ForceCreateDatabase");
  if (to.SpecificOptions.Contains("LoadSync")) {
    to.SpecificOptions.Remove("LoadSync");
    to.SpecificOptions.SetValue("LoadSyncJoined", "True");
  }
  // A worker waits for the file as long as another one's transaction
  // lasts (a stop ends the wait).
  if (turns) to.SpecificOptions.SetValue("BusyTimeout", "2147483647");
  to.Connect();
  return side;
}

// The session's keys, in a file of their own that only this user reads;
// removed when the last worker maker is gone.
struct TSessionKeys {
  std::string Path;
  ~TSessionKeys() {
    if (!Path.empty()) ::unlink(Path.c_str());
  }
};

}  // namespace

std::string ItemsAtOnceProblem(TConvertSession& session, const TSessionSides& sides) {
  if (!dynamic_cast<TNToNItemMapOptions*>(session.ItemMapOptions)) return msg::kJobsOnlyManyTables;
  if (sides.TargetScriptOnly) return msg::kJobsNotForScript;
  if (auto* table = dynamic_cast<TTableDestOptions*>(&session.DestSetOptions->ItemOptions()))
    if (!table->Table.SaveToSqlFile.empty()) return msg::kJobsNotForScript;
  for (TDBObjectFactory* side : {sides.Source, sides.Target})
    if (!side || !side->GetConnection() || !side->GetConnection()->Connected()) return msg::kJobsNeedLogons;
  if (SharedSqliteFileConnection(sides)) return msg::kJobsOneFile;
  return {};
}

std::function<std::unique_ptr<TItemWorker>()> ItemWorkerMaker(TConvertSession& session, const TSessionSides& sides,
                                                             std::function<bool()> stopRequested) {
  auto keys = std::make_shared<TSessionKeys>();
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "quernmill-items-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw Exception(msg::JobsNoKeysFile(pattern));
    ::close(fd);
    keys->Path = pattern;
  }
  session.SaveContents(keys->Path);
  const TConvertSessionObjectFactory& factory = session.Factory();
  const TConvertTypeOptions type = *session.ConvertTypeOptions;
  const std::string section = session.Section;
  const std::string fileName = session.FileName;
  TDBObjectFactory* source = sides.Source;
  TDBObjectFactory* target = sides.Target;
  const bool turns = target->GetConnection()->ProviderName == "SQLite";
  auto turn = turns ? std::make_shared<TWriteTurn>() : nullptr;
  if (turns) {
    // The load's mode of the file (write-ahead log, fewer syncs) starts with
    // the first connection's first write: started now, before the workers
    // open the file, and ended by that connection when the run closes it.
    TUniConnection& first = *target->GetConnection();
    first.StartTransaction();
    first.Rollback();
  }
  return [keys, &factory, type, section, fileName, source, target, turns, turn, stopRequested]() -> std::unique_ptr<TItemWorker> {
    auto worker = std::make_unique<TSessionItemWorker>();
    worker->Source = LogonLike(*source, false);
    worker->Target = LogonLike(*target, turns);
    if (turn) worker->Target->GetConnection()->SetWriteTurn(turn);
    worker->SourceConvert.SetConnection(worker->Source->GetConnection());
    worker->TargetConvert.SetConnection(worker->Target->GetConnection());
    // A connection that cannot call back during a statement (Oracle) has
    // its running call broken on a stop, as the run's own are.
    std::vector<TUniConnection*> breakable;
    for (TDBObjectFactory* side : {worker->Source.get(), worker->Target.get()})
      if (!side->GetConnection()->SetWaitHandler(stopRequested))
        breakable.push_back(side->GetConnection());
    if (!breakable.empty())
      worker->Breaker = std::make_unique<TStopBreaker>(breakable, stopRequested);
    const TSessionSides sides{worker->Source.get(), &worker->SourceConvert, worker->Target.get(), &worker->TargetConvert,
                              false};
    worker->Session_ = factory.NewSession(std::make_unique<TConvertTypeOptions>(type), sides);
    worker->Session_->Section = section;
    worker->Session_->LoadContents(keys->Path);
    worker->Session_->FileName = fileName;
    return worker;
  };
}

}  // namespace qm
