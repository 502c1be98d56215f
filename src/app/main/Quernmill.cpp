#include "app/main/Quernmill.h"

#include <cstdio>
#include <cstring>

#include "Version.h"

namespace qm {

int RunProgram(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("quernmill %s\n", QM_VERSION_TEXT);
    return 0;
  }
  std::fprintf(stderr, "usage: quernmill [--help] [--version] [name=value ...]\n");
  return 2;
}

}  // namespace qm
