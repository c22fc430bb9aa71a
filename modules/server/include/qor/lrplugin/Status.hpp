#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"

namespace qor::lrplugin {

// The process status record. `main` creates it before any thread starts,
// with the status word 0 and the three paths, and holds it, with its mutex
// (the status mutex), until it returns; every access to `status` takes the
// status mutex, held only around the single read or write.
//
// Status word: 0 keeps the process running; any other value ends the main
// loop: 1 orderly stop (the workers finish the queued requests), 2 stop asked
// by a ShutdownRequest, 3 Lightroom has exited, 4 stop for an operating-system
// shut-down, 11 a worker ran out of memory (or the failure code of a worker's
// initialisation), 13 the HTTP server cannot be created, 14 database damaged,
// 130, 131 and 143 SIGINT, SIGQUIT and SIGTERM received.
class Status {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, Status,
    (set_copy, int,         status,             setStatus, 0)
    // database folder + "/backend.db"
    (set,      std::string, engineDatabaseFile, setEngineDatabaseFile)
    // database folder + "/tessiv_search.db"
    (set,      std::string, serverDatabaseFile, setServerDatabaseFile)
    // log folder + "/tessiv_api"
    (set,      std::string, apiLogFile,         setApiLogFile))
  // clang-format on
};

}  // namespace qor::lrplugin
