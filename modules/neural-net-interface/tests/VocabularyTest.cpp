/*
 * Tests check the shared vocabulary of the interface: the engine, device, data type and layout
 * names, the mapping to and from OpenCV types, and Shape and ImageShape arithmetic. Each table
 * test walks pairs of raw enum values and expected results, including values cast into the enum
 * from outside its range. Some converters fall back to an unknown text while others throw, and the
 * tests fix which does which.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include <opencv2/core.hpp>

#include "TestSupport.hpp"
#include "qor/neural_net_interface/Device.hpp"
#include "qor/neural_net_interface/ImageShape.hpp"
#include "qor/neural_net_interface/InferenceEngine.hpp"
#include "qor/neural_net_interface/Shape.hpp"
#include "qor/neural_net_interface/TensorLayout.hpp"
#include "qor/neural_net_interface/UnderlyingDataType.hpp"

namespace qor::neural_net_interface {
namespace {

using testing::expectThrowWithMessage;

TEST(InferenceEngineNames, RoundTripAndRefusals) {
  // Every entry of inferenceEngineValues must round-trip through both conversions.
  for (const auto& [engine, name] : inferenceEngineValues) {
    EXPECT_EQ(inferenceEngineToString(engine), name);
    EXPECT_EQ(inferenceEngineFromString(name), engine);
  }
  // Parsing is exact: other casings, an underscore, a trailing space, empty text and other engine
  // names are refused, with the text appended to the message.
  EXPECT_EQ(inferenceEngineFromString("core-ml"), InferenceEngine::CORE_ML);
  for (const std::string text : {"Core-ML", "core_ml", "core-ml ", "", "onnx"}) {
    expectThrowWithMessage<std::invalid_argument>(
        [&] { inferenceEngineFromString(text); },
        "neural net interface: unknown inference engine: " + text);
  }
  // Raw values 0, 4 and -1 have no name, and their message carries no value.
  for (const int value : {0, 4, -1}) {
    expectThrowWithMessage<std::invalid_argument>(
        [&] { inferenceEngineToString(static_cast<InferenceEngine>(value)); },
        "neural net interface: unknown inference engine");
  }
}

TEST(VocabularyTexts, MatchTheirTables) {
  // Values 8 and -1 lie outside the named devices and print as UNKNOWN_DEVICE instead of throwing.
  const std::pair<int, const char*> devices[] = {{0, "DEFAULT"},
                                                 {1, "OPENVINO_CPU"},
                                                 {2, "OPENVINO_GPU"},
                                                 {3, "OPENVINO_HETERO"},
                                                 {4, "OPENVINO_VPU_MYRIAD"},
                                                 {5, "COREML_ALL"},
                                                 {6, "COREML_CPU_AND_GPU"},
                                                 {7, "COREML_CPU_ONLY"},
                                                 {8, "UNKNOWN_DEVICE"},
                                                 {-1, "UNKNOWN_DEVICE"}};
  for (const auto& [value, text] : devices) {
    EXPECT_EQ(to_string(static_cast<Device>(value)), text) << value;
  }
  // The data type and layout tables likewise print unknown for values outside the enum; 0 is the
  // named undefined type.
  const std::pair<int, const char*> types[] = {
      {0, "undefined"}, {1, "float32"}, {2, "float64"}, {3, "uint8"},   {4, "int32"},
      {5, "uint32"},    {6, "int64"},   {7, "uint64"},  {8, "unknown"}, {-1, "unknown"}};
  for (const auto& [value, text] : types) {
    EXPECT_EQ(underlyingDataTypeToString(static_cast<UnderlyingDataType>(value)), text) << value;
  }
  const std::pair<int, const char*> layouts[] = {
      {0, "NonAnImage"}, {1, "NCHW"}, {2, "NHWC"}, {3, "unknown"}};
  for (const auto& [value, text] : layouts) {
    EXPECT_EQ(tensorLayoutToString(static_cast<TensorLayout>(value)), text) << value;
  }
}

TEST(OpenCvTypes, ConvertByDepthAndRefuseTheRest) {
  // Only the depth decides the type, whatever the channel count; 16-bit, signed 8-bit and
  // half-float depths are refused with the numeric type in the message.
  EXPECT_EQ(cvTypeToUnderlyingDataType(CV_8UC3), UnderlyingDataType::UINT8);
  EXPECT_EQ(cvTypeToUnderlyingDataType(CV_32SC1), UnderlyingDataType::INT32);
  EXPECT_EQ(cvTypeToUnderlyingDataType(CV_32FC4), UnderlyingDataType::FLOAT32);
  EXPECT_EQ(cvTypeToUnderlyingDataType(CV_64FC2), UnderlyingDataType::FLOAT64);
  for (const int type : {CV_16UC1, CV_8SC1, CV_16SC3, CV_16FC1}) {
    expectThrowWithMessage<std::runtime_error>([&] { cvTypeToUnderlyingDataType(type); },
                                               "Unsupported OpenCV type: " + std::to_string(type));
  }
  // The reverse direction takes the channel count separately; UINT32, INT64, UNDEFINED and
  // out-of-range 9 have no OpenCV depth, and both functions refuse them with one message.
  EXPECT_EQ(underlyingDataTypeToCvTypeWithChannels(UnderlyingDataType::UINT8, 3), CV_8UC3);
  EXPECT_EQ(underlyingDataTypeToCvTypeWithChannels(UnderlyingDataType::FLOAT32, 1), CV_32FC1);
  EXPECT_EQ(underlyingDataTypeToCvType(UnderlyingDataType::FLOAT64), CV_64F);
  for (const auto type : {UnderlyingDataType::UINT32, UnderlyingDataType::INT64,
                          UnderlyingDataType::UNDEFINED, static_cast<UnderlyingDataType>(9)}) {
    expectThrowWithMessage<std::runtime_error>([&] { underlyingDataTypeToCvType(type); },
                                               "Unsupported underlying data type!");
    expectThrowWithMessage<std::runtime_error>(
        [&] { underlyingDataTypeToCvTypeWithChannels(type, 3); },
        "Unsupported underlying data type!");
  }
}

TEST(ShapeTest, TotalAndPrinting) {
  const std::string dynamic =
      "Can not determine total number of values from a dynamically sized shape!";
  // Each case pairs a shape with its stream text, which is the dimensions joined by x, then " = "
  // and their product.
  struct Case {
    Shape shape;
    const char* printed;
    int total;  // 0: total() throws
  };
  // The empty shape prints only " = 1"; a zero dimension prints product 0 yet total() throws the
  // dynamic-shape message, as does -1, which prints the raw product -4.
  const Case cases[] = {
      {Shape{1, 3, 224, 224}, "1x3x224x224 = 150528", 150528},
      {Shape{}, " = 1", 1},
      {Shape{2, 0, 3}, "2x0x3 = 0", 0},
      {Shape{1, -1, 4}, "1x-1x4 = -4", 0},
  };
  for (const auto& c : cases) {
    std::ostringstream printed;
    printed << c.shape;
    EXPECT_EQ(printed.str(), c.printed);
    if (c.total == 0) {
      expectThrowWithMessage<std::runtime_error>([&] { c.shape.total(); }, dynamic);
    } else {
      EXPECT_EQ(c.shape.total(), c.total);
    }
  }
  EXPECT_TRUE(Shape{}.empty());
  EXPECT_FALSE(Shape{1}.empty());
}

TEST(ImageShapeTest, DimensionsFollowTheLayout) {
  const ImageShape nchw(1, 3, 224, 160, TensorLayout::NCHW);
  const ImageShape nhwc(1, 3, 224, 160, TensorLayout::NHWC);
  // The constructor takes batch, channels, height and width in that order but stores them in
  // layout order, so NHWC puts channels last while the accessors agree for both.
  EXPECT_EQ(static_cast<const std::vector<int>&>(nchw), (std::vector<int>{1, 3, 224, 160}));
  EXPECT_EQ(static_cast<const std::vector<int>&>(nhwc), (std::vector<int>{1, 224, 160, 3}));
  for (const auto* shape : {&nchw, &nhwc}) {
    EXPECT_EQ(shape->batchSize(), 1);
    EXPECT_EQ(shape->channels(), 3);
    EXPECT_EQ(shape->height(), 224);
    EXPECT_EQ(shape->width(), 160);
  }

  const cv::Mat image(4, 6, CV_8UC3);
  // One OpenCV image becomes a batch of one in NHWC, with rows as height and columns as width.
  const ImageShape fromMat = cvMatImageToImageShape(image);
  EXPECT_EQ(static_cast<const std::vector<int>&>(fromMat), (std::vector<int>{1, 4, 6, 3}));
  EXPECT_EQ(fromMat.layout(), TensorLayout::NHWC);
}

TEST(ImageShapeTest, RefusesBadLayoutsAndRanks) {
  // The five-number constructor refuses NonAnImage, while the Shape constructor demands four
  // dimensions but accepts NonAnImage; such a shape then refuses layout-dependent accessors like
  // channels().
  expectThrowWithMessage<std::runtime_error>(
      [] { ImageShape(1, 3, 224, 160, TensorLayout::NonAnImage); }, "Unsupported tensor layout!");
  expectThrowWithMessage<std::runtime_error>(
      [] {
        ImageShape(Shape{1, 3, 224}, TensorLayout::NCHW);
      },
      "ImageShape must be a 4-Tuple!");
  const ImageShape unchecked(Shape{1, 2, 3, 4}, TensorLayout::NonAnImage);
  expectThrowWithMessage<std::runtime_error>([&] { unchecked.channels(); },
                                             "Unsupported tensor layout!");
  // makeShape refuses a layout value outside the enum with the same message.
  expectThrowWithMessage<std::runtime_error>(
      [&] { unchecked.makeShape(1, 2, 3, 4, static_cast<TensorLayout>(7)); },
      "Unsupported tensor layout!");
}

}  // namespace
}  // namespace qor::neural_net_interface
