// The request workers with handlers of the tests' own: which worker serves
// what and in which order, failures of handlers, the status word's meanings,
// and the cancellation of photo batches.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FakeHandlers.hpp"
#include "HttpClient.hpp"
#include "InProcessServer.hpp"
#include "LogCapture.hpp"
#include "qor/lrplugin/http/HttpHandler.hpp"
#include "qor/lrplugin/request_handling/requests/AllRequests.hpp"
#include "qor/lrplugin/request_handling/responses/ErrorResponse.hpp"
#include "qor/lrplugin/request_handling/responses/OkayResponse.hpp"
#include "qor/testing/Eventually.hpp"

namespace qor::lrplugin::request_handling {
namespace {

using namespace std::chrono_literals;
using testing::codeOf;
using testing::fakeRow;
using testing::Gate;
using testing::WorkerCrew;

// The types each handler served, in order.
class Journal {
 public:
  testing::Answer record() {
    return [this](BaseRequest const& request) {
      std::lock_guard<std::mutex> lock(mutex_);
      order_.push_back(request.requestId());
      return testing::okay(request);
    };
  }
  std::vector<std::uint32_t> order() {
    std::lock_guard<std::mutex> lock(mutex_);
    return order_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::uint32_t> order_;
};

TEST(WorkerTest, AShutdownPassesBusyGeneralWorkers) {
  Gate gate;
  HandlerTables const tables{{fakeRow(6)}, {fakeRow(9, [&](BaseRequest const& request) {
                               gate.wait();
                               return testing::okay(request);
                             })}};
  WorkerCrew crew;
  crew.start(tables, 2, 2);
  std::vector<std::uint32_t> busy;
  for (int i = 0; i < 6; ++i)
    busy.push_back(crew.queue(std::make_shared<OptimizeDatabaseRequest>()));
  ASSERT_TRUE(gate.awaitWaiting(2));
  std::uint32_t const shutdown = crew.queue(std::make_shared<ShutdownRequest>());
  EXPECT_EQ(codeOf(crew.responseTo(shutdown)), 0u);
  gate.open();
  for (std::uint32_t id : busy) EXPECT_EQ(codeOf(crew.responseTo(id)), 0u);
}

// Highest priority first; of equal priority the earlier one.
TEST(WorkerTest, ServesByPriorityThenArrival) {
  Journal journal;
  HandlerTables const tables{
      {},
      {fakeRow(9, journal.record()), fakeRow(11, journal.record()), fakeRow(4, journal.record())}};
  WorkerCrew crew;
  std::uint32_t const a = crew.queue(std::make_shared<OptimizeDatabaseRequest>());  // 0
  std::uint32_t const b = crew.queue(std::make_shared<GetAllTagsRequest>());        // 2
  std::uint32_t const c = crew.queue(std::make_shared<OptimizeDatabaseRequest>());  // 0
  std::uint32_t const d = crew.queue(std::make_shared<GetErrorPhotosRequest>());    // 2
  crew.start(tables, 0, 1);
  for (std::uint32_t id : {a, b, c, d}) ASSERT_NE(crew.responseTo(id), nullptr);
  EXPECT_EQ(journal.order(), (std::vector<std::uint32_t>{b, d, a, c}));
}

TEST(WorkerTest, AThrowingHandlerIsAnsweredWithCode1AndServingGoesOn) {
  testing::LogCapture log;
  HandlerTables const tables{
      {},
      {fakeRow(9,
               [](BaseRequest const&) -> std::unique_ptr<BaseResponse> {
                 throw std::runtime_error("handler broke");
               }),
       fakeRow(11, [](BaseRequest const&) -> std::unique_ptr<BaseResponse> { throw 42; }),
       fakeRow(4)}};
  WorkerCrew crew;
  crew.start(tables, 0, 1);
  std::uint32_t const broken = crew.queue(std::make_shared<OptimizeDatabaseRequest>());
  EXPECT_EQ(codeOf(crew.responseTo(broken)), 1u);
  std::uint32_t const odd = crew.queue(std::make_shared<GetAllTagsRequest>());
  EXPECT_EQ(codeOf(crew.responseTo(odd)), 1u);
  std::uint32_t const fine = crew.queue(std::make_shared<GetErrorPhotosRequest>());
  EXPECT_EQ(codeOf(crew.responseTo(fine)), 0u);
  EXPECT_TRUE(log.has("exception during process request: handler broke")) << log.text();
  EXPECT_TRUE(log.has("non standard exception during process request")) << log.text();
  EXPECT_EQ(crew.status(), 0);
}

// A type whose handler class is not built is the worker's all the same: its
// requests are answered at once instead of waiting for nobody.
TEST(WorkerTest, ARowWithoutAClassIsAnsweredAsUnhandled) {
  testing::LogCapture log;
  HandlerTables const tables{{{7, "RequestHandlerGetStatus", nullptr}}, {fakeRow(9)}};
  WorkerCrew crew;
  crew.start(tables, 1, 1);
  std::uint32_t const status = crew.queue(std::make_shared<GetStatusRequest>());
  EXPECT_EQ(codeOf(crew.responseTo(status)), 1u);
  EXPECT_TRUE(log.has("no request handler for request type 7")) << log.text();
  // A type that no row names stays queued.
  std::uint32_t const tags = crew.queue(std::make_shared<GetAllTagsRequest>());
  EXPECT_EQ(crew.responseTo(tags, 100ms), nullptr);
}

TEST(WorkerTest, AFailedInitialisationStopsEveryWorker) {
  testing::LogCapture log;
  HandlerTables const tables{{fakeRow(6)}, {fakeRow(9), fakeRow(11, testing::okay, 5), fakeRow(4)}};
  WorkerCrew crew;
  crew.start(tables, 2, 2);
  crew.join();
  EXPECT_EQ(crew.status(), 5);
  for (auto const& worker : crew.workers) {
    EXPECT_FALSE(worker->getIsReady());
    EXPECT_FALSE(worker->getIsRunning());
  }
  EXPECT_TRUE(log.has("FakeHandler11 failed to initialize (status code 5)")) << log.text();
}

TEST(WorkerTest, AMissingHandlerGives11) {
  testing::LogCapture log;
  HandlerTables const tables{
      {},
      {{9, "Broken", [](HandlerContext const&) { return nullptr; }},
       {11, "Throwing",
        [](HandlerContext const&) -> std::unique_ptr<request_handler::IRequestHandler> {
          throw std::runtime_error("cannot build");
        }}}};
  WorkerCrew crew;
  crew.start(tables, 0, 1);
  crew.join();
  EXPECT_EQ(crew.status(), 11);
  EXPECT_TRUE(log.has("request handler is null")) << log.text();
  EXPECT_TRUE(log.has("exception during construction of Throwing: cannot build")) << log.text();
}

TEST(WorkerTest, Status1DrainsTheQueueAndStatus2DropsIt) {
  for (int const status : {1, 2}) {
    std::atomic<int> served{0};
    HandlerTables const tables{{fakeRow(6)}, {fakeRow(9, [&](BaseRequest const& request) {
                                 ++served;
                                 return testing::okay(request);
                               })}};
    WorkerCrew crew;
    for (int i = 0; i < 20; ++i) crew.queue(std::make_shared<OptimizeDatabaseRequest>());
    crew.setStatus(status);
    crew.start(tables, 2, 2);
    crew.join();
    EXPECT_EQ(served.load(), status == 1 ? 20 : 0) << status;
    EXPECT_EQ(crew.resources.requests->size(), status == 1 ? 0u : 20u) << status;
    // No exchange waits once the status word has left 0: nothing is kept.
    EXPECT_EQ(crew.resources.responses->size(), 0u) << status;
    for (auto const& worker : crew.workers) EXPECT_FALSE(worker->getIsReady());
  }
}

TEST(WorkerTest, EveryWorkerLogsHowItFinished) {
  testing::LogCapture lines("log");
  {
    HandlerTables const tables{{fakeRow(6)}, {fakeRow(9)}};
    WorkerCrew crew;
    crew.start(tables, 1, 1);
    crew.queue(std::make_shared<GetAllTagsRequest>());
    crew.setStatus(3);
    crew.join();
  }
  for (std::string const id : {"0", "1"}) {
    EXPECT_NE(lines.text().find("Worker " + id +
                                ": Finished with status: global status: 3, requests in queue: 1"),
              std::string::npos)
        << lines.text();
  }
}

// A cancellation removes the queued batches of types 1, 28 and 16 (others
// stay in order) and has the batch handlers stop their running batch.
// Regression: the removed requests got no response, so each of their
// exchanges held an HTTP thread until the server ended.
TEST(WorkerTest, CancelledBatchesAreAnsweredAtOnce) {
  std::atomic<int> cancels{0};
  Gate gate;
  auto const cancelled = [&] { ++cancels; };
  auto const waitAtGate = [&](BaseRequest const& request) {
    gate.wait();
    return testing::okay(request);
  };
  HandlerTables const tables{
      {fakeRow(6)},
      {fakeRow(1, testing::okay, 0, cancelled), fakeRow(28, testing::okay, 0, cancelled),
       fakeRow(16, testing::okay, 0, cancelled), fakeRow(55, testing::okay, 0, cancelled),
       fakeRow(9, waitAtGate)}};
  WorkerCrew crew;
  crew.start(tables, 1, 2);
  std::uint32_t const busy1 = crew.queue(std::make_shared<OptimizeDatabaseRequest>());
  std::uint32_t const busy2 = crew.queue(std::make_shared<OptimizeDatabaseRequest>());
  ASSERT_TRUE(gate.awaitWaiting(2));
  std::vector<std::uint32_t> const batches = {
      crew.queue(std::make_shared<InitializePhotosRequest>()),
      crew.queue(std::make_shared<UpdatePhotosRequest>()),
      crew.queue(std::make_shared<CompletePhotosRequest>())};
  std::uint32_t const extended = crew.queue(std::make_shared<ExtendedAnalysisRequest>());
  std::uint32_t const other = crew.queue(std::make_shared<OptimizeDatabaseRequest>());

  crew.workers.front()->cancelInitializationHandler();
  for (std::uint32_t id : batches) EXPECT_EQ(codeOf(crew.responseTo(id, 1s)), 1u);
  // Each general worker had its three batch handlers cancel.
  EXPECT_EQ(cancels.load(), 2 * 3);
  EXPECT_EQ(crew.resources.requests->size(), 2u);
  gate.open();
  for (std::uint32_t id : {busy1, busy2, extended, other}) {
    EXPECT_EQ(codeOf(crew.responseTo(id)), 0u) << id;
  }
}

// The same through the HTTP callback: the exchange of a cancelled batch is
// answered with the frame of ErrorResponse 1 instead of waiting.
TEST(WorkerTest, TheExchangeOfACancelledBatchEnds) {
  HandlerTables const tables{{fakeRow(6)}, {}};
  WorkerCrew crew;
  crew.start(tables, 1, 0);
  http::HttpHandler const handler(crew.resources.requests, crew.resources.responses,
                                  crew.resources.status, crew.resources.statusMutex);
  auto exchange = std::async(std::launch::async, [&] {
    // An UpdatePhotosRequest without photos, full update, no limit.
    return handler.handleRequest(http::HTTPRequest("POST", "", {}, "\\x1e1c000000000000", 0, 0));
  });
  ASSERT_TRUE(qor::testing::eventually([&] { return crew.resources.requests->size() > 0; }));
  crew.workers.front()->cancelInitialization();
  ASSERT_EQ(exchange.wait_for(5s), std::future_status::ready);
  http::HTTPResponse const response = exchange.get();
  EXPECT_EQ(response.getStatus(), 200);
  EXPECT_EQ(response.getPayloadAsString(), "\\x1701010000000000000000000000");
}

// Every waiting exchange used to hold one of the HTTP threads until its
// worker answered, so a few long requests left a GetStatus, a Shutdown or a
// cancellation unread behind them.
TEST(WorkerTest, ControlRequestsPassAnyNumberOfWaitingExchanges) {
  Gate gate;
  auto const waitAtGate = [&](BaseRequest const& request) {
    gate.wait();
    return testing::okay(request);
  };
  HandlerTables const tables{{fakeRow(6), fakeRow(7), fakeRow(10), fakeRow(36)},
                             {fakeRow(9, waitAtGate)}};
  testing::InProcessServer const server(newWorkerResources(), tables, /*workers=*/4,
                                        /*httpThreads=*/2);
  // 20 optimisations wait: two at the gate, the rest in the queue.
  std::vector<std::unique_ptr<testing::Connection>> waiting;
  for (int i = 0; i < 20; ++i) {
    waiting.push_back(std::make_unique<testing::Connection>(server.port()));
    waiting.back()->send(
        testing::request("POST", "127.0.0.1:" + std::to_string(server.port()), "\\x1e09"));
  }
  ASSERT_TRUE(gate.awaitWaiting(2));
  // GetStatus, and a cancellation of an unknown task.
  for (std::string const frame : {"\\x1e07", "\\x1e2400000007"}) {
    auto const start = std::chrono::steady_clock::now();
    testing::Reply const reply = testing::post(server.port(), frame);
    EXPECT_EQ(reply.status, 200) << frame;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << frame;
  }
  gate.open();
  for (auto& connection : waiting) {
    EXPECT_EQ(testing::Reply::parse(connection->receiveAll()).status, 200);
  }
}

// Every control request went from its HTTP thread to a control worker and
// back, so a GetStatus waited as long as both control workers were busy.
TEST(WorkerTest, AGetStatusIsAnsweredWhileEveryWorkerIsBusy) {
  Gate gate;
  auto const waitAtGate = [&](BaseRequest const& request) {
    gate.wait();
    return testing::okay(request);
  };
  HandlerTables const tables{
      {fakeRow(6, waitAtGate), fakeRow(7)}, {fakeRow(9, waitAtGate)}, /*answeredAtOnce=*/{7}};
  testing::InProcessServer const server(newWorkerResources(), tables, /*workers=*/4,
                                        /*httpThreads=*/2);
  // Two shutdowns hold the control workers, two optimisations the others.
  std::vector<std::unique_ptr<testing::Connection>> waiting;
  for (std::string const frame : {"\\x1e06", "\\x1e06", "\\x1e09", "\\x1e09"}) {
    waiting.push_back(std::make_unique<testing::Connection>(server.port()));
    waiting.back()->send(
        testing::request("POST", "127.0.0.1:" + std::to_string(server.port()), frame));
  }
  ASSERT_TRUE(gate.awaitWaiting(4));
  auto const start = std::chrono::steady_clock::now();
  testing::Reply const reply = testing::post(server.port(), "\\x1e07");
  EXPECT_EQ(reply.status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  gate.open();
  for (auto& connection : waiting) {
    EXPECT_EQ(testing::Reply::parse(connection->receiveAll()).status, 200);
  }
}

// Answered at once: the listed types of the control set, once every worker
// has initialised, by the row's handler with a worker's failure answer; the
// rest is left to the queue.
TEST(WorkerTest, AtOnceAnswersWaitForTheWorkersAndTakeOnlyListedControlTypes) {
  testing::LogCapture log;
  auto const throwing = [](BaseRequest const&) -> std::unique_ptr<BaseResponse> {
    throw std::runtime_error("handler broke");
  };
  HandlerTables const tables{{fakeRow(6), fakeRow(7), fakeRow(50, throwing)},
                             {fakeRow(9)},
                             /*answeredAtOnce=*/{7, 50, 9}};
  WorkerCrew crew;
  AtOnceAnswers const answers(crew.resources, tables);
  GetStatusRequest const status;
  EXPECT_EQ(answers.answer(status), nullptr) << "before any worker";
  crew.start(tables, 1, 1);
  ASSERT_TRUE(qor::testing::eventually([&] { return answers.answer(status) != nullptr; }));
  struct Case {
    std::shared_ptr<BaseRequest> request;
    // as codeOf; none for a request left to the queue
    std::optional<std::uint32_t> code;
  };
  std::vector<Case> const cases = {
      {std::make_shared<GetStatusRequest>(), 0u},
      {std::make_shared<IsTranslatedRequest>(), 1u},
      // a control type that is not listed
      {std::make_shared<ShutdownRequest>(), std::nullopt},
      // a listed type outside the control set
      {std::make_shared<OptimizeDatabaseRequest>(), std::nullopt},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(int(c.request->getRequestType()));
    std::unique_ptr<BaseResponse> const response = answers.answer(*c.request);
    ASSERT_EQ(response != nullptr, c.code.has_value());
    if (response == nullptr) continue;
    EXPECT_EQ(response->requestId(), c.request->requestId());
    EXPECT_EQ(codeOf(response), *c.code);
  }
  EXPECT_TRUE(log.has("exception during process request: handler broke")) << log.text();
  EXPECT_EQ(crew.resources.requests->size(), 0u);
}

}  // namespace
}  // namespace qor::lrplugin::request_handling
