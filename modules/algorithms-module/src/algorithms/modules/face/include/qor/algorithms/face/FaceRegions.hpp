#pragma once

// The face regions a face segmenter added, as the taggers that outline faces
// take them.

#include <memory>
#include <string>

#include <opencv2/core/mat.hpp>

#include "qor/algorithms/face/Face.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"

namespace qor::algorithms::face {

/// `region` as a face region; std::runtime_error "<owner>: Expected face
/// image region from face segmenter!" for an empty pointer or another kind
/// of region.
std::shared_ptr<segmentation::FaceImageRegion const> expectFaceRegion(
    std::shared_ptr<segmentation::ImageRegion const> const& region, std::string const& owner);

/// The face record of a face region the segmenter stored, on `photo` (the
/// photo it was segmented on): the region's local index, its box as stored
/// (centre, width, height, angle), its cut-out of `photo` (getRoi's errors)
/// and frontal when its type is FACE_REGION_0.
Face faceOf(segmentation::FaceImageRegion const& region, cv::Mat const& photo);

}  // namespace qor::algorithms::face
