#pragma once

// Faces for the tests of the aligners and of the taggers that outline faces:
// the landmark model the build links (loaded once per test program, it takes
// about a second), an aligner that hands out given landmarks, face regions
// as a face segmenter adds them, and opencv-doc's portrait with its eyes,
// upright or turned, with the box a detector draws about its face.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "FaceRegionSegmenter.hpp"
#include "PluginTestSupport.hpp"
#include "qor/algorithms/face/FaceAligner.hpp"
#include "qor/algorithms/misc/ImageWrapper.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/testing/Files.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::algorithms::testing {

inline std::string landmarkModelPath() {
  return dataFile(
      "FaceRegionSegmenter/face_landmark_detector/shape_predictor_68_face_landmarks.dat");
}

/// The parameters of a tagger that outlines faces, as the edition gives
/// them, with the vocabulary `labels`.
inline PluginParameters faceTaggerParameters(std::string const& plugin, std::string const& labels) {
  return {{plugin,
           {{"LABELS", labels},
            {"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"},
            {"FACE_REGION_SEGMENTER", "FaceRegionSegmenter"},
            {"LANDMARK_DETECTOR", landmarkModelPath()}}}};
}

/// Writes into `file` a copy of the build's landmark model whose initial
/// shape (the shape every fit starts from, in coordinates of the box: part
/// i's x at value 2 i, its y at 2 i + 1) holds `value` at `index`. The
/// shape is the first item after the version (dlib/serialize.h: its rows
/// and columns, then each float as two integers, mantissa and exponent;
/// an integer is a control byte, its low bits the count of bytes that
/// follow, 0x80 for a negative value, then those bytes, least significant
/// first). The model file check lets values up to 2 through.
inline void writeLandmarkModelWithShapeValue(std::filesystem::path const& file, std::size_t index,
                                             float value) {
  std::string bytes = qor::testing::readFile(landmarkModelPath());
  std::size_t at = 0;
  auto const skipInteger = [&] { at += 1 + (static_cast<unsigned char>(bytes.at(at)) & 0x0F); };
  skipInteger();                                              // the version
  for (int i = 0; i < 2; ++i) skipInteger();                  // rows and columns
  for (std::size_t i = 0; i < 2 * index; ++i) skipInteger();  // the values before
  std::size_t const start = at;
  skipInteger();
  skipInteger();
  // value = mantissa * 2^-16, the exponent written as a negative integer.
  auto const mantissa = static_cast<std::int64_t>(std::lround(std::ldexp(value, 16)));
  std::string number(1, '\0');
  for (std::uint64_t rest = static_cast<std::uint64_t>(std::abs(mantissa)); rest != 0; rest >>= 8) {
    number += static_cast<char>(rest & 0xFF);
  }
  number[0] = static_cast<char>((number.size() - 1) | (mantissa < 0 ? 0x80 : 0));
  number += std::string("\x81\x10", 2);
  bytes.replace(start, at - start, number);
  qor::testing::writeFile(file, bytes);
}

/// The build's landmark model with part 36 (an eye corner) at x 1.99 in its
/// initial shape, within what the model file check lets through: written
/// once per test program, so that the program reads that model once.
inline std::string const& farEyeCornerModelPath() {
  static qor::testing::TempFolder const folder("far-eye-corner");
  static std::string const path = [] {
    std::filesystem::path const file = folder.path() / "shape_predictor_68_face_landmarks.dat";
    writeLandmarkModelWithShapeValue(file, 2 * face::landmark::LEFT_EYE_FIRST, 1.99f);
    return file.string();
  }();
  return path;
}

/// A frontal face region with no width left, as the segmenter gave the face
/// of dlib's Tom_Cruise_avp_2014_4.jpg on the model of farEyeCornerModelPath:
/// it fitted the face far larger than the photo, turned by -35 degrees, and
/// brought that rectangle in to the photo's edges until one side lay on the
/// other.
inline std::shared_ptr<segmentation::FaceImageRegion> regionOfNoWidth(int globalIndex) {
  return std::make_shared<segmentation::FaceImageRegion>(
      "FaceRegionSegmenter", globalIndex - 10000, globalIndex,
      segmentation::RegionPoint{0.65f, 0.58f}, 0.0f, 0.86f, -35.0f, segmentation::FACE_REGION_0);
}

