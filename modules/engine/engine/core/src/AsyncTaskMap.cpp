/*
 * Keeps the live asynchronous tasks by id behind a shared mutex: lookups, cancelAll and size take
 * it shared, while insertion and every removal take it exclusively. An unknown id throws
 * TASK_UNKNOWN. A result leaves the map through takeFinishedTask, which checks the task type and
 * status before handing the task over; removeTask and takeAll drop tasks whatever their state.
 * Every change in size is logged at debug level.
 */
#include "qor/tessiv/engine/core/AsyncTaskMap.hpp"

#include <mutex>
#include <string>
#include <utility>

#include "CoreTexts.hpp"
#include "qor/logging/Logging.hpp"
#include "qor/tessiv/engine/core/AsyncTask.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

using error_handling::TessivException;

namespace {

void _logSize(std::string const& line) {
  logging::log(line, std::string(texts::kLogStream), /*indent=*/0, logging::LogMsgType::Debug);
}

[[noreturn]] void _throwUnknown(unsigned long long id) {
  throw TessivException(error_handling::TASK_UNKNOWN,
                        std::string(texts::kTaskUnknown) + std::to_string(id));
}

}  // namespace

// Every remaining task is cancelled and released here; a task whose last owner was the map then
// joins its thread in its own destructor.
AsyncTaskMap::~AsyncTaskMap() { takeAll().clear(); }

std::shared_ptr<AsyncTask> AsyncTaskMap::emplaceTask(std::shared_ptr<AsyncTask> task) {
  if (!task) {
    throw TessivException(error_handling::INTERNAL_ERROR, std::string(texts::kTaskInvalid));
  }
  std::unique_lock lock(mutex_);
  // An id already present is overwritten, dropping the map's hold on the earlier task.
  tasks_[task->id()] = task;
  _logSize(texts::taskAdded(task->id(), tasks_.size()));
  return task;
}

std::shared_ptr<AsyncTask> AsyncTaskMap::findTask(unsigned long long const& id) const {
  std::shared_lock lock(mutex_);
  auto const found = tasks_.find(id);
  if (found == tasks_.end()) _throwUnknown(id);
  // A shared owner is returned, so the task stays alive even if another thread removes it from the
  // map meanwhile.
  return found->second;
}

void AsyncTaskMap::removeTask(unsigned long long const& id) {
  std::shared_ptr<AsyncTask> removed;
  {
    std::unique_lock lock(mutex_);
    auto const found = tasks_.find(id);
    if (found == tasks_.end()) _throwUnknown(id);
    removed = std::move(found->second);
    tasks_.erase(found);
    _logSize(texts::taskRemoved(id, tasks_.size()));
  }
  // The task (and the join of its thread) goes outside the map's lock.
}

std::shared_ptr<AsyncTask> AsyncTaskMap::takeFinishedTask(unsigned long long const& id,
                                                          AsyncTaskType const& type) {
  std::unique_lock lock(mutex_);
  auto const found = tasks_.find(id);
  if (found == tasks_.end()) _throwUnknown(id);
  std::shared_ptr<AsyncTask> task = found->second;
  // A wrong type or an unfinished status throws before the erase, leaving the task in the map so
  // the caller can ask again later or with the right type.
  if (task->type() != type) {
    throw TessivException(error_handling::INVALID_ARGUMENT, std::string(texts::kTaskWrongType));
  }
  AsyncTaskStatus const status = task->status();
  if (status != AsyncTaskStatus::FINISHED && status != AsyncTaskStatus::CANCELED) {
    throw TessivException(error_handling::TASK_NOT_FINISHED, std::string(texts::kTaskNotFinished));
  }
  tasks_.erase(found);
  _logSize(texts::taskRemoved(id, tasks_.size()));
  return task;
}

void AsyncTaskMap::cancelAll() {
  // A shared lock is enough because only each task's own cancel flag changes, not the map.
  std::shared_lock lock(mutex_);
  for (auto const& [id, task] : tasks_) task->cancel();
}

std::vector<std::shared_ptr<AsyncTask>> AsyncTaskMap::takeAll() {
  std::vector<std::shared_ptr<AsyncTask>> taken;
  // Tasks are cancelled and moved out in one exclusive section, so no lookup can find a task being
  // torn down; the caller decides when the returned owners, and with them any joins, are released.
  std::unique_lock lock(mutex_);
  for (auto& [id, task] : tasks_) {
    task->cancel();
    taken.push_back(std::move(task));
  }
  tasks_.clear();
  return taken;
}

std::size_t AsyncTaskMap::size() const {
  std::shared_lock lock(mutex_);
  return tasks_.size();
}

}  // namespace qor::tessiv::engine
