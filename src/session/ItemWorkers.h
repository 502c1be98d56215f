#pragma once
// Items of a session run at once (the session's "Jobs", the command line's
// "jobs"): each worker is a session of its own, read from the run's
// session's keys, on a source and a target connection of its own, logged on
// like the run's (through its SSH tunnel, when it has one: the tunnel is
// shared). The command line and the window make their workers here.
#include <functional>
#include <memory>
#include <string>

#include "engine/SessionExecutor.h"

namespace qm {

class TConvertSession;
struct TSessionSides;

// Why the session's items cannot run at once on sides ("" when they can):
// only a session of many tables into as many, on logged-on sides that are
// not one SQLite file, that writes no script file.
std::string ItemsAtOnceProblem(TConvertSession& session, const TSessionSides& sides);

// Makes the workers of a run of session on sides. Each call logs both sides
// on again and reads the session's keys (never a logon) into a session of
// its own. Workers writing into one SQLite file take turns (one transaction
// at a time; other statements wait for the file). stopRequested ends a
// worker's wait for the file or breaks its running call (a stop signal, the
// window's Stop); it is asked from the workers' threads.
std::function<std::unique_ptr<TItemWorker>()> ItemWorkerMaker(TConvertSession& session, const TSessionSides& sides,
                                                             std::function<bool()> stopRequested);

}  // namespace qm
