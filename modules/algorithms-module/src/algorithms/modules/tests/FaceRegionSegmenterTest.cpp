// The face segmenter: which detected boxes become which regions by the
// verification network's verdict, the coordinates relative to the
// full-size photo, the eye regions, close-ups and how their faces are cut
// for the identity network, the refusals, and its set-up with and without
// a large-face network.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "FaceRegionSegmenter.hpp"
#include "FaceTestSupport.hpp"
#include "NetworkTestSupport.hpp"
#include "PluginTestSupport.hpp"
#include "qor/algorithms/face/FaceRegions.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/algorithms/segmentation/RegionSerialization.hpp"
#include "qor/testing/SurveyCopies.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::algorithms {
namespace face_region_segmenter_test {

using segmentation::FaceImageRegion;

misc::NeuralNetworkParameters _anyParameters() {
  return testing::coreMlDraft("face_detector_coreml.mlmodel").build();
}

// Finds the given boxes, whatever the photo; remembers the photo's size.
class GivenBoxesDetector : public face::SSDFaceDetector {
 public:
  explicit GivenBoxesDetector(std::vector<cv::RotatedRect> boxes)
      : SSDFaceDetector(nullptr, _anyParameters()), boxes_(std::move(boxes)) {}

  // Upright boxes with the detector's scores, which go through its
  // suppression as a detector's own.
  explicit GivenBoxesDetector(std::vector<face::RawFaceDetection> detections)
      : SSDFaceDetector(nullptr, _anyParameters()), detections_(std::move(detections)) {}

  // The boxes as a detector hands them to the suppression's check, each
  // kept when the check takes it.
  std::vector<cv::RotatedRect> detect(cv::Mat const& image,
                                      face::FaceCheck const& isFace) const override {
    seen = image.size();
    if (!detections_.empty()) return face::suppressFaceBoxes(detections_, isFace);
    std::vector<cv::RotatedRect> kept;
    for (cv::RotatedRect const& box : boxes_) {
      if (!isFace || isFace(box)) kept.push_back(box);
    }
    return kept;
  }

  mutable cv::Size seen;

 private:
  std::vector<cv::RotatedRect> boxes_;
  std::vector<face::RawFaceDetection> detections_;
};

// Aligns with the given landmarks, moved along with each face from where
// the first face lies (so that faces apart stay apart), and remembers the
// boxes it was given.
class RecordingAligner : public testing::GivenLandmarksAligner {
 public:
  RecordingAligner() : GivenLandmarksAligner(testing::uprightLandmarks()) {}

  std::vector<face::AlignedFace> align(cv::Mat const& image,
                                       std::vector<cv::RotatedRect> const& faces) const override {
    given.insert(given.end(), faces.begin(), faces.end());
    return GivenLandmarksAligner::align(image, faces);
  }

  std::vector<std::vector<cv::Point>> detectLandmarks(
      cv::Mat const& image, std::vector<cv::RotatedRect> const& faces) const override {
    std::vector<std::vector<cv::Point>> landmarks =
        GivenLandmarksAligner::detectLandmarks(image, faces);
    for (std::size_t i = 1; i < faces.size(); ++i) {
      cv::Point const shift(faces[i].center - faces[0].center);
      for (cv::Point& point : landmarks[i]) point += shift;
    }
    return landmarks;
  }

  mutable std::vector<cv::RotatedRect> given;
};

// A RecordingAligner that loses, as a model that fits it far off does, the
// face whose box is centred at `lost`.
class LosingAligner : public RecordingAligner {
 public:
  explicit LosingAligner(cv::Point2f lost) : lost_(lost) {}

  std::vector<face::AlignedFace> align(cv::Mat const& image,
                                       std::vector<cv::RotatedRect> const& faces) const override {
    std::vector<face::AlignedFace> aligned = RecordingAligner::align(image, faces);
    for (std::size_t i = 0; i < faces.size(); ++i) {
      if (faces[i].center == lost_) aligned[i] = {cv::RotatedRect(), {}};
    }
    return aligned;
  }

 private:
  cv::Point2f lost_;
};

// Answers the i-th call with the i-th score list.
std::shared_ptr<testing::FakeNeuralNet> _verifier(std::vector<std::vector<float>> verdicts,
                                                  std::vector<std::string> names = {
                                                      "orientation"}) {
  auto const call = std::make_shared<std::atomic<std::size_t>>(0);
  return std::make_shared<testing::FakeNeuralNet>(
      [verdicts, call](std::shared_ptr<testing::Tensor> const&) {
        std::vector<float> const& scores = verdicts.at((*call)++);
        return testing::Outputs{
            {"orientation", testing::floatTensor({1, static_cast<int>(scores.size())}, scores)}};
      },
      std::move(names));
}

// Eleven scores with the best one at `best` (two when `tie` is given).
std::vector<float> _verdict(int best, int tie = -1) {
  std::vector<float> scores(11, 0.01f);
  scores[static_cast<std::size_t>(best)] = 0.9f;
  if (tie >= 0) scores[static_cast<std::size_t>(tie)] = 0.9f;
  return scores;
}

// The segmenter of the static library with given parts instead of networks.
class Segmenter : public segmentation::FaceRegionSegmenter {
 public:
  using FaceRegionSegmenter::aligner_;
  using FaceRegionSegmenter::detector_;

  Segmenter(std::vector<cv::RotatedRect> boxes, std::shared_ptr<testing::FakeNeuralNet> verifier)
      : Segmenter(std::make_shared<GivenBoxesDetector>(std::move(boxes)), std::move(verifier)) {}

  Segmenter(std::vector<face::RawFaceDetection> detections,
            std::shared_ptr<testing::FakeNeuralNet> verifier)
      : Segmenter(std::make_shared<GivenBoxesDetector>(std::move(detections)),
                  std::move(verifier)) {}

  Segmenter(std::shared_ptr<GivenBoxesDetector> given,
            std::shared_ptr<testing::FakeNeuralNet> verifier)
      : detector(std::move(given)),
        verifier(std::move(verifier)),
        aligner(std::make_shared<RecordingAligner>()) {
    detector_ = detector;
    verificationNet_ = this->verifier;
    verificationPreprocessor_ =
        std::make_shared<misc::Resize>(cv::Size(128, 128), misc::ResizeMethod::FILL);
    aligner_ = aligner;
  }

