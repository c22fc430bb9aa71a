/*
 * Derives the server's thread counts from the number of usable processors and defines its fixed
 * file names, updated plugin lists, status display names, out-of-memory message prefixes and log
 * limits.
 */
#include "qor/lrplugin/ServerConstants.hpp"

#include <algorithm>

#include "qor/independent/Processors.hpp"

namespace qor::lrplugin {

namespace {

std::uint32_t _hardwareConcurrency() { return independent::usableProcessors(); }

// min(hc - 1, 12) in unsigned arithmetic: 12 when hc is 0.
std::uint32_t _otherThreads(std::uint32_t hardwareConcurrency) {
  return std::min<std::uint32_t>(hardwareConcurrency - 1u, 12u);
}

}  // namespace

std::uint32_t numberOfWorkers(std::uint32_t hardwareConcurrency) {
  // One processor gives 3 workers; otherwise min(hc - 1, 12) + 2, so 8 processors give 9 and 32
  // give 14.
  return hardwareConcurrency == 1 ? 3u : _otherThreads(hardwareConcurrency) + 2u;
}

std::uint32_t numberOfHttpThreads(std::uint32_t hardwareConcurrency) {
  // Two more than the workers: 8 processors give 11.
  return numberOfWorkers(hardwareConcurrency) + 2u;
}

std::uint32_t numberOfAnalysisThreads(std::uint32_t hardwareConcurrency) {
  // Never below 1: one processor gives min(0, 12) = 0, raised to 1; 8 processors give 7.
  return std::max<std::uint32_t>(_otherThreads(hardwareConcurrency), 1u);
}

// In this order, before main.
const std::uint32_t NUMBER_OF_WORKERS = numberOfWorkers(_hardwareConcurrency());
// Uses the worker count defined just above in this file, whose initialization is ordered before
// this one, instead of calling numberOfHttpThreads.
const std::uint32_t NUMBER_OF_HTTP_THREADS = NUMBER_OF_WORKERS + 2u;
// Queries the processor count a second time rather than reusing the value behind
// NUMBER_OF_WORKERS.
const std::uint32_t NUMBER_OF_ANALYSIS_THREADS = numberOfAnalysisThreads(_hardwareConcurrency());

// clang-format off
const std::string ENGINE_DATABASE_FILE = "backend.db";
const std::string SERVER_DATABASE_FILE = "tessiv_search.db";
const std::string LOG_FILE_BASE        = "tessiv_search_backend";
const std::string API_LOG_FILE_BASE    = "tessiv_api";
const std::string PLUGIN_PATH          = "./";

const std::set<std::string> UPDATE_FEATURE_EXTRACTORS = {
  "SceneEmbeddingExtractor", "ColorHistogramExtractor"};
const std::set<std::string> UPDATE_TAGGERS = {
  "SceneContentTagger", "AppealTagger", "ColorPaletteTagger", "PictureTraitTagger"};

const std::unordered_map<AsyncTaskStatus, std::string> ASYNC_TASK_STATUS_NAMES = {
  {AsyncTaskStatus::IDLE,     "IDLE"},
  {AsyncTaskStatus::RUNNING,  "RUNNING"},
  {AsyncTaskStatus::FINISHED, "FINISHED"},
  {AsyncTaskStatus::CANCELED, "CANCELED"}};
const std::unordered_map<DuplicatesThreshold, std::string> DUPLICATES_THRESHOLD_NAMES = {
  {DuplicatesThreshold::EXACT,       "EXACT"},
  {DuplicatesThreshold::VERY_STRICT, "VERY_STRICT"},
  {DuplicatesThreshold::STRICT,      "STRICT"},
  {DuplicatesThreshold::MEDIUM,      "MEDIUM"},
  {DuplicatesThreshold::LOOSE,       "LOOSE"},
  {DuplicatesThreshold::VERY_LOOSE,  "VERY_LOOSE"}};

const std::string APPLICATION_NAME = "Tessiv Search";
const std::vector<std::string> OUT_OF_MEMORY_PREFIXES = {
  "IntelNeuralNetWrapper: can't alloc", "IntelNeuralNetWrapper: Cannot get memory!"};

namespace logging {
const std::uint32_t MAX_LOG_FILE_SIZE  = 1048576;
const std::uint32_t MAX_LOG_FILE_COUNT = 2;
}  // namespace logging
// clang-format on

}  // namespace qor::lrplugin
