/*
 * Parses the jobs argument, and asks the shared item-worker code whether a session's items can run
 * at once on the command line's sides.
 */
#include "app/ParallelItems.h"

#include <charconv>

#include "platform/TextUtil.h"
#include "session/ItemWorkers.h"

namespace qm {

namespace {
constexpr int kMaxJobs = 64;
}  // namespace

int ParseJobs(const std::string& text) {
  const std::string t = Trim(text);
  int value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // After Trim, from_chars must consume the whole text and the value must lie between 1 and 64. So
  // " 8 " gives 8, while "8x", "0", "65" and "" all give 0.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || value < 1 || value > kMaxJobs) return 0;
  return value;
}

std::string ParallelItemsProblem(TConvertSession& session, const TCmdLineRunContext& context) {
  return ItemsAtOnceProblem(session, context.Sides());
}

}  // namespace qm
