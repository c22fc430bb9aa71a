/*
 * Tests ImageWrapper and the free resize helpers with GoogleTest. It covers constructor checks,
 * pixel sharing, index counting, region lookup, size derivation, caching of resized copies, the
 * resize-method compatibility table, colour conversion, and the letterbox, cover and stepwise
 * resize modes. Most inputs are seeded noise, so a result that matches a reference from cv::resize
 * or pillowResize with a NORM_INF of zero shows which path made it. Errors are compared by exact
 * text through runtimeErrorOf and algorithmsErrorOf. Cache tests call getImage in sequence and
 * then read getResizedImages, so the order of calls inside a test matters.
 */
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "qor/algorithms/ip/PillowResize.hpp"
#include "qor/algorithms/misc/ImageWrapper.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/error_handling/AlgorithmsException.hpp"

namespace {

using qor::algorithms::misc::ColorSpace;
using qor::algorithms::misc::ImageWrapper;
using qor::algorithms::misc::ResizeMethod;
using qor::algorithms::misc::ResizeSource;
using qor::error_handling::AlgorithmsException;

// Noise, so that two resampling methods cannot give the same pixels by chance.
cv::Mat noise(int cols, int rows, int type = CV_8UC3) {
  cv::Mat image(rows, cols, type);
  // The fixed seed makes every call with the same size and type return identical pixels.
  cv::RNG rng(12345);
  // The UNIFORM upper bound is exclusive, so 0..256 covers every 8-bit value from 0 to 255.
  rng.fill(image, cv::RNG::UNIFORM, 0, 256);
  return image;
}

// Casts a plain integer to ResizeMethod so that tables and loops can index methods by number,
// including 12, which lies past the compatibility table.
ResizeMethod method(int value) { return static_cast<ResizeMethod>(value); }

// Runs `call` and returns the text of the std::runtime_error it throws.
std::string runtimeErrorOf(std::function<void()> const& call) {
  try {
    call();
  } catch (AlgorithmsException const&) {
    return "unexpected AlgorithmsException";
  } catch (std::runtime_error const& e) {
    return e.what();
  }
  // Reached only when the call returns normally; an exception of any other type propagates and
  // fails the test.
  return "no exception";
}

// Runs `call` and returns "<status>: <description>" of the AlgorithmsException it throws.
std::string algorithmsErrorOf(std::function<void()> const& call) {
  try {
    call();
  } catch (AlgorithmsException const& e) {
    // For example, status 100 with description "ImageWrapper: Image is too small." becomes "100:
    // ImageWrapper: Image is too small.".
    return std::to_string(e.statusCode()) + ": " + e.description();
  }
  return "no exception";
}

TEST(ImageWrapper, ConstructorRefusesEmptyAndUnsupportedImages) {
  struct Case {
    cv::Mat image;
    char const* text;
  };
  // A zero-size Mat and a default Mat both count as empty. The four-channel, 16-bit and
  // two-channel images are refused, so these tests accept only 8-bit images with one or three
  // channels.
  Case const cases[] = {
      {cv::Mat(0, 0, CV_8UC4), "ImageWrapper::ImageWrapper: Input image is empty!"},
      {cv::Mat(), "ImageWrapper::ImageWrapper: Input image is empty!"},
      {cv::Mat(4, 4, CV_8UC4, cv::Scalar::all(0)), "ImageWrapper: Unsupported image type!"},
      {cv::Mat(4, 4, CV_16UC3, cv::Scalar::all(0)), "ImageWrapper: Unsupported image type!"},
      {cv::Mat(4, 4, CV_8UC2, cv::Scalar::all(0)), "ImageWrapper: Unsupported image type!"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(runtimeErrorOf([&] { ImageWrapper wrapper(c.image); }), c.text);
  }
}

TEST(ImageWrapper, SharesTheCallersPixelsAndKnowsItsColourSpace) {
  cv::Mat const gray = noise(40, 30, CV_8UC1);
  ImageWrapper wrapper(gray);
  // With a minimum side of 30, which equals the shorter side, the call passes and returns the
  // caller's buffer. A minimum of 31 throws.
  EXPECT_EQ(wrapper.getOriginal(30).data, gray.data);
  // Gray is the wrapper's own space: no copy is made.
  EXPECT_EQ(wrapper.getOriginal(ColorSpace::GRAY, 0).data, gray.data);
  // Converting gray to BGR must give a new three-channel image of the original size.
  cv::Mat const bgr = wrapper.getOriginal(ColorSpace::BGR, 0);
  EXPECT_EQ(bgr.type(), CV_8UC3);
  EXPECT_EQ(bgr.size(), gray.size());
  EXPECT_EQ(algorithmsErrorOf([&] { (void)wrapper.getOriginal(31); }),
            "100: ImageWrapper: Image is too small.");
  // Regression: a minimum side above INT_MAX was compared as a negative int
  // and let the image through.
  EXPECT_EQ(algorithmsErrorOf([&] { (void)wrapper.getOriginal(3000000000U); }),
            "100: ImageWrapper: Image is too small.");
}

TEST(ImageWrapper, GlobalIndicesStartAt10001) {
  ImageWrapper wrapper(noise(4, 4));
  // Each call advances a counter kept in the wrapper, and the first value handed out is 10001.
  EXPECT_EQ(wrapper.getNextGlobalIndex(), 10001);
  EXPECT_EQ(wrapper.getNextGlobalIndex(), 10002);
  EXPECT_EQ(wrapper.getNextGlobalIndex(), 10003);
}

TEST(ImageWrapper, RegionsAreKeptInOrderAndFoundBySegmenter) {
  using qor::algorithms::segmentation::RectangularImageRegion;
  ImageWrapper wrapper(noise(4, 4));
  // Regions a and c share the name "Grid" and b does not, so a lookup by that name must return a
  // then c, in insertion order.
  auto const a = std::make_shared<RectangularImageRegion>("Grid", 0, 10001,
                                                          std::make_pair(0.f, 0.f), 1.f, 1.f);
  auto const b = std::make_shared<RectangularImageRegion>("Whole", 0, 10002,
                                                          std::make_pair(0.f, 0.f), 1.f, 1.f);
  auto const c = std::make_shared<RectangularImageRegion>("Grid", 1, 10003,
                                                          std::make_pair(0.f, 0.f), 1.f, 1.f);
  wrapper.addImageRegion(a);
  wrapper.addImageRegions({b, c});
  // An empty list is accepted and adds nothing, so the count stays at 3.
  wrapper.addImageRegions({});
  EXPECT_EQ(wrapper.getImageRegions().size(), 3u);
  auto const grid = wrapper.getImageRegions("Grid");
  ASSERT_EQ(grid.size(), 2u);
  EXPECT_EQ(grid[0], a);
  EXPECT_EQ(grid[1], c);
  // Names match case-sensitively, so "grid" finds nothing.
  EXPECT_TRUE(wrapper.getImageRegions("grid").empty());
}

TEST(ImageWrapper, ThumbnailOfA4000x3000PhotoIs150x112) {
  ImageWrapper wrapper(cv::Mat(3000, 4000, CV_8UC3, cv::Scalar(10, 20, 30)));
  // The longer side is scaled to 150: 150/4000 = 0.0375, and 3000 * 0.0375 = 112.5, which
  // truncates to 112.
  cv::Mat const thumbnail = wrapper.getImageByMaxDimension(
      150, method(0), ResizeSource::BEST_STORED_COPY, ColorSpace::NONE, true);
  EXPECT_EQ(thumbnail.size(), cv::Size(150, 112));

  ImageWrapper portrait(cv::Mat(4000, 3000, CV_8UC3, cv::Scalar::all(0)));
  EXPECT_EQ(portrait
                .getImageByMaxDimension(150, method(0), ResizeSource::BEST_STORED_COPY,
                                        ColorSpace::NONE, true)
                .size(),
            cv::Size(112, 150));

  // This 1000 x 3 strip is refused even though upscaling is allowed, and the message gives its
  // size as width x height.
  ImageWrapper strip(cv::Mat(3, 1000, CV_8UC3, cv::Scalar::all(0)));
  EXPECT_EQ(algorithmsErrorOf([&] {
              strip.getImageByMaxDimension(150, method(0), ResizeSource::BEST_STORED_COPY,
                                           ColorSpace::NONE, true);
            }),
            "100: ImageWrapper: Image is too small (1000 x 3).");
}

TEST(ImageWrapper, SidesDerivedFromTheShorterSideAndPanoramaTests) {
  ImageWrapper wrapper(noise(1000, 750));
  // 1000 / (750 / 224) = 298.67, truncated.
  EXPECT_EQ(
      wrapper
          .getImageByMinDimension(224, method(0), ResizeSource::FULL_IMAGE, ColorSpace::BGR, false)
          .size(),
      cv::Size(298, 224));
  // 2500/1000 = 2.5 counts as a panorama and 2499 does not, so a width of at least 2.5 times the
  // height is needed.
  EXPECT_TRUE(ImageWrapper(cv::Mat(1000, 2500, CV_8UC1)).isPanorama());
  EXPECT_FALSE(ImageWrapper(cv::Mat(1000, 2499, CV_8UC1)).isPanorama());
  // A height of 1000 over a width of 400 is a ratio of 2.5, which counts; a width of 401 gives
  // about 2.494, which does not.
  EXPECT_TRUE(ImageWrapper(cv::Mat(1000, 400, CV_8UC1)).isVerticalPanorama());
  EXPECT_FALSE(ImageWrapper(cv::Mat(1000, 401, CV_8UC1)).isVerticalPanorama());
}

TEST(ImageWrapper, ConvertedRequestIsStoredInBothSpacesAndServedAgainFromTheCache) {
  cv::Mat const image = noise(1000, 800);
  ImageWrapper wrapper(image);
  // An RGB request from the full image leaves two stored entries: a BGR copy at index 0, then the
  // RGB copy at index 1. The returned Mat shares the buffer of the RGB copy.
  cv::Mat const first =
      wrapper.getImage(224, 224, method(2), ResizeSource::FULL_IMAGE, ColorSpace::RGB, false);
  auto const& stored = wrapper.getResizedImages();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].colorSpace, ColorSpace::BGR);
  EXPECT_EQ(stored[1].colorSpace, ColorSpace::RGB);
  EXPECT_EQ(stored[1].image.size(), cv::Size(224, 224));
  EXPECT_EQ(first.data, stored[1].image.data);

