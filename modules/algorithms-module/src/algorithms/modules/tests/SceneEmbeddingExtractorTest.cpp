// The scene-embedding extractor, loaded through the framework's loader, over
// a tiny network whose feature j is (j + 1) times the mean of the photo's
// channels, so that a grey photo's descriptor grows as j + 1.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NetworkTestSupport.hpp"
#include "PluginTestSupport.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/error_handling/AlgorithmsException.hpp"

namespace qor::algorithms {
namespace scene_embedding_extractor_test {

using fe::FeatureExtractor;
using testing::errorText;

// The plugin name is used three ways: to load the library, as the key of the plugin parameters and
// as the key of the network assignment. The factory errors in SetUpFailures quote it back.
constexpr char const* NAME = "SceneEmbeddingExtractor";
// The value names the segmenter whose regions compute reads. When that segmenter has added
// nothing, compute fails with "no region from" followed by this name.
PluginParameters const PARAMETERS = {{NAME, {{"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"}}}};

// This sets up one network, "sceneNet", with input side 224, output "feature_vector" and 1024
// features, and assigns "sceneNet" and "zNet" to the extractor. The fifth field is what the
// factory reports as 'featureSizeBeforePca' when it is absent.
misc::NeuralNetFactory& _rampNetwork() {
  return testing::configureFactory({{"sceneNet", "scene_ramp", 224, "feature_vector", 1024}}, {},
                                   {{NAME, {"sceneNet", "zNet"}}});
}

// The factory must be set before loadResources: without it, loadResources, compute and
// continueIntermediate all throw the setNeuralNetFactory error.
std::shared_ptr<FeatureExtractor> _extractor(misc::NeuralNetFactory& factory) {
  auto extractor = testing::loadPlugin<FeatureExtractor>(NAME);
  extractor->setNeuralNetFactory(&factory);
  extractor->setPluginParameters(PARAMETERS);
  extractor->loadResources();
  return extractor;
}

TEST(SceneEmbeddingExtractorTest, DescribesTheWholeImageRegionByTheNetwork) {
  auto const extractor = _extractor(_rampNetwork());
  // The size is in bytes: 1024 floats of 4 bytes each give 4096, the blob length the engine stores
  // per photo.
  EXPECT_EQ(extractor->getDescriptorLength(), 1024);
  EXPECT_EQ(extractor->getDescriptorSize(), 4096);
  EXPECT_EQ(extractor->getDescriptorKind(), 0);

  // The photo is uniform grey, so every channel mean is 90. Comparing each feature with feature 0
  // cancels the common scale, e.g. feature 97 must be 98 times feature 0, within 0.098.
  misc::ImageWrapper wrapper(cv::Mat(300, 400, CV_8UC3, cv::Scalar(90, 90, 90)));
  testing::segmentWith(wrapper, {"WholeImageSegmenter"});
  auto const results = extractor->compute(wrapper);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].regionIndex, 1);
  std::vector<float> const& values = results[0].descriptor.values;
  ASSERT_EQ(values.size(), 1024u);
  ASSERT_GT(values[0], 0.0f);
  // A step of 97 samples j = 0, 97, …, 970, which is 11 features. The tolerance grows with j, so
  // the relative error allowed stays 1e-3.
  for (std::size_t j = 0; j < values.size(); j += 97) {
    EXPECT_NEAR(values[j] / values[0], static_cast<float>(j + 1), 1e-3f * (j + 1)) << j;
  }
}

// Without regions from the named segmenter, compute throws. Once regions are added, only the first
// one added gets a descriptor: 7 wins over 3 even though it is larger.
TEST(SceneEmbeddingExtractorTest, TheFirstRegionOfTheSegmenterGetsTheDescriptor) {
  auto const extractor = _extractor(_rampNetwork());
  misc::ImageWrapper wrapper(cv::Mat(300, 400, CV_8UC3, cv::Scalar(20, 40, 60)));
  EXPECT_EQ(errorText([&] { extractor->compute(wrapper); }),
            "FeatureExtractorSceneEmbedding: no region from \"WholeImageSegmenter\"");
  for (int index : {7, 3}) {
    wrapper.addImageRegion(std::make_shared<segmentation::RectangularImageRegion>(
        "WholeImageSegmenter", 0, index, segmentation::RegionPoint(0.0f, 0.0f), 1.0f, 1.0f));
  }
  auto const results = extractor->compute(wrapper);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].regionIndex, 7);
}

// A width of 200 is below the 224 side set in _rampNetwork. The extractor then throws
// IMAGE_TOO_SMALL_FOR_PLUGIN instead of returning an empty result. An exception of another type
// escapes the catch and fails the test.
TEST(SceneEmbeddingExtractorTest, APhotoSmallerThanTheNetworkInputIsSkipped) {
  auto const extractor = _extractor(_rampNetwork());
  misc::ImageWrapper wrapper(cv::Mat(300, 200, CV_8UC3, cv::Scalar(1, 2, 3)));
  testing::segmentWith(wrapper, {"WholeImageSegmenter"});
  try {
    extractor->compute(wrapper);
    FAIL() << "nothing thrown";
  } catch (error_handling::AlgorithmsException const& error) {
    EXPECT_EQ(error.statusCode(), error_handling::IMAGE_TOO_SMALL_FOR_PLUGIN);
  }
}

