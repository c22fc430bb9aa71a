#include "FaceRegionSegmenter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>

#include <boost/dll/alias.hpp>
#include <opencv2/imgproc.hpp>

#include "qor/algorithms/face/FaceRegions.hpp"
#include "qor/algorithms/face/RectangleSides.hpp"
#include "qor/algorithms/ip/ImageGeometry.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/utility/PluginParameterReading.hpp"
#include "qor/independent/CheckedLookup.hpp"
#include "qor/neural_net_interface/ImageTensor.hpp"
#include "qor/neural_net_interface/NeuralNet.hpp"

namespace qor::algorithms::segmentation {

namespace {

constexpr char const* NAME = "FaceRegionSegmenter";
constexpr char const* OWNER = "FaceRegionSegmenter";
constexpr char const* TASK_DETECTION = "FACE_DETECTION";
constexpr char const* TASK_LARGE_FACE_DETECTION = "LARGE_FACE_DETECTION";
constexpr char const* TASK_VERIFICATION = "FACE_VERIFICATION";
constexpr char const* PARAMETER_LANDMARK_DETECTOR = "LANDMARK_DETECTOR";

// The verification network's classes: 0 to 7 faces turned by these angles
// (degrees), 8 and 9 no faces, 10 a face to leave unaligned.
constexpr std::array<float, 8> CLASS_ANGLES = {-135, -45, -90, 0, 135, 180, 45, 90};
constexpr int NO_FACE_A = 8;
constexpr int NO_FACE_B = 9;
constexpr int UNALIGNED_FACE = 10;
constexpr std::size_t VERIFICATION_CLASSES = 11;

// A fitted face is taken for part of one kept before it (_isPartOf) when
// it lies PART_OF_FACE_INSIDE inside it and covers PART_OF_FACE_AREA of it,
// as the detector's suppression takes a box for a face it lies in, or when
// it lies EYE_SHARER_INSIDE inside it with an eye on one of its eyes. The
// landmark fit draws a box about an eye, the nose and the mouth of a
// close-up out to a region 0.85 to 0.94 inside the face's, covering 0.37 to
// 0.5 of it (once, fitted again at a turn of its own, 0.248), with one of
// its eyes on one of the face's, 0.1 of the face's eye distance away; a
// real face against another's cheek, 0.75 to 0.9 inside its region and a
// quarter as large or more, has eyes of its own (324 crops of dlib's
// Tom_Cruise_avp_2014_4.jpg, 95 to 60 %, one region each; 288 faces 0.4
// to 0.7 as tall as a portrait's, pasted against its cheek, none lost to
// the portrait's region).
constexpr float PART_OF_FACE_INSIDE = 0.9f;
constexpr float PART_OF_FACE_AREA = 0.25f;
constexpr float EYE_SHARER_INSIDE = 0.75f;
// An eye within this share of a face's eye distance from one of its eyes
// is that eye.
constexpr double SAME_EYE = 0.3;

// From pixels of the scaled photo to coordinates relative to the full-size
// photo. The scaled photo's shorter side was truncated, so dividing by it
// alone would stretch that axis a little; the aspect ratio of the full-size
// photo sets it right.
class RelativeFrame {
 public:
  RelativeFrame(double aspectRatio, cv::Mat const& photo)
      : columns_(static_cast<float>(photo.cols)), rows_(static_cast<float>(photo.rows)) {
    if (aspectRatio <= 1.0) {
      fx_ = static_cast<float>(1.0 / aspectRatio * photo.cols / photo.rows);
    } else {
      fy_ = static_cast<float>(aspectRatio * photo.rows / photo.cols);
    }
  }

  float x(float value) const { return fx_ * value / columns_; }
  float y(float value) const { return fy_ * value / rows_; }
  RegionPoint center(cv::RotatedRect const& box) const {
    return {x(box.center.x), y(box.center.y)};
  }
  // The full-size photo's extent in pixels of the scaled one: a little
  // more than the scaled photo where its shorter side was truncated.
  cv::Size2f photo() const { return {columns_ / fx_, rows_ / fy_}; }

