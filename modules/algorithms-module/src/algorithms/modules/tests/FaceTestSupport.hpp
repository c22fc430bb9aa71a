#pragma once

// Faces for the tests of the aligners and of the taggers that outline faces:
// the landmark model the build links (loaded once per test program, it takes
// about a second), an aligner that hands out given landmarks, and face
// regions as a face segmenter adds them.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "PluginTestSupport.hpp"
#include "qor/algorithms/face/FaceAligner.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"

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

/// opencv-doc's portrait turned by `degrees` about its eyes on a grey canvas
/// that holds all of it, with the face region a face segmenter gives that
/// head: the searching aligner's rectangle and eyes, fitted from an upright
/// square about the face as a detector draws it. An empty photo when
/// opencv-doc is missing.
struct TiltedFace {
  cv::Mat photo;
  std::shared_ptr<segmentation::FaceImageRegion> region;
};

inline TiltedFace tiltedPortrait(float degrees) {
  cv::Mat const portrait =
      cv::imread("/usr/share/doc/opencv-doc/opencv4/html/227943776_1.jpg", cv::IMREAD_COLOR);
  if (portrait.empty()) return {};
  // Its eyes, read off the photo.
  cv::Point2f const eyeA(174.3f, 167.3f);
  cv::Point2f const eyeB(237.7f, 171.4f);
  cv::Point2f const middle = (eyeA + eyeB) * 0.5f;
  int const side = static_cast<int>(std::ceil(std::hypot(portrait.cols, portrait.rows)));
  cv::Mat turn = cv::getRotationMatrix2D(middle, degrees, 1.0);
  turn.at<double>(0, 2) += side / 2.0 - middle.x;
  turn.at<double>(1, 2) += side / 2.0 - middle.y;
  TiltedFace tilted;
  cv::warpAffine(portrait, tilted.photo, turn, {side, side}, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                 cv::Scalar::all(90));
  auto const distance = static_cast<float>(cv::norm(eyeB - eyeA));
  cv::Point2f const centre(static_cast<float>(side) / 2, static_cast<float>(side) / 2);
  cv::RotatedRect const box(centre + cv::Point2f(0.07f, 0.16f) * distance,
                            {3.35f * distance, 3.35f * distance}, 0);
  face::RotationalFaceAligner const aligner(landmarkModelPath());
  face::AlignedFace const aligned = aligner.align(tilted.photo, {box}).front();
  auto const& [rectangle, landmarks] = aligned;
  auto const size = static_cast<float>(side);
  tilted.region = std::make_shared<segmentation::FaceImageRegion>(
      "FaceRegionSegmenter", 0, 10001,
      segmentation::RegionPoint{rectangle.center.x / size, rectangle.center.y / size},
      rectangle.size.width / size, rectangle.size.height / size, rectangle.angle,
      segmentation::FACE_REGION_0);
  auto const eye = [&](int first) {
    cv::RotatedRect const outline = cv::minAreaRect(face::eyeLandmarks(landmarks, first));
    return std::pair(segmentation::RegionPoint{outline.center.x / size, outline.center.y / size},
                     2.0f * std::max(outline.size.width, outline.size.height) / size);
  };
  auto const [left, leftSide] = eye(face::landmark::LEFT_EYE_FIRST);
  auto const [right, rightSide] = eye(face::landmark::RIGHT_EYE_FIRST);
  tilted.region->setLeftEye(left, leftSide, leftSide, rectangle.angle);
  tilted.region->setRightEye(right, rightSide, rightSide, rectangle.angle);
  return tilted;
}

}  // namespace qor::algorithms::testing
