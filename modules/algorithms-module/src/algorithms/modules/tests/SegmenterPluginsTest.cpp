// The four segmenters with fixed geometry, loaded from their libraries.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PluginTestSupport.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"

namespace qor::algorithms {
namespace segmenter_plugins_test {

using segmentation::RectangularImageRegion;
using testing::segmentWith;

// The listed order is the order segmentWith runs them in. Grid indices do not depend on it:
// FourCell regions get 2–6 although NineCell runs first.
std::vector<std::string> const ALL = {"WholeImageSegmenter", "NineCellSegmenter",
                                      "FourCellCenterSegmenter", "WideWindowSegmenter"};

// The fields are fractions of the image's width and height together with the region's global
// index.
struct Window {
  float x, y, width, height;
  int globalIndex;
};

// A reference dynamic_cast throws std::bad_cast on a region that is not rectangular, which fails
// the test instead of reading garbage.
RectangularImageRegion const& _rectangle(misc::ImageWrapper::RegionPointer const& region) {
  return dynamic_cast<RectangularImageRegion const&>(*region);
}

std::vector<Window> _windows(misc::ImageWrapper const& wrapper) {
  std::vector<Window> windows;
  for (auto const& region : wrapper.getImageRegions("WideWindowSegmenter")) {
    auto const& r = _rectangle(region);
    windows.push_back({r.getUpperLeft().first, r.getUpperLeft().second, r.getWidth(), r.getHeight(),
                       r.getGlobalIndex()});
  }
  return windows;
}

// These are the expected region counts per segmenter for an image of width × height. The windows
// are compared in the order getImageRegions returns them.
struct SegmentCase {
  int width;
  int height;
  std::size_t wholeImage;
  std::size_t grid;
  std::size_t fourCells;
  std::vector<Window> windows;  // expected, to 1e-6
};

class SegmenterPluginsTest : public ::testing::TestWithParam<SegmentCase> {};

// In the cases, a long side of at least 2.5 times the short side swaps the 5 four-cell regions for
// 5 windows: 2490×1000 keeps the cells, 2500×1000 gets windows. Windows are squares of the short
// side spread evenly from end to end. For 2500×1000 the width is 0.4 and the step is (1 − 0.4)/4 =
// 0.15; for 10000×1000 they are 0.1 and 0.225.
TEST_P(SegmenterPluginsTest, AddTheirRegionsByTheImagesShape) {
  SegmentCase const& expected = GetParam();
  misc::ImageWrapper wrapper(cv::Mat(expected.height, expected.width, CV_8UC1, cv::Scalar(0)));
  segmentWith(wrapper, ALL);
  EXPECT_EQ(wrapper.getImageRegions("WholeImageSegmenter").size(), expected.wholeImage);
  EXPECT_EQ(wrapper.getImageRegions("NineCellSegmenter").size(), expected.grid);
  EXPECT_EQ(wrapper.getImageRegions("FourCellCenterSegmenter").size(), expected.fourCells);
  auto const windows = _windows(wrapper);
  ASSERT_EQ(windows.size(), expected.windows.size());
  for (std::size_t i = 0; i < windows.size(); ++i) {
    EXPECT_NEAR(windows[i].x, expected.windows[i].x, 1e-6) << i;
    EXPECT_NEAR(windows[i].y, expected.windows[i].y, 1e-6) << i;
    EXPECT_NEAR(windows[i].width, expected.windows[i].width, 1e-6) << i;
    EXPECT_NEAR(windows[i].height, expected.windows[i].height, 1e-6) << i;
    EXPECT_EQ(windows[i].globalIndex, expected.windows[i].globalIndex) << i;
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Shapes, SegmenterPluginsTest, ::testing::Values(
    SegmentCase{1000, 1000, 1, 9, 5, {}},
    SegmentCase{2490, 1000, 1, 9, 5, {}},
    SegmentCase{2500, 1000, 1, 9, 0, {{0.0f,  0, 0.4f, 1, 10001}, {0.15f, 0, 0.4f, 1, 10002},
                                      {0.30f, 0, 0.4f, 1, 10003}, {0.45f, 0, 0.4f, 1, 10004},
                                      {0.60f, 0, 0.4f, 1, 10005}}},
    SegmentCase{400, 1000, 1, 9, 0,  {{0, 0.0f,  1, 0.4f, 10001}, {0, 0.15f, 1, 0.4f, 10002},
                                      {0, 0.30f, 1, 0.4f, 10003}, {0, 0.45f, 1, 0.4f, 10004},
                                      {0, 0.60f, 1, 0.4f, 10005}}},
    SegmentCase{10000, 1000, 1, 9, 0, {{0.0f,   0, 0.1f, 1, 10001}, {0.225f, 0, 0.1f, 1, 10002},
                                       {0.45f,  0, 0.1f, 1, 10003}, {0.675f, 0, 0.1f, 1, 10004},
                                       {0.9f,   0, 0.1f, 1, 10005}}}));
// clang-format on

TEST(FixedSegmentersTest, GridsHaveTheStoredGeometryAndIndices) {
  // On a square image there are no windows, so the 15 regions are 1 whole + 5 four-cell + 9 grid
  // cells. Their global indices run 1 to 15 in the order collected below.
  misc::ImageWrapper wrapper(cv::Mat(300, 300, CV_8UC1, cv::Scalar(0)));
  segmentWith(wrapper, ALL);
  // The expected values are computed in float, the type the regions store. EXPECT_FLOAT_EQ then
  // compares within 4 ULPs.
  float const third = 1.0f / 3.0f;
  float const twoThirds = 2.0f / 3.0f;
  // clang-format off
  std::vector<Window> const expected = {
      {0, 0, 1, 1, 1},
      {0, 0, 0.5f, 0.5f, 2}, {0.5f, 0, 0.5f, 0.5f, 3}, {0, 0.5f, 0.5f, 0.5f, 4},
      {0.5f, 0.5f, 0.5f, 0.5f, 5}, {0.25f, 0.25f, 0.5f, 0.5f, 6},
      {0, 0, third, third, 7},             {third, 0, third, third, 8},
      {twoThirds, 0, third, third, 9},     {0, third, third, third, 10},
      {third, third, third, third, 11},    {twoThirds, third, third, third, 12},
      {0, twoThirds, third, third, 13},    {third, twoThirds, third, third, 14},
      {twoThirds, twoThirds, third, third, 15}};
  // clang-format on
  std::vector<misc::ImageWrapper::RegionPointer> regions;
  for (char const* name : {"WholeImageSegmenter", "FourCellCenterSegmenter", "NineCellSegmenter"}) {
    auto const own = wrapper.getImageRegions(name);
    for (std::size_t i = 0; i < own.size(); ++i) {
      // Local indices restart at 0 for each segmenter and match the region's position in that
      // segmenter's list.
      EXPECT_EQ(own[i]->getLocalIndex(), static_cast<int>(i)) << name;
      EXPECT_EQ(own[i]->getRegionType(), segmentation::RECTANGULAR_REGION) << name;
    }
    regions.insert(regions.end(), own.begin(), own.end());
  }
  ASSERT_EQ(regions.size(), expected.size());
  for (std::size_t i = 0; i < regions.size(); ++i) {
    auto const& r = _rectangle(regions[i]);
    EXPECT_FLOAT_EQ(r.getUpperLeft().first, expected[i].x) << i;
    EXPECT_FLOAT_EQ(r.getUpperLeft().second, expected[i].y) << i;
    EXPECT_FLOAT_EQ(r.getWidth(), expected[i].width) << i;
    EXPECT_FLOAT_EQ(r.getHeight(), expected[i].height) << i;
    EXPECT_EQ(r.getGlobalIndex(), expected[i].globalIndex) << i;
    EXPECT_EQ(r.getAngle(), 0.0f) << i;
  }
}

// Images that differ in size and channel count get equal region lists. The comparison uses
// RegionPointer's own equality, element by element, which shows the geometry does not depend on
// the image.
TEST(FixedSegmentersTest, OneSegmenterHandsEveryImageTheSameRegions) {
  auto const grid = testing::loadPlugin<segmentation::Segmenter>("NineCellSegmenter");
  misc::ImageWrapper first(cv::Mat(10, 10, CV_8UC1, cv::Scalar(0)));
  misc::ImageWrapper second(cv::Mat(20, 90, CV_8UC3, cv::Scalar(0)));
  grid->segment(first);
  grid->segment(second);
  auto const a = first.getImageRegions();
  auto const b = second.getImageRegions();
  ASSERT_EQ(a.size(), 9u);
  EXPECT_EQ(a, b);
}

TEST(FixedSegmentersTest, WindowsDrawFromTheImagesCounterAfterOtherRegions) {
  misc::ImageWrapper wrapper(cv::Mat(100, 300, CV_8UC1, cv::Scalar(0)));
  // getNextGlobalIndex hands out 10001 and advances the counter. The five windows then take
  // 10002–10006, leaving 10007 as the next index.
  EXPECT_EQ(wrapper.getNextGlobalIndex(), 10001);
  segmentWith(wrapper, {"WideWindowSegmenter"});
  auto const windows = _windows(wrapper);
  ASSERT_EQ(windows.size(), 5u);
  EXPECT_EQ(windows.front().globalIndex, 10002);
  EXPECT_EQ(wrapper.getNextGlobalIndex(), 10007);
}

// Parameters meant only for other plugins are ignored. Any entry under the segmenter's own name,
// or any call to setNeuralNetFactory even with nullptr, throws an error that starts with "Function
// not implemented". rfind(…, 0) == 0 checks that prefix.
TEST(FixedSegmentersTest, TakeNoParametersAndNoNetworks) {
  for (std::string const& name : ALL) {
    auto const segmenter = testing::loadPlugin<segmentation::Segmenter>(name);
    EXPECT_NO_THROW(segmenter->setPluginParameters({{"OtherPlugin", {}}}));
    EXPECT_NO_THROW(segmenter->loadResources());
    std::string const notImplemented = "\n\tFunction not implemented for " + name + " : \t";
    EXPECT_EQ(testing::errorText([&] {
                segmenter->setPluginParameters({{name, {}}});
              }).rfind(notImplemented, 0),
              0u);
    EXPECT_EQ(testing::errorText([&] {
                segmenter->setNeuralNetFactory(nullptr);
              }).rfind(notImplemented, 0),
              0u);
  }
}

}  // namespace segmenter_plugins_test
}  // namespace qor::algorithms