  std::shared_ptr<GivenBoxesDetector> detector;
  std::shared_ptr<testing::FakeNeuralNet> verifier;
  std::shared_ptr<RecordingAligner> aligner;
};

std::vector<std::shared_ptr<FaceImageRegion const>> _faces(misc::ImageWrapper const& wrapper) {
  std::vector<std::shared_ptr<FaceImageRegion const>> faces;
  for (auto const& region : wrapper.getImageRegions("FaceRegionSegmenter")) {
    faces.push_back(std::dynamic_pointer_cast<FaceImageRegion const>(region));
  }
  return faces;
}

TEST(FaceRegionSegmenterTest, TheVerdictDecidesWhatEachBoxBecomes) {
  // On a 1600 x 1200 photo the detector sees 1280 x 960.
  std::vector<cv::RotatedRect> const boxes = {
      {{300, 300}, {100, 120}, 0},    // class 3: aligned, upright
      {{600, 300}, {100, 100}, 0},    // class 8: no face
      {{640, 480}, {128, 96}, 0},     // class 10: left unaligned
      {{900, 300}, {100, 100}, 0},    // class 9: no face
      {{300, 700}, {80, 60}, 0},      // classes 2 and 6 tie: the first, -90 degrees
      {{-500, -500}, {100, 100}, 0},  // its square lies wholly outside: passed over
  };
  Segmenter segmenter(
      boxes, _verifier({_verdict(3), _verdict(8), _verdict(10), _verdict(9), _verdict(2, 6)}));
  misc::ImageWrapper wrapper(cv::Mat(1200, 1600, CV_8UC3, cv::Scalar(30, 60, 90)));
  testing::segmentWith(wrapper, {"WholeImageSegmenter"});
  segmenter.segment(wrapper);
  EXPECT_EQ(segmenter.detector->seen, cv::Size(1280, 960));
  EXPECT_EQ(segmenter.verifier->inputs().size(), 5u);
  EXPECT_EQ(*segmenter.verifier->inputs()[0]->shape(), (testing::Shape{1, 128, 128, 3}));

  // The aligner gets the squares at the classes' angles.
  ASSERT_EQ(segmenter.aligner->given.size(), 2u);
  EXPECT_EQ(segmenter.aligner->given[0].size, cv::Size2f(120, 120));
  EXPECT_EQ(segmenter.aligner->given[0].angle, 0.0f);
  EXPECT_EQ(segmenter.aligner->given[1].center, cv::Point2f(300, 700));
  EXPECT_EQ(segmenter.aligner->given[1].size, cv::Size2f(80, 80));
  EXPECT_EQ(segmenter.aligner->given[1].angle, -90.0f);

  auto const faces = _faces(wrapper);
  ASSERT_EQ(faces.size(), 3u);
  struct Expected {
    int local;
    int global;
    segmentation::RegionType type;
  };
  Expected const expected[] = {{0, 10001, segmentation::FACE_REGION_0},
                               {1, 10002, segmentation::FACE_REGION_0},
                               {2, 10003, segmentation::FACE_REGION_1}};
  for (std::size_t i = 0; i < faces.size(); ++i) {
    ASSERT_NE(faces[i], nullptr);
    EXPECT_EQ(faces[i]->getLocalIndex(), expected[i].local) << i;
    EXPECT_EQ(faces[i]->getGlobalIndex(), expected[i].global) << i;
    EXPECT_EQ(faces[i]->getRegionType(), expected[i].type) << i;
  }
  // Aligned faces carry eyes around the landmarks' eye points (150, 200)
  // and (240, 200), each twice the eye's width (20) in size.
  EXPECT_NEAR(faces[0]->getLeftEyeCenter().first, 150.0f / 1280, 1e-6);
  EXPECT_NEAR(faces[0]->getLeftEyeCenter().second, 200.0f / 960, 1e-6);
  EXPECT_NEAR(faces[0]->getLeftEyeWidth(), 40.0f / 1280, 1e-6);
  EXPECT_NEAR(faces[0]->getLeftEyeHeight(), 40.0f / 960, 1e-6);
  EXPECT_NEAR(faces[0]->getRightEyeCenter().first, 240.0f / 1280, 1e-6);
  // The unaligned face keeps the detection box and has no eyes.
  EXPECT_EQ(faces[2]->getCenter(), (segmentation::RegionPoint{0.5f, 0.5f}));
  EXPECT_FLOAT_EQ(faces[2]->getWidth(), 0.1f);
  EXPECT_FLOAT_EQ(faces[2]->getHeight(), 0.1f);
  EXPECT_EQ(faces[2]->getAngle(), 0.0f);
  EXPECT_EQ(faces[2]->getLeftEyeWidth(), -1.0f);
  EXPECT_EQ(faces[2]->getRightEyeCenter(), (segmentation::RegionPoint{-1.0f, -1.0f}));
}

TEST(FaceRegionSegmenterTest, AFaceFittedFarOffIsNamedAndTheOthersKeepTheirRegions) {
  // The segmenter passed over a face its landmark model fitted far off
  // without a word: nothing told which face of the photo had gone. The
  // photo's wrapper now names it by the square it was fitted from, relative
  // to the photo, for the engine's log.
  Segmenter segmenter({{{300, 300}, {100, 120}, 0}, {{900, 500}, {100, 100}, 0}},
                      _verifier({_verdict(3), _verdict(3)}));
  segmenter.aligner_ = std::make_shared<LosingAligner>(cv::Point2f(300, 300));
  misc::ImageWrapper wrapper(cv::Mat(1200, 1600, CV_8UC3, cv::Scalar(30, 60, 90)));
  segmenter.segment(wrapper);
  auto const faces = _faces(wrapper);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0]->getGlobalIndex(), 10001);
  ASSERT_EQ(testing::leftOutFaces(wrapper),
            std::vector<std::string>{"FaceRegionSegmenter 0: fitted far off"});
  // The square of 120 about (300, 300) on the copy of 1280 x 960 the
  // detector saw.
  cv::Rect2f const& box = wrapper.getLeftOutFaces().front().box;
  EXPECT_FLOAT_EQ(box.x, 240.0f / 1280);
  EXPECT_FLOAT_EQ(box.y, 240.0f / 960);
  EXPECT_FLOAT_EQ(box.width, 120.0f / 1280);
  EXPECT_FLOAT_EQ(box.height, 120.0f / 960);
}

TEST(FaceRegionSegmenterTest, CoordinatesAreRelativeToTheFullSizePhoto) {
  // 3000 x 4001 is seen at 959 x 1280 (the width truncated); the width's
  // scale comes from the full-size aspect ratio. The box ends at column
  // 959, which maps to a relative x just under 1.
  Segmenter segmenter({{{911, 640}, {96, 128}, 0}}, _verifier({_verdict(10)}));
  misc::ImageWrapper wrapper(cv::Mat(4001, 3000, CV_8UC3, cv::Scalar::all(0)));
  segmenter.segment(wrapper);
  EXPECT_EQ(segmenter.detector->seen, cv::Size(959, 1280));
  auto const faces = _faces(wrapper);
  ASSERT_EQ(faces.size(), 1u);
  auto const fx = static_cast<float>(4001.0 / 3000.0 * 959 / 1280);
  EXPECT_FLOAT_EQ(faces[0]->getCenter().first, fx * 911 / 959);
  EXPECT_FLOAT_EQ(faces[0]->getCenter().second, 0.5f);
  EXPECT_FLOAT_EQ(faces[0]->getWidth(), fx * 96 / 959);
  EXPECT_FLOAT_EQ(faces[0]->getHeight(), 0.1f);
  EXPECT_FLOAT_EQ(faces[0]->getCenter().first + faces[0]->getWidth() / 2, fx);
  EXPECT_LT(fx, 1.0f);
}

// The corners of a region in pixels of a photo of `size`.
std::array<cv::Point2f, 4> _corners(FaceImageRegion const& region, cv::Size size) {
  std::array<cv::Point2f, 4> corners;
  cv::RotatedRect(
      cv::Point2f(region.getCenter().first * size.width, region.getCenter().second * size.height),
      cv::Size2f(region.getWidth() * size.width, region.getHeight() * size.height),
      region.getAngle())
      .points(corners.data());
  return corners;
}

// Close-ups of opencv-doc's portrait: squares cut about its face.
struct CloseUp {
  char const* name;
  float side;   // of the square cut from the portrait, in face heights
  float lower;  // its centre below the face's middle, in face heights
  float angle;  // the portrait turned first by this many degrees
  float box;    // the detection box's side, in face heights
};
// clang-format off
CloseUp const CLOSE_UPS[] = {
    {"the whole portrait",             3.63f, 0.0f,  0.0f, 1.6f},
    {"a close-up",                     2.0f,  0.0f,  0.0f, 1.6f},
    {"its 80 % crop",                  1.6f,  0.0f,  0.0f, 1.6f},
    {"the close-up turned by 5",       2.0f,  0.0f,  5.0f, 1.6f},
    {"turned by -5",                   2.0f,  0.0f, -5.0f, 1.6f},
    {"the chin near the lower edge",   1.7f, -0.3f,  0.0f, 1.6f},
    {"that, turned by 5",              1.7f, -0.3f,  5.0f, 1.6f},
    {"a box far larger than the face", 2.0f,  0.0f,  0.0f, 3.0f},
};
// clang-format on

// A close-up as a photo (empty when opencv-doc's portrait is missing), its
// side, where its chin lies, the face's height from eye line to chin, all
// in its pixels, and the box a face detector draws around the face, in
// pixels of the copy with its longer side at 1280 that the segmenter sees.
struct CloseUpPhoto {
  cv::Mat photo;
  int side = 0;
  cv::Point2f chin;
  float face = 0;
  cv::RotatedRect box;
};

