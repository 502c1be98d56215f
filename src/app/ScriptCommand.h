#pragma once
// "quernmill script ...": a migration script (and SQL*Loader files) from an
// SQLite file, with no target connection.

#include <string>
#include <vector>

namespace qm {

// The names of a list argument ("tables=a, b,c*"): split at commas,
// trimmed, empty pieces dropped.
std::vector<std::string> SplitArgumentList(const std::string& value);

// argv[0] is "script". Returns the exit status: 0 written, 1 failed or bad
// arguments (as the program's other runs).
int RunScriptCommand(int argc, char** argv);

}  // namespace qm
