#pragma once
// "quernmill script ...": a migration script (and SQL*Loader files) from an
// SQLite file, with no target connection.

namespace qm {

// argv[0] is "script". Returns the exit status: 0 written, 1 failed or bad
// arguments (as the program's other runs).
int RunScriptCommand(int argc, char** argv);

}  // namespace qm
