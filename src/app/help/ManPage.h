#pragma once
// The man page quernmill.1 in the man(7) macros, made from the --help text
// (see HelpText.h for the layout rules it follows).
#include <string>

namespace qm {

// version: shown in the page's footer ("Quernmill 0.1.0").
std::string ManPageFromHelp(const std::string& help, const std::string& version);

}  // namespace qm