CloseUpPhoto _closeUp(CloseUp const& c) {
  static cv::Mat const portrait =
      cv::imread("/usr/share/doc/opencv-doc/opencv4/html/227943776_1.jpg", cv::IMREAD_COLOR);
  if (portrait.empty()) return {};
  // Where the portrait's chin and eye line lie, as fractions of the photo.
  cv::Point2f const chin(0.48f * portrait.cols, 0.665f * portrait.rows);
  float const eyes = 0.39f * portrait.rows;
  float const face = chin.y - eyes;
  cv::Point2f const middle(chin.x, (chin.y + eyes) / 2);
  // Detectors centre their boxes a quarter of the face below the eyes.
  cv::Point2f const boxCentre(chin.x, eyes + face / 4);

  cv::Mat const turn = cv::getRotationMatrix2D(middle, c.angle, 1.0);
  cv::Mat turned;
  cv::warpAffine(portrait, turned, turn, portrait.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
  int const side = std::min(static_cast<int>(std::lround(c.side * face)), portrait.cols);
  cv::Rect const window(
      std::clamp(static_cast<int>(middle.x) - side / 2, 0, portrait.cols - side),
      std::clamp(static_cast<int>(middle.y + c.lower * face) - side / 2, 0, portrait.rows - side),
      side, side);
  std::vector<cv::Point2f> points = {chin, boxCentre};
  cv::transform(points, points, turn);
  float const scale = 1280.0f / static_cast<float>(side);
  float const box = c.box * face * scale;
  return {turned(window).clone(), side, points[0] - cv::Point2f(window.tl()), face,
          cv::RotatedRect((points[1] - cv::Point2f(window.tl())) * scale, {box, box}, 0)};
}

// Runs `check` on each close-up of the table with the one face region that
// the segmenter, on the build's landmark model, gives it from the
// detector's box.
template <class Check>
void _forEachSegmentedCloseUp(Check const& check) {
  for (CloseUp const& c : CLOSE_UPS) {
    SCOPED_TRACE(c.name);
    CloseUpPhoto const closeUp = _closeUp(c);
    ASSERT_FALSE(closeUp.photo.empty()) << "opencv-doc's portrait is missing";
    Segmenter segmenter({closeUp.box}, _verifier({_verdict(3)}));
    segmenter.aligner_ = testing::sharedAligner();
    misc::ImageWrapper wrapper(closeUp.photo);
    segmenter.segment(wrapper);
    auto const faces = _faces(wrapper);
    ASSERT_EQ(faces.size(), 1u);
    check(closeUp, *faces[0]);
  }
}

TEST(FaceRegionSegmenterTest, CloseUpsAreFramedToTheChinAndWithinThePhoto) {
  // The face regions of close-ups ran below the chin and out of the photo:
  // their region kept a margin under the chin that the photo's edge cut
  // off, and a detection box drawn far larger than the face (as the
  // large-face pass draws around some close-ups) brought the fitted jaw
  // well below the chin.
  _forEachSegmentedCloseUp([&](CloseUpPhoto const& closeUp, FaceImageRegion const& found) {
    float const side = static_cast<float>(closeUp.side);
    float lowest = 0;
    for (cv::Point2f const& corner : _corners(found, closeUp.photo.size())) {
      EXPECT_GE(corner.x, -1e-3f * side) << corner;
      EXPECT_LE(corner.x, side * (1 + 1e-5f)) << corner;
      EXPECT_GE(corner.y, -1e-3f * side) << corner;
      EXPECT_LE(corner.y, side * (1 + 1e-5f)) << corner;
      lowest = std::max(lowest, corner.y);
    }
    // The region ends a little below the chin (further where the face is
    // turned, at its lower corner), or at the photo's edge.
    EXPECT_GT(lowest, closeUp.chin.y - 0.05f * closeUp.face);
    EXPECT_LT(lowest, closeUp.chin.y + 0.25f * closeUp.face);
  });
}

TEST(FaceRegionSegmenterTest, AFaceFittedFarLargerThanThePhotoKeepsARegionWithinIt) {
  // A face fitted far larger than the photo and turned (as a landmark model
  // whose start put an eye corner far out fitted dlib's
  // Tom_Cruise_avp_2014_4.jpg) was brought in to the photo by moving its
  // sides until one lay on the other, and stored as a region of no width.
  // It now takes the part of its bounding box inside the photo, upright:
  // here the whole photo.
  struct FarLarger {
    char const* name;
    float scale;       // the landmarks of uprightLandmarks, enlarged
    float turn;        // and turned by this many degrees about their eyes
    cv::Point2f eyes;  // whose middle then lies here
  };
  // clang-format off
  FarLarger const cases[] = {
      {"its width lost",  14, 35,  {400, 300}},
      {"its height lost", 10, -35, {640, 480}},
  };
  // clang-format on
  cv::Size const photo(1600, 1200);
  for (FarLarger const& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat affine = cv::getRotationMatrix2D({195, 200}, c.turn, c.scale);
    affine.at<double>(0, 2) += c.eyes.x - 195;
    affine.at<double>(1, 2) += c.eyes.y - 200;
    std::vector<cv::Point2f> fitted;
    cv::Mat(testing::uprightLandmarks()).convertTo(fitted, CV_32F);
    cv::transform(fitted, fitted, affine);
    std::vector<cv::Point> landmarks;
    cv::Mat(fitted).convertTo(landmarks, CV_32S);
    Segmenter segmenter({{c.eyes, {200, 200}, 0}}, _verifier({_verdict(3)}));
    segmenter.aligner_ = std::make_shared<testing::GivenLandmarksAligner>(landmarks);
    misc::ImageWrapper wrapper(cv::Mat(photo, CV_8UC3, cv::Scalar(30, 60, 90)));
    segmenter.segment(wrapper);
    auto const faces = _faces(wrapper);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_GE(faces[0]->getWidth() * photo.width, 1.0f);
    EXPECT_GE(faces[0]->getHeight() * photo.height, 1.0f);
    for (cv::Point2f const& corner : _corners(*faces[0], photo)) {
      EXPECT_GE(corner.x, -1e-3f) << corner;
      EXPECT_LE(corner.x, photo.width * (1 + 1e-5f)) << corner;
      EXPECT_GE(corner.y, -1e-3f) << corner;
      EXPECT_LE(corner.y, photo.height * (1 + 1e-5f)) << corner;
    }
    EXPECT_EQ(faces[0]->getAngle(), 0.0f);
    EXPECT_EQ(faces[0]->getCenter(), (segmentation::RegionPoint{0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(faces[0]->getWidth(), 1.0f);
    EXPECT_FLOAT_EQ(faces[0]->getHeight(), 1.0f);
  }
}

// A RecordingAligner that fits the face whose box is centred at `moved`
// `shift` away from its box, as a landmark model whose start lies far off
// fits it (within the reach the aligner allows a fit).
class MovingAligner : public RecordingAligner {
 public:
  MovingAligner(cv::Point2f moved, cv::Point shift) : moved_(moved), shift_(shift) {}

  std::vector<std::vector<cv::Point>> detectLandmarks(
      cv::Mat const& image, std::vector<cv::RotatedRect> const& faces) const override {
    std::vector<std::vector<cv::Point>> landmarks = RecordingAligner::detectLandmarks(image, faces);
    for (std::size_t i = 0; i < faces.size(); ++i) {
      if (faces[i].center != moved_) continue;
      for (cv::Point& point : landmarks[i]) point += shift_;
    }
    return landmarks;
  }

 private:
  cv::Point2f moved_;
  cv::Point shift_;
};

TEST(FaceRegionSegmenterTest, AFaceFittedWhollyOutsideThePhotoIsLeftOut) {
  // A face fitted wholly outside the photo (as a landmark model whose start
  // had every value at 1.99 fitted many faces of dlib's and opencv-doc's
  // photos) was stored as a region of no size at the photo's corner, and
  // the portrait tagger counted it among the photo's people. It is now left
  // out as a face fitted far off.
  struct WhollyOutside {
    char const* name;
    cv::Point shift;  // of the second face's landmarks from its box
  };
  // clang-format off
  WhollyOutside const cases[] = {
      {"right of the photo",     {1500, 0}},
      {"above and left of it",   {-1400, -900}},
      {"below it",               {0, 900}},
  };
  // clang-format on
  for (WhollyOutside const& c : cases) {
    SCOPED_TRACE(c.name);
    // On a 1600 x 1200 photo, seen at 1280 x 960.
    Segmenter segmenter({{{300, 300}, {100, 120}, 0}, {{900, 500}, {100, 100}, 0}},
                        _verifier({_verdict(3), _verdict(3)}));
    segmenter.aligner_ = std::make_shared<MovingAligner>(cv::Point2f(900, 500), c.shift);
    misc::ImageWrapper wrapper(cv::Mat(1200, 1600, CV_8UC3, cv::Scalar(30, 60, 90)));
    segmenter.segment(wrapper);
    auto const faces = _faces(wrapper);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0]->getGlobalIndex(), 10001);
    EXPECT_NEAR(faces[0]->getLeftEyeCenter().first, 150.0f / 1280, 1e-6);
    ASSERT_EQ(testing::leftOutFaces(wrapper),
              std::vector<std::string>{"FaceRegionSegmenter 0: fitted far off"});
    // Named by the square it was fitted from.
    cv::Rect2f const& box = wrapper.getLeftOutFaces().front().box;
    EXPECT_FLOAT_EQ(box.x, 850.0f / 1280);
    EXPECT_FLOAT_EQ(box.width, 100.0f / 1280);
  }
}

TEST(FaceRegionSegmenterTest, NoFaceLeftUnderAPixelAcrossIsStored) {
  // An unaligned face found on a sliver of the photo's edge, or on less
  // than a pixel of the copy the detector saw, was stored as a region
  // under a pixel across, which no plug-in can cut. A region is now a pixel
  // across or more both on that copy and on the full-size photo.
  struct Sliver {
    char const* name;
    cv::Size photo;
    cv::RotatedRect box;  // on the copy with its longer side at 1280
  };
  // clang-format off
  Sliver const cases[] = {
      // 1.5 pixels of the copy, 0.75 of the photo.
      {"on the left edge of a photo seen twice as large", {640, 480},  {{-48.5f, 300}, {100, 100}, 0}},
      {"on the lower edge of it",                         {640, 480},  {{600, 1008.5f}, {100, 100}, 0}},
      // 0.8 pixels of the copy, 2.5 of the photo.
      {"under a pixel of the copy of a larger photo",     {4000, 3000}, {{640, 480}, {0.8f, 0.8f}, 0}},
  };
  // clang-format on
  for (Sliver const& c : cases) {
    SCOPED_TRACE(c.name);
    Segmenter segmenter({{{300, 300}, {100, 100}, 0}, c.box},
                        _verifier({_verdict(10), _verdict(10)}));
    misc::ImageWrapper wrapper(cv::Mat(c.photo, CV_8UC3, cv::Scalar(30, 60, 90)));
    segmenter.segment(wrapper);
    auto const faces = _faces(wrapper);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0]->getCenter(), (segmentation::RegionPoint{300.0f / 1280, 300.0f / 960}));
    EXPECT_EQ(testing::leftOutFaces(wrapper),
              std::vector<std::string>{"FaceRegionSegmenter 0: empty picture"});
  }
}

