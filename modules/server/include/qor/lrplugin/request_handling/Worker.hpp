#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "qor/lrplugin/Status.hpp"
#include "qor/lrplugin/database/Database.hpp"
#include "qor/lrplugin/request_handling/HandlerTable.hpp"
#include "qor/lrplugin/request_handling/PhotoAnalysisStatus.hpp"
#include "qor/lrplugin/request_handling/RequestHandlerStatus.hpp"
#include "qor/lrplugin/request_handling/SharedQueue.hpp"
#include "qor/lrplugin/request_handling/request_handler/IRequestHandler.hpp"

namespace qor::lrplugin::request_handling {

class Worker;

// The workers of one server: every worker registers here while it lives,
// in construction order, and counts itself constructed and, once its
// handlers are ready, initialised. A cancellation of photo batches goes to
// every registered worker. Every member may be called from any thread; the
// registry's mutex guards the list and the counters, and is held while the
// workers cancel (lock order: registry, then the request queue).
//
// A server that starts each worker's thread as soon as the worker is made
// tells the registry first how many it will make (expect): otherwise the
// first workers, initialised before the last are made, would count as all.
class WorkerRegistry {
 public:
  // Calls Worker::cancelInitialization on every registered worker in
  // registration order.
  void cancelInitialization();

  // From now on the workers count as all initialised only once at least
  // `count` were constructed.
  void expect(std::uint64_t count);

  // Waits until all workers have initialised (allInitialized), or `stop()`
  // is true (read at least every 100 ms).
  void waitForAllInitialized(std::function<bool()> const& stop);

  // Whether at least one worker, and at least as many as expected, were
  // constructed and every constructed one has initialised; lock-free.
  bool allInitialized() const { return allInitialized_.load(std::memory_order_acquire); }

