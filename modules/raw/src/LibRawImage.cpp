#include "LibRawImage.hpp"

#include <cstdint>

#include <opencv2/imgproc.hpp>

#include "DeclaredSize.hpp"

namespace qor::raw::detail {

void requireWithinPixelLimit(const LibRaw& processor, const std::string& prefix) {
  const libraw_image_sizes_t& sizes = processor.imgdata.sizes;
  requireWithinPixelLimit(ImageSize{sizes.raw_width, sizes.raw_height}, prefix);
  requireWithinPixelLimit(ImageSize{sizes.width, sizes.height}, prefix);
}

cv::Mat copyDeveloped(const libraw_processed_image_t& image, const cv::Rect& area) {
  // Only read: the copy below is what leaves.
  const cv::Mat wrapped(image.height, image.width, image.colors == 3 ? CV_8UC3 : CV_8UC1,
                        const_cast<unsigned char*>(image.data));
  // In 64 bits: a crop from a damaged file may lie near the end of int's range,
  // where x + width would wrap and seem to fit.
  const bool areaFits = area.x >= 0 && area.y >= 0 && area.width > 0 && area.height > 0 &&
                        std::int64_t{area.x} + area.width <= wrapped.cols &&
                        std::int64_t{area.y} + area.height <= wrapped.rows;
  const cv::Mat source = areaFits ? wrapped(area) : wrapped;
  cv::Mat result;
  if (image.colors == 3) {
    cv::cvtColor(source, result, cv::COLOR_RGB2BGR);
  } else {
    result = source.clone();
  }
  return result;
}

}  // namespace qor::raw::detail
