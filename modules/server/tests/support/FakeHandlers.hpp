#pragma once

// Handlers and tables for the workers' tests: a handler whose behaviour is a
// function, rows made of them, and the shared records of one server.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qor/lrplugin/request_handling/HandlerTable.hpp"
#include "qor/lrplugin/request_handling/Worker.hpp"
#include "qor/lrplugin/request_handling/responses/ErrorResponse.hpp"
#include "qor/lrplugin/request_handling/responses/OkayResponse.hpp"
#include "qor/testing/Gate.hpp"

namespace qor::lrplugin::testing {

using request_handling::BaseRequest;
using request_handling::BaseResponse;

using Answer = std::function<std::unique_ptr<BaseResponse>(BaseRequest const&)>;

inline std::unique_ptr<BaseResponse> okay(BaseRequest const& request) {
  auto response = std::make_unique<request_handling::OkayResponse>();
  response->setRequestId(request.requestId());
  return response;
}

// 0 for an OkayResponse, the code of an ErrorResponse, and 0xffffffff for
// none, any other response or an ErrorResponse with code 0 (so that 0 always
// means an OkayResponse).
template <class Pointer>
std::uint32_t codeOf(Pointer const& response) {
  if (dynamic_cast<request_handling::OkayResponse const*>(response.get()) != nullptr) return 0;
  auto const* error = dynamic_cast<request_handling::ErrorResponse const*>(response.get());
  return error != nullptr && error->errorCode() != 0 ? error->errorCode() : 0xffffffffu;
}

// What a handler's initialize() does and returns.
using Initialize = std::function<int()>;

class FakeHandler : public request_handling::request_handler::IRequestHandler {
 public:
  FakeHandler(std::uint8_t type, Answer answer, Initialize initialize,
              std::function<void()> onCancel = {})
      : type_(type),
        answer_(std::move(answer)),
        initialize_(std::move(initialize)),
        onCancel_(std::move(onCancel)) {}
  std::string getName() const override { return "FakeHandler" + std::to_string(type_); }
  std::uint8_t getRequestType() const override { return type_; }
  int initialize() override { return initialize_(); }
  std::unique_ptr<BaseResponse> handleRequest(BaseRequest const& request) override {
    return answer_(request);
  }
  void cancelRequest() override {
    if (onCancel_) onCancel_();
  }

 private:
  std::uint8_t type_;
  Answer answer_;
  Initialize initialize_;
  std::function<void()> onCancel_;
};

// A row whose handlers initialise by `initialize`, on their worker's thread.
inline request_handling::HandlerRow fakeRowInitializedBy(std::uint8_t type, Initialize initialize,
                                                         Answer answer = okay) {
  return {type, "FakeHandler" + std::to_string(type), [=](request_handling::HandlerContext const&) {
            return std::make_unique<FakeHandler>(type, answer, initialize);
          }};
}

inline request_handling::HandlerRow fakeRow(std::uint8_t type, Answer answer = okay,
                                            int initializeResult = 0,
                                            std::function<void()> onCancel = {}) {
  return {type, "FakeHandler" + std::to_string(type), [=](request_handling::HandlerContext const&) {
            return std::make_unique<FakeHandler>(
                type, answer, [initializeResult] { return initializeResult; }, onCancel);
          }};
}

// A gate that handlers wait at until the test opens it.
using qor::testing::Gate;

// The shared records of one server and its workers, each on a thread.
class WorkerCrew {
 public:
  WorkerCrew() : resources(request_handling::newWorkerResources()) {}
  ~WorkerCrew() {
    if (status() == 0) setStatus(2);
    // The shutdown handler writes the word without waking the workers.
    resources.requests->wakeAll();
    join();
  }

  // Creates the workers (the first `control` ones control workers) and
  // starts their threads.
  void start(request_handling::HandlerTables const& tables, int control, int general) {
    for (int i = 0; i < control + general; ++i) {
      workers.push_back(std::make_unique<request_handling::Worker>(
          resources, tables, i < control, static_cast<std::uint64_t>(workers.size())));
    }
    for (auto& worker : workers) {
      threads.emplace_back([w = worker.get()] { w->run(); });
    }
  }
  void join() {
    for (std::thread& thread : threads) {
      if (thread.joinable()) thread.join();
    }
  }

  int status() const { return request_handling::readStatus(resources); }
  void setStatus(int value) { request_handling::writeStatus(resources, value); }

  std::uint32_t queue(std::shared_ptr<BaseRequest> request) {
    std::uint32_t const id = request->requestId();
    resources.requests->push(std::move(request));
    return id;
  }
  // The response to the request `id`, waiting up to 10 s; empty otherwise.
  std::shared_ptr<BaseResponse> responseTo(
      std::uint32_t id, std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    auto const deadline = std::chrono::steady_clock::now() + wait;
    auto const mine =
        [id](
            request_handling::ResponseQueue::Entries const& entries) -> std::optional<std::size_t> {
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i]->requestId() == id) return i;
      }
      return std::nullopt;
    };
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto found = resources.responses->waitAndTakeFor(
              mine, [] { return false; }, std::chrono::milliseconds(20))) {
        return found;
      }
    }
    return nullptr;
  }

  request_handling::WorkerResources resources;
  std::vector<std::unique_ptr<request_handling::Worker>> workers;
  std::vector<std::thread> threads;
};

}  // namespace qor::lrplugin::testing
