#include "qor/algorithms/ip/MaximumLocalVariation.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace qor::algorithms::ip {

cv::Mat computeMLVMap(cv::Mat const& image) {
  cv::Mat padded;
  cv::copyMakeBorder(image, padded, 1, 1, 1, 1, cv::BORDER_REFLECT);
  cv::Mat map = cv::Mat::zeros(image.size(), CV_8UC1);
  cv::Mat difference;
  // The window of the padded image at (dx, dy) is the neighbour at (dx - 1, dy - 1).
  constexpr std::array<std::array<int, 2>, 8> OFFSETS{
      {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}};
  for (auto const& [dx, dy] : OFFSETS) {
    cv::absdiff(image, padded(cv::Rect(dx, dy, image.cols, image.rows)), difference);
    cv::max(map, difference, map);
  }
  return map;
}

double determineMLVSharpness(cv::Mat const& map, cv::Mat const& mask, unsigned int const& count,
                             double const& alpha) {
  std::size_t const pixels = map.total();
  std::size_t const k = std::min<std::size_t>(count, pixels);
  if (k == 0) return 0.0;
  // The values are bytes: counting them sorts them. Masked pixels count as 0.
  std::array<std::size_t, 256> histogram{};
  for (int y = 0; y < map.rows; ++y) {
    std::uint8_t const* values = map.ptr<std::uint8_t>(y);
    std::uint8_t const* kept = mask.empty() ? nullptr : mask.ptr<std::uint8_t>(y);
    for (int x = 0; x < map.cols; ++x) {
      ++histogram[kept != nullptr && kept[x] == 0 ? 0 : values[x]];
    }
  }
  double sum = 0.0;
  std::size_t rank = 0;
  for (int value = 255; value >= 0 && rank < k; --value) {
    double const v = value / 255.0;
    for (std::size_t n = histogram[value]; n > 0 && rank < k; --n, ++rank) {
      double const weighted = v * std::exp(alpha * static_cast<double>(rank + 1));
      sum += weighted * weighted;
    }
  }
  return std::sqrt(sum / static_cast<double>(k));
}

}  // namespace qor::algorithms::ip

namespace qor::algorithms::tagging {

namespace {

constexpr unsigned int MAXIMUM_NUMBER_OF_PIXELS = 1000;
constexpr double ALPHA = -0.01;
constexpr double SHORT_SIDE_LIMIT = 1280.0;

}  // namespace

double computeRoiSharpness(cv::Mat const& region, cv::Mat const& mask) {
  if (region.empty()) return 0.0;
  double const scale = std::min(1.0, SHORT_SIDE_LIMIT / std::min(region.rows, region.cols));
  if (scale >= 1.0) {
    return ip::determineMLVSharpness(ip::computeMLVMap(region), mask, MAXIMUM_NUMBER_OF_PIXELS,
                                     ALPHA);
  }
  cv::Mat scaledRegion;
  cv::Mat scaledMask;
  cv::resize(region, scaledRegion, cv::Size(), scale, scale, cv::INTER_LINEAR);
  if (!mask.empty()) cv::resize(mask, scaledMask, cv::Size(), scale, scale, cv::INTER_NEAREST);
  return ip::determineMLVSharpness(ip::computeMLVMap(scaledRegion), scaledMask,
                                   MAXIMUM_NUMBER_OF_PIXELS, ALPHA);
}

}  // namespace qor::algorithms::tagging
