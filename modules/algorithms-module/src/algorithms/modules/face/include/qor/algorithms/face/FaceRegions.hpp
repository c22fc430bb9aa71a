#pragma once

// The face regions a face segmenter added, as the taggers that outline faces
// take them.

#include <memory>
#include <string>

#include "qor/algorithms/segmentation/ImageRegion.hpp"

namespace qor::algorithms::face {

/// `region` as a face region; std::runtime_error "<owner>: Expected face
/// image region from face segmenter!" for an empty pointer or another kind
/// of region.
std::shared_ptr<segmentation::FaceImageRegion const> expectFaceRegion(
    std::shared_ptr<segmentation::ImageRegion const> const& region, std::string const& owner);

}  // namespace qor::algorithms::face