TEST(FaceRegionSegmenterTest, EyeBoxesAreClippedToThePhotoAsTheFaceIs) {
  // The eye boxes of a face at the photo's edge ran out of the photo (with
  // a model whose start put an eye corner far out, some were centred
  // outside it or far larger than it), and the taggers that cut or frame
  // by the eyes read beyond its pixels. They are now brought within the
  // photo as the face region is; an eye box left with nothing of the photo
  // keeps no width on its edge, and the face its region.
  struct EyeAtTheEdge {
    char const* name;
    int shift;          // of the landmarks of uprightLandmarks to the left
    float leftWidth;    // of the left eye box (40 pixels) left inside
    float leftCentreX;  // and its middle
  };
  // clang-format off
  EyeAtTheEdge const cases[] = {
      {"running out of the photo", 140, 30, 15},
      {"wholly outside it",        180, 0,  0},
  };
  // clang-format on
  cv::Size const photo(1280, 960);
  for (EyeAtTheEdge const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<cv::Point> landmarks = testing::uprightLandmarks();
    for (cv::Point& point : landmarks) point.x -= c.shift;
    Segmenter segmenter({{{100, 280}, {200, 200}, 0}}, _verifier({_verdict(3)}));
    segmenter.aligner_ = std::make_shared<testing::GivenLandmarksAligner>(landmarks);
    misc::ImageWrapper wrapper(cv::Mat(photo, CV_8UC3, cv::Scalar(30, 60, 90)));
    segmenter.segment(wrapper);
    auto const faces = _faces(wrapper);
    ASSERT_EQ(faces.size(), 1u);
    FaceImageRegion const& face = *faces[0];
    EXPECT_EQ(face.getRegionType(), segmentation::FACE_REGION_0);
    struct Eye {
      segmentation::RegionPoint centre;
      float width;
      float height;
      float angle;
    };
    for (Eye const& eye : {Eye{face.getLeftEyeCenter(), face.getLeftEyeWidth(),
                               face.getLeftEyeHeight(), face.getLeftEyeAngle()},
                           Eye{face.getRightEyeCenter(), face.getRightEyeWidth(),
                               face.getRightEyeHeight(), face.getRightEyeAngle()}}) {
      cv::Point2f corners[4];
      cv::RotatedRect({eye.centre.first * photo.width, eye.centre.second * photo.height},
                      {eye.width * photo.width, eye.height * photo.height}, eye.angle)
          .points(corners);
      for (cv::Point2f const& corner : corners) {
        EXPECT_GE(corner.x, 0.0f) << corner;
        EXPECT_LE(corner.x, photo.width * (1 + 1e-5f)) << corner;
        EXPECT_GE(corner.y, 0.0f) << corner;
        EXPECT_LE(corner.y, photo.height * (1 + 1e-5f)) << corner;
      }
    }
    EXPECT_NEAR(face.getLeftEyeWidth() * photo.width, c.leftWidth, 0.01f);
    EXPECT_NEAR(face.getLeftEyeCenter().first * photo.width, c.leftCentreX, 0.01f);
    EXPECT_NEAR(face.getLeftEyeHeight() * photo.height, 40.0f, 0.01f);
    EXPECT_NEAR(face.getLeftEyeCenter().second * photo.height, 200.0f, 0.01f);
    // The right eye lies inside as it was.
    EXPECT_NEAR(face.getRightEyeCenter().first * photo.width, 240.0f - c.shift, 1e-3f);
    EXPECT_NEAR(face.getRightEyeWidth() * photo.width, 40.0f, 1e-3f);
  }
}

// An upright box with a detector's score.
face::RawFaceDetection _scored(float score, cv::RotatedRect const& box) {
  return {score, cv::Rect(box.boundingRect2f())};
}

TEST(FaceRegionSegmenterTest, APartOfAFaceFittedAsAFaceIsNoSecondRegion) {
  // A close-up got a second, smaller face region over one eye, the nose and
  // the mouth: the detector had drawn a box about that part of the face as
  // well, which its suppression lets through, and the landmark fit drew it
  // out to a face of its own inside the face's region. Here both boxes
  // reach the suppression with the scores the trained detector gave them,
  // the part's placed as it placed it on a crop of dlib's
  // Tom_Cruise_avp_2014_4.jpg (its right two thirds, from a quarter down).
  for (CloseUp const& c : CLOSE_UPS) {
    SCOPED_TRACE(c.name);
    CloseUpPhoto const closeUp = _closeUp(c);
    ASSERT_FALSE(closeUp.photo.empty()) << "opencv-doc's portrait is missing";
    // The part is placed in the box a detector usually draws about the
    // face, whatever box the row gives the face itself.
    float const usual = closeUp.box.size.width * 1.6f / c.box;
    cv::Rect2f const face(closeUp.box.center - cv::Point2f(usual, usual) * 0.5f,
                          cv::Size2f(usual, usual));
    cv::Rect2f const part(face.x + 0.39f * face.width, face.y + 0.24f * face.height,
                          0.68f * face.width, 0.51f * face.height);
    Segmenter segmenter(
        std::vector<face::RawFaceDetection>{
            _scored(0.999f, closeUp.box),
            _scored(0.798f, cv::RotatedRect((part.tl() + part.br()) * 0.5f, part.size(), 0))},
        _verifier({_verdict(3), _verdict(3)}));
    segmenter.aligner_ = testing::sharedAligner();
    misc::ImageWrapper wrapper(closeUp.photo);
    segmenter.segment(wrapper);
    EXPECT_EQ(_faces(wrapper).size(), 1u);
  }
}

