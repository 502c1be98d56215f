#pragma once
namespace qm {
// Runs the start-up actions, the application object and returns the exit status.
int RunProgram(int argc, char** argv);
}  // namespace qm
