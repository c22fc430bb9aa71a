/*
 * post queues jobs under the shared State's mutex and starts the worker on demand. stop marks the
 * State stopped and drops the queue. run takes jobs one at a time and releases the lock while each
 * one runs.
 */
#include "SideThread.hpp"

#include <utility>

namespace qor::lrplugin::http {

SideThread::~SideThread() {
  stop();
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    thread = std::move(thread_);
  }
  if (!thread.joinable()) return;
  // When a job destroys the last owner, this destructor runs on the worker thread itself, where
  // join would deadlock, so the thread detaches.
  if (thread.get_id() == std::this_thread::get_id()) {
    thread.detach();
  } else {
    thread.join();
  }
}

void SideThread::post(Job job) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->stopped) {
      state_->jobs.push_back(std::move(job));
      if (!thread_.joinable()) thread_ = std::thread(run, state_);
    }
  }
  state_->wake.notify_one();
  // A dropped job goes here, outside the lock: it may hold what destroys
  // this thread's owner.
}

void SideThread::stop() {
  std::deque<Job> dropped;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopped = true;
    // Swapped out so the dropped jobs are destroyed when dropped leaves scope, after the lock has
    // been released.
    dropped.swap(state_->jobs);
  }
  state_->wake.notify_all();
}

// Holds its own share of the State, so the State outlives the SideThread when the thread is
// detached.
void SideThread::run(std::shared_ptr<State> state) {
  std::unique_lock<std::mutex> lock(state->mutex);
  for (;;) {
    state->wake.wait(lock, [&] { return state->stopped || !state->jobs.empty(); });
    if (state->stopped) return;
    Job job = std::move(state->jobs.front());
    state->jobs.pop_front();
    lock.unlock();
    job();
    // Destroys the job before relocking, so whatever it captured is freed outside the mutex.
    job = nullptr;
    lock.lock();
  }
}

}  // namespace qor::lrplugin::http
