#pragma once
// Starting the real quernmill executable from the end-to-end tests: exactly
// the arguments given (no shell), standard input from /dev/null, standard
// output and error captured into files of a scratch folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/TestSupport.h"

extern char** environ;

namespace qm::test {

struct ProcResult {
  int status = -1;  // the exit status, or 128 + the signal's number
  std::string out, err;
};

// Starts the executable; its standard output and error go to files in
// scratch. A file size limit other than 0 holds for the started process
// (and no other).
inline pid_t StartExe(const std::vector<std::string>& args, const std::string& scratch, rlim_t fileSizeLimit = 0) {
  std::vector<std::string> all{QM_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string outFile = scratch + "/stdout.txt", errFile = scratch + "/stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The child inherits the limit; this process has it only while spawning.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  if (fileSizeLimit) {
    rlimit limited = saved;
    limited.rlim_cur = fileSizeLimit;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, QM_EXE, &actions, nullptr, argv.data(), environ);
  if (fileSizeLimit) ::setrlimit(RLIMIT_FSIZE, &saved);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " QM_EXE);
  return pid;
}

// Waits for a started executable: its exit status and what it wrote.
inline ProcResult WaitExe(pid_t pid, const std::string& scratch) {
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ProcResult r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : WIFSIGNALED(wstatus) ? 128 + WTERMSIG(wstatus) : -1;
  r.out = ReadFileBytes(scratch + "/stdout.txt");
  r.err = ReadFileBytes(scratch + "/stderr.txt");
  return r;
}

// A started executable that is waited for at the latest when it goes.
class RunningExe {
 public:
  RunningExe(const std::vector<std::string>& args, const std::string& scratch)
      : scratch_(scratch), pid_(StartExe(args, scratch)) {}
  ~RunningExe() {
    if (pid_ > 0) Wait();
  }
  RunningExe(const RunningExe&) = delete;
  RunningExe& operator=(const RunningExe&) = delete;

  ProcResult Wait() {
    const pid_t pid = pid_;
    pid_ = 0;
    return WaitExe(pid, scratch_);
  }

 private:
  std::string scratch_;
  pid_t pid_ = 0;
};

// Starts the executable with exactly these arguments and waits.
inline ProcResult RunExe(const std::vector<std::string>& args, const std::string& scratch, rlim_t fileSizeLimit = 0) {
  return WaitExe(StartExe(args, scratch, fileSizeLimit), scratch);
}

// True when text holds part (for output and file checks).
inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace qm::test
