#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace qor::lrplugin::request_handling::utility {

// A first-in first-out queue of owned items that analysis threads wait on.
// It counts the items appended since the last clear. Every member may be
// called from any thread; the queue's mutex guards the items and the count.
// `stop` (given to waitAndPop) is read under that mutex, so whoever changes
// what it reads calls wakeAll afterwards.
template <class T>
class SynchronizedQueue {
 public:
  virtual ~SynchronizedQueue() = default;

  // Appends the item and wakes one waiter.
  void emplace_back(std::unique_ptr<T> item) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      items_.push_back(std::move(item));
      ++addedCount_;
    }
    condition_.notify_one();
  }

  // Waits until an item is there and, with a non-zero `inProgressLimit`,
  // fewer than that many are in progress; then takes the first item out and
  // adds 1 to `inProgress`. Returns nothing, at once, when `stop()` is true.
  std::unique_ptr<T> waitAndPop(std::atomic<std::uint32_t>& inProgress,
                                std::atomic<std::uint32_t> const& inProgressLimit,
                                std::function<bool()> const& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    condition_.wait(lock, [&] {
      return stop() || (!items_.empty() && (inProgressLimit.load() == 0 ||
                                            inProgress.load() < inProgressLimit.load()));
    });
    if (stop()) return nullptr;
    std::unique_ptr<T> item = std::move(items_.front());
    items_.pop_front();
    ++inProgress;
    return item;
  }

  // Drops every item; returns how many there were. With `resetCount` the
  // added count starts again from 0. Wakes every waiter.
  std::size_t clear(bool resetCount) {
    std::size_t dropped = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      dropped = items_.size();
      items_.clear();
      if (resetCount) addedCount_ = 0;
    }
    condition_.notify_all();
    return dropped;
  }

  // Wakes every waiter so that it looks at its condition again.
  void wakeAll() {
    { std::lock_guard<std::mutex> lock(mutex_); }
    condition_.notify_all();
  }

  std::size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.size();
  }

  std::uint64_t addedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return addedCount_;
  }

 private:
  std::deque<std::unique_ptr<T>> items_;
  std::condition_variable condition_;
  mutable std::mutex mutex_;
  std::uint64_t addedCount_ = 0;
};

}  // namespace qor::lrplugin::request_handling::utility
