// The exported functions over the real engine: the life cycle, the frame's
// answers before, during and after the engine's life, the engine log, and the
// ids of asynchronous tasks. The engine is one per process and task ids count
// from 1 in each, so every scenario runs in a child process of its own.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ApiTestSupport.hpp"
#include "EngineFixture.hpp"
#include "qor/tessiv/api/TessivApi.hpp"
#include "qor/testing/Eventually.hpp"
#include "qor/testing/Files.hpp"
#include "qor/testing/MustFinish.hpp"

namespace qor::tessiv::api {
namespace {

using namespace std::chrono_literals;
using api::testing::kAfterReset;
using api::testing::kNotInitialized;
using api::testing::Status;
using api::testing::statusOf;
using qor::testing::readFile;
using tessiv::testing::EngineSettings;
using tessiv::testing::inChildProcess;
using tessiv::testing::initializerOf;
using tessiv::testing::LogCapture;

// A call that does not return would hang the run: report it, end the child.
template <class Body>
auto within(std::chrono::seconds limit, char const* what, Body&& body) {
  auto done = std::async(std::launch::async, std::forward<Body>(body));
  return qor::testing::mustFinish(done, what, limit);
}

std::size_t occurrences(std::string const& text, std::string const& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class LifeCycleTest : public tessiv::testing::EngineTest {
 protected:
  Status initialized(EngineSettings const& s) { return statusOf(*initialize(initializerOf(s))); }

  // The engine with the core's extractor and its code mapper, over
  // `count` photos (custom ids 1 ... count) whose codes all differ but
  // those of 1 and 2: a search among all of them compares every pair, so
  // it runs for a while, and finds the one group {1, 2}.
  void initializeWithCodedPhotos(int count) {
    plugins.writeModel(tessiv::testing::kCodeTable, "P1");
    ASSERT_EQ(initialized(fullSettings()), Status(0, ""));
    // A code of four bytes from 1 to 127, one per photo number.
    std::string const code =
        "CAST(char(1 + c % 127, 1 + c / 127 % 127, 1 + c / 16129 % 127, 1) AS BLOB)";
    db().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
              std::to_string(count) +
              "), numbered(i, c) AS (SELECT i, CASE WHEN i = 2 THEN 1 ELSE i END FROM n) "
              "INSERT INTO images (id, file_uri, custom_id, analysis_status) "
              "SELECT i, 'file:///p' || i || '.jpg', i, 1 FROM numbered;"
              "INSERT OR IGNORE INTO regions (id, region_number, region_data, region_type) "
              "VALUES (1, 0, 'region1', 1);"
              "INSERT INTO region_relations (image_id, region_id, plugin_id) SELECT images.id, 1, "
              "plugins.id FROM images, plugins WHERE plugin_name = 'CoreTestSegmenter';"
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
              std::to_string(count) +
              "), numbered(i, c) AS (SELECT i, CASE WHEN i = 2 THEN 1 ELSE i END FROM n) "
              "INSERT INTO " +
              std::string(tessiv::testing::kCodeTable) + "_bitcodes SELECT i, 1, " + code +
              " FROM numbered;");
  }

  // A search among all photos for equal codes, on the calling thread.
  static FindDuplicateImagesWithDescriptorsData allPhotos() {
    return FindDuplicateImagesWithDescriptorsData("CoreTestExtractor", 0, {}, {}, 0);
  }

  static AsyncTaskStatus stateOf(unsigned long long task) {
    return getAsyncTaskStatus(GetAsyncTaskStatusData(task))->taskStatus;
  }

  // Waits until the task is past `state`, at most a minute.
  static AsyncTaskStatus stateAfter(unsigned long long task, AsyncTaskStatus state) {
    AsyncTaskStatus now = state;
    qor::testing::eventually(
        [&] {
          now = stateOf(task);
          return now != state;
        },
        60s);
    return now;
  }

  static std::set<std::set<unsigned long long>> groupsOf(DuplicateImagesResult const& result) {
    std::set<std::set<unsigned long long>> groups;
    for (auto const& cluster : result.duplicateClusters) {
      std::set<unsigned long long> ids;
      for (auto const& member : cluster) ids.insert(std::get<0>(member));
      groups.insert(ids);
    }
    return groups;
  }

  // Enough photos that a search among all of them outlasts the checks on it.
  static constexpr int kManyPhotos = 20000;
};

TEST_F(LifeCycleTest, BeforeInitializeCallsAnswerNotInitialized) {
  inChildProcess([&] {
    EXPECT_EQ(getVersionMajor(), 1);
    EXPECT_EQ(getVersionMinor(), 6589);
    LogCapture log;
    EXPECT_EQ(statusOf(getTessivInfo()->status), Status(101, kNotInitialized));
    EXPECT_EQ(log.text().find("Tessiv api getTessivInfo: TessivException: 101: " +
                              std::string(kNotInitialized)) == std::string::npos,
              false);
    // The three silent functions answer the same and write nothing.
    std::string const before = log.text();
    auto const region = getEntireImageRegionId();
    EXPECT_EQ(statusOf(region->status), Status(101, kNotInitialized));
    EXPECT_EQ(region->id, 18446744073709551615ULL);
    EXPECT_EQ(statusOf(*repairBitcodes()), Status(101, kNotInitialized));
    EXPECT_EQ(getNumberOfImagesRequiringBitcodeRepair()->status.statusCode, 101u);
    EXPECT_EQ(log.text(), before);
    // terminate first, and twice.
    EXPECT_EQ(statusOf(*terminate()), Status(0, ""));
    EXPECT_EQ(statusOf(*terminate()), Status(0, ""));
    EXPECT_EQ(statusOf(getTessivInfo()->status), Status(101, kNotInitialized));
  });
}

TEST_F(LifeCycleTest, InitializeTerminateInitialize) {
  inChildProcess([&] {
    ASSERT_EQ(initialized(settings()), Status(0, ""));
    EXPECT_EQ(statusOf(*loadResources()), Status(0, "LoadResourcesRequest was successful"));
    auto const info = getTessivInfo();
    EXPECT_EQ(statusOf(info->status), Status(0, ""));
    EXPECT_EQ(info->imageCount, 0u);
    // Running: a second initialize keeps the engine.
    EXPECT_EQ(initialized(settings()), Status(0, ""));
    EXPECT_EQ(getTessivInfo()->status.statusCode, 0u);

    ASSERT_EQ(statusOf(*terminate()), Status(0, ""));
    LogCapture log;
    EXPECT_EQ(statusOf(getTessivInfo()->status), Status(101, kAfterReset));
    EXPECT_EQ(statusOf(*loadResources()), Status(101, kAfterReset));
    EXPECT_EQ(statusOf(getAnnotations(GetAnnotationsData({}, {}))->status),
              Status(101, kNotInitialized));
    // Needs no engine, but a running one.
    EXPECT_EQ(
        statusOf(clusterTimestamps(TimestampClusteringData(
                                       {}, 10.0F, TimestampClusteringMethod::CLUSTER_BY_TIMESTAMP))
                     ->status),
        Status(101, kAfterReset));
    auto const task = repairBitcodesAsync();
    EXPECT_EQ(statusOf(task->status), Status(101, kAfterReset));
    EXPECT_EQ(task->taskId, 0u);
    EXPECT_EQ(statusOf(*repairBitcodes()), Status(101, kAfterReset));
    EXPECT_EQ(occurrences(log.text(), "Tessiv api repairBitcodesAsync: TessivException: 101: "),
              1u);
    EXPECT_EQ(occurrences(log.text(), "Tessiv api repairBitcodes: "), 0u);
    EXPECT_EQ(statusOf(*terminate()), Status(0, ""));

    ASSERT_EQ(initialized(settings()), Status(0, ""));
    EXPECT_EQ(statusOf(getTessivInfo()->status), Status(0, ""));
    EXPECT_EQ(statusOf(*optimizeDatabase()), Status(0, "OptimizeDatabaseRequest was successful"));
  });
}

TEST_F(LifeCycleTest, AFailedFirstConstructionIsTriedAgain) {
  inChildProcess([&] {
    EngineSettings missing = settings();
    missing.databaseName = folder.file("absent/backend.db");
    auto const [code, text] = initialized(missing);
    EXPECT_NE(code, 0u) << text;
    EXPECT_EQ(statusOf(getTessivInfo()->status), Status(101, kNotInitialized));
    ASSERT_EQ(initialized(settings()), Status(0, ""));
    EXPECT_EQ(statusOf(getTessivInfo()->status), Status(0, ""));
  });
}

TEST_F(LifeCycleTest, RefusedDataComesBackAsTheResultsStatus) {
  inChildProcess([&] {
    ASSERT_EQ(initialized(settings()), Status(0, ""));
    LogCapture log;
    auto const limit = getDistanceLimit(GetDistanceLimitData(
        "Colour", static_cast<DistanceLimitLevel>(0), false, DistanceLimitApplication::RETRIEVAL));
    EXPECT_EQ(statusOf(limit->status),
              Status(100, "GetDistanceLimitData: Unknown DistanceLimitLevel: 0"));
    EXPECT_NE(log.text().find("- [ ### ERROR ### ] - Tessiv api getDistanceLimit: TessivException: "
                              "100: GetDistanceLimitData: Unknown DistanceLimitLevel: 0\n"),
              std::string::npos)
        << log.text();
    // The fixed answer of getImagesWithSpecialStatus; the log keeps the
    // parser's own text.
    auto const special = getImagesWithSpecialStatus(
        GetImagesWithSpecialStatusData(static_cast<ImagesSpecialStatus>(7), {}));
    EXPECT_EQ(statusOf(special->status), Status(101, kNotInitialized));
    EXPECT_NE(log.text().find("Tessiv api getImagesWithSpecialStatus: TessivException: 2: "
                              "ApiResponseComposer: can not convert ImagesSpecialStatus"),
              std::string::npos);
    auto const gps =
        clusterGPS(GPSClusteringData({{1, {"48°8'24.0\"W", "11°34'30.0\"E"}}}, 100, 5));
    EXPECT_EQ(statusOf(gps->status),
              Status(1, "Could not parse GPS: latitude must not contain E or W!"));
  });
}

TEST_F(LifeCycleTest, EachInitializeLeavesOneWriterOnTheLogFiles) {
  // Every initialize registered the log file set again: two writers on one
  // set, every error line written twice.
  inChildProcess([&] {
    EngineSettings logged = settings();
    logged.logFilename = folder.file("engine");
    ASSERT_EQ(initialized(logged), Status(0, ""));
    ASSERT_EQ(initialized(logged), Status(0, ""));
    getDistanceLimit(GetDistanceLimitData("Colour", static_cast<DistanceLimitLevel>(0), false,
                                          DistanceLimitApplication::RETRIEVAL));
    std::string const file = folder.file("engine_0.log");
    EXPECT_EQ(occurrences(readFile(file), "Unknown DistanceLimitLevel: 0"), 1u) << readFile(file);
    // terminate removes the log; an initialize without a file name adds none.
    ASSERT_EQ(statusOf(*terminate()), Status(0, ""));
    ASSERT_EQ(initialized(settings()), Status(0, ""));
    getDistanceLimit(GetDistanceLimitData("Colour", static_cast<DistanceLimitLevel>(9), false,
                                          DistanceLimitApplication::RETRIEVAL));
    EXPECT_EQ(occurrences(readFile(file), "Unknown DistanceLimitLevel: 9"), 0u);
  });
}

TEST_F(LifeCycleTest, ALogFileNameIsCheckedBeforeTheFileIsMade) {
  // The log file was created first and its name refused afterwards, leaving
  // a file under a name the engine does not allow.
  inChildProcess([&] {
    EngineSettings logged = settings();
    logged.logFilename = folder.file("engine");
    ASSERT_EQ(initialized(logged), Status(0, ""));
    EngineSettings refused = settings();
    refused.logFilename = folder.file("tess#iv");
    EXPECT_EQ(initialized(refused),
              Status(100, "ApiInitializer contains invalid logfile name [A-Za-z0-9.-_:/~&\\]."));
    EXPECT_FALSE(std::filesystem::exists(folder.file("tess#iv_0.log")));
    // The log in use stays registered and receives the refusal.
    EXPECT_NE(readFile(folder.file("engine_0.log")).find("invalid logfile name"),
              std::string::npos);
  });
}

TEST_F(LifeCycleTest, TaskIdsCountFromOneAndAreNeverReused) {
  inChildProcess([&] {
    ASSERT_EQ(initialized(settings()), Status(0, ""));
    auto const first = repairBitcodesAsync();
    ASSERT_EQ(statusOf(first->status), Status(0, ""));
    EXPECT_EQ(first->taskId, 1u);
    ASSERT_TRUE(
        qor::testing::eventually([] { return stateOf(1) == AsyncTaskStatus::FINISHED; }, 60s));
    // A repair task's outcome cannot be fetched; it stays.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(statusOf(getAsyncTaskResultFindDuplicateImages(GetAsyncTaskResultData(1))->status),
                Status(100, "Asynchronous task has a different type than requested"));
      EXPECT_EQ(
          statusOf(getAsyncTaskResultFilterDuplicateImagesByFileHashes(GetAsyncTaskResultData(1))
                       ->status),
          Status(100, "Asynchronous task has a different type than requested"));
    }
    EXPECT_EQ(statusOf(*cancelAsyncTask(CancelAsyncTaskData(1))),
              Status(0, "CancelAsyncTaskRequest was successful"));
    EXPECT_EQ(statusOf(*cancelAsyncTask(CancelAsyncTaskData(0))),
              Status(130, "AsyncTaskMap: Asynchronous task is unknown 0"));
    // A run at once takes an id too.
    EXPECT_EQ(statusOf(*repairBitcodes()), Status(0, "RepairBitcodesRequest was successful"));
    EXPECT_EQ(repairBitcodesAsync()->taskId, 3u);
    // terminate discards the tasks but not the count.
    ASSERT_EQ(statusOf(*terminate()), Status(0, ""));
    ASSERT_EQ(initialized(settings()), Status(0, ""));
    EXPECT_EQ(statusOf(getAsyncTaskStatus(GetAsyncTaskStatusData(1))->status),
              Status(130, "AsyncTaskMap: Asynchronous task is unknown 1"));
    EXPECT_EQ(repairBitcodesAsync()->taskId, 4u);
  });
}

