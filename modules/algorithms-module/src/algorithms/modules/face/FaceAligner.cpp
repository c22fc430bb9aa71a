#include "qor/algorithms/face/FaceAligner.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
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

// Degrees within which two fits' eye lines agree.
constexpr double SAME_TURN = 8.0;

// The model corrects the turn of the box it starts from only within about
// 25 degrees of the head's (less on small faces): from an upright box a head
// tilted 40 degrees is fitted nearly upright, its eyes on the forehead, or
// turned the mirror way. A fit that starts near the head's turn comes back
// to it; one that starts far from it follows its start.
//
// So the first fit, from the face's rectangle, is checked by one run of the
// model from its own turn moved CHECK_TURN further the way it tilts: a head
// at the first fit's turn draws that run back to within SETTLED of it (or
// past it by no more than OVERSHOOT); a head elsewhere does not. Only a face
// that fails the check is fitted from its rectangle turned by SEARCH_TURNS,
// and fitted again at the turn most of those fits agree on. On the photos
// the survey bench turns by up to 50 degrees, whole and cut close, this
// places as many heads right as fitting every face from all those turns,
// in about 30 % fewer runs of the model.
constexpr double CHECK_TURN = 20.0;
constexpr double SETTLED = 0.25 * CHECK_TURN;
constexpr double OVERSHOOT = 8.0;
// The model corrects a small face's turn less: from CHECK_TURN off, a face
// whose eyes lie fewer than SMALL_FACE_EYES pixels apart often stops 5 to
// 10 degrees short of its own. The check allows it up to SAME_TURN, which
// spares a small upright face the search. A check that stops further off has
// found a turn of its own, which the search then confirms: a small face of a
// group photo, its head at 32 degrees, fitted first at 24 and checked at 32,
// kept 24 while the check was allowed 10 degrees (dlib's 2008_007676.jpg
// turned by -40 degrees).
constexpr double SMALL_FACE_EYES = 40.0;
constexpr double SMALL_FACE_SETTLED = SAME_TURN;
// A first fit within SAME_TURN of its rectangle leans one way or the other
// by chance, so the check looks the other way too (four runs in all): a
// head tilted 44 degrees, fitted at -3 and checked from -23, came back to
// -8, while the model drew a run from 17 on to 40. That second check
// settles the face unless the model draws it on more than STAYED_NEAR past
// its own start; then the head is searched. One that stays near its start
// shows no head there: a small upright face of dlib's 2007_007763.jpg
// stayed at its start, and a search from every side found no turn. A check
// drawn on more than DRAWN_FAR past its start votes with the search's fits
// (it set the head at 44 degrees right, with the search's fit from 30); one
// drawn on less does not: on faces with another pasted over their cheek,
// the pasted face drew it 3 to 12 degrees past its start, and with its vote
// an upright face was turned 20 to 31 degrees toward the pasted one.
constexpr double STAYED_NEAR = 2.0;
constexpr double DRAWN_FAR = 15.0;
// A settled face tilted up to REFIT_BEYOND from its rectangle keeps its
// first fit (three runs); one tilted further is fitted once more from the
// model's own square at its turn, which the model fits best from (four
// runs). Refitting every face tilted past SAME_TURN placed two more of the
// survey's 3795 heads right but turned three more the mirror way, for 0.17
// runs a face more on dlib's bald_guys.jpg.
constexpr double REFIT_BEYOND = 2.0 * SAME_TURN;
constexpr std::array<double, 4> SEARCH_TURNS = {-30.0, 30.0, -60.0, 60.0};
// The search fits each turn from a drawn box, in two runs, but the face of a
// picture so small that its eyes lie fewer than TINY_FACE_EYES pixels apart
// in one: the second run changed no head the survey places right, and on a
// collage of dlib's example photos at 1280 pixels (63 faces, most of them
// this small) the model's runs fall from 4.9 to 4.1 a face.
constexpr double TINY_FACE_EYES = 20.0;
// The side of the picture that the check and the search look at: they
// only show the head's turn, which needs no more than a face of 160 pixels.
constexpr int PROBE_SIDE = 240;

