/*
 * Finds faces with an SSD-style network: the picture is scaled so its longer side matches the
 * small-faces resolution, made into a tensor and run through the network. Each pair of outputs
 * (confidence, offsets) is decoded against one anchor into scored boxes in the original picture's
 * pixels. suppressFaceBoxes then keeps boxes by falling score, dropping any that overlap a kept
 * box or that an optional check rejects. The multiscale detector also runs a second network on an
 * enlarged copy, pads both pictures to squares unless the Intel engine is available, and
 * suppresses the merged detections together. Output names must come two per anchor, confidence
 * first, in anchor order.
 */
#include "qor/algorithms/face/SSDFaceDetector.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "qor/algorithms/ip/ImageGeometry.hpp"
#include "qor/algorithms/ip/ImageGeometryHelpers.hpp"
#include "qor/independent/CheckedLookup.hpp"
#include "qor/neural_net_interface/ImageTensor.hpp"
#include "qor/neural_net_interface/NeuralNet.hpp"
#include "qor/neural_net_interface/NeuralNetFactory.hpp"

namespace qor::algorithms::face {

namespace {

using neural_net_interface::ImageShape;
using neural_net_interface::ImageTensor;
using neural_net_interface::Tensor;

constexpr float SCORE_THRESHOLD = 0.75f;
// Ratio of the large to the small resolution. It enlarges the small picture for the second pass
// and divides that pass's back-scale.
constexpr double LARGE_FACES_FACTOR =
    static_cast<double>(LARGE_FACES_DETECTION_RESOLUTION) / SMALL_FACES_DETECTION_RESOLUTION;

constexpr int CONFIDENCE_CHANNELS = 2;
constexpr int OFFSET_CHANNELS = 4;
constexpr int FACE_SCORE_CHANNEL = 1;

std::string const PREFIX = "SSDFaceDetector::detect(): ";

[[noreturn]] void _fail(char const* text) { throw std::runtime_error(PREFIX + text); }

// One feature map as it lies in its tensor: value (c, j, k) is at
// data[c * channelStride + (j * width + k) * pixelStride], so an NCHW map is
// read plane by plane without a copy.
struct FeatureMap {
  // Keeps the converted copy alive while `data` points into it. For float tensors this stays empty
  // and `data` borrows the tensor's memory, so the tensor must outlive the map.
  std::shared_ptr<Tensor const> holder;  // a float copy when the tensor is not float
  float const* data = nullptr;
  int channels = 0;
  int height = 0;
  int width = 0;
  std::ptrdiff_t channelStride = 0;
  std::ptrdiff_t pixelStride = 0;

