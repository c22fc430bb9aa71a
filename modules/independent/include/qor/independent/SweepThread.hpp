#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/types.h>

#include "qor/independent/Export.hpp"

namespace qor::independent {

// The thread of a process-wide object that now and then gives back what
// nothing has used for a while (idle networks, idle photo buffers). It runs
// `round` when the time `round` last asked for has come, or earlier when
// asked to (runBy); while `round` asks for no time it sleeps until asked, so
// an idle process that keeps nothing to give back is never woken. It ends
// with its owner: the destructor wakes it and waits for the round under way,
// except in a process forked after the thread started, which has no such
// thread. All members may be called from any thread.
class QOR_INDEPENDENT_API SweepThread {
 public:
  using Clock = std::chrono::steady_clock;

  // `round` runs on the thread with no lock of this object held and returns
  // when it is to run next: Clock::time_point::max() for not until asked.
  explicit SweepThread(std::function<Clock::time_point()> round);
  ~SweepThread();
  SweepThread(SweepThread const&) = delete;
  SweepThread& operator=(SweepThread const&) = delete;

  // Runs a round at `at` at the latest; the first call starts the thread.
  void runBy(Clock::time_point at);

  // Whether the owner is going: a long round may end early.
  bool stopping() const;

 private:
  void run();

  std::function<Clock::time_point()> round_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  // The time the last round asked for, and the earliest asked for since.
  Clock::time_point next_ = Clock::time_point::max();
  Clock::time_point asked_ = Clock::time_point::max();
  std::thread thread_;
  pid_t threadProcess_ = 0;
};

}  // namespace qor::independent
