#pragma once

// The principal-component model file: an OpenCV file-storage document (XML,
// YAML or JSON) with the top-level matrices "mean" (1 x D), "eigenvectors"
// (k x D, the type of "mean") and "eigenvalues" (k x 1), 32-bit floats.

#include <opencv2/core.hpp>

namespace qor::algorithms::io {

/// The model in the file at `path`. A file that cannot be opened, or a
/// missing node, leaves the matrices concerned empty for the caller to judge;
/// a document OpenCV cannot parse makes it throw cv::Exception; a matrix with
/// a value that is not a finite number throws std::runtime_error "loadPCA:
/// <path> holds a value that is not a finite number". Safe from any number
/// of threads.
cv::PCA loadPCA(char const* path);

}  // namespace qor::algorithms::io