  // Example: NHWC with 4 channels and width 5 gives (2, 1, 3) at 2 + (1*5+3)*4 = 34. NCHW with
  // height 3 and width 5 gives 2*15 + 8 = 38.
  float at(int c, int j, int k) const {
    return data[c * channelStride + (static_cast<std::ptrdiff_t>(j) * width + k) * pixelStride];
  }
};

std::int64_t _elements(neural_net_interface::Shape const& shape) {
  std::int64_t count = 1;
  // Non-positive dimensions count as zero, so a shape with an unknown dimension reads as empty.
  for (int const d : shape) count *= d > 0 ? d : 0;
  return count;
}

std::string _shapeText(neural_net_interface::Shape const& shape) {
  std::string text;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (i > 0) text += "x";
    text += std::to_string(shape[i]);
  }
  return text;
}

// The two maps of a pair as image tensors, checked in the order of the
// messages: both image tensors, both with elements, both of batch 1.
std::pair<ImageTensor const*, ImageTensor const*> _imagePair(
    std::shared_ptr<Tensor> const& first, std::shared_ptr<Tensor> const& second) {
  auto const* const a = dynamic_cast<ImageTensor const*>(first.get());
  auto const* const b = dynamic_cast<ImageTensor const*>(second.get());
  if (a == nullptr || b == nullptr) _fail("Expected image output from network!");
  if (_elements(*a->Tensor::shape()) == 0 || _elements(*b->Tensor::shape()) == 0) {
    _fail("Network returned empty result!");
  }
  if (a->shape()->batchSize() != 1 || b->shape()->batchSize() != 1) {
    _fail("Expected batch size of 1 to be returned from the network!");
  }
  return {a, b};
}

FeatureMap _featureMap(ImageTensor const& tensor) {
  ImageShape const& shape = *tensor.shape();
  FeatureMap map;
  map.channels = shape.channels();
  map.height = shape.height();
  map.width = shape.width();
  bool const planar = shape.layout() == neural_net_interface::TensorLayout::NCHW;
  // Only NCHW is read plane by plane; any other layout is read as channels interleaved per pixel.
  map.channelStride = planar ? static_cast<std::ptrdiff_t>(map.height) * map.width : 1;
  map.pixelStride = planar ? 1 : map.channels;
  if (tensor.type() == neural_net_interface::UnderlyingDataType::FLOAT32) {
    map.data = reinterpret_cast<float const*>(tensor.data());
  } else {
    map.holder = tensor.convertToFloat();
    map.data = reinterpret_cast<float const*>(map.holder->data());
  }
  return map;
}

// round(scale x value), half away from zero, when it is an int.
bool _scaledToInt(double scale, float value, int& result) {
  // NaN fails both comparisons below, so it is rejected like an out-of-range value. Example: scale
  // 2.5 and value 3.3 give round(8.25) = 8.
  double const scaled = std::round(scale * value);
  if (!(scaled >= static_cast<double>(INT_MIN) && scaled <= static_cast<double>(INT_MAX))) {
    return false;
  }
  result = static_cast<int>(scaled);
  return true;
}

// Appends every cell of the anchor's grid whose face score passes, in row-major order. Example:
// step 8, k = 2, offset 0.25, offset 2 = 0 and anchor width 16 give width 16, cx = 8*2.5 + 0.25*16
// = 24 and x = 16. With scale 2 the box has x 32 and width 32.
void _decodeAnchor(FaceDetectionAnchor const& anchor, FeatureMap const& confidence,
                   FeatureMap const& offsets, double scale,
                   std::vector<RawFaceDetection>& detections) {
  for (int j = 0; j < confidence.height; ++j) {
    for (int k = 0; k < confidence.width; ++k) {
      float const score = confidence.at(FACE_SCORE_CHANNEL, j, k);
      // Written as a negated comparison so that NaN scores are skipped too.
      if (!(score >= SCORE_THRESHOLD)) continue;
      float const width = anchor.width * std::exp(offsets.at(2, j, k));
      float const height = anchor.height * std::exp(offsets.at(3, j, k));
      float const cx =
          anchor.step * (static_cast<float>(k) + 0.5f) + offsets.at(0, j, k) * anchor.width;
      float const cy =
          anchor.step * (static_cast<float>(j) + 0.5f) + offsets.at(1, j, k) * anchor.height;
      cv::Rect box;
      // A box is dropped whole if any of its four values leaves the int range.
      if (_scaledToInt(scale, cx - width / 2.0f, box.x) &&
          _scaledToInt(scale, cy - height / 2.0f, box.y) && _scaledToInt(scale, width, box.width) &&
          _scaledToInt(scale, height, box.height)) {
        detections.emplace_back(score, box);
      }
    }
  }
}

std::shared_ptr<ImageTensor> _tensor(cv::Mat const& image) {
  return std::make_shared<ImageTensor>(image);
}

}  // namespace

// Outputs 2n and 2n+1 are the confidence and offset maps of anchor n. `scale` maps network-input
// pixels back to the original picture. Detections are collected anchor by anchor.
std::vector<RawFaceDetection> determineBoxes(std::vector<std::string> const& outputNames,
                                             NetworkOutputs const& outputs, double const& scale) {
  if (outputNames.size() != 2 * FACE_DETECTION_ANCHORS.size()) {
    _fail("Incompatible network and anchors!");
  }
  std::vector<RawFaceDetection> detections;
  for (std::size_t n = 0; n < FACE_DETECTION_ANCHORS.size(); ++n) {
    auto const [confidenceImage, offsetsImage] =
        _imagePair(independent::checkedAt(outputs, outputNames[2 * n]),
                   independent::checkedAt(outputs, outputNames[2 * n + 1]));
    FeatureMap const confidence = _featureMap(*confidenceImage);
    FeatureMap const offsets = _featureMap(*offsetsImage);
    // Both maps of a pair must cover the same grid, because _decodeAnchor reads them at the same
    // (j, k).
    if (confidence.width != offsets.width || confidence.height != offsets.height) {
      throw std::runtime_error(PREFIX + "Incompatible feature maps " +
                               _shapeText(*confidenceImage->Tensor::shape()) + " and " +
                               _shapeText(*offsetsImage->Tensor::shape()) + "!\n");
    }
    if (confidence.channels != CONFIDENCE_CHANNELS) {
      _fail("Confidence feature map must have exactly two channels!");
    }
    if (offsets.channels != OFFSET_CHANNELS) {
      _fail("Offsets feature map must have exactly four channels!");
    }
    _decodeAnchor(FACE_DETECTION_ANCHORS[n], confidence, offsets, scale, detections);
  }
  return detections;
}