TEST_F(LifeCycleTest, TerminateRightAfterAnAsynchronousStartReturns) {
  // The task's thread waited for the handler's lock while terminate, holding
  // it, waited for the thread.
  inChildProcess([&] {
    within(120s, "100 rounds of initialize, start and terminate", [&] {
      for (int round = 0; round < 100; ++round) {
        ASSERT_EQ(initialized(settings()), Status(0, "")) << "round " << round;
        ASSERT_EQ(repairBitcodesAsync()->status.statusCode, 0u) << "round " << round;
        ASSERT_EQ(statusOf(*terminate()), Status(0, "")) << "round " << round;
      }
    });
  });
}

TEST_F(LifeCycleTest, ConcurrentInitialisationsEachBuildTheirOwnSettings) {
  // The edition builder's process-wide tables were filled by two builds at
  // once: a call could validate paths of the other call's folder.
  inChildProcess([&] {
    auto const attempts = [this](std::string const& own, std::string const& other) {
      for (int round = 0; round < 20; ++round) {
        InitializationData data;
        data.databaseName = "/nowhere/backend.db";
        data.pluginPath = own;
        data.logFilename = folder.file("concurrent");  // never the working folder
        auto const result = initialize(data);
        EXPECT_NE(result->statusCode, 0u);
        EXPECT_EQ(result->description.find(other), std::string::npos) << result->description;
      }
    };
    std::thread first(attempts, "/first-folder", "/second-folder");
    std::thread second(attempts, "/second-folder", "/first-folder");
    first.join();
    second.join();
  });
}

