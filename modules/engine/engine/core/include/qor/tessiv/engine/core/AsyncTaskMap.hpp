#pragma once

#include <memory>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "qor/tessiv/engine/AsyncTaskType.hpp"

namespace qor::tessiv::engine {

class AsyncTask;

// The request handler's tasks by id. Tasks are shared: a request that looks
// a task up keeps it alive for as long as it uses it, whatever other requests
// do to the map meanwhile. A task leaves the map only through removeTask,
// takeFinishedTask or takeAll; it is destroyed (and its thread joined) when
// its last holder lets it go, never while the map's lock is held.
//
// Lock: mutex_ guards the map only; it is taken shared by lookups and
// exclusively by changes, and never held while a thread is joined. Every
// member may be called from any thread. Errors are TessivException: 2 an
// empty task, 130 "AsyncTaskMap: Asynchronous task is unknown <id>".
class AsyncTaskMap {
 public:
  AsyncTaskMap() = default;
  // Cancels every task still held and waits for their threads.
  ~AsyncTaskMap();
  AsyncTaskMap(AsyncTaskMap const&) = delete;
  AsyncTaskMap& operator=(AsyncTaskMap const&) = delete;

  // Stores the task under its id and returns it. An empty pointer throws 2
  // "AsyncTaskMap: Asynchronous task is invalid".
  std::shared_ptr<AsyncTask> emplaceTask(std::shared_ptr<AsyncTask> task);
  // The task of `id`; 130 when unknown.
  std::shared_ptr<AsyncTask> findTask(unsigned long long const& id) const;
  // Takes the task of `id` out of the map (130 when unknown) and lets it go.
  void removeTask(unsigned long long const& id);
  // The result request's check and removal in one step under the exclusive
  // lock, so of two requests for one result exactly one gets the task and
  // the other finds the id unknown (130). Leaves the task in the map and
  // throws 100 "Asynchronous task has a different type than requested" for
  // another type, 601 "Asynchronous task has not finished yet" in state 0 or
  // 1; otherwise (state 2 or 3) removes it and returns it.
  std::shared_ptr<AsyncTask> takeFinishedTask(unsigned long long const& id,
                                              AsyncTaskType const& type);
  // Raises the cancel flag of every task in the map.
  void cancelAll();
  // Cancels every task and takes them all out; the caller decides where
  // their threads are joined (by letting them go).
  std::vector<std::shared_ptr<AsyncTask>> takeAll();
  std::size_t size() const;

 private:
  mutable std::shared_mutex mutex_;
  std::unordered_map<unsigned long long, std::shared_ptr<AsyncTask>> tasks_;
};

}  // namespace qor::tessiv::engine
