/*
 * Scores how sharp large faces are from SIFT keypoints. Each face is cut out of the grey image and
 * scaled down so its shorter side is at most 1280. Keypoints are detected in the cut-out and kept
 * only inside the face's hull, moved into the cut-out's coordinates; they are then averaged as 1 -
 * octave / octaves. siftAnalyzeFaceRegionsWithThreadPool hands faces to its threads through a
 * shared atomic counter, and each thread writes only the score slots it claimed. After joining,
 * the scores become one list per face under vocabulary index 0.
 */
#include "KeypointSharpness.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <thread>

#include <opencv2/imgproc.hpp>

#include "qor/algorithms/face/FaceRegions.hpp"
#include "qor/algorithms/ip/ImageGeometry.hpp"
#include "qor/algorithms/ip/ImageGeometryHelpers.hpp"

namespace qor::algorithms::ip {

double determineKeypointSharpness(std::vector<cv::KeyPoint> keypoints, int const& octaves) {
  if (keypoints.empty()) return 0.0;
  double sum = 0.0;
  for (cv::KeyPoint const& keypoint : keypoints) {
    // SIFT keeps the layer and the scale in the higher bits.
    int const octave = static_cast<std::int8_t>(keypoint.octave & 0xFF);
    // With octaves 4, octave 0 gives 1 and octave 2 gives 0.5. Octave -1 gives 1.25, clamped to 1,
    // and octave 5 gives -0.25, clamped to 0.
    sum += std::clamp(1.0 - static_cast<double>(octave) / octaves, 0.0, 1.0);
  }
  return sum / static_cast<double>(keypoints.size());
}

}  // namespace qor::algorithms::ip

namespace qor::algorithms::tagging {

namespace {

constexpr char const* OWNER = "TaggerInFocus";
constexpr float LARGE_FACE = 120.0f;
constexpr double CROP_SHORT_SIDE = 1280.0;

// The keypoint sharpness of one face, none for a face below 120 pixels.
std::optional<double> _faceSharpness(cv::Mat const& image,
                                     std::shared_ptr<segmentation::ImageRegion const> const& region,
                                     std::vector<cv::Point> const& hull,
                                     cv::Ptr<cv::SIFT> const& detector) {
  auto const face = face::expectFaceRegion(region, OWNER);
  // Relative width and height become pixels. For example, 0.1 of 2000 columns is 200 and 0.05 of
  // 1500 rows is 75, so the size is 75, below 120, and the face gets no score.
  float const size = std::min(face->getWidth() * static_cast<float>(image.cols),
                              face->getHeight() * static_cast<float>(image.rows));
  if (size < LARGE_FACE) return std::nullopt;
  cv::Rect const box = ip::relativeToAbsolute(face->getBoundingRectangle(), image);
  cv::Mat const crop = ip::regionOfInterest(image, box);
  double const scale = keypointCropScale(crop.size());
  cv::Mat scaled = crop;
  // Only shrinks: a cut-out with shorter side 2560 is scaled by 0.5, and one of 800 keeps scale 1.
  if (scale < 1.0) cv::resize(crop, scaled, cv::Size(), scale, scale, cv::INTER_LINEAR);
  std::vector<cv::KeyPoint> keypoints;
  detector->detect(scaled, keypoints);
  std::vector<cv::Point> moved;
  moved.reserve(hull.size());
  for (cv::Point const& p : hull) {
    // Hull points are image pixels: subtracting the box origin and scaling puts them on the scaled
    // cut-out, truncated toward zero.
    moved.emplace_back(static_cast<int>(scale * (p.x - box.x)),
                       static_cast<int>(scale * (p.y - box.y)));
  }
  // The octave count comes from the scaled size, the one SIFT actually searched.
  return determineSharpnessForFaceRegion(keypoints, moved, keypointOctaves(scaled.size()));
}

}  // namespace

double determineSharpnessForFaceRegion(std::vector<cv::KeyPoint> const& keypoints,
                                       std::vector<cv::Point> const& hull, int const& octaves) {
  std::vector<cv::KeyPoint> inside;
  if (!hull.empty()) {
    std::copy_if(
        keypoints.begin(), keypoints.end(), std::back_inserter(inside),
        [&](cv::KeyPoint const& k) { return cv::pointPolygonTest(hull, k.pt, false) >= 0; });
  }
  return ip::determineKeypointSharpness(std::move(inside), octaves);
}

double keypointCropScale(cv::Size const& crop) {
  return std::min(1.0, CROP_SHORT_SIDE / std::min(crop.width, crop.height));
}

int keypointOctaves(cv::Size const& crop) {
  // A shorter side of 1280 gives log2 of about 10.3, so 10, minus 2 is 8. A side of 5 gives 2,
  // raised to 3, so 1.
  int const exponent = static_cast<int>(std::log2(std::min(crop.width, crop.height)));
  return std::max(exponent, 3) - 2;
}

std::vector<utility::ScoreList> siftAnalyzeFaceRegionsWithThreadPool(
    cv::Mat const& image, FaceRegions const& faces, std::vector<std::vector<cv::Point>> hulls,
    unsigned const& threadCount, cv::Ptr<cv::SIFT> const& detector) {
  if (hulls.size() != faces.size()) {
    throw std::invalid_argument(std::string(OWNER) +
                                ": Unexpected number of convex hulls for faces!");
  }
  // Each face's work writes only its own entry; a failure leaves it empty
  // instead of ending the process from a worker thread.
  std::vector<std::optional<double>> scores(faces.size());
  std::atomic<std::size_t> next{0};
  auto const work = [&] {
    // next++ returns the old value, so every index is taken by exactly one thread, and each thread
    // stops once it draws one past the end.
    for (std::size_t i = next++; i < faces.size(); i = next++) {
      try {
        // scores is sized before any thread starts and is never resized, so threads touch only
        // distinct elements.
        scores[i] = _faceSharpness(image, faces[i], hulls[i], detector);
      } catch (...) {
        scores[i].reset();
      }
    }
  };
  std::vector<std::thread> workers;
  // No faces means no threads are started.
  std::size_t const threads = std::min<std::size_t>(threadCount, faces.size());
  workers.reserve(threads);
  for (std::size_t t = 0; t < threads; ++t) workers.emplace_back(work);
  // All workers are joined before scores is read below.
  for (std::thread& worker : workers) worker.join();

  std::vector<utility::ScoreList> lists(faces.size());
  for (std::size_t i = 0; i < faces.size(); ++i) {
    // A face without a score keeps an empty list.
    if (scores[i]) lists[i].emplace_back(0u, static_cast<float>(*scores[i]));
  }
  return lists;
}

}  // namespace qor::algorithms::tagging