// Results come back in input order. The entry with no values (region 5) is dropped, and the kept
// values come back unscaled: {1, 2, 3} stays as it is and is not made a unit vector.
TEST(SceneEmbeddingExtractorTest, ContinueIntermediateKeepsTheValuesItIsGiven) {
  auto const extractor = _extractor(_rampNetwork());
  auto const results =
      extractor->continueIntermediate({{4, {0.5f, 0.25f}}, {5, {}}, {9, {1.0f, 2.0f, 3.0f}}});
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].regionIndex, 4);
  EXPECT_EQ(results[0].descriptor.values, (std::vector<float>{0.5f, 0.25f}));
  EXPECT_EQ(results[1].regionIndex, 9);
  EXPECT_EQ(results[1].descriptor.values, (std::vector<float>{1.0f, 2.0f, 3.0f}));
  EXPECT_TRUE(extractor->continueIntermediate({}).empty());
}

TEST(SceneEmbeddingExtractorTest, SetUpFailures) {
  std::string const noFactory =
      "FeatureExtractorSceneEmbedding: setNeuralNetFactory() has to be called first!";
  // This plugin never gets a factory, so every check below runs on an extractor with no network.
  auto const bare = testing::loadPlugin<FeatureExtractor>(NAME);
  misc::ImageWrapper wrapper(cv::Mat(300, 400, CV_8UC3, cv::Scalar(1, 2, 3)));
  EXPECT_EQ(errorText([&] { bare->loadResources(); }), noFactory);
  EXPECT_EQ(errorText([&] { bare->compute(wrapper); }), noFactory);
  EXPECT_EQ(errorText([&] { bare->continueIntermediate({}); }), noFactory);

  std::string const parameters = "FeatureExtractorSceneEmbedding::setPluginParameters(): ";
  // Parameter errors are reported even without a factory. A missing entry under NAME and an empty
  // segmenter name both give the "Empty segmenter name" message.
  struct ParameterCase {
    PluginParameters parameters;
    std::string error;
  };
  // clang-format off
  ParameterCase const parameterCases[] = {
      {{},                                          parameters + "Required plugin parameters not found!"},
      {{{NAME, {}}},                                parameters + "Empty segmenter name in parameter WHOLE_IMAGE_SEGMENTER"},
      {{{NAME, {{"WHOLE_IMAGE_SEGMENTER", ""}}}},   parameters + "Empty segmenter name in parameter WHOLE_IMAGE_SEGMENTER"},
  };
  // clang-format on
  for (ParameterCase const& c : parameterCases) {
    EXPECT_EQ(errorText([&] { bare->setPluginParameters(c.parameters); }), c.error);
  }

  // setAssignmentMap replaces the assignments of the shared ramp factory. An assignment only to
  // another plugin, or an empty set, counts as not found; an unknown network name fails on its
  // parameters.
  auto& factory = _rampNetwork();
  struct FactoryCase {
    std::map<std::string, std::set<std::string>> assignments;
    std::string error;
  };
  // clang-format off
  FactoryCase const factoryCases[] = {
      {{{"Other", {"sceneNet"}}},  "NeuralNetFactory - Neural net assignment for SceneEmbeddingExtractor not found!"},
      {{{NAME, {}}},               "NeuralNetFactory - Neural net assignment for SceneEmbeddingExtractor not found!"},
      {{{NAME, {"missingNet"}}},   "NeuralNetFactory - Neural network parameters for neural net 'missingNet' not found!"},
  };
  // clang-format on
  for (FactoryCase const& c : factoryCases) {
    factory.setAssignmentMap(c.assignments);
    EXPECT_EQ(errorText([&] { bare->setNeuralNetFactory(&factory); }), c.error);
  }
  // A failed setNeuralNetFactory leaves no factory behind, so loadResources still reports the
  // missing factory and the descriptor length stays 0.
  EXPECT_EQ(errorText([&] { bare->loadResources(); }), noFactory);
  EXPECT_EQ(bare->getDescriptorLength(), 0);

  auto& withoutSize = testing::configureFactory({{"sceneNet", "scene_ramp", 224, "feature_vector"}},
                                                {}, {{NAME, {"sceneNet"}}});
  EXPECT_EQ(errorText([&] { bare->setNeuralNetFactory(&withoutSize); }),
            "NeuralNetworkParameters - 'featureSizeBeforePca' not set!");
}

// With the model file from the data folder, the descriptor has a Euclidean norm of 1. Squares are
// summed in double so 1024 float terms stay within the 1e-4 bound.
TEST(SceneEmbeddingExtractorTest, ThePlaceholderNetworkGivesUnitVectors) {
  auto& factory = testing::configureFactory(
      {{"sceneEmbeddingExtractor",
        testing::dataFile("SceneEmbeddingExtractor/scene_embedding_extractor_coreml.mlmodel"), 224,
        "feature_vector", 1024}},
      {}, {{NAME, {"sceneEmbeddingExtractor"}}});
  auto const extractor = _extractor(factory);
  misc::ImageWrapper wrapper(cv::Mat(480, 640, CV_8UC3, cv::Scalar(30, 120, 200)));
  testing::segmentWith(wrapper, {"WholeImageSegmenter"});
  std::vector<float> const values = extractor->compute(wrapper).front().descriptor.values;
  ASSERT_EQ(values.size(), 1024u);
  double squares = 0.0;
  for (float const value : values) squares += static_cast<double>(value) * value;
  EXPECT_NEAR(std::sqrt(squares), 1.0, 1e-4);
}

}  // namespace scene_embedding_extractor_test
}  // namespace qor::algorithms
