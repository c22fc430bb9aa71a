// The appeal tagger, loaded from its library, on tiny networks whose outputs
// are given tables.

#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "NetworkTestSupport.hpp"
#include "PluginTestSupport.hpp"
#include "TaggerAesthetics.hpp"
#include "TaggingTestSupport.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::algorithms {
namespace appeal_tagger_test {

using tagging::TaggerAesthetics;
using ::testing::ThrowsMessage;

// Builds the AppealTagger parameter map from a LABELS vocabulary path and the whole-image
// segmenter name. The shipped test vocabulary is the default, and ReadsItsParameters passes its
// own files instead.
PluginParameters _parameters(
    std::string const& labels = testing::dataFile("AppealTagger/labels.xml")) {
  return {{"AppealTagger", {{"LABELS", labels}, {"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"}}}};
}

// The rating at the expected grade m: 1 + 9 / (1 + exp(-1.5 (m - 5.5))).
float _rating(float m) { return 1.0f + 9.0f / (1.0f + std::exp(-1.5f * (m - 5.5f))); }

// Each case checks that rating matches _rating at the grades' weighted mean. With ten grades at
// 0.1, m = 5.5, exp(0) = 1 and the rating is 1 + 9/2 = 5.5. Weight 4 on grade 10 rates like weight
// 1 there, so the weights are divided by their sum. An empty list rates as m = 0.
TEST(AppealTaggerTest, RatesTheExpectedGradeOnALogisticCurve) {
  struct RatingCase {
    char const* what;
    std::vector<float> grades;
    float rating;
  };
  // clang-format off
  RatingCase const cases[] = {
      {"uniform",               std::vector<float>(10, 0.1f),                5.5f},
      {"all on grade 10",       {0, 0, 0, 0, 0, 0, 0, 0, 0, 1},              _rating(10.0f)},
      {"all on grade 1",        {1, 0, 0, 0, 0, 0, 0, 0, 0, 0},              _rating(1.0f)},
      {"not normalised",        {0, 0, 0, 0, 0, 0, 0, 0, 0, 4},              _rating(10.0f)},
      {"empty",                 {},                                          _rating(0.0f)},
  };
  // clang-format on
  for (RatingCase const& c : cases) {
    EXPECT_NEAR(TaggerAesthetics::rating(c.grades), c.rating, 1e-5) << c.what;
  }
  // Worked values: at m = 10, exp(-6.75) ≈ 0.00117, giving 1 + 9/1.00117 ≈ 9.989. At m = 0,
  // exp(8.25) ≈ 3828, giving 1 + 9/3829 ≈ 1.002.
  EXPECT_NEAR(_rating(10.0f), 9.989f, 1e-3);
  EXPECT_NEAR(_rating(0.0f), 1.002f, 1e-3);
}

TEST(AppealTaggerTest, AnOutputOfZerosRatesLikeAnEmptyOne) {
  // An output summing to 0 divided 0 by 0 and tagged the photo with a NaN
  // "image_aesthetics".
  float const zeros = TaggerAesthetics::rating(std::vector<float>(10, 0.0f));
  // Both checks matter: the result must be finite, and it must equal the empty-list rating of
  // about 1.002.
  EXPECT_FALSE(std::isnan(zeros));
  EXPECT_EQ(zeros, TaggerAesthetics::rating({}));
}

// Each tagger is built in a fixed order: factory models are registered, the plugin is loaded, then
// given the factory, then its parameters, then loadResources. TearDown resets the shared factory
// singleton so one test's registered models do not reach the next.
class AppealTaggerPluginTest : public ::testing::Test {
 protected:
  // A loaded tagger whose classifier is the test model `classifier`.
  std::shared_ptr<tagging::Tagger> tagger(std::string const& classifier,
                                          PluginParameters const& parameters = _parameters()) {
    // Registers an embedding network producing "feature_vector" and the chosen classifier model.
    // It then binds the tagger's FEATURE_EXTRACTION and AESTHETICS_CLASSIFIER roles to those two
    // names.
    misc::NeuralNetFactory& factory = testing::configureFactory(
        {{"embedding", "embedding", 224, "feature_vector"}, {"classifier", classifier}},
        {{{"AppealTagger", "FEATURE_EXTRACTION"}, "embedding"},
         {{"AppealTagger", "AESTHETICS_CLASSIFIER"}, "classifier"}});
    auto loaded = testing::loadPlugin<tagging::Tagger>("AppealTagger");
    loaded->setNeuralNetFactory(&factory);
    loaded->setPluginParameters(parameters);
    loaded->loadResources();
    return loaded;
  }
  void TearDown() override { misc::NeuralNetFactory::instance().reset(); }

