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

Face faceOf(segmentation::FaceImageRegion const& region, cv::Mat const& photo) {
  cv::RotatedRect const box(cv::Point2f(region.getCenter().first, region.getCenter().second),
                            cv::Size2f(region.getWidth(), region.getHeight()), region.getAngle());
  return Face(region.getLocalIndex(), box, region.getRoi(photo),
              region.getRegionType() == segmentation::FACE_REGION_0);
}

}  // namespace qor::algorithms::face
