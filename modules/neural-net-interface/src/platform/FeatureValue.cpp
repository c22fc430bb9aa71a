/*
 * Wraps one value held in a variant and built through one factory per kind: multi-array pointer,
 * image, double, 64-bit integer, string or string-to-double map. `type` reports which kind it
 * holds. Each typed getter returns the value only when the kind matches, and otherwise an empty or
 * zero default instead of converting or throwing.
 */
#include "qor/neural_net_interface/platform/FeatureValue.hpp"

namespace qor::neural_net_interface::platform {

FeatureValue::FeatureValue(Value value) : value_(std::move(value)) {}

std::shared_ptr<FeatureValue> FeatureValue::featureValueWithMultiArray(
    std::shared_ptr<MultiArray> value) {
  return std::shared_ptr<FeatureValue>(new FeatureValue(std::move(value)));
}

std::shared_ptr<FeatureValue> FeatureValue::featureValueWithPixelBuffer(const cv::Mat& value) {
  return std::shared_ptr<FeatureValue>(new FeatureValue(value));
}

std::shared_ptr<FeatureValue> FeatureValue::featureValueWithDouble(double value) {
  return std::shared_ptr<FeatureValue>(new FeatureValue(value));
}

std::shared_ptr<FeatureValue> FeatureValue::featureValueWithInt64(std::int64_t value) {
  return std::shared_ptr<FeatureValue>(new FeatureValue(value));
}

std::shared_ptr<FeatureValue> FeatureValue::featureValueWithString(const std::string& value) {
  return std::shared_ptr<FeatureValue>(new FeatureValue(value));
}

std::shared_ptr<FeatureValue> FeatureValue::featureValueWithDictionary(
    const std::map<std::string, double>& value) {
  return std::shared_ptr<FeatureValue>(new FeatureValue(value));
}

FeatureType FeatureValue::type() const {
  // The case numbers are the positions of the alternatives in `Value`, so reordering that variant
  // silently changes which type is reported.
  switch (value_.index()) {
    case 0:
      // A value made from a null multi-array pointer still sits in that alternative but reports
      // Invalid.
      return std::get<0>(value_) ? FeatureType::MultiArray : FeatureType::Invalid;
    case 1:
      return FeatureType::Image;
    case 2:
      return FeatureType::Double;
    case 3:
      return FeatureType::Int64;
    case 4:
      return FeatureType::String;
    case 5:
      return FeatureType::Dictionary;
  }
  // Reached only when `index()` is none of the six cases, as with a variant left valueless by an
  // exception.
  return FeatureType::Invalid;
}

std::shared_ptr<MultiArray> FeatureValue::multiArrayValue() const {
  const auto* value = std::get_if<std::shared_ptr<MultiArray>>(&value_);
  // A kind mismatch gives the default, with no conversion: `int64Value()` of a double value is 0,
  // not the truncated number.
  return value == nullptr ? nullptr : *value;
}

cv::Mat FeatureValue::imageBufferValue() const {
  const auto* value = std::get_if<cv::Mat>(&value_);
  // Copying a `cv::Mat` copies its header and shares the pixel data, so writes through the result
  // reach the stored image.
  return value == nullptr ? cv::Mat() : *value;
}

double FeatureValue::doubleValue() const {
  const auto* value = std::get_if<double>(&value_);
  return value == nullptr ? 0.0 : *value;
}

std::int64_t FeatureValue::int64Value() const {
  const auto* value = std::get_if<std::int64_t>(&value_);
  return value == nullptr ? 0 : *value;
}

std::string FeatureValue::stringValue() const {
  const auto* value = std::get_if<std::string>(&value_);
  return value == nullptr ? std::string() : *value;
}

std::map<std::string, double> FeatureValue::dictionaryValue() const {
  const auto* value = std::get_if<std::map<std::string, double>>(&value_);
  return value == nullptr ? std::map<std::string, double>() : *value;
}

}  // namespace qor::neural_net_interface::platform
