/*
 * Tests the conversions between Core ML platform values and the library's own types. It covers
 * three things: the order given to layer names, the shape built from a Core ML shape plus optional
 * size ranges or enumerated shapes (free dimensions become -1), and the named tensors made from a
 * feature provider's outputs. The helpers arrayValue and provider build multi-array feature values
 * and dictionary providers. The output tests pass these to _convertOutputFeatures with lists of
 * wanted names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "implementation_wrapper/CoreMLConversions.hpp"
#include "qor/neural_net_interface/ImageTensor.hpp"

namespace qor::neural_net_interface::implementation_wrapper {
namespace {

using platform::FeatureValue;
using platform::MultiArray;
using platform::MultiArrayDataType;
using testing::expectThrowWithMessage;

// Names with a leading integer sort by that value ahead of other names, so "3_boxes" < " 7" <
// "12_logits" and "-1" < "+0". Other names compare by bytes, which puts "Logits" before
// "embedding".
TEST(LayerNameOrder, NumbersByValueOtherNamesByBytes) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> sorted;
  };
  const Case cases[] = {
      {{"10", "2", "1"}, {"1", "2", "10"}},
      {{"2", "10", "0", "1"}, {"0", "1", "2", "10"}},
      {{"b", "a", "10", "9"}, {"9", "10", "a", "b"}},
      {{"12_logits", "3_boxes", " 7"}, {"3_boxes", " 7", "12_logits"}},
      {{"-1", "+0", "score"}, {"-1", "+0", "score"}},
      // Beyond the 32-bit range a name is compared byte by byte.
      {{"99999999999", "5"}, {"5", "99999999999"}},
      {{"probs", "embedding", "Logits"}, {"Logits", "embedding", "probs"}},
  };
  for (const auto& c : cases) {
    auto names = c.names;
    _sortLayerNames(names);
    EXPECT_EQ(names, c.sorted);
  }
  // A set on which the comparison is not a strict weak order still sorts
  // without harm.
  std::vector<std::string> odd = {"3", "+5", "+x", "3", "+x", "+5"};
  _sortLayerNames(odd);
  // Only the count is checked: the order is unspecified, but no element may be lost or duplicated.
  EXPECT_EQ(odd.size(), 6u);
}

TEST(CoreMLShapeToShape, FreeRangesAndEnumeratedShapesBecomeDynamic) {
  const std::vector<std::int64_t> shape = {1, 3, 224, 224};
  const auto plain = _coreMLShapeToShape(shape, nullptr, nullptr);
  EXPECT_EQ(static_cast<std::vector<int>&>(*plain), (std::vector<int>{1, 3, 224, 224}));

  // Of these pairs only {1, 1000} frees its dimension to -1; {1, 0}, {3, 1} and {224, 0} keep the
  // shape's sizes.
  const std::vector<platform::SizeRange> ranges = {{1, 0}, {3, 1}, {1, 1000}, {224, 0}};
  const auto ranged = _coreMLShapeToShape(shape, &ranges, nullptr);
  EXPECT_EQ(static_cast<std::vector<int>&>(*ranged), (std::vector<int>{1, 3, -1, 224}));

  // A range list shorter than the shape's rank is ignored, so every dimension stays fixed.
  const std::vector<platform::SizeRange> tooFew = {{1, 1000}};
  EXPECT_EQ(static_cast<std::vector<int>&>(*_coreMLShapeToShape(shape, &tooFew, nullptr)),
            (std::vector<int>{1, 3, 224, 224}));

  // A dimension equal in every enumerated shape keeps its size; the last one differs (224 against
  // 160) and becomes -1.
  const std::vector<std::vector<std::int64_t>> enumerated = {{1, 3, 224, 224}, {1, 3, 224, 160}};
  EXPECT_EQ(static_cast<std::vector<int>&>(*_coreMLShapeToShape(shape, nullptr, &enumerated)),
            (std::vector<int>{1, 3, 224, -1}));
}

// Wraps a new multi-array of the given shape and element type in a feature value; the error
// out-parameter is not read.
std::shared_ptr<FeatureValue> arrayValue(const std::vector<std::int64_t>& shape,
                                         MultiArrayDataType type) {
  std::optional<platform::Error> error;
  auto array = MultiArray::initWithShape(shape, type, error);
  return FeatureValue::featureValueWithMultiArray(array);
}

std::shared_ptr<platform::FeatureProvider> provider(
    std::map<std::string, std::shared_ptr<FeatureValue>> values) {
  std::optional<platform::Error> error;
  return platform::DictionaryFeatureProvider::initWithDictionary(std::move(values), error);
}

TEST(ConvertOutputFeatures, MultiArraysBecomeTensorsOfTheirRank) {
  auto image = arrayValue({1, 2, 2, 3}, MultiArrayDataType::Float32);
  auto* pixels = static_cast<float*>(image->multiArrayValue()->dataPointer());
  // Fills all 1*2*2*3 = 12 floats with their own index, so element 11 is the last.
  for (int i = 0; i < 12; ++i) {
    pixels[i] = static_cast<float>(i);
  }
  auto counts = arrayValue({2, 3}, MultiArrayDataType::Int32);
  // Element 5 is the last of the 2x3 int32 array; at 4 bytes each it starts at byte 20, where it
  // is read back below.
  static_cast<std::int32_t*>(counts->multiArrayValue()->dataPointer())[5] = 42;
  const auto result = provider({{"image", image}, {"counts", counts}});

  // "image" is asked for twice, yet the result holds two entries: a repeated name fills one map
  // key.
  const auto tensors = _convertOutputFeatures(*result, {"image", "counts", "image"});
  ASSERT_EQ(tensors.size(), 2u);
  const auto* imageTensor = dynamic_cast<const ImageTensor*>(tensors.at("image").get());
  ASSERT_NE(imageTensor, nullptr);
  // The rank-4 array comes back as an ImageTensor in NCHW layout; the rank-2 array below stays a
  // plain tensor.
  EXPECT_EQ(imageTensor->shape()->layout(), TensorLayout::NCHW);
  EXPECT_EQ(imageTensor->flattenAsFloat()[11], 11.0f);
  EXPECT_EQ(imageTensor->toCvMat().at(0).size(), 2u);
  const auto& countTensor = *tensors.at("counts");
  EXPECT_EQ(dynamic_cast<const ImageTensor*>(&countTensor), nullptr);
  EXPECT_EQ(countTensor.type(), UnderlyingDataType::INT32);
  std::int32_t last = 0;
  std::memcpy(&last, countTensor.data() + 20, 4);
  EXPECT_EQ(last, 42);
}

TEST(ConvertOutputFeatures, RefusesOrSkipsWhatHasNoTensorForm) {
  const auto result = provider({
      {"text", FeatureValue::featureValueWithString("cat")},
      {"classes", FeatureValue::featureValueWithDictionary({{"cat", 0.9}})},
      {"score", FeatureValue::featureValueWithDouble(0.5)},
      {"half", arrayValue({1, 2}, MultiArrayDataType::Float16)},
      {"plain", arrayValue({1, 2}, MultiArrayDataType::Float32)},
  });
  // The missing name throws even though "plain" comes first and exists.
  expectThrowWithMessage<std::invalid_argument>(
      [&] {
        _convertOutputFeatures(*result, {"plain", "missing"});
      },
      "neural_net_interface: CoreML: forward: output layer not found: missing");
  expectThrowWithMessage<std::runtime_error>(
      [&] { _convertOutputFeatures(*result, {"text"}); },
      "_convertOutputFeatures - MLFeatureType.string not implemented, yet!");
  expectThrowWithMessage<std::runtime_error>(
      [&] { _convertOutputFeatures(*result, {"classes"}); },
      "_convertOutputFeatures - MLFeatureType.dictionary not implemented, yet!");
  // Float16 arrays have no tensor form and are refused.
  expectThrowWithMessage<std::runtime_error>([&] { _convertOutputFeatures(*result, {"half"}); },
                                             "Unsupported data type!");

  ::testing::internal::CaptureStderr();
  // A double value is skipped with a message on stderr rather than thrown, so only "plain" comes
  // back.
  const auto tensors = _convertOutputFeatures(*result, {"score", "plain"});
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(tensors.size(), 1u);
  EXPECT_EQ(tensors.count("plain"), 1u);
  EXPECT_NE(logged.find("feature value type not supported: 2"), std::string::npos) << logged;
}

}  // namespace
}  // namespace qor::neural_net_interface::implementation_wrapper