TEST_F(LifeCycleTest, ADuplicateSearchTaskIsFetchedOnceOrCanceled) {
  inChildProcess([&] {
    initializeWithCodedPhotos(kManyPhotos);
    auto const started = findDuplicateImagesAsync(allPhotos());
    ASSERT_EQ(statusOf(started->status), Status(0, ""));
    ASSERT_EQ(started->taskId, 1u);
    EXPECT_EQ(getAsyncTaskResultFindDuplicateImages(GetAsyncTaskResultData(1))->status.statusCode,
              601u);
    EXPECT_EQ(
        statusOf(
            getAsyncTaskResultFilterDuplicateImagesByFileHashes(GetAsyncTaskResultData(1))->status),
        Status(100, "Asynchronous task has a different type than requested"));
    ASSERT_EQ(stateAfter(1, AsyncTaskStatus::CREATED), AsyncTaskStatus::RUNNING);
    ASSERT_EQ(stateAfter(1, AsyncTaskStatus::RUNNING), AsyncTaskStatus::FINISHED);
    auto const fetched = getAsyncTaskResultFindDuplicateImages(GetAsyncTaskResultData(1));
    EXPECT_EQ(statusOf(fetched->status), Status(0, ""));
    EXPECT_EQ(groupsOf(*fetched), (std::set<std::set<unsigned long long>>{{1, 2}}));
    EXPECT_EQ(statusOf(getAsyncTaskResultFindDuplicateImages(GetAsyncTaskResultData(1))->status),
              Status(130, "AsyncTaskMap: Asynchronous task is unknown 1"));

    // A running search, canceled.
    ASSERT_EQ(findDuplicateImagesAsync(allPhotos())->taskId, 2u);
    ASSERT_EQ(stateAfter(2, AsyncTaskStatus::CREATED), AsyncTaskStatus::RUNNING);
    EXPECT_EQ(statusOf(*cancelAsyncTask(CancelAsyncTaskData(2))),
              Status(0, "CancelAsyncTaskRequest was successful"));
    EXPECT_EQ(stateAfter(2, AsyncTaskStatus::RUNNING), AsyncTaskStatus::CANCELED);
    EXPECT_EQ(getAsyncTaskResultFindDuplicateImages(GetAsyncTaskResultData(2))->status.statusCode,
              602u);
  });
}

