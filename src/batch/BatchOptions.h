#pragma once
// Batch files that run a saved session without the window: one command line
// that starts the program with session="..." and logfile="...". The logons
// the run needs are written into the session file's "SourceDB" and
// "TargetDB" sections, never onto the command line.
//
// A batch file whose name ends in ".bat" (any case) is written in the
// Windows form: the command line followed by CR LF, every "%" doubled.
// Any other name gets a POSIX shell script: "#!/bin/sh", the command line,
// LF line ends, executable. Inside the double quotes of the shell form the
// characters \ " $ and ` are escaped with a backslash, so a path is always
// passed as it is and never runs anything; an ordinary path is written
// unchanged. Paths holding CR, LF or NUL are refused.
#include <string>

namespace qm {

class TDBLogonOption;

class TBatchOptions {
 public:
  virtual ~TBatchOptions() = default;

  std::string ParamName = "session";
  std::string SessionFile;
  std::string LogFile;
  std::string BatchFile;
  std::string ErrorText;
  // The program the batch file starts; empty means the running program.
  std::string ProgramPath;

  // Non-empty session, log and batch names; neither the batch nor the log
  // file is the session file; no line break or NUL in any of them.
  virtual bool Validate();
  virtual void WriteFiles() = 0;

  // ProgramPath, or the full path of the running program.
  std::string GetProgramPath() const;
  // The command line of the batch file (without line end).
  std::string GetCommandLine() const;
  // The whole file content in the form BatchFile's name selects.
  std::string GetBatchFileText() const;
  // Writes the batch file anew (an existing file is replaced); a shell
  // script is made executable.
  void WriteBatchFile() const;

 protected:
  bool Fail(const std::string& text);
};

// The batch options of a database-to-database session: validates both
// logons and stores them in the session file before writing the batch file.
class TLogonBatchOptions : public TBatchOptions {
 public:
  TDBLogonOption* SourceLogonOption = nullptr;  // not owned, may be absent
  TDBLogonOption* DestLogonOption = nullptr;    // not owned, may be absent

  bool Validate() override;
  // SaveToIni of each present logon into the session file ("SourceDB",
  // "TargetDB"), then the batch file.
  void WriteFiles() override;
};

// True when a batch file of this name gets the Windows form.
bool IsWindowsBatchFile(const std::string& fileName);
// The text between double quotes for a POSIX shell: \ " $ ` escaped.
std::string ShellDoubleQuoted(const std::string& text);
// The text between double quotes for a .bat file: every % doubled.
std::string BatDoubleQuoted(const std::string& text);

// Masks the first password value of a logon's parameter text: the text
// after the first `password="` up to the next double quote becomes six
// asterisks (a "sqlite_"/"oracle_" prefix stays). Text without it is
// returned unchanged.
std::string MaskPassword(const std::string& text);
// The parameter text of a logon with its password masked as a whole, even
// when it holds a double quote: the options' parameter text is built with
// the password set to "******" (and put back afterwards). "" for none.
std::string MaskedParamText(TDBLogonOption* option);

// Proposals for a session file's log and batch files: the file name's
// extension replaced by ".log" and ".sh"; a name without extension gets
// them appended.
std::string ProposeLogFile(const std::string& sessionFile);
std::string ProposeBatchFile(const std::string& sessionFile);

}  // namespace qm
