/*
 * Runs a YOLOv5-style network on an image and turns its one output tensor into per-class boxes.
 * detect sizes the image with networkInput, calls the network, and hands the output to
 * yolov5OutputToBoxes. That function decodes rows into candidates grouped by their best class,
 * filters each class through nonMaximaSuppression, and scales the kept boxes by the caller's width
 * and height. The suppression is greedy by score and can also be called on its own.
 */
#include "qor/algorithms/detection/ObjectDetection.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <opencv2/core.hpp>

#include "qor/algorithms/ip/PillowResize.hpp"
#include "qor/neural_net_interface/ImageTensor.hpp"
#include "qor/neural_net_interface/NeuralNet.hpp"
#include "qor/neural_net_interface/Tensor.hpp"

namespace qor::algorithms::detection {

namespace {

// The network's fixed square input side; networkInput scales the image's longer side to it.
constexpr int INPUT_SIDE = 640;
constexpr float SCORE_THRESHOLD = 0.25f;
constexpr float IOU_THRESHOLD = 0.45f;
// An overlap fraction of 1.0 makes the suppression also drop a box lying wholly inside a kept box
// of its class.
constexpr float CONTAINED = 1.0f;
// Caps accepted rows, counted over all classes together; once it is reached, later rows are not
// read.
constexpr std::size_t MAX_CANDIDATES = 1000;

// Row layout: centre x, centre y, width, height, objectness, class scores.
constexpr int OBJECTNESS = 4;
constexpr int FIRST_CLASS = 5;

constexpr char const* BAD_SHAPE = "YoloV5Detector: Unexpected output shape from neural network!";

// The rectangle between two corners, whichever way round they are.
cv::Rect_<float> _between(float x1, float y1, float x2, float y2) {
  // std::min and std::abs keep width and height non-negative when a row carries a negative width
  // or height.
  return {std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)};
}

// A candidate kept by the suppression, with its area worked out once.
struct Kept {
  Candidate candidate;
  float area;
};

// A kept box without area contains nothing: its overlap test would pass for
// every later box of the class (0 >= fraction x 0) and wipe them all out.
bool _suppresses(Kept const& kept, cv::Rect_<float> const& box, float area,
                 float const& iouThreshold, float overlapFraction) {
  float const intersection = (kept.candidate.second & box).area();
  float const unionArea = kept.area + area - intersection;
  // Two boxes of no area give a union of 0; the IoU is then taken as 0 instead of dividing by
  // zero.
  float const iou = unionArea > 0.0f ? intersection / unionArea : 0.0f;
  return iou >= iouThreshold ||
         (kept.area > 0.0f && intersection >= overlapFraction * std::min(kept.area, area));
}

}  // namespace

YoloV5Detector::YoloV5Detector(std::shared_ptr<neural_net_interface::NeuralNet> const& net)
    : neuralNet_(net) {}

cv::Mat YoloV5Detector::networkInput(cv::Mat const& image) {
  // Example: a 1280 x 720 image gives factor 0.5 and a 640 x 360 resize, which is then padded with
  // 280 black rows at the bottom.
  double const factor = static_cast<double>(INPUT_SIDE) / std::max(image.cols, image.rows);
  cv::Size const size(static_cast<int>(std::round(factor * image.cols)),
                      static_cast<int>(std::round(factor * image.rows)));
  cv::Mat resized = ip::pillowResize(image, size, ip::PillowFilter::BICUBIC);
  // Only an image that comes out 640 x 640 after rounding skips the padding.
  if (resized.cols < INPUT_SIDE || resized.rows < INPUT_SIDE) {
    cv::Mat padded;
    cv::copyMakeBorder(resized, padded, 0, INPUT_SIDE - resized.rows, 0, INPUT_SIDE - resized.cols,
                       cv::BORDER_CONSTANT, cv::Scalar::all(0));
    return padded;
  }
  return resized;
}

std::vector<DetectionResult> YoloV5Detector::detect(cv::Mat const& image) const {
  auto const input = std::make_shared<neural_net_interface::ImageTensor>(networkInput(image));
  auto const outputs = neuralNet_->forward(input, {});
  if (outputs.size() != 1) {
    throw std::runtime_error("YoloV5Detector: Unexpected number of outputs from neural network!");
  }
  return yolov5OutputToBoxes(outputs.begin()->second, image.cols, image.rows, SCORE_THRESHOLD,
                             IOU_THRESHOLD);
}

