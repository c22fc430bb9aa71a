#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "ImageDecoding.hpp"
#include "ImageLoadingTestSupport.hpp"
#include "qor/algorithms/ip/ImageGeometryHelpers.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/raw/ImageLimits.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/image_loading/ImageHandler.hpp"
#include "qor/testing/CountingMatAllocator.hpp"
#include "qor/testing/LogCapture.hpp"

namespace qor::tessiv::engine::image_loading_test {
namespace crop_limits_test {

using qor::testing::CountingMatAllocator;
using qor::testing::countingMatAllocator;

using algorithms::segmentation::RectangularImageRegion;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A client's crop block: two opposite corners relative to the photo, the
// angle that straightens it and the photo's width over its height.
struct Crop {
  float x1, y1, x2, y2, angle, aspectRatio;
};

// The region the server makes of a crop block, in the form the engine's API
// gives it: about the centre when turned, from the upper-left corner when not.
std::shared_ptr<RectangularImageRegion> regionOf(Crop const& crop) {
  cv::RotatedRect const r = algorithms::ip::twoPointsAngleToRotatedRectRelative(
      cv::Point2f(crop.x1, crop.y1), cv::Point2f(crop.x2, crop.y2), crop.angle, crop.aspectRatio);
  RectangularImageRegion const about("", 0, 0, {r.center.x, r.center.y}, r.size.width,
                                     r.size.height, r.angle);
  if (about.isRotated()) return std::make_shared<RectangularImageRegion>(about);
  return std::make_shared<RectangularImageRegion>("", 0, 0, about.getUpperLeft(), r.size.width,
                                                  r.size.height);
}

// The photo cut to the crop by the loader, decoded on a thread of its own
// (whose photo buffer goes with it), with the peak of the bytes OpenCV
// allocated meanwhile beyond those alive before.
struct Cut {
  cv::Mat picture;
  std::optional<error_handling::TessivException> error;
  std::size_t allocated = 0;
};

Cut cut(std::string const& uri, Crop const& crop) {
  CountingMatAllocator& allocator = countingMatAllocator();
  Cut result;
  std::thread([&] {
    UnregisteredImage image(uri);
    image.setImageRegion(regionOf(crop));
    std::size_t const before = allocator.alive();
    allocator.resetPeak();
    try {
      result.picture = image_handler::loadResource(image, 0, 0, 0);
    } catch (error_handling::TessivException const& e) {
      result.error = e;
    }
    result.allocated = allocator.peak() - before;
  }).join();
  return result;
}

// A crop block beyond the photo was cut as asked: a 512 x 384 photo with
// corners at 60 times its size allocated 2.8 GB and registered, and far-off
// or non-numeric values reached integer conversions unchecked. The refusal
// of a block far past the photo then printed its size through such a
// conversion (-9223372036854775808 pixels wide), and a block thinner than a
// pixel was cut to an empty picture or failed inside OpenCV, as was one with
// a negative aspect ratio, whose side below zero passed the check as its
// length. Such blocks are refused with the code of a bad crop before
// anything is allocated for the cut, their sizes printed as they are.
TEST(CropLimits, BlocksBeyondThePhotoAreRefusedBeforeTheCutAllocates) {
  TempFolder folder;
  cv::Mat const photo = quadrants(64, 48);
  writeFile(folder.file("photo.jpg"), encode(photo, ".jpg"));
  std::string const uri = fileUri(folder, "photo.jpg");
  float const aspect = 64.0f / 48.0f;
  struct Case {
    char const* name;
    Crop crop;
    char const* reason;
  };
  // clang-format off
  std::vector<Case> const cases = {
      // name                            x1      y1     x2      y2     angle  aspect
      {"30 times the picture",         {0,      0,     30,     30,    0,     aspect},   "is larger than the photo"},
      {"60 times, as measured",        {0,      0,     60,     60,    0,     aspect},   "is larger than the photo"},
      {"30 times, straightened",       {0,      0,     30,     30,    5,     aspect},   "is larger than the photo"},
      {"twice the picture",            {-0.5f,  -0.5f, 1.5f,   1.5f,  0,     aspect},   "is larger than the photo"},
      {"thin and 30 times as long",    {0,      0.5f,  30,     0.51f, 30,    aspect},   "is larger than the photo"},
      {"a side 60 times the photo's",  {0,      0,     60,     1,     0,     aspect},   "is larger than the photo"},
      {"far off the photo",            {1e9f,   0,     1e9f+1, 1,     0,     aspect},   "lies outside"},
      {"far off, straightened",        {0,      -1e9f, 1,      -1e9f, 10,    aspect},   "lies outside"},
      {"a corner not a number",        {kNaN,   0,     1,      1,     0,     aspect},   "not a finite number"},
      {"an infinite corner",           {0,      0,     kInfinity, 1,  0,     aspect},   "not a finite number"},
      {"an angle not a number",        {0,      0,     1,      1,     kNaN,  aspect},   "not a finite number"},
      {"an infinite aspect ratio",     {0,      0,     1,      1,     5,     kInfinity}, "not a finite number"},
      {"an aspect ratio of zero",      {0,      0,     1,      1,     5,     0},        "not a finite number"},
      {"a corner far to the left",     {-1e30f, 0,     1,      1,     0,     aspect},   "(6.4e+31 x 48) is larger"},
      {"a corner far below",           {0,      0,     1,      1e30f, 0,     aspect},   "(64 x 4.8e+31) is larger"},
      {"far left, straightened",       {-1e30f, 0,     1,      1,     10,    aspect},   "(6.30277e+31 x 1.11135e+31) is larger"},
      {"a ten-millionth wide",         {0,      0,     1e-7f,  1,     0,     aspect},   "(0 x 48) is thinner than a pixel"},
      {"as thin, a quarter turn",      {0,      0,     1e-7f,  1,     90,    aspect},   "(48 x 0) is thinner than a pixel"},
      {"no width at all",              {0.5f,   0,     0.5f,   1,     0,     aspect},   "(0 x 48) is thinner than a pixel"},
      {"a negative aspect ratio",      {0,      0,     1,      1,     0,     -aspect},  "(-64 x 48) has a side below zero"},
      {"as negative, straightened",    {0.1f,   0.1f,  0.9f,   0.9f,  10,    -aspect},  "has a side below zero"},
      {"as negative, a quarter turn",  {0.25f,  0.25f, 0.75f,  0.75f, 90,    -aspect},  "has a side below zero"},
  };
  // clang-format on
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Cut const result = cut(uri, c.crop);
    if (!result.error) {
      ADD_FAILURE() << "cut to " << result.picture.cols << " x " << result.picture.rows
                    << " after allocating " << result.allocated << " bytes";
      continue;
    }
    EXPECT_EQ(result.error->statusCode(), error_handling::UNSUPPORTED_PIXEL_TYPE);
    EXPECT_NE(result.error->description().find(c.reason), std::string::npos)
        << result.error->description();
    // The decoded photo and nothing more.
    EXPECT_LE(result.allocated, photo.total() * photo.elemSize());
  }
}

// A crop block the region check refused was logged as a failed decode
// ("Failed to decode image ... with OpenCV (exception)") and raised as "Could
// not decode image (opencv)", so the engine's log told of a photo that does
// not decode when the photo was fine and the crop was bad. A refused crop is
// logged and described as refused, with the code of a bad crop; a photo that
// does not decode is reported as before, also when a crop comes with it.
TEST(CropLimits, RefusedCropsAreLoggedAsRefusedAndFailedDecodesAsBefore) {
  TempFolder folder;
  writeFile(folder.file("photo.jpg"), encode(quadrants(64, 48), ".jpg"));
  writeFile(folder.file("garbage.jpg"), "not a jpeg");
  std::string const photo = fileUri(folder, "photo.jpg");
  std::string const garbage = fileUri(folder, "garbage.jpg");
  float const aspect = 64.0f / 48.0f;
  std::string const negative = "ImageHandler: the region (-64 x 48) has a side below zero";
  std::string const outside = "ImageHandler: the region lies outside the photo (64 x 48)";
  std::string const undecodable = "ImageHandler: Could not decode image (opencv): type .jpg";
  struct Case {
    char const* name;
    std::string uri;
    Crop crop;
    std::string description;
    std::string logLine;
  };
  // clang-format off
  std::vector<Case> const cases = {
      {"a side below zero", photo, {0, 0, 1, 1, 0, -aspect},
       "ImageHandler: Refused the crop of image: " + photo + ". reason: " + negative,
       "ImageHandler::_decodeImage: Refused the crop of image \"" + photo + "\" (TessivException 110): " + negative},
      {"wholly outside the photo", photo, {1e9f, 0, 1e9f + 1, 1, 0, aspect},
       "ImageHandler: Refused the crop of image: " + photo + ". reason: " + outside,
       "ImageHandler::_decodeImage: Refused the crop of image \"" + photo + "\" (TessivException 110): " + outside},
      {"a photo that does not decode", garbage, {0.1f, 0.1f, 0.9f, 0.9f, 0, aspect},
       undecodable,
       "ImageHandler::_decodeImage: Failed to decode image \"" + garbage + "\" with OpenCV (TessivException 110): " + undecodable},
  };
  // clang-format on
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    qor::testing::LogCapture log("tessiv_log");
    Cut const result = cut(c.uri, c.crop);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->statusCode(), error_handling::UNSUPPORTED_PIXEL_TYPE);
    EXPECT_EQ(result.error->description(), c.description);
    // The one line of the failure, at the level a failed decode has.
    EXPECT_NE(log.text().find(" - [INFO] - " + c.logLine + "\n"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("ImageHandler::_decodeImage: "),
              log.text().rfind("ImageHandler::_decodeImage: "))
        << log.text();
  }
}

