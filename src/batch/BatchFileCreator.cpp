/*
 * Setting a session file fills in proposed log and batch paths. WriteBatch copies the three edit
 * fields into the options, validates them, writes the files and leaves MessageText holding either
 * the error or the created-file notice. The logon variant builds side captions and parameter text
 * from both logon options.
 */
#include "batch/BatchFileCreator.h"

#include "batch/Messages.h"
#include "db/LogonOption.h"

namespace qm {

void TBatchFileCreateDlg::SetSessionFile(const std::string& path) {
  edtSessionFile = path;
  // The proposals overwrite any paths edited earlier.
  edtLogFile = ProposeLogFile(path);
  edtBatchFile = ProposeBatchFile(path);
}

bool TBatchFileCreateDlg::WriteBatch() {
  TBatchOptions& o = Options();
  o.SessionFile = edtSessionFile;
  o.LogFile = edtLogFile;
  o.BatchFile = edtBatchFile;
  // When validation fails, nothing is written and the options' error text is shown.
  if (!o.Validate()) {
    MessageText = o.ErrorText;
    return false;
  }
  o.WriteFiles();
  MessageText = batchmsg::FileCreated(o.BatchFile);
  return true;
}

void TLogonBatchFileCreateDlg::Prepare() {
  // The caption is empty without an option or when its display name is empty; otherwise the suffix
  // is appended.
  auto caption = [](TDBLogonOption* o, const char* suffix) {
    if (!o) return std::string();
    const std::string name = o->GetDisplayName();
    return name.empty() ? std::string() : name + suffix;
  };
  lblSourceDBType = caption(BatchOptions.SourceLogonOption, batchmsg::kSourceDBCaption);
  lblDestDBType = caption(BatchOptions.DestLogonOption, batchmsg::kDestDBCaption);
  lblSourceDBOptionString = MaskedParamText(BatchOptions.SourceLogonOption);
  lblDestDBOptionString = MaskedParamText(BatchOptions.DestLogonOption);
}

std::unique_ptr<TBatchFileCreateDlg> TLogonBatchFileCreator::CreateDialog() {
  auto dlg = std::make_unique<TLogonBatchFileCreateDlg>();
  // The creator hands both sides' logon options to the dialog so Prepare can build captions from
  // them.
  dlg->BatchOptions.SourceLogonOption = SourceLogonOption;
  dlg->BatchOptions.DestLogonOption = DestLogonOption;
  return dlg;
}

}  // namespace qm
