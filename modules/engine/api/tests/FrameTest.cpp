// The call frame on small stand-ins: a request handler that answers whatever
// the test says, request builders that throw, the real composer. Each test
// has its own instantiation (its own singleton) and its own global lock.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ApiFrame.hpp"
#include "ApiTestSupport.hpp"
#include "qor/tessiv/api/ApiResponseComposer.hpp"
#include "qor/tessiv/engine/messages/AllReplies.hpp"
#include "qor/tessiv/engine/messages/requests/LoadResourcesRequest.hpp"
#include "qor/testing/Eventually.hpp"
#include "qor/testing/LogCapture.hpp"
#include "qor/testing/MustFinish.hpp"

namespace qor::tessiv::api {
namespace {

namespace msg = engine::messages;
using namespace std::chrono_literals;
using error_handling::TessivException;
using Reply = std::unique_ptr<msg::Reply>;

using ::qor::testing::mustFinish;
using testing::kAfterReset;
using testing::kNotInitialized;
using testing::Status;
using testing::statusOf;

// No builder in these tests reads the parser, so an empty type is enough for ApiFunctions' first
// parameter.
struct FakeParser {};

// What a stand-in handler does; each instantiation has its own.
struct Knobs {
  // By default every request succeeds with the text "done", which the life-cycle test expects from
  // a running engine.
  std::function<Reply(msg::Request const&)> answer = [](msg::Request const&) -> Reply {
    return std::make_unique<msg::StatusReply>(error_handling::SUCCESS, "done");
  };
  // Makes the constructor throw DATABASE_CANNOT_OPEN, which initialize reports as 209.
  bool failConstruction = false;
  // Counters the life-cycle test reads: handlers built, resets and reinitialisations.
  int constructions = 0;
  int resets = 0;
  int reinitializations = 0;
};

// Each N gives its own static knobs and, through Functions<N>, its own singleton, so the tests
// share no engine state.
template <int N>
struct FakeHandler {
  static inline Knobs knobs;
  // The count rises before the throw, so a failed construction counts as well: one failure and one
  // success make 2.
  FakeHandler() {
    ++knobs.constructions;
    if (knobs.failConstruction) {
      throw TessivException(error_handling::DATABASE_CANNOT_OPEN, "no database");
    }
  }
  // Whatever answer returns or throws goes straight back to the frame.
  Reply dispatch(msg::Request const& request) { return knobs.answer(request); }
  void reset() { ++knobs.resets; }
  void reinitialize() { ++knobs.reinitializations; }
};

template <int N>
using Functions = ApiFunctions<FakeParser, FakeHandler<N>, ApiResponseComposer>;

// The fake handler ignores the request's kind, so any request will do.
std::unique_ptr<msg::Request> request() { return std::make_unique<msg::LoadResourcesRequest>(); }

// A data call of Functions<N> named "getImages" whose request comes from
// `make`.
template <int N, class R = ImagesResult>
std::unique_ptr<R> call(frame::GlobalApiLock& lock,
                        std::function<std::unique_ptr<msg::Request>()> const& make = request,
                        frame::Policy const& policy = frame::kLogged) {
  // "getImages" is the name the log lines carry, and the policy decides logging and which 101
  // text; the builder runs inside run<R>, so anything it throws reaches the frame's capture.
  return frame::dataCall<Functions<N>, R>(lock, "getImages", policy, [&](Functions<N> const& f) {
    return f.template run<R>([&](FakeParser const&) { return make(); });
  });
}

template <int N>
std::unique_ptr<StatusResult> initialize(
    frame::GlobalApiLock& lock, std::function<void()> const& settings = [] {}) {
  // settings runs as part of initialize; an exception from it becomes the returned status.
  return frame::initializeCall<Functions<N>>(lock, "", settings);
}

TEST(FrameTest, BeforeCreationEveryCallAnswersNotInitialized) {
  frame::GlobalApiLock lock;
  ::qor::testing::LogCapture log("tessiv_log");
  // Functions<1> was never initialized, so no handler exists and the call answers the first 101
  // text with empty data.
  auto const images = call<1>(lock);
  EXPECT_EQ(statusOf(images->status), Status(101, kNotInitialized));
  EXPECT_TRUE(images->resultLists.empty());
  auto const id = call<1, IdResult>(lock, request, frame::kSilent);
  EXPECT_EQ(statusOf(id->status), Status(101, kNotInitialized));
  // A silent IdResult still carries the 101 status; its id stays at ~0ULL.
  EXPECT_EQ(id->id, ~0ULL);
  // Only the logged call wrote its line.
  EXPECT_NE(log.text().find(std::string("Tessiv api getImages: TessivException: 101: ") +
                            kNotInitialized + "\n"),
            std::string::npos);
  // Searching from after the first newline finds no second "Tessiv api" line, which shows the
  // silent call logged nothing.
  EXPECT_EQ(log.text().find("Tessiv api", log.text().find('\n')), std::string::npos);
  // terminate before any initialize, and twice.
  EXPECT_EQ(statusOf(*frame::terminateCall<Functions<1>>(lock)), Status(0, ""));
  EXPECT_EQ(statusOf(*frame::terminateCall<Functions<1>>(lock)), Status(0, ""));
  // terminate builds nothing: the handler was never constructed.
  EXPECT_EQ(FakeHandler<1>::knobs.constructions, 0);
}

// What a request builder throws, what the caller gets under each policy, and
// the log line.
struct CaptureCase {
  char const* what;
  std::function<void()> raise;
  frame::Policy policy;
  Status status;
  char const* line;  // empty: no line
};

class CaptureTest : public ::testing::TestWithParam<CaptureCase> {};

// The lock is static so that every instantiation uses the same lock with Functions<2>, whose
// singleton lives on between cases; repeating initialize on a running engine is a success.
TEST_P(CaptureTest, EveryFailureBecomesTheResultsStatus) {
  static frame::GlobalApiLock lock;
  ASSERT_EQ(initialize<2>(lock)->statusCode, 0u);
  ::qor::testing::LogCapture log("tessiv_log");
  CaptureCase const& c = GetParam();
  auto const result = call<2>(
      lock,
      [&]() -> std::unique_ptr<msg::Request> {
        // raise throws before any request exists, so the handler never sees these calls.
        c.raise();
        return request();
      },
      c.policy);
  EXPECT_EQ(statusOf(result->status), c.status);
  // Whatever is thrown, the data fields stay empty and only the status changes.
  EXPECT_TRUE(result->resultLists.empty() && result->thumbnails.empty());
  // An empty expected line means the log must be entirely empty, not just lacking this line.
  if (*c.line == '\0') {
    EXPECT_EQ(log.text(), "");
  } else {
    EXPECT_NE(log.text().find(std::string("[ ### ERROR ### ] - ") + c.line + "\n"),
              std::string::npos)
        << log.text();
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Frame, CaptureTest, ::testing::Values(
  CaptureCase{"engine", [] { throw TessivException(error_handling::INVALID_ARGUMENT, "bad"); }, frame::kLogged,
              {100, "bad"}, "Tessiv api getImages: TessivException: 100: bad"},
  CaptureCase{"standard", [] { throw std::runtime_error("broken"); }, frame::kLogged,
              {1, "broken"}, "Tessiv api getImages: broken"},
  // Regression: only std::exception was caught; anything else left the library.
  CaptureCase{"unknown", [] { throw 42; }, frame::kLogged,
              {1, "Unknown exception"}, "Tessiv api getImages: Unknown exception"},
  CaptureCase{"fixed", [] { throw TessivException(error_handling::INTERNAL_ERROR, "mode"); }, frame::kFixed101,
              {101, kNotInitialized}, "Tessiv api getImages: TessivException: 2: mode"},
  CaptureCase{"fixedStandard", [] { throw std::runtime_error("broken"); }, frame::kFixed101,
              {1, "broken"}, "Tessiv api getImages: broken"},
  CaptureCase{"silent", [] { throw TessivException(error_handling::INVALID_ARGUMENT, "bad"); }, frame::kSilent,
              {100, "bad"}, ""},
  CaptureCase{"silentUnknown", [] { throw 42; }, frame::kSilent,
              {1, "Unknown exception"}, ""},
  CaptureCase{"renamed", [] { throw std::runtime_error("broken"); }, frame::loggedAs("getRegions"),
              {1, "broken"}, "Tessiv api getRegions: broken"}),
  [](auto const& info) { return std::string(info.param.what); });
// clang-format on

TEST(FrameTest, WhatTheHandlerAnswersReachesTheResultThroughThePool) {
  frame::GlobalApiLock lock;
  ASSERT_EQ(initialize<3>(lock)->statusCode, 0u);
  ::qor::testing::LogCapture log("tessiv_log");
  // A reference, so each assignment below changes what the following calls get.
  auto& answer = FakeHandler<3>::knobs.answer;

  // A status reply: the handler's failure, as the wanted type; no log line.
  answer = [](msg::Request const&) -> Reply {
    return std::make_unique<msg::StatusReply>(error_handling::DATABASE_OPERATION_FAILED, "db");
  };
  auto const failed = call<3>(lock);
  // A failing status reply is not an exception: it keeps its code 203 and writes no log line.
  EXPECT_EQ(statusOf(failed->status), Status(203, "db"));
  EXPECT_TRUE(failed->resultLists.empty());
  EXPECT_EQ(log.text(), "");

  // A data reply where a plain status is wanted.
  answer = [](msg::Request const&) -> Reply { return std::make_unique<msg::CountReply>(3); };
  // A CountReply put in the pool holds a CountResult only: asking for a StatusResult gives status
  // 1 with the pool text, while CountResult gets 3.
  EXPECT_EQ((statusOf(*call<3, StatusResult>(lock))),
            Status(1, "This pool does not contain the requested result (StatusResult)"));
  EXPECT_EQ((call<3, CountResult>(lock)->count), 3u);

  // A reply the composer has no entry for, and the default handler's 116.
  answer = [](msg::Request const&) -> Reply { return std::make_unique<msg::Reply>(); };
  // The composer's runtime_error becomes status 1 with its text, and is logged.
  EXPECT_EQ(statusOf(call<3>(lock)->status),
            Status(1, "ApiResponseComposer: composeResponse is not implemented for this Reply"));
  answer = [](msg::Request const&) -> Reply {
    throw TessivException(error_handling::NOT_IMPLEMENTED, "RequestHandler: later");
  };
  // An engine exception keeps its own code, 116 here, where a standard exception gets 1.
  EXPECT_EQ(statusOf(call<3>(lock)->status), Status(116, "RequestHandler: later"));
  EXPECT_NE(log.text().find("Tessiv api getImages: ApiResponseComposer: composeResponse"),
            std::string::npos);
  EXPECT_NE(log.text().find("Tessiv api getImages: TessivException: 116: RequestHandler: later"),
            std::string::npos);
}

TEST(FrameTest, LifeCycleFollowsTheStateTable) {
  frame::GlobalApiLock lock;
  Knobs& knobs = FakeHandler<4>::knobs;
  // Uninitialised: a failed first construction leaves nothing behind, and the
  // next initialize builds the handler anew.
  knobs.failConstruction = true;
  // The failed construction gives 209, leaves created() null and keeps calls at the first 101
  // text, as if initialize had never run.
  EXPECT_EQ(statusOf(*initialize<4>(lock)), Status(209, "no database"));
  EXPECT_EQ(Functions<4>::created(), nullptr);
  EXPECT_EQ(statusOf(call<4>(lock)->status), Status(101, kNotInitialized));
  knobs.failConstruction = false;
  EXPECT_EQ(statusOf(*initialize<4>(lock)), Status(0, ""));
  // One failed and one successful construction; no later initialize builds again.
  EXPECT_EQ(knobs.constructions, 2);
  // Running: initialize keeps the engine; invalid settings change nothing.
  EXPECT_EQ(statusOf(*initialize<4>(lock)), Status(0, ""));
  // A throwing settings callback gives its own status, 100, and leaves the engine as it was: the
  // next call still answers "done" and constructions stay 2.
  EXPECT_EQ(statusOf(*initialize<4>(
                lock, [] { throw TessivException(error_handling::INVALID_ARGUMENT, "setting"); })),
            Status(100, "setting"));
  EXPECT_EQ((statusOf(*call<4, StatusResult>(lock))), Status(0, "done"));
  EXPECT_EQ(knobs.constructions, 2);
  // terminate resets once; calls then answer the after-reset 101, the
  // fixed-status ones the first text.
  EXPECT_EQ(statusOf(*frame::terminateCall<Functions<4>>(lock)), Status(0, ""));
  EXPECT_EQ(statusOf(*frame::terminateCall<Functions<4>>(lock)), Status(0, ""));
  // The second terminate finds the engine already reset and does not call reset again, yet still
  // answers 0.
  EXPECT_EQ(knobs.resets, 1);
  // A logged call on a reset engine gets the after-reset text; a kFixed101 call gets the first
  // text even then.
  EXPECT_EQ(statusOf(call<4>(lock)->status), Status(101, kAfterReset));
  EXPECT_EQ(statusOf(call<4>(lock, request, frame::kFixed101)->status),
            Status(101, kNotInitialized));
  // Reset: initialize reinitialises the same handler.
  EXPECT_EQ(statusOf(*initialize<4>(lock)), Status(0, ""));
  // initialize on a reset engine calls reinitialize on the existing handler instead of building
  // another.
  EXPECT_EQ(knobs.reinitializations, 1);
  EXPECT_EQ(knobs.constructions, 2);
  EXPECT_EQ((statusOf(*call<4, StatusResult>(lock))), Status(0, "done"));
}

// Hides the base's reset and reinitialize, so the knobs counters stay untouched; the two flags
// make either step fail.
template <int N>
struct FailingHandler : FakeHandler<N> {
  static inline bool failReset = false;
  static inline bool failReinitialize = false;
  void reset() {
    if (failReset) throw TessivException(error_handling::REQUEST_HANDLER_RESET, "stuck");
  }
  void reinitialize() {
    if (failReinitialize) throw std::runtime_error("plug-ins gone");
  }
};

TEST(FrameTest, AFailedResetOrReinitialisationKeepsTheState) {
  using F = ApiFunctions<FakeParser, FailingHandler<5>, ApiResponseComposer>;
  frame::GlobalApiLock lock;
  auto const initialize = [&] { return frame::initializeCall<F>(lock, "", [] {}); };
  auto const terminate = [&] { return frame::terminateCall<F>(lock); };
  ASSERT_EQ(initialize()->statusCode, 0u);
  // Another engine exception than 101 comes back as 1 with its full text.
  FailingHandler<5>::failReset = true;
  // A failed reset gives status 1 with the engine exception written out as TessivException, its
  // code 117 and its text, and the engine stays running.
  EXPECT_EQ(statusOf(*terminate()), Status(1, "TessivException: 117: stuck"));
  EXPECT_FALSE(F::created()->isReset());
  FailingHandler<5>::failReset = false;
  EXPECT_EQ(statusOf(*terminate()), Status(0, ""));
  FailingHandler<5>::failReinitialize = true;
  // A failed reinitialisation gives status 1 with the standard exception's text and leaves the
  // engine reset.
  EXPECT_EQ(statusOf(*initialize()), Status(1, "plug-ins gone"));
  EXPECT_TRUE(F::created()->isReset());
  FailingHandler<5>::failReinitialize = false;
  EXPECT_EQ(statusOf(*initialize()), Status(0, ""));
  EXPECT_FALSE(F::created()->isReset());
}

TEST(FrameTest, TerminateWaitsForRunningCallsAndLaterCallsWaitForIt) {
  frame::GlobalApiLock lock;
  ASSERT_EQ(initialize<6>(lock)->statusCode, 0u);
  std::atomic<int> entered{0};
  std::atomic<bool> release{false};
  // Each call counts itself in, then blocks until release is set, so both calls are still inside
  // the handler when terminate is issued.
  FakeHandler<6>::knobs.answer = [&](msg::Request const&) -> Reply {
    ++entered;
    while (!release) std::this_thread::sleep_for(1ms);
    return std::make_unique<msg::CountReply>(7);
  };
  auto const count = [&] { return call<6, CountResult>(lock)->count; };
  auto first = std::async(std::launch::async, count);
  auto second = std::async(std::launch::async, count);
  EXPECT_TRUE(::qor::testing::eventually([&] { return entered == 2; }));  // both run at once
  auto terminate = std::async(std::launch::async,
                              [&] { return frame::terminateCall<Functions<6>>(lock)->statusCode; });
  std::this_thread::sleep_for(100ms);  // time enough for a terminate that wrongly returns
  // terminate is still waiting while the two calls block in the handler.
  EXPECT_EQ(terminate.wait_for(0s), std::future_status::timeout);
  // Issued while terminate waits: queues behind it instead of running.
  auto late =
      std::async(std::launch::async, [&] { return statusOf(call<6, CountResult>(lock)->status); });
  std::this_thread::sleep_for(100ms);  // time enough for a late call that wrongly runs
  // The late call has not reached the handler, so entered is still 2.
  EXPECT_EQ(entered, 2);
  release = true;
  // Once released, both blocked calls return their 7 and terminate returns 0.
  EXPECT_EQ(mustFinish(first, "first call"), 7u);
  EXPECT_EQ(mustFinish(second, "second call"), 7u);
  EXPECT_EQ(mustFinish(terminate, "terminate"), 0u);
  // The late call ran after terminate: it got the after-reset 101 without reaching the handler, as
  // entered still being 2 shows.
  EXPECT_EQ(mustFinish(late, "late call"), Status(101, kAfterReset));
  EXPECT_EQ(entered, 2);
}

TEST(FrameTest, ClusteringsNeedARunningEngineButNoRequest) {
  frame::GlobalApiLock lock;
  ASSERT_EQ(initialize<7>(lock)->statusCode, 0u);
  ::qor::testing::LogCapture log("tessiv_log");
  // Clusterings are computed by Functions itself, not sent to the handler, but still go through
  // dataCall and so need a running engine.
  auto const gps = [&](GPSClusteringData::Coordinates const& coordinates) {
    return frame::dataCall<Functions<7>, ClusteringResult>(
        lock, "clusterGPS", frame::kLogged, [&](Functions<7> const& f) {
          return f.clusterGPS(GPSClusteringData(coordinates, 1000.0F, 20));
        });
  };
  // Timestamps 0, 10, 20, 1000 and 1005 form two runs; splitting at the gap puts the first three
  // in cluster 0.
  auto const times = [&](TimestampClusteringMethod method) {
    return frame::dataCall<Functions<7>, ClusteringResult>(
        lock, "clusterTimestamps", frame::kLogged, [&](Functions<7> const& f) {
          return f.clusterTimestamps(TimestampClusteringData(
              {{1, 0}, {2, 10}, {3, 20}, {4, 1000}, {5, 1005}}, 100.0F, method));
        });
  };
  // Two photos 100 m apart in Munich and one in Berlin; largest cluster first.
  auto const clustered = gps({{1, {"48°8'24.0\"N", "11°34'30.0\"E"}},
                              {2, {"52°31'12.0\"N", "13°24'18.0\"E"}},
                              {3, {"48°8'27.0\"N", "11°34'30.0\"E"}}});
  ASSERT_EQ(clustered->status.statusCode, 0u) << clustered->status.description;
  // The two close photos share the first cluster and the far one is alone.
  ASSERT_EQ(clustered->clusters.size(), 2u);
  EXPECT_EQ(clustered->clusters[0].size(), 2u);
  // One bad position among good ones fails the whole call.
  auto const refused =
      gps({{1, {"48°8'24.0\"N", "11°34'30.0\"E"}}, {2, {"48°8'24.0\"W", "11°34'30.0\"E"}}});
  EXPECT_EQ(statusOf(refused->status),
            Status(1, "Could not parse GPS: latitude must not contain E or W!"));
  EXPECT_TRUE(refused->clusters.empty());
  EXPECT_NE(log.text().find(
                "Tessiv api clusterGPS: Could not parse GPS: latitude must not contain E or W!"),
            std::string::npos);
  // Method 0 splits at gaps; any other method looks for important moments.
  auto const gaps = times(TimestampClusteringMethod::CLUSTER_BY_TIMESTAMP);
  ASSERT_EQ(gaps->clusters.size(), 2u);
  EXPECT_EQ(gaps->clusters[0].size(), 3u);
  auto const moments = times(TimestampClusteringMethod::IMPORTANT_MOMENTS);
  // 7 names no method, yet it gives the same clusters as IMPORTANT_MOMENTS.
  auto const other = times(static_cast<TimestampClusteringMethod>(7));
  EXPECT_EQ(moments->clusters, other->clusters);
  EXPECT_NE(moments->clusters, gaps->clusters);
  // Not while reset.
  ASSERT_EQ(frame::terminateCall<Functions<7>>(lock)->statusCode, 0u);
  // After this terminate both clusterings answer the after-reset 101, even with no coordinates at
  // all.
  EXPECT_EQ(statusOf(times(TimestampClusteringMethod::CLUSTER_BY_TIMESTAMP)->status),
            Status(101, kAfterReset));
  EXPECT_EQ(statusOf(gps({})->status), Status(101, kAfterReset));
}

}  // namespace
}  // namespace qor::tessiv::api
