/*
 * Runs the server's request workers around shared queues and a status word in which 0 means
 * running. newWorkerResources builds one unshared set of queues, status, mutexes, handler status,
 * result store and worker registry around a database. Each Worker builds one handler per row of
 * its table, registers itself, initializes its handlers and waits until the registry shows every
 * expected worker initialized; it then takes requests of its own types from the request queue by
 * priority while the status is 0 or 1 and pushes each response to the response queue. Writing any
 * other status, as an initialization failure or an uncaught exception (11) does, wakes both queues
 * and ends every serving loop. AtOnceAnswers answers selected control request types directly once
 * every worker is initialized.
 */
#include "qor/lrplugin/request_handling/Worker.hpp"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/ProtocolErrorCodes.hpp"
#include "qor/lrplugin/request_handling/Respond.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

namespace {

constexpr char kScope[] = "Worker";

// The photo batches a cancellation removes from the queue.
template <class... Batch>
bool _isOneOf(int type) {
  // A fold over the listed request types: true when type equals the TYPE of any of them.
  return ((type == RequestTraits<Batch>::TYPE) || ...);
}

bool _isCancelledBatch(int type) {
  return _isOneOf<InitializePhotosRequest, UpdatePhotosRequest, CompletePhotosRequest>(type);
}

// What the handlers of one server's workers are made with.
HandlerContext _contextOf(WorkerResources const& resources) {
  HandlerContext context{resources.statusMutex,
                         resources.status,
                         resources.handlerStatusMutex,
                         resources.handlerStatus,
                         resources.photoAnalysisStatus,
                         resources.database,
                         nullptr};
  std::weak_ptr<WorkerRegistry> const registry = resources.registry;
  // The callback holds the registry weakly, so once the registry is gone calling it does nothing.
  context.cancelInitialization = [registry] {
    if (auto const workers = registry.lock()) workers->cancelInitialization();
  };
  return context;
}

// The handler of a row with a factory; nothing when the factory throws
// (logged) or returns nothing.
std::unique_ptr<request_handler::IRequestHandler> _make(HandlerRow const& row,
                                                        HandlerContext const& context) {
  try {
    // The factory may also return null; callers decide what a null handler means.
    return row.factory(context);
  } catch (std::exception const& e) {
    detail::logError(kScope, "Worker", __LINE__,
                     "exception during construction of " + row.className + ": ", e.what());
  }
  return nullptr;
}

// The handler's initialize(): 0, its non-zero result, or 11 when it throws
// (each failure logged).
int _initialize(request_handler::IRequestHandler& handler) {
  try {
    int const result = handler.initialize();
    if (result != 0) {
      detail::logError(
          kScope, "initialize", __LINE__,
          handler.getName() + " failed to initialize (status code " + std::to_string(result) + ")");
    }
    return result;
  } catch (std::exception const& e) {
    detail::logError(kScope, "initialize", __LINE__,
                     "exception during initialization of " + handler.getName() + ": ", e.what());
  } catch (...) {
    detail::logError(kScope, "initialize", __LINE__,
                     "exception during initialization of " + handler.getName() + ": ",
                     "non standard exception");
  }
  return 11;
}

// The response of `handler`, which never is empty.
std::unique_ptr<BaseResponse> _handle(request_handler::IRequestHandler& handler,
                                      BaseRequest const& request) {
  std::unique_ptr<BaseResponse> response = handler.handleRequest(request);
  if (response == nullptr) {
    // Thrown so that _responseOrError turns it into an UNEXPECTED_ERROR response.
    throw std::runtime_error("Worker::processRequest: " + handler.getName() +
                             " returned no response");
  }
  return response;
}

// The response `process()` makes for `request`, or the ErrorResponse of
// code 1 when it throws (logged); running out of memory is thrown on.
template <class Process>
std::unique_ptr<BaseResponse> _responseOrError(BaseRequest const& request, Process&& process) {
  try {
    return process();
  } catch (std::bad_alloc const&) {
    // Rethrown so that in a worker run catches it and writes status 11, stopping every worker.
    throw;
  } catch (std::exception const& e) {
    detail::logError(kScope, "run", __LINE__, "exception during process request: ", e.what());
  } catch (...) {
    detail::logError(kScope, "run", __LINE__, "non standard exception during process request");
  }
  return errorResponse(request, protocol_error::UNEXPECTED_ERROR);
}

}  // namespace

