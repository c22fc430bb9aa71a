#pragma once

#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "qor/tessiv/engine/AsyncTaskStatus.hpp"
#include "qor/tessiv/engine/AsyncTaskType.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine {

// One piece of long work that runs on a thread of its own (duplicate finding,
// duplicate filtering, bitcode repair) and the reply it leaves behind.
//
// States: 0 created (the thread does not run the work yet), 1 running, 2
// finished (a reply is stored), 3 canceled (no reply). Progress is a number
// within 0 and its maximum (100 at first). Cancelling only raises a flag
// that the work looks at between its steps.
//
// Every member may be called from any thread: one mutex of the task guards
// status, progress, maximum, the cancel flag, the thread handle and the reply.
// Owners hold tasks through std::shared_ptr (see AsyncTaskMap); the task's
// own thread holds only a reference, which stays valid because destroying a
// task joins its thread first. A task must therefore never be destroyed on
// its own thread.
class AsyncTask {
 public:
  // A new id from the process-wide counter (the first task of a process has
  // id 1), the given type, state 0, progress 0 of 100, no thread, no reply.
  explicit AsyncTask(AsyncTaskType const& type);
  // Cancels a task in state 0 or 1, then joins its thread.
  virtual ~AsyncTask();
  AsyncTask(AsyncTask const&) = delete;
  AsyncTask& operator=(AsyncTask const&) = delete;

  // The next id of the process-wide counter: 1, 2, 3 ... never reused.
  static unsigned long long getNextId();

  unsigned long long id() const { return id_; }
  AsyncTaskType type() const { return type_; }
  AsyncTaskStatus status() const;
  // True in states 0 and 1.
  bool cancelable() const;
  // (progress, maximum).
  std::pair<float, float> progress() const;
  bool canceling() const;

  void setStatus(AsyncTaskStatus const& status);
  // Progress becomes `value` clamped into 0 .. maximum.
  void setProgress(float const& value);
  // Progress grows by max(delta, 0), clamped to the maximum.
  void addProgress(float const& delta);
  // The maximum becomes `maximum`; progress is lowered to it if larger.
  void setProgressMaximum(float const& maximum);
  // Raises the cancel flag unless the task is finished (state 2).
  void cancel();

  // Takes ownership of the thread that runs the task.
  void setThread(std::unique_ptr<std::thread>&& thread);
  // Joins the task's thread, if it has one that is joinable; never call it on
  // that thread.
  void joinThread();
  // Stores the work's reply, replacing an earlier one.
  void setReply(std::unique_ptr<messages::Reply>&& reply);
  // Hands the stored reply over (empty when there is none or it was taken).
  std::unique_ptr<messages::Reply> takeReply();

 private:
  unsigned long long const id_;
  AsyncTaskType const type_;
  mutable std::mutex mutex_;
  AsyncTaskStatus status_ = AsyncTaskStatus::CREATED;
  float progress_ = 0.0F;
  float progressMaximum_ = 100.0F;
  bool canceling_ = false;
  std::unique_ptr<std::thread> thread_;
  std::unique_ptr<messages::Reply> reply_;
};

}  // namespace qor::tessiv::engine
