#pragma once

// Anchor-box face detectors: a network of twelve output pairs (a confidence
// map and an offsets map per anchor shape) run on the photo scaled to a
// longer side of 1280 pixels, optionally a second network for large faces
// on the same picture shrunk to 320 x 320, then greedy suppression of
// overlapping boxes. Boxes come back upright, in pixels of the given photo.
//
// detect is const and keeps no state: several threads may call it at once
// as far as the networks serve concurrent calls. Held by std::shared_ptr.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include "qor/algorithms/misc/NeuralNetworkParameters.hpp"

namespace qor::neural_net_interface {
class NeuralNet;
class Tensor;
}  // namespace qor::neural_net_interface

namespace qor::algorithms::face {

inline constexpr int SMALL_FACES_DETECTION_RESOLUTION = 1280;
inline constexpr int LARGE_FACES_DETECTION_RESOLUTION = 320;
/// Intersection over union at which the suppression drops a box.
inline constexpr float NMS_TEST_BOX_OVERLAP = 0.3f;
/// Share of a box that must lie inside a better one for the suppression to
/// drop it as the same face. The share is of the box that would go, never
/// of the better one: a larger face behind a smaller, better one (a child's
/// face against a parent's cheek) stays. A real face against another's
/// cheek can lie 0.8 to 0.89 inside that face's box and score a little
/// lower; a close-up's second, weaker box about part of the face (an eye,
/// the nose and the mouth) lies 0.85 to 0.9 inside the face's box, and
/// where the suppression lets it through, the segmenter takes its fitted
/// face for part of the face it lies in.
inline constexpr float NMS_CONTAINED_BOX_SHARE = 0.9f;

/// One anchor shape: its size in pixels of the network input and the stride
/// of its feature maps.
struct FaceDetectionAnchor {
  float width;
  float height;
  float step;
};

/// Anchor n belongs to the n-th pair of network outputs (in the order of
/// the network's output names). The trained detectors were built on these
/// single-precision values.
// clang-format off
inline constexpr std::array<FaceDetectionAnchor, 12> FACE_DETECTION_ANCHORS = {{
    {18.133333f,  23.04f,      8.0f},
    {21.76f,      28.16f,      8.0f},
    {26.88f,      32.0f,       8.0f},
    {23.04f,      38.4f,       16.0f},
    {32.0f,       40.96f,      16.0f},
    {40.0f,       53.76f,      16.0f},
    {52.48f,      69.12f,      32.0f},
    {72.96f,      96.0f,       32.0f},
    {112.34568f,  147.56224f,  64.0f},
    {173.0f,      223.50333f,  64.0f},
    {274.83102f,  346.22952f,  128.0f},
    {416.57065f,  515.8209f,   128.0f},
}};
// clang-format on

/// A detection before suppression: score and box in pixels.
using RawFaceDetection = std::pair<float, cv::Rect>;

using NetworkOutputs =
    std::unordered_map<std::string, std::shared_ptr<neural_net_interface::Tensor>>;

/// The detections of one network run. For anchor n, output outputNames[2n]
/// is its confidence map (two channels, channel 1 the face score) and
/// outputNames[2n + 1] its offsets map (four channels), both 4-D image
/// tensors of batch 1 and equal height and width, read where they lie
/// (either layout; other element types than float are converted). Each cell
/// (rows outer, columns inner) whose score is at least 0.75 gives a box of
/// width aw exp(o2), height ah exp(o3) and centre (s (k + 0.5) + o0 aw,
/// s (j + 0.5) + o1 ah), in single precision, then times `scale` in double
/// precision and rounded half away from zero; a box that is not finite or
/// leaves the int range is left out. Anchor 0's boxes come first.
///
/// Throws std::runtime_error "SSDFaceDetector::detect(): " followed by
/// "Incompatible network and anchors!" (not two names per anchor),
/// "Expected image output from network!", "Network returned empty
/// result!", "Expected batch size of 1 to be returned from the network!",
/// "Incompatible feature maps <shape> and <shape>!\n" (shapes as their
/// dimensions joined by "x"), "Confidence feature map must have exactly two
/// channels!" or "Offsets feature map must have exactly four channels!";
/// std::out_of_range "unordered_map::at: key not found" for a missing
/// output.
std::vector<RawFaceDetection> determineBoxes(std::vector<std::string> const& outputNames,
                                             NetworkOutputs const& outputs, double const& scale);

/// Asked by the suppression whether a box it would keep is a face.
using FaceCheck = std::function<bool(cv::RotatedRect const&)>;

/// The detections kept by the greedy suppression, as rotated rectangles of
/// angle 0 by descending score (equal scores in input order): a box goes
/// when its intersection over union with a kept box reaches
/// NMS_TEST_BOX_OVERLAP, or when NMS_CONTAINED_BOX_SHARE of it lies inside
/// a kept box. With `isFace`, each box that would be kept is asked in that
/// order and kept only when it answers true; a box it turns down suppresses
/// nothing, so a face is never lost to a box that is none.
std::vector<cv::RotatedRect> suppressFaceBoxes(std::vector<RawFaceDetection> const& detections,
                                               FaceCheck const& isFace = {});

/// Whether `share` of face rectangle `inner` (turned or not) lies inside
/// `outer`. False when `inner` has no area.
bool liesMostlyInside(cv::RotatedRect const& inner, cv::RotatedRect const& outer, float share);

/// The single-scale detector.
class SSDFaceDetector {
 public:
  /// Keeps the network and a copy of its parameters (not consulted).
  SSDFaceDetector(std::shared_ptr<neural_net_interface::NeuralNet> const& network,
                  misc::NeuralNetworkParameters const& parameters);
  virtual ~SSDFaceDetector();

