// The server's shared constants.

#include <ostream>

#include <gtest/gtest.h>

#include "qor/independent/Processors.hpp"
#include "qor/lrplugin/ServerConstants.hpp"

namespace qor::lrplugin {
namespace {

// Tests that the server's worker, HTTP and analysis thread counts follow the hardware concurrency,
// that the built-in counts match this machine, and that the shared file names, log limits and name
// tables keep their values. Each CountsCase row feeds the parameterized test, which calls the
// three count functions with the row's concurrency and compares each result with that row.
struct CountsCase {
  std::uint32_t hardwareConcurrency;
  std::uint32_t workers;
  std::uint32_t httpThreads;
  std::uint32_t analysisThreads;
};

// Makes a failing row show up by its concurrency in gtest output instead of as raw bytes.
void PrintTo(CountsCase const& c, std::ostream* os) {
  *os << "hardware concurrency " << c.hardwareConcurrency;
}

class ThreadCountsTest : public ::testing::TestWithParam<CountsCase> {};

TEST_P(ThreadCountsTest, FollowTheHardwareConcurrency) {
  CountsCase const& c = GetParam();
  // For example, a concurrency of 8 expects 9 workers, 11 HTTP threads and 7 analysis threads,
  // while 0, 13 and 20 all expect the same 14, 16 and 12.
  EXPECT_EQ(numberOfWorkers(c.hardwareConcurrency), c.workers);
  EXPECT_EQ(numberOfHttpThreads(c.hardwareConcurrency), c.httpThreads);
  EXPECT_EQ(numberOfAnalysisThreads(c.hardwareConcurrency), c.analysisThreads);
}

// A machine with one hardware thread had no analysis thread, so no photo
// batch ever finished: it gets one.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Machines, ThreadCountsTest, ::testing::Values(
  //         hc  workers  http  analysis
  CountsCase{ 0,      14,   16,       12},   // the platform reports no count
  CountsCase{ 1,       3,    5,        1},
  CountsCase{ 2,       3,    5,        1},
  CountsCase{ 8,       9,   11,        7},
  CountsCase{13,      14,   16,       12},
  CountsCase{20,      14,   16,       12}));
// clang-format on

TEST(ServerConstantsTest, TheCountsAreThoseOfThisMachine) {
  // Recomputes from this machine's usable processor count, so the expected values hold whatever
  // the machine size.
  std::uint32_t const hc = independent::usableProcessors();
  EXPECT_EQ(NUMBER_OF_WORKERS, numberOfWorkers(hc));
  // Checks HTTP threads as two more than workers; every table row keeps that same gap.
  EXPECT_EQ(NUMBER_OF_HTTP_THREADS, NUMBER_OF_WORKERS + 2);
  EXPECT_EQ(NUMBER_OF_ANALYSIS_THREADS, numberOfAnalysisThreads(hc));
}

TEST(ServerConstantsTest, NamesAndTables) {
  EXPECT_EQ(ENGINE_DATABASE_FILE, "backend.db");
  EXPECT_EQ(SERVER_DATABASE_FILE, "tessiv_search.db");
  EXPECT_EQ(LOG_FILE_BASE, "tessiv_search_backend");
  EXPECT_EQ(API_LOG_FILE_BASE, "tessiv_api");
  EXPECT_EQ(PLUGIN_PATH, "./");
  EXPECT_EQ(logging::MAX_LOG_FILE_SIZE, 1048576u);
  EXPECT_EQ(logging::MAX_LOG_FILE_COUNT, 2u);
  // Compares as sets, so order is ignored but a missing or extra name fails.
  EXPECT_EQ(UPDATE_FEATURE_EXTRACTORS,
            (std::set<std::string>{"SceneEmbeddingExtractor", "ColorHistogramExtractor"}));
  EXPECT_EQ(UPDATE_TAGGERS, (std::set<std::string>{"SceneContentTagger", "AppealTagger",
                                                   "ColorPaletteTagger", "PictureTraitTagger"}));
  // Spot-checks only one entry per table; the size checks catch an added or dropped entry.
  EXPECT_EQ(ASYNC_TASK_STATUS_NAMES.at(AsyncTaskStatus::CANCELED), "CANCELED");
  EXPECT_EQ(ASYNC_TASK_STATUS_NAMES.size(), 4u);
  EXPECT_EQ(DUPLICATES_THRESHOLD_NAMES.at(DuplicatesThreshold::VERY_STRICT), "VERY_STRICT");
  EXPECT_EQ(DUPLICATES_THRESHOLD_NAMES.size(), 6u);
  EXPECT_EQ(APPLICATION_NAME, "Tessiv Search");
  EXPECT_EQ(OUT_OF_MEMORY_PREFIXES,
            (std::vector<std::string>{"IntelNeuralNetWrapper: can't alloc",
                                      "IntelNeuralNetWrapper: Cannot get memory!"}));
}

}  // namespace
}  // namespace qor::lrplugin