  // The reference follows the same two steps, a linear resize to the exact size and then BGR to
  // RGB. A NORM_INF of 0 means every byte matches.
  cv::Mat expected;
  cv::resize(image, expected, cv::Size(224, 224), 0, 0, cv::INTER_LINEAR);
  cv::cvtColor(expected, expected, cv::COLOR_BGR2RGB);
  EXPECT_EQ(cv::norm(first, expected, cv::NORM_INF), 0.0);

  cv::Mat const again =
      wrapper.getImage(224, 224, method(2), ResizeSource::FULL_IMAGE, ColorSpace::RGB, false);
  // The same request returns the same buffer and adds no entry.
  EXPECT_EQ(again.data, first.data);
  EXPECT_EQ(wrapper.getResizedImages().size(), 2u);
}

// Regression: the full-image cache compared size and colour space but not the
// method, so a second network asking for the same size and space with another
// method received the first network's pixels.
TEST(ImageWrapper, FullImageCacheDoesNotServeACopyMadeWithAnotherMethod) {
  cv::Mat const image = noise(640, 480);
  ImageWrapper wrapper(image);
  // The first request stores copies made with method 2. The second request uses method 11, and it
  // must not reuse those copies even though the size and colour space are equal.
  cv::Mat const squashed =
      wrapper.getImage(224, 224, method(2), ResizeSource::FULL_IMAGE, ColorSpace::RGB, false);
  cv::Mat const pillow =
      wrapper.getImage(224, 224, method(11), ResizeSource::FULL_IMAGE, ColorSpace::RGB, false);
  EXPECT_NE(pillow.data, squashed.data);

  // Method 11 must match pillowResize with the bicubic filter byte for byte.
  cv::Mat expected = qor::algorithms::ip::pillowResize(image, cv::Size(224, 224),
                                                       qor::algorithms::ip::PillowFilter::BICUBIC);
  cv::cvtColor(expected, expected, cv::COLOR_BGR2RGB);
  EXPECT_EQ(cv::norm(pillow, expected, cv::NORM_INF), 0.0);
  EXPECT_GT(cv::norm(pillow, squashed, cv::NORM_INF), 0.0);

  // The same method again is still answered from the cache.
  std::size_t const count = wrapper.getResizedImages().size();
  EXPECT_EQ(
      wrapper.getImage(224, 224, method(11), ResizeSource::FULL_IMAGE, ColorSpace::RGB, false).data,
      pillow.data);
  EXPECT_EQ(wrapper.getResizedImages().size(), count);
}

