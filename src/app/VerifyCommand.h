#pragma once
// "quernmill verify session=FILE": after a load, compares each item's source
// with its target without the load's conversions: an SQLite target row by
// row and exactly, an Oracle target per column by an order-independent
// checksum of every value in the form of the column's type. Both sides are
// read forward only, one row at a time; nothing is written anywhere.
#include <iosfwd>
#include <memory>
#include <vector>

#include "app/RunReport.h"

namespace qm {

class TConvertSession;
class TDBConvertCmdLineProcessor;
class TSessionObjectFactory;

// The processor of "quernmill verify" (sessions read through sessions).
std::unique_ptr<TDBConvertCmdLineProcessor> NewVerifyProcessor(const TSessionObjectFactory& sessions);

// Verifies a loaded session (its database sides logged on and published as
// the session sides, as for a run). Writes one line per item (and per
// column that differs) and a final line to out; returns 0 when every item
// matches, 3 when the only differences are source rows the run rejected
// (listed in its reasons files), 1 otherwise. With results, also one entry
// per target table, in the order compared.
int VerifySession(TConvertSession& session, std::ostream& out, std::vector<TVerifyTableResult>* results = nullptr);

// argv[0] is "verify". Logs on as a command-line run does (logon arguments,
// else the session file's sections; a missing target file is not created),
// loads the session and verifies it. Returns the exit status.
int RunVerifyCommand(int argc, char** argv);

}  // namespace qm
