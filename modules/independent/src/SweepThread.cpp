/*
 * Runs the round callback on one background thread, which the first runBy starts. A round runs no
 * later than the earliest time asked for or the time the previous round returned. runBy and the
 * destructor share asked_ and stopping_ with the thread under mutex_ and wake it through wake_.
 */
#include "qor/independent/SweepThread.hpp"

#include <unistd.h>

#include <algorithm>
#include <utility>

namespace qor::independent {

SweepThread::SweepThread(std::function<Clock::time_point()> round) : round_(std::move(round)) {}

SweepThread::~SweepThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (!thread_.joinable()) return;
  // In a child made by fork the thread does not exist, so the child detaches it rather than
  // joining.
  if (::getpid() == threadProcess_) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

void SweepThread::runBy(Clock::time_point at) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return;
  if (at < asked_) {
    asked_ = at;
    wake_.notify_all();
  }
  if (thread_.joinable()) return;
  thread_ = std::thread([this] { run(); });
  threadProcess_ = ::getpid();
}

bool SweepThread::stopping() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopping_;
}

void SweepThread::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Clock::time_point const due = std::min(next_, asked_);
    // True when the wait must be worked out again: the object is stopping, or runBy asked for an
    // earlier time than the one being waited for.
    auto const changed = [&] { return stopping_ || asked_ < due; };
    if (due == Clock::time_point::max()) {
      wake_.wait(lock, changed);
    } else if (wake_.wait_until(lock, due, changed)) {
      if (stopping_) return;
      continue;
    }
    if (stopping_) return;
    if (Clock::now() < std::min(next_, asked_)) continue;
    asked_ = Clock::time_point::max();
    // Released while the round runs, so runBy can post a new time meanwhile without blocking.
    lock.unlock();
    Clock::time_point const next = round_();
    lock.lock();
    next_ = next;
  }
}

}  // namespace qor::independent