TEST(ImageWrapper, SmallerRequestIsMadeFromTheSmallestAdequateStoredCopy) {
  ImageWrapper wrapper(noise(1000, 800));
  // These two calls store 500x400 and then 250x200 BGR copies, both made from the full image.
  wrapper.getImage(500, 400, method(0), ResizeSource::FULL_IMAGE, ColorSpace::BGR, false);
  wrapper.getImage(250, 200, method(0), ResizeSource::FULL_IMAGE, ColorSpace::BGR, false);
  cv::Mat const small =
      wrapper.getImage(100, 80, method(0), ResizeSource::BEST_STORED_COPY, ColorSpace::BGR, false);
  auto const& stored = wrapper.getResizedImages();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[2].sourceKind, ResizeSource::BEST_STORED_COPY);
  cv::Mat expected;
  cv::resize(stored[1].image, expected, cv::Size(100, 80), 0, 0, cv::INTER_LINEAR);
  EXPECT_EQ(cv::norm(small, expected, cv::NORM_INF), 0.0);
  // Asked again, the copy itself is returned.
  EXPECT_EQ(
      wrapper.getImage(100, 80, method(0), ResizeSource::BEST_STORED_COPY, ColorSpace::BGR, false)
          .data,
      small.data);
}

TEST(ImageWrapper, RequestLargerThanThePhotoNeedsUpscalingAllowed) {
  ImageWrapper wrapper(noise(1000, 800));
  // Without upscaling, a 2000x2000 request is larger than the 1000x800 photo, so it throws and
  // stores nothing.
  EXPECT_EQ(algorithmsErrorOf([&] {
              wrapper.getImage(2000, 2000, method(0), ResizeSource::FULL_IMAGE, ColorSpace::BGR,
                               false);
            }),
            "100: ImageWrapper: Image is too small.");
  EXPECT_TRUE(wrapper.getResizedImages().empty());
  cv::Mat const large =
      wrapper.getImage(2000, 2000, method(0), ResizeSource::FULL_IMAGE, ColorSpace::BGR, true);
  EXPECT_EQ(large.size(), cv::Size(2000, 2000));
  ASSERT_EQ(wrapper.getResizedImages().size(), 1u);
  // The stored copy records that it was enlarged.
  EXPECT_TRUE(wrapper.getResizedImages()[0].upscaled);
  // An upscaled copy never serves a request that forbids upscaling.
  cv::Mat const small =
      wrapper.getImage(500, 500, method(0), ResizeSource::BEST_STORED_COPY, ColorSpace::BGR, false);
  EXPECT_EQ(wrapper.getResizedImages().back().sourceKind, ResizeSource::FULL_IMAGE);
  EXPECT_EQ(small.size(), cv::Size(500, 500));
}