  /// The longer side at which the detector wants the photo: 1280.
  int getLongestSide() const { return SMALL_FACES_DETECTION_RESOLUTION; }

  /// The faces of an 8-bit BGR photo of any size: scaled bilinearly to a
  /// longer side of 1280 (not at all when it has that already), run,
  /// decoded and suppressed by suppressFaceBoxes with `isFace`.
  /// Throws std::runtime_error "SSDFaceDetector::detect(): Incompatible
  /// network and anchors!" before running a network that does not give two
  /// outputs per anchor, "SSDFaceDetector::detect(): Empty image!" for an
  /// empty photo, determineBoxes' errors, the network's and isFace's.
  virtual std::vector<cv::RotatedRect> detect(cv::Mat const& image, FaceCheck const& isFace) const;

  /// Every box the suppression keeps: detect(image, {}).
  std::vector<cv::RotatedRect> detect(cv::Mat const& image) const { return detect(image, {}); }

 protected:
  /// The network's output names, checked against the anchor table.
  std::vector<std::string> checkedOutputNames() const;
  /// `image` scaled by `factor` (the image itself when the factor is 1).
  static cv::Mat scaled(cv::Mat const& image, double factor);
  /// The factor that brings the longer side of `image` to 1280.
  static double detectionFactor(cv::Mat const& image);
  /// One network run on `image`, decoded with `scale`. The network takes a
  /// copy of the pixels: a caller that hands over its last hold of them
  /// (std::move) has them freed before the pass.
  static std::vector<RawFaceDetection> run(neural_net_interface::NeuralNet const& network,
                                           std::vector<std::string> const& outputNames,
                                           cv::Mat image, double scale);

  std::shared_ptr<neural_net_interface::NeuralNet> network_;
  misc::NeuralNetworkParameters parameters_;
};

/// The detector with a second network for large faces.
class SSDMultiscaleFaceDetector : public SSDFaceDetector {
 public:
  SSDMultiscaleFaceDetector(std::shared_ptr<neural_net_interface::NeuralNet> const& network,
                            misc::NeuralNetworkParameters const& parameters,
                            std::shared_ptr<neural_net_interface::NeuralNet> const& largeNetwork,
                            misc::NeuralNetworkParameters const& largeParameters);
  ~SSDMultiscaleFaceDetector() override;

  /// As the single-scale detector, but the scaled photo is padded to 1280 x
  /// 1280 at the bottom and right, and the same picture shrunk by 4
  /// (bilinear, padded to 320 x 320) goes through the large-face network,
  /// which must give outputs under the first network's names; both box
  /// lists are suppressed together.
  std::vector<cv::RotatedRect> detect(cv::Mat const& image, FaceCheck const& isFace) const override;
  using SSDFaceDetector::detect;

  /// Extends `image` with black at the bottom and right to size x size
  /// (unless the inference engine "intel" is available, which takes any
  /// size). std::invalid_argument "Padding size must be at least the width
  /// of the image!", then "... the height of the image!"; `image` is then
  /// unchanged.
  void applyPaddingIfNecessary(cv::Mat& image, int const& size) const;

 private:
  std::shared_ptr<neural_net_interface::NeuralNet> largeNetwork_;
  misc::NeuralNetworkParameters largeParameters_;
};

}  // namespace qor::algorithms::face