TEST_F(LifeCycleTest, TerminateDuringALongSearchReturnsAtOnce) {
  inChildProcess([&] {
    initializeWithCodedPhotos(kManyPhotos);
    ASSERT_EQ(findDuplicateImagesAsync(allPhotos())->taskId, 1u);
    ASSERT_EQ(stateAfter(1, AsyncTaskStatus::CREATED), AsyncTaskStatus::RUNNING);
    auto const begin = std::chrono::steady_clock::now();
    EXPECT_EQ(within(30s, "terminate", [] { return statusOf(*terminate()); }), Status(0, ""));
    // The search alone runs for about 20 s; 5 s leaves room for a loaded
    // machine (1 s was passed by 0.1 s at load 21) and still shows that
    // terminate did not wait for it.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
  });
}

TEST_F(LifeCycleTest, TerminateWaitsForRunningCallsAndLaterCallsForIt) {
  // Two searches that run to the end (status 0) show terminate waited for
  // them; the late call's after-reset answer shows it waited for terminate.
  inChildProcess([&] {
    initializeWithCodedPhotos(kManyPhotos);
    auto const search = [] { return statusOf(findDuplicateImages(allPhotos())->status); };
    auto first = std::async(std::launch::async, search);
    auto second = std::async(std::launch::async, search);
    // Nothing shows when the searches hold the engine, nor when terminate
    // waits for them: pauses give them the time.
    std::this_thread::sleep_for(300ms);  // both hold the engine
    auto ended = std::async(std::launch::async, [] { return statusOf(*terminate()); });
    std::this_thread::sleep_for(100ms);  // terminate waits for them
    auto late = std::async(std::launch::async, [] { return statusOf(getTessivInfo()->status); });
    EXPECT_EQ(ended.wait_for(0s), std::future_status::timeout);
    EXPECT_EQ(within(120s, "first search", [&] { return first.get(); }), Status(0, ""));
    EXPECT_EQ(within(120s, "second search", [&] { return second.get(); }), Status(0, ""));
    EXPECT_EQ(within(120s, "terminate", [&] { return ended.get(); }), Status(0, ""));
    EXPECT_EQ(within(120s, "late call", [&] { return late.get(); }), Status(101, kAfterReset));
  });
}

}  // namespace
}  // namespace qor::tessiv::api
