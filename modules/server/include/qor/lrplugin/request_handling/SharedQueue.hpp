#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace qor::lrplugin::request_handling {

class BaseRequest;
class BaseResponse;

// A queue that threads hand objects through: the HTTP side appends requests
// for the workers, the workers append responses for the HTTP side. Entries
// are shared pointers in arrival order; a taker may take an entry out of any
// position. Every member may be called from any thread; the queue's own mutex
// guards the entries, and a waiter is woken by a condition variable whenever
// an entry arrives (or wakeAll is called), never by polling.
//
// `choose` and `stop` run under the queue's lock. `stop` may take the status
// mutex to read the status word: the lock order is the queue's mutex, then
// the status mutex, and whoever writes the status word releases the status
// mutex before calling wakeAll.
template <class Item>
class SharedQueue {
 public:
  using Entry = std::shared_ptr<Item>;
  using Entries = std::vector<Entry>;

  // Appends `entry` at the end and wakes every waiter.
  void push(Entry entry) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      entries_.push_back(std::move(entry));
    }
    changed_.notify_all();
  }

  // Wakes every waiter so that it looks at its stop condition again.
  void wakeAll() {
    // Taking the lock orders the wake after a waiter's look at its condition.
    { std::lock_guard<std::mutex> lock(mutex_); }
    changed_.notify_all();
  }

  // Takes out and returns the entry at the index that `choose(entries)`
  // returns (a std::optional<std::size_t>); empty when it returns none. Does
  // not wait.
  template <class Choose>
  Entry take(Choose&& choose) {
    std::lock_guard<std::mutex> lock(mutex_);
    return _takeChosen(choose);
  }

  // As take(), but waits until `choose` picks an entry or `stop()` returns
  // true; returns empty only in the second case.
  template <class Choose, class Stop>
  Entry waitAndTake(Choose&& choose, Stop&& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (Entry entry = _takeChosen(choose)) {
        return entry;
      }
      if (stop()) {
        return nullptr;
      }
      changed_.wait(lock);
    }
  }

  // As waitAndTake(), but gives up after `maxWait` and then returns empty as
  // well, so that the caller can look at a state that nobody wakes it for.
  template <class Choose, class Stop, class Rep, class Period>
  Entry waitAndTakeFor(Choose&& choose, Stop&& stop, std::chrono::duration<Rep, Period> maxWait) {
    auto const deadline = std::chrono::steady_clock::now() + maxWait;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (Entry entry = _takeChosen(choose)) {
        return entry;
      }
      if (stop()) {
        return nullptr;
      }
      if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
        return _takeChosen(choose);
      }
    }
  }

  // Runs `f(entries)` under the queue's lock and returns its result; `f` may
  // remove or append entries. Waiters are woken afterwards.
  template <class F>
  decltype(auto) withEntries(F&& f) {
    struct Wake {
      std::condition_variable& changed;
      ~Wake() { changed.notify_all(); }
    } const wake{changed_};
    std::lock_guard<std::mutex> lock(mutex_);
    return f(entries_);
  }

  std::size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
  }

 private:
  template <class Choose>
  Entry _takeChosen(Choose& choose) {
    std::optional<std::size_t> const index = choose(std::as_const(entries_));
    if (!index || *index >= entries_.size()) {
      return nullptr;
    }
    Entry entry = std::move(entries_[*index]);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*index));
    return entry;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Entries entries_;
};

// HTTP side -> workers.
using RequestQueue = SharedQueue<BaseRequest>;
// Workers -> HTTP side.
using ResponseQueue = SharedQueue<BaseResponse>;

}  // namespace qor::lrplugin::request_handling
