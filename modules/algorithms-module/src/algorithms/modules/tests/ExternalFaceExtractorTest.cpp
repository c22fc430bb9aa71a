// The external face extractor, loaded from its library.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "PluginTestSupport.hpp"

namespace qor::algorithms {
namespace external_face_extractor_test {

using tagging::LocalizedIntermediateResult;

class ExternalFaceExtractorTest : public ::testing::Test {
 protected:
  // Every test's fixture loads its own plugin, and SetUp gives it the segmenter name that compute
  // looks up regions by; without this parameter setPluginParameters throws, as the last test
  // shows.
  void SetUp() override {
    extractor->setPluginParameters(
        {{"ExternalFaceExtractor", {{"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"}}}});
  }

  // Segmenting with one whole-image segmenter leaves exactly one region on the wrapper, which is
  // the only count compute accepts.
  std::vector<fe::LocalizedDescriptorResult<float>> computeOn(cv::Mat const& bytes) const {
    misc::ImageWrapper wrapper(bytes);
    testing::segmentWith(wrapper, {"WholeImageSegmenter"});
    return extractor->compute(wrapper);
  }

  std::shared_ptr<fe::FeatureExtractor> extractor =
      testing::loadPlugin<fe::FeatureExtractor>("ExternalFaceExtractor");
};

TEST_F(ExternalFaceExtractorTest, DecodesOneRowOfBytes) {
  // Each byte b decodes to (b - 1) / 100, traced: 51 gives 0.5, 0 gives -0.01 and 255 gives 2.54.
  cv::Mat const grey = (cv::Mat_<std::uint8_t>(1, 5) << 1, 51, 101, 0, 255);
  std::vector<float> const expected = {0.0f, 0.5f, 1.0f, -0.01f, 2.54f};
  auto const results = computeOn(grey);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].regionIndex, 1);
  EXPECT_EQ(results[0].descriptor.values, expected);

  // The first channel carries the grey bytes and the other two hold 7 and 9, yet the values match
  // the grey ones, so those two channels do not change the result.
  cv::Mat bgr(1, 5, CV_8UC3);
  for (int i = 0; i < 5; ++i) bgr.at<cv::Vec3b>(0, i) = {grey.at<std::uint8_t>(0, i), 7, 9};
  EXPECT_EQ(computeOn(bgr)[0].descriptor.values, expected);
}

TEST_F(ExternalFaceExtractorTest, RefusesOtherShapesAndRegionCounts) {
  EXPECT_EQ(testing::errorText([&] { computeOn(cv::Mat(2, 5, CV_8UC1, cv::Scalar(1))); }),
            "Wrong Mat size. Expected 1x5, got 2x5!");
  misc::ImageWrapper twoRegions(cv::Mat(1, 5, CV_8UC1, cv::Scalar(1)));
  testing::segmentWith(twoRegions, {"WholeImageSegmenter", "WholeImageSegmenter"});
  misc::ImageWrapper noRegion(cv::Mat(1, 5, CV_8UC1, cv::Scalar(1)));
  // Two regions and no region fail with the same message: compute needs exactly one region from
  // the named segmenter.
  for (misc::ImageWrapper* wrapper : {&twoRegions, &noRegion}) {
    EXPECT_EQ(testing::errorText([&] { extractor->compute(*wrapper); }),
              "FeatureExtractorExternalFace: No region segmented by WholeImageSegmenter");
  }
}

TEST_F(ExternalFaceExtractorTest, ContinuesOnlyIntermediatesOfTheDescriptorLength) {
  // Lengths 4 and 0 are dropped without an error, so only region 3, with five values, comes back.
  auto const results = extractor->continueIntermediate(
      {LocalizedIntermediateResult(3, {1, 2, 3, 4, 5}),
       LocalizedIntermediateResult(4, {1, 2, 3, 4}), LocalizedIntermediateResult(5, {})});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].regionIndex, 3);
  EXPECT_EQ(results[0].descriptor.values, (std::vector<float>{1, 2, 3, 4, 5}));
}

TEST_F(ExternalFaceExtractorTest, NeedsItsSegmenterParameter) {
  // A fresh plugin is loaded because the fixture's extractor already holds valid parameters.
  auto const fresh = testing::loadPlugin<fe::FeatureExtractor>("ExternalFaceExtractor");
  EXPECT_EQ(testing::errorText([&] { fresh->setPluginParameters({}); }),
            "FeatureExtractorExternalFace: Required plugin parameters not found!");
  EXPECT_EQ(
      testing::errorText([&] {
        // The plugin's section is present but lacks WHOLE_IMAGE_SEGMENTER, which is reported as an
        // empty name rather than as missing parameters.
        fresh->setPluginParameters({{"ExternalFaceExtractor", {}}});
      }),
      "FeatureExtractorExternalFace: Empty segmenter name in parameter WHOLE_IMAGE_SEGMENTER");
}

}  // namespace external_face_extractor_test
}  // namespace qor::algorithms