SSDFaceDetector::SSDFaceDetector(std::shared_ptr<neural_net_interface::NeuralNet> const& network,
                                 misc::NeuralNetworkParameters const& parameters)
    : network_(network), parameters_(parameters) {}

SSDFaceDetector::~SSDFaceDetector() = default;

// Repeats determineBoxes' count check so a mismatched network fails before any picture is resized
// or run.
std::vector<std::string> SSDFaceDetector::checkedOutputNames() const {
  std::vector<std::string> names = network_->getOutputNames();
  if (names.size() != 2 * FACE_DETECTION_ANCHORS.size()) _fail("Incompatible network and anchors!");
  return names;
}

double SSDFaceDetector::detectionFactor(cv::Mat const& image) {
  if (image.empty()) _fail("Empty image!");
  // Example: with a resolution of 320, a 1280x960 picture gives 320/1280 = 0.25.
  return static_cast<double>(SMALL_FACES_DETECTION_RESOLUTION) / std::max(image.rows, image.cols);
}

cv::Mat SSDFaceDetector::scaled(cv::Mat const& image, double factor) {
  // No resize at exactly 1, and the result then shares the input's pixels.
  if (factor == 1.0) return image;
  cv::Mat result;
  cv::resize(image, result, cv::Size(), factor, factor, cv::INTER_LINEAR);
  return result;
}

std::vector<RawFaceDetection> SSDFaceDetector::run(neural_net_interface::NeuralNet const& network,
                                                   std::vector<std::string> const& outputNames,
                                                   cv::Mat image, double scale) {
  std::shared_ptr<ImageTensor> const tensor = _tensor(image);
  // Drops this reference to the pixels before the forward pass, so only the tensor is held while
  // waiting for or running the network.
  image.release();
  return determineBoxes(outputNames, network.forward(tensor, outputNames), scale);
}

namespace {

// Whether `box` is taken for the face of the kept box `kept`.
bool _sameFace(cv::Rect2f const& kept, cv::Rect2f const& box) {
  // Either test suffices. The second measures the overlap against the candidate's own area, so a
  // small box inside a kept large one is dropped even when its IoU is low.
  return ip::intersectionOverUnion(kept, box) >= NMS_TEST_BOX_OVERLAP ||
         (kept & box).area() >= NMS_CONTAINED_BOX_SHARE * box.area();
}

}  // namespace

std::vector<cv::RotatedRect> suppressFaceBoxes(std::vector<RawFaceDetection> const& detections,
                                               FaceCheck const& isFace) {
  std::vector<std::size_t> order(detections.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stable, so equal scores keep their input order. In the multiscale path the small-pass boxes
  // therefore win ties.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return detections[a].first > detections[b].first;
  });
  std::vector<cv::Rect2f> kept;
  std::vector<cv::RotatedRect> faces;
  for (std::size_t const i : order) {
    cv::Rect2f const box(detections[i].second);
    // Only kept boxes suppress. A box rejected by `isFace` does not hide lower-scored boxes around
    // it.
    if (std::any_of(kept.begin(), kept.end(),
                    [&](cv::Rect2f const& face) { return _sameFace(face, box); })) {
      continue;
    }
    cv::RotatedRect const face = ip::cvtRectToRotatedRect(box, 0.0f);
    // An empty check accepts every box.
    if (isFace && !isFace(face)) continue;
    kept.push_back(box);
    faces.push_back(face);
  }
  return faces;
}