/// The faces noted on `wrapper` as left out, each as "<plug-in> <region's
/// global index>: <why>".
inline std::vector<std::string> leftOutFaces(misc::ImageWrapper const& wrapper) {
  std::vector<std::string> faces;
  for (misc::LeftOutFace const& face : wrapper.getLeftOutFaces()) {
    faces.push_back(
        face.plugin + " " + std::to_string(face.regionIndex) + ": " +
        (face.reason == misc::FaceLeftOut::FITTED_FAR_OFF ? "fitted far off" : "empty picture"));
  }
  return faces;
}

/// The aligner on the 68-point model, made on first use.
inline std::shared_ptr<face::AbstractFaceAligner> const& sharedAligner() {
  static std::shared_ptr<face::AbstractFaceAligner> const aligner =
      std::make_shared<face::RotationalFaceAligner>(landmarkModelPath());
  return aligner;
}

/// Aligns with the given landmarks, the same list for every face.
class GivenLandmarksAligner : public face::RotationalFaceAligner {
 public:
  explicit GivenLandmarksAligner(std::vector<cv::Point> landmarks)
      : landmarks_(std::move(landmarks)) {}

  std::vector<std::vector<cv::Point>> detectLandmarks(
      cv::Mat const& /*image*/, std::vector<cv::RotatedRect> const& faces) const override {
    return std::vector<std::vector<cv::Point>>(faces.size(), landmarks_);
  }

 private:
  std::vector<cv::Point> landmarks_;
};

/// Outlines each face by the corners of its rectangle shrunk to 90 % about
/// its centre (four landmarks); the aligned rectangle is the face's own.
class BoxAligner : public face::AbstractFaceAligner {
 public:
  std::vector<face::AlignedFace> align(cv::Mat const& image,
                                       std::vector<cv::RotatedRect> const& faces) const override {
    std::vector<face::AlignedFace> aligned;
    std::vector<std::vector<cv::Point>> const outlines = detectLandmarks(image, faces);
    for (std::size_t i = 0; i < faces.size(); ++i) aligned.emplace_back(faces[i], outlines[i]);
    return aligned;
  }

  std::vector<std::vector<cv::Point>> detectLandmarks(
      cv::Mat const& /*image*/, std::vector<cv::RotatedRect> const& faces) const override {
    std::vector<std::vector<cv::Point>> outlines;
    for (cv::RotatedRect const& face : faces) {
      cv::Point2f corners[4];
      cv::RotatedRect(face.center, face.size * 0.9f, face.angle).points(corners);
      std::vector<cv::Point> outline;
      for (cv::Point2f const& c : corners) outline.emplace_back(cvRound(c.x), cvRound(c.y));
      outlines.push_back(std::move(outline));
    }
    return outlines;
  }
};

/// 68 landmarks of an upright face: the jaw from (100, 270) down to (196,
/// 350) and up to (292, 270), eye A around (150, 200), eye B around (240,
/// 200); the other points at (200, 260).
inline std::vector<cv::Point> uprightLandmarks() {
  std::vector<cv::Point> points(68, cv::Point(200, 260));
  for (int i = 0; i <= 16; ++i) points[i] = cv::Point(100 + 12 * i, 350 - 10 * std::abs(i - 8));
  cv::Point const eye[6] = {{-10, 0}, {-5, -3}, {5, -3}, {10, 0}, {5, 3}, {-5, 3}};
  for (int i = 0; i < 6; ++i) {
    points[36 + i] = cv::Point(150, 200) + eye[i];
    points[42 + i] = cv::Point(240, 200) + eye[i];
  }
  return points;
}

/// A face region of a face segmenter, upright, from relative centre and size.
inline std::shared_ptr<segmentation::FaceImageRegion> faceRegion(
    int globalIndex, cv::Point2f center, cv::Size2f size,
    segmentation::RegionType type = segmentation::FACE_REGION_0,
    std::string const& segmenter = "FaceRegionSegmenter") {
  return std::make_shared<segmentation::FaceImageRegion>(
      segmenter, globalIndex - 10000, globalIndex, segmentation::RegionPoint{center.x, center.y},
      size.width, size.height, 0.0f, type);
}

/// Where a face's eyes lie, in pixels of its photo.
struct Eyes {
  cv::Point2f a;  // landmarks 36 to 41, on the left of an upright face
  cv::Point2f b;  // landmarks 42 to 47