TEST(FaceRegionSegmenterTest, APartOfAFaceSharingItsEyeIsNoSecondRegion) {
  // On the middle 91 % of dlib's Tom_Cruise_avp_2014_4.jpg, saved at JPEG
  // quality 75, the part's box passes the detector's suppression, and its
  // fit, turned by 12 degrees, covered a little under a quarter of the
  // face's region: a second face region, one of whose eyes lay on the
  // face's right eye. Both boxes as the trained detector drew them.
  cv::Mat const actor = cv::imread(
      "/usr/share/doc/libdlib19.1/examples/faces/Tom_Cruise_avp_2014_4.jpg", cv::IMREAD_COLOR);
  ASSERT_FALSE(actor.empty()) << "dlib's example photos are missing";
  int const width = static_cast<int>(std::lround(0.91 * actor.cols));
  int const height = static_cast<int>(std::lround(0.91 * actor.rows));
  std::vector<std::uint8_t> encoded;
  cv::imencode(".jpg",
               actor(cv::Rect((actor.cols - width) / 2, (actor.rows - height) / 2, width, height)),
               encoded, {cv::IMWRITE_JPEG_QUALITY, 75});
  Segmenter segmenter(std::vector<face::RawFaceDetection>{{0.999f, {107, 293, 689, 901}},
                                                          {0.798f, {378, 508, 471, 462}}},
                      _verifier({_verdict(3), _verdict(3)}));
  segmenter.aligner_ = testing::sharedAligner();
  misc::ImageWrapper wrapper(cv::imdecode(encoded, cv::IMREAD_COLOR));
  segmenter.segment(wrapper);
  EXPECT_EQ(_faces(wrapper).size(), 1u);
}

using testing::Eyes;
using testing::KnownFace;

// The Mona Lisa, with her eyes (read off the photo).
KnownFace const& _monaLisa() {
  static KnownFace const face{
      cv::imread("/usr/share/doc/opencv-doc/opencv4/html/julia_facedetect_sample.jpg",
                 cv::IMREAD_COLOR),
      {{207.0f, 204.6f}, {260.4f, 203.7f}}};
  return face;
}

// The face region of `faces` that lies about `eyes` (its eyes' middle
// within half their distance), or null.
std::shared_ptr<FaceImageRegion const> _regionAbout(
    std::vector<std::shared_ptr<FaceImageRegion const>> const& faces, Eyes const& eyes,
    cv::Size photo) {
  for (auto const& face : faces) {
    cv::Point2f const middle(
        (face->getLeftEyeCenter().first + face->getRightEyeCenter().first) / 2 * photo.width,
        (face->getLeftEyeCenter().second + face->getRightEyeCenter().second) / 2 * photo.height);
    if (cv::norm(middle - eyes.middle()) < 0.5 * eyes.distance()) return face;
  }
  return nullptr;
}

// The close-up `closeUp` eye distances across about the face with `eyes`,
// as the tilt survey bench cuts it from `photo`; `eyes` moved into it.
cv::Mat _closeUpAbout(cv::Mat const& photo, Eyes& eyes, double closeUp) {
  cv::Rect const window =
      qor::testing::closeUpWindow(eyes.middle(), eyes.distance(), closeUp, photo.size());
  eyes.a -= cv::Point2f(window.tl());
  eyes.b -= cv::Point2f(window.tl());
  return photo(window).clone();
}

TEST(FaceRegionSegmenterTest, AFalseTurnTakesNoFaceOfAGroupPhoto) {
  // On dlib's 2008_002079.jpg turned by 15 degrees, the fits of a small face
  // from its box turned by 30 and 60 degrees met at a false turn on the
  // other side of its box's angle, and the face was fitted again there: its
  // region turned against the head (58 degrees for a head at -18), an eye
  // box on a neighbour's eye. Its first fit had the head's turn. The boxes
  // are those the trained detector drew on each copy (two of them about
  // neighbours that overlap); the eyes are those dlib's example landmarks
  // give two of these faces.
  cv::Mat const group =
      cv::imread("/usr/share/doc/libdlib19.1/examples/faces/2008_002079.jpg", cv::IMREAD_COLOR);
  ASSERT_FALSE(group.empty()) << "dlib's example photos are missing";
  cv::Mat turn;
  cv::Mat const turned = qor::testing::turnedOnCanvas(group, 15.0, turn);
  std::vector<std::uint8_t> encoded;
  cv::imencode(".jpg", turned, encoded, {cv::IMWRITE_JPEG_QUALITY, 95});

  struct Copy {
    char const* what;
    cv::Mat photo;
    std::vector<cv::RotatedRect> boxes;
  };
  Copy const copies[] = {
      {"as turned",
       turned,
       {{{1024, 425.5f}, {76, 125}, 0},
        {{247.5f, 555.5f}, {87, 125}, 0},
        {{238, 667.5f}, {118, 199}, 0}}},
      {"saved as JPEG at quality 95 and read back",
       cv::imdecode(encoded, cv::IMREAD_COLOR),
       {{{1024, 425.5f}, {76, 125}, 0},
        {{247, 555.5f}, {86, 121}, 0},
        {{239, 667}, {118, 198}, 0}}},
  };
  for (Copy const& copy : copies) {
    SCOPED_TRACE(copy.what);
    Segmenter segmenter(copy.boxes, _verifier({_verdict(3), _verdict(3), _verdict(3)}));
    segmenter.aligner_ = testing::sharedAligner();
    misc::ImageWrapper wrapper(copy.photo);
    segmenter.segment(wrapper);
    auto const faces = _faces(wrapper);
    EXPECT_EQ(faces.size(), 3u);
    // The third face, a neighbour's below, is fitted upright from every
    // start and stays so.
    for (Eyes const& annotated :
         {Eyes{{418.0f, 177.0f}, {433.0f, 176.2f}}, Eyes{{75.0f, 143.2f}, {89.2f, 143.0f}}}) {
      Eyes const eyes = annotated.moved(turn);
      SCOPED_TRACE(::testing::Message() << "the face with eyes at " << eyes.a << " and " << eyes.b);
      auto const face = _regionAbout(faces, eyes, copy.photo.size());
      ASSERT_NE(face, nullptr);
      EXPECT_NEAR(face->getAngle(), eyes.angle(), 8.0f);
    }
  }
}

// `pasted`'s face pasted onto the portrait, its detection box `size` times
// as wide as the portrait's, `inside` of it within the portrait's box
// across from the left (against the left cheek), its middle `down` of the
// portrait's box below that box's middle; with the pasted face's eyes and
// box in pixels of the photo.
struct Composite {
  cv::Mat photo;
  Eyes pastedEyes;
  cv::RotatedRect pastedBox;
};

Composite _pastedOnCheek(KnownFace const& portrait, KnownFace const& pasted, float size,
                         float inside, float down) {
  cv::RotatedRect const portraitBox = testing::detectionBox(portrait.eyes);
  cv::RotatedRect const pastedFrom = testing::detectionBox(pasted.eyes);
  float const side = size * portraitBox.size.width;
  cv::Point2f const centre(
      portraitBox.center.x - portraitBox.size.width / 2 + inside * side - side / 2,
      portraitBox.center.y + down * portraitBox.size.height);
  double const scale = side / pastedFrom.size.width;
  cv::Mat const place = (cv::Mat_<double>(2, 3) << scale, 0, centre.x - scale * pastedFrom.center.x,
                         0, scale, centre.y - scale * pastedFrom.center.y);
  cv::Mat moved;
  cv::warpAffine(pasted.photo, moved, place, portrait.photo.size());
  cv::Mat mask(portrait.photo.size(), CV_8U, cv::Scalar(0));
  cv::ellipse(mask, cv::RotatedRect(centre, {0.9f * side, 1.05f * side}, 0), cv::Scalar(255), -1);
  Composite composite{portrait.photo.clone(), pasted.eyes.moved(place), {centre, {side, side}, 0}};
  moved.copyTo(composite.photo, mask);
  return composite;
}

// `box` (pixels of `photo`) as the segmenter sees it, on the copy of 1280
// pixels.
cv::RotatedRect _seen(cv::Mat const& photo, cv::RotatedRect box) {
  float const toSeen = 1280.0f / static_cast<float>(std::max(photo.cols, photo.rows));
  box.center *= toSeen;
  box.size *= toSeen;
  return box;
}

// dlib's actor, with his eyes (where the single fit from his box puts them).
KnownFace const& _actor() {
  static KnownFace const face{
      cv::imread("/usr/share/doc/libdlib19.1/examples/faces/Tom_Cruise_avp_2014_4.jpg",
                 cv::IMREAD_COLOR),
      {{195.7f, 377.6f}, {368.6f, 395.5f}}};
  return face;
}