std::vector<DetectionResult> yolov5OutputToBoxes(
    std::shared_ptr<neural_net_interface::Tensor> const& output, int width, int height,
    float const& scoreThreshold, float const& iouThreshold) {
  auto const& shape = *output->shape();
  if (shape.size() != 3 || shape[0] != 1 || shape[2] <= FIRST_CLASS) {
    throw std::runtime_error(BAD_SHAPE);
  }
  // With N = 0 this returns before the element type is checked.
  if (shape[1] <= 0) return {};
  if (output->type() != neural_net_interface::UnderlyingDataType::FLOAT32) {
    throw std::runtime_error("Underlying type must be float!");
  }
  // The rows are read straight from the output's buffer, one after another.
  std::size_t const rows = static_cast<std::size_t>(shape[1]);
  std::size_t const values = static_cast<std::size_t>(shape[2]);
  // The buffer is read as rows x values floats, one row after another.
  float const* const data = reinterpret_cast<float const*>(output->data());
  std::vector<std::vector<Candidate>> byClass(values - FIRST_CLASS);
  std::size_t accepted = 0;
  for (std::size_t r = 0; r < rows && accepted < MAX_CANDIDATES; ++r) {
    float const* const row = data + r * values;
    float const objectness = row[OBJECTNESS];
    // Written as a negated comparison so that a NaN objectness is skipped as well.
    if (!(objectness > scoreThreshold)) continue;
    // max_element returns the first of equal maxima, so ties go to the lowest class index.
    float const* const best = std::max_element(row + FIRST_CLASS, row + values);
    float const score = objectness * *best;
    if (!(score > scoreThreshold)) continue;
    float const cx = row[0];
    float const cy = row[1];
    float const w = row[2];
    float const h = row[3];
    // Corners are the centre minus and plus half the size; e.g. cx 100 and w 40 give x from 80 to
    // 120.
    cv::Rect_<float> const box = _between(std::fmaf(w, -0.5f, cx), std::fmaf(h, -0.5f, cy),
                                          std::fmaf(w, 0.5f, cx), std::fmaf(h, 0.5f, cy));
    byClass[static_cast<std::size_t>(best - (row + FIRST_CLASS))].emplace_back(score, box);
    ++accepted;
  }

  std::vector<DetectionResult> results;
  float const fw = static_cast<float>(width);
  float const fh = static_cast<float>(height);
  for (std::size_t c = 0; c < byClass.size(); ++c) {
    if (byClass[c].empty()) continue;
    for (auto const& [score, box] : nonMaximaSuppression(byClass[c], iouThreshold, CONTAINED)) {
      // Corners are divided by the given width and height; with width 640, a box from x 64 to 128
      // becomes 0.1 to 0.2.
      results.push_back(
          {_between(box.x / fw, box.y / fh, (box.x + box.width) / fw, (box.y + box.height) / fh), c,
           score});
    }
  }
  return results;
}

std::vector<Candidate> nonMaximaSuppression(std::vector<Candidate> const& candidates,
                                            float const& iouThreshold, float overlapFraction) {
  std::vector<Candidate> sorted = candidates;
  // The stable sort keeps equal-score candidates in input order, so the earlier of two is the one
  // kept.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](Candidate const& a, Candidate const& b) { return a.first > b.first; });
  std::vector<Kept> kept;
  for (Candidate const& candidate : sorted) {
    float const area = candidate.second.area();
    // Each candidate is tested against every box kept so far, so the work grows with candidates
    // times kept boxes.
    bool const suppressed = std::any_of(kept.begin(), kept.end(), [&](Kept const& k) {
      return _suppresses(k, candidate.second, area, iouThreshold, overlapFraction);
    });
    if (!suppressed) kept.push_back({candidate, area});
  }
  std::vector<Candidate> result;
  result.reserve(kept.size());
  for (Kept const& k : kept) result.push_back(k.candidate);
  return result;
}

}  // namespace qor::algorithms::detection
