#pragma once

// Descriptor lists as OpenCV matrices and back: one row per descriptor, one
// column per value, 32-bit floats, one channel. Pure functions, safe from
// any number of threads.

#include <vector>

#include <opencv2/core/mat.hpp>

#include "qor/algorithms/fe/Descriptor.hpp"

namespace qor::algorithms::fe {

/// Replaces `out` by a new CV_32F matrix of one row per descriptor, as wide
/// as the first descriptor; an empty list gives an empty matrix. A
/// descriptor of another length than the first makes OpenCV's row copy
/// throw cv::Exception; `out` then holds the rows copied so far.
void descriptorsToMat(std::vector<Descriptor<float>> const& descriptors, cv::Mat& out);

/// Resizes `out` to the matrix's row count and gives descriptor i the values
/// of row i (its other member reset to 0). A matrix of more than one channel,
/// then one whose depth is not CV_32F, fails OpenCV's assertion
/// (cv::Exception -215) and leaves `out` unchanged.
void matToDescriptors(cv::Mat const& mat, std::vector<Descriptor<float>>& out);

}  // namespace qor::algorithms::fe
