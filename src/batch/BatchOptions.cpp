/*
 * Checks and writes a batch file that starts the program on a session, together with the logons
 * saved into the session file, and provides the quoting, masking and naming helpers behind it.
 * TLogonBatchOptions::WriteFiles saves each present logon first and then calls WriteBatchFile,
 * which builds its text through GetBatchFileText and GetCommandLine. The batch file's name alone
 * selects the .bat or shell form at each of these steps.
 */
#include "batch/BatchOptions.h"

#include "platform/SysUtils.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "batch/Messages.h"
#include "db/LogonOption.h"
#include "log/Exception.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The explicit length 3 keeps the NUL in the search set; a string built from the literal alone
// would end at the NUL, and only CR and LF would be searched for.
bool HasLineBreakOrNul(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }


// The extension of the file name (not of a folder), with its dot; "" when
// the name has none.
size_t ExtensionPos(const std::string& path) {
  // Returns the position of the name's last dot, or npos; a dot at or before the start of the name
  // is not an extension. "dir.v2/file" gives npos because the dot lies in the folder, while
  // "a/s.ini" gives 3.
  const size_t slash = path.find_last_of("/\\");
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= nameStart) return std::string::npos;  // none, or ".hidden"
  return dot;
}

std::string ReplaceExtension(const std::string& path, const std::string& ext) {
  const size_t dot = ExtensionPos(path);
  return (dot == std::string::npos ? path : path.substr(0, dot)) + ext;
}

}  // namespace

bool TBatchOptions::Fail(const std::string& text) {
  ErrorText = text;
  return false;
}

// Empty names are reported first, then bad characters in the order session, log, batch, then the
// three same-file pairs; the first failure wins and leaves its text in ErrorText.
bool TBatchOptions::Validate() {
  if (SessionFile.empty()) return Fail(batchmsg::kEnterSessionFile);
  if (LogFile.empty()) return Fail(batchmsg::kEnterLogFile);
  if (BatchFile.empty()) return Fail(batchmsg::kEnterBatchFile);
  const bool bat = IsWindowsBatchFile(BatchFile);
  const struct {
    const std::string& path;
    const char* what;
  } paths[] = {{SessionFile, "session"}, {LogFile, "log"}, {BatchFile, "batch"}};
  for (const auto& p : paths) {
    if (HasLineBreakOrNul(p.path)) return Fail(batchmsg::BadCharInPath(p.what));
    if (bat && p.path.find('"') != std::string::npos) return Fail(batchmsg::QuoteInBatPath(p.what));
  }
  if (IsSameFile(BatchFile, SessionFile)) return Fail(batchmsg::kBatchIsSessionFile);
  if (IsSameFile(LogFile, SessionFile)) return Fail(batchmsg::kLogIsSessionFile);
  if (IsSameFile(LogFile, BatchFile)) return Fail(batchmsg::kLogIsBatchFile);
  return true;
}

std::string TBatchOptions::GetProgramPath() const {
  // Qualified so that the free function is called, not this member.
  return ProgramPath.empty() ? qm::GetProgramPath() : ProgramPath;
}

std::string TBatchOptions::GetCommandLine() const {
  const bool bat = IsWindowsBatchFile(BatchFile);
  // Each value is escaped for the chosen form and then wrapped in double quotes. For example,
  // program /opt/qm, session a.ini and log a.log give "/opt/qm"  session="a.ini" logfile="a.log",
  // with two spaces after the program.
  auto q = [bat](const std::string& s) { return "\"" + (bat ? BatDoubleQuoted(s) : ShellDoubleQuoted(s)) + "\""; };
  return q(GetProgramPath()) + "  " + ParamName + "=" + q(SessionFile) + " " + batchmsg::kLogFileParamName + "=" +
         q(LogFile);
}

