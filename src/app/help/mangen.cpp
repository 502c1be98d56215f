// Writes the man page made from the --help text: mangen OUTPUT
#include <cstdio>
#include <fstream>
#include <string>

#include "Version.h"
#include "app/help/HelpText.h"
#include "app/help/ManPage.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << qm::ManPageFromHelp(qm::HelpText(), std::string("Quernmill ") + QM_VERSION_TEXT);
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