 private:
  friend class Worker;
  void add(Worker* worker);
  void remove(Worker* worker);
  void countInitialized();
  // What allInitialized() answers, from the counters; under mutex_.
  bool countsShowAll() const {
    return constructed_ > 0 && constructed_ >= expected_ && initialized_ == constructed_;
  }
  // Stores countsShowAll() for allInitialized(); under mutex_.
  void publish() { allInitialized_.store(countsShowAll(), std::memory_order_release); }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Worker*> workers_;
  // Never decrease.
  std::uint64_t constructed_ = 0;
  std::uint64_t initialized_ = 0;
  std::uint64_t expected_ = 0;
  // Written under mutex_ by publish().
  std::atomic<bool> allInitialized_{false};
};

// What the workers of one server share; `main` creates each once.
struct WorkerResources {
  std::shared_ptr<RequestQueue> requests;
  std::shared_ptr<ResponseQueue> responses;
  std::shared_ptr<Status> status;
  std::shared_ptr<std::mutex> statusMutex;
  std::shared_ptr<std::mutex> handlerStatusMutex;
  std::shared_ptr<RequestHandlerStatus> handlerStatus;
  std::shared_ptr<PhotoAnalysisStatus> photoAnalysisStatus;
  std::shared_ptr<database::Database> database;
  std::shared_ptr<WorkerRegistry> registry;
};

// Fresh records for one server: empty queues, status word 0, a zeroed
// handler status, an empty result store, a new registry and `database`.
WorkerResources newWorkerResources(std::shared_ptr<database::Database> database = nullptr);

// The status word under its mutex; writing it wakes every waiter of both
// queues, so that waiting exchanges and idle workers look at it at once.
int readStatus(WorkerResources const& resources);
void writeStatus(WorkerResources const& resources, int value);
// Sleeps until the status word leaves 0, or `timeout` has passed when
// given, and returns the word.
int waitWhileRunning(WorkerResources const& resources,
                     std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// The requests of `HandlerTables::answeredAtOnce`, answered on the calling
// thread (an HTTP thread) instead of by a control worker: the HTTP side
// would otherwise hand each one to a worker and back, two thread wake-ups
// for a request that only reads the status records. Each type is answered
// by a handler object made from its row of the control set, so the answer
// is the one a control worker gives, a throwing handler included.
//
// Until every worker of the registry has initialised nothing is answered
// here, so such a request then waits in the queue for a control worker as
// before: an answer still means that the workers serve.
//
// answer() may be called from many threads at once: the handlers were
// initialised by the constructor, and the types listed only touch records
// that guard themselves.
class AtOnceAnswers {
 public:
  // Makes and initialises a handler for each listed type from its control
  // row; a type without a control row, or whose handler cannot be made or
  // initialised (logged), is left to the workers.
  AtOnceAnswers(WorkerResources const& resources, HandlerTables const& tables);
  AtOnceAnswers(AtOnceAnswers const&) = delete;
  AtOnceAnswers& operator=(AtOnceAnswers const&) = delete;

  // The response to `request`, or nothing when its type is not answered at
  // once or the workers are not all initialised yet. A handler that throws
  // gives the ErrorResponse of code 1 (logged as a worker logs it); running
  // out of memory is thrown on.
  std::unique_ptr<BaseResponse> answer(BaseRequest const& request) const;

 private:
  std::shared_ptr<WorkerRegistry> registry_;
  std::vector<std::unique_ptr<request_handler::IRequestHandler>> handlers_;
};

// AtOnceAnswers::answer of a new AtOnceAnswers, as a function that holds
// it (for the HttpHandler).
std::function<std::unique_ptr<BaseResponse>(BaseRequest const&)> answerAtOnce(
    WorkerResources const& resources, HandlerTables const& tables);

// One request-processing thread. It owns one handler per row of its set (the
// control set for a control worker, else the general set), takes from the
// shared request queue the request of highest priority among its types (the
// earliest of equal priority), runs the matching handler and appends the
// response to the response queue. Two control workers serve the control
// requests whatever the general workers do.
//
// run() is the thread body; the flags are atomic and may be read from any
// thread; cancelInitialization may be called from another worker's thread.
// The worker holds the request queue's lock only to look at or change the
// queue (and while its batch handlers cancel), the response queue's only to
// append, the status mutex only to read or write the status word.
class Worker {
 public:
  // Makes the handlers of the set's rows (a factory that throws or returns
  // nothing leaves a missing handler, which initialize() reports) and
  // registers the worker.
  Worker(WorkerResources resources, HandlerTables const& tables, bool control, std::uint64_t id);
  // Unregisters the worker and destroys its handlers, last first.
  virtual ~Worker();
  Worker(Worker const&) = delete;
  Worker& operator=(Worker const&) = delete;

  // Initialises, then serves while the status word is 0, or while it is 1 and
  // requests of its types are queued; logs "Worker <id>: Finished with
  // status: ...". An idle worker sleeps until a request of its types arrives
  // or the status word changes.
  // A failed initialisation stores its code in the status word; running out
  // of memory, or another failure outside one request's handling, stores 11.
  void run();

  // Initialises every handler in order and waits for the other workers of
  // the registry. 0 on success; the first non-zero result of a handler; 11
  // for a missing handler or one whose initialisation throws (all logged).
  int initialize();

  // The queue index of the next request for this worker: of its types the one
  // of highest priority, the earliest of equal priority; none when no
  // request fits. Called under the request queue's lock.
  std::optional<std::size_t> chooseRequest(RequestQueue::Entries const& entries) const;

  // The response of the handler of the request's type; the caller owns it.
  // Throws std::runtime_error "Worker::processRequest: no request handler for
  // request" (after logging) when the type has no handler object, and what
  // the handler throws.
  std::unique_ptr<BaseResponse> processRequest(BaseRequest const& request);

  // Removes the queued photo batch requests (types 1, 28 and 16; the others
  // keep their order), has this worker's batch handlers cancel their running
  // batch, and then answers every removed request with an ErrorResponse of
  // code 1.
  void cancelInitialization();
  // cancelInitialization on every worker of the registry.
  void cancelInitializationHandler();

  bool getIsRunning() const { return running_.load(); }
  bool getIsReady() const { return ready_.load(); }
  std::uint64_t getId() const { return id_; }

 private:
  void serve(BaseRequest const& request);
  void respond(std::unique_ptr<BaseResponse> response);
  void serveWhileRunning();

  std::uint64_t id_;
  WorkerResources resources_;
  // The rows' handler objects, in table order; null for a factory that
  // failed. Rows without a factory have none.
  std::vector<std::unique_ptr<request_handler::IRequestHandler>> handlers_;
  std::set<int> requestTypes_;
  std::atomic<bool> running_{false};
  std::atomic<bool> ready_{false};
};

}  // namespace qor::lrplugin::request_handling
