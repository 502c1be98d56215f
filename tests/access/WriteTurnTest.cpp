#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "access/WriteTurn.h"

namespace qm {
namespace {

// Writers of one file take turns in the order they asked: a holder that
// gives the turn back and asks again at once waits behind the one already
// waiting, instead of taking turn after turn while the other shows no rows.
TEST(WriteTurn, TurnsGoInTheOrderTheyWereAskedFor) {
  TWriteTurn turn;
  std::mutex m;
  std::vector<std::string> order;
  auto note = [&](const char* who) {
    std::lock_guard<std::mutex> lock(m);
    order.push_back(who);
  };
  turn.Take();
  std::thread other([&] {
    turn.Take();
    note("other");
    turn.Give();
  });
  while (turn.Waiting() < 1) std::this_thread::yield();
  for (int i = 0; i < 3; ++i) {
    turn.Give();
    turn.Take();  // at once: behind the waiting one the first time
    note("holder");
  }
  turn.Give();
  other.join();
  EXPECT_EQ(order, (std::vector<std::string>{"other", "holder", "holder", "holder"}));
  EXPECT_EQ(turn.Waiting(), 0u);
}

}  // namespace
}  // namespace qm
