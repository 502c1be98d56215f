#pragma once
// Saving a session on leave: the checks of the save dialog as plain
// functions, and the save-if-changed protocol with its confirmation
// injected by the caller (a message box in the window).
#include <functional>
#include <string>

namespace qm {

class TConvertSession;

// Checks the name typed into the save dialog and completes it. Returns the
// message to show (the dialog stays open), or "" when the name may be used;
// name then holds the final file name:
// - a name without folder goes into the documents folder's "Quernmill"
//   sub-folder with its blanks replaced by "_";
// - a name without extension gets "." + defaultExt;
// - a file that does not exist yet is created empty to prove it can be written.
std::string CheckSessionFileName(std::string& name, const std::string& defaultExt);

// "Save Session (" + the session's caption with each line break replaced by
// two blanks + ")".
std::string SaveDialogCaption(const TConvertSession& session);

class TSessionSaver {
 public:
  // Answers a Yes/No question; true for Yes.
  using TConfirm = std::function<bool(const std::string& question)>;
  // Shows the save dialog; returns the chosen file name, "" when cancelled.
  // makeBatch is set when the batch button was used.
  using TChooseFile = std::function<std::string(TConvertSession& session, bool* makeBatch)>;

  explicit TSessionSaver(TConvertSession& session) : session_(session) {}

  // True when the session is not empty, is changed and the user answers Yes
  // to "Save changed session now?" + line break + the session's caption.
  bool AskSave(const TConfirm& confirm) const;
  // Lets the user choose a file and saves the session there; true when the
  // file exists afterwards.
  bool SaveAs(const TChooseFile& choose, bool* makeBatch = nullptr);

 private:
  TConvertSession& session_;
};

// Owned by the application: the same two operations for any session; a
// save made with the batch button then opens the batch file creator.
class TSessionManager {
 public:
  // Opens the batch file creator for a saved session file.
  std::function<void(const std::string& sessionFile)> OpenBatchFileCreator;

  bool AskSave(TConvertSession& session, const TSessionSaver::TConfirm& confirm) const {
    return TSessionSaver(session).AskSave(confirm);
  }
  // True when the session file exists afterwards.
  bool SaveAs(TConvertSession& session, const TSessionSaver::TChooseFile& choose) const;
};

// The wizard's controllers seen as one: load all from the options, save all
// into them, validate all (stopping at the first that fails).
class TConvertSessionFormMapper {
 public:
  virtual ~TConvertSessionFormMapper() = default;
  virtual void LoadAll() = 0;
  virtual void SaveAll() = 0;
  virtual bool ValidateAll() = 0;
};

class TConvertSessionSaveLoadAgent {
 public:
  TConvertSessionSaveLoadAgent(TConvertSession& session, TConvertSessionFormMapper& mapper)
      : session_(session), mapper_(mapper) {}

  // When the wizard closes: true when it may close. A changed session is
  // offered for saving; an answer of No closes without saving. A session
  // whose change check fails counts as changed. A failed save keeps the
  // wizard open (false) after showing the error.
  bool SaveIfChanged(const TSessionSaver::TConfirm& confirm, const TSessionSaver::TChooseFile& choose,
                     const std::function<void(const std::string&)>& showError);
  // The save button: validate, copy into the options, save as; true when
  // the file exists afterwards.
  bool SaveSession(const TSessionSaver::TChooseFile& choose);
  // Loads the session from the file and lets every controller show it.
  void LoadSession(const std::string& fileName);

 private:
  TConvertSession& session_;
  TConvertSessionFormMapper& mapper_;
};

}  // namespace qm