// The line from eye A to eye B (at least 48 points).
cv::Point2f _eyeLine(std::vector<cv::Point> const& points) {
  return eyeMiddle(points, landmark::RIGHT_EYE_FIRST) - eyeMiddle(points, landmark::LEFT_EYE_FIRST);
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

int _truncated(double value) {
  return static_cast<int>(
      std::clamp<double>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The model's points of the face in a box of `width` x `height` in the
// middle of `cutOut`, in pixels of the image it was cut from by `toCutOut`
// (truncated; they may lie outside the image).
std::vector<cv::Point> _fitInMiddle(LandmarkModel const& model, cv::Mat const& cutOut,
                                    cv::Mat const& toCutOut, long width, long height,
                                    FitRuns runs = FitRuns::TWICE) {
  cv::Mat toImage;
  cv::invertAffineTransform(toCutOut, toImage);
  long const left = (cutOut.cols - width) / 2;
  long const top = (cutOut.rows - height) / 2;
  std::vector<cv::Point> points =
      predictLandmarks(model, cutOut,
                       cv::Rect(static_cast<int>(left), static_cast<int>(top),
                                static_cast<int>(width), static_cast<int>(height)),
                       runs);
  for (cv::Point& point : points) {
    // Truncated as transformPoint<int> does, but a point fitted far off
    // stays far off instead of leaving the range of an int.
    cv::Point2d const mapped = ip::transformPoint<double>(toImage, cv::Point2d(point));
    point = cv::Point(_truncated(mapped.x), _truncated(mapped.y));
  }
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
                                  cv::RotatedRect const& frame, int longest, int interpolation,
                                  FitRuns runs) {
  double const cutOut = CUT_OUT_EXPANSION * static_cast<double>(frame.size.width);
  int const side = std::max(1, static_cast<int>(std::lround(std::min<double>(cutOut, longest))));
  cv::Mat_<double> toCrop = cv::getRotationMatrix2D(frame.center, frame.angle, side / cutOut);
  toCrop(0, 2) += side / 2.0 - frame.center.x;
  toCrop(1, 2) += side / 2.0 - frame.center.y;
  cv::Mat crop;
  cv::warpAffine(image, crop, toCrop, cv::Size(side, side), interpolation, cv::BORDER_CONSTANT,
                 cv::Scalar::all(0));
  long const box = std::lround(static_cast<double>(side) / CUT_OUT_EXPANSION);
  return _fitInMiddle(model, crop, toCrop, box, box, runs);
}

// A fitted point lies within this many of its start's sides from the
// start's centre; a fit beyond it (a damaged model's, whose leaves carry the
// points far off) found no face.
constexpr float PLAUSIBLE_REACH = 3.0f;

bool _plausible(std::vector<cv::Point> const& points, cv::RotatedRect const& start) {
  double const reach =
      PLAUSIBLE_REACH * static_cast<double>(std::max(start.size.width, start.size.height));
  return std::all_of(points.begin(), points.end(), [&](cv::Point const& point) {
    return std::abs(point.x - static_cast<double>(start.center.x)) <= reach &&
           std::abs(point.y - static_cast<double>(start.center.y)) <= reach;
  });
}

// The rectangle align() derives from a face's landmarks (at least 48):
// around the jaw line and the eyes, upright in the frame turned by the eye
// line, centred between the eyes along it, moved a quarter of its height
// toward the forehead, then 1.5 times as high and 1.1 times as large.
cv::RotatedRect _alignedRectangle(std::vector<cv::Point> const& points, cv::Point2f const& pivot) {
  cv::Point2f const eyeA = eyeMiddle(points, landmark::LEFT_EYE_FIRST);
  cv::Point2f const eyeB = eyeMiddle(points, landmark::RIGHT_EYE_FIRST);
  cv::Point2f const eyeLine = eyeB - eyeA;
  cv::Mat_<double> const rotation = cv::getRotationMatrix2D(pivot, _angleOf(eyeLine), 1.0);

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
  return rect;
}

// One fit of a face and its eye line's angle.
struct TurnedFit {
  std::vector<cv::Point> points;
  double angle = 0.0;
};

TurnedFit _turnedFit(std::vector<cv::Point> points) {
  double const angle = _angleOf(_eyeLine(points));
  return {std::move(points), angle};
}

// The fits within SAME_TURN of one of them: how many, their mean eye-line
// angle, and how closely they agree (their mean distance from it).
struct Agreement {
  std::size_t count = 0;
  double turn = 0.0;
  double spread = 0.0;
};

Agreement _agreeing(std::vector<TurnedFit> const& fits, TurnedFit const& around) {
  Agreement agreement;
  double sum = 0.0;
  for (TurnedFit const& fit : fits) {
    double const difference = _wrapped(fit.angle - around.angle);
    if (std::abs(difference) <= SAME_TURN) {
      ++agreement.count;
      sum += difference;
    }
  }
  agreement.turn = around.angle + sum / static_cast<double>(agreement.count);
  for (TurnedFit const& fit : fits) {
    if (std::abs(_wrapped(fit.angle - around.angle)) <= SAME_TURN) {
      agreement.spread += std::abs(_wrapped(fit.angle - agreement.turn));
    }
  }
  agreement.spread /= static_cast<double>(agreement.count);
  return agreement;
}

// Whether `a` shows the head's turn rather than `b`: more fits agree on it,
// or as many agree more closely. Fits drawn to the head's own turn meet
// within about a degree; fits that each followed their start part of the
// way, or found the mirror of a head turned far, meet more loosely. Ties
// given to the group that holds the first fit instead turned 14 more heads
// of the survey's held-out photos the mirror way: a first fit that went the
// mirror way is often joined by one fit that started on its side.
bool _showsTheTurn(Agreement const& a, Agreement const& b) {
  if (a.count != b.count) return a.count > b.count;
  return a.spread < b.spread;
}

// A refit whose region grows past this multiple of the first fit's has
// taken in more than its face: a neighbour, or the background (the refits
// that set a head right grew by up to 2.3 times).
constexpr float LARGEST_GROWTH = 3.0f;
// A refit whose eyes lie more than this many times as far apart as the first
// fit's, or whose eyes' middle lies more than EYES_MOVE of the first fit's
// eye distance from the first fit's, has left the face the first fit found:
// an eye on a neighbour's, or on a face pasted against its cheek. The refits
// that set a head right in the survey spread the eyes by up to 2.2 times and
// moved their middle by up to 1.28 eye distances.
constexpr double EYES_SPREAD = 2.5;
constexpr double EYES_MOVE = 1.3;

bool _inside(cv::RotatedRect const& box, cv::Point2f const& point) {
  cv::Point2f corners[4];
  box.points(corners);
  return cv::pointPolygonTest(std::vector<cv::Point2f>(corners, corners + 4), point, false) >= 0;
}

cv::Point2f _eyesMiddle(std::vector<cv::Point> const& points) {
  return (eyeMiddle(points, landmark::LEFT_EYE_FIRST) +
          eyeMiddle(points, landmark::RIGHT_EYE_FIRST)) *
         0.5f;
}

// Whether `refit` keeps to the face of `face` that `first` found: its region
// no more than LARGEST_GROWTH times the first fit's, its eyes' middle inside
// the face's rectangle, its eyes within EYES_SPREAD and EYES_MOVE of the
// first fit's, and no other face's centre inside its region that the first
// fit's region left out. A refit that breaks one found another face, or the
// turn of none, and would take that face's place or lie across two.
bool _keepsToItsFace(std::vector<cv::Point> const& refit, std::vector<cv::Point> const& first,
                     cv::RotatedRect const& face, std::vector<cv::RotatedRect> const& others) {
  cv::RotatedRect const region = _alignedRectangle(refit, face.center);
  cv::RotatedRect const firstRegion = _alignedRectangle(first, face.center);
  if (region.size.area() > LARGEST_GROWTH * firstRegion.size.area()) return false;
  cv::Point2f const eyes = _eyesMiddle(refit);
  if (!_inside(face, eyes)) return false;
  double const firstEyes = cv::norm(_eyeLine(first));
  if (cv::norm(_eyeLine(refit)) > EYES_SPREAD * firstEyes ||
      cv::norm(eyes - _eyesMiddle(first)) > EYES_MOVE * firstEyes) {
    return false;
  }
  return std::none_of(others.begin(), others.end(), [&](cv::RotatedRect const& other) {
    return _inside(region, other.center) && !_inside(firstRegion, other.center);
  });
}

// `fits[0]` fitted again from the model's own square about the fit of the
// group that shows the head's turn (_showsTheTurn), turned to that turn, one
// run: the landmarks of the face. The first fit stands where no two fits
// agree, where it agrees with that group and their turn lies within
// SAME_TURN of the rectangle's angle, and where the refit does not keep to
// its face. A first fit alone within SAME_TURN of the rectangle also stands
// against two fits whose refit lands more than SAME_TURN from their turn:
// the refit is a third fit there, and fits drawn to a head's own turn meet
// it (on the survey's photos within about 6 degrees), while two that met about no
// head's turn let it go on (an upright face with another pasted over its
// cheek: fits at -46 and -48 degrees, the refit at -62). How far apart the
// two lie does not tell them: two that met at a head's own turn on those
// photos lay up to 8 degrees apart, and holding loose pairs to the first
// fit lost four heads there.
std::vector<cv::Point> _fitAtGroupTurn(LandmarkModel const& model, cv::Mat const& image,
                                       cv::RotatedRect const& face, std::vector<TurnedFit>& fits,
                                       std::vector<cv::RotatedRect> const& others) {
  std::size_t best = 0;
  Agreement most = _agreeing(fits, fits[0]);
  for (std::size_t i = 1; i < fits.size(); ++i) {
    Agreement const candidate = _agreeing(fits, fits[i]);
    if (_showsTheTurn(candidate, most)) {
      best = i;
      most = candidate;
    }
  }
  std::vector<cv::Point>& first = fits[0].points;
  if (most.count < 2) return std::move(first);
  bool const firstAgrees = std::abs(_wrapped(fits[best].angle - fits[0].angle)) <= SAME_TURN;
  if (firstAgrees && std::abs(_wrapped(most.turn - face.angle)) <= SAME_TURN) {
    return std::move(first);
  }
  bool const loneAgainstPair = most.count == 2 &&
                               std::abs(_wrapped(fits[0].angle - face.angle)) <= SAME_TURN &&
                               _agreeing(fits, fits[0]).count == 1;
  cv::RotatedRect frame = landmarkFrame(model, fits[best].points);
  // The refit's picture is sized by fitted points: it is never larger
  // across than the photo.
  double const diagonal = std::hypot(image.cols, image.rows);
  if (!(frame.size.width >= 1.0f) || CUT_OUT_EXPANSION * frame.size.width > diagonal) {
    return std::move(first);
  }
  frame.angle = static_cast<float>(most.turn);
  std::vector<cv::Point> refit = _fitWarped(model, image, frame, std::numeric_limits<int>::max(),
                                            cv::INTER_CUBIC, FitRuns::ONCE);
  if (!_plausible(refit, frame) || !_keepsToItsFace(refit, first, face, others) ||
      (loneAgainstPair && std::abs(_wrapped(_angleOf(_eyeLine(refit)) - most.turn)) > SAME_TURN)) {
    return std::move(first);
  }
  return refit;
}

// A fit of the face in `start` (the rectangle at another turn) from one warp
// of PROBE_SIDE pixels, in `runs` of the model; none when it lies far off
// (a damaged model's fit shows nothing).
std::optional<TurnedFit> _probe(LandmarkModel const& model, cv::Mat const& image,
                                cv::RotatedRect const& start, FitRuns runs) {
  std::vector<cv::Point> points =
      _fitWarped(model, image, start, PROBE_SIDE, cv::INTER_LINEAR, runs);
  if (!_plausible(points, start)) return std::nullopt;
  return _turnedFit(std::move(points));
}

// The landmarks of `face`: the first fit from its rectangle, checked (see
// CHECK_TURN) and, where the check finds the head elsewhere, searched at
// SEARCH_TURNS; fitted again at the head's own turn when that lies more
// than SAME_TURN from the rectangle's angle (_fitAtGroupTurn). With
// FaceTurn::GIVEN the first fit is the face's. `others` are the other faces
// of the photo. No landmarks when the first fit lies far off, or the
// rectangle covers no pixel.
std::vector<cv::Point> _fitAtOwnTurn(LandmarkModel const& model, cv::Mat const& image,
                                     cv::RotatedRect const& face, FaceTurn turn,
                                     std::vector<cv::RotatedRect> const& others) {
  if (!(face.size.width >= 1.0f) || !(face.size.height >= 1.0f)) return {};
  std::vector<cv::Point> first =
      _fit(model, image, face, LandmarkBasedFaceAligner::detectionFactor(face.angle));
  if (!_plausible(first, face)) return {};
  // Without both eyes' points there is no eye line to check; the aligner
  // refuses such faces.
  if (turn == FaceTurn::GIVEN || first.size() < landmark::THROUGH_EYES) return first;

  std::vector<TurnedFit> fits;
  fits.push_back(_turnedFit(std::move(first)));
  double const eyes = cv::norm(_eyeLine(fits[0].points));
  double const tilt = _wrapped(fits[0].angle - face.angle);
  double const side = tilt >= 0.0 ? 1.0 : -1.0;
  // How far on from the first fit's turn a check started `towards` (+1 or
  // -1) CHECK_TURN from it comes to rest that way: about 0 where the model
  // draws it back, CHECK_TURN where it stays at its start; none where it
  // lies far off.
  auto const check = [&](double towards) {
    cv::RotatedRect const start(face.center, face.size,
                                static_cast<float>(fits[0].angle + towards * CHECK_TURN));
    std::optional<TurnedFit> fit = _probe(model, image, start, FitRuns::ONCE);
    double const on = fit ? towards * _wrapped(fit->angle - fits[0].angle) : 0.0;
    return std::pair(std::move(fit), on);
  };
  auto const settles = [](std::optional<TurnedFit> const& fit, double on, double within) {
    return fit && on >= -OVERSHOOT && on <= within;
  };
  std::optional<TurnedFit> drawnOn;
  auto [leaning, on] = check(side);
  if (settles(leaning, on, eyes < SMALL_FACE_EYES ? SMALL_FACE_SETTLED : SETTLED)) {
    if (std::abs(tilt) > REFIT_BEYOND) {
      fits.push_back(std::move(*leaning));
      return _fitAtGroupTurn(model, image, face, fits, others);
    }
    if (std::abs(tilt) > SAME_TURN) return std::move(fits[0].points);
    auto [other, otherOn] = check(-side);
    if (settles(other, otherOn, CHECK_TURN + STAYED_NEAR)) return std::move(fits[0].points);
    if (other && otherOn > CHECK_TURN + DRAWN_FAR) drawnOn = std::move(other);
  }
  // The check follows its start: the head's turn is searched from every
  // side, each fit from a drawn box (two runs) but a tiny face's, since fits
  // of one run group less often at the head's turn. The check the way the
  // first fit leans stays out of the vote: with it, one side would count a
  // fit more. So does the other check, but where the model drew it on far.
  FitRuns const runs = eyes < TINY_FACE_EYES ? FitRuns::ONCE : FitRuns::TWICE;
  for (double searched : SEARCH_TURNS) {
    cv::RotatedRect const start(face.center, face.size, static_cast<float>(face.angle + searched));
    if (std::optional<TurnedFit> probe = _probe(model, image, start, runs)) {
      fits.push_back(std::move(*probe));
    }
  }
  if (drawnOn) fits.push_back(std::move(*drawnOn));
  return _fitAtGroupTurn(model, image, face, fits, others);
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

cv::Point2f eyeMiddle(std::vector<cv::Point> const& landmarks, int first) {
  cv::Point2f sum(0.0f, 0.0f);
  for (cv::Point2f const& point : eyeLandmarks(landmarks, first)) sum += point;
  return sum / static_cast<float>(landmark::EYE_POINTS);
}

LandmarkBasedFaceAligner::LandmarkBasedFaceAligner(std::string const& modelPath, FaceTurn turn)
    : modelPath_(modelPath), turn_(turn) {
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
  std::vector<cv::RotatedRect> others;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    others.assign(faces.begin(), faces.end());
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
    landmarks.push_back(_fitAtOwnTurn(*model, image, faces[i], turn_, others));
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
    // A face the model fitted far off is lost, not the photo.
    if (points.empty()) {
      aligned.emplace_back(cv::RotatedRect(), points);
      continue;
    }
    if (points.size() < landmark::THROUGH_EYES) {
      throw std::runtime_error("RotationalFaceAligner: too few landmarks");
    }
    cv::RotatedRect const rect = _alignedRectangle(points, faces[i].center);
    aligned.emplace_back(rect, points);
  }
  return aligned;
}

}  // namespace qor::algorithms::face
