#pragma once
// The batch file creator and the state of its dialog. The dialog itself is
// drawn by the desktop; everything it shows and does is here, headless.
#include <memory>
#include <string>

#include "batch/BatchOptions.h"

namespace qm {

class TBatchFileCreateDlg;

class TBatchFileCreator {
 public:
  virtual ~TBatchFileCreator() = default;
  virtual std::unique_ptr<TBatchFileCreateDlg> CreateDialog() = 0;
};

// The fields, labels and actions of the "Create Batch File" dialog.
class TBatchFileCreateDlg {
 public:
  virtual ~TBatchFileCreateDlg() = default;

  std::string Caption = "Create Batch File";
  std::string edtSessionFile;
  std::string edtLogFile;
  std::string edtBatchFile;
  // Set by WriteBatch: the message to show ("File <batch> Created." or the
  // validation error).
  std::string MessageText;

  // The session field, with the log and batch fields proposed from it.
  void SetSessionFile(const std::string& path);
  // Fills the labels before the dialog becomes visible.
  virtual void Prepare() {}
  // Copies the fields into the options, validates and writes the files.
  // True on success; MessageText holds what to show either way. Errors
  // while writing propagate.
  bool WriteBatch();

  virtual TBatchOptions& Options() = 0;
};

class TLogonBatchFileCreateDlg : public TBatchFileCreateDlg {
 public:
  std::string lblSourceDBType;
  std::string lblSourceDBOptionString;
  std::string lblDestDBType;
  std::string lblDestDBOptionString;

  // "<kind> (Source DB)" / "<kind> (Target DB)" and each logon's parameter
  // text with its password masked; an absent side leaves its labels empty.
  void Prepare() override;
  TBatchOptions& Options() override { return BatchOptions; }

  TLogonBatchOptions BatchOptions;
};

class TLogonBatchFileCreator : public TBatchFileCreator {
 public:
  TDBLogonOption* SourceLogonOption = nullptr;  // not owned
  TDBLogonOption* DestLogonOption = nullptr;    // not owned

  // A dialog whose options get the creator's two logon options.
  std::unique_ptr<TBatchFileCreateDlg> CreateDialog() override;
};

}  // namespace qm