  cv::Point2f middle() const { return (a + b) * 0.5f; }
  float distance() const { return static_cast<float>(cv::norm(b - a)); }
  float angle() const {
    return static_cast<float>(std::atan2(b.y - a.y, b.x - a.x) * 180.0 / CV_PI);
  }
  Eyes moved(cv::Mat const& affine) const {
    std::vector<cv::Point2f> points = {a, b};
    cv::transform(points, points, affine);
    return {points[0], points[1]};
  }
};

/// A photo with its face's eyes (read off the photo); an empty picture when
/// the package that ships the photo is missing.
struct KnownFace {
  cv::Mat photo;
  Eyes eyes;
};

/// opencv-doc's portrait.
inline KnownFace const& portrait() {
  static KnownFace const face{
      cv::imread("/usr/share/doc/opencv-doc/opencv4/html/227943776_1.jpg", cv::IMREAD_COLOR),
      {{174.3f, 167.3f}, {237.7f, 171.4f}}};
  return face;
}

/// The square the segmenter takes of the upright box the trained detector
/// draws about a face with these eyes: on the portrait turned by -45
/// degrees, 3.35 times as wide as the eyes lie apart, its middle a little
/// right of and below theirs (2.6 to 3.4 times, upright to 45 degrees).
inline cv::RotatedRect detectionBox(Eyes const& eyes) {
  float const side = 3.35f * eyes.distance();
  return {eyes.middle() + cv::Point2f(0.07f, 0.16f) * eyes.distance(), {side, side}, 0};
}

/// A face's photo turned by `degrees` about its eyes' middle onto a grey
/// square canvas that holds all of it, that middle at the canvas's centre;
/// `turn` maps the photo's pixels onto the canvas.
struct TurnedPhoto {
  cv::Mat photo;
  cv::Mat turn;
};

inline TurnedPhoto turnedAboutEyes(KnownFace const& face, float degrees) {
  cv::Point2f const middle = face.eyes.middle();
  int const side = static_cast<int>(std::ceil(std::hypot(face.photo.cols, face.photo.rows)));
  TurnedPhoto turned;
  turned.turn = cv::getRotationMatrix2D(middle, degrees, 1.0);
  turned.turn.at<double>(0, 2) += side / 2.0 - middle.x;
  turned.turn.at<double>(1, 2) += side / 2.0 - middle.y;
  cv::warpAffine(face.photo, turned.photo, turned.turn, {side, side}, cv::INTER_LINEAR,
                 cv::BORDER_CONSTANT, cv::Scalar::all(90));
  return turned;
}

/// opencv-doc's portrait turned by `degrees` (turnedAboutEyes), with the
/// face region a face segmenter gives that head: the searching aligner's
/// rectangle and eyes, fitted from the detector's square about the face
/// (detectionBox). An empty photo when opencv-doc is missing.
struct TiltedFace {
  cv::Mat photo;
  std::shared_ptr<segmentation::FaceImageRegion> region;
};

inline TiltedFace tiltedPortrait(float degrees) {
  KnownFace const& face = portrait();
  if (face.photo.empty()) return {};
  TurnedPhoto const turned = turnedAboutEyes(face, degrees);
  TiltedFace tilted{turned.photo, nullptr};
  face::RotationalFaceAligner const aligner(landmarkModelPath());
  face::AlignedFace const aligned =
      aligner.align(tilted.photo, {detectionBox(face.eyes.moved(turned.turn))}).front();
  cv::RotatedRect const& rectangle = std::get<0>(aligned);
  auto const size = static_cast<float>(tilted.photo.cols);
  auto const relative = [size](cv::Point2f const& point) {
    return segmentation::RegionPoint{point.x / size, point.y / size};
  };
  tilted.region = std::make_shared<segmentation::FaceImageRegion>(
      "FaceRegionSegmenter", 0, 10001, relative(rectangle.center), rectangle.size.width / size,
      rectangle.size.height / size, rectangle.angle, segmentation::FACE_REGION_0);
  auto const [left, right] = segmentation::determineEyeRegions(aligned);
  tilted.region->setLeftEye(relative(left.center), left.size.width / size, left.size.height / size,
                            left.angle);
  tilted.region->setRightEye(relative(right.center), right.size.width / size,
                             right.size.height / size, right.angle);
  return tilted;
}

}  // namespace qor::algorithms::testing
