#pragma once

// Face aligners: the landmarks of the faces a face segmenter found, read by a
// landmark model (a shape predictor of 68 points), and per face a rectangle
// whose horizontal axis runs through the eyes and which covers jaw, eyes and
// forehead. Rectangles and landmarks are in pixels of the image given.
//
// Aligners keep no per-call state: one aligner serves any number of threads
// at once. Held by std::shared_ptr<AbstractFaceAligner>.

#include <cstddef>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace qor::algorithms::face {

/// A face rectangle and all landmarks of that face.
using AlignedFace = std::tuple<cv::RotatedRect, std::vector<cv::Point>>;

/// The indices of the 68-point landmark layout that the aligners and the
/// eye cut-outs read: the jaw line, and the eyes as seen in the photo of an
/// upright face, six points each.
namespace landmark {
inline constexpr int JAW_FIRST = 0;
inline constexpr int JAW_LAST = 16;
inline constexpr int LEFT_EYE_FIRST = 36;
inline constexpr int RIGHT_EYE_FIRST = 42;
inline constexpr int EYE_POINTS = 6;
/// Landmarks up to the last of the right eye.
inline constexpr std::size_t THROUGH_EYES = 48;
}  // namespace landmark

/// Whether an aligner fitted `face`: one the model fitted far off (a damaged
/// model's) comes back with a rectangle of no size and no landmarks.
inline bool wasFitted(AlignedFace const& face) { return std::get<0>(face).size.area() > 0.0f; }

/// The EYE_POINTS landmarks from `first` on (an eye's first), as float
/// points.
std::vector<cv::Point2f> eyeLandmarks(std::vector<cv::Point> const& landmarks, int first);

/// The mean of those EYE_POINTS landmarks: the eye's middle.
cv::Point2f eyeMiddle(std::vector<cv::Point> const& landmarks, int first);

class AbstractFaceAligner {
 public:
  virtual ~AbstractFaceAligner() = default;

  /// One aligned rectangle with its landmarks per face, in input order.
  virtual std::vector<AlignedFace> align(cv::Mat const& image,
                                         std::vector<cv::RotatedRect> const& faces) const = 0;

  /// The landmarks of each face, in input order.
  virtual std::vector<std::vector<cv::Point>> detectLandmarks(
      cv::Mat const& image, std::vector<cv::RotatedRect> const& faces) const = 0;
};

/// Where the head's turn comes from.
enum class FaceTurn {
  /// The rectangles may be turned otherwise than the heads (a detector's
  /// upright box about a tilted head): each face is also fitted from its
  /// rectangle turned, and fitted at the turn those fits show.
  SEARCHED,
  /// The rectangles are turned as the heads already (the face regions of a
  /// segmenter whose aligner searched the turn): one fit each.
  GIVEN,
};

/// Landmarks from a shape-predictor model file.
class LandmarkBasedFaceAligner : public AbstractFaceAligner {
 public:
  /// The model is read at the first fit (about a second for the 68-point
  /// model), or shared with what holds it already, and given back when idle
  /// (modelForFit). The constructor checks the file (checkLandmarkModel: a
  /// full read, once per file version and process, dropped at once): a file
  /// that cannot be read throws the model reader's error (a std::exception
  /// naming the file) from it.
  explicit LandmarkBasedFaceAligner(std::string const& modelPath,
                                    FaceTurn turn = FaceTurn::SEARCHED);
  ~LandmarkBasedFaceAligner() override;

  /// `image` is 8-bit BGR. Each face is cut out upright, enlarged by 1.5
  /// (the region-of-interest error when it lies wholly outside the image);
  /// the model runs on a box in the middle of the cut-out that covers half
  /// of each side when the face's angle, truncated toward zero, is a
  /// multiple of 45 degrees, else two thirds, and again from the box its
  /// first run implies; its points are mapped back to the image and
  /// truncated (they may lie outside the image). With FaceTurn::SEARCHED
  /// the model follows a head's tilt only within about 25 degrees of the
  /// angle it starts from, so that fit is checked by one run from its own
  /// turn moved 20 degrees further the way it tilts, and, where the fit lies
  /// within 8 degrees of the rectangle's angle, by one run from 20 degrees
  /// the other way. Where the checks come back to the fit's turn (the
  /// second one: where it stays near its start), the face is settled (three
  /// runs in all, four with the second check or when its turn lies more
  /// than 16 degrees from the rectangle's and it is fitted once more from
  /// the model's own square at that turn). Otherwise the face is also
  /// fitted from its rectangle turned by -30, 30, -60 and 60 degrees, and
  /// where most of those fits (of as many, the closest) agree on a turn
  /// that the first fit does not share, or that lies more than 8 degrees
  /// from the rectangle's angle, the face is fitted again from the model's
  /// own square at that turn; those landmarks are its own unless that refit
  /// does not keep to its face (its region three times the first fit's, its
  /// eyes outside the face's rectangle, 2.5 times as far apart as the first
  /// fit's or their middle more than 1.3 of the first fit's eye distances
  /// from theirs, another of `faces` inside its region) or, against a first
  /// fit alone within 8 degrees of the rectangle and two fits that agree,
  /// lands more than 8 degrees from their turn.
  /// A face whose first fit lies far from its rectangle (a damaged model's),
  /// or whose rectangle covers no pixel, gets no landmarks. Throws
  /// std::runtime_error "LandmarkBasedFaceAligner: no landmark model" on an
  /// aligner made without one.
  std::vector<std::vector<cv::Point>> detectLandmarks(
      cv::Mat const& image, std::vector<cv::RotatedRect> const& faces) const override;

  /// The detection box's share of each side of the face's cut-out: 0.5 or
  /// 2/3 by the rule above.
  static float detectionFactor(float angle);

 protected:
  /// Without a model: for aligners whose landmarks come from elsewhere.
  LandmarkBasedFaceAligner();

 private:
  std::string modelPath_;
  FaceTurn turn_ = FaceTurn::SEARCHED;
};

/// Aligns each face on its eye line.
class RotationalFaceAligner : public LandmarkBasedFaceAligner {
 public:
  using LandmarkBasedFaceAligner::LandmarkBasedFaceAligner;

  /// Per face, from detectLandmarks (68 points; at least 48 needed; a face
  /// without landmarks gets a rectangle of no size, see wasFitted): the
  /// rectangle around the jaw line (points 0 to 16) and the eyes (36 to 47)
  /// that is upright in the frame turned by the eye line's angle (from the
  /// mean of points 36 to 41 to that of 42 to 47), centred between the eyes
  /// along that line, moved a quarter of its height toward the forehead,
  /// then 1.5 times as high and 1.1 times as large. std::runtime_error
  /// "RotationalFaceAligner: too few landmarks" for a face with fewer than
  /// 48 points.
  std::vector<AlignedFace> align(cv::Mat const& image,
                                 std::vector<cv::RotatedRect> const& faces) const override;

 protected:
  RotationalFaceAligner() = default;
};

}  // namespace qor::algorithms::face
