/*
 * Tests image preprocessing in misc. ImagePreprocessor::fromNeuralNetworkParameters chooses a
 * resizing preprocessor when the network parameters give both image width and height, and a
 * copying one when they give neither. centerCrop copies the middle of an image. The test
 * parameters differ only in width and height.
 */
#include <string>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "qor/algorithms/misc/ImagePreprocessing.hpp"
#include "qor/algorithms/misc/NeuralNetworkParameters.hpp"

namespace qor::algorithms::misc {
namespace {

// Every other parameter is fixed, including the OVERFLOW resize method that the first test reads
// back.
NeuralNetworkParameters _parameters(boost::optional<int> width, boost::optional<int> height) {
  return NeuralNetworkParameters(neural_net_interface::InferenceEngine::CORE_ML, "", "model",
                                 ResizeMethod::OVERFLOW, ColorSpace::RGB, 1, 1, width, height,
                                 boost::none, boost::none, boost::none, boost::none, boost::none,
                                 boost::none, boost::none, boost::none);
}

cv::Mat _numbered(int rows, int cols) {
  cv::Mat image(rows, cols, CV_8UC1);
  // The pixel at row r, column c holds r x cols + c; the images here stay small enough to keep
  // every value under 256.
  for (int i = 0; i < rows * cols; ++i) image.at<std::uint8_t>(i / cols, i % cols) = i;
  return image;
}

TEST(ImagePreprocessingTest, ParametersChooseResizeOrCopy) {
  auto const resize = ImagePreprocessor::fromNeuralNetworkParameters(_parameters(30, 20), true);
  auto const* asResize = dynamic_cast<Resize const*>(resize.get());
  ASSERT_NE(asResize, nullptr);
  EXPECT_EQ(asResize->size(), cv::Size(30, 20));
  EXPECT_EQ(asResize->method(), ResizeMethod::OVERFLOW);
  cv::Mat out;
  (*resize)(cv::Mat(40, 100, CV_8UC3, cv::Scalar::all(7)), out);
  EXPECT_EQ(out.size(), cv::Size(50, 20)) << "overflow covers the target, keeping the aspect";

  auto const noop =
      ImagePreprocessor::fromNeuralNetworkParameters(_parameters(boost::none, boost::none), false);
  cv::Mat const input = _numbered(3, 4);
  (*noop)(input, out);
  EXPECT_EQ(cv::countNonZero(out != input), 0);
  // The copy equals the input but lives in its own buffer.
  EXPECT_NE(out.data, input.data);

  // Giving one dimension without the other is refused, and the message names the missing one.
  for (auto const& [parameters, error] :
       {std::pair{_parameters(boost::none, 20), "NeuralNetworkParameters - 'imageWidth' not set!"},
        std::pair{_parameters(30, boost::none),
                  "NeuralNetworkParameters - 'imageHeight' not set!"}}) {
    try {
      ImagePreprocessor::fromNeuralNetworkParameters(parameters, true);
      ADD_FAILURE() << error;
    } catch (std::runtime_error const& e) {
      EXPECT_EQ(std::string(e.what()), error);
    }
  }
}

TEST(ImagePreprocessingTest, CenterCropCopiesTheMiddle) {
  struct CropCase {
    int side;
    int first;  // the value at the crop's upper-left corner
  };
  // The crop starts at (side - 3) / 2. That is 0 for side 4, giving value 0, and 1 for side 5,
  // giving 1 x 5 + 1 = 6.
  for (CropCase const& c : {CropCase{4, 0}, CropCase{5, 6}}) {
    cv::Mat const input = _numbered(c.side, c.side);
    cv::Mat out;
    centerCrop(input, out, 3, 3);
    EXPECT_EQ(out.size(), cv::Size(3, 3));
    EXPECT_EQ(out.at<std::uint8_t>(0, 0), c.first) << c.side;
    EXPECT_NE(out.data, input.data);
  }
  cv::Mat const input = _numbered(4, 6);
  cv::Mat whole;
  // A crop the size of the whole image is accepted and copies all of it.
  centerCrop(input, whole, 6, 4);
  EXPECT_EQ(cv::countNonZero(whole != input), 0);
  cv::Mat untouched(1, 1, CV_8UC1, cv::Scalar(9));
  EXPECT_THROW(
      {
        try {
          // 7 columns exceed the image's 6; the output must keep its old single pixel of 9.
          centerCrop(input, untouched, 7, 2);
        } catch (std::runtime_error const& e) {
          EXPECT_EQ(std::string(e.what()),
                    "centerCrop(): Crop size must be smaller than the image size!");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(untouched.at<std::uint8_t>(0, 0), 9);
}

}  // namespace
}  // namespace qor::algorithms::misc
