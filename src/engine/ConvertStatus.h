#pragma once
// TConvertStatus: the counters and events of a running conversion item,
// read by the outputers.
#include <cstdint>
#include <functional>
#include <string>

namespace qm {

// The millisecond tick counter (monotonic). Tests may replace it.
double GetTickMs();
void SetTickSourceForTesting(std::function<double()> source);

class TConvertStatus {
 public:
  using TEvent = std::function<void(TConvertStatus&)>;
  TEvent OnStart, OnEnd, OnError, OnMessage, OnProgress;

  int64_t Total = 0;  // expected records; -1 or 0 when unknown
  int64_t Converted = 0;
  int64_t ErrorCount = 0;
  double StartTick = 0;
  double EndTick = 0;
  std::string Message;
  std::string ErrorText;
  std::string SourceDescription;
  std::string DestDescription;
  // The end of work (the final commit) failed: the item's rows are not
  // written, whatever Converted says.
  bool WorkFailed = false;
  std::string WorkError;  // the message of that failure

  // Counters and texts reset, StartTick set; OnStart fires. Total is kept.
  void Start();
  void End();
  // Total := Converted when they differ and no record failed.
  void FixTotal();
  // Milliseconds from StartTick to now.
  double GetElapsed() const;

  void DoError() { Fire(OnError); }
  void DoMessage() { Fire(OnMessage); }
  void DoProgress() { Fire(OnProgress); }

 private:
  void Fire(const TEvent& e) {
    if (e) e(*this);
  }
};

}  // namespace qm
