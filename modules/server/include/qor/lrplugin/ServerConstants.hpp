#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// The named constants the server's units share. They are defined in one unit
// and initialised when the program is loaded, before `main`; none changes
// afterwards. The thread counts come from the processors the process may run
// on at that moment (qor::independent::usableProcessors(): a server pinned to
// one core counts one hardware thread). Being initialised dynamically, they
// must not be read from another unit's static initialisers.

namespace qor::lrplugin {

// State of an engine task as reported to the client.
enum class AsyncTaskStatus : std::uint8_t {
  IDLE = 0,
  RUNNING = 1,
  FINISHED = 2,
  CANCELED = 3,
};

// Strictness of duplicate work.
enum class DuplicatesThreshold : std::uint8_t {
  EXACT = 0,
  VERY_STRICT = 1,
  STRICT = 2,
  MEDIUM = 3,
  LOOSE = 4,
  VERY_LOOSE = 5,
};

// The counts for `hardwareConcurrency` hardware threads (0 when the platform
// reports none). "min" compares unsigned values, so hc - 1 is 4294967295 when
// hc is 0: 3 workers when hc is 1, else min(hc - 1, 12) + 2; HTTP threads two
// more than workers; analysis threads min(hc - 1, 12), but at least 1, since a
// batch processor without a thread would never finish a batch.
std::uint32_t numberOfWorkers(std::uint32_t hardwareConcurrency);
std::uint32_t numberOfHttpThreads(std::uint32_t hardwareConcurrency);
std::uint32_t numberOfAnalysisThreads(std::uint32_t hardwareConcurrency);

extern const std::uint32_t NUMBER_OF_WORKERS;
extern const std::uint32_t NUMBER_OF_HTTP_THREADS;
extern const std::uint32_t NUMBER_OF_ANALYSIS_THREADS;

// File names in the database folder and base names in the log folder; every
// path is folder + "/" + name.
extern const std::string ENGINE_DATABASE_FILE;
extern const std::string SERVER_DATABASE_FILE;
extern const std::string LOG_FILE_BASE;
extern const std::string API_LOG_FILE_BASE;
// Plug-in and shared-library path handed to the engine, and the base of the
// data folder "./data".
extern const std::string PLUGIN_PATH;

// The plug-ins to which a photo update that is not a full update is limited.
extern const std::set<std::string> UPDATE_FEATURE_EXTRACTORS;
extern const std::set<std::string> UPDATE_TAGGERS;

extern const std::unordered_map<AsyncTaskStatus, std::string> ASYNC_TASK_STATUS_NAMES;
extern const std::unordered_map<DuplicatesThreshold, std::string> DUPLICATES_THRESHOLD_NAMES;

// Of the start-up unit: the product name in the version and initialise log
// lines, and the beginnings of the engine's out-of-memory descriptions.
extern const std::string APPLICATION_NAME;
extern const std::vector<std::string> OUT_OF_MEMORY_PREFIXES;

namespace logging {
// Size limit of one server log file in bytes, and files per stream.
extern const std::uint32_t MAX_LOG_FILE_SIZE;
extern const std::uint32_t MAX_LOG_FILE_COUNT;
}  // namespace logging

}  // namespace qor::lrplugin