WorkerResources newWorkerResources(std::shared_ptr<database::Database> database) {
  // Every call makes new queues, status, mutexes and registry, so workers share them only when
  // given the same resources.
  return {std::make_shared<RequestQueue>(),
          std::make_shared<ResponseQueue>(),
          std::make_shared<Status>(),
          std::make_shared<std::mutex>(),
          std::make_shared<std::mutex>(),
          std::make_shared<RequestHandlerStatus>(),
          std::make_shared<PhotoAnalysisStatus>(),
          std::move(database),
          std::make_shared<WorkerRegistry>()};
}

int readStatus(WorkerResources const& resources) {
  std::lock_guard<std::mutex> lock(*resources.statusMutex);
  return resources.status->status();
}

int waitWhileRunning(WorkerResources const& resources,
                     std::optional<std::chrono::milliseconds> timeout) {
  std::unique_lock<std::mutex> lock(*resources.statusMutex);
  return timeout ? resources.status->waitWhileRunning(lock, *timeout)
                 : resources.status->waitWhileRunning(lock);
}

void writeStatus(WorkerResources const& resources, int value) {
  {
    std::lock_guard<std::mutex> lock(*resources.statusMutex);
    resources.status->setStatus(value);
  }
  // The status is set before the wake, so every woken waiter rechecks its stop test and sees the
  // new value.
  resources.requests->wakeAll();
  resources.responses->wakeAll();
}

// ---- WorkerRegistry --------------------------------------------------------

void WorkerRegistry::expect(std::uint64_t count) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    expected_ = count;
    publish();
  }
  // Notified after the lock is released so that woken waiters can take it at once.
  changed_.notify_all();
}

void WorkerRegistry::add(Worker* worker) {
  std::lock_guard<std::mutex> lock(mutex_);
  workers_.push_back(worker);
  ++constructed_;
  publish();
}

void WorkerRegistry::remove(Worker* worker) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Erase-remove drops every entry of this pointer; a pointer not present leaves the list
  // unchanged.
  workers_.erase(std::remove(workers_.begin(), workers_.end(), worker), workers_.end());
}

void WorkerRegistry::countInitialized() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++initialized_;
    publish();
  }
  changed_.notify_all();
}

void WorkerRegistry::waitForAllInitialized(std::function<bool()> const& stop) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!countsShowAll()) {
    // stop runs without the registry lock, so it can take other locks (a Worker's takes the status
    // mutex) without nesting them under this one.
    lock.unlock();
    bool const stopped = stop();
    lock.lock();
    if (stopped) return;
    // The 100 ms limit makes stop be polled even without a notification, since writeStatus does
    // not notify this variable.
    changed_.wait_for(lock, std::chrono::milliseconds(100), [this] { return countsShowAll(); });
  }
}

void WorkerRegistry::cancelInitialization() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Held under the registry lock, which remove also takes, so no worker leaves the list while it
  // is being cancelled.
  for (Worker* worker : workers_) worker->cancelInitialization();
}

// ---- Worker ----------------------------------------------------------------

Worker::Worker(WorkerResources resources, HandlerTables const& tables, bool control,
               std::uint64_t id)
    : id_(id), resources_(std::move(resources)) {
  HandlerContext const context = _contextOf(resources_);
  for (HandlerRow const& row : control ? tables.control : tables.general) {
    // The row's type is accepted even when the row has no factory or its handler fails, so such
    // requests are still taken and then answered with UNEXPECTED_ERROR by processRequest.
    requestTypes_.insert(row.type);
    if (!row.factory) continue;
    std::unique_ptr<request_handler::IRequestHandler> handler = _make(row, context);
    if (handler != nullptr) requestTypes_.insert(handler->getRequestType());
    // A null handler is kept on purpose: initialize then fails this worker with 11.
    handlers_.push_back(std::move(handler));
  }
  // Registered only after its handlers exist, so registry cancellation never reaches a worker
  // without them.
  resources_.registry->add(this);
}

