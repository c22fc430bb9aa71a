#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "qor/independent/PlainData.hpp"

namespace qor::lrplugin {

// The process status record. `main` creates it before any thread starts,
// with the status word 0 and the three paths, and holds it, with its mutex
// (the status mutex), until it returns; every access to `status` takes the
// status mutex, held only around the single read or write (or released
// while waiting in waitWhileRunning).
//
// Status word: 0 keeps the process running; any other value ends the main
// loop: 1 orderly stop (the workers finish the queued requests), 2 stop asked
// by a ShutdownRequest, 3 Lightroom has exited, 4 stop for an operating-system
// shut-down, 11 a worker ran out of memory (or the failure code of a worker's
// initialisation), 13 the HTTP server cannot be created, 14 database damaged,
// 130, 131 and 143 SIGINT, SIGQUIT and SIGTERM received.
class Status {
 public:
  int status() const { return status_; }
  // Wakes every waitWhileRunning.
  void setStatus(int value) {
    status_ = value;
    changed_.notify_all();
  }
  // Waits, with `lock` holding the status mutex, until the status word leaves
  // 0 (or `timeout` has passed), and returns the word: threads that watch
  // the word sleep here instead of looking at it now and then.
  int waitWhileRunning(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [this] { return status_ != 0; });
    return status_;
  }
  int waitWhileRunning(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout) {
    changed_.wait_for(lock, timeout, [this] { return status_ != 0; });
    return status_;
  }

  // clang-format off
  QOR_PLAIN_DATA(public, Status,
    // database folder + "/backend.db"
    (set,      std::string, engineDatabaseFile, setEngineDatabaseFile)
    // database folder + "/tessiv_search.db"
    (set,      std::string, serverDatabaseFile, setServerDatabaseFile)
    // log folder + "/tessiv_api"
    (set,      std::string, apiLogFile,         setApiLogFile))
  // clang-format on

 private:
  int status_ = 0;
  std::condition_variable changed_;
};

}  // namespace qor::lrplugin
