#include "qor/algorithms/face/FaceAligner.hpp"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "qor/algorithms/face/LandmarkModel.hpp"
#include "qor/algorithms/ip/ImageGeometry.hpp"
#include "qor/algorithms/ip/ImageGeometryHelpers.hpp"

namespace qor::algorithms::face {

namespace {

// The face is cut out this much larger than its rectangle, so that the
// model sees the whole head.
constexpr float CUT_OUT_EXPANSION = 1.5f;
// Upright and diagonal faces are found more tightly by face detectors
// than faces at other angles, so the model's box is smaller for them.
constexpr float FACTOR_AT_MULTIPLES_OF_45 = 0.5f;
constexpr float FACTOR_OTHERWISE = 2.0f / 3.0f;

constexpr double PI = 3.141592653589793;

cv::Point2f _eyeMean(std::vector<cv::Point> const& points, int first) {
  cv::Point2f sum(0.0f, 0.0f);
  for (cv::Point2f const& point : eyeLandmarks(points, first)) sum += point;
  return sum / static_cast<float>(landmark::EYE_POINTS);
}

}  // namespace

std::vector<cv::Point2f> eyeLandmarks(std::vector<cv::Point> const& landmarks, int first) {
  std::vector<cv::Point2f> points;
  points.reserve(landmark::EYE_POINTS);
  for (int i = first; i < first + landmark::EYE_POINTS; ++i) {
    points.emplace_back(static_cast<float>(landmarks[i].x), static_cast<float>(landmarks[i].y));
  }
  return points;
}

LandmarkBasedFaceAligner::LandmarkBasedFaceAligner(std::string const& modelPath)
    : modelPath_(modelPath) {
  // The model is read for fits only, but a file that does not read fails
  // here, with the plug-in's load, rather than at every face.
  checkLandmarkModel(modelPath_);
}

LandmarkBasedFaceAligner::LandmarkBasedFaceAligner() = default;

LandmarkBasedFaceAligner::~LandmarkBasedFaceAligner() = default;

float LandmarkBasedFaceAligner::detectionFactor(float angle) {
  int const degrees = static_cast<int>(angle);
  return std::abs(degrees) % 45 == 0 ? FACTOR_AT_MULTIPLES_OF_45 : FACTOR_OTHERWISE;
}

std::vector<std::vector<cv::Point>> LandmarkBasedFaceAligner::detectLandmarks(
    cv::Mat const& image, std::vector<cv::RotatedRect> const& faces) const {
  if (modelPath_.empty()) throw std::runtime_error("LandmarkBasedFaceAligner: no landmark model");
  std::vector<std::vector<cv::Point>> landmarks;
  if (faces.empty()) return landmarks;
  std::shared_ptr<LandmarkModel const> const model = modelForFit(modelPath_);
  landmarks.reserve(faces.size());
  for (cv::RotatedRect const& face : faces) {
    auto const [crop, toCrop] = ip::regionOfInterest(image, face, CUT_OUT_EXPANSION);
    cv::Mat toImage;
    cv::invertAffineTransform(toCrop, toImage);

    float const factor = detectionFactor(face.angle);
    long const width = std::lround(factor * static_cast<float>(crop.cols));
    long const height = std::lround(factor * static_cast<float>(crop.rows));
    long const left = (crop.cols - width) / 2;
    long const top = (crop.rows - height) / 2;
    std::vector<cv::Point> points =
        predictLandmarks(*model, crop,
                         cv::Rect(static_cast<int>(left), static_cast<int>(top),
                                  static_cast<int>(width), static_cast<int>(height)));
    for (cv::Point& point : points) point = ip::transformPoint<int>(toImage, point);
    landmarks.push_back(std::move(points));
  }
  return landmarks;
}

std::vector<AlignedFace> RotationalFaceAligner::align(
    cv::Mat const& image, std::vector<cv::RotatedRect> const& faces) const {
  std::vector<std::vector<cv::Point>> const landmarks = detectLandmarks(image, faces);
  std::vector<AlignedFace> aligned;
  aligned.reserve(faces.size());
  for (std::size_t i = 0; i < faces.size(); ++i) {
    std::vector<cv::Point> const& points = landmarks[i];
    if (points.size() < landmark::THROUGH_EYES) {
      throw std::runtime_error("RotationalFaceAligner: too few landmarks");
    }
    cv::Point2f const eyeA = _eyeMean(points, landmark::LEFT_EYE_FIRST);
    cv::Point2f const eyeB = _eyeMean(points, landmark::RIGHT_EYE_FIRST);
    cv::Point2f const eyeLine = eyeB - eyeA;
    double const angle = std::atan2(eyeLine.y, eyeLine.x) * 180.0 / PI;
    cv::Mat_<double> const rotation = cv::getRotationMatrix2D(faces[i].center, angle, 1.0);

    std::vector<cv::Point> outline(points.begin() + landmark::JAW_FIRST,
                                   points.begin() + landmark::JAW_LAST + 1);
    outline.insert(outline.end(), points.begin() + landmark::LEFT_EYE_FIRST,
                   points.begin() + landmark::RIGHT_EYE_FIRST + landmark::EYE_POINTS);
    cv::RotatedRect rect = ip::fitAxisRect(outline, rotation);

    // Along the eye line the rectangle is centred between the eyes; across
    // it, it stays where the outline put it.
    cv::Vec2f direction(eyeLine.x, eyeLine.y);
    cv::normalize(direction, direction);
    cv::Point2f const unit(direction[0], direction[1]);
    cv::Point2f const middle = (eyeA + eyeB) * 0.5f;
    rect.center += (unit.dot(middle) - unit.dot(rect.center)) * unit;

    // Toward the forehead by a quarter of the height, before enlarging.
    double const phi = rect.angle * PI / 180.0;
    double const shift = 0.25 * rect.size.height;
    rect.center.x = static_cast<float>(rect.center.x + shift * std::sin(phi));
    rect.center.y = static_cast<float>(rect.center.y - shift * std::cos(phi));
    rect.size.height *= 1.5f;
    rect.size.width *= 1.1f;
    rect.size.height *= 1.1f;
    aligned.emplace_back(rect, points);
  }
  return aligned;
}

}  // namespace qor::algorithms::face
