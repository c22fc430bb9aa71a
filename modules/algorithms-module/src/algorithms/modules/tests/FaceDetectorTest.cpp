// The anchor-box face detectors: decoding the maps of one run, the picture
// each network sees, the suppression of overlapping boxes, the refusals, and
// the placeholder network the build ships, which finds blue squares.

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "NetworkTestSupport.hpp"
#include "PluginTestSupport.hpp"
#include "qor/algorithms/face/SSDFaceDetector.hpp"
#include "qor/neural_net_interface/ImageTensor.hpp"
#include "qor/neural_net_interface/NeuralNetFactory.hpp"

namespace qor::algorithms {
namespace face_detector_test {

using face::FACE_DETECTION_ANCHORS;
using face::RawFaceDetection;
using neural_net_interface::ImageShape;
using neural_net_interface::ImageTensor;
using neural_net_interface::TensorLayout;
using Offsets = std::array<float, 4>;

// One passing cell of one anchor's maps.
struct Cell {
  int anchor;
  int row;
  int column;
  float score;
  Offsets offsets = {0, 0, 0, 0};
};

std::shared_ptr<ImageTensor> _map(int channels, int rows, int columns,
                                  std::vector<float> const& planes,
                                  TensorLayout layout = TensorLayout::NCHW) {
  std::vector<float> values = planes;
  if (layout == TensorLayout::NHWC) {
    for (int c = 0; c < channels; ++c) {
      for (int p = 0; p < rows * columns; ++p) {
        values[static_cast<std::size_t>(p * channels + c)] =
            planes[static_cast<std::size_t>(c * rows * columns + p)];
      }
    }
  }
  return std::make_shared<ImageTensor>(reinterpret_cast<std::uint8_t const*>(values.data()),
                                       ImageShape(1, channels, rows, columns, layout),
                                       neural_net_interface::UnderlyingDataType::FLOAT32);
}

std::vector<std::string> _names(int count = 24) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(std::to_string(i));
  return names;
}

// The 24 maps of a network run on an input of rows x columns pixels: each
// anchor's maps have one cell per step (at least one), all scores 0 but
// those of `cells`.
testing::Outputs _maps(int rows, int columns, std::vector<Cell> const& cells,
                       TensorLayout layout = TensorLayout::NCHW) {
  testing::Outputs outputs;
  for (std::size_t n = 0; n < FACE_DETECTION_ANCHORS.size(); ++n) {
    auto const step = static_cast<int>(FACE_DETECTION_ANCHORS[n].step);
    int const height = std::max(1, rows / step);
    int const width = std::max(1, columns / step);
    std::vector<float> confidence(static_cast<std::size_t>(2 * height * width), 0.0f);
    std::vector<float> offsets(static_cast<std::size_t>(4 * height * width), 0.0f);
    for (Cell const& cell : cells) {
      if (cell.anchor != static_cast<int>(n)) continue;
      if (cell.row >= height || cell.column >= width) throw std::logic_error("cell off the map");
      int const at = cell.row * width + cell.column;
      confidence[static_cast<std::size_t>(height * width + at)] = cell.score;
      for (int c = 0; c < 4; ++c) {
        offsets[static_cast<std::size_t>(c * height * width + at)] = cell.offsets[c];
      }
    }
    outputs[std::to_string(2 * n)] = _map(2, height, width, confidence, layout);
    outputs[std::to_string(2 * n + 1)] = _map(4, height, width, offsets, layout);
  }
  return outputs;
}

std::vector<RawFaceDetection> _decode(std::vector<Cell> const& cells, double scale = 1.0,
                                      TensorLayout layout = TensorLayout::NCHW) {
  return face::determineBoxes(_names(), _maps(1024, 1024, cells, layout), scale);
}

TEST(FaceBoxDecodingTest, CellsBecomeBoxesOfTheirAnchors) {
  float const ln2 = std::log(2.0f);
  float const nan = std::numeric_limits<float>::quiet_NaN();
  struct DecodeCase {
    std::string what;
    Cell cell;
    double scale;
    std::vector<RawFaceDetection> boxes;
  };
  // clang-format off
  DecodeCase const cases[] = {
      // Centre (4, 4), 18.133333 x 23.04 at cell (0, 0) of anchor 0, shown at 1000 times.
      {"anchor 0 as it is",       {0, 0, 0, 0.9f},                       1000, {{0.9f, {-5067, -7520, 18133, 23040}}}},
      {"height doubled",          {0, 0, 0, 0.9f, {0, 0, 0, ln2}},       1000, {{0.9f, {-5067, -19040, 18133, 46080}}}},
      {"a score of 0.75 passes",  {0, 0, 0, 0.75f},                      1,    {{0.75f, {-5, -8, 18, 23}}}},
      {"a score of 0.7499 not",   {0, 0, 0, 0.7499f},                    1,    {}},
      {"a score of NaN not",      {0, 0, 0, nan},                        1,    {}},
      {"offsets move the centre", {11, 1, 2, 0.8f, {0.5f, -0.25f, 0, 0}}, 1,   {{0.8f, {320, -195, 417, 516}}}},
      // Corner at -5 and 5, halved: halves round away from zero.
      {"-2.5 rounds to -3",       {4, 0, 0, 0.8f, {0.09375f, 0, 0, 0}},  0.5,  {{0.8f, {-3, -6, 16, 20}}}},
      {"2.5 rounds to 3",         {4, 0, 0, 0.8f, {0.40625f, 0, 0, 0}},  0.5,  {{0.8f, {3, -6, 16, 20}}}},
      {"an infinite width",       {0, 0, 0, 0.9f, {0, 0, 1000, 0}},      1,    {}},
      {"a width past int",        {0, 0, 0, 0.9f, {0, 0, 30, 0}},        1,    {}},
      {"a centre of NaN",         {0, 0, 0, 0.9f, {nan, 0, 0, 0}},       1,    {}},
  };
  // clang-format on
  for (DecodeCase const& c : cases) {
    for (TensorLayout const layout : {TensorLayout::NCHW, TensorLayout::NHWC}) {
      EXPECT_EQ(_decode({c.cell}, c.scale, layout), c.boxes) << c.what;
    }
  }

  // Anchor 0's boxes first, each anchor's cells row by row.
  std::vector<RawFaceDetection> const ordered =
      _decode({{3, 0, 0, 0.8f}, {0, 1, 0, 0.9f}, {0, 0, 1, 0.95f}});
  ASSERT_EQ(ordered.size(), 3u);
  EXPECT_EQ(ordered[0].first, 0.95f);
  EXPECT_EQ(ordered[1].first, 0.9f);
  EXPECT_EQ(ordered[2].first, 0.8f);
}

TEST(FaceBoxDecodingTest, MapsThatDoNotFitAreRefused) {
  std::string const prefix = "SSDFaceDetector::detect(): ";
  auto const changed = [](std::string const& name, std::shared_ptr<testing::Tensor> tensor) {
    testing::Outputs outputs = _maps(64, 64, {});
    outputs[name] = std::move(tensor);
    return outputs;
  };
  auto zeroRows = _map(2, 8, 8, std::vector<float>(128, 0.0f));
  (*zeroRows->shape())[2] = 0;
  struct RefusedCase {
    std::vector<std::string> names;
    testing::Outputs outputs;
    std::string error;
  };
  // clang-format off
  RefusedCase const cases[] = {
      {_names(22), _maps(64, 64, {}), prefix + "Incompatible network and anchors!"},
      {_names(26), _maps(64, 64, {}), prefix + "Incompatible network and anchors!"},
      {_names(), changed("23", nullptr), prefix + "Expected image output from network!"},
      {_names(), changed("1", testing::floatTensor({1, 4, 8, 8}, std::vector<float>(256))),
       prefix + "Expected image output from network!"},
      {_names(), changed("0", zeroRows), prefix + "Network returned empty result!"},
      {_names(), changed("0", std::make_shared<ImageTensor>(ImageShape(2, 2, 8, 8, TensorLayout::NCHW),
                                                            neural_net_interface::UnderlyingDataType::FLOAT32)),
       prefix + "Expected batch size of 1 to be returned from the network!"},
      {_names(), changed("1", _map(4, 8, 9, std::vector<float>(288))),
       prefix + "Incompatible feature maps 1x2x8x8 and 1x4x8x9!\n"},
      {_names(), changed("0", _map(3, 8, 8, std::vector<float>(192))),
       prefix + "Confidence feature map must have exactly two channels!"},
      {_names(), changed("1", _map(3, 8, 8, std::vector<float>(192))),
       prefix + "Offsets feature map must have exactly four channels!"},
  };
  // clang-format on
  for (RefusedCase const& c : cases) {
    EXPECT_EQ(testing::errorText([&] { face::determineBoxes(c.names, c.outputs, 1.0); }), c.error);
  }
  testing::Outputs missing = _maps(64, 64, {});
  missing.erase("17");
  EXPECT_EQ(testing::errorText([&] { face::determineBoxes(_names(), missing, 1.0); }),
            "unordered_map::at: key not found");
}

// A detection network that answers with the maps of its input's size and
// the given cells, and remembers what it saw.
std::shared_ptr<testing::FakeNeuralNet> _network(std::vector<Cell> const& cells, int outputs = 24) {
  return std::make_shared<testing::FakeNeuralNet>(
      [cells](std::shared_ptr<testing::Tensor> const& input) {
        testing::Shape const& shape = *input->shape();
        return _maps(shape[1], shape[2], cells);
      },
      _names(outputs));
}

misc::NeuralNetworkParameters _parameters() {
  return testing::coreMlDraft("face_detector_coreml.mlmodel").build();
}

cv::Rect _upright(cv::RotatedRect const& box) {
  EXPECT_EQ(box.angle, 0.0f);
  return cv::Rect(cvRound(box.center.x - box.size.width / 2),
                  cvRound(box.center.y - box.size.height / 2), cvRound(box.size.width),
                  cvRound(box.size.height));
}

TEST(SSDFaceDetectorTest, ScalesThePhotoToALongerSideOf1280AndBoxesBack) {
  // Anchor 4 (32 x 40.96, step 16) at cell (1, 7) moved to x = 100.
  auto const network = _network({{4, 1, 7, 0.9f, {-0.125f, 0, 0, 0}}});
  face::SSDFaceDetector const detector(network, _parameters());
  EXPECT_EQ(detector.getLongestSide(), 1280);
  cv::Mat const photo(480, 640, CV_8UC3, cv::Scalar(50, 100, 150));
  std::vector<cv::RotatedRect> const faces = detector.detect(photo);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(_upright(faces[0]), cv::Rect(50, 2, 16, 20));
  ASSERT_EQ(network->inputs().size(), 1u);
  EXPECT_EQ(*network->inputs()[0]->shape(), (testing::Shape{1, 960, 1280, 3}));

  // A photo of that size already is taken as it is.
  cv::Mat sized(1280, 720, CV_8UC3);
  cv::randu(sized, 0, 256);
  detector.detect(sized);
  ASSERT_EQ(network->inputs().size(), 2u);
  auto const& seen = *network->inputs()[1];
  EXPECT_EQ(*seen.shape(), (testing::Shape{1, 1280, 720, 3}));
  EXPECT_EQ(std::memcmp(seen.data(), sized.data, seen.sizeInBytes()), 0);

  EXPECT_EQ(testing::errorText([&] { detector.detect(cv::Mat()); }),
            "SSDFaceDetector::detect(): Empty image!");
}

TEST(SSDFaceDetectorTest, OverlappingBoxesKeepTheBestAndContainedBoxesGo) {
  auto const network = _network({
      {11, 0, 0, 0.95f},    // 417 x 516 about (64, 64)
      {11, 0, 1, 0.9f},     // the same, 128 to the right: intersection over union 0.53
      {0, 8, 8, 0.85f},     // 18 x 23 about (68, 68), inside the first
      {0, 100, 100, 0.8f},  // far away
  });
  face::SSDFaceDetector const detector(network, _parameters());
  std::vector<cv::RotatedRect> const faces = detector.detect(cv::Mat(1280, 1280, CV_8UC3));
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(_upright(faces[0]), cv::Rect(-144, -194, 417, 516));
  EXPECT_EQ(_upright(faces[1]), cv::Rect(795, 792, 18, 23));
}

TEST(SSDFaceDetectorTest, ABoxGoesWhenNineTenthsOfItLieInsideABetterOne) {
  // A real face against another's cheek, scoring a little lower and lying
  // 0.8 to 0.89 of its box inside the other's, was dropped as part of that
  // face when three quarters inside sufficed. A close-up's weaker box about
  // an eye, the nose and the mouth lies 0.85 to 0.9 inside the face's box
  // and overlaps it by an intersection over union just under 0.3: it passes
  // too, and the segmenter takes its fitted face for part of the face.
  // Boxes as the trained detector gave them on crops of dlib's
  // Tom_Cruise_avp_2014_4.jpg; then faces of a group that overlap.
  struct Case {
    char const* what;
    std::vector<face::RawFaceDetection> detections;
    std::size_t faces;
  };
  // clang-format off
  Case const cases[] = {
      {"the 91 % crop's part box, 0.89 inside",
                                    {{0.999f, {107, 293, 689, 901}}, {0.798f, {378, 508, 471, 462}}}, 2},
      {"the 76 % crop's part box, 0.85 inside",
                                    {{0.999f, {-21, 260, 812, 990}}, {0.762f, {369, 412, 494, 484}}}, 2},
      {"a part box 0.94 inside",    {{0.999f, {107, 293, 689, 901}}, {0.798f, {373, 508, 450, 462}}}, 1},
      {"two faces, a third of one behind the other",
                                    {{0.99f, {100, 100, 200, 250}},   {0.9f, {240, 120, 180, 220}}},   2},
      {"a child's face half in a parent's box",
                                    {{0.99f, {100, 100, 300, 380}},   {0.9f, {320, 300, 160, 200}}},   2},
      // The share is of the box that would go: a larger face behind a
      // smaller one that scores higher stays.
      {"a better face 0.75 inside a larger one",
                                    {{0.8f, {0, 0, 400, 500}},        {0.99f, {280, 100, 160, 200}}},  2},
      {"a better face 0.95 inside a larger one",
                                    {{0.8f, {0, 0, 400, 500}},        {0.99f, {248, 100, 160, 200}}},  2},
      {"a weaker face 0.8 inside a larger one",
                                    {{0.99f, {0, 0, 400, 500}},       {0.8f, {272, 100, 160, 200}}},   2},
      {"a weaker face 0.89 inside a larger one",
                                    {{0.99f, {0, 0, 400, 500}},       {0.8f, {258, 100, 160, 200}}},   2},
      {"a weaker face 0.9 inside a larger one",
                                    {{0.99f, {0, 0, 400, 500}},       {0.8f, {256, 100, 160, 200}}},   1},
  };
  // clang-format on
  for (Case const& c : cases) {
    EXPECT_EQ(face::suppressFaceBoxes(c.detections).size(), c.faces) << c.what;
  }
}

TEST(SSDFaceDetectorTest, OnlyBoxesTakenForFacesSuppressOthers) {
  // A box that the face check turns down had already suppressed the boxes
  // it overlapped, a real face among them, so that neither gave a face.
  std::vector<RawFaceDetection> const detections = {
      {0.8f, {110, 100, 200, 250}},   // the face: intersection over union 0.9 with the next
      {0.99f, {100, 100, 200, 250}},  // no face
      {0.7f, {120, 110, 200, 250}},   // the face again, a little lower
      {0.6f, {600, 100, 100, 120}},   // another face
  };
  std::vector<cv::Point2f> asked;
  auto const notTheBest = [&asked](cv::RotatedRect const& box) {
    asked.push_back(box.center);
    return box.center != cv::Point2f(200, 225);
  };
  std::vector<cv::RotatedRect> const faces = face::suppressFaceBoxes(detections, notTheBest);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(_upright(faces[0]), cv::Rect(110, 100, 200, 250));
  EXPECT_EQ(_upright(faces[1]), cv::Rect(600, 100, 100, 120));
  // Asked by descending score, never about a box a face suppressed.
  EXPECT_EQ(asked, (std::vector<cv::Point2f>{{200, 225}, {210, 225}, {650, 160}}));
  // Without the check the better box suppresses the face.
  EXPECT_EQ(face::suppressFaceBoxes(detections).size(), 2u);
  EXPECT_EQ(_upright(face::suppressFaceBoxes(detections)[0]), cv::Rect(100, 100, 200, 250));
}

TEST(SSDFaceDetectorTest, OutputsThatDoNotPairWithTheAnchorsRunNothing) {
  for (int const outputs : {22, 26}) {
    auto const network = _network({}, outputs);
    face::SSDFaceDetector const single(network, _parameters());
    face::SSDMultiscaleFaceDetector const multiscale(network, _parameters(), network,
                                                     _parameters());
    for (face::SSDFaceDetector const* detector :
         {&single, static_cast<face::SSDFaceDetector const*>(&multiscale)}) {
      EXPECT_EQ(testing::errorText([&] { detector->detect(cv::Mat(100, 100, CV_8UC3)); }),
                "SSDFaceDetector::detect(): Incompatible network and anchors!");
    }
    EXPECT_TRUE(network->inputs().empty()) << outputs;
  }
}

TEST(SSDMultiscaleFaceDetectorTest, LargeFacesComeFromTheQuarterPicture) {
  auto const small = _network({});
  // Anchor 0 (step 8) at cell (4, 4) moved to the box (10, 10, 50, 50).
  float const aw = FACE_DETECTION_ANCHORS[0].width;
  float const ah = FACE_DETECTION_ANCHORS[0].height;
  auto const large = _network(
      {{0, 4, 4, 0.9f, {-1.0f / aw, -1.0f / ah, std::log(50.0f / aw), std::log(50.0f / ah)}}});
  face::SSDMultiscaleFaceDetector const detector(small, _parameters(), large, _parameters());
  cv::Mat const photo(853, 1280, CV_8UC3, cv::Scalar(50, 100, 150));
  std::vector<cv::RotatedRect> const faces = detector.detect(photo);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(_upright(faces[0]), cv::Rect(40, 40, 200, 200));

  ASSERT_EQ(small->inputs().size(), 1u);
  ASSERT_EQ(large->inputs().size(), 1u);
  auto const& padded = *small->inputs()[0];
  EXPECT_EQ(*padded.shape(), (testing::Shape{1, 1280, 1280, 3}));
  EXPECT_EQ(*large->inputs()[0]->shape(), (testing::Shape{1, 320, 320, 3}));
  auto const pixel = [&](int row, int column) {
    std::uint8_t const* p = padded.data() + (static_cast<std::size_t>(row) * 1280 + column) * 3;
    return cv::Vec3b(p[0], p[1], p[2]);
  };
  EXPECT_EQ(pixel(852, 1279), cv::Vec3b(50, 100, 150));
  EXPECT_EQ(pixel(853, 0), cv::Vec3b(0, 0, 0));
  EXPECT_EQ(pixel(1279, 1279), cv::Vec3b(0, 0, 0));

  // The large-face network must answer under the first network's names.
  auto const renamed = std::make_shared<testing::FakeNeuralNet>(
      [](std::shared_ptr<testing::Tensor> const&) {
        testing::Outputs outputs = _maps(320, 320, {});
        outputs["x"] = outputs.at("5");
        outputs.erase("5");
        return outputs;
      },
      _names());
  face::SSDMultiscaleFaceDetector const mismatched(small, _parameters(), renamed, _parameters());
  EXPECT_EQ(testing::errorText([&] { mismatched.detect(photo); }),
            "unordered_map::at: key not found");
}

TEST(SSDMultiscaleFaceDetectorTest, PaddingKeepsTheContentTopLeft) {
  face::SSDMultiscaleFaceDetector const detector(_network({}), _parameters(), _network({}),
                                                 _parameters());
  cv::Mat image(3, 5, CV_8UC3, cv::Scalar(1, 2, 3));
  detector.applyPaddingIfNecessary(image, 6);
  ASSERT_EQ(image.size(), cv::Size(6, 6));
  EXPECT_EQ(image.at<cv::Vec3b>(2, 4), cv::Vec3b(1, 2, 3));
  EXPECT_EQ(image.at<cv::Vec3b>(3, 0), cv::Vec3b(0, 0, 0));
  EXPECT_EQ(image.at<cv::Vec3b>(0, 5), cv::Vec3b(0, 0, 0));

  cv::Mat wide(3, 7, CV_8UC3);
  cv::Mat tall(7, 3, CV_8UC3);
  EXPECT_EQ(testing::errorText([&] { detector.applyPaddingIfNecessary(wide, 6); }),
            "Padding size must be at least the width of the image!");
  EXPECT_EQ(testing::errorText([&] { detector.applyPaddingIfNecessary(tall, 6); }),
            "Padding size must be at least the height of the image!");
  EXPECT_EQ(wide.size(), cv::Size(7, 3));
}

// The placeholder detection network of the build's data: saturated blue
// squares are faces, at both scales; everything else is not.
TEST(PlaceholderFaceDetectorTest, FindsBlueSquaresAndNothingElse) {
  auto const network = neural_net_interface::createNeuralNet(
      neural_net_interface::InferenceEngine::CORE_ML, "",
      testing::dataFile("FaceRegionSegmenter/face_detector/face_detector_coreml.mlmodel"),
      neural_net_interface::Device::DEFAULT, {1, 1}, "faceDetector", TensorLayout::NCHW, "");
  face::SSDMultiscaleFaceDetector const detector(network, _parameters(), network, _parameters());

  cv::Mat photo(1200, 1600, CV_8UC3);
  cv::randu(photo, 0, 256);
  EXPECT_TRUE(detector.detect(photo).empty());

  std::vector<cv::Rect> const squares = {{125, 125, 250, 250}, {1085, 625, 250, 250}};
  for (cv::Rect const& square : squares) {
    cv::rectangle(photo, square, cv::Scalar(255, 0, 0), cv::FILLED);
  }
  std::vector<cv::RotatedRect> const faces = detector.detect(photo);
  ASSERT_EQ(faces.size(), 2u);
  for (cv::RotatedRect const& box : faces) {
    cv::Rect const found = _upright(box);
    EXPECT_TRUE(found.contains((squares[0].tl() + squares[0].br()) / 2) ||
                found.contains((squares[1].tl() + squares[1].br()) / 2))
        << found;
  }
}

}  // namespace face_detector_test
}  // namespace qor::algorithms
