#pragma once

// The server process: start-up, the main loop and shut-down.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "qor/lrplugin/Status.hpp"
#include "qor/lrplugin/http/HTTPServer.hpp"
#include "qor/lrplugin/http/HttpHandler.hpp"
#include "qor/lrplugin/request_handling/HandlerTable.hpp"
#include "qor/lrplugin/request_handling/Worker.hpp"

namespace qor::lrplugin::server {

// Blocks SIGINT, SIGQUIT and SIGTERM in the calling thread and so in every
// thread started after it; `main` calls it before any thread starts, and the
// signal watcher takes them from step 20 on.
void blockTerminationSignals();
// Gives them back their default action (ending the process).
void unblockTerminationSignals();

// Serves the three signals on a thread of its own: logs
// "signalHandler: signal received: ..." and sets the status word to 128 +
// the signal's number. Ends when stopped or destroyed.
class SignalWatcher {
 public:
  explicit SignalWatcher(request_handling::WorkerResources resources);
  ~SignalWatcher();
  SignalWatcher(SignalWatcher const&) = delete;
  SignalWatcher& operator=(SignalWatcher const&) = delete;

 private:
  void run();

  request_handling::WorkerResources resources_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Creates the HTTP server on 127.0.0.1:port with NUMBER_OF_HTTP_THREADS and the
// HttpHandler (answering the types of `tables.answeredAtOnce` itself), and
// starts the thread that serves until HTTPServer::stop(). When the server
// cannot be created the status word becomes 13 and the returned thread ends
// at once.
std::unique_ptr<std::thread> _createHttpServer(std::shared_ptr<http::HTTPServer>& server,
                                               std::shared_ptr<http::HttpHandler>& handler,
                                               std::uint16_t port,
                                               request_handling::WorkerResources const& resources,
                                               request_handling::HandlerTables const& tables);

// Creates NUMBER_OF_WORKERS workers (0 and 1 control workers), starts a thread
// running Worker::run for each, and a detached thread that logs
// "All <N> workers ready" once every worker is ready.
void _startWorkers(request_handling::WorkerResources const& resources,
                   request_handling::HandlerTables const& tables,
                   std::vector<std::shared_ptr<request_handling::Worker>>& workers,
                   std::vector<std::thread>& threads, std::uint32_t count);

// Waits until no worker runs, then joins the threads; with a limit of 0 or
// more milliseconds, detaches them instead once it has passed and returns
// false.
bool _waitForThreads(std::vector<std::shared_ptr<request_handling::Worker>>& workers,
                     std::vector<std::thread>& threads, int timeoutMilliseconds);

// Always false: the server runs natively.
bool _isRunningTranslated();

// `main`: returns the exit code.
int serverMain(int argc, char** argv, request_handling::HandlerTables const& tables);

}  // namespace qor::lrplugin::server
