// The colour-palette tagger, loaded from its library: with the shipped
// vocabulary and lookup table, and with small tables written by the tests.

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "PluginTestSupport.hpp"
#include "TaggerDominantColors.hpp"
#include "TaggingTestSupport.hpp"
#include "qor/algorithms/io/TensorFile.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::algorithms {
namespace color_palette_tagger_test {

using testing::Tags;

PluginParameters _parameters(std::string const& labels, std::string const& lut) {
  // The tagger needs the segmenter name plus the paths of the vocabulary (LABELS) and lookup table
  // (LUT).
  return {{"ColorPaletteTagger",
           {{"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"}, {"LABELS", labels}, {"LUT", lut}}}};
}

Tags _sorted(Tags tags) {
  // Pairs sort by name and then by score, so two tag lists can be compared without regard to
  // order.
  std::sort(tags.begin(), tags.end());
  return tags;
}

void _expectTags(Tags const& actual, Tags const& expected, char const* what) {
  Tags const a = _sorted(actual);
  Tags const e = _sorted(expected);
  // ASSERT returns only from this helper. The calling test goes on with its next case.
  ASSERT_EQ(a.size(), e.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].first, e[i].first) << what;
    EXPECT_NEAR(a[i].second, e[i].second, 1e-5) << what << " " << a[i].first;
  }
}

// 128 x 128, the top half in one colour and the bottom half in another.
cv::Mat _halves(cv::Scalar const& top, cv::Scalar const& bottom) {
  cv::Mat picture(128, 128, CV_8UC3, top);
  // Rows 64 to 127 take the bottom colour, so each half holds half of the pixels.
  picture.rowRange(64, 128).setTo(bottom);
  return picture;
}

// The colours are in OpenCV's BGR order.
cv::Scalar const RED(0, 0, 255);
cv::Scalar const CYAN(255, 255, 0);
cv::Scalar const GREEN(0, 255, 0);

TEST(ColorPaletteTaggerTest, ShippedTableNamesColoursGroupsAndComplements) {
  auto const tagger = testing::loadPlugin<tagging::Tagger>("ColorPaletteTagger");
  tagger->setPluginParameters(_parameters(testing::dataFile("ColorTagger/labels.xml"),
                                          testing::dataFile("ColorTagger/lut.flt")));
  struct PaletteCase {
    char const* what;
    cv::Mat picture;
    Tags expected;
  };
  // clang-format off
  PaletteCase const cases[] = {
      {"one colour", cv::Mat(200, 300, CV_8UC3, RED), {{"red", 1.0f}, {"color_group_red", 1.0f}}},
      {"opposite hues", _halves(RED, CYAN),
       {{"complementary_colors", 0.99f}, {"red", 0.5f}, {"turquoise", 0.5f},
        {"color_group_red", 0.5f}, {"color_group_turquoise", 0.5f}}},
      {"hues 90 degrees apart", _halves(RED, GREEN),
       {{"red", 0.5f}, {"green", 0.5f}, {"color_group_red", 0.5f}, {"color_group_green", 0.5f}}},
      {"grey", cv::Mat(128, 128, CV_8UC3, cv::Scalar::all(128)), {{"gray", 1.0f}, {"color_group_gray", 1.0f}}},
  };
  // clang-format on
  for (PaletteCase const& c : cases)
    _expectTags(testing::tagsOf(*tagger, c.picture), c.expected, c.what);
  // The shipped vocabulary has a complementary_colors node.
  EXPECT_TRUE(tagger->getAnnotations().count("complementary_colors"));
}

TEST(ColorPaletteTaggerTest, ComplementaryPairsScore) {
  // In these cases the score is the number of paired hues over the second argument. For {10, 10,
  // 190, 190} over 4, all four pair at 180 degrees and the score is 1. For {10, 150, 250} over 3,
  // only 10 and 150 (140 degrees apart) pair, giving 2/3.
  EXPECT_EQ(tagging::complementaryPairsScore({}, 10.0f), 0.0f);
  EXPECT_EQ(tagging::complementaryPairsScore({10, 10, 190, 190}, 4.0f), 1.0f);
  EXPECT_EQ(tagging::complementaryPairsScore({10, 100}, 2.0f), 0.0f);
  // 135 and 225 degrees away pair as well; a third unmatched hue stays.
  EXPECT_EQ(tagging::complementaryPairsScore({10, 150, 250}, 3.0f), 2.0f / 3.0f);
  // Taken round the circle, 370 sits at 10 and -5 at 355, so all three hues are close together and
  // none pairs.
  EXPECT_EQ(tagging::complementaryPairsScore({10, 370, -5}, 3.0f), 0.0f);
}

