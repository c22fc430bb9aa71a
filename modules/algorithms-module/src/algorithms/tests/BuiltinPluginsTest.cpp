/*
 * Tests the built-in unit-test extractor and tagger plugins: their fixed results, which operations
 * run the shared callbacks, and whether those callbacks can be swapped while other threads call
 * them. The fixture counts every callback run in calls, so each test can check how many operations
 * reached a callback.
 */
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qor/algorithms/builtin/FeatureExtractorUnitTest.hpp"
#include "qor/algorithms/builtin/TaggerUnitTest.hpp"

namespace qor::tessiv::utility {
namespace {

using algorithms::fe::Descriptor;
using algorithms::fe::LocalizedDescriptorResult;
using algorithms::tagging::LocalizedIntermediateResult;

// The callbacks are process-wide: every test starts from counting ones and
// puts quiet ones back.
class BuiltinPluginsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FeatureExtractorUnitTest::setCallbackCompute([this] { ++calls; });
    FeatureExtractorUnitTest::setCallbackContinueIntermediate([this] { ++calls; });
    TaggerUnitTest::setCallbackAnnotate([this] { ++calls; });
    TaggerUnitTest::setCallbackAnnotateFromFeatures([this] { ++calls; });
    TaggerUnitTest::setCallbackAnnotateIntermediate([this] { ++calls; });
  }
  void TearDown() override {
    // The parameter callbacks are reset as well, though SetUp leaves them alone, because a test
    // may replace them.
    FeatureExtractorUnitTest::setCallbackSetPluginParameters([](const auto&) {});
    FeatureExtractorUnitTest::setCallbackCompute([] {});
    FeatureExtractorUnitTest::setCallbackContinueIntermediate([] {});
    TaggerUnitTest::setCallbackSetPluginParameters([](const auto&) {});
    TaggerUnitTest::setCallbackAnnotate([] {});
    TaggerUnitTest::setCallbackAnnotateFromFeatures([] {});
    TaggerUnitTest::setCallbackAnnotateIntermediate([] {});
  }

  cv::Mat pixels{4, 4, CV_8UC3, cv::Scalar::all(0)};
  algorithms::misc::ImageWrapper image{pixels};
  int calls = 0;
};

TEST_F(BuiltinPluginsTest, ExtractorReturnsFixedDescriptorAfterCallback) {
  FeatureExtractorUnitTest extractor;
  EXPECT_EQ(extractor.getName(), "UnitTestExtractor");
  const auto results = extractor.compute(image);
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(results.size(), 1U);
  EXPECT_EQ(results[0].regionIndex, 1);
  EXPECT_EQ(results[0].descriptor.values, (std::vector<float>{1.0F, 2.0F, 3.0F}));
  EXPECT_EQ(results[0].descriptor.reserved, 0U);
}

TEST_F(BuiltinPluginsTest, ExtractorContinuesOnlyIntermediatesWithValues) {
  FeatureExtractorUnitTest extractor;
  // Even an empty input runs the callback once before giving an empty result.
  EXPECT_TRUE(extractor.continueIntermediate({}).empty());
  EXPECT_EQ(calls, 1);

  // The entry with no values (10002) is dropped, and the other two keep their input order.
  const auto results = extractor.continueIntermediate(
      {LocalizedIntermediateResult(10001, {4.0F}), LocalizedIntermediateResult(10002, {}),
       LocalizedIntermediateResult(1, {5.0F, 6.0F})});
  ASSERT_EQ(results.size(), 2U);
  EXPECT_EQ(results[0].regionIndex, 10001);
  EXPECT_EQ(results[0].descriptor.values, std::vector<float>{4.0F});
  EXPECT_EQ(results[1].regionIndex, 1);
  EXPECT_EQ(results[1].descriptor.values, (std::vector<float>{5.0F, 6.0F}));
}

TEST_F(BuiltinPluginsTest, TaggerReturnsFixedAnnotations) {
  TaggerUnitTest tagger;
  // Reading the annotation set runs no callback, so calls stays 0.
  EXPECT_EQ(tagger.getAnnotations(), std::set<std::string>{"unittest"});
  EXPECT_EQ(calls, 0);

  const auto annotated = tagger.annotate(image);
  ASSERT_EQ(annotated.size(), 1U);
  EXPECT_EQ(annotated[0].regionIndex, 1);
  ASSERT_EQ(annotated[0].annotations.size(), 1U);
  EXPECT_EQ(annotated[0].annotations[0].name, "unittest");
  EXPECT_EQ(annotated[0].annotations[0].confidence, 1.0F);

  // The intermediate part carries the same fixed values the extractor returns.
  const auto intermediate = tagger.annotateIntermediate(image);
  ASSERT_EQ(intermediate.size(), 1U);
  EXPECT_EQ(intermediate[0].annotationResult.regionIndex, 1);
  EXPECT_EQ(intermediate[0].annotationResult.annotations[0].name, "unittest");
  EXPECT_EQ(intermediate[0].intermediateResult.regionIndex, 1);
  EXPECT_EQ(intermediate[0].intermediateResult.values, (std::vector<float>{1.0F, 2.0F, 3.0F}));
  // One callback run for annotate and one for annotateIntermediate.
  EXPECT_EQ(calls, 2);
}

