/*
 * Turns plain-text help into a man(7) page. It splits the help into lines, writes the header, NAME
 * and a SYNOPSIS taken from the leading usage block, then sorts each later line by indentation and
 * shape into paragraphs, section headings, tagged entries, literal command examples or indented
 * insets. One state variable records which block is open, so the roff request that ends it is
 * written before the next block starts. The helpers keep no state.
 */
#include "app/help/ManPage.h"

#include <cctype>
#include <sstream>
#include <vector>

namespace qm {
namespace {

// Counts leading spaces only; a tab counts as text, so a tab-indented line has indent 0.
size_t Indent(const std::string& line) {
  size_t n = 0;
  while (n < line.size() && line[n] == ' ') ++n;
  return n;
}

// Text for roff: backslashes and hyphens escaped, a leading "." or "'"
// (which would start a request) made harmless.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  // Escaping runs first, so a leading backslash has already become "\e". "\&" is a zero-width
  // escape: ".x" becomes "\&.x" and prints as text.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string Upper(std::string s) {
  // The cast to unsigned char keeps negative char values out of toupper, where they are undefined.
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// "  name=FILE   meaning": the word and where its meaning starts, or npos.
size_t EntryGap(const std::string& line, std::string* word) {
  if (Indent(line) != 2) return std::string::npos;
  const size_t end = line.find(' ', 2);
  if (end == std::string::npos || end + 1 >= line.size() || line[end + 1] != ' ') return std::string::npos;
  const size_t meaning = line.find_first_not_of(' ', end);
  if (meaning == std::string::npos) return std::string::npos;
  *word = line.substr(2, end - 2);
  return meaning;
}

bool IsHeading(const std::string& line) { return !line.empty() && line[0] != ' ' && line.back() == ':'; }

}  // namespace

// The index i carries over from the synopsis loop, so the description starts at the blank line
// that ends the usage block.
std::string ManPageFromHelp(const std::string& help, const std::string& version) {
  std::vector<std::string> lines;
  {
    std::istringstream in(help);
    // getline drops each '\n', and a final newline adds no empty line.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  std::ostringstream out;
  out << ".\\\" Made from the text of quernmill --help; edit that text, not this file.\n"
      << ".TH QUERNMILL 1 \"\" \"" << Escape(version) << "\" \"User Commands\"\n"
      << ".nh\n.ad l\n"
      << ".SH NAME\nquernmill \\- copy data from SQLite database files into Oracle\n"
      << ".SH SYNOPSIS\n.nf\n";
  size_t i = 0;
  // The usage block: "Usage: " then the synopses, each indented under it.
  for (; i < lines.size() && !lines[i].empty(); ++i) {
    std::string line = lines[i];
    // The first line loses a leading "Usage: ". Later lines lose up to 7 leading spaces, so "
    // quernmill --help" becomes "quernmill --help", aligned with the first synopsis.
    if (i == 0 && line.rfind("Usage: ", 0) == 0) line = line.substr(7);
    else line = line.substr(std::min(Indent(line), size_t{7}));
    out << Escape(line) << "\n";
  }
  out << ".fi\n.SH DESCRIPTION\n";
  enum { Text, Entry, Literal, Inset } block = Text;
  // Literal opened ".RS" and ".nf", so it needs ".fi" and ".RE"; Inset opened only ".RS". Text and
  // Entry opened nothing that needs ending.
  auto close = [&] {
    if (block == Literal) out << ".fi\n.RE\n";
    if (block == Inset) out << ".RE\n";
    block = Text;
  };
  for (; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::string word;
    const size_t indent = Indent(line);
    if (line.empty()) {
      close();
      out << ".PP\n";
    } else if (IsHeading(line) && (i == 0 || lines[i - 1].empty())) {
      close();
      out << ".SH \"" << Escape(Upper(line.substr(0, line.size() - 1))) << "\"\n";
    } else if (indent == 0) {
      if (block != Text) {
        close();
        out << ".PP\n";
      }
      out << Escape(line) << "\n";
    } else if (indent > 2 && block == Literal) {
      out << Escape(line.substr(2)) << "\n";
    } else if (indent > 2 && block == Entry) {
      out << Escape(line.substr(indent)) << "\n";
    } else if (const size_t meaning = EntryGap(line, &word); meaning != std::string::npos) {
      close();
      out << ".TP\n\\fB" << Escape(word) << "\\fR\n" << Escape(line.substr(meaning)) << "\n";
      block = Entry;
    } else if (line.find("quernmill ") != std::string::npos) {
      if (block != Literal) {
        close();
        out << ".RS\n.nf\n";
        block = Literal;
      }
      out << Escape(line.substr(2)) << "\n";
    } else {
      if (block != Inset) {
        close();
        out << ".RS\n";
        block = Inset;
      }
      out << Escape(line.substr(indent)) << "\n";
    }
  }
  // Ends whatever block is still open when the input runs out.
  close();
  return out.str();
}

}  // namespace qm
