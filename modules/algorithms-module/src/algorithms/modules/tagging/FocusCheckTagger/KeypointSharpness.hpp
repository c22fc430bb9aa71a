#pragma once

// The keypoint sharpness of large faces: a sharp face has scale-invariant
// keypoints in the finest octaves, a blurred one only in coarser ones. A
// face's sharpness is the mean over the keypoints inside its outline of
// 1 - octave / octaves, each clamped to 0..1. Pure functions.

#include <memory>
#include <utility>
#include <vector>

#include <opencv2/core/types.hpp>
#include <opencv2/features2d.hpp>

#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/utility/AssignTags.hpp"

namespace qor::algorithms::ip {

/// 0 without keypoints, else the mean over the keypoints of 1 - o /
/// `octaves` clamped to 0..1, o the keypoint's octave number: the low byte
/// of KeyPoint::octave read as a signed byte (-1 is the octave of an
/// upsampled input, which counts as finest).
double determineKeypointSharpness(std::vector<cv::KeyPoint> keypoints, int const& octaves);

}  // namespace qor::algorithms::ip

namespace qor::algorithms::tagging {

using FaceRegions = std::vector<std::shared_ptr<segmentation::ImageRegion const>>;

/// determineKeypointSharpness of the keypoints inside `hull` or on its
/// border; 0 for an empty hull.
double determineSharpnessForFaceRegion(std::vector<cv::KeyPoint> const& keypoints,
                                       std::vector<cv::Point> const& hull, int const& octaves);

/// The scale that brings a face cut-out's shorter side to at most 1280.
double keypointCropScale(cv::Size const& crop);

/// The octave count for a scaled cut-out: the integer part of log2 of its
/// shorter side, at least 3, minus 2.
int keypointOctaves(cv::Size const& crop);

/// One score list per face, in face order, of `image` (8-bit grey): (0,
/// keypoint sharpness) for a face whose shorter side is at least 120 pixels,
/// from the keypoints `detector` finds in its cut-out (scaled by
/// keypointCropScale) inside its hull (pixels of `image`); empty for a
/// smaller face. The faces run on min(threadCount, faces) threads of their
/// own (none for no face); a face whose work fails (a region that is no
/// face, a cut-out outside the image, an OpenCV error) gets an empty list
/// and the others their scores. std::invalid_argument "TaggerInFocus:
/// Unexpected number of convex hulls for faces!" when the lists differ in
/// length. `detector` is shared by the threads.
std::vector<utility::ScoreList> siftAnalyzeFaceRegionsWithThreadPool(
    cv::Mat const& image, FaceRegions const& faces, std::vector<std::vector<cv::Point>> hulls,
    unsigned const& threadCount, cv::Ptr<cv::SIFT> const& detector);

}  // namespace qor::algorithms::tagging
