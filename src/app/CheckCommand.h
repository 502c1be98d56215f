#pragma once
// "quernmill check ...": logs on to each side named by the logon arguments
// or by a session file and reports what it found, one block per side on
// standard output (kind, database, versions; never a password).
#include <memory>

namespace qm {

class TDBConvertCmdLineProcessor;

// The processor of "quernmill check".
std::unique_ptr<TDBConvertCmdLineProcessor> NewCheckProcessor();

// argv[0] is "check". Returns the exit status: 0 when every side named
// logged on, 1 otherwise (the logon error on standard error, or in the log
// file given by logfile=).
int RunCheckCommand(int argc, char** argv);

}  // namespace qm
