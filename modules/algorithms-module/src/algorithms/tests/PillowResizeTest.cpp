#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "BuildPaths.hpp"
#include "qor/algorithms/ip/PillowResize.hpp"

namespace {

using qor::algorithms::ip::PillowFilter;
using qor::algorithms::ip::pillowResize;
using qor::algorithms::ip::detail::PillowKernels;

// References written once by tools/make_pillow_fixtures.py with Pillow 9.4
// (Debian 12's python3-pil). Our resampling does Pillow's arithmetic step for
// step (the same double-precision weights rounded to the same fixed point, the
// same integer sums), so every value must be equal.
std::filesystem::path fixtureDir() {
  // Not __FILE__: ccache may compile the file under a path relative to the
  // build folder.
  return QOR_PILLOW_FIXTURES;
}

// Binary PPM (P6) or PGM (P5) with maxval 255, as Pillow writes them. Pixel
// order is kept as in the file (RGB for P6): both sides are compared as is.
cv::Mat readNetpbm(std::string const& name) {
  std::ifstream in(fixtureDir() / name, std::ios::binary);
  if (!in) {
    throw std::runtime_error("missing fixture " + name);
  }
  std::string magic;
  int width = 0;
  int height = 0;
  int maxval = 0;
  in >> magic >> width >> height >> maxval;
  in.get();
  if ((magic != "P5" && magic != "P6") || maxval != 255) {
    throw std::runtime_error("unexpected fixture format " + name);
  }
  cv::Mat image(height, width, magic == "P6" ? CV_8UC3 : CV_8UC1);
  in.read(reinterpret_cast<char*>(image.data),
          static_cast<std::streamsize>(image.total() * image.elemSize()));
  if (!in) {
    throw std::runtime_error("truncated fixture " + name);
  }
  return image;
}

struct FilterCase {
  char const* name;
  PillowFilter filter;
};

constexpr FilterCase kFilters[] = {
    {"box", PillowFilter::BOX},         {"bilinear", PillowFilter::BILINEAR},
    {"hamming", PillowFilter::HAMMING}, {"bicubic", PillowFilter::BICUBIC},
    {"lanczos", PillowFilter::LANCZOS},
};

struct SizeCase {
  char const* name;  // the references are <name>_<filter> with the source's suffix
  char const* source;
};

// Hamming reductions of real photos once differed from Pillow by one level in
// a few values per hundred million: the window used the double constants 0.54
// and 0.46 where Pillow's are single precision. The photo-like source is
// reduced by several factors and its pixels are nudged where the two windows
// round a value apart; the noise sources exercise every kernel lobe and the
// clipping of overshoots.
constexpr SizeCase kSizes[] = {
    {"reduce", "source_rgb.ppm"},      // 24x20 -> 7x9
    {"enlarge", "source_gray.pgm"},    // 40x6 -> 53x8
    {"mixed", "source_gray.pgm"},      // x smaller, y larger
    {"rows", "source_gray.pgm"},       // only x changes
    {"photo_third", "photo_rgb.ppm"},  // 48x36 -> 16x12
    {"photo_mixed", "photo_rgb.ppm"},  // -> 25x29
    {"photo_cols", "photo_rgb.ppm"},   // -> 29x36, only x changes
    {"photo_rows", "photo_rgb.ppm"},   // -> 48x12, only y changes
};

// The vector kernels where the processor has them, and the portable ones.
constexpr PillowKernels kKernels[] = {PillowKernels::FASTEST, PillowKernels::PORTABLE};

TEST(PillowResize, MatchesPillowReferencesForEveryFilterAndDirection) {
  for (PillowKernels const kernels : kKernels) {
    for (SizeCase const& size : kSizes) {
      cv::Mat const source = readNetpbm(size.source);
      std::string const suffix = std::filesystem::path(size.source).extension().string();
      for (FilterCase const& filter : kFilters) {
        std::string const name = std::string(size.name) + "_" + filter.name + suffix;
        SCOPED_TRACE(name + (kernels == PillowKernels::PORTABLE ? " portable" : " fastest"));
        cv::Mat const expected = readNetpbm(name);
        cv::Mat const actual = qor::algorithms::ip::detail::pillowResize(source, expected.size(),
                                                                         filter.filter, kernels);
        ASSERT_EQ(actual.size(), expected.size());
        ASSERT_EQ(actual.type(), expected.type());
        EXPECT_EQ(cv::norm(actual, expected, cv::NORM_INF), 0.0);
      }
    }
  }
}

TEST(PillowResize, VectorAndPortableKernelsAgreeOnLargerImages) {
  // Large enough for whole transposition tiles, several threads and every
  // remainder path of both passes; the portable kernels meet the references.
  cv::Mat colour(333, 517, CV_8UC3);
  cv::RNG(3).fill(colour, cv::RNG::UNIFORM, 0, 256);
  cv::Mat planes[3];
  cv::split(colour, planes);
  cv::Mat pair;
  cv::merge(std::vector<cv::Mat>{planes[0], planes[1]}, pair);
  cv::Mat quad;
  cv::merge(std::vector<cv::Mat>{planes[0], planes[1], planes[2], planes[0]}, quad);
  cv::Size const targets[] = {{224, 224}, {601, 97}, {517, 40}, {31, 333}, {1, 1}};
  for (cv::Mat const& source : {planes[0], pair, colour, quad}) {
    for (FilterCase const& filter : kFilters) {
      for (cv::Size const& target : targets) {
        SCOPED_TRACE(std::string(filter.name) + " " + std::to_string(source.channels()) + " to " +
                     std::to_string(target.width) + "x" + std::to_string(target.height));
        cv::Mat const fastest = qor::algorithms::ip::detail::pillowResize(
            source, target, filter.filter, PillowKernels::FASTEST);
        cv::Mat const portable = qor::algorithms::ip::detail::pillowResize(
            source, target, filter.filter, PillowKernels::PORTABLE);
        EXPECT_EQ(cv::norm(fastest, portable, cv::NORM_INF), 0.0);
      }
    }
  }
}

TEST(PillowResize, SameSizeIsAnIndependentCopy) {
  cv::Mat const source = readNetpbm("source_gray.pgm");
  cv::Mat const copy = pillowResize(source, source.size(), PillowFilter::LANCZOS);
  EXPECT_EQ(cv::norm(copy, source, cv::NORM_INF), 0.0);
  EXPECT_NE(copy.data, source.data);
}

TEST(PillowResize, ChannelsAreResampledIndependently) {
  // A 4-channel image equals its channels resampled one by one.
  cv::Mat const rgb = readNetpbm("source_rgb.ppm");
  cv::Mat planes[3];
  cv::split(rgb, planes);
  cv::Mat rgba;
  cv::merge(std::vector<cv::Mat>{planes[0], planes[1], planes[2], planes[0]}, rgba);
  cv::Mat const out = pillowResize(rgba, cv::Size(9, 31), PillowFilter::BICUBIC);
  std::vector<cv::Mat> outPlanes;
  cv::split(out, outPlanes);
  for (int ch = 0; ch < 4; ++ch) {
    cv::Mat const single = pillowResize(planes[ch % 3], cv::Size(9, 31), PillowFilter::BICUBIC);
    EXPECT_EQ(cv::norm(outPlanes[ch], single, cv::NORM_INF), 0.0) << "channel " << ch;
  }
}

TEST(PillowResize, RefusesWhatItCannotResample) {
  cv::Mat const gray(10, 10, CV_8UC1, cv::Scalar(7));
  EXPECT_THROW(pillowResize(cv::Mat(), cv::Size(5, 5), PillowFilter::BOX), std::invalid_argument);
  EXPECT_THROW(pillowResize(cv::Mat(10, 10, CV_32FC1), cv::Size(5, 5), PillowFilter::BOX),
               std::invalid_argument);
  EXPECT_THROW(pillowResize(gray, cv::Size(0, 5), PillowFilter::BOX), std::invalid_argument);
  EXPECT_THROW(pillowResize(gray, cv::Size(5, 5), static_cast<PillowFilter>(0)),
               std::invalid_argument);
}

}  // namespace
