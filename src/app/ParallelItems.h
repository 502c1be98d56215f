#pragma once
// Items run at once from the command line ("jobs", the session's "Jobs"):
// the workers are made as the window's are (session/ItemWorkers.h); here
// what only the command line adds.
#include <string>

#include "app/CmdLineProcessor.h"

namespace qm {

class TConvertSession;

// The number of items that run at once that text asks for: 1 to 64; 0
// for anything else.
int ParseJobs(const std::string& text);

// Why the session's items cannot run at once on context's sides ("" when
// they can): only a session of many tables into as many, on logged-on
// sides that are not one SQLite file, that writes no script.
std::string ParallelItemsProblem(TConvertSession& session, const TCmdLineRunContext& context);

}  // namespace qm
