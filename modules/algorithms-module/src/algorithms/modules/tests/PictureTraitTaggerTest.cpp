// The picture-trait tagger, loaded from its library with the shipped
// vocabulary, and its two scoring functions.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "PluginTestSupport.hpp"
#include "TaggerImageProperty.hpp"
#include "TaggingTestSupport.hpp"
#include "qor/algorithms/utility/Scoring.hpp"

namespace qor::algorithms {
namespace picture_trait_tagger_test {

using testing::Tags;

// Grey values from 64 to 191 across the picture: mid grey with a moderate
// spread, so neither brightness nor contrast is scored.
cv::Mat _greyRamp(int channels) {
  // Each column x is filled with grey 64 + x, so the ramp runs from 64 to 191; Scalar::all sets
  // every channel alike, so the three-channel ramp has B = G = R in every pixel.
  cv::Mat ramp(128, 128, CV_8UC(channels));
  for (int x = 0; x < 128; ++x) ramp.col(x).setTo(cv::Scalar::all(64 + x));
  return ramp;
}

// Gives the confidence of the first tag with that name, or -1 when no tag has it; the tests
// compare with -1 to assert that a tag is absent.
float _confidenceOf(Tags const& tags, std::string const& name) {
  for (auto const& [tag, confidence] : tags) {
    if (tag == name) return confidence;
  }
  return -1.0f;
}

// Each test gets its own plug-in object, loaded from the build, with the shipped labels and the
// whole-image segmenter whose region the tagger reads.
class PictureTraitTaggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tagger->setPluginParameters({{"PictureTraitTagger",
                                  {{"LABELS", testing::dataFile("PictureTraitTagger/labels.xml")},
                                   {"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"}}}});
  }

  // The member initialiser runs before SetUp, so the plug-in exists when SetUp gives it its
  // parameters.
  std::shared_ptr<tagging::Tagger> tagger =
      testing::loadPlugin<tagging::Tagger>("PictureTraitTagger");
};

TEST_F(PictureTraitTaggerTest, GreyPicturesAreMonochrome) {
  EXPECT_EQ(testing::tagsOf(*tagger, _greyRamp(1)), (Tags{{"monochrome", 0.99f}}));
  // The same grey stored in three equal channels gets "monochrome" at 0.99 and also "grayscale" at
  // exactly 1.0.
  Tags const colourStored = testing::tagsOf(*tagger, _greyRamp(3));
  ASSERT_EQ(colourStored.size(), 2u);
  EXPECT_FLOAT_EQ(_confidenceOf(colourStored, "monochrome"), 0.99f);
  EXPECT_EQ(_confidenceOf(colourStored, "grayscale"), 1.0f);
}

TEST_F(PictureTraitTaggerTest, VividColoursScoreByTheirMeanSaturation) {
  // B = G = 30, R = 170: lightness 0.39, saturation 140 / 200 = 0.7, and every
  // pixel coloured, so the upper bound is 0.5: 0.75 + 0.4 x 0.24.
  Tags const tags = testing::tagsOf(*tagger, cv::Mat(200, 300, CV_8UC3, cv::Scalar(30, 30, 170)));
  EXPECT_NEAR(_confidenceOf(tags, "vivid_colors"), 0.846f, 1e-4);
  // A strongly coloured picture gets no "monochrome" tag.
  EXPECT_EQ(_confidenceOf(tags, "monochrome"), -1.0f);
}

TEST_F(PictureTraitTaggerTest, ASmallStrongColourOnGreyIsAnAccent) {
  cv::Mat picture(128, 128, CV_8UC3, cv::Scalar::all(128));
  // A pure red patch of 32 x 26 = 832 pixels, about 5% of the 16,384 pixels, on an even grey.
  picture(cv::Rect(10, 10, 32, 26)).setTo(cv::Scalar(0, 0, 255));
  Tags const tags = testing::tagsOf(*tagger, picture);
  EXPECT_GT(_confidenceOf(tags, "color_accent"), 0.75f);
  for (char const* absent : {"monochrome", "grayscale", "vivid_colors", "muted_colors"}) {
    EXPECT_EQ(_confidenceOf(tags, absent), -1.0f) << absent;
  }
}