Worker::~Worker() {
  // Removed before the handlers are destroyed, so a registry cancellation running now cannot reach
  // handlers being torn down.
  resources_.registry->remove(this);
  while (!handlers_.empty()) handlers_.pop_back();
}

int Worker::initialize() {
  for (auto const& handler : handlers_) {
    if (handler == nullptr) {
      detail::logError(kScope, "initialize", __LINE__, "request handler is null");
      return 11;
    }
    // The first failing handler's code is returned and the rest are not initialized.
    if (int const result = _initialize(*handler); result != 0) return result;
  }
  // Counted only when every handler succeeded; a failure returns earlier and run writes its code
  // as status, which ends the wait of the other workers.
  resources_.registry->countInitialized();
  resources_.registry->waitForAllInitialized([this] { return readStatus(resources_) != 0; });
  return 0;
}

std::optional<std::size_t> Worker::chooseRequest(RequestQueue::Entries const& entries) const {
  std::optional<std::size_t> chosen;
  int priority = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    BaseRequest const* const request = entries[i].get();
    if (request == nullptr || !requestTypes_.contains(request->getRequestType())) continue;
    int const candidate = request->getRequestPriority();
    // Highest priority wins and ties keep the earliest entry: priorities 2, 5, 5 choose index 1.
    // Null entries and foreign types are skipped; none leaves nothing chosen.
    if (!chosen || candidate > priority) {
      chosen = i;
      priority = candidate;
    }
  }
  return chosen;
}

std::unique_ptr<BaseResponse> Worker::processRequest(BaseRequest const& request) {
  for (auto const& handler : handlers_) {
    // The first handler of the request's type answers.
    if (handler != nullptr && handler->getRequestType() == request.getRequestType()) {
      return _handle(*handler, request);
    }
  }
  detail::logError(
      kScope, "processRequest", __LINE__,
      "no request handler for request type " + std::to_string(request.getRequestType()));
  // Caught by _responseOrError in serve, which answers with UNEXPECTED_ERROR.
  throw std::runtime_error("Worker::processRequest: no request handler for request");
}

void Worker::respond(std::unique_ptr<BaseResponse> response) {
  // The shared pointer's identity is what lets this response be found again below.
  std::shared_ptr<BaseResponse> const queued = std::move(response);
  resources_.responses->push(queued);
  // Once the status word has left 0 no exchange takes a response any more
  // (each one that ends so empties the queue): one that comes later goes.
  if (readStatus(resources_) != 0) {
    resources_.responses->take([&](ResponseQueue::Entries const& entries) {
      // Found by pointer identity; if an exchange has taken it already, nothing is removed.
      auto const found = std::find(entries.begin(), entries.end(), queued);
      return found == entries.end()
                 ? std::nullopt
                 : std::optional<std::size_t>(static_cast<std::size_t>(found - entries.begin()));
    });
  }
}

void Worker::serve(BaseRequest const& request) {
  respond(_responseOrError(request, [&] { return processRequest(request); }));
}

void Worker::serveWhileRunning() {
  auto const choose = [this](RequestQueue::Entries const& entries) {
    return chooseRequest(entries);
  };
  // Read under the queue's lock; every change of the status word wakes the
  // waiting workers.
  auto const stopped = [this] { return readStatus(resources_) != 0; };
  auto const serving = [this] {
    int const status = readStatus(resources_);
    // Status 1 keeps serving queued requests; any other non-zero status ends the loop.
    return status == 0 || status == 1;
  };
  while (serving()) {
    // Status 1 still hands out the queued requests of this worker's types;
    // without one the wait ends.
    std::shared_ptr<BaseRequest> const request = resources_.requests->waitAndTake(choose, stopped);
    // Nothing was taken, either because the status is non-zero and no request of this worker's
    // types is queued, or because the wait ended.
    if (request == nullptr) return;
    // Any other status drops a request just taken, without a response.
    if (!serving()) return;
    serve(*request);
  }
}