class ColorPaletteFixtureTest : public ::testing::Test {
 protected:
  std::string labelsWith(std::string const& body) {
    std::string const path = (folder.path() / "labels.xml").string();
    // Each call overwrites the same labels.xml and returns its path.
    std::ofstream(path, std::ios::trunc) << testing::definitionFile(body);
    return path;
  }

  // A table of hueSteps x 1 x 1 values.
  std::string tableWith(std::vector<float> const& hueValues,
                        std::string const& name = "hls_color_lut") {
    std::string const path = (folder.path() / "lut.flt").string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // There is one value per hue step. The single column gives a table of hue steps by one by one.
    cv::Mat values(static_cast<int>(hueValues.size()), 1, CV_32F);
    for (std::size_t h = 0; h < hueValues.size(); ++h)
      values.at<float>(static_cast<int>(h)) = hueValues[h];
    // The tagger looks the table up by the name hls_color_lut, so passing any other name tests the
    // lookup error.
    io::writeTensor(out, name, {values}, 3);
    return path;
  }

  std::string setUpError(std::string const& labels, std::string const& lut) {
    // errorText returns "(nothing thrown)" when setPluginParameters succeeds.
    return testing::errorText([&] { tagger->setPluginParameters(_parameters(labels, lut)); });
  }

  qor::testing::TempFolder folder{"color-palette"};
  std::shared_ptr<tagging::Tagger> tagger =
      testing::loadPlugin<tagging::Tagger>("ColorPaletteTagger");
};

TEST_F(ColorPaletteFixtureTest, TableValuesAreTruncatedToVocabularyIndices) {
  std::string const labels = labelsWith(R"(
      <group name="color_group_warm" index="0"><leaf name="warm" index="107"/></group>
      <leaf name="complementary_colors" index="10000"/>)");
  // The value 7.9 truncates to 7, and the tag index is 100 plus that value: 107, the leaf "warm".
  EXPECT_EQ(setUpError(labels, tableWith({7.9f})), "(nothing thrown)");
  _expectTags(testing::tagsOf(*tagger, cv::Mat(128, 128, CV_8UC3, RED)),
              {{"warm", 1.0f}, {"color_group_warm", 1.0f}}, "one step in every dimension");

  // In the same way, 50.0 maps to index 150, which the vocabulary does not have.
  EXPECT_EQ(setUpError(labels, tableWith({50.0f})),
            "TaggerDominantColors: Invalid index '150' in lookup table!");
  EXPECT_EQ(setUpError(labels, tableWith({7.0f}, "other")),
            "TaggerDominantColors: Could not find tensor hls_color_lut in flt!");
}

TEST_F(ColorPaletteFixtureTest, HuesFallOnTheNearestStep) {
  // Eight hue steps of 180 / 7 each: H 12 (24 degrees) lies nearer step 0,
  // H 13 nearer step 1.
  std::string const labels = labelsWith(R"(
      <group name="color_group_a" index="0"><leaf name="first" index="100"/></group>
      <group name="color_group_b" index="1"><leaf name="second" index="101"/></group>
      <leaf name="complementary_colors" index="10000"/>)");
  // Step 0 maps to leaf 100 "first" and every other step to leaf 101 "second". Each half of the
  // picture therefore gives one of them with a share of 0.5.
  ASSERT_EQ(setUpError(labels, tableWith({0, 1, 1, 1, 1, 1, 1, 1})), "(nothing thrown)");
  // BGR (0, 102, 255) has H 12; (0, 110, 255) has H 13.
  _expectTags(testing::tagsOf(*tagger, _halves({0, 102, 255}, {0, 110, 255})),
              {{"first", 0.5f}, {"second", 0.5f}, {"color_group_a", 0.5f}, {"color_group_b", 0.5f}},
              "H 12 and H 13");
}

