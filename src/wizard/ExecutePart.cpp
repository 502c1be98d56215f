#include "wizard/ExecutePart.h"

#include <QCoreApplication>
#include <algorithm>
#include <climits>

#include "wizard/QtText.h"

namespace qm {

void TOutputUIPackage::BindControls(QWidget* page) {
  pbConvert = FindControl<QProgressBar>(page, "pbConvert");
  lblMessage = FindControl<QLabel>(page, "lblMessage");
  lblNotify = FindControl<QLabel>(page, "lblNotify");
  lblPercent = FindControl<QLabel>(page, "lblPercent");
  memOutput = FindControl<QPlainTextEdit>(page, "memOutput");
}

void TConvertExecuteUIPackage::BindControls(QWidget* page) {
  TOutputUIPackage::BindControls(page);
  btnView = FindControl<QPushButton>(page, "btnView");
}

void TNItemConvertExecuteUIPackage::BindControls(QWidget* page) {
  TConvertExecuteUIPackage::BindControls(page);
  pbBatch = FindControl<QProgressBar>(page, "pbBatch");
  lblBatchMessage = FindControl<QLabel>(page, "lblBatchMessage");
  lblBatchNotify = FindControl<QLabel>(page, "lblBatchNotify");
  lblBatchPercent = FindControl<QLabel>(page, "lblBatchPercent");
}

TWizardExecuteController::TWizardExecuteController(bool manyItems) {
  if (manyItems) {
    auto n = std::make_unique<TNItemConvertSessionExecuteController>();
    nItem_ = n.get();
    core_ = std::move(n);
  } else {
    core_ = std::make_unique<TConvertSessionExecuteController>();
  }
}

bool TWizardExecuteController::Run() {
  core_->Outputer.Setup(this, this);
  if (nItem_) {
    batchView_.Package = dynamic_cast<TNItemConvertExecuteUIPackage*>(UIPackage());
    auto batch = std::make_unique<TProgressBatchOutputer>();
    batch->Setup(&batchView_, "tables");
    nItem_->SetBatchOutputer(std::move(batch));
  }
  pumpTimer_.start();
  core_->Executor.SetProcessMessages([this] {
    if (OnPump) OnPump();
    if (pumpTimer_.elapsed() >= PumpIntervalMs) {
      QCoreApplication::processEvents();
      pumpTimer_.restart();
    }
  });
  return core_->Execute();
}

namespace {
int Clamp(int64_t n) { return static_cast<int>(std::clamp<int64_t>(n, 0, INT_MAX)); }
}  // namespace

void TBatchProgressWidgets::SetBarMax(int64_t max) {
  if (Package) Package->pbBatch->setMaximum(Clamp(max));
}
void TBatchProgressWidgets::SetBarPosition(int64_t position) {
  if (Package) Package->pbBatch->setValue(std::min(Clamp(position), Package->pbBatch->maximum()));
}
void TBatchProgressWidgets::SetStatusText(const std::string& text) {
  if (Package) Package->lblBatchNotify->setText(ToQString(text));
}
void TBatchProgressWidgets::SetPercentText(const std::string& text) {
  if (Package) Package->lblBatchPercent->setText(ToQString(text));
}
void TBatchProgressWidgets::SetMessageText(const std::string& text) {
  if (Package) Package->lblBatchMessage->setText(ToQString(text));
}

void TWizardExecuteController::SetBarMax(int64_t max) {
  if (pkg()) pkg()->pbConvert->setMaximum(Clamp(max));
}
void TWizardExecuteController::SetBarPosition(int64_t position) {
  if (pkg()) pkg()->pbConvert->setValue(std::min(Clamp(position), pkg()->pbConvert->maximum()));
}
void TWizardExecuteController::SetStatusText(const std::string& text) {
  if (pkg()) pkg()->lblNotify->setText(ToQString(text));
}
void TWizardExecuteController::SetPercentText(const std::string& text) {
  if (pkg()) pkg()->lblPercent->setText(ToQString(text));
}
void TWizardExecuteController::SetMessageText(const std::string& text) {
  if (pkg()) pkg()->lblMessage->setText(ToQString(text));
}
void TWizardExecuteController::Clear() {
  if (pkg()) pkg()->memOutput->clear();
}
std::string TWizardExecuteController::LastLine() const {
  if (!pkg()) return std::string();
  const QStringList lines = pkg()->memOutput->toPlainText().split('\n', Qt::SkipEmptyParts);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (!it->trimmed().isEmpty()) return ToStdString(it->trimmed());
  return std::string();
}

void TWizardExecuteController::AddLine(const std::string& text) {
  if (pkg()) pkg()->memOutput->appendPlainText(ToQString(text));
}

}  // namespace qm
