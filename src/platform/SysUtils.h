#pragma once
// Small system utilities used across the program.
#include <string>
#include <vector>

#include "log/Exception.h"

namespace qm {

// Tests that path can be written: opens it for append, creating it when
// missing (an existing file is never truncated). Returns the error text,
// empty on success.
std::string CheckWritableFile(const std::string& path);
// Replaces the file with text plus a line end (CR LF), atomically.
void WriteTextFile(const std::string& text, const std::string& path);
// The whole file; raises qm::Exception naming the path when unreadable.
std::string LoadTextFile(const std::string& path);
// Creates every missing folder of path ("/"-separated; "\" accepted too).
void ForceFolders(const std::string& path);
// File name without folder and extension.
std::string FileNameWithoutExt(const std::string& path);
// Whether two entered paths name the same file: the same normalised absolute
// path, or (when both exist) the same file on disk.
bool IsSameFile(const std::string& a, const std::string& b);
// Text before / after the first occurrence of part; both empty when absent.
std::string TextBefore(const std::string& text, const std::string& part);
std::string TextAfter(const std::string& text, const std::string& part);

// Runs a program (argv[0] looked up in PATH) in folder with standard output
// and error joined; returns the output. Never goes through a shell. Raises
// qm::Exception when the program cannot be started.
std::string RunConsoleCommand(const std::vector<std::string>& argv, const std::string& folder);
// Result of RunProgram: how the program ended and what it wrote.
struct TProgramResult {
  int ExitStatus = 0;  // exit code, or 128 + signal number
  std::string Output;  // standard output
  std::string Errors;  // standard error
};
// Raised by RunProgram when the program does not exist.
class EProgramNotFound : public Exception {
 public:
  using Exception::Exception;
};
// Runs a program (argv[0] looked up in PATH) without a shell, feeding input
// to its standard input and collecting standard output and error apart.
// Raises qm::Exception (msg::CannotRunProgram) when it cannot be started,
// as EProgramNotFound (reason "The program was not found") when it does not
// exist.
TProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input);
// True when something listens on 127.0.0.1:port (a connect probe).
bool IsLocalPortListening(int port);

std::string GetOSDescription();
std::string GetOSBitness();        // "x64" / "x86"
std::string GetAppVersionText();   // version + " (x64)"
std::string GetFileVersionText();  // the compiled-in version "x.y.z.0"
// "v<major>.<minor>.<patch> build 0" of the compiled-in version.
std::string GetFixedVersionText();
// "x64" for a 64-bit ELF program file, "x86" otherwise or when missing.
std::string GetExeBitness(const std::string& path);

}  // namespace qm
