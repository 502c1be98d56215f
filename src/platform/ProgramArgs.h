#pragma once
// The arguments the process was started with (without the program itself).
#include <string>
#include <vector>

namespace qm {

void SetProgramArguments(int argc, const char* const* argv);
void SetProgramArguments(std::vector<std::string> args);
const std::vector<std::string>& ProgramArguments();

}  // namespace qm
