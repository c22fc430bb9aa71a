#pragma once

// The face regions a face segmenter added, as the taggers that outline faces
// take them.

#include <memory>
#include <string>

#include <opencv2/core/mat.hpp>

#include "qor/algorithms/face/Face.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"

namespace qor::algorithms::misc {
class ImagePreprocessor;
}

namespace qor::algorithms::face {

/// `region` as a face region; std::runtime_error "<owner>: Expected face
/// image region from face segmenter!" for an empty pointer or another kind
/// of region.
std::shared_ptr<segmentation::FaceImageRegion const> expectFaceRegion(
    std::shared_ptr<segmentation::ImageRegion const> const& region, std::string const& owner);

/// `box` (pixels of `photo`) cut out upright, black outside the photo, for a
/// network whose preprocessor `input` takes it next. Where `input` is a
/// letterbox (FILL) that shrinks the cut-out, it is cut straight at the size
/// that letterbox brings it to, reading only the pixels under the box: a
/// face of a large photo costs no full-resolution cut-out. Otherwise the
/// full-resolution cut-out of ip::regionOfInterest with expansion 1.
cv::Mat cutOut(cv::Mat const& photo, cv::RotatedRect const& box,
               misc::ImagePreprocessor const* input = nullptr);

/// The face record of a face region the segmenter stored, on `photo` (the
/// photo it was segmented on): the region's local index, its box as stored
/// (centre, width, height, angle), its cut-out of `photo` and frontal when
/// its type is FACE_REGION_0. The cut-out is the region's getRoi (its
/// errors pass), or, where `input` shrinks it, as cutOut makes it from the
/// region's pixel rectangle.
Face faceOf(segmentation::FaceImageRegion const& region, cv::Mat const& photo,
            misc::ImagePreprocessor const* input = nullptr);

}  // namespace qor::algorithms::face