bool liesMostlyInside(cv::RotatedRect const& inner, cv::RotatedRect const& outer, float share) {
  float const area = inner.size.area();
  // Zero, negative or NaN area never counts as inside.
  if (!(area > 0.0f)) return false;
  std::vector<cv::Point2f> corners;
  if (cv::rotatedRectangleIntersection(inner, outer, corners) == cv::INTERSECT_NONE) return false;
  std::vector<cv::Point2f> outline;
  // The intersection points come without a guaranteed order, so their hull gives a proper polygon
  // for contourArea.
  cv::convexHull(corners, outline);
  return static_cast<float>(cv::contourArea(outline)) >= share * area;
}

std::vector<cv::RotatedRect> SSDFaceDetector::detect(cv::Mat const& image,
                                                     FaceCheck const& isFace) const {
  std::vector<std::string> const names = checkedOutputNames();
  double const factor = detectionFactor(image);
  // 1/factor maps boxes on the scaled picture back to the input's pixels.
  return suppressFaceBoxes(run(*network_, names, scaled(image, factor), 1.0 / factor), isFace);
}

SSDMultiscaleFaceDetector::SSDMultiscaleFaceDetector(
    std::shared_ptr<neural_net_interface::NeuralNet> const& network,
    misc::NeuralNetworkParameters const& parameters,
    std::shared_ptr<neural_net_interface::NeuralNet> const& largeNetwork,
    misc::NeuralNetworkParameters const& largeParameters)
    : SSDFaceDetector(network, parameters),
      largeNetwork_(largeNetwork),
      largeParameters_(largeParameters) {}

SSDMultiscaleFaceDetector::~SSDMultiscaleFaceDetector() = default;

std::vector<cv::RotatedRect> SSDMultiscaleFaceDetector::detect(cv::Mat const& image,
                                                               FaceCheck const& isFace) const {
  std::vector<std::string> const names = checkedOutputNames();
  double const factor = detectionFactor(image);
  cv::Mat small = scaled(image, factor);
  applyPaddingIfNecessary(small, SMALL_FACES_DETECTION_RESOLUTION);
  cv::Mat large;
  // The large picture is made from the already padded small one, so it has the large resolution on
  // both sides before its own padding.
  cv::resize(small, large, cv::Size(), LARGE_FACES_FACTOR, LARGE_FACES_FACTOR, cv::INTER_LINEAR);
  applyPaddingIfNecessary(large, LARGE_FACES_DETECTION_RESOLUTION);
  // Threads may wait here for an instance of either network: each holds
  // only the tensor of the pass and the smaller picture, not the picture a
  // tensor was made from.
  std::vector<RawFaceDetection> detections = run(*network_, names, std::move(small), 1.0 / factor);
  std::vector<RawFaceDetection> const largeFaces =
      run(*largeNetwork_, names, std::move(large), 1.0 / (factor * LARGE_FACES_FACTOR));
  detections.insert(detections.end(), largeFaces.begin(), largeFaces.end());
  return suppressFaceBoxes(detections, isFace);
}

// Pads to a size x size square unless the Intel engine is available, in which case the picture is
// left as it is. A picture wider or taller than `size` throws.
void SSDMultiscaleFaceDetector::applyPaddingIfNecessary(cv::Mat& image, int const& size) const {
  if (neural_net_interface::isAvailableInferenceEngine(
          neural_net_interface::InferenceEngine::INTEL)) {
    return;
  }
  if (size < image.cols) {
    throw std::invalid_argument("Padding size must be at least the width of the image!");
  }
  if (size < image.rows) {
    throw std::invalid_argument("Padding size must be at least the height of the image!");
  }
  // A picture already exactly size x size is left unchanged.
  if (size == image.cols && size == image.rows) return;
  cv::Mat padded;
  // The content stays at the top left, so decoded boxes need no shift.
  cv::copyMakeBorder(image, padded, 0, size - image.rows, 0, size - image.cols, cv::BORDER_CONSTANT,
                     cv::Scalar::all(0));
  // The caller's matrix now refers to the padded picture.
  image = padded;
}

}  // namespace qor::algorithms::face