TEST_F(BuiltinPluginsTest, TaggerAnnotatesEachDescriptorAndRefusesEmptyOnes) {
  TaggerUnitTest tagger;
  const auto results =
      tagger.annotate({LocalizedDescriptorResult<float>(10001, Descriptor<float>({1.0F})),
                       LocalizedDescriptorResult<float>(10002, Descriptor<float>({2.0F}))},
                      image);
  ASSERT_EQ(results.size(), 2U);
  EXPECT_EQ(results[0].regionIndex, 10001);
  EXPECT_EQ(results[1].regionIndex, 10002);
  EXPECT_EQ(results[1].annotations[0].name, "unittest");

  try {
    tagger.annotate({LocalizedDescriptorResult<float>(1, Descriptor<float>({1.0F})),
                     LocalizedDescriptorResult<float>(2, Descriptor<float>())},
                    image);
    FAIL() << "an empty descriptor was accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "TaggerUnitTest: LocalizedDescriptorResult with empty descriptor");
  }
  EXPECT_EQ(calls, 2);  // the callback ran before the refusal
}

TEST_F(BuiltinPluginsTest, CallbacksSeeTheWholeParameterMapAndCanFailTheOperation) {
  algorithms::PluginParameters seen;
  TaggerUnitTest::setCallbackSetPluginParameters(
      [&](const algorithms::PluginParameters& parameters) { seen = parameters; });
  const algorithms::PluginParameters parameters{{"UnitTestTagger", {{"a", "1"}}},
                                                {"Other", {{"b", "2"}}}};
  TaggerUnitTest tagger;
  tagger.setPluginParameters(parameters);
  // The tagger is handed the whole map, the entry meant for another plugin included, not only its
  // own.
  EXPECT_EQ(seen, parameters);

  // An exception thrown by the callback passes out of compute unchanged.
  FeatureExtractorUnitTest::setCallbackCompute([] { throw std::logic_error("observed"); });
  FeatureExtractorUnitTest extractor;
  EXPECT_THROW(extractor.compute(image), std::logic_error);

  // Calling an empty std::function throws std::bad_function_call, which annotate lets through;
  // TearDown puts a callable back.
  TaggerUnitTest::setCallbackAnnotate(nullptr);
  EXPECT_THROW(tagger.annotate(image), std::bad_function_call);
}

// Regression: the process-wide callbacks were read and replaced without a
// lock, so a setter running beside request threads raced with the calls (a
// callback could be destroyed while it was being copied or called).
TEST_F(BuiltinPluginsTest, CallbacksMayBeReplacedWhileOperationsRun) {
  constexpr int kRounds = 20000;
  constexpr int kWorkers = 3;
  std::atomic<bool> stop{false};
  std::atomic<int> started{0};
  // intact counts callback runs that saw a whole state; lastRound records the round of the most
  // recent run by any thread.
  std::atomic<long> intact{0};
  std::atomic<int> lastRound{-1};
  // Each callback owns heap state that only an intact copy reads whole: all
  // its elements hold the round that made it. A torn copy or a use after
  // free reads something else (or crashes), and is not counted.
  const auto install = [&](int round) {
    auto state = std::make_shared<std::vector<int>>(16, round);
    const auto check = [state, &intact, &lastRound] {
      // Requiring the first and last of the 16 elements to match and be non-negative tells a whole
      // vector from a torn or freed one.
      if ((*state)[0] == (*state)[15] && (*state)[0] >= 0) ++intact;
      lastRound = (*state)[0];
    };
    FeatureExtractorUnitTest::setCallbackCompute(check);
    TaggerUnitTest::setCallbackAnnotate(check);
  };
  // Installed before any worker starts, so workers never run the fixture's counting callbacks.
  install(0);

  std::vector<std::thread> workers;
  // Each worker writes only its own slot, and the slots are read only after the joins.
  std::vector<long> operations(kWorkers, 0);
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      FeatureExtractorUnitTest extractor;
      TaggerUnitTest tagger;
      algorithms::misc::ImageWrapper local{pixels};
      do {
        EXPECT_EQ(extractor.compute(local).size(), 1U);
        EXPECT_EQ(tagger.annotate(local).size(), 1U);
        operations[w] += 2;
        // A worker counts as started after its first pair of operations, so each contributes at
        // least 2 to the total.
        if (operations[w] == 2) ++started;
      } while (!stop);
    });
  }
  // The replacements begin once every worker is calling.
  while (started < kWorkers) std::this_thread::yield();
  // Rounds 1 to 19999 are installed while the workers keep calling; each install replaces both
  // callbacks.
  for (int round = 1; round < kRounds; ++round) install(round);
  stop = true;
  for (std::thread& worker : workers) {
    worker.join();
  }

  // Every operation ran exactly one whole callback.
  long total = 0;
  for (long count : operations) total += count;
  // Every worker finished at least one pair: 2 times 3 workers is 6.
  EXPECT_GE(total, 2L * kWorkers);
  // Each operation runs its callback exactly once, so the operation total must equal the number of
  // intact runs.
  EXPECT_EQ(intact.load(), total);
  // And the callback that stays in place is the last one set.
  FeatureExtractorUnitTest().compute(image);
  // After the joins only the fresh compute above runs a callback, so lastRound holds 19999, the
  // round of the final install.
  EXPECT_EQ(lastRound.load(), kRounds - 1);
}

}  // namespace
}  // namespace qor::tessiv::utility
