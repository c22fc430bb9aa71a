#pragma once

// The whole server in one process, for tests and benchmarks: request
// workers over given handler tables (the first two serve the control set)
// and the HTTP front on a free loopback port, answering the tables'
// `answeredAtOnce` types itself, listening while the object lives.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "qor/lrplugin/http/HTTPServer.hpp"
#include "qor/lrplugin/http/HttpHandler.hpp"
#include "qor/lrplugin/request_handling/HandlerTable.hpp"
#include "qor/lrplugin/request_handling/Worker.hpp"
#include "qor/testing/Eventually.hpp"

namespace qor::lrplugin::testing {

class InProcessServer {
 public:
  InProcessServer(request_handling::WorkerResources resources,
                  request_handling::HandlerTables const& tables, std::uint32_t workers,
                  std::uint64_t httpThreads)
      : resources_(std::move(resources)), server_(0, httpThreads) {
    for (std::uint32_t i = 0; i < workers; ++i) {
      workers_.push_back(std::make_unique<request_handling::Worker>(resources_, tables, i < 2, i));
    }
    for (auto& worker : workers_) threads_.emplace_back([w = worker.get()] { w->run(); });
    http::HttpHandler const handler(resources_.requests, resources_.responses, resources_.status,
                                    resources_.statusMutex,
                                    request_handling::answerAtOnce(resources_, tables));
    listening_ = std::async(std::launch::async, [this, handler] {
      server_.listen(http::HTTPServer::DeferredCallback(
          [&handler](http::HTTPRequest const& r, http::HTTPServer::Reply reply) {
            handler.handleRequest(r, std::move(reply));
          }));
    });
    // A worker whose handlers fail to initialise never becomes ready: give
    // up after a while instead of hanging the run.
    bool const ready = qor::testing::eventually(
        [&] {
          return std::all_of(workers_.begin(), workers_.end(),
                             [](auto const& worker) { return worker->getIsReady(); });
        },
        std::chrono::seconds(30));
    if (!ready) {
      stop();
      throw std::runtime_error("the workers did not become ready");
    }
  }
  ~InProcessServer() { stop(); }
  InProcessServer(InProcessServer const&) = delete;
  InProcessServer& operator=(InProcessServer const&) = delete;

  std::uint16_t port() const { return server_.port(); }

 private:
  void stop() {
    request_handling::writeStatus(resources_, 2);
    for (std::thread& thread : threads_) thread.join();
    server_.stop();
    listening_.wait();
  }

  request_handling::WorkerResources resources_;
  std::vector<std::unique_ptr<request_handling::Worker>> workers_;
  std::vector<std::thread> threads_;
  http::HTTPServer server_;
  std::future<void> listening_;
};

}  // namespace qor::lrplugin::testing
