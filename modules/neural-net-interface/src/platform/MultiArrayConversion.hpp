#pragma once

#include <memory>
#include <string>

#include <opencv2/core/mat.hpp>

#include "qor/neural_net_interface/platform/ModelDescription.hpp"
#include "qor/neural_net_interface/platform/MultiArray.hpp"

// Conversions between the layer's multi-arrays and the float blobs of
// OpenCV's dnn module.
namespace qor::neural_net_interface::platform {

// A dense float blob with the array's dimensions and elements, read through
// the array's strides. Throws std::runtime_error for a dimension beyond the
// range of an OpenCV size.
cv::Mat multiArrayToBlob(const MultiArray& array);

// The same written into `blob`, in one pass over the elements. Its memory is
// kept when it already has the array's dimensions and float elements (every
// header sharing it sees the new values), so a caller converting inputs of
// one shape again and again allocates only once. Throws as above, leaving
// `blob` as it was.
void multiArrayToBlob(const MultiArray& array, cv::Mat& blob);

// Whether `blob` has the rank and the fixed dimensions the input's
// constraint asks for; `problem` says why not. An input without a stated
// shape takes any blob.
bool blobFitsConstraint(const cv::Mat& blob, const FeatureDescription& description,
                        std::string& problem);

// A dense multi-array of the output's element type holding the blob's values
// (integer types rounded). The dimensions are the ones the model declares
// where they fit the blob's element count, with free sizes taken from the
// blob; the blob's own dimensions otherwise.
std::shared_ptr<MultiArray> blobToMultiArray(const cv::Mat& blob,
                                             const FeatureDescription& description);

}  // namespace qor::neural_net_interface::platform
