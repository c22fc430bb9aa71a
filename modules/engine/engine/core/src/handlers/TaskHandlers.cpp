// Asynchronous tasks: starting one, the body of its thread, and the requests
// that read its state, cancel it and fetch its reply.

#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "HandlerConvention.hpp"
#include "qor/logging/Logging.hpp"
#include "qor/tessiv/engine/core/AsyncTask.hpp"
#include "qor/tessiv/engine/messages/replies/AsyncTaskStatusReply.hpp"
#include "qor/tessiv/engine/messages/requests/CancelAsyncTaskRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskResultRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskStatusRequest.hpp"

namespace qor::tessiv::engine {

using error_handling::TessivException;

namespace {

void _logTask(unsigned long long id, std::string_view event) {
  logging::log(texts::taskEvent(id, event), std::string(texts::kLogStream), /*indent=*/0,
               logging::LogMsgType::Status);
}

// The body of a task's thread: holds the handler lock shared (taken after
// passing the gate) for the whole work.
void _runTask(std::mutex& gate, std::shared_mutex& mutex, AsyncTask& task,
              Handler::Work const& work) {
  SharedHold const lock = sharedHold(gate, mutex);
  // A reset or the handler's end may have canceled the task while its thread
  // waited for the lock; it then never starts.
  if (task.canceling()) {
    task.setStatus(AsyncTaskStatus::CANCELED);
    _logTask(task.id(), texts::kTaskCanceled);
    return;
  }
  task.setStatus(AsyncTaskStatus::RUNNING);
  _logTask(task.id(), texts::kTaskStarted);
  Handler::Reply reply;
  try {
    reply = work(task);
  } catch (TessivException const& e) {
    if (e.statusCode() == error_handling::TASK_CANCELED) {
      task.setStatus(AsyncTaskStatus::CANCELED);
      _logTask(task.id(), texts::kTaskCanceled);
      return;
    }
    reply = std::make_unique<messages::StatusReply>(e.statusCode(), e.description());
  } catch (std::exception const& e) {
    reply = std::make_unique<messages::StatusReply>(error_handling::UNSPECIFIED_ERROR, e.what());
  } catch (...) {
    // Nothing may leave a thread: it would end the process.
    reply = std::make_unique<messages::StatusReply>(error_handling::UNSPECIFIED_ERROR,
                                                    std::string(texts::kTaskFailedUnknown));
  }
  // The reply is in place before anyone can see the task finished.
  task.setReply(std::move(reply));
  task.setStatus(AsyncTaskStatus::FINISHED);
  _logTask(task.id(), texts::kTaskFinished);
}

}  // namespace

template <class Transaction>
unsigned long long RequestHandler<Transaction>::handleAsynchronously(AsyncTaskType const& type,
                                                                     Work work) {
  std::shared_ptr<AsyncTask> const task =
      asyncTasks_.emplaceTask(std::make_shared<AsyncTask>(type));
  // Either the reset's cancelling finds the task in the map or the flag is
  // up already.
  if (resetPending_.load()) task->cancel();
  // The thread holds only a reference: the task outlives it, since whoever
  // lets the task go last joins the thread first.
  AsyncTask& running = *task;
  try {
    task->setThread(std::make_unique<std::thread>(
        [this, &running, work = std::move(work)] { _runTask(gate_, mutex_, running, work); }));
  } catch (...) {
    // Without a thread the task would stay in state 0 for ever under an id
    // nobody learns.
    try {
      asyncTasks_.removeTask(task->id());
    } catch (TessivException const&) {
      // A reset took it out meanwhile.
    }
    throw;
  }
  return task->id();
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(messages::GetAsyncTaskStatusRequest const& request)
    -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<messages::GetAsyncTaskStatusRequest>,
                [&]() -> Reply {
                  std::shared_ptr<AsyncTask> const task = asyncTasks_.findTask(request.taskId());
                  return std::make_unique<messages::AsyncTaskStatusReply>(task->status(),
                                                                          task->progress());
                });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(messages::CancelAsyncTaskRequest const& request) -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<messages::CancelAsyncTaskRequest>,
                [&]() -> Reply {
                  std::shared_ptr<AsyncTask> const task = asyncTasks_.findTask(request.taskId());
                  logging::log(std::string(texts::kCancelTask) + std::to_string(request.taskId()),
                               std::string(texts::kLogStream), /*indent=*/0,
                               logging::LogMsgType::Status);
                  task->cancel();
                  return succeeded<messages::CancelAsyncTaskRequest>();
                });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(messages::GetAsyncTaskResultRequest const& request)
    -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<messages::GetAsyncTaskResultRequest>,
                [&]() -> Reply {
                  // Only one request can take a finished task out; any other finds its id
                  // unknown.
                  std::shared_ptr<AsyncTask> const task =
                      asyncTasks_.takeFinishedTask(request.taskId(), request.asyncTaskType());
                  if (task->status() == AsyncTaskStatus::CANCELED) {
                    return std::make_unique<messages::StatusReply>(
                        error_handling::TASK_CANCELED, std::string(texts::kTaskWasCanceled));
                  }
                  task->joinThread();
                  return task->takeReply();
                });
}

template unsigned long long RequestHandler<EngineTransaction>::handleAsynchronously(
    AsyncTaskType const&, Work);
template auto RequestHandler<EngineTransaction>::handle(messages::GetAsyncTaskStatusRequest const&)
    -> Reply;
template auto RequestHandler<EngineTransaction>::handle(messages::CancelAsyncTaskRequest const&)
    -> Reply;
template auto RequestHandler<EngineTransaction>::handle(messages::GetAsyncTaskResultRequest const&)
    -> Reply;

}  // namespace qor::tessiv::engine