TEST(FaceRegionSegmenterTest, TiltedHeadsAreFittedAtTheirOwnAngle) {
  // A head tilted by 30 to 45 degrees was fitted from its upright box as a
  // head nearly upright: its region turned by 0 to 20 degrees, an eye box on
  // the forehead, and an identity that missed the person's other photos.
  // The fit from the box is checked by one more fit from its turn moved 20
  // degrees further the way it leans, and that lean came out of noise where
  // the first fit landed near upright: a man of a group photo, his head at
  // 44 degrees, fitted at -3 and checked from -23, came back to -8, and his
  // head was never searched. A small face checked at its head's turn, 8.2
  // degrees from its first fit, kept that first fit, the check allowed
  // small faces 10 degrees and the two fits made no group. And an upright
  // face whose first fit was right was fitted again at -61 degrees, where
  // two fits from turned boxes met at -47 about a face pasted over its
  // cheek, the refit not coming back to them.
  //
  // The portrait turned on a canvas that holds all of it, and close-ups cut
  // from that, with the box upright about the face, as detectors draw it;
  // copies of dlib's group photos as the tilt survey bench makes them, with
  // the boxes the trained detector drew on them; a composite made as the
  // tests of pasted faces make them.
  KnownFace const& portrait = testing::portrait();
  ASSERT_FALSE(portrait.photo.empty()) << "opencv-doc's portrait is missing";
  struct Head {
    std::string what;
    cv::Mat photo;
    Eyes eyes;                           // of the head to place, in pixels of the photo
    std::vector<cv::RotatedRect> boxes;  // in pixels of the copy the segmenter sees
  };
  std::vector<Head> heads;
  // The segmenter sees the photo at a longer side of 1280.
  auto const seen = [](cv::Mat const& photo, Eyes const& eyes) {
    float const scale = 1280.0f / static_cast<float>(std::max(photo.cols, photo.rows));
    return testing::detectionBox({eyes.a * scale, eyes.b * scale});
  };

  struct Tilt {
    float degrees;
    float closeUp;  // the square cut about the face, in eye distances; 0 for all of it
  };
  // clang-format off
  Tilt const tilts[] = {
      {0, 0},   {20, 0},  {30, 0},  {40, 0},  {45, 0},  {-30, 0},  {-45, 0},
      {30, 5},  {40, 5},  {45, 5},  {-40, 5}, {35, 3.5f},
  };
  // clang-format on
  for (Tilt const& tilt : tilts) {
    testing::TurnedPhoto const turned = testing::turnedAboutEyes(portrait, tilt.degrees);
    Eyes eyes = portrait.eyes.moved(turned.turn);
    cv::Mat const photo =
        tilt.closeUp > 0 ? _closeUpAbout(turned.photo, eyes, tilt.closeUp) : turned.photo;
    heads.push_back({"the portrait turned by " + std::to_string(tilt.degrees) +
                         " degrees, close-up " + std::to_string(tilt.closeUp),
                     photo,
                     eyes,
                     {seen(photo, eyes)}});
  }

  struct GroupCopy {
    char const* what;
    char const* photo;  // of dlib's examples
    Eyes eyes;          // of the head to place, in the photo upright
    float degrees;
    float closeUp;
    std::vector<cv::RotatedRect> boxes;
  };
  // clang-format off
  GroupCopy const groupCopies[] = {
      {"a man of a group photo fitted first near upright, his head at 44 degrees",
       "bald_guys.jpg", {{922.6f, 156.1f}, {990.8f, 160.5f}}, -40, 6,
       {{{672.5f, 593}, {629, 570}, 0}}},
      {"a small face of a group photo checked at its head's turn",
       "2008_007676.jpg", {{149.2f, 93.5f}, {167.0f, 91.2f}}, -40, 0,
       {{{829.5f, 689.5f}, {93, 105}, 0}, {{623.5f, 501}, {147, 156}, 0},
        {{884.5f, 770.5f}, {137, 93}, 0}, {{573.5f, 367.5f}, {115, 131}, 0}}},
  };
  // clang-format on
  for (GroupCopy const& copy : groupCopies) {
    cv::Mat const group = cv::imread(
        std::string("/usr/share/doc/libdlib19.1/examples/faces/") + copy.photo, cv::IMREAD_COLOR);
    ASSERT_FALSE(group.empty()) << "dlib's example photos are missing";
    cv::Mat turn;
    cv::Mat const turned = qor::testing::turnedOnCanvas(group, copy.degrees, turn);
    Eyes eyes = copy.eyes.moved(turn);
    cv::Mat const photo = copy.closeUp > 0 ? _closeUpAbout(turned, eyes, copy.closeUp) : turned;
    heads.push_back({copy.what, photo, eyes, copy.boxes});
  }

  KnownFace const& actor = _actor();
  ASSERT_FALSE(actor.photo.empty()) << "dlib's example photos are missing";
  Composite const composite = _pastedOnCheek(actor, actor, 0.5f, 0.9f, -0.2f);
  heads.push_back({"an upright face with another half as large pasted over its cheek",
                   composite.photo,
                   actor.eyes,
                   {seen(composite.photo, actor.eyes)}});

  for (Head const& head : heads) {
    SCOPED_TRACE(head.what);
    Segmenter segmenter(head.boxes,
                        _verifier(std::vector<std::vector<float>>(head.boxes.size(), _verdict(3))));
    segmenter.aligner_ = testing::sharedAligner();
    misc::ImageWrapper wrapper(head.photo);
    segmenter.segment(wrapper);
    auto const face = _regionAbout(_faces(wrapper), head.eyes, head.photo.size());
    ASSERT_NE(face, nullptr) << "no region with its eyes about the head's";
    EXPECT_NEAR(face->getAngle(), head.eyes.angle(), 8.0f);
    cv::Point2f const left(face->getLeftEyeCenter().first * head.photo.cols,
                           face->getLeftEyeCenter().second * head.photo.rows);
    cv::Point2f const right(face->getRightEyeCenter().first * head.photo.cols,
                            face->getRightEyeCenter().second * head.photo.rows);
    EXPECT_LT(cv::norm(left - head.eyes.a), 0.3 * head.eyes.distance())
        << left << " for " << head.eyes.a;
    EXPECT_LT(cv::norm(right - head.eyes.b), 0.3 * head.eyes.distance())
        << right << " for " << head.eyes.b;
  }
}

TEST(FaceRegionSegmenterTest, AFaceAgainstAnothersCheekKeepsItsRegionAndTheOthers) {
  // A smaller face that scored higher, lying mostly inside a larger face's
  // box (a child's face against a parent's cheek), took the larger face's
  // region away: the segmenter dropped a face when the smaller of the two
  // lay mostly inside the other, whichever came first. A small face that
  // scored lower went too: the regions reach over the forehead, so its
  // region lay mostly inside the larger one's; and one 0.8 to 0.89 inside
  // the larger one's box was dropped by the suppression. Here the Mona
  // Lisa's face, pasted against the portrait's cheek, reaches the
  // detector's suppression with the portrait's face, each with the score
  // the trained detector gave such faces.
  KnownFace const& portrait = testing::portrait();
  KnownFace const& pasted = _monaLisa();
  ASSERT_FALSE(portrait.photo.empty() || pasted.photo.empty()) << "opencv-doc is missing";
  cv::RotatedRect const portraitBox = testing::detectionBox(portrait.eyes);
  struct Case {
    char const* what;
    float size;    // the pasted face's box, as a share of the portrait's
    float inside;  // the share of the pasted face's box inside the portrait's
    bool first;    // the pasted face comes first (scores higher)
  };
  // clang-format off
  Case const composites[] = {
      {"a better face half as large, 0.6 inside",  0.5f, 0.6f,  true},
      {"a better face half as large, 0.75 inside", 0.5f, 0.75f, true},
      {"a better face half as large, 0.9 inside",  0.5f, 0.9f,  true},
      {"a weaker face a third as large, 0.6 inside", 0.35f, 0.6f, false},
      // The weaker faces below overlap the portrait's box by an
      // intersection over union under 0.3.
      {"a weaker face half as large, 0.8 inside",  0.5f, 0.8f,  false},
      {"a weaker face 0.6 as large, 0.85 inside",  0.6f, 0.85f, false},
      {"a weaker face 0.55 as large, 0.89 inside", 0.55f, 0.89f, false},
  };
  // clang-format on
  for (Case const& c : composites) {
    SCOPED_TRACE(c.what);
    Composite const composite = _pastedOnCheek(portrait, pasted, c.size, c.inside, 0.1f);
    cv::Mat const& photo = composite.photo;
    Segmenter segmenter(
        std::vector<face::RawFaceDetection>{
            _scored(c.first ? 0.989f : 0.996f, _seen(photo, portraitBox)),
            _scored(c.first ? 0.996f : 0.985f, _seen(photo, composite.pastedBox))},
        _verifier({_verdict(3), _verdict(3)}));
    segmenter.aligner_ = testing::sharedAligner();
    misc::ImageWrapper wrapper(photo);
    segmenter.segment(wrapper);
    auto const faces = _faces(wrapper);
    EXPECT_EQ(faces.size(), 2u);
    EXPECT_NE(_regionAbout(faces, portrait.eyes, photo.size()), nullptr) << "the portrait";
    EXPECT_NE(_regionAbout(faces, composite.pastedEyes, photo.size()), nullptr)
        << "the pasted face";
  }
}

