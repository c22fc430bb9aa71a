// The brightness tagger, loaded from its library with the shipped vocabulary.

#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "PluginTestSupport.hpp"
#include "TaggingTestSupport.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::algorithms {
namespace brightness_tagger_test {

using testing::Tags;

// RefusesIncompleteParameters derives each broken case from this map by dropping or replacing one
// key.
PluginParameters _parameters() {
  return {{"BrightnessTagger",
           {{"LABELS", testing::dataFile("BrightnessTagger/labels.xml")},
            {"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"}}}};
}

// 640 x 480 grey: the left fifth white, the rest at `low` and, in a quarter
// of its columns, `low` + 1.
cv::Mat _whiteFifth(int low) {
  // Columns 0–127 (a fifth of 640) are white and 512–639 are low + 1. For low 11 the mean is
  // (128·255 + 384·11 + 128·12) / 640 = 60. For low 61 it is 64000 / 640 = 100.
  cv::Mat picture(480, 640, CV_8UC1, cv::Scalar(low));
  picture.colRange(0, 128).setTo(255);
  picture.colRange(512, 640).setTo(low + 1);
  return picture;
}

class BrightnessTaggerTest : public ::testing::Test {
 protected:
  void SetUp() override { tagger->setPluginParameters(_parameters()); }

  // Loaded anew for each test, because the fixture member is built per test.
  std::shared_ptr<tagging::Tagger> tagger =
      testing::loadPlugin<tagging::Tagger>("BrightnessTagger");
};

// The bright share was weighted by 1 - mean / 128 like the dark one, which is
// negative for every photo brighter than mid grey, so no photo was ever tagged
// "overexposed"; it is weighted by the mirror, mean / 128 - 1, at least 0.
TEST_F(BrightnessTaggerTest, TagsLargeBlackAndWhiteAreasWeightedByTheMean) {
  // Worked expectations: black gives share 1 times weight 1 − 0/128 = 1. White gives 255/128 − 1 ≈
  // 0.992. The blown-out photo has mean 202.5, weight ≈ 0.582 and share 0.3, giving ≈ 0.175. Both
  // white-fifth means are below 128, so the mirrored weight is clamped to 0 and no "overexposed"
  // tag appears.
  struct ExposureCase {
    char const* what;
    cv::Mat picture;
    Tags expected;
  };
  // Every other row has a white pixel in every fourth column, so an eighth of the pixels are white
  // but scattered. Unlike the contiguous block of blownOut, they add no tag.
  cv::Mat specks(480, 640, CV_8UC1, cv::Scalar(20));
  for (int y = 0; y < specks.rows; y += 2) {
    for (int x = y % 4; x < specks.cols; x += 4) specks.at<std::uint8_t>(y, x) = 255;
  }
  // A bright photo whose left 30 % is blown out: mean 0.3 x 255 + 0.7 x 180.
  cv::Mat blownOut(480, 640, CV_8UC1, cv::Scalar(180));
  blownOut.colRange(0, 192).setTo(255);
  float const blownOutMean = 0.3f * 255.0f + 0.7f * 180.0f;
  // clang-format off
  ExposureCase const cases[] = {
      {"black",                       cv::Mat(600, 800, CV_8UC3, cv::Scalar::all(0)), {{"underexposed", 1.0f}}},
      {"a white fifth at mean 60",    _whiteFifth(11), {}},
      {"a white fifth at mean 100",   _whiteFifth(61), {}},
      {"white",                       cv::Mat(480, 640, CV_8UC1, cv::Scalar(255)), {{"overexposed", 255.0f / 128.0f - 1.0f}}},
      {"blown out at mean 202.5",     blownOut, {{"overexposed", 0.3f * (blownOutMean / 128.0f - 1.0f)}}},
      {"light grey, nothing clipped", cv::Mat(480, 640, CV_8UC1, cv::Scalar(230)), {}},
      {"isolated white pixels",       specks, {}},
  };
  // clang-format on
  for (ExposureCase const& c : cases) {
    Tags const tags = testing::tagsOf(*tagger, c.picture);
    ASSERT_EQ(tags.size(), c.expected.size()) << c.what;
    // Tags are compared position by position, so their order is part of the result.
    for (std::size_t i = 0; i < tags.size(); ++i) {
      EXPECT_EQ(tags[i].first, c.expected[i].first) << c.what;
      EXPECT_NEAR(tags[i].second, c.expected[i].second, 1e-5) << c.what;
    }
  }
  EXPECT_EQ(tagger->getAnnotations(), (std::set<std::string>{"overexposed", "underexposed"}));
}

TEST_F(BrightnessTaggerTest, SkipsPicturesTooThinToScale) {
  // A 1-pixel-high image fails inside ImageWrapper before any tagging. The message gives width by
  // height.
  misc::ImageWrapper wrapper(cv::Mat(1, 1000, CV_8UC1, cv::Scalar(0)));
  testing::segmentWith(wrapper, {"WholeImageSegmenter"});
  EXPECT_EQ(testing::errorText([&] { tagger->annotate(wrapper); }),
            "AlgorithmsException: 100: ImageWrapper: Image is too small (1000 x 1).");
  // An unsegmented wrapper fails in the whole-image region lookup.
  misc::ImageWrapper noRegion(cv::Mat(10, 10, CV_8UC1, cv::Scalar(0)));
  EXPECT_EQ(testing::errorText([&] { tagger->annotate(noRegion); }),
            "FeatureExtractorImageProperty: No region segmented by WholeImageSegmenter");
}

TEST_F(BrightnessTaggerTest, RefusesIncompleteParameters) {
  qor::testing::TempFolder folder("brightness");
  std::string const onlyDark = (folder.path() / "labels.xml").string();
  std::ofstream(onlyDark) << testing::definitionFile("<leaf name=\"underexposed\" index=\"0\"/>");
  std::string const absent = (folder.path() / "absent.xml").string();
  // Copies the default parameters, then erases `key` when value is null or sets it to *value
  // otherwise.
  auto with = [](std::string const& key, std::string const* value) {
    PluginParameters parameters = _parameters();
    if (value == nullptr) {
      parameters["BrightnessTagger"].erase(key);
    } else {
      parameters["BrightnessTagger"][key] = *value;
    }
    return parameters;
  };
  std::string const empty;
  std::string const prefix = "TaggerExposure: ";
  struct ParameterCase {
    PluginParameters parameters;
    std::string error;
  };
  // onlyDark lacks the "overexposed" node, hence the mismatch error. A missing
  // WHOLE_IMAGE_SEGMENTER key is reported as an empty name.
  ParameterCase const cases[] = {
      {{{"Other", {}}}, prefix + "Required plugin parameters not found!"},
      {with("LABELS", nullptr), prefix + "Required plugin parameter LABELS could not be found!"},
      {with("LABELS", &empty), prefix + "Empty filename in parameter LABELS"},
      {with("LABELS", &absent), prefix + "File does not exists " + absent},
      {with("LABELS", &onlyDark), prefix + "xml annotations file does not match"},
      {with("WHOLE_IMAGE_SEGMENTER", nullptr),
       prefix + "Empty segmenter name in parameter WHOLE_IMAGE_SEGMENTER"},
  };
  for (ParameterCase const& c : cases) {
    // Each case gets a plugin that has never been given parameters.
    auto const fresh = testing::loadPlugin<tagging::Tagger>("BrightnessTagger");
    EXPECT_EQ(testing::errorText([&] { fresh->setPluginParameters(c.parameters); }), c.error);
  }
}

}  // namespace brightness_tagger_test
}  // namespace qor::algorithms
