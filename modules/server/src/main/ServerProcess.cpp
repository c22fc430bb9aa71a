/*
 * Runs the server process from arguments to exit code. serverMain blocks the termination signals
 * before any thread exists, writes the version to the status file and starts the logger, then
 * either runs an offline update or serves. Serving prepares the shared WorkerResources, opens the
 * server database, starts the engine, the HTTP thread, the workers, an optional observer and a
 * SignalWatcher, then waits for the shared status word to leave 0. Every thread asks for shut-down
 * through that word: 1 ends gracefully, and any other value cancels the workers under a
 * three-minute limit.
 */
#include "ServerProcess.hpp"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <utility>

#include <opencv2/core/utility.hpp>

#include "DatabaseUpdate.hpp"
#include "EngineStart.hpp"
#include "MainTexts.hpp"
#include "Parameters.hpp"
#include "ProcessExit.hpp"
#include "ServerLog.hpp"
#include "StartChecks.hpp"
#include "qor/independent/PrivateFiles.hpp"
#include "qor/lrplugin/ServerConstants.hpp"
#include "qor/lrplugin/database/Database.hpp"
#include "qor/lrplugin/database/operations/GetMissingTablesOperation.hpp"
#include "qor/lrplugin/database/results/TableNamesResult.hpp"
#include "qor/lrplugin/engine/EngineCalls.hpp"
#include "qor/lrplugin/request_handling/request_handler/BackupJournal.hpp"
#include "qor/lrplugin/request_handling/utility/Localization.hpp"
#include "qor/lrplugin/utility/SystemUtility.hpp"

namespace qor::lrplugin::server {

namespace {

using namespace std::chrono_literals;
using request_handling::Worker;
using request_handling::WorkerResources;

// The one set of signals that the block, the unblock and the sigwait of the watcher all use, so
// the three cannot drift apart.
sigset_t _terminationSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGQUIT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

// Until the status word leaves 0: outside test mode asks every two seconds
// whether Lightroom still runs, and ends the server (status 3) when it does
// not.
void _observeLightroomProcess(bool testMode, WorkerResources resources) {
  std::optional<std::chrono::milliseconds> const lookEvery =
      testMode ? std::nullopt : std::optional<std::chrono::milliseconds>(2s);
  // The loop runs only while the status is still 0; a value written by any other thread ends the
  // observer without it writing anything.
  while (request_handling::waitWhileRunning(resources, lookEvery) == 0) {
    if (utility::system_utility::hasExitedLightroomProcess()) {
      detail::logInfo(texts::kLightroomExited);
      // Any status other than 1 takes the cancelling path of _runUntilStopped, so a closed host
      // process ends the workers under the time limit rather than waiting for them.
      request_handling::writeStatus(resources, 3);
      return;
    }
  }
}

}  // namespace

// serverMain calls this first, before any thread exists, because a new thread inherits the mask of
// the thread that starts it; a thread started earlier could take a signal and end the process by
// its default action.
void blockTerminationSignals() {
  sigset_t const signals = _terminationSignals();
  pthread_sigmask(SIG_BLOCK, &signals, /*oldset=*/nullptr);
}

// Only the offline update calls this, since no SignalWatcher runs then.
void unblockTerminationSignals() {
  sigset_t const signals = _terminationSignals();
  pthread_sigmask(SIG_UNBLOCK, &signals, /*oldset=*/nullptr);
}

// The thread is assigned in the constructor body, after resources_ and stop_ are initialized,
// because run reads both of them from its first wait on.
SignalWatcher::SignalWatcher(request_handling::WorkerResources resources)
    : resources_(std::move(resources)) {
  thread_ = std::thread([this] { run(); });
}

// stop_ is set before the signal is sent, so the run loop, woken by this SIGTERM, returns instead
// of logging it and writing a status.
SignalWatcher::~SignalWatcher() {
  stop_ = true;
  // The watcher sleeps until a signal comes: this one ends it.
  pthread_kill(thread_.native_handle(), SIGTERM);
  thread_.join();
}

// sigwait works only because the three signals stay blocked in this thread, and a failed wait is
// retried. Each signal is logged and written as 128 plus its number, e.g. SIGINT (2) gives 130.
// The loop keeps running, so a later signal writes the status again.
void SignalWatcher::run() {
  sigset_t const signals = _terminationSignals();
  for (;;) {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) continue;
    if (stop_.load()) return;
    detail::logInfo(signal == SIGINT    ? texts::kSignalInterrupted
                    : signal == SIGQUIT ? texts::kSignalQuit
                                        : texts::kSignalTerminate);
    request_handling::writeStatus(resources_, 128 + signal);
  }
}

