#pragma once
// What the parts of the command-line processor share (not for other users).
#include <string>

namespace qm {

class TCmdLineSessionFactory;

// What keeps a file from being run as a session, "" when nothing does.
std::string SessionFileProblem(const std::string& path, const TCmdLineSessionFactory* factory);

}  // namespace qm
