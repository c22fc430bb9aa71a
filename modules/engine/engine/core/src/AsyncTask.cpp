/*
 * Holds the shared state of one background job: a process-wide unique id, its status, a progress
 * value bounded by a maximum, a cancel flag, the thread running it and the reply it leaves. Every
 * accessor and setter takes the task's own mutex, so the worker thread and callers can read and
 * write it concurrently. Cancelling only raises a flag that canceling() reports; nothing here
 * stops the thread itself.
 */
#include "qor/tessiv/engine/core/AsyncTask.hpp"

#include <algorithm>

namespace qor::tessiv::engine {

AsyncTask::AsyncTask(AsyncTaskType const& type) : id_(getNextId()), type_(type) {}

// The cancel flag is raised before the join, so a worker that polls canceling() sees the request
// while the destructor waits for it.
AsyncTask::~AsyncTask() {
  cancel();
  joinThread();
}

// Ids start at 1 and grow by one per task across all task types; the static mutex keeps two tasks
// built on different threads from getting the same id.
unsigned long long AsyncTask::getNextId() {
  static std::mutex mutex;
  static unsigned long long counter = 0;
  std::lock_guard<std::mutex> lock(mutex);
  return ++counter;
}

AsyncTaskStatus AsyncTask::status() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

bool AsyncTask::cancelable() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_ == AsyncTaskStatus::CREATED || status_ == AsyncTaskStatus::RUNNING;
}

std::pair<float, float> AsyncTask::progress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {progress_, progressMaximum_};
}

bool AsyncTask::canceling() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return canceling_;
}

void AsyncTask::setStatus(AsyncTaskStatus const& status) {
  std::lock_guard<std::mutex> lock(mutex_);
  status_ = status;
}

void AsyncTask::setProgress(float const& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Clamped into [0, maximum]: with maximum 10, setProgress(12) stores 10 and setProgress(-1)
  // stores 0.
  progress_ = std::clamp(value, 0.0F, progressMaximum_);
}

void AsyncTask::addProgress(float const& delta) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A negative delta counts as 0, so progress never moves back here; at 9 of 10, addProgress(3)
  // stores 10.
  progress_ = std::clamp(progress_ + std::max(delta, 0.0F), 0.0F, progressMaximum_);
}

void AsyncTask::setProgressMaximum(float const& maximum) {
  std::lock_guard<std::mutex> lock(mutex_);
  progressMaximum_ = maximum;
  // Lowering the maximum pulls the current progress down to it; raising it leaves progress alone.
  progress_ = std::min(progress_, progressMaximum_);
}

void AsyncTask::cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the flag changes; the status is left for the worker to set.
  if (status_ != AsyncTaskStatus::FINISHED) canceling_ = true;
}

void AsyncTask::setThread(std::unique_ptr<std::thread>&& thread) {
  std::unique_ptr<std::thread> previous;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    previous = std::exchange(thread_, std::move(thread));
  }
  // The old thread is swapped out under the lock but joined after the lock is released, because a
  // worker still running may need mutex_ to report its status or progress.
  if (previous && previous->joinable()) previous->join();
}

void AsyncTask::joinThread() {
  std::unique_ptr<std::thread> thread;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Moving the thread out means a second call finds nothing to join.
    thread = std::move(thread_);
  }
  if (thread && thread->joinable()) thread->join();
}

void AsyncTask::setReply(std::unique_ptr<messages::Reply>&& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  reply_ = std::move(reply);
}

std::unique_ptr<messages::Reply> AsyncTask::takeReply() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The reply can be taken once; afterwards the moved-from unique_ptr is null.
  return std::move(reply_);
}

}  // namespace qor::tessiv::engine