// Crops within the photo, and straightened ones whose corners reach a little
// past its edges, are cut as before: the pixels the region itself cuts from
// the decoded photo, zeros where the picture leaves it.
TEST(CropLimits, CropsWithinReachAreCutAsTheRegionCutsThem) {
  TempFolder folder;
  writeFile(folder.file("photo.jpg"), encode(quadrants(64, 48), ".jpg"));
  std::string const uri = fileUri(folder, "photo.jpg");
  cv::Mat const decoded = cv::imread(folder.file("photo.jpg"));
  float const aspect = 64.0f / 48.0f;
  struct Case {
    char const* name;
    Crop crop;
  };
  // clang-format off
  std::vector<Case> const cases = {
      // name                                     x1      y1      x2     y2     angle  aspect
      {"the whole picture",                     {0,      0,      1,     1,     0,     1}},
      {"a part",                                {0.1f,   0.2f,   0.6f,  0.9f,  0,     aspect}},
      {"a little past every edge",              {-0.04f, -0.04f, 1.04f, 1.04f, 0,     aspect}},
      {"straightened, corners past the edge",   {0,      0,      1,     1,     3,     aspect}},
      {"straightened the other way",            {0.02f,  0.01f,  0.99f, 0.98f, -7,    aspect}},
      {"straightened by 45 degrees",            {0,      0,      1,     1,     45,    aspect}},
      {"a quarter turn",                        {0.25f,  0.25f,  0.75f, 0.75f, 90,    aspect}},
  };
  // clang-format on
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Cut const result = cut(uri, c.crop);
    ASSERT_FALSE(result.error.has_value()) << result.error->description();
    cv::Mat const expected = regionOf(c.crop)->getRoi(decoded);
    ASSERT_EQ(result.picture.size(), expected.size());
    EXPECT_EQ(cv::norm(result.picture, expected, cv::NORM_INF), 0.0);
  }
}

// The pixel limit holds for every image a cut makes, also for a photo within
// it: the whole of a photo just under the limit may be cut, but not turned,
// since the image around the turned picture would be larger than the limit.
TEST(CropLimits, PixelLimitHoldsForEveryImageOfTheCut) {
  int const columns = 16000;
  int const rows = 12000;
  ASSERT_LE(static_cast<std::uint64_t>(columns) * rows, raw::kMaxImagePixels);
  auto const whole = [](float angle) {
    return RectangularImageRegion("", 0, 0, {0.5f, 0.5f}, 1.0f, 1.0f, angle);
  };
  EXPECT_NO_THROW(image_handler::detail::_checkRegionFits(whole(0), columns, rows));
  try {
    image_handler::detail::_checkRegionFits(whole(10), columns, rows);
    ADD_FAILURE() << "a turned cut beyond the pixel limit passed";
  } catch (std::invalid_argument const& e) {
    EXPECT_NE(std::string(e.what()).find("more than 200000000 pixels"), std::string::npos)
        << e.what();
  }
  EXPECT_NO_THROW(image_handler::detail::_checkRegionFits(whole(10), columns / 4, rows / 4));
}

}  // namespace crop_limits_test
}  // namespace qor::tessiv::engine::image_loading_test
