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

bool TWizardExecuteController::Run() {
  core_.Outputer.Setup(this, this);
  pumpTimer_.start();
  core_.Executor.SetProcessMessages([this] {
    if (OnPump) OnPump();
    if (pumpTimer_.elapsed() >= PumpIntervalMs) {
      QCoreApplication::processEvents();
      pumpTimer_.restart();
    }
  });
  return core_.Execute();
}

namespace {
int Clamp(int64_t n) { return static_cast<int>(std::clamp<int64_t>(n, 0, INT_MAX)); }
}  // namespace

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
void TWizardExecuteController::AddLine(const std::string& text) {
  if (pkg()) pkg()->memOutput->appendPlainText(ToQString(text));
}

}  // namespace qm