TEST(FaceRegionSegmenterTest, NoRegionLiesAcrossAFaceAndOnePastedOnItsCheek) {
  // A face 0.7 as tall as another, pasted 0.9 inside that face's box
  // against its cheek, where the detector keeps one box for the two, got a
  // region lying across both people, one eye box on the pasted face's eye
  // and one on the portrait's: the fit from the box found them so, upright
  // with the faces' eyes level, turned by about -20 degrees (and fitted
  // again at that turn) with the pasted face lower.
  KnownFace const& portrait = testing::portrait();
  KnownFace const& pasted = _monaLisa();
  ASSERT_FALSE(portrait.photo.empty() || pasted.photo.empty()) << "opencv-doc is missing";
  struct Row {
    float inside;  // the share of the pasted face's box inside the portrait's
    float down;    // its middle below the portrait's box's, as a share of that box
    std::vector<face::RawFaceDetection> detections;  // in pixels of the 1280 copy
  };
  // The box and score the trained detector keeps on each composite: one box
  // for both faces. Where the pasted face sits 0.9 inside at the height of
  // the portrait's eyes or a little below, the fit from that box still lies
  // across the two; those composites are the limitation the README names,
  // not rows here.
  // clang-format off
  Row const rows[] = {
      {0.7f, -0.20f, {{0.987f, {436, 313, 415, 545}}}},
      {0.8f, -0.20f, {{0.990f, {445, 311, 402, 546}}}},
      {0.8f, 0.15f, {{0.947f, {431, 306, 422, 561}}}},
      {0.9f, -0.15f, {{0.976f, {445, 303, 402, 565}}}},
      {1.0f, -0.20f, {{0.928f, {432, 288, 415, 579}}}},
  };
  // clang-format on
  for (Row const& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.inside << " inside, " << row.down << " down");
    Composite const composite = _pastedOnCheek(portrait, pasted, 0.7f, row.inside, row.down);
    cv::Mat const& photo = composite.photo;
    Segmenter segmenter(row.detections, _verifier({_verdict(3)}));
    segmenter.aligner_ = testing::sharedAligner();
    misc::ImageWrapper wrapper(photo);
    segmenter.segment(wrapper);
    auto const faces = _faces(wrapper);
    ASSERT_EQ(faces.size(), 1u);
    // An eye box lies on the face whose eye is the nearest of the four, when
    // within half that face's eye distance: the pasted face's eye next to
    // the portrait's lies within half the portrait's eye distance of it too.
    auto const owner = [&](segmentation::RegionPoint const& box) {
      cv::Point2f const eye(box.first * static_cast<float>(photo.cols),
                            box.second * static_cast<float>(photo.rows));
      Eyes const* nearest = nullptr;
      double distance = 0;
      for (Eyes const* eyes : {&portrait.eyes, &composite.pastedEyes}) {
        for (cv::Point2f const& point : {eyes->a, eyes->b}) {
          if (nearest == nullptr || cv::norm(eye - point) < distance) {
            nearest = eyes;
            distance = cv::norm(eye - point);
          }
        }
      }
      return distance < 0.5 * nearest->distance() ? nearest : nullptr;
    };
    Eyes const* const left = owner(faces[0]->getLeftEyeCenter());
    Eyes const* const right = owner(faces[0]->getRightEyeCenter());
    EXPECT_FALSE(left != nullptr && right != nullptr && left != right) << "an eye box on each face";
    EXPECT_EQ(_regionAbout(faces, portrait.eyes, photo.size()), faces[0]) << "the portrait";
  }
}

// The mean absolute difference of two pictures of one size, over all
// channels.
double _meanDifference(cv::Mat const& a, cv::Mat const& b) {
  cv::Mat difference;
  cv::absdiff(a, b, difference);
  cv::Scalar const sums = cv::sum(difference);
  return (sums[0] + sums[1] + sums[2]) / static_cast<double>(difference.total() * 3);
}

TEST(FaceRegionSegmenterTest, ClippedCloseUpsAreCutAsTheAlignerFramedThem) {
  // The identity network saw close-ups framed otherwise than the same face
  // in a wider photo: where the segmenter had brought a region's forehead
  // or chin margin inside the photo, the cut lost that margin and the
  // network's letterbox enlarged and moved what was left, so that a
  // close-up's descriptor lay far from the person's other photos.
  misc::Resize const letterbox({224, 224}, misc::ResizeMethod::FILL);
  auto const letterboxed = [&](face::Face const& face) {
    cv::Mat input;
    letterbox(face.image, input);
    return input;
  };
  _forEachSegmentedCloseUp([&](CloseUpPhoto const& closeUp, FaceImageRegion const& found) {
    // The rectangle the aligner gave the segmenter, on the copy the
    // segmenter saw, as a region that may reach beyond the photo.
    cv::Mat const copy = misc::ImageWrapper(closeUp.photo)
                             .getImageByMaxDimension(1280, misc::ResizeMethod::SQUASH,
                                                     misc::ResizeSource::BEST_STORED_COPY,
                                                     misc::ColorSpace::BGR, true);
    cv::RotatedRect const aligned =
        std::get<0>(testing::sharedAligner()->align(copy, {closeUp.box}).front());
    auto const region = [&](cv::RotatedRect const& box) {
      return FaceImageRegion("FaceRegionSegmenter", 0, 10001,
                             {box.center.x / copy.cols, box.center.y / copy.rows},
                             box.size.width / copy.cols, box.size.height / copy.rows, box.angle,
                             segmentation::FACE_REGION_0);
    };
    cv::Mat const framed = letterboxed(face::faceOf(region(aligned), closeUp.photo, &letterbox));

    cv::Mat const cut =
        letterboxed(face::faceOf(found, closeUp.photo, &letterbox, testing::sharedAligner().get()));
    if (found.getHeight() == region(aligned).getHeight() &&
        found.getWidth() == region(aligned).getWidth()) {
      // A region the segmenter left as the aligner made it is cut as it
      // always was.
      cv::Mat const asStored = letterboxed(face::faceOf(found, closeUp.photo, &letterbox));
      EXPECT_EQ(cv::norm(cut, asStored, cv::NORM_INF), 0.0);
      return;
    }
    // A fit made again lands within about 1 % of the height of the first
    // (0.7 % on average over 72 faces of dlib's and OpenCV's examples), so
    // the cut may differ from the aligner's framing by less than that
    // framing with its top moved by 2 % of its height does; as stored, a
    // clipped close-up differs three to ten times as much.
    cv::RotatedRect higher = aligned;
    double const radians = aligned.angle * CV_PI / 180.0;
    float const step = 0.01f * aligned.size.height;
    higher.center += cv::Point2f(static_cast<float>(std::sin(radians)) * step,
                                 -static_cast<float>(std::cos(radians)) * step);
    higher.size.height += 2 * step;
    cv::Mat const offByTwo = letterboxed(face::faceOf(region(higher), closeUp.photo, &letterbox));
    EXPECT_LT(_meanDifference(cut, framed), _meanDifference(offByTwo, framed));

    // The region as the engine stores it and reads it back is cut the same.
    auto const readBack =
        std::dynamic_pointer_cast<FaceImageRegion const>(segmentation::deserializeImageRegion(
            segmentation::FACE_REGION_0,
            segmentation::serializeImageRegion(std::make_shared<FaceImageRegion>(found)),
            "FaceRegionSegmenter", 0, 10001));
    ASSERT_NE(readBack, nullptr);
    cv::Mat const again = letterboxed(
        face::faceOf(*readBack, closeUp.photo, &letterbox, testing::sharedAligner().get()));
    EXPECT_EQ(cv::norm(again, cut, cv::NORM_INF), 0.0);
  });
}