// When the constructor throws, status 13 is written and a thread with an empty body is returned,
// so callers can join it like a listening one; _startHttp then sees the non-zero status.
std::unique_ptr<std::thread> _createHttpServer(std::shared_ptr<http::HTTPServer>& server,
                                               std::shared_ptr<http::HttpHandler>& handler,
                                               std::uint16_t port, WorkerResources const& resources,
                                               request_handling::HandlerTables const& tables) {
  try {
    server = std::make_shared<http::HTTPServer>(port, NUMBER_OF_HTTP_THREADS);
  } catch (std::exception const& e) {
    detail::logInfo(std::string(texts::kHttpStartupFailed) + std::string(e.what()));
    request_handling::writeStatus(resources, 13);
    return std::make_unique<std::thread>([] {});
  }
  handler = std::make_shared<http::HttpHandler>(resources.requests, resources.responses,
                                                resources.status, resources.statusMutex,
                                                request_handling::answerAtOnce(resources, tables));
  // The lambda holds its own server pointer and its own copy of the HttpHandler object. The
  // callback captures that copy by reference, which stays valid because listen runs inside this
  // lambda.
  return std::make_unique<std::thread>([server, handler = *handler]() {
    try {
      server->listen(http::HTTPServer::DeferredCallback(
          [&handler](http::HTTPRequest const& request, http::HTTPServer::Reply reply) {
            handler.handleRequest(request, std::move(reply));
          }));
    } catch (std::exception const& e) {
      // A failure while listening is only logged here; this thread writes no status.
      detail::logError("main", "_createHttpServer", __LINE__, texts::kHttpListenFailed, e.what());
    }
  });
}

// Workers 0 and 1 are created with control set. The registry is told the count before any worker
// starts, and the thread vector is sized first so each index can be assigned in place.
void _startWorkers(WorkerResources const& resources, request_handling::HandlerTables const& tables,
                   std::vector<std::shared_ptr<Worker>>& workers, std::vector<std::thread>& threads,
                   std::uint32_t count) {
  threads.resize(count);
  resources.registry->expect(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    workers.push_back(std::make_shared<Worker>(resources, tables, /*control=*/i < 2, i));
    threads[i] = std::thread([worker = workers.back()] { worker->run(); });
  }
  // The readiness logger is detached and holds its own copies of the worker pointers and of
  // resources, so it may outlive this call. It polls every 100 ms and gives up without logging
  // once the status word is non-zero.
  std::thread([workers, resources] {
    for (auto const& worker : workers) {
      while (!worker->getIsReady()) {
        if (request_handling::readStatus(resources) != 0) return;
        std::this_thread::sleep_for(100ms);
      }
    }
    detail::logInfo("All " + std::to_string(workers.size()) + std::string(texts::kAllWorkersReady));
  }).detach();
}

