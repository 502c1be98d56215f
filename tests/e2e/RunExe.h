#pragma once
// Starting the real quernmill executable from the end-to-end tests: exactly
// the arguments given (no shell), standard input from /dev/null, standard
// output and error captured into files of a scratch folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/TestSupport.h"

extern char** environ;

namespace qm::test {

struct ProcResult {
  int status = -1;
  std::string out, err;
};

// A started executable; Wait collects its exit status and output.
class RunningExe {
 public:
  RunningExe(const std::vector<std::string>& args, const std::string& scratch)
      : outFile_(scratch + "/stdout.txt"), errFile_(scratch + "/stderr.txt") {
    std::vector<std::string> all{QM_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int rc = posix_spawn(&pid_, QM_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " QM_EXE);
  }
  ~RunningExe() {
    if (pid_ > 0) Wait();
  }
  RunningExe(const RunningExe&) = delete;
  RunningExe& operator=(const RunningExe&) = delete;

  ProcResult Wait() {
    int wstatus = 0;
    waitpid(pid_, &wstatus, 0);
    pid_ = 0;
    ProcResult r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.out = ReadFileBytes(outFile_);
    r.err = ReadFileBytes(errFile_);
    return r;
  }

 private:
  std::string outFile_, errFile_;
  pid_t pid_ = 0;
};

// Starts the executable with exactly these arguments and waits.
inline ProcResult RunExe(const std::vector<std::string>& args, const std::string& scratch) {
  return RunningExe(args, scratch).Wait();
}

}  // namespace qm::test
