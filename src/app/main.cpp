// The program entry.
#include "app/Quernmill.h"

int main(int argc, char** argv) { return qm::RunProgram(argc, argv); }
