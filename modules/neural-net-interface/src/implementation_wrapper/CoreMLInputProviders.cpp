/*
 * Two feature providers that each hand the model a single named input: one wraps a platform
 * multi-array, the other an OpenCV image matrix given as a pixel buffer. Each reports only its own
 * name and builds a fresh feature value on every lookup.
 */
#include "qor/neural_net_interface/implementation_wrapper/CoreMLInputMultiArray.hpp"
#include "qor/neural_net_interface/implementation_wrapper/CoreMLInputPixelBuffer.hpp"

namespace qor::neural_net_interface::implementation_wrapper {

CoreMLInputMultiArray::CoreMLInputMultiArray(std::shared_ptr<platform::MultiArray> inputData,
                                             std::string inputName)
    : inputData_(std::move(inputData)), inputName_(std::move(inputName)) {}

std::set<std::string> CoreMLInputMultiArray::featureNames() const { return {inputName_}; }

std::shared_ptr<platform::FeatureValue> CoreMLInputMultiArray::featureValueForName(
    const std::string& name) const {
  // Names must match exactly. A lookup under any other name gets null, not an exception.
  if (name != inputName_) {
    return nullptr;
  }
  return platform::FeatureValue::featureValueWithMultiArray(inputData_);
}

CoreMLInputPixelBuffer::CoreMLInputPixelBuffer(cv::Mat inputImage, std::string inputName)
    : inputData_(std::move(inputImage)), inputName_(std::move(inputName)) {}

std::set<std::string> CoreMLInputPixelBuffer::featureNames() const { return {inputName_}; }

std::shared_ptr<platform::FeatureValue> CoreMLInputPixelBuffer::featureValueForName(
    const std::string& name) const {
  // As with the multi-array provider, only the one stored name yields a value.
  if (name != inputName_) {
    return nullptr;
  }
  return platform::FeatureValue::featureValueWithPixelBuffer(inputData_);
}

}  // namespace qor::neural_net_interface::implementation_wrapper