TEST(ImageWrapper, ResizeMethodCompatibilityTable) {
  // Row: stored method; the string lists which requested methods 0..11 it serves.
  char const* const table[] = {
      "111111111111",  // 0
      "111111111111",  // 1
      "001001000000",  // 2
      "100100000000",  // 3
      "001011000000",  // 4
      "000000000000",  // 5
      "111111111111",  // 6
      "111111010011",  // 7
      "111111111111",  // 8
      "111111010111",  // 9
      "100000000010",  // 10
      "100000000001",  // 11
  };
  ImageWrapper wrapper(noise(4, 4));
  // The relation is not symmetric: for example, stored 3 serves requested 0 (row "100100000000"),
  // but stored 0 serves every method.
  for (int stored = 0; stored < 12; ++stored) {
    for (int requested = 0; requested < 12; ++requested) {
      EXPECT_EQ(wrapper.isResizeMethodCompatible(method(stored), method(requested)),
                table[stored][requested] == '1')
          << "stored " << stored << ", requested " << requested;
    }
  }
  // Method 12 lies outside the table. It is compatible with itself but not with 11.
  EXPECT_TRUE(wrapper.isResizeMethodCompatible(method(12), method(12)));
  EXPECT_FALSE(wrapper.isResizeMethodCompatible(method(12), method(11)));
}

