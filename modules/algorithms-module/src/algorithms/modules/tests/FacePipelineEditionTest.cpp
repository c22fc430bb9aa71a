// The face plug-ins as the engine of the Lightroom plug-in edition chains
// them, on the build's placeholder networks (whose detector takes saturated
// blue squares for faces): loaded by name from the program folder, set up
// with that edition's settings through the engine's settings transfer, then
// the segmenters, the identity extractor, the portrait tagger and, from the
// tagger's intermediate values, both extractors it feeds, all on one image
// wrapper.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "EditionTestSupport.hpp"
#include "PluginTestSupport.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"

namespace qor::algorithms {
namespace {

using segmentation::FaceImageRegion;

template <typename T>
std::shared_ptr<T> _setUp(std::shared_ptr<T> plugin,
                          tessiv::utility::Configuration const& configuration) {
  if (configuration.neuralNetAssignments().contains(plugin->getName())) {
    plugin->setNeuralNetFactory(&misc::NeuralNetFactory::instance());
  }
  plugin->setPluginParameters(configuration.pluginParameters());
  plugin->loadResources();
  return plugin;
}

// A 1600 x 1200 photo as a JPEG gives it, with blue squares of 250 pixels.
cv::Mat _photo(std::vector<cv::Point> const& squares) {
  cv::Mat photo(1200, 1600, CV_8UC3);
  cv::randu(photo, 0, 256);
  for (cv::Point const& at : squares) {
    cv::rectangle(photo, cv::Rect(at, cv::Size(250, 250)), cv::Scalar(255, 0, 0), cv::FILLED);
  }
  std::vector<std::uint8_t> jpeg;
  cv::imencode(".jpg", photo, jpeg);
  return cv::imdecode(jpeg, cv::IMREAD_COLOR);
}

TEST(FacePipelineEditionTest, LightroomEditionFindsDescribesAndTagsFaces) {
  tessiv::utility::Configuration& configuration = testing::configureLightroomPart(
      {.segmenters = {"WholeImageSegmenter", "FaceRegionSegmenter"},
       .featureTypes = {"FaceIdentityExtractor", "ExternalFaceExtractor"},
       .automatedTaggers = {"PortraitTagger"}});
  EXPECT_EQ(configuration.taggerFeatureAssignments().at("PortraitTagger"),
            (std::set<std::string>{"ExternalFaceExtractor", "FaceIdentityExtractor"}));

  std::vector<std::shared_ptr<segmentation::Segmenter>> segmenters;
  for (auto const& segmenter : loadPlugins<segmentation::Segmenter>(
           {"WholeImageSegmenter", "FaceRegionSegmenter"}, testing::PLUGIN_BASE)) {
    segmenters.push_back(_setUp(segmenter, configuration));
  }
  auto const identity =
      _setUp(testing::loadPlugin<fe::FeatureExtractor>("FaceIdentityExtractor"), configuration);
  auto const external =
      _setUp(testing::loadPlugin<fe::FeatureExtractor>("ExternalFaceExtractor"), configuration);
  auto const portraits =
      _setUp(testing::loadPlugin<tagging::Tagger>("PortraitTagger"), configuration);

  misc::ImageWrapper wrapper(_photo({{125, 125}, {1085, 625}}));
  for (auto const& segmenter : segmenters) segmenter->segment(wrapper);
  auto const faces = wrapper.getImageRegions("FaceRegionSegmenter");
  ASSERT_EQ(faces.size(), 2u);
  std::set<int> faceIndices;
  for (auto const& region : faces) {
    auto const face = std::dynamic_pointer_cast<FaceImageRegion const>(region);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->getRegionType(), segmentation::FACE_REGION_0);
    EXPECT_GT(face->getLeftEyeWidth(), 0.0f);
    EXPECT_GT(face->getRightEyeWidth(), 0.0f);
    faceIndices.insert(face->getGlobalIndex());
  }

  auto const descriptors = identity->compute(wrapper);
  ASSERT_EQ(descriptors.size(), 2u);
  for (auto const& result : descriptors) {
    EXPECT_TRUE(faceIndices.contains(result.regionIndex));
    EXPECT_EQ(result.descriptor.values.size() * sizeof(float), 512u);
  }

  auto const tagged = portraits->annotateIntermediate(wrapper);
  ASSERT_EQ(tagged.size(), 3u);
  EXPECT_EQ(tagged[0].annotationResult.regionIndex, 1);
  for (std::size_t i = 1; i < tagged.size(); ++i) {
    auto const& tags = tagged[i].annotationResult.annotations;
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(tags[0].name, "frontal_face");
    EXPECT_FLOAT_EQ(tags[0].confidence, 0.99f);
  }

  // The tagger's intermediate values feed both extractors assigned to it.
  std::vector<tagging::LocalizedIntermediateResult> intermediate;
  for (auto const& entry : tagged) intermediate.push_back(entry.intermediateResult);
  auto const summary = external->continueIntermediate(intermediate);
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0].regionIndex, 1);
  EXPECT_EQ(summary[0].descriptor.values.size() * sizeof(float), 20u);
  auto const handedOn = identity->continueIntermediate(intermediate);
  ASSERT_EQ(handedOn.size(), 2u);
  EXPECT_EQ(handedOn[0].descriptor.values, descriptors[0].descriptor.values)
      << "the tagger and the extractor run the same identity network on the same cut-out";

  // A photo without blue squares has no face.
  misc::ImageWrapper plain(_photo({}));
  for (auto const& segmenter : segmenters) segmenter->segment(plain);
  EXPECT_TRUE(plain.getImageRegions("FaceRegionSegmenter").empty());
  EXPECT_TRUE(identity->compute(plain).empty());
  EXPECT_TRUE(portraits->annotateIntermediate(plain).empty());
  misc::NeuralNetFactory::instance().reset();
}

}  // namespace
}  // namespace qor::algorithms
