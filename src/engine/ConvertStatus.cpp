/*
 * Holds a conversion item's counters and fires its events, with times taken from a tick source
 * that tests can replace.
 */
#include "engine/ConvertStatus.h"

#include <chrono>

namespace qm {

namespace {
std::function<double()>& TickSource() {
  static std::function<double()> source;
  return source;
}
}  // namespace

double GetTickMs() {
  // A test source, once set, wins; setting an empty function brings back the steady clock.
  if (TickSource()) return TickSource()();
  using namespace std::chrono;
  return static_cast<double>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetTickSourceForTesting(std::function<double()> source) { TickSource() = std::move(source); }

void TConvertStatus::Start() {
  Converted = 0;
  ErrorCount = 0;
  Message.clear();
  ErrorText.clear();
  WorkFailed = false;
  // StartTick is set before OnStart fires, so handlers already see it.
  StartTick = GetTickMs();
  Fire(OnStart);
}

void TConvertStatus::End() {
  EndTick = GetTickMs();
  Fire(OnEnd);
}

void TConvertStatus::FixTotal() {
  // Total 100, Converted 90 and no errors give Total 90; with one error Total stays 100.
  if (Converted != Total && ErrorCount == 0) Total = Converted;
}

double TConvertStatus::GetElapsed() const { return GetTickMs() - StartTick; }

}  // namespace qm
