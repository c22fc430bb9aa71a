#include "qor/algorithms/face/FaceRegions.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "qor/algorithms/face/FaceAligner.hpp"
#include "qor/algorithms/face/RectangleSides.hpp"
#include "qor/algorithms/face/SSDFaceDetector.hpp"
#include "qor/algorithms/ip/ImageGeometry.hpp"
#include "qor/algorithms/misc/ImagePreprocessing.hpp"
#include "qor/algorithms/misc/ImageWrapper.hpp"

namespace qor::algorithms::face {

namespace {

// The face segmenter's parameter that names its landmark model.
constexpr char const* LANDMARK_DETECTOR = "LANDMARK_DETECTOR";

// The map from the pixels of `box`'s cut-out at `scale` to the pixels of
// the photo: the cut-out's pixel (x, y) lies on the photo at the point its
// full-resolution pixel ((x + 0.5) / scale - 0.5, ...) lies on, as a linear
// resize of the full-resolution cut-out would take it.
cv::Matx23d _cutOutToPhoto(cv::RotatedRect const& box, double scale) {
  double const radians = box.angle * CV_PI / 180.0;
  double const ux = std::cos(radians);
  double const uy = std::sin(radians);
  double const step = 1.0 / scale;
  // From the cut-out's first pixel centre to the box's centre, in pixels
  // of the full-resolution cut-out along its own axes.
  double const along = 0.5 * step - 0.5 - (box.size.width - 1.0) / 2.0;
  double const across = 0.5 * step - 0.5 - (box.size.height - 1.0) / 2.0;
  return {ux * step, -uy * step, box.center.x + along * ux - across * uy,
          uy * step, ux * step,  box.center.y + along * uy + across * ux};
}

// `box` (pixels of `photo`) cut out upright and scaled by `scale` in one
// pass over the pixels it covers (_cutOutToPhoto), black outside the photo;
// empty when a side scales to less than half a pixel.
cv::Mat _scaledCutOut(cv::Mat const& photo, cv::RotatedRect const& box, double scale) {
  cv::Size const size(cvRound(box.size.width * scale), cvRound(box.size.height * scale));
  // warpAffine takes a size of no pixels for the photo's own: a box some
  // hundred times longer than wide would come out as a picture of the
  // photo's size.
  if (size.empty()) return {};
  cv::Mat cut;
  cv::warpAffine(photo, cut, _cutOutToPhoto(box, scale), size,
                 cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar::all(0));
  return cut;
}

// The letterbox scale `input` would shrink a cut-out of `size` by; 0 when
// it would not shrink it (or is no letterbox).
double _shrinkingScale(cv::Size2f const& size, misc::ImagePreprocessor const* input) {
  auto const* const resize = dynamic_cast<misc::Resize const*>(input);
  if (resize == nullptr || resize->method() != misc::ResizeMethod::FILL) return 0.0;
  if (!(size.width >= 1.0f) || !(size.height >= 1.0f)) return 0.0;
  double const scale = misc::letterboxScale(size, resize->size());
  return scale < 1.0 ? scale : 0.0;
}

// --- The aligner's framing of a region the segmenter brought inside the photo

// The segmenter fits the landmarks on the photo scaled so that its longer
// side is its detector's input; fitted again at that scale, they see the
// face as that fit saw it.
constexpr double LANDMARK_FIT_SIDE = SMALL_FACES_DETECTION_RESOLUTION;

// A corner within this share of the photo's side from an edge lies on it:
// the segmenter stops a side it moves 1e-3 pixels of its 1280 inside, and
// relative coordinates round at about 1e-7.
constexpr double ON_EDGE = 1e-5;

// The fit again starts as from a face detector's box: a square centred
// this many of the region's half-widths below the eye line, this many on a
// side (the region is 1.1 jaw widths wide). Over the 72 faces of dlib's
// and OpenCV's example photos, the rectangle fitted from there lay within
// 0.7 % of its height of the one fitted from a detector's box (mean of the
// largest difference of a side; 2.7 % at most), and it stayed so from 0.3
// to 0.4 below and from 2.2 to 2.6 on a side.
constexpr double START_BELOW_EYES = 0.35;
constexpr double START_SIDE = 2.4;

// The aligner reads the photo around a box enlarged by 1.5 and turned with
// it; the upright bounds of the box twice enlarged hold that at any angle.
constexpr float WINDOW_ENLARGEMENT = 2.0f;

// The starting box's angle: the region's, rounded to the multiples of 45
// degrees that the segmenter's verifier gives its boxes, where the
// segmenter's first fit from there stood; the region's own where it lies
// further from that multiple (the segmenter fitted the head again at its
// own turn).
constexpr float VERIFIER_ANGLE_STEP = 45.0f;
constexpr float FIRST_FIT_TURN = 8.0f;

float _startAngle(float regionAngle) {
  float const verifier = VERIFIER_ANGLE_STEP * std::round(regionAngle / VERIFIER_ANGLE_STEP);
  return std::abs(regionAngle - verifier) <= FIRST_FIT_TURN ? verifier : regionAngle;
}

using enum RectangleSides::Side;

// Whether `box` shares no area with a photo of `size`.
bool _whollyOutside(cv::RotatedRect const& box, cv::Size const& size) {
  cv::RotatedRect const photo(
      cv::Point2f(static_cast<float>(size.width) / 2.0f, static_cast<float>(size.height) / 2.0f),
      cv::Size2f(static_cast<float>(size.width), static_cast<float>(size.height)), 0.0f);
  std::vector<cv::Point2f> overlap;
  return cv::rotatedRectangleIntersection(box, photo, overlap) == cv::INTERSECT_NONE;
}

// Whether `value` lies on 0 or on `limit`, not beyond: regions stored
// before the segmenter brought them inside may reach past the photo, and
// theirs are the aligner's sides.
bool _onEdge(double value, double limit) {
  double const tolerance = ON_EDGE * limit;
  return std::abs(value) < tolerance || std::abs(value - limit) < tolerance;
}

// The sides of `box` that the segmenter moved in to the edge of a photo of
// `size`: for each corner on an edge, the one of its two sides that it
// moves for that edge, the side whose axis runs more nearly across it.
std::array<bool, 4> _sidesOnEdge(RectangleSides const& box, cv::Size2d const& size) {
  std::array<bool, 4> moved{};
  for (int widthSide : {LEFT, RIGHT}) {
    for (int heightSide : {TOP, BOTTOM}) {
      cv::Point2d const corner = box.corner(widthSide, heightSide);
      if (_onEdge(corner.x, size.width)) {
        moved[std::abs(box.u.x) >= std::abs(box.v.x) ? widthSide : heightSide] = true;
      }
      if (_onEdge(corner.y, size.height)) {
        moved[std::abs(box.u.y) >= std::abs(box.v.y) ? widthSide : heightSide] = true;
      }
    }
  }
  return moved;
}

cv::Point2d _pixels(segmentation::RegionPoint const& point, cv::Size const& photo) {
  return {static_cast<double>(point.first) * photo.width,
          static_cast<double>(point.second) * photo.height};
}

// The rectangle `aligner` fits to the face around the eyes `eyes` (pixels
// of `photo`) of a region `region` of that photo, fitted on the photo at
// the segmenter's scale; none when the photo holds nothing of its start.
std::optional<RectangleSides> _fittedAgain(cv::Mat const& photo, RectangleSides const& region,
                                           cv::Point2d const& eyes,
                                           AbstractFaceAligner const& aligner) {
  double const eyesAlong = (eyes - region.centre).dot(region.u);
  double const halfWidth = std::max(eyesAlong - region.at[LEFT], region.at[RIGHT] - eyesAlong);
  cv::Point2d const centre = eyes + START_BELOW_EYES * halfWidth * region.v;
  auto const side = static_cast<float>(START_SIDE * halfWidth);
  float const angle = _startAngle(static_cast<float>(region.angle));
  cv::Point2f const start(static_cast<float>(centre.x), static_cast<float>(centre.y));

  cv::Rect2f const window =
      cv::RotatedRect(start, cv::Size2f(side, side) * WINDOW_ENLARGEMENT, angle).boundingRect2f() &
      cv::Rect2f(0.0f, 0.0f, static_cast<float>(photo.cols), static_cast<float>(photo.rows));
  if (window.empty()) return std::nullopt;
  double const scale = LANDMARK_FIT_SIDE / std::max(photo.cols, photo.rows);
  cv::RotatedRect const windowBox((window.tl() + window.br()) * 0.5f, window.size(), 0.0f);
  cv::Matx23d const toPhoto = _cutOutToPhoto(windowBox, scale);
  double const step = toPhoto(0, 0);
  cv::Point2f const startInWindow(static_cast<float>((start.x - toPhoto(0, 2)) / step),
                                  static_cast<float>((start.y - toPhoto(1, 2)) / step));
  std::vector<AlignedFace> const fitted = aligner.align(
      _scaledCutOut(photo, windowBox, scale),
      {cv::RotatedRect(startInWindow, cv::Size2f(side, side) * static_cast<float>(scale), angle)});
  // No face where the model fitted it far off.
  if (fitted.size() != 1 || !wasFitted(fitted.front())) return std::nullopt;
  cv::RotatedRect const& inWindow = std::get<0>(fitted.front());
  return RectangleSides(
      cv::RotatedRect(cv::Point2f(static_cast<float>(step * inWindow.center.x + toPhoto(0, 2)),
                                  static_cast<float>(step * inWindow.center.y + toPhoto(1, 2))),
                      inWindow.size * static_cast<float>(step), inWindow.angle));
}

// The rectangle, in pixels of `photo`, in which the aligner framed the face
// of `region` where the segmenter moved sides of it in to the photo's edge:
// those sides back where `aligner` puts them when it fits the face again
// (never further in). None for a region the segmenter left as the aligner
// made it, or where the fit moves no side out.
std::optional<cv::RotatedRect> _alignersFraming(segmentation::FaceImageRegion const& region,
                                                cv::Mat const& photo,
                                                AbstractFaceAligner const& aligner) {
  // Framed from the eyes' middle, which an eye under a pixel (none, or one
  // the segmenter clipped at the photo's edge) does not give.
  if (coversNoPixel(region.getLeftEyePixelRectangle(photo)) ||
      coversNoPixel(region.getRightEyePixelRectangle(photo))) {
    return {};
  }
  cv::Point2d const centre = _pixels(region.getCenter(), photo.size());
  RectangleSides const exact(cv::RotatedRect(
      cv::Point2f(static_cast<float>(centre.x), static_cast<float>(centre.y)),
      cv::Size2f(static_cast<float>(static_cast<double>(region.getWidth()) * photo.cols),
                 static_cast<float>(static_cast<double>(region.getHeight()) * photo.rows)),
      region.getAngle()));
  std::array<bool, 4> const moved = _sidesOnEdge(exact, photo.size());
  if (std::none_of(moved.begin(), moved.end(), [](bool side) { return side; })) return {};

  cv::Point2d const eyes = (_pixels(region.getLeftEyeCenter(), photo.size()) +
                            _pixels(region.getRightEyeCenter(), photo.size())) *
                           0.5;
  std::optional<RectangleSides> const fitted = _fittedAgain(photo, exact, eyes, aligner);
  // A fit turned against the region found another face, or none; so did a
  // fit that lies wholly outside the photo, which holds the region and its
  // eyes (moved out to it, a side took the cut far beyond the photo).
  if (!fitted ||
      std::abs(std::remainder(fitted->angle - exact.angle, 360.0)) > VERIFIER_ANGLE_STEP / 2.0 ||
      _whollyOutside(fitted->rectangle(), photo.size())) {
    return {};
  }
  RectangleSides framing(region.getPixelRectangle(photo));
  bool out = false;
  for (int side : {LEFT, RIGHT, TOP, BOTTOM}) {
    if (!moved[side]) continue;
    double const again = framing.sideOf(*fitted, side);
    bool const further =
        side == LEFT || side == TOP ? again < framing.at[side] : again > framing.at[side];
    if (!further) continue;
    framing.at[side] = again;
    out = true;
  }
  if (!out) return {};
  return framing.rectangle();
}

}  // namespace

std::shared_ptr<segmentation::FaceImageRegion const> expectFaceRegion(
    std::shared_ptr<segmentation::ImageRegion const> const& region, std::string const& owner) {
  auto face = std::dynamic_pointer_cast<segmentation::FaceImageRegion const>(region);
  if (!face) {
    throw std::runtime_error(owner + ": Expected face image region from face segmenter!");
  }
  return face;
}

cv::Mat cutOut(cv::Mat const& photo, cv::RotatedRect const& box,
               misc::ImagePreprocessor const* input) {
  double const scale = _shrinkingScale(box.size, input);
  if (scale > 0.0) return _scaledCutOut(photo, box, scale);
  return ip::regionOfInterest(photo, box, 1.0f).first;
}

bool coversNoPixel(segmentation::FaceImageRegion const& region, cv::Mat const& photo) {
  return coversNoPixel(region.getPixelRectangle(photo));
}

bool coversNoPixel(cv::RotatedRect const& pixels) {
  return !(pixels.size.width >= 1.0f && pixels.size.height >= 1.0f);
}

Face faceOf(segmentation::FaceImageRegion const& region, cv::Mat const& photo,
            misc::ImagePreprocessor const* input, AbstractFaceAligner const* aligner) {
  cv::RotatedRect const box(cv::Point2f(region.getCenter().first, region.getCenter().second),
                            cv::Size2f(region.getWidth(), region.getHeight()), region.getAngle());
  bool const frontal = region.getRegionType() == segmentation::FACE_REGION_0;
  // Nothing to cut, nor to start a fit from.
  if (coversNoPixel(region, photo)) return Face(region.getLocalIndex(), box, cv::Mat(), frontal);
  if (aligner != nullptr) {
    if (auto const framing = _alignersFraming(region, photo, *aligner)) {
      return Face(region.getLocalIndex(), box, cutOut(photo, *framing, input), frontal);
    }
  }
  cv::RotatedRect const pixels = region.getPixelRectangle(photo);
  double const scale = _shrinkingScale(pixels.size, input);
  return Face(region.getLocalIndex(), box,
              scale > 0.0 ? _scaledCutOut(photo, pixels, scale) : region.getRoi(photo), frontal);
}

void leaveOut(misc::ImageWrapper& photo, std::string const& plugin,
              segmentation::FaceImageRegion const& region, misc::FaceLeftOut reason) {
  // The bounds of the turned rectangle in pixels, where a turn is a turn
  // (relative units stretch it with the photo's sides).
  cv::Mat const full = photo.getOriginal(/*minSide=*/0);
  cv::Rect2f const bounds = region.getPixelRectangle(full).boundingRect2f();
  auto const columns = static_cast<float>(full.cols);
  auto const rows = static_cast<float>(full.rows);
  photo.leaveOutFace(
      {plugin,
       region.getGlobalIndex(),
       {bounds.x / columns, bounds.y / rows, bounds.width / columns, bounds.height / rows},
       reason});
}

std::string segmenterLandmarkModel(PluginParameters const& parameters,
                                   std::string const& segmenter) {
  auto const entry = parameters.find(segmenter);
  if (entry == parameters.end()) return {};
  auto const model = entry->second.find(LANDMARK_DETECTOR);
  return model == entry->second.end() ? std::string() : model->second;
}

}  // namespace qor::algorithms::face
