#pragma once
// TWriteTurn: the turn to write one database file, shared by the connections
// that write it at once. Turns are given first come, first served: a
// connection that gives the turn back and asks again at once queues behind
// those already waiting, so no writer waits while another takes turn after
// turn. Any thread may give back a turn.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace qm {

class TWriteTurn {
 public:
  // Blocks until every earlier asker has had and given back its turn.
  void Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t mine = next_++;
    changed_.wait(lock, [&] { return serving_ == mine; });
  }
  // Gives the turn to the next asker.
  void Give() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++serving_;
    }
    changed_.notify_all();
  }
  // Askers waiting for the turn (its holder not counted).
  uint64_t Waiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return next_ > serving_ ? next_ - serving_ - 1 : 0;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t next_ = 0;     // the ticket of the next asker
  uint64_t serving_ = 0;  // the ticket whose turn it is
};

}  // namespace qm
