#pragma once
// Items run at once from the command line ("jobs", the session's "Jobs"):
// each worker is a session of its own, read from the run's session's keys,
// on a source and a target connection of its own, logged on like the run's
// (through its SSH tunnel, when it has one: the tunnel is shared).
#include <functional>
#include <memory>
#include <string>

#include "app/CmdLineProcessor.h"
#include "engine/SessionExecutor.h"

namespace qm {

class TConvertSession;

// The number of items that run at once that text asks for: 1 to 64; 0
// for anything else.
int ParseJobs(const std::string& text);

// Why the session's items cannot run at once on context's sides ("" when
// they can): only a session of many tables into as many, on logged-on
// sides that are not one SQLite file, that writes no script.
std::string ParallelItemsProblem(TConvertSession& session, const TCmdLineRunContext& context);

// Makes the workers of a run of session on context's sides. Each call logs
// both sides on again and reads the session's keys (never a logon) into a
// session of its own. Workers writing into one SQLite file take turns
// (one transaction at a time; other statements wait for the file).
std::function<std::unique_ptr<TItemWorker>()> ItemWorkerMaker(TConvertSession& session,
                                                             const TCmdLineRunContext& context);

}  // namespace qm
