/*
 * Turns a count against a total into bar values, a percentage and a status line with elapsed and
 * remaining time. It keeps each shown value and passes every change to the view when one is set. A
 * total of -1 means unknown: the bar's maximum then grows with the position.
 */
#include "engine/ProgressMonitor.h"

#include <cmath>

#include "engine/ConvertStatus.h"
#include "platform/TextUtil.h"

namespace qm {

std::string PercentText(int64_t done, int64_t total) {
  std::string out;
  // 37 of 100 gives "37 %"; 1 of 8 (12.5) gives "12 %" under the default round-to-even mode.
  AppendInt(out, static_cast<int64_t>(std::nearbyint(static_cast<double>(done) * 100.0 / static_cast<double>(total))));
  out += " %";
  return out;
}

// 50 records give 1, 250 give 3, 5,000 give 50, 20,000 give 100.
int64_t UpdateIntervalForTotal(int64_t total) {
  if (total < 100) return 1;
  if (total <= 10000) return (total + 99) / 100;
  return 100;
}

void TGUIProgressMonitor::Setup(TProgressView* view) {
  view_ = view;
  UnitText = "records";
  Reset();
}

void TGUIProgressMonitor::SetTotal(int64_t n) {
  TotalUnknown = n == -1;
  BarMax = TotalUnknown ? 0 : n;
  if (view_) view_->SetBarMax(BarMax);
  Total = n;
}

void TGUIProgressMonitor::SetBarPos(int64_t n) {
  if (TotalUnknown) {
    // An unknown total keeps the maximum one above the position, so the bar never shows as full.
    BarMax = n + 1;
    if (view_) view_->SetBarMax(BarMax);
  }
  if (n < 0) n = 0;
  if (n > BarMax) n = BarMax;
  BarPosition = n;
  if (view_) view_->SetBarPosition(n);
}

void TGUIProgressMonitor::SetPercent(const std::string& text) {
  PercentLabel = text;
  if (view_) view_->SetPercentText(text);
}

void TGUIProgressMonitor::Progress(int64_t n) {
  if (UpdateInterval == 0) UpdateInterval = 1;
  // Only multiples of the interval update the display; with an interval of 3, row 4 is skipped.
  if (n % UpdateInterval != 0) return;
  SetBarPos(n);
  std::string totalText;
  if (Total > 0) {
    SetPercent(PercentText(n, Total));
    AppendInt(totalText, Total);
  } else {
    // An unknown or zero total shows as "> n" with no percentage.
    totalText = "> ";
    AppendInt(totalText, n);
  }
  const double elapsed = GetTickMs() - StartTick;
  const double remaining = EstimateRemaining(n, Total, elapsed);
  std::string status;
  AppendInt(status, n);
  status += " " + UnitText + " / " + totalText + " " + UnitText + "    Elapsed: " + FormatElapsed(elapsed) +
            "    Remaining: " + FormatElapsed(remaining);
  ShowStatus(status);
}

void TGUIProgressMonitor::Finish(int64_t n) {
  SetBarPos(n);
  if (TotalUnknown) {
    // Once the count is final, an unknown total becomes n, so the bar shows as full.
    BarMax = n;
    if (view_) view_->SetBarMax(BarMax);
  }
  if (Total > 0) SetPercent(PercentText(n, Total));
}

void TGUIProgressMonitor::Reset() {
  BarPosition = 0;
  if (view_) view_->SetBarPosition(0);
  ShowStatus("");
  SetPercent("");
  ShowMessage("");
}

void TGUIProgressMonitor::ShowMessage(const std::string& text) {
  MessageText = text;
  if (view_) view_->SetMessageText(text);
}

void TGUIProgressMonitor::ShowStatus(const std::string& text) {
  StatusText = text;
  if (view_) view_->SetStatusText(text);
}

void TGUIProgressMonitor::AppendStatus(const std::string& text) { ShowStatus(StatusText + "    " + text); }

}  // namespace qm
