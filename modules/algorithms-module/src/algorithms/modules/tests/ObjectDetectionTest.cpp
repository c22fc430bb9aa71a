// The object detector: decoding the network's rows, suppression, and the
// image the network gets.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "NetworkTestSupport.hpp"
#include "PluginTestSupport.hpp"
#include "qor/algorithms/detection/ObjectDetection.hpp"
#include "qor/algorithms/ip/PillowResize.hpp"
#include "qor/neural_net_interface/ImageTensor.hpp"

namespace qor::algorithms {
namespace object_detection_test {

using detection::Candidate;
using detection::DetectionResult;
using testing::floatTensor;

constexpr float SCORE = 0.25f;
constexpr float IOU = 0.45f;

// Rows of (centre x, centre y, width, height, objectness, class scores).
using Row = std::vector<float>;

std::vector<DetectionResult> _decode(std::vector<Row> const& rows, int width = 640,
                                     int height = 640) {
  std::vector<float> values;
  for (Row const& row : rows) values.insert(values.end(), row.begin(), row.end());
  int const length = static_cast<int>(rows.front().size());
  return detection::yolov5OutputToBoxes(
      floatTensor({1, static_cast<int>(rows.size()), length}, values), width, height, SCORE, IOU);
}

TEST(ObjectDetectionTest, RowsPassOnObjectnessAndScoreAboveTheThreshold) {
  struct RowCase {
    char const* what;
    Row row;
    std::size_t detections;
  };
  // clang-format off
  RowCase const cases[] = {
      {"objectness at the threshold",       {320, 320, 64, 64, 0.25f, 1.0f, 0.0f}, 0},
      {"score 0.5 x 0.5 at the threshold",  {320, 320, 64, 64, 0.5f,  0.5f, 0.1f}, 0},
      {"score 0.5 x 0.6 above",             {320, 320, 64, 64, 0.5f,  0.1f, 0.6f}, 1},
      {"no class score",                    {320, 320, 64, 64, 0.9f,  0.0f, 0.0f}, 0},
  };
  // clang-format on
  for (RowCase const& c : cases) {
    EXPECT_EQ(_decode({c.row}).size(), c.detections) << c.what;
  }

  // Corners by fused multiply-add, divided by the image's size; the first of
  // equal best class scores wins.
  std::vector<DetectionResult> const found =
      _decode({{100, 50, 40, 20, 0.8f, 0.5f, 0.5f}}, 400, 200);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].classIndex, 0u);
  EXPECT_FLOAT_EQ(found[0].confidence, 0.4f);
  EXPECT_FLOAT_EQ(found[0].boundingBox.x, 80.0f / 400);
  EXPECT_FLOAT_EQ(found[0].boundingBox.y, 40.0f / 200);
  EXPECT_FLOAT_EQ(found[0].boundingBox.width, 40.0f / 400);
  EXPECT_FLOAT_EQ(found[0].boundingBox.height, 20.0f / 200);
}

TEST(ObjectDetectionTest, SuppressesOverlapsByIouOrContainment) {
  auto const boxes = [](std::vector<Candidate> const& candidates) {
    std::vector<cv::Rect_<float>> kept;
    for (auto const& [score, box] : detection::nonMaximaSuppression(candidates, IOU, 1.0f)) {
      kept.push_back(box);
    }
    return kept;
  };
  // Intersection 9 over union 20 is exactly the float 0.45; 11 over 25 is 0.44.
  cv::Rect_<float> const a(0, 0, 10, 1), b(1, 0, 19, 1);
  cv::Rect_<float> const c(0, 0, 14, 1), d(3, 0, 22, 1);
  cv::Rect_<float> const large(0, 0, 10, 10), inside(2, 2, 5, 2), flat(50, 50, 0, 10);
  using Boxes = std::vector<cv::Rect_<float>>;
  EXPECT_EQ(boxes({{0.8f, b}, {0.9f, a}}), (Boxes{a}));
  EXPECT_EQ(boxes({{0.9f, c}, {0.8f, d}}), (Boxes{c, d}));
  EXPECT_EQ(boxes({{0.9f, large}, {0.8f, inside}}), (Boxes{large})) << "IoU 0.1, contained";
  EXPECT_EQ(boxes({{0.8f, large}, {0.9f, inside}}), (Boxes{inside})) << "containing";
  EXPECT_EQ(boxes({{0.9f, large}, {0.8f, flat}}), (Boxes{large})) << "no area, no overlap";
}

TEST(ObjectDetectionTest, ABoxWithoutAreaSuppressesNothing) {
  // A first box of zero width passed the containment test against every
  // later box of its class (intersection 0 >= 1.0 x its area 0), so one
  // degenerate row of the network removed all other detections of the class.
  cv::Rect_<float> const flat(50, 50, 0, 10), large(0, 0, 10, 10), apart(100, 100, 10, 10);
  std::vector<cv::Rect_<float>> kept;
  for (auto const& [score, box] :
       detection::nonMaximaSuppression({{0.9f, flat}, {0.8f, large}, {0.7f, apart}}, IOU, 1.0f)) {
    kept.push_back(box);
  }
  EXPECT_EQ(kept, (std::vector<cv::Rect_<float>>{flat, large, apart}));
}

