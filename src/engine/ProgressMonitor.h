#pragma once
// Progress monitors: a count against a total with percentage, elapsed and
// remaining time. The monitor computes the texts and bar values; a window
// shows them through a TProgressView.
#include <cstdint>
#include <string>

#include "parse/NumberFormatParser.h"  // FormatElapsed, EstimateRemaining

namespace qm {

// "%.0f %%" of done * 100 / total ("37 %"), halves rounded to even.
std::string PercentText(int64_t done, int64_t total);
// Display updates per item: 1 below 100 records, total / 100 rounded up up
// to 10,000 records, 100 above.
int64_t UpdateIntervalForTotal(int64_t total);

// What a window shows of a monitor.
class TProgressView {
 public:
  virtual ~TProgressView() = default;
  virtual void SetBarMax(int64_t max) = 0;
  virtual void SetBarPosition(int64_t position) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetPercentText(const std::string& text) = 0;
  virtual void SetMessageText(const std::string& text) = 0;
};

class TProgressMonitor {
 public:
  virtual ~TProgressMonitor() = default;
  double StartTick = 0;
  int64_t UpdateInterval = 0;
  std::string UnitText;

  void SetUpdateInterval(int64_t n) { UpdateInterval = n; }
  virtual void SetTotal(int64_t n) = 0;
  virtual void Progress(int64_t n) = 0;
  virtual void Finish(int64_t n) = 0;
  virtual void Reset() = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void ShowStatus(const std::string& text) = 0;
};

class TMockProgressMonitor : public TProgressMonitor {
 public:
  void SetTotal(int64_t) override {}
  void Progress(int64_t) override {}
  void Finish(int64_t) override {}
  void Reset() override {}
  void ShowMessage(const std::string&) override {}
  void ShowStatus(const std::string&) override {}
};

// The window's monitor without its widgets: it keeps what it shows and hands
// every change to the view, when one is set.
class TGUIProgressMonitor : public TProgressMonitor {
 public:
  TGUIProgressMonitor() { UnitText = "records"; }
  // Keeps the view, sets UnitText to "records" and resets.
  void Setup(TProgressView* view);

  void SetTotal(int64_t n) override;
  void Progress(int64_t n) override;
  void Finish(int64_t n) override;
  void Reset() override;
  void ShowMessage(const std::string& text) override;
  void ShowStatus(const std::string& text) override;
  void AppendStatus(const std::string& text);

  int64_t Total = 0;
  bool TotalUnknown = false;
  // What is shown.
  int64_t BarMax = 0;
  int64_t BarPosition = 0;
  std::string StatusText;
  std::string PercentLabel;
  std::string MessageText;

 private:
  void SetBarPos(int64_t n);
  void SetPercent(const std::string& text);
  TProgressView* view_ = nullptr;
};

}  // namespace qm