TEST_F(ColorPaletteFixtureTest, ThresholdsAndGroupSharesFollowTheVocabulary) {
  // Hue steps 0 and 1 are colours of one group; every other hue the third.
  std::string const labels = labelsWith(R"(
      <group name="color_group_one" index="0">
        <leaf name="strict" index="100" threshold="0.2"/>
        <leaf name="loose" index="101"/>
      </group>
      <group name="color_group_other" index="1"><leaf name="rest" index="102"/></group>
      <leaf name="complementary_colors" index="10000"/>)");
  // Step 0 maps to 100 "strict", step 1 to 101 "loose", and all other steps to 102 "rest".
  ASSERT_EQ(setUpError(labels, tableWith({0, 1, 2, 2, 2, 2, 2, 2})), "(nothing thrown)");
  // 0.15 of the pixels at step 0, 0.06 at step 1 (128 x 128 = 16384 pixels).
  // Green (120 degrees) forms no complementary pair with them.
  cv::Mat picture(128, 128, CV_8UC3, GREEN);
  // Integer division gives 1920 / 100 = 19 rows. That is 2432 / 16384, about 0.148 of the pixels,
  // below the 0.2 threshold of "strict".
  int const strictRows = 128 * 15 / 100;
  picture.rowRange(0, strictRows).setTo(RED);
  // With steps of 180 / 7, H 16 lies nearer step 1 than step 0.
  picture(cv::Rect(0, strictRows, 128, 8)).setTo(cv::Scalar(0, 140, 255));  // H 16: step 1
  float const strictShare = strictRows * 128 / 16384.0f;
  // Eight rows give 1024 / 16384 = 0.0625 for "loose". "rest" then gets about 0.789, and
  // color_group_one gets about 0.211 even though "strict" itself is dropped.
  float const looseShare = 8 * 128 / 16384.0f;
  _expectTags(testing::tagsOf(*tagger, picture),
              {{"loose", looseShare},
               {"rest", 1.0f - strictShare - looseShare},
               {"color_group_one", strictShare + looseShare},
               {"color_group_other", 1.0f - strictShare - looseShare}},
              "a strict colour below its threshold still counts for its group");
}

TEST_F(ColorPaletteFixtureTest, ComplementaryNodeAndSegmenterAreRequired) {
  // The vocabulary has no node 10000, so setup succeeds but annotating a segmented picture fails.
  std::string const labels = labelsWith(R"(<leaf name="only" index="100"/>)");
  ASSERT_EQ(setUpError(labels, tableWith({0})), "(nothing thrown)");
  misc::ImageWrapper wrapper(cv::Mat(128, 128, CV_8UC3, RED));
  // Before any segmentation the wrapper has no whole-image region.
  EXPECT_EQ(testing::errorText([&] { tagger->annotate(wrapper); }),
            "TaggerDominantColors: No region segmented by WholeImageSegmenter");
  testing::segmentWith(wrapper, {"WholeImageSegmenter"});
  EXPECT_EQ(testing::errorText([&] { tagger->annotate(wrapper); }),
            "AnnotationMap::getNode - Could not find node with id '10000'");
  // A picture 100 rows high is refused, while the 128 x 128 ones pass.
  misc::ImageWrapper small(cv::Mat(100, 300, CV_8UC3, RED));
  testing::segmentWith(small, {"WholeImageSegmenter"});
  EXPECT_EQ(testing::errorText([&] { tagger->annotate(small); }),
            "AlgorithmsException: 100: ImageWrapper: Image is too small.");
  EXPECT_EQ(testing::errorText([&] {
              // LABELS alone is not enough. The missing segmenter name is reported.
              tagger->setPluginParameters({{"ColorPaletteTagger", {{"LABELS", labels}}}});
            }),
            "TaggerDominantColors: Empty segmenter name in parameter WHOLE_IMAGE_SEGMENTER");
}

}  // namespace color_palette_tagger_test
}  // namespace qor::algorithms