  // One localized descriptor of 1024 values of 0.5 for `region`, so annotate can be driven without
  // running the embedding. The index lets tests check that it is echoed back.
  static std::vector<fe::LocalizedDescriptorResult<float>> descriptor(std::int32_t region = 7) {
    return {{region, fe::Descriptor<float>(std::vector<float>(1024, 0.5f))}};
  }
};

// Each model's output table fixes the expected rating: uniform gives 5.5, all weight on grade 10
// about 9.989, all zeros the empty-list rating of about 1.002.
TEST_F(AppealTaggerPluginTest, TagsTheRatingOfTheClassifier) {
  cv::Mat const photo(300, 400, CV_8UC3, cv::Scalar(30, 90, 200));
  struct ClassifierCase {
    char const* model;
    float rating;
  };
  for (ClassifierCase const& c : {ClassifierCase{"aesthetics_uniform", 5.5f},
                                  ClassifierCase{"aesthetics_top", _rating(10.0f)},
                                  ClassifierCase{"aesthetics_zeros", _rating(0.0f)}}) {
    // A new tagger is loaded per case because each case binds a different classifier model in the
    // factory.
    auto const appeal = tagger(c.model);
    misc::ImageWrapper wrapper(photo);
    auto const fromDescriptor = appeal->annotate(descriptor(), wrapper);
    // Annotating from a descriptor yields one result for that descriptor's region, holding the
    // single "image_aesthetics" annotation whose confidence is the rating.
    ASSERT_EQ(fromDescriptor.size(), 1u) << c.model;
    EXPECT_EQ(fromDescriptor[0].regionIndex, 7);
    ASSERT_EQ(fromDescriptor[0].annotations.size(), 1u);
    EXPECT_EQ(fromDescriptor[0].annotations[0].name, "image_aesthetics");
    EXPECT_NEAR(fromDescriptor[0].annotations[0].confidence, c.rating, 1e-4) << c.model;

    // Computing the embedding itself gives the whole-image region the same.
    testing::Tags const tags = testing::tagsOf(*appeal, photo);
    // tagsOf runs the full image path, including the embedding network, and must reach the same
    // rating as the descriptor path.
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_NEAR(tags[0].second, c.rating, 1e-4) << c.model;
  }
  // The only annotation this vocabulary lets the tagger emit.
  EXPECT_EQ(tagger("aesthetics_uniform")->getAnnotations(),
            (std::set<std::string>{"image_aesthetics"}));
}

// "aesthetics_two" is a classifier with two outputs, which annotate rejects with the exact message
// below.
TEST_F(AppealTaggerPluginTest, RefusesWhatItCannotRate) {
  auto const appeal = tagger("aesthetics_two");
  misc::ImageWrapper wrapper(cv::Mat(300, 400, CV_8UC3, cv::Scalar::all(0)));
  EXPECT_EQ(testing::errorText([&] { appeal->annotate(descriptor(), wrapper); }),
            "TaggerAesthetics::determineTagsWithClassifiers(): Expected a single output from "
            "aesthetics classifier network!");
  // A descriptor list of size 2 is made by duplicating the only entry; both the empty and the
  // doubled list are refused.
  auto two = descriptor();
  two.push_back(two.front());
  for (auto const& wrong : {std::vector<fe::LocalizedDescriptorResult<float>>{}, two}) {
    EXPECT_EQ(testing::errorText([&] { appeal->annotate(wrong, wrapper); }),
              "TaggerAesthetics::annotate: Expected a single localizedDescriptorResults as input!");
  }
  // Two regions from the same whole-image segmenter are refused, with a message that names the
  // segmenter.
  testing::segmentWith(wrapper, {"WholeImageSegmenter", "WholeImageSegmenter"});
  EXPECT_EQ(testing::errorText([&] { appeal->annotate(wrapper); }),
            "TaggerAesthetics: No region segmented by WholeImageSegmenter");

  // A plugin never given a factory fails loadResources and image annotation on the missing
  // factory. The descriptor path instead reports the missing loadResources.
  auto const unready = testing::loadPlugin<tagging::Tagger>("AppealTagger");
  unready->setPluginParameters(_parameters());
  EXPECT_EQ(testing::errorText([&] { unready->loadResources(); }),
            "TaggerAesthetics: setNeuralNetFactory() has to be called first!");
  EXPECT_EQ(testing::errorText([&] { unready->annotate(wrapper); }),
            "TaggerAesthetics: setNeuralNetFactory() has to be called first!");
  EXPECT_EQ(testing::errorText([&] { unready->annotate(descriptor(), wrapper); }),
            "TaggerAesthetics: loadResources() has to be called first!");
}

TEST_F(AppealTaggerPluginTest, ReadsItsParameters) {
  qor::testing::TempFolder folder;
  // Writes the body into the one labels.xml of the temp folder, replacing any earlier content, and
  // returns its path.
  auto const labels = [&](std::string const& body) {
    std::string const path = folder.path() / "labels.xml";
    std::ofstream(path) << testing::definitionFile(body);
    return path;
  };
  auto const appeal = testing::loadPlugin<tagging::Tagger>("AppealTagger");
  struct ParameterCase {
    PluginParameters parameters;
    std::string error;
  };
  std::string const other = labels(R"(<leaf name="other" index="0"/>)");
  // clang-format off
  ParameterCase const cases[] = {
      {{{"BlurLevelTagger", {}}},                                      "TaggerAesthetics: Required plugin parameters not found!"},
      {{{"AppealTagger", {{"LABELS", other}}}},                        "TaggerAesthetics: Empty segmenter name in parameter WHOLE_IMAGE_SEGMENTER"},
      {{{"AppealTagger", {{"WHOLE_IMAGE_SEGMENTER", "Whole"}}}},       "TaggerAesthetics: Required plugin parameter LABELS could not be found!"},
      {_parameters(other),                                             "TaggerAesthetics: Required node image_aesthetics could not be found!"},
  };
  // clang-format on
  for (ParameterCase const& c : cases) {
    // A fresh plugin per case is not needed here: each call must fail with exactly its own message
    // regardless of the earlier ones.
    EXPECT_EQ(testing::errorText([&] { appeal->setPluginParameters(c.parameters); }), c.error);
  }

  // A vocabulary that never emits the tag still answers for the region.
  auto const silent = tagger(
      "aesthetics_uniform",
      _parameters(labels(R"(<leaf name="image_aesthetics" index="3" unassignable="true"/>)")));
  // With image_aesthetics unassignable, annotate still returns one result for region 5, but with
  // an empty annotation list.
  misc::ImageWrapper wrapper(cv::Mat(300, 400, CV_8UC3, cv::Scalar::all(0)));
  auto const results = silent->annotate(descriptor(5), wrapper);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].regionIndex, 5);
  EXPECT_TRUE(results[0].annotations.empty());
}

}  // namespace appeal_tagger_test
}  // namespace qor::algorithms
