/*
 * Unit tests pin down how Tensor and ImageTensor size, fill, slice, convert and refuse their data.
 * Most tests build float tensors whose elements count up from zero in buffer order, so every
 * expected number below comes from row-major index arithmetic. The ImageTensor tests feed OpenCV
 * matrices in and read per-channel matrices back, checking that batches are stored NHWC and that
 * slicing and float conversion drop the image shape. Each refusal is checked by exact exception
 * type and message through expectThrowWithMessage.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <vector>

#include <opencv2/core.hpp>

#include "TestSupport.hpp"
#include "qor/neural_net_interface/ImageTensor.hpp"
#include "qor/neural_net_interface/Tensor.hpp"

namespace qor::neural_net_interface {
namespace tensor_test {

using testing::expectThrowWithMessage;

// Copies the dimensions into a plain vector so that a Shape or an ImageShape compares equally with
// a vector literal.
std::vector<int> dimsOf(const Tensor& tensor) {
  return std::vector<int>(tensor.shape()->begin(), tensor.shape()->end());
}

// A float tensor holding 0, 1, 2, ... in buffer order.
std::shared_ptr<Tensor> countingTensor(const Shape& shape) {
  // total() throws on a dynamic dimension, so only fully known shapes work here; the float bytes
  // reach the constructor as raw bytes tagged FLOAT32.
  std::vector<float> values(static_cast<std::size_t>(shape.total()));
  std::iota(values.begin(), values.end(), 0.0f);
  return std::make_shared<Tensor>(reinterpret_cast<const std::uint8_t*>(values.data()), shape,
                                  UnderlyingDataType::FLOAT32);
}

TEST(TensorTest, ConstructionSizesAndRefusals) {
  const Tensor ints(Shape{2, 3}, UnderlyingDataType::INT32);
  // Two by three INT32 elements take 6 * 4 = 24 bytes, and a freshly built tensor holds only zero
  // bytes.
  EXPECT_EQ(ints.sizeInBytes(), 24u);
  EXPECT_TRUE(std::all_of(ints.data(), ints.data() + 24, [](std::uint8_t b) { return b == 0; }));
  // An empty shape counts as one element, so a UINT8 scalar takes one byte; 2x2 UINT64 takes 4 * 8
  // = 32.
  EXPECT_EQ(Tensor(Shape{}, UnderlyingDataType::UINT8).sizeInBytes(), 1u);
  EXPECT_EQ(Tensor(Shape{2, 2}, UnderlyingDataType::UINT64).sizeInBytes(), 32u);

  expectThrowWithMessage<std::runtime_error>(
      [] {
        Tensor(Shape{2, -1}, UnderlyingDataType::FLOAT32);
      },
      "Can not determine total number of values from a dynamically sized shape!");
  // 0 is the undefined type and 8 lies past the last named type in the table checked by
  // VocabularyTest, so construction refuses both.
  for (const int type : {0, 8}) {
    expectThrowWithMessage<std::runtime_error>(
        [&] {
          Tensor(Shape{2, 3}, static_cast<UnderlyingDataType>(type));
        },
        "Unsupported underlying data type!");
  }
  // flattenAsFloat reads only FLOAT32 tensors; other types must go through convertToFloat first.
  expectThrowWithMessage<std::runtime_error>([&] { ints.flattenAsFloat(); },
                                             "Underlying type must be float!");
}

TEST(TensorTest, ShapeKindIsKeptAndCopiesOwnTheirShape) {
  const Tensor plain(Shape{1, 2, 2, 3}, UnderlyingDataType::UINT8);
  const Tensor image(ImageShape(1, 3, 2, 2, TensorLayout::NCHW), UnderlyingDataType::UINT8);
  // Each tensor keeps the kind of shape it was built with, so a dynamic cast on shape() tells
  // image tensors apart.
  EXPECT_EQ(std::dynamic_pointer_cast<ImageShape>(plain.shape()), nullptr);
  ASSERT_NE(std::dynamic_pointer_cast<ImageShape>(image.shape()), nullptr);
  EXPECT_EQ(plain.shape(), plain.shape()) << "shape() hands out the tensor's own object";

  // A copy gets its own shape object, yet keeps the ImageShape kind and its layout.
  const Tensor copy(image);
  EXPECT_NE(copy.shape(), image.shape());
  ASSERT_NE(std::dynamic_pointer_cast<ImageShape>(copy.shape()), nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<ImageShape>(copy.shape())->layout(), TensorLayout::NCHW);
}

TEST(TensorTest, SliceSelectsLeadingIndices) {
  const auto tensor = countingTensor(Shape{2, 3, 4, 5});
  // Each leading index fixes one dimension to size 1 while the rank stays four: index 1 on 2x3x4x5
  // starts at 1 * 3 * 4 * 5 = 60.
  const auto first = tensor->slice({1});
  EXPECT_EQ(dimsOf(*first), (std::vector<int>{1, 3, 4, 5}));
  EXPECT_EQ(first->flattenAsFloat().front(), 60.0f);
  // Indices {1, 2} start at 1 * 60 + 2 * (4 * 5) = 100 and leave 20 values, ending at 119.
  const auto second = tensor->slice({1, 2});
  EXPECT_EQ(dimsOf(*second), (std::vector<int>{1, 1, 4, 5}));
  const auto values = second->flattenAsFloat();
  ASSERT_EQ(values.size(), 20u);
  EXPECT_EQ(values.front(), 100.0f);
  EXPECT_EQ(values.back(), 119.0f);

  const auto matrix = countingTensor(Shape{2, 3});
  EXPECT_EQ(matrix->slice({1})->flattenAsFloat(), (std::vector<float>{3, 4, 5}));
  // Index 2 is past the leading size 2, and two indices on a rank-two tensor are refused, so at
  // least one dimension must stay free.
  expectThrowWithMessage<std::runtime_error>([&] { matrix->slice({2}); },
                                             "Slice index out of bounds!");
  expectThrowWithMessage<std::runtime_error>(
      [&] {
        matrix->slice({0, 0});
      },
      "Too many slice indices!");
  expectThrowWithMessage<std::runtime_error>([&] { matrix->slice({}); },
                                             "No slice index was provided!");
  // Casting -1 to std::size_t gives the largest value, which the bounds check catches.
  expectThrowWithMessage<std::runtime_error>([&] { matrix->slice({static_cast<std::size_t>(-1)}); },
                                             "Slice index out of bounds!");

  // Slicing an ImageTensor yields a plain Tensor with a plain Shape.
  const ImageTensor image(ImageShape(2, 3, 2, 2, TensorLayout::NCHW), UnderlyingDataType::UINT8);
  const auto sliced = image.slice({1});
  EXPECT_EQ(dynamic_cast<const ImageTensor*>(sliced.get()), nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<ImageShape>(sliced->shape()), nullptr);
}

TEST(TensorTest, ConvertToFloatFromEveryType) {
  // Writes one value of the given type into a one-element tensor and checks that convertToFloat
  // gives FLOAT32 holding the expected float; the type name labels any failure.
  const auto check = [](UnderlyingDataType type, auto value, float expected) {
    Tensor tensor(Shape{1}, type);
    std::memcpy(tensor.data(), &value, sizeof(value));
    const auto converted = tensor.convertToFloat();
    EXPECT_EQ(converted->type(), UnderlyingDataType::FLOAT32);
    EXPECT_EQ(converted->flattenAsFloat(), std::vector<float>{expected})
        << underlyingDataTypeToString(type);
  };
  check(UnderlyingDataType::UINT8, std::uint8_t{255}, 255.0f);
  check(UnderlyingDataType::INT32, std::int32_t{-7}, -7.0f);
  // 4000000000 fits only the unsigned type, and 2^40 = 1099511627776 is a power of two, so both
  // are exact in float.
  check(UnderlyingDataType::UINT32, std::uint32_t{4000000000u}, 4.0e9f);
  check(UnderlyingDataType::INT64, std::int64_t{-5}, -5.0f);
  check(UnderlyingDataType::UINT64, std::uint64_t{1} << 40, 1099511627776.0f);
  check(UnderlyingDataType::FLOAT64, 0.25, 0.25f);
  check(UnderlyingDataType::FLOAT32, 1.5f, 1.5f);

  const ImageTensor image(ImageShape(1, 3, 2, 2, TensorLayout::NHWC), UnderlyingDataType::UINT8);
  EXPECT_EQ(std::dynamic_pointer_cast<ImageShape>(image.convertToFloat()->shape()), nullptr);
}

TEST(ImageTensorTest, BatchOfTwoImagesHasShapeAndElementOrder) {
  cv::Mat first(4, 6, CV_8UC3);
  cv::Mat second(4, 6, CV_8UC3);
  // First image byte is row * 18 + col * 3 + channel, where 18 = 6 columns * 3 channels, so in
  // height, width, channel order it runs 0 to 71; the second image holds 200 - row everywhere.
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 6; ++col) {
      for (int channel = 0; channel < 3; ++channel) {
        first.at<cv::Vec3b>(row, col)[channel] =
            static_cast<std::uint8_t>(row * 18 + col * 3 + channel);
        second.at<cv::Vec3b>(row, col)[channel] = static_cast<std::uint8_t>(200 - row);
      }
    }
  }
  const ImageTensor tensor(std::vector<cv::Mat>{first, second});
  // Two 4x6 three-channel images become an NHWC batch of 2 * 4 * 6 * 3 = 144 UINT8 bytes.
  EXPECT_EQ(dimsOf(tensor), (std::vector<int>{2, 4, 6, 3}));
  EXPECT_EQ(tensor.type(), UnderlyingDataType::UINT8);
  EXPECT_EQ(tensor.shape()->layout(), TensorLayout::NHWC);
  ASSERT_EQ(tensor.sizeInBytes(), 144u);
  for (int i = 0; i < 72; ++i) {
    EXPECT_EQ(tensor.data()[i], i) << "height, width, channel order of the first image";
  }
  // The second image starts at byte 72 with row 0 (200) and ends at byte 143 with row 3 (200 - 3 =
  // 197).
  EXPECT_EQ(tensor.data()[72], 200);
  EXPECT_EQ(tensor.data()[143], 197);
}

TEST(ImageTensorTest, NonContinuousImagesAreCopiedRowByRow) {
  cv::Mat wide(4, 10, CV_8UC1);
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 10; ++col) {
      wide.at<std::uint8_t>(row, col) = static_cast<std::uint8_t>(row * 10 + col);
    }
  }
  // A 3-column window into 10-column rows is not continuous in memory, so each row's columns 2 to
  // 4 must be gathered: 2, 3, 4, then 12, 13, 14.
  const cv::Mat window = wide(cv::Rect(2, 0, 3, 4));
  ASSERT_FALSE(window.isContinuous());
  const ImageTensor tensor(window);
  const std::vector<std::uint8_t> expected = {2, 3, 4, 12, 13, 14, 22, 23, 24, 32, 33, 34};
  EXPECT_EQ(std::vector<std::uint8_t>(tensor.data(), tensor.data() + 12), expected);
}

TEST(ImageTensorTest, RefusesMixedAndUnsupportedImages) {
  // Refusals cover an empty batch, images differing in size or in type, and a 16-bit depth; the
  // last message carries the numeric OpenCV type.
  expectThrowWithMessage<std::runtime_error>([] { ImageTensor(std::vector<cv::Mat>{}); },
                                             "Number of images must not be zero!");
  expectThrowWithMessage<std::runtime_error>(
      [] {
        ImageTensor(std::vector<cv::Mat>{cv::Mat(4, 6, CV_8UC3), cv::Mat(4, 5, CV_8UC3)});
      },
      "Input image shapes do not match! All images in a batch must have the same dimensions!");
  expectThrowWithMessage<std::runtime_error>(
      [] {
        ImageTensor(std::vector<cv::Mat>{cv::Mat(4, 6, CV_8UC3), cv::Mat(4, 6, CV_8UC1)});
      },
      "Input image types do not match! All images in a batch must have the same type!");
  expectThrowWithMessage<std::runtime_error>(
      [] { ImageTensor(cv::Mat(4, 6, CV_16UC1)); },
      "Unsupported OpenCV type: " + std::to_string(CV_16UC1));
}

TEST(ImageTensorTest, ToCvMatInBothLayouts) {
  std::vector<std::uint8_t> bytes(12);
  std::iota(bytes.begin(), bytes.end(), 0);
  const ImageTensor nhwc(bytes.data(), ImageShape(1, 3, 2, 2, TensorLayout::NHWC),
                         UnderlyingDataType::UINT8);
  // toCvMat returns one list per batch item, holding one single-channel matrix per channel.
  const auto items = nhwc.toCvMat();
  ASSERT_EQ(items.size(), 1u);
  ASSERT_EQ(items[0].size(), 3u);
  EXPECT_EQ(items[0][1].size(), cv::Size(2, 2));
  EXPECT_EQ(items[0][1].type(), CV_8UC1);
  // In NHWC, pixel row 1, column 0, channel 1 sits at (1 * 2 + 0) * 3 + 1 = 7.
  EXPECT_EQ(items[0][1].at<std::uint8_t>(1, 0), 7) << "pixel (1, 0), channel 1";

  std::vector<float> values(2 * 3 * 4 * 5);
  std::iota(values.begin(), values.end(), 0.0f);
  const ImageTensor nchw(reinterpret_cast<const std::uint8_t*>(values.data()),
                         ImageShape(2, 3, 4, 5, TensorLayout::NCHW), UnderlyingDataType::FLOAT32);
  const auto planes = nchw.toCvMat();
  ASSERT_EQ(planes.size(), 2u);
  ASSERT_EQ(planes[1].size(), 3u);
  // cv::Size takes width then height, so a 4-high, 5-wide plane is Size(5, 4); item 1, channel 2
  // starts at 1 * 60 + 2 * 20 = 100.
  EXPECT_EQ(planes[1][2].size(), cv::Size(5, 4));
  EXPECT_EQ(planes[1][2].at<float>(0, 0), 100.0f);

  // INT64 has no OpenCV depth, and an ImageShape with NonAnImage layout cannot be split into
  // images, so toCvMat refuses both.
  const ImageTensor wide(ImageShape(1, 1, 2, 2, TensorLayout::NCHW), UnderlyingDataType::INT64);
  expectThrowWithMessage<std::runtime_error>([&] { wide.toCvMat(); },
                                             "Unsupported underlying data type!");
  const ImageTensor notImage(ImageShape(Shape{1, 2, 3, 4}, TensorLayout::NonAnImage),
                             UnderlyingDataType::UINT8);
  expectThrowWithMessage<std::runtime_error>([&] { notImage.toCvMat(); },
                                             "Cannot convert tensor to images!");
}

}  // namespace tensor_test
}  // namespace qor::neural_net_interface
