/*
 * Puts a Qt face on a batch-file creator's dialog state. The constructor fills the labels from
 * that state and wires the three file fields, their browse buttons, OK, schedule and cancel. Every
 * change of the session file goes through SetSessionFile: the state proposes the log and batch
 * names, and they are copied back into the fields. OK and schedule both call WriteBatch first, and
 * a failed write keeps the dialog open. ShowBatchFileCreator builds the dialog over the creator's
 * state and runs it modally.
 */
#include "wizard/BatchFileDialog.h"

#include <QLayout>
#include <algorithm>

#include "batch/BatchFileCreator.h"
#include "ui_TLogonBatchFileCreateDlg.h"
#include "wizard/Dialogs.h"
#include "wizard/QtText.h"

namespace qm {

TBatchFileDialog::TBatchFileDialog(std::unique_ptr<TBatchFileCreateDlg> state, QWidget* parent)
    : QDialog(parent), state_(std::move(state)), ui_(new Ui::TLogonBatchFileCreateDlg) {
  ui_->setupUi(this);
  setWindowTitle(ToQString(state_->Caption));
  // The state is prepared before any of its texts are copied into the labels below.
  state_->Prepare();
  // Only the logon kind of state carries source and destination texts; for any other state the
  // labels keep what the form gives them.
  if (auto* logon = dynamic_cast<TLogonBatchFileCreateDlg*>(state_.get())) {
    ui_->lblSourceDBType->setText(ToQString(logon->lblSourceDBType));
    ui_->lblSourceDBOptionString->setText(ToQString(logon->lblSourceDBOptionString));
    ui_->lblDestDBType->setText(ToQString(logon->lblDestDBType));
    ui_->lblDestDBOptionString->setText(ToQString(logon->lblDestDBOptionString));
  }
  // The logon texts wrap: the dialog opens tall enough to show them whole.
  if (layout() && layout()->hasHeightForWidth()) {
    // activate makes the layout compute its sizes now, so totalHeightForWidth gives the height
    // that the wrapped labels need at the current width. The dialog only ever grows here.
    layout()->activate();
    resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
  }
  connect(ui_->edtSessionFile, &QLineEdit::textEdited, this,
          [this](const QString& text) { SetSessionFile(ToStdString(text)); });
  // A cancelled save dialog returns an empty name and leaves the field as it was. A chosen session
  // file also goes through SetSessionFile, so the log and batch names follow it.
  auto browse = [this](QLineEdit* field, const QString& filter) {
    const QString name = Dialogs().SaveFile(this, windowTitle(), filter, field->text());
    if (name.isEmpty()) return;
    field->setText(name);
    if (field == ui_->edtSessionFile) SetSessionFile(ToStdString(name));
  };
  connect(ui_->btnSessionFile, &QPushButton::clicked, this,
          [=, this] { browse(ui_->edtSessionFile, "Sessions (*.uld *.ulq *.uls *.ula);;All files (*)"); });
  connect(ui_->btnLogFile, &QPushButton::clicked, this,
          [=, this] { browse(ui_->edtLogFile, "Log files (*.log);;All files (*)"); });
  // A shell script unless the user picks the Windows form.
  connect(ui_->btnBatchFile, &QPushButton::clicked, this,
          [=, this] { browse(ui_->edtBatchFile, "Shell scripts (*.sh);;Batch files (*.bat)"); });
  connect(ui_->btnOK, &QPushButton::clicked, this, [this] {
    // WriteBatch has already shown why it failed, so here the dialog simply stays open.
    if (!WriteBatch()) return;
    Dialogs().Message(this, ToQString(state_->MessageText), TMessageKind::Information);
    accept();
  });
  connect(ui_->btnSchedule, &QPushButton::clicked, this, [this] {
    if (!WriteBatch()) return;
    // The path handed on is the batch name as the state holds it after the write.
    if (OnScheduleTask) OnScheduleTask(this, state_->edtBatchFile);
    accept();
  });
  connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TBatchFileDialog::~TBatchFileDialog() = default;

void TBatchFileDialog::SetSessionFile(const std::string& path) {
  state_->SetSessionFile(path);
  // The field is rewritten only when it differs, so a call from textEdited leaves the text being
  // typed alone. setText does not emit textEdited, so this does not loop.
  if (ui_->edtSessionFile->text() != ToQString(path)) ui_->edtSessionFile->setText(ToQString(path));
  ui_->edtLogFile->setText(ToQString(state_->edtLogFile));
  ui_->edtBatchFile->setText(ToQString(state_->edtBatchFile));
}

bool TBatchFileDialog::WriteBatch() {
  // Only the session field reaches the state while the user types; the log and batch fields reach
  // it only here, trimmed.
  state_->edtSessionFile = ToStdString(ui_->edtSessionFile->text().trimmed());
  state_->edtLogFile = ToStdString(ui_->edtLogFile->text().trimmed());
  state_->edtBatchFile = ToStdString(ui_->edtBatchFile->text().trimmed());
  bool ok = false;
  try {
    ok = state_->WriteBatch();
  } catch (const std::exception& e) {
    Dialogs().Message(this, ToQString(e.what()), TMessageKind::Error);
    return false;
  }
  if (!ok) Dialogs().Message(this, ToQString(state_->MessageText), TMessageKind::Warning);
  return ok;
}

bool ShowBatchFileCreator(QWidget* parent, TBatchFileCreator& creator, const std::string& sessionFile) {
  TBatchFileDialog dialog(creator.CreateDialog(), parent);
  // Returns true only when OK or schedule accepted the dialog, which each does only after a
  // successful write.
  if (!sessionFile.empty()) dialog.SetSessionFile(sessionFile);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace qm
