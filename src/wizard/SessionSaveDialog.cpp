#include "wizard/SessionSaveDialog.h"

#include "session/ConvertSession.h"
#include "session/SessionSaver.h"
#include "ui_TSessionSaveDlg.h"
#include "wizard/Dialogs.h"
#include "platform/TextUtil.h"
#include "wizard/QtText.h"

namespace qm {

TSessionSaveDlg::TSessionSaveDlg(TConvertSession& session, QWidget* parent)
    : QDialog(parent), session_(session), ui_(new Ui::TSessionSaveDlg) {
  ui_->setupUi(this);
  ui_->lblSession->setText(ToQString(SaveDialogCaption(session)));
  ui_->edtFileName->setText(ToQString(session.FileName));
  connect(ui_->btnOK, &QPushButton::clicked, this, [this] { Accept(false); });
  connect(ui_->btnSaveBatch, &QPushButton::clicked, this, [this] { Accept(true); });
  connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_->btnBrowse, &QPushButton::clicked, this, [this] {
    const QString name = Dialogs().SaveFile(this, windowTitle(), ToQString(session_.FileFilter), ui_->edtFileName->text());
    if (!name.isEmpty()) ui_->edtFileName->setText(name);
  });
}

TSessionSaveDlg::~TSessionSaveDlg() = default;

void TSessionSaveDlg::Accept(bool batch) {
  std::string name = Trim(ToStdString(ui_->edtFileName->text()));
  const std::string problem = CheckSessionFileName(name, session_.DefaultExt);
  if (!problem.empty()) {
    Dialogs().Message(this, ToQString(problem), TMessageKind::Warning);
    ui_->edtFileName->setFocus();
    return;
  }
  ui_->edtFileName->setText(ToQString(name));
  fileName_ = name;
  makeBatch_ = batch;
  accept();
}

std::string TSessionSaveDlg::Choose(QWidget* parent, TConvertSession& session, bool* makeBatch) {
  TSessionSaveDlg dialog(session, parent);
  if (dialog.exec() != QDialog::Accepted) return {};
  if (makeBatch) *makeBatch = dialog.MakeBatch();
  return dialog.FileName();
}

}  // namespace qm
