// The man page and --help say the same: the page built with the program is
// made from the help text, renders without warnings, and shows every word
// of the help in the same order.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Version.h"
#include "app/CmdLineProcessor.h"
#include "app/help/HelpText.h"
#include "app/help/ManPage.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

// Runs command through /bin/sh and returns everything it wrote to standard output. status is the
// exit code, or -1 when the child did not exit normally. When popen fails, status keeps the
// caller's value, and the callers start it at -1.
std::string Shell(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = ::pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

bool HaveGroff() {
  int status = -1;
  Shell("command -v groff >/dev/null 2>&1", &status);
  return status == 0;
}

// Splits on whitespace and lower-cases each word, so comparisons ignore case and where lines wrap.
// Punctuation stays, so "Usage:" gives "usage:".
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    for (auto& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    words.push_back(w);
  }
  return words;
}

const std::string kVersion = std::string("Quernmill ") + QM_VERSION_TEXT;

TEST(ManPage, BuiltPageIsMadeFromTheHelpText) {
  EXPECT_EQ(CommandLineUsage(), HelpText());
  ASSERT_TRUE(test::FileExists(QM_MAN_PAGE)) << QM_MAN_PAGE;
  EXPECT_EQ(test::ReadFileBytes(QM_MAN_PAGE), ManPageFromHelp(HelpText(), kVersion))
      << "the man page is out of date: rebuild target qm_manpage";
}

// A small help text checks the translation. Usage lines become a no-fill SYNOPSIS, and a heading
// becomes a quoted upper-case .SH. Each entry becomes a .TP with a bold name, and roff specials
// are escaped: "-" as "\-", backslash as "\e", and a leading dot guarded by "\&". Example lines
// keep their breaks, with six spaces of continuation cut to four.
TEST(ManPage, EntriesHeadingsAndRoffCharacters) {
  const std::string page = ManPageFromHelp(
      "Usage: quernmill a=1\n       quernmill b=2\n\nIntro text.\n\nArguments:\n"
      "  session=FILE   run it\n                 more -x\n  .hidden\\path  odd\n\nExample:\n"
      "  quernmill session=x \\\n      logfile=y\n",
      "Q 1");
  for (const char* part : {".SH SYNOPSIS\n.nf\nquernmill a=1\nquernmill b=2\n.fi\n", ".SH DESCRIPTION\n",
                           ".SH \"ARGUMENTS\"\n.TP\n\\fBsession=FILE\\fR\nrun it\nmore \\-x\n",
                           ".TP\n\\fB\\&.hidden\\epath\\fR\nodd\n",
                           ".SH \"EXAMPLE\"\n.RS\n.nf\nquernmill session=x \\e\n    logfile=y\n.fi\n.RE\n"})
    EXPECT_NE(page.find(part), std::string::npos) << part << "\n---\n" << page;
}

TEST(ManPage, RendersWithoutWarningsAndShowsTheWholeHelp) {
  if (!HaveGroff()) GTEST_SKIP() << "groff is not installed (Debian package groff-base)";
  int status = -1;
  // -ww turns on all warnings and -z discards the output, so anything printed is a warning.
  const std::string warnings = Shell("groff -man -ww -z '" + std::string(QM_MAN_PAGE) + "' 2>&1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(warnings, "");

  const std::string text =
      Shell("groff -man -Tascii -P-c -P-b -P-o -P-u -rLL=100n '" + std::string(QM_MAN_PAGE) + "' 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  const std::vector<std::string> page = Words(text);
  std::vector<std::string> help = Words(HelpText());
  ASSERT_FALSE(help.empty());
  help.erase(help.begin());  // "usage:" becomes the SYNOPSIS heading
  // at is one past the last matched page word, and each help word must appear at or after it. This
  // checks the order while skipping words only the page has.
  size_t at = 0;
  for (const auto& word : help) {
    std::string w = word;
    // Example: the help word "arguments:" is first searched as written and, if the rest of the
    // page lacks it, as "arguments".
    if (w.back() == ':' && at < page.size()) {
      // A heading loses its colon.
      const auto it = std::find(page.begin() + static_cast<long>(at), page.end(), w);
      if (it == page.end()) w.pop_back();
    }
    const auto it = std::find(page.begin() + static_cast<long>(at), page.end(), w);
    ASSERT_NE(it, page.end()) << "the man page lacks \"" << word << "\" after word " << at << ":\n" << text;
    at = static_cast<size_t>(it - page.begin()) + 1;
  }
}

}  // namespace
}  // namespace qm