TEST(ImageWrapper, ColourSpaceConversionsAndTheirErrors) {
  struct Case {
    int from;
    int to;
    char const* text;  // empty: converts
  };
  // The integers are ColorSpace values. The check for equal spaces comes first, and the
  // destination is checked before the source, which is why {0, 0} gives the destination message.
  // Only the ordered pairs of distinct values among 1, 2 and 3 convert.
  Case const cases[] = {
      {3, 3, "ImageWrapper: Color spaces must be different!"},
      {3, 0, "ImageWrapper: Destination color space must be specified!"},
      {0, 0, "ImageWrapper: Destination color space must be specified!"},
      {0, 1, "ImageWrapper: Source color space must be specified!"},
      {4, 1, "ImageWrapper: Unsupported source color space!"},
      {1, 5, "ImageWrapper: Unsupported destination color space!"},
      {3, 5, "ImageWrapper: Unsupported destination color space!"},
      {1, 2, ""},
      {1, 3, ""},
      {2, 1, ""},
      {2, 3, ""},
      {3, 1, ""},
      {3, 2, ""},
  };
  ImageWrapper wrapper(noise(4, 4));
  for (Case const& c : cases) {
    // Space 3 gets a one-channel source and every other space a three-channel one, matching the
    // channel counts checked below.
    cv::Mat const src = noise(6, 5, c.from == 3 ? CV_8UC1 : CV_8UC3);
    cv::Mat dst;
    std::string const text = runtimeErrorOf([&] {
      wrapper.convertColorSpace(src, dst, static_cast<ColorSpace>(c.from),
                                static_cast<ColorSpace>(c.to));
    });
    // An empty expected text marks a pair that must convert without throwing.
    if (*c.text != '\0') {
      EXPECT_EQ(text, c.text) << c.from << " -> " << c.to;
    } else {
      EXPECT_EQ(text, "no exception") << c.from << " -> " << c.to;
      // Converting into space 3 gives one channel, and converting into 1 or 2 gives three.
      EXPECT_EQ(dst.channels(), c.to == 3 ? 1 : 3);
    }
  }
}

TEST(Resize, LetterboxScalesByTheLongerSideAndPadsWithBlack) {
  cv::Mat const white(500, 1000, CV_8UC3, cv::Scalar::all(255));
  cv::Mat out;
  // Method 5 scales 1000x500 by 224/1000 to 224x112, then pads 112 rows, 56 above and 56 below,
  // with zeros.
  qor::algorithms::misc::resize(white, out, cv::Size(224, 224), method(5));
  ASSERT_EQ(out.size(), cv::Size(224, 224));
  EXPECT_EQ(cv::countNonZero(out.rowRange(0, 56).reshape(1)), 0);
  EXPECT_EQ(cv::countNonZero(out.rowRange(168, 224).reshape(1)), 0);
  // The middle band must be non-zero in every channel: 112 rows x 224 columns x 3.
  EXPECT_EQ(cv::countNonZero(out.rowRange(56, 168).reshape(1)), 112 * 224 * 3);

  // Odd padding: the extra row goes to the bottom.
  cv::Mat const tall(1000, 300, CV_8UC1, cv::Scalar::all(255));
  qor::algorithms::misc::resize(tall, out, cv::Size(101, 100), method(5));
  ASSERT_EQ(out.size(), cv::Size(101, 100));  // scaled to 30 x 100, padding 71 = 35 + 36
  EXPECT_EQ(cv::countNonZero(out.colRange(0, 35)), 0);
  EXPECT_EQ(cv::countNonZero(out.colRange(35, 65)), 30 * 100);
  EXPECT_EQ(cv::countNonZero(out.colRange(65, 101)), 0);

  // A target whose shorter side is smaller than the scaled image: no border.
  qor::algorithms::misc::resize(white, out, cv::Size(100, 20), method(5));
  // The scale comes from the longer side, 100/1000 = 0.1, which gives 100x50. The 20-row target is
  // below 50, so nothing is padded or cropped.
  EXPECT_EQ(out.size(), cv::Size(100, 50));
}