void Worker::run() {
  running_ = true;
  std::string const prefix = "Worker " + std::to_string(id_) + ": ";
  // A failed initialization becomes the global status, which stops the workers still waiting in
  // initialize.
  int const initialized = initialize();
  if (initialized != 0) {
    writeStatus(resources_, initialized);
    running_ = false;
    return;
  }
  // ready_ is set only when the status is still 0 after the wait for all workers.
  if (readStatus(resources_) == 0) ready_ = true;
  try {
    serveWhileRunning();
  } catch (std::bad_alloc const&) {
    detail::logError(kScope, "run", __LINE__, "bad alloc");
    writeStatus(resources_, 11);
  } catch (std::exception const& e) {
    detail::logError(kScope, "run", __LINE__,
                     "exception in worker thread " + std::to_string(id_) + ": ", e.what());
    writeStatus(resources_, 11);
  } catch (...) {
    detail::logError(kScope, "run", __LINE__,
                     "non standard exception exception in worker thread " + std::to_string(id_));
    writeStatus(resources_, 11);
  }
  detail::logInfo(prefix +
                  "Finished with status: global status: " + std::to_string(readStatus(resources_)) +
                  ", requests in queue: " + std::to_string(resources_.requests->size()));
  ready_ = false;
  running_ = false;
}

void Worker::cancelInitialization() {
  std::vector<std::shared_ptr<BaseRequest>> removed;
  resources_.requests->withEntries([&](RequestQueue::Entries& entries) {
    // Cancelled batch requests move to the end while the kept entries, nulls included, keep their
    // order.
    auto const kept = std::stable_partition(entries.begin(), entries.end(), [](auto const& entry) {
      return entry == nullptr || !_isCancelledBatch(entry->getRequestType());
    });
    removed.assign(std::make_move_iterator(kept), std::make_move_iterator(entries.end()));
    entries.erase(kept, entries.end());
    // Handlers are cancelled while the queue lock is still held, so no worker can take a batch
    // request between the removal and the cancellation.
    for (auto const& handler : handlers_) {
      if (handler != nullptr && _isCancelledBatch(handler->getRequestType())) {
        handler->cancelRequest();
      }
    }
  });
  // Their exchanges would otherwise wait until the server ends.
  for (auto const& request : removed)
    respond(errorResponse(*request, protocol_error::UNEXPECTED_ERROR));
}

// Cancels on every registered worker, not only on this one.
void Worker::cancelInitializationHandler() { resources_.registry->cancelInitialization(); }

// ---- AtOnceAnswers ---------------------------------------------------------

AtOnceAnswers::AtOnceAnswers(WorkerResources const& resources, HandlerTables const& tables)
    : registry_(resources.registry) {
  HandlerContext const context = _contextOf(resources);
  for (HandlerRow const& row : tables.control) {
    // Only control rows that have a factory and whose type is listed in answeredAtOnce get a
    // handler.
    if (!row.factory || std::find(tables.answeredAtOnce.begin(), tables.answeredAtOnce.end(),
                                  row.type) == tables.answeredAtOnce.end()) {
      continue;
    }
    std::unique_ptr<request_handler::IRequestHandler> handler = _make(row, context);
    // A handler whose creation or initialization fails is dropped after logging, so answer returns
    // nothing for its type.
    if (handler != nullptr && _initialize(*handler) == 0) handlers_.push_back(std::move(handler));
  }
}

std::unique_ptr<BaseResponse> AtOnceAnswers::answer(BaseRequest const& request) const {
  for (auto const& handler : handlers_) {
    if (handler->getRequestType() != request.getRequestType()) continue;
    // Nothing is answered until every expected worker has counted itself initialized.
    if (!registry_->allInitialized()) return nullptr;
    return _responseOrError(request, [&] { return _handle(*handler, request); });
  }
  return nullptr;
}

std::function<std::unique_ptr<BaseResponse>(BaseRequest const&)> answerAtOnce(
    WorkerResources const& resources, HandlerTables const& tables) {
  auto const answers = std::make_shared<AtOnceAnswers const>(resources, tables);
  // The handlers sit behind a shared pointer, so every copy of the returned function uses the same
  // set.
  return [answers](BaseRequest const& request) { return answers->answer(request); };
}

}  // namespace qor::lrplugin::request_handling
