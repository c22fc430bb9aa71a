#include "qor/algorithms/face/FaceAligner.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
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

// The model corrects the turn of the box it starts from only within about
// 25 degrees of the head's (less on small faces): from an upright box a head
// tilted 40 degrees is fitted nearly upright, its eyes on the forehead.
// Each face is fitted from its rectangle and from the rectangle turned by
// these angles; fits that start near the head's turn agree on it, fits that
// start far from it each follow their own start. The first two are made for
// every face; when they agree (as on most faces, near upright) the others
// are not. Measured on heads turned by up to 45 degrees from opencv-doc's
// and dlib's example photos, whole and cut close, with the trained
// detector's boxes: 5 starts found about as many heads as 7 and upset no
// upright face that 7 did; 2 first fits as well as 3.
constexpr std::array<float, 5> FIT_TURNS = {0.0f, -30.0f, 30.0f, -60.0f, 60.0f};
constexpr std::size_t FIRST_FITS = 2;
// Degrees within which two fits' eye lines agree.
constexpr double SAME_TURN = 8.0;
// The side of the picture that the fits from turned rectangles look at: they
// only show the head's turn, which needs no more than a face of 160 pixels.
constexpr int PROBE_SIDE = 240;

cv::Point2f _eyeMean(std::vector<cv::Point> const& points, int first) {
  cv::Point2f sum(0.0f, 0.0f);
  for (cv::Point2f const& point : eyeLandmarks(points, first)) sum += point;
  return sum / static_cast<float>(landmark::EYE_POINTS);
}

// The line from eye A to eye B (at least 48 points).
cv::Point2f _eyeLine(std::vector<cv::Point> const& points) {
  return _eyeMean(points, landmark::RIGHT_EYE_FIRST) - _eyeMean(points, landmark::LEFT_EYE_FIRST);
}

// The angle of `eyeLine` in degrees.
double _angleOf(cv::Point2f const& eyeLine) {
  return std::atan2(eyeLine.y, eyeLine.x) * 180.0 / PI;
}

// `degrees` brought into (-180, 180].
double _wrapped(double degrees) {
  double const turned = std::remainder(degrees, 360.0);
  return turned == -180.0 ? 180.0 : turned;
}

// The model's points of the face in a box of `width` x `height` in the
// middle of `cutOut`, in pixels of the image it was cut from by `toCutOut`
// (truncated; they may lie outside the image).
std::vector<cv::Point> _fitInMiddle(LandmarkModel const& model, cv::Mat const& cutOut,
                                    cv::Mat const& toCutOut, long width, long height) {
  cv::Mat toImage;
  cv::invertAffineTransform(toCutOut, toImage);
  long const left = (cutOut.cols - width) / 2;
  long const top = (cutOut.rows - height) / 2;
  std::vector<cv::Point> points =
      predictLandmarks(model, cutOut,
                       cv::Rect(static_cast<int>(left), static_cast<int>(top),
                                static_cast<int>(width), static_cast<int>(height)));
  for (cv::Point& point : points) point = ip::transformPoint<int>(toImage, point);
  return points;
}

// The model's points of the face in `frame`, in pixels of `image`: the
// frame cut out upright, enlarged by 1.5, the model run on a box in the
// middle of the cut-out covering `factor` of each side.
std::vector<cv::Point> _fit(LandmarkModel const& model, cv::Mat const& image,
                            cv::RotatedRect const& frame, float factor) {
  auto const [crop, toCrop] = ip::regionOfInterest(image, frame, CUT_OUT_EXPANSION);
  return _fitInMiddle(model, crop, toCrop, std::lround(factor * static_cast<float>(crop.cols)),
                      std::lround(factor * static_cast<float>(crop.rows)));
}

// The model's points of the face in the square `frame`, in pixels of
// `image`, as _fit finds them with the box covering the frame, but from one
// warp of the image: the frame turned upright and enlarged by
// CUT_OUT_EXPANSION, scaled down to at most `longest` pixels across.
// Cutting a turned face as the aligner's first fit does warps a canvas
// twice the face's bounding box; this warps only the picture the model
// looks at.
std::vector<cv::Point> _fitWarped(LandmarkModel const& model, cv::Mat const& image,
                                  cv::RotatedRect const& frame, int longest, int interpolation) {
  double const cutOut = CUT_OUT_EXPANSION * static_cast<double>(frame.size.width);
  int const side = std::max(1, static_cast<int>(std::lround(std::min<double>(cutOut, longest))));
  cv::Mat_<double> toCrop = cv::getRotationMatrix2D(frame.center, frame.angle, side / cutOut);
  toCrop(0, 2) += side / 2.0 - frame.center.x;
  toCrop(1, 2) += side / 2.0 - frame.center.y;
  cv::Mat crop;
  cv::warpAffine(image, crop, toCrop, cv::Size(side, side), interpolation, cv::BORDER_CONSTANT,
                 cv::Scalar::all(0));
  long const box = std::lround(static_cast<double>(side) / CUT_OUT_EXPANSION);
  return _fitInMiddle(model, crop, toCrop, box, box);
}

