#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace qor::algorithms::utility {

// A blocking first-in, first-out queue (pushFront puts an item ahead of the
// others). Takers wait while it is empty; reset()
// drops the items and makes every waiting taker leave with an exception, so
// that the owner can destroy the queue without a thread still inside it.
//
// All members are guarded by one mutex; push, emplace and waitAndPop may be
// called from any number of threads at once. The destructor must not run while
// a thread is inside waitAndPop: call reset() first.
template <typename T>
class SynchronizedQueue {
 public:
  SynchronizedQueue() = default;
  virtual ~SynchronizedQueue() = default;

  SynchronizedQueue(const SynchronizedQueue&) = delete;
  SynchronizedQueue& operator=(const SynchronizedQueue&) = delete;

  // Appends a copy of `value` and wakes one waiting taker.
  void push(const T& value) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      items_.push_back(value);
    }
    condition_.notify_one();
  }

  // Puts a copy of `value` before every other item, so that it is taken
  // next, and wakes one waiting taker.
  void pushFront(const T& value) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      items_.push_front(value);
    }
    condition_.notify_one();
  }

  // Appends `value` by moving it and wakes one waiting taker.
  void emplace(T&& value) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      items_.push_back(std::move(value));
    }
    condition_.notify_one();
  }

  // Takes the oldest item, waiting as long as there is none. Throws
  // std::runtime_error "SynchronizedQueue: reset while waiting" when a reset
  // happens while this thread waits (also if an item arrived meanwhile); the
  // taker then receives nothing and the queue stays consistent.
  T waitAndPop() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    while (items_.empty()) {
      if (resetRequested_) {
        return leaveOnReset(lock);
      }
      condition_.wait(lock);
    }
    if (resetRequested_) {
      return leaveOnReset(lock);
    }
    --waiting_;
    T value = std::move(items_.front());
    items_.pop_front();
    return value;
  }

  // How many takers are inside waitAndPop right now.
  std::int32_t waitingTakers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
  }

  // Drops all items (idle items are released here) and, when takers wait,
  // makes them leave with the reset exception; returns once the last of them
  // has left, at once when nobody waits. Items pushed afterwards are accepted
  // as usual.
  void reset() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      items_.clear();
      if (waiting_ >= 1) {
        resetRequested_ = true;
      }
    }
    condition_.notify_all();
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!resetRequested_) {
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  // The reset exit of waitAndPop, with the lock held: the last waiter to
  // leave ends the reset.
  T leaveOnReset(std::unique_lock<std::mutex>& lock) {
    const std::int32_t before = waiting_--;
    if (before <= 1) {
      resetRequested_ = false;
    }
    lock.unlock();
    throw std::runtime_error("SynchronizedQueue: reset while waiting");
  }

  std::deque<T> items_;
  std::condition_variable condition_;
  mutable std::mutex mutex_;
  std::int32_t waiting_ = 0;
  bool resetRequested_ = false;
};

}  // namespace qor::algorithms::utility
