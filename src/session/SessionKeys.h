#pragma once
// The keys a session file may hold, and the check that names any other key
// of a known section (a misspelt key would otherwise be ignored, and its
// default would run in its place).
#include <string>
#include <vector>

namespace qm {

struct TSessionKeyProblem {
  std::string Section;  // as the file spells it
  std::string Key;      // as the file spells it
  std::string Nearest;  // the known key it most resembles; "" when none is near
};

// Every key of the session's own section (`section`: "Load", or the section
// the file was detected by) and of its logon sections ("SourceDB",
// "TargetDB") that no part of the program reads. Sections of other names are
// left alone; keys are compared without regard to case.
std::vector<TSessionKeyProblem> UnknownSessionKeys(const std::string& fileName, const std::string& section);

// The known key nearest to `key` (edit distance, without regard to case),
// or "" when none is within a third of the key's length (at least 2).
std::string NearestKnownKey(const std::string& key, const std::vector<std::string>& known);

// The keys read from a session's own section and from a logon section.
const std::vector<std::string>& KnownSessionKeys();
const std::vector<std::string>& KnownLogonKeys();

}  // namespace qm
