#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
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
// guards the entries and the list of waiters.
//
// A waiter sleeps on a condition variable of its own and is woken, never by
// polling, when an entry arrives that it would choose: push wakes the
// longest-waiting such waiter that no earlier push has woken yet, and only
// that one, so an answer wakes only the exchange that waits for it and a
// request one worker that can serve it. A woken waiter that finds its entry
// taken by someone else waits again; one that leaves a wait without taking
// anything has let nothing go stale, since every taker looks at the queue
// before it waits.
//
// A taker that must not block (an HTTP exchange waiting for its response)
// leaves a callback instead (takeWhenReady): the push that brings its entry,
// or the wakeAll after which its stop condition holds, takes the entry out
// for it and calls the callback once, on the pushing or waking thread after
// the queue's lock is released. No thread waits for it meanwhile.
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

  // Called once with the entry taken for a deferred taker, or with nullptr
  // when its stop condition held. Must not throw.
  using Delivery = std::function<void(Entry)>;

  // Appends `entry` at the end and hands it to the earliest deferred taker
  // that chooses it, or else wakes one waiter that would choose it.
  void push(Entry entry) {
    Deliveries deliveries;
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(std::move(entry));
    for (auto deferred = deferred_.begin(); deferred != deferred_.end(); ++deferred) {
      if (Entry chosen = _takeChosen(deferred->choose)) {
        deliveries.add(std::move(deferred->deliver), std::move(chosen));
        deferred_.erase(deferred);
        return;
      }
    }
    for (WaiterBase* waiter : waiters_) {
      if (!waiter->woken && waiter->wants(entries_)) {
        waiter->woken = true;
        waiter->changed.notify_one();
        break;
      }
    }
  }

  // Wakes every waiter so that it looks at its stop condition again, and
  // completes every deferred taker whose entry is there or whose stop
  // condition holds.
  void wakeAll() {
    Deliveries deliveries;
    std::lock_guard<std::mutex> lock(mutex_);
    _wakeAll(deliveries);
  }

  // Without waiting: calls `deliver` with the entry `choose` picks as soon as
  // there is one (at once when there is one now), or with nullptr when
  // `stop()` holds now or at a later wakeAll. `deliver` is called exactly
  // once, outside the queue's lock, on this thread or on the one that pushes
  // or wakes.
  template <class Choose, class Stop>
  void takeWhenReady(Choose choose, Stop stop, Delivery deliver) {
    Deliveries deliveries;
    std::lock_guard<std::mutex> lock(mutex_);
    if (Entry entry = _takeChosen(choose)) {
      deliveries.add(std::move(deliver), std::move(entry));
    } else if (stop()) {
      deliveries.add(std::move(deliver), /*entry=*/nullptr);
    } else {
      deferred_.push_back(Deferred{std::move(choose), std::move(stop), std::move(deliver)});
    }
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
    return _wait(choose, stop, std::optional<std::chrono::steady_clock::time_point>());
  }

  // As waitAndTake(), but gives up after `maxWait` and then returns empty as
  // well, so that the caller can look at a state that nobody wakes it for.
  template <class Choose, class Stop, class Rep, class Period>
  Entry waitAndTakeFor(Choose&& choose, Stop&& stop, std::chrono::duration<Rep, Period> maxWait) {
    return _wait(choose, stop, std::optional(std::chrono::steady_clock::now() + maxWait));
  }

  // Runs `f(entries)` under the queue's lock and returns its result; `f` may
  // remove or append entries. Every waiter is woken afterwards (as by
  // wakeAll).
  template <class F>
  decltype(auto) withEntries(F&& f) {
    struct Wake {
      SharedQueue& queue;
      Deliveries& deliveries;
      ~Wake() { queue._wakeAll(deliveries); }
    };
    // Destroyed in reverse: the waking under the lock, the lock, then the
    // deliveries.
    Deliveries deliveries;
    std::lock_guard<std::mutex> lock(mutex_);
    Wake const wake{*this, deliveries};
    return f(entries_);
  }

  std::size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
  }

 private:
  // The callbacks of deferred takers completed under the lock; run when the
  // object goes, which is after the lock is released.
  class Deliveries {
   public:
    Deliveries() = default;
    Deliveries(Deliveries const&) = delete;
    Deliveries& operator=(Deliveries const&) = delete;
    ~Deliveries() {
      for (auto& [deliver, entry] : pending_) deliver(std::move(entry));
    }
    void add(Delivery deliver, Entry entry) {
      pending_.emplace_back(std::move(deliver), std::move(entry));
    }

   private:
    std::vector<std::pair<Delivery, Entry>> pending_;
  };

  struct Deferred {
    std::function<std::optional<std::size_t>(Entries const&)> choose;
    std::function<bool()> stop;
    Delivery deliver;
  };

  struct WaiterBase {
    virtual bool wants(Entries const& entries) = 0;
    std::condition_variable changed;
    // Set by the push or wakeAll that woke it; cleared when it waits again.
    bool woken = false;

   protected:
    ~WaiterBase() = default;
  };

  template <class Choose>
  struct Waiter final : WaiterBase {
    explicit Waiter(Choose& choose) : choose(choose) {}
    bool wants(Entries const& entries) override {
      return choose(std::as_const(entries)).has_value();
    }
    Choose& choose;
  };

  // Under the lock.
  void _wakeAll(Deliveries& deliveries) {
    for (WaiterBase* waiter : waiters_) {
      waiter->woken = true;
      waiter->changed.notify_one();
    }
    for (auto deferred = deferred_.begin(); deferred != deferred_.end();) {
      Entry entry = _takeChosen(deferred->choose);
      if (entry == nullptr && !deferred->stop()) {
        ++deferred;
        continue;
      }
      deliveries.add(std::move(deferred->deliver), std::move(entry));
      deferred = deferred_.erase(deferred);
    }
  }

  template <class Choose, class Stop>
  Entry _wait(Choose& choose, Stop& stop,
              std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    Waiter<Choose> waiter(choose);
    // In the list of waiters from the first wait to the return, under the lock.
    class Registration {
     public:
      Registration(std::vector<WaiterBase*>& waiters, WaiterBase* waiter)
          : waiters_(waiters), waiter_(waiter) {
        waiters_.push_back(waiter_);
      }
      ~Registration() { waiters_.erase(std::find(waiters_.begin(), waiters_.end(), waiter_)); }
      Registration(Registration const&) = delete;
      Registration& operator=(Registration const&) = delete;

     private:
      std::vector<WaiterBase*>& waiters_;
      WaiterBase* waiter_;
    };
    std::optional<Registration> registered;
    for (;;) {
      if (Entry entry = _takeChosen(choose)) {
        return entry;
      }
      if (stop()) {
        return nullptr;
      }
      if (!registered) registered.emplace(waiters_, &waiter);
      waiter.woken = false;
      if (!deadline) {
        waiter.changed.wait(lock, [&] { return waiter.woken; });
      } else if (!waiter.changed.wait_until(lock, *deadline, [&] { return waiter.woken; })) {
        return _takeChosen(choose);
      }
    }
  }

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
  Entries entries_;
  // Every thread waiting now, longest first.
  std::vector<WaiterBase*> waiters_;
  // Every deferred taker not yet completed, earliest first.
  std::list<Deferred> deferred_;
};

// HTTP side -> workers.
using RequestQueue = SharedQueue<BaseRequest>;
// Workers -> HTTP side.
using ResponseQueue = SharedQueue<BaseResponse>;

}  // namespace qor::lrplugin::request_handling