// Only the first half of the pixels was compared, so a photo coloured only
// in its lower half was tagged as a grey picture stored in colour.
TEST_F(PictureTraitTaggerTest, GreyPictureInColourComparesEveryPixel) {
  cv::Mat picture = _greyRamp(3);
  // The coloured pixel is the very last one, bottom right, so a check that stops before the end of
  // the picture misses it.
  picture.at<cv::Vec3b>(127, 127) = {10, 200, 30};
  EXPECT_EQ(_confidenceOf(testing::tagsOf(*tagger, picture), "grayscale"), -1.0f);

  // isBlackAndWhite is called on the wrappers directly, without segmenting them first.
  tagging::TaggerImageProperty const direct;
  misc::ImageWrapper lowerHalfColoured(picture);
  EXPECT_FALSE(direct.isBlackAndWhite(lowerHalfColoured));
  misc::ImageWrapper grey(_greyRamp(3));
  EXPECT_TRUE(direct.isBlackAndWhite(grey));
  misc::ImageWrapper oneChannel(_greyRamp(1));
  EXPECT_TRUE(direct.isBlackAndWhite(oneChannel));
  // Rows with a stride: a view of a wider picture.
  cv::Mat wide(64, 300, CV_8UC3, cv::Scalar::all(40));
  // Column 250 lies outside the 200-wide view, so the view must still count as grey; reading rows
  // without their stride would reach into this pixel.
  wide.at<cv::Vec3b>(63, 250) = {1, 2, 3};
  misc::ImageWrapper view(wide(cv::Rect(0, 0, 200, 64)));
  EXPECT_TRUE(direct.isBlackAndWhite(view));
}

TEST_F(PictureTraitTaggerTest, NeedsAllTenIndices) {
  auto const fresh = testing::loadPlugin<tagging::Tagger>("PictureTraitTagger");
  EXPECT_EQ(
      testing::errorText([&] {
        // The brightness tagger's vocabulary does not have the indices this tagger needs, so
        // setting the parameters fails.
        fresh->setPluginParameters({{"PictureTraitTagger",
                                     {{"LABELS", testing::dataFile("BrightnessTagger/labels.xml")},
                                      {"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"}}}});
      }),
      "TaggerImageProperty: xml annotations file does not match");
  // This wrapper was never segmented, so annotate finds no region from the whole-image segmenter.
  misc::ImageWrapper noRegion(_greyRamp(1));
  EXPECT_EQ(testing::errorText([&] { tagger->annotate(noRegion); }),
            "TaggerImageProperty: No region segmented by WholeImageSegmenter");
}

TEST(ScoringTest, BoundsAndScales) {
  using Scores = std::vector<std::pair<unsigned, float>>;
  struct BoundsCase {
    float value, low, high;
    Scores expected;
  };
  // clang-format off
  BoundsCase const cases[] = {
      {0.05f, 0.1f, 0.8f, {{0, 0.87f}}},
      {0.1f,  0.1f, 0.8f, {}},
      {0.8f,  0.1f, 0.8f, {}},
      {0.9f,  0.1f, 0.8f, {{1, 0.87f}}},
      {0.0f,  0.1f, 0.8f, {{0, 0.99f}}},
      {1.0f,  0.1f, 0.8f, {{1, 0.99f}}},
      {1.1f,  0.1f, 0.8f, {}},
      {-0.1f, 0.1f, 0.8f, {}},
      {0.7f,  0.0f, 0.5f, {{1, 0.846f}}},
  };
  // clang-format on
  for (BoundsCase const& c : cases) {
    Scores scores;
    // Values below low get index 0 and values above high get index 1, scaled from 0.75 to 0.99 by
    // how far they lie toward the outer bound: 0.05 is half-way from 0.1 to 0, giving 0.75 + 0.5 x
    // 0.24 = 0.87, and 0.7 over 0.5 to 1.0 gives 0.4, so 0.846. Values on a bound or outside 0 to
    // 1 get no score.
    utility::assignIndexFromBounds(c.value, c.low, c.high, 0.0f, 1.0f, 0, 1, scores, 0.75f, 0.99f);
    ASSERT_EQ(scores.size(), c.expected.size()) << c.value;
    for (std::size_t i = 0; i < scores.size(); ++i) {
      EXPECT_EQ(scores[i].first, c.expected[i].first) << c.value;
      EXPECT_NEAR(scores[i].second, c.expected[i].second, 1e-5) << c.value;
    }
  }
  // When both bounds are equal, the result is the middle of the output range, 0.87.
  EXPECT_FLOAT_EQ(utility::scaleValue(0.5f, 0.5f, 0.5f, 0.75f, 0.99f), 0.87f);
  // Values outside the input range are clamped to the ends of the output range.
  EXPECT_EQ(utility::scaleValue(-1.0f, 0.0f, 1.0f, 0.75f, 0.99f), 0.75f);
  EXPECT_EQ(utility::scaleValue(2.0f, 0.0f, 1.0f, 0.75f, 0.99f), 0.99f);
  EXPECT_NEAR(utility::scaleValue(0.25f, 0.0f, 1.0f, 0.0f, 4.0f), 1.0f, 1e-6);
}

}  // namespace picture_trait_tagger_test
}  // namespace qor::algorithms
