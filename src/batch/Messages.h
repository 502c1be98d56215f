#pragma once
// Message texts and fixed names of the batch files, shared by code and tests.
#include <string>

namespace qm::batchmsg {

inline constexpr const char* kDialogTitle = "Create Batch File";
inline constexpr const char* kSessionParamName = "session";
inline constexpr const char* kLogFileParamName = "logfile";
inline constexpr const char* kSourceDBSection = "SourceDB";
inline constexpr const char* kTargetDBSection = "TargetDB";
inline constexpr const char* kSourceDBCaption = " (Source DB)";
inline constexpr const char* kDestDBCaption = " (Target DB)";

inline constexpr const char* kEnterSessionFile = "Please enter sessoin file name.";
inline constexpr const char* kEnterLogFile = "Please enter log file name.";
inline constexpr const char* kEnterBatchFile = "Please enter batch file name.";
inline std::string FileCreated(const std::string& batchFile) { return "File " + batchFile + " Created."; }

// Checks that keep a batch file from overwriting the session or running
// text taken from a path.
inline constexpr const char* kBatchIsSessionFile =
    "The batch file must not be the session file: it would overwrite the session.";
inline constexpr const char* kLogIsSessionFile =
    "The log file must not be the session file: the run would write into the session.";
inline constexpr const char* kLogIsBatchFile =
    "The log file must not be the batch file: the run would append its log lines to the script it runs.";
inline std::string BadCharInPath(const std::string& what) {
  return "The " + what + " file name must not contain a line break or NUL character.";
}
inline std::string QuoteInBatPath(const std::string& what) {
  return "The " + what + " file name must not contain a double quote in a .bat file.";
}

// The masked password of a logon shown in parameter form.
inline constexpr const char* kMaskedPassword = "******";

// The first line of a shell batch file.
inline constexpr const char* kShellLine = "#!/bin/sh";

}  // namespace qm::batchmsg