TEST(Resize, CoverKeepsTheAspectRatioWithBothSidesAtLeastTheTarget) {
  cv::Mat const image = noise(1000, 500);
  for (int m : {7, 8, 9}) {
    cv::Mat out;
    // Both sides must reach the target. For 224x224 the scale is the larger of 224/1000 and
    // 224/500, so 0.448, which gives 448x224. For 300x100 it is the larger of 0.3 and 0.2, which
    // gives 300x150.
    qor::algorithms::misc::resize(image, out, cv::Size(224, 224), method(m));
    EXPECT_EQ(out.size(), cv::Size(448, 224)) << "method " << m;
    qor::algorithms::misc::resize(image, out, cv::Size(300, 100), method(m));
    EXPECT_EQ(out.size(), cv::Size(300, 150)) << "method " << m;
  }
  cv::Mat out;
  // Method 9 must equal pillowResize with the bicubic filter at the cover size.
  qor::algorithms::misc::resize(image, out, cv::Size(224, 224), method(9));
  cv::Mat const expected = qor::algorithms::ip::pillowResize(
      image, cv::Size(448, 224), qor::algorithms::ip::PillowFilter::BICUBIC);
  EXPECT_EQ(cv::norm(out, expected, cv::NORM_INF), 0.0);
}

TEST(Resize, ExactSizeMethodsAndUnknownMethod) {
  cv::Mat const image = noise(300, 200);
  // These methods return exactly 64x80 even though that changes the 3:2 aspect ratio of the
  // source.
  for (int m : {0, 1, 2, 3, 4, 6, 10, 11}) {
    cv::Mat out;
    qor::algorithms::misc::resize(image, out, cv::Size(64, 80), method(m));
    EXPECT_EQ(out.size(), cv::Size(64, 80)) << "method " << m;
  }
  cv::Mat out;
  // Method 12 has no implementation in resize and throws.
  EXPECT_EQ(runtimeErrorOf(
                [&] { qor::algorithms::misc::resize(image, out, cv::Size(64, 80), method(12)); }),
            "ImageWrapper::resize(): Resize method not implemented!");
}

TEST(ResizeHQ, HalvesDownToTwiceTheTargetThenOneBicubicStep) {
  cv::Mat const image = noise(1600, 1600);
  cv::Mat out;
  // Going from 1600 to 100, the image is halved with INTER_LINEAR while the result stays at least
  // twice the target (800, 400, 200), then a single INTER_CUBIC step gives 100.
  qor::algorithms::misc::resizeHQ(image, out, cv::Size(100, 100), 0, 0);
  cv::Mat expected = image.clone();
  for (int i = 0; i < 3; ++i) {  // 800, 400, 200
    cv::resize(expected, expected, cv::Size(), 0.5, 0.5, cv::INTER_LINEAR);
  }
  cv::resize(expected, expected, cv::Size(100, 100), 0, 0, cv::INTER_CUBIC);
  EXPECT_EQ(cv::norm(out, expected, cv::NORM_INF), 0.0);

  // Scale factors in place of a size; an enlargement is a single step.
  qor::algorithms::misc::resizeHQ(noise(40, 30), out, cv::Size(0, 0), 1.5, 2.0);
  // With a 0x0 size the factors apply to each side: 40 * 1.5 = 60 and 30 * 2.0 = 60.
  EXPECT_EQ(out.size(), cv::Size(60, 60));

  // A size with only one zero side is refused. A zero size with one zero factor is refused as
  // well.
  EXPECT_EQ(
      runtimeErrorOf([&] { qor::algorithms::misc::resizeHQ(image, out, cv::Size(0, 5), 0, 0); }),
      "resizeHQ: Target size must be > 0!");
  EXPECT_EQ(
      runtimeErrorOf([&] { qor::algorithms::misc::resizeHQ(image, out, cv::Size(0, 0), 0.5, 0); }),
      "resizeHQ: Scale factor must be > 0!");
}

}  // namespace