// Polls every 10 ms whether any worker still reports running. A negative limit waits forever. With
// a limit, e.g. 180000 ms, once it has passed every thread still joinable is detached and false is
// returned, and those workers go on running on their own.
bool _waitForThreads(std::vector<std::shared_ptr<Worker>>& workers,
                     std::vector<std::thread>& threads, int timeoutMilliseconds) {
  auto const begin = std::chrono::system_clock::now();
  auto const anyRunning = [&] {
    for (auto const& worker : workers) {
      if (worker->getIsRunning()) return true;
    }
    return false;
  };
  while (anyRunning()) {
    if (timeoutMilliseconds >= 0 &&
        std::chrono::system_clock::now() - begin > std::chrono::milliseconds(timeoutMilliseconds)) {
      detail::logInfo(texts::kForceTermination);
      for (std::thread& thread : threads) {
        if (thread.joinable()) thread.detach();
      }
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
  detail::logInfo(texts::kWorkersFinished);
  // Joining happens only after every worker reports it no longer runs, so it waits just for each
  // thread's last steps.
  for (std::thread& thread : threads) {
    if (thread.joinable()) thread.join();
  }
  return true;
}

bool _isRunningTranslated() { return false; }

namespace {

// The resources every worker shares, with the process-wide settings and the
// file names the handlers read; leftovers of a killed backup are removed.
WorkerResources _prepareResources(Parameters const& parameters) {
  WorkerResources resources = request_handling::newWorkerResources();
  // OpenCV is set to 0 threads before any worker starts, so each worker's OpenCV calls run on its
  // own thread instead of a shared pool.
  cv::setNumThreads(/*nthreads=*/0);
  ::setenv("VECLIB_MAXIMUM_THREADS", "1", /*overwrite=*/1);
  if (_isRunningTranslated()) {
    detail::logInfo(texts::kTranslated);
    std::lock_guard<std::mutex> lock(*resources.handlerStatusMutex);
    resources.handlerStatus->setIsTranslated(true);
  }
  // The file names are set even when databasePath is empty; the later steps check the path
  // themselves before they open anything.
  resources.status->setEngineDatabaseFile(parameters.databasePath + "/" + ENGINE_DATABASE_FILE);
  resources.status->setServerDatabaseFile(parameters.databasePath + "/" + SERVER_DATABASE_FILE);
  resources.status->setApiLogFile(parameters.logPath + "/" + API_LOG_FILE_BASE);

  // Copies of a backup that a killed process left unfinished.
  if (!parameters.databasePath.empty()) {
    // The journal path is found through the status filled just above, so this step must follow
    // those setters.
    request_handling::request_handler::BackupJournal(
        request_handling::request_handler::BackupJournal::pathFor(*resources.status))
        .removeLeftovers();
  }
  return resources;
}

// Opens the server database into `resources` (only made, not opened, when
// the engine is not started); OK, or the exit code of the failure.
int _openServerDatabase(Parameters const& parameters, WorkerResources& resources) {
  // When open is false the Database object is still made, but the permission check and the schema
  // check are skipped.
  bool const open = parameters.openDatabase && !parameters.databasePath.empty();
  std::string const serverDatabaseFile = resources.status->serverDatabaseFile();
  if (open) {
    // Permissions are checked before the open, so a refused folder or file ends with
    // FILESYSTEM_PERMISSION rather than with a database error code.
    if (auto const problem = databasePermissionProblem(parameters.databasePath)) {
      detail::logError("main", "main", __LINE__, texts::kNoPermission, *problem);
      return FILESYSTEM_PERMISSION;
    }
    detail::logInfo(std::string(texts::kOpenServerDatabase) + ("\"" + serverDatabaseFile + "\""));
  }
  try {
    resources.database = std::make_shared<database::Database>(serverDatabaseFile, open);
    // An empty file opens as an empty database, and every culling request
    // would then fail on it: refuse it here, as the engine refuses its own
    // file without its tables.
    if (open) {
      database::TableNamesResult missing;
      resources.database->executeOperation(database::GetMissingTablesOperation(), missing);
      if (!missing.names().empty()) {
        std::string names;
        for (std::string const& name : missing.names()) {
          // The separator goes only before the second and later names, giving "a, b, c".
          names += (names.empty() ? "" : ", ") + name;
        }
        detail::logError(
            "main", "main", __LINE__,
            std::string(texts::kServerSchemaInvalid) + ("\"" + serverDatabaseFile + "\": "), names);
        return DATABASE_DAMAGED;
      }
    }
  } catch (database::DatabaseException const& e) {
    detail::logError(
        "main", "main", __LINE__,
        std::string(texts::kServerDatabaseFailed) + ("\"" + serverDatabaseFile + "\": "), e.what());
    // A database error maps its own code to an exit code; any other exception becomes
    // INTERNAL_ERROR.
    return exitCodeOfDatabaseError(e.errorCode());
  } catch (std::exception const& e) {
    detail::logError(
        "main", "main", __LINE__,
        std::string(texts::kServerDatabaseFailed) + ("\"" + serverDatabaseFile + "\": "), e.what());
    return INTERNAL_ERROR;
  }
  return OK;
}

// Starts the engine where the database is opened, then reads the
// translations; OK, or the exit code of the failed engine start.
int _startEngine(Parameters const& parameters, WorkerResources const& resources) {
  // This is the condition _openServerDatabase uses, so the engine starts exactly when the server
  // database was opened.
  if (parameters.openDatabase && !parameters.databasePath.empty()) {
    int const started = _initializeTessivApi(parameters);
    if (started != OK) {
      detail::logError("main", "main", __LINE__, texts::kUnableToInitialize);
      return started;
    }
    // The flag is written under handlerStatusMutex; _runUntilStopped reads it under the same mutex
    // to decide whether engine::terminate is due.
    std::lock_guard<std::mutex> lock(*resources.handlerStatusMutex);
    resources.handlerStatus->setIsApiInitialized(true);
  } else {
    std::cout << texts::kStartWithoutApi << std::endl;
    detail::logInfo(texts::kStartWithoutApi);
  }

  detail::logInfo(texts::kInitializeLocalization);
  // The annotation translations are loaded in both branches, from the data folder under
  // PLUGIN_PATH.
  request_handling::utility::localization::initializeLocalization(PLUGIN_PATH + "data");
  return OK;
}

// The threads of a running server: the HTTP server's, the workers', the
// Lightroom observer's and the signal watcher.
struct Running {
  std::shared_ptr<http::HTTPServer> httpServer;
  std::shared_ptr<http::HttpHandler> httpHandler;
  // Set by _startHttp; stopHttp dereferences it without a check, so stopHttp must not run before
  // _startHttp.
  std::unique_ptr<std::thread> httpThread;
  std::vector<std::shared_ptr<Worker>> workers;
  std::vector<std::thread> workerThreads;
  std::thread observer;
  std::unique_ptr<SignalWatcher> signals;

  // Stopping ends listen so the thread can finish before the join. After a failed creation the
  // server pointer is empty and the thread has an empty body, so only the join runs.
  void stopHttp() {
    if (httpServer != nullptr) httpServer->stop();
    httpThread->join();
  }
};

// Starts the HTTP server; OK, or the exit code when it could not listen.
int _startHttp(Parameters const& parameters, WorkerResources const& resources,
               request_handling::HandlerTables const& tables, Running& running) {
  detail::logInfo(std::string(texts::kStartHttpServer) + std::to_string(parameters.port));
  running.httpThread = _createHttpServer(running.httpServer, running.httpHandler, parameters.port,
                                         resources, tables);
  // The 100 ms pause gives the new server time to fail and set the status. PORT_BUSY is passed
  // through, and every other non-zero status, e.g. 13 from a failed creation, becomes
  // INTERNAL_ERROR.
  std::this_thread::sleep_for(100ms);
  if (int const status = request_handling::readStatus(resources); status != 0) {
    running.stopHttp();
    return status == PORT_BUSY ? PORT_BUSY : INTERNAL_ERROR;
  }
  return OK;
}

// Starts the workers, the Lightroom observer and the signal watcher.
void _startWorkersAndWatchers(Parameters const& parameters, WorkerResources const& resources,
                              request_handling::HandlerTables const& tables, Running& running) {
  // The log counts the two control workers apart from the others.
  detail::logInfo(std::string(texts::kStartWorkers) + std::to_string(NUMBER_OF_WORKERS - 2) +
                  " + 2 workers");
  _startWorkers(resources, tables, running.workers, running.workerThreads, NUMBER_OF_WORKERS);
  if (parameters.observeLightroom) {
    running.observer = std::thread(_observeLightroomProcess, parameters.testMode, resources);
  }
  try {
    // A watcher that fails to start is only logged and the server runs on; the signals stay
    // blocked, so they remain pending without any effect.
    running.signals = std::make_unique<SignalWatcher>(resources);
    detail::logInfo(texts::kSignalHandlerSet);
  } catch (std::exception const& e) {
    detail::logError("main", "_setSignalHandler", __LINE__, texts::kSignalHandlerFailed, e.what());
  }
}

// Waits until the status word leaves 0, then ends every thread: after a
// shut-down request (status 1) waiting for the workers as long as they take,
// otherwise cancelling them and ending the engine. Returns the status word
// and whether every worker thread was joined.
std::pair<int, bool> _runUntilStopped(WorkerResources const& resources, Running& running) {
  // The main thread blocks here until any thread writes a non-zero status.
  int const status = request_handling::waitWhileRunning(resources);
  // Whoever set it may not have woken the waiting exchanges.
  resources.requests->wakeAll();
  resources.responses->wakeAll();

  if (status == 1) {
    detail::logInfo(texts::kAskingThreads);
    // On the graceful path the engine is not terminated in this function.
    _waitForThreads(running.workers, running.workerThreads, /*timeoutMilliseconds=*/-1);
    if (running.observer.joinable()) running.observer.join();
    running.stopHttp();
    detail::logInfo(texts::kAllThreadsEnded);
    return {status, true};
  }

  detail::logInfo(texts::kCancelingNow);
  // After three minutes the remaining workers are detached, and joined becomes false.
  bool const joined =
      _waitForThreads(running.workers, running.workerThreads, /*timeoutMilliseconds=*/180000);
  detail::logInfo(texts::kWaitForObserver);
  if (running.observer.joinable()) running.observer.join();
  detail::logInfo(texts::kWaitForHttp);
  running.stopHttp();
  detail::logInfo(texts::kAllThreadsEnded);
  bool apiInitialized = false;
  {
    std::lock_guard<std::mutex> lock(*resources.handlerStatusMutex);
    apiInitialized = resources.handlerStatus->isApiInitialized();
  }
  // Only an engine that _startEngine initialized is terminated, and only after every worker has
  // stopped or been detached.
  if (apiInitialized) {
    detail::logInfo(texts::kTerminateApi);
    engine::EngineStatus const ended = engine::terminate();
    if (ended.code != engine::StatusCodes::SUCCESS) {
      detail::logError("main", "main", __LINE__, texts::kTerminateFailed, ended.description);
    }
  }
  return {status, joined};
}

// Steps 9 to the end of the server mode; returns the exit code.
int _serve(Parameters const& parameters, request_handling::HandlerTables const& tables,
           std::string const& startTime) {
  // exitWith prints the exit message with each code from here on, so every early return reports
  // the same way.
  auto const exitWith = [&](int code) {
    _printExitMessage(code, parameters.statusFile, parameters.port, startTime);
    return code;
  };
  WorkerResources resources = _prepareResources(parameters);
  // Each step runs only when the one before it returned OK, and the first failing code becomes the
  // exit code.
  if (int const code = _openServerDatabase(parameters, resources); code != OK)
    return exitWith(code);
  if (int const code = _startEngine(parameters, resources); code != OK) return exitWith(code);

  Running running;
  if (int const code = _startHttp(parameters, resources, tables, running); code != OK)
    return exitWith(code);
  _startWorkersAndWatchers(parameters, resources, tables, running);

  auto const [status, joined] = _runUntilStopped(resources, running);
  // Status 1 is a requested shut-down and exits OK; any other status is mapped through
  // exitCodeOfStatus.
  if (status == 1) return exitWith(OK);
  int const code = exitWith(exitCodeOfStatus(status));
  if (!joined) {
    // Detached workers still use what this function would destroy.
    running.signals.reset();
    std::cout.flush();
    std::_Exit(code);
  }
  return code;
}

}  // namespace

// Returns BAD_PARAMETERS before any file is touched. A failing log folder, log file or status file
// returns FILESYSTEM_PERMISSION. Only the status-file failure is also logged and printed through
// _printExitMessage, since the logger exists by then.
int serverMain(int argc, char** argv, request_handling::HandlerTables const& tables) {
  blockTerminationSignals();
  Parameters parameters;
  if (!_getProgramParameters(argc, argv, parameters)) {
    std::cerr << texts::kWrongUsage << std::endl;
    _help(argv[0]);
    return BAD_PARAMETERS;
  }
  std::string const version = versionText();
  bool statusFileOpened = false;
  if (!parameters.statusFile.empty()) {
    // The file is created first so that it gets private permissions, then it is truncated and
    // given the version as its first line. Success is only recorded here and reported once the
    // logger has started.
    independent::createPrivateFileIfMissing(parameters.statusFile);
    std::ofstream file(parameters.statusFile, std::ios::trunc);
    if (file) {
      file << version << "\n" << std::flush;
      statusFileOpened = file.good();
    }
  }
  std::string const startTime = getTimeStr();
  // Without its folder every log line would be lost without a word.
  std::error_code folderError;
  independent::createPrivateFolders(parameters.logPath, folderError);
  // The folder is checked as a directory as well as through the error code, and without an error
  // code the message names kNotAFolder.
  if (folderError || !std::filesystem::is_directory(parameters.logPath)) {
    std::cerr << texts::kLogFolderFailed << '"' << parameters.logPath
              << "\": " << (folderError ? folderError.message() : texts::kNotAFolder) << std::endl;
    return FILESYSTEM_PERMISSION;
  }
  std::string const logFile = parameters.logPath + "/" + LOG_FILE_BASE;
  if (!initializeLogger(logFile, logFile)) {
    std::cerr << texts::kLogFilesFailed << '"' << logFile << "_*.log\": " << std::strerror(errno)
              << std::endl;
    return FILESYSTEM_PERMISSION;
  }
  // A line of 79 dashes marks the start of each run in the log.
  detail::logInfo(std::string(79, '-'));
  detail::logInfo(APPLICATION_NAME + std::string(texts::kVersionLine) + version);
  detail::logInfo(std::string(texts::kApiVersionLine) + engine::version());
  std::string const quotedStatusFile = "\"" + parameters.statusFile + "\"";
  if (!statusFileOpened) {
    detail::logError("main", "main", __LINE__, texts::kStatusFileFailed, quotedStatusFile);
    _printExitMessage(FILESYSTEM_PERMISSION, parameters.statusFile, parameters.port, startTime);
    return FILESYSTEM_PERMISSION;
  }
  detail::logInfo(std::string(texts::kStatusFileOpened) + quotedStatusFile);
  // No signal watcher runs during an offline update: the signals keep their
  // default action, so that Ctrl-C stops it.
  if (parameters.update) {
    unblockTerminationSignals();
    return performUpdate(parameters);
  }
  return _serve(parameters, tables, startTime);
}

}  // namespace qor::lrplugin::server
