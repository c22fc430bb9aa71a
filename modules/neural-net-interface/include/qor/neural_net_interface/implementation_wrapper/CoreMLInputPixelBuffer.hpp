#pragma once

#include <memory>
#include <set>
#include <string>

#include <opencv2/core/mat.hpp>

#include "qor/neural_net_interface/Export.hpp"
#include "qor/neural_net_interface/platform/FeatureProvider.hpp"

namespace qor::neural_net_interface::implementation_wrapper {

// A feature provider of one image under one name. The provider shares the
// caller's pixel buffer (an 8-bit matrix of 1, 3 or 4 channels) and releases
// its reference when destroyed. Immutable; safe to read from several threads.
class QOR_NEURAL_NET_INTERFACE_API CoreMLInputPixelBuffer : public platform::FeatureProvider {
 public:
  CoreMLInputPixelBuffer(cv::Mat inputImage, std::string inputName);

  const cv::Mat& inputData() const { return inputData_; }
  const std::string& inputName() const { return inputName_; }

  // {inputName}.
  std::set<std::string> featureNames() const override;
  // The image for inputName, nullptr for any other name.
  std::shared_ptr<platform::FeatureValue> featureValueForName(
      const std::string& name) const override;

 private:
  cv::Mat inputData_;
  std::string inputName_;
};

}  // namespace qor::neural_net_interface::implementation_wrapper