// One fit from `face` turned by FIT_TURNS[i], with its eye line's angle.
struct TurnedFit {
  std::vector<cv::Point> points;
  double angle = 0.0;
};

// The landmarks of `face`, fitted at the head's own turn where the fits
// from FIT_TURNS show it: the turn on which most of them agree (within
// SAME_TURN of one of them; on a tie the turn nearer the rectangle's
// angle). The face is then fitted again from the model's own square about
// it, turned to that turn. The first fit stands when no two agree, and when
// it is among those that agree and their turn lies within SAME_TURN of the
// rectangle's angle.
std::vector<cv::Point> _fitAtOwnTurn(LandmarkModel const& model, cv::Mat const& image,
                                     cv::RotatedRect const& face) {
  std::vector<TurnedFit> fits;
  fits.reserve(FIT_TURNS.size());
  auto const fitTurned = [&](float turn) {
    cv::RotatedRect const start(face.center, face.size, face.angle + turn);
    std::vector<cv::Point> points = _fitWarped(model, image, start, PROBE_SIDE, cv::INTER_LINEAR);
    double const angle = _angleOf(_eyeLine(points));
    fits.push_back({std::move(points), angle});
  };
  std::vector<cv::Point> first =
      _fit(model, image, face, LandmarkBasedFaceAligner::detectionFactor(face.angle));
  // Without both eyes' points there is no eye line to agree on; the
  // aligner refuses such faces.
  if (first.size() < landmark::THROUGH_EYES) return first;
  double const firstAngle = _angleOf(_eyeLine(first));
  fits.push_back({std::move(first), firstAngle});
  // The fits within SAME_TURN of fit i: how many, and their mean turn.
  struct Agreement {
    std::size_t count = 0;
    double turn = 0.0;
  };
  auto const agreeing = [&fits](std::size_t i) {
    Agreement agreement;
    double sum = 0.0;
    for (TurnedFit const& other : fits) {
      double const difference = _wrapped(other.angle - fits[i].angle);
      if (std::abs(difference) <= SAME_TURN) {
        ++agreement.count;
        sum += difference;
      }
    }
    agreement.turn = fits[i].angle + sum / static_cast<double>(agreement.count);
    return agreement;
  };
  auto const tilt = [&face](Agreement const& agreement) {
    return std::abs(_wrapped(agreement.turn - face.angle));
  };
  std::size_t best = 0;
  Agreement most;
  for (std::size_t round = 0; round < 2; ++round) {
    std::size_t const until = round == 0 ? FIRST_FITS : FIT_TURNS.size();
    for (std::size_t i = fits.size(); i < until; ++i) fitTurned(FIT_TURNS[i]);
    best = 0;
    most = agreeing(0);
    // More fits agreeing win; of as many, the turn nearer the rectangle's
    // angle, a head being tilted less more often (a false turn can gather
    // two fits as closely as the head's own).
    for (std::size_t i = 1; i < fits.size(); ++i) {
      Agreement const candidate = agreeing(i);
      if (candidate.count > most.count ||
          (candidate.count == most.count && tilt(candidate) < tilt(most))) {
        best = i;
        most = candidate;
      }
    }
    if (most.count == FIRST_FITS) break;
  }
  bool const firstStands =
      most.count < 2 || (std::abs(_wrapped(fits[best].angle - fits[0].angle)) <= SAME_TURN &&
                         std::abs(_wrapped(most.turn - face.angle)) <= SAME_TURN);
  if (firstStands) return std::move(fits[0].points);
  cv::RotatedRect frame = landmarkFrame(model, fits[best].points);
  if (!(frame.size.width >= 1.0f)) return std::move(fits[best].points);
  frame.angle = static_cast<float>(most.turn);
  return _fitWarped(model, image, frame, std::numeric_limits<int>::max(), cv::INTER_CUBIC);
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
    landmarks.push_back(_fitAtOwnTurn(*model, image, face));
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
    double const angle = _angleOf(eyeLine);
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
