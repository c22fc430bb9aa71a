#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include <opencv2/core/mat.hpp>

#include "qor/neural_net_interface/Export.hpp"
#include "qor/neural_net_interface/platform/MultiArray.hpp"

namespace qor::neural_net_interface::platform {

// The kinds of feature values (numbered as the runtime numbers them).
enum class FeatureType : long {
  Invalid = 0,
  Int64 = 1,
  Double = 2,
  String = 3,
  Image = 4,
  MultiArray = 5,
  Dictionary = 6,
  Sequence = 7,
};

// One named input or output value of a model. Immutable.
class QOR_NEURAL_NET_INTERFACE_API FeatureValue {
 public:
  static std::shared_ptr<FeatureValue> featureValueWithMultiArray(
      std::shared_ptr<MultiArray> value);
  // An image: an 8-bit matrix of 1, 3 or 4 channels, shared (not copied).
  static std::shared_ptr<FeatureValue> featureValueWithPixelBuffer(const cv::Mat& value);
  static std::shared_ptr<FeatureValue> featureValueWithDouble(double value);
  static std::shared_ptr<FeatureValue> featureValueWithInt64(std::int64_t value);
  static std::shared_ptr<FeatureValue> featureValueWithString(const std::string& value);
  static std::shared_ptr<FeatureValue> featureValueWithDictionary(
      const std::map<std::string, double>& value);

  FeatureType type() const;

  // The value of the matching kind; nullptr, an empty matrix, 0 or an empty
  // text or map for a value of another kind.
  std::shared_ptr<MultiArray> multiArrayValue() const;
  cv::Mat imageBufferValue() const;
  double doubleValue() const;
  std::int64_t int64Value() const;
  std::string stringValue() const;
  std::map<std::string, double> dictionaryValue() const;

 private:
  using Value = std::variant<std::shared_ptr<MultiArray>, cv::Mat, double, std::int64_t,
                             std::string, std::map<std::string, double>>;
  explicit FeatureValue(Value value);

  Value value_;
};

}  // namespace qor::neural_net_interface::platform
