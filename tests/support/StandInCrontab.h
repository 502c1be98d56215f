#pragma once
// A stand-in crontab first on PATH for the tests: it keeps its table in a
// file (QM_TEST_CRONTAB); a mode makes it refuse everything.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "support/TestSupport.h"

namespace qm::test {

inline void WriteScript(const std::string& path, const std::string& text) {
  WriteFileBytes(path, text);
  ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
}

// A stand-in crontab first on PATH that keeps its table in a file; a mode
// makes it refuse everything.
class StandInCrontab {
 public:
  enum Mode { Normal, Refuse };
  explicit StandInCrontab(Mode mode = Normal)
      : table_(dir_.File("table")),
        path_("PATH", dir_.File("bin") + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")),
        file_("QM_TEST_CRONTAB", table_) {
    ::mkdir(dir_.File("bin").c_str(), 0755);
    if (mode == Refuse) {
      WriteScript(dir_.File("bin/crontab"),
                  "#!/bin/sh\necho \"You (tester) are not allowed to use this program (crontab)\" >&2\nexit 1\n");
    } else {
      WriteScript(dir_.File("bin/crontab"),
                  "#!/bin/sh\n"
                  "case \"$1\" in\n"
                  "  -l) [ -f \"$QM_TEST_CRONTAB\" ] || { echo \"no crontab for tester\" >&2; exit 1; }\n"
                  "      cat \"$QM_TEST_CRONTAB\" ;;\n"
                  "  -) cat > \"$QM_TEST_CRONTAB\" ;;\n"
                  "  *) echo \"usage\" >&2; exit 2 ;;\n"
                  "esac\n");
    }
  }
  const std::string& TableFile() const { return table_; }
  std::string Table() const { return FileExists(table_) ? ReadFileBytes(table_) : std::string(); }

 private:
  TempDir dir_;
  std::string table_;
  ScopedEnv path_, file_;
};

}  // namespace qm::test