std::string TBatchOptions::GetBatchFileText() const {
  if (IsWindowsBatchFile(BatchFile)) return GetCommandLine() + "\r\n";
  return std::string(batchmsg::kShellLine) + "\n" + GetCommandLine() + "\n";
}

// Checks the names again, throwing instead of returning false, and also checks the program path,
// which Validate does not see.
void TBatchOptions::WriteBatchFile() const {
  const std::string program = GetProgramPath();
  const struct {
    const std::string& path;
    const char* what;
  } paths[] = {{SessionFile, "session"}, {LogFile, "log"}, {BatchFile, "batch"}, {program, "program"}};
  for (const auto& p : paths)
    if (HasLineBreakOrNul(p.path)) throw Exception(batchmsg::BadCharInPath(p.what));
  const bool bat = IsWindowsBatchFile(BatchFile);
  AtomicWriteFile(BatchFile, GetBatchFileText(), bat ? 0644 : 0755);
  if (!bat) {
    // An existing file keeps its mode when replaced: make it executable
    // wherever it is readable.
    struct stat st {};
    if (::stat(BatchFile.c_str(), &st) == 0) {
      const mode_t mode = st.st_mode & 07777;
      // Each read bit shifted right by two lands on the execute bit of the same class: 0644
      // becomes 0755, 0640 becomes 0750, and a file that no one can read keeps its mode.
      const mode_t wanted = mode | ((mode & 0444) >> 2);
      if (wanted != mode) ::chmod(BatchFile.c_str(), wanted);
    }
  }
}

bool TLogonBatchOptions::Validate() {
  if (SourceLogonOption && !SourceLogonOption->Validate()) return Fail(SourceLogonOption->ErrorText);
  if (DestLogonOption && !DestLogonOption->Validate()) return Fail(DestLogonOption->ErrorText);
  return TBatchOptions::Validate();
}

void TLogonBatchOptions::WriteFiles() {
  if (SourceLogonOption) SourceLogonOption->SaveToIni(SessionFile, batchmsg::kSourceDBSection);
  if (DestLogonOption) DestLogonOption->SaveToIni(SessionFile, batchmsg::kTargetDBSection);
  WriteBatchFile();
}

bool IsWindowsBatchFile(const std::string& fileName) {
  if (fileName.size() < 4) return false;
  std::string ext = fileName.substr(fileName.size() - 4);
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".bat";
}

std::string ShellDoubleQuoted(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '"' || c == '$' || c == '`') out += '\\';
    out += c;
  }
  return out;
}

std::string BatDoubleQuoted(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

// For example, user=x password="p" db=y gives user=x password="******" db=y; when no closing quote
// follows the value, everything after the mark is dropped.
std::string MaskPassword(const std::string& text) {
  static const std::string kMark = "password=\"";
  const size_t pos = text.find(kMark);
  if (pos == std::string::npos) return text;
  const size_t valueStart = pos + kMark.size();
  const size_t close = text.find('"', valueStart);
  std::string out = text.substr(0, valueStart) + batchmsg::kMaskedPassword + "\"";
  if (close != std::string::npos) out += text.substr(close + 1);
  return out;
}

std::string MaskedParamText(TDBLogonOption* option) {
  if (!option) return std::string();
  // Build the text with the password replaced as a whole; put it back
  // afterwards, also when the options raise.
  struct Restore {
    TDBLogonOption* o;
    std::string saved;
    ~Restore() { o->Password.swap(saved); }
  } restore{option, batchmsg::kMaskedPassword};
  // The swap puts the mask into the option and keeps the real password in restore, whose
  // destructor swaps it back when GetParamText returns or throws.
  option->Password.swap(restore.saved);
  return option->GetParamText();
}

std::string ProposeLogFile(const std::string& sessionFile) { return ReplaceExtension(sessionFile, ".log"); }
std::string ProposeBatchFile(const std::string& sessionFile) { return ReplaceExtension(sessionFile, ".sh"); }

}  // namespace qm