 private:
  float columns_;
  float rows_;
  float fx_ = 1.0f;
  float fy_ = 1.0f;
};

// A corner brought in stops this many pixels inside the edge, so that
// rounding in relative coordinates cannot carry it out again.
constexpr double EDGE_MARGIN = 1e-3;
constexpr int CLIPPING_PASSES = 16;

double _along(cv::Point2d const& p, int imageAxis) { return imageAxis == 0 ? p.x : p.y; }

// `box` with its sides moved in, each along its own axis, until its corners
// lie within the `photo` rectangle from (0, 0); the angle stays. The face of
// a close-up would otherwise take a region running past the photo's edge
// (the forehead margin above, the chin below), and an eye near the edge an
// eye box beyond it. A side moves only as far as a corner needs; a box that
// cannot be brought in that way (its centre outside the photo, or a turned
// box far larger than the photo, whose sides come in until one lies on the
// other) becomes the upright part of its bounding box inside.
cv::RotatedRect _withinPhoto(cv::RotatedRect const& box, cv::Size2f const& photo) {
  face::RectangleSides sides(box);
  // The width axis's sides first (LEFT, RIGHT), then the height axis's.
  std::array<cv::Point2d, 2> const axes = {sides.u, sides.v};
  auto const side = [&sides](int axis, int which) -> double& { return sides.at[2 * axis + which]; };
  std::array<double, 2> const limit = {photo.width, photo.height};
  bool inside = false;
  for (int pass = 0; pass < CLIPPING_PASSES && !inside; ++pass) {
    inside = true;
    for (int corner = 0; corner < 4; ++corner) {
      std::array<int, 2> const which = {corner & 1, (corner >> 1) & 1};
      for (int bound = 0; bound < 2; ++bound) {
        double const value = _along(sides.corner(face::RectangleSides::LEFT + which[0],
                                                 face::RectangleSides::TOP + which[1]),
                                    bound);
        // How far the corner must come back along this image axis.
        double excess = 0.0;
        if (value > limit[bound]) excess = value - limit[bound] + EDGE_MARGIN;
        if (value < 0.0) excess = value - EDGE_MARGIN;
        if (excess == 0.0) continue;
        inside = false;
        // Of the corner's two sides, the one that, moved in, brings the
        // corner back fastest.
        int chosen = -1;
        double rate = 0.0;
        for (int axis = 0; axis < 2; ++axis) {
          double const r = _along(axes[axis], bound) * (which[axis] == 1 ? -1.0 : 1.0);
          // Moving the side in by d shifts the corner by d * r.
          if (r * excess < 0.0 && std::abs(r) > std::abs(rate)) {
            chosen = axis;
            rate = r;
          }
        }
        if (chosen < 0) continue;
        double const step = -excess / rate;
        double& moved = side(chosen, which[chosen]);
        double const opposite = side(chosen, 1 - which[chosen]);
        moved += which[chosen] == 1 ? -step : step;
        moved = which[chosen] == 1 ? std::max(moved, opposite) : std::min(moved, opposite);
      }
    }
  }
  // Less than a pixel across holds no face.
  cv::RotatedRect const within = sides.rectangle();
  if (!inside || within.size.width < 1.0f || within.size.height < 1.0f) {
    // The part of the bounding box inside; for a box wholly outside, the
    // point of the photo's edge nearest it, of no size.
    cv::Rect2f const bounds = box.boundingRect2f();
    auto const inPhoto = [&photo](float x, float y) {
      return cv::Point2f(std::clamp(x, 0.0f, photo.width), std::clamp(y, 0.0f, photo.height));
    };
    cv::Point2f const topLeft = inPhoto(bounds.x, bounds.y);
    cv::Point2f const bottomRight = inPhoto(bounds.x + bounds.width, bounds.y + bounds.height);
    return cv::RotatedRect((topLeft + bottomRight) * 0.5f, cv::Size2f(bottomRight - topLeft), 0.0f);
  }
  return within;
}

// `face` (pixels of the scaled photo) brought within the photo; none where
// less than a pixel of it is left across, on the scaled photo, where the
// face was found, or on the full-size photo of `full` pixels, where the
// plug-ins after the segmenter cut it. There it is measured as
// FaceImageRegion::getPixelRectangle measures a region: its relative size
// times the photo's. A face fitted wholly outside the photo, or found on a
// sliver of its edge, holds nothing of it.
std::optional<cv::RotatedRect> _regionBox(RelativeFrame const& frame, cv::RotatedRect const& face,
                                          cv::Size const& full) {
  cv::RotatedRect const box = _withinPhoto(face, frame.photo());
  cv::RotatedRect const onFull(
      {},
      cv::Size2f(static_cast<float>(full.width) * frame.x(box.size.width),
                 static_cast<float>(full.height) * frame.y(box.size.height)),
      0.0f);
  if (face::coversNoPixel(box) || face::coversNoPixel(onFull)) return std::nullopt;
  return box;
}

// The middles of a face's eyes; none without their landmarks.
std::vector<cv::Point2f> _eyes(face::AlignedFace const& face) {
  std::vector<cv::Point2f> eyes;
  auto const& landmarks = std::get<1>(face);
  if (landmarks.size() < face::landmark::THROUGH_EYES) return eyes;
  for (int first : {face::landmark::LEFT_EYE_FIRST, face::landmark::RIGHT_EYE_FIRST}) {
    eyes.push_back(face::eyeMiddle(landmarks, first));
  }
  return eyes;
}

// Whether `candidate` (a fitted face, or a face left unaligned without
// landmarks) is part of the face `earlier` was fitted to (see
// PART_OF_FACE_INSIDE).
bool _isPartOf(face::AlignedFace const& candidate, face::AlignedFace const& earlier) {
  cv::RotatedRect const& box = std::get<0>(candidate);
  cv::RotatedRect const& kept = std::get<0>(earlier);
  if (!face::liesMostlyInside(box, kept, EYE_SHARER_INSIDE)) return false;
  if (box.size.area() >= PART_OF_FACE_AREA * kept.size.area() &&
      face::liesMostlyInside(box, kept, PART_OF_FACE_INSIDE)) {
    return true;
  }
  std::vector<cv::Point2f> const own = _eyes(candidate);
  std::vector<cv::Point2f> const theirs = _eyes(earlier);
  if (own.empty() || theirs.empty()) return false;
  double const reach = SAME_EYE * cv::norm(theirs[1] - theirs[0]);
  return std::any_of(own.begin(), own.end(), [&](cv::Point2f const& eye) {
    return cv::norm(eye - theirs[0]) <= reach || cv::norm(eye - theirs[1]) <= reach;
  });
}

// A region of `box` (pixels of the scaled photo, within it).
std::shared_ptr<FaceImageRegion> _region(RelativeFrame const& frame, cv::RotatedRect const& box,
                                         int localIndex, int globalIndex, RegionType type) {
  return std::make_shared<FaceImageRegion>(NAME, localIndex, globalIndex, frame.center(box),
                                           frame.x(box.size.width), frame.y(box.size.height),
                                           box.angle, type);
}

cv::RotatedRect _eye(std::vector<cv::Point> const& landmarks, int first, float faceAngle) {
  cv::RotatedRect const outline = cv::minAreaRect(face::eyeLandmarks(landmarks, first));
  float angle = outline.angle;
  if (outline.angle - faceAngle > 45.0f) {
    angle = outline.angle - 90.0f;
  } else if (outline.angle - faceAngle < -45.0f) {
    angle = outline.angle + 90.0f;
  }
  float const side = 2.0f * std::max(outline.size.width, outline.size.height);
  return cv::RotatedRect(outline.center, cv::Size2f(side, side), angle);
}

}  // namespace

std::pair<cv::RotatedRect, cv::RotatedRect> determineEyeRegions(face::AlignedFace const& face) {
  auto const& [box, landmarks] = face;
  if (landmarks.size() < face::landmark::THROUGH_EYES) {
    throw std::runtime_error("determineEyeRegions: too few landmarks");
  }
  return {_eye(landmarks, face::landmark::LEFT_EYE_FIRST, box.angle),
          _eye(landmarks, face::landmark::RIGHT_EYE_FIRST, box.angle)};
}

FaceRegionSegmenter::FaceRegionSegmenter() : Segmenter(NAME, 1, 0) { regionSetKind_ = 2; }

FaceRegionSegmenter::~FaceRegionSegmenter() = default;

void FaceRegionSegmenter::setNeuralNetFactory(misc::NeuralNetFactory* neuralNetFactory) {
  misc::NeuralNetFactory& factory = utility::requiredFactory(neuralNetFactory, OWNER);
  neuralNetFactory_ = neuralNetFactory;
  detectionNetName_ = factory.getNeuralNetForTask(NAME, TASK_DETECTION);
  try {
    largeFaceNetName_ = factory.getNeuralNetForTask(NAME, TASK_LARGE_FACE_DETECTION);
  } catch (std::exception const&) {
    // Without a large-face network the single-scale detector serves.
    largeFaceNetName_.clear();
  }
  verificationNetName_ = factory.getNeuralNetForTask(NAME, TASK_VERIFICATION);
  verificationPreprocessor_ = misc::ImagePreprocessor::fromNeuralNetworkParameters(
      factory.getNeuralNetworkParameters(verificationNetName_), true);
}

void FaceRegionSegmenter::setPluginParameters(PluginParameters const& pluginParameters) {
  auto const& own = utility::ownParameters(pluginParameters, NAME, OWNER);
  landmarkModelPath_ = utility::existingFileParameter(own, PARAMETER_LANDMARK_DETECTOR, OWNER);
}

void FaceRegionSegmenter::loadResources() {
  misc::NeuralNetFactory& factory = utility::requiredFactory(neuralNetFactory_, OWNER);
  auto const detectionNet = factory.getNeuralNet(detectionNetName_, /*createIfMissing=*/true);
  misc::NeuralNetworkParameters const& detectionParameters =
      factory.getNeuralNetworkParameters(detectionNetName_);
  std::shared_ptr<face::SSDFaceDetector> detector;
  if (!largeFaceNetName_.empty()) {
    try {
      auto const largeFaceNet = factory.getNeuralNet(largeFaceNetName_, /*createIfMissing=*/true);
      detector = std::make_shared<face::SSDMultiscaleFaceDetector>(
          detectionNet, detectionParameters, largeFaceNet,
          factory.getNeuralNetworkParameters(largeFaceNetName_));
    } catch (std::exception const&) {
      // A large-face network that cannot be made is no failure: faces are
      // then found at one scale.
    }
  }
  if (!detector) {
    detector = std::make_shared<face::SSDFaceDetector>(detectionNet, detectionParameters);
  }
  detector_ = std::move(detector);
  verificationNet_ = factory.getNeuralNet(verificationNetName_, /*createIfMissing=*/true);
  aligner_ = std::make_shared<face::RotationalFaceAligner>(landmarkModelPath_);
}

int FaceRegionSegmenter::verificationClass(cv::Mat const& photo, cv::RotatedRect const& box,
                                           std::vector<std::string> const& outputNames) const {
  float const side = std::max(box.size.width, box.size.height);
  cv::Rect const square(static_cast<int>(std::lround(box.center.x - side / 2.0f)),
                        static_cast<int>(std::lround(box.center.y - side / 2.0f)),
                        static_cast<int>(std::lround(side)), static_cast<int>(std::lround(side)));
  cv::Mat crop;
  try {
    crop = ip::regionOfInterest(photo, square);
  } catch (std::exception const&) {
    return NOT_CUT;
  }
  if (crop.empty()) return NOT_CUT;

  cv::Mat input;
  (*verificationPreprocessor_)(crop, input);
  auto const outputs = verificationNet_->forward(
      std::make_shared<neural_net_interface::ImageTensor>(input), outputNames);
  std::vector<float> const scores =
      independent::checkedAt(outputs, outputNames[0])->flattenAsFloat();
  if (scores.size() != VERIFICATION_CLASSES) {
    throw std::runtime_error(std::string(OWNER) +
                             ": Invalid result from neural network (expected " +
                             std::to_string(VERIFICATION_CLASSES) + " classes, got " +
                             std::to_string(scores.size()) + " !)");
  }
  return static_cast<int>(std::max_element(scores.begin(), scores.end()) - scores.begin());
}

void FaceRegionSegmenter::segment(misc::ImageWrapper& imageWrapper) const {
  if (!detector_ || !verificationNet_ || !verificationPreprocessor_ || !aligner_) {
    throw std::runtime_error(std::string(OWNER) + ": loadResources() has to be called first!");
  }
  cv::Mat const photo = imageWrapper.getImageByMaxDimension(
      static_cast<unsigned>(detector_->getLongestSide()), misc::ResizeMethod::SQUASH,
      misc::ResizeSource::BEST_STORED_COPY, misc::ColorSpace::BGR, /*allowUpscale=*/true);
  RelativeFrame const frame(imageWrapper.getOriginalAspectRatio(), photo);

  std::vector<cv::RotatedRect> toAlign;
  std::vector<cv::RotatedRect> unaligned;
  std::vector<std::string> outputNames;
  // Each box the detector would keep is verified before it may suppress
  // another: a box the verifier turns down (no face, or no square to cut)
  // then leaves the boxes it overlaps to be verified in turn.
  auto const isFace = [&](cv::RotatedRect const& box) {
    if (box.angle != 0.0f) {
      throw std::runtime_error(std::string(OWNER) +
                               ": Faces with angles != 0° from face detector not supported!");
    }
    if (outputNames.empty()) {
      outputNames = verificationNet_->getOutputNames();
      if (outputNames.size() != 1) {
        throw std::invalid_argument(std::string(OWNER) +
                                    ": Expected exactly one output in face verifier network");
      }
    }
    int const verdict = verificationClass(photo, box, outputNames);
    if (verdict == NOT_CUT || verdict == NO_FACE_A || verdict == NO_FACE_B) return false;
    if (verdict == UNALIGNED_FACE) {
      unaligned.push_back(box);
    } else {
      float const side = std::max(box.size.width, box.size.height);
      toAlign.emplace_back(box.center, cv::Size2f(side, side),
                           CLASS_ANGLES[static_cast<std::size_t>(verdict)]);
    }
    return true;
  };
  detector_->detect(photo, isFace);

  std::vector<face::AlignedFace> const aligned =
      toAlign.empty() ? std::vector<face::AlignedFace>() : aligner_->align(photo, toAlign);
  if (aligned.size() != toAlign.size()) {
    throw std::runtime_error(std::string(OWNER) + ": Unexpected number of aligned faces!");
  }
  // Two detections of one face that the suppression let through (a box
  // about the face and one about part of it, which the landmark fit draws
  // out toward the whole face) would give the face two regions: a face
  // lying mostly inside one kept before it (by detection score), and not
  // much smaller, is that face. A face is never dropped for a better one
  // lying inside it, nor for one far larger around it: regions reach over
  // the forehead, and a small face against a larger one's cheek lies mostly
  // inside that one's region.
  std::vector<face::AlignedFace> kept;
  auto const isNewFace = [&kept](face::AlignedFace const& candidate) {
    bool const seen = std::any_of(
        kept.begin(), kept.end(),
        [&candidate](face::AlignedFace const& earlier) { return _isPartOf(candidate, earlier); });
    if (!seen) kept.push_back(candidate);
    return !seen;
  };
  cv::Size const full = imageWrapper.getOriginal(/*minSide=*/0).size();
  // The engine's log names a face left out by the box it was found or
  // fitted from, relative to the photo.
  auto const leaveOut = [&](cv::RotatedRect const& from, misc::FaceLeftOut reason) {
    cv::Rect2f const bounds = from.boundingRect2f();
    imageWrapper.leaveOutFace(
        {NAME,
         0,
         {frame.x(bounds.x), frame.y(bounds.y), frame.x(bounds.width), frame.y(bounds.height)},
         reason});
  };
  std::vector<misc::ImageWrapper::RegionPointer> regions;
  int localIndex = 0;
  for (std::size_t i = 0; i < aligned.size(); ++i) {
    face::AlignedFace const& face = aligned[i];
    // The aligner loses a face the model fitted far off, not the photo; one
    // it fitted outside the photo (within the reach it allows a fit) holds
    // nothing of the photo and is a fit as far off.
    std::optional<cv::RotatedRect> const box =
        face::wasFitted(face) ? _regionBox(frame, std::get<0>(face), full) : std::nullopt;
    if (!box) {
      leaveOut(toAlign[i], misc::FaceLeftOut::FITTED_FAR_OFF);
      continue;
    }
    if (!isNewFace(face)) continue;
    auto region =
        _region(frame, *box, localIndex++, imageWrapper.getNextGlobalIndex(), FACE_REGION_0);
    // The eyes are brought within the photo as the face is: an eye box
    // running out of it sent the taggers that cut or frame by the eyes
    // beyond its pixels. One left under a pixel stays so, and those taggers
    // pass it over.
    auto const [left, right] = determineEyeRegions(face);
    cv::RotatedRect const leftEye = _withinPhoto(left, frame.photo());
    cv::RotatedRect const rightEye = _withinPhoto(right, frame.photo());
    region->setLeftEye(frame.center(leftEye), frame.x(leftEye.size.width),
                       frame.y(leftEye.size.height), leftEye.angle);
    region->setRightEye(frame.center(rightEye), frame.x(rightEye.size.width),
                        frame.y(rightEye.size.height), rightEye.angle);
    regions.push_back(std::move(region));
  }
  for (cv::RotatedRect const& detected : unaligned) {
    std::optional<cv::RotatedRect> const box = _regionBox(frame, detected, full);
    if (!box) {
      leaveOut(detected, misc::FaceLeftOut::EMPTY_PICTURE);
      continue;
    }
    if (!isNewFace({detected, {}})) continue;
    regions.push_back(
        _region(frame, *box, localIndex++, imageWrapper.getNextGlobalIndex(), FACE_REGION_1));
  }
  imageWrapper.addImageRegions(regions);
}

std::shared_ptr<Segmenter> createFaceRegionSegmenter() {
  return std::make_shared<FaceRegionSegmenter>();
}

}  // namespace qor::algorithms::segmentation

BOOST_DLL_ALIAS(qor::algorithms::segmentation::createFaceRegionSegmenter, create_plugin_object)