TEST(ObjectDetectionTest, BoxesOfDifferentClassesNeverSuppressEachOther) {
  // The same two boxes in two classes both stay.
  std::vector<DetectionResult> const classes =
      _decode({{5, 5, 10, 10, 0.9f, 0.9f, 0.0f}, {5, 5, 10, 10, 0.9f, 0.0f, 0.8f}});
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(classes[0].classIndex, 0u);
  EXPECT_EQ(classes[1].classIndex, 1u);
}

TEST(ObjectDetectionTest, KeepsTheFirstThousandPassingRows) {
  // 5000 separate boxes of one class, all passing: the first 1000 rows are
  // the only ones considered.
  std::vector<Row> rows;
  for (int r = 0; r < 5000; ++r) {
    rows.push_back(
        {static_cast<float>(r % 100) * 20, static_cast<float>(r / 100) * 20, 10, 10, 0.9f, 0.9f});
  }
  std::vector<DetectionResult> const found = _decode(rows, 2000, 1000);
  ASSERT_EQ(found.size(), 1000u);
  float lowest = 1.0f;
  for (DetectionResult const& d : found) lowest = std::min(lowest, d.boundingBox.y);
  EXPECT_FLOAT_EQ(lowest, -5.0f / 1000);
  float highest = 0.0f;
  for (DetectionResult const& d : found) highest = std::max(highest, d.boundingBox.y);
  EXPECT_FLOAT_EQ(highest, (9 * 20 - 5.0f) / 1000) << "rows 900 to 999 are the last";
}

TEST(ObjectDetectionTest, RefusesOutputsOfAnotherShape) {
  auto const decode = [](std::shared_ptr<testing::Tensor> const& output) {
    return detection::yolov5OutputToBoxes(output, 640, 640, SCORE, IOU);
  };
  EXPECT_TRUE(decode(std::make_shared<testing::ShapeOnlyTensor>(testing::Shape{1, 0, 85})).empty());
  std::string const shapeError = "YoloV5Detector: Unexpected output shape from neural network!";
  // Rows of five values have no class score: decoding them read past each row.
  for (testing::Shape const& shape :
       {testing::Shape{25200, 85}, testing::Shape{2, 3, 85}, testing::Shape{1, 3, 5}}) {
    auto const output = std::make_shared<testing::ShapeOnlyTensor>(shape);
    EXPECT_THAT([&] { decode(output); }, ::testing::ThrowsMessage<std::runtime_error>(shapeError));
  }
}

TEST(ObjectDetectionTest, NetworkGetsTheImageScaledAndPaddedAtTheBottomAndRight) {
  cv::Mat photo(960, 1280, CV_8UC3);
  cv::randu(photo, 1, 256);
  cv::Mat const input = detection::YoloV5Detector::networkInput(photo);
  ASSERT_EQ(input.size(), cv::Size(640, 640));
  cv::Mat const scaled = ip::pillowResize(photo, cv::Size(640, 480), ip::PillowFilter::BICUBIC);
  EXPECT_EQ(cv::norm(input(cv::Rect(0, 0, 640, 480)), scaled, cv::NORM_INF), 0.0);
  EXPECT_EQ(cv::countNonZero(input(cv::Rect(0, 480, 640, 160)).reshape(1)), 0);

  cv::Mat const square(640, 640, CV_8UC3, cv::Scalar(1, 2, 3));
  EXPECT_EQ(cv::norm(detection::YoloV5Detector::networkInput(square), square, cv::NORM_INF), 0.0);

  // The detector fractions refer to the image it was given.
  auto const net = testing::FakeNeuralNet::answering(
      {{"output", floatTensor({1, 1, 6}, {320, 240, 64, 48, 0.9f, 0.9f})}});
  std::vector<DetectionResult> const found = detection::YoloV5Detector(net).detect(square);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_FLOAT_EQ(found[0].boundingBox.x, 288.0f / 640);
  auto const sent = net->inputs();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(*sent[0]->shape(), (testing::Shape{1, 640, 640, 3}));

  auto const twoOutputs =
      testing::FakeNeuralNet::answering({{"a", floatTensor({1, 1, 6}, std::vector<float>(6))},
                                         {"b", floatTensor({1, 1, 6}, std::vector<float>(6))}});
  EXPECT_THAT([&] { detection::YoloV5Detector(twoOutputs).detect(square); },
              ::testing::ThrowsMessage<std::runtime_error>(
                  "YoloV5Detector: Unexpected number of outputs from neural network!"));
}

}  // namespace object_detection_test
}  // namespace qor::algorithms