TEST(FaceRegionSegmenterTest, AFailingPhotoAddsNoRegion) {
  std::string const owner = "FaceRegionSegmenter: ";
  std::vector<cv::RotatedRect> const two = {{{300, 300}, {100, 100}, 0},
                                            {{600, 300}, {100, 100}, 0}};
  struct FailureCase {
    std::vector<cv::RotatedRect> boxes;
    std::shared_ptr<testing::FakeNeuralNet> verifier;
    std::string error;
  };
  // clang-format off
  FailureCase const cases[] = {
      {two, _verifier({_verdict(3), std::vector<float>(10, 0.1f)}),
       owner + "Invalid result from neural network (expected 11 classes, got 10 !)"},
      {two, _verifier({std::vector<float>(12, 0.1f)}),
       owner + "Invalid result from neural network (expected 11 classes, got 12 !)"},
      {two, _verifier({_verdict(3), _verdict(3)}, {"orientation", "other"}),
       owner + "Expected exactly one output in face verifier network"},
      {{{{300, 300}, {100, 100}, 0}, {{600, 300}, {100, 100}, 5}}, _verifier({_verdict(3)}),
       owner + "Faces with angles != 0° from face detector not supported!"},
  };
  // clang-format on
  for (FailureCase const& c : cases) {
    Segmenter segmenter(c.boxes, c.verifier);
    misc::ImageWrapper wrapper(cv::Mat(960, 1280, CV_8UC3, cv::Scalar::all(0)));
    EXPECT_EQ(testing::errorText([&] { segmenter.segment(wrapper); }), c.error);
    EXPECT_TRUE(wrapper.getImageRegions().empty()) << c.error;
  }

  segmentation::FaceRegionSegmenter unloaded;
  misc::ImageWrapper wrapper(cv::Mat(960, 1280, CV_8UC3, cv::Scalar::all(0)));
  EXPECT_EQ(testing::errorText([&] { unloaded.segment(wrapper); }),
            owner + "loadResources() has to be called first!");
}

// Six integer landmarks around a rectangle of 40 x 12 turned by `angle`
// about (100, 100): its corners and the middles of its long sides.
std::vector<cv::Point> _eyePoints(float angle) {
  cv::Point2f corners[4];
  cv::RotatedRect(cv::Point2f(100, 100), cv::Size2f(40, 12), angle).points(corners);
  std::vector<cv::Point> points;
  for (cv::Point2f const& c : corners) points.emplace_back(cvRound(c.x), cvRound(c.y));
  points.push_back((points[0] + points[1]) / 2);
  points.push_back((points[2] + points[3]) / 2);
  return points;
}

TEST(FaceRegionSegmenterTest, EyesTurnTowardTheFace) {
  struct EyeCase {
    float eye;
    float face;
    float expected;
  };
  // clang-format off
  EyeCase const cases[] = {
      {80,  0,  -10},  // 80 away: turned back by 90
      {45,  0,  45},   // exactly 45 away stays
      {0,   0,  0},    // upright (an outline of 90) turned to 0
      {10,  90, 100},  // on a face at 90: 80 away the other way
  };
  // clang-format on
  for (EyeCase const& c : cases) {
    std::vector<cv::Point> landmarks(68, cv::Point(100, 100));
    std::vector<cv::Point> const left = _eyePoints(c.eye);
    std::vector<cv::Point> const right = _eyePoints(c.eye + 90);
    std::copy(left.begin(), left.end(), landmarks.begin() + 36);
    std::copy(right.begin(), right.end(), landmarks.begin() + 42);
    auto const [leftEye, rightEye] = segmentation::determineEyeRegions(
        {cv::RotatedRect({100, 100}, {200, 200}, c.face), landmarks});
    EXPECT_NEAR(leftEye.angle, c.expected, 0.1) << c.eye << " on " << c.face;
    EXPECT_NEAR(leftEye.size.width, 80.0f, 3.0f) << c.eye;
    EXPECT_EQ(leftEye.size.width, leftEye.size.height);
    EXPECT_NEAR(leftEye.center.x, 100.0f, 1.0f);
    // The right eye, a quarter turn further, has the same outline.
    EXPECT_NEAR(rightEye.angle, leftEye.angle, 0.2f) << c.eye << " on " << c.face;
  }
  EXPECT_EQ(testing::errorText([] {
              segmentation::determineEyeRegions(
                  {cv::RotatedRect({1, 1}, {2, 2}, 0), std::vector<cv::Point>(47)});
            }),
            "determineEyeRegions: too few landmarks");
}

class FaceRegionSegmenterSetUpTest : public ::testing::Test {
 protected:
  void TearDown() override { misc::NeuralNetFactory::instance().reset(); }

  static misc::NeuralNetFactory& factory(std::string const& largeFaceModel) {
    std::vector<testing::TestNetwork> networks = {{"faceDetector", "face_detector_blue"},
                                                  {"faceVerifier", "face_verifier_frontal", 128}};
    testing::TaskMap tasks = {{{"FaceRegionSegmenter", "FACE_DETECTION"}, "faceDetector"},
                              {{"FaceRegionSegmenter", "FACE_VERIFICATION"}, "faceVerifier"}};
    if (!largeFaceModel.empty()) {
      networks.emplace_back("largeFaceDetector", largeFaceModel);
      tasks[{"FaceRegionSegmenter", "LARGE_FACE_DETECTION"}] = "largeFaceDetector";
    }
    return testing::configureFactory(networks, tasks);
  }

  static PluginParameters parameters() {
    return {{"FaceRegionSegmenter", {{"LANDMARK_DETECTOR", testing::landmarkModelPath()}}}};
  }
};

TEST_F(FaceRegionSegmenterSetUpTest, TheLargeFaceNetworkIsOptional) {
  struct LargeFaceCase {
    std::string model;
    bool multiscale;
  };
  // A large-face network whose model is missing is left out like none.
  for (LargeFaceCase const& c : {LargeFaceCase{"", false}, LargeFaceCase{"absent", false},
                                 LargeFaceCase{"face_detector_blue", true}}) {
    Segmenter segmenter(std::vector<cv::RotatedRect>{}, nullptr);
    segmenter.setNeuralNetFactory(&factory(c.model));
    segmenter.setPluginParameters(parameters());
    segmenter.loadResources();
    EXPECT_EQ(
        std::dynamic_pointer_cast<face::SSDMultiscaleFaceDetector>(segmenter.detector_) != nullptr,
        c.multiscale)
        << c.model;
    // An ordinary photo has no blue square, so no face.
    cv::Mat photo(600, 800, CV_8UC3);
    cv::randu(photo, 0, 256);
    misc::ImageWrapper wrapper(photo);
    segmenter.segment(wrapper);
    EXPECT_TRUE(wrapper.getImageRegions().empty()) << c.model;
  }
}

TEST_F(FaceRegionSegmenterSetUpTest, ReadsItsParameters) {
  qor::testing::TempFolder folder;
  std::string const missing = (folder.path() / "missing.dat").string();
  std::string const owner = "FaceRegionSegmenter: ";
  struct ParameterCase {
    PluginParameters parameters;
    std::string error;
  };
  // clang-format off
  ParameterCase const cases[] = {
      {{{"PortraitTagger", {}}},                                      owner + "Required plugin parameters not found!"},
      {{{"FaceRegionSegmenter", {}}},                                 owner + "Required plugin parameter LANDMARK_DETECTOR could not be found!"},
      {{{"FaceRegionSegmenter", {{"LANDMARK_DETECTOR", ""}}}},        owner + "Empty filename in parameter LANDMARK_DETECTOR"},
      {{{"FaceRegionSegmenter", {{"LANDMARK_DETECTOR", missing}}}},   owner + "File does not exists " + missing},
  };
  // clang-format on
  segmentation::FaceRegionSegmenter segmenter;
  for (ParameterCase const& c : cases) {
    EXPECT_EQ(testing::errorText([&] { segmenter.setPluginParameters(c.parameters); }), c.error);
  }
  EXPECT_EQ(testing::errorText([&] { segmenter.loadResources(); }),
            owner + "setNeuralNetFactory() has to be called first!");
  misc::NeuralNetFactory& empty = testing::configureFactory({}, {});
  EXPECT_EQ(testing::errorText([&] { segmenter.setNeuralNetFactory(&empty); }),
            "NeuralNetFactory - Neural net for element FaceRegionSegmenter and task "
            "FACE_DETECTION not found!");
}

}  // namespace face_region_segmenter_test
}  // namespace qor::algorithms
