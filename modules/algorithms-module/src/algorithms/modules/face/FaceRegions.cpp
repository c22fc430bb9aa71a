#include "qor/algorithms/face/FaceRegions.hpp"

#include <stdexcept>

namespace qor::algorithms::face {

std::shared_ptr<segmentation::FaceImageRegion const> expectFaceRegion(
    std::shared_ptr<segmentation::ImageRegion const> const& region, std::string const& owner) {
  auto face = std::dynamic_pointer_cast<segmentation::FaceImageRegion const>(region);
  if (!face) {
    throw std::runtime_error(owner + ": Expected face image region from face segmenter!");
  }
  return face;
}

}  // namespace qor::algorithms::face
