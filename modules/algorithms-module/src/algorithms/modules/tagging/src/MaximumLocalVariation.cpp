/*
 * Rates the sharpness of an image region by how much each pixel differs from its neighbours.
 * computeMLVMap gives each pixel the largest absolute difference to its eight neighbours,
 * repeating edge pixels at the border. It reads every row as one byte per pixel, so it expects a
 * single-channel 8-bit image. determineMLVSharpness takes the k largest map values, weights them
 * by rank and returns their root mean square. computeRoiSharpness first shrinks regions whose
 * shorter side is above 1280 pixels, then runs both steps.
 */
#include "qor/algorithms/ip/MaximumLocalVariation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

namespace qor::algorithms::ip {

namespace {

// The largest absolute difference between mid[x] and its eight neighbours in
// the rows above and below and the columns `left` and `right`.
inline std::uint8_t _variation(std::uint8_t const* up, std::uint8_t const* mid,
                               std::uint8_t const* down, int left, int x, int right) {
  int const c = mid[x];
  int largest = 0;
  for (int const n :
       {up[left], up[x], up[right], mid[left], mid[right], down[left], down[x], down[right]}) {
    largest = std::max(largest, std::abs(c - n));
  }
  // The difference of two bytes is at most 255, so this cast loses nothing.
  return static_cast<std::uint8_t>(largest);
}

// One row of the map; neighbours beyond the edge are the edge pixels
// themselves (the mirror border with the edge repeated), so they add nothing.
void _mapRow(std::uint8_t const* up, std::uint8_t const* mid, std::uint8_t const* down, int cols,
             std::uint8_t* out) {
  // A row of no columns writes nothing.
  if (cols <= 0) return;
  // With one column, the left and right neighbours are the pixel itself, so only the rows above
  // and below can differ.
  if (cols == 1) {
    out[0] = _variation(up, mid, down, /*left=*/0, 0, /*right=*/0);
    return;
  }
  out[0] = _variation(up, mid, down, /*left=*/0, 0, 1);
  int x = 1;
#if CV_SIMD
  int const lanes = cv::v_uint8::nlanes;
  // The loads reach up to index x + lanes, so a block runs only while that stays before the last
  // column. For example, with cols 40 and 16 lanes, blocks cover 1..16 and 17..32, the scalar loop
  // covers 33..38 and the last line covers 39.
  for (; x + lanes < cols; x += lanes) {
    cv::v_uint8 const c = cv::vx_load(mid + x);
    // v_absdiff on unsigned bytes gives |a - b| without wrapping, the same value the scalar path
    // computes.
    cv::v_uint8 largest = cv::v_absdiff(c, cv::vx_load(up + x - 1));
    largest = cv::v_max(largest, cv::v_absdiff(c, cv::vx_load(up + x)));
    largest = cv::v_max(largest, cv::v_absdiff(c, cv::vx_load(up + x + 1)));
    largest = cv::v_max(largest, cv::v_absdiff(c, cv::vx_load(mid + x - 1)));
    largest = cv::v_max(largest, cv::v_absdiff(c, cv::vx_load(mid + x + 1)));
    largest = cv::v_max(largest, cv::v_absdiff(c, cv::vx_load(down + x - 1)));
    largest = cv::v_max(largest, cv::v_absdiff(c, cv::vx_load(down + x)));
    largest = cv::v_max(largest, cv::v_absdiff(c, cv::vx_load(down + x + 1)));
    cv::v_store(out + x, largest);
  }
#endif
  // This finishes the block loop's leftover columns, and when CV_SIMD is off it covers every inner
  // column.
  for (; x < cols - 1; ++x) out[x] = _variation(up, mid, down, x - 1, x, x + 1);
  out[cols - 1] = _variation(up, mid, down, cols - 2, cols - 1, cols - 1);
}

}  // namespace

cv::Mat computeMLVMap(cv::Mat const& image) {
  cv::Mat map(image.size(), CV_8UC1);
  for (int y = 0; y < image.rows; ++y) {
    // The first and last rows use themselves as the missing neighbour row, which adds a difference
    // of 0.
    std::uint8_t const* up = image.ptr<std::uint8_t>(std::max(y - 1, 0));
    std::uint8_t const* down = image.ptr<std::uint8_t>(std::min(y + 1, image.rows - 1));
    _mapRow(up, image.ptr<std::uint8_t>(y), down, image.cols, map.ptr<std::uint8_t>(y));
  }
  return map;
}

double determineMLVSharpness(cv::Mat const& map, cv::Mat const& mask, unsigned int const& count,
                             double const& alpha) {
  std::size_t const pixels = map.total();
  std::size_t const k = std::min<std::size_t>(count, pixels);
  // A count of 0 or an empty map gives 0 rather than a division by zero.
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
  // This walks from the highest value down until k values are taken. For example, with alpha 0, k
  // 2 and map values 255 and 128, the sum is 1 + 0.502² ≈ 1.252, and sqrt(1.252 / 2) ≈ 0.791.
  for (int value = 255; value >= 0 && rank < k; --value) {
    double const v = value / 255.0;
    for (std::size_t n = histogram[value]; n > 0 && rank < k; --n, ++rank) {
      // The rank weight exp(alpha·(rank+1)) grows down the ranking for positive alpha and shrinks
      // for negative alpha.
      double const weighted = v * std::exp(alpha * static_cast<double>(rank + 1));
      sum += weighted * weighted;
    }
  }
  return std::sqrt(sum / static_cast<double>(k));
}

}  // namespace qor::algorithms::ip

namespace qor::algorithms::tagging {

namespace {

constexpr double SHORT_SIDE_LIMIT = 1280.0;

}  // namespace

double computeRoiSharpness(cv::Mat const& region, cv::Mat const& mask) {
  if (region.empty()) return 0.0;
  // For example, a 2560×1920 region gives 1280 / 1920 ≈ 0.667, so it becomes 1707×1280. A smaller
  // short side gives a scale of 1.
  double const scale = std::min(1.0, SHORT_SIDE_LIMIT / std::min(region.rows, region.cols));
  cv::Mat scaledRegion;
  cv::Mat scaledMask;
  if (scale < 1.0) {
    cv::resize(region, scaledRegion, cv::Size(), scale, scale, cv::INTER_LINEAR);
    // Nearest-neighbour resizing keeps mask values unmixed, so 0 stays 0. The same factors give
    // the mask the region's new size.
    if (!mask.empty()) cv::resize(mask, scaledMask, cv::Size(), scale, scale, cv::INTER_NEAREST);
  } else {
    // Assigning a cv::Mat shares its data, so an unscaled region is not copied.
    scaledRegion = region;
    scaledMask = mask;
  }
  return ip::determineMLVSharpness(ip::computeMLVMap(scaledRegion), scaledMask, ip::MLV_PIXEL_COUNT,
                                   ip::MLV_ALPHA);
}

}  // namespace qor::algorithms::tagging
