#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "TestSupport.hpp"
#include "platform/OnnxGraphReader.hpp"
#include "qor/neural_net_interface/implementation_wrapper/CoreMLInputMultiArray.hpp"
#include "qor/neural_net_interface/implementation_wrapper/CoreMLInputPixelBuffer.hpp"
#include "qor/neural_net_interface/platform/Model.hpp"

namespace qor::neural_net_interface::platform {
namespace {

using implementation_wrapper::CoreMLInputMultiArray;
using implementation_wrapper::CoreMLInputPixelBuffer;
using testing::modelPath;

std::string readBytes(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::shared_ptr<Model> loadModel(const std::string& name) {
  std::optional<Error> error;
  auto model = Model::modelWithContentsOfURL(modelPath(name), ModelConfiguration{}, error);
  EXPECT_TRUE(model) << (error ? error->localizedDescription : "");
  return model;
}

TEST(OnnxGraphReaderTest, DescribesInputsAndOutputsOfTheGraph) {
  const auto tokens = describeOnnxGraph(readOnnxGraph(readBytes(modelPath("tokens"))));
  ASSERT_EQ(tokens.inputDescriptionsByName.size(), 2u);
  const auto& ids = tokens.inputDescriptionsByName.at("input_ids");
  EXPECT_EQ(ids.type, FeatureType::MultiArray);
  ASSERT_TRUE(ids.multiArrayConstraint);
  EXPECT_EQ(ids.multiArrayConstraint->dataType, MultiArrayDataType::Int32)
      << "64-bit integers are offered as Int32";
  EXPECT_EQ(ids.multiArrayConstraint->shape, (std::vector<std::int64_t>{1, 1}));
  const auto& ranges = ids.multiArrayConstraint->shapeConstraint->sizeRangeForDimension;
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].length, 0);
  EXPECT_GT(ranges[1].length, 1) << "the free sequence length";

  const auto heads = describeOnnxGraph(readOnnxGraph(readBytes(modelPath("heads"))));
  EXPECT_EQ(heads.outputDescriptionsByName.size(), 5u);
  EXPECT_EQ(heads.outputDescriptionsByName.at("count").multiArrayConstraint->dataType,
            MultiArrayDataType::Int32);
  EXPECT_EQ(heads.outputDescriptionsByName.at("map").multiArrayConstraint->shape,
            (std::vector<std::int64_t>{1, 2, 1, 3}));

  const auto scalar = describeOnnxGraph(readOnnxGraph(readBytes(modelPath("scalar"))));
  EXPECT_TRUE(scalar.inputDescriptionsByName.at("value").multiArrayConstraint->shape.empty());

  // Weights that an older exporter listed among the inputs are no inputs.
  const auto legacy = readOnnxGraph(readBytes(modelPath("legacy")));
  ASSERT_EQ(legacy.inputs.size(), 1u);
  EXPECT_EQ(legacy.inputs[0].name, "values");
}

TEST(OnnxGraphReaderTest, RefusesMalformedBytes) {
  const std::string model = readBytes(modelPath("heads"));
  const std::string cases[] = {
      "",                                                                   // no graph
      "this is text, not a model",                                          // bad wire types
      model.substr(0, model.size() / 2),                                    // truncated
      std::string("\x3a\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 12),  // overlong length
  };
  for (const auto& bytes : cases) {
    EXPECT_THROW(readOnnxGraph(bytes), std::runtime_error) << bytes.size();
  }
}

TEST(PlatformModelTest, PixelBufferAndStridedMultiArrayInputs) {
  // An image goes in as a (1, channels, rows, cols) float array; the model
  // sums its channels per pixel.
  cv::Mat image(4, 6, CV_8UC3);
  cv::randu(image, 0, 256);
  const auto conv = loadModel("conv_nchw");
  ASSERT_TRUE(conv);
  std::optional<Error> error;
  const auto summed = conv->predictionFromFeatures(CoreMLInputPixelBuffer(image, "image"),
                                                   PredictionOptions{}, error);
  ASSERT_TRUE(summed) << error->localizedDescription;
  const auto sum = summed->featureValueForName("sum")->multiArrayValue();
  EXPECT_EQ(sum->shape(), (std::vector<std::int64_t>{1, 1, 4, 6}));
  const auto* sums = static_cast<const float*>(sum->dataPointer());
  const auto pixel = image.at<cv::Vec3b>(2, 5);
  EXPECT_EQ(sums[2 * 6 + 5], pixel[0] + pixel[1] + pixel[2]);

  // A multi-array over foreign memory is read through its strides: this
  // one walks a 3 x 2 buffer column by column.
  float buffer[6] = {0, 1, 2, 3, 4, 5};
  const auto array = MultiArray::initWithDataPointer(buffer, {1, 2, 3}, MultiArrayDataType::Float32,
                                                     {6, 1, 2}, error);
  ASSERT_TRUE(array);
  const auto identity = loadModel("identity");
  const auto same = identity->predictionFromFeatures(CoreMLInputMultiArray(array, "input"),
                                                     PredictionOptions{}, error);
  ASSERT_TRUE(same);
  const auto* values = static_cast<const float*>(
      same->featureValueForName("output")->multiArrayValue()->dataPointer());
  EXPECT_EQ(std::vector<float>(values, values + 6), (std::vector<float>{0, 2, 4, 1, 3, 5}));
  EXPECT_EQ(buffer[1], 1.0f) << "the caller's buffer is left as it was";
}

TEST(PlatformModelTest, RefusesMissingAndUnfittingInputs) {
  const auto identity = loadModel("identity");
  std::optional<Error> error;
  EXPECT_FALSE(identity->predictionFromFeatures(
      CoreMLInputPixelBuffer(cv::Mat(2, 3, CV_8UC1), "other"), PredictionOptions{}, error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->localizedDescription, "the feature input is required but not specified");

  error.reset();
  EXPECT_FALSE(identity->predictionFromFeatures(
      CoreMLInputPixelBuffer(cv::Mat(2, 3, CV_8UC1), "input"), PredictionOptions{}, error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->localizedDescription,
            "the input input has the shape (1, 1, 2, 3) but the model takes (1, 2, 3)");

  error.reset();
  EXPECT_FALSE(
      MultiArray::initWithDataPointer(nullptr, {1}, MultiArrayDataType::Float32, {1}, error));
  EXPECT_TRUE(error);
  error.reset();
  float value = 0;
  EXPECT_FALSE(
      MultiArray::initWithDataPointer(&value, {1, 1}, MultiArrayDataType::Float32, {1}, error));
  EXPECT_TRUE(error);
}

TEST(PlatformModelTest, LoadingReportsWhatIsWrong) {
  testing::TempFolder temp;
  std::optional<Error> error;
  EXPECT_FALSE(Model::modelWithContentsOfURL((temp.path() / "missing.onnx").string(),
                                             ModelConfiguration{}, error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->localizedDescription.rfind("cannot open the model file ", 0), 0u);

  // An empty bundle folder holds no model.
  error.reset();
  EXPECT_FALSE(Model::modelWithContentsOfURL(temp.path().string(), ModelConfiguration{}, error));
  EXPECT_TRUE(error);
}

}  // namespace
}  // namespace qor::neural_net_interface::platform
