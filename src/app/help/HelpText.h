#pragma once
// The text of "quernmill --help": the one source of the usage of every
// subcommand and argument. The man page quernmill.1 is made from it at
// build time (ManPage.h), and the tests hold the two together.
//
// Layout rules the man page relies on: a line at the left margin ending in
// ":" that begins a paragraph is a heading; a line indented by two blanks whose first word is
// followed by two or more blanks is an entry (the word, then its meaning,
// continued on lines indented further); other indented lines are shown as
// they are (synopses, examples); other lines are running text, and an empty
// line ends a paragraph.
#include <string>

namespace qm {

// The whole --help text.
const std::string& HelpText();
// The short text shown when the program starts without arguments.
const char* ShortUsageText();

}  // namespace qm
