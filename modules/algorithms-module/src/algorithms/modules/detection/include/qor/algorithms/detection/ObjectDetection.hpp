#pragma once

// Object detection with a single-stage network of the YOLOv5 family: the
// image is brought to the network's 640 x 640 input, the network's rows of
// (centre x, centre y, width, height, objectness, class scores...) are
// decoded into boxes, and overlapping boxes of one class are suppressed
// greedily. The suppression also serves the face segmenter.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace qor::neural_net_interface {
class NeuralNet;
class Tensor;
}  // namespace qor::neural_net_interface

namespace qor::algorithms::detection {

/// One detected object.
struct DetectionResult {
  /// x and width as fractions of the image's width, y and height of its height.
  cv::Rect_<float> boundingBox;
  /// Position of the class among the network's class scores.
  std::size_t classIndex;
  /// Objectness times class score.
  float confidence;
};

/// A box in network pixels with its score.
using Candidate = std::pair<float, cv::Rect_<float>>;

/// Finds upright boxes of objects. Held by std::shared_ptr; detect is const
/// and may run on several threads at once.
class AABBDetector {
 public:
  virtual ~AABBDetector() = default;
  virtual std::vector<DetectionResult> detect(cv::Mat const& image) const = 0;
};

class YoloV5Detector : public AABBDetector {
 public:
  /// Keeps a copy of the pointer; the network serves concurrent calls.
  explicit YoloV5Detector(std::shared_ptr<neural_net_interface::NeuralNet> const& net);

  /// `image`: 8-bit, three channels, in the network's channel order (not
  /// converted here). Scaled (Pillow-compatible bicubic) so that its longer
  /// side is 640, padded with black at the bottom and right to 640 x 640,
  /// run, and decoded with thresholds 0.25 and 0.45 against the given
  /// image's width and height (so fractions are exact for an image whose
  /// longer side is 640). Throws std::runtime_error "YoloV5Detector:
  /// Unexpected number of outputs from neural network!" unless the network
  /// gives one output, yolov5OutputToBoxes' errors and the network's.
  std::vector<DetectionResult> detect(cv::Mat const& image) const override;

  /// The image as the network takes it: scaled and padded as above.
  static cv::Mat networkInput(cv::Mat const& image);

 private:
  std::shared_ptr<neural_net_interface::NeuralNet> neuralNet_;
};

/// Boxes from an output of shape [1, N, 5 + K] (K >= 1): rows whose
/// objectness and objectness times best class score (the first best on ties)
/// both exceed `scoreThreshold`, the first 1000 such rows only, suppressed
/// per class with nonMaximaSuppression(iouThreshold, 1.0); boxes divided by
/// `width` and `height`. Classes come in ascending order, each class's boxes
/// by descending score. Throws std::runtime_error "YoloV5Detector:
/// Unexpected output shape from neural network!" for another shape (also
/// for rows of fewer than six values), "Underlying type must be float!" for
/// another element type. N = 0 gives no boxes.
std::vector<DetectionResult> yolov5OutputToBoxes(
    std::shared_ptr<neural_net_interface::Tensor> const& output, int width, int height,
    float const& scoreThreshold, float const& iouThreshold);

/// The candidates by descending score, without those that overlap a higher
/// kept one: intersection over union at least `iouThreshold`, or an
/// intersection of at least `overlapFraction` of the smaller area (with
/// 1.0: one box inside the other). Rectangles intersect as
/// cv::Rect_<float> does; a box of no area is suppressed by any kept box of
/// some area and suppresses nothing itself. Equal scores keep their input
/// order.
std::vector<Candidate> nonMaximaSuppression(std::vector<Candidate> const& candidates,
                                            float const& iouThreshold, float overlapFraction);

}  // namespace qor::algorithms::detection
